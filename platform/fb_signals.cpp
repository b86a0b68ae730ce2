#include "platform/fb_signals.h"

#include <ibase.h>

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
