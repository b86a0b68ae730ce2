// The subject list editor on a real embedded database: typing starts editing, OK stores the text,
// Esc stores nothing and leaves the row being edited; the main window's subject field afterwards.
#include "platform/clock.h"
#include "platform/u_widgets.h"
#include "register/F_ConfigVorgaenge.h"
#include "register/F_RolleMain.h"
#include "register/dm_notar.h"
#include "register/u_VelloranConfig.h"
#include "register/u_notarrules.h"
#include "support/dm_fixture.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace
{
class SubjectListEditor : public TDataModuleFixture
{
  protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(TDataModuleFixture::SetUp());
        Dm->ZConnectionFirebird.Execute("delete from VORFALL");
        // Stored as the program's first start writes it: lines joined by a lone CR.
        Dm->ZConnectionFirebird.Execute("insert into VORFALL (TEXT) values (?)", {"Kaufvertrag\rTestament"});
        Dm->ZTableVorfallBezeichnung.Refresh();
    }
    void TearDown() override
    {
        if (Dm->ZTableVorfallBezeichnung.State() != TDataSetState::Browse)
            Dm->ZTableVorfallBezeichnung.Cancel();
        Dm.reset();
    }

    QString Stored()
    {
        return Dm->ZConnectionFirebird.Execute("select TEXT from VORFALL").Rows.value(0).value(0).toString();
    }

    // Opens the editor, types a new last line and leaves it with OK or Esc.
    int TypeAndLeave(const QString &line, bool ok, QString *shown = nullptr)
    {
        WhenEditorOpens(line, ok, shown);
        return ShowConfigVorgaenge();
    }

    // What the user does in the editor when it next opens.
    void WhenEditorOpens(const QString &line, bool ok, QString *shown = nullptr)
    {
        WhenModal([=, this](TQVZFORM *w) {
            EXPECT_EQ(w, Form_ConfigVorgaenge);
            auto *memo = w->findChild<QPlainTextEdit *>("DBMemoGescheaftsfaelle");
            if (shown)
                *shown = memo->toPlainText();
            if (!line.isEmpty()) {
                memo->setFocus();
                memo->moveCursor(QTextCursor::End);
                QTest::keyClick(memo, Qt::Key_Return);
                QTest::keyClicks(memo, line);
                EXPECT_EQ(Dm->ZTableVorfallBezeichnung.State(), TDataSetState::Edit)
                    << "typing starts editing";
            }
            if (ok)
                QTest::mouseClick(w->findChild<TAdvSmoothButton *>("ASButtonOK"), Qt::LeftButton);
            else
                QTest::keyClick(memo, Qt::Key_Escape);
        });
    }
};

TEST_F(SubjectListEditor, OkStoresTheTypedListWithCrLfLines)
{
    QString shown;
    EXPECT_EQ(TypeAndLeave("Schenkung", true, &shown), 1);
    EXPECT_EQ(shown, "Kaufvertrag\nTestament");
    EXPECT_EQ(Stored(), "Kaufvertrag\r\nTestament\r\nSchenkung");
    EXPECT_EQ(Dm->ZTableVorfallBezeichnung.State(), TDataSetState::Browse);
    // What the main window then offers.
    EXPECT_EQ(SubjectItems(Dm->ZTableVorfallBezeichnung.FieldByName("TEXT")->AsString()),
              QStringList({"Kaufvertrag", "Testament", "Schenkung"}));
    EXPECT_EQ(Form_ConfigVorgaenge, nullptr);
}

TEST_F(SubjectListEditor, EscStoresNothingAndLeavesTheRowBeingEdited)
{
    EXPECT_EQ(TypeAndLeave("Schenkung", false), 2);
    EXPECT_EQ(Stored(), "Kaufvertrag\rTestament");
    EXPECT_EQ(Dm->ZTableVorfallBezeichnung.State(), TDataSetState::Edit);
}

// A list the database refuses is told once, German first with the server's words after it, and the
// dialog stays open with the list as typed, so that OK does not look like a save.
TEST_F(SubjectListEditor, RefusedPostIsToldOnceAndTheDialogStaysOpen)
{
    Dm->ZConnectionFirebird.Execute("create exception E_GESPERRT 'Liste gesperrt'");
    Dm->ZConnectionFirebird.Execute(
        "create trigger VORFALL_NOUPD for VORFALL before update as begin exception E_GESPERRT; end");
    WhenModal([this](TQVZFORM *w) {
        auto *memo = w->findChild<QPlainTextEdit *>("DBMemoGescheaftsfaelle");
        memo->setFocus();
        memo->moveCursor(QTextCursor::End);
        QTest::keyClick(memo, Qt::Key_Return);
        QTest::keyClicks(memo, "Schenkung");
        QTest::mouseClick(w->findChild<TAdvSmoothButton *>("ASButtonOK"), Qt::LeftButton);
        EXPECT_TRUE(w->isVisible()) << "the dialog stays open";
        EXPECT_EQ(memo->toPlainText(), "Kaufvertrag\nTestament\nSchenkung");
        ASSERT_EQ(Messages.Entries.size(), 1u);
        EXPECT_EQ(Messages.Entries[0].Title, "Fehler");
        EXPECT_TRUE(
            Messages.Entries[0].Text.startsWith("Speichern der Geschäftsvorfälle ist nicht möglich.\r"))
            << Messages.Entries[0].Text.toStdString();
        EXPECT_TRUE(Messages.Entries[0].Text.contains("Liste gesperrt"))
            << Messages.Entries[0].Text.toStdString();
        QTest::keyClick(memo, Qt::Key_Escape);
    });
    EXPECT_EQ(ShowConfigVorgaenge(), 2);
    EXPECT_EQ(Messages.Entries.size(), 1u);
    EXPECT_EQ(Stored(), "Kaufvertrag\rTestament");
    EXPECT_EQ(Dm->ZTableVorfallBezeichnung.State(), TDataSetState::Edit);
    EXPECT_TRUE(Folder.LogTexts().join('\n').contains("Liste gesperrt"));
}

TEST_F(SubjectListEditor, OkWithoutTypingPostsNothing)
{
    EXPECT_EQ(TypeAndLeave(QString(), true), 1);
    EXPECT_EQ(Stored(), "Kaufvertrag\rTestament");
    EXPECT_EQ(Dm->ZTableVorfallBezeichnung.State(), TDataSetState::Browse);
}

TEST_F(SubjectListEditor, NavigatorEditsPostsCancelsAndRefreshes)
{
    TForm_ConfigVorgaenge form;
    EXPECT_EQ(form.windowTitle(), "Voreinstellung: Gegenstand der Beurkundung");
    EXPECT_TRUE(form.ASBCancel->isHidden());
    TEditNavigator *nav = form.JvDBNavigator1;
    auto enabled = [nav] {
        QString s;
        for (int b = 0; b < TEditNavigator::nbCount; ++b)
            s += nav->Button(TEditNavigator::TButton(b))->isEnabled() ? '1' : '0';
        return s;
    };
    EXPECT_EQ(enabled(), "1001");
    nav->Button(TEditNavigator::nbEdit)->click();
    EXPECT_EQ(Dm->ZTableVorfallBezeichnung.State(), TDataSetState::Edit);
    EXPECT_EQ(enabled(), "0111");
    form.DBMemoGescheaftsfaelle->setPlainText("Erbvertrag");
    nav->Button(TEditNavigator::nbCancel)->click();
    EXPECT_EQ(Dm->ZTableVorfallBezeichnung.State(), TDataSetState::Browse);
    EXPECT_EQ(form.DBMemoGescheaftsfaelle->toPlainText(), "Kaufvertrag\nTestament");

    nav->Button(TEditNavigator::nbEdit)->click();
    form.DBMemoGescheaftsfaelle->setPlainText("Erbvertrag\nEhevertrag");
    nav->Button(TEditNavigator::nbPost)->click();
    EXPECT_EQ(Stored(), "Erbvertrag\r\nEhevertrag");

    Dm->ZConnectionFirebird.Execute("update VORFALL set TEXT = ?", {"Von anderswo"});
    nav->Button(TEditNavigator::nbRefresh)->click();
    EXPECT_EQ(form.DBMemoGescheaftsfaelle->toPlainText(), "Von anderswo");
    EXPECT_TRUE(Messages.Entries.empty());
}

// The main window reloads the list after the editor; the subject field still shows what the deed
// holds, and nothing is written into the deed.
TEST_F(SubjectListEditor, MainWindowShowsTheStoredSubjectAfterTheListChanged)
{
    TClockOverride clock(QDateTime(QDate(2024, 5, 6), QTime(9, 0)));
    Sql("insert into URKUNDE (URKUNDENNUMMER, AUSSTELLUNGSTAG, GEGENSTAND) values ('1', '2024-03-01', "
        "'Testament')");
    Sql("insert into URKUNDE (URKUNDENNUMMER, AUSSTELLUNGSTAG, GEGENSTAND) values ('1', '2023-03-01', "
        "'Schenkung')");
    Sql("insert into URKUNDE (URKUNDENNUMMER, AUSSTELLUNGSTAG, GEGENSTAND) values ('2', '2023-04-01', "
        "null)");
    auto subjects = [this] {
        QStringList all;
        for (const auto &row : Sql("select coalesce(GEGENSTAND, '-') from URKUNDE order by IDM_URKUNDE").Rows)
            all << row.value(0).toString();
        return all;
    };
    const QStringList stored = subjects();
    auto window = std::make_unique<TForm_RolleMain>();
    ASSERT_TRUE(window->FormCreate());
    QComboBox *subject = window->DBComboBox1;

    const struct {
        int Year;
        const char *Shown; // a subject of the list, one that is not, no subject, no deed
    } cases[] = {{2024, "Testament"}, {2023, ""}, {2022, ""}};
    int round = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Year);
        window->SetActiveYear(c.Year);
        if (c.Year == 2023) {
            // Also the deed whose subject is not in the list, before the one without a subject.
            Dm->DeedsDataSet()->First();
            EXPECT_EQ(subject->currentText(), "Schenkung");
            WhenEditorOpens(QStringLiteral("Neu%1").arg(++round), true);
            window->KonfigurationVorgangstitel1->trigger();
            EXPECT_EQ(subject->currentText(), "Schenkung");
            Dm->DeedsDataSet()->Last();
        }
        EXPECT_EQ(subject->currentText(), c.Shown);
        WhenEditorOpens(QStringLiteral("Neu%1").arg(++round), true);
        window->KonfigurationVorgangstitel1->trigger();
        EXPECT_EQ(subject->currentText(), c.Shown) << "the first subject of the list must not show";
        EXPECT_EQ(subject->itemText(subject->count() - 1), QStringLiteral("Neu%1").arg(round))
            << "the list is the edited one";
        EXPECT_EQ(Dm->DeedsDataSet()->State(), TDataSetState::Browse);
    }
    EXPECT_EQ(subjects(), stored);

    // A subject typed into a deed being edited stays on screen and is the one saved.
    window->SetActiveYear(2024);
    window->Edit1->trigger();
    subject->lineEdit()->selectAll();
    QTest::keyClicks(subject->lineEdit(), "Erbvertrag");
    WhenEditorOpens(QString(), true);
    window->KonfigurationVorgangstitel1->trigger();
    EXPECT_EQ(subject->currentText(), "Erbvertrag");
    Dm->DeedsDataSet()->Post();
    EXPECT_EQ(subjects().value(0), "Erbvertrag");
    EXPECT_TRUE(Messages.Entries.empty());
    window.reset();
}
} // namespace
