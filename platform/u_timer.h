#pragma once
// A timer that is switched on and off like a flag. Switching on a timer that already runs leaves
// it in its rhythm (QTimer::start would restart the interval and postpone the next tick).
#include <QObject>
#include <QTimer>

class TTimer : public QObject
{
    Q_OBJECT
  public:
    explicit TTimer(int interval = 1000, QObject *parent = nullptr);

    bool Enabled() const { return FTimer.isActive(); }
    void SetEnabled(bool enabled);
    int Interval() const { return FTimer.interval(); }
    // Milliseconds to the next tick; -1 while disabled.
    int RemainingTime() const { return FTimer.remainingTime(); }
    void SetInterval(int msec);

    // Free integer for the owner (e.g. a tick counter).
    int Tag = 0;

  signals:
    void Timer(TTimer *sender);

  private:
    QTimer FTimer;
};
