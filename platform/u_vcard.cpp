#include "platform/u_vcard.h"

#include "platform/owner_files.h"
#include "platform/u_cp1252.h"
#include "platform/u_strings.h"
#include "platform/u_syserror.h"

#include <QFile>
#include <QStringDecoder>
#include <stdexcept>

namespace
{
QString TrimmedUpper(const QString &text)
{
    return text.trimmed().toUpper();
}

bool IsBegin(const QString &line)
{
    const QString u = TrimmedUpper(line);
    // "AGENT:BEGIN:VCARD" opens a card embedded in a property of version 2.1.
    return u == QLatin1String("BEGIN:VCARD") || u.endsWith(QLatin1String(":BEGIN:VCARD"));
}

bool IsEnd(const QString &line)
{
    return TrimmedUpper(line) == QLatin1String("END:VCARD");
}

// Position of the first ch outside double quotes, -1 when there is none.
qsizetype IndexOutsideQuotes(const QString &text, QChar ch, qsizetype from = 0)
{
    bool quoted = false;
    for (qsizetype i = from; i < text.size(); ++i) {
        if (text[i] == u'"')
            quoted = !quoted;
        else if (!quoted && text[i] == ch)
            return i;
    }
    return -1;
}

QStringList SplitOutsideQuotes(const QString &text, QChar ch)
{
    QStringList parts;
    qsizetype start = 0;
    for (qsizetype at = IndexOutsideQuotes(text, ch); at >= 0; at = IndexOutsideQuotes(text, ch, start)) {
        parts << text.mid(start, at - start);
        start = at + 1;
    }
    parts << text.mid(start);
    return parts;
}

QString Unquoted(QString text)
{
    if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"'))
        text = text.mid(1, text.size() - 2);
    return text;
}

bool IsQuotedPrintableHead(const QString &head)
{
    return head.contains(QLatin1String("QUOTED-PRINTABLE"), Qt::CaseInsensitive);
}

// One property line: "group.NAME;param;param:value".
struct TProperty {
    QString Name; // upper-cased, without group
    QString Value;
    bool QuotedPrintable = false;
    QString Charset;
    bool UriValue = false;
    QStringList Types;
};

bool ParseProperty(const QString &line, TProperty &p)
{
    const qsizetype colon = IndexOutsideQuotes(line, u':');
    if (colon < 0)
        return false;
    const QStringList head = SplitOutsideQuotes(line.left(colon), u';');
    QString name = head.first().trimmed();
    if (const qsizetype dot = name.lastIndexOf(u'.'); dot >= 0)
        name = name.mid(dot + 1);
    p.Name = name.toUpper();
    p.Value = line.mid(colon + 1);
    for (qsizetype i = 1; i < head.size(); ++i) {
        const QString param = head[i].trimmed();
        const qsizetype eq = param.indexOf(u'=');
        const QString key = eq < 0 ? QString() : param.left(eq).trimmed().toUpper();
        const QString value = eq < 0 ? param : param.mid(eq + 1).trimmed();
        if (eq < 0 || key == QLatin1String("TYPE")) {
            // Version 2.1 writes types and the encoding as bare words.
            const QString upper = Unquoted(value).toUpper();
            if (upper == QLatin1String("QUOTED-PRINTABLE")) {
                p.QuotedPrintable = true;
                continue;
            }
            for (const QString &t : upper.split(u',', Qt::SkipEmptyParts))
                p.Types << t.trimmed();
        } else if (key == QLatin1String("ENCODING")) {
            p.QuotedPrintable = Unquoted(value).toUpper() == QLatin1String("QUOTED-PRINTABLE");
        } else if (key == QLatin1String("CHARSET")) {
            p.Charset = Unquoted(value).toUpper();
        } else if (key == QLatin1String("VALUE")) {
            p.UriValue = Unquoted(value).toUpper() == QLatin1String("URI");
        }
    }
    return true;
}

bool IsWindowsCharset(const QString &charset)
{
    return charset == QLatin1String("WINDOWS-1252") || charset == QLatin1String("CP1252") ||
           charset.startsWith(QLatin1String("ISO-8859-1")) || charset == QLatin1String("LATIN1") ||
           charset == QLatin1String("ISO-8859-15") || charset == QLatin1String("US-ASCII");
}

// The bytes of a decoded value in its charset: UTF-8, the ANSI code page, or whatever the platform
// knows by that name; without a charset UTF-8 when valid, else the ANSI code page.
QString DecodeCharset(const QByteArray &bytes, const QString &charset)
{
    QString text;
    if (charset.isEmpty())
        return FromUtf8OrCp1252(bytes);
    if (charset == QLatin1String("UTF-8") || charset == QLatin1String("UTF8"))
        return FromUtf8OrCp1252(bytes);
    if (IsWindowsCharset(charset))
        return FromCp1252(bytes);
    QStringDecoder decoder(charset.toLatin1().constData());
    if (decoder.isValid()) {
        text = decoder(bytes);
        if (!decoder.hasError())
            return text;
    }
    return FromCp1252(bytes);
}

QString DecodeQuotedPrintable(const QString &value, const QString &charset)
{
    QString text;
    QByteArray bytes;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == u'=') {
            if (i + 2 < value.size() && HexDigitValue(value[i + 1]) >= 0 &&
                HexDigitValue(value[i + 2]) >= 0) {
                bytes.append(char(HexDigitValue(value[i + 1]) * 16 + HexDigitValue(value[i + 2])));
                i += 2;
            }
            // A lone "=" is what is left of a soft line break: it stands for nothing.
        } else if (c.unicode() < 0x80) {
            bytes.append(char(c.unicode()));
        } else {
            // A letter written unencoded is already text: the bytes before it are decoded in the
            // value's charset, the letter is taken as it is.
            text += DecodeCharset(bytes, charset) + c;
            bytes.clear();
        }
    }
    return text + DecodeCharset(bytes, charset);
}

// Backslash escapes of a text value: \n (or \N) a line break, "\," "\;" "\:" "\\" the character
// itself; any other backslash stays as it is.
QString Unescape(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\\' && i + 1 < text.size()) {
            const QChar n = text[i + 1];
            if (n == u'n' || n == u'N') {
                out += u'\r';
                ++i;
                continue;
            }
            if (n == u',' || n == u';' || n == u':' || n == u'\\') {
                out += n;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// The components of a structured value, cut at every ";" that no backslash escapes.
QStringList Components(const QString &value, int count)
{
    QStringList parts;
    QString current;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == u'\\' && i + 1 < value.size()) {
            current += c;
            current += value[++i];
        } else if (c == u';') {
            parts << Unescape(current);
            current.clear();
        } else {
            current += c;
        }
    }
    parts << Unescape(current);
    while (parts.size() < count)
        parts << QString();
    return parts;
}

// The card's lines with folded lines joined: a line that starts with a blank or a tab continues
// the one before (without that one character), and a quoted-printable line that ends in "=" goes
// on in the next line.
QStringList Unfold(const QStringList &lines)
{
    QStringList logical;
    for (const QString &line : lines) {
        if (!logical.isEmpty()) {
            QString &last = logical.last();
            const qsizetype colon = IndexOutsideQuotes(last, u':');
            if (colon >= 0 && last.endsWith(u'=') && IsQuotedPrintableHead(last.left(colon))) {
                last.chop(1);
                last += line;
                continue;
            }
            if (!line.isEmpty() && (line[0] == u' ' || line[0] == u'\t')) {
                last += line.mid(1);
                continue;
            }
        }
        if (!line.trimmed().isEmpty())
            logical << line;
    }
    return logical;
}
} // namespace

void TIdVCard::Clear()
{
    FullName = {};
    FormattedName.clear();
    EMailAddresses.clear();
    Telephones.clear();
    Addresses.clear();
    FFound = false;
}

void TIdVCard::ReadFromStrings(const QStringList &lines)
{
    Clear();
    QStringList card;
    int depth = 0;
    for (const QString &line : lines) {
        if (depth == 0) {
            if (TrimmedUpper(line) == QLatin1String("BEGIN:VCARD")) {
                depth = 1;
                FFound = true;
            }
            continue;
        }
        if (IsBegin(line)) {
            ++depth;
            continue;
        }
        if (IsEnd(line)) {
            if (--depth == 0)
                break;
            continue;
        }
        if (depth == 1)
            card << line;
    }

    bool haveName = false;
    for (const QString &line : Unfold(card)) {
        TProperty p;
        if (!ParseProperty(line, p))
            continue;
        // Characters without width and text that address books and web pages carry along would
        // make a name look right and never be found; they go with the decoding.
        const QString value = RemoveZeroWidthCharacters(
            p.QuotedPrintable ? DecodeQuotedPrintable(p.Value, p.Charset) : p.Value);
        if (p.Name == QLatin1String("N")) {
            if (haveName)
                continue;
            haveName = true;
            const QStringList c = Components(value, 5);
            FullName = {c[0], c[1], c[2], c[3], c[4]};
        } else if (p.Name == QLatin1String("FN")) {
            FormattedName = Unescape(value);
        } else if (p.Name == QLatin1String("EMAIL")) {
            EMailAddresses.append({Unescape(value), p.Types});
        } else if (p.Name == QLatin1String("TEL")) {
            QString number = Unescape(value);
            // Version 4.0 may give the number as a "tel:" URI.
            if (number.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
                number = number.mid(4);
            Telephones.append({number, p.Types});
        } else if (p.Name == QLatin1String("ADR")) {
            const QStringList c = Components(value, 7);
            Addresses.append({c[0], c[1], c[2], c[3], c[4], c[5], c[6], p.Types});
        }
    }
}

QString DecodeTextFile(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder decoder(QStringConverter::Utf16LE);
        return decoder(bytes.mid(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(QStringConverter::Utf16BE);
        return decoder(bytes.mid(2));
    }
    // Address books of today write vCards in UTF-8 without a signature; read as the ANSI code page
    // every umlaut of such a card would be stored garbled. Text that is not valid UTF-8 is ANSI.
    return FromUtf8OrCp1252(bytes);
}

QStringList SplitTextLines(const QString &text)
{
    QStringList lines;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines << current;
            current.clear();
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            current += c;
        }
    }
    if (!current.isEmpty())
        lines << current;
    return lines;
}

QStringList ReadTextFileLines(const QString &fileName)
{
    // Read so that the errno of the call that failed is at hand to tell the user why.
    const auto readFailed = [&fileName](int error) {
        return std::runtime_error(QStringLiteral("Die Datei %1 kann nicht gelesen werden.\r%2")
                                      .arg(fileName, SystemErrorText(error, fileName, TFileAccess::Read))
                                      .toStdString());
    };
    QByteArray bytes;
    if (const int error = ReadWholeFile(fileName, bytes); error != 0)
        throw readFailed(error);
    return SplitTextLines(DecodeTextFile(bytes));
}
