// The main data module on the in-memory database: connection, all-tables routines, copy of a
// record, person events, read-only switch and SQL trace, each checked through the log it writes.
#include "base/u_logfile.h"
#include "platform/exceptions.h"
#include "register/dm_notar.h"
#include "register/u_VelloranConfig.h"
#include "support/fake_driver.h"
#include "support/messagebox_recorder.h"
#include "support/startup_programfolder.h"

#include <QFile>
#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace
{
QDateTime Day(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

// Records every read-only switch in call order, one vector per interface, so a test can compare
// the whole sequence of switches.
class FakeWindow : public IDeedControls, public IPersonControls
{
  public:
    void SetDeedControlsReadOnly(bool readOnly) override { Deed.push_back(readOnly); }
    void SetPersonControlsReadOnly(bool readOnly) override { Person.push_back(readOnly); }
    std::vector<bool> Deed, Person;
};

class DataModuleTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // At level 10 database events are not written to the log; the trace test raises it to 60
        // to get them.
        LogLevel = 10;
        ProgramFolder = Folder.Path();
        // The configuration is shared across tests; resetting it keeps a DBType or Autologon from
        // an earlier test out of this one.
        ProgramConfig = {};
        ProgramConfig.ConnectionString = "SERVER=/db/NOTAR.FDB";
        Db.AddTable("URKUNDE", {"*IDM_URKUNDE:smallint", "URKUNDENNUMMER:varchar",
                                "AUSSTELLUNGSTAG:timestamp", "ORTAMTSGESCHAEFT:varchar", "GEGENSTAND:varchar",
                                "BEMERKUNG:varchar", "READONLY:integer=0"});
        Db.AddTable("URKUNDEBETEIDIGTE", {"*IDM_URKUNDEBETEIDIGTE:smallint", "URKUNDE_ID:smallint",
                                          "PERSON_ID:smallint", "PERSONTEXT:varchar"});
        Db.AddTable("PERSON", {"*IDM_PERSON:integer", "NAME:varchar=''", "FIRSTNAME:varchar=''",
                               "CITY:varchar", "BIRTH:timestamp", "EMAIL:varchar", "ISACTIVE:integer=1"});
        Db.AddTable("PERSON2PERSON",
                    {"*IDM_PERSON2PERSON:integer", "FROMPERSON:integer", "TOPERSON:integer"});
        Db.AddTable("VORFALL", {"*IDM_VORFALL:integer", "TEXT:memo"});
        Db.AddTable("VELLORAN_NUMMERNVERGABE", {"ID:integer"});
        // One deed (46) with one participant row (61) that links it to person 45; person 46 is not
        // on any deed.
        Db.AddRow("URKUNDE", {46, "1", Day(2024, 3, 1), "Bonn", "Kauf", QVariant(), 0});
        Db.AddRow("URKUNDEBETEIDIGTE", {61, 46, 45, "Anna Muster,Köln"});
        Db.AddRow("PERSON", {45, "Muster", "Anna", "Köln", Day(1970, 5, 17), QVariant(), 1});
        Db.AddRow("PERSON", {46, "Kaiser", "Maria", "Bonn", QVariant(), "m@k.de", 1});
        // The subject text holds two items separated by a bare carriage return.
        Db.AddRow("VORFALL", {2, "Kauf\rMiete"});
        // The generator stands at 46, so the next person key handed out is 47, as the copy test
        // expects.
        Db.SetGenerator("GEN_PERSON", 46);
        const auto &u = Db.Table("URKUNDE").Columns;
        const auto &b = Db.Table("URKUNDEBETEIDIGTE").Columns;
        // The joins of deeds with participants and of persons with their representations are
        // answered with the columns of both tables and no rows.
        Db.Script("select * from urkunde,urkundebeteidigte where "
                  "(urkunde.idm_urkunde=urkundebeteidigte.urkunde_id)",
                  TResultSet{u + b, {}, -1});
        Db.Script("select * from person,person2person where IDM_Person=FromPerson",
                  TResultSet{Db.Table("PERSON").Columns + Db.Table("PERSON2PERSON").Columns, {}, -1});
        Db.Script("select * from person,person2person where IDM_Person=TOPerson",
                  TResultSet{Db.Table("PERSON").Columns + Db.Table("PERSON2PERSON").Columns, {}, -1});
        Db.Install();
        // Answer 2 leaves the configuration unopened after a failed connect, answer 1 opens it, as
        // the failed-connect test shows.
        Messages.DefaultAnswer = 2;
    }
    void TearDown() override
    {
        // The window pointers are shared; a test points them at a local FakeWindow, so they are
        // cleared before that object is gone and a later test would reach it.
        DeedControlsWindow = nullptr;
        PersonControlsWindow = nullptr;
        TFakeDatabase::Uninstall();
    }

    // Log texts written since the last call.
    QStringList NewLog()
    {
        // FLogMark is an index into the whole log, so this relies on the log only growing; a call
        // before the action under test discards the lines written so far.
        const QStringList all = Folder.LogTexts();
        const QStringList fresh = all.mid(FLogMark);
        FLogMark = int(all.size());
        return fresh;
    }

    TTempProgramFolder Folder;
    TFakeDatabase Db;
    TMessageBoxRecorder Messages;
    int FLogMark = 0;
};

TEST_F(DataModuleTest, ConnectWritesItsLinesAndOpensTheFourDataSets)
{
    // Discards lines from earlier set-up so that only the constructor's lines are compared.
    NewLog();
    TDataModul_Notar dm;
    // The constructor connects by itself and logs the target, the connection options, the connect
    // and the opening of exactly four data sets, in this order.
    EXPECT_THAT(NewLog(), ElementsAre("Verbinde zur SQL:SERVER Pfad:/db/NOTAR.FDB", "controls_cp=CP_UTF16",
                                      "AutoEncodeStrings=ON", "codepage=NONE", "NTAuth=True",
                                      "open ZConnectionFirebird.Connect", "open JvDataSourceUrkunde.dataset",
                                      "open JUrkundeBeteiligte", "open Person2Urkunde", "open Bezeichnung"));
    EXPECT_EQ(DataModul_Notar, &dm);
    EXPECT_EQ(dm.DeedsDataSet(), &dm.ZQueryUrkunde);
    // Only these four data sets are open after construction; every other data set of the module
    // stays closed.
    for (TDataSet *d : dm.AllDataSets()) {
        const bool expectOpen = d == &dm.ZQueryUrkunde || d == &dm.ZTableUrkundeBeteiligte ||
                                d == &dm.TaPerson2Urkunde || d == &dm.ZTableVorfallBezeichnung;
        EXPECT_EQ(d->Active(), expectOpen) << d->objectName().toStdString();
    }
    // With the reset configuration no log-on prompt is shown and the default user reaches the
    // driver.
    EXPECT_EQ(Db.LastSettings.User, "sysdba");
    EXPECT_TRUE(Messages.Entries.empty());

    // Each connect of this kind adds one more NTAuth line.
    dm.ConnectDatabase(ProgramConfig.ConnectionString);
    // The first connect wrote one NTAuth line, this second one writes two, so the count grows by
    // one with every connect of the Firebird kind.
    EXPECT_EQ(NewLog().filter("NTAuth=True").size(), 2);
}

TEST_F(DataModuleTest, FailedConnectShowsOneMessageWithTheConnectionString)
{
    Db.ConnectError = "Unable to complete network request to host \"nirgendwo\".";
    ProgramConfig.ConnectionString = "nirgendwo=/db/NOTAR.FDB";
    int configOpened = 0;
    // Constructed with false, so the constructor shows no message; the single message below comes
    // from the explicit ConnectDatabase.
    TDataModul_Notar dm(nullptr, false);
    dm.OnOpenConfiguration = [&] { ++configOpened; };
    dm.ConnectDatabase(ProgramConfig.ConnectionString);
    ASSERT_EQ(Messages.Entries.size(), 1u);
    EXPECT_EQ(Messages.Entries[0].Kind, TMessageBoxKind::OkCancel);
    EXPECT_EQ(Messages.Entries[0].Title, "Fehler");
    // The fixed lines are joined by carriage returns, followed by the connection string, an empty
    // line and the driver's error text.
    EXPECT_EQ(Messages.Entries[0].Text,
              "Verbindung zum DB-Server ist nicht möglich.\rBitte Fragen Sie bitte Ihren "
              "Systemadministrator.\rMöchten Sie die Konfiguration öffnen?\r"
              "nirgendwo=/db/NOTAR.FDB\r\rUnable to complete network request to host "
              "\"nirgendwo\".");
    EXPECT_EQ(configOpened, 0) << "cancel opens nothing";
    EXPECT_FALSE(dm.ZConnectionFirebird.Connected());
    EXPECT_FALSE(dm.ZQueryUrkunde.Active());

    // Answer 1 calls OnOpenConfiguration once and the count goes from 0 to 1.
    Messages.DefaultAnswer = 1;
    dm.ConnectDatabase(ProgramConfig.ConnectionString);
    EXPECT_EQ(configOpened, 1);
}

TEST_F(DataModuleTest, MissingLocalFileIsMadeFromTemplateNeverOverAFile)
{
    // The template that a missing local database is copied from.
    Folder.WriteFile("EmptyDB/NOTAR.FDB", "template");
    // The program's own default on a new installation: made without a question.
    const QString target = Folder.Path() + "DATABASE/NOTAR.FDB";
    TDataModul_Notar dm(nullptr, false);
    NewLog();
    // The host LOCALHOST written exactly so, with a file that does not exist, makes the file from
    // the template and leaves it writable by its owner.
    dm.ConnectDatabase("LOCALHOST=" + target);
    EXPECT_EQ(Folder.ReadFile("DATABASE/NOTAR.FDB"), "template");
    EXPECT_TRUE(QFile::permissions(target) & QFile::WriteOwner);
    EXPECT_EQ(NewLog().first(), "Verbinde zur SQL:LOCALHOST Pfad:" + target);

    // An existing file is never overwritten: its content stays "register" after the next connect.
    Folder.WriteFile("DATABASE/NOTAR.FDB", "register");
    dm.ConnectDatabase(target); // no "=": LOCALHOST as well
    EXPECT_EQ(Folder.ReadFile("DATABASE/NOTAR.FDB"), "register");

    // Only the host written exactly so copies.
    dm.ConnectDatabase("localhost=" + Folder.Path() + "other/NOTAR.FDB");
    EXPECT_FALSE(QFile::exists(Folder.Path() + "other/NOTAR.FDB"));
    EXPECT_TRUE(Messages.Entries.empty());

    // A bare file name has no folder to make: the failure message.
    dm.ConnectDatabase("NOTAR_OHNE_ORDNER.FDB");
    EXPECT_EQ(Messages.Entries.size(), 1u);
}

TEST_F(DataModuleTest, OtherKindsLogTheirTargetsAndNeverAPassword)
{
    TDataModul_Notar dm(nullptr, false);
    // As the log lines below show, kind 1 connects as MS-SQL and falls back to a default server
    // and database when the string gives none.
    ProgramConfig.DBType = 1;
    ProgramConfig.ConnectionParameters = {"user=notar", "password=geheim"};
    NewLog();
    // "=" gives an empty host and an empty path, as the first log line shows.
    dm.ConnectDatabase("=");
    QStringList log = NewLog();
    EXPECT_EQ(log.value(0), "Verbinde zur SQL: Pfad:");
    EXPECT_EQ(log.value(1), "Verbinde zur MS-SQL:localhost\\SQLEXPRESS DATABASE:Notar");
    EXPECT_EQ(log.value(2), "user=notar");
    // Each connection parameter is logged on its own line; a password value is written as three
    // asterisks.
    EXPECT_EQ(log.value(3), "password=***");
    EXPECT_EQ(dm.DeedsDataSet(), &dm.ZTableUrkunde) << "other kinds work on the deeds table";
    // With an empty sequence name the person keys are made by the database, not by a generator.
    EXPECT_EQ(dm.ZTablePerson.SequenceName(), "") << "keys come from the database";

    // Kind 2 connects through ADO with the whole string; the failure of the data source gives one
    // message.
    ProgramConfig.DBType = 2;
    Db.ConnectError = "Data source name not found";
    dm.ConnectDatabase("Provider=SQLOLEDB;Data Source=srv;User ID=sa;Password=geheim;");
    log = NewLog();
    EXPECT_EQ(log.value(0),
              "Verbinde zur SQL:Provider Pfad:SQLOLEDB;Data Source=srv;User ID=sa;Password=***;");
    EXPECT_EQ(
        log.value(1),
        "Verbinde zur ADO: Connectionstring:Provider=SQLOLEDB;Data Source=srv;User ID=sa;Password=***;");
    // The driver gets the string with the real password; only log lines and the message mask it,
    // as the loop below checks.
    EXPECT_EQ(Db.LastSettings.Database, "Provider=SQLOLEDB;Data Source=srv;User ID=sa;Password=geheim;");
    for (const QString &line : Folder.LogTexts())
        EXPECT_FALSE(line.contains("geheim")) << line.toStdString();
    ASSERT_EQ(Messages.Entries.size(), 1u);
    EXPECT_FALSE(Messages.Entries[0].Text.contains("geheim"));
}

TEST_F(DataModuleTest, LogOnPromptAsksAndCancelFailsTheConnection)
{
    // Without Autologon the connection calls OnLogin, which may change user and password and
    // decides by its return value.
    ProgramConfig.Autologon = false;
    TDataModul_Notar dm(nullptr, false);
    QString shownUser;
    bool accept = true;
    dm.ZConnectionFirebird.OnLogin = [&](QString &user, QString &password) {
        shownUser = user;
        user = "notar";
        password = "pw";
        return accept;
    };
    dm.ConnectDatabase(ProgramConfig.ConnectionString);
    EXPECT_EQ(shownUser, "sysdba");
    EXPECT_EQ(Db.LastSettings.User, "notar");
    EXPECT_TRUE(dm.ZQueryUrkunde.Active());
    EXPECT_TRUE(Messages.Entries.empty());
    // A connect through the log-on prompt writes no NTAuth line.
    EXPECT_TRUE(NewLog().filter("NTAuth").isEmpty());

    // Returning false from OnLogin fails the connect like a server error: one message and no
    // connection.
    accept = false;
    dm.ConnectDatabase(ProgramConfig.ConnectionString);
    EXPECT_EQ(Messages.Entries.size(), 1u);
    EXPECT_FALSE(dm.ZConnectionFirebird.Connected());
}

TEST_F(DataModuleTest, ReconnectWritesTheRecordBeingEdited)
{
    TDataModul_Notar dm;
    dm.ActiveYear = 2024; // the deed's year, so its post passes the year check
    dm.ZQueryUrkunde.Edit();
    dm.ZQueryUrkunde.FieldByName("GEGENSTAND")->SetAsString("Schenkung");
    dm.ConnectDatabase(ProgramConfig.ConnectionString);
    // Column 4 of URKUNDE is GEGENSTAND: the reconnect posted the pending edit first, so the
    // stored row and the reopened query both hold it.
    EXPECT_EQ(Db.Table("URKUNDE").Rows[0][4].toString(), "Schenkung");
    EXPECT_EQ(dm.ZQueryUrkunde.FieldByName("GEGENSTAND")->AsString(), "Schenkung");
}

TEST_F(DataModuleTest, PostAllWithNothingPendingWritesSixteenLines)
{
    TDataModul_Notar dm;
    NewLog();
    dm.PostAll();
    // The order in which PostAll visits the data sets; the deeds table comes last.
    const QStringList names = {"ZTableUrkundeBeteiligte",  "ZTablePerson",  "ZTableP2P",
                               "ZTableVorfallBezeichnung", "ZTableVorgang", "ZTableVorgangpositionen",
                               "ZTableMaterial",           "ZTableUrkunde"};
    QStringList expected;
    for (const QString &n : names)
        expected << "Post: " + n << "Exception PostAll: " + n;
    EXPECT_EQ(NewLog(), expected);

    // A person being edited is written and gives no exception line.
    dm.ZTablePerson.Open();
    dm.ZTablePerson.Edit();
    dm.ZTablePerson.FieldByName("CITY")->SetAsString("Bonn");
    dm.PostAll();
    const QStringList log = NewLog();
    // Sixteen minus the exception line of ZTablePerson, whose edit is written.
    EXPECT_EQ(log.size(), 15);
    EXPECT_TRUE(log.contains("Post: ZTablePerson"));
    EXPECT_FALSE(log.contains("Exception PostAll: ZTablePerson"));
    // The open table starts on Kaiser, who is stored second in PERSON, hence Rows[1].
    EXPECT_EQ(Db.Table("PERSON").Rows[1][3].toString(), "Bonn"); // Kaiser sorts first
}

TEST_F(DataModuleTest, RefreshAllPostsThenRefreshesOpenTablesAndQueriesInOrder)
{
    TDataModul_Notar dm;
    NewLog();
    Db.Statements.clear();
    dm.RefreshAll();
    // RefreshAll first runs PostAll, whose sixteen lines are all it logs.
    EXPECT_EQ(NewLog().size(), 16);
    QStringList selects;
    for (const QString &s : Db.Statements)
        selects << s.section(' ', 0, 3);
    // Only the open tables and the deeds query are read again; TaPerson2Urkunde, though open,
    // sends no statement.
    EXPECT_THAT(selects, ElementsAre("SELECT * FROM URKUNDEBETEIDIGTE", "SELECT * FROM VORFALL",
                                     "select * from Urkunde", "SELECT * FROM URKUNDEBETEIDIGTE"))
        << "the deeds re-read their participants; the read-only query stays as it is";

    dm.CloseAll();
    EXPECT_FALSE(dm.ZQueryUrkunde.Active());
    EXPECT_FALSE(dm.ZTableUrkundeBeteiligte.Active());
    EXPECT_TRUE(dm.TaPerson2Urkunde.Active()) << "read-only queries stay as they are";
    NewLog();
    // A second CloseAll finds nothing left to close and writes nothing.
    dm.CloseAll();
    EXPECT_TRUE(NewLog().isEmpty());
}

TEST_F(DataModuleTest, InsertAndCopyRepeatsThePersonWithANewKey)
{
    TDataModul_Notar dm;
    // The representation queries and the person table are opened before the copy.
    dm.VertretenDurch.Open();
    dm.Vertritt.Open();
    dm.ZTablePerson.Open();
    ASSERT_TRUE(dm.ZTablePerson.Locate("IDM_PERSON", 45));
    // The key field is given in lower case, so its name is matched without regard to case.
    dm.InsertAndCopy(dm.ZTablePerson, "idm_person");
    EXPECT_EQ(dm.ZTablePerson.State(), TDataSetState::Browse);
    // The copy gets key 47, the next value of the generator set to 46, and stays the current
    // record after being written.
    EXPECT_EQ(dm.ZTablePerson.FieldByName("IDM_PERSON")->AsInteger(), 47);
    EXPECT_EQ(dm.ZTablePerson.FieldByName("NAME")->AsString(), "Muster");
    ASSERT_EQ(Db.Table("PERSON").Rows.size(), 3);
    const auto copy = Db.Table("PERSON").Rows.last();
    EXPECT_EQ(copy[0].toInt(), 47);
    EXPECT_EQ(copy[2].toString(), "Anna");
    // Column 4 of PERSON is BIRTH: the birthday is copied with the rest of the record.
    EXPECT_EQ(copy[4].toDateTime(), Day(1970, 5, 17));
    EXPECT_TRUE(copy[5].toString().isEmpty()) << "an empty e-mail address stays empty";

    // A copy that cannot be written is told once, logged, and does not stay behind in insert state.
    NewLog();
    // FailNext takes a regular expression; with "^" only a statement starting with INSERT fails,
    // the next one sent.
    Db.FailNext("^INSERT", "violation of PRIMARY or UNIQUE KEY constraint");
    dm.InsertAndCopy(dm.ZTablePerson, "IDM_PERSON");
    EXPECT_THAT(NewLog(),
                ElementsAre("messageboxok: Fehler Speichern der Person ist nicht möglich.\rviolation of "
                            "PRIMARY or UNIQUE KEY constraint",
                            "Exception InsertAndCopy: violation of PRIMARY or UNIQUE KEY constraint"));
    EXPECT_EQ(dm.ZTablePerson.State(), TDataSetState::Browse);
    // The failed copy leaves no row behind: the count is still 3.
    EXPECT_EQ(dm.ZTablePerson.RecordCount(), 3);

    // A change of the shown person that cannot be written is told once; no copy is made of it.
    dm.ZTablePerson.Edit();
    dm.ZTablePerson.FieldByName("CITY")->SetAsString("Bonn");
    // The pending change is written before the copy; its failure stops InsertAndCopy before any
    // insert and leaves the record in Edit.
    Db.FailNext("^UPDATE PERSON", "lock conflict on no wait transaction");
    Messages.Entries.clear();
    dm.InsertAndCopy(dm.ZTablePerson, "IDM_PERSON");
    ASSERT_EQ(Messages.Entries.size(), 1u);
    EXPECT_EQ(Messages.Entries[0].Text,
              "Speichern der Person ist nicht möglich.\rlock conflict on no wait transaction");
    EXPECT_EQ(dm.ZTablePerson.State(), TDataSetState::Edit);
    EXPECT_EQ(dm.ZTablePerson.RecordCount(), 3);
}

// With a deed to enter the person into, a failure says what could not be done and the server's
// words, not that there is no deed.
TEST_F(DataModuleTest, APersonThatCannotBeEnteredSaysWhyAndNotThatThereIsNoDeed)
{
    TDataModul_Notar dm;
    ASSERT_FALSE(dm.DeedsDataSet()->IsEmpty());
    // The parentheses and the star are escaped because the pattern is a regular expression.
    Db.FailNext("^select \\* from person,person2person where \\(IDM_Person=ToPerson\\)",
                "Error reading data from the connection.");
    // Person 46 is not yet on the deed, so the failing read of representatives is the only thing
    // that can stop the entry.
    dm.AddPersonToDeed("Maria Kaiser,Bonn", 46);
    ASSERT_EQ(Messages.Entries.size(), 1u);
    EXPECT_EQ(
        Messages.Entries[0].Text,
        "Die Person konnte nicht zur Urkunde hinzugefügt werden.\rError reading data from the connection.");
    // Only the participant row from set-up remains.
    EXPECT_EQ(Db.Table("URKUNDEBETEIDIGTE").Rows.size(), 1);
}

TEST_F(DataModuleTest, PersonStillInUseIsNotDeletedAndMessageShownOnce)
{
    TDataModul_Notar dm;
    dm.ZTablePerson.Open();
    ASSERT_TRUE(dm.ZTablePerson.Locate("IDM_PERSON", 45));
    // The foreign key failure stands for a person still used by a deed or a representation.
    Db.FailNext("^DELETE FROM PERSON", "violation of FOREIGN KEY constraint \"FK_URKUNDEBETEIDIGTE_1\"");
    // After the one message the delete is aborted with EAbort, so the caller sees no second
    // message.
    EXPECT_THROW(dm.ZTablePerson.Delete(), EAbort);
    ASSERT_EQ(Messages.Entries.size(), 1u);
    EXPECT_EQ(Messages.Entries[0].Kind, TMessageBoxKind::OkOnly);
    EXPECT_EQ(Messages.Entries[0].Title, "Fehler");
    EXPECT_EQ(Messages.Entries[0].Text,
              "Diese Person kann nicht gelöscht werden, weil Urkunden oder Vertretungen vorhanden sind.");
    // The record under the cursor is still person 45 and both rows are still stored.
    EXPECT_EQ(dm.ZTablePerson.FieldByName("IDM_PERSON")->AsInteger(), 45);
    EXPECT_EQ(Db.Table("PERSON").Rows.size(), 2);
}

TEST_F(DataModuleTest, SubjectListThatCannotBeWrittenIsToldOnceAndStaysInEdit)
{
    TDataModul_Notar dm;
    dm.ZTableVorfallBezeichnung.Edit();
    dm.ZTableVorfallBezeichnung.FieldByName("TEXT")->SetAsString("Kauf");
    Db.FailNext("^UPDATE VORFALL", "lock conflict on no wait transaction");
    NewLog();
    // A refused post logs the server's text, then the message box line, and aborts with EAbort.
    EXPECT_THROW(dm.ZTableVorfallBezeichnung.Post(), EAbort);
    EXPECT_THAT(NewLog(), ElementsAre("lock conflict on no wait transaction",
                                      "messageboxok: Fehler Speichern der Geschäftsvorfälle ist nicht "
                                      "möglich.\rlock conflict on no wait transaction"));
    EXPECT_EQ(Messages.Entries.size(), 1u);
    // The edit is kept so the user's text is not lost.
    EXPECT_EQ(dm.ZTableVorfallBezeichnung.State(), TDataSetState::Edit);

    // The default list the program writes itself into a fresh register: a refusal is only logged.
    dm.ZTableVorfallBezeichnung.Cancel();
    // With VORFALL empty, LoadSubjectTable writes the default list itself.
    Db.Table("VORFALL").Rows.clear();
    dm.ZTableVorfallBezeichnung.Refresh();
    Messages.Entries.clear();
    Db.FailNext("^INSERT INTO VORFALL", "lock conflict on no wait transaction");
    NewLog();
    QStringList items;
    // The refusal of the default list writes only the server's text and shows no message box, but
    // still aborts.
    EXPECT_THROW(dm.LoadSubjectTable(items), EAbort);
    EXPECT_THAT(NewLog(), ElementsAre("lock conflict on no wait transaction"));
    EXPECT_TRUE(Messages.Entries.empty());
}

TEST_F(DataModuleTest, WindowsControlsAreWritableOnlyWhileEditing)
{
    FakeWindow window;
    DeedControlsWindow = &window;
    PersonControlsWindow = &window;
    TDataModul_Notar dm;
    dm.ActiveYear = 2024; // the deeds' year, so their posts pass the year check
    // The constructor's open of the deeds sets the controls read-only once.
    EXPECT_THAT(window.Deed, ElementsAre(true)) << "read-only from the first open";
    Db.AddRow("URKUNDE", {47, "2", Day(2024, 3, 2), "Bonn", "Miete", QVariant(), 0});
    dm.ZQueryUrkunde.Refresh();
    // Next moves the cursor within Browse, so the window is not called.
    dm.ZQueryUrkunde.Next(); // browse to browse: no switch
    dm.ZQueryUrkunde.Edit();
    dm.ZQueryUrkunde.Cancel();
    dm.ZQueryUrkunde.Edit();
    dm.ZQueryUrkunde.FieldByName("BEMERKUNG")->SetAsString("x");
    dm.ZQueryUrkunde.Post();
    // Open, Edit, Cancel, Edit and Post each give one call, alternating read-only and writable.
    EXPECT_THAT(window.Deed, ElementsAre(true, false, true, false, true));

    dm.ZTablePerson.Open();
    dm.ZTablePerson.Edit();
    dm.ZTablePerson.Cancel();
    // The person table gives the same sequence for Open, Edit and Cancel.
    EXPECT_THAT(window.Person, ElementsAre(true, false, true));
    PersonControlsWindow = nullptr;
    // With a null window pointer the state change calls nothing and the vector keeps its three
    // entries.
    dm.ZTablePerson.Close(); // no window: nothing happens
    EXPECT_EQ(window.Person.size(), 3u);

    // Destroying the module closes everything without a word to the windows.
    PersonControlsWindow = &window;
    // Both modules have the person table open when the second one is destroyed.
    dm.ZTablePerson.Open();
    {
        TDataModul_Notar doomed;
        doomed.ZTablePerson.Open();
        // Clearing after the opens leaves only what the destruction would add, and it adds
        // nothing.
        window.Deed.clear();
        window.Person.clear();
    }
    EXPECT_TRUE(window.Deed.empty());
    EXPECT_TRUE(window.Person.empty());
}

TEST_F(DataModuleTest, EveryDatabaseEventIsTracedTwiceAtLevelSixty)
{
    TDataModul_Notar dm;
    // Raised after construction, so only the events of the open below are traced.
    LogLevel = 60;
    NewLog();
    dm.ZTableP2P.Open();
    QStringList log = NewLog();
    // At level 60 each database event gives two equal lines.
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0], log[1]);
    EXPECT_THAT(log[0].toStdString(),
                HasSubstr(" cat: Execute, proto: fake, msg: SELECT * FROM PERSON2PERSON"));
    // The module also keeps the events in a list of its own, which is still filled at level 10, as
    // the next test shows.
    EXPECT_FALSE(dm.TraceEvents().empty());

    LogLevel = 10;
    dm.ZTableP2P.Refresh();
    EXPECT_TRUE(NewLog().isEmpty());
}

TEST_F(DataModuleTest, TraceKeepsTheLastThousandEvents)
{
    TDataModul_Notar dm;
    dm.ZTableP2P.Open();
    // One open and 1100 refreshes give more events than TraceKeep, so only the newest TraceKeep
    // are kept.
    for (int i = 0; i < 1100; ++i)
        dm.ZTableP2P.Refresh();
    EXPECT_EQ(dm.TraceEvents().size(), size_t(TDataModul_Notar::TraceKeep));
}
} // namespace
