// The dataset model on a real embedded database made from the template: what the data logic relies
// on must hold with the real driver too (keys, defaults, update modes, links, errors, text).
#include "platform/dataset.h"
#include "platform/exceptions.h"
#include "support/db_fixture.h"

#include <gmock/gmock.h>

namespace
{
QDateTime Day(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

// Fixture on a fresh database: Deeds on URKUNDE takes its keys from GEN_URKUNDE_IDM, and Parts is
// the detail that follows Deeds through DeedsSource, linking the master's IDM_URKUNDE to its own
// URKUNDE_ID.
class DataSetContractTest : public TDbFixture
{
  protected:
    void SetUp() override
    {
        TDbFixture::SetUp();
        Deeds.SetConnection(&Db);
        Deeds.TableName = "URKUNDE";
        Deeds.SortedFields = "IDM_URKUNDE";
        Deeds.SetSequence("GEN_URKUNDE_IDM", "IDM_URKUNDE");
        DeedsSource.SetDataSet(&Deeds);
        Parts.SetConnection(&Db);
        Parts.TableName = "URKUNDEBETEIDIGTE";
        Parts.SetMasterSource(&DeedsSource, "IDM_URKUNDE", "URKUNDE_ID");
        Parts.SetSequence("GEN_URKUNDEBETEIDIGTE_IDM", "IDM_URKUNDEBETEIDIGTE");
        Parts.UpdateMode = TUpdateMode::WhereAll;
    }
    void TearDown() override
    {
        // The detail is closed while the master it follows is still open.
        Parts.Close();
        Deeds.Close();
        TDbFixture::TearDown();
    }

    void AddDeed(const QString &number, const QDateTime &date, const QString &subject)
    {
        Deeds.Append();
        Deeds.FieldByName("URKUNDENNUMMER")->SetAsString(number);
        Deeds.FieldByName("AUSSTELLUNGSTAG")->SetAsDateTime(date);
        Deeds.FieldByName("GEGENSTAND")->SetAsString(subject);
        Deeds.Post();
    }

    // Returns the first column of the first row as a number; QList::value yields a null QVariant
    // for a missing row, which converts to 0.
    qint64 Count(const QString &sql) { return Db.Execute(sql).Rows.value(0).value(0).toLongLong(); }

    TTable Deeds;
    TDataSource DeedsSource;
    TTable Parts;
};

TEST_F(DataSetContractTest, AppendTakesGeneratorKeyAndColumnDefaults)
{
    Deeds.Open();
    // An open table with no rows is at its start and its end at once.
    EXPECT_TRUE(Deeds.Bof() && Deeds.Eof());
    AddDeed("1", Day(2024, 3, 1), "Kauf");
    AddDeed("2", Day(2024, 3, 2), "Müßig € Schenkung");
    // After Post the cursor stays on the appended row, so this reads the second key: 46 for the
    // first deed, then 47.
    EXPECT_EQ(Deeds.FieldByName("IDM_URKUNDE")->AsInteger(), 47) << "the template's generator starts at 45";
    EXPECT_EQ(Deeds.FieldByName("READONLY")->AsInteger(), 0);
    EXPECT_FALSE(Db.InTransaction()) << "nothing stays open after a write";

    TQuery check;
    check.SetConnection(&Db);
    check.ReadOnly = true;
    check.SetSQL("select * from URKUNDE order by IDM_URKUNDE");
    check.Open();
    ASSERT_EQ(check.RecordCount(), 2);
    check.Last();
    EXPECT_EQ(check.FieldByName("GEGENSTAND")->AsString(), "Müßig € Schenkung");
    EXPECT_EQ(check.FieldByName("AUSSTELLUNGSTAG")->AsDateTime(), Day(2024, 3, 2));
    EXPECT_EQ(check.FieldByName("READONLY")->Value().toInt(), 0);
    EXPECT_TRUE(check.FieldByName("BEMERKUNG")->IsNull());

    // Finding the row again by all its old values works with such texts too.
    Deeds.UpdateMode = TUpdateMode::WhereAll;
    // With WhereAll the update finds the row by every old value, so the stored umlauts and euro
    // sign must compare equal to what the dataset read back.
    Deeds.Edit();
    Deeds.FieldByName("BEMERKUNG")->SetAsString("geändert");
    EXPECT_NO_THROW(Deeds.Post());
    EXPECT_EQ(Count("select count(*) from URKUNDE where BEMERKUNG is not null"), 1);
}

TEST_F(DataSetContractTest, BothUpdateModesWriteAndRefreshSeesOtherConnections)
{
    Deeds.Open();
    AddDeed("1", Day(2024, 3, 1), "Kauf");
    AddDeed("2", Day(2024, 3, 2), "Miete");
    Deeds.First();
    Deeds.Edit();
    Deeds.FieldByName("BEMERKUNG")->SetAsString("eilt");
    Deeds.Post();
    // The first Post used the dataset's default update mode and this one uses WhereAll; both must
    // reach row 46, where First put the cursor.
    Deeds.UpdateMode = TUpdateMode::WhereAll;
    Deeds.Edit();
    Deeds.FieldByName("GEGENSTAND")->SetAsString("Tausch");
    Deeds.Post();
    EXPECT_EQ(Count("select count(*) from URKUNDE where GEGENSTAND = 'Tausch' and BEMERKUNG = 'eilt'"), 1);

    // Another workstation: a second attachment adds a deed and changes the current one.
    TConnection other;
    ConnectEmbedded(other, DatabasePath);
    other.Execute("insert into URKUNDE (IDM_URKUNDE, URKUNDENNUMMER, AUSSTELLUNGSTAG) values (40, '0', ?)",
                  {Day(2024, 1, 2)});
    other.Execute("update URKUNDE set BEMERKUNG = 'anderswo' where IDM_URKUNDE = 46");
    Deeds.Edit();
    Deeds.FieldByName("GEGENSTAND")->SetAsString("verloren?");
    // Row 46 no longer holds the BEMERKUNG the dataset read, so the WhereAll update matches no row
    // and Post throws instead of writing.
    EXPECT_THROW(Deeds.Post(), EDatabaseError) << "a row changed elsewhere is not overwritten unseen";
    Deeds.Cancel();
    // Refresh also reads the other connection's insert; key 40 now sorts first, yet the cursor
    // must stay on 46.
    Deeds.Refresh();
    EXPECT_EQ(Deeds.RecordCount(), 3);
    EXPECT_EQ(Deeds.FieldByName("IDM_URKUNDE")->AsInteger(), 46) << "cursor stays on the same key";
    EXPECT_EQ(Deeds.FieldByName("BEMERKUNG")->AsString(), "anderswo");
    other.Disconnect();
}

TEST_F(DataSetContractTest, DetailFollowsMasterAndDeleteErrorKeepsRow)
{
    Db.Execute(
        "insert into PERSON (IDM_PERSON, NAME, FIRSTNAME, CITY) values (45, 'Muster', 'Anna', 'Köln')");
    Deeds.Open();
    Parts.Open();
    AddDeed("1", Day(2024, 3, 1), "Kauf");
    Parts.Append();
    // A new detail row takes its link value from the master's current row, deed 46.
    EXPECT_EQ(Parts.FieldByName("URKUNDE_ID")->AsInteger(), 46);
    Parts.FieldByName("PERSON_ID")->SetAsInteger(45);
    Parts.FieldByName("PERSONTEXT")->SetAsString("Anna Muster,Köln");
    Parts.Post();
    EXPECT_EQ(Parts.FieldByName("IDM_URKUNDEBETEIDIGTE")->AsInteger(), 61);
    AddDeed("2", Day(2024, 3, 2), "Miete");
    // Appending deed 47 moves the master, and the detail then shows only that deed's rows; First
    // brings back deed 46 and its one part.
    EXPECT_EQ(Parts.RecordCount(), 0);
    Deeds.First();
    EXPECT_EQ(Parts.RecordCount(), 1);
    Parts.Edit();
    Parts.FieldByName("PERSONTEXT")->SetAsString("Anna Muster,Bonn");
    Parts.Post();
    EXPECT_EQ(Count("select count(*) from URKUNDEBETEIDIGTE where PERSONTEXT = 'Anna Muster,Bonn'"), 1);

    TTable persons;
    persons.SetConnection(&Db);
    persons.TableName = "PERSON";
    persons.UpdateMode = TUpdateMode::WhereAll;
    persons.Open();
    QString error;
    persons.OnDeleteError = [&](TDataSet &, EDatabaseError &e, TDataAction &action) {
        error = e.Message();
        action = TDataAction::Abort;
    };
    // The participant row still refers to person 45, so the server refuses the delete. The handler
    // keeps the message and answers Abort, which makes Delete throw EAbort and leaves the row in
    // place.
    EXPECT_THROW(persons.Delete(), EAbort);
    EXPECT_THAT(error.toStdString(), ::testing::HasSubstr("FK_URKUNDEBETEIDIGTE_1"));
    EXPECT_EQ(persons.RecordCount(), 1);
    EXPECT_EQ(Count("select count(*) from PERSON"), 1);

    // A person row of 29 columns with blobs and defaults is written back whole.
    persons.Edit();
    persons.FieldByName("EMAIL")->SetAsString("anna@muster.de");
    persons.Post();
    EXPECT_EQ(Count("select count(*) from PERSON where EMAIL = 'anna@muster.de'"), 1);
}

TEST_F(DataSetContractTest, RowWrittenElsewhereWithFinerTimeIsFoundAgain)
{
    // The stored time has a fraction of 1234 ten-thousandths of a second. The WhereAll update
    // finds the row only if the dataset keeps that fraction when it puts the old value into the
    // condition.
    Db.Execute("insert into URKUNDE (IDM_URKUNDE, AUSSTELLUNGSTAG) values (1, '2024-03-01 10:00:00.1234')");
    Deeds.UpdateMode = TUpdateMode::WhereAll;
    Deeds.Open();
    Deeds.Edit();
    Deeds.FieldByName("GEGENSTAND")->SetAsString("Kauf");
    EXPECT_NO_THROW(Deeds.Post());
    EXPECT_EQ(Count("select count(*) from URKUNDE where GEGENSTAND = 'Kauf'"), 1);
}

TEST_F(DataSetContractTest, KeysBeyondTheColumnAreRefusedAndNothingIsStored)
{
    // The next key handed out is 32768, one past the largest SMALLINT, which is the type of
    // IDM_URKUNDE.
    Db.Execute("set generator GEN_URKUNDE_IDM to 32767");
    Deeds.Open();
    int postErrors = 0;
    Deeds.OnPostError = [&](TDataSet &, EDatabaseError &, TDataAction &) { ++postErrors; };
    Deeds.Append();
    Deeds.FieldByName("GEGENSTAND")->SetAsString("zu viel");
    // The handler runs once and leaves the action as it was, so the error still reaches the
    // caller.
    EXPECT_THROW(Deeds.Post(), EDatabaseError);
    EXPECT_EQ(postErrors, 1);
    Deeds.Cancel();
    EXPECT_EQ(Count("select count(*) from URKUNDE"), 0);

    // The driver refuses as well when the value comes past the field.
    EXPECT_THROW(Db.Execute("insert into URKUNDE (IDM_URKUNDE) values (?)", {qint64(40000)}), EDatabaseError);
    EXPECT_EQ(Count("select count(*) from URKUNDE"), 0);
}

TEST_F(DataSetContractTest, WritableQueryWritesBackAndReadOnlyQueryRefuses)
{
    Deeds.Open();
    AddDeed("1", Day(2024, 12, 31), "Kauf");
    AddDeed("2", Day(2025, 1, 1), "Miete");
    TQuery year;
    year.SetConnection(&Db);
    year.SetSequence("GEN_URKUNDE_IDM", "IDM_URKUNDE");
    year.UpdateMode = TUpdateMode::WhereAll;
    year.SetSQL(
        "select * from Urkunde where  AUSSTELLUNGSTAG >= '2024/01/01' AND AUSSTELLUNGSTAG < '2025/01/01'  "
        "order by IDM_URKUNDE");
    year.Open();
    // Only deed 46 lies in 2024; deed 47 is dated 2025-01-01.
    ASSERT_EQ(year.RecordCount(), 1);
    year.Edit();
    year.FieldByName("READONLY")->SetAsInteger(1);
    year.Post();
    year.Append();
    year.FieldByName("AUSSTELLUNGSTAG")->SetAsString("02.05.2024");
    year.Post();
    // The writable query takes its key from the generator just as a table does: 46 and 47 are
    // taken, so the new row gets 48.
    EXPECT_EQ(year.FieldByName("IDM_URKUNDE")->AsInteger(), 48);
    EXPECT_EQ(Count("select count(*) from URKUNDE where READONLY = 1"), 1);
    EXPECT_EQ(Count("select count(*) from URKUNDE"), 3);

    TQuery stats;
    stats.SetConnection(&Db);
    stats.ReadOnly = true;
    stats.SetSQL("SELECT  GEGENSTAND , count(GEGENSTAND) as Anzahl\nFROM URKUNDE   group by gegenstand");
    stats.Open();
    ASSERT_TRUE(stats.Locate("GEGENSTAND", QString("Kauf")));
    // The alias is found even though it is asked for in a different case than it was written.
    EXPECT_EQ(stats.FieldByName("anzahl")->AsInteger(), 1);
    // A query marked ReadOnly refuses to go into editing.
    EXPECT_THROW(stats.Edit(), EDatabaseError);
}

TEST_F(DataSetContractTest, TableFilterSelectsTheYearByDayNumbers)
{
    Deeds.Open();
    AddDeed("1", Day(2023, 12, 31), "a");
    AddDeed("2", Day(2024, 1, 1), "b");
    AddDeed("3", QDateTime(QDate(2024, 12, 31), QTime(23, 59)), "c");
    AddDeed("4", Day(2025, 1, 1), "d");
    Deeds.SetFilter("AUSSTELLUNGSTAG >= 45292 AND (AUSSTELLUNGSTAG < 45658)");
    Deeds.SetFiltered(true);
    Deeds.Refresh();
    // Of deeds a to d, only b and c lie between the two day numbers. c still does at 23:59, so it
    // is the last row.
    ASSERT_EQ(Deeds.RecordCount(), 2);
    Deeds.Last();
    EXPECT_EQ(Deeds.FieldByName("GEGENSTAND")->AsString(), "c");
}

TEST_F(DataSetContractTest, BinaryBlobHoldsTextAsWindows1252)
{
    TTable subjects;
    subjects.SetConnection(&Db);
    subjects.TableName = "VORFALL";
    subjects.Open();
    subjects.Append();
    subjects.FieldByName("TEXT")->SetAsString("Kauf\rÜbergabe €");
    subjects.Post();
    subjects.Refresh();
    ASSERT_EQ(subjects.RecordCount(), 1);
    // The carriage return and the non-ASCII characters survive both the write into the binary blob
    // and the read back.
    EXPECT_EQ(subjects.FieldByName("TEXT")->AsString(), "Kauf\rÜbergabe €");
    // No sequence is set for this table, so the key can only come from the server side.
    EXPECT_FALSE(subjects.FieldByName("IDM_VORFALL")->IsNull()) << "the trigger gave the key";
    subjects.Edit();
    subjects.FieldByName("TEXT")->SetAsString("Miete");
    subjects.Post();
    EXPECT_EQ(Count("select count(*) from VORFALL"), 1);
}
} // namespace
