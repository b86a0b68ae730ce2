#include "base/u_logfile.h"

int LogLevel = 10;
QString ComputerName;
QString LogFolder;
QString LinePrefix;

void WriteLog(const QString &, int) {}
