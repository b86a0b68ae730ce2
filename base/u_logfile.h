#pragma once
// The monthly log file: <program folder>/log/<yyyymm>.log, one line per WriteLog call.
#include <QString>

extern int LogLevel;
extern QString ComputerName;
extern QString LogFolder;
extern QString LinePrefix;

// Appends one line when level <= LogLevel. Never throws, never shows anything.
void WriteLog(const QString &text, int level);
