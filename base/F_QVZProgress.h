#pragma once
// Non-modal progress window "Fortschritt": a line of text and a bar. A refresh timer keeps the
// bar moving and the program responsive while it is shown.
#include "base/F_QVZFORM.h"

#include <QDateTime>
#include <QString>

class TLabel;
class TAdvSmoothProgressBar;
class TTimer;

class TQVZProgress : public TQVZFORM
{
    Q_OBJECT
  public:
    explicit TQVZProgress(QWidget *owner = nullptr);
    ~TQVZProgress() override;

    TLabel *Label1 = nullptr;
    TAdvSmoothProgressBar *AdvSmoothProgressBar1 = nullptr;
    TTimer *TimerRefresh = nullptr;
    // When pending messages were last processed by ShowProgress.
    QDateTime FLastPump;

    void TimerRefreshTimer();

  protected:
    void closeEvent(QCloseEvent *e) override;
};

// Created by the first ShowProgress and kept until the program ends.
extern TQVZProgress *QVZProgress;

// Shows or updates the progress window. An empty text keeps the text shown; percent 0 lets the
// bar creep on by one, any other value sets it to percent mod 100.
void ShowProgress(const QString &text, int percent);
// Hides the progress window and stops its timer. Never throws.
void HideProgress();
