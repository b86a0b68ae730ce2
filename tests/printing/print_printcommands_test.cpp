// The main window's print commands on a real database and real print queues: the first page of
// "Urkunden-Rolle ab Seite ..." is applied once, by the program; no page choice of the print
// system (left by the dialog, saved by the user or on the queue) leaves out pages, and every deed of
// the year is closed; a pending edit that is refused ends the command with its one message; a queue
// that refuses the job, or a deed held by another workstation, gives one message naming the queue,
// the reason and that no deed was closed. Without a print system every command says so before its
// dialog, and prints into a file only when the user chooses that.
#include "platform/clock.h"
#include "platform/dataset.h"
#include "platform/db_binder.h"
#include "platform/db_navigator.h"
#include "platform/u_printcanvas.h"
#include "platform/u_printjob.h"
#include "register/F_RolleMain.h"
#include "register/dm_notar.h"
#include "register/u_VelloranConfig.h"
#include "register/u_notarrules.h"
#include "support/db_fixture.h"
#include "support/messagebox_recorder.h"
#include "support/print_cups.h"
#include "support/print_pdf.h"
#include "support/startup_programfolder.h"

#include <QAction>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <QUuid>
#include <cups/cups.h>
#include <gmock/gmock.h>

using ::testing::HasSubstr;

namespace
{
const int Year = 2026;

// lpoptions of the user running the test, on the tests' scheduler.
bool RunLpoptions(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral("lpoptions"), arguments);
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

class PrintCommands : public TDbFixture
{
  protected:
    void SetUp() override
    {
        TDbFixture::SetUp();
        QString error;
        ASSERT_TRUE(EnsureTestQueue(&error)) << error.toStdString();
        UseForTheProgram(DatabasePath);
        NotaryData = {};
        // The job titles of this test are its own among those of every test on the scheduler.
        NotaryData.Name =
            QStringLiteral("Dr. Erika Beispiel ") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        ProgramFolder = Folder.Path();
        Db.Execute("insert into PERSON (IDM_PERSON, NAME) values (1, 'Abel')");
        // 60 deeds of the year, some pages in landscape, and one of the year before.
        for (int i = 1; i <= 61; ++i) {
            const QDate day = i == 61 ? QDate(Year - 1, 12, 30) : QDate(Year, 1 + i % 12, 1 + i % 28);
            Db.Execute("insert into URKUNDE (IDM_URKUNDE, URKUNDENNUMMER, AUSSTELLUNGSTAG, ORTAMTSGESCHAEFT, "
                       "GEGENSTAND, READONLY) values (?, ?, ?, 'Bonn', 'Kauf', 0)",
                       {i, QString::number(i), QDateTime(day, QTime(0, 0))});
            Db.Execute(
                "insert into URKUNDEBETEIDIGTE (IDM_URKUNDEBETEIDIGTE, URKUNDE_ID, PERSON_ID, PERSONTEXT) "
                "values (?, ?, 1, 'Abel, Anna')",
                {i, i});
        }
    }
    void TearDown() override
    {
        SetPrintDialogHandler(nullptr);
        Window.reset();
        delete DataModul_Notar;
        TDbFixture::TearDown();
    }
    TForm_RolleMain &Start()
    {
        Window = std::make_unique<TForm_RolleMain>();
        EXPECT_TRUE(Window->FormCreate());
        return *Window;
    }
    // Deeds closed: of the year, of the year before.
    std::pair<int, int> Closed()
    {
        const auto rows =
            Db.Execute("select count(*) from URKUNDE where READONLY = 1 and AUSSTELLUNGSTAG >= ? "
                       "union all "
                       "select count(*) from URKUNDE where READONLY = 1 and AUSSTELLUNGSTAG < ?",
                       {QDateTime(QDate(Year, 1, 1), QTime(0, 0)), QDateTime(QDate(Year, 1, 1), QTime(0, 0))})
                .Rows;
        return {rows[0][0].toInt(), rows[1][0].toInt()};
    }
    QString DeedRegisterTitle(int firstPage) const
    {
        return QStringLiteral("Ab Seite: %1Jahr %2 Urkundenrolle  der/des Notarin/Notars %3 in ")
            .arg(firstPage)
            .arg(Year)
            .arg(NotaryData.Name);
    }

    TClockOverride Clock{QDateTime(QDate(Year, 12, 1), QTime(9, 0))};
    TTempProgramFolder Folder;
    TMessageBoxRecorder Messages;
    std::unique_ptr<TForm_RolleMain> Window;
};
} // namespace

TEST_F(PrintCommands, OnePageChoiceAndEveryDeedOfTheYearClosed)
{
    TScratchQueue queue;
    ASSERT_TRUE(queue.Ready());
    // Odd pages only, saved for the queue as a user saves it.
    ASSERT_TRUE(RunLpoptions({"-p", queue.Name(), "-o", "page-set=odd"}));
    const auto forget = qScopeGuard([&] { RunLpoptions({"-x", queue.Name()}); });
    struct {
        const char *Name;
        bool FromPageCommand;
        int DialogFromPage; // "ab Seite" of the dialog
        bool PageChoices;   // the print system's own page choices left among the queue options
        int FirstPage;      // the register's first page printed
    } cases[] = {
        {"Urkunden-Rolle", false, 0, false, 0},
        {"Urkunden-Rolle, odd pages 2-3", false, 0, true, 0},
        {"ab Seite 2", true, 2, false, 2},
        {"ab Seite 2, odd pages 2-3", true, 2, true, 2},
        {"ab Seite beyond the last page", true, 9, false, 9},
    };
    TForm_RolleMain &w = Start();
    int total = 0; // pages of the whole register, from the first case
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Db.Execute("update URKUNDE set READONLY = 0");
        DataModul_Notar->RefreshAll();
        SetPrintDialogHandler([&](QPrinter &printer, TPrintDialogOptions &options) {
            printer.setPrinterName(queue.Name());
            EXPECT_EQ(options.PageNums, c.FromPageCommand);
            options.PrintRange = c.FromPageCommand ? TPrintRange::prPageNums : TPrintRange::prAllPages;
            options.FromPage = c.DialogFromPage;
            if (c.PageChoices)
                SetPrinterCupsOptions(printer, {"page-set", "odd", "page-ranges", "2-3", "number-up", "1"});
            return true;
        });
        c.FromPageCommand ? w.UrkundenRolleabSeite1Click() : w.Drucken1Click();

        EXPECT_EQ(Closed(), std::make_pair(60, 0));
        const QString doc = WaitForCapturedJob(DeedRegisterTitle(c.FirstPage), 10000);
        const auto cleanup = qScopeGuard([&] { RemoveCapturedJob(doc); });
        ASSERT_FALSE(doc.isEmpty());
        // Nothing that leaves out pages reaches the print system; what else was chosen does.
        const std::string options = CapturedJobOptions(doc).toStdString();
        EXPECT_THAT(options, Not(HasSubstr("page-set")));
        EXPECT_THAT(options, Not(HasSubstr("page-ranges")));
        if (c.PageChoices) {
            EXPECT_THAT(options, HasSubstr("number-up=1"));
        }
        const int first = std::max(c.FirstPage, 1);
        const int pages = ReadPdfInfo(doc).Pages;
        if (!total)
            total = pages;
        ASSERT_GE(total, 3);
        if (first > total) {
            // Nothing laid out is drawn: one empty sheet.
            EXPECT_EQ(pages, 1);
            EXPECT_THAT(PdfText(doc).toStdString(), Not(HasSubstr("Seite")));
            continue;
        }
        EXPECT_EQ(pages, total - first + 1);
        EXPECT_THAT(PdfText(doc, true, 1, 1).toStdString(),
                    HasSubstr(QStringLiteral("Seite %1").arg(first).toStdString()));
        EXPECT_THAT(PdfText(doc, true, pages, pages).toStdString(),
                    HasSubstr(QStringLiteral("Seite %1").arg(total).toStdString()));
    }
    // No message but the warning before each deed register.
    for (const auto &m : Messages.Entries)
        EXPECT_EQ(m.Title, "Achtung");
}

// A queue whose own defaults leave out pages gets the whole document named in each job.
TEST_F(PrintCommands, QueueDefaultsThatLeaveOutPagesDoNotApply)
{
    TScratchQueue queue;
    ASSERT_TRUE(queue.Ready() &&
                queue.Admin({"-o", "page-set-default=odd", "-o", "page-ranges-default=2-3"}));
    TForm_RolleMain &w = Start();
    SetPrintDialogHandler([&](QPrinter &printer, TPrintDialogOptions &) {
        printer.setPrinterName(queue.Name());
        return true;
    });
    w.Drucken1Click();
    EXPECT_EQ(Closed(), std::make_pair(60, 0));
    const QString doc = WaitForCapturedJob(DeedRegisterTitle(0), 10000);
    const auto cleanup = qScopeGuard([&] { RemoveCapturedJob(doc); });
    ASSERT_FALSE(doc.isEmpty());
    // One value each, for the whole document.
    const std::string options = CapturedJobOptions(doc).toStdString();
    EXPECT_THAT(options, HasSubstr("page-set=all"));
    EXPECT_THAT(options, HasSubstr("page-ranges=1-2147483647"));
}

// A deed in edit whose date lies outside the active year: each print command saves it once, shows
// the one message of the refusal and ends there, with the deed still in edit.
TEST_F(PrintCommands, RefusedPendingEditEndsThePrintCommandWithItsOneMessage)
{
    TForm_RolleMain &w = Start();
    int dialogs = 0;
    SetPrintDialogHandler([&](QPrinter &, TPrintDialogOptions &) {
        ++dialogs;
        return false;
    });
    w.DBNavigator1->BtnClick(TDBNavigator::nbLast);
    for (QAction *command : {w.Drucken1, w.UrkundenRolleabSeite1, w.NamensRolle1}) {
        SCOPED_TRACE(command->objectName().toStdString());
        Messages.Entries.clear();
        w.Edit1->trigger();
        w.JvDBDateEdit1->setFocus();
        w.JvDBDateEdit1->selectAll();
        QTest::keyClicks(w.JvDBDateEdit1, QStringLiteral("30.12.%1").arg(Year - 1));
        command->trigger();
        ASSERT_EQ(Messages.Entries.size(), 1u);
        EXPECT_EQ(Messages.Entries[0].Title, "Fehler");
        EXPECT_EQ(Messages.Entries[0].Text, kMsgYearMismatch);
        EXPECT_EQ(DataModul_Notar->DeedsDataSet()->State(), TDataSetState::Edit);
        EXPECT_EQ(w.JvDBDateEdit1->text(), QStringLiteral("30.12.%1").arg(Year - 1));
        w.DBNavigator1->BtnClick(TDBNavigator::nbCancel);
    }
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(Closed(), std::make_pair(0, 0));
}

TEST_F(PrintCommands, RefusedJobSaysSoAndClosesNothing)
{
    TScratchQueue queue;
    ASSERT_TRUE(queue.Ready() && queue.Run("cupsreject"));
    TForm_RolleMain &w = Start();
    SetPrintDialogHandler([&](QPrinter &printer, TPrintDialogOptions &) {
        printer.setPrinterName(queue.Name());
        return true;
    });

    w.Drucken1Click();
    ASSERT_EQ(Messages.Entries.size(), 2u);
    EXPECT_EQ(Messages.Entries[1].Title, "Fehler");
    const std::string text = Messages.Entries[1].Text.toStdString();
    EXPECT_THAT(text, HasSubstr("Die Urkunden-Rolle konnte nicht auf „" + queue.Name().toStdString() + "“"));
    EXPECT_THAT(text, HasSubstr("not accepting jobs"));
    EXPECT_THAT(text, HasSubstr("Es wurde keine Urkunde abgeschlossen."));
    EXPECT_EQ(Closed(), std::make_pair(0, 0));
    // The window shows what the database holds: the current deed is open.
    EXPECT_TRUE(DataModul_Notar->IsDeedOpen());

    w.NamensRolle1Click();
    ASSERT_EQ(Messages.Entries.size(), 3u);
    EXPECT_THAT(Messages.Entries[2].Text.toStdString(),
                HasSubstr("Die Namensrolle konnte nicht auf „" + queue.Name().toStdString() + "“"));

    ASSERT_TRUE(queue.Run("cupsaccept"));
    w.Drucken1Click();
    EXPECT_EQ(Messages.Entries.size(), 4u); // the warning only
    EXPECT_EQ(Closed(), std::make_pair(60, 0));
    EXPECT_FALSE(DataModul_Notar->IsDeedOpen());
    RemoveCapturedJob(WaitForCapturedJob(DeedRegisterTitle(0), 10000));
}

// A deed that another workstation holds cannot be closed: after the lock wait the printout ends with
// one message naming the deed and why, not the data module's save message as well.
TEST_F(PrintCommands, DeedHeldElsewhereEndsThePrintoutWithOneMessageNamingIt)
{
    TScratchQueue queue;
    ASSERT_TRUE(queue.Ready());
    TForm_RolleMain &w = Start();
    SetPrintDialogHandler([&](QPrinter &printer, TPrintDialogOptions &) {
        printer.setPrinterName(queue.Name());
        return true;
    });
    Db.StartTransaction();
    Db.Execute("update URKUNDE set GEGENSTAND = 'Tausch' where IDM_URKUNDE = 30");
    w.Drucken1Click();
    Db.Rollback();

    ASSERT_EQ(Messages.Entries.size(), 2u); // the warning and the failure
    EXPECT_EQ(Messages.Entries[1].Title, "Fehler");
    const std::string text = Messages.Entries[1].Text.toStdString();
    EXPECT_THAT(text, HasSubstr("Die Urkunden-Rolle konnte nicht auf „" + queue.Name().toStdString() + "“"));
    EXPECT_THAT(text,
                HasSubstr("Die Urkunde Nr. 30 konnte nicht abgeschlossen werden. Ein anderer Arbeitsplatz"));
    EXPECT_THAT(text, HasSubstr("Es wurde keine Urkunde abgeschlossen."));
    EXPECT_EQ(Closed(), std::make_pair(0, 0));
    EXPECT_EQ(DataModul_Notar->DeedsDataSet()->State(), TDataSetState::Browse);

    // The data module's own message for a refused save is back once the printout is over.
    w.Edit1->trigger();
    Db.StartTransaction();
    Db.Execute("update URKUNDE set GEGENSTAND = 'Tausch' where IDM_URKUNDE = ?",
               {DataModul_Notar->DeedsDataSet()->FieldByName("IDM_URKUNDE")->AsInteger()});
    w.DBNavigator1->BtnClick(TDBNavigator::nbPost);
    Db.Rollback();
    ASSERT_EQ(Messages.Entries.size(), 3u);
    EXPECT_THAT(Messages.Entries[2].Text.toStdString(),
                HasSubstr("Speichern der Urkunde ist nicht möglich."));
}

TEST_F(PrintCommands, WithoutAPrintSystemEveryCommandSaysSoFirstAndPrintsOnlyIntoAFileTheUserChose)
{
    // A scheduler that is not there: nothing answers on its socket.
    const QByteArray away = (Folder.Path() + QStringLiteral("kein-cups.sock")).toUtf8();
    cupsSetServer(away.constData());
    const auto restore = qScopeGuard([] { cupsSetServer(nullptr); });
    const QString file = Folder.Path() + QStringLiteral("rolle.pdf");
    const QString unreachable =
        QStringLiteral("kann nicht auf einem Drucker gedruckt werden. Das Drucksystem (CUPS) "
                       "ist nicht erreichbar.");
    struct {
        const char *Name;
        QAction *TForm_RolleMain::*Command;
        int Answer;         // to the first message
        QStringList Titles; // of the messages, in order
        bool Dialog;        // the print dialog comes, standing on a file
        std::pair<int, int> Closed;
    } cases[] = {
        {"Urkunden-Rolle, no file", &TForm_RolleMain::Drucken1, mrCancel, {"Hinweis"}, false, {0, 0}},
        {"Urkunden-Rolle into a file",
         &TForm_RolleMain::Drucken1,
         mrOk,
         {"Hinweis", "Achtung"},
         true,
         {60, 0}},
        // Its dialog never prints into a file.
        {"ab Seite", &TForm_RolleMain::UrkundenRolleabSeite1, mrOk, {"Fehler"}, false, {0, 0}},
        {"Namens-Kartei, no file", &TForm_RolleMain::NamensRolle1, mrCancel, {"Hinweis"}, false, {0, 0}},
    };
    TForm_RolleMain &w = Start();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Db.Execute("update URKUNDE set READONLY = 0");
        DataModul_Notar->RefreshAll();
        QFile::remove(file);
        Messages.Entries.clear();
        Messages.Answer({c.Answer});
        int dialogs = 0;
        SetPrintDialogHandler([&](QPrinter &printer, TPrintDialogOptions &options) {
            ++dialogs;
            EXPECT_TRUE(options.FileOnly);
            printer.setOutputFileName(file);
            return true;
        });
        (w.*c.Command)->trigger();

        QStringList titles;
        for (const auto &m : Messages.Entries)
            titles << m.Title;
        EXPECT_EQ(titles, c.Titles);
        ASSERT_FALSE(Messages.Entries.empty());
        EXPECT_THAT(Messages.Entries[0].Text.toStdString(), HasSubstr(unreachable.toStdString()));
        EXPECT_EQ(dialogs, c.Dialog ? 1 : 0);
        EXPECT_EQ(Closed(), c.Closed);
        EXPECT_EQ(QFile::exists(file), c.Dialog);
        if (c.Dialog) {
            EXPECT_THAT(PdfText(file, true, 1, 1).toStdString(), HasSubstr("Seite 1"));
        }
    }

    // A print system that answers but has no printer offers nothing but a file either.
    TPrivateScheduler empty;
    QString error;
    ASSERT_TRUE(empty.Start(&error)) << error.toStdString();
    const QByteArray socket = empty.Socket().toUtf8();
    cupsSetServer(socket.constData());
    Messages.Entries.clear();
    Messages.Answer({mrCancel});
    w.Drucken1->trigger();
    ASSERT_EQ(Messages.Entries.size(), 1u);
    EXPECT_EQ(Messages.Entries[0].Title, "Hinweis");
    EXPECT_THAT(
        Messages.Entries[0].Text.toStdString(),
        HasSubstr("Die Urkunden-Rolle kann nicht auf einem Drucker gedruckt werden. Im Drucksystem (CUPS) "
                  "ist kein Drucker eingerichtet."));
    EXPECT_EQ(Closed(), std::make_pair(0, 0));
}
