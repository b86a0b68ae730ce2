#pragma once
// The monthly log file: <program folder>/log/<yyyymm>.log, one line per WriteLog call.
#include <QDateTime>
#include <QString>

extern int LogLevel;         // threshold: lines with a level above it are not written
extern QString ComputerName; // set by LogFileStartup; empty when the system cannot tell it
extern QString LogFolder;    // <program folder>/log/
extern QString LinePrefix;   // " <program file name> #<computer name>: "

// Appends one line when level <= LogLevel. Never throws, never shows anything.
void WriteLog(const QString &text, int level);

// The path of the log file for the current month.
QString LogFileName();
// The path of the log file for the month of the given moment.
QString LogFileName(const QDateTime &moment);
// The computer's name, or empty.
QString GetComputerNameStr();
// The version of the running program.
QString GetOwnFileVersion();

// Start of the log unit, first of all units: names the folder and writes the "Startup:" line.
// Also routes Qt's own messages into the log.
void LogFileStartup();
// End of the log unit, last of all units: writes "Stop" and clears the names.
void LogFileShutdown();
