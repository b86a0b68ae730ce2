// The program on a real X server, driven by keys, printing the deed register through real print
// queues: a queue that refuses the job gives the message and leaves every deed open, the same
// queue accepting again prints and closes them all; "ab Seite" takes the page typed into its
// dialog; a program killed while its printout waits for the printer leaves every deed open, one
// ended by a signal withdraws the job and ends; a
// scheduler stopped while the printout waits for a slow printer and started again: the register
// comes out and every deed is closed. A wait given up while that scheduler is away: the job is
// withdrawn once it is back, while the program runs, and a job that printed while the program was
// ended is told at its next start as a register printed with no deed closed. Without a print
// system Ctrl+P says so first, and prints only into a file the user names, refusing a missing
// folder with its real cause.
#include "support/e2e_desktop.h"
#include "support/print_cups.h"
#include "support/print_pdf.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <csignal>
#include <gmock/gmock.h>

using ::testing::HasSubstr;

namespace
{
class PrintDeedsE2E : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(FX.Running()) << "Xvfb did not start";
        ASSERT_TRUE(FCopy.Valid()) << "could not copy the program folder";
        QString error;
        ASSERT_TRUE(EnsureTestQueue(&error)) << error.toStdString();
        // The job title of this test is its own among those of every test on the scheduler.
        FNotary = QStringLiteral("Dr. Erika Beispiel ") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        FCopy.WriteFile(QStringLiteral("config/Velloran.INI"),
                        "[NOTAR]\r\nName=" + FNotary.toUtf8() + "\r\n");
        QFile empty(FCopy.Folder() + QStringLiteral("/EmptyDB/NOTAR.FDB"));
        ASSERT_TRUE(empty.open(QIODevice::ReadOnly));
        FCopy.WriteFile(QStringLiteral("DATABASE/NOTAR.FDB"), empty.readAll());
        // 40 open deeds of this year with a participant each.
        QString sql = QStringLiteral("insert into PERSON (IDM_PERSON, NAME) values (1, 'Abel');\n");
        for (int i = 1; i <= 40; ++i) {
            const QDate day(Year(), 1 + i % 11, 1 + i % 28);
            sql +=
                QStringLiteral("insert into URKUNDE (IDM_URKUNDE, URKUNDENNUMMER, AUSSTELLUNGSTAG, "
                               "ORTAMTSGESCHAEFT, GEGENSTAND, READONLY) values (%1, '%1', '%2', 'Bonn', "
                               "'Kauf', 0);\n"
                               "insert into URKUNDEBETEIDIGTE (IDM_URKUNDEBETEIDIGTE, URKUNDE_ID, PERSON_ID, "
                               "PERSONTEXT) values (%1, %1, 1, 'Abel, Anna');\n")
                    .arg(i)
                    .arg(day.toString(Qt::ISODate));
        }
        IsqlQuery(FCopy.DefaultDatabase(), sql);
        ASSERT_EQ(Count(QStringLiteral("select '#', count(*) from URKUNDE")), 40);
    }
    static int Year() { return QDate::currentDate().year(); }
    // The number a "select '#', count(*) ..." gives, read from the database file while the program
    // is not running.
    int Count(const QString &sql)
    {
        for (const QString &line : IsqlQuery(FCopy.DefaultDatabase(), sql))
            if (line.startsWith(QLatin1Char('#')))
                return line.mid(1).trimmed().toInt();
        return -1;
    }
    int Closed() { return Count(QStringLiteral("select '#', count(*) from URKUNDE where READONLY = 1")); }
    // Ctrl+P, OK to the warning, Print in the print dialog on the default printer.
    void PrintDeedRegister(TRunningProgram &program, const QString &window)
    {
        ASSERT_TRUE(program.Keys(window, {QStringLiteral("ctrl+p")}));
        const QString warning = program.WaitForWindow(QStringLiteral("^Achtung$"));
        ASSERT_FALSE(warning.isEmpty()) << FCopy.LogText().toStdString();
        ASSERT_TRUE(program.Keys(warning, {QStringLiteral("Return")}));
        const QString dialog = program.WaitForWindow(QStringLiteral("^(Drucken|Print)$"));
        ASSERT_FALSE(dialog.isEmpty()) << FCopy.LogText().toStdString();
        ASSERT_TRUE(program.Keys(dialog, {QStringLiteral("Return")}));
    }
    QString Title(int firstPage) const
    {
        return QStringLiteral("Ab Seite: %1Jahr %2 Urkundenrolle  der/des Notarin/Notars %3 in ")
            .arg(firstPage)
            .arg(Year())
            .arg(FNotary);
    }
    QString Start(TRunningProgram &program)
    {
        return program.WaitForWindow(QStringLiteral("^Torv-Urkundenrolle"));
    }
    // Closes the main window. A close that comes while a printout's wait for the printer holds
    // the window is not taken: it is asked again, for as long as the window is there.
    void Quit(TRunningProgram &program, const QString &window)
    {
        ASSERT_TRUE(program.CloseWindow(window));
        QDeadlineTimer deadline(60000);
        while (program.Running() && !deadline.hasExpired()) {
            for (int i = 0; i < 50 && program.Running(); ++i)
                QThread::msleep(100);
            if (program.Running() && !program.WindowTitle(window).isEmpty())
                program.CloseWindow(window);
        }
        EXPECT_EQ(program.WaitForExit(), 0);
    }
    // Waits until the queue holds no job and the program shows no wait for the printer.
    void WaitUntilPrinted(const QString &queue)
    {
        QDeadlineTimer deadline(60000);
        QString jobs = QStringLiteral("?");
        while (!deadline.hasExpired()) {
            QProcess lpstat;
            lpstat.start(QStringLiteral("lpstat"), {QStringLiteral("-o"), queue});
            lpstat.waitForFinished(10000);
            jobs = QString::fromUtf8(lpstat.readAllStandardOutput()).trimmed();
            QProcess search;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("DISPLAY"), FX.Display());
            search.setProcessEnvironment(env);
            search.start(QStringLiteral("xdotool"),
                         {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                          QStringLiteral("^Drucken$")});
            search.waitForFinished(10000);
            if (jobs.isEmpty() && search.readAllStandardOutput().trimmed().isEmpty())
                return;
            QThread::msleep(200);
        }
        ADD_FAILURE() << "still printing: " << jobs.toStdString();
    }

    // A private scheduler with the slow queue "langsam" for the program; put back when the test ends.
    void UseSlowScheduler(TPrivateScheduler &scheduler)
    {
        QString error;
        ASSERT_TRUE(scheduler.Start(&error)) << error.toStdString();
        ASSERT_TRUE(scheduler.AddQueue(QStringLiteral("langsam")));
        FSharedServer = qgetenv("CUPS_SERVER");
        qputenv("CUPS_SERVER", scheduler.Socket().toUtf8());
        qputenv("PRINTER", "langsam");
    }
    // Prints the register to the slow printer, stops the scheduler once the printer has the job,
    // and gives up the wait that follows: the program says that the job may still come out, that
    // no deed was closed, and that it withdraws the job once the print system answers.
    void GiveUpWhileTheSchedulerIsAway(TRunningProgram &program, const QString &window,
                                       TPrivateScheduler &scheduler)
    {
        PrintDeedRegister(program, window);
        QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired() &&
               QDir(scheduler.JobFolder()).entryList({QStringLiteral("job-*.part")}, QDir::Files).isEmpty())
            QThread::msleep(200);
        ASSERT_FALSE(deadline.hasExpired()) << FCopy.LogText().toStdString();
        scheduler.Stop();
        const QString wait = program.WaitForWindow(QStringLiteral("Drucksystem nicht erreichbar"));
        ASSERT_FALSE(wait.isEmpty()) << program.WindowList().toStdString();
        ASSERT_TRUE(program.Keys(wait, {QStringLiteral("Escape")}));
        const QString failure = program.WaitForWindow(QStringLiteral("^Fehler$"));
        ASSERT_FALSE(failure.isEmpty()) << program.WindowList().toStdString();
        const std::string log = FCopy.LogText().toStdString();
        EXPECT_THAT(log,
                    HasSubstr("Der Druckauftrag langsam-1 an „langsam“ konnte deshalb nicht zurückgezogen "
                              "werden und kann noch aus dem Drucker kommen."));
        EXPECT_THAT(log, HasSubstr("Das Programm zieht ihn zurück, sobald das Drucksystem wieder antwortet"));
        EXPECT_THAT(log, HasSubstr("Es wurde keine Urkunde abgeschlossen."));
        ASSERT_TRUE(program.Keys(failure, {QStringLiteral("Return")}));
    }
    void TearDown() override
    {
        if (!FSharedServer.isNull())
            qputenv("CUPS_SERVER", FSharedServer);
        qunsetenv("PRINTER");
    }

    TXvfb FX;
    TProgramCopy FCopy;
    QString FNotary;
    QByteArray FSharedServer;
};

bool RunTool(const QString &program, const QStringList &arguments, QString *output = nullptr,
             const QString &display = QString())
{
    QProcess p;
    if (!display.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        p.setProcessEnvironment(env);
    }
    p.start(program, arguments);
    const bool ok = p.waitForFinished(30000) && p.exitCode() == 0;
    if (output)
        *output = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    return ok;
}

// Every job of the queue waits until someone releases it.
bool HoldEveryJob(const QString &queue)
{
    return RunTool(QStringLiteral("lpadmin"), {QStringLiteral("-p"), queue, QStringLiteral("-o"),
                                               QStringLiteral("job-hold-until-default=indefinite")});
}

// What lpstat lists for the queue once it holds a job (waiting up to a minute), or nothing.
QString WaitForQueuedJob(const QString &queue)
{
    QString jobs;
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired() &&
           !(RunTool(QStringLiteral("lpstat"), {QStringLiteral("-o"), queue}, &jobs) && !jobs.isEmpty()))
        QThread::msleep(200);
    return jobs;
}
} // namespace

TEST_F(PrintDeedsE2E, RefusingQueueLeavesEveryDeedOpenAcceptingQueuePrintsAndClosesThem)
{
    TScratchQueue queue;
    ASSERT_TRUE(queue.Ready() && queue.Run(QStringLiteral("cupsreject")));
    qputenv("PRINTER", queue.Name().toUtf8());
    {
        TRunningProgram program(FCopy, FX.Display());
        const QString window = Start(program);
        ASSERT_FALSE(window.isEmpty()) << program.Output().toStdString() << FCopy.LogText().toStdString();
        PrintDeedRegister(program, window);
        const QString failure = program.WaitForWindow(QStringLiteral("^Fehler$"));
        ASSERT_FALSE(failure.isEmpty()) << FCopy.LogText().toStdString();
        ASSERT_TRUE(program.Keys(failure, {QStringLiteral("Return")}));
        Quit(program, window);
    }
    const std::string log = FCopy.LogText().toStdString();
    EXPECT_THAT(log, HasSubstr("Die Urkunden-Rolle konnte nicht auf „" + queue.Name().toStdString() + "“"));
    EXPECT_THAT(log, HasSubstr("not accepting jobs"));
    EXPECT_THAT(log, HasSubstr("Es wurde keine Urkunde abgeschlossen."));
    EXPECT_EQ(Closed(), 0);

    ASSERT_TRUE(queue.Run(QStringLiteral("cupsaccept")));
    {
        TRunningProgram program(FCopy, FX.Display());
        const QString window = Start(program);
        ASSERT_FALSE(window.isEmpty()) << program.Output().toStdString();
        PrintDeedRegister(program, window);
        const QString doc = WaitForCapturedJob(Title(0), 60000);
        RemoveCapturedJob(doc);
        EXPECT_FALSE(doc.isEmpty()) << FCopy.LogText().toStdString();
        WaitUntilPrinted(queue.Name());
        Quit(program, window);
    }
    EXPECT_EQ(Closed(), 40);
    qunsetenv("PRINTER");
}

TEST_F(PrintDeedsE2E, KilledWhileThePrintoutWaitsForThePrinterLeavesEveryDeedOpen)
{
    TScratchQueue queue;
    ASSERT_TRUE(queue.Ready());
    // The printout stays in the hands of the printer.
    ASSERT_TRUE(HoldEveryJob(queue.Name()));
    qputenv("PRINTER", queue.Name().toUtf8());
    {
        TRunningProgram program(FCopy, FX.Display());
        const QString window = Start(program);
        ASSERT_FALSE(window.isEmpty()) << program.Output().toStdString() << FCopy.LogText().toStdString();
        PrintDeedRegister(program, window);
        // The job is in the queue: every deed was laid out and its closing waits for the printer.
        const QString jobs = WaitForQueuedJob(queue.Name());
        ASSERT_FALSE(jobs.isEmpty()) << FCopy.LogText().toStdString();
        QString pid;
        ASSERT_TRUE(
            RunTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowpid"), window}, &pid, FX.Display()));
        ASSERT_GT(pid.toInt(), 0);
        ASSERT_EQ(::kill(pid.toInt(), SIGKILL), 0);
        program.WaitForExit(10000);
    }
    EXPECT_EQ(Closed(), 0);
    qunsetenv("PRINTER");
}

// A session's end while the printer holds the job: nobody is left to wait, so the job is withdrawn,
// no deed is closed, and the program ends at once with "Stop" last, for every termination signal.
TEST_F(PrintDeedsE2E, SignalWhileThePrintoutWaitsForThePrinterWithdrawsTheJobAndEnds)
{
    TScratchQueue queue;
    ASSERT_TRUE(queue.Ready());
    ASSERT_TRUE(HoldEveryJob(queue.Name()));
    qputenv("PRINTER", queue.Name().toUtf8());
    const auto restore = qScopeGuard([] { qunsetenv("PRINTER"); });
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        TRunningProgram program(FCopy, FX.Display());
        const QString window = Start(program);
        ASSERT_FALSE(window.isEmpty()) << program.Output().toStdString() << FCopy.LogText().toStdString();
        PrintDeedRegister(program, window);
        QString jobs = WaitForQueuedJob(queue.Name());
        ASSERT_FALSE(jobs.isEmpty()) << FCopy.LogText().toStdString();
        ASSERT_FALSE(program.WaitForWindow(QStringLiteral("^Drucken$")).isEmpty())
            << program.WindowList().toStdString();
        ASSERT_TRUE(program.Signal(signalNumber));
        EXPECT_EQ(program.WaitForExit(20000), 0) << FCopy.LogText().toStdString();
        RunTool(QStringLiteral("lpstat"), {QStringLiteral("-o"), queue.Name()}, &jobs);
        EXPECT_TRUE(jobs.isEmpty()) << jobs.toStdString();
        EXPECT_EQ(Closed(), 0);
        const QStringList lines = FCopy.LogText().trimmed().split(QStringLiteral("\r\n"));
        EXPECT_TRUE(lines.last().endsWith(QStringLiteral(": Stop"))) << lines.join('\n').toStdString();
        EXPECT_THAT(FCopy.LogText().toStdString(),
                    HasSubstr("Das Programm wurde beendet, während es auf den Drucker wartete."));
    }
}

TEST_F(PrintDeedsE2E, FromPageTakesThePageTypedIntoItsDialog)
{
    TScratchQueue queue;
    ASSERT_TRUE(queue.Ready());
    qputenv("PRINTER", queue.Name().toUtf8());
    QString doc;
    {
        TRunningProgram program(FCopy, FX.Display());
        const QString window = Start(program);
        ASSERT_FALSE(window.isEmpty()) << program.Output().toStdString() << FCopy.LogText().toStdString();
        ASSERT_TRUE(program.Keys(window, {QStringLiteral("ctrl+alt+p")}));
        const QString warning = program.WaitForWindow(QStringLiteral("^Achtung$"));
        ASSERT_FALSE(warning.isEmpty()) << FCopy.LogText().toStdString();
        ASSERT_TRUE(program.Keys(warning, {QStringLiteral("Return")}));
        const QString dialog = program.WaitForWindow(QStringLiteral("^Drucken$"));
        ASSERT_FALSE(dialog.isEmpty()) << FCopy.LogText().toStdString();
        // The first page is all there is to type.
        ASSERT_TRUE(program.Type(dialog, QStringLiteral("2")));
        ASSERT_TRUE(program.Keys(dialog, {QStringLiteral("Return")}));
        doc = WaitForCapturedJob(Title(2), 60000);
        WaitUntilPrinted(queue.Name());
        Quit(program, window);
    }
    const auto cleanup = qScopeGuard([&] { RemoveCapturedJob(doc); });
    ASSERT_FALSE(doc.isEmpty()) << FCopy.LogText().toStdString();
    EXPECT_THAT(PdfText(doc, true, 1, 1).toStdString(), HasSubstr("Seite 2"));
    EXPECT_EQ(Closed(), 40);
    qunsetenv("PRINTER");
}

TEST_F(PrintDeedsE2E, SchedulerStoppedWhileTheSlowPrinterHasTheJobAndStartedAgain)
{
    TPrivateScheduler scheduler;
    QString error;
    ASSERT_TRUE(scheduler.Start(&error)) << error.toStdString();
    ASSERT_TRUE(scheduler.AddQueue(QStringLiteral("langsam")));
    const QByteArray shared = qgetenv("CUPS_SERVER");
    qputenv("CUPS_SERVER", scheduler.Socket().toUtf8());
    qputenv("PRINTER", "langsam");
    const auto restore = qScopeGuard([&] {
        qputenv("CUPS_SERVER", shared);
        qunsetenv("PRINTER");
    });
    {
        TRunningProgram program(FCopy, FX.Display());
        const QString window = Start(program);
        ASSERT_FALSE(window.isEmpty()) << program.Output().toStdString() << FCopy.LogText().toStdString();
        PrintDeedRegister(program, window);
        // The slow printer has the job: the scheduler goes, as a restarted print server does.
        QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired() &&
               QDir(scheduler.JobFolder()).entryList({QStringLiteral("job-*.part")}, QDir::Files).isEmpty())
            QThread::msleep(200);
        ASSERT_FALSE(deadline.hasExpired()) << FCopy.LogText().toStdString();
        scheduler.Stop();
        // The program says so and goes on asking.
        ASSERT_FALSE(program.WaitForWindow(QStringLiteral("Drucksystem nicht erreichbar")).isEmpty())
            << program.WindowList().toStdString();
        scheduler.SetReleased(true);
        ASSERT_TRUE(scheduler.Start(&error)) << error.toStdString();
        EXPECT_FALSE(scheduler.WaitForJob(Title(0)).isEmpty()) << FCopy.LogText().toStdString();
        EXPECT_TRUE(program.WaitForNoWindow(QStringLiteral("^Drucken")));
        EXPECT_TRUE(program.Windows(QStringLiteral("^Fehler$")).isEmpty()) << FCopy.LogText().toStdString();
        Quit(program, window);
    }
    EXPECT_EQ(Closed(), 40);
}

TEST_F(PrintDeedsE2E, WaitGivenUpWhileTheSchedulerIsAwayTheJobIsWithdrawnOnceItIsBack)
{
    TPrivateScheduler scheduler;
    UseSlowScheduler(scheduler);
    {
        TRunningProgram program(FCopy, FX.Display());
        const QString window = Start(program);
        ASSERT_FALSE(window.isEmpty()) << program.Output().toStdString() << FCopy.LogText().toStdString();
        GiveUpWhileTheSchedulerIsAway(program, window, scheduler);
        // Back, with the printer taking the job up again: the program withdraws it and says so.
        QString error;
        ASSERT_TRUE(scheduler.Start(&error)) << error.toStdString();
        const QString notice = program.WaitForWindow(QStringLiteral("^Hinweis$"));
        ASSERT_FALSE(notice.isEmpty()) << program.WindowList().toStdString() << FCopy.LogText().toStdString();
        EXPECT_THAT(FCopy.LogText().toStdString(),
                    HasSubstr("Der Druckauftrag langsam-1 an „langsam“ (Urkunden-Rolle vom "));
        EXPECT_THAT(FCopy.LogText().toStdString(), HasSubstr("wurde zurückgezogen"));
        ASSERT_TRUE(program.Keys(notice, {QStringLiteral("Return")}));
        QString jobs;
        EXPECT_TRUE(
            RunTool(QStringLiteral("lpstat"), {QStringLiteral("-o"), QStringLiteral("langsam")}, &jobs));
        EXPECT_TRUE(jobs.isEmpty()) << jobs.toStdString();
        Quit(program, window);
    }
    // The printer lets go: there is nothing left to come out.
    scheduler.SetReleased(true);
    EXPECT_TRUE(QDir(scheduler.JobFolder()).entryList({QStringLiteral("job-*.doc")}, QDir::Files).isEmpty());
    EXPECT_EQ(Closed(), 0);
    EXPECT_FALSE(QFile::exists(FCopy.Folder() + QStringLiteral("/log/Druckauftraege.ini")));
}

TEST_F(PrintDeedsE2E, JobThatPrintedWhileTheProgramWasEndedIsToldAtTheNextStartAsARegisterWithNoDeedClosed)
{
    TPrivateScheduler scheduler;
    UseSlowScheduler(scheduler);
    {
        TRunningProgram program(FCopy, FX.Display());
        const QString window = Start(program);
        ASSERT_FALSE(window.isEmpty()) << program.Output().toStdString() << FCopy.LogText().toStdString();
        GiveUpWhileTheSchedulerIsAway(program, window, scheduler);
        Quit(program, window);
    }
    // The scheduler back while the program is not running: the register comes out.
    scheduler.SetReleased(true);
    QString error;
    ASSERT_TRUE(scheduler.Start(&error)) << error.toStdString();
    ASSERT_FALSE(scheduler.WaitForJob(Title(0)).isEmpty());
    QString jobs = QStringLiteral("?");
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired() &&
           !(RunTool(QStringLiteral("lpstat"), {QStringLiteral("-o"), QStringLiteral("langsam")}, &jobs) &&
             jobs.isEmpty()))
        QThread::msleep(200);
    ASSERT_TRUE(jobs.isEmpty()) << jobs.toStdString();
    {
        TRunningProgram program(FCopy, FX.Display());
        const QString window = Start(program);
        ASSERT_FALSE(window.isEmpty()) << program.Output().toStdString() << FCopy.LogText().toStdString();
        const QString failure = program.WaitForWindow(QStringLiteral("^Fehler$"));
        ASSERT_FALSE(failure.isEmpty())
            << program.WindowList().toStdString() << FCopy.LogText().toStdString();
        EXPECT_THAT(
            FCopy.LogText().toStdString(),
            HasSubstr("Die Urkunden-Rolle wurde gedruckt, obwohl keine Urkunde abgeschlossen wurde: der "
                      "Druckauftrag langsam-1 an „langsam“"));
        ASSERT_TRUE(program.Keys(failure, {QStringLiteral("Return")}));
        Quit(program, window);
    }
    EXPECT_EQ(Closed(), 0);
    // Told once: nothing is kept for a later start.
    EXPECT_FALSE(QFile::exists(FCopy.Folder() + QStringLiteral("/log/Druckauftraege.ini")));
}

TEST_F(PrintDeedsE2E, WithoutAPrintSystemCtrlPSaysSoFirstAndPrintsOnlyIntoTheFileTheUserNames)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    FSharedServer = qgetenv("CUPS_SERVER");
    const QByteArray sharedHome = qgetenv("HOME");
    qputenv("CUPS_SERVER", (home.path() + QStringLiteral("/kein-cups.sock")).toUtf8());
    qputenv("HOME", home.path().toUtf8());
    const auto restore = qScopeGuard([&] { qputenv("HOME", sharedHome); });
    const QString file = home.path() + QStringLiteral("/rolle.pdf");
    {
        TRunningProgram program(FCopy, FX.Display());
        const QString window = Start(program);
        ASSERT_FALSE(window.isEmpty()) << program.Output().toStdString() << FCopy.LogText().toStdString();
        ASSERT_TRUE(program.Keys(window, {QStringLiteral("ctrl+p")}));
        // The first word is that the print system cannot be reached.
        const QString first = program.WaitForWindow(QStringLiteral("^(Hinweis|Achtung|Drucken|Print)$"));
        ASSERT_FALSE(first.isEmpty()) << program.WindowList().toStdString();
        ASSERT_EQ(program.WindowTitle(first), QStringLiteral("Hinweis"));
        EXPECT_THAT(
            FCopy.LogText().toStdString(),
            HasSubstr("Die Urkunden-Rolle kann nicht auf einem Drucker gedruckt werden. Das Drucksystem "
                      "(CUPS) ist nicht erreichbar."));
        ASSERT_TRUE(program.Keys(first, {QStringLiteral("Return")}));
        const QString warning = program.WaitForWindow(QStringLiteral("^Achtung$"));
        ASSERT_FALSE(warning.isEmpty()) << program.WindowList().toStdString();
        ASSERT_TRUE(program.Keys(warning, {QStringLiteral("Return")}));
        const QString dialog = program.WaitForWindow(QStringLiteral("^Drucken$"));
        ASSERT_FALSE(dialog.isEmpty()) << program.WindowList().toStdString();
        // Return alone names no file; a missing folder is called what it is.
        struct {
            QString Typed;
            std::string Told;
        } refused[] = {
            {QString(), "Es ist keine Datei angegeben."},
            {home.path() + QStringLiteral("/fehlt/rolle.pdf"),
             "Den Ordner „" + home.path().toStdString() + "/fehlt“ gibt es nicht."},
        };
        QStringList shown;
        for (const auto &r : refused) {
            SCOPED_TRACE(r.Told);
            if (!r.Typed.isEmpty()) {
                ASSERT_TRUE(program.Type(dialog, r.Typed));
            }
            ASSERT_TRUE(program.Keys(dialog, {QStringLiteral("Return")}));
            const QString failure = program.WaitForOtherWindow(QStringLiteral("^Fehler$"), shown);
            ASSERT_FALSE(failure.isEmpty()) << program.WindowList().toStdString();
            shown << failure;
            EXPECT_THAT(FCopy.LogText().toStdString(), HasSubstr(r.Told));
            ASSERT_TRUE(program.Keys(failure, {QStringLiteral("Return")}));
            ASSERT_TRUE(program.WaitForWindowGone(failure, 30000));
        }
        // The refused name stands selected: typed over.
        ASSERT_TRUE(program.Type(dialog, file));
        ASSERT_TRUE(program.Keys(dialog, {QStringLiteral("Return")}));
        QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired() && !QFile::exists(file))
            QThread::msleep(200);
        ASSERT_TRUE(QFile::exists(file)) << FCopy.LogText().toStdString();
        EXPECT_TRUE(program.WaitForNoWindow(QStringLiteral("^(Drucken|Fehler)$")));
        Quit(program, window);
    }
    EXPECT_THAT(PdfText(file, true, 1, 1).toStdString(), HasSubstr("Seite 1"));
    EXPECT_EQ(Closed(), 40);
    // Nothing went into a file of the dialog's own making.
    EXPECT_FALSE(QFile::exists(home.path() + QStringLiteral("/print.pdf")));
}
