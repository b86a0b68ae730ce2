/*
 * Tests of the wrapper widgets and the timer. Captions lose their accelerator markers, labels show
 * plain text with CR line breaks, buttons react to no Alt mnemonic, the progress bar keeps
 * positions outside its range, enabling a running timer keeps its schedule, and a click on a grid
 * header reports the column's field name. Each test builds its own widgets, so no test depends on
 * another's state.
 */
#include "platform/u_timer.h"
#include "platform/u_widgets.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <gtest/gtest.h>

TEST(Widgets, AcceleratorMarkersAreStripped)
{
    // A single & before a letter is dropped, a doubled && becomes one &, a lone trailing & is
    // dropped, and an empty string stays empty.
    const std::vector<std::pair<QString, QString>> cases = {
        {"&OK", "OK"},    {"&Abbruch", "Abbruch"}, {"Speichern && Schließen", "Speichern & Schließen"},
        {"ohne", "ohne"}, {"Ende&", "Ende"},       {"", ""}};
    for (const auto &[in, out] : cases)
        EXPECT_EQ(StripAccelerator(in), out) << in.toStdString();
}

TEST(Widgets, LabelBreaksLinesAtCrAndShowsNoRichText)
{
    // The text mixes a bare CR, a CRLF, a LF and markup. text() must show each break as one
    // newline while Caption() keeps the given text, and the markup stays literal because the
    // format is plain text.
    TLabel label(QStringLiteral("eins\rzwei\r\ndrei\nvier <i>x</i>"));
    EXPECT_EQ(label.text(), "eins\nzwei\ndrei\nvier <i>x</i>");
    EXPECT_EQ(label.Caption(), "eins\rzwei\r\ndrei\nvier <i>x</i>");
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
}

TEST(Widgets, ButtonCaptionMakesNoAltShortcut)
{
    QWidget window;
    auto *button = new TAdvSmoothButton(QStringLiteral("&Neu"), &window);
    // Text set through the QPushButton interface must stay inert as well.
    auto *other = new TAdvSmoothButton(QString(), &window);
    // The text goes through the base-class setter by static_cast, so the marker must also be
    // neutralised when it does not come through the wrapper's own constructor.
    static_cast<QPushButton *>(other)->setText(QStringLiteral("&Xport"));
    auto *plain = new QPushButton(QStringLiteral("&Yes"), &window);
    window.show();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    QSignalSpy plainClicks(plain, &QPushButton::clicked);
    // Alt+Y on an ordinary QPushButton is the control case for this platform.
    QTest::keyClick(&window, Qt::Key_Y, Qt::AltModifier);
    QTest::qWait(200); // a mnemonic clicks with a 100 ms animation
    ASSERT_EQ(plainClicks.count(), 1) << "a plain button's mnemonic works here, so the checks below count";
    QSignalSpy clicks(button, &QPushButton::clicked), otherClicks(other, &QPushButton::clicked);
    QTest::keyClick(&window, Qt::Key_N, Qt::AltModifier);
    QTest::keyClick(&window, Qt::Key_X, Qt::AltModifier);
    QTest::qWait(200); // a mnemonic clicks with a 100 ms animation
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(otherClicks.count(), 0);
    // The shown caption has the & marker removed, as StripAccelerator does.
    EXPECT_EQ(button->text(), "Neu");
    // A mouse click still emits clicked, so only the keyboard mnemonic is suppressed.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_TRUE(button->hasFocus()); // a click takes the focus first
}

TEST(Widgets, ProgressBarKeepsPositionsOutsideItsRange)
{
    TAdvSmoothProgressBar bar;
    // Values above 100, below 0 and inside the range are each read back unchanged, with no
    // clamping.
    for (double p : {150.0, -30.0, 99.0}) {
        bar.SetPosition(p);
        EXPECT_EQ(bar.Position(), p);
    }
    bar.SetPosition(-30);
    // The text is the raw value with a percent sign, so a negative position shows as -30%.
    EXPECT_EQ(bar.PositionText(), "-30%");
}

TEST(Widgets, EnablingARunningTimerKeepsItsRhythm)
{
    TTimer timer(300);
    // Before it is enabled the timer reports -1, meaning it is not running.
    EXPECT_EQ(timer.RemainingTime(), -1);
    timer.SetEnabled(true);
    QTest::qWait(50);
    // After about 50 ms of a 300 ms interval, roughly 250 ms remain.
    const int before = timer.RemainingTime();
    ASSERT_LT(before, 300);
    timer.SetEnabled(true); // QTimer::start would begin the full interval again
    // Enabling again must not restart the interval: the remaining time may only stay or shrink,
    // for example about 250 rather than 300.
    EXPECT_LE(timer.RemainingTime(), before);
    timer.SetEnabled(false);
    EXPECT_FALSE(timer.Enabled());
}

TEST(Widgets, GridTitleClickReportsTheFieldBehindTheColumn)
{
    QStandardItemModel model(3, 2);
    model.setHorizontalHeaderLabels({"Name", "Vorname"});
    // Only column 1 gets a field name under FieldNameRole; column 0 has just its header label.
    model.setHeaderData(1, Qt::Horizontal, "FIRSTNAME", FieldNameRole);
    TJvDBGrid grid;
    grid.setModel(&model);
    grid.resize(400, 200);
    grid.show();
    QSignalSpy clicks(&grid, &TJvDBGrid::TitleBtnClick);
    QHeaderView *header = grid.horizontalHeader();
    // Column 1 is clicked first and then column 0, so the spy's first record belongs to the named
    // column. Each click also moves the sort indicator to that column.
    for (int column : {1, 0}) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
        EXPECT_EQ(header->sortIndicatorSection(), column);
    }
    ASSERT_EQ(clicks.count(), 2);
    // Argument 1 of each TitleBtnClick signal carries the field name.
    EXPECT_EQ(clicks[0][1].toString(), "FIRSTNAME");
    EXPECT_EQ(clicks[1][1].toString(), "Name"); // a model without field names gives the title
    EXPECT_TRUE(grid.alternatingRowColors());
}
