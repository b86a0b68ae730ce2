// The Qt canvas on a PDF printer: the fonts really used, the grid at the printer's resolution,
// the document with its title and pages, and the printer's refusals as print errors.
#include "platform/u_printcanvas.h"
#include "printing/u_PrinterBasicProtocol.h"
#include "support/print_pdf.h"

#include <QFontInfo>
#include <QPrinter>
#include <QTemporaryDir>
#include <gmock/gmock.h>

using ::testing::HasSubstr;

namespace
{
// Header used by the PDF test: "Kopfzeile" and the page label share one line, a rule follows, and
// the small font is left set, so every row printed after the header uses it.
class TTwoLineHeader : public TPrinterBasicProtocol
{
  public:
    using TPrinterBasicProtocol::TPrinterBasicProtocol;
    void PrintHeader() override
    {
        SetFontNormal();
        PrintText(QStringLiteral("Kopfzeile"));
        // CurrentPage is read each time the header prints, which is why page 2 of the PDF must
        // carry "Seite 2" and not "Seite 1".
        PrintAtLn(70, QStringLiteral("Seite %1").arg(CurrentPage));
        PrintRule();
        SetFontSmall();
    }
};

// Each test gets its own temporary folder. SetUp installs a factory so that NewPrinter yields a
// high-resolution A4 PDF printer writing to File, and takes the fixture's Printer from that same
// factory.
struct TQtCanvasTest : ::testing::Test {
    QTemporaryDir Dir;
    // Built from Dir, so Dir must stay declared above File; members initialise in declaration
    // order.
    QString File = Dir.filePath(QStringLiteral("out.pdf"));
    std::unique_ptr<QPrinter> Printer;
    void SetUp() override
    {
        SetPrinterFactory([this] {
            auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
            p->setOutputFormat(QPrinter::PdfFormat);
            p->setOutputFileName(File);
            p->setPageSize(QPageSize(QPageSize::A4));
            return p;
        });
        Printer = NewPrinter();
    }
    // The factory lambda captures this, so it is cleared before the fixture dies, and later tests
    // get the default printer again.
    void TearDown() override { SetPrinterFactory(nullptr); }
};
} // namespace

TEST_F(TQtCanvasTest, DefaultPrinterUsesTheFullResolution)
{
    // Clears the fixture's factory so that NewPrinter builds the default printer, which must reach
    // at least 300 dpi.
    SetPrinterFactory(nullptr);
    EXPECT_GE(NewPrinter()->resolution(), 300);
}

TEST_F(TQtCanvasTest, ArialIsPrintedWithLiberationSans)
{
    TQtPrintCanvas canvas(*Printer);
    TPrinterBasicProtocol p(canvas);
    for (auto set : {&TPrinterBasicProtocol::SetFontNormal, &TPrinterBasicProtocol::SetFontBold,
                     &TPrinterBasicProtocol::SetFontSmall}) {
        (p.*set)();
        // QFontInfo reports the family the font system actually matched, not the one asked for, so
        // this checks the real substitute.
        const QFontInfo used(canvas.CurrentQFont());
        EXPECT_EQ(used.family().toStdString(), "Liberation Sans");
        EXPECT_EQ(used.bold(), canvas.Font().Style == fsBold);
        EXPECT_EQ(used.pointSize(), canvas.Font().Size);
    }
    // 10 points at the printer's resolution: Arial's "W" is 0.944 em wide, its line (ascent and
    // descent) 1.117 em high.
    const double em = 10.0 * Printer->resolution() / 72.0;
    EXPECT_NEAR(p.CharWidth, 0.944 * em, 2);
    EXPECT_NEAR(p.LineHeight, 1.117 * em, 2);
    EXPECT_EQ(p.PageWidth, Printer->width());
    // Integer division: the printable height in whole lines, any remainder dropped.
    EXPECT_EQ(p.LinesPerPage, Printer->height() / p.LineHeight);
}

TEST_F(TQtCanvasTest, PrintsPagesWithTitleAndColumnsIntoThePdf)
{
    TQtPrintCanvas canvas(*Printer);
    // Set before the protocol is built, so the grid it measures already has landscape width and
    // height.
    canvas.SetOrientation(TPrinterOrientation::poLandscape);
    canvas.SetTitle(QStringLiteral("Jahr 2026 Probe"));
    TTwoLineHeader p(canvas);
    EXPECT_GT(p.PageWidth, p.PageHeight);
    {
        TDocumentGuard doc(canvas);
        canvas.BeginDoc();
        p.PrintHeader();
        // A page's worth of rows plus the header lines cannot fit on one page, so the PDF must
        // have exactly two.
        const int rows = p.LinesPerPage; // more rows than one page holds
        for (int i = 1; i <= rows; ++i)
            p.PrintRow({QStringLiteral("%1").arg(i), QStringLiteral("Müller, Hans"), QStringLiteral("Kauf")},
                       {1, 20, 40});
        doc.Finish();
    }
    EXPECT_FALSE(canvas.Printing());

    const TPdfInfo info = ReadPdfInfo(File);
    ASSERT_TRUE(info.Ok) << info.Raw.toStdString();
    EXPECT_EQ(info.Pages, 2);
    EXPECT_EQ(info.Title, "Jahr 2026 Probe");
    // A4 landscape in points: 297 × 210 mm at 72 points per inch.
    EXPECT_NEAR(info.Width, 841.89, 1);
    EXPECT_NEAR(info.Height, 595.28, 1);
    const QString page2 = PdfText(File, true, 2, 2);
    EXPECT_THAT(page2.toStdString(), HasSubstr("Seite 2"));
    EXPECT_THAT(page2.toStdString(), HasSubstr("Kopfzeile"));
    EXPECT_THAT(PdfText(File).toStdString(), HasSubstr("Müller, Hans"));
    // Checks the embedded font name, which is written without a space.
    EXPECT_THAT(PdfFonts(File).toStdString(), HasSubstr("LiberationSans"));
}

TEST_F(TQtCanvasTest, RefusalsOfThePrinterArePrintErrors)
{
    // A document that cannot begin.
    Printer->setOutputFileName(Dir.filePath(QStringLiteral("missing/folder/out.pdf")));
    TQtPrintCanvas canvas(*Printer);
    // The output folder does not exist, so beginning fails. The canvas then reports not printing,
    // and drawing or paging throws instead of being ignored.
    EXPECT_THROW(canvas.BeginDoc(), EPrintError);
    EXPECT_FALSE(canvas.Printing());
    EXPECT_THROW(canvas.NewPage(), EPrintError);
    EXPECT_THROW(canvas.TextOut(0, 0, QStringLiteral("x")), EPrintError);

    // The job title is fixed once the document has begun.
    Printer->setOutputFileName(File);
    // The same canvas begins once the printer points at a writable file.
    canvas.BeginDoc();
    EXPECT_THROW(canvas.SetTitle(QStringLiteral("zu spät")), EPrintError);
    // A second begin and a second end are both refused as print errors.
    EXPECT_THROW(canvas.BeginDoc(), EPrintError);
    canvas.EndDoc();
    EXPECT_THROW(canvas.EndDoc(), EPrintError);
}

TEST(PrintDialogOptions, AllPagesAfterAnEarlierRangeStartsAtTheFirstPage)
{
    TPrintDialogOptions options;
    options.PageNums = true;
    options.MinPage = 1;
    options.MaxPage = 9999;
    // Replaces the real dialog with a handler that chooses page numbers from 3.
    SetPrintDialogHandler([](QPrinter &, TPrintDialogOptions &o) {
        o.PrintRange = TPrintRange::prPageNums;
        o.FromPage = 3;
        return true;
    });
    QPrinter printer(QPrinter::HighResolution);
    ASSERT_TRUE(ExecutePrintDialog(printer, options));
    EXPECT_EQ(options.ChosenFirstPage(), 3);
    SetPrintDialogHandler([](QPrinter &, TPrintDialogOptions &o) {
        o.PrintRange = TPrintRange::prAllPages;
        return true;
    });
    ASSERT_TRUE(ExecutePrintDialog(printer, options));
    EXPECT_EQ(options.FromPage, 3);
    // FromPage keeps 3 from the first run, yet ChosenFirstPage is 0, so the chosen first page
    // follows PrintRange and not FromPage alone.
    EXPECT_EQ(options.ChosenFirstPage(), 0);
    // Restores the real dialog for later tests.
    SetPrintDialogHandler(nullptr);
}
