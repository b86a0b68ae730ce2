#include "platform/program_path.h"

#include <QFile>
#include <QFileInfo>
#include <climits>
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
