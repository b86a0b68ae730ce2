#pragma once
// Rules for person data that need neither a window nor the database: the postal address block of
// a person, and the reading of a block of address text (as users copy it from letters, e-mails or
// web pages) into the columns of a new person.
#include "platform/u_vcard.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

// The address block: up to four lines joined by single CRs: salutation; first name and name;
// street; postcode and town. Inner lines are trimmed and stay even when empty; the block as a
// whole is trimmed, so empty lines at its start or end disappear.
QString AddressBlock(const QString &salutation, const QString &firstName, const QString &name,
                     const QString &street, const QString &zip, const QString &city);

// The characters of a text that belong in a telephone number: blanks, digits and ( ) + - /, in
// their order. Not trimmed.
QString FilterPhoneChars(const QString &text);

// The first word of a text that holds "@", trimmed; empty when there is none. Words end at commas
// and at runs of blanks and control characters; a word that starts with a double quote runs to
// the closing quote and may hold blanks and commas.
QString ExtractEmail(const QString &text);

// Line breaks as other programs put them on the clipboard (CR LF, LF) turned into single CRs.
QString ClipboardLineBreaks(const QString &text);

// Cuts an already trimmed text into lines at CR. A line that starts with a double quote is quoted
// text up to the next quote that is not doubled (a doubled quote stands for one, a CR inside does
// not end the line); text after the closing quote up to the next CR is a line of its own.
QStringList SplitAddressText(const QString &text);

// The kinds of a line of address text, found by keywords (letters a to z compared upper-cased).
// TELEFON counts anywhere; TEL, FAX and HANDY count as words (a blank or the line's start before,
// a colon, a point, a blank or the line's end after); MOBIL only with a blank after it.
bool IsTelephoneLine(const QString &line);
bool IsFaxLine(const QString &line);
bool IsMobileLine(const QString &line);

// What an address text gives for a new person: only the columns that are set are written.
struct TAddressImport {
    std::optional<QString> Phone;
    std::optional<QString> Email;
    std::optional<QString> FirstName; // FirstName and Name are set together, from the first line
    std::optional<QString> Name;
    std::optional<QString> Street;
    std::optional<QString> Zip; // Zip and City are set together, from the third line
    std::optional<QString> City;
};

// Reads an address text: characters without width dropped (RemoveZeroWidthCharacters), line
// breaks made CRs, trimmed, cut into lines; blank lines dropped;
// telephone lines give the phone (the last one wins), fax lines are dropped, lines with "@" give
// the e-mail (the last one wins); without a phone the first mobile line gives it. Of the lines
// left, the first gives first name (up to its first blank) and name, the second the street, the
// third postcode and town (cut at its first blank). Empty when the text is blank: nothing to make.
std::optional<TAddressImport> ParseAddressText(const QString &text);

// Columns of a new person with the values an import writes into them, in the order of writing.
using TPersonValues = QList<std::pair<QString, QString>>;

// What an address text writes: PHONE, EMAIL, FIRSTNAME, NAME, STREET, CITY, ZIP, each only when
// the text gave it.
TPersonValues AddressImportValues(const TAddressImport &read);

// What a vCard writes for the family name `name` (the card's, after its first colon): NAME,
// FIRSTNAME, SALUT; EMAIL and PHONE from the first of each when the card has one; STREET, ZIP and
// CITY from the first postal address when it has one. Values as the reader gives them.
TPersonValues VCardImportValues(const TIdVCard &card, const QString &name);
