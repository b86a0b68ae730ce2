// The main window's commands on a real database: start-up, new deed, closing, the question in
// another year, representation change, template, removing a participant, the manual, closing the
// window, choosing another year with a deed in edit; and the representative picker.
#include "base/u_logfile.h"
#include "platform/clock.h"
#include "platform/db_binder.h"
#include "platform/db_navigator.h"
#include "platform/u_widgets.h"
#include "register/F_Jahr.h"
#include "register/F_PersonAuswahl.h"
#include "register/F_RolleMain.h"
#include "register/F_VertreterAuswahl.h"
#include "register/u_VelloranConfig.h"
#include "register/u_notarrules.h"
#include "support/db_fixture.h"
#include "support/messagebox_recorder.h"
#include "support/startup_programfolder.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>

namespace
{
// Fixed "today" for the clock overrides, so the current year is 2024.
const QDate Day2024(2024, 5, 6);

// Runs the real main window on the fixture's database. The window is created on demand by Start. A
// temporary program folder holds the log files and the help files.
class MainWindowCommands : public TDbFixture
{
  protected:
    void SetUp() override
    {
        TDbFixture::SetUp();
        // Hands the fixture's database path to the program before any window is built.
        UseForTheProgram(DatabasePath);
        // Notary data is cleared, then given a name. The window title checked in the start-up test
        // includes that name.
        NotaryData = {};
        NotaryData.Name = QStringLiteral("Dr. Erika Beispiel");
        // The program folder points at the temporary folder. The manual test expects the opened
        // paths to start there, and log lines are read from it.
        ProgramFolder = Folder.Path();
    }
    void TearDown() override
    {
        // Teardown order: the window first, then the global data module, then the shell opener
        // hook is reset, and last the base fixture.
        Window.reset();
        delete DataModul_Notar;
        SetShellOpener(nullptr);
        TDbFixture::TearDown();
    }

    TForm_RolleMain &Start()
    {
        Window = std::make_unique<TForm_RolleMain>();
        // Start-up must report success; the tests then use the window and DataModul_Notar.
        EXPECT_TRUE(Window->FormCreate());
        return *Window;
    }

    int AddDeed(const QString &number, const QDate &issued)
    {
        // The key is drawn from the generator the program also uses, so deeds the program creates
        // later do not collide with it.
        const int key = int(Db.GeneratorValue(QStringLiteral("GEN_URKUNDE_IDM")));
        Db.Execute(QStringLiteral("insert into URKUNDE (IDM_URKUNDE, URKUNDENNUMMER, AUSSTELLUNGSTAG, "
                                  "ORTAMTSGESCHAEFT, GEGENSTAND) values (?, ?, ?, 'Amt', 'Kauf')"),
                   {key, number, QDateTime(issued, QTime(0, 0))});
        return key;
    }

    void AddParticipant(int deed, const QString &text)
    {
        // Each participant gets its own PERSON row named 'X'. PERSONTEXT is the text the
        // participants grid shows.
        const int person = int(Db.GeneratorValue(QStringLiteral("GEN_PERSON")));
        Db.Execute(QStringLiteral("insert into PERSON (IDM_PERSON, NAME) values (?, 'X')"), {person});
        const int key = int(Db.GeneratorValue(QStringLiteral("GEN_URKUNDEBETEIDIGTE_IDM")));
        Db.Execute(
            QStringLiteral("insert into URKUNDEBETEIDIGTE (IDM_URKUNDEBETEIDIGTE, URKUNDE_ID, PERSON_ID, "
                           "PERSONTEXT) values (?, ?, ?, ?)"),
            {key, deed, person, text});
    }

    // Deeds as rows in key order. Column 0 is the number, 1 the issue date, 2 the subject and 3
    // READONLY, which is how the tests index them.
    QVector<QVector<QVariant>> Deeds()
    {
        return Db
            .Execute(
                QStringLiteral("select URKUNDENNUMMER, AUSSTELLUNGSTAG, GEGENSTAND, READONLY from URKUNDE "
                               "order by IDM_URKUNDE"))
            .Rows;
    }

    // True only when all four editable deed controls are read-only. DBEdit3 is left out because it
    // is always read-only.
    static bool DeedControlsReadOnly(TForm_RolleMain &w)
    {
        return w.JvDBDateEdit1->isReadOnly() && w.DBComboBox1->lineEdit()->isReadOnly() &&
               w.DBComboBox2->lineEdit()->isReadOnly() && w.DBMemo1->isReadOnly();
    }
    // True when every command for an open deed is available: both buttons shown and the four
    // actions enabled.
    static bool DeedCommandsOn(TForm_RolleMain &w)
    {
        return !w.ASBRefresh->isHidden() && !w.ASButtonOK->isHidden() && w.Abschliessen1->isEnabled() &&
               w.Edit1->isEnabled() && w.ActionPersonhinzufuegen->isEnabled() &&
               w.ActionPersonentfernen->isEnabled();
    }

    TTempProgramFolder Folder;
    std::unique_ptr<TForm_RolleMain> Window;
};
} // namespace

TEST_F(MainWindowCommands, StartUpShowsTheActiveYear)
{
    TClockOverride clock(QDateTime(Day2024, QTime(9, 0)));
    TMessageBoxRecorder boxes;
    // The only deed is from 2023, so the active year 2024 starts with no deeds.
    AddDeed(QStringLiteral("3"), QDate(2023, 4, 1));
    TForm_RolleMain &w = Start();
    EXPECT_EQ(w.windowTitle(),
              QStringLiteral("Torv-Urkundenrolle <aktives Jahr: 2024>  Velloran: Dr. Erika Beispiel"));
    EXPECT_EQ(w.LabelJahr->text(), QStringLiteral("2024 /"));
    EXPECT_EQ(w.Label6->Caption(), QStringLiteral("aktives Jahr: 2024"));
    // Black for the current year; the other-year case below expects red.
    EXPECT_EQ(w.Label6->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    EXPECT_EQ(w.FActiveYear, 2024);
    // A year without deeds counts as an open deed.
    EXPECT_TRUE(DeedCommandsOn(w));
    EXPECT_TRUE(DeedControlsReadOnly(w));
    // The empty subject table got the default list; the list keeps the design's subjects.
    EXPECT_EQ(w.DBComboBox1->count(), 6);
    EXPECT_EQ(Db.Execute(QStringLiteral("select count(*) from VORFALL")).Rows[0][0].toInt(), 1);
    // Places of all years.
    EXPECT_EQ(w.DBComboBox2->count(), 1);
    EXPECT_EQ(w.DBComboBox2->itemText(0), QStringLiteral("Amt"));

    // Another year: the deeds of that year, the label in red.
    w.SetActiveYear(2023);
    // After the year switch, the field shows the 2023 deed's number.
    EXPECT_EQ(w.DBEdit3->text(), QStringLiteral("3"));
    EXPECT_EQ(w.Label6->palette().color(QPalette::WindowText), QColor(0xFF, 0, 0));
    EXPECT_TRUE(boxes.Entries.empty());
}

TEST_F(MainWindowCommands, NewDeedEditAndClose)
{
    TClockOverride clock(QDateTime(Day2024, QTime(9, 0)));
    TMessageBoxRecorder boxes;
    TForm_RolleMain &w = Start();
    // The first deed of an empty year gets number 1, today's date and the default place.
    w.Neu1->trigger();
    EXPECT_EQ(w.DBEdit3->text(), QStringLiteral("1"));
    EXPECT_EQ(w.JvDBDateEdit1->Value(), Day2024);
    EXPECT_EQ(w.DBComboBox2->currentText(), QStringLiteral("Geschäftsstelle"));
    EXPECT_FALSE(DeedControlsReadOnly(w));
    ASSERT_EQ(Deeds().size(), 1);

    // What the user types is saved with the closing of the deed.
    w.DBComboBox1->lineEdit()->selectAll();
    QTest::keyClicks(w.DBComboBox1->lineEdit(), QStringLiteral("Schenkung"));
    // Closing posts the typed subject and sets READONLY to 1. The commands for an open deed then
    // go off, except "New".
    w.Abschliessen1->trigger();
    const auto rows = Deeds();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][2].toString(), QStringLiteral("Schenkung"));
    EXPECT_EQ(rows[0][3].toInt(), 1);
    EXPECT_FALSE(DeedCommandsOn(w));
    EXPECT_TRUE(w.Neu1->isEnabled());
    EXPECT_TRUE(DeedControlsReadOnly(w));

    // Edit on a closed deed does nothing.
    w.Edit1Click();
    // The controls stay read-only and no message appears.
    EXPECT_TRUE(DeedControlsReadOnly(w));
    EXPECT_TRUE(boxes.Entries.empty());
}

TEST_F(MainWindowCommands, NavigatorMovesPostsAndCancels)
{
    TClockOverride clock(QDateTime(Day2024, QTime(9, 0)));
    TMessageBoxRecorder boxes;
    AddDeed(QStringLiteral("1"), QDate(2024, 2, 1));
    AddDeed(QStringLiteral("2"), QDate(2024, 3, 1));
    TForm_RolleMain &w = Start();
    TDBNavigator &nav = *w.DBNavigator1;
    // Encodes each navigator button as '1' or '0' in button order. At the last deed, "1100001"
    // means first and prior are on, next and last are off, post and cancel are off, and refresh is
    // on.
    auto enabled = [&nav] {
        QString flags;
        for (int b = 0; b < TDBNavigator::nbCount; ++b)
            flags += nav.Button(TDBNavigator::TButton(b))->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return flags;
    };
    // first, prior, next, last, post, cancel, refresh
    EXPECT_EQ(w.DBEdit3->text(), QStringLiteral("2"));
    EXPECT_EQ(enabled(), QStringLiteral("1100001"));
    nav.BtnClick(TDBNavigator::nbFirst);
    EXPECT_EQ(w.DBEdit3->text(), QStringLiteral("1"));
    // At the first deed it flips: first and prior are off, next and last are on.
    EXPECT_EQ(enabled(), QStringLiteral("0011001"));

    // A date in another year: the navigator's post is refused with the year message, quietly
    // for the rest, and the deed stays in edit until it is cancelled.
    w.Edit1->trigger();
    // Editing switches on post and cancel.
    EXPECT_EQ(enabled(), QStringLiteral("0011111"));
    w.JvDBDateEdit1->SetValue(QDate(2025, 2, 1));
    // The 2025 date does not match the active year, so the post is refused with exactly one
    // message.
    nav.BtnClick(TDBNavigator::nbPost);
    ASSERT_EQ(boxes.Entries.size(), 1u);
    EXPECT_EQ(boxes.Entries[0].Text, kMsgYearMismatch);
    EXPECT_FALSE(DeedControlsReadOnly(w));
    nav.BtnClick(TDBNavigator::nbCancel);
    EXPECT_TRUE(DeedControlsReadOnly(w));
    // Cancel restores the stored date, and nothing dated 2025 reached the database.
    EXPECT_EQ(w.JvDBDateEdit1->Value(), QDate(2024, 2, 1));
    EXPECT_EQ(Db.Execute(QStringLiteral("select count(*) from URKUNDE where AUSSTELLUNGSTAG >= '2025-01-01'"))
                  .Rows[0][0]
                  .toInt(),
              0);
}

TEST_F(MainWindowCommands, AnotherYearAsksBeforeANewDeed)
{
    // Today is in 2025 while the active year is set to 2024, which triggers the question.
    TClockOverride clock(QDateTime(QDate(2025, 2, 3), QTime(9, 0)));
    // Answers in order: Abbruch, OK, Abbruch.
    TMessageBoxRecorder boxes({2, 1, 2});
    AddDeed(QStringLiteral("5"), QDate(2024, 3, 1));
    TForm_RolleMain &w = Start();
    w.SetActiveYear(2024);
    // Compared verbatim, including the double space before the year.
    const QString question =
        QStringLiteral("Aktives Jahr und heutiges Datum stimmen nicht überein.\rMöchten Sie trotz "
                       "dem eine neue Urkunden im Jahr  2024 neu anlegen?");
    w.Neu1->trigger(); // "&Abbruch"
    EXPECT_EQ(Deeds().size(), 1);
    w.Neu1->trigger(); // OK
    ASSERT_EQ(Deeds().size(), 2);
    // The new number follows the year's highest, 5, giving 6. Because today lies in another year,
    // the date is January 1 of the active year.
    EXPECT_EQ(Deeds()[1][0].toString(), QStringLiteral("6"));
    EXPECT_EQ(Deeds()[1][1].toDateTime().date(), QDate(2024, 1, 1));
    // The template command asks the same question; with Abbruch no deed is added.
    w.UrkundealsVorlagebernehmen1->trigger(); // "&Abbruch"
    EXPECT_EQ(Deeds().size(), 2);
    ASSERT_EQ(boxes.Entries.size(), 3u);
    for (const auto &e : boxes.Entries) {
        EXPECT_EQ(e.Title, QStringLiteral("Hinweis"));
        EXPECT_EQ(e.Text, question);
    }
    // A change of representation asks nothing.
    w.Vertretungeinfgen1->trigger();
    // No question was added, although today and the active year still differ.
    EXPECT_EQ(boxes.Entries.size(), 3u);
    ASSERT_EQ(Deeds().size(), 3);
    // The representation change deed has an empty number and the subject "Vertreterwechsel".
    EXPECT_EQ(Deeds()[2][0].toString(), QString());
    EXPECT_EQ(Deeds()[2][2].toString(), QStringLiteral("Vertreterwechsel"));
    EXPECT_EQ(w.DBEdit3->text(), QString());
}

TEST_F(MainWindowCommands, RemovingAParticipantAsksFirst)
{
    TClockOverride clock(QDateTime(Day2024, QTime(9, 0)));
    const int deed = AddDeed(QStringLiteral("1"), Day2024);
    AddParticipant(deed, QStringLiteral("Anna Muster,Köln"));
    // Answers: Abbruch, then OK, then OK for the third question on an empty grid.
    TMessageBoxRecorder boxes({2, 1, 1});
    TForm_RolleMain &w = Start();
    EXPECT_EQ(w.JvDBGrid1->model()->rowCount(), 1);
    // The participants grid has one column, the participant text.
    EXPECT_EQ(w.JvDBGrid1->model()->columnCount(), 1);
    EXPECT_EQ(w.JvDBGrid1->model()->data(w.JvDBGrid1->model()->index(0, 0)).toString(),
              QStringLiteral("Anna Muster,Köln"));
    w.Personentfernen1->trigger(); // "&Abbruch"
    w.Personentfernen1->trigger(); // OK
    ASSERT_EQ(boxes.Entries.size(), 2u);
    EXPECT_EQ(boxes.Entries[0].Title, QStringLiteral("Löschen?"));
    EXPECT_EQ(boxes.Entries[0].Text,
              QStringLiteral("Möchten Sie \"Anna Muster,Köln\" als beteiligte Person entfernen?"));
    // After the OK answer the participant row is gone from the database.
    EXPECT_EQ(Db.Execute(QStringLiteral("select count(*) from URKUNDEBETEIDIGTE")).Rows[0][0].toInt(), 0);

    // With no participant left the question has an empty text, and the failure is only logged.
    w.Personentfernen1->trigger();
    // The third question is still asked even though nothing is selected.
    ASSERT_EQ(boxes.Entries.size(), 3u);
    EXPECT_EQ(boxes.Entries[2].Text, QStringLiteral("Möchten Sie \"\" als beteiligte Person entfernen?"));
    bool logged = false;
    for (const QString &line : Folder.LogTexts())
        logged = logged || line.startsWith(QStringLiteral("Exception: PersonentfernenExecute"));
    EXPECT_TRUE(logged);
}

TEST_F(MainWindowCommands, PersonFromTheSearchEntersTheDeedWithItsRepresentative)
{
    TClockOverride clock(QDateTime(Day2024, QTime(9, 0)));
    AddDeed(QStringLiteral("1"), Day2024);
    // Inserts a person with a generator key and returns that key.
    auto person = [this](const QString &name, const QString &firstName, const QString &town) {
        const int key = int(Db.GeneratorValue(QStringLiteral("GEN_PERSON")));
        Db.Execute(
            QStringLiteral("insert into PERSON (IDM_PERSON, NAME, FIRSTNAME, CITY) values (?, ?, ?, ?)"),
            {key, name, firstName, town});
        return key;
    };
    const int anna = person(QStringLiteral("Muster"), QStringLiteral("Anna"), QStringLiteral("Köln"));
    const int karl = person(QStringLiteral("Schmidt"), QStringLiteral("Karl"), QStringLiteral("Bonn"));
    // Links Anna to Karl, so Karl is offered as her representative.
    Db.Execute(QStringLiteral("insert into PERSON2PERSON (FROMPERSON, TOPERSON) values (?, ?)"),
               {anna, karl});
    // One answer, 1, accepts the representative question.
    TMessageBoxRecorder boxes({1});
    TForm_RolleMain &w = Start();
    // The user looks for "Muster" and takes the hit.
    QTimer::singleShot(0, [] {
        ASSERT_NE(Form_PersonAuswahl, nullptr);
        Form_PersonAuswahl->EditKreterium->setText(QStringLiteral("Muster"));
        Form_PersonAuswahl->Search();
        Form_PersonAuswahl->LMDButtonOKClick();
    });
    w.ZurUrkundehinzufgen1->trigger();
    ASSERT_EQ(boxes.Entries.size(), 1u);
    EXPECT_EQ(boxes.Entries[0].Title, QStringLiteral("Vertreter übernehmen?"));
    EXPECT_EQ(Db.Execute(QStringLiteral("select PERSONTEXT from URKUNDEBETEIDIGTE"))
                  .Rows.value(0)
                  .value(0)
                  .toString(),
              QStringLiteral("Anna Muster,Köln vertr. durch: Schmidt,Karl,Bonn"));
    EXPECT_EQ(w.JvDBGrid1->model()->rowCount(), 1);
}

TEST_F(MainWindowCommands, EmptySearchConfirmedAddsNobodyAndSaysNothing)
{
    TClockOverride clock(QDateTime(Day2024, QTime(9, 0)));
    AddDeed(QStringLiteral("1"), Day2024);
    TMessageBoxRecorder boxes;
    TForm_RolleMain &w = Start();
    QTimer::singleShot(0, [] {
        ASSERT_NE(Form_PersonAuswahl, nullptr);
        // A search that matches no person.
        Form_PersonAuswahl->EditKreterium->setText(QStringLiteral("Niemand"));
        Form_PersonAuswahl->Search();
        Form_PersonAuswahl->LMDButtonOKClick();
    });
    w.ZurUrkundehinzufgen1->trigger();
    // The streamed message is only evaluated when the expectation fails, so front() is read only
    // when Entries is not empty.
    EXPECT_TRUE(boxes.Entries.empty()) << boxes.Entries.front().Text.toStdString();
    EXPECT_EQ(Db.Execute(QStringLiteral("select count(*) from URKUNDEBETEIDIGTE")).Rows[0][0].toInt(), 0);
    EXPECT_EQ(w.JvDBGrid1->model()->rowCount(), 0);
}

TEST_F(MainWindowCommands, ManualOpensHtmlOrElsePdf)
{
    TMessageBoxRecorder boxes;
    TForm_RolleMain &w = Start();
    QStringList opened;
    // Replaces the opening of files with recording the path. TearDown resets the hook.
    SetShellOpener([&](const QString &path) { opened << path; });
    // Without the HTML manual the PDF path is opened. After the file is written, the second
    // trigger opens the HTML one.
    w.OnlineHilfe1->trigger();
    Folder.WriteFile(QStringLiteral("help/Handbuch.html"), "<html></html>");
    w.OnlineHilfe1->trigger();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_TRUE(opened[0].endsWith(QStringLiteral("/help/Handbuch.pdf"))) << opened[0].toStdString();
    EXPECT_TRUE(opened[1].endsWith(QStringLiteral("/help/Handbuch.html"))) << opened[1].toStdString();
    EXPECT_TRUE(opened[1].startsWith(Folder.Path()));
}

TEST_F(MainWindowCommands, ClosingTheWindowSavesTheDeedBeingEdited)
{
    TClockOverride clock(QDateTime(Day2024, QTime(9, 0)));
    TMessageBoxRecorder boxes;
    AddDeed(QStringLiteral("1"), Day2024);
    TForm_RolleMain &w = Start();
    w.Edit1->trigger();
    // The memo is changed but not posted; closing the window has to save it.
    w.DBMemo1->setPlainText(QStringLiteral("mit Anlage"));
    w.close();
    EXPECT_EQ(Db.Execute(QStringLiteral("select BEMERKUNG from URKUNDE")).Rows[0][0].toString(),
              QStringLiteral("mit Anlage"));
    EXPECT_TRUE(boxes.Entries.empty());
}

// "&Jahr" reads the deeds of the chosen year: the deed being edited is saved before, or, when its
// save is refused, stays in edit with the year unchanged.
TEST_F(MainWindowCommands, TheYearCommandSavesTheDeedBeingEditedFirst)
{
    TClockOverride clock(QDateTime(Day2024, QTime(9, 0)));
    TMessageBoxRecorder boxes;
    AddDeed(QStringLiteral("1"), Day2024);
    TForm_RolleMain &w = Start();
    // The handler is registered before Jahr1 fires, because the command shows the year dialog
    // modally.
    const auto chooseYear = [&](int year) {
        WhenModal([year](TQVZFORM *dialog) {
            auto *spin = dialog->findChild<TSpinEdit *>(QStringLiteral("SpinEdit1"));
            ASSERT_NE(spin, nullptr);
            spin->setValue(year);
            QTest::mouseClick(dialog->findChild<TAdvSmoothButton *>(QStringLiteral("ASButtonOK")),
                              Qt::LeftButton);
        });
        w.Jahr1->trigger();
    };

    w.Edit1->trigger();
    w.DBComboBox2->lineEdit()->selectAll();
    QTest::keyClicks(w.DBComboBox2->lineEdit(), QStringLiteral("Kielstadt"));
    // Choosing the same year still posts the typed place first, without any message.
    chooseYear(2024);
    EXPECT_EQ(Db.Execute(QStringLiteral("select ORTAMTSGESCHAEFT from URKUNDE")).Rows[0][0].toString(),
              QStringLiteral("Kielstadt"));
    EXPECT_TRUE(boxes.Entries.empty());

    w.Edit1->trigger();
    // With a 2025 date the save is refused. Choosing 2023 then leaves the year at 2024 and the
    // deed in edit with its typed date.
    w.JvDBDateEdit1->SetValue(QDate(2025, 2, 1));
    chooseYear(2023);
    ASSERT_EQ(boxes.Entries.size(), 1u);
    EXPECT_EQ(boxes.Entries[0].Text, kMsgYearMismatch);
    EXPECT_EQ(DataModul_Notar->ActiveYear, 2024);
    EXPECT_EQ(DataModul_Notar->DeedsDataSet()->State(), TDataSetState::Edit);
    EXPECT_EQ(w.JvDBDateEdit1->Value(), QDate(2025, 2, 1));
    // After a cancel, the same choice goes through and no further message appears.
    w.DBNavigator1->BtnClick(TDBNavigator::nbCancel);
    chooseYear(2023);
    EXPECT_EQ(DataModul_Notar->ActiveYear, 2023);
    EXPECT_EQ(boxes.Entries.size(), 1u);
}

TEST_F(MainWindowCommands, RepresentativePickerReturnsTheTickedInListOrder)
{
    TMessageBoxRecorder boxes;
    Start();
    for (const char *name : {"Schmidt", "Meyer", "Kreissparkasse"}) {
        const int key = int(Db.GeneratorValue(QStringLiteral("GEN_PERSON")));
        Db.Execute(
            QStringLiteral("insert into PERSON (IDM_PERSON, NAME, FIRSTNAME, CITY) values (?, ?, 'A', 'B')"),
            {key, QString::fromLatin1(name)});
    }
    // The query over the three persons is passed to the picker. Each row is listed as
    // NAME,FIRSTNAME,CITY in query order.
    TQuery query;
    query.SetConnection(&DataModul_Notar->ZConnectionFirebird);
    query.SetSQL(QStringLiteral("select * from PERSON order by IDM_PERSON"));
    query.Open();

    // Tick the third and the first item with clicks, then OK.
    QStringList shown;
    QTimer::singleShot(0, [&] {
        ASSERT_NE(Form_AuswahlVertreter, nullptr);
        TForm_AuswahlVertreter &f = *Form_AuswahlVertreter;
        EXPECT_EQ(f.windowTitle(), QStringLiteral("vertreten durch"));
        for (int i = 0; i < f.CheckListBoxName->count(); ++i) {
            shown << f.CheckListBoxName->item(i)->text();
            EXPECT_EQ(f.CheckListBoxName->item(i)->checkState(), Qt::Unchecked);
        }
        // Clicks items 2, 0, 1 and 1 again, so item 1 is ticked and unticked. That leaves items 0
        // and 2, which are returned in list order, not click order.
        for (int i : {2, 0, 1, 1}) {
            const QRect r = f.CheckListBoxName->visualItemRect(f.CheckListBoxName->item(i));
            QTest::mouseClick(f.CheckListBoxName->viewport(), Qt::LeftButton, {}, r.center());
        }
        f.LMDButtonOKClick();
    });
    QString list;
    SelectRepresentatives(query, list);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Schmidt,A,B"), QStringLiteral("Meyer,A,B"),
                                  QStringLiteral("Kreissparkasse,A,B")}));
    EXPECT_EQ(list, QStringLiteral("Schmidt,A,B;Kreissparkasse,A,B"));
    // The picker's global pointer is reset once it closes.
    EXPECT_EQ(Form_AuswahlVertreter, nullptr);

    // Cancel gives nothing, whatever was ticked.
    QTimer::singleShot(0, [&] {
        // Something is ticked before Cancel. The same list variable, filled by the first call, is
        // expected to come back empty.
        Form_AuswahlVertreter->ToggleItem(0);
        Form_AuswahlVertreter->LMDButtonCancelClick();
    });
    SelectRepresentatives(query, list);
    EXPECT_EQ(list, QString());
}
