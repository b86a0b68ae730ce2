#pragma once
// INI files as Windows programs write them: "[Section]" lines, "Key=Value" lines, ";" comments.
// Section and key names match without regard to letter case. The file is read when the object is
// made (a missing file reads as empty and is not created); every write goes to the disk at once
// and leaves all other lines exactly as they were: their text, their encoding (UTF-8 when the file
// was valid UTF-8, otherwise Windows-1252) and their line ends.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <stdexcept>
#include <vector>

// A write that did not reach the file.
class EIniFileError : public std::runtime_error
{
  public:
    using std::runtime_error::runtime_error;
    EIniFileError(const std::string &what, const QString &reason) : std::runtime_error(what), FReason(reason)
    {
    }
    // Why, as the user is told: in German, with the system's own words after it where it gave them.
    const QString &Reason() const { return FReason; }

  private:
    QString FReason;
};

// The one reader of integers in settings: decimal with an optional sign, or hexadecimal after
// "$", "x", "0x" or "0X" (up to eight digits, taken as a 32-bit pattern). Anything else,
// surrounding blanks included, or a decimal value outside the 32-bit range, is no number.
bool TryStrToInt(const QString &text, int &value);
int StrToIntDef(const QString &text, int defaultValue);

class TIniFile
{
  public:
    // Longest value a read returns; longer values are cut.
    static constexpr int MaxValueLength = 2047;

    explicit TIniFile(const QString &fileName);

    const QString &FileName() const { return FFileName; }

    QString ReadString(const QString &section, const QString &key, const QString &defaultValue) const;
    int ReadInteger(const QString &section, const QString &key, int defaultValue) const;
    bool ReadBool(const QString &section, const QString &key, bool defaultValue) const;

    // Section names, in file order (a name that appears twice is listed once).
    QStringList ReadSections() const;
    // Key names of a section, in file order.
    QStringList ReadSection(const QString &section) const;
    // "key=value" for every key of a section, in file order.
    QStringList ReadSectionValues(const QString &section) const;
    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;

    // These raise EIniFileError when the file cannot be written (a write-protected file
    // included); a value with a line break is refused the same way, as it would break the file.
    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, int value);
    void WriteBool(const QString &section, const QString &key, bool value);

    // The characters of value that this file cannot hold, each once, in order: a line break (it
    // would end the value's line), half a character, and in a file kept in Windows-1252 every
    // letter that the code page lacks. Empty when the value can be written.
    QList<char32_t> UnstorableCharacters(const QString &value) const;
    // Whether the file is an older one kept in Windows-1252 (its bytes are no valid UTF-8); a new
    // file and a UTF-8 one hold every letter.
    bool KeptInCp1252() const { return FEncoding == TEncoding::Cp1252; }

  private:
    struct TLine {
        QString Text;
        QString End; // "\r\n", "\n" or empty for a last line without a line end
    };
    enum class TEncoding { Utf8, Utf8WithSignature, Cp1252 };

    void Load();
    void Save() const;
    EIniFileError WriteError(int errnum) const;
    // Index of the first line of the section's header, or -1.
    int FindSection(const QString &section) const;
    // Index of the key's line in the section whose header is at sectionLine, or -1.
    int FindKey(int sectionLine, const QString &key) const;
    // One past the last line that belongs to the section whose header is at sectionLine.
    int SectionEnd(int sectionLine) const;

    QString FFileName;
    std::vector<TLine> FLines;
    TEncoding FEncoding = TEncoding::Utf8;
    // errno of a file that is there but could not be read (0: read, or not there): never write over it
    int FReadError = 0;
    QString FLineEnd = QStringLiteral("\r\n"); // for new lines
};
