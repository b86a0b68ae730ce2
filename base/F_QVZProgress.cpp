/*
 * Keeps one lazily created progress window in the global QVZProgress. ShowProgress creates, fills
 * and shows it and enables a refresh timer; HideProgress disables the timer and hides the window.
 * While the timer runs, each tick advances the bar by one step and processes pending events, so
 * work that calls ShowProgress rarely still repaints. The destructor clears the global, which
 * ShowProgress checks again after running the event loop.
 */
#include "base/F_QVZProgress.h"

#include "base/u_logfile.h"
#include "platform/clock.h"
#include "platform/u_timer.h"
#include "platform/u_widgets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QVBoxLayout>
#include <cmath>

TQVZProgress *QVZProgress = nullptr;

namespace
{
// (position + 1, rounded) mod 100: the bar creeps on and starts again after 99.
double NextPosition(double position)
{
    // Example: 41.6 becomes 43, while 98.6 rounds to 100 and wraps to 0.
    return static_cast<double>(std::llround(position + 1) % 100);
}
} // namespace

TQVZProgress::TQVZProgress(QWidget *owner) : TQVZFORM(owner, QSize(412, 125))
{
    setObjectName(QStringLiteral("QVZProgress"));
    setWindowTitle(QStringLiteral("Fortschritt"));
    // No system menu and no close box: only the program hides this window.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(10);
    Label1 = new TLabel(QStringLiteral("Bitte warten..."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(16);
    Label1->setFont(f);
    layout->addWidget(Label1, 1);
    AdvSmoothProgressBar1 = new TAdvSmoothProgressBar(this);
    AdvSmoothProgressBar1->setObjectName(QStringLiteral("AdvSmoothProgressBar1"));
    AdvSmoothProgressBar1->setFixedHeight(17);
    layout->addWidget(AdvSmoothProgressBar1);

    // A tick every 1000 ms calls TimerRefreshTimer.
    TimerRefresh = new TTimer(1000, this);
    TimerRefresh->setObjectName(QStringLiteral("TimerRefresh"));
    connect(TimerRefresh, &TTimer::Timer, this, &TQVZProgress::TimerRefreshTimer);

    // Start point for the once-a-second limit on event processing in ShowProgress.
    FLastPump = Now();
}

TQVZProgress::~TQVZProgress()
{
    // Clears the global only when it points here, so the next ShowProgress builds a new window.
    if (QVZProgress == this)
        QVZProgress = nullptr;
}

void TQVZProgress::TimerRefreshTimer()
{
    // A tick that still arrives after the timer was disabled, as HideProgress does, changes
    // nothing.
    if (!TimerRefresh->Enabled())
        return;
    // A tick that finds the window hidden shows it again instead of moving the bar, so only
    // HideProgress, which also disables the timer, keeps it hidden.
    if (isVisible())
        AdvSmoothProgressBar1->SetPosition(NextPosition(AdvSmoothProgressBar1->Position()));
    else
        show();
    QCoreApplication::processEvents();
}

void TQVZProgress::closeEvent(QCloseEvent *e)
{
    // A close asked for by the window system is ignored; close() called by the program is not
    // spontaneous and passes to the base form.
    if (e->spontaneous())
        e->ignore();
    else
        TQVZFORM::closeEvent(e);
}

void ShowProgress(const QString &text, int percent)
{
    WriteLog(text, 70);
    if (!QVZProgress)
        QVZProgress = new TQVZProgress();
    if (!text.isEmpty())
        QVZProgress->Label1->SetCaption(text);
    auto *bar = QVZProgress->AdvSmoothProgressBar1;
    if (percent != 0)
        bar->SetPosition(percent % 100);
    else
        bar->SetPosition(NextPosition(bar->Position()));
    if (!QVZProgress->isVisible())
        QVZProgress->show();
    // Events are processed at most once a second from here; the refresh timer covers the time
    // between calls.
    if (QVZProgress->FLastPump.msecsTo(Now()) > 1000) {
        QCoreApplication::processEvents();
        // Another handler run by processEvents may have freed the window at shutdown.
        if (!QVZProgress)
            return;
        QVZProgress->FLastPump = Now();
    }
    // Enabled on every call, so the timer runs again after an earlier HideProgress.
    QVZProgress->TimerRefresh->SetEnabled(true);
}

void HideProgress()
{
    if (!QVZProgress)
        return;
    try {
        QVZProgress->TimerRefresh->SetEnabled(false);
        QVZProgress->hide();
        WriteLog(QStringLiteral("hideprogress"), 70);
    } catch (...) {
        // A message box must always be able to appear.
    }
}
