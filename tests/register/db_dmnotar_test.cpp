// The main data module on a real embedded database: the connection made from the template, the
// failure message of an unreachable host, the copy of a person, the refused delete (the person still
// referred to, or held by another workstation) and the trace.
#include "base/u_logfile.h"
#include "platform/exceptions.h"
#include "register/dm_notar.h"
#include "register/u_VelloranConfig.h"
#include "support/db_fixture.h"
#include "support/dm_fixture.h"

#include <QFile>
#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace
{
// Before each test the log level is set to 10 and the program folder is prepared; NewLog hands out
// only the log lines written since its previous call, so each step can be checked against exactly
// the lines it produced.
class DataModuleDbTest : public TDataModuleFixture
{
  protected:
    void SetUp() override
    {
        LogLevel = 10;
        ASSERT_NO_FATAL_FAILURE(PrepareProgramFolder());
    }

    QStringList NewLog()
    {
        const QStringList all = Folder.LogTexts();
        const QStringList fresh = all.mid(FLogMark);
        FLogMark = int(all.size());
        return fresh;
    }

    // Index in Folder.LogTexts() of the first line not yet returned by NewLog; it starts at 0.
    int FLogMark = 0;
};

TEST_F(DataModuleDbTest, FirstStartMakesTheDatabaseFromTheTemplate)
{
    // Discards whatever the fixture logged already, so the ElementsAre below sees only the
    // constructor's lines, in exact order and count.
    NewLog();
    TDataModul_Notar dm;
    EXPECT_TRUE(QFile::exists(ProgramConfig.ConnectionString));
    EXPECT_THAT(NewLog(),
                ElementsAre("Verbinde zur SQL:LOCALHOST Pfad:" + ProgramConfig.ConnectionString,
                            "controls_cp=CP_UTF16", "AutoEncodeStrings=ON", "codepage=NONE", "NTAuth=True",
                            "open ZConnectionFirebird.Connect",
                            "Tabelle VELLORAN_NUMMERNVERGABE für die Vergabe der Urkundennummern angelegt.",
                            "open JvDataSourceUrkunde.dataset", "open JUrkundeBeteiligte",
                            "open Person2Urkunde", "open Bezeichnung"));
    EXPECT_TRUE(Messages.Entries.empty());
    EXPECT_TRUE(dm.ZQueryUrkunde.Active());
    EXPECT_TRUE(dm.ZTableVorfallBezeichnung.Active());
}

TEST_F(DataModuleDbTest, UnreachableHostShowsTheConnectionString)
{
    ProgramConfig.ConnectionString = "nirgendwo.invalid=/srv/NOTAR.FDB";
    Messages.DefaultAnswer = 2;
    TDataModul_Notar dm;
    ASSERT_EQ(Messages.Entries.size(), 1u);
    EXPECT_EQ(Messages.Entries[0].Title, "Fehler");
    EXPECT_THAT(
        Messages.Entries[0].Text.toStdString(),
        StartsWith(std::string("Verbindung zum DB-Server ist nicht möglich.\rBitte Fragen Sie bitte Ihren "
                               "Systemadministrator.\rMöchten Sie die Konfiguration öffnen?\r"
                               "nirgendwo.invalid=/srv/NOTAR.FDB\r\r")));
    EXPECT_GT(Messages.Entries[0].Text.size(), 150) << "the database's message follows";
    EXPECT_FALSE(dm.ZConnectionFirebird.Connected());
}

TEST_F(DataModuleDbTest, PersonCopyDeleteRefusalAndTrace)
{
    TDataModul_Notar dm;
    dm.VertretenDurch.Open();
    dm.Vertritt.Open();
    dm.ZTablePerson.Open();
    dm.ZTablePerson.Append();
    dm.ZTablePerson.FieldByName("NAME")->SetAsString("Muster");
    dm.ZTablePerson.FieldByName("FIRSTNAME")->SetAsString("Anna");
    dm.ZTablePerson.FieldByName("CITY")->SetAsString("Köln");
    dm.ZTablePerson.FieldByName("BIRTH")->SetAsString("17.05.1970");
    dm.ZTablePerson.Post();
    // The keys 45 and 46 are fixed by what the template database already holds.
    EXPECT_EQ(dm.ZTablePerson.FieldByName("IDM_PERSON")->AsInteger(), 45);

    // The copy gets a new key (46) and the other fields of the current record, and it is posted:
    // the dataset is back in Browse with two records.
    dm.InsertAndCopy(dm.ZTablePerson, "IDM_PERSON");
    EXPECT_EQ(dm.ZTablePerson.State(), TDataSetState::Browse);
    EXPECT_EQ(dm.ZTablePerson.FieldByName("IDM_PERSON")->AsInteger(), 46);
    EXPECT_EQ(dm.ZTablePerson.FieldByName("CITY")->AsString(), "Köln");
    EXPECT_EQ(dm.ZTablePerson.FieldByName("BIRTH")->AsDateTime(), QDateTime(QDate(1970, 5, 17), QTime(0, 0)));
    EXPECT_EQ(dm.ZTablePerson.FieldByName("EMAIL")->AsString(), "");
    EXPECT_EQ(dm.ZTablePerson.RecordCount(), 2);

    // The copy takes part in a deed: it cannot be deleted.
    dm.ZConnectionFirebird.Execute("insert into URKUNDEBETEIDIGTE (IDM_URKUNDEBETEIDIGTE, URKUNDE_ID, "
                                   "PERSON_ID, PERSONTEXT) values (1, 1, 46, 'x')");
    // The refusal shows one message of its own and raises EAbort, so the cursor stays on the copy.
    EXPECT_THROW(dm.ZTablePerson.Delete(), EAbort);
    ASSERT_EQ(Messages.Entries.size(), 1u);
    EXPECT_EQ(Messages.Entries[0].Text,
              "Diese Person kann nicht gelöscht werden, weil Urkunden oder Vertretungen vorhanden sind.");
    EXPECT_EQ(dm.ZTablePerson.FieldByName("IDM_PERSON")->AsInteger(), 46);

    // At level 60 the refresh is traced as pairs of identical lines. The loop compares every pair,
    // so an odd count or a mismatched pair fails.
    LogLevel = 60;
    NewLog();
    dm.ZTablePerson.Refresh();
    const QStringList log = NewLog();
    ASSERT_GE(log.size(), 2);
    ASSERT_EQ(log.size() % 2, 0);
    for (int i = 0; i < log.size(); i += 2)
        EXPECT_EQ(log[i], log[i + 1]);
    EXPECT_THAT(log.join('\n').toStdString(), HasSubstr("SELECT * FROM PERSON ORDER BY NAME"));
    // Goes back to the starting level so the later steps log as before.
    LogLevel = 10;

    // Another workstation holds the person: the delete fails for that, and says so, not that deeds
    // refer to the person.
    Messages.Entries.clear();
    // With the deed reference gone, only the other connection's lock can block the delete below.
    dm.ZConnectionFirebird.Execute("delete from URKUNDEBETEIDIGTE");
    TConnection other;
    ConnectEmbedded(other, ProgramConfig.ConnectionString);
    // The open transaction holds an update on person 46, so the delete meets a conflict with
    // another workstation instead of the reference check.
    other.StartTransaction();
    other.Execute("update PERSON set CITY = 'Bonn' where IDM_PERSON = 46");
    EXPECT_THROW(dm.ZTablePerson.Delete(), EAbort);
    // Rolling back releases the lock. It must come after the refused delete, or that delete would
    // go through.
    other.Rollback();
    ASSERT_EQ(Messages.Entries.size(), 1u);
    EXPECT_THAT(Messages.Entries[0].Text.toStdString(),
                StartsWith("Diese Person kann nicht gelöscht werden.\rEin anderer Arbeitsplatz ändert gerade "
                           "dieselben Daten."));
    EXPECT_EQ(dm.ZTablePerson.FieldByName("IDM_PERSON")->AsInteger(), 46);
    // With no reference and no lock left, the same delete succeeds, and the cursor moves off 46.
    dm.ZTablePerson.Delete();
    EXPECT_NE(dm.ZTablePerson.FieldByName("IDM_PERSON")->AsInteger(), 46);
}
} // namespace
