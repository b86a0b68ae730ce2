/*
 * Relays TCP connections from a loopback port of its own to a target port, on one background
 * thread that polls a wake pipe, the listening socket and both ends of every connection pair.
 * Down, Up and the destructor hand a command over in FPending under FMutex, wake the thread with a
 * byte on the pipe, and block until the thread clears FPending and signals FDone, so each call
 * returns only after the thread has acted. If the constructor's setup fails no thread starts and
 * these calls return at once.
 */
#include "support/tcp_proxy.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
// kNone is 0, the value FPending starts with, meaning no command is waiting.
enum { kNone = 0, kDown = 1, kUp = 2, kQuit = 3 };

bool WriteAll(int fd, const char *data, ssize_t size)
{
    while (size > 0) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that
        // would end the test program.
        const ssize_t n = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        // A send of 0 bytes counts as failure so that the loop cannot spin.
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

int ConnectLoopback(std::uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The connect blocks; -1 means that either the socket or the connection could not be made.
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}
} // namespace

TTcpProxy::TTcpProxy(std::uint16_t targetPort) : FTargetPort(targetPort)
{
    FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = 0; // a free port, chosen by the system
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // len receives the length of the address getsockname fills in.
    socklen_t len = sizeof a;
    // Any failing step leaves FPort at 0 and starts no thread; descriptors opened so far are
    // closed by the destructor.
    if (FListen < 0 || ::bind(FListen, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
        ::listen(FListen, 16) != 0 || ::getsockname(FListen, reinterpret_cast<sockaddr *>(&a), &len) != 0 ||
        ::pipe2(FWake, O_CLOEXEC) != 0) {
        return;
    }
    FPort = ntohs(a.sin_port);
    // The thread starts last, so every descriptor Loop uses is already set.
    FThread = std::thread([this] { Loop(); });
}

TTcpProxy::~TTcpProxy()
{
    if (FThread.joinable()) {
        Command(kQuit);
        FThread.join();
    }
    // Descriptors never opened are -1 and are skipped.
    for (int fd : {FListen, FWake[0], FWake[1]})
        if (fd >= 0)
            ::close(fd);
}

void TTcpProxy::Down()
{
    Command(kDown);
}

void TTcpProxy::Up()
{
    Command(kUp);
}

void TTcpProxy::Command(int command)
{
    // Without a thread nothing would ever clear FPending, and the wait below would never end.
    if (!FThread.joinable())
        return;
    std::unique_lock<std::mutex> lock(FMutex);
    FPending = command;
    const char c = 1;
    (void)!::write(FWake[1], &c, 1);
    FDone.wait(lock, [this] { return FPending == kNone; });
}

void TTcpProxy::Loop()
{
    struct TPair {
        int Client, Server;
    };
    std::vector<TPair> pairs;
    auto closeAll = [&pairs] {
        for (const TPair &p : pairs) {
            ::close(p.Client);
            ::close(p.Server);
        }
        pairs.clear();
    };
    for (;;) {
        // Layout: [0] is the wake pipe, [1] the listening socket, and pair i has its client at 2 +
        // 2i and its server at 3 + 2i.
        std::vector<pollfd> fds{{FWake[0], POLLIN, 0}, {FListen, POLLIN, 0}};
        for (const TPair &p : pairs) {
            fds.push_back({p.Client, POLLIN, 0});
            fds.push_back({p.Server, POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[0].revents) {
            char buffer[16];
            (void)!::read(FWake[0], buffer, sizeof buffer);
            std::lock_guard<std::mutex> lock(FMutex);
            // Pairs are closed before notify_all, so Down returns only once the connections are
            // cut.
            if (FPending == kDown) {
                FDown = true;
                closeAll();
            } else if (FPending == kUp) {
                FDown = false;
            }
            const bool quit = FPending == kQuit;
            FPending = kNone;
            FDone.notify_all();
            if (quit)
                break;
            // After closeAll the entries of fds refer to closed descriptors, so the round ends
            // here and fds is rebuilt.
            continue;
        }
        // A pair accepted just below has no entry in fds yet: it is read from in the next round.
        const size_t polled = pairs.size();
        if (fds[1].revents) {
            const int client = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                // While down no connection to the target is tried.
                const int server = FDown ? -1 : ConnectLoopback(FTargetPort);
                if (server < 0)
                    ::close(client); // what a client of a stopped server sees: the line goes dead
                else
                    pairs.push_back({client, server});
            }
        }
        std::vector<TPair> alive;
        for (size_t i = 0; i < pairs.size(); ++i) {
            const TPair p = pairs[i];
            bool ok = true;
            // Side 0 forwards client to server, side 1 server to client; the condition i < polled
            // skips a pair accepted in this round.
            for (int side = 0; side < 2 && ok && i < polled; ++side) {
                const pollfd &f = fds[2 + 2 * i + size_t(side)];
                if (!f.revents)
                    continue;
                char buffer[65536];
                const ssize_t n = ::recv(f.fd, buffer, sizeof buffer, 0);
                // A recv of 0 (peer closed), an error or a failed forward closes both ends, so one
                // side ending ends the whole pair.
                ok = n > 0 && WriteAll(side == 0 ? p.Server : p.Client, buffer, n);
            }
            if (ok) {
                alive.push_back(p);
            } else {
                ::close(p.Client);
                ::close(p.Server);
            }
        }
        pairs = alive;
    }
    // Reached on kQuit or when poll fails with anything but EINTR.
    closeAll();
}
