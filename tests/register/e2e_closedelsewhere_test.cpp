// The program on a real X server, on a register database of the real Firebird server: another
// workstation closes the deed this one shows open, and "Abschliessen" here (Ctrl+S) says so once,
// changes nothing, and leaves nothing pending that would hold the program at its end.
#include "platform/db_connection.h"
#include "platform/fb_driver.h"
#include "support/db_fixture.h"
#include "support/e2e_desktop.h"

#include <QDate>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(ClosedElsewhereE2E, CtrlSOnADeedClosedElsewhereSaysSoOnceAndLeavesItAsItIs)
{
    if (!FirebirdServerListens())
        GTEST_SKIP() << kNoFirebirdServer;
    TXvfb x;
    ASSERT_TRUE(x.Running()) << "Xvfb did not start";
    QTemporaryDir dir;
    const QString path = CopyFreshServerDatabase(dir.path());
    TConnection db;
    UseServerDatabase(db, path);
    ASSERT_NO_THROW(db.Connect());
    // One open deed of the active year, the program's today.
    db.Execute(
        QStringLiteral("insert into URKUNDE (IDM_URKUNDE, URKUNDENNUMMER, AUSSTELLUNGSTAG, ORTAMTSGESCHAEFT, "
                       "GEGENSTAND, READONLY) values (gen_id(GEN_URKUNDE_IDM, 1), '1', ?, 'Amt', 'Kauf', 0)"),
        {QDateTime(QDate::currentDate(), QTime(0, 0))});

    TProgramCopy copy;
    ASSERT_TRUE(copy.Valid());
    copy.WriteFile(QStringLiteral("config/Velloran.INI"),
                   QStringLiteral("[DB]\r\nConnection=localhost=%1\r\n").arg(path).toUtf8());
    TRunningProgram program(copy, x.Display());
    const QString window = program.WaitForWindow(QStringLiteral("^Torv-Urkundenrolle"));
    ASSERT_FALSE(window.isEmpty()) << program.Output().toStdString() << copy.LogText().toStdString();

    // The other workstation closes the deed (its printout, say); this one still shows it open.
    db.Execute(QStringLiteral("update URKUNDE set READONLY = 1, BEMERKUNG = 'gedruckt'"));
    ASSERT_TRUE(program.Keys(window, {QStringLiteral("ctrl+s")}));
    const QString message = program.WaitForWindow(QStringLiteral("^Fehler$"));
    ASSERT_FALSE(message.isEmpty()) << program.WindowList().toStdString() << copy.LogText().toStdString();
    ASSERT_TRUE(program.Keys(message, {QStringLiteral("Return")}));
    ASSERT_TRUE(program.WaitForWindowGone(message, 30000));

    // Ctrl+S once more: the deed now shows closed, so the command is off and says nothing. The
    // program serves its keys one after the other: once the number search of Ctrl+G is shown,
    // Ctrl+S has run to its end.
    ASSERT_TRUE(program.Keys(window, {QStringLiteral("ctrl+s"), QStringLiteral("ctrl+g")}));
    const QString search = program.WaitForWindow(QStringLiteral("^Suchen$"));
    ASSERT_FALSE(search.isEmpty()) << program.WindowList().toStdString() << copy.LogText().toStdString();
    ASSERT_TRUE(program.CloseWindow(search));
    ASSERT_TRUE(program.WaitForWindowGone(search, 60000));

    // Nothing waits to be saved: the program ends at once, with no question.
    ASSERT_TRUE(program.CloseWindow(window));
    EXPECT_EQ(program.WaitForExit(), 0) << program.WindowList().toStdString() << copy.LogText().toStdString();
    const auto rows = db.Execute(QStringLiteral("select READONLY, BEMERKUNG from URKUNDE")).Rows;
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(0).toInt(), 1);
    EXPECT_EQ(rows[0].value(1).toString(), QStringLiteral("gedruckt"));
    const QString log = copy.LogText();
    const QStringList boxes = log.split(QLatin1Char('\n')).filter(QStringLiteral("messagebox"));
    ASSERT_EQ(boxes.size(), 1) << log.toStdString();
    EXPECT_TRUE(
        boxes[0].trimmed().endsWith(QStringLiteral("messageboxok: Fehler Urkunde ist bereits abgelossen.")))
        << boxes[0].toStdString();
}
