#pragma once
// Errors that no handler catches. Each command handler runs inside Guarded, and the application's
// notify is the last net: the silent abort (EAbort) ends the command without a word, any other
// error is written to the log and shown with ShowError. No exception ever crosses the event loop.
#include <exception>
#include <functional>
#include <utility>

// The application's handling of an uncaught error.
void HandleException(std::exception_ptr error) noexcept;

// Runs a command handler; returns false when it ended with an error (handled already).
bool Guarded(const std::function<void()> &handler) noexcept;

// Wraps a handler for connect(): GuardedSlot([this] { Neu1Click(); }). The signal's arguments are
// passed on.
template <class F> auto GuardedSlot(F handler)
{
    return [handler = std::move(handler)](auto &&...args) {
        Guarded([&] { handler(std::forward<decltype(args)>(args)...); });
    };
}

// Runs one event delivery; an error out of it is handled and the event counts as not handled.
bool GuardedNotify(const std::function<bool()> &deliver) noexcept;
