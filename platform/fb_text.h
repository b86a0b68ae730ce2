#pragma once
// Text in the database is single-byte Windows-1252; the program's strings are UTF-16.
#include <QByteArray>
#include <QString>

namespace fbtext
{
// A character outside Windows-1252 becomes "?".
QByteArray ToCp1252(const QString &text);
QString FromCp1252(const QByteArray &bytes);
} // namespace fbtext
