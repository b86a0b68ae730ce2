// The name register on a recording canvas over the in-memory database: header, footer, blocks per
// participant; and the notary part of both titles.
#include "platform/clock.h"
#include "platform/dataset.h"
#include "platform/exceptions.h"
#include "platform/u_printcanvas.h"
#include "printing/u_ReportAdressRolle.h"
#include "printing/u_reporturkundenrolle.h"
#include "support/fake_driver.h"
#include "support/print_recording.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::IsSupersetOf;

namespace
{
// Midnight of the given day, the value used for the timestamp column AUSSTELLUNGSTAG.
QDateTime Day(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

} // namespace

TEST(NotaryTitle, CapsTheTextAfterEachPart)
{
    // The title is the fixed prefix, the name, " in " and the place.
    EXPECT_EQ(NotaryTitle("Eva", "Bonn"), " der/des Notarin/Notars Eva in Bonn");
    const QString title = NotaryTitle(QString(60, u'N'), QString(60, u'A'));
    // Each part is cut to 50 characters: the prefix of 24, plus 50, plus " in " of 4, plus 50
    // gives 128.
    EXPECT_EQ(title.size(), 128);
    EXPECT_TRUE(
        title.startsWith(" der/des Notarin/Notars " + QString(50, u'N') + " in " + QString(50, u'A')));
    // RegisterDate writes a date as dd.MM.yyyy and an empty QVariant as an empty string.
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
    // Rows must be added before Open, which installs the fake database with them and opens a
    // read-only query ordered by NR.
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
    // This row matches row 1 once it is trimmed, so its name is not printed again. Row 3 differs
    // only in case and is printed anew.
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
