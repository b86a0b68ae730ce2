/*
 * Tests the search dialog through TCountingSearch, which counts its searches, keeps the sort field
 * as it was at each search, and throws when fail is set. The start timer is driven both by direct
 * calls to TimerStartSearchTimer and by real keystrokes with waits. Other tests check the refresh
 * button, sorting by a header click, picking a row by double-click, and how a failed search is
 * reported, using TMessageBoxRecorder.
 */
#include "base/F_QVZAuswahl.h"
#include "base/u_errors.h"
#include "platform/u_timer.h"
#include "platform/u_widgets.h"
#include "support/messagebox_recorder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

namespace
{
class TCountingSearch : public TForm_QVZAuswahl
{
  public:
    void Search() override
    {
        ++searches;
        // The copy shows whether the header click set the sort field before the search ran.
        sortAtSearch = FSortField;
        if (fail)
            throw std::runtime_error("Suche fehlgeschlagen");
    }
    int searches = 0;
    QString sortAtSearch;
    bool fail = false;
};
} // namespace

TEST(SearchDialog, SearchRunsOnTheFourthTickAfterTheLastChange)
{
    TCountingSearch dlg;
    EXPECT_FALSE(dlg.TimerStartSearch->Enabled());
    EXPECT_EQ(dlg.TimerStartSearch->Interval(), 300);
    dlg.EditKreterium->setText("M");
    EXPECT_TRUE(dlg.TimerStartSearch->Enabled());
    dlg.TimerStartSearchTimer();
    dlg.TimerStartSearchTimer();
    dlg.EditKreterium->setText("Me"); // counting starts again
    // Tag counts the ticks, and every change resets it to 0.
    EXPECT_EQ(dlg.TimerStartSearch->Tag, 0);
    for (int tick = 1; tick <= 3; ++tick)
        dlg.TimerStartSearchTimer();
    EXPECT_EQ(dlg.searches, 0);
    dlg.TimerStartSearchTimer();
    EXPECT_EQ(dlg.searches, 1);
    EXPECT_FALSE(dlg.TimerStartSearch->Enabled());
}

TEST(SearchDialog, TypingThenPausingRunsOneSearchAboutASecondLater)
{
    TCountingSearch dlg;
    dlg.show();
    QElapsedTimer sinceLastKey;
    for (char c : {'a', 'b', 'c'}) {
        QTest::keyClick(dlg.EditKreterium, c);
        sinceLastKey.start();
        QTest::qWait(200);
    }
    QTRY_COMPARE_WITH_TIMEOUT(dlg.searches, 1, 4000);
    const qint64 after = sinceLastKey.elapsed();
    // Four ticks of 300 ms after the last key put the search at about 900 to 1200 ms; the bounds
    // leave room for the timer's phase and a busy machine.
    EXPECT_GE(after, 880);
    EXPECT_LT(after, 2500);
    // The extra wait shows that no second search follows the first.
    QTest::qWait(700);
    EXPECT_EQ(dlg.searches, 1);
}

TEST(SearchDialog, RefreshSearchesAtOnceAndTheTimerRunsOn)
{
    TCountingSearch dlg;
    dlg.EditKreterium->setText("Meier");
    QTest::mouseClick(dlg.ASBRefresh, Qt::LeftButton);
    EXPECT_EQ(dlg.searches, 1);
    // Refresh leaves the timer running, so four more ticks give a second search.
    EXPECT_TRUE(dlg.TimerStartSearch->Enabled());
    for (int tick = 1; tick <= 4; ++tick)
        dlg.TimerStartSearchTimer();
    EXPECT_EQ(dlg.searches, 2);
    EXPECT_EQ(dlg.ASBRefresh->Caption(), "&Refresh");
    EXPECT_FALSE(dlg.ASBNeuAnlegen->isVisibleTo(&dlg));
}

TEST(SearchDialog, TitleClickSortsByItsFieldAndSearches)
{
    TCountingSearch dlg;
    QStandardItemModel model(2, 2);
    model.setHorizontalHeaderLabels({"Name", "Ort"});
    // The field name stored under FieldNameRole is what the click sorts by; the click lands 5
    // pixels inside section 1.
    model.setHeaderData(1, Qt::Horizontal, "CITY", FieldNameRole);
    dlg.JvDBGrid1->setModel(&model);
    EXPECT_TRUE(dlg.FSortField.isEmpty());
    dlg.show();
    QHeaderView *header = dlg.JvDBGrid1->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
    EXPECT_EQ(dlg.FSortField, "CITY");
    EXPECT_EQ(dlg.sortAtSearch, "CITY");
    EXPECT_EQ(dlg.searches, 1);
}

TEST(SearchDialog, DoubleClickOnARowPicksItOnlyWhileOkIsEnabled)
{
    TCountingSearch dlg;
    QStandardItemModel model(2, 1);
    dlg.JvDBGrid1->setModel(&model);
    // A zero-delay single shot runs once ShowModal's loop has started. A double-click while OK is
    // disabled must leave mrNone. The result of 99 only ends the loop if the enabled double-click
    // did not, so a failure shows up as a wrong result and not as a hang.
    QTimer::singleShot(0, [&] {
        dlg.ASButtonOK->setEnabled(false);
        emit dlg.JvDBGrid1->doubleClicked(model.index(0, 0));
        EXPECT_EQ(dlg.ModalResult(), mrNone);
        dlg.ASButtonOK->setEnabled(true);
        emit dlg.JvDBGrid1->doubleClicked(model.index(0, 0));
        if (dlg.ModalResult() == mrNone)
            dlg.SetModalResult(99);
    });
    EXPECT_EQ(dlg.ShowModal(), 1);
}

TEST(SearchDialog, AFailingTimedSearchIsShownAndNotRepeated)
{
    TMessageBoxRecorder boxes;
    TCountingSearch dlg;
    dlg.fail = true;
    dlg.EditKreterium->setText("x");
    for (int tick = 1; tick <= 4; ++tick)
        emit dlg.TimerStartSearch->Timer(dlg.TimerStartSearch);
    EXPECT_EQ(dlg.searches, 1);
    EXPECT_FALSE(dlg.TimerStartSearch->Enabled());
    ASSERT_EQ(boxes.Entries.size(), 1u);
    EXPECT_EQ(boxes.Entries[0].Text, kCommandFailedLead + "\rSuche fehlgeschlagen");
}
