#pragma once
// Files the program makes for itself (log, settings, the database copied from the template) hold
// names, addresses and possibly a server password: a new one is readable and writable by its owner
// only. A file that exists keeps the mode and owner its administrator gave it.
#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <sys/types.h>

// rw------- : the mode of every such file the program creates.
inline constexpr QFileDevice::Permissions OwnerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Makes folder and every missing parent, each new one with exactly the given mode whatever the
// umask (folders that exist are left as they are). True when the folder exists afterwards; else
// errno tells why.
bool MakeFolderPath(const QString &folder, mode_t mode);

// Reads the whole file through the system calls, so that a failure keeps the errno of the call
// that failed for the user's message: 0 when read, otherwise why not (a folder in the file's place
// is EISDIR).
int ReadWholeFile(const QString &fileName, QByteArray &bytes);

// Writes all of content to the descriptor at its position, again after an interruption; false
// with errno set when the system takes less.
bool WriteAll(int fd, const QByteArray &content);

// MakeFolderPath with rwx------: for folders that hold nothing but such files.
bool MakeOwnerOnlyPath(const QString &folder);

// Who may read a file that ReplaceFileContent makes new.
enum class TNewFileMode {
    OwnerOnly,    // rw------- : the program's own files
    UserDocument, // rw-rw-rw- less the umask, as any file the user saves (an export)
};

// Replaces the content of path as a whole: written to a temporary file beside it, flushed, then
// renamed over it, so a full disk or a crash never leaves half a file. A new file gets the mode
// newFile asks for; an existing one keeps its mode (and its owner, where the system lets us).
// Where the folder takes no new file but the file itself is writable, the file is written in
// place: the room for the new content is secured first, so a full disk leaves the old content
// whole. A symbolic link is followed: its target is written, the link stays. False on failure,
// with the errno of the call that failed in errnum; the old content is then unchanged (except
// when the disk fails while a secured write in place is under way).
bool ReplaceFileContent(const QString &path, const QByteArray &content, int *errnum = nullptr,
                        TNewFileMode newFile = TNewFileMode::OwnerOnly);
