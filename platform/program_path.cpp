/*
 * Tells where the running program lies, by reading the /proc/self/exe link, and on which computer
 * and as which user it runs; a folder set for tests, held in one function-local static, takes the
 * place of the program's own folder.
 */
#include "platform/program_path.h"

#include <QFile>
#include <QFileInfo>
#include <climits>
#include <pwd.h>
#include <unistd.h>

namespace
{
QString &FolderOverride()
{
    static QString folder;
    return folder;
}
} // namespace

QString ProgramFilePath()
{
    char buffer[PATH_MAX + 1];
    // readlink writes no terminating zero, so the returned length bounds the bytes; a failure or
    // an empty answer gives an empty path.
    ssize_t n = readlink("/proc/self/exe", buffer, PATH_MAX);
    if (n <= 0)
        return QString();
    return QFile::decodeName(QByteArray(buffer, static_cast<int>(n)));
}

QString ProgramFileName()
{
    return QFileInfo(ProgramFilePath()).fileName();
}

QString ProgramFileFolder()
{
    QString folder = FolderOverride();
    if (folder.isEmpty())
        folder = QFileInfo(ProgramFilePath()).absolutePath();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

void SetProgramFolderForTest(const QString &folder)
{
    FolderOverride() = folder;
}

QString ThisComputerName()
{
    char name[HOST_NAME_MAX + 1] = {};
    // One byte less than the zero-filled buffer is offered, so a name cut at the limit still ends
    // in a zero.
    if (::gethostname(name, sizeof name - 1) != 0)
        return QString();
    return QString::fromLocal8Bit(name);
}

QString ThisUserName()
{
    if (const passwd *user = ::getpwuid(::geteuid()))
        return QString::fromLocal8Bit(user->pw_name);
    return QString::number(::geteuid());
}
