#pragma once
// Errors that no handler catches. Each command handler runs inside Guarded, and the application's
// notify is the last net: the silent abort (EAbort) ends the command without a word, any other
// error is written to the log and shown with ShowError, German first: an error that does not say
// in German what could not be done (the server's own text, as a rule English) gets
// kCommandFailedLead before it. No exception ever crosses the event loop.
#include <QString>
#include <cstddef>
#include <exception>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

// Put before the text of an error that reaches the application's handler without a German sentence
// that says what could not be done.
inline const QString kCommandFailedLead = QStringLiteral("Der Befehl konnte nicht ausgeführt werden.");

// The application's handling of an uncaught error.
void HandleException(std::exception_ptr error) noexcept;

// For a catch block: ends the command with the error in flight, told as lead (the German sentence
// that says what could not be done) followed by the error's own text (ECommandFailed). A silent
// abort, and an error that says in German what could not be done already (ECommandFailed, a value
// the program refused), go on as they are.
[[noreturn]] void RethrowWithLead(const QString &lead);

// Runs one step of a command and returns what it returns; a failure ends the command with lead
// before the error's own text, as RethrowWithLead does.
template <class F> decltype(auto) WithLead(const QString &lead, F &&step)
{
    try {
        return std::forward<F>(step)();
    } catch (...) {
        RethrowWithLead(lead);
    }
}

// Runs a command handler; returns false when it ended with an error (handled already).
bool Guarded(const std::function<void()> &handler) noexcept;

namespace guard_detail
{
template <class F, class Tuple, std::size_t... I> constexpr bool TakesLeading(std::index_sequence<I...>)
{
    return std::is_invocable_v<F &, std::tuple_element_t<I, Tuple>...>;
}

template <class F, class Tuple, std::size_t... I> void CallLeading(F &f, Tuple &t, std::index_sequence<I...>)
{
    f(std::get<I>(t)...);
}

// Calls f with as many of the leading arguments as it takes, like a connection to a slot with
// fewer parameters than the signal.
template <std::size_t N, class F, class Tuple> void CallWithLeading(F &f, Tuple &t)
{
    if constexpr (TakesLeading<F, Tuple>(std::make_index_sequence<N>{}))
        CallLeading(f, t, std::make_index_sequence<N>{});
    else if constexpr (N > 0)
        CallWithLeading<N - 1>(f, t);
    else
        static_assert(N != 0, "the handler does not fit the signal");
}
} // namespace guard_detail

// Wraps a handler for connect(): GuardedSlot([this] { Neu1Click(); }). The handler gets as many of
// the signal's arguments as it takes.
template <class F> auto GuardedSlot(F handler)
{
    return [handler = std::move(handler)](auto &&...args) mutable {
        auto arguments = std::forward_as_tuple(args...);
        Guarded([&] { guard_detail::CallWithLeading<sizeof...(args)>(handler, arguments); });
    };
}

// Runs one event delivery; an error out of it is handled and the event counts as not handled.
bool GuardedNotify(const std::function<bool()> &deliver) noexcept;
