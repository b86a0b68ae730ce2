/*
 * Tests of the monthly log. WriteLog appends lines to a file named after the year and month in the
 * program folder's log subfolder, and each line starts with a time stamp, the program name and the
 * computer name. A line is written only when its level is at most LogLevel. Startup writes a first
 * line with the program path and version, and LogFileShutdown writes a Stop line and clears
 * LogFolder and LinePrefix. TClockOverride or SetClock replaces the clock, so file names and
 * stamps are fixed.
 */
#include "base/u_logfile.h"

#include "platform/clock.h"
#include "platform/program_path.h"
#include "support/startup_programfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace
{
// A fixed instant with milliseconds, which gives both the stamp format and the month file name.
const QDateTime April10(QDate(2026, 4, 10), QTime(20, 11, 5, 123));
}

TEST(LogFile, FirstLineStopAndTheLineFormat)
{
    TClockOverride clock(April10);
    TTempProgramFolder folder;
    // A message containing CRLF is written unsplit, and an empty message still gets a line with
    // its prefix.
    WriteLog(QStringLiteral("zwei\r\nZeilen"), 1);
    WriteLog(QString(), 1);
    LogFileShutdown();

    // The file name takes the year and month from the overridden clock.
    const QByteArray content = folder.ReadFile(QStringLiteral("log/202604.log"));
    // The prefix is the stamp in day.month.year hours:minutes:seconds.milliseconds form, two
    // spaces, the program file name, " #", the computer name and ": ".
    const QByteArray prefix = "10.04.2026 20:11:05.123  " + ProgramFileName().toUtf8() + " #" +
                              GetComputerNameStr().toUtf8() + ": ";
    EXPECT_FALSE(GetComputerNameStr().isEmpty());
    const QByteArray expected = prefix + "Startup:" + ProgramFilePath().toUtf8() +
                                "  Version:" + VELLORAN_VERSION + "\r\n" + prefix + "zwei\r\nZeilen\r\n" +
                                prefix + "\r\n" + prefix + "Stop\r\n";
    EXPECT_EQ(content, expected);
    // Shutdown empties both globals.
    EXPECT_TRUE(LogFolder.isEmpty());
    EXPECT_TRUE(LinePrefix.isEmpty());
}

TEST(LogFile, LevelsDecideWhatIsWritten)
{
    TTempProgramFolder folder(false);
    LogLevel = 10;
    LogFileStartup(); // written whatever the level, as the level is not read yet
    // The log folder is removed after startup, so the checks below can see whether a write creates
    // it again.
    QDir(folder.Path() + QStringLiteral("log")).removeRecursively();

    WriteLog(QStringLiteral("zu hoch"), 11);
    // Level 11 is above LogLevel 10, so nothing is written and no folder is made.
    EXPECT_FALSE(QFileInfo::exists(folder.Path() + QStringLiteral("log")));

    WriteLog(QStringLiteral("gleich"), 10); // the folder is made again when missing
    LogLevel = 0;
    // At LogLevel 0, level 1 is too high but level -1 still passes.
    WriteLog(QStringLiteral("Stufe 1 bei 0"), 1);
    WriteLog(QStringLiteral("Stufe -1 bei 0"), -1);
    LogFileShutdown(); // no "Stop" below level 1
    // The startup line went away with the removed folder, so only the two passing messages remain.
    EXPECT_EQ(folder.LogTexts(), QStringList({QStringLiteral("gleich"), QStringLiteral("Stufe -1 bei 0")}));
}

TEST(LogFile, ALineAtTheTurnOfTheMonthStaysWithItsStamp)
{
    TTempProgramFolder folder;
    // The clock moves on between any two readings.
    QDateTime next(QDate(2026, 3, 31), QTime(23, 59, 59, 999));
    // Each clock reading returns one millisecond later, starting one millisecond before midnight
    // at the end of a month, so the four lines straddle the turn of the month.
    SetClock([&next] {
        const QDateTime now = next;
        next = next.addMSecs(1);
        return now;
    });
    for (int i = 0; i < 4; ++i)
        WriteLog(QStringLiteral("Zeile"), 1);
    ResetClock();

    for (const QString &name : QDir(folder.Path() + QStringLiteral("log")).entryList(QDir::Files)) {
        const QString month = name.left(6);
        const QString content = QString::fromUtf8(folder.ReadFile(QStringLiteral("log/") + name));
        for (const QString &line : content.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            if (line.endsWith(QStringLiteral("Zeile"))) {
                // mid(6,4) is the year and mid(3,2) the month in the stamp, and together they must
                // equal the first six characters of the file name. Each line must therefore land
                // in the file of the month printed on it.
                EXPECT_EQ(line.mid(6, 4) + line.mid(3, 2), month) << line.toStdString();
            }
        }
    }
    // The lines after midnight reached the new month's file.
    EXPECT_TRUE(QFileInfo::exists(folder.Path() + QStringLiteral("log/202604.log")));
}

TEST(LogFile, AnUnwritableFileLosesTheLineOnly)
{
    TClockOverride clock(April10);
    TTempProgramFolder folder;
    const QString file = folder.Path() + QStringLiteral("log/202604.log");
    QFile::remove(file);
    // A folder at the file's path makes the append fail.
    QDir().mkpath(file); // something that cannot be opened for appending
    WriteLog(QStringLiteral("verloren"), 1);
    QDir(file).removeRecursively();
    WriteLog(QStringLiteral("wieder da"), 1);
    // The failed line is lost and not retried, while the next write, made after the folder is
    // removed, succeeds.
    EXPECT_EQ(folder.LogTexts(), QStringList({QStringLiteral("wieder da")}));
}

TEST(LogFile, QtWarningsGoToTheLog)
{
    TTempProgramFolder folder;
    qWarning("Achtung %d", 42);
    EXPECT_EQ(folder.LogTexts().last(), QStringLiteral("Qt: Achtung 42"));
}

// The log holds names and addresses of the register.
TEST(LogFile, ANewFileAndFolderAreTheOwnersOnlyAnOldFileKeepsItsMode)
{
    const auto mode = [](const QString &path) {
        // Returns the permission bits, or 07777 when stat fails, so a missing path cannot match
        // any expected mode.
        struct stat st = {};
        return stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 07777;
    };
    // A umask of 0 lets the created modes come only from the code under test; the old mask is
    // restored at the end.
    const mode_t umaskBefore = umask(0);
    TClockOverride clock(April10);
    TTempProgramFolder folder;
    const QString logFolder = folder.Path() + QStringLiteral("log");
    // A new folder gets 0700 and a new file 0600.
    EXPECT_EQ(mode(logFolder), 0700u);
    EXPECT_EQ(mode(logFolder + QStringLiteral("/202604.log")), 0600u);

    clock.Set(QDateTime(QDate(2026, 5, 1), QTime(8, 0)));
    const QString may = logFolder + QStringLiteral("/202605.log");
    folder.WriteFile(QStringLiteral("log/202605.log"), QByteArray());
    // An existing file set to 0640 keeps that mode after a line is appended.
    ASSERT_EQ(chmod(QFile::encodeName(may).constData(), 0640), 0);
    WriteLog(QStringLiteral("Mai"), 1);
    EXPECT_EQ(mode(may), 0640u);
    EXPECT_TRUE(folder.ReadFile(QStringLiteral("log/202605.log")).endsWith(": Mai\r\n"));
    umask(umaskBefore);
}
