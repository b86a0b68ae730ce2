/*
 * These tests run work through Guarded, GuardedSlot and GuardedNotify and check which errors come
 * out as one "Fehler" box with an OK button, and with what text. A TMessageBoxRecorder in each
 * test records every box and answers it, so nothing waits for a user. EAbort ends the work with no
 * box. An EDataCheckError or ECommandFailed keeps its own text. Any other error gets a German lead
 * line before its own text, or "Unbekannter Fehler" if it is not a std::exception. With LogLevel 1
 * the log keeps the original text, followed by the box's line.
 */
#include "base/u_errors.h"
#include "base/u_logfile.h"
#include "platform/dataset.h"
#include "platform/exceptions.h"
#include "support/messagebox_recorder.h"
#include "support/startup_programfolder.h"

#include <QAction>
#include <QCoreApplication>
#include <QTimer>
#include <functional>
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
    // Guarded returns false whenever the work throws, and the recorder must stay empty for an
    // EAbort with or without a text.
    EXPECT_FALSE(Guarded([] { throw EAbort(); }));
    // The abort that ends a command whose failure an error event has shown already.
    EXPECT_FALSE(Guarded([] { throw EAbort("lock time-out on wait transaction"); }));
    // Work that ends normally makes Guarded return true. The empty-recorder check below covers all
    // three calls.
    EXPECT_TRUE(Guarded([] {}));
    EXPECT_TRUE(boxes.Entries.empty());
}

// Every error that reaches the handler gives one box, German first: the server's own English gets
// the general lead before it; a text that says in German what could not be done stands as it is.
TEST(UncaughtErrors, OneBoxGermanFirstAndTheOriginalTextAfterIt)
{
    TTempProgramFolder folder;
    // At level 1 each box writes its line, so both the exception line and the box line can be
    // compared.
    LogLevel = 1;
    // The lead ends in "\r", the line break the message box turns into a new line, so the original
    // text starts on a line of its own.
    const QString lead = QString::fromUtf8("Der Befehl konnte nicht ausgeführt werden.\r");
    const struct {
        const char *Case;
        std::function<void()> Throw;
        QString Shown;
    } cases[] = {
        {"server's English", [] { throw std::runtime_error("lock time-out on wait transaction"); },
         lead + "lock time-out on wait transaction"},
        {"engine's English over lines",
         [] { throw EDatabaseError("I/O error during \"write\" operation\nNo space left on device"); },
         lead + "I/O error during \"write\" operation\nNo space left on device"},
        {"not a std::exception", [] { throw 42; }, lead + "Unbekannter Fehler"},
        {"a value the program refused",
         [] {
             throw EDataCheckError(
                 QString::fromUtf8("„31.02.2026“ im Feld „Datum“ ist kein gültiges Datum."));
         },
         QString::fromUtf8("„31.02.2026“ im Feld „Datum“ ist kein gültiges Datum.")},
        {"led already", [] { throw ECommandFailed("Die Urkunde 7 konnte nicht gelöscht werden.\rdeadlock"); },
         QString::fromUtf8("Die Urkunde 7 konnte nicht gelöscht werden.\rdeadlock")},
    };
    // The folder and its log live across all cases, but each case gets a fresh recorder so that
    // Entries[0] is that case's box.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        TMessageBoxRecorder boxes;
        // The log only grows, so this count marks where the current case's lines begin.
        const qsizetype logged = OwnLines(folder).size();
        EXPECT_FALSE(Guarded(c.Throw));
        ASSERT_EQ(boxes.Entries.size(), 1u);
        EXPECT_EQ(boxes.Entries[0].Kind, TMessageBoxKind::OkOnly);
        EXPECT_EQ(boxes.Entries[0].Title, "Fehler");
        EXPECT_EQ(boxes.Entries[0].Text, c.Shown);
        // The log keeps the original text, then the box's line.
        const QStringList lines = OwnLines(folder).mid(logged);
        ASSERT_EQ(lines.size(), 2);
        // Only the prefix is fixed; what follows it is the thrown text.
        EXPECT_TRUE(lines[0].startsWith("Exception: ")) << lines[0].toStdString();
        // The box line is "messageboxok: ", then the title, a space and the shown text, the same
        // form the message box tests check.
        EXPECT_EQ(lines[1], "messageboxok: Fehler " + c.Shown);
    }
}

TEST(UncaughtErrors, RethrowWithLeadSaysWhatCouldNotBeDone)
{
    TMessageBoxRecorder boxes;
    // withLead runs the failing work and calls RethrowWithLead inside catch(...), where the caught
    // exception is still current.
    const auto withLead = [](std::function<void()> failing) {
        return [failing] {
            try {
                failing();
            } catch (...) {
                RethrowWithLead("Die Urkunde 7 konnte nicht gelöscht werden.");
            }
        };
    };
    EXPECT_FALSE(Guarded(withLead([] { throw EDatabaseError("lock conflict on no wait transaction"); })));
    EXPECT_FALSE(Guarded(withLead([] { throw EAbort("told already"); })));
    EXPECT_FALSE(Guarded(withLead([] { throw EDataCheckError("Das Feld „Name“ darf nicht leer sein."); })));
    // Three failures but two boxes: the EAbort stays silent even after RethrowWithLead.
    ASSERT_EQ(boxes.Entries.size(), 2u);
    // The database error gets the given lead in place of the general one, joined to its text by
    // "\r".
    EXPECT_EQ(boxes.Entries[0].Text,
              QString::fromUtf8(
                  "Die Urkunde 7 konnte nicht gelöscht werden.\rlock conflict on no wait transaction"));
    // A data check error keeps its own text and drops the given lead.
    EXPECT_EQ(boxes.Entries[1].Text, QString::fromUtf8("Das Feld „Name“ darf nicht leer sein."));
}

TEST(UncaughtErrors, GuardedSlotKeepsErrorsOutOfTheSignal)
{
    TMessageBoxRecorder boxes;
    QAction action;
    bool checkedSeen = false;
    // The wrapped lambda takes the bool of triggered(bool). The exception it throws becomes a box
    // and does not leave trigger().
    QObject::connect(&action, &QAction::triggered, GuardedSlot([&](bool checked) {
        checkedSeen = checked;
        throw std::runtime_error("kaputt");
    }));
    // Made checkable so that trigger() turns it on and the slot receives true.
    action.setCheckable(true);
    action.trigger();
    EXPECT_TRUE(checkedSeen);
    ASSERT_EQ(boxes.Entries.size(), 1u);
    EXPECT_EQ(boxes.Entries[0].Text, kCommandFailedLead + "\rkaputt");
}

TEST(UncaughtErrors, LastNetAroundEventDelivery)
{
    TMessageBoxRecorder boxes;
    // GuardedNotify passes on the work's own result when it does not throw, and returns false when
    // it does. Only the logic_error gives a box.
    EXPECT_TRUE(GuardedNotify([] { return true; }));
    EXPECT_FALSE(GuardedNotify([]() -> bool { throw EAbort(); }));
    EXPECT_FALSE(GuardedNotify([]() -> bool { throw std::logic_error("x"); }));
    ASSERT_EQ(boxes.Entries.size(), 1u);
    EXPECT_EQ(boxes.Entries[0].Text, kCommandFailedLead + "\rx");
}
