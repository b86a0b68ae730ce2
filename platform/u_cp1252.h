#pragma once
// Windows-1252 ("ANSI") text: the encoding of old INI files and of the register database's text
// columns. Every byte maps to one character and back; a character that Windows-1252 cannot hold
// is written as "?".
#include <QByteArray>
#include <QString>

QByteArray ToCp1252(const QString &text);
QString FromCp1252(const QByteArray &bytes);
