// The deed register on a slow printer of a scheduler of the test's own, which the test stops while
// the printout waits for the job and starts again: the printout follows the job through the
// outage, and in the end the paper and the closed deeds go together. A job the user gives up on
// while the scheduler does not answer is named, with how to cancel it, and no deed is closed. A
// printer that jams shows its own message while CUPS tries again.
#include "platform/clock.h"
#include "platform/dataset.h"
#include "platform/u_printcanvas.h"
#include "platform/u_printjob.h"
#include "printing/u_reporturkundenrolle.h"
#include "support/db_fixture.h"
#include "support/print_cups.h"

#include <QPrinter>
#include <QThread>
#include <cups/cups.h>
#include <functional>
#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace
{
const char *const Queue = "langsam";

class SchedulerRestart : public TDbFixture
{
  protected:
    void SetUp() override
    {
        TDbFixture::SetUp();
        // The backends in place (the shared scheduler's script installs them).
        QString error;
        ASSERT_TRUE(EnsureTestQueue(&error)) << error.toStdString();
        ASSERT_TRUE(Scheduler.Start(&error)) << error.toStdString();
        ASSERT_TRUE(Scheduler.AddQueue(QString::fromLatin1(Queue), {"-o", "printer-error-policy=retry-job"}));
        FServer = Scheduler.Socket().toUtf8();
        cupsSetServer(FServer.constData());

        Db.Execute("INSERT INTO PERSON (IDM_PERSON, NAME) VALUES (1, 'Abel')");
        const QString deed = "INSERT INTO URKUNDE (IDM_URKUNDE, URKUNDENNUMMER, AUSSTELLUNGSTAG, GEGENSTAND, "
                             "READONLY) VALUES (?, ?, ?, 'Kauf', ?)";
        Db.Execute(deed, {1, "17", QDateTime(QDate(2026, 3, 4), QTime(0, 0)), 0});
        Db.Execute(deed, {2, "18", QDateTime(QDate(2026, 3, 5), QTime(0, 0)), 1});
        Db.Execute(deed, {3, "19", QDateTime(QDate(2026, 3, 6), QTime(0, 0)), 0});
        Db.Execute(deed, {4, "1", QDateTime(QDate(2025, 12, 30), QTime(0, 0)), 0});
        // The deeds of 2026.
        OpenDeedsAndParticipants(Db, Deeds, DeedsSource, Participants, "IDM_URKUNDE < 4");
    }
    void TearDown() override
    {
        SetPrintJobWaitHandler(nullptr);
        cupsSetServer(nullptr);
        TDbFixture::TearDown();
    }

    // Prints the register to the slow queue; what the print job raised, empty when it printed.
    QString PrintRegister()
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPrinterName(QString::fromLatin1(Queue));
        printer.setPageSize(QPageSize(QPageSize::A4));
        TPrintJob job(printer);
        TQtPrintCanvas canvas(job.Printer());
        try {
            PrintUrkundenRolle(canvas, Deeds, Participants, 2026, NotaryTitle("Dr. Eva Muster", "Bonn"), 0,
                               [&] { job.Submit(); });
        } catch (const EPrintJobPending &e) {
            Pending = true;
            return e.Message();
        } catch (const EPrintError &e) {
            return e.Message();
        }
        return QString();
    }
    std::vector<int> ReadOnlyValues()
    {
        std::vector<int> result;
        for (const auto &row : Db.Execute("SELECT READONLY FROM URKUNDE ORDER BY IDM_URKUNDE").Rows)
            result.push_back(row[0].toInt());
        return result;
    }
    // The wait of the printout: once the slow printer has the job (and says so), the scheduler stops; what
    // comes while it does not answer is the case's to decide. Every text shown is kept.
    void StopWhilePrinting(std::function<bool()> whileUnreachable)
    {
        SetPrintJobWaitHandler([this, whileUnreachable](const TPrintJobWait &wait) {
            Shown << wait.Text;
            QThread::msleep(50);
            if (!wait.Reachable)
                return whileUnreachable();
            if (!Stopped && wait.Text.contains(QStringLiteral("„Der Testdrucker wartet auf Freigabe“"))) {
                Stopped = true;
                Scheduler.Stop();
            }
            return true;
        });
    }
    const QString Title = "Ab Seite: 0Jahr 2026 Urkundenrolle  der/des Notarin/Notars Dr. Eva Muster in Bonn";

    TPrivateScheduler Scheduler;
    QByteArray FServer;
    TTable Deeds;
    TDataSource DeedsSource;
    TTable Participants;
    QStringList Shown;
    bool Stopped = false;
    bool Pending = false;
};
} // namespace

TEST_F(SchedulerRestart, SchedulerBackAgainPrintsAndClosesTogether)
{
    StopWhilePrinting([this] {
        Scheduler.SetReleased(true);
        EXPECT_TRUE(Scheduler.Start());
        return true;
    });
    EXPECT_EQ(PrintRegister(), QString());
    EXPECT_TRUE(Stopped);
    EXPECT_THAT(Shown.join('\n').toStdString(), HasSubstr("Das Drucksystem (CUPS) ist nicht erreichbar."));
    // While the slow printer had the job, the window showed what it said.
    EXPECT_THAT(Shown.join('\n').toStdString(),
                HasSubstr("Der Drucker meldet: „Der Testdrucker wartet auf Freigabe“"));
    EXPECT_FALSE(Scheduler.WaitForJob(Title, 10000).isEmpty());
    EXPECT_THAT(ReadOnlyValues(), ElementsAre(1, 1, 1, 0));
    EXPECT_FALSE(Db.InTransaction());
}

TEST_F(SchedulerRestart, JobCancelledWhileTheSchedulerWasAwayClosesNothing)
{
    StopWhilePrinting([this] {
        EXPECT_TRUE(Scheduler.Start());
        EXPECT_TRUE(Scheduler.Run("cancel", {"-a", Queue}));
        return true;
    });
    const QString error = PrintRegister();
    EXPECT_THAT(error.toStdString(), HasSubstr("wurde im Drucksystem abgebrochen"));
    EXPECT_FALSE(Pending);
    EXPECT_THAT(ReadOnlyValues(), ElementsAre(0, 1, 0, 0));
    // Nothing is left that could still print.
    QString jobs;
    EXPECT_TRUE(Scheduler.Run("lpstat", {"-o", Queue}, &jobs));
    EXPECT_EQ(jobs, QString());
}

TEST_F(SchedulerRestart, GivingUpWhileTheSchedulerIsAwayNamesTheJobThatMayStillPrint)
{
    StopWhilePrinting([] { return false; });
    const QString error = PrintRegister();
    EXPECT_TRUE(Pending);
    const std::string text = error.toStdString();
    EXPECT_THAT(text, HasSubstr("Das Drucksystem (CUPS) ist nicht erreichbar."));
    EXPECT_THAT(text,
                HasSubstr("Der Druckauftrag langsam-1 an „langsam“ konnte deshalb nicht zurückgezogen werden "
                          "und kann noch aus dem Drucker kommen."));
    EXPECT_THAT(text, HasSubstr("„cancel langsam-1“"));
    EXPECT_THAT(ReadOnlyValues(), ElementsAre(0, 1, 0, 0));
    EXPECT_FALSE(Db.InTransaction());

    // As the message says: the scheduler back, the job comes out, and it is the clerk's to cancel.
    Scheduler.SetReleased(true);
    ASSERT_TRUE(Scheduler.Start());
    EXPECT_FALSE(Scheduler.WaitForJob(Title, 30000).isEmpty());
}

TEST_F(SchedulerRestart, JammedPrinterShowsItsOwnMessageWhileCupsTriesAgain)
{
    Scheduler.SetJammed(true);
    bool jamShown = false;
    SetPrintJobWaitHandler([&](const TPrintJobWait &wait) {
        QThread::msleep(50);
        if (wait.Text.contains(QStringLiteral("Der Drucker meldet: „Papierstau im Testdrucker“"))) {
            jamShown = true;
            Scheduler.SetJammed(false);
            Scheduler.SetReleased(true);
        }
        return true;
    });
    EXPECT_EQ(PrintRegister().toStdString(), "");
    EXPECT_TRUE(jamShown);
    EXPECT_FALSE(Scheduler.WaitForJob(Title, 10000).isEmpty());
    EXPECT_THAT(ReadOnlyValues(), ElementsAre(1, 1, 1, 0));
}
