// The deed register and the name register on a recording canvas over the in-memory database:
// headers, columns, closing of deeds, first page, failures, blocks per participant.
#include "platform/clock.h"
#include "platform/dataset.h"
#include "platform/exceptions.h"
#include "platform/u_printcanvas.h"
#include "printing/u_ReportAdressRolle.h"
#include "printing/u_reporturkundenrolle.h"
#include "support/fake_driver.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::IsSupersetOf;

namespace
{
QDateTime Day(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

// Portrait 2000 x 2800, landscape 2800 x 2000: 50 lines of 20 x 40 cells.
void SetUpCanvas(TRecordingPrintCanvas &canvas)
{
    canvas.FPageWidth = 2000;
    canvas.FPageHeight = 2800;
}

int X(int column)
{
    return (3 + column) * 20;
}

struct TText {
    QString Text;
    int X, Y, Sheet;
};
std::vector<TText> Drawn(const TRecordingPrintCanvas &canvas)
{
    std::vector<TText> result;
    for (const auto &c : canvas.CallsOf(QStringLiteral("TextOut")))
        result.push_back({c.Text, c.X, c.Y, c.Sheet});
    return result;
}
const TText *Find(const std::vector<TText> &texts, const QString &text)
{
    for (const auto &t : texts)
        if (t.Text == text)
            return &t;
    return nullptr;
}

class TDeedRegisterTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        Db.AddTable("URKUNDE", {"*IDM_URKUNDE:integer", "URKUNDENNUMMER:varchar", "AUSSTELLUNGSTAG:timestamp",
                                "ORTAMTSGESCHAEFT:varchar", "GEGENSTAND:varchar", "BEMERKUNG:varchar",
                                "READONLY:integer=0"});
        Db.AddTable("URKUNDEBETEIDIGTE", {"*IDM_URKUNDEBETEIDIGTE:integer", "URKUNDE_ID:integer",
                                          "PERSON_ID:integer", "PERSONTEXT:varchar"});
        SetUpCanvas(Canvas);
    }
    void Open()
    {
        Db.Install();
        Conn.Protocol = "fake";
        Conn.Connect();
        Deeds.SetConnection(&Conn);
        Deeds.TableName = "URKUNDE";
        Deeds.SortedFields = "IDM_URKUNDE";
        DeedsSource.SetDataSet(&Deeds);
        Participants.SetConnection(&Conn);
        Participants.TableName = "URKUNDEBETEIDIGTE";
        // Shown by text, printed in the order of entry.
        Participants.SortedFields = "PERSONTEXT";
        Participants.SetMasterSource(&DeedsSource, "IDM_URKUNDE", "URKUNDE_ID");
        Deeds.Open();
        Participants.Open();
    }
    void TearDown() override { TFakeDatabase::Uninstall(); }
    void AddDeeds(int count, int readOnly = 0)
    {
        for (int i = 1; i <= count; ++i)
            Db.AddRow("URKUNDE",
                      {i, QString::number(i), Day(2026, 1, 1 + i % 28), "Bonn", "Kauf", "", readOnly});
    }
    std::vector<qint64> ReadOnlyValues()
    {
        std::vector<qint64> result;
        for (const auto &row : Db.Table("URKUNDE").Rows)
            result.push_back(row[6].toLongLong());
        return result;
    }
    int Updates() const
    {
        return int(std::count_if(Db.Statements.begin(), Db.Statements.end(),
                                 [](const QString &s) { return s.startsWith(QLatin1String("UPDATE")); }));
    }
    void Print(int firstPage = 0)
    {
        PrintUrkundenRolle(Canvas, Deeds, Participants, 2026,
                           NotaryTitle("Dr. Eva Muster", "Markt 1, 53111 Bonn"), firstPage);
    }

    TFakeDatabase Db;
    TConnection Conn;
    TTable Deeds;
    TDataSource DeedsSource;
    TTable Participants;
    TRecordingPrintCanvas Canvas;
};
} // namespace

TEST_F(TDeedRegisterTest, HeaderAndRowsStandInTheirColumnsAndEveryDeedIsClosed)
{
    Db.AddRow("URKUNDE", {1, "17", Day(2026, 3, 4), "Bonn", "Kaufvertrag", "Vollzug offen", 0});
    Db.AddRow("URKUNDE", {2, "", Day(2026, 3, 5), "Köln", "Vertreterwechsel", "", 1});
    Db.AddRow("URKUNDEBETEIDIGTE", {12, 1, 8, "Abel, Anna\rgeb. Berg, Köln"});
    Db.AddRow("URKUNDEBETEIDIGTE", {11, 1, 7, "Zorn, Otto, Bonn"});
    Open();
    Print();

    const auto texts = Drawn(Canvas);
    const QString title =
        "Jahr 2026 Urkundenrolle  der/des Notarin/Notars Dr. Eva Muster in Markt 1, 53111 Bonn";
    struct {
        QString Text;
        int X, Line;
    } expected[] = {
        {title, X(0), 2},
        {"Seite 1", X(70), 2},
        {"Lfd.", X(0), 4},
        {"Tag der", X(5), 4},
        {"Ort des", X(11), 4},
        {"Name, Wohnort der Beteiligten", X(20), 4},
        {"Gegenstand des Geschäfts", X(40), 4},
        {"Bemerkung", X(60), 4},
        {"Nr.", X(0), 5},
        {"Ausstellung", X(5), 5},
        {"Amtsgeschäfts", X(11), 5},
        {"   1", X(0), 6},
        {"       2a", X(11), 6},
        {"        5", X(60), 6},
        {"17", X(1), 8},
        {"04.03.2026", X(5), 8},
        {"Bonn", X(11), 8},
        {"Zorn, Otto, Bonn", X(20), 8},
        {"Kaufvertrag", X(40), 8},
        {"Vollzug offen", X(60), 8},
        {"Abel, Anna", X(20), 9},
        {"geb. Berg, Köln", X(20), 10},
        {"05.03.2026", X(5), 12},
        {"Vertreterwechsel", X(40), 12},
    };
    for (const auto &e : expected) {
        const TText *t = Find(texts, e.Text);
        ASSERT_NE(t, nullptr) << e.Text.toStdString();
        EXPECT_EQ(t->X, e.X) << e.Text.toStdString();
        EXPECT_EQ(t->Y, e.Line * 40) << e.Text.toStdString();
    }
    // Rules under the header (line 7) and under each row (lines 11 and 13).
    std::vector<int> rules;
    for (const auto &l : Canvas.CallsOf("Line"))
        rules.push_back(l.Y);
    EXPECT_THAT(rules, ElementsAre(7 * 40 + 20, 11 * 40 + 20, 13 * 40 + 20));
    EXPECT_EQ(Canvas.Calls.front().Op, "SetOrientation");
    EXPECT_EQ(Canvas.Orientation(), TPrinterOrientation::poLandscape);

    // The open deed is closed, the closed one only printed.
    EXPECT_THAT(ReadOnlyValues(), ElementsAre(1, 1));
    EXPECT_EQ(Updates(), 1);
    EXPECT_FALSE(Canvas.Printing());
}

TEST_F(TDeedRegisterTest, JobIsNamedBeforeTheDocumentBegins)
{
    AddDeeds(1);
    Open();
    Print(3);
    std::vector<QString> ops;
    for (const auto &c : Canvas.Calls)
        if (c.Op == "SetTitle" || c.Op == "BeginDoc" || c.Op == "EndDoc")
            ops.push_back(c.Op);
    EXPECT_THAT(ops, ElementsAre("SetTitle", "BeginDoc", "EndDoc"));
    EXPECT_EQ(Canvas.Title(), "Ab Seite: 3Jahr 2026 Urkundenrolle  der/des Notarin/Notars Dr. Eva Muster in "
                              "Markt 1, 53111 Bonn");
}

TEST_F(TDeedRegisterTest, FirstPageSkipsDrawingButClosesEveryDeed)
{
    // Row lines 8 to 46 of a page, each deed two (row and rule): deeds 1-20 on page 1, 21-39 on
    // page 2, the rest on page 3.
    AddDeeds(50);
    Open();
    Print(3);
    const auto texts = Drawn(Canvas);
    EXPECT_EQ(texts.front().Text.left(4), "Jahr");
    ASSERT_NE(Find(texts, "Seite 3"), nullptr);
    EXPECT_EQ(Find(texts, "Seite 3")->Sheet, 1);
    EXPECT_EQ(Find(texts, "Seite 2"), nullptr);
    EXPECT_EQ(Find(texts, "39"), nullptr);
    EXPECT_NE(Find(texts, "40"), nullptr);
    EXPECT_EQ(Canvas.NewPageCount(), 0);
    EXPECT_THAT(ReadOnlyValues(), ::testing::Each(1));

    // Beyond the last page: nothing drawn, everything closed.
    for (auto &row : Db.Table("URKUNDE").Rows)
        row[6] = 0;
    TRecordingPrintCanvas beyond;
    SetUpCanvas(beyond);
    Deeds.Refresh();
    PrintUrkundenRolle(beyond, Deeds, Participants, 2026, QString(), 9);
    EXPECT_TRUE(beyond.CallsOf("TextOut").empty());
    EXPECT_EQ(beyond.NewPageCount(), 0);
    EXPECT_EQ(beyond.CallsOf("EndDoc").size(), 1u);
    EXPECT_THAT(ReadOnlyValues(), ::testing::Each(1));
}

TEST_F(TDeedRegisterTest, YearWithoutDeedsPrintsTheHeaderAlone)
{
    Open();
    Print();
    EXPECT_EQ(Drawn(Canvas).size(), 17u); // title, page, 6 + 3 column heads, 6 numbers
    EXPECT_EQ(Canvas.Sheets(), 1);
    EXPECT_EQ(Updates(), 0);
}

TEST_F(TDeedRegisterTest, RefusedDeedStopsThePrintoutAfterItsRow)
{
    AddDeeds(3);
    Open();
    int refusals = 0;
    Deeds.BeforePost = [&](TDataSet &d) {
        if (d.FieldByName("URKUNDENNUMMER")->AsString() == "2") {
            ++refusals; // the data module shows its message here
            throw EAbort();
        }
    };
    EXPECT_THROW(Print(), EAbort);
    EXPECT_THAT(ReadOnlyValues(), ElementsAre(1, 0, 0));
    EXPECT_EQ(refusals, 1);
    EXPECT_NE(Find(Drawn(Canvas), "2"), nullptr);
    EXPECT_EQ(Find(Drawn(Canvas), "3"), nullptr);
    EXPECT_FALSE(Canvas.Printing());
    EXPECT_EQ(Canvas.CallsOf("EndDoc").size(), 1u);
}

TEST_F(TDeedRegisterTest, PrinterFailureClosesNoDeedAfterIt)
{
    AddDeeds(50);
    Open();
    // The document does not begin: nothing is closed.
    Canvas.FFailAt = TRecordingPrintCanvas::TFailAt::faBegin;
    EXPECT_THROW(Print(), EPrintError);
    EXPECT_EQ(Updates(), 0);

    // The second sheet does not come: the deeds of the first page stay closed, no later one is.
    TRecordingPrintCanvas canvas;
    SetUpCanvas(canvas);
    canvas.FFailAt = TRecordingPrintCanvas::TFailAt::faNewPage;
    EXPECT_THROW(PrintUrkundenRolle(canvas, Deeds, Participants, 2026, QString(), 0), EPrintError);
    const auto values = ReadOnlyValues();
    const auto closed = std::count(values.begin(), values.end(), 1);
    EXPECT_GE(closed, 18);
    EXPECT_LE(closed, 20);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end(), std::greater<>()));
    EXPECT_FALSE(canvas.Printing());
}

TEST(NotaryTitle, CapsTheTextAfterEachPart)
{
    EXPECT_EQ(NotaryTitle("Eva", "Bonn"), " der/des Notarin/Notars Eva in Bonn");
    const QString title = NotaryTitle(QString(60, u'N'), QString(60, u'A'));
    EXPECT_EQ(title.size(), 128);
    EXPECT_TRUE(
        title.startsWith(" der/des Notarin/Notars " + QString(50, u'N') + " in " + QString(50, u'A')));
    EXPECT_EQ(RegisterDate(QVariant(Day(2026, 7, 1))), "01.07.2026");
    EXPECT_EQ(RegisterDate(QVariant()), "");
}

namespace
{
class TNameRegisterTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        Db.AddTable("ADRESSROLLE", {"*NR:integer", "PERSONTEXT:varchar", "URKUNDENNUMMER:varchar",
                                    "AUSSTELLUNGSTAG:timestamp", "GEGENSTAND:varchar", "BEMERKUNG:varchar"});
        SetUpCanvas(Canvas);
    }
    void Open()
    {
        Db.Install();
        Conn.Protocol = "fake";
        Conn.Connect();
        Query.SetConnection(&Conn);
        Query.SetSQL("SELECT * FROM ADRESSROLLE ORDER BY NR");
        Query.ReadOnly = true;
        Query.Open();
    }
    void TearDown() override { TFakeDatabase::Uninstall(); }
    TFakeDatabase Db;
    TConnection Conn;
    TQuery Query;
    TRecordingPrintCanvas Canvas;
};
} // namespace

TEST_F(TNameRegisterTest, OneBlockPerParticipantTextWithHeaderAndFooter)
{
    TClockOverride clock(QDateTime(QDate(2027, 1, 15), QTime(9, 0)));
    Db.AddRow("ADRESSROLLE", {1, "Abel, Anna, Bonn", "3", Day(2026, 2, 1), "Kauf", "offen"});
    Db.AddRow("ADRESSROLLE", {2, " Abel, Anna, Bonn\r\n", "9", Day(2026, 5, 2), "Miete", ""});
    Db.AddRow("ADRESSROLLE", {3, "abel, anna, bonn", "12", Day(2026, 6, 3), "Tausch", ""});
    Open();
    PrintAdressRolle(Canvas, Query, 2026, NotaryTitle("Eva", "Bonn"));

    EXPECT_EQ(Canvas.Orientation(), TPrinterOrientation::poPortrait);
    EXPECT_EQ(Canvas.Title(), "Jahr 2026 Namensrolle der/des Notarin/Notars Eva in Bonn");
    const auto texts = Drawn(Canvas);
    struct {
        QString Text;
        int X, Y;
    } expected[] = {
        {"Jahr 2026 Namensrolle der/des Notarin/Notars Eva in Bonn", X(0), 2 * 40},
        {"Name, Wohnort der Beteiligten", X(0), 3 * 40},
        {"Lfd.", X(16), 3 * 40},
        {"Tag der", X(21), 3 * 40},
        {"Gegenstand des Geschäfts", X(26), 3 * 40},
        {"Bemerkung", X(41), 3 * 40},
        {"Nr.", X(16), 4 * 40},
        {"Ausstellung", X(21), 4 * 40},
        {"Namensrolle gedruckt am: 15.01.2027  Seite: 1", X(0), 2800 - 80},
        {"Abel, Anna, Bonn", X(0), 6 * 40},
        {"3", X(16), 6 * 40},
        {"01.02.2026", X(21), 6 * 40},
        {"Kauf", X(26), 6 * 40},
        {"offen", X(41), 6 * 40},
        {"9", X(16), 8 * 40},
        {"abel, anna, bonn", X(0), 10 * 40},
    };
    for (const auto &e : expected) {
        const TText *t = Find(texts, e.Text);
        ASSERT_NE(t, nullptr) << e.Text.toStdString();
        EXPECT_EQ(t->X, e.X) << e.Text.toStdString();
        EXPECT_EQ(t->Y, e.Y) << e.Text.toStdString();
    }
    // The second entry of the same text shows none.
    for (const auto &t : texts)
        EXPECT_FALSE(t.Y == 8 * 40 && t.X == X(0)) << t.Text.toStdString();
    EXPECT_EQ(Canvas.CallsOf("Line").size(), 4u);
}

TEST_F(TNameRegisterTest, EveryPageHasHeaderAndFooter)
{
    TClockOverride clock(QDateTime(QDate(2027, 1, 15), QTime(9, 0)));
    // 70 lines, breaking at 67; rows from line 6 on: entries 1-31 on page 1, 32-61 on page 2.
    for (int i = 1; i <= 70; ++i)
        Db.AddRow("ADRESSROLLE",
                  {i, QStringLiteral("Person %1").arg(i), QString::number(i), Day(2026, 1, 2), "", ""});
    Open();
    PrintAdressRolle(Canvas, Query, 2026, QString());
    EXPECT_EQ(Canvas.Sheets(), 3);
    QStringList footers;
    for (const auto &t : Drawn(Canvas))
        if (t.Text.startsWith("Namensrolle gedruckt"))
            footers << t.Text.mid(t.Text.indexOf("Seite"));
    EXPECT_THAT(footers, ElementsAre("Seite: 1", "Seite: 2", "Seite: 3"));
    ASSERT_NE(Find(Drawn(Canvas), "Person 32"), nullptr);
    EXPECT_EQ(Find(Drawn(Canvas), "Person 31")->Sheet, 1);
    EXPECT_EQ(Find(Drawn(Canvas), "Person 32")->Sheet, 2);
    EXPECT_EQ(Find(Drawn(Canvas), "Person 32")->Y, 7 * 40);
}
