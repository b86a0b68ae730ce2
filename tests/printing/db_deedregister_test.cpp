// The deed register printed from a real database onto a recording canvas: header, columns,
// participants in key order, the first page; and the closing of the deeds in one transaction that
// commits only after the finished document was delivered and rolls back on every failure.
#include "platform/dataset.h"
#include "platform/exceptions.h"
#include "platform/u_printcanvas.h"
#include "printing/u_reporturkundenrolle.h"
#include "support/db_fixture.h"
#include "support/print_recording.h"

#include <gmock/gmock.h>

using ::testing::Each;
using ::testing::ElementsAre;

namespace
{
// Midnight of the given day, the form in which these tests store deed dates.
QDateTime Day(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

class TDeedRegisterTest : public TDbFixture
{
  protected:
    void SetUp() override
    {
        TDbFixture::SetUp();
        SetUpCanvas(Canvas);
        // Person 1 is the one that every participant added by AddParticipant refers to.
        Db.Execute("INSERT INTO PERSON (IDM_PERSON, NAME, FIRSTNAME) VALUES (1, 'Abel', 'Anna')");
    }
    void AddDeed(int id, const QString &number, const QDateTime &day, const QString &place,
                 const QString &subject, const QString &remark, int readOnly)
    {
        Db.Execute("INSERT INTO URKUNDE (IDM_URKUNDE, URKUNDENNUMMER, AUSSTELLUNGSTAG, ORTAMTSGESCHAEFT, "
                   "GEGENSTAND, BEMERKUNG, READONLY) VALUES (?, ?, ?, ?, ?, ?, ?)",
                   {id, number, day, place, subject, remark, readOnly});
    }
    void AddDeeds(int count)
    {
        // Gives deed i the number i and the day 1 + i % 28, so the days run from 2 to 28 and then
        // wrap to 1 (i = 27 gives 28, i = 28 gives 1). Every deed starts open.
        for (int i = 1; i <= count; ++i)
            AddDeed(i, QString::number(i), Day(2026, 1, 1 + i % 28), "Bonn", "Kauf", "", 0);
    }
    void AddParticipant(int id, int deed, const QString &text)
    {
        Db.Execute("INSERT INTO URKUNDEBETEIDIGTE (IDM_URKUNDEBETEIDIGTE, URKUNDE_ID, PERSON_ID, PERSONTEXT) "
                   "VALUES (?, ?, 1, ?)",
                   {id, deed, text});
    }
    void Open()
    {
        // Participants shown by text, printed in the order of entry.
        OpenDeedsAndParticipants(Db, Deeds, DeedsSource, Participants, QString(), "PERSONTEXT");
    }
    // READONLY of every deed as the database holds it, in order of deed id.
    std::vector<int> ReadOnlyValues()
    {
        std::vector<int> result;
        for (const auto &row : Db.Execute("SELECT READONLY FROM URKUNDE ORDER BY IDM_URKUNDE").Rows)
            result.push_back(row[0].toInt());
        return result;
    }
    // READONLY as the deeds dataset shows it.
    std::vector<int> ShownReadOnlyValues()
    {
        std::vector<int> result;
        // Reads the dataset's own rows, so a test sees whether the dataset was updated along with
        // the database.
        const int column = Deeds.FieldByName("READONLY")->Index();
        for (int row = 0; row < Deeds.RowCount(); ++row)
            result.push_back(Deeds.RowValue(row, column).toInt());
        return result;
    }
    void Print(int firstPage = 0, const std::function<void()> &deliver = {})
    {
        // Every test that uses this helper prints the year 2026 under the same notary title; only
        // the first page and the delivery callback vary.
        PrintUrkundenRolle(Canvas, Deeds, Participants, 2026,
                           NotaryTitle("Dr. Eva Muster", "Markt 1, 53111 Bonn"), firstPage, deliver);
    }

    TTable Deeds;
    TDataSource DeedsSource;
    TTable Participants;
    TRecordingPrintCanvas Canvas;
};
} // namespace

TEST_F(TDeedRegisterTest, HeaderAndRowsStandInTheirColumnsAndEveryDeedIsClosed)
{
    AddDeed(1, "17", Day(2026, 3, 4), "Bonn", "Kaufvertrag", "Vollzug offen", 0);
    // Deed 2 has no number and is already closed; it still prints and stays closed.
    AddDeed(2, "", Day(2026, 3, 5), "Köln", "Vertreterwechsel", "", 1);
    AddParticipant(12, 1, "Abel, Anna\rgeb. Berg, Köln");
    AddParticipant(11, 1, "Zorn, Otto, Bonn");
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
    // Landscape must be set before anything else is sent to the canvas.
    EXPECT_EQ(Canvas.Calls.front().Op, "SetOrientation");
    EXPECT_EQ(Canvas.Orientation(), TPrinterOrientation::poLandscape);

    EXPECT_THAT(ReadOnlyValues(), ElementsAre(1, 1));
    EXPECT_THAT(ShownReadOnlyValues(), ElementsAre(1, 1));
    // The document is finished and the closing transaction is no longer open.
    EXPECT_FALSE(Canvas.Printing());
    EXPECT_FALSE(Db.InTransaction());
    // The detail follows the deeds again.
    Deeds.First();
    EXPECT_EQ(Participants.RecordCount(), 2);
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
    // The job title is set before BeginDoc, and each of the three calls happens once.
    EXPECT_THAT(ops, ElementsAre("SetTitle", "BeginDoc", "EndDoc"));
    // The first page number is joined to the title without a space.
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
    // Page 3 is drawn on the first sheet, with its title as the first text and no earlier page
    // drawn.
    EXPECT_EQ(texts.front().Text.left(4), "Jahr");
    ASSERT_NE(Find(texts, "Seite 3"), nullptr);
    EXPECT_EQ(Find(texts, "Seite 3")->Sheet, 1);
    EXPECT_EQ(Find(texts, "Seite 2"), nullptr);
    // Deed 39 ends page 2 and deed 40 opens page 3, so only deed numbers from 40 on are drawn.
    EXPECT_EQ(Find(texts, "39"), nullptr);
    EXPECT_NE(Find(texts, "40"), nullptr);
    // Only one page is drawn, so no new page is started.
    EXPECT_EQ(Canvas.NewPageCount(), 0);
    EXPECT_THAT(ReadOnlyValues(), Each(1));

    // Beyond the last page: nothing drawn, everything closed.
    Db.Execute("UPDATE URKUNDE SET READONLY = 0");
    // Refresh makes the dataset read the reopened deeds before the second print.
    Deeds.Refresh();
    TRecordingPrintCanvas beyond;
    SetUpCanvas(beyond);
    // The 50 deeds fill three pages, so page 9 lies beyond the last one.
    PrintUrkundenRolle(beyond, Deeds, Participants, 2026, QString(), 9);
    EXPECT_TRUE(beyond.CallsOf("TextOut").empty());
    EXPECT_EQ(beyond.NewPageCount(), 0);
    EXPECT_EQ(beyond.CallsOf("EndDoc").size(), 1u);
    EXPECT_THAT(ReadOnlyValues(), Each(1));
}

TEST_F(TDeedRegisterTest, YearWithoutDeedsPrintsTheHeaderAlone)
{
    Open();
    Print();
    EXPECT_EQ(Drawn(Canvas).size(), 17u); // title, page, 6 + 3 column heads, 6 numbers
    EXPECT_EQ(Canvas.Sheets(), 1);
    EXPECT_FALSE(Db.InTransaction());
}

TEST_F(TDeedRegisterTest, ClosingsStayUncommittedUntilTheDocumentWasDelivered)
{
    AddDeeds(30);
    Open();
    TConnection other;
    // A second connection sees only committed data, so it shows whether the closings were
    // committed at the time of delivery.
    ConnectEmbedded(other, DatabasePath);
    int closedAtDelivery = -1;
    bool documentEnded = false;
    Print(0, [&] {
        // Delivery must come after EndDoc, when printing has stopped.
        documentEnded = !Canvas.Printing() && Canvas.CallsOf("EndDoc").size() == 1;
        closedAtDelivery =
            other.Execute("SELECT COUNT(*) FROM URKUNDE WHERE READONLY = 1").Rows[0][0].toInt();
    });
    EXPECT_TRUE(documentEnded);
    // No closing was visible from outside at delivery, and all 30 are visible once printing has
    // returned.
    EXPECT_EQ(closedAtDelivery, 0);
    EXPECT_EQ(other.Execute("SELECT COUNT(*) FROM URKUNDE WHERE READONLY = 1").Rows[0][0].toInt(), 30);
}

TEST_F(TDeedRegisterTest, EveryFailureLeavesEveryDeedOpen)
{
    using TFail = TRecordingPrintCanvas::TFailAt;
    struct {
        const char *Name;
        TFail Printer;
        bool DeliveryFails;
        int RefusedDeed;
    } cases[] = {
        {"document does not begin", TFail::faBegin, false, 0},
        {"second sheet does not come", TFail::faNewPage, false, 0},
        {"document cannot be finished", TFail::faEnd, false, 0},
        {"printer refuses the job", TFail::faNone, true, 0},
        {"data module refuses a deed", TFail::faNone, false, 30},
    };
    // The 50 deeds fill more than one sheet, so the faNewPage case has a second sheet to fail on.
    AddDeeds(50);
    Open();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TRecordingPrintCanvas canvas;
        SetUpCanvas(canvas);
        canvas.FFailAt = c.Printer;
        // A deed is refused only in the last case; RefusedDeed 0 matches no deed, since the ids
        // start at 1.
        Deeds.BeforePost = [&](TDataSet &d) {
            if (d.FieldByName("IDM_URKUNDE")->AsInteger() == c.RefusedDeed)
                throw EAbort(); // the data module shows its message first
        };
        int deliveries = 0;
        const auto deliver = [&] {
            ++deliveries;
            if (c.DeliveryFails)
                throw EPrintError("Destination \"x\" is not accepting jobs.");
        };
        EXPECT_ANY_THROW(PrintUrkundenRolle(canvas, Deeds, Participants, 2026, QString(), 0, deliver));
        // Delivery is called only in the delivery-failure case: a printer failure stops before it,
        // and so does a refused deed, so the deeds are posted before the document is delivered.
        EXPECT_EQ(deliveries, c.DeliveryFails ? 1 : 0);
        // Both the database and the dataset must show every deed open again after the rollback.
        EXPECT_THAT(ReadOnlyValues(), Each(0));
        EXPECT_THAT(ShownReadOnlyValues(), Each(0));
        // The Browse state means no half-finished edit of a deed is left in the dataset.
        EXPECT_EQ(Deeds.State(), TDataSetState::Browse);
        EXPECT_FALSE(canvas.Printing());
        EXPECT_FALSE(Db.InTransaction());
    }
    // The same deeds print and close once nothing fails.
    Deeds.BeforePost = nullptr;
    // The same deeds print and close normally afterwards, so no failure left the deeds or the
    // datasets unusable.
    Print();
    EXPECT_THAT(ReadOnlyValues(), Each(1));
}
