// A document printed through the Qt canvas and a print job arrives whole: on a real print queue
// with its pages, size, orientation, job title and texts; in the file the user chose, or the job
// fails with a German reason and the system's text when the file cannot be written.
#include "platform/u_printcanvas.h"
#include "platform/u_printjob.h"
#include "printing/u_PrinterBasicProtocol.h"
#include "support/print_cups.h"
#include "support/print_pdf.h"

#include <QFile>
#include <QPrinter>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QUuid>
#include <csignal>
#include <gmock/gmock.h>
#include <sys/resource.h>

using ::testing::HasSubstr;

TEST(CupsQueue, PrintedDocumentArrivesWithTitlePagesAndTexts)
{
    QString error;
    // The test queue must exist before printing; error carries the reason when it cannot be set
    // up.
    ASSERT_TRUE(EnsureTestQueue(&error)) << error.toStdString();

    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(TestQueueName());
    // A named queue with native output format means the job goes to the print system, not into a
    // file.
    ASSERT_EQ(printer.outputFormat(), QPrinter::NativeFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    TPrintJob job(printer);
    TQtPrintCanvas canvas(job.Printer());
    // Landscape A4 should arrive as about 841.89 by 595.28 points, the width and height checked
    // below.
    canvas.SetOrientation(TPrinterOrientation::poLandscape);
    // A fresh UUID in the title lets WaitForCapturedJob pick this job out among those of other
    // tests on the same scheduler.
    const QString title =
        QStringLiteral("Ab Seite: 0Jahr 2026 Probe ") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    canvas.SetTitle(title);

    TPrinterBasicProtocol p(canvas);
    canvas.BeginDoc();
    p.PrintAtLn(1, QStringLiteral("Erste Seite"));
    canvas.NewPage();
    p.PrintAtLn(1, QStringLiteral("Zweite Seite"));
    canvas.EndDoc();
    job.Submit();
    EXPECT_GT(job.JobId(), 0);

    // Waits up to 10000 ms and returns an empty path if no job with this title was captured; the
    // guard removes the capture even when a later assertion fails.
    const QString doc = WaitForCapturedJob(title, 10000);
    const auto cleanup = qScopeGuard([&] { RemoveCapturedJob(doc); });
    ASSERT_FALSE(doc.isEmpty()) << "no job with the title " << title.toStdString();
    QFile f(doc);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The captured document must begin with the PDF signature.
    ASSERT_TRUE(f.read(5) == "%PDF-");
    const TPdfInfo info = ReadPdfInfo(doc);
    EXPECT_EQ(info.Pages, 2);
    EXPECT_NEAR(info.Width, 841.89, 1);
    EXPECT_NEAR(info.Height, 595.28, 1);
    EXPECT_EQ(info.Title, title);
    EXPECT_THAT(PdfText(doc, true, 1, 1).toStdString(), HasSubstr("Erste Seite"));
    EXPECT_THAT(PdfText(doc, true, 2, 2).toStdString(), HasSubstr("Zweite Seite"));
}

TEST(PrintJob, PrintToFileWritesTheWholeDocumentOrFails)
{
    QTemporaryDir dir;
    struct {
        QString File;
        QString Reason;        // empty: the file is written
        bool DiskFull = false; // the system lets no file grow past 1,000 bytes
    } cases[] = {
        {dir.filePath("rolle.pdf"), QString()},
        {"/dev/full",
         "Auf dem Datenträger ist kein Platz mehr frei für „/dev/full“. (No space left on device)"},
        {dir.filePath("fehlt/rolle.pdf"),
         QStringLiteral("Den Ordner „%1“ gibt es nicht. (No such file or directory)")
             .arg(dir.filePath("fehlt"))},
        {dir.filePath("voll.pdf"),
         QStringLiteral("„%1“ wird größer, als das System eine Datei werden lässt. (File too large)")
             .arg(dir.filePath("voll.pdf")),
         true},
    };
    // Ignoring SIGXFSZ makes a write past RLIMIT_FSIZE fail with a file-too-large error instead of
    // ending the test process.
    signal(SIGXFSZ, SIG_IGN);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.File.toStdString());
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFileName(c.File);
        TPrintJob job(printer);
        // For print-to-file the destination named by the job is the output file itself.
        EXPECT_EQ(job.DestinationName(), c.File);
        TQtPrintCanvas canvas(job.Printer());
        canvas.SetTitle("Probe");
        TPrinterBasicProtocol p(canvas);
        canvas.BeginDoc();
        // Three pages, each with its number, so the written case can check that the last page
        // arrived.
        for (int page = 1; page <= 3; ++page) {
            if (page > 1)
                canvas.NewPage();
            p.PrintAtLn(1, QStringLiteral("Seite %1").arg(page));
        }
        canvas.EndDoc();
        if (!c.Reason.isEmpty()) {
            // The current limit is saved so it can be put back after the case.
            rlimit unlimited{};
            getrlimit(RLIMIT_FSIZE, &unlimited);
            if (c.DiskFull) {
                rlimit full = unlimited;
                // Only the soft limit drops to 1000 bytes; the hard limit stays, so the saved
                // limit can be restored.
                full.rlim_cur = 1000;
                setrlimit(RLIMIT_FSIZE, &full);
            }
            try {
                job.Submit();
                ADD_FAILURE() << "written";
            } catch (const EPrintError &e) {
                EXPECT_EQ(e.Message(), c.Reason);
            }
            // Restored before the next case, so the cases that follow can write files of any size.
            setrlimit(RLIMIT_FSIZE, &unlimited);
            // Nothing half-written is left under the chosen name.
            if (c.DiskFull) {
                EXPECT_FALSE(QFile::exists(c.File));
            }
            // Failing cases end here and skip the page checks of a written file.
            continue;
        }
        job.Submit();
        // A written file must hold all three pages, with page 3 readable as text.
        EXPECT_EQ(ReadPdfInfo(c.File).Pages, 3);
        EXPECT_THAT(PdfText(c.File, true, 3, 3).toStdString(), HasSubstr("Seite 3"));
    }
}
