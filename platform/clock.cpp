/*
 * Keeps one stored clock function that answers Now and Today when set; otherwise they read the
 * system clock. TClockOverride installs a lambda returning its FNow, which Set can move, and its
 * destructor restores the system clock.
 */
#include "platform/clock.h"

namespace
{
std::function<QDateTime()> &ClockFunction()
{
    static std::function<QDateTime()> clock;
    return clock;
}
} // namespace

QDateTime Now()
{
    auto &clock = ClockFunction();
    return clock ? clock() : QDateTime::currentDateTime();
}

QDate Today() { return Now().date(); }

void SetClock(std::function<QDateTime()> clock) { ClockFunction() = std::move(clock); }

void ResetClock() { ClockFunction() = nullptr; }

TClockOverride::TClockOverride(const QDateTime &fixed) : FNow(fixed)
{
    SetClock([this] { return FNow; });
}

TClockOverride::~TClockOverride() { ResetClock(); }
