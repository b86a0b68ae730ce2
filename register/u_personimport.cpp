/*
 * Reads pasted address text into the columns of a new person, and builds a person's postal address
 * block. ParseAddressText removes zero-width characters, turns line breaks into CRs and trims the
 * text. It then cuts the text into lines with SplitAddressText and sorts out telephone, fax,
 * mobile and e-mail lines with the keyword tests. The lines left fill first name, name, street,
 * postcode and town by their position. AddressImportValues turns the fields that were set into
 * column/value pairs, and VCardImportValues builds the same kind of pairs from a vCard. QuotedText
 * and the CR constant are shared by SplitAddressText and ExtractEmail.
 */
#include "register/u_personimport.h"

#include "platform/u_strings.h"
#include "register/u_notarrules.h"

namespace
{
constexpr QChar CR = u'\r';

// Only the ASCII letters a to z are shifted by 32 to upper case, so "tel:" becomes "TEL:"; umlauts
// and other letters stay as they are.
QString UpperAZ(QString text)
{
    for (QChar &c : text) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    }
    return text;
}

// Reads quoted text starting at the opening quote text[i]; returns the text without the enclosing
// quotes and leaves i after the closing quote (or at the end when the quote is never closed).
QString QuotedText(const QString &text, qsizetype &i)
{
    QString out;
    // The caller must leave i on the opening quote, which this step skips.
    ++i;
    while (i < text.size()) {
        if (text[i] == u'"') {
            // A doubled quote inside the quotes yields one quote, so the quoted text a""b gives
            // a"b.
            if (i + 1 < text.size() && text[i + 1] == u'"') {
                out += u'"';
                i += 2;
                continue;
            }
            ++i;
            return out;
        }
        out += text[i++];
    }
    // When the quote is never closed, everything up to the end is returned and i equals the size.
    return out;
}

// Cuts a line at its first blank (the blank character alone, a tab does not cut).
void CutAtBlank(const QString &line, QString &before, QString &after, bool &hadBlank)
{
    // For "Anna Maria Meier", before is "Anna" and after is "Maria Meier".
    const qsizetype blank = line.indexOf(u' ');
    hadBlank = blank >= 0;
    before = hadBlank ? line.left(blank) : line;
    after = hadBlank ? line.mid(blank + 1) : QString();
}
} // namespace

QString AddressBlock(const QString &salutation, const QString &firstName, const QString &name,
                     const QString &street, const QString &zip, const QString &city)
{
    return TrimControl(salutation + CR + TrimControl(firstName + u' ' + name) + CR + TrimControl(street) +
                       CR + TrimControl(zip + u' ' + city));
}

QString FilterPhoneChars(const QString &text)
{
    QString out;
    for (QChar c : text) {
        if (c == u' ' || (c >= u'0' && c <= u'9') || c == u'(' || c == u')' || c == u'+' || c == u'-' ||
            c == u'/')
            out += c;
    }
    return out;
}

QString ExtractEmail(const QString &text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto skipBlanks = [&] {
        // Every character with a code of 32 or less counts as a blank, so tabs, CRs and other
        // control characters also separate words.
        while (i < n && text[i].unicode() <= 32)
            ++i;
    };
    skipBlanks();
    while (i < n) {
        QString word;
        if (text[i] == u'"') {
            word = QuotedText(text, i);
        } else {
            const qsizetype start = i;
            while (i < n && text[i].unicode() > 32 && text[i] != u',')
                ++i;
            word = text.mid(start, i - start);
        }
        if (word.contains(u'@'))
            return TrimControl(word);
        skipBlanks();
        // A comma right at i yields an empty word and leaves i where it was; consuming the comma
        // here is what keeps the loop moving.
        if (i < n && text[i] == u',') {
            ++i;
            skipBlanks();
        }
    }
    return QString();
}

QString ClipboardLineBreaks(const QString &text)
{
    QString out = text;
    // CR LF pairs are handled before single LFs, so "a\r\nb" becomes "a\rb" and not "a\r\rb".
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    out.replace(u'\n', CR);
    return out;
}

QStringList SplitAddressText(const QString &text)
{
    QStringList lines;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        // The quote test runs only where a line starts. For example, a quoted "Meier" CR "GmbH"
        // followed by CR and "Straße 1" gives the lines "Meier" CR "GmbH" and "Straße 1".
        if (text[i] == u'"') {
            lines << QuotedText(text, i);
            // A CR right after the closing quote ends this line and adds none; other text after
            // the quote is a line of its own.
            if (i < n && text[i] == CR)
                ++i;
            continue;
        }
        const qsizetype cr = text.indexOf(CR, i);
        if (cr < 0) {
            lines << text.mid(i);
            break;
        }
        lines << text.mid(i, cr - i);
        i = cr + 1;
    }
    return lines;
}

bool IsTelephoneLine(const QString &line)
{
    const QString u = UpperAZ(line);
    // The leading blank lets a keyword at the line's start match as a word. "Tel. 0123" becomes "
    // TEL. 0123" and matches, while "Hotel" gives " HOTEL", which holds no " TEL".
    const QString before = u' ' + u;
    const QString both = u' ' + u + u' ';
    return u.contains(QLatin1String("TELEFON")) || before.contains(QLatin1String(" TEL:")) ||
           before.contains(QLatin1String(" TEL.")) || both.contains(QLatin1String(" TEL "));
}

bool IsFaxLine(const QString &line)
{
    const QString u = UpperAZ(line);
    const QString before = u' ' + u;
    const QString both = u' ' + u + u' ';
    return before.contains(QLatin1String(" FAX:")) || before.contains(QLatin1String(" FAX.")) ||
           both.contains(QLatin1String(" FAX "));
}

bool IsMobileLine(const QString &line)
{
    const QString u = UpperAZ(line);
    const QString before = u' ' + u;
    const QString both = u' ' + u + u' ';
    // Only the text with a blank in front is searched for " MOBIL ", so a line that ends in
    // "Mobil" does not match.
    return before.contains(QLatin1String(" MOBIL ")) || before.contains(QLatin1String(" HANDY:")) ||
           both.contains(QLatin1String(" HANDY "));
}

std::optional<TAddressImport> ParseAddressText(const QString &text)
{
    // Text copied from web pages and office documents carries characters without width and text;
    // they go first, so that a name looks in the register as it looked and is found as it reads.
    const QString trimmed = TrimControl(ClipboardLineBreaks(RemoveZeroWidthCharacters(text)));
    // Blank text gives no import at all, which is different from an import whose fields are all
    // unset.
    if (trimmed.isEmpty())
        return std::nullopt;
    QStringList lines = SplitAddressText(trimmed);
    TAddressImport result;

    // Blank lines go before any line is judged, so the positions for name, street and town count
    // only lines with text.
    lines.removeIf([](const QString &line) { return TrimControl(line).isEmpty(); });

    QStringList kept;
    for (const QString &line : std::as_const(lines)) {
        // The telephone test comes first, so a line holding both "Telefon" and "Fax" sets the
        // phone. A line with "@" is taken for the e-mail only when it is neither kind.
        if (IsTelephoneLine(line))
            result.Phone = FilterPhoneChars(line);
        else if (IsFaxLine(line))
            continue; // the fax number is not kept
        else if (line.contains(u'@'))
            result.Email = ExtractEmail(line);
        else
            kept << line;
    }
    lines = kept;

    // A phone that is unset, or that was set but filtered to empty, lets a mobile line take its
    // place. That mobile line is removed so it cannot become the name or street line. When a phone
    // already exists, mobile lines stay in the list.
    if (result.Phone.value_or(QString()).isEmpty()) {
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (IsMobileLine(lines[i])) {
                result.Phone = FilterPhoneChars(lines[i]);
                lines.removeAt(i);
                break;
            }
        }
    }

    // A text of nothing but telephone, fax and e-mail lines leaves no line for the name; the new
    // person then keeps what those lines gave.
    if (!lines.isEmpty()) {
        QString before, after;
        bool hadBlank = false;
        // "Anna Maria Meier" gives FirstName "Anna" and Name "Maria Meier". "Meier" alone gives
        // Name "Meier" and an empty FirstName that is still set, so that column is written empty.
        CutAtBlank(TrimControl(lines[0]), before, after, hadBlank);
        result.FirstName = hadBlank ? TrimControl(before) : QString();
        result.Name = hadBlank ? TrimControl(after) : before;
    }
    if (lines.size() >= 2)
        result.Street = TrimControl(lines[1]);
    if (lines.size() >= 3) {
        QString before, after;
        bool hadBlank = false;
        // "12345 Berlin" gives Zip "12345" and City "Berlin". "Berlin" alone gives City "Berlin"
        // and an empty Zip. Lines after the third are ignored.
        CutAtBlank(TrimControl(lines[2]), before, after, hadBlank);
        result.City = hadBlank ? TrimControl(after) : before;
        result.Zip = hadBlank ? TrimControl(before) : QString();
    }
    return result;
}

TPersonValues AddressImportValues(const TAddressImport &read)
{
    TPersonValues values;
    // Unset values add no pair. A value that is set but empty is written and leaves that column
    // empty.
    auto add = [&values](const char *column, const std::optional<QString> &value) {
        if (value)
            values.append({QString::fromLatin1(column), *value});
    };
    add("PHONE", read.Phone);
    add("EMAIL", read.Email);
    add("FIRSTNAME", read.FirstName);
    add("NAME", read.Name);
    add("STREET", read.Street);
    add("CITY", read.City);
    add("ZIP", read.Zip);
    return values;
}

TPersonValues VCardImportValues(const TIdVCard &card, const QString &name)
{
    // NAME, FIRSTNAME and SALUT are always written, even when the card leaves them empty.
    TPersonValues values{{QStringLiteral("NAME"), name},
                         {QStringLiteral("FIRSTNAME"), card.FullName.FirstName},
                         {QStringLiteral("SALUT"), card.FullName.Prefix}};
    if (!card.EMailAddresses.isEmpty())
        values.append({QStringLiteral("EMAIL"), card.EMailAddresses.first().Address});
    if (!card.Telephones.isEmpty())
        values.append({QStringLiteral("PHONE"), card.Telephones.first().Number});
    if (!card.Addresses.isEmpty()) {
        const TIdCardAddressItem &a = card.Addresses.first();
        values.append({QStringLiteral("STREET"), a.StreetAddress});
        values.append({QStringLiteral("ZIP"), a.PostalCode});
        values.append({QStringLiteral("CITY"), a.Locality});
    }
    return values;
}
