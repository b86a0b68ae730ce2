/*
 * Reads an INI file into a list of lines, each keeping its own text and line ending, and writes
 * that list back whole, so comments, blank lines, order and line endings survive a write. Lookups
 * scan the lines: a section runs from its header to the next header, names compare without regard
 * to case, and the first match wins. Every write reloads the file, changes or adds lines, and
 * saves in the encoding the file was read in: UTF-8 with or without signature, or Windows-1252.
 * TryStrToInt parses decimal and hex numbers for the integer reads.
 */
#include "platform/u_inifile.h"

#include "platform/owner_files.h"
#include "platform/u_cp1252.h"
#include "platform/u_strings.h"
#include "platform/u_syserror.h"

#include <QFile>
#include <QStringDecoder>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The UTF-8 byte order mark; a file read with it is written back with it.
const QByteArray Utf8Signature("\xEF\xBB\xBF");

// "[Name]" gives Name; anything else is no section header.
bool ParseSection(const QString &line, QString &name)
{
    const QString t = TrimControl(line);
    if (!t.startsWith(u'['))
        return false;
    const qsizetype close = t.indexOf(u']');
    // A missing "]" still makes a header, named by the rest of the line ("[Main" gives "Main");
    // text after "]" is ignored ("[A] x" gives "A").
    name = TrimControl(close < 0 ? t.mid(1) : t.mid(1, close - 1));
    return true;
}

// "Key=Value" gives the key and the value, blanks around both and one pair of quotes around the
// value removed. Comment lines and lines without "=" are no keys.
bool ParseKey(const QString &line, QString &key, QString *value = nullptr)
{
    const QString t = TrimControl(line);
    if (t.isEmpty() || t.startsWith(u';') || t.startsWith(u'#') || t.startsWith(u'['))
        return false;
    const qsizetype eq = t.indexOf(u'=');
    // A line starting with "=" has no key.
    if (eq <= 0)
        return false;
    key = TrimControl(t.left(eq));
    if (key.isEmpty())
        return false;
    if (value) {
        QString v = TrimControl(t.mid(eq + 1));
        // Quotes come off only when both ends match: "\" a \"" gives " a ", while "'a\"" stays as
        // it is.
        if (v.size() >= 2 && v.front() == v.back() && (v.front() == u'"' || v.front() == u'\''))
            v = v.mid(1, v.size() - 2);
        *value = v;
    }
    return true;
}

bool SameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Quotes keep blanks at the ends, and quotes that belong to the value, through a later read.
QString ValueForFile(const QString &value)
{
    // The counterpart of ParseKey: " a" is written as "\" a\"" and "\"x\"" as "\"\"x\"\"", and
    // each reads back as it was given.
    const bool quoted = value.size() >= 2 && value.front() == value.back() &&
                        (value.front() == u'"' || value.front() == u'\'');
    if (quoted || value != TrimControl(value))
        return u'"' + value + u'"';
    return value;
}

QString CutValue(const QString &value)
{
    // Longer values are cut to TIniFile::MaxValueLength, one unit less when the cut would part a
    // surrogate pair.
    if (value.size() <= TIniFile::MaxValueLength)
        return value;
    qsizetype n = TIniFile::MaxValueLength;
    if (value.at(n - 1).isHighSurrogate())
        --n; // never half a character
    return value.left(n);
}

} // namespace

// Accepts an optional sign, then "$", a lone lowercase "x" or "0x"/"0X" for hex, then digits only,
// with no blanks. The running bound of 0x80000000 stops overflow early and lets "-2147483648"
// through, which the check after the loop refuses without a minus sign.
bool TryStrToInt(const QString &text, int &value)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    bool hex = false;
    if (i < n && (text[i] == u'$' || text[i] == u'x')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }
    // A sign or prefix with nothing after it ("-", "$", "0x") and the empty text are no number.
    if (i >= n)
        return false;
    quint64 magnitude = 0;
    for (; i < n; ++i) {
        const int d = HexDigitValue(text[i]);
        if (d < 0 || (!hex && d > 9))
            return false;
        magnitude = magnitude * (hex ? 16 : 10) + static_cast<quint64>(d);
        if (magnitude > (hex ? 0xFFFFFFFFull : 0x80000000ull))
            return false;
    }
    if (hex) {
        // Eight hex digits are a bit pattern: $FFFFFFFF is -1.
        quint32 bits = static_cast<quint32>(magnitude);
        // Negation in 32 bits: "-$1" gives 0xFFFFFFFF, that is -1, and "-$FFFFFFFF" gives 1.
        if (negative)
            bits = 0u - bits;
        value = static_cast<int>(bits);
        return true;
    }
    if (!negative && magnitude > 0x7FFFFFFFull)
        return false;
    // Negated as qint64 so that 2147483648 turns into INT_MIN without overflowing int.
    value = negative ? static_cast<int>(-static_cast<qint64>(magnitude)) : static_cast<int>(magnitude);
    return true;
}

int StrToIntDef(const QString &text, int defaultValue)
{
    int value = 0;
    return TryStrToInt(text, value) ? value : defaultValue;
}

TIniFile::TIniFile(const QString &fileName) : FFileName(fileName)
{
    // Loads at once; a read failure is kept in FReadError and only surfaces when a write is
    // attempted.
    Load();
}

void TIniFile::Load()
{
    FLines.clear();
    // What a new or empty file gets: UTF-8 without signature and CRLF line ends.
    FEncoding = TEncoding::Utf8;
    FLineEnd = QStringLiteral("\r\n");
    QByteArray bytes;
    FReadError = ReadWholeFile(FFileName, bytes);
    if (FReadError != 0) {
        // A file that is not there reads as empty; one that is there but cannot be read is never
        // written over.
        if (FReadError == ENOENT || FReadError == ENOTDIR)
            FReadError = 0;
        return;
    }
    QString text;
    // The signature is removed before decoding, so it does not end up in the first line, and
    // remembered so Save writes it back.
    if (bytes.startsWith(Utf8Signature)) {
        FEncoding = TEncoding::Utf8WithSignature;
        bytes.remove(0, Utf8Signature.size());
    }
    bool utf8 = true;
    text = FromUtf8OrCp1252(bytes, &utf8);
    // Bytes that are not valid UTF-8 make the file Windows-1252, and it is saved that way again.
    if (!utf8)
        FEncoding = TEncoding::Cp1252;
    // Each line keeps its own end, so mixed endings survive; FLineEnd, taken from the first line
    // that has one, is used for lines added later. "a\r\nb" gives ("a", "\r\n") and ("b", ""), and
    // the last line stays without a break on save.
    bool endSeen = false;
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype lf = text.indexOf(u'\n', start);
        TLine line;
        if (lf < 0) {
            line.Text = text.mid(start);
            start = text.size();
        } else {
            line.Text = text.mid(start, lf - start);
            line.End = QStringLiteral("\n");
            if (line.Text.endsWith(u'\r')) {
                line.Text.chop(1);
                line.End = QStringLiteral("\r\n");
            }
            start = lf + 1;
            if (!endSeen) {
                FLineEnd = line.End;
                endSeen = true;
            }
        }
        FLines.push_back(line);
    }
}

void TIniFile::Save() const
{
    QString text;
    for (const TLine &line : FLines)
        text += line.Text + line.End;
    QByteArray bytes;
    switch (FEncoding) {
    case TEncoding::Cp1252:
        // A file of the ANSI code page stays one; a value it cannot hold is refused, never
        // written with "?" in place of its letters.
        try {
            bytes = ToCp1252(text);
        } catch (const ECp1252Error &e) {
            throw EIniFileError("cannot write " + FFileName.toStdString() +
                                ": Windows-1252, der Zeichensatz der Datei, kennt diese Zeichen nicht: " +
                                CharacterNames(e.Characters()).toStdString());
        }
        break;
    case TEncoding::Utf8WithSignature:
        bytes = Utf8Signature + text.toUtf8();
        break;
    case TEncoding::Utf8:
        bytes = text.toUtf8();
        break;
    }
    const QByteArray name = QFile::encodeName(FFileName);
    struct stat info = {};
    // A file that is not there yet skips these checks and is created by ReplaceFileContent.
    if (::stat(name.constData(), &info) == 0) {
        // A write-protected file stays as it is, also for a user who could override the protection.
        if (!(info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)))
            throw EIniFileError("write-protected: " + FFileName.toStdString(),
                                QStringLiteral("Die Datei ist schreibgeschützt."));
        // access checks the write permission of the real user, so a refusal is reported as a write
        // error before anything is written.
        if (::access(name.constData(), W_OK) != 0)
            throw WriteError(errno);
    }
    // Written aside and renamed over the old file, so a full disk never leaves half a file. A new
    // file may hold a server password: only its owner reads it; an existing one keeps its mode.
    int error = 0;
    if (!ReplaceFileContent(FFileName, bytes, &error))
        throw WriteError(error);
}

// The exception carries an English message for logs and the system's reason as its second part.
EIniFileError TIniFile::WriteError(int errnum) const
{
    const QString reason = SystemErrorText(errnum, FFileName, TFileAccess::Write);
    return EIniFileError("cannot write " + FFileName.toStdString() + ": " + reason.toStdString(), reason);
}

// The first header whose name matches, or -1; the keys of later sections with the same name are
// never read.
int TIniFile::FindSection(const QString &section) const
{
    QString name;
    for (std::size_t i = 0; i < FLines.size(); ++i)
        if (ParseSection(FLines[i].Text, name) && SameName(name, section))
            return static_cast<int>(i);
    return -1;
}

// The index of the next header, or the number of lines when the section is the last one.
int TIniFile::SectionEnd(int sectionLine) const
{
    QString name;
    std::size_t i = static_cast<std::size_t>(sectionLine) + 1;
    while (i < FLines.size() && !ParseSection(FLines[i].Text, name))
        ++i;
    return static_cast<int>(i);
}

// The first key of that name between the header and SectionEnd, or -1.
int TIniFile::FindKey(int sectionLine, const QString &key) const
{
    const int end = SectionEnd(sectionLine);
    QString name;
    for (int i = sectionLine + 1; i < end; ++i)
        if (ParseKey(FLines[static_cast<std::size_t>(i)].Text, name) && SameName(name, key))
            return i;
    return -1;
}

// The default comes only for a missing section or key; "Key=" gives an empty string, not the
// default.
QString TIniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const int s = FindSection(section);
    if (s < 0)
        return defaultValue;
    const int k = FindKey(s, key);
    if (k < 0)
        return defaultValue;
    QString name, value;
    ParseKey(FLines[static_cast<std::size_t>(k)].Text, name, &value);
    return CutValue(value);
}

int TIniFile::ReadInteger(const QString &section, const QString &key, int defaultValue) const
{
    // A missing key and a value that is no number both give the default, because the empty text
    // fails TryStrToInt.
    return StrToIntDef(ReadString(section, key, QString()), defaultValue);
}

bool TIniFile::ReadBool(const QString &section, const QString &key, bool defaultValue) const
{
    // Any non-zero number is true ("2" as well); text such as "true" is no number and gives the
    // default.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

// Each name once, spelled as it first appears.
QStringList TIniFile::ReadSections() const
{
    QStringList sections;
    QString name;
    for (const TLine &line : FLines) {
        if (!ParseSection(line.Text, name))
            continue;
        bool seen = false;
        for (const QString &s : sections)
            seen = seen || SameName(s, name);
        if (!seen)
            sections << name;
    }
    return sections;
}

QStringList TIniFile::ReadSection(const QString &section) const
{
    QStringList keys;
    const int s = FindSection(section);
    if (s < 0)
        return keys;
    const int end = SectionEnd(s);
    QString name;
    for (int i = s + 1; i < end; ++i) {
        if (!ParseKey(FLines[static_cast<std::size_t>(i)].Text, name))
            continue;
        bool seen = false;
        for (const QString &k : keys)
            seen = seen || SameName(k, name);
        if (!seen)
            keys << name;
    }
    return keys;
}

QStringList TIniFile::ReadSectionValues(const QString &section) const
{
    QStringList lines;
    // The values come through ReadString, so with a duplicated key it is the first one's value
    // that is listed.
    for (const QString &key : ReadSection(section))
        lines << key + u'=' + ReadString(section, key, QString());
    return lines;
}

bool TIniFile::SectionExists(const QString &section) const
{
    return FindSection(section) >= 0;
}

bool TIniFile::ValueExists(const QString &section, const QString &key) const
{
    const int s = FindSection(section);
    return s >= 0 && FindKey(s, key) >= 0;
}

// Line breaks and lone surrogates are always refused, while a complete surrogate pair is skipped
// as a whole; when KeptInCp1252 holds, characters that Windows-1252 lacks are refused as well.
QList<char32_t> TIniFile::UnstorableCharacters(const QString &value) const
{
    QList<char32_t> refused;
    const auto refuse = [&refused](char32_t c) {
        if (!refused.contains(c))
            refused << c;
    };
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c.isHighSurrogate() && i + 1 < value.size() && value.at(i + 1).isLowSurrogate())
            ++i;
        else if (c == u'\r' || c == u'\n' || c.isSurrogate())
            refuse(c.unicode());
    }
    if (KeptInCp1252())
        for (char32_t c : Cp1252Unmappable(value))
            refuse(c);
    return refused;
}

void TIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    const auto breaks = [](const QString &s) { return s.contains(u'\r') || s.contains(u'\n'); };
    // A break would split the line, "=" in a key would end the key early on reading, and "]" would
    // end the header early.
    if (breaks(value) || breaks(key) || breaks(section) || key.contains(u'=') || section.contains(u']') ||
        TrimControl(key).isEmpty())
        throw EIniFileError("value or name not fit for an INI line",
                            QStringLiteral("Ein Wert mit Zeilenumbruch passt nicht in die Datei."));
    // Start from the file as it is now, so that what others wrote since is kept.
    Load();
    // Load has just thrown away the lines in memory; a file that exists but could not be read
    // stops the write instead of being overwritten.
    if (FReadError != 0) {
        const QString reason = SystemErrorText(FReadError, FFileName, TFileAccess::Read);
        throw EIniFileError("cannot read " + FFileName.toStdString() + ": " + reason.toStdString(), reason);
    }
    const QString keyLine = key + u'=' + ValueForFile(value);
    const int s = FindSection(section);
    if (s < 0) {
        // A section that is missing is added at the end; a last line without an end gets one, so
        // the header starts a line of its own.
        if (!FLines.empty() && FLines.back().End.isEmpty())
            FLines.back().End = FLineEnd;
        FLines.push_back({u'[' + section + u']', FLineEnd});
        FLines.push_back({keyLine, FLineEnd});
    } else if (const int k = FindKey(s, key); k >= 0) {
        QString name;
        ParseKey(FLines[static_cast<std::size_t>(k)].Text, name);
        // The key keeps the spelling it has in the file: writing "port" over "Port=1" gives
        // "Port=2".
        FLines[static_cast<std::size_t>(k)].Text = name + u'=' + ValueForFile(value);
    } else {
        // After the section's last key, so blank lines and comments before the next section stay
        // where they are.
        int at = s;
        const int end = SectionEnd(s);
        QString name;
        for (int i = s + 1; i < end; ++i)
            if (ParseKey(FLines[static_cast<std::size_t>(i)].Text, name))
                at = i;
        TLine &before = FLines[static_cast<std::size_t>(at)];
        if (before.End.isEmpty())
            before.End = FLineEnd;
        FLines.insert(FLines.begin() + at + 1, TLine{keyLine, FLineEnd});
    }
    // Save can throw; the lines in memory then differ from the file until the next Load.
    Save();
}

void TIniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    // "1" and "0", which ReadBool reads back as true and false.
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}
