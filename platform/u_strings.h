#pragma once
// Small text helpers shared by the readers of settings, address cards and register numbers, and by
// the places where typed or imported text is taken in.
#include <QChar>
#include <QList>
#include <QString>

// Removes every character with a code of 32 or less (blanks, CR, LF, other control characters)
// from both ends; other white space (a no-break space) stays.
QString TrimControl(const QString &text);

// The value of a hexadecimal digit in either case; -1 for any other character.
int HexDigitValue(QChar c);

// Removes the characters that have no width and carry no text: U+FEFF (zero-width no-break space,
// also the byte order mark), U+200B (zero-width space), U+200C and U+200D (zero-width non-joiner
// and joiner) and U+2060 (word joiner). Text copied from web pages and office documents brings
// them along unseen; kept, "Mei<U+FEFF>er" would look like "Meier" and never be found as such.
QString RemoveZeroWidthCharacters(const QString &text);

// How a message names a character: in double quotes where it can be seen ("Ł"), by its code
// where it cannot (U+0301 for a combining accent, U+00A0 for a no-break space, U+200E for a
// direction mark): an invisible character between quotes tells the reader nothing. A line break
// (CR or LF) is called one: pasted into a one-line field it shows as a blank, not as its code.
QString CharacterName(char32_t c);
// The names of the characters, each name once, joined by ", " (CR and LF of one CR LF are one
// line break).
QString CharacterNames(const QList<char32_t> &characters);
