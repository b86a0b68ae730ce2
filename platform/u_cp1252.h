#pragma once
// Windows-1252 ("ANSI") text: the encoding of old INI files and of the register database's text
// columns. Every byte maps to one character and back; a character that Windows-1252 cannot hold
// is written as "?".
#include <QByteArray>
#include <QString>

QByteArray ToCp1252(const QString &text);
QString FromCp1252(const QByteArray &bytes);

// The characters of text that Windows-1252 cannot hold, each once, in the order they first occur;
// empty when the whole text fits. A character outside the BMP counts as one.
QString Cp1252Unmappable(const QString &text);

// Bytes that are valid UTF-8 read as UTF-8, any others as Windows-1252: files of older versions
// were written in the ANSI code page, newer ones in UTF-8, neither with a mark. isUtf8 tells which.
QString FromUtf8OrCp1252(const QByteArray &bytes, bool *isUtf8 = nullptr);
