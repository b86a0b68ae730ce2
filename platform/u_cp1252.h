#pragma once
// Windows-1252 ("ANSI") text: the encoding of old INI files and of the register database's text
// columns. Every byte maps to one character and back. A character that Windows-1252 cannot hold
// is never written as "?" or as anything else in its place: the conversion refuses the whole text.
#include <QByteArray>
#include <QList>
#include <QString>
#include <stdexcept>

// Raised by ToCp1252 for a text with characters that Windows-1252 lacks.
class ECp1252Error : public std::runtime_error
{
  public:
    explicit ECp1252Error(const QList<char32_t> &characters);
    // Those characters, each once, in the order they first occur.
    const QList<char32_t> &Characters() const { return FCharacters; }

  private:
    QList<char32_t> FCharacters;
};

// Throws ECp1252Error when the text holds a character that Windows-1252 lacks.
QByteArray ToCp1252(const QString &text);
QString FromCp1252(const QByteArray &bytes);

// The characters of text that Windows-1252 cannot hold, each once, in the order they first occur;
// empty when the whole text fits. A character outside the BMP counts as one. Kept as code points:
// a QString made of them would lose a leading U+FEFF, which Qt takes for a byte order mark.
QList<char32_t> Cp1252Unmappable(const QString &text);

// Bytes that are valid UTF-8 read as UTF-8, any others as Windows-1252: files of older versions
// were written in the ANSI code page, newer ones in UTF-8, neither with a mark. isUtf8 tells which.
QString FromUtf8OrCp1252(const QByteArray &bytes, bool *isUtf8 = nullptr);
