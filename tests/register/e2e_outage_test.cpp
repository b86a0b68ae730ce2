// The program on a real X server, on a register database of the real Firebird server reached
// through a relay of the test's own: the line to the server is cut while a deed is edited, the
// save is refused with a message, and after the line is back the close of the program saves the
// deed without a restart.
#include "platform/db_connection.h"
#include "platform/fb_driver.h"
#include "support/db_fixture.h"
#include "support/e2e_desktop.h"
#include "support/tcp_proxy.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Polls until the condition holds; false after a minute.
template <class F> bool Eventually(F condition)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > 60000)
            return false;
        QThread::msleep(100);
    }
    return true;
}
} // namespace

TEST(OutageE2E, TheDeedTypedWhileTheServerWasGoneIsSavedOnceItIsBack)
{
    if (!FirebirdServerListens())
        GTEST_SKIP() << kNoFirebirdServer;
    TXvfb x;
    ASSERT_TRUE(x.Running()) << "Xvfb did not start";
    TProgramCopy copy;
    ASSERT_TRUE(copy.Valid());
    TTcpProxy server;
    ASSERT_NE(server.Port(), 0);
    QTemporaryDir dir;
    const QString path = CopyFreshServerDatabase(dir.path());
    copy.WriteFile(
        QStringLiteral("config/Velloran.INI"),
        QStringLiteral("[DB]\r\nConnection=localhost/%1=%2\r\n").arg(server.Port()).arg(path).toUtf8());

    TConnection db;
    UseServerDatabase(db, path);
    ASSERT_NO_THROW(db.Connect());
    const auto closedDeeds = [&db] {
        return db.Execute(QStringLiteral("select count(*) from URKUNDE where READONLY = 1"))
            .Rows[0][0]
            .toInt();
    };

    TRunningProgram program(copy, x.Display());
    const QString window = program.WaitForWindow(QStringLiteral("^Torv-Urkundenrolle"));
    ASSERT_FALSE(window.isEmpty()) << program.Output().toStdString() << copy.LogText().toStdString();
    ASSERT_TRUE(program.Keys(window, {QStringLiteral("ctrl+n")}));
    ASSERT_TRUE(Eventually(
        [&] { return db.Execute(QStringLiteral("select count(*) from URKUNDE")).Rows[0][0].toInt() == 1; }));
    // The saved deed is then taken into editing by the same command, which reads from the server
    // too. The program serves its keys one after the other: once the number search of Ctrl+G is
    // shown, Ctrl+N has run to its end, and the line may be cut.
    ASSERT_TRUE(program.Keys(window, {QStringLiteral("ctrl+g")}));
    const QString search = program.WaitForWindow(QStringLiteral("^Suchen$"));
    ASSERT_FALSE(search.isEmpty()) << program.WindowList().toStdString() << copy.LogText().toStdString();
    ASSERT_TRUE(program.CloseWindow(search));
    ASSERT_TRUE(program.WaitForWindowGone(search, 60000));

    // The line goes dead; "Abschliessen" saves the deed being edited: refused with the deed's own
    // message, and that message is all.
    server.Down();
    ASSERT_TRUE(program.Keys(window, {QStringLiteral("ctrl+s")}));
    QString message;
    ASSERT_TRUE(Eventually([&] {
        message = program.WaitForWindow(QStringLiteral("^Fehler$"), 1000);
        return !message.isEmpty();
    })) << copy.LogText().toStdString();
    ASSERT_TRUE(program.Keys(message, {QStringLiteral("Return")}));
    ASSERT_TRUE(Eventually([&] { return program.WaitForWindow(QStringLiteral("^Fehler$"), 200).isEmpty(); }))
        << copy.LogText().toStdString();
    EXPECT_EQ(closedDeeds(), 0);

    // The line is back: closing the program saves the deed (closed, as typed) without a restart.
    server.Up();
    ASSERT_TRUE(program.CloseWindow(window));
    EXPECT_EQ(program.WaitForExit(), 0) << copy.LogText().toStdString();
    EXPECT_EQ(closedDeeds(), 1);
    const QString log = copy.LogText();
    EXPECT_TRUE(log.contains(QStringLiteral("Die Verbindung zum Datenbankserver ist unterbrochen.")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Verbindung zur Datenbank wiederhergestellt.")))
        << log.toStdString();
    EXPECT_TRUE(log.trimmed().endsWith(QStringLiteral("Stop"))) << log.toStdString();
    // Every box writes one line: one failure, one message, German first.
    const QStringList boxes = log.split(QLatin1Char('\n')).filter(QStringLiteral("messagebox"));
    ASSERT_EQ(boxes.size(), 1) << log.toStdString();
    EXPECT_TRUE(
        boxes[0].contains(QStringLiteral("messageboxok: Fehler Speichern der Urkunde ist nicht möglich.\r"
                                         "Die Verbindung zum Datenbankserver ist unterbrochen.")))
        << boxes[0].toStdString();
}
