#pragma once
// Where the running program lies (config/, log/, EmptyDB/ and help/ are found beside it), on which
// computer and as which user it runs.
#include <QString>

// Full path of the running program's file (the target of /proc/self/exe).
QString ProgramFilePath();
// File name of the running program, without folder.
QString ProgramFileName();
// The program's folder, with a trailing "/".
QString ProgramFileFolder();

// The computer's name (empty when the system cannot tell it).
QString ThisComputerName();
// The name of the user the program runs as (the number when the system knows no name).
QString ThisUserName();

// Test seam: makes ProgramFileFolder() answer with the given folder (a trailing "/" is added)
// until it is called with an empty string.
void SetProgramFolderForTest(const QString &folder);
