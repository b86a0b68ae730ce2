// Both registers printed from a real database through the Qt canvas and a print job to real print
// queues: the captured PDF's size, orientation, title, header and every value in its column; the
// deeds closed in the database only when the queue took the document, every deed left open when the
// queue refuses it, is stopped, its device fails or no scheduler answers, each said in German with
// the queue's own reason and the print system's text.
#include "platform/clock.h"
#include "platform/dataset.h"
#include "platform/u_printcanvas.h"
#include "platform/u_printjob.h"
#include "printing/u_ReportAdressRolle.h"
#include "printing/u_reporturkundenrolle.h"
#include "support/db_fixture.h"
#include "support/print_cups.h"
#include "support/print_pdf.h"

#include <QPrinter>
#include <QProcess>
#include <QScopeGuard>
#include <QUuid>
#include <cups/cups.h>
#include <gmock/gmock.h>

namespace
{
// Midnight of the given day, the form in which issue dates are stored.
QDateTime Day(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

// Seeds two persons, four deeds and their participants in the database fixture. SetUpPrinter must
// run before anything prints, since the canvas, the job and the column positions come from it.
class TRegistersQueueTest : public TDbFixture
{
  protected:
    void SetUp() override
    {
        TDbFixture::SetUp();
        QString error;
        // Every test here prints to a queue, so one must exist before any row is written.
        ASSERT_TRUE(EnsureTestQueue(&error)) << error.toStdString();
        Db.Execute("INSERT INTO PERSON (IDM_PERSON, NAME, FIRSTNAME) VALUES (1, 'Abel', 'Anna')");
        Db.Execute("INSERT INTO PERSON (IDM_PERSON, NAME, FIRSTNAME) VALUES (2, 'Zorn', 'Otto')");
        const QString deed =
            "INSERT INTO URKUNDE (IDM_URKUNDE, URKUNDENNUMMER, AUSSTELLUNGSTAG, ORTAMTSGESCHAEFT, "
            "GEGENSTAND, BEMERKUNG, READONLY) VALUES (?, ?, ?, ?, ?, ?, ?)";
        Db.Execute(deed, {1, "17", Day(2026, 3, 4), "Bonn", "Grundstückskaufvertrag", "Vollzug offen", 0});
        // Deed 2 is already closed (READONLY 1) and has no number; it must still be listed, and it
        // stays closed in every outcome.
        Db.Execute(deed, {2, "", Day(2026, 3, 5), "Köln", "Vertreterwechsel", "", 1});
        Db.Execute(deed, {3, "18", Day(2026, 3, 6), "Siegburg", "Testament", "", 0});
        // Deed 4 lies in 2025. It must appear in neither register and stays open even after a
        // successful print, hence the final 0 in every ReadOnlyValues check.
        Db.Execute(deed, {4, "1", Day(2025, 12, 30), "Bonn", "Vorjahr", "", 0});
        const QString participant =
            "INSERT INTO URKUNDEBETEIDIGTE (IDM_URKUNDEBETEIDIGTE, URKUNDE_ID, PERSON_ID, "
            "PERSONTEXT) VALUES (?, ?, ?, ?)";
        // Abel's text holds a carriage return, so "geb." must come out on a line of its own below
        // "Abel,".
        Db.Execute(participant, {12, 1, 1, "Abel, Anna\rgeb. Berg, Köln"});
        // Zorn has the lower participant id, 11, and the deed register expects Zorn on the deed's
        // own line with Abel below.
        Db.Execute(participant, {11, 1, 2, "Zorn, Otto, Bonn"});
        Db.Execute(participant, {13, 2, 2, "Zorn, Otto, Bonn"});
        Db.Execute(participant, {14, 4, 1, "Abel, Anna"});
    }

    // The printer on a queue as the print dialog leaves it, the job to it, and where column c of
    // the grid lies in points on the paper.
    void SetUpPrinter(TPrinterOrientation orientation, const QString &queue = TestQueueName())
    {
        Printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        Printer->setPrinterName(queue);
        Printer->setPageSize(QPageSize(QPageSize::A4));
        // The old canvas is dropped before the job it was drawn through is replaced.
        Canvas.reset();
        Job = std::make_unique<TPrintJob>(*Printer);
        // The canvas draws on the job's printer, not directly on Printer.
        Canvas = std::make_unique<TQtPrintCanvas>(Job->Printer());
        Canvas->SetOrientation(orientation);
        TPrinterBasicProtocol grid(*Canvas);
        // One grid cell converted from device pixels to points; a CharWidth of 157 pixels at 1200
        // dpi, for example, gives 157 × 72 / 1200 ≈ 9.42 points.
        CellPoints = grid.CharWidth * 72.0 / Job->Printer().resolution();
        // Left edge of the printable area, in the same points as the positions read from the PDF.
        LeftPoints = Job->Printer().pageLayout().paintRect(QPageLayout::Point).left();
    }
    // Column c lies 3 cells to the right of the printable edge: column 5, for example, is at
    // LeftPoints + 8 × CellPoints.
    double ColumnX(int column) const { return LeftPoints + (3 + column) * CellPoints; }

    // The words of the captured job that stand at the column.
    std::vector<TPdfWord> At(const std::vector<TPdfWord> &words, const QString &text, int column) const
    {
        // Collects every exact match within 2 points of the column, so callers can test for
        // presence or count how often a word occurs.
        std::vector<TPdfWord> result;
        for (const auto &w : words)
            if (w.Text == text && std::abs(w.X - ColumnX(column)) < 2.0)
                result.push_back(w);
        return result;
    }

    void OpenDeedsOf2026()
    {
        // The deeds of 2026.
        OpenDeedsAndParticipants(Db, Deeds, DeedsSource, Participants, "IDM_URKUNDE < 4");
    }
    std::vector<int> ReadOnlyValues()
    {
        std::vector<int> result;
        // Ordered by id, so index 0 is deed 1 and index 3 is deed 4 in the ElementsAre checks.
        for (const auto &row : Db.Execute("SELECT READONLY FROM URKUNDE ORDER BY IDM_URKUNDE").Rows)
            result.push_back(row[0].toInt());
        return result;
    }
    int PrintDeeds(const QString &notary)
    {
        // Registers the year 2026; the submit callback hands the finished document to the job, and
        // the tests below expect a failed submission to come out of this call as an EPrintError.
        return PrintUrkundenRolle(*Canvas, Deeds, Participants, 2026, notary, 0, [&] { Job->Submit(); });
    }

    TTable Deeds;
    TDataSource DeedsSource;
    TTable Participants;
    std::unique_ptr<QPrinter> Printer;
    std::unique_ptr<TQtPrintCanvas> Canvas;
    std::unique_ptr<TPrintJob> Job;
    // Both are filled by SetUpPrinter and stay 0 until it runs.
    double CellPoints = 0;
    double LeftPoints = 0;
};
} // namespace

TEST_F(TRegistersQueueTest, DeedRegisterArrivesInLandscapeWithEveryValueInItsColumn)
{
    OpenDeedsOf2026();
    // All three deeds of 2026, the closed deed 2 included.
    ASSERT_EQ(Deeds.RecordCount(), 3);

    SetUpPrinter(TPrinterOrientation::poLandscape);
    // A fresh id in the notary name makes the job title unique, so only this run's captured job
    // matches it.
    const QString notary =
        NotaryTitle("Dr. Eva Muster " + QUuid::createUuid().toString(QUuid::Id128), "Markt 1, 53111 Bonn");
    EXPECT_EQ(PrintDeeds(notary), 1);

    const QString title = "Ab Seite: 0Jahr 2026 Urkundenrolle " + notary;
    const QString doc = WaitForCapturedJob(title);
    // Created before the emptiness check, so the capture is removed on every exit from the test.
    const auto cleanup = qScopeGuard([&] { RemoveCapturedJob(doc); });
    ASSERT_FALSE(doc.isEmpty()) << title.toStdString();
    const TPdfInfo info = ReadPdfInfo(doc);
    EXPECT_EQ(info.Pages, 1);
    EXPECT_EQ(info.Title, title);
    // A4 landscape in points.
    EXPECT_NEAR(info.Width, 842, 1);
    EXPECT_NEAR(info.Height, 595, 1);

    const auto words = PdfWords(doc);
    struct {
        QString Text;
        int Column;
    } expected[] = {
        {"Jahr", 0},
        {"Lfd.", 0},
        {"Tag", 5},
        {"Ort", 11},
        {"Name,", 20},
        {"Gegenstand", 40},
        {"Bemerkung", 60},
        {"Nr.", 0},
        {"17", 1},
        {"04.03.2026", 5},
        {"Bonn", 11},
        {"Zorn,", 20},
        {"Abel,", 20},
        {"geb.", 20},
        {"Grundstückskaufvertrag", 40},
        {"Vollzug", 60},
        {"05.03.2026", 5},
        {"Köln", 11},
        {"Vertreterwechsel", 40},
        {"18", 1},
        {"Siegburg", 11},
        {"Testament", 40},
    };
    for (const auto &e : expected)
        EXPECT_FALSE(At(words, e.Text, e.Column).empty())
            << e.Text.toStdString() << " in column " << e.Column;
    // The page label stands at column 70, as the header places it.
    ASSERT_FALSE(At(words, "Seite", 70).empty());

    // Participants in the order of entry, each on its own line, beginning on the deed's line.
    const double rowY = At(words, "17", 1).front().Y;
    // Zorn shares the baseline of the deed number, while Abel and then "geb." each sit more than a
    // point lower.
    EXPECT_NEAR(At(words, "Zorn,", 20).front().Y, rowY, 0.5);
    EXPECT_GT(At(words, "Abel,", 20).front().Y, rowY + 1);
    EXPECT_GT(At(words, "geb.", 20).front().Y, At(words, "Abel,", 20).front().Y + 1);
    // The 2025 deed was not opened, so its subject must not show.
    EXPECT_TRUE(At(words, "Vorjahr", 40).empty());

    // Printing closed deeds 1 and 3, deed 2 was already closed, and deed 4 was untouched.
    EXPECT_THAT(ReadOnlyValues(), ::testing::ElementsAre(1, 1, 1, 0));
}

TEST_F(TRegistersQueueTest, NameRegisterArrivesInPortraitWithBlocksAndFooter)
{
    // A fixed clock makes the footer's printing date predictable: 15.01.2027.
    TClockOverride clock(QDateTime(QDate(2027, 1, 15), QTime(9, 30)));
    TQuery query;
    query.SetConnection(&Db);
    // Participants of deeds issued in 2026, sorted by person name, then participant text, then
    // deed id: Abel first, and Zorn's two deeds in id order.
    query.SetSQL("SELECT B.PERSONTEXT, U.URKUNDENNUMMER, U.AUSSTELLUNGSTAG, U.GEGENSTAND, U.BEMERKUNG "
                 "FROM URKUNDEBETEIDIGTE B JOIN URKUNDE U ON U.IDM_URKUNDE = B.URKUNDE_ID "
                 "JOIN PERSON P ON P.IDM_PERSON = B.PERSON_ID "
                 "WHERE U.AUSSTELLUNGSTAG >= '2026-01-01' AND U.AUSSTELLUNGSTAG < '2027-01-01' "
                 "ORDER BY P.NAME, B.PERSONTEXT, U.IDM_URKUNDE");
    query.ReadOnly = true;

    SetUpPrinter(TPrinterOrientation::poPortrait);
    const QString notary =
        NotaryTitle("Dr. Eva Muster " + QUuid::createUuid().toString(QUuid::Id128), "Markt 1, 53111 Bonn");
    EXPECT_EQ(PrintAdressRolle(*Canvas, query, 2026, notary, [&] { Job->Submit(); }), 1);

    // Unlike the deed register's title, this one has no space before the notary.
    const QString title = "Jahr 2026 Namensrolle" + notary;
    const QString doc = WaitForCapturedJob(title);
    const auto cleanup = qScopeGuard([&] { RemoveCapturedJob(doc); });
    ASSERT_FALSE(doc.isEmpty()) << title.toStdString();
    const TPdfInfo info = ReadPdfInfo(doc);
    EXPECT_EQ(info.Pages, 1);
    EXPECT_EQ(info.Title, title);
    EXPECT_NEAR(info.Width, 595, 1);
    EXPECT_NEAR(info.Height, 842, 1);
    // The text tool shows the two blanks before "Seite" as one.
    EXPECT_THAT(PdfText(doc).toStdString(),
                ::testing::HasSubstr("Namensrolle gedruckt am: 15.01.2027 Seite: 1"));

    const auto words = PdfWords(doc);
    struct {
        QString Text;
        int Column;
    } expected[] = {{"Name,", 0},
                    {"Lfd.", 16},
                    {"Tag", 21},
                    {"Gegenstand", 26},
                    {"Bemerkung", 41},
                    {"Abel,", 0},
                    {"17", 16},
                    {"04.03.2026", 21},
                    {"Grundstückskaufvertrag", 26},
                    {"Vollzug", 41},
                    {"Zorn,", 0},
                    {"05.03.2026", 21},
                    {"Vertreterwechsel", 26}};
    for (const auto &e : expected)
        EXPECT_FALSE(At(words, e.Text, e.Column).empty())
            << e.Text.toStdString() << " in column " << e.Column;
    // Zorn takes part in two deeds: one block, the text on its first row only.
    EXPECT_EQ(At(words, "Zorn,", 0).size(), 1u);
    EXPECT_TRUE(At(words, "Vorjahr", 26).empty());
}

TEST_F(TRegistersQueueTest, DeedsCloseOnlyWhenTheQueueTookTheDocument)
{
    TScratchQueue queue;
    // A second queue whose device fails the job.
    TScratchQueue failing(TScratchQueue::TDevice::Failing);
    ASSERT_TRUE(queue.Ready() && failing.Ready());
    OpenDeedsOf2026();
    const QString notary =
        NotaryTitle("Dr. Eva Muster " + QUuid::createUuid().toString(QUuid::Id128), "Bonn");
    // A scheduler socket path that does not exist, so connecting fails with "No such file or
    // directory".
    const QByteArray noScheduler = "/tmp/velloran-cups/none-" + QUuid::createUuid().toByteArray(QUuid::Id128);

    struct {
        const char *Name;
        std::function<void()> Break;
        const QString &Queue;
        // Every part must occur somewhere in the error message.
        std::vector<std::string> Reason; // the German sentence, the queue's own and the system's text
    } cases[] = {
        {"queue refuses jobs with a reason",
         [&] {
             ASSERT_TRUE(queue.Run("cupsreject", {"-r", "Wartung bis 14 Uhr"}));
         },
         queue.Name(),
         {"Der Drucker „" + queue.Name().toStdString() + "“ nimmt zurzeit keine Druckaufträge an.",
          "Der Drucker meldet: „Wartung bis 14 Uhr“.", "not accepting jobs"}},
        {"queue stopped",
         [&] {
             // The cases share the queue and run in order, so this first lifts the previous case's
             // refusal; the stop it sets stays in force for the cases after it.
             ASSERT_TRUE(queue.Run("cupsaccept"));
             ASSERT_TRUE(queue.Run("cupsdisable", {"-r", "Toner leer"}));
         },
         queue.Name(),
         {"Der Drucker „" + queue.Name().toStdString() + "“ ist angehalten.", "„Toner leer“", "paused",
          "wurde zurückgezogen"}},
        {"device fails",
         [] {},
         failing.Name(),
         {"Der Drucker „" + failing.Name().toStdString() + "“ konnte den Druckauftrag",
          "Der Drucker meldet: „Papierstau im Testdrucker“."}},
        {"no scheduler",
         [&] { cupsSetServer(noScheduler.constData()); },
         queue.Name(),
         {"Das Drucksystem (CUPS) ist nicht erreichbar.", "(No such file or directory)"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // The printer and job are built before the fault is set, so only submission meets it.
        SetUpPrinter(TPrinterOrientation::poLandscape, c.Queue);
        c.Break();
        try {
            PrintDeeds(notary);
            // Reached only if nothing was thrown.
            ADD_FAILURE() << "printed";
        } catch (const EPrintError &e) {
            for (const std::string &part : c.Reason)
                EXPECT_THAT(e.Message().toStdString(), ::testing::HasSubstr(part));
        }
        // Back to the default scheduler before the database checks and the next case, so the
        // unreachable one does not leak into them.
        cupsSetServer(nullptr);
        // No deed was closed by the failed attempt; deed 2 was already closed before it.
        EXPECT_THAT(ReadOnlyValues(), ::testing::ElementsAre(0, 1, 0, 0));
        // The failed print must not leave a transaction open.
        EXPECT_FALSE(Db.InTransaction());
    }
    // A job that did not print was withdrawn: nothing is left to come out later.
    QProcess lpstat;
    lpstat.start("lpstat", {"-o", queue.Name()});
    ASSERT_TRUE(lpstat.waitForFinished(10000));
    // The queue must list no jobs, so none is waiting to print once the queue runs again.
    EXPECT_EQ(lpstat.readAllStandardOutput().trimmed(), QByteArray());

    // The queue ready again: the register prints and every deed of the year is closed.
    ASSERT_TRUE(queue.Run("cupsenable"));
    SetUpPrinter(TPrinterOrientation::poLandscape, queue.Name());
    EXPECT_EQ(PrintDeeds(notary), 1);
    const QString doc = WaitForCapturedJob("Ab Seite: 0Jahr 2026 Urkundenrolle " + notary, 10000);
    const auto cleanup = qScopeGuard([&] { RemoveCapturedJob(doc); });
    EXPECT_FALSE(doc.isEmpty());
    // After a successful print, all three deeds of 2026 are closed and the 2025 deed stays open.
    EXPECT_THAT(ReadOnlyValues(), ::testing::ElementsAre(1, 1, 1, 0));
}
