// The data-bound controls of the main window and of the person window on a real database: dates
// typed as people type them, a wrong date refused with a message, the deed's year check, and text
// controls that take no more characters than their column holds.
#include "platform/clock.h"
#include "platform/db_binder.h"
#include "platform/db_navigator.h"
#include "platform/u_widgets.h"
#include "register/F_PersonData.h"
#include "register/F_RolleMain.h"
#include "register/dm_notar.h"
#include "register/u_VelloranConfig.h"
#include "register/u_notarrules.h"
#include "support/db_fixture.h"
#include "support/messagebox_recorder.h"
#include "support/startup_programfolder.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace
{
// The text of the message for a date that does not exist. %1 takes the field's label, "Datum" for
// the deed and "geboren/gegründet" for the person; the date inside is fixed, so it matches only
// when 31.02.2026 was typed.
const QString WrongDate =
    QStringLiteral("„31.02.2026“ im Feld „%1“ ist kein gültiges Datum.\rBitte geben Sie "
                   "das Datum als TT.MM.JJJJ ein, zum Beispiel 01.02.1960.");

class DataControls : public TDbFixture
{
  protected:
    // Each test starts on the fixture's database with an empty notary record, the temporary
    // program folder and a main window that has already been created.
    void SetUp() override
    {
        TDbFixture::SetUp();
        UseForTheProgram(DatabasePath);
        NotaryData = {};
        ProgramFolder = Folder.Path();
        Window = std::make_unique<TForm_RolleMain>();
        // If the window cannot be created, the test stops here, before any control is touched.
        ASSERT_TRUE(Window->FormCreate());
    }
    void TearDown() override
    {
        // The windows that show the module's datasets are deleted before the data module, and the
        // database goes last.
        delete Form_Person;
        Window.reset();
        delete DataModul_Notar;
        TDbFixture::TearDown();
    }

    // Typing replaces the whole selected text. An empty text is a Delete key on the selection,
    // since typing no characters would leave the old text in place.
    static void Type(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        edit->selectAll();
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Delete);
        else
            QTest::keyClicks(edit, text);
    }
    // Reads the first value of the first row of the query.
    QVariant Column(const QString &sql) { return Db.Execute(sql).Rows.value(0).value(0); }

    // Time is held at 4 March 2026, 9:00, so 03.12.2026 falls in the year the deed is accepted for
    // and 1.2.25 does not.
    TClockOverride Clock{QDateTime(QDate(2026, 3, 4), QTime(9, 0))};
    TMessageBoxRecorder Boxes;
    TTempProgramFolder Folder;
    std::unique_ptr<TForm_RolleMain> Window;
};
} // namespace

TEST_F(DataControls, DeedDateIsOvertypedAndAWrongOrOutOfYearDateRefused)
{
    TForm_RolleMain &w = *Window;
    TDBNavigator &nav = *w.DBNavigator1;
    const QString date = QStringLiteral("select AUSSTELLUNGSTAG from URKUNDE");
    w.Neu1->trigger();
    Type(w.JvDBDateEdit1, QStringLiteral("03.12.2026"));
    // The post goes through the navigator, as a click would; the column then holds the typed day
    // at midnight.
    nav.BtnClick(TDBNavigator::nbPost);
    EXPECT_EQ(Column(date).toDateTime(), QDateTime(QDate(2026, 12, 3), QTime(0, 0)));
    EXPECT_TRUE(Boxes.Entries.empty());

    // Wrong, empty (NULL is no date of the active year) and another year: each refused with its
    // message, the deed left in edit with what was typed, nothing stored.
    const struct {
        QString Typed, Message;
    } refused[] = {
        {QStringLiteral("31.02.2026"), WrongDate.arg(QStringLiteral("Datum"))},
        {QString(), kMsgYearMismatch},
        {QStringLiteral("1.2.25"), kMsgYearMismatch},
    };
    // Each round puts the stored deed back into edit and cancels at the end, so every try starts
    // from 03.12.2026.
    for (const auto &r : refused) {
        Boxes.Entries.clear();
        w.Edit1->trigger();
        Type(w.JvDBDateEdit1, r.Typed);
        nav.BtnClick(TDBNavigator::nbPost);
        ASSERT_EQ(Boxes.Entries.size(), 1u) << r.Typed.toStdString();
        EXPECT_EQ(Boxes.Entries[0].Title, QStringLiteral("Fehler"));
        EXPECT_EQ(Boxes.Entries[0].Text, r.Message);
        // A refused post leaves the record in edit and keeps the typed text, so the user can
        // correct it.
        EXPECT_EQ(DataModul_Notar->DeedsDataSet()->State(), TDataSetState::Edit);
        EXPECT_EQ(w.JvDBDateEdit1->text(), r.Typed);
        nav.BtnClick(TDBNavigator::nbCancel);
    }
    // None of the three refusals changed the stored date or what the control shows.
    EXPECT_EQ(Column(date).toDateTime(), QDateTime(QDate(2026, 12, 3), QTime(0, 0)));
    EXPECT_EQ(w.JvDBDateEdit1->text(), QStringLiteral("03.12.2026"));
}

TEST_F(DataControls, DeedTextControlsTakeNoMoreThanTheirColumns)
{
    TForm_RolleMain &w = *Window;
    w.Neu1->trigger();
    EXPECT_EQ(w.DBComboBox1->lineEdit()->maxLength(), 255);
    EXPECT_EQ(w.DBComboBox2->lineEdit()->maxLength(), 255);
    w.DBMemo1->setFocus();
    // 300 characters are typed, but the memo stops at 255, and those 255 are stored without a
    // message.
    QTest::keyClicks(w.DBMemo1, QString(300, QLatin1Char('x')));
    EXPECT_EQ(w.DBMemo1->toPlainText().size(), 255);
    w.DBNavigator1->BtnClick(TDBNavigator::nbPost);
    EXPECT_TRUE(Boxes.Entries.empty());
    EXPECT_EQ(Column(QStringLiteral("select char_length(BEMERKUNG) from URKUNDE")).toInt(), 255);
}

TEST_F(DataControls, PersonBirthTypedClearedAndRefusedAndEditsAsLongAsTheirColumns)
{
    ASSERT_EQ(ShowPersonForm(-2), 0); // a new person, being edited
    TForm_Person &p = *Form_Person;
    // Every text edit of the person, and the salutation combo, is limited to 64 characters.
    for (QLineEdit *e : {p.DBEdit1, p.DBEdit2, p.DBEdit3, p.DBEdit4, p.DBEdit5, p.DBEdit6, p.DBEdit7,
                         p.DBEdit8, p.DBComboBoxAnrede->lineEdit()})
        EXPECT_EQ(e->maxLength(), 64) << e->objectName().toStdString();
    const QString birth = QStringLiteral("select BIRTH from PERSON");

    Type(p.DBEdit1, QStringLiteral("Beispiel"));
    Type(p.JvDBDateEdit1, QStringLiteral("01.02.1960"));
    p.ASButtonOK->click();
    EXPECT_EQ(Column(birth).toDateTime(), QDateTime(QDate(1960, 2, 1), QTime(0, 0)));

    // The stored person is put back into edit; clearing the date then stores NULL.
    p.NavigatorEdit->click();
    Type(p.JvDBDateEdit1, QString());
    p.ASButtonOK->click();
    EXPECT_TRUE(Column(birth).isNull());

    p.NavigatorEdit->click();
    Type(p.JvDBDateEdit1, QStringLiteral("31.02.2026"));
    p.ASButtonOK->click();
    ASSERT_EQ(Boxes.Entries.size(), 1u);
    // The person window puts its own first line before the date message, which names the field's
    // label.
    EXPECT_EQ(Boxes.Entries[0].Text, QStringLiteral("Speichern der Person ist nicht möglich.\r") +
                                         WrongDate.arg(QStringLiteral("geboren/gegründet")));
    EXPECT_EQ(DataModul_Notar->ZTablePerson.State(), TDataSetState::Edit);
    EXPECT_EQ(p.JvDBDateEdit1->text(), QStringLiteral("31.02.2026"));
    // The refused date leaves the NULL stored in the step before.
    EXPECT_TRUE(Column(birth).isNull());
}
