#include "support/print_cups.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QUuid>

namespace
{
const char *const CaptureFolder = "/tmp/velloran-cups/jobs";

// The test queue lives on a scheduler of its own (scripts/services/cups.sh), reached through its
// socket; set before anything in this program talks to CUPS, the print dialog plugin included.
const bool CupsServerSet = qputenv("CUPS_SERVER", "/tmp/velloran-cups/cups.sock");

bool QueueReady()
{
    QProcess p;
    p.start(QStringLiteral("lpstat"), {QStringLiteral("-p"), TestQueueName()});
    return p.waitForFinished(10000) && p.exitCode() == 0 &&
           QString::fromUtf8(p.readAllStandardOutput()).contains(QLatin1String("enabled"));
}
// The backends in place are those of this source tree.
bool BackendsInstalled()
{
    const auto same = [](const QString &source, const QString &installed) {
        QFile a(source), b(installed);
        return a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly) && a.readAll() == b.readAll();
    };
    return same(QStringLiteral(VELLORAN_TESTS_DIR "/support/cups/capture-backend"),
                QStringLiteral("/usr/lib/cups/backend/velloran-capture")) &&
           same(QStringLiteral(VELLORAN_TESTS_DIR "/support/cups/failing-backend"),
                QStringLiteral("/usr/lib/cups/backend/velloran-fail"));
}
} // namespace

QString TestQueueName()
{
    return QStringLiteral("velloran-test");
}

bool EnsureTestQueue(QString *error)
{
    if (QueueReady() && QFile::exists(QLatin1String(CaptureFolder)) && BackendsInstalled())
        return true;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("bash"),
            {QStringLiteral(VELLORAN_SOURCE_DIR "/scripts/services/cups.sh"), QStringLiteral("start")});
    const bool ok = p.waitForFinished(60000) && p.exitCode() == 0 && QueueReady();
    if (!ok && error)
        *error = QString::fromLocal8Bit(p.readAll());
    return ok;
}

QString WaitForCapturedJob(const QString &title, int timeoutMs)
{
    const QDir dir{QString::fromLatin1(CaptureFolder)};
    QDeadlineTimer deadline(timeoutMs);
    do {
        for (const QString &name : dir.entryList({QStringLiteral("job-*.title")}, QDir::Files)) {
            QFile f(dir.filePath(name));
            if (!f.open(QIODevice::ReadOnly) || QString::fromUtf8(f.readAll()) != title)
                continue;
            const QString doc = dir.filePath(name.chopped(int(qstrlen(".title"))) + QStringLiteral(".doc"));
            if (QFile::exists(doc))
                return doc;
        }
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    return QString();
}

QString CapturedJobOptions(const QString &document)
{
    QFile f(document.chopped(int(qstrlen(".doc"))) + QStringLiteral(".options"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void RemoveCapturedJob(const QString &document)
{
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
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}
} // namespace

TScratchQueue::TScratchQueue(TDevice device)
    : FName(QStringLiteral("velloran-t-") + QUuid::createUuid().toString(QUuid::Id128).left(12))
{
    if (!EnsureTestQueue())
        return;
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
    RunTool(QStringLiteral("lpadmin"), {QStringLiteral("-x"), FName});
}

bool TScratchQueue::Run(const QString &command)
{
    return RunTool(command, {FName});
}
