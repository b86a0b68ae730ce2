// The dataset model against the in-memory database: states, navigation, events, writes, links.
#include "platform/dataset.h"
#include "platform/exceptions.h"
#include "support/fake_driver.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace
{
// Builds a midnight timestamp so dates compare exactly against what the fake table stores and
// returns.
QDateTime Day(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

// Each test gets a fresh fake database and a table dataset on URKUNDE. Deeds stays closed until
// the test opens it, so tests can change tables, events or modes first.
class DataSetTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // READONLY is declared with a default of 0, which Append is expected to put into a new
        // record.
        Db.AddTable("URKUNDE", {"*IDM_URKUNDE:smallint", "URKUNDENNUMMER:varchar",
                                "AUSSTELLUNGSTAG:timestamp", "ORTAMTSGESCHAEFT:varchar", "GEGENSTAND:varchar",
                                "BEMERKUNG:varchar", "READONLY:integer=0"});
        // The detail table links to URKUNDE through URKUNDE_ID and to a person through PERSON_ID;
        // the master-detail and query-detail tests use both links.
        Db.AddTable("URKUNDEBETEIDIGTE", {"*IDM_URKUNDEBETEIDIGTE:smallint", "URKUNDE_ID:smallint",
                                          "PERSON_ID:smallint", "PERSONTEXT:varchar"});
        // Only the second deed has READONLY = 1, and only the third is dated 2025; the filter
        // tests count on both.
        Db.AddRow("URKUNDE", {10, "1", Day(2024, 1, 5), "Bonn", "Kauf", QVariant(), 0});
        Db.AddRow("URKUNDE", {11, "2", Day(2024, 2, 6), "Köln", "Miete", QVariant(), 1});
        Db.AddRow("URKUNDE", {12, "3", Day(2025, 1, 1), "Bonn", "Testament", QVariant(), 0});
        // Deed 10 has two participants, deed 11 has one and deed 12 has none, so following the
        // master gives detail counts of 2, 1 and 0.
        Db.AddRow("URKUNDEBETEIDIGTE", {100, 10, 1, "Anna Muster,Köln"});
        Db.AddRow("URKUNDEBETEIDIGTE", {101, 10, 2, "Maria Kaiser,Bonn"});
        Db.AddRow("URKUNDEBETEIDIGTE", {102, 11, 1, "Anna Muster,Köln"});
        // With the generator at 45, the first key drawn for an appended row is expected to be 46.
        Db.SetGenerator("GEN_URKUNDE_IDM", 45);
        // Install has to run before Connect, because only then does the connection with protocol
        // "fake" reach this database; TearDown uninstalls it.
        Db.Install();
        Conn.Protocol = "fake";
        Conn.Connect();
        Deeds.setObjectName("ZTableUrkunde");
        Deeds.SetConnection(&Conn);
        Deeds.TableName = "URKUNDE";
        // Sorting by key makes record numbers 1, 2 and 3 match keys 10, 11 and 12, and it decides
        // where refreshed rows land.
        Deeds.SortedFields = "IDM_URKUNDE";
    }
    void TearDown() override { TFakeDatabase::Uninstall(); }

    // Counts logged statements whose text starts with the prefix; tests use a count of 0 to show
    // that nothing reached the database.
    int StatementsLike(const QString &start) const
    {
        int n = 0;
        for (const QString &s : Db.Statements)
            n += s.startsWith(start) ? 1 : 0;
        return n;
    }

    TFakeDatabase Db;
    TConnection Conn;
    TTable Deeds;
};

// One navigation scenario: the table's row count, the moves to make in order, and the expected
// record number and end flags.
struct NavCase {
    int rows;
    std::vector<std::string> ops;
    int recNo;
    bool bof, eof;
};

TEST_F(DataSetTest, NavigationSetsBofAndEof)
{
    // Moving past either end does not move the cursor but sets the flag. For example, "last" then
    // "next" on 3 rows stays on record 3 with Eof set. An empty table reports record 0 with both
    // Bof and Eof set, whatever moves are made.
    const NavCase cases[] = {
        {3, {}, 1, true, false},
        {3, {"next"}, 2, false, false},
        {3, {"last"}, 3, false, true},
        {3, {"last", "next"}, 3, false, true},
        {3, {"last", "prior"}, 2, false, false},
        {3, {"first", "prior"}, 1, true, false},
        {3, {"next", "prior", "prior"}, 1, true, false},
        {3, {"next", "next", "next"}, 3, false, true},
        {1, {"next"}, 1, false, true},
        {0, {}, 0, true, true},
        {0, {"next", "prior", "last"}, 0, true, true},
    };
    for (const NavCase &c : cases) {
        // Shrinking the fake table keeps its first rows. The Close and Open that follow are needed
        // so the dataset reads the new row count.
        Db.Table("URKUNDE").Rows.resize(c.rows);
        Deeds.Close();
        Deeds.Open();
        for (const std::string &op : c.ops) {
            if (op == "next")
                Deeds.Next();
            else if (op == "prior")
                Deeds.Prior();
            else if (op == "first")
                Deeds.First();
            else
                Deeds.Last();
        }
        // Labels any failure below with its case, because all cases run in one test.
        SCOPED_TRACE(::testing::Message() << c.rows << " rows, " << c.ops.size() << " moves");
        EXPECT_EQ(Deeds.RecNo(), c.recNo);
        EXPECT_EQ(Deeds.Bof(), c.bof);
        EXPECT_EQ(Deeds.Eof(), c.eof);
        EXPECT_EQ(Deeds.RecordCount(), c.rows);
    }
}

// A dataset that has never been opened is Inactive and refuses any access to its fields or rows.
TEST_F(DataSetTest, ClosedDataSetRefusesFieldsRefreshAndPost)
{
    EXPECT_EQ(Deeds.State(), TDataSetState::Inactive);
    EXPECT_THROW(Deeds.FieldByName("GEGENSTAND"), EDatabaseError);
    EXPECT_THROW(Deeds.Refresh(), EDatabaseError);
    try {
        Deeds.Post();
        // Reached only if Post did not throw, so the message check below cannot pass by accident.
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_THAT(e.Message().toStdString(), HasSubstr("not in edit or insert mode"));
    }
    Deeds.Open();
    // Post needs Edit or Insert state, so an open dataset in Browse state refuses it just like a
    // closed one.
    EXPECT_THROW(Deeds.Post(), EDatabaseError) << "browse state refuses a post too";
    Deeds.Close();
    // Fields exist only while the dataset is open, so the count drops back to 0 after Close.
    EXPECT_EQ(Deeds.FieldCount(), 0);
}

TEST_F(DataSetTest, FieldsByNameOrPositionAndTheirNullReadings)
{
    Deeds.Open();
    // Field names are matched without regard to case.
    EXPECT_EQ(Deeds.FieldByName("gegenstand")->AsString(), "Kauf");
    EXPECT_EQ(Deeds.Fields(0)->FieldName(), "IDM_URKUNDE");
    EXPECT_EQ(Deeds.Fields(0)->AsInteger(), 10);
    // Timestamps are shown as day.month.year with no time part.
    EXPECT_EQ(Deeds.FieldByName("AUSSTELLUNGSTAG")->AsString(), "05.01.2024");
    TField *remark = Deeds.FieldByName("BEMERKUNG");
    // A null field reads as the empty string, as 0, and as the date 30.12.1899 when read as a
    // date.
    EXPECT_TRUE(remark->IsNull());
    EXPECT_EQ(remark->AsString(), "");
    EXPECT_EQ(remark->AsInteger(), 0);
    EXPECT_EQ(remark->AsDateTime(), Day(1899, 12, 30));
    // FindField reports an unknown name by returning null, while FieldByName throws.
    EXPECT_EQ(Deeds.FindField("NOPE"), nullptr);
    EXPECT_THROW(Deeds.FieldByName("NOPE"), EDatabaseError);

    Deeds.Edit();
    // SetAsString parses the same day.month.year form that AsString produces.
    Deeds.FieldByName("AUSSTELLUNGSTAG")->SetAsString("31.12.2024");
    EXPECT_EQ(Deeds.FieldByName("AUSSTELLUNGSTAG")->AsDateTime(), Day(2024, 12, 31));
    // Assigning an empty string sets the field to null instead of failing to parse.
    Deeds.FieldByName("AUSSTELLUNGSTAG")->SetAsString("");
    EXPECT_TRUE(Deeds.FieldByName("AUSSTELLUNGSTAG")->IsNull());
    // Text that is not a number is refused for the integer column READONLY, with an exception
    // rather than a silent 0.
    EXPECT_THROW(Deeds.FieldByName("READONLY")->SetAsString("x"), EDatabaseError);
    Deeds.Cancel();
}

TEST_F(DataSetTest, AppendRunsEventsFillsDefaultsAndTakesKeyFromGenerator)
{
    // SetSequence ties the generator to the key field. The key stays null during the insert and is
    // filled in only when the row is posted.
    Deeds.SetSequence("GEN_URKUNDE_IDM", "IDM_URKUNDE");
    Deeds.Open();
    std::vector<std::string> events;
    // Records the numeric state seen before the insert begins; the expected list pins that value
    // at 1.
    Deeds.BeforeInsert = [&](TDataSet &ds) {
        events.push_back("before-insert " + std::to_string(int(ds.State())));
    };
    Deeds.AfterInsert = [&](TDataSet &ds) {
        events.push_back("after-insert");
        // AfterInsert already runs in Insert state, so its field writes become part of the new
        // row.
        ds.FieldByName("GEGENSTAND")->SetAsString("Neu");
    };
    Deeds.BeforePost = [&](TDataSet &) { events.push_back("before-post"); };
    Deeds.AfterPost = [&](TDataSet &) { events.push_back("after-post"); };
    Deeds.Append();
    EXPECT_EQ(Deeds.State(), TDataSetState::Insert);
    EXPECT_EQ(Deeds.FieldByName("READONLY")->AsInteger(), 0) << "column default";
    EXPECT_TRUE(Deeds.FieldByName("IDM_URKUNDE")->IsNull());
    // The row count stays unchanged until the pending row is posted.
    EXPECT_EQ(Deeds.RecordCount(), 3);
    Deeds.Post();
    EXPECT_EQ(Deeds.State(), TDataSetState::Browse);
    EXPECT_EQ(Deeds.FieldByName("IDM_URKUNDE")->AsInteger(), 46);
    EXPECT_EQ(Deeds.RecordCount(), 4);
    EXPECT_EQ(Deeds.RecNo(), 4);
    EXPECT_THAT(events, ElementsAre("before-insert 1", "after-insert", "before-post", "after-post"));
    const auto &rows = Db.Table("URKUNDE").Rows;
    ASSERT_EQ(rows.size(), 4);
    // Columns are checked by position: 0 is the key, 4 is GEGENSTAND and 6 is READONLY.
    EXPECT_EQ(rows.last()[0].toInt(), 46);
    EXPECT_EQ(rows.last()[4].toString(), "Neu");
    EXPECT_EQ(rows.last()[6].toInt(), 0);
}

// Insert opens the new row at the current position: from record 2 it stays at 2. Cancel drops it
// and returns to key 11 without sending an INSERT.
TEST_F(DataSetTest, InsertPlacesRowBeforeCurrentAndCancelRemovesIt)
{
    Deeds.Open();
    Deeds.Next();
    Deeds.Insert();
    EXPECT_EQ(Deeds.RecNo(), 2);
    Deeds.Cancel();
    EXPECT_EQ(Deeds.State(), TDataSetState::Browse);
    EXPECT_EQ(Deeds.RecordCount(), 3);
    EXPECT_EQ(Deeds.FieldByName("IDM_URKUNDE")->AsInteger(), 11);
    EXPECT_EQ(StatementsLike("INSERT"), 0);
}

// Edit on an empty dataset turns into an insert and fires BeforeInsert exactly once.
TEST_F(DataSetTest, EditOnEmptyDataSetInserts)
{
    Db.Table("URKUNDE").Rows.clear();
    Deeds.Open();
    int beforeInsert = 0;
    Deeds.BeforeInsert = [&](TDataSet &) { ++beforeInsert; };
    Deeds.Edit();
    EXPECT_EQ(Deeds.State(), TDataSetState::Insert);
    EXPECT_EQ(beforeInsert, 1);
}

// An EAbort thrown in BeforePost reaches the caller. The record stays in Edit with its change
// kept, and no UPDATE is sent.
TEST_F(DataSetTest, SilentAbortBeforePostLeavesRowUnwrittenInItsState)
{
    Deeds.Open();
    Deeds.Edit();
    Deeds.FieldByName("GEGENSTAND")->SetAsString("Schenkung");
    Deeds.BeforePost = [](TDataSet &) { throw EAbort(); };
    EXPECT_THROW(Deeds.Post(), EAbort);
    EXPECT_EQ(Deeds.State(), TDataSetState::Edit);
    EXPECT_EQ(Deeds.FieldByName("GEGENSTAND")->AsString(), "Schenkung");
    EXPECT_EQ(StatementsLike("UPDATE"), 0);
}

// The error handler's action decides the outcome: Fail passes the database error on, and Abort
// turns it into a silent EAbort. Both outcomes are tested for a post and for a delete.
TEST_F(DataSetTest, ErrorEventsDecideBetweenFailAndAbort)
{
    struct Case {
        TDataAction action;
        bool expectAbort;
    };
    for (const Case c : {Case{TDataAction::Fail, false}, Case{TDataAction::Abort, true}}) {
        Deeds.Close();
        Deeds.Open();
        QString seen;
        auto handler = [&](TDataSet &, EDatabaseError &e, TDataAction &action) {
            seen = e.Message();
            action = c.action;
        };
        Deeds.OnPostError = handler;
        Deeds.OnDeleteError = handler;

        Deeds.Edit();
        Deeds.FieldByName("GEGENSTAND")->SetAsString("X");
        // Makes the next statement matching the pattern fail with this message, so the handler can
        // be seen to receive the driver's text.
        Db.FailNext("^UPDATE", "lock conflict");
        if (c.expectAbort)
            EXPECT_THROW(Deeds.Post(), EAbort);
        else
            EXPECT_THROW(Deeds.Post(), EDatabaseError);
        EXPECT_EQ(seen, "lock conflict");
        EXPECT_EQ(Deeds.State(), TDataSetState::Edit) << "a failed post keeps the edit";
        // Discards the failed edit so the Delete below acts on the row as it is stored.
        Deeds.Cancel();

        seen.clear();
        Db.FailNext("^DELETE", "violation of FOREIGN KEY constraint");
        if (c.expectAbort)
            EXPECT_THROW(Deeds.Delete(), EAbort);
        else
            EXPECT_THROW(Deeds.Delete(), EDatabaseError);
        EXPECT_EQ(seen, "violation of FOREIGN KEY constraint");
        // A failed delete leaves all three rows in place.
        EXPECT_EQ(Deeds.RecordCount(), 3);
    }
    // Neither failed post changed the stored row.
    EXPECT_EQ(Db.Table("URKUNDE").Rows[0][4].toString(), "Kauf");
}

// Editing a read-only query raises an error that goes through OnEditError first. With Abort
// chosen, the caller gets EAbort and the state stays Browse.
TEST_F(DataSetTest, EditErrorRunsOnReadOnlyDataSet)
{
    TQuery places;
    places.SetConnection(&Conn);
    places.ReadOnly = true;
    places.SetSQL("SELECT * FROM URKUNDE");
    places.Open();
    int calls = 0;
    places.OnEditError = [&](TDataSet &, EDatabaseError &, TDataAction &action) {
        ++calls;
        action = TDataAction::Abort;
    };
    EXPECT_THROW(places.Edit(), EAbort);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(places.State(), TDataSetState::Browse);
}

// The default update mode writes only the changed column and finds the row by its key.
TEST_F(DataSetTest, UpdateModesWriteAllOrChangedColumns)
{
    Deeds.Open();
    Deeds.Edit();
    Deeds.FieldByName("GEGENSTAND")->SetAsString("Schenkung");
    Deeds.Post();
    EXPECT_EQ(Db.Statements.last(), "UPDATE URKUNDE SET GEGENSTAND = ? WHERE IDM_URKUNDE = ?");

    // WhereAll writes every column and requires every old value to match. The timestamp is
    // compared through a pair of bounds rather than equality. A null old value becomes IS NULL and
    // takes no parameter.
    Deeds.UpdateMode = TUpdateMode::WhereAll;
    Deeds.Edit();
    Deeds.FieldByName("BEMERKUNG")->SetAsString("eilt");
    Deeds.Post();
    EXPECT_EQ(
        Db.Statements.last(),
        "UPDATE URKUNDE SET IDM_URKUNDE = ?, URKUNDENNUMMER = ?, AUSSTELLUNGSTAG = ?, ORTAMTSGESCHAEFT = ?, "
        "GEGENSTAND = ?, BEMERKUNG = ?, READONLY = ? WHERE IDM_URKUNDE = ? AND URKUNDENNUMMER = ? AND "
        "AUSSTELLUNGSTAG > ? AND AUSSTELLUNGSTAG < ? AND ORTAMTSGESCHAEFT = ? AND GEGENSTAND = ? AND "
        "BEMERKUNG IS NULL AND "
        "READONLY = ?");
    // Index 5 is BEMERKUNG; the WhereAll update found the row and stored the new remark.
    EXPECT_EQ(Db.Table("URKUNDE").Rows[0][5].toString(), "eilt");
}

// WhereAll compares the old GEGENSTAND, so once another writer has changed it no row matches. The
// post must then fail instead of reporting success.
TEST_F(DataSetTest, RowChangedElsewhereIsNotReportedAsWritten)
{
    Deeds.UpdateMode = TUpdateMode::WhereAll;
    Deeds.Open();
    Db.Table("URKUNDE").Rows[0][4] = QString("anderswo geändert");
    Deeds.Edit();
    Deeds.FieldByName("GEGENSTAND")->SetAsString("hier geändert");
    EXPECT_THROW(Deeds.Post(), EDatabaseError);
    EXPECT_EQ(Deeds.State(), TDataSetState::Edit);
    EXPECT_EQ(Db.Table("URKUNDE").Rows[0][4].toString(), "anderswo geändert");
}

// IDM_URKUNDE is a smallint, so 40000 is out of range. The value is refused at assignment and the
// old value 10 is kept.
TEST_F(DataSetTest, IntegerOutOfColumnRangeIsAnErrorAndNothingIsStored)
{
    Deeds.SetSequence("GEN_URKUNDE_IDM", "IDM_URKUNDE");
    Deeds.Open();
    Deeds.Edit();
    EXPECT_THROW(Deeds.FieldByName("IDM_URKUNDE")->SetAsInteger(40000), EDatabaseError);
    EXPECT_EQ(Deeds.FieldByName("IDM_URKUNDE")->AsInteger(), 10);
    // 2^40 does not fit the integer column READONLY either.
    EXPECT_THROW(Deeds.FieldByName("READONLY")->SetAsInteger(qint64(1) << 40), EDatabaseError);
    Deeds.Cancel();

    // The next generated key is 32768, one past the smallint range. The post fails before any
    // INSERT is sent.
    Db.SetGenerator("GEN_URKUNDE_IDM", 32767);
    int postErrors = 0;
    // This handler leaves the action unchanged, so the post still throws EDatabaseError after the
    // handler has run once.
    Deeds.OnPostError = [&](TDataSet &, EDatabaseError &, TDataAction &) { ++postErrors; };
    Deeds.Append();
    Deeds.FieldByName("GEGENSTAND")->SetAsString("zu viel");
    EXPECT_THROW(Deeds.Post(), EDatabaseError);
    EXPECT_EQ(postErrors, 1);
    EXPECT_EQ(Deeds.State(), TDataSetState::Insert);
    EXPECT_EQ(Db.Table("URKUNDE").Rows.size(), 3);
    EXPECT_EQ(StatementsLike("INSERT"), 0);
}

TEST_F(DataSetTest, RefreshKeepsCursorOnSameKeyAndSeesOtherWorkstations)
{
    Deeds.Open();
    Deeds.Next(); // key 11
    int afterRefresh = 0;
    Deeds.AfterRefresh = [&](TDataSet &) { ++afterRefresh; };
    // Key 5 sorts ahead of all the others, so after the refresh key 11 moves from record 2 to
    // record 3.
    Db.AddRow("URKUNDE", {5, "0", Day(2024, 1, 1), "Bonn", "früher", QVariant(), 0});
    Deeds.Refresh();
    EXPECT_EQ(Deeds.RecordCount(), 4);
    EXPECT_EQ(Deeds.FieldByName("IDM_URKUNDE")->AsInteger(), 11);
    EXPECT_EQ(Deeds.RecNo(), 3);
    EXPECT_EQ(afterRefresh, 1);

    // The current row vanished: the cursor stays at the same position.
    Db.Table("URKUNDE").Rows.remove(1); // key 11
    Deeds.Refresh();
    EXPECT_EQ(Deeds.FieldByName("IDM_URKUNDE")->AsInteger(), 12);
}

// Refresh first ends any pending change. A changed edit is posted, an unchanged edit is cancelled,
// and an untouched new row is dropped.
TEST_F(DataSetTest, RefreshEndsPendingEditFirst)
{
    Deeds.Open();
    Deeds.Edit();
    Deeds.FieldByName("GEGENSTAND")->SetAsString("Schenkung");
    Deeds.Refresh();
    EXPECT_EQ(Deeds.State(), TDataSetState::Browse);
    EXPECT_EQ(Db.Table("URKUNDE").Rows[0][4].toString(), "Schenkung");

    Deeds.Edit();
    Deeds.Refresh();
    EXPECT_EQ(Deeds.State(), TDataSetState::Browse);
    // Only the first, changed edit produced an UPDATE.
    EXPECT_EQ(StatementsLike("UPDATE"), 1) << "an unchanged edit is cancelled";

    Deeds.Append();
    Deeds.Refresh();
    EXPECT_EQ(Deeds.RecordCount(), 3) << "an untouched new row is dropped";
}

// Moving away from a changed record posts it before the cursor moves to record 2.
TEST_F(DataSetTest, MovingPostsAChangedRecord)
{
    Deeds.Open();
    Deeds.Edit();
    Deeds.FieldByName("GEGENSTAND")->SetAsString("Schenkung");
    Deeds.Next();
    EXPECT_EQ(Db.Table("URKUNDE").Rows[0][4].toString(), "Schenkung");
    EXPECT_EQ(Deeds.RecNo(), 2);
}

TEST_F(DataSetTest, DetailFollowsMasterAndTakesLinkOnAppend)
{
    TDataSource masterSource;
    masterSource.SetDataSet(&Deeds);
    TTable parts;
    parts.SetConnection(&Conn);
    parts.TableName = "URKUNDEBETEIDIGTE";
    // The detail keeps only the rows whose URKUNDE_ID equals the master's current IDM_URKUNDE, and
    // it follows each master move.
    parts.SetMasterSource(&masterSource, "IDM_URKUNDE", "URKUNDE_ID");
    Deeds.Open();
    parts.Open();
    EXPECT_EQ(parts.RecordCount(), 2);
    Deeds.Next();
    EXPECT_EQ(parts.RecordCount(), 1);
    Deeds.Next();
    EXPECT_EQ(parts.RecordCount(), 0);
    EXPECT_TRUE(parts.Bof() && parts.Eof());

    Db.SetGenerator("GEN_P", 200);
    parts.SetSequence("GEN_P", "IDM_URKUNDEBETEIDIGTE");
    // The master is on deed 12, so the new detail row takes 12 as its link value without being set
    // by the test.
    parts.Append();
    EXPECT_EQ(parts.FieldByName("URKUNDE_ID")->AsInteger(), 12);
    parts.FieldByName("PERSONTEXT")->SetAsString("Paul Weber");
    parts.Post();
    EXPECT_EQ(Db.Table("URKUNDEBETEIDIGTE").Rows.last()[1].toInt(), 12);

    // Refreshing the master re-reads the detail.
    Db.AddRow("URKUNDEBETEIDIGTE", {300, 12, 3, "anderswo"});
    // Refreshing the master re-reads the detail, which now holds the appended row and the one
    // added from outside, two rows in all.
    Deeds.Refresh();
    EXPECT_EQ(parts.RecordCount(), 2);

    // A pending detail edit is written before the master moves.
    parts.Edit();
    parts.FieldByName("PERSONTEXT")->SetAsString("Paul Weber,Bonn");
    Deeds.First();
    EXPECT_EQ(parts.State(), TDataSetState::Browse);
    // Index 3 is the row appended above, and index 3 in its row is PERSONTEXT.
    EXPECT_EQ(Db.Table("URKUNDEBETEIDIGTE").Rows[3][3].toString(), "Paul Weber,Bonn");

    // No master row, no detail row.
    Db.Table("URKUNDE").Rows.clear();
    Deeds.Refresh();
    EXPECT_EQ(parts.RecordCount(), 0);
    // With no master row there is no link value, so Append is refused and the detail stays in
    // Browse.
    EXPECT_THROW(parts.Append(), EDatabaseError);
    EXPECT_EQ(parts.State(), TDataSetState::Browse);

    Deeds.Close();
    EXPECT_EQ(parts.RecordCount(), 0);
}

TEST_F(DataSetTest, QueryTextAppliesFromNextOpenAndWritesBackToItsTable)
{
    TQuery q;
    q.SetConnection(&Conn);
    q.SetSQL("SELECT * FROM URKUNDE");
    // Registers a canned result for this exact query text: only the 2025 row.
    Db.Script("select * from Urkunde where AUSSTELLUNGSTAG >= '2025/01/01'",
              TResultSet{Db.Table("URKUNDE").Columns, {Db.Table("URKUNDE").Rows[2]}, -1});
    q.Open();
    EXPECT_EQ(q.RecordCount(), 3);
    // New SQL text does not affect an open query; it applies from the next Open.
    q.SetSQL("select * from Urkunde where AUSSTELLUNGSTAG >= '2025/01/01'");
    EXPECT_EQ(q.RecordCount(), 3);
    q.Close();
    q.Open();
    EXPECT_EQ(q.RecordCount(), 1);
    // The table to write back to is read from the FROM clause and given in upper case, so edits on
    // this query update URKUNDE.
    EXPECT_EQ(q.UpdateTable(), "URKUNDE");
    q.Edit();
    q.FieldByName("BEMERKUNG")->SetAsString("geprüft");
    q.Post();
    EXPECT_EQ(Db.Table("URKUNDE").Rows[2][5].toString(), "geprüft");

    TQuery join;
    join.SetSQL("select * from urkunde,urkundebeteidigte where idm_urkunde=urkunde_id");
    EXPECT_EQ(join.UpdateTable(), "") << "a join cannot be written";
}

// A query detail is read once and then filtered and sorted locally. Person 1 has rows 100 and 102,
// so the descending sort puts 102 first.
TEST_F(DataSetTest, QueryDetailIsFilteredAndSortedHere)
{
    TDataSource masterSource;
    TTable persons;
    Db.AddTable("PERSON", {"*IDM_PERSON:integer", "NAME:varchar"});
    Db.AddRow("PERSON", {1, "Muster"});
    Db.AddRow("PERSON", {2, "Kaiser"});
    persons.SetConnection(&Conn);
    persons.TableName = "PERSON";
    masterSource.SetDataSet(&persons);
    TQuery deedsOfPerson;
    deedsOfPerson.SetConnection(&Conn);
    deedsOfPerson.ReadOnly = true;
    deedsOfPerson.SetSQL("SELECT * FROM URKUNDEBETEIDIGTE");
    deedsOfPerson.SortedFields = "IDM_URKUNDEBETEIDIGTE DESC";
    deedsOfPerson.SetMasterSource(&masterSource, "IDM_PERSON", "PERSON_ID");
    persons.Open();
    deedsOfPerson.Open();
    ASSERT_EQ(deedsOfPerson.RecordCount(), 2);
    EXPECT_EQ(deedsOfPerson.FieldByName("IDM_URKUNDEBETEIDIGTE")->AsInteger(), 102);
    persons.Next();
    EXPECT_EQ(deedsOfPerson.RecordCount(), 1);
    // Only the first Open sent this SELECT; moving the master refilters without a new read.
    EXPECT_EQ(StatementsLike("SELECT * FROM URKUNDEBETEIDIGTE"), 1)
        << "following the master needs no new read";
}

// SetFilter alone changes nothing until SetFiltered(true). The bounds here keep the two 2024 deeds
// and exclude the 2025 one.
TEST_F(DataSetTest, FilterSelectsYearByDayNumbers)
{
    Deeds.Open();
    Deeds.SetFilter("AUSSTELLUNGSTAG >= 45292 AND (AUSSTELLUNGSTAG < 45658)");
    EXPECT_EQ(Deeds.RecordCount(), 3) << "not applied until switched on";
    Deeds.SetFiltered(true);
    EXPECT_EQ(Deeds.RecordCount(), 2);
    Deeds.Last();
    EXPECT_EQ(Deeds.FieldByName("IDM_URKUNDE")->AsInteger(), 11);
    // The Bonn deeds, 10 and 12, plus deed 11 through READONLY = 1, make 3 rows.
    Deeds.SetFilter("ORTAMTSGESCHAEFT = 'Bonn' OR NOT (READONLY = 0)");
    EXPECT_EQ(Deeds.RecordCount(), 3);
    // Every remark is null, and only "Kauf" starts with K.
    Deeds.SetFilter("BEMERKUNG IS NULL AND GEGENSTAND LIKE 'K%'");
    EXPECT_EQ(Deeds.RecordCount(), 1);
    // An incomplete expression is refused as soon as it is set.
    EXPECT_THROW(Deeds.SetFilter("AUSSTELLUNGSTAG >="), EDatabaseError);
    Deeds.SetFiltered(false);
    EXPECT_EQ(Deeds.RecordCount(), 3);
}

// OnStateChange fires only on real state changes, so Next and Prior add nothing. Disabling the
// source reports Inactive; enabling it again reports the dataset's Browse.
TEST_F(DataSetTest, DataSourceReportsRealStateChangesAndDataChanges)
{
    TDataSource source;
    std::vector<TDataSetState> states;
    int dataChanges = 0;
    source.OnStateChange = [&](TDataSource &s) { states.push_back(s.State()); };
    source.OnDataChange = [&](TDataSource &, TField *) { ++dataChanges; };
    source.SetDataSet(&Deeds);
    Deeds.Open();
    Deeds.Next();
    Deeds.Next();
    Deeds.Edit();
    Deeds.Post(); // unchanged edit still leaves edit state
    Deeds.Edit();
    Deeds.Cancel();
    source.SetEnabled(false);
    EXPECT_EQ(source.State(), TDataSetState::Inactive);
    Deeds.Prior();
    source.SetEnabled(true);
    Deeds.Close();
    using S = TDataSetState;
    EXPECT_THAT(states, ElementsAre(S::Browse, S::Edit, S::Browse, S::Edit, S::Browse, S::Inactive, S::Browse,
                                    S::Inactive));
    // Each cursor move reports a data change, so the two Next calls and the Open give at least
    // three.
    EXPECT_GE(dataChanges, 3);

    // No event while the source is destroyed.
    auto *doomed = new TDataSource;
    int late = 0;
    doomed->OnStateChange = [&](TDataSource &) { ++late; };
    doomed->SetDataSet(&Deeds);
    Deeds.Open();
    EXPECT_EQ(late, 1);
    delete doomed;
    Deeds.Close();
    EXPECT_EQ(late, 1);
}

// Disconnecting closes the datasets that use the connection, and they cannot be reopened while it
// is down.
TEST_F(DataSetTest, DisconnectClosesDataSets)
{
    Deeds.Open();
    Conn.Disconnect();
    EXPECT_FALSE(Deeds.Active());
    EXPECT_THROW(Deeds.Open(), EDatabaseError);
}

TEST_F(DataSetTest, LocateFindsRowCaseInsensitive)
{
    Deeds.Open();
    // Locate compares without regard to case, including umlauts: "KÖLN" finds Köln on deed 11.
    EXPECT_TRUE(Deeds.Locate("ortamtsgeschaeft", QString("KÖLN")));
    EXPECT_EQ(Deeds.FieldByName("IDM_URKUNDE")->AsInteger(), 11);
    EXPECT_FALSE(Deeds.Locate("GEGENSTAND", QString("nichts")));
}
} // namespace

TEST_F(DataSetTest, DriverThatStoresUnicodeTakesLettersOutsideWindows1252)
{
    // The ODBC kinds hand texts over as Unicode: nothing there would become "?", so nothing is refused.
    Deeds.Open();
    // No sequence is set here, so the key is assigned by hand before the post.
    Deeds.Append();
    Deeds.FieldByName("IDM_URKUNDE")->SetAsInteger(50);
    Deeds.FieldByName("GEGENSTAND")->SetAsString(QStringLiteral("Договор"));
    Deeds.Post();
    EXPECT_EQ(Db.Table("URKUNDE").Rows.last()[4].toString(), QStringLiteral("Договор"));
}
