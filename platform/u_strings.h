#pragma once
// Small text helpers shared by the readers of settings, address cards and register numbers, and by
// the messages that name characters.
#include <QChar>
#include <QList>
#include <QString>

// Removes every character with a code of 32 or less (blanks, CR, LF, other control characters)
// from both ends; other white space (a no-break space) stays.
QString TrimControl(const QString &text);

// The value of a hexadecimal digit in either case; -1 for any other character.
int HexDigitValue(QChar c);

// How a message names a character: in double quotes where it can be seen ("Ł"), by its code
// where it cannot (U+0301 for a combining accent, U+00A0 for a no-break space, U+200E for a
// direction mark): an invisible character between quotes tells the reader nothing.
QString CharacterName(char32_t c);
// The names of the characters, joined by ", ".
QString CharacterNames(const QList<char32_t> &characters);
