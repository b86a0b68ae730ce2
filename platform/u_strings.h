#pragma once
// Small text helpers shared by the readers of settings, address cards and register numbers.
#include <QChar>
#include <QString>

// Removes every character with a code of 32 or less (blanks, CR, LF, other control characters)
// from both ends; other white space (a no-break space) stays.
QString TrimControl(const QString &text);

// The value of a hexadecimal digit in either case; -1 for any other character.
int HexDigitValue(QChar c);
