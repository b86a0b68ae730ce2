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
#include <QThread>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <pthread.h>
#include <thread>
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
        // the pipe is full: an end is asked for already
    }
}

// A session that ends, a plain "kill" or Ctrl+C ends the program as its close box does, saving
// the pending edits and writing the log's "Stop", but without a question. The signals are never
// delivered to a handler: they are blocked first thing, so that every thread (each inherits the
// mask of the thread that makes it) leaves them pending, and one thread of their own takes them and
// only writes to a pipe; the event loop does the work. So no signal breaks into a wait of the
// database engine's threads, and the Firebird client library's own handler, which it puts in place
// at every attach and which would shut the embedded engine down before anything is saved, never
// runs. A signal that comes early waits in the pipe.
void CatchTerminationSignals()
{
    if (pipe2(SignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    sigset_t ending;
    sigemptyset(&ending);
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&ending, signalNumber);
    if (pthread_sigmask(SIG_BLOCK, &ending, nullptr) != 0)
        return;
    std::thread([ending] {
        for (;;) {
            int signalNumber = 0;
            if (sigwait(&ending, &signalNumber) == 0)
                RequestOrderlyEnd();
        }
    }).detach();
    // Should the library ever see one all the same, it leaves the engine up and hands it over.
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

// The end of the program, in steps that each run once, whichever road gets there first: the
// return from the event loop in main, or a call of exit() while the program still runs. Qt calls
// exit() itself when the connection to the display breaks (the desktop or remote session ended,
// the X server went away); nobody can be asked then either, so that end is a termination signal's.
struct TEnd {
    TForm_RolleMain *MainWindow = nullptr;
    bool Started = false;   // the main event loop has begun: the program had started
    bool Saved = false;     // pending edits written, the values that could not be logged
    bool DataGone = false;  // windows and data module freed, or the database closed
    bool UnitsDown = false; // the units shut down: "Stop" written
    bool Finished = false;  // main has ended in order; exit() has nothing left to do
} End;

// What can be saved is saved, each value that cannot be is logged (window, field, text, reason).
void SaveWithoutQuestions()
{
    if (End.Saved)
        return;
    End.Saved = true;
    SetMessageBoxesEnded(true);
    EndPrintJobWaits();
    WriteTypedTextsIntoRecords();
    if (End.MainWindow)
        End.MainWindow->EndWithoutQuestions();
}

// Windows show the data module's datasets and the data module calls back into windows, and both
// need the application object: so the windows go first, then the data module, all while the
// application still exists. Windows that live until the program ends (the person window, the
// progress window) are freed here explicitly, not left to outlive the application.
void EndWindowsAndData(std::unique_ptr<TForm_RolleMain> &mainWindow)
{
    if (End.DataGone)
        return;
    End.DataGone = true;
    End.MainWindow = nullptr;
    delete Form_Person;
    delete QVZProgress;
    mainWindow.reset();
    delete DataModul_Notar;
}

void ShutDownUnits()
{
    if (End.UnitsDown)
        return;
    End.UnitsDown = true;
    RuqToolsShutdown();
    SharedConfigShutdown();
    VelloranConfigShutdown();
    LogFileShutdown();
}

// Ends the process from where it stands, once, without going back to main: the reason into the
// log; when Qt is still whole, what can be saved is saved and the database closed; then the units
// and the engine, in order, before anything of exit() can run.
[[noreturn]] void EndHere(const QString &reason, bool save)
{
    End.Finished = true;
    if (!End.UnitsDown)
        WriteLog(reason, 1);
    int exitCode = 1;
    if (save) {
        SaveWithoutQuestions();
        if (!End.DataGone && DataModul_Notar) {
            End.DataGone = true;
            DataModul_Notar->ZConnectionFirebird.Disconnect();
        }
        exitCode = End.Started ? 0 : 1;
    }
    ShutDownUnits();
    EndFirebird(exitCode);
    std::fflush(nullptr);
    _exit(exitCode);
}

// Qt ends the process with exit() when the connection to the display breaks (the desktop or
// remote session ended, the X server went away), right after it has warned of it. Nobody can be
// asked then, so that end is a termination signal's, done from the warning, while the windows and
// Qt itself are still whole: within exit() Qt's own state is already being taken down. The windows
// stay (the warning comes from deep inside the event loop of whichever window is open).
void EndOnDisplayLoss()
{
    if (!End.Finished)
        EndHere(QStringLiteral(
                    "Die Anzeige ist nicht mehr erreichbar; das Programm wird ohne Rückfrage beendet."),
                true);
}

QtMessageHandler LogQtMessage = nullptr;

void WatchQtMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (LogQtMessage)
        LogQtMessage(type, context, message);
    // Both of Qt's words for it (the event loop's and the X library's error handler's) begin so.
    if (message.startsWith(QLatin1String("The X11 connection broke")) && qApp &&
        QThread::currentThread() == qApp->thread())
        EndOnDisplayLoss();
}

// Anything else that calls exit() while the program runs: Qt is being taken down already, so no
// window and no dataset is touched any more; the units and the engine still end in order, and the
// library's own exit handler does not shut the engine down a second time beside it.
void EndOnExitCall()
{
    if (End.Finished || !qApp || QThread::currentThread() != qApp->thread())
        return;
    EndHere(QStringLiteral(
                "Das Programm wird unerwartet beendet (exit); ungespeicherte Eingaben gehen verloren."),
            false);
}
} // namespace

int main(int argc, char *argv[])
{
    CatchTerminationSignals();
    LogFileStartup();
    LogQtMessage = qInstallMessageHandler(WatchQtMessages);
    VelloranConfigStartup();
    SharedConfigStartup();
    RuqToolsStartup();

    int exitCode = 0;
    {
        TQVZApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Velloran-Urkundenrolle"));
        QuitOnTerminationSignals(app);
        std::atexit(EndOnExitCall);
        // The style holder comes before any window, so that every window (the configuration
        // dialog after a failed connection too) is linked to it and painted in the style in force.
        CreateDataModulBasis(SharedConfiguration.Style);
        auto window = std::make_unique<TForm_RolleMain>();
        End.MainWindow = window.get();
        // A database that cannot be opened ends the program before the window is shown, and so
        // does a signal during a question of the start-up.
        if (window->FormCreate() && !EndRequested) {
            window->show();
            End.Started = true;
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
            SaveWithoutQuestions();
        EndWindowsAndData(window);
    }

    ShutDownUnits();
    // No connection is left: the engine goes now, once, and not again in the library's own exit
    // handler.
    EndFirebird(exitCode);
    End.Finished = true;
    return exitCode;
}
