// The program's entry: the units start in a fixed order (log first, so that every later step can
// log; then the program's own settings, the shared settings and the tools), the application runs,
// and the units shut down in reverse order, so that "Stop" is the log's last line of the run.
#include "base/F_Messagesbox.h"
#include "base/U_RUQTOOLS.h"
#include "base/dm_basis.h"
#include "base/u_application.h"
#include "base/u_config.h"
#include "base/u_logfile.h"
#include "register/F_RolleMain.h"
#include "register/u_VelloranConfig.h"

#include <QApplication>
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace
{
int SignalPipe[2] = {-1, -1};

void OnTerminationSignal(int)
{
    const char c = 1;
    if (write(SignalPipe[1], &c, 1) < 0) {
        // nothing can be done inside a signal handler
    }
}

// A session that ends, or a plain "kill", closes the program like its close box does, so the
// shut-down runs and the log gets its "Stop". The handler only writes to a pipe; the event loop
// does the work. Installed first thing, so a signal that comes early waits in the pipe.
void CatchTerminationSignals()
{
    if (pipe2(SignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signalNumber, &action, nullptr);
}

void QuitOnTerminationSignals(QApplication &app)
{
    if (SignalPipe[0] < 0)
        return;
    auto *notifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [notifier] {
        char c;
        while (read(SignalPipe[0], &c, 1) > 0) {
        }
        notifier->setEnabled(false);
        // A program being ended asks nobody anything any more: a message that comes up during
        // the shut-down (a connection the signal broke, for one) must not keep it waiting.
        SetMessageBoxResponder([](TMessageBoxKind, const QString &, const QString &) { return 2; });
        QApplication::closeAllWindows();
        QCoreApplication::quit();
    });
}
} // namespace

int main(int argc, char *argv[])
{
    CatchTerminationSignals();
    LogFileStartup();
    VelloranConfigStartup();
    SharedConfigStartup();
    RuqToolsStartup();

    int exitCode = 0;
    {
        TQVZApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Velloran-Urkundenrolle"));
        QuitOnTerminationSignals(app);
        // The style holder comes before any window, so that every window (the configuration
        // dialog after a failed connection too) is linked to it and painted in the style in force.
        CreateDataModulBasis(SharedConfiguration.Style);
        TForm_RolleMain window;
        // A database that cannot be opened ends the program before the window is shown.
        if (window.FormCreate()) {
            window.show();
            exitCode = app.exec();
        } else {
            exitCode = 1;
        }
    }

    RuqToolsShutdown();
    SharedConfigShutdown();
    VelloranConfigShutdown();
    LogFileShutdown();
    return exitCode;
}
