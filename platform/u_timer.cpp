#include "platform/u_timer.h"

TTimer::TTimer(int interval, QObject *parent) : QObject(parent)
{
    FTimer.setInterval(interval);
    FTimer.setTimerType(Qt::PreciseTimer);
    connect(&FTimer, &QTimer::timeout, this, [this] { emit Timer(this); });
}

void TTimer::SetEnabled(bool enabled)
{
    if (enabled && !FTimer.isActive())
        FTimer.start();
    else if (!enabled)
        FTimer.stop();
}

void TTimer::SetInterval(int msec)
{
    if (msec != FTimer.interval())
        FTimer.setInterval(msec); // a running timer starts its rhythm afresh with the new interval
}
