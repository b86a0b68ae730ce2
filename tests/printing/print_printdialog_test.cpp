// The platform print dialog as the print commands open it on a real print queue: "Urkunden-Rolle"
// offers no page choice at all; "ab Seite" offers the first page alone, open and ready to be typed
// over, and keeps the last page typed. Neither leaves a page choice for the print system. A file to
// print into is looked at before the dialog takes it: one that cannot take the printout is refused
// with its real cause and the dialog stays open; without a printer the dialog stands on an empty
// file name.
#include "platform/u_printcanvas.h"
#include "platform/u_printjob.h"
#include "support/print_cups.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gmock/gmock.h>

namespace
{
// Runs the dialog; look sees it once it is shown, then its print button is clicked.
bool RunDialog(QPrinter &printer, TPrintDialogOptions &options, const std::function<void(QDialog &)> &look)
{
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no print dialog";
            return;
        }
        look(*dialog);
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    return ExecutePrintDialog(printer, options);
}

bool Shown(QDialog &dialog, const char *name)
{
    auto *w = dialog.findChild<QWidget *>(QLatin1String(name));
    return w && w->isVisibleTo(&dialog);
}

QStringList PageChoicesLeft(const QPrinter &printer)
{
    return PrinterCupsOptions(printer).filter(QRegularExpression(QStringLiteral("^page-(set|ranges)$")));
}
} // namespace

TEST(PrintDialog, DeedRegisterOffersNoPageChoice)
{
    QString error;
    ASSERT_TRUE(EnsureTestQueue(&error)) << error.toStdString();
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(TestQueueName());
    TPrintDialogOptions options;
    ASSERT_TRUE(RunDialog(printer, options, [](QDialog &dialog) {
        for (const char *name : {"gbPrintRange", "printAll", "printRange", "from", "to", "pagesRadioButton",
                                 "pagesLineEdit", "printCurrentPage", "printSelection", "pageSetCombo"})
            EXPECT_FALSE(Shown(dialog, name)) << name;
    }));
    EXPECT_EQ(options.ChosenFirstPage(), 0);
    EXPECT_EQ(PageChoicesLeft(printer), QStringList());
}

TEST(PrintDialog, FromPageOffersTheFirstPageReadyToTypeAndKeepsIt)
{
    QString error;
    ASSERT_TRUE(EnsureTestQueue(&error)) << error.toStdString();
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(TestQueueName());
    // As the main window keeps it: from the first page to 9999.
    TPrintDialogOptions options{true, true, 1, 9999, 1, 9999, TPrintRange::prPageNums};
    for (const int typed : {3, 12}) {
        SCOPED_TRACE(typed);
        const int before = options.FromPage;
        ASSERT_TRUE(RunDialog(printer, options, [&](QDialog &dialog) {
            for (const char *name : {"printAll", "to", "pagesRadioButton", "pagesLineEdit",
                                     "printCurrentPage", "printSelection", "pageSetCombo", "pageSetLabel"})
                EXPECT_FALSE(Shown(dialog, name)) << name;
            auto *from = dialog.findChild<QSpinBox *>(QStringLiteral("from"));
            ASSERT_TRUE(from && from->isVisibleTo(&dialog));
            EXPECT_EQ(from->value(), before);
            QWidget *focus = dialog.focusWidget();
            ASSERT_TRUE(focus == from || from->isAncestorOf(focus));
            // The clerk types the number and nothing else.
            QTest::keyClicks(focus, QString::number(typed));
            EXPECT_EQ(from->value(), typed);
        }));
        EXPECT_EQ(options.ChosenFirstPage(), typed);
        EXPECT_EQ(PageChoicesLeft(printer), QStringList());
    }
}

TEST(PrintDialog, FileThatCannotTakeThePrintoutIsRefusedWithItsCauseAndTheDialogStaysOpen)
{
    QString error;
    ASSERT_TRUE(EnsureTestQueue(&error)) << error.toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile plain(dir.filePath(QStringLiteral("datei")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString good = dir.filePath(QStringLiteral("rolle.pdf"));
    struct {
        const char *Name;
        QString Path;
        QString Reason; // the start of what the user is told
    } cases[] = {
        {"no name", QString(), QStringLiteral("Es ist keine Datei angegeben.")},
        {"missing folder", dir.filePath(QStringLiteral("fehlt/rolle.pdf")),
         QStringLiteral("Den Ordner „%1“ gibt es nicht.").arg(dir.filePath(QStringLiteral("fehlt")))},
        {"a file where the folder should be", dir.filePath(QStringLiteral("datei/rolle.pdf")),
         QStringLiteral("Im Pfad „%1“ steht eine Datei, wo ein Ordner sein muss.")
             .arg(dir.filePath(QStringLiteral("datei/rolle.pdf")))},
        {"a folder", dir.path(), QStringLiteral("„%1“ ist ein Ordner, keine Datei.").arg(dir.path())},
    };
    // Without a printer the dialog stands on the file; with one the clerk picks the file entry.
    for (const bool fileOnly : {true, false}) {
        SCOPED_TRACE(fileOnly);
        QPrinter printer(QPrinter::HighResolution);
        printer.setPrinterName(TestQueueName());
        printer.setOutputFileName(QString());
        TPrintDialogOptions options;
        options.FileOnly = fileOnly;
        QStringList refused;
        bool looked = false;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
            if (!dialog) {
                ADD_FAILURE() << "no print dialog";
                return;
            }
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("filename"));
            auto *printers = dialog->findChild<QComboBox *>(QStringLiteral("printers"));
            ASSERT_TRUE(name && printers);
            if (fileOnly) {
                EXPECT_EQ(name->text(), QString());
                EXPECT_EQ(dialog->focusWidget(), name);
            } else {
                printers->setCurrentIndex(printers->count() - 1);
            }
            ASSERT_TRUE(name->isEnabled());
            QPushButton *print = dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
            for (const auto &c : cases) {
                SCOPED_TRACE(c.Name);
                name->setText(c.Path);
                print->click();
                EXPECT_TRUE(dialog->isVisible());
                ASSERT_FALSE(refused.isEmpty());
                EXPECT_TRUE(refused.last().startsWith(c.Reason)) << refused.last().toStdString();
            }
            looked = true;
            name->setText(good);
            print->click();
        });
        const bool chosen = ExecutePrintDialog(
            printer, options, nullptr, [&](const QString &, const QString &reason) { refused << reason; });
        EXPECT_TRUE(looked);
        EXPECT_TRUE(chosen);
        EXPECT_EQ(refused.size(), qsizetype(std::size(cases)));
        EXPECT_EQ(printer.outputFileName(), good);
        // Nothing was written while the dialog looked.
        EXPECT_FALSE(QFile::exists(good));
    }
}
