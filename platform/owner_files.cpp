#include "platform/owner_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Writes until all of data stands at offset (at the descriptor's position when offset is -1); false
// with errno set otherwise.
bool WriteAllAt(int fd, const char *data, qsizetype size, off_t offset)
{
    while (size > 0) {
        const ssize_t written =
            offset < 0 ? ::write(fd, data, size_t(size)) : ::pwrite(fd, data, size_t(size), offset);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = EIO;
            return false;
        }
        data += written;
        size -= written;
        if (offset >= 0)
            offset += written;
    }
    return true;
}
} // namespace

int ReadWholeFile(const QString &fileName, QByteArray &bytes)
{
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int error = 0;
    struct stat info = {};
    if (::fstat(fd, &info) != 0)
        error = errno;
    else if (S_ISDIR(info.st_mode))
        error = EISDIR;
    char buffer[65536];
    while (error == 0) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            error = errno;
        if (got <= 0)
            break;
        bytes.append(buffer, got);
    }
    ::close(fd);
    return error;
}

bool WriteAll(int fd, const QByteArray &content)
{
    return WriteAllAt(fd, content.constData(), content.size(), -1);
}

namespace
{
bool Fail(int error, int *errnum)
{
    if (errnum)
        *errnum = error;
    return false;
}

// Secures the room the new content needs before a byte of the old one is touched, so that a full
// disk refuses the write while the file still holds what it held. Gives how many bytes from the
// start are still to be written, or -1 with errno set; on failure the file is as it was.
qsizetype ReserveInPlace(int fd, const QByteArray &content, off_t oldSize)
{
    const qsizetype newSize = content.size();
    if (newSize == 0)
        return 0;
    // KEEP_SIZE: a refusal half way must not leave the file longer than it was.
    int result;
    do
        result = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(newSize));
    while (result != 0 && errno == EINTR);
    if (result == 0)
        return newSize;
    if (errno != EOPNOTSUPP && errno != ENOSYS)
        return -1;
    // A file system that cannot reserve: the part beyond the old end is written first, where it
    // harms nothing, and cut off again when it does not fit. Synced, since a network file system
    // may tell of a full disk only then.
    if (newSize <= oldSize)
        return newSize;
    if (!WriteAllAt(fd, content.constData() + oldSize, newSize - qsizetype(oldSize), oldSize) ||
        ::fdatasync(fd) != 0) {
        const int error = errno;
        // Should the cut fail as well, the first failure is still the one to tell.
        if (::ftruncate(fd, oldSize) != 0) {
        }
        errno = error;
        return -1;
    }
    return qsizetype(oldSize);
}

// For a file in a folder that takes no new files: the file itself keeps its inode, so its mode and
// owner stay anyway. It is not emptied on opening; only once the new content is sure to fit is it
// overwritten and cut to the new length.
bool WriteInPlace(const QByteArray &path, const QByteArray &content, int *errnum)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return Fail(errno, errnum);
    struct stat old = {};
    qsizetype head = -1;
    if (::fstat(fd, &old) == 0)
        head = ReserveInPlace(fd, content, old.st_size);
    bool ok = head >= 0 && WriteAllAt(fd, content.constData(), head, 0) &&
              ::ftruncate(fd, off_t(content.size())) == 0 && ::fsync(fd) == 0;
    int error = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    return ok || Fail(error, errnum);
}

mode_t UserDocumentMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}
} // namespace

bool MakeFolderPath(const QString &folder, mode_t mode)
{
    if (folder.isEmpty()) {
        errno = ENOENT;
        return false;
    }
    const QString clean = QDir::cleanPath(folder);
    const QFileInfo info(clean);
    if (info.isDir())
        return true;
    const QString parent = info.path();
    if (parent != clean && !MakeFolderPath(parent, mode))
        return false;
    const QByteArray name = QFile::encodeName(clean);
    if (::mkdir(name.constData(), mode) == 0) {
        // mkdir takes the umask off the mode; a folder made here has the mode asked for, also for
        // a user whose umask would leave it open to everyone or closed to its owner.
        return ::chmod(name.constData(), mode) == 0;
    }
    // Another program may have made it meanwhile.
    const int error = errno;
    if (error == EEXIST && QFileInfo(clean).isDir())
        return true;
    // Something else of that name is in the way.
    errno = error == EEXIST ? ENOTDIR : error;
    return false;
}

bool MakeOwnerOnlyPath(const QString &folder)
{
    return MakeFolderPath(folder, 0700);
}

bool ReplaceFileContent(const QString &path, const QByteArray &content, int *errnum, TNewFileMode newFile)
{
    const QFileInfo link(path);
    const QString target = link.isSymLink() ? link.symLinkTarget() : path;
    const QByteArray dest = QFile::encodeName(target);
    struct stat old = {};
    const bool existed = ::stat(dest.constData(), &old) == 0;

    const QFileInfo info(target);
    QByteArray temp =
        QFile::encodeName(info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    // mkstemp makes the file rw------- whatever the umask, so no one else can read it at any time.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        const int e = errno;
        if (existed && (e == EACCES || e == EPERM))
            return WriteInPlace(dest, content, errnum);
        return Fail(e, errnum);
    }
    bool ok = WriteAll(fd, content);
    if (ok && existed) {
        // Changing the owner is allowed to root only; a user's own file has the user as owner
        // anyway, so a refusal changes nothing that matters.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, old.st_uid, gid_t(-1)) != 0) {
        }
        ok = ::fchmod(fd, old.st_mode & 07777) == 0;
    } else if (ok && newFile == TNewFileMode::UserDocument) {
        ok = ::fchmod(fd, UserDocumentMode()) == 0;
    }
    ok = ok && ::fsync(fd) == 0;
    int e = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        e = errno;
    }
    if (ok && ::rename(temp.constData(), dest.constData()) != 0) {
        ok = false;
        e = errno;
    }
    if (!ok) {
        ::unlink(temp.constData());
        return Fail(e, errnum);
    }
    return true;
}
