// A document printed through the Qt canvas to a real print queue arrives whole: pages, size,
// orientation, job title and texts.
#include "platform/u_printcanvas.h"
#include "printing/u_PrinterBasicProtocol.h"
#include "support/print_cups.h"
#include "support/print_pdf.h"

#include <QFile>
#include <QPrinter>
#include <QScopeGuard>
#include <QUuid>
#include <gmock/gmock.h>

using ::testing::HasSubstr;

TEST(CupsQueue, PrintedDocumentArrivesWithTitlePagesAndTexts)
{
    QString error;
    ASSERT_TRUE(EnsureTestQueue(&error)) << error.toStdString();

    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(TestQueueName());
    ASSERT_EQ(printer.outputFormat(), QPrinter::NativeFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    TQtPrintCanvas canvas(printer);
    canvas.SetOrientation(TPrinterOrientation::poLandscape);
    const QString title =
        QStringLiteral("Ab Seite: 0Jahr 2026 Probe ") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    canvas.SetTitle(title);

    TPrinterBasicProtocol p(canvas);
    canvas.BeginDoc();
    p.PrintAtLn(1, QStringLiteral("Erste Seite"));
    canvas.NewPage();
    p.PrintAtLn(1, QStringLiteral("Zweite Seite"));
    canvas.EndDoc();

    const QString doc = WaitForCapturedJob(title);
    const auto cleanup = qScopeGuard([&] { RemoveCapturedJob(doc); });
    ASSERT_FALSE(doc.isEmpty()) << "no job with the title " << title.toStdString();
    QFile f(doc);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    ASSERT_TRUE(f.read(5) == "%PDF-");
    const TPdfInfo info = ReadPdfInfo(doc);
    EXPECT_EQ(info.Pages, 2);
    EXPECT_NEAR(info.Width, 841.89, 1);
    EXPECT_NEAR(info.Height, 595.28, 1);
    EXPECT_EQ(info.Title, title);
    EXPECT_THAT(PdfText(doc, true, 1, 1).toStdString(), HasSubstr("Erste Seite"));
    EXPECT_THAT(PdfText(doc, true, 2, 2).toStdString(), HasSubstr("Zweite Seite"));
}
