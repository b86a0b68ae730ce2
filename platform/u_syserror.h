#pragma once
// Why a file could not be read or written, worded for the user: a German sentence that names the
// file and says what stands in the way, then the system's own text in brackets, so that an
// administrator still finds the exact cause.
#include <QString>

enum class TFileAccess {
    Read,
    Write,
    MakeFolder, // path is the folder that could not be made
};

// errnum is the errno of the call that failed, taken right after it; 0 gives the general sentence
// alone. An errno without a sentence of its own gives the general sentence and the system's text.
QString SystemErrorText(int errnum, const QString &path, TFileAccess access);
