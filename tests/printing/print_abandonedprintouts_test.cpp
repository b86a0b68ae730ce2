// A print job given up on while its scheduler did not answer, on a slow printer of a scheduler of
// the test's own: it is kept, and once the scheduler answers again the program withdraws it, or
// finds that it printed (the deed register with no deed closed), that it was cancelled, or that the
// scheduler no longer knows it, and tells the user once and the log. While the scheduler is away
// nothing is said and the job stays kept; a job of another computer is left alone.
#include "platform/program_path.h"
#include "platform/u_abandonedprintjobs.h"
#include "platform/u_printcanvas.h"
#include "platform/u_printjob.h"
#include "printing/u_abandonedprintouts.h"
#include "printing/u_printtarget.h"
#include "support/messagebox_recorder.h"
#include "support/print_cups.h"
#include "support/startup_programfolder.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QPrinter>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <cups/cups.h>
#include <functional>
#include <gmock/gmock.h>
#include <memory>

using ::testing::HasSubstr;

namespace
{
const QString Queue = QStringLiteral("langsam");
const QString Title = QStringLiteral("Ab Seite: 0Jahr 2026 Urkundenrolle");

class AbandonedPrintouts : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        QString error;
        // The backends in place (the shared scheduler's script installs them).
        ASSERT_TRUE(EnsureTestQueue(&error)) << error.toStdString();
        NewScheduler();
    }
    // A scheduler of its own with the slow queue, and a watcher of the kept jobs not yet started.
    void NewScheduler()
    {
        Watcher.reset();
        SchedulerOwned = std::make_unique<TPrivateScheduler>();
        QString error;
        ASSERT_TRUE(Scheduler().Start(&error)) << error.toStdString();
        ASSERT_TRUE(Scheduler().AddQueue(Queue));
        FServer = Scheduler().Socket().toUtf8();
        cupsSetServer(FServer.constData());
        Watcher = std::make_unique<TAbandonedPrintouts>(File);
    }
    TPrivateScheduler &Scheduler() { return *SchedulerOwned; }
    void TearDown() override
    {
        Watcher.reset();
        SetPrintJobWaitHandler(nullptr);
        cupsSetServer(nullptr);
    }

    // Prints a page to the slow printer; once the printer has it, the scheduler stops and the
    // wait is given up. The job's number; told, what the print job said of it.
    int GiveUpAJob(QString *told = nullptr)
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPrinterName(Queue);
        printer.setDocName(Title);
        TPrintJob job(printer);
        job.SetPrintout(kDeedRegisterPrintout);
        TQtPrintCanvas canvas(job.Printer());
        canvas.BeginDoc();
        canvas.TextOut(100, 100, QStringLiteral("Urkunde 17"));
        canvas.EndDoc();
        SetPrintJobWaitHandler([this](const TPrintJobWait &wait) {
            QThread::msleep(50);
            if (wait.Reachable && wait.Text.contains(QStringLiteral("wartet auf Freigabe")))
                Scheduler().Stop();
            return wait.Reachable;
        });
        try {
            job.Submit();
        } catch (const EPrintJobPending &e) {
            if (told)
                *told = e.Message();
            else
                EXPECT_THAT(
                    e.Message().toStdString(),
                    HasSubstr("Das Programm zieht ihn zurück, sobald das Drucksystem wieder antwortet"));
            return e.JobId();
        } catch (const std::exception &e) {
            ADD_FAILURE() << e.what();
            return 0;
        }
        ADD_FAILURE() << "the job printed";
        return 0;
    }
    // Waits until the scheduler holds no job of the queue (it printed, or was cancelled).
    bool QueueEmpty()
    {
        QDeadlineTimer deadline(60000);
        QString jobs = QStringLiteral("?");
        while (!deadline.hasExpired()) {
            if (Scheduler().Run(QStringLiteral("lpstat"), {QStringLiteral("-o"), Queue}, &jobs) &&
                jobs.isEmpty())
                return true;
            QThread::msleep(100);
        }
        return false;
    }
    // Starts the watcher and waits for its first message.
    void WaitForMessage()
    {
        Watcher->Start();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !Messages.Entries.empty(); }, 60000));
    }
    std::vector<TAbandonedPrintJob> Kept() const { return ReadAbandonedPrintJobs(File); }

    TTempProgramFolder Folder;
    TMessageBoxRecorder Messages;
    std::unique_ptr<TPrivateScheduler> SchedulerOwned;
    QByteArray FServer;
    QString File = Folder.Path() + QStringLiteral("log/Druckauftraege.ini");
    std::unique_ptr<TAbandonedPrintouts> Watcher;
};
} // namespace

TEST_F(AbandonedPrintouts, FoundOnceTheSchedulerAnswersAndToldOnce)
{
    const std::string job = "Druckauftrag langsam-1 an „langsam“ (Urkunden-Rolle vom ";
    struct {
        const char *Name;
        std::function<void()> Meanwhile; // what happens to the job before the program looks
        const char *MessageTitle;
        std::vector<std::string> Told;
        const char *Logged;
        bool Printed;
    } cases[] = {
        {"the printer still holds it",
         [&] { ASSERT_TRUE(Scheduler().Start()); },
         "Hinweis",
         {"Der " + job, "wurde zurückgezogen", "Es wurde keine Urkunde abgeschlossen."},
         ": zurückgezogen",
         false},
        {"it printed before the program looked",
         [&] {
             Scheduler().SetReleased(true);
             ASSERT_TRUE(Scheduler().Start());
             ASSERT_FALSE(Scheduler().WaitForJob(Title).isEmpty());
             ASSERT_TRUE(QueueEmpty());
         },
         "Fehler",
         {"Die Urkunden-Rolle wurde gedruckt, obwohl keine Urkunde abgeschlossen wurde: der " + job,
          "bitte drucken Sie die Urkunden-Rolle erneut."},
         ": gedruckt, bevor er zurückgezogen werden konnte",
         true},
        {"someone cancelled it",
         [&] {
             ASSERT_TRUE(Scheduler().Start());
             ASSERT_TRUE(Scheduler().Run(QStringLiteral("cancel"), {QStringLiteral("-a"), Queue}));
             ASSERT_TRUE(QueueEmpty());
         },
         "Hinweis",
         {"Der " + job, "ist nicht gedruckt worden. Der Druckauftrag wurde abgebrochen.",
          "Es wurde keine Urkunde abgeschlossen."},
         ": nicht gedruckt",
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Every case on a scheduler of its own, so that each job is number 1.
        NewScheduler();
        Messages.Entries.clear();

        ASSERT_EQ(GiveUpAJob(), 1);
        ASSERT_EQ(Kept().size(), 1u);
        c.Meanwhile();
        WaitForMessage();
        ASSERT_EQ(Messages.Entries.size(), 1u);
        EXPECT_EQ(Messages.Entries[0].Title, c.MessageTitle);
        for (const std::string &part : c.Told)
            EXPECT_THAT(Messages.Entries[0].Text.toStdString(), HasSubstr(part));
        EXPECT_TRUE(Kept().empty());
        EXPECT_THAT(
            Folder.LogTexts().join('\n').toStdString(),
            HasSubstr(std::string("Druckauftrag langsam-1 an „langsam“ (Urkunden-Rolle), aufgegeben am ")));
        EXPECT_THAT(Folder.LogTexts().join('\n').toStdString(), HasSubstr(c.Logged));
        // Nothing is left that could print later.
        EXPECT_TRUE(QueueEmpty());
        // Told once: the next looks find nothing more.
        QSignalSpy looked(Watcher.get(), &TAbandonedPrintouts::Looked);
        EXPECT_TRUE(looked.wait(30000));
        EXPECT_EQ(Messages.Entries.size(), 1u);
        // The printer lets go: only the one that printed came out.
        Scheduler().SetReleased(true);
        EXPECT_EQ(QDir(Scheduler().JobFolder()).entryList({QStringLiteral("job-*.doc")}, QDir::Files).size(),
                  c.Printed ? 1 : 0);
    }
}

// Two programs of one program folder look at the same kept jobs: the job is told once.
TEST_F(AbandonedPrintouts, NothingSaidWhileTheSchedulerIsAwayAndAnotherComputersJobIsLeftAlone)
{
    ASSERT_EQ(GiveUpAJob(), 1);
    TAbandonedPrintJob other = Kept().at(0);
    other.Computer = QStringLiteral("anderer-rechner");
    ASSERT_TRUE(KeepAbandonedPrintJob(other));
    ASSERT_EQ(Kept().size(), 2u);

    TAbandonedPrintouts second(File);
    QSignalSpy looked(Watcher.get(), &TAbandonedPrintouts::Looked);
    QSignalSpy secondLooked(&second, &TAbandonedPrintouts::Looked);
    Watcher->Start();
    second.Start();
    ASSERT_TRUE(looked.wait(30000));
    ASSERT_TRUE(looked.wait(30000));
    EXPECT_TRUE(Messages.Entries.empty());
    EXPECT_EQ(Kept().size(), 2u);

    ASSERT_TRUE(Scheduler().Start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Messages.Entries.empty(); }, 60000));
    EXPECT_THAT(Messages.Entries[0].Text.toStdString(), HasSubstr("wurde zurückgezogen"));
    ASSERT_EQ(Kept().size(), 1u);
    EXPECT_EQ(Kept()[0].Computer, QStringLiteral("anderer-rechner"));
    // Both have looked again since.
    for (QSignalSpy *spy : {&looked, &secondLooked}) {
        spy->clear();
        EXPECT_TRUE(spy->wait(30000));
    }
    EXPECT_EQ(Messages.Entries.size(), 1u);
}

TEST_F(AbandonedPrintouts, JobThatCannotBeKeptIsNamedWithHowToCancelIt)
{
    // The folder of the file is a file: nothing can be kept there.
    const QString blocked = Folder.Path() + QStringLiteral("gesperrt");
    Folder.WriteFile(QStringLiteral("gesperrt"), "x");
    SetAbandonedPrintJobsFile(blocked + QStringLiteral("/Druckauftraege.ini"));
    QString told;
    ASSERT_EQ(GiveUpAJob(&told), 1);
    const std::string text = told.toStdString();
    EXPECT_THAT(text,
                HasSubstr("Der Druckauftrag langsam-1 an „langsam“ konnte deshalb nicht zurückgezogen werden "
                          "und kann noch aus dem Drucker kommen. Das Programm konnte ihn nicht vormerken, "
                          "um ihn später zurückzuziehen ("));
    EXPECT_THAT(text, HasSubstr("„cancel langsam-1“"));
}

TEST_F(AbandonedPrintouts, JobTheSchedulerNoLongerKnowsIsToldAsUnknown)
{
    TAbandonedPrintJob job;
    job.Server = Scheduler().Socket();
    job.Port = ippPort();
    job.Queue = Queue;
    job.JobId = 4711;
    job.Title = Title;
    job.User = ThisUserName();
    job.Computer = ThisComputerName();
    job.Since = QDateTime(QDate(2026, 3, 4), QTime(9, 12));
    job.Printout = kDeedRegisterPrintout;
    ASSERT_TRUE(KeepAbandonedPrintJob(job));
    WaitForMessage();
    ASSERT_EQ(Messages.Entries.size(), 1u);
    EXPECT_EQ(Messages.Entries[0].Title, "Fehler");
    EXPECT_EQ(
        Messages.Entries[0].Text,
        "Ob der Druckauftrag langsam-4711 an „langsam“ (Urkunden-Rolle vom 04.03.2026 09:12) gedruckt "
        "wurde, lässt sich nicht sagen: Das Drucksystem kennt ihn nicht mehr. Bitte sehen Sie am Drucker "
        "nach. Es wurde keine Urkunde abgeschlossen.");
    EXPECT_TRUE(Kept().empty());
}
