// Qt's own dialogs and widgets in German, whatever the machine's locale: the texts of the print
// and file dialogs, the overwrite question, an edit field's context menu and the calendar.
#include "base/u_application.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

namespace
{
class QtGerman : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        // The machine speaks English here, as a server without a German locale would.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Loaded = UseGermanForQt(*qApp);
    }
    static inline bool Loaded = false;
};

QStringList ButtonTexts(QWidget &dialog)
{
    QStringList texts;
    for (QPushButton *b : dialog.findChildren<QPushButton *>())
        texts << b->text().remove(QLatin1Char('&'));
    return texts;
}
} // namespace

TEST_F(QtGerman, DialogsOfQtSpeakGerman)
{
    ASSERT_TRUE(Loaded);
    EXPECT_EQ(QLocale().language(), QLocale::German);

    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog print(&printer);
    EXPECT_EQ(print.windowTitle(), QStringLiteral("Drucken"));
    EXPECT_TRUE(ButtonTexts(print).contains(QStringLiteral("Abbrechen")))
        << ButtonTexts(print).join('|').toStdString();

    QFileDialog save;
    save.setOption(QFileDialog::DontUseNativeDialog);
    save.setAcceptMode(QFileDialog::AcceptSave);
    EXPECT_EQ(save.windowTitle(), QStringLiteral("Speichern unter"));
    EXPECT_TRUE(ButtonTexts(save).contains(QStringLiteral("Speichern")))
        << ButtonTexts(save).join('|').toStdString();
    QFileDialog open;
    open.setOption(QFileDialog::DontUseNativeDialog);
    EXPECT_EQ(open.windowTitle(), QStringLiteral("Öffnen"));
    // The question before an existing file is replaced.
    EXPECT_NE(QFileDialog::tr("%1 already exists.\nDo you want to replace it?"),
              QStringLiteral("%1 already exists.\nDo you want to replace it?"));
}

TEST_F(QtGerman, EditMenuAndCalendarSpeakGerman)
{
    ASSERT_TRUE(Loaded);
    QLineEdit edit(QStringLiteral("Text"));
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList items;
    for (QAction *a : menu->actions())
        items << a->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
    EXPECT_TRUE(items.contains(QStringLiteral("Kopieren"))) << items.join('|').toStdString();
    EXPECT_TRUE(items.contains(QStringLiteral("Einfügen"))) << items.join('|').toStdString();

    QCalendarWidget calendar;
    EXPECT_EQ(calendar.locale().monthName(12), QStringLiteral("Dezember"));
    EXPECT_EQ(calendar.firstDayOfWeek(), Qt::Monday);
}
