// The modeless find dialog: hidden options, a callback per press of "Weitersuchen" run through the
// guard, and text and direction kept from one use to the next.
#include "platform/u_finddialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gmock/gmock.h>
#include <stdexcept>

namespace
{
// Execute shows the dialog without making it modal. The two hide flags remove only the match-case
// and whole-word boxes; the direction group stays until SetHideUpDown.
TEST(FindDialog, HiddenOptionsAndDirection)
{
    TFindDialog dialog;
    // A new dialog searches downward.
    EXPECT_TRUE(dialog.Down()) << "down at first";
    dialog.SetHideMatchCase(true);
    dialog.SetHideWholeWord(true);
    dialog.Execute();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.isModal());
    EXPECT_FALSE(dialog.CheckMatchCase->isVisible());
    EXPECT_FALSE(dialog.CheckWholeWord->isVisible());
    EXPECT_TRUE(dialog.GroupDirection->isVisible());
    EXPECT_TRUE(dialog.EditFindText->isVisible());
    EXPECT_TRUE(dialog.ButtonFindNext->isVisible());

    // SetHideUpDown on a dialog already shown hides the direction group at once.
    dialog.SetHideUpDown(true);
    EXPECT_FALSE(dialog.GroupDirection->isVisible());
    // The widgets carry the object names FindText and DirectionUp, so findChild reaches the same
    // pointers the members hold.
    EXPECT_TRUE(dialog.findChild<QLineEdit *>("FindText") == dialog.EditFindText);
    EXPECT_TRUE(dialog.findChild<QRadioButton *>("DirectionUp") == dialog.DirectionUp);
}

TEST(FindDialog, FindNextRunsTheCallbackAndKeepsTextAndDirection)
{
    TFindDialog dialog;
    QStringList presses;
    // Each run of the callback records the text and the direction at the moment of the press.
    dialog.OnFind = [&] { presses << dialog.FindText() + (dialog.Down() ? "/down" : "/up"); };
    dialog.Execute();
    QTest::keyClicks(dialog.EditFindText, "Weber");
    dialog.ButtonFindNext->click();
    // Clicking DirectionUp makes Down false before Return is pressed, which is why the second
    // entry ends in /up.
    dialog.DirectionUp->click();
    // Enter in the text field searches on and leaves the dialog open.
    QTest::keyClick(dialog.EditFindText, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_THAT(presses, ::testing::ElementsAre("Weber/down", "Weber/up"));

    // Cancel hides the dialog without running the callback. The next Execute shows the kept text
    // and Up direction, with the text selected.
    dialog.ButtonCancel->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(presses.size(), 2);
    dialog.Execute();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.FindText(), "Weber");
    EXPECT_FALSE(dialog.Down());
    EXPECT_EQ(dialog.EditFindText->selectedText(), "Weber") << "ready to be typed over";
}

TEST(FindDialog, EachPressRunsThroughTheGuard)
{
    TFindDialog dialog;
    int guarded = 0;
    QString caught;
    // Guard receives each handler and runs it itself. Here it counts the runs and catches what the
    // handler throws.
    dialog.Guard = [&](const std::function<void()> &handler) {
        ++guarded;
        try {
            handler();
        } catch (const std::exception &e) {
            caught = QString::fromUtf8(e.what());
        }
    };
    // Without OnFind there is no handler, so Guard is never called.
    dialog.ButtonFindNext->click();
    EXPECT_EQ(guarded, 0) << "nothing to run without a callback";
    dialog.OnFind = [] { throw std::runtime_error("Lesefehler"); };
    // The exception thrown by OnFind reaches Guard's catch, not the button click.
    dialog.ButtonFindNext->click();
    EXPECT_EQ(guarded, 1);
    EXPECT_EQ(caught, "Lesefehler");
}
} // namespace
