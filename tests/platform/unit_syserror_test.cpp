// The German reason why a file could not be read or written: each system error the user can do
// something about has its own sentence, the system's own text always follows in brackets, and an
// error without a sentence still names the file.
#include "platform/u_syserror.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

namespace
{
QString System(int errnum)
{
    return QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(std::strerror(errnum)));
}

TEST(SystemErrorText, EachCauseInGermanWithTheSystemsTextAfterIt)
{
    const QString file = QStringLiteral("/daten/config/Velloran.INI");
    const QString folder = QStringLiteral("/daten/config/");
    constexpr auto R = TFileAccess::Read;
    constexpr auto W = TFileAccess::Write;
    constexpr auto F = TFileAccess::MakeFolder;
    const struct {
        int errnum;
        TFileAccess access;
        QString path;
        QString sentence;
    } cases[] = {
        {ENOSPC, W, file, "Auf dem Datenträger ist kein Platz mehr frei für „/daten/config/Velloran.INI“."},
        {EDQUOT, W, file,
         "Der Speicherplatz, der Ihnen auf dem Datenträger zusteht, ist aufgebraucht; für "
         "„/daten/config/Velloran.INI“ ist kein Platz mehr frei."},
        {EFBIG, W, file, "„/daten/config/Velloran.INI“ wird größer, als das System eine Datei werden lässt."},
        {EACCES, W, file, "Sie haben keine Berechtigung, „/daten/config/Velloran.INI“ zu schreiben."},
        {EPERM, W, file, "Sie haben keine Berechtigung, „/daten/config/Velloran.INI“ zu schreiben."},
        {EACCES, R, file, "Sie haben keine Berechtigung, „/daten/config/Velloran.INI“ zu lesen."},
        {EACCES, F, folder, "Sie haben keine Berechtigung, den Ordner „/daten/config/“ anzulegen."},
        {EROFS, W, file, "Der Datenträger von „/daten/config/Velloran.INI“ ist schreibgeschützt."},
        // Writing makes the file: what is missing is its folder.
        {ENOENT, W, file, "Den Ordner „/daten/config“ gibt es nicht."},
        {ENOENT, R, file, "Die Datei „/daten/config/Velloran.INI“ gibt es nicht."},
        {ENOENT, F, folder, "Den Ordner „/daten“ gibt es nicht."},
        {ENOTDIR, W, file, "Im Pfad „/daten/config/Velloran.INI“ steht eine Datei, wo ein Ordner sein muss."},
        {ENOTDIR, F, folder, "Im Pfad „/daten/config/“ steht eine Datei, wo ein Ordner sein muss."},
        {EISDIR, R, file, "„/daten/config/Velloran.INI“ ist ein Ordner, keine Datei."},
        {EISDIR, W, file, "„/daten/config/Velloran.INI“ ist ein Ordner, keine Datei."},
        {ENAMETOOLONG, W, file, "Der Pfad „/daten/config/Velloran.INI“ ist für das System zu lang."},
        {EMFILE, R, file,
         "Es sind zu viele Dateien auf einmal geöffnet; „/daten/config/Velloran.INI“ kann nicht geöffnet "
         "werden."},
        {ENFILE, W, file,
         "Es sind zu viele Dateien auf einmal geöffnet; „/daten/config/Velloran.INI“ kann nicht geöffnet "
         "werden."},
        {EIO, W, file,
         "Beim Schreiben von „/daten/config/Velloran.INI“ hat der Datenträger einen Fehler gemeldet."},
        {EIO, R, file,
         "Beim Lesen von „/daten/config/Velloran.INI“ hat der Datenträger einen Fehler gemeldet."},
        {EIO, F, folder,
         "Beim Anlegen des Ordners „/daten/config/“ hat der Datenträger einen Fehler gemeldet."},
        // Without a sentence of its own: what could not be done, and the system's words for why.
        {EBUSY, W, file, "„/daten/config/Velloran.INI“ konnte nicht geschrieben werden."},
        {ETXTBSY, R, file, "„/daten/config/Velloran.INI“ konnte nicht gelesen werden."},
        {EBUSY, F, folder, "Der Ordner „/daten/config/“ konnte nicht angelegt werden."},
        {123456, W, file, "„/daten/config/Velloran.INI“ konnte nicht geschrieben werden."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::strerror(c.errnum));
        EXPECT_EQ(SystemErrorText(c.errnum, c.path, c.access), c.sentence + System(c.errnum));
    }
}

// No errno known: the sentence stands alone, with nothing of "Success" after it.
TEST(SystemErrorText, WithoutAnErrnoOnlyTheSentence)
{
    EXPECT_EQ(SystemErrorText(0, QStringLiteral("/tmp/a.xls"), TFileAccess::Write),
              QStringLiteral("„/tmp/a.xls“ konnte nicht geschrieben werden."));
}

// A path holding what looks like a placeholder is shown as it is.
TEST(SystemErrorText, APathIsShownAsItIs)
{
    EXPECT_EQ(SystemErrorText(EACCES, QStringLiteral("/tmp/%1 %2.xls"), TFileAccess::Read),
              QStringLiteral("Sie haben keine Berechtigung, „/tmp/%1 %2.xls“ zu lesen.") + System(EACCES));
}
} // namespace
