// The opener is started directly rather than through Qt: the program keeps its termination signals
// blocked in every thread (they are taken by a thread of their own), and a child inherits that
// mask across exec. The opener, and whatever it starts, gets the signals as a new process has them.
#include "platform/u_shell.h"

#include <QFile>
#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

extern char **environ;

bool OpenWithDesktop(const QString &path)
{
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0)
        return false;
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP, SIGPIPE})
        sigaddset(&defaults, signalNumber);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // A shell puts the opener into the background and ends at once: the opener is then nobody's
    // child to wait for, and the path reaches it as an argument, never as shell text.
    QByteArray file = QFile::encodeName(path);
    char shell[] = "/bin/sh", option[] = "-c", name[] = "sh";
    char command[] = "xdg-open \"$1\" >/dev/null 2>&1 &";
    char *argv[] = {shell, option, command, name, file.data(), nullptr};
    pid_t pid = 0;
    const bool started = posix_spawn(&pid, shell, nullptr, &attributes, argv, environ) == 0;
    posix_spawnattr_destroy(&attributes);
    if (started)
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    return started;
}
