// Qt's own dialogs and widgets in German, whatever the machine's locale: the texts of the print
// and file dialogs, the overwrite question, an edit field's context menu, the calendar, and the
// dates, shown whole, and sizes in file dialogs.
#include "base/u_application.h"
#include "platform/u_filenameedit.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <functional>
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
        // Qt's file dialogs keep their column widths in the user's settings; those of earlier
        // runs on this machine are no business of the tests.
        Settings = std::make_unique<QTemporaryDir>();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, Settings->path());
    }
    static void TearDownTestSuite() { Settings.reset(); }
    static inline bool Loaded = false;
    static inline std::unique_ptr<QTemporaryDir> Settings;
};

QStringList ButtonTexts(QWidget &dialog)
{
    QStringList texts;
    for (QPushButton *b : dialog.findChildren<QPushButton *>())
        texts << b->text().remove(QLatin1Char('&'));
    return texts;
}

// What a file dialog's list shows for one file, and, with the dialog too narrow for the date
// column to take spare room, that column's width and the width its cells ask for.
struct TFileRow {
    std::string Size, Date;
    bool Selected = false;
    int DateWidth = -1, DateNeeded = 0;
};

// Opens a file dialog through `open` and reads, while it is open, the row of the named file once
// the dialog has learnt the file's size and date; then cancels the dialog.
TFileRow RowInFileDialog(const std::function<void()> &open, const QString &fileName)
{
    TFileRow row;
    QTimer inspect;
    inspect.setSingleShot(true);
    QObject::connect(&inspect, &QTimer::timeout, [&] {
        QFileDialog *dialog = nullptr;
        const auto dialogOpen = [&] {
            return (dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) != nullptr;
        };
        if (!QTest::qWaitFor(dialogOpen, 30000))
            return;
        const auto *view = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        const QAbstractItemModel *model = view ? view->model() : nullptr;
        QModelIndex name;
        const auto rowKnown = [&] {
            for (int r = 0; model && r < model->rowCount(view->rootIndex()) && !name.isValid(); ++r)
                if (model->index(r, 0, view->rootIndex()).data().toString() == fileName)
                    name = model->index(r, 0, view->rootIndex());
            return name.isValid() && !name.siblingAtColumn(3).data().toString().isEmpty();
        };
        if (QTest::qWaitFor(rowKnown, 30000)) {
            row.Size = name.siblingAtColumn(1).data().toString().toStdString();
            row.Date = name.siblingAtColumn(3).data().toString().toStdString();
            row.Selected = view->selectionModel()->isSelected(name);
            dialog->resize(300, dialog->height());
            QHeaderView *header = view->header();
            if (QTest::qWaitFor([&] { return header->length() > view->viewport()->width(); }, 30000)) {
                row.DateWidth = header->sectionSize(3);
                row.DateNeeded = static_cast<const QAbstractItemView *>(view)->sizeHintForColumn(3);
            }
        }
        dialog->reject();
    });
    inspect.start(0);
    open();
    return row;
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

TEST_F(QtGerman, FileDialogsShowDatesAndSizesInGerman)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile probe(dir.filePath(QStringLiteral("probe.bin")));
    ASSERT_TRUE(probe.open(QIODevice::WriteOnly));
    probe.write(QByteArray(1510000, 'x'));
    ASSERT_TRUE(probe.setFileTime(QDateTime(QDate(2026, 12, 12), QTime(19, 37, 4)),
                                  QFileDevice::FileModificationTime));
    probe.close();

    // The program's own file chooser, starting at the file (the configuration's database file).
    TFileDialogRequest request;
    request.FileName = probe.fileName();
    QString chosen;
    const TFileRow own = RowInFileDialog([&] { ChooseFile(request, chosen); }, QStringLiteral("probe.bin"));
    EXPECT_EQ(own.Size, "1,44 MiB");
    EXPECT_EQ(own.Date, "12.12.2026 19:37");
    EXPECT_TRUE(own.Selected);
    // The whole date and time, not "12.12.2…6 19:37".
    EXPECT_GE(own.DateWidth, own.DateNeeded);

    // Qt's own chooser of the print dialog, for printing into a file.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("druck.pdf")));
    QPrintDialog print(&printer);
    print.show();
    auto *browse = print.findChild<QAbstractButton *>(QStringLiteral("fileBrowser"));
    ASSERT_TRUE(browse && browse->isEnabled());
    const TFileRow qts = RowInFileDialog([&] { browse->click(); }, QStringLiteral("probe.bin"));
    EXPECT_EQ(qts.Size, "1,44 MiB");
    EXPECT_EQ(qts.Date, "12.12.2026 19:37");
    EXPECT_GE(qts.DateWidth, qts.DateNeeded);
}
