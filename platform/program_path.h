#pragma once
// Where the running program lies. config/, log/, EmptyDB/ and help/ are found beside it.
#include <QString>

// Full path of the running program's file (the target of /proc/self/exe).
QString ProgramFilePath();
// File name of the running program, without folder.
QString ProgramFileName();
// The program's folder, with a trailing "/".
QString ProgramFileFolder();

// Test seam: makes ProgramFileFolder() answer with the given folder (a trailing "/" is added)
// until it is called with an empty string.
void SetProgramFolderForTest(const QString &folder);
