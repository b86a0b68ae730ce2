// The program's message box on a screen of 640 x 480 with a text far taller than the screen: the
// box lies whole on the screen and its button is where a click reaches it.
#include "support/e2e_desktop.h"

#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

TEST(MessageBoxScreenE2E, ARefusalTallerThanTheScreenKeepsItsButtonOnIt)
{
    TXvfb x(QStringLiteral("640x480x24"));
    ASSERT_TRUE(x.Running()) << "Xvfb did not start";
    const QRect screen(0, 0, 640, 480);
    TProgramCopy copy;
    ASSERT_TRUE(copy.Valid());
    TRunningProgram program(copy, x.Display());
    const QString window = program.WaitForWindow(QStringLiteral("^Torv-Urkundenrolle"));
    ASSERT_FALSE(window.isEmpty()) << program.Output().toStdString() << copy.LogText().toStdString();

    // A name of 600 letters that the register cannot hold: the refusal names every one of them.
    QString name;
    for (char32_t c = 0x4E00; c < 0x4E00 + 600; ++c)
        name += QString::fromUcs4(&c, 1);
    ASSERT_TRUE(program.SetClipboardText(QStringLiteral("Anna ") + name + QStringLiteral("\nMusterweg 7\n12345 Musterstadt")));
    ASSERT_TRUE(program.Keys(window, {QStringLiteral("ctrl+k")}));
    const QString persons = program.WaitForWindow(QStringLiteral("^Person$"));
    ASSERT_FALSE(persons.isEmpty()) << copy.LogText().toStdString();
    ASSERT_TRUE(program.Keys(persons, {QStringLiteral("ctrl+alt+v")}));
    const QString box = program.WaitForWindow(QStringLiteral("^Fehler$"));
    ASSERT_FALSE(box.isEmpty()) << copy.LogText().toStdString();
    const QRect r = program.WindowGeometry(box);
    ASSERT_FALSE(r.isEmpty());
    EXPECT_TRUE(screen.contains(r)) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();

    // "&OK" is the rightmost button at the bottom (100 x 56, 10 pixels from the right edge and 5
    // from the bottom): a click there ends the box.
    ASSERT_TRUE(program.Click(box, QPoint(r.width() - 10 - 50, r.height() - 5 - 28)));
    EXPECT_TRUE(program.WaitForWindowGone(box, 10000));
    const QString log = copy.LogText();
    EXPECT_TRUE(log.contains(QStringLiteral("\"") + QString(name.back()) + QStringLiteral("\"")))
        << "the refusal names every letter";
    ASSERT_TRUE(program.CloseWindow(persons));
    ASSERT_TRUE(program.CloseWindow(window));
    program.WaitForExit();
}
