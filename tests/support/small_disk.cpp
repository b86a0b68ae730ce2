/*
 * Runs a helper in a mount namespace of its own on a tmpfs limited in size, and gives the helper
 * the tools it uses there. RunOnSmallDisk builds an unshare command whose shell mounts the tmpfs
 * on a temporary folder and then executes this program as the helper, with the mount point as its
 * first argument. Failing to get the namespace or the mount comes back as Skipped with the reason,
 * not as an error. FillDisk and MakeReadOnly act inside that namespace; ReportLine keeps a report
 * on one line.
 */
#include "support/small_disk.h"

#include "support/helper_process.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

TSmallDiskRun RunOnSmallDisk(const QString &helper, int kilobytes, const QStringList &args)
{
    TSmallDiskRun run;
    QTemporaryDir mountPoint;
    if (!mountPoint.isValid()) {
        run.Skipped = true;
        run.Why = QStringLiteral("no temporary folder for the mount point");
        return run;
    }
    run.MountPoint = mountPoint.path();
    QStringList unshare{QStringLiteral("--mount"), QStringLiteral("--propagation"),
                        QStringLiteral("private")};
    // Without root the namespace comes with a user namespace of its own, where this user may mount.
    if (geteuid() != 0)
        unshare << QStringLiteral("--map-root-user");
    // In the script "$0" is the mount point and "$@" the program path with the helper's arguments;
    // a failed mount exits with 77, which is read below as a skip.
    unshare
        << QStringLiteral("sh") << QStringLiteral("-c")
        << QStringLiteral("mount -t tmpfs -o size=%1k tmpfs \"$0\" || exit 77; exec \"$@\"").arg(kilobytes)
        << run.MountPoint << QCoreApplication::applicationFilePath()
        << HelperArguments(helper, QStringList{run.MountPoint} + args);
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(QStringLiteral("unshare"), unshare);
    if (!process.waitForStarted(10000)) {
        run.Skipped = true;
        run.Why = QStringLiteral("unshare cannot be started");
        return run;
    }
    // 300000 ms is the five minutes named in the message.
    if (!process.waitForFinished(300000)) {
        process.kill();
        process.waitForFinished(10000);
        run.Errors = QStringLiteral("the helper did not end within 5 minutes");
        return run;
    }
    run.Errors = QString::fromUtf8(process.readAllStandardError());
    // A crash gives -1, so it can never be taken for one of the skip codes.
    run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // Exit code 1 with standard error starting "unshare:" is unshare itself refusing the
    // namespace.
    if (run.ExitCode == 77 || (run.ExitCode == 1 && run.Errors.startsWith(QStringLiteral("unshare:")))) {
        run.Skipped = true;
        run.Why = QStringLiteral("no mount namespace with a tmpfs here: ") + run.Errors;
        return run;
    }
    run.Output = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    return run;
}

bool FillDisk(const QString &folder)
{
    const QByteArray name = QFile::encodeName(folder + QStringLiteral("/.fuellung"));
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    static const char block[65536] = {};
    // Smaller and smaller writes, down to one byte, so that no page is left half used.
    int error = 0;
    // Sizes run 65536, 32768, ... 1; each size is written until a write fails, then halved, and
    // halving 1 gives 0, which ends the loop.
    for (size_t size = sizeof block; size > 0; size /= 2) {
        for (;;) {
            const ssize_t n = ::write(fd, block, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                // A write of 0 bytes records 0, which makes the result false.
                error = n < 0 ? errno : 0;
                break;
            }
        }
    }
    ::close(fd);
    // Only the last failure counts, that of the one-byte writes: true when it said ENOSPC, false
    // for any other error or when the file could not be opened.
    return error == ENOSPC;
}

bool MakeReadOnly(const QString &mountPoint)
{
    // QProcess::execute returns the exit code, and a negative value when mount cannot start or
    // crashes, so those give false too.
    return QProcess::execute(QStringLiteral("mount"),
                             {QStringLiteral("-o"), QStringLiteral("remount,ro"), mountPoint}) == 0;
}

QString ReportLine(QString text)
{
    // A text "a\r\nb" becomes the one line a\r\nb, with backslash and letter in place of each
    // control character.
    return text.replace(u'\r', QStringLiteral("\\r")).replace(u'\n', QStringLiteral("\\n"));
}
