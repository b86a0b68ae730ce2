/*
 * Points the program folder at a temporary folder for the lifetime of one test, optionally starts
 * the log unit writing below it, and undoes both afterwards. The constructor saves LogLevel before
 * anything else so the destructor can put it back after silencing the shutdown. The read helpers
 * parse the log files the log unit left in log/.
 */
#include "support/startup_programfolder.h"

#include "base/u_logfile.h"
#include "platform/clock.h"
#include "platform/program_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TTempProgramFolder::TTempProgramFolder(bool startLog) : FSavedLevel(LogLevel)
{
    SetProgramFolderForTest(FDir.path());
    if (startLog)
        LogFileStartup();
}

TTempProgramFolder::~TTempProgramFolder()
{
    LogLevel = -1000; // no "Stop" line from the tidy-up
    // The log is shut down while the program folder still points into the temporary one.
    LogFileShutdown();
    LogLevel = FSavedLevel;
    SetProgramFolderForTest(QString());
}

QString TTempProgramFolder::Path() const
{
    return FDir.path() + u'/';
}

void TTempProgramFolder::WriteFile(const QString &relativePath, const QByteArray &content) const
{
    const QString path = Path() + relativePath;
    // Folders and the file are made as needed; a file that cannot be opened is silently left
    // unwritten.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
}

QByteArray TTempProgramFolder::ReadFile(const QString &relativePath) const
{
    QFile file(Path() + relativePath);
    // A missing file reads as empty, like an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList TTempProgramFolder::LogLines() const
{
    QStringList lines;
    QDir logDir(Path() + QStringLiteral("log"));
    // Files are taken in name order, so lines of different files follow that order.
    for (const QString &name : logDir.entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name)) {
        const QString content = QString::fromUtf8(ReadFile(QStringLiteral("log/") + name));
        // Only CR LF ends a line; a lone LF stays inside the line.
        for (const QString &line : content.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            lines << line;
    }
    return lines;
}

QStringList TTempProgramFolder::LogTexts() const
{
    QStringList texts;
    for (const QString &line : LogLines()) {
        // Everything after the first ": " is kept: "A: B: C" gives "B: C", and a line without ": "
        // is kept whole.
        const int at = line.indexOf(QStringLiteral(": "));
        texts << (at < 0 ? line : line.mid(at + 2));
    }
    return texts;
}
