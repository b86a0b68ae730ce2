#include "base/u_errors.h"
#include "platform/exceptions.h"
#include "support/messagebox_recorder.h"

#include <QAction>
#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

TEST(UncaughtErrors, SilentAbortPassesWithoutAMessage)
{
    TMessageBoxRecorder boxes;
    EXPECT_FALSE(Guarded([] { throw EAbort(); }));
    EXPECT_TRUE(Guarded([] {}));
    EXPECT_TRUE(boxes.Entries.empty());
}

TEST(UncaughtErrors, OtherErrorsAreShownWithTheirMessage)
{
    TMessageBoxRecorder boxes;
    EXPECT_FALSE(Guarded([] { throw std::runtime_error("Datei nicht gefunden: Ä.ini"); }));
    EXPECT_FALSE(Guarded([] { throw 42; }));
    ASSERT_EQ(boxes.Entries.size(), 2u);
    EXPECT_EQ(boxes.Entries[0].Kind, TMessageBoxKind::OkOnly);
    EXPECT_EQ(boxes.Entries[0].Title, "Fehler");
    EXPECT_EQ(boxes.Entries[0].Text, QString::fromUtf8("Datei nicht gefunden: Ä.ini"));
    EXPECT_EQ(boxes.Entries[1].Text, "Unbekannter Fehler");
}

TEST(UncaughtErrors, GuardedSlotKeepsErrorsOutOfTheSignal)
{
    TMessageBoxRecorder boxes;
    QAction action;
    bool checkedSeen = false;
    QObject::connect(&action, &QAction::triggered, GuardedSlot([&](bool checked) {
        checkedSeen = checked;
        throw std::runtime_error("kaputt");
    }));
    action.setCheckable(true);
    action.trigger();
    EXPECT_TRUE(checkedSeen);
    ASSERT_EQ(boxes.Entries.size(), 1u);
    EXPECT_EQ(boxes.Entries[0].Text, "kaputt");
}

TEST(UncaughtErrors, LastNetAroundEventDelivery)
{
    TMessageBoxRecorder boxes;
    EXPECT_TRUE(GuardedNotify([] { return true; }));
    EXPECT_FALSE(GuardedNotify([]() -> bool { throw EAbort(); }));
    EXPECT_FALSE(GuardedNotify([]() -> bool { throw std::logic_error("x"); }));
    ASSERT_EQ(boxes.Entries.size(), 1u);
    EXPECT_EQ(boxes.Entries[0].Text, "x");
}
