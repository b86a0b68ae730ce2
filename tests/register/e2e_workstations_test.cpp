// Copies of the program on a real X server, on one register database of the real Firebird server:
// two pressing Ctrl+N in quick runs while the other is still at work (every deed gets a register
// number of its own, and the numbers follow without a gap), one closing a deed another workstation
// holds (one German message), and one pressing Ctrl+N while another workstation prints the register
// (the deed is stored at once and stays open).
#include "platform/db_connection.h"
#include "platform/fb_driver.h"
#include "support/db_fixture.h"
#include "support/e2e_desktop.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <numeric>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// xdotool on the display; true when it succeeded.
bool Xdotool(const QString &display, const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xdotool"), args);
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}
// Every test here runs on its own copy of the register on the real Firebird server, seen by the
// test through Db, and on its own X server.
class WorkstationsE2E : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (!FirebirdServerListens())
            GTEST_SKIP() << kNoFirebirdServer;
        ASSERT_TRUE(X.Running()) << "Xvfb did not start";
        Path = CopyFreshServerDatabase(Dir.path());
        UseServerDatabase(Db, Path);
        ASSERT_NO_THROW(Db.Connect());
    }

    // The configuration of a program copy that works on this register through the server.
    QByteArray ServerIni() const
    {
        return QStringLiteral("[DB]\r\nConnection=localhost=%1\r\n").arg(Path).toUtf8();
    }

    TXvfb X;
    QTemporaryDir Dir;
    QString Path;
    TConnection Db;
};
} // namespace

TEST_F(WorkstationsE2E, TwoProgramsPressingCtrlNTogetherNeverShareANumber)
{
    TConnection &db = Db;
    // A year of thousands of deeds, so that each new deed keeps a program busy for a moment.
    constexpr int existing = 2500;
    const int year = QDate::currentDate().year();
    db.Execute(
        QStringLiteral("execute block as declare i integer = 1; begin while (i <= %1) do begin "
                       "insert into URKUNDE (URKUNDENNUMMER, AUSSTELLUNGSTAG, ORTAMTSGESCHAEFT, GEGENSTAND, "
                       "READONLY) values (:i, '%2-01-02', 'Amt', 'Kauf', 1); i = i + 1; end end")
            .arg(existing)
            .arg(year));

    const QByteArray ini = ServerIni();
    TProgramCopy copyA, copyB;
    ASSERT_TRUE(copyA.Valid() && copyB.Valid());
    copyA.WriteFile(QStringLiteral("config/Velloran.INI"), ini);
    copyB.WriteFile(QStringLiteral("config/Velloran.INI"), ini);
    TRunningProgram a(copyA, X.Display()), b(copyB, X.Display());
    const QString windowA = a.WaitForWindow(QStringLiteral("^Torv-Urkundenrolle"));
    ASSERT_FALSE(windowA.isEmpty()) << copyA.LogText().toStdString();
    QString windowB;
    QElapsedTimer t;
    t.start();
    // Both windows carry the same caption: B's is the one that is not A's.
    while (windowB.isEmpty() && t.elapsed() < 60000) {
        QProcess search;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), X.Display());
        search.setProcessEnvironment(env);
        search.start(QStringLiteral("xdotool"),
                     {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                      QStringLiteral("^Torv-Urkundenrolle")});
        search.waitForFinished(10000);
        for (const QString &id : QString::fromUtf8(search.readAllStandardOutput()).split(QLatin1Char('\n')))
            if (!id.trimmed().isEmpty() && id.trimmed() != windowA)
                windowB = id.trimmed();
        if (windowB.isEmpty())
            QThread::msleep(200);
    }
    ASSERT_FALSE(windowB.isEmpty()) << copyB.LogText().toStdString();

    // Runs of Ctrl+N typed without a pause, to one program and at once to the other, while the
    // first is still working through its run.
    constexpr int perRun = 25, runs = 2;
    QStringList keys{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("0")};
    for (int i = 0; i < perRun; ++i)
        keys << QStringLiteral("ctrl+n");
    for (int run = 0; run < runs; ++run) {
        for (const QString &w : {windowA, windowB}) {
            ASSERT_TRUE(Xdotool(X.Display(), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), w}));
            ASSERT_TRUE(Xdotool(X.Display(), keys));
        }
    }
    const int total = existing + 2 * perRun * runs;
    const auto count = [&db] {
        return db.Execute(QStringLiteral("select count(*) from URKUNDE")).Rows[0][0].toInt();
    };
    t.restart();
    while (count() < total && t.elapsed() < 120000)
        QThread::msleep(200);

    ASSERT_TRUE(a.CloseWindow(windowA));
    ASSERT_TRUE(b.CloseWindow(windowB));
    EXPECT_EQ(a.WaitForExit(), 0) << copyA.LogText().toStdString();
    EXPECT_EQ(b.WaitForExit(), 0) << copyB.LogText().toStdString();

    std::vector<int> numbers;
    for (const auto &row : db.Execute(QStringLiteral("select URKUNDENNUMMER from URKUNDE")).Rows)
        numbers.push_back(row[0].toString().toInt());
    std::sort(numbers.begin(), numbers.end());
    std::vector<int> expected(total);
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(numbers, expected);
}

// Another workstation holds the deed this program closes: after the wait for the lock the close is
// refused with one message box, German first, the server's text after it, and no second report of
// the same refusal. Once the deed is free, closing the program saves the close.
TEST_F(WorkstationsE2E, ADeedHeldElsewhereRefusesTheCloseWithOneGermanMessage)
{
    TConnection &db = Db;
    const auto closed = [&db] {
        return db.Execute(QStringLiteral("select count(*) from URKUNDE where READONLY = 1"))
            .Rows[0][0]
            .toInt();
    };
    TProgramCopy copy;
    ASSERT_TRUE(copy.Valid());
    copy.WriteFile(QStringLiteral("config/Velloran.INI"), ServerIni());
    TRunningProgram program(copy, X.Display());
    const QString window = program.WaitForWindow(QStringLiteral("^Torv-Urkundenrolle"));
    ASSERT_FALSE(window.isEmpty()) << program.Output().toStdString() << copy.LogText().toStdString();

    // A new deed, stored and taken into editing. The program serves its keys one after the other:
    // once the number search of Ctrl+G is shown, Ctrl+N has run to its end.
    ASSERT_TRUE(program.Keys(window, {QStringLiteral("ctrl+n")}));
    ASSERT_TRUE(program.Keys(window, {QStringLiteral("ctrl+g")}));
    const QString search = program.WaitForWindow(QStringLiteral("^Suchen$"));
    ASSERT_FALSE(search.isEmpty()) << program.WindowList().toStdString() << copy.LogText().toStdString();
    ASSERT_TRUE(program.CloseWindow(search));
    ASSERT_TRUE(program.WaitForWindowGone(search, 60000));
    ASSERT_EQ(db.Execute(QStringLiteral("select count(*) from URKUNDE")).Rows[0][0].toInt(), 1);

    // The other workstation changes the deed and keeps its transaction open; "Abschliessen" here.
    db.StartTransaction();
    db.Execute(QStringLiteral("update URKUNDE set BEMERKUNG = 'anderer Arbeitsplatz'"));
    ASSERT_TRUE(program.Keys(window, {QStringLiteral("ctrl+s")}));
    const QString message = program.WaitForWindow(QStringLiteral("^Fehler$"));
    ASSERT_FALSE(message.isEmpty()) << program.WindowList().toStdString() << copy.LogText().toStdString();
    ASSERT_TRUE(program.Keys(message, {QStringLiteral("Return")}));
    ASSERT_TRUE(program.WaitForWindowGone(message, 30000));
    db.Rollback();
    EXPECT_EQ(closed(), 0);

    // Closing the program now saves the close; a second box would still be open and keep it running.
    ASSERT_TRUE(program.CloseWindow(window));
    EXPECT_EQ(program.WaitForExit(), 0) << program.WindowList().toStdString() << copy.LogText().toStdString();
    EXPECT_EQ(closed(), 1);
    const QString log = copy.LogText();
    const QStringList boxes = log.split(QLatin1Char('\n')).filter(QStringLiteral("messagebox"));
    ASSERT_EQ(boxes.size(), 1) << log.toStdString();
    EXPECT_TRUE(
        boxes[0].contains(QStringLiteral("messageboxok: Fehler Speichern der Urkunde ist nicht möglich.\r"
                                         "Ein anderer Arbeitsplatz ändert gerade dieselben Urkunden")))
        << boxes[0].toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("update conflicts with concurrent update")) ||
                log.contains(QStringLiteral("lock time-out on wait transaction")))
        << log.toStdString();
}

TEST_F(WorkstationsE2E, CtrlNStoresTheDeedAtOnceWhileAnotherWorkstationPrintsTheRegister)
{
    TConnection &db = Db;
    const int year = QDate::currentDate().year();
    for (int i = 1; i <= 3; ++i)
        db.Execute(QStringLiteral("insert into URKUNDE (URKUNDENNUMMER, AUSSTELLUNGSTAG, ORTAMTSGESCHAEFT, "
                                  "GEGENSTAND, READONLY) values (?, ?, 'Amt', 'Kauf', 0)"),
                   {QString::number(i), QDateTime(QDate(year, 1, 2), QTime(0, 0))});

    TProgramCopy copy;
    ASSERT_TRUE(copy.Valid());
    copy.WriteFile(QStringLiteral("config/Velloran.INI"), ServerIni());
    TRunningProgram program(copy, X.Display());
    const QString window = program.WaitForWindow(QStringLiteral("^Torv-Urkundenrolle"));
    ASSERT_FALSE(window.isEmpty()) << copy.LogText().toStdString();

    // The other workstation's printout has closed the year's deeds and holds its closings until
    // the print system is done with the job.
    TConnection printout;
    UseServerDatabase(printout, Path);
    ASSERT_NO_THROW(printout.Connect());
    printout.StartTransaction();
    for (int i = 1; i <= 3; ++i)
        printout.Execute(QStringLiteral("update URKUNDE set READONLY = 1 where URKUNDENNUMMER = ?"),
                         {QString::number(i)});

    ASSERT_TRUE(program.Keys(window, {QStringLiteral("ctrl+n")}));
    const auto count = [&db](const QString &where) {
        return db.Execute(QStringLiteral("select count(*) from URKUNDE where ") + where).Rows[0][0].toInt();
    };
    QElapsedTimer t;
    t.start();
    while (count(QStringLiteral("URKUNDENNUMMER = '4'")) == 0 && t.elapsed() < 60000)
        QThread::msleep(200);
    // Stored while the printout still holds its closings, open, and without a message.
    EXPECT_EQ(count(QStringLiteral("URKUNDENNUMMER = '4' and READONLY = 0")), 1)
        << copy.LogText().toStdString();
    EXPECT_TRUE(program.Windows(QStringLiteral("^Fehler$")).isEmpty()) << program.WindowList().toStdString();
    EXPECT_EQ(count(QStringLiteral("READONLY = 1")), 0);

    // The print system is done: the printed deeds are closed, the new one stays open.
    printout.Commit();
    EXPECT_EQ(count(QStringLiteral("READONLY = 1 and URKUNDENNUMMER in ('1', '2', '3')")), 3);
    ASSERT_TRUE(program.CloseWindow(window));
    EXPECT_EQ(program.WaitForExit(), 0) << copy.LogText().toStdString();
    EXPECT_EQ(count(QStringLiteral("READONLY = 0")), 1);
    EXPECT_EQ(count(QStringLiteral("1 = 1")), 4);
}
