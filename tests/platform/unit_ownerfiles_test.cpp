// A file written in place because its folder takes no new file beside it: the new content stands
// in the same file once it fits, and a disk too full for it leaves the old content byte for byte.
// Run on a small tmpfs, where the room is reserved ahead, and on an ext2 image on it, which
// cannot reserve. The folder is made immutable, which turns away root as well; where that, the
// namespace or the loop device is not to be had, the run is skipped.
#include "platform/owner_files.h"

#include "support/helper_process.h"
#include "support/small_disk.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iostream>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Both sizes stay within one page or block where the case says it fits; 10000 bytes need more
// than a full disk has.
const struct TInPlaceCase {
    const char *Name;
    int OldSize;
    int NewSize;
    bool Full;
    int Errnum; // 0: written
} InPlaceCases[] = {
    {"waechst-voll", 100, 10000, true, ENOSPC},
    {"waechst-im-eigenen-block-voll", 100, 1000, true, 0},
    {"schrumpft-voll", 3000, 40, true, 0},
    {"waechst-mit-platz", 100, 10000, false, 0},
    {"wird-leer", 500, 0, false, 0},
};

// Line after line, so that a shifted or half written content shows.
QByteArray Content(char tag, int size)
{
    QByteArray text;
    for (int line = 0; text.size() < size; ++line)
        text += tag + QByteArray::number(line) + "\r\n";
    return text.left(size);
}

void Report(const char *what, const QString &value)
{
    std::cout << what << ':' << ReportLine(value).toStdString() << std::endl;
}

bool MakeImmutable(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    const bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                    (flags |= FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
    ::close(fd);
    return ok;
}

// The disk the cases run on: the tmpfs itself, or an ext2 image on it mounted through a loop
// device. Empty when it cannot be had.
QString PrepareDisk(const QString &mountPoint, const QString &kind)
{
    if (kind == QLatin1String("tmpfs"))
        return mountPoint;
    const QString image = mountPoint + QStringLiteral("/ext2.img");
    const QString disk = mountPoint + QStringLiteral("/ext2");
    QFile file(image);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(512 * 1024) || !QDir().mkpath(disk))
        return {};
    file.close();
    QProcess mkfs;
    mkfs.start(QStringLiteral("mkfs.ext2"), {QStringLiteral("-q"), QStringLiteral("-F"), image});
    if (!mkfs.waitForFinished(60000) || mkfs.exitStatus() != QProcess::NormalExit || mkfs.exitCode() != 0)
        return {};
    QProcess mount;
    mount.start(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("loop"), image, disk});
    if (!mount.waitForFinished(60000) || mount.exitStatus() != QProcess::NormalExit || mount.exitCode() != 0)
        return {};
    return disk;
}

int InPlace(const QStringList &args)
{
    if (args.size() != 2)
        return 64;
    const QString disk = PrepareDisk(args[0], args[1]);
    if (disk.isEmpty()) {
        Report("SKIP", QStringLiteral("no ") + args[1] + QStringLiteral(" disk to be had"));
        return 0;
    }
    const QString folder = disk + QStringLiteral("/config");
    if (!QDir().mkpath(folder))
        return 65;
    const auto pathOf = [&folder](const TInPlaceCase &c) {
        return folder + u'/' + QLatin1String(c.Name) + QStringLiteral(".ini");
    };
    for (const TInPlaceCase &c : InPlaceCases) {
        QFile file(pathOf(c));
        if (!file.open(QIODevice::WriteOnly) || file.write(Content('a', c.OldSize)) != c.OldSize)
            return 66;
        file.close();
        if (::chmod(QFile::encodeName(pathOf(c)).constData(), 0640) != 0)
            return 67;
    }
    // Root passes over a folder's mode, not over its immutable flag.
    const QByteArray probe = QFile::encodeName(folder + QStringLiteral("/probe"));
    if (!MakeImmutable(folder) ||
        ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600) >= 0) {
        Report("SKIP", QStringLiteral("a folder that turns new files away cannot be made here"));
        return 0;
    }
    for (const TInPlaceCase &c : InPlaceCases) {
        const QString path = pathOf(c);
        const QByteArray name = QFile::encodeName(path);
        if (c.Full && !FillDisk(disk))
            return 68;
        struct stat before = {};
        struct stat after = {};
        ::stat(name.constData(), &before);
        int errnum = 0;
        const bool written = ReplaceFileContent(path, Content('b', c.NewSize), &errnum);
        ::stat(name.constData(), &after);
        QFile file(path);
        const QByteArray now = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("?");
        const char *content = now == Content('a', c.OldSize)   ? "alt"
                              : now == Content('b', c.NewSize) ? "neu"
                                                               : "anders";
        Report("CASE", QStringLiteral("%1|%2|%3|%4|%5|%6")
                           .arg(QLatin1String(c.Name))
                           .arg(int(written))
                           .arg(errnum)
                           .arg(QLatin1String(content))
                           .arg(int(after.st_ino == before.st_ino))
                           .arg(after.st_mode & 07777, 0, 8));
        QFile::remove(disk + QStringLiteral("/.fuellung"));
    }
    return 0;
}
const THelperRegistration kInPlace("inplace", InPlace);

TEST(OwnerFiles, AFileWrittenInPlaceLosesNothingToAFullDisk)
{
    QStringList skipped;
    for (const char *kind : {"tmpfs", "ext2"}) {
        SCOPED_TRACE(kind);
        const TSmallDiskRun run = RunOnSmallDisk(QStringLiteral("inplace"), 1024, {QLatin1String(kind)});
        if (run.Skipped) {
            skipped << run.Why;
            continue;
        }
        ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
        const QStringList why = run.Output.filter(QRegularExpression("^SKIP:"));
        if (!why.isEmpty()) {
            skipped << why;
            continue;
        }
        QStringList reported;
        for (const QString &line : run.Output)
            if (line.startsWith(QLatin1String("CASE:")))
                reported << line.mid(5);
        QStringList expected;
        for (const TInPlaceCase &c : InPlaceCases)
            expected << QStringLiteral("%1|%2|%3|%4|1|640")
                            .arg(QLatin1String(c.Name))
                            .arg(int(c.Errnum == 0))
                            .arg(c.Errnum)
                            .arg(QLatin1String(c.Errnum == 0 ? "neu" : "alt"));
        EXPECT_EQ(reported.join(u'\n').toStdString(), expected.join(u'\n').toStdString())
            << run.Errors.toStdString();
    }
    // Either disk alone shows the fault; only when neither could be had is there nothing to see.
    if (skipped.size() == 2)
        GTEST_SKIP() << skipped.join(QStringLiteral("; ")).toStdString();
    if (!skipped.isEmpty())
        std::cout << "not run: " << skipped.join(QStringLiteral("; ")).toStdString() << std::endl;
}
} // namespace
