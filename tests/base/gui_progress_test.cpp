/*
 * These tests drive the global progress window through ShowProgress and HideProgress.
 * TClockOverride fixes the time so the once-a-second processing of pending events can be traced in
 * milliseconds. TimerRefreshTimer is called directly to stand for the timer's ticks. TearDown
 * deletes the window after each test, and HideBeforeAnyShow relies on starting with none.
 */
#include "base/F_QVZProgress.h"
#include "base/u_logfile.h"
#include "platform/clock.h"
#include "platform/u_timer.h"
#include "platform/u_widgets.h"
#include "support/startup_programfolder.h"

#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

namespace
{
// The fixed start; the clock is moved relative to it.
const QDateTime T0(QDate(2024, 3, 1), QTime(10, 0));

class Progress : public ::testing::Test
{
  protected:
    // Deleting here means each test creates its window anew with its first ShowProgress.
    void TearDown() override { delete QVZProgress; }
    static double Position() { return QVZProgress->AdvSmoothProgressBar1->Position(); }
};
} // namespace

TEST_F(Progress, HideBeforeAnyShowDoesNothing)
{
    HideProgress();
    EXPECT_EQ(QVZProgress, nullptr);
}

TEST_F(Progress, ProcessesPendingMessagesAtMostOnceASecond)
{
    TClockOverride clock(T0);
    int pumped = 0;
    // A zero-delay call left pending: pumped counts how often ShowProgress processed pending
    // events.
    QTimer::singleShot(0, [&] { ++pumped; });
    ShowProgress(QStringLiteral("Lade Daten"), 0);
    ASSERT_NE(QVZProgress, nullptr);
    EXPECT_TRUE(QVZProgress->isVisible());
    EXPECT_EQ(QVZProgress->windowTitle(), "Fortschritt");
    EXPECT_EQ(QVZProgress->Label1->text(), "Lade Daten");
    EXPECT_EQ(Position(), 1);
    EXPECT_TRUE(QVZProgress->TimerRefresh->Enabled());
    EXPECT_EQ(QVZProgress->TimerRefresh->Interval(), 1000);
    EXPECT_EQ(pumped, 0); // the window was made less than a second ago

    clock.Set(T0.addMSecs(1000));
    // Exactly 1000 ms after creation is not yet enough; at 1001 ms the events are processed and
    // FLastPump moves on.
    ShowProgress(QString(), 0);
    EXPECT_EQ(pumped, 0);
    clock.Set(T0.addMSecs(1001));
    ShowProgress(QString(), 0);
    EXPECT_EQ(pumped, 1);
    EXPECT_EQ(QVZProgress->FLastPump, T0.addMSecs(1001));
    QTimer::singleShot(0, [&] { ++pumped; });
    // 1500 ms is only 499 ms after the last processing, so the new pending call stays unprocessed.
    clock.Set(T0.addMSecs(1500));
    ShowProgress(QString(), 0);
    EXPECT_EQ(pumped, 1);
}

TEST_F(Progress, PositionFromPercent)
{
    TClockOverride clock(T0);
    ShowProgress(QStringLiteral("Schritt"), 0);
    // The cases show the rule: a nonzero percent is stored modulo 100 (250 gives 50, 100 gives 0,
    // -30 stays -30). A percent of 0 moves the bar one step from where it is (-30 gives -29, 99
    // wraps to 0).
    const std::vector<std::pair<int, double>> cases = {{40, 40}, {100, 0}, {250, 50}, {150, 50}, {-30, -30},
                                                       {0, -29}, {99, 99}, {0, 0},    {1, 1}};
    for (const auto &[percent, position] : cases) {
        ShowProgress(QString(), percent);
        EXPECT_EQ(Position(), position) << percent;
    }
    EXPECT_EQ(QVZProgress->Label1->text(), "Schritt"); // an empty text keeps the text shown
    ShowProgress(QString(), 37);
    // The bar's text shows the position with a "%" sign.
    EXPECT_EQ(QVZProgress->AdvSmoothProgressBar1->PositionText(), "37%");
}

TEST_F(Progress, HideStopsTheTimerAndKeepsTextAndPosition)
{
    TClockOverride clock(T0);
    ShowProgress(QStringLiteral("Export"), 30);
    HideProgress();
    EXPECT_FALSE(QVZProgress->isVisible());
    EXPECT_FALSE(QVZProgress->TimerRefresh->Enabled());
    // Stopped means a late tick neither shows the window nor moves the bar.
    QVZProgress->TimerRefreshTimer(); // a tick left over does nothing while stopped
    EXPECT_FALSE(QVZProgress->isVisible());
    // Showing it again with an empty text and 0 keeps "Export" and moves the bar one step, from 30
    // to 31.
    ShowProgress(QString(), 0);
    EXPECT_EQ(QVZProgress->Label1->text(), "Export");
    EXPECT_EQ(Position(), 31);
}

TEST_F(Progress, TickMovesTheBarAndShowsAWindowHiddenByOtherMeans)
{
    TClockOverride clock(T0);
    ShowProgress(QStringLiteral("Export"), 98);
    // A tick steps the bar like a 0 percent call: 98 to 99, then 99 wraps to 0.
    QVZProgress->TimerRefreshTimer();
    EXPECT_EQ(Position(), 99);
    QVZProgress->TimerRefreshTimer();
    EXPECT_EQ(Position(), 0);
    // hide() leaves the timer running, so the next tick shows the window again.
    QVZProgress->hide();
    QVZProgress->TimerRefreshTimer();
    EXPECT_TRUE(QVZProgress->isVisible());
    EXPECT_EQ(Position(), 0);
}

TEST_F(Progress, LinesAtLevel70)
{
    TClockOverride clock(T0);
    TTempProgramFolder folder;
    // At level 10 nothing is written. At 70 each call writes its text (an empty one as ""), and
    // HideProgress writes "hideprogress".
    LogLevel = 10;
    ShowProgress(QStringLiteral("still"), 5);
    HideProgress();
    LogLevel = 70;
    ShowProgress(QStringLiteral("Lade"), 5);
    ShowProgress(QString(), 0);
    HideProgress();
    QStringList texts = folder.LogTexts().mid(1);
    texts.removeIf([](const QString &t) { return t.startsWith("Qt: "); }); // the offscreen platform's notes
    EXPECT_EQ(texts, (QStringList{"Lade", "", "hideprogress"}));
}
