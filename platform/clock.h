#pragma once
// The one clock of the program. Everything that needs "now" or "today" asks here, so that tests
// can put the program on a fixed date (month change of the log, year of a new deed...).
#include <QDate>
#include <QDateTime>
#include <functional>

// Local date and time, with milliseconds.
QDateTime Now();
// Local date.
QDate Today();

// Test seam: replaces the clock until ResetClock(). A null function restores the system clock.
void SetClock(std::function<QDateTime()> clock);
void ResetClock();

// Test helper: holds a fixed or settable clock for the lifetime of the object.
class TClockOverride
{
  public:
    explicit TClockOverride(const QDateTime &fixed);
    ~TClockOverride();
    void Set(const QDateTime &now) { FNow = now; }
    TClockOverride(const TClockOverride &) = delete;
    TClockOverride &operator=(const TClockOverride &) = delete;

  private:
    QDateTime FNow;
};
