/*
 * Prepares CUPS print queues for tests and reads back what the test backends captured.
 * EnsureTestQueue checks the shared test queue, the capture folder and the installed backends, and
 * runs the service script when any is missing. TScratchQueue adds a throwaway queue on that
 * scheduler for one test and deletes it on destruction. TPrivateScheduler runs its own cupsd in a
 * temporary folder with its own config and socket; its queues pass jobs to the waiting backend in
 * a job folder, where SetReleased and SetJammed create or remove marker files. Captured jobs
 * appear as job-*.title, .doc and .options files that share one stem.
 */
#include "support/print_cups.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QUuid>
#include <csignal>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const char *const CaptureFolder = "/tmp/velloran-cups/jobs";

// The test queue lives on a scheduler of its own (scripts/services/cups.sh), reached through its
// socket; set before anything in this program talks to CUPS, the print dialog plugin included.
const bool CupsServerSet = qputenv("CUPS_SERVER", "/tmp/velloran-cups/cups.sock");

bool QueueReady()
{
    QProcess p;
    // Ready means lpstat exits 0 within 10 s and its output for the queue contains "enabled".
    p.start(QStringLiteral("lpstat"), {QStringLiteral("-p"), TestQueueName()});
    return p.waitForFinished(10000) && p.exitCode() == 0 &&
           QString::fromUtf8(p.readAllStandardOutput()).contains(QLatin1String("enabled"));
}
// The backends in place are those of this source tree.
bool BackendsInstalled()
{
    // Compares the files byte for byte; a file that cannot be opened on either side counts as
    // different, so a missing backend also triggers setup.
    const auto same = [](const QString &source, const QString &installed) {
        QFile a(source), b(installed);
        return a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly) && a.readAll() == b.readAll();
    };
    return same(QStringLiteral(VELLORAN_TESTS_DIR "/support/cups/capture-backend"),
                QStringLiteral("/usr/lib/cups/backend/velloran-capture")) &&
           same(QStringLiteral(VELLORAN_TESTS_DIR "/support/cups/failing-backend"),
                QStringLiteral("/usr/lib/cups/backend/velloran-fail")) &&
           same(QStringLiteral(VELLORAN_TESTS_DIR "/support/cups/waiting-backend"),
                QStringLiteral("/usr/lib/cups/backend/velloran-wait"));
}
} // namespace

QString TestQueueName()
{
    return QStringLiteral("velloran-test");
}

bool EnsureTestQueue(QString *error)
{
    // The script runs only when something is missing, including a backend that differs from the
    // one in the source tree.
    if (QueueReady() && QFile::exists(QLatin1String(CaptureFolder)) && BackendsInstalled())
        return true;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("bash"),
            {QStringLiteral(VELLORAN_SOURCE_DIR "/scripts/services/cups.sh"), QStringLiteral("start")});
    // Success needs the script to exit 0 within 60 s and the queue to be ready afterwards; on
    // failure the script's merged output goes into error when one is given.
    const bool ok = p.waitForFinished(60000) && p.exitCode() == 0 && QueueReady();
    if (!ok && error)
        *error = QString::fromLocal8Bit(p.readAll());
    return ok;
}

namespace
{
// The document a capturing backend stored in folder for the job of that title, once it is whole.
QString WaitForJobIn(const QString &folder, const QString &title, int timeoutMs)
{
    const QDir dir(folder);
    QDeadlineTimer deadline(timeoutMs);
    // A do-while, so at least one scan happens even with a zero or already expired timeout; scans
    // repeat every 100 ms.
    do {
        for (const QString &name : dir.entryList({QStringLiteral("job-*.title")}, QDir::Files)) {
            QFile f(dir.filePath(name));
            // A title file matches only if its whole content equals title, and it counts only once
            // the .doc with the same stem exists: job-12.title leads to job-12.doc.
            if (!f.open(QIODevice::ReadOnly) || QString::fromUtf8(f.readAll()) != title)
                continue;
            const QString doc = dir.filePath(name.chopped(int(qstrlen(".title"))) + QStringLiteral(".doc"));
            if (QFile::exists(doc))
                return doc;
        }
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    // An empty string means no matching job arrived in time.
    return QString();
}
} // namespace

QString WaitForCapturedJob(const QString &title, int timeoutMs)
{
    return WaitForJobIn(QString::fromLatin1(CaptureFolder), title, timeoutMs);
}

QString CapturedJobOptions(const QString &document)
{
    // The options file shares the document's stem; this gives an empty string when the file cannot
    // be read.
    QFile f(document.chopped(int(qstrlen(".doc"))) + QStringLiteral(".options"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void RemoveCapturedJob(const QString &document)
{
    // An empty path, as a timed-out wait returns, removes nothing.
    if (document.isEmpty())
        return;
    const QString stem = document.chopped(int(qstrlen(".doc")));
    QFile::remove(document);
    QFile::remove(stem + QStringLiteral(".title"));
    QFile::remove(stem + QStringLiteral(".options"));
}

namespace
{
bool RunTool(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    // True only for a normal exit with code 0 within 30 s; the merged output is discarded.
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}
} // namespace

TScratchQueue::TScratchQueue(TDevice device)
    : FName(QStringLiteral("velloran-t-") + QUuid::createUuid().toString(QUuid::Id128).left(12))
{
    // Without the shared scheduler no queue is created and FReady is not assigned here.
    if (!EnsureTestQueue())
        return;
    // TDevice::Capture stores jobs in the capture folder; any other device value uses the failing
    // backend.
    const QString uri =
        device == TDevice::Capture ? QStringLiteral("velloran-capture:/") : QStringLiteral("velloran-fail:/");
    // A failing job is aborted, so that the queue itself stays ready.
    FReady = RunTool(QStringLiteral("lpadmin"),
                     {QStringLiteral("-p"), FName, QStringLiteral("-E"), QStringLiteral("-v"), uri,
                      QStringLiteral("-m"), QStringLiteral("raw"), QStringLiteral("-o"),
                      QStringLiteral("printer-error-policy=abort-job")});
}

TScratchQueue::~TScratchQueue()
{
    // Deletes the queue even if creating it failed; the result is ignored.
    RunTool(QStringLiteral("lpadmin"), {QStringLiteral("-x"), FName});
}

bool TScratchQueue::Run(const QString &command, const QStringList &arguments)
{
    // The queue name goes last, so Run("cupsenable", {}) runs cupsenable with the scratch queue's
    // name.
    return RunTool(command, QStringList(arguments) << FName);
}

bool TScratchQueue::Admin(const QStringList &options)
{
    // Options follow -p and the name: Admin({"-o", "x=y"}) runs lpadmin -p name -o x=y.
    return RunTool(QStringLiteral("lpadmin"), QStringList{QStringLiteral("-p"), FName} << options);
}

// ---- TPrivateScheduler ------------------------------------------------------------------------

namespace
{
bool AsRoot()
{
    return ::geteuid() == 0;
}
} // namespace

// The constructor only builds the folder layout and both config files; nothing runs until Start.
TPrivateScheduler::TPrivateScheduler() : FDir(QDir::tempPath() + QStringLiteral("/velloran-sched-XXXXXX"))
{
    const QDir dir(FDir.path());
    for (const char *sub : {"etc/ppd", "spool/tmp", "cache", "run/certs", "log", "jobs"})
        dir.mkpath(QLatin1String(sub));
    // The backends' and filters' own temp files, as cups.sh makes it.
    ::chmod(QFile::encodeName(dir.filePath(QStringLiteral("spool/tmp"))).constData(), 01777);
    QFile conf(dir.filePath(QStringLiteral("etc/cupsd.conf")));
    if (conf.open(QIODevice::WriteOnly))
        conf.write(QStringLiteral("Listen %1\n"
                                  "Browsing No\n"
                                  "LogLevel warn\n"
                                  "DefaultAuthType None\n"
                                  "WebInterface No\n"
                                  // A printer that jams is tried again soon.
                                  "JobRetryInterval 1\n"
                                  "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                  "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n"
                                  "  </Limit>\n</Policy>\n")
                       .arg(Socket())
                       .toUtf8());
    QFile files(dir.filePath(QStringLiteral("etc/cups-files.conf")));
    if (files.open(QIODevice::WriteOnly))
        files.write(QStringLiteral("ServerRoot %1/etc\n"
                                   "RequestRoot %1/spool\n"
                                   "TempDir %1/spool/tmp\n"
                                   "CacheDir %1/cache\n"
                                   "StateDir %1/run\n"
                                   "AccessLog %1/log/access_log\n"
                                   "ErrorLog %1/log/error_log\n"
                                   "PageLog %1/log/page_log\n")
                        .arg(FDir.path())
                        .toUtf8());
    FDaemon.setProcessChannelMode(QProcess::MergedChannels);
    // Whatever becomes of the test program, its scheduler does not outlive it.
    FDaemon.setChildProcessModifier([] {
        ::setsid();
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    });
}

TPrivateScheduler::~TPrivateScheduler()
{
    Stop();
}

bool TPrivateScheduler::Answers() const
{
    QString output;
    // Asks lpstat -r through this scheduler's socket; only exit code 0 together with "is running"
    // in the output counts.
    return Run(QStringLiteral("lpstat"), {QStringLiteral("-r")}, &output) &&
           output.contains(QLatin1String("is running"));
}

bool TPrivateScheduler::Start(QString *error)
{
    if (!FDir.isValid()) {
        if (error)
            *error = QStringLiteral("no folder for the scheduler");
        return false;
    }
    // -f keeps cupsd in the foreground so FDaemon can track it; -c and -s name the two config
    // files written by the constructor.
    QStringList arguments{QStringLiteral("-f"), QStringLiteral("-c"),
                          FDir.filePath(QStringLiteral("etc/cupsd.conf")), QStringLiteral("-s"),
                          FDir.filePath(QStringLiteral("etc/cups-files.conf"))};
    QString program = QStringLiteral("cupsd");
    // When not root this runs sudo -n cupsd ..., and -n makes sudo fail instead of waiting for a
    // password.
    if (!AsRoot()) {
        // As cups.sh does: the scheduler runs its backends as root.
        arguments.prepend(program);
        arguments.prepend(QStringLiteral("-n"));
        program = QStringLiteral("sudo");
    }
    // A leftover socket file is removed first, so Answers cannot succeed against it.
    QFile::remove(Socket());
    FDaemon.start(program, arguments);
    if (!FDaemon.waitForStarted(30000)) {
        if (error)
            *error = FDaemon.errorString();
        return false;
    }
    QDeadlineTimer deadline(60000);
    // Polls every 100 ms for up to 60 s; if cupsd exits or time runs out, error gets the daemon's
    // output plus its error log, and the daemon is stopped.
    while (!Answers()) {
        if (FDaemon.state() == QProcess::NotRunning || deadline.hasExpired()) {
            if (error) {
                QFile log(FDir.filePath(QStringLiteral("log/error_log")));
                log.open(QIODevice::ReadOnly);
                *error = QString::fromLocal8Bit(FDaemon.readAll() + log.readAll());
            }
            Stop();
            return false;
        }
        QThread::msleep(100);
    }
    return true;
}

void TPrivateScheduler::Stop()
{
    // Does nothing when no daemon runs, so both Start's failure path and the destructor may call
    // it.
    if (FDaemon.state() == QProcess::NotRunning)
        return;
    // Sends SIGTERM and waits up to 30 s, then kills the daemon and waits up to 10 s more.
    FDaemon.terminate();
    if (!FDaemon.waitForFinished(30000)) {
        FDaemon.kill();
        FDaemon.waitForFinished(10000);
    }
}

bool TPrivateScheduler::Run(const QString &program, const QStringList &arguments, QString *output) const
{
    QProcess p;
    // Each tool gets the system environment with CUPS_SERVER set to this scheduler's socket, which
    // overrides the value set for the whole program.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CUPS_SERVER"), Socket());
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    const bool ok = p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (output)
        *output = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    return ok;
}

bool TPrivateScheduler::AddQueue(const QString &name, const QStringList &options)
{
    // Each queue made here is enabled, uses the raw model and the waiting backend with the job
    // folder as its URI; the given options are appended last.
    return Run(QStringLiteral("lpadmin"),
               QStringList{QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                           QStringLiteral("velloran-wait:") + JobFolder(), QStringLiteral("-m"),
                           QStringLiteral("raw")}
                   << options);
}

void TPrivateScheduler::SetReleased(bool released)
{
    const QString file = QDir(JobFolder()).filePath(QStringLiteral("release"));
    // The marker file is created empty or deleted, and a failure of either is ignored.
    released ? (void)QFile(file).open(QIODevice::WriteOnly) : (void)QFile::remove(file);
}

void TPrivateScheduler::SetJammed(bool jammed)
{
    const QString file = QDir(JobFolder()).filePath(QStringLiteral("jam"));
    jammed ? (void)QFile(file).open(QIODevice::WriteOnly) : (void)QFile::remove(file);
}

QString TPrivateScheduler::WaitForJob(const QString &title, int timeoutMs) const
{
    return WaitForJobIn(JobFolder(), title, timeoutMs);
}
