#pragma once
// Windows-1252 ("ANSI") text: the encoding of old INI files and of the register database's text
// columns. Every byte maps to one character and back. A character that Windows-1252 cannot hold
// is never written as "?" or as anything else in its place: the conversion refuses the whole text.
// Text is composed first (Unicode NFC): other programs often write "é" as "e" followed by a
// combining accent, which looks the same and goes in as the one letter.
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

// The text as Windows-1252 takes it: a letter and its combining marks composed into the one letter
// where Unicode has it (NFC). Text made only of letters of Windows-1252 comes back unchanged.
QString ComposedForCp1252(const QString &text);

// Throws ECp1252Error when the composed text holds a character that Windows-1252 lacks.
QByteArray ToCp1252(const QString &text);
QString FromCp1252(const QByteArray &bytes);

// The characters of the composed text that Windows-1252 cannot hold, each once, in the order they
// first occur; empty when the whole text fits. A combining mark without a composed letter of
// Windows-1252 ("q" and U+0301) stays a character of its own and is one of them. A character
// outside the BMP counts as one. Kept as code points: a QString made of them would lose a leading
// U+FEFF, which Qt takes for a byte order mark.
QList<char32_t> Cp1252Unmappable(const QString &text);

// Bytes that are valid UTF-8 read as UTF-8, any others as Windows-1252: files of older versions
// were written in the ANSI code page, newer ones in UTF-8, neither with a mark. isUtf8 tells which.
QString FromUtf8OrCp1252(const QByteArray &bytes, bool *isUtf8 = nullptr);
