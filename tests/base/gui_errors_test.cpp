#include "base/u_errors.h"
#include "base/u_logfile.h"
#include "platform/exceptions.h"
#include "support/messagebox_recorder.h"
#include "support/startup_programfolder.h"

#include <QAction>
#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

namespace
{
// Log texts after the "Startup:" line, without the offscreen platform's notes.
QStringList OwnLines(const TTempProgramFolder &folder)
{
    QStringList texts = folder.LogTexts().mid(1);
    texts.removeIf([](const QString &t) { return t.startsWith("Qt: "); });
    return texts;
}
} // namespace

TEST(UncaughtErrors, SilentAbortPassesWithoutAMessage)
{
    TMessageBoxRecorder boxes;
    EXPECT_FALSE(Guarded([] { throw EAbort(); }));
    EXPECT_TRUE(Guarded([] {}));
    EXPECT_TRUE(boxes.Entries.empty());
}

TEST(UncaughtErrors, OtherErrorsAreLoggedAndShownWithTheirMessage)
{
    TTempProgramFolder folder;
    LogLevel = 1;
    TMessageBoxRecorder boxes;
    EXPECT_FALSE(Guarded([] { throw EAbort(); }));
    EXPECT_FALSE(Guarded([] { throw std::runtime_error("Datei nicht gefunden: Ä.ini"); }));
    EXPECT_FALSE(Guarded([] { throw 42; }));
    ASSERT_EQ(boxes.Entries.size(), 2u);
    EXPECT_EQ(boxes.Entries[0].Kind, TMessageBoxKind::OkOnly);
    EXPECT_EQ(boxes.Entries[0].Title, "Fehler");
    EXPECT_EQ(boxes.Entries[0].Text, QString::fromUtf8("Datei nicht gefunden: Ä.ini"));
    EXPECT_EQ(boxes.Entries[1].Text, "Unbekannter Fehler");
    EXPECT_EQ(OwnLines(folder),
              (QStringList{QString::fromUtf8("Exception: Datei nicht gefunden: Ä.ini"),
                           QString::fromUtf8("messageboxok: Fehler Datei nicht gefunden: Ä.ini"),
                           "Exception: Unbekannter Fehler", "messageboxok: Fehler Unbekannter Fehler"}));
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
