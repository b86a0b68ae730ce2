// The representative picker shows each entry whole: a long one wraps over several lines and its
// item grows with it, so that entries which start alike can be told apart.
#include "register/F_VertreterAuswahl.h"

#include <QApplication>
#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

TEST(RepresentativePicker, LongEntriesWrapIntoHigherItems)
{
    TForm_AuswahlVertreter form;
    const QString firm = QStringLiteral("Rechtsanwaltsgesellschaft Mustermann, Schulze und Partner mbB, "
                                        "Zweigniederlassung ");
    const QStringList entries = {QStringLiteral("Schmidt,Karl,Bonn"), firm + QStringLiteral("Nord,Hans,Köln"),
                                 firm + QStringLiteral("Süd,Hans,Köln"),
                                 // one word longer than a line: it breaks inside the word
                                 QStringLiteral("Kreissparkasse") + QString(70, u'x') +
                                     QStringLiteral(",,Bonn")};
    for (const QString &e : entries)
        form.AddItem(e);
    form.show();
    QApplication::processEvents();

    QListWidget *list = form.CheckListBoxName;
    auto rect = [list](int i) { return list->visualItemRect(list->item(i)); };
    const int twoLines = 2 * list->fontMetrics().lineSpacing();
    // A short entry keeps the item height of 28, or the one line of a taller font.
    const int shortHeight = rect(0).height();
    EXPECT_GE(shortHeight, 28);
    for (int i = 1; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list->item(i)->text(), entries[i]);
        EXPECT_GE(rect(i).height(), twoLines);
        EXPECT_GT(rect(i).height(), shortHeight) << "a wrapped entry is higher than a short one";
        EXPECT_LE(rect(i).right(), list->viewport()->width()) << "no part of it lies beyond the list";
        EXPECT_GE(rect(i).top(), rect(i - 1).bottom()) << "items do not overlap";
    }

    // A narrower window: the lines get shorter and the items higher.
    const int before = rect(1).height();
    form.resize(form.width() - 200, form.height());
    QApplication::processEvents();
    EXPECT_GT(rect(1).height(), before);
    EXPECT_EQ(rect(0).height(), shortHeight);

    // A click on the last line of a higher item ticks it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect(2).bottomLeft() + QPoint(60, -3));
    EXPECT_EQ(form.TickedItems(), QStringList{entries[2]});
}
