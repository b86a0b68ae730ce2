// Every way of ending the real program on a real X server: the close box of the main window after
// the person window was used, the close box while the person window is still open, and the
// termination signals with a deed being edited. Each ends with exit code 0, "Stop" as the log's
// last line, the pending edit in the database and a database that the next start opens again.
// A signal ends the program also with a refused value or any question on screen, and during the
// questions of the start-up, where it ends with exit code 1 and makes nothing.
#include "platform/db_connection.h"
#include "support/db_fixture.h"
#include "support/e2e_desktop.h"
#include "support/tcp_proxy.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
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

    // "Stop" is the log's last line, whatever came before it.
    static void ExpectStopLastOf(const TProgramCopy &copy)
    {
        const QStringList lines = copy.LogText().trimmed().split(QStringLiteral("\r\n"));
        EXPECT_TRUE(lines.last().endsWith(QStringLiteral(": Stop"))) << lines.join('\n').toStdString();
    }

    TXvfb FX;
    TProgramCopy FCopy;
};

// xdotool key names for a text of letters, digits and dots.
QStringList KeysOf(const QString &text)
{
    QStringList keys;
    for (QChar c : text)
        keys << (c == u'.' ? QStringLiteral("period") : QString(c));
    return keys;
}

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
    // The warning before the printout, or, where no print system answers, the question whether to
    // print into a file instead.
    ASSERT_FALSE(program.WaitForWindow(QStringLiteral("^(Achtung|Hinweis)$")).isEmpty())
        << program.Output().toStdString();
    ASSERT_TRUE(program.Signal(SIGTERM));
    EXPECT_EQ(program.WaitForExit(), 0) << program.Output().toStdString();
    ExpectStopLast();
}

// A value the deed cannot take on screen (a day that does not exist), and the signal comes with its
// message answered, with the message still open, or with the close question open: the program ends
// all the same, saves nothing wrong, and the log names every value it could not save.
TEST_F(EndingE2E, TerminationSignalsEndWhateverRefusedValueOrQuestionIsOnScreen)
{
    enum class TOnScreen { Nothing, DateMessage, CloseQuestion };
    const struct {
        int Signal;
        TOnScreen OnScreen;
        const char *Place;
    } cases[] = {{SIGTERM, TOnScreen::Nothing, "Kielstadt"},
                 {SIGINT, TOnScreen::DateMessage, "Ostermoor"},
                 {SIGHUP, TOnScreen::CloseQuestion, "Lindhagen"}};
    const QString date = QStringLiteral("31.02.%1").arg(QDate::currentDate().year());
    int deeds = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Signal);
        TRunningProgram program(FCopy, FX.Display());
        const QString window = program.WaitForWindow(kMainTitle);
        ASSERT_FALSE(window.isEmpty()) << program.Output().toStdString();
        // A new deed, its place typed, and a date that does not exist; "&Neu" again tries to save it.
        const QString number = QString::number(++deeds);
        ASSERT_TRUE(program.Keys(
            window, QStringList{QStringLiteral("ctrl+n"), QStringLiteral("alt+o"), QStringLiteral("ctrl+a")} +
                        KeysOf(QString::fromLatin1(c.Place)) +
                        QStringList{QStringLiteral("alt+d"), QStringLiteral("ctrl+a")} + KeysOf(date) +
                        QStringList{QStringLiteral("ctrl+n")}));
        const QString message = program.WaitForWindow(QStringLiteral("^Fehler$"));
        ASSERT_FALSE(message.isEmpty())
            << program.WindowList().toStdString() << FCopy.LogText().toStdString();
        if (c.OnScreen != TOnScreen::DateMessage) {
            ASSERT_TRUE(program.Keys(message, {QStringLiteral("Return")}));
            ASSERT_TRUE(program.WaitForNoWindow(QStringLiteral("^Fehler$")));
        }
        if (c.OnScreen == TOnScreen::CloseQuestion) {
            ASSERT_TRUE(program.CloseWindow(window));
            ASSERT_FALSE(program.WaitForWindow(QStringLiteral("^Hinweis$")).isEmpty())
                << program.WindowList().toStdString() << FCopy.LogText().toStdString();
        }

        ASSERT_TRUE(program.Signal(c.Signal));
        EXPECT_EQ(program.WaitForExit(), 0) << FCopy.LogText().toStdString();
        ExpectStopLastOf(FCopy);
        const QString log = FCopy.LogText();
        const QString deed = QStringLiteral("Nicht gespeichert: Fenster „Urkundenrolle“, Urkunde ") + number;
        const QString refused = QStringLiteral("„%1“ im Feld „Datum“ ist kein gültiges Datum.").arg(date);
        EXPECT_TRUE(log.contains(deed + QStringLiteral(", Feld „Datum“: „%1“ – %2").arg(date, refused)))
            << log.toStdString();
        EXPECT_TRUE(log.contains(deed + QStringLiteral(", Feld „Ort der Beurkundung“: „%1“ – %2")
                                            .arg(QString::fromLatin1(c.Place), refused)))
            << log.toStdString();
        // The deed stays as "&Neu" stored it, and no second deed was made.
        const QStringList rows = IsqlQuery(
            FCopy.DefaultDatabase(), QStringLiteral("select '#', count(*), sum(case when ORTAMTSGESCHAEFT "
                                                    "= '%1' then 1 else 0 end) from URKUNDE")
                                         .arg(QString::fromLatin1(c.Place)));
        QStringList counts;
        for (const QString &row : rows)
            if (row.startsWith(QLatin1Char('#')))
                counts << row.simplified();
        EXPECT_EQ(counts, QStringList{QStringLiteral("# %1 0").arg(deeds)}) << rows.join('\n').toStdString();
    }
}

// A signal while the start-up asks (the register's file missing from its folder, or a file that is
// no register) ends the program: exit code 1, nothing made, "Stop" last.
TEST_F(EndingE2E, TerminationSignalDuringAStartUpQuestionEndsWithNothingMade)
{
    const QByteArray damaged("Dies ist keine Registerdatenbank.\n");
    const struct {
        int Signal;
        bool Damaged;
        const char *Question;
    } cases[] = {
        {SIGTERM, false, "^Datenbank fehlt$"}, {SIGINT, true, "^Fehler$"}, {SIGHUP, true, "^Fehler$"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Signal);
        TProgramCopy copy;
        ASSERT_TRUE(copy.Valid());
        const QString folder = QFileInfo(copy.DefaultDatabase()).path();
        if (c.Damaged)
            copy.WriteFile(QStringLiteral("DATABASE/NOTAR.FDB"), damaged);
        else
            ASSERT_TRUE(QDir().mkpath(folder));
        TRunningProgram program(copy, FX.Display());
        ASSERT_FALSE(program.WaitForWindow(QString::fromLatin1(c.Question)).isEmpty())
            << program.WindowList().toStdString() << copy.LogText().toStdString();

        ASSERT_TRUE(program.Signal(c.Signal));
        EXPECT_EQ(program.WaitForExit(), 1) << copy.LogText().toStdString();
        ExpectStopLastOf(copy);
        const QStringList made =
            QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        if (c.Damaged) {
            EXPECT_EQ(made, QStringList{QStringLiteral("NOTAR.FDB")});
            QFile file(copy.DefaultDatabase());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), damaged);
        } else {
            EXPECT_TRUE(made.isEmpty()) << made.join(' ').toStdString();
        }
    }
}

// The line to the database server is cut while a deed is being closed: the save is refused with a
// message, and the signal comes while it is open. The program ends all the same, with the place
// typed and the reason in the log, and nothing of it reaches the register.
TEST_F(EndingE2E, TerminationSignalWithASaveRefusedForALostConnection)
{
    if (!FirebirdServerListens())
        GTEST_SKIP() << kNoFirebirdServer;
    TTcpProxy server;
    ASSERT_NE(server.Port(), 0);
    QTemporaryDir dir;
    const QString path = CopyFreshServerDatabase(dir.path());
    FCopy.WriteFile(
        QStringLiteral("config/Velloran.INI"),
        QStringLiteral("[DB]\r\nConnection=localhost/%1=%2\r\n").arg(server.Port()).arg(path).toUtf8());
    TConnection db;
    UseServerDatabase(db, path);
    ASSERT_NO_THROW(db.Connect());
    const auto count = [&db](const QString &where) {
        return db.Execute(QStringLiteral("select count(*) from URKUNDE where ") + where).Rows[0][0].toInt();
    };

    TRunningProgram program(FCopy, FX.Display());
    const QString window = program.WaitForWindow(kMainTitle);
    ASSERT_FALSE(window.isEmpty()) << program.Output().toStdString() << FCopy.LogText().toStdString();
    ASSERT_TRUE(program.Keys(window, {QStringLiteral("ctrl+n")}));
    // Once the number search of Ctrl+G is shown, Ctrl+N has run to its end and the line may be cut.
    ASSERT_TRUE(program.Keys(window, {QStringLiteral("ctrl+g")}));
    const QString search = program.WaitForWindow(QStringLiteral("^Suchen$"));
    ASSERT_FALSE(search.isEmpty()) << program.WindowList().toStdString() << FCopy.LogText().toStdString();
    ASSERT_TRUE(program.CloseWindow(search));
    ASSERT_TRUE(program.WaitForWindowGone(search, 60000));
    ASSERT_EQ(count(QStringLiteral("1 = 1")), 1);

    server.Down();
    ASSERT_TRUE(program.Keys(window, QStringList{QStringLiteral("alt+o"), QStringLiteral("ctrl+a")} +
                                         KeysOf(QStringLiteral("Kielstadt")) +
                                         QStringList{QStringLiteral("ctrl+s")}));
    ASSERT_FALSE(program.WaitForWindow(QStringLiteral("^Fehler$")).isEmpty())
        << program.WindowList().toStdString() << FCopy.LogText().toStdString();
    ASSERT_TRUE(program.Signal(SIGTERM));
    EXPECT_EQ(program.WaitForExit(), 0) << FCopy.LogText().toStdString();
    ExpectStopLastOf(FCopy);
    const QString prefix = QStringLiteral(
        "Nicht gespeichert: Fenster „Urkundenrolle“, Urkunde 1, Feld „Ort der Beurkundung“: „Kielstadt“ – ");
    const QStringList lines = FCopy.LogText().split(QStringLiteral("\r\n"));
    QStringList reasons;
    for (const QString &line : lines)
        if (line.contains(prefix))
            reasons << line.section(prefix, 1);
    ASSERT_EQ(reasons.size(), 1) << lines.join('\n').toStdString();
    // The reason is what the refusal told, the server's words included.
    QStringList told;
    for (const QString &line : lines)
        if (line.contains(QStringLiteral(": messageboxok: Fehler ")))
            told << line.section(QStringLiteral(": messageboxok: Fehler "), 1)
                        .replace(QLatin1Char('\r'), u' ');
    EXPECT_TRUE(told.contains(reasons.first())) << reasons.first().toStdString() << "\n"
                                                << told.join('\n').toStdString();

    server.Up();
    EXPECT_EQ(count(QStringLiteral("ORTAMTSGESCHAEFT = 'Kielstadt' or READONLY = 1")), 0);
}

// A dialog open at the signal goes with the end; what was typed into it is saved all the same.
TEST_F(EndingE2E, TerminationSignalWhileADialogIsOpenSavesWhatWasTypedInIt)
{
    TRunningProgram program(FCopy, FX.Display());
    const QString window = program.WaitForWindow(kMainTitle);
    ASSERT_FALSE(window.isEmpty()) << program.Output().toStdString();
    // "Konfiguration Vorgangstitel", the deed menu's last item.
    ASSERT_TRUE(
        program.Keys(window, {QStringLiteral("alt+u"), QStringLiteral("Up"), QStringLiteral("Return")}));
    const QString dialog =
        program.WaitForWindow(QStringLiteral("^Voreinstellung: Gegenstand der Beurkundung$"));
    ASSERT_FALSE(dialog.isEmpty()) << program.WindowList().toStdString();
    ASSERT_TRUE(program.Keys(dialog, QStringList{QStringLiteral("ctrl+End"), QStringLiteral("Return")} +
                                         KeysOf(QStringLiteral("Testament"))));
    ASSERT_TRUE(program.Signal(SIGTERM));
    EXPECT_EQ(program.WaitForExit(), 0) << FCopy.LogText().toStdString();
    ExpectStopLastOf(FCopy);
    const QStringList rows =
        IsqlQuery(FCopy.DefaultDatabase(),
                  QStringLiteral("select '#', count(*) from VORFALL where TEXT like '%Testament'"));
    EXPECT_TRUE(rows.filter(QStringLiteral("#")).value(0).simplified() == QStringLiteral("# 1"))
        << rows.join('\n').toStdString() << FCopy.LogText().toStdString();
}
