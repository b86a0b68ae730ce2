// The deeds of the MS-SQL and ADO kinds come from the filtered table: the year holds there too,
// also when the kind changes and the database is connected again.
#include "register/dm_notar.h"
#include "register/u_VelloranConfig.h"
#include "register/u_notarrules.h"
#include "support/fake_driver.h"
#include "support/messagebox_recorder.h"
#include "support/startup_programfolder.h"

#include <gtest/gtest.h>

namespace
{
// Midnight of the given day, so each test row sits exactly on the first or last day of a year.
QDateTime Day(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

class DeedsTableKind : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ProgramFolder = Folder.Path();
        // The configuration is shared across tests; resetting it keeps a DBType set by an earlier
        // test out of this one.
        ProgramConfig = {};
        ProgramConfig.ConnectionString = QStringLiteral("SERVER=/db/NOTAR.FDB");
        Db.AddTable(QStringLiteral("URKUNDE"),
                    {"*IDM_URKUNDE:smallint", "URKUNDENNUMMER:varchar", "AUSSTELLUNGSTAG:timestamp",
                     "ORTAMTSGESCHAEFT:varchar", "GEGENSTAND:varchar", "BEMERKUNG:varchar",
                     "READONLY:integer=0"});
        Db.AddTable(QStringLiteral("URKUNDEBETEIDIGTE"),
                    {"*IDM_URKUNDEBETEIDIGTE:smallint", "URKUNDE_ID:smallint", "PERSON_ID:smallint",
                     "PERSONTEXT:varchar"});
        Db.AddTable(QStringLiteral("VORFALL"), {"*IDM_VORFALL:integer", "TEXT:memo"});
        // The four deeds bracket 2024: ids 1 and 4 lie one day outside it, ids 2 and 3 (numbers
        // "1" and "2") on its first and last day, so a filter off by one day at either end fails
        // both tests.
        Db.AddRow(QStringLiteral("URKUNDE"), {1, "7", Day(2023, 12, 31), "Amt", "Kauf", QVariant(), 0});
        Db.AddRow(QStringLiteral("URKUNDE"), {2, "1", Day(2024, 1, 1), "Amt", "Kauf", QVariant(), 0});
        Db.AddRow(QStringLiteral("URKUNDE"), {3, "2", Day(2024, 12, 31), "Amt", "Kauf", QVariant(), 0});
        Db.AddRow(QStringLiteral("URKUNDE"), {4, "9", Day(2025, 1, 1), "Amt", "Kauf", QVariant(), 0});
        // The participant join is answered with the columns of both tables and no rows.
        Db.Script(QStringLiteral("select * from urkunde,urkundebeteidigte where "
                                 "(urkunde.idm_urkunde=urkundebeteidigte.urkunde_id)"),
                  TResultSet{Db.Table(QStringLiteral("URKUNDE")).Columns +
                                 Db.Table(QStringLiteral("URKUNDEBETEIDIGTE")).Columns,
                             {},
                             -1});
        // The year query of 2024 is answered with rows 1 and 2, the deeds with ids 2 and 3, so
        // query and table filter must give the same two numbers.
        Db.Script(DeedsOfYearSql(2024), TResultSet{Db.Table(QStringLiteral("URKUNDE")).Columns,
                                                   {Db.Table(QStringLiteral("URKUNDE")).Rows[1],
                                                    Db.Table(QStringLiteral("URKUNDE")).Rows[2]},
                                                   -1});
        Db.Install();
    }
    void TearDown() override { TFakeDatabase::Uninstall(); }

    // Reads URKUNDENNUMMER of every row, in row order, from whichever data set DeedsDataSet
    // returns, so one check serves both the query and the table.
    QStringList Numbers(TDataModul_Notar &dm)
    {
        QStringList numbers;
        TDataSet *ds = dm.DeedsDataSet();
        for (int row = 0; row < ds->RowCount(); ++row)
            numbers
                << ds->RowValue(row, ds->FieldByName(QStringLiteral("URKUNDENNUMMER"))->Index()).toString();
        return numbers;
    }

    TTempProgramFolder Folder;
    TFakeDatabase Db;
    TMessageBoxRecorder Messages;
};
} // namespace

TEST_F(DeedsTableKind, TheFilteredTableHoldsExactlyTheYear)
{
    ProgramConfig.DBType = kDBTypeMSSQL;
    TDataModul_Notar dm;
    // With the MS-SQL kind the deeds come from the table; the expectations below only mean
    // something if this holds.
    ASSERT_EQ(dm.DeedsDataSet(), &dm.ZTableUrkunde);
    dm.SetYear(2024);
    EXPECT_EQ(Numbers(dm), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    // The current record reads number "2", the later of the two deeds of 2024.
    EXPECT_EQ(dm.DeedsDataSet()->FieldByName(QStringLiteral("URKUNDENNUMMER"))->AsString(),
              QStringLiteral("2"));
    EXPECT_TRUE(Messages.Entries.empty());
}

TEST_F(DeedsTableKind, ChangingTheKindKeepsTheActiveYear)
{
    // The year is set on the query of the Firebird kind; then the configuration switches to
    // MS-SQL and the database is connected again: the table must not show the other years.
    TDataModul_Notar dm;
    // With the reset configuration the deeds come from the query, which takes the year here.
    dm.SetYear(2024);
    EXPECT_EQ(Numbers(dm), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    ProgramConfig.DBType = kDBTypeMSSQL;
    // Reconnecting after the switch makes the table the deeds data set; the same two numbers show
    // that the active year 2024 carries over as its filter.
    dm.ConnectDatabase(ProgramConfig.ConnectionString);
    ASSERT_EQ(dm.DeedsDataSet(), &dm.ZTableUrkunde);
    EXPECT_EQ(Numbers(dm), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_TRUE(Messages.Entries.empty());
}
