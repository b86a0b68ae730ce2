// The real program's print dialog, which Qt makes, speaks German like the rest of the program, and
// on a small screen it and the windows it opens lie whole on the screen.
#include "support/e2e_desktop.h"
#include "support/print_cups.h"

#include <QElapsedTimer>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

namespace
{
// Polls until the condition holds; false after a generous limit.
bool WaitUntil(const std::function<bool()> &done, int timeoutMs = 60000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QThread::msleep(200);
    }
    return true;
}

std::string Text(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}
// Ctrl+P in the main window: "Urkunden-Rolle" asks first ("Achtung", answered with Return), then
// shows the print dialog, whose window id is given (empty when it did not come).
QString OpenDeedRegisterPrintDialog(TRunningProgram &program, const QString &window)
{
    if (!program.Keys(window, {QStringLiteral("ctrl+p")}))
        return {};
    const QString question = program.WaitForWindow(QStringLiteral("^Achtung$"));
    if (question.isEmpty() || !program.Keys(question, {QStringLiteral("Return")}))
        return {};
    return program.WaitForWindow(QStringLiteral("^Drucken$"));
}
} // namespace

TEST(QtGermanE2E, PrintDialogOfTheDeedRegisterIsGerman)
{
    TXvfb x;
    ASSERT_TRUE(x.Running()) << "Xvfb did not start";
    TProgramCopy copy;
    ASSERT_TRUE(copy.Valid());
    TRunningProgram program(copy, x.Display());
    const QString window = program.WaitForWindow(QStringLiteral("^Torv-Urkundenrolle"));
    ASSERT_FALSE(window.isEmpty()) << program.Output().toStdString();

    const QString print = OpenDeedRegisterPrintDialog(program, window);
    ASSERT_FALSE(print.isEmpty()) << "no print dialog titled \"Drucken\"; windows: "
                                  << program.Output().toStdString();
    ASSERT_TRUE(program.Keys(print, {QStringLiteral("Escape")}));
    ASSERT_TRUE(program.CloseWindow(window));
    EXPECT_EQ(program.WaitForExit(), 0) << program.Output().toStdString();
}

// At 640 x 480 the printer properties ask for 556 x 558: they must be shrunk to the screen, with
// their buttons on it; so must the print dialog when its further settings open, and its chooser
// for printing into a file.
TEST(QtGermanE2E, PrintDialogAndTheWindowsItOpensStayWholeOnASmallScreen)
{
    QString error;
    ASSERT_TRUE(EnsureTestQueue(&error)) << error.toStdString();
    // A real printer is chosen, so that its properties can be opened.
    qputenv("PRINTER", TestQueueName().toUtf8());
    const QRect screen(0, 0, 640, 480);
    TXvfb x(QStringLiteral("640x480x24"));
    ASSERT_TRUE(x.Running()) << "Xvfb did not start";
    TProgramCopy copy;
    ASSERT_TRUE(copy.Valid());
    TRunningProgram program(copy, x.Display());
    const QString window = program.WaitForWindow(QStringLiteral("^Torv-Urkundenrolle"));
    ASSERT_FALSE(window.isEmpty()) << program.Output().toStdString();

    const QString print = OpenDeedRegisterPrintDialog(program, window);
    ASSERT_FALSE(print.isEmpty()) << program.WindowList().toStdString();
    const QRect collapsed = program.WindowGeometry(print);
    EXPECT_TRUE(screen.contains(collapsed)) << Text(collapsed);

    // "&Eigenschaften" and "&Einstellungen >>" share Alt+E, which Qt gives to them in turn: each
    // press moves the focus to one of them and Space presses it.
    bool propertiesSeen = false, grownSeen = false;
    for (int press = 0; press < 4 && !(propertiesSeen && grownSeen); ++press) {
        const QRect before = program.WindowGeometry(print);
        ASSERT_TRUE(program.Keys(print, {QStringLiteral("alt+e"), QStringLiteral("space")}));
        QString properties;
        ASSERT_TRUE(WaitUntil([&] {
            properties = program.Windows(QStringLiteral("^Druckereigenschaften$")).value(0);
            return !properties.isEmpty() || program.WindowGeometry(print).size() != before.size();
        })) << program.WindowList().toStdString();
        if (!properties.isEmpty()) {
            propertiesSeen = true;
            const QRect g = program.WindowGeometry(properties);
            EXPECT_TRUE(screen.contains(g)) << Text(g);
            // "OK" and "Abbrechen" stand in its bottom right corner: a click there closes it.
            ASSERT_TRUE(program.Click(properties, QPoint(g.width() - 50, g.height() - 20)));
            ASSERT_TRUE(program.WaitForWindowGone(properties, 60000)) << Text(g);
        } else {
            const QRect g = program.WindowGeometry(print);
            grownSeen = grownSeen || g.height() > collapsed.height();
            EXPECT_TRUE(screen.contains(g)) << Text(g);
        }
    }
    EXPECT_TRUE(propertiesSeen && grownSeen);

    // Into a file (the last entry of the printer list): the chooser behind "...".
    ASSERT_TRUE(program.Keys(print, {QStringLiteral("alt+n"), QStringLiteral("End"), QStringLiteral("alt+d"),
                                     QStringLiteral("Tab"), QStringLiteral("space")}));
    const QString chooser = program.WaitForWindow(QStringLiteral("^In Datei drucken"));
    ASSERT_FALSE(chooser.isEmpty()) << program.WindowList().toStdString();
    const QRect g = program.WindowGeometry(chooser);
    EXPECT_TRUE(screen.contains(g)) << Text(g);
    // "Abbrechen" is its bottom right button.
    ASSERT_TRUE(program.Click(chooser, QPoint(g.width() - 45, g.height() - 22)));
    EXPECT_TRUE(program.WaitForWindowGone(chooser, 60000)) << Text(g);

    ASSERT_TRUE(program.Keys(print, {QStringLiteral("Escape")}));
    ASSERT_TRUE(program.WaitForWindowGone(print, 60000));
    ASSERT_TRUE(program.CloseWindow(window));
    EXPECT_EQ(program.WaitForExit(), 0) << program.Output().toStdString();
}
