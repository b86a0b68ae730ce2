// The program's entry: the units start in a fixed order (log first, so that every later step can
// log; then the program's own settings, the shared settings and the tools), the application runs,
// and the units shut down in reverse order, so that "Stop" is the log's last line of the run.
#include "base/F_Messagesbox.h"
#include "base/F_QVZProgress.h"
#include "base/U_RUQTOOLS.h"
#include "base/dm_basis.h"
#include "base/u_application.h"
#include "base/u_config.h"
#include "base/u_logfile.h"
#include "platform/fb_signals.h"
#include "platform/u_printjob.h"
#include "printing/u_abandonedprintouts.h"
#include "register/F_PersonData.h"
#include "register/F_RolleMain.h"
#include "register/dm_notar.h"
#include "register/u_VelloranConfig.h"
#include "register/u_unsavedvalues.h"

#include <QApplication>
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace
{
int SignalPipe[2] = {-1, -1};
// Set once a termination signal has been taken up; one that comes while the start-up still waits
// for an answer must not be lost when the main event loop begins afterwards.
bool EndRequested = false;

void RequestOrderlyEnd()
{
    const char c = 1;
    if (write(SignalPipe[1], &c, 1) < 0) {
        // nothing can be done inside a signal handler
    }
}

void OnTerminationSignal(int)
{
    RequestOrderlyEnd();
}

// A session that ends, a plain "kill" or Ctrl+C ends the program as its close box does, saving
// the pending edits and writing the log's "Stop", but without a question. The handler only writes
// to a pipe; the event loop does the work. Installed first thing, so a signal that comes early
// waits in the pipe. The Firebird client library catches SIGINT and SIGTERM as well and would shut
// the embedded engine down before anything is saved: it is told to leave that to us.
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
    KeepFirebirdUpOnSignals(&RequestOrderlyEnd);
}

// The signal may come while any event loop runs: the main loop, or the modal loop of a question,
// a dialog or a refused value's message, also one shown during the start-up before the main loop
// runs. Nobody answers them any more: every loop ends (quit() would only ask the windows to close,
// which a refused save or a question keeps open, and does nothing before the main loop runs), and
// the saving is done once everything has unwound (main).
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
        EndRequested = true;
        SetMessageBoxesEnded(true);
        // A printout waiting for its printer gives up: its job is withdrawn and no deed closed.
        EndPrintJobWaits();
        // A dialog whose loop ends goes with what was typed into it; the records keep that.
        WriteTypedTextsIntoRecords();
        QCoreApplication::exit(0);
    });
}

// Windows show the data module's datasets and the data module calls back into windows, and both
// need the application object: so the windows go first, then the data module, all while the
// application still exists. Windows that live until the program ends (the person window, the
// progress window) are freed here explicitly, not left to outlive the application.
void EndWindowsAndData(std::unique_ptr<TForm_RolleMain> &mainWindow)
{
    delete Form_Person;
    delete QVZProgress;
    mainWindow.reset();
    delete DataModul_Notar;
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
        auto window = std::make_unique<TForm_RolleMain>();
        // A database that cannot be opened ends the program before the window is shown, and so
        // does a signal during a question of the start-up.
        if (window->FormCreate() && !EndRequested) {
            window->show();
            // Print jobs given up on while the print system did not answer are withdrawn once it
            // answers, this run or a later one. They are kept beside the log: state of this
            // computer's runs, written at every run like the log, and never copied on with the
            // settings to another installation.
            TAbandonedPrintouts abandoned(LogFolder + QStringLiteral("Druckauftraege.ini"));
            abandoned.Start();
            exitCode = app.exec();
        } else {
            exitCode = 1;
        }
        if (EndRequested)
            window->EndWithoutQuestions();
        EndWindowsAndData(window);
    }

    RuqToolsShutdown();
    SharedConfigShutdown();
    VelloranConfigShutdown();
    LogFileShutdown();
    return exitCode;
}
