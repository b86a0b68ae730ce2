/*
 * Runs SelectYear against a table of cases. For each case, WhenModal scripts the modal dialog: it
 * reads the spin box, optionally clears it and types new text, then leaves with OK or Escape. The
 * test then checks the return value, the year handed back through the reference, the year shown on
 * opening, the caption, and that Form_Jahr is cleared after the dialog closes. A second test
 * builds the form directly and checks its design values.
 */
#include "platform/u_widgets.h"
#include "register/F_Jahr.h"
#include "support/messagebox_recorder.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace
{
// What the user does in the year field before leaving the dialog.
struct TYearCase {
    // Year passed into SelectYear by reference.
    int Given;
    const char *Typed; // nullptr: the field is left alone; "": cleared
    bool Ok;           // OK, or Esc
    int Shown;         // what the field shows when the dialog opens
    // Expected return of SelectYear: 1 in every OK row, 2 in every Esc row.
    int Result;
    // Expected year in the reference after the call; in both Esc rows it equals Given.
    int YearAfter;
};

TEST(YearPicker, ShowsTheYearInRangeAndHandsBackTheChosenOneOnlyOnOk)
{
    // The range 1990..2100 drives the expectations. 1985 opens as 1990, and 2150 opens as 2100.
    // Typing 1970 or clearing the field ends at 1990. Typing 2200 or a 20-digit number ends at
    // 2100. Typing "20x2y1" ends at 2021, so the letters are dropped.
    const TYearCase cases[] = {
        {2024, nullptr, true, 2024, 1, 2024},
        {1985, nullptr, true, 1990, 1, 1990},
        {2150, nullptr, true, 2100, 1, 2100},
        {2024, nullptr, false, 2024, 2, 2024},
        {2024, "2023", false, 2024, 2, 2024},
        {2024, "2023", true, 2024, 1, 2023},
        {2024, "1970", true, 2024, 1, 1990},
        {2024, "", true, 2024, 1, 1990},
        {2024, "2200", true, 2024, 1, 2100},
        {2024, "20x2y1", true, 2024, 1, 2021},
        {2024, "99999999999999999999", true, 2024, 1, 2100},
    };
    for (const TYearCase &c : cases) {
        const QString what =
            QStringLiteral("%1 typed '%2' %3").arg(c.Given).arg(c.Typed).arg(c.Ok ? "OK" : "Esc");
        int shown = 0;
        QString caption;
        // The handler must be registered before SelectYear, because SelectYear blocks until the
        // modal dialog closes.
        WhenModal([&](TQVZFORM *w) {
            EXPECT_EQ(w, Form_Jahr);
            caption = w->windowTitle();
            auto *spin = w->findChild<TSpinEdit *>(QStringLiteral("SpinEdit1"));
            ASSERT_NE(spin, nullptr);
            shown = spin->value();
            if (c.Typed) {
                spin->setFocus();
                // Selecting all and deleting first makes the typed text replace the shown year
                // rather than join it.
                spin->findChild<QLineEdit *>()->selectAll();
                QTest::keyClick(spin, Qt::Key_Delete);
                QTest::keyClicks(spin, QString::fromLatin1(c.Typed));
            }
            if (c.Ok)
                QTest::mouseClick(w->findChild<TAdvSmoothButton *>(QStringLiteral("ASButtonOK")),
                                  Qt::LeftButton);
            else
                QTest::keyClick(spin, Qt::Key_Escape);
        });
        int year = c.Given;
        EXPECT_EQ(SelectYear(year), c.Result) << what.toStdString();
        EXPECT_EQ(year, c.YearAfter) << what.toStdString();
        EXPECT_EQ(shown, c.Shown) << what.toStdString();
        EXPECT_EQ(caption, QStringLiteral("Urkunden-Jahr"));
        // Each iteration also checks that the global form pointer is reset once the dialog is
        // gone.
        EXPECT_EQ(Form_Jahr, nullptr);
    }
}

TEST(YearPicker, Layout)
{
    // The form is built without being shown. Its starting value equals the minimum, 1990.
    TForm_Jahr form;
    EXPECT_EQ(form.Label1->Caption(), QStringLiteral("Arbeiten im Jahr"));
    EXPECT_EQ(form.SpinEdit1->minimum(), 1990);
    EXPECT_EQ(form.SpinEdit1->maximum(), 2100);
    EXPECT_EQ(form.SpinEdit1->value(), 1990);
    EXPECT_EQ(form.SpinEdit1->size(), QSize(121, 29));
}
} // namespace
