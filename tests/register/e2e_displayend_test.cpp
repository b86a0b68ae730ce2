// The display goes away under the running program: the desktop or remote session ends, the X
// server with it. Nobody can be asked any more, so the end is a termination signal's: what was
// typed is saved, "Stop" is the log's last line, and the process ends within seconds, also when a
// termination signal comes at the same moment, leaving the register and the engine free for the
// next start.
#include "support/e2e_desktop.h"

#include <QDate>
#include <csignal>
#include <gtest/gtest.h>

namespace
{
const QString kMainTitle = QStringLiteral("^Torv-Urkundenrolle");

QStringList Keystrokes(const QString &text)
{
    QStringList keys;
    for (QChar c : text)
        keys << (c == u' ' ? QStringLiteral("space") : QString(c));
    return keys;
}

// The values of the query's rows ("select '#', ..."), blanks folded.
QStringList Rows(const TProgramCopy &copy, const QString &sql)
{
    QStringList rows;
    for (const QString &line : IsqlQuery(copy.DefaultDatabase(), sql))
        if (line.startsWith(QLatin1Char('#')))
            rows << line.simplified();
    return rows;
}

void ExpectStopLast(const TProgramCopy &copy)
{
    const QStringList lines = copy.LogText().trimmed().split(QStringLiteral("\r\n"));
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral(": Stop"))) << lines.join('\n').toStdString();
}

TEST(DisplayEndE2E, TheRemarkTypedIsSavedAndTheProgramEndsInOrder)
{
    TProgramCopy copy;
    ASSERT_TRUE(copy.Valid());
    TXvfb x;
    ASSERT_TRUE(x.Running());
    TRunningProgram program(copy, x.Display());
    const QString window = program.WaitForWindow(kMainTitle);
    ASSERT_FALSE(window.isEmpty()) << program.Output().toStdString() << copy.LogText().toStdString();
    // A new deed; from its place one step on to the remark, and a remark typed there.
    ASSERT_TRUE(program.Keys(
        window, QStringList{QStringLiteral("ctrl+n"), QStringLiteral("alt+o"), QStringLiteral("Tab")} +
                    Keystrokes(QStringLiteral("Akte liegt bei Kanzlei"))));
    // Seeing a dialog tells that every key typed before has been handled.
    ASSERT_TRUE(program.Keys(window, {QStringLiteral("ctrl+g")}));
    const QString search = program.WaitForWindow(QStringLiteral("^Suchen$"));
    ASSERT_FALSE(search.isEmpty()) << program.WindowList().toStdString();

    x.End();
    EXPECT_EQ(program.WaitForExit(60000), 0) << copy.LogText().toStdString();
    ExpectStopLast(copy);
    EXPECT_EQ(Rows(copy, QStringLiteral("select '#', BEMERKUNG from URKUNDE")),
              QStringList{QStringLiteral("# Akte liegt bei Kanzlei")})
        << copy.LogText().toStdString();
}

// The session's end brings a termination signal and the display's end together. Ten rounds, the
// statistics used first (a second connection of the run): each process ends, none is left holding
// the engine, and a start after them all opens the register.
TEST(DisplayEndE2E, SignalAndDisplayEndTogetherLeaveNoProcessBehind)
{
    TProgramCopy copy;
    ASSERT_TRUE(copy.Valid());
    for (int round = 1; round <= 10; ++round) {
        SCOPED_TRACE(round);
        TXvfb x;
        ASSERT_TRUE(x.Running());
        TRunningProgram program(copy, x.Display());
        const QString window = program.WaitForWindow(kMainTitle);
        ASSERT_FALSE(window.isEmpty()) << program.Output().toStdString() << copy.LogText().toStdString();
        ASSERT_TRUE(program.Keys(
            window, {QStringLiteral("alt+h"), QStringLiteral("Left"), QStringLiteral("Return")}));
        const QString statistics = program.WaitForWindow(QStringLiteral("^Statistik"));
        ASSERT_FALSE(statistics.isEmpty()) << program.WindowList().toStdString();
        ASSERT_TRUE(program.Keys(statistics, {QStringLiteral("Escape")}));
        ASSERT_TRUE(program.WaitForNoWindow(QStringLiteral("^Statistik")));
        ASSERT_TRUE(program.Keys(window, QStringList{QStringLiteral("ctrl+n"), QStringLiteral("alt+o")} +
                                             Keystrokes(QStringLiteral("Runde%1").arg(round))));
        ASSERT_TRUE(program.Keys(window, {QStringLiteral("ctrl+g")}));
        ASSERT_FALSE(program.WaitForWindow(QStringLiteral("^Suchen$")).isEmpty())
            << program.WindowList().toStdString();

        // Both at once, in either order.
        if (round % 2) {
            program.Signal(SIGTERM);
            x.End();
        } else {
            x.End();
            program.Signal(SIGHUP);
        }
        EXPECT_NE(program.WaitForExit(60000), -1)
            << "the program still ran; " << copy.LogText().toStdString();
        ExpectStopLast(copy);
    }
    EXPECT_EQ(
        Rows(copy, QStringLiteral("select '#', count(*) from URKUNDE where ORTAMTSGESCHAEFT like 'Runde%'")),
        QStringList{QStringLiteral("# 10")});

    TXvfb x;
    TRunningProgram again(copy, x.Display());
    const QString window = again.WaitForWindow(kMainTitle);
    ASSERT_FALSE(window.isEmpty()) << again.Output().toStdString() << copy.LogText().toStdString();
    ASSERT_TRUE(again.CloseWindow(window));
    EXPECT_EQ(again.WaitForExit(), 0);
}
} // namespace
