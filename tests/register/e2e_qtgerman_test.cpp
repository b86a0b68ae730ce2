// The real program's print dialog, which Qt makes, speaks German like the rest of the program.
#include "support/e2e_desktop.h"

#include <gtest/gtest.h>

TEST(QtGermanE2E, PrintDialogOfTheDeedRegisterIsGerman)
{
    TXvfb x;
    ASSERT_TRUE(x.Running()) << "Xvfb did not start";
    TProgramCopy copy;
    ASSERT_TRUE(copy.Valid());
    TRunningProgram program(copy, x.Display());
    const QString window = program.WaitForWindow(QStringLiteral("^Torv-Urkundenrolle"));
    ASSERT_FALSE(window.isEmpty()) << program.Output().toStdString();

    // "Urkunden-Rolle" asks first, then shows the print dialog.
    ASSERT_TRUE(program.Keys(window, {QStringLiteral("ctrl+p")}));
    const QString question = program.WaitForWindow(QStringLiteral("^Achtung$"));
    ASSERT_FALSE(question.isEmpty()) << program.Output().toStdString();
    ASSERT_TRUE(program.Keys(question, {QStringLiteral("Return")}));
    const QString print = program.WaitForWindow(QStringLiteral("^Drucken$"));
    ASSERT_FALSE(print.isEmpty()) << "no print dialog titled \"Drucken\"; windows: "
                                  << program.Output().toStdString();
    ASSERT_TRUE(program.Keys(print, {QStringLiteral("Escape")}));
    ASSERT_TRUE(program.CloseWindow(window));
    EXPECT_EQ(program.WaitForExit(), 0) << program.Output().toStdString();
}
