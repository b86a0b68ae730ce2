#pragma once
// Small file and window tools: the long form of a path, bringing a window to the front, the
// temporary folder, and deleting a folder tree with a log line for every file. At start-up a
// temporary folder is named for the run; at shut-down it is deleted if it exists.
#include <QString>

class QWidget;

extern QString ProductTempFolder; // temporary folder + "Palviran" (no trailing "/")
extern QString RunStamp;          // "yyMMddHHmmsszzz" of the start plus 0..998
extern QString RunTempFolder;     // temporary folder + RunStamp + "/"

// The path when it exists (there are no short names to expand here), else empty.
QString GetLongPathNameStr(const QString &path);
// Raises and activates the window; true when the window could be asked to.
bool ForceForegroundWindow(QWidget *window);
// The system's temporary folder with a trailing "/"; empty when it does not exist.
QString GetTempDirectory();
// Deletes the folder with everything in it, logging each step; a symbolic link inside is
// removed itself, never followed. True when the folder is gone (and for a refused root folder).
bool DeleteDirectoryRecursive(const QString &folder);
// 0 when the folder does not exist or was deleted, -1 when the deletion failed.
int DeleteDirectory(const QString &folder);

void RuqToolsStartup();
void RuqToolsShutdown();
