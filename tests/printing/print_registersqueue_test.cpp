// Both registers printed from a real database through the Qt canvas to the test print queue: the
// captured PDF's size, orientation, title, header and every value in its column, and the deeds
// closed in the database.
#include "platform/clock.h"
#include "platform/dataset.h"
#include "platform/u_printcanvas.h"
#include "printing/u_ReportAdressRolle.h"
#include "printing/u_reporturkundenrolle.h"
#include "support/db_fixture.h"
#include "support/print_cups.h"
#include "support/print_pdf.h"

#include <QPrinter>
#include <QScopeGuard>
#include <QUuid>
#include <gmock/gmock.h>

namespace
{
QDateTime Day(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

class TRegistersQueueTest : public TDbFixture
{
  protected:
    void SetUp() override
    {
        TDbFixture::SetUp();
        QString error;
        ASSERT_TRUE(EnsureTestQueue(&error)) << error.toStdString();
        Db.Execute("INSERT INTO PERSON (IDM_PERSON, NAME, FIRSTNAME) VALUES (1, 'Abel', 'Anna')");
        Db.Execute("INSERT INTO PERSON (IDM_PERSON, NAME, FIRSTNAME) VALUES (2, 'Zorn', 'Otto')");
        const QString deed =
            "INSERT INTO URKUNDE (IDM_URKUNDE, URKUNDENNUMMER, AUSSTELLUNGSTAG, ORTAMTSGESCHAEFT, "
            "GEGENSTAND, BEMERKUNG, READONLY) VALUES (?, ?, ?, ?, ?, ?, ?)";
        Db.Execute(deed, {1, "17", Day(2026, 3, 4), "Bonn", "Grundstückskaufvertrag", "Vollzug offen", 0});
        Db.Execute(deed, {2, "", Day(2026, 3, 5), "Köln", "Vertreterwechsel", "", 1});
        Db.Execute(deed, {3, "18", Day(2026, 3, 6), "Siegburg", "Testament", "", 0});
        Db.Execute(deed, {4, "1", Day(2025, 12, 30), "Bonn", "Vorjahr", "", 0});
        const QString participant =
            "INSERT INTO URKUNDEBETEIDIGTE (IDM_URKUNDEBETEIDIGTE, URKUNDE_ID, PERSON_ID, "
            "PERSONTEXT) VALUES (?, ?, ?, ?)";
        Db.Execute(participant, {12, 1, 1, "Abel, Anna\rgeb. Berg, Köln"});
        Db.Execute(participant, {11, 1, 2, "Zorn, Otto, Bonn"});
        Db.Execute(participant, {13, 2, 2, "Zorn, Otto, Bonn"});
        Db.Execute(participant, {14, 4, 1, "Abel, Anna"});
    }

    // The printer on the test queue, and where column c of its grid lies in points on the paper.
    void SetUpPrinter(TPrinterOrientation orientation)
    {
        Printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        Printer->setPrinterName(TestQueueName());
        Printer->setPageSize(QPageSize(QPageSize::A4));
        Canvas = std::make_unique<TQtPrintCanvas>(*Printer);
        Canvas->SetOrientation(orientation);
        TPrinterBasicProtocol grid(*Canvas);
        CellPoints = grid.CharWidth * 72.0 / Printer->resolution();
        LeftPoints = Printer->pageLayout().paintRect(QPageLayout::Point).left();
    }
    double ColumnX(int column) const { return LeftPoints + (3 + column) * CellPoints; }

    // The words of the captured job that stand at the column.
    std::vector<TPdfWord> At(const std::vector<TPdfWord> &words, const QString &text, int column) const
    {
        std::vector<TPdfWord> result;
        for (const auto &w : words)
            if (w.Text == text && std::abs(w.X - ColumnX(column)) < 2.0)
                result.push_back(w);
        return result;
    }

    std::unique_ptr<QPrinter> Printer;
    std::unique_ptr<TQtPrintCanvas> Canvas;
    double CellPoints = 0;
    double LeftPoints = 0;
};
} // namespace

TEST_F(TRegistersQueueTest, DeedRegisterArrivesInLandscapeWithEveryValueInItsColumn)
{
    TTable deeds;
    deeds.SetConnection(&Db);
    deeds.TableName = "URKUNDE";
    deeds.SortedFields = "IDM_URKUNDE";
    deeds.SetFilter("IDM_URKUNDE < 4"); // the deeds of 2026
    deeds.SetFiltered(true);
    TDataSource source;
    source.SetDataSet(&deeds);
    TTable participants;
    participants.SetConnection(&Db);
    participants.TableName = "URKUNDEBETEIDIGTE";
    participants.SetMasterSource(&source, "IDM_URKUNDE", "URKUNDE_ID");
    deeds.Open();
    participants.Open();
    ASSERT_EQ(deeds.RecordCount(), 3);

    SetUpPrinter(TPrinterOrientation::poLandscape);
    const QString notary =
        NotaryTitle("Dr. Eva Muster " + QUuid::createUuid().toString(QUuid::Id128), "Markt 1, 53111 Bonn");
    EXPECT_EQ(PrintUrkundenRolle(*Canvas, deeds, participants, 2026, notary, 0), 1);

    const QString title = "Ab Seite: 0Jahr 2026 Urkundenrolle " + notary;
    const QString doc = WaitForCapturedJob(title);
    const auto cleanup = qScopeGuard([&] { RemoveCapturedJob(doc); });
    ASSERT_FALSE(doc.isEmpty()) << title.toStdString();
    const TPdfInfo info = ReadPdfInfo(doc);
    EXPECT_EQ(info.Pages, 1);
    EXPECT_EQ(info.Title, title);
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
    ASSERT_FALSE(At(words, "Seite", 70).empty());

    // Participants in the order of entry, each on its own line, beginning on the deed's line.
    const double rowY = At(words, "17", 1).front().Y;
    EXPECT_NEAR(At(words, "Zorn,", 20).front().Y, rowY, 0.5);
    EXPECT_GT(At(words, "Abel,", 20).front().Y, rowY + 1);
    EXPECT_GT(At(words, "geb.", 20).front().Y, At(words, "Abel,", 20).front().Y + 1);
    EXPECT_TRUE(At(words, "Vorjahr", 40).empty());

    const TResultSet closed = Db.Execute("SELECT IDM_URKUNDE, READONLY FROM URKUNDE ORDER BY IDM_URKUNDE");
    ASSERT_EQ(closed.Rows.size(), 4);
    EXPECT_EQ(closed.Rows[0][1].toInt(), 1);
    EXPECT_EQ(closed.Rows[1][1].toInt(), 1);
    EXPECT_EQ(closed.Rows[2][1].toInt(), 1);
    EXPECT_EQ(closed.Rows[3][1].toInt(), 0);
}

TEST_F(TRegistersQueueTest, NameRegisterArrivesInPortraitWithBlocksAndFooter)
{
    TClockOverride clock(QDateTime(QDate(2027, 1, 15), QTime(9, 30)));
    TQuery query;
    query.SetConnection(&Db);
    query.SetSQL("SELECT B.PERSONTEXT, U.URKUNDENNUMMER, U.AUSSTELLUNGSTAG, U.GEGENSTAND, U.BEMERKUNG "
                 "FROM URKUNDEBETEIDIGTE B JOIN URKUNDE U ON U.IDM_URKUNDE = B.URKUNDE_ID "
                 "JOIN PERSON P ON P.IDM_PERSON = B.PERSON_ID "
                 "WHERE U.AUSSTELLUNGSTAG >= '2026-01-01' AND U.AUSSTELLUNGSTAG < '2027-01-01' "
                 "ORDER BY P.NAME, B.PERSONTEXT, U.IDM_URKUNDE");
    query.ReadOnly = true;

    SetUpPrinter(TPrinterOrientation::poPortrait);
    const QString notary =
        NotaryTitle("Dr. Eva Muster " + QUuid::createUuid().toString(QUuid::Id128), "Markt 1, 53111 Bonn");
    EXPECT_EQ(PrintAdressRolle(*Canvas, query, 2026, notary), 1);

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
