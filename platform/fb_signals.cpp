#include "platform/fb_signals.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ibase.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace
{
void (*SignalHandOver)() = nullptr;

// Asked by the client library before it shuts down; a non-zero answer in the confirmation phase
// cancels the shut-down. Only a shut-down caused by a signal is refused: the program then closes
// in its own order and the engine goes when the program has ended.
int OnFirebirdShutdown(const int reason, const int mask, void *)
{
    if (reason != fb_shutrsn_signal || (mask & fb_shut_confirmation) == 0)
        return 0;
    if (SignalHandOver)
        SignalHandOver();
    return 1;
}
} // namespace

bool KeepFirebirdUpOnSignals(void (*onSignal)())
{
    SignalHandOver = onSignal;
    ISC_STATUS_ARRAY status = {};
    fb_shutdown_callback(status, OnFirebirdShutdown, fb_shut_confirmation, nullptr);
    return !(status[0] == 1 && status[1] != 0);
}

void EndFirebird(int exitCode)
{
    static bool ended = false;
    if (ended)
        return;
    ended = true;
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (!cv.wait_for(lock, std::chrono::seconds(30), [&] { return done; })) {
            std::fputs("velloran: the database engine did not shut down; the program ends all the same\n",
                       stderr);
            std::fflush(nullptr);
            _exit(exitCode);
        }
    });
    fb_shutdown(0, fb_shutrsn_app_stopped);
    {
        const std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    cv.notify_one();
    watchdog.join();
}
