/*
 * These tests check the message box and the modal dialog base from the outside. WhenModal
 * registers an action that runs on the next modal window, so it must be set up before the blocking
 * ShowMessageBox, ShowMessageBoxOK, ShowError or ShowModal call. A result of 1 means the window
 * ended as OK and 2 as cancelled. Other tests cover the recorder, the hiding of the progress
 * window, the lines written to the log, and the process-wide "ended" switch that makes every box
 * end as cancelled.
 */
#include "base/F_Messagesbox.h"
#include "base/F_QVZFORMMODAL.h"
#include "base/F_QVZProgress.h"
#include "base/u_logfile.h"
#include "platform/u_timer.h"
#include "platform/u_widgets.h"
#include "support/messagebox_recorder.h"
#include "support/startup_programfolder.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace
{
// Log texts after the "Startup:" line, without the offscreen platform's notes.
QStringList OwnLines(const TTempProgramFolder &folder)
{
    QStringList texts = folder.LogTexts().mid(1);
    texts.removeIf([](const QString &t) { return t.startsWith("Qt: "); });
    return texts;
}
// findChild returns null when no child has that name, and the tests call through the result
// unchecked, so the object names must match the form's buttons.
TAdvSmoothButton *Button(QWidget *w, const char *name)
{
    return w->findChild<TAdvSmoothButton *>(name);
}
} // namespace

TEST(MessageBox, HowTheUserEndsIt)
{
    struct TCase {
        const char *what;
        std::function<void(TQVZFORM *)> action;
        int expected;
    };
    // Each way of ending the box is paired with its result: 1 for OK and for Enter in any form,
    // even with Abbruch focused, and 2 for Abbruch, Esc and the close box.
    const std::vector<TCase> cases = {
        {"click OK", [](TQVZFORM *w) { QTest::mouseClick(Button(w, "ASButtonOK"), Qt::LeftButton); }, 1},
        {"Enter", [](TQVZFORM *w) { QTest::keyClick(w, Qt::Key_Return); }, 1},
        {"keypad Enter", [](TQVZFORM *w) { QTest::keyClick(w, Qt::Key_Enter); }, 1},
        {"Enter while a button has the focus",
         [](TQVZFORM *w) {
             // Even with the focus on Abbruch, Enter still ends the box as OK (result 1).
             Button(w, "ASBCancel")->setFocus();
             QTest::keyClick(Button(w, "ASBCancel"), Qt::Key_Return);
         },
         1},
        {"click Abbruch", [](TQVZFORM *w) { QTest::mouseClick(Button(w, "ASBCancel"), Qt::LeftButton); }, 2},
        {"Esc", [](TQVZFORM *w) { QTest::keyClick(w, Qt::Key_Escape); }, 2},
        {"close box", [](TQVZFORM *w) { w->close(); }, 2},
    };
    for (const auto &c : cases) {
        // Registered before the call, because ShowMessageBox does not return until the box has
        // ended.
        WhenModal(c.action);
        EXPECT_EQ(ShowMessageBox(QStringLiteral("Hinweis"), QStringLiteral("Weiter?")), c.expected) << c.what;
        // No modal window may be left over, or the next case's action would act on a stale box.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << c.what;
    }
}

TEST(MessageBox, OkOnlyBoxesHideAbbruchAndStillEndOnEscAndCloseBox)
{
    // Esc and the close box still end an OK-only box, and so does Enter.
    for (auto end : std::vector<std::function<void(TQVZFORM *)>>{
             [](TQVZFORM *w) { QTest::keyClick(w, Qt::Key_Escape); }, [](TQVZFORM *w) { w->close(); },
             [](TQVZFORM *w) { QTest::keyClick(w, Qt::Key_Return); }}) {
        bool seen = false;
        WhenModal([&](TQVZFORM *w) {
            seen = true;
            EXPECT_EQ(w->windowTitle(), "Fehler");
            EXPECT_FALSE(Button(w, "ASBCancel")->isVisible());
            EXPECT_TRUE(Button(w, "ASButtonOK")->isVisible());
            end(w);
        });
        ShowError(QStringLiteral("Nicht gefunden !"));
        // seen shows that ShowError opened a real modal box, not just a log line.
        EXPECT_TRUE(seen);
    }
}

TEST(MessageBox, TextBreaksAtCrAndIsShownAsPlainText)
{
    // Built and filled without being shown, to check the label's settings directly.
    TForm_Messagebox box;
    box.SetMessage(QStringLiteral("Hinweis"), QStringLiteral("Zeile 1\rZeile <b>2</b>"));
    EXPECT_EQ(box.windowTitle(), "Hinweis");
    // "\r" turns into "\n", and the markup shows literally because the label uses plain text.
    EXPECT_EQ(box.Messagetext->text(), "Zeile 1\nZeile <b>2</b>");
    EXPECT_EQ(box.Messagetext->textFormat(), Qt::PlainText);
    EXPECT_TRUE(box.Messagetext->alignment() & Qt::AlignHCenter);
    EXPECT_TRUE(box.Messagetext->wordWrap());
}

TEST(MessageBox, ResponderRecordsKindTitleAndTextAndAnswers)
{
    TMessageBoxRecorder boxes{2};
    // With the recorder made with 2, this question is answered 2, while the last one, with an
    // empty title and text, is answered 1.
    EXPECT_EQ(ShowMessageBox(QStringLiteral("Hinweis"), QStringLiteral("a\rb")), 2);
    ShowMessageBoxOK(QStringLiteral("Fehler!"), QString());
    ShowError(QStringLiteral("Nicht gefunden !"));
    EXPECT_EQ(ShowMessageBox(QString(), QString()), 1);
    // Both OK-only calls are recorded too. ShowError's entry carries the title "Fehler".
    ASSERT_EQ(boxes.Entries.size(), 4u);
    EXPECT_EQ(boxes.Entries[0].Kind, TMessageBoxKind::OkCancel);
    EXPECT_EQ(boxes.Entries[0].Text, "a\rb");
    EXPECT_EQ(boxes.Entries[1].Kind, TMessageBoxKind::OkOnly);
    EXPECT_EQ(boxes.Entries[1].Title, "Fehler!");
    EXPECT_EQ(boxes.Entries[2].Kind, TMessageBoxKind::OkOnly);
    EXPECT_EQ(boxes.Entries[2].Title, "Fehler");
    EXPECT_EQ(boxes.Entries[2].Text, "Nicht gefunden !");
}

TEST(MessageBox, HidesTheProgressWindowFirst)
{
    // This creates the global progress window, which the box must hide before it shows.
    ShowProgress(QStringLiteral("Lade..."), 10);
    ASSERT_TRUE(QVZProgress->isVisible());
    bool hiddenWhileShown = false;
    WhenModal([&](TQVZFORM *w) {
        // Checked while the box is up: the window is hidden and its refresh timer is stopped, so a
        // tick cannot show it again over the box.
        hiddenWhileShown = !QVZProgress->isVisible() && !QVZProgress->TimerRefresh->Enabled();
        w->close();
    });
    ShowMessageBoxOK(QStringLiteral("Hinweis"), QStringLiteral("fertig"));
    EXPECT_TRUE(hiddenWhileShown);
    EXPECT_FALSE(QVZProgress->isVisible());
    // The global window is deleted here so it does not carry over into later tests.
    delete QVZProgress;
}

// The dialog base, shown modally by hand.
TEST(DialogBase, DisabledOkIsIgnoredAndEscStillCancels)
{
    TQVZFORMMODAL dlg;
    dlg.ASButtonOK->setEnabled(false);
    WhenModal([&](TQVZFORM *) {
        // The click handler called directly and a click on the disabled OK both leave ModalResult
        // at mrNone. Only the Esc below ends the dialog.
        dlg.LMDButtonOKClick();
        QTest::mouseClick(dlg.ASButtonOK, Qt::LeftButton);
        EXPECT_EQ(dlg.ModalResult(), mrNone);
        QTest::keyClick(&dlg, Qt::Key_Escape);
    });
    EXPECT_EQ(dlg.ShowModal(), 2);
}

TEST(DialogBase, EnterAndAcceleratorsDoNotClickItsButtons)
{
    TQVZFORMMODAL dlg;
    // Caption keeps the "&" while text() drops it, so there is no Alt+O or Alt+A shortcut, as the
    // key clicks below check.
    EXPECT_EQ(dlg.ASButtonOK->Caption(), "&OK");
    EXPECT_EQ(dlg.ASBCancel->Caption(), "&Abbruch");
    EXPECT_EQ(dlg.ASButtonOK->text(), "OK");
    // With autoDefault off and click-only focus, Enter and Tab never reach the buttons.
    EXPECT_FALSE(dlg.ASButtonOK->autoDefault());
    EXPECT_EQ(dlg.ASButtonOK->focusPolicy(), Qt::ClickFocus);
    // A focusable child in the client area receives the Enter and Tab presses.
    auto *edit = new QWidget(dlg.ClientArea);
    edit->setFocusPolicy(Qt::StrongFocus);
    WhenModal([&](TQVZFORM *) {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClick(&dlg, Qt::Key_O, Qt::AltModifier);
        QTest::keyClick(&dlg, Qt::Key_A, Qt::AltModifier);
        dlg.ASBCancel->setFocus();
        QTest::keyClick(dlg.ASBCancel, Qt::Key_Return);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), dlg.ASButtonOK);
        EXPECT_NE(QApplication::focusWidget(), dlg.ASBCancel);
        // None of the keys ended the dialog. Only the mouse click below ends it with 1.
        EXPECT_EQ(dlg.ModalResult(), mrNone);
        QTest::mouseClick(dlg.ASButtonOK, Qt::LeftButton);
    });
    EXPECT_EQ(dlg.ShowModal(), 1);
}

TEST(DialogBase, EscInANonModalWindowKeepsItOpen)
{
    // Shown with show() rather than ShowModal: Esc sets ModalResult to 2, but the window stays
    // open.
    TQVZFORMMODAL window;
    window.show();
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.ModalResult(), 2);
}

TEST(DialogBase, MessageBoxesNestInsideADialog)
{
    TQVZFORMMODAL dlg;
    int inner = 0;
    WhenModal([&](TQVZFORM *) {
        // Registered inside the outer action, so it applies to the message box opened next. Esc
        // ends that box with 2.
        WhenModal([](TQVZFORM *box) { QTest::keyClick(box, Qt::Key_Escape); });
        inner = ShowMessageBox(QStringLiteral("Frage"), QStringLiteral("?"));
        // The inner box's cancel must not end the dialog around it.
        EXPECT_EQ(dlg.ModalResult(), mrNone);
        QTest::keyClick(&dlg, Qt::Key_Escape);
    });
    EXPECT_EQ(dlg.ShowModal(), 2);
    EXPECT_EQ(inner, 2);
}

TEST(MessageBox, EachBoxWritesItsLineAtLevel1)
{
    TTempProgramFolder folder;
    LogLevel = 1;
    TMessageBoxRecorder boxes;
    ShowMessageBox(QStringLiteral("Hinweis"), QStringLiteral("Zeile 1\rZeile 2"));
    ShowError(QStringLiteral("Nicht gefunden !"));
    ShowMessageBoxOK(QStringLiteral("Fehler!"), QStringLiteral("Zwischenablage leer"));
    ShowMessageBox(QString(), QString());
    // At level 0 the last box writes nothing, which is why the list has four lines.
    LogLevel = 0;
    ShowMessageBox(QStringLiteral("leise"), QStringLiteral("nicht im Log"));
    const QStringList texts = OwnLines(folder);
    // The "\r" is kept in the log line, and an empty title and text leave "messagebox:  " with two
    // spaces.
    EXPECT_EQ(texts,
              (QStringList{"messagebox: Hinweis Zeile 1\rZeile 2", "messageboxok: Fehler Nicht gefunden !",
                           "messageboxok: Fehler! Zwischenablage leer", "messagebox:  "}));
}

// A program being ended asks nobody: the boxes on screen, a question with a message over it, end
// as cancelled, and each later box is only logged and answered with 2, whatever a responder says.
// What the boxes said is kept for whoever asked for it.
TEST(MessageBox, OnceEndedNobodyAnswersThem)
{
    TTempProgramFolder folder;
    LogLevel = 1;
    int inner = 0;
    TMessageBoxTexts told;
    // This runs while "Beenden?" is up and opens a second box over it.
    WhenModal([&](TQVZFORM *) {
        // The switch is set while both boxes are on screen. Both then end as cancelled: the outer
        // returns 2 and so does the inner.
        WhenModal([](TQVZFORM *) { SetMessageBoxesEnded(true); });
        inner = ShowMessageBox(QStringLiteral("Fehler"), QStringLiteral("Speichern nicht möglich."));
    });
    EXPECT_EQ(ShowMessageBox(QStringLiteral("Hinweis"), QStringLiteral("Beenden?")), 2);
    EXPECT_EQ(inner, 2);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    {
        // This recorder would answer 1, but the ended state wins: the result is 2 and nothing is
        // recorded.
        TMessageBoxRecorder boxes{1};
        EXPECT_EQ(ShowMessageBox(QStringLiteral("Hinweis"), QStringLiteral("Noch eine Frage?")), 2);
        EXPECT_TRUE(boxes.Entries.empty());
    }
    // The switch is process-wide and is reset so that later tests get boxes that answer again.
    SetMessageBoxesEnded(false);
    LogLevel = 0;
    // The texts come in the order the boxes were opened, the outer question before the nested one.
    EXPECT_EQ(told.Texts(), (QStringList{"Beenden?", "Speichern nicht möglich.", "Noch eine Frage?"}));
    EXPECT_EQ(OwnLines(folder),
              (QStringList{"messagebox: Hinweis Beenden?", "messagebox: Fehler Speichern nicht möglich.",
                           "messagebox: Hinweis Noch eine Frage?"}));
}
