#pragma once
// A small disk of a test's own: the test program started again as one of its helpers, in a mount
// namespace of its own with a fresh tmpfs of the given size at a temporary mount point. Only that
// helper sees the tmpfs, so it may fill it up or make it read-only, as root too, without touching
// anything else of the machine. Where the system allows no such namespace the run is skipped.
#include <QString>
#include <QStringList>

struct TSmallDiskRun {
    bool Skipped = false;
    QString Why;        // skipped: the system's words
    QString MountPoint; // where the helper saw the tmpfs
    int ExitCode = -1;
    QStringList Output; // the helper's standard output, one line each
    QString Errors;     // its standard error
};

// Runs the registered helper with the mount point as its first argument, then args, and waits
// (generously) for it to end.
TSmallDiskRun RunOnSmallDisk(const QString &helper, int kilobytes, const QStringList &args = {});

// For the helper: fills the disk that holds folder until it takes not one byte more.
bool FillDisk(const QString &folder);
// For the helper: makes the tmpfs at mountPoint read-only.
bool MakeReadOnly(const QString &mountPoint);

// A text on one line of a helper's report: CR and LF written as \r and \n.
QString ReportLine(QString text);
