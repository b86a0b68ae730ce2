// The platform print dialog as the print commands open it on a real print queue: "Urkunden-Rolle"
// offers no page choice at all; "ab Seite" offers the first page alone, open and ready to be typed
// over, and keeps the last page typed. Neither leaves a page choice for the print system.
#include "platform/u_printcanvas.h"
#include "platform/u_printjob.h"
#include "support/print_cups.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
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
