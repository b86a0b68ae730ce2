// Common main() of every test program: a QApplication on the offscreen platform, so that
// widget tests run without a display, then GoogleTest (or a helper process the program was started
// as).
#include "support/helper_process.h"

#include <QApplication>
#include <gmock/gmock.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (const std::optional<int> helper = RunHelperIfAsked(app.arguments()))
        return *helper;
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
