/*
 * Builds the German message for a failed file operation. Sentence picks a sentence by errno and by
 * kind of access. SystemErrorText then adds the system's own text in brackets, unless errnum is 0.
 * With MakeFolder the path already names the folder. Only an ENOENT while writing goes through
 * FolderOf, to name the parent folder instead of the file.
 */
#include "platform/u_syserror.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

namespace
{
// The folder a file or folder was to go into.
QString FolderOf(const QString &path)
{
    // cleanPath runs first so that "." and ".." parts are gone before the parent is taken. For
    // example "out/./x.txt" gives the absolute form of "out", with native separators.
    return QDir::toNativeSeparators(QFileInfo(QDir::cleanPath(path)).absolutePath());
}

// Write is the case where neither flag is set, so any wording not meant for reading or folders is
// the writing one.
QString Sentence(int errnum, const QString &path, TFileAccess access)
{
    const bool read = access == TFileAccess::Read;
    const bool folder = access == TFileAccess::MakeFolder;
    switch (errnum) {
    case ENOSPC:
        return QStringLiteral("Auf dem Datenträger ist kein Platz mehr frei für „%1“.").arg(path);
    case EDQUOT:
        return QStringLiteral(
                   "Der Speicherplatz, der Ihnen auf dem Datenträger zusteht, ist aufgebraucht; für "
                   "„%1“ ist kein Platz mehr frei.")
            .arg(path);
    case EFBIG:
        return QStringLiteral("„%1“ wird größer, als das System eine Datei werden lässt.").arg(path);
    case EACCES:
    case EPERM:
        // A folder that cannot be made gets its own sentence, because "read" or "write" would not
        // fit it.
        if (folder)
            return QStringLiteral("Sie haben keine Berechtigung, den Ordner „%1“ anzulegen.").arg(path);
        return QStringLiteral("Sie haben keine Berechtigung, „%1“ zu %2.")
            .arg(path, read ? QStringLiteral("lesen") : QStringLiteral("schreiben"));
    case EROFS:
        return QStringLiteral("Der Datenträger von „%1“ ist schreibgeschützt.").arg(path);
    case ENOENT:
        // Reading, the file itself is missing; writing, a file is made where it is missing, so it
        // is the folder that is not there.
        if (read)
            return QStringLiteral("Die Datei „%1“ gibt es nicht.").arg(path);
        return QStringLiteral("Den Ordner „%1“ gibt es nicht.").arg(FolderOf(path));
    case ENOTDIR:
        return QStringLiteral("Im Pfad „%1“ steht eine Datei, wo ein Ordner sein muss.").arg(path);
    case EISDIR:
        return QStringLiteral("„%1“ ist ein Ordner, keine Datei.").arg(path);
    case ENAMETOOLONG:
        return QStringLiteral("Der Pfad „%1“ ist für das System zu lang.").arg(path);
    case EMFILE:
    case ENFILE:
        return QStringLiteral(
                   "Es sind zu viele Dateien auf einmal geöffnet; „%1“ kann nicht geöffnet werden.")
            .arg(path);
    case EIO:
        if (folder)
            return QStringLiteral("Beim Anlegen des Ordners „%1“ hat der Datenträger einen Fehler gemeldet.")
                .arg(path);
        return QStringLiteral("Beim %1 von „%2“ hat der Datenträger einen Fehler gemeldet.")
            .arg(read ? QStringLiteral("Lesen") : QStringLiteral("Schreiben"), path);
    // Any errno not listed here, and 0, falls through to the general sentence below.
    default:
        break;
    }
    if (folder)
        return QStringLiteral("Der Ordner „%1“ konnte nicht angelegt werden.").arg(path);
    return QStringLiteral("„%1“ konnte nicht %2 werden.")
        .arg(path, read ? QStringLiteral("gelesen") : QStringLiteral("geschrieben"));
}
} // namespace

QString SystemErrorText(int errnum, const QString &path, TFileAccess access)
{
    const QString sentence = Sentence(errnum, path, access);
    // With 0 there is no system cause, so nothing is added in brackets.
    if (errnum == 0)
        return sentence;
    // strerror's text comes in the locale's 8-bit encoding, so it is converted from there and not
    // taken as Latin-1.
    return sentence + QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(std::strerror(errnum)));
}
