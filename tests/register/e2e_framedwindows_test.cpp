// The program under a real window manager on a screen of 640 x 480: the window manager frames
// each window only once it is on the screen, and the program's windows and Qt's printer
// properties then lie whole on the screen, title bar and borders included.
#include "support/e2e_desktop.h"
#include "support/print_cups.h"

#include <QDeadlineTimer>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

namespace
{
QString Rect(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Waits until the window is framed (the frame is larger than the window) and lies whole on the
// screen with its frame; what is wrong when it does not.
QString FramedOnScreen(const QString &display, const QString &windowId, const QRect &screen)
{
    QDeadlineTimer deadline(30000);
    TWindowOnScreen w;
    do {
        w = WindowOnScreen(display, windowId);
        const bool framed = w.Frame.height() > w.Client.height() && w.Frame.contains(w.Client);
        if (framed && screen.contains(w.Frame))
            return QString();
        QThread::msleep(200);
    } while (!deadline.hasExpired());
    return QStringLiteral("frame %1 around %2 not whole on the screen %3")
        .arg(Rect(w.Frame), Rect(w.Client), Rect(screen));
}
} // namespace

TEST(FramedWindowsE2E, WindowsLieWholeOnASmallScreenFramesIncluded)
{
    TXvfb x(QStringLiteral("640x480x24"));
    ASSERT_TRUE(x.Running()) << "Xvfb did not start";
    TWindowManager manager(x.Display());
    ASSERT_TRUE(manager.Running()) << "openbox did not start";
    QString error;
    ASSERT_TRUE(EnsureTestQueue(&error)) << error.toStdString();
    const QRect screen(0, 0, 640, 480);
    TProgramCopy copy;
    ASSERT_TRUE(copy.Valid());
    TRunningProgram program(copy, x.Display());
    const QString main = program.WaitForWindow(QStringLiteral("^Torv-Urkundenrolle"));
    ASSERT_FALSE(main.isEmpty()) << program.Output().toStdString() << copy.LogText().toStdString();
    const QString mainWrong = FramedOnScreen(x.Display(), main, screen);
    EXPECT_TRUE(mainWrong.isEmpty()) << mainWrong.toStdString();

    // Each window opened from the main window by keys, checked, and closed again.
    const auto keys = [&](const QStringList &k) {
        return program.Keys(main, {k.first()}) && (k.size() == 1 || program.KeysToGrab(k.mid(1)));
    };
    const struct {
        const char *Title;
        std::function<bool()> Open;
    } windows[] = {
        {"^Person$", [&] { return keys({QStringLiteral("ctrl+k")}); }},
        {"^Konfiguration$",
         [&] {
             return keys({QStringLiteral("alt+u"), QStringLiteral("Up"), QStringLiteral("Up"),
                          QStringLiteral("Return")});
         }},
        {"^Statistik$",
         [&] {
             return keys({QStringLiteral("alt+u"), QStringLiteral("Right"), QStringLiteral("Right"),
                          QStringLiteral("Right"), QStringLiteral("Return")});
         }},
        // Qt's own: the printer properties of the print dialog.
        {"^Druckereigenschaften$",
         [&] {
             if (!keys({QStringLiteral("ctrl+p")}))
                 return false;
             const QString warning = program.WaitForWindow(QStringLiteral("^Achtung$"));
             if (warning.isEmpty() || !program.Keys(warning, {QStringLiteral("Return")}))
                 return false;
             const QString dialog = program.WaitForWindow(QStringLiteral("^Drucken$"));
             // Alt+E is the key of "Einstellungen" too: the first press goes to "Eigenschaften".
             return !dialog.isEmpty() &&
                    program.Keys(dialog, {QStringLiteral("alt+e"), QStringLiteral("space")});
         }},
    };
    for (const auto &w : windows) {
        const QString title = QString::fromLatin1(w.Title);
        ASSERT_TRUE(w.Open()) << w.Title;
        const QString id = program.WaitForWindow(title);
        ASSERT_FALSE(id.isEmpty()) << w.Title << " " << program.WindowList().toStdString()
                                   << copy.LogText().toStdString();
        const QString wrong = FramedOnScreen(x.Display(), id, screen);
        EXPECT_TRUE(wrong.isEmpty()) << w.Title << ": " << wrong.toStdString();
        // Closed as by the close box; the print dialog under the printer properties too.
        for (const QString &pattern : {title, QStringLiteral("^Drucken$")}) {
            for (const QString &open : program.Windows(pattern))
                ASSERT_TRUE(program.CloseWindow(open)) << w.Title;
            ASSERT_TRUE(program.WaitForNoWindow(pattern)) << w.Title;
        }
    }
    ASSERT_TRUE(program.CloseWindow(main));
    EXPECT_EQ(program.WaitForExit(), 0) << copy.LogText().toStdString();
}
