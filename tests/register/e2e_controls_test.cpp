// The program on a real X server, driven by keys as a user drives it: dates typed, overtyped,
// cleared and wrong in the deed and in the person window, and windows that open whole on the
// screen over a small main window and on a small screen.
#include "support/e2e_desktop.h"

#include <QDate>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

namespace
{
const QString MainWindow = QStringLiteral("^Torv-Urkundenrolle");

// xdotool key names for a text of digits and dots.
QStringList KeysOf(const QString &text)
{
    QStringList keys;
    for (QChar c : text)
        keys << (c == u'.' ? QStringLiteral("period") : QString(c));
    return keys;
}

// The rows of an isql answer that start with the marker column "#", blanks squeezed.
QStringList Marked(const QStringList &lines)
{
    QStringList rows;
    for (const QString &line : lines)
        if (line.startsWith(QLatin1Char('#')))
            rows << line.simplified();
    return rows;
}

// Waits until no visible window has this title any more, so that keys meant for the main window
// do not arrive while a modal window still holds the input.
bool WaitUntilGone(TRunningProgram &program, const QString &titlePattern)
{
    QElapsedTimer t;
    t.start();
    while (!program.WaitForWindow(titlePattern, 100).isEmpty()) {
        if (t.elapsed() > 20000)
            return false;
        QThread::msleep(100);
    }
    return true;
}

class ControlsE2E : public ::testing::Test
{
  protected:
    void SetUp() override { ASSERT_TRUE(FCopy.Valid()) << "could not copy the program folder"; }

    // Answers the error message the last step must have brought up.
    void ConfirmError(TRunningProgram &program)
    {
        const QString box = program.WaitForWindow(QStringLiteral("^Fehler$"), 20000);
        ASSERT_FALSE(box.isEmpty()) << "no message";
        ASSERT_TRUE(program.Keys(box, {QStringLiteral("Return")}));
        ASSERT_TRUE(WaitUntilGone(program, QStringLiteral("^Fehler$")));
    }

    TProgramCopy FCopy;
};
} // namespace

TEST_F(ControlsE2E, DatesTypedOvertypedClearedAndWrongInTheDeedAndPersonWindows)
{
    TXvfb x;
    ASSERT_TRUE(x.Running()) << "Xvfb did not start";
    const int year = QDate::currentDate().year();
    const QString yy = QString::number(year % 100).rightJustified(2, QLatin1Char('0'));
    TRunningProgram program(FCopy, x.Display());
    const QString window = program.WaitForWindow(MainWindow);
    ASSERT_FALSE(window.isEmpty()) << program.Output().toStdString() << FCopy.LogText().toStdString();
    const QString selectDate = QStringLiteral("alt+d"), selectAll = QStringLiteral("ctrl+a");

    // "Edit" of the deed menu in a year without deeds starts deed 1; its date is overtyped and
    // stored by "&Neu", which posts it before it makes deed 2.
    ASSERT_TRUE(program.Keys(window, {QStringLiteral("alt+u"), QStringLiteral("Down"),
                                      QStringLiteral("Return"), selectDate, selectAll}));
    ASSERT_TRUE(
        program.Keys(window, KeysOf(QStringLiteral("03.12.%1").arg(year)) << QStringLiteral("ctrl+n")));
    // A day that does not exist, then no date at all (outside the active year): both refused.
    ASSERT_TRUE(program.Keys(window, QStringList{selectDate, selectAll} +
                                         KeysOf(QStringLiteral("31.02.%1").arg(year)) +
                                         QStringList{QStringLiteral("ctrl+n")}));
    ConfirmError(program);
    ASSERT_TRUE(
        program.Keys(window, {selectDate, selectAll, QStringLiteral("BackSpace"), QStringLiteral("ctrl+n")}));
    ConfirmError(program);
    // Short, with a two-digit year; "Abschliessen" stores it with the closed deed.
    ASSERT_TRUE(program.Keys(window, QStringList{selectDate, selectAll} +
                                         KeysOf(QStringLiteral("1.12.") + yy) +
                                         QStringList{QStringLiteral("ctrl+s")}));

    // The person window opens whole on the screen, not centred off it over the small main window.
    ASSERT_TRUE(program.Keys(window, {QStringLiteral("ctrl+k")}));
    const QString person = program.WaitForWindow(QStringLiteral("^Person$"));
    ASSERT_FALSE(person.isEmpty());
    const QRect shown = program.WindowGeometry(person);
    EXPECT_TRUE(QRect(0, 0, 1280, 1024).contains(shown)) << shown.x() << "," << shown.y();
    // "Speichern" stands at a fixed place in the bottom panel; a click on it leaves the focus there,
    // from where Tab reaches "Anrede" first and "geboren/gegründet" after nine more.
    const QPoint save(shown.width() - 170, shown.height() - 33);
    const QStringList nineTabs(9, QStringLiteral("Tab"));
    ASSERT_TRUE(program.Click(person, save));
    ASSERT_TRUE(program.Keys(
        person, QStringList{QStringLiteral("ctrl+n"), QStringLiteral("Tab"), QStringLiteral("Tab")} +
                    QStringList{QStringLiteral("B"), QStringLiteral("e"), QStringLiteral("i")} +
                    QStringList(8, QStringLiteral("Tab")) + KeysOf(QStringLiteral("01021960"))));
    ASSERT_TRUE(program.Click(person, save));
    ASSERT_TRUE(program.Keys(person, QStringList{QStringLiteral("ctrl+n"), QStringLiteral("Tab")} + nineTabs +
                                         KeysOf(QStringLiteral("31.02.2026"))));
    ASSERT_TRUE(program.Click(person, save));
    ConfirmError(program);

    // The refused person is still being edited: the close asks before it drops it; OK ends.
    ASSERT_TRUE(program.CloseWindow(person));
    ASSERT_TRUE(program.CloseWindow(window));
    const QString question = program.WaitForWindow(QStringLiteral("^Hinweis$"));
    ASSERT_FALSE(question.isEmpty()) << program.WindowList().toStdString() << FCopy.LogText().toStdString();
    ASSERT_TRUE(program.Keys(question, {QStringLiteral("Return")}));
    EXPECT_EQ(program.WaitForExit(), 0) << FCopy.LogText().toStdString();

    const QString deeds = QStringLiteral("select '#', URKUNDENNUMMER, AUSSTELLUNGSTAG, READONLY from URKUNDE "
                                         "order by IDM_URKUNDE");
    EXPECT_EQ(
        Marked(IsqlQuery(FCopy.DefaultDatabase(), deeds)).join(QLatin1Char('\n')).toStdString(),
        QStringLiteral("# 1 %1-12-03 00:00:00.0000 0\n# 2 %1-12-01 00:00:00.0000 1").arg(year).toStdString());
    const QString persons =
        QStringLiteral("select '#', '<' || NAME || '>', coalesce(cast(BIRTH as varchar(30)), "
                       "'-') from PERSON order by IDM_PERSON");
    EXPECT_EQ(Marked(IsqlQuery(FCopy.DefaultDatabase(), persons)).join(QLatin1Char('\n')).toStdString(),
              "# <Bei> 1960-02-01 00:00:00.0000\n# <> -");
    const QString log = FCopy.LogText();
    EXPECT_TRUE(
        log.contains(QStringLiteral("„31.02.2026“ im Feld „geboren/gegründet“ ist kein gültiges Datum.")))
        << log.toStdString();
}

TEST_F(ControlsE2E, WindowsOpenWholeOnASmallScreen)
{
    TXvfb x(QStringLiteral("640x480x24"));
    ASSERT_TRUE(x.Running()) << "Xvfb did not start";
    const QRect screen(0, 0, 640, 480);
    TRunningProgram program(FCopy, x.Display());
    const QString window = program.WaitForWindow(MainWindow);
    ASSERT_FALSE(window.isEmpty()) << program.Output().toStdString() << FCopy.LogText().toStdString();
    const QRect main = program.WindowGeometry(window);
    EXPECT_TRUE(screen.contains(main))
        << main.x() << "," << main.y() << " " << main.width() << "x" << main.height();

    // Each window opened from the main window, and how it is closed again.
    const struct {
        QStringList Open;
        const char *Title;
        bool Modal;
    } windows[] = {
        {{QStringLiteral("ctrl+k")}, "^Person$", false},
        {{QStringLiteral("ctrl+j")}, "^Urkunden-Jahr$", true},
        {{QStringLiteral("ctrl+h")}, "^Personenauswahl$", true},
        {{QStringLiteral("alt+u"), QStringLiteral("Up"), QStringLiteral("Up"), QStringLiteral("Return")},
         "^Konfiguration$",
         true},
        {{QStringLiteral("alt+u"), QStringLiteral("Up"), QStringLiteral("Return")},
         "^Voreinstellung: Gegenstand der Beurkundung$",
         true},
    };
    for (const auto &w : windows) {
        ASSERT_TRUE(program.Keys(window, w.Open)) << w.Title;
        const QString id = program.WaitForWindow(QString::fromLatin1(w.Title), 20000);
        ASSERT_FALSE(id.isEmpty()) << w.Title;
        const QRect r = program.WindowGeometry(id);
        EXPECT_TRUE(screen.contains(r))
            << w.Title << ": " << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
        if (w.Modal)
            ASSERT_TRUE(program.Keys(id, {QStringLiteral("Escape")})) << w.Title;
        else
            ASSERT_TRUE(program.CloseWindow(id)) << w.Title;
        ASSERT_TRUE(WaitUntilGone(program, QString::fromLatin1(w.Title))) << w.Title;
    }
    ASSERT_TRUE(program.CloseWindow(window));
    program.WaitForExit();
}
