/*
 * Trims control characters from both ends, reads hexadecimal digits, removes zero-width characters
 * and names characters for messages. CharacterNames builds on CharacterName, which asks CanBeSeen
 * whether to show a character between quotes or as its U+ code. The other functions stand alone.
 */
#include "platform/u_strings.h"

#include <QStringList>

QString TrimControl(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Both ends move inward past codes 0..32: " \tAb\r\n" gives "Ab". Text made only of such codes
    // gives an empty string, because begin reaches end and the second loop never starts.
    while (begin < end && text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

int HexDigitValue(QChar c)
{
    // Compares the UTF-16 unit against three ranges, so 'b' and 'B' both give 11. A non-ASCII
    // digit such as a full-width one gives -1.
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

namespace
{
bool IsZeroWidth(QChar c)
{
    switch (c.unicode()) {
    case 0xFEFF:
    case 0x200B:
    case 0x200C:
    case 0x200D:
    case 0x2060:
        return true;
    default:
        return false;
    }
}

// Characters in these categories are named by their code. Marks, separators, control, format,
// surrogate, private-use and unassigned characters all show nothing useful between quotes.
bool CanBeSeen(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
        return false;
    default:
        break;
    }
    // Letters and symbols that are drawn as nothing: the Hangul fillers and the blank braille cell.
    return c != 0x115F && c != 0x1160 && c != 0x3164 && c != 0xFFA0 && c != 0x2800;
}
} // namespace

QString RemoveZeroWidthCharacters(const QString &text)
{
    QString out = text;
    // Works on a copy, so the caller's string is left as it was.
    out.removeIf(IsZeroWidth);
    return out;
}

QString CharacterName(char32_t c)
{
    if (c == U'\r' || c == U'\n')
        return QStringLiteral("Zeilenumbruch");
    // The code is padded to four hex digits and upper-cased: 0x301 gives "U+0301". A code above
    // FFFF keeps all its digits, so 0x1F600 gives "U+1F600".
    if (!CanBeSeen(c))
        return QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
    // fromUcs4 gives one UTF-16 unit, or two for a code above FFFF, so a character outside the
    // basic plane still appears whole between the quotes.
    const auto units = QChar::fromUcs4(c);
    return QLatin1Char('"') + QStringView(units).toString() + QLatin1Char('"');
}

QString CharacterNames(const QList<char32_t> &characters)
{
    QStringList names;
    for (char32_t c : characters)
        if (const QString name = CharacterName(c); !names.contains(name))
            names << name;
    return names.join(QStringLiteral(", "));
}
