/*
 * Holds the names of the run's temporary folder: RuqToolsStartup sets them and RuqToolsShutdown
 * deletes that folder. Small path and window helpers sit alongside. Deletion passes from
 * DeleteDirectory, which returns 0 for a missing folder, to DeleteDirectoryRecursive, which
 * refuses very short paths and strips trailing slashes, and then to DeleteTree. DeleteTree opens
 * each child relative to its parent's descriptor, so no path is resolved again from the top while
 * the tree is removed.
 */
#include "base/U_RUQTOOLS.h"

#include "base/u_logfile.h"
#include "platform/clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QWidget>
#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

QString ProductTempFolder;
QString RunStamp;
QString RunTempFolder;

namespace
{
struct TDirCloser {
    // Lets unique_ptr close the DIR stream, which also closes the descriptor handed to fdopendir.
    void operator()(DIR *dir) const { closedir(dir); }
};

// Deletes the folder `name` below the open folder parentFd (or a path, with AT_FDCWD). `folder`
// is its path with a trailing "/", for the log. Nothing is ever reached through a symbolic link:
// a link is removed like a file, and a folder swapped for a link while we work is not opened.
bool DeleteTree(int parentFd, const QByteArray &name, const QString &folder)
{
    try {
        // With O_NOFOLLOW the open fails on a link; the contents are then skipped and only the
        // removal below is tried, which fails for anything but an empty folder.
        const int fd = openat(parentFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            std::unique_ptr<DIR, TDirCloser> dir(fdopendir(fd));
            if (!dir)
                close(fd);
            else {
                // Names are collected before anything is removed, so the listing does not change
                // while readdir walks it.
                std::vector<QByteArray> files;
                std::vector<QByteArray> folders;
                while (const dirent *entry = readdir(dir.get())) {
                    const QByteArray entryName(entry->d_name);
                    if (entryName == "." || entryName == "..")
                        continue;
                    struct stat st;
                    // An entry whose fstatat fails counts as a file, so it is unlinked and logged
                    // rather than skipped.
                    if (fstatat(dirfd(dir.get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                        S_ISDIR(st.st_mode))
                        folders.push_back(entryName);
                    else
                        files.push_back(entryName);
                }
                // Sorting gives the same deletion and log order on every run.
                std::sort(files.begin(), files.end());
                std::sort(folders.begin(), folders.end());
                for (const QByteArray &file : files) {
                    const QString path = folder + QFile::decodeName(file);
                    if (unlinkat(dirfd(dir.get()), file.constData(), 0) == 0)
                        WriteLog(QStringLiteral(". .. zum löschen vorgeschlagen: ") + path, 1);
                    else
                        WriteLog(QStringLiteral("Fehler löschen: ") + path, 1);
                }
                // Subfolder results are not checked: a child left behind makes this folder's
                // removal below fail, and that failure is returned.
                for (const QByteArray &sub : folders)
                    DeleteTree(dirfd(dir.get()), sub, folder + QFile::decodeName(sub) + u'/');
            }
        }
        WriteLog(QStringLiteral("DeleteDirectoryRecursive ") + folder, 1);
        if (unlinkat(parentFd, name.constData(), AT_REMOVEDIR) != 0) {
            WriteLog(QStringLiteral("DeleteDirectoryRecursive= false ") + folder, 1);
            return false;
        }
        return true;
    } catch (...) {
        WriteLog(QStringLiteral("except DeleteDirectoryRecursive ") + folder, 1);
        return false;
    }
}
} // namespace

QString GetLongPathNameStr(const QString &path)
{
    return QFileInfo::exists(path) ? path : QString();
}

bool ForceForegroundWindow(QWidget *window)
{
    if (!window)
        return false;
    window->raise();
    window->activateWindow();
    return true;
}

QString GetTempDirectory()
{
    QString folder = GetLongPathNameStr(QDir::tempPath());
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

bool DeleteDirectoryRecursive(const QString &folder)
{
    QString path = folder;
    if (!path.endsWith(u'/'))
        path += u'/';
    // Refuses any path of three characters or fewer once the slash is added: "/a/" is refused and
    // reported as success, while "/ab/" goes on.
    if (path == QStringLiteral("/") || path.size() <= 3) {
        WriteLog(QStringLiteral("Warning: delete of \\ not possible") + path, 1);
        return true;
    }
    QString target = path;
    // Example: "/tmp/x//" becomes "/tmp/x"; the size test keeps a lone "/".
    while (target.size() > 1 && target.endsWith(u'/'))
        target.chop(1);
    // AT_FDCWD resolves a relative folder against the current working folder.
    return DeleteTree(AT_FDCWD, QFile::encodeName(target), path);
}

int DeleteDirectory(const QString &folder)
{
    QString path = folder;
    if (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    if (!QFileInfo(path).isDir())
        return 0;
    return DeleteDirectoryRecursive(path) ? 0 : -1;
}

void RuqToolsStartup()
{
    const QString temp = GetTempDirectory();
    ProductTempFolder = temp + QStringLiteral("Palviran");
    // The milliseconds plus a random 0..998 make it unlikely that two runs started in the same
    // millisecond share a folder.
    RunStamp = QLocale::c().toString(Now(), QStringLiteral("yyMMddHHmmsszzz")) +
               QString::number(QRandomGenerator::global()->bounded(999));
    // Only the name is set; the folder is not created here.
    RunTempFolder = temp + RunStamp + u'/';
}

void RuqToolsShutdown()
{
    // Deletes before the names are cleared; when the folder was never created, DeleteDirectory
    // returns 0 without logging.
    DeleteDirectory(RunTempFolder);
    ProductTempFolder.clear();
    RunStamp.clear();
    RunTempFolder.clear();
}
