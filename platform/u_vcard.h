#pragma once
// A small vCard reader: takes the first vCard of a list of text lines (versions 2.1, 3.0 and 4.0)
// and gives its name, e-mail addresses, telephone numbers and postal addresses, each list in the
// order of the card. Understands folded lines, quoted-printable values with their soft line
// breaks, the CHARSET parameter, backslash escapes and property groups ("item1.EMAIL"). The values
// come without the zero-width characters that carry no text (RemoveZeroWidthCharacters).
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// N: family name; given name; additional names; honorific prefix; honorific suffix.
struct TIdCardName {
    QString SurName;
    QString FirstName;
    QString OtherNames;
    QString Prefix;
    QString Suffix;
};

struct TIdCardEMailItem {
    QString Address;
    QStringList Types; // TYPE parameters, upper-cased ("INTERNET", "WORK", ...)
};

struct TIdCardPhoneNumber {
    QString Number;
    QStringList Types; // "WORK", "FAX", "CELL", ...
};

// ADR: post office box; extended address; street address; locality; region; postal code; country.
struct TIdCardAddressItem {
    QString POBox;
    QString ExtendedAddress;
    QString StreetAddress;
    QString Locality;
    QString Region;
    QString PostalCode;
    QString Nation;
    QStringList Types;
};

class TIdVCard
{
  public:
    // Empties every field.
    void Clear();
    // Reads the first card of the lines: from the first "BEGIN:VCARD" to its matching
    // "END:VCARD" (a card embedded in it is passed over). Lines without a card leave it empty.
    // Any earlier content is cleared first.
    void ReadFromStrings(const QStringList &lines);

    // Whether a card was found at the last read.
    bool Found() const { return FFound; }

    TIdCardName FullName;
    QString FormattedName; // FN
    QVector<TIdCardEMailItem> EMailAddresses;
    QVector<TIdCardPhoneNumber> Telephones;
    QVector<TIdCardAddressItem> Addresses;

  private:
    bool FFound = false;
};

// The text of a file's bytes: a UTF-8 or UTF-16 signature selects that encoding (the signature is
// dropped); without one the bytes are read as UTF-8 when they are valid UTF-8, otherwise as
// Windows-1252.
QString DecodeTextFile(const QByteArray &bytes);

// Cuts a text into lines at CR LF, CR or LF. A line break at the very end adds no empty line.
QStringList SplitTextLines(const QString &text);

// Reads a text file into lines (DecodeTextFile, SplitTextLines). Throws std::runtime_error with
// the file's name and the reason, worded by SystemErrorText, when it cannot be read.
QStringList ReadTextFileLines(const QString &fileName);
