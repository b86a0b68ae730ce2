// Every way of ending the real program on a real X server: the close box of the main window after
// the person window was used, the close box while the person window is still open, and the
// termination signals with a deed being edited. Each ends with exit code 0, "Stop" as the log's
// last line, the pending edit in the database and a database that the next start opens again.
#include "support/e2e_desktop.h"

#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

namespace
{
const QString kMainTitle = QStringLiteral("^Torv-Urkundenrolle");
const QString kPersonTitle = QStringLiteral("^Person$");

class EndingE2E : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(FX.Running()) << "Xvfb did not start";
        ASSERT_TRUE(FCopy.Valid()) << "could not copy the program folder";
    }

    // The run's log ends with the saving of every table (a post refused outside edit gives its
    // exception line) and then "Stop".
    void ExpectStopLast()
    {
        const QStringList lines = FCopy.LogText().trimmed().split(QStringLiteral("\r\n"));
        QStringList tail;
        for (const QString &line : lines.mid(lines.size() - 17))
            tail << line.section(QStringLiteral(": "), 1);
        QStringList expected;
        for (const char *table :
             {"ZTableUrkundeBeteiligte", "ZTablePerson", "ZTableP2P", "ZTableVorfallBezeichnung",
              "ZTableVorgang", "ZTableVorgangpositionen", "ZTableMaterial", "ZTableUrkunde"})
            expected << QStringLiteral("Post: ") + QLatin1String(table)
                     << QStringLiteral("Exception PostAll: ") + QLatin1String(table);
        expected << QStringLiteral("Stop");
        EXPECT_EQ(tail, expected) << lines.join('\n').toStdString();
    }

    // Opens the person window from the main window with Ctrl+K and returns its id. Seeing the
    // window also tells that every key typed before has been handled.
    QString OpenPersonWindow(TRunningProgram &program, const QString &mainWindow)
    {
        if (!program.Keys(mainWindow, {QStringLiteral("ctrl+k")}))
            return QString();
        return program.WaitForWindow(kPersonTitle);
    }

    TXvfb FX;
    TProgramCopy FCopy;
};

QStringList Keystrokes(const QString &text)
{
    QStringList keys;
    for (QChar c : text)
        keys << QString(c);
    return keys;
}
} // namespace

TEST_F(EndingE2E, PersonWindowUsedAndClosedThenMainWindowClosed)
{
    TRunningProgram program(FCopy, FX.Display());
    const QString window = program.WaitForWindow(kMainTitle);
    ASSERT_FALSE(window.isEmpty()) << program.Output().toStdString();
    const QString person = OpenPersonWindow(program, window);
    ASSERT_FALSE(person.isEmpty()) << program.Output().toStdString();
    ASSERT_TRUE(program.CloseWindow(person));
    ASSERT_TRUE(program.CloseWindow(window));
    EXPECT_EQ(program.WaitForExit(), 0) << program.Output().toStdString();
    ExpectStopLast();
}

// Closing the main window ends the program, the person window with it; the next start finds the
// database free.
TEST_F(EndingE2E, MainWindowClosedWhilePersonWindowIsOpen)
{
    {
        TRunningProgram program(FCopy, FX.Display());
        const QString window = program.WaitForWindow(kMainTitle);
        ASSERT_FALSE(window.isEmpty()) << program.Output().toStdString();
        ASSERT_FALSE(OpenPersonWindow(program, window).isEmpty()) << program.Output().toStdString();
        ASSERT_TRUE(program.CloseWindow(window));
        EXPECT_EQ(program.WaitForExit(), 0) << program.Output().toStdString();
        ExpectStopLast();
    }
    TRunningProgram again(FCopy, FX.Display());
    const QString window = again.WaitForWindow(kMainTitle);
    ASSERT_FALSE(window.isEmpty()) << again.Output().toStdString() << FCopy.LogText().toStdString();
    ASSERT_TRUE(again.CloseWindow(window));
    EXPECT_EQ(again.WaitForExit(), 0) << again.Output().toStdString();
    ExpectStopLast();
}

// A session that ends, a "kill" or Ctrl+C in a terminal: the deed being edited is saved, and the
// end is the same as by the close box.
TEST_F(EndingE2E, TerminationSignalsSaveThePendingEditAndEndCleanly)
{
    const struct {
        int Signal;
        const char *Place;
    } cases[] = {{SIGTERM, "Kielstadt"}, {SIGINT, "Ostermoor"}, {SIGHUP, "Lindhagen"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Signal);
        TRunningProgram program(FCopy, FX.Display());
        const QString window = program.WaitForWindow(kMainTitle);
        ASSERT_FALSE(window.isEmpty()) << program.Output().toStdString();
        // The person window used once, as in a clerk's day.
        const QString person = OpenPersonWindow(program, window);
        ASSERT_FALSE(person.isEmpty()) << program.Output().toStdString();
        ASSERT_TRUE(program.CloseWindow(person));
        ASSERT_TRUE(program.WaitForNoWindow(kPersonTitle));

        // A new deed, and its place typed but not saved.
        QStringList keys{QStringLiteral("ctrl+n"), QStringLiteral("alt+o"), QStringLiteral("ctrl+a")};
        keys += Keystrokes(QString::fromLatin1(c.Place));
        ASSERT_TRUE(program.Keys(window, keys));
        ASSERT_FALSE(OpenPersonWindow(program, window).isEmpty());

        ASSERT_TRUE(program.Signal(c.Signal));
        EXPECT_EQ(program.WaitForExit(), 0) << program.Output().toStdString();
        ExpectStopLast();
        const QString log = FCopy.LogText();
        EXPECT_FALSE(log.contains(QStringLiteral("connection shutdown"))) << log.toStdString();

        const QStringList rows =
            IsqlQuery(FCopy.DefaultDatabase(), QStringLiteral("select '#', count(*) from URKUNDE where "
                                                              "ORTAMTSGESCHAEFT = '%1'")
                                                   .arg(QString::fromLatin1(c.Place)));
        QStringList counts;
        for (const QString &line : rows)
            if (line.startsWith(QLatin1Char('#')))
                counts << line.simplified();
        EXPECT_EQ(counts, QStringList{QStringLiteral("# 1")}) << rows.join('\n').toStdString();
    }
}

// The signal may come while a question waits for an answer: it gets none, and the end is the same.
TEST_F(EndingE2E, TerminationSignalWhileAQuestionIsOpen)
{
    TRunningProgram program(FCopy, FX.Display());
    const QString window = program.WaitForWindow(kMainTitle);
    ASSERT_FALSE(window.isEmpty()) << program.Output().toStdString();
    ASSERT_TRUE(program.Keys(window, {QStringLiteral("ctrl+p")}));
    ASSERT_FALSE(program.WaitForWindow(QStringLiteral("^Achtung$")).isEmpty())
        << program.Output().toStdString();
    ASSERT_TRUE(program.Signal(SIGTERM));
    EXPECT_EQ(program.WaitForExit(), 0) << program.Output().toStdString();
    ExpectStopLast();
}
