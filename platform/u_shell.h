#pragma once
// Opens a document with the program the desktop has for it (xdg-open), in a process of its own
// that does not wait for it.
#include <QString>

// False when the opener could not be started.
bool OpenWithDesktop(const QString &path);
