#include "base/u_logfile.h"

#include "platform/clock.h"
#include "platform/owner_files.h"
#include "platform/program_path.h"

#include <QFile>
#include <QLocale>
#include <QMutex>

int LogLevel = 10;
QString ComputerName;
QString LogFolder;
QString LinePrefix;

namespace
{
QtMessageHandler PreviousHandler = nullptr;
bool HandlerInstalled = false;

QMutex &LogMutex()
{
    static QMutex mutex;
    return mutex;
}

// Qt's warnings are worth keeping at the default threshold; its chatter is not.
int LevelOfQtMessage(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return 200;
    case QtInfoMsg:
        return 60;
    case QtWarningMsg:
    case QtCriticalMsg:
    case QtFatalMsg:
        break;
    }
    return 10;
}

void QtMessageToLog(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    WriteLog(QStringLiteral("Qt: ") + message, LevelOfQtMessage(type));
}
} // namespace

QString LogFileName(const QDateTime &moment)
{
    return LogFolder + QLocale::c().toString(moment, QStringLiteral("yyyyMM")) + QStringLiteral(".log");
}

QString LogFileName()
{
    return LogFileName(Now());
}

void WriteLog(const QString &text, int level)
{
    if (level > LogLevel)
        return;
    try {
        if (LogFolder.isEmpty())
            return; // the unit has not started: there is no place to write to
        QMutexLocker lock(&LogMutex());
        // One reading of the clock for both the file and the stamp, so that a line written at
        // the turn of a month never lands in the previous month's file.
        const QDateTime now = Now();
        const QString fileName = LogFileName(now);
        // The log holds names and addresses: a new file and a new log folder are the owner's
        // only. A file that exists is appended to with the mode it has.
        if (!QFile::exists(fileName))
            MakeOwnerOnlyPath(LogFolder);
        QFile file(fileName);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append, OwnerOnlyFile))
            return;
        const QString line = QLocale::c().toString(now, QStringLiteral("dd.MM.yyyy HH:mm:ss.zzz ")) +
                             LinePrefix + text + QStringLiteral("\r\n");
        // One write call, so that programs sharing the file do not interleave within a line.
        file.write(line.toUtf8());
        file.close();
    } catch (...) {
        // The log must never disturb the caller.
    }
}

QString GetComputerNameStr()
{
    return ThisComputerName();
}

QString GetOwnFileVersion()
{
    return QStringLiteral(VELLORAN_VERSION);
}

void LogFileStartup()
{
    ComputerName = GetComputerNameStr();
    LogFolder = ProgramFileFolder() + QStringLiteral("log/");
    LinePrefix =
        QStringLiteral(" ") + ProgramFileName() + QStringLiteral(" #") + ComputerName + QStringLiteral(": ");
    if (!HandlerInstalled) {
        PreviousHandler = qInstallMessageHandler(QtMessageToLog);
        HandlerInstalled = true;
    }
    WriteLog(QStringLiteral("Startup:") + ProgramFilePath() + QStringLiteral("  Version:") +
                 GetOwnFileVersion(),
             1);
}

void LogFileShutdown()
{
    // Qt's messages go back to where they went before, so nothing follows "Stop" in the log.
    if (HandlerInstalled) {
        qInstallMessageHandler(PreviousHandler);
        PreviousHandler = nullptr;
        HandlerInstalled = false;
    }
    WriteLog(QStringLiteral("Stop"), 1);
    ComputerName.clear();
    LogFolder.clear();
    LinePrefix.clear();
}
