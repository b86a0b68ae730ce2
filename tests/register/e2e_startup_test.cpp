#include "base/u_logfile.h"
#include "support/startup_programfolder.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace
{
void CopyFolder(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    QDir().mkpath(to);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + "/" + QDir(from).relativeFilePath(source);
        if (it.fileInfo().isDir())
            QDir().mkpath(target);
        else
            QFile::copy(source, target);
    }
}

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

TEST(StartupE2E, CopiedProgramLogsItsRunFromStartupToStop)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/Programm";
    CopyFolder(VELLORAN_DIST_DIR, folder);
    const QString program = folder + "/velloran";
    ASSERT_TRUE(QFileInfo(program).isExecutable());

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
    process.start(program, {});
    ASSERT_TRUE(process.waitForStarted(10000));

    // The month of the run: look for the file rather than guess it at a month's turn.
    QString logFile;
    for (int i = 0; i < 200 && logFile.isEmpty(); ++i) {
        const QStringList logs = QDir(folder + "/log").entryList({"*.log"}, QDir::Files);
        if (!logs.isEmpty())
            logFile = folder + "/log/" + logs.first();
        else
            QThread::msleep(50);
    }
    ASSERT_FALSE(logFile.isEmpty());
    // Let the main window come up: its data module has connected once the subject list is open.
    for (int i = 0; i < 600 && !ReadAll(logFile).contains("open Bezeichnung"); ++i)
        QThread::msleep(50);
    QThread::msleep(200);
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(15000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);

    const QByteArray content = ReadAll(logFile);
    const QString name = QFileInfo(logFile).completeBaseName();
    const QRegularExpression first(
        "^(\\d\\d)\\.(\\d\\d)\\.(\\d{4}) \\d\\d:\\d\\d:\\d\\d\\.\\d{3}  velloran #" +
        QRegularExpression::escape(GetComputerNameStr()) +
        ": Startup:" + QRegularExpression::escape(program) +
        "  Version:" + QRegularExpression::escape(VELLORAN_VERSION) + "\r\n");
    const auto match = first.match(QString::fromUtf8(content));
    ASSERT_TRUE(match.hasMatch()) << content.constData();
    EXPECT_EQ(match.captured(3) + match.captured(2), name);
    EXPECT_TRUE(content.endsWith(": Stop\r\n")) << content.constData();
    EXPECT_EQ(content.count("Startup:"), 1);
}
