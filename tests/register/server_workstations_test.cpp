// Several workstations on one register database of the real Firebird server (127.0.0.1:3050, as
// CI starts it): register numbers given once and without a gap when two programs store deeds at
// the same moment, also together with an older version of the program, new deeds while another
// workstation prints the register, no participant change on a deed another workstation has
// closed, and the way back after the connection to the server was lost.
#include "base/u_errors.h"
#include "platform/db_connection.h"
#include "platform/exceptions.h"
#include "platform/fb_driver.h"
#include "platform/u_printcanvas.h"
#include "printing/u_reporturkundenrolle.h"
#include "register/dm_notar.h"
#include "register/u_VelloranConfig.h"
#include "register/u_notarrules.h"
#include "support/db_fixture.h"
#include "support/helper_process.h"
#include "support/messagebox_recorder.h"
#include "support/print_recording.h"
#include "support/startup_programfolder.h"
#include "support/tcp_proxy.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <arpa/inet.h>
#include <functional>
#include <gmock/gmock.h>
#include <iostream>
#include <netinet/in.h>
#include <numeric>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
constexpr int kYear = 2025;

void UseServerDatabase(const QString &connectionString)
{
    ProgramConfig = {};
    ProgramConfig.ConnectionString = connectionString;
    ProgramConfig.DBType = kDBTypeFirebird;
    ProgramConfig.Autologon = true;
}

// One workstation: connects, says "ready", waits for the word to start, then stores count new
// deeds as "&Neu" does. Exit code 0 when no message was shown and nothing failed.
int Workstation(const QStringList &args)
{
    if (args.size() != 2)
        return 64;
    TTempProgramFolder folder;
    TMessageBoxRecorder boxes;
    UseServerDatabase(args[0]);
    TDataModul_Notar dm;
    if (!dm.ZConnectionFirebird.Connected())
        return 65;
    int failures = 0;
    try {
        dm.SetYear(kYear);
        std::cout << "ready" << std::endl;
        std::string go;
        std::getline(std::cin, go);
        for (int i = 0; i < args[1].toInt(); ++i)
            dm.NewDeed();
    } catch (const std::exception &e) {
        std::cerr << ErrorMessage(e).toStdString() << std::endl;
        ++failures;
    }
    for (const auto &box : boxes.Entries)
        std::cerr << box.Title.toStdString() << ": " << box.Text.toStdString() << std::endl;
    return failures == 0 && boxes.Entries.empty() ? 0 : 1;
}
const THelperRegistration kWorkstation("workstation", Workstation);

// A workstation that prints the deed register of the year: the printout closes every deed it
// prints and, once the document is with the print system, says "printing" and holds its closings
// uncommitted until it reads a line, as while the print system follows the job to its end. Exit
// code 0 when the printout went through without a message.
int PrintingWorkstation(const QStringList &args)
{
    if (args.size() != 1)
        return 64;
    TTempProgramFolder folder;
    TMessageBoxRecorder boxes;
    UseServerDatabase(args[0]);
    TDataModul_Notar dm;
    if (!dm.ZConnectionFirebird.Connected())
        return 65;
    try {
        dm.SetYear(kYear);
        dm.RefreshAll();
        TRecordingPrintCanvas canvas;
        SetUpCanvas(canvas);
        PrintUrkundenRolle(canvas, *dm.DeedsDataSet(), dm.ZTableUrkundeBeteiligte, kYear, QString(), 0, [] {
            std::cout << "printing" << std::endl;
            std::string done;
            std::getline(std::cin, done);
        });
    } catch (const std::exception &e) {
        std::cerr << ErrorMessage(e).toStdString() << std::endl;
        return 1;
    }
    for (const auto &box : boxes.Entries)
        std::cerr << box.Title.toStdString() << ": " << box.Text.toStdString() << std::endl;
    return boxes.Entries.empty() ? 0 : 1;
}
const THelperRegistration kPrintingWorkstation("printing workstation", PrintingWorkstation);

class Workstations : public TServerDbFixture
{
  protected:
    void SetUp() override
    {
        TServerDbFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NO_THROW(Db.Connect());
    }

    QString ConnectionString(const QString &host = QStringLiteral("localhost")) const
    {
        return host + QLatin1Char('=') + Path;
    }

    int AddDeed(const QString &number, int readOnly = 0)
    {
        const int key = int(Db.GeneratorValue(QStringLiteral("GEN_URKUNDE_IDM")));
        Db.Execute(
            QStringLiteral("insert into URKUNDE (IDM_URKUNDE, URKUNDENNUMMER, AUSSTELLUNGSTAG, "
                           "ORTAMTSGESCHAEFT, GEGENSTAND, READONLY) values (?, ?, ?, 'Amt', 'Kauf', ?)"),
            {key, number, QDateTime(QDate(kYear, 3, 1), QTime(0, 0)), readOnly});
        return key;
    }

    int AddParticipant(int deed, int person, const QString &text)
    {
        const int key = int(Db.GeneratorValue(QStringLiteral("GEN_URKUNDEBETEIDIGTE_IDM")));
        Db.Execute(
            QStringLiteral("insert into URKUNDEBETEIDIGTE (IDM_URKUNDEBETEIDIGTE, URKUNDE_ID, PERSON_ID, "
                           "PERSONTEXT) values (?, ?, ?, ?)"),
            {key, deed, person, text});
        return key;
    }

    qint64 Count(const QString &sql, const QVariantList &params = {})
    {
        return Db.Execute(sql, params).Rows.value(0).value(0).toLongLong();
    }
};

TEST_F(Workstations, TwoWorkstationsPressingNewTogetherNeverShareANumber)
{
    // A year of thousands of deeds, ending with an entry for a change of representation.
    constexpr int existing = 2500;
    Db.Execute(
        QStringLiteral("execute block as declare i integer = 1; begin "
                       "while (i <= %1) do begin "
                       "insert into URKUNDE (URKUNDENNUMMER, AUSSTELLUNGSTAG, ORTAMTSGESCHAEFT, GEGENSTAND, "
                       "READONLY) values (:i, '%2-02-01', 'Amt', 'Kauf', 1); i = i + 1; end end")
            .arg(existing)
            .arg(kYear));
    AddDeed(QString());

    constexpr int perStation = 100;
    std::vector<std::unique_ptr<QProcess>> stations;
    for (int i = 0; i < 2; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::SeparateChannels);
        p->start(QCoreApplication::applicationFilePath(),
                 HelperArguments(QStringLiteral("workstation"),
                                 {ConnectionString(), QString::number(perStation)}));
        ASSERT_TRUE(p->waitForStarted(30000));
        stations.push_back(std::move(p));
    }
    // Both connected and showing the year: then both start at once.
    for (auto &p : stations) {
        while (!p->canReadLine())
            ASSERT_TRUE(p->waitForReadyRead(60000)) << p->readAllStandardError().toStdString();
        ASSERT_EQ(p->readLine().trimmed(), QByteArray("ready"));
    }
    for (auto &p : stations) {
        p->write("go\n");
        ASSERT_TRUE(p->waitForBytesWritten(30000));
    }
    for (auto &p : stations) {
        ASSERT_TRUE(p->waitForFinished(600000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    }

    const auto rows =
        Db.Execute(QStringLiteral("select URKUNDENNUMMER from URKUNDE where URKUNDENNUMMER <> ''")).Rows;
    std::vector<int> numbers;
    for (const auto &row : rows)
        numbers.push_back(row[0].toString().toInt());
    std::sort(numbers.begin(), numbers.end());
    std::vector<int> expected(existing + 2 * perStation);
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(numbers, expected);
}

TEST_F(Workstations, ANewDeedIsStoredAtOnceWhileAnotherWorkstationPrintsTheRegister)
{
    for (const char *n : {"1", "2", "3"})
        AddDeed(QString::fromLatin1(n));
    QProcess printing;
    printing.setProcessChannelMode(QProcess::SeparateChannels);
    printing.start(QCoreApplication::applicationFilePath(),
                   HelperArguments(QStringLiteral("printing workstation"), {ConnectionString()}));
    ASSERT_TRUE(printing.waitForStarted(30000));
    while (!printing.canReadLine())
        ASSERT_TRUE(printing.waitForReadyRead(60000)) << printing.readAllStandardError().toStdString();
    ASSERT_EQ(printing.readLine().trimmed(), QByteArray("printing"));
    // The printout has closed the three deeds and holds that until the print system is done.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from URKUNDE where READONLY = 1")), 0);

    TTempProgramFolder folder;
    TMessageBoxRecorder boxes;
    UseServerDatabase(ConnectionString());
    TDataModul_Notar dm;
    dm.SetYear(kYear);
    TDataSet *deeds = dm.DeedsDataSet();
    // "&Neu" meanwhile: the deed is stored, numbered after the printed ones.
    dm.NewDeed();
    deeds->FieldByName(QStringLiteral("GEGENSTAND"))->SetAsString(QStringLiteral("Kaufvertrag"));
    deeds->Post();
    EXPECT_TRUE(boxes.Entries.empty())
        << (boxes.Entries.empty() ? std::string() : boxes.Entries[0].Text.toStdString());
    EXPECT_EQ(Count(QStringLiteral("select count(*) from URKUNDE where URKUNDENNUMMER = '4' and READONLY = 0 "
                                   "and GEGENSTAND = 'Kaufvertrag'")),
              1);

    // A deed that is being printed cannot be changed meanwhile: the edit waits for the printout
    // and is refused with the reason.
    deeds->First();
    dm.EditDeed();
    deeds->FieldByName(QStringLiteral("BEMERKUNG"))->SetAsString(QStringLiteral("nachgetragen"));
    EXPECT_THROW(deeds->Post(), EAbort); // told once, then the command ends quietly
    ASSERT_EQ(boxes.Entries.size(), 1u);
    EXPECT_TRUE(boxes.Entries[0].Text.startsWith(kMsgDeedPostError + kMsgBusyElsewhere))
        << boxes.Entries[0].Text.toStdString();
    deeds->Cancel();

    // The print system is done: the printed deeds are closed, the new one stays open.
    printing.write("done\n");
    ASSERT_TRUE(printing.waitForBytesWritten(30000));
    ASSERT_TRUE(printing.waitForFinished(60000));
    EXPECT_EQ(printing.exitCode(), 0) << printing.readAllStandardError().toStdString();
    EXPECT_EQ(Count(QStringLiteral("select count(*) from URKUNDE where READONLY = 1 and URKUNDENNUMMER in "
                                   "('1', '2', '3') and BEMERKUNG is null")),
              3);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from URKUNDE where READONLY = 0")), 1);
    dm.DeedsDataSet()->Refresh();
    dm.DeedsDataSet()->Last();
    EXPECT_TRUE(dm.IsDeedOpen());
}

TEST_F(Workstations, ANewDeedOfAnOlderVersionOfTheProgramAndOneOfThisOneFollowOneAnother)
{
    AddDeed(QStringLiteral("4"));
    TTempProgramFolder folder;
    TMessageBoxRecorder boxes;
    UseServerDatabase(ConnectionString());
    TDataModul_Notar dm;
    dm.SetYear(kYear);
    // The database now carries the numbering table, and an older version of the program still
    // stores its new deeds there as it always did: holding the deeds table for protected write.
    TConnection older;
    UseServerDatabase(older, Path);
    ASSERT_NO_THROW(older.Connect());
    older.StartTransaction({QStringLiteral("URKUNDE")});
    older.Execute(QStringLiteral("insert into URKUNDE (URKUNDENNUMMER, AUSSTELLUNGSTAG, ORTAMTSGESCHAEFT, "
                                 "GEGENSTAND, READONLY) values ('5', ?, 'Amt', 'Kauf', 0)"),
                  {QDateTime(QDate(kYear, 3, 2), QTime(0, 0))});
    // It stores its deed a moment later, while this workstation's "&Neu" is waiting for it: this
    // one must count that deed. (Should the moment pass before "&Neu" starts, the deed counts all
    // the same.)
    std::thread commit([&older] {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        older.Commit();
    });
    dm.NewDeed();
    commit.join();
    EXPECT_EQ(dm.DeedsDataSet()->FieldByName(QStringLiteral("URKUNDENNUMMER"))->AsString(),
              QStringLiteral("6"));
    EXPECT_TRUE(boxes.Entries.empty());
    EXPECT_EQ(Count(QStringLiteral("select count(*) from URKUNDE")), 3);
    EXPECT_EQ(Count(QStringLiteral("select count(distinct URKUNDENNUMMER) from URKUNDE")), 3);
}

TEST_F(Workstations, ADatabaseWithoutTheNumberingTableGetsItWhenOpenedAndKeepsEverythingElse)
{
    const QString schemaSql = QStringLiteral(
        "select trim(r.RDB$RELATION_NAME) || '.' || trim(f.RDB$FIELD_NAME) || ':' || "
        "trim(f.RDB$FIELD_SOURCE) "
        "from RDB$RELATIONS r join RDB$RELATION_FIELDS f on f.RDB$RELATION_NAME = r.RDB$RELATION_NAME "
        "where coalesce(r.RDB$SYSTEM_FLAG, 0) = 0");
    const auto schema = [&] {
        QStringList fields;
        for (const auto &row : Db.Execute(schemaSql).Rows)
            fields << row[0].toString();
        fields.sort();
        return fields;
    };
    // The template the build makes holds the schema of the register without it.
    const QStringList before = schema();
    ASSERT_FALSE(before.isEmpty());
    EXPECT_TRUE(before.filter(kNumberingTable).isEmpty());

    TTempProgramFolder folder;
    TMessageBoxRecorder boxes;
    UseServerDatabase(ConnectionString());
    {
        TDataModul_Notar dm;
        ASSERT_TRUE(dm.ZConnectionFirebird.Connected());
    }
    QStringList added = schema();
    for (const QString &field : before)
        added.removeOne(field);
    // One table with one column is added; every table and column of the register stays.
    ASSERT_EQ(added.size(), 1) << added.join(' ').toStdString();
    EXPECT_TRUE(added[0].startsWith(kNumberingTable + QStringLiteral(".ID:"))) << added[0].toStdString();
    EXPECT_EQ(schema().size(), before.size() + 1);
    const QString made =
        QStringLiteral("Tabelle %1 für die Vergabe der Urkundennummern angelegt.").arg(kNumberingTable);
    EXPECT_EQ(folder.LogTexts().filter(made).size(), 1);

    // Opened again, it is there already: nothing more is made.
    {
        TDataModul_Notar dm;
        dm.SetYear(kYear);
        dm.NewDeed();
    }
    EXPECT_EQ(folder.LogTexts().filter(made).size(), 1);
    EXPECT_EQ(schema().size(), before.size() + 1);
    EXPECT_TRUE(boxes.Entries.empty());
}

// The same road with one program on the server: the number the deed gets is taken from the
// database when it is stored, so a deed another workstation stored after Append counts too.
TEST_F(Workstations, ADeedStoredMeanwhileIsCountedWhenTheNewDeedIsStored)
{
    TTempProgramFolder folder;
    TMessageBoxRecorder boxes;
    AddDeed(QStringLiteral("7"));
    UseServerDatabase(ConnectionString());
    TDataModul_Notar dm;
    dm.SetYear(kYear);
    TDataSet *deeds = dm.DeedsDataSet();
    deeds->Append();
    EXPECT_EQ(deeds->FieldByName(QStringLiteral("URKUNDENNUMMER"))->AsString(), QStringLiteral("8"));
    AddDeed(QStringLiteral("8")); // the other workstation
    deeds->Post();
    EXPECT_EQ(deeds->FieldByName(QStringLiteral("URKUNDENNUMMER"))->AsString(), QStringLiteral("9"));
    EXPECT_EQ(Count(QStringLiteral("select count(*) from URKUNDE where URKUNDENNUMMER = '9'")), 1);
    // An entry for a change of representation keeps its empty number.
    dm.InsertRepresentationChange();
    EXPECT_EQ(Count(QStringLiteral("select count(*) from URKUNDE where URKUNDENNUMMER = ''")), 1);

    // The deed the numbering counted on is deleted meanwhile: the walk goes back further.
    const int last = AddDeed(QStringLiteral("20"));
    deeds->Append();
    EXPECT_EQ(deeds->FieldByName(QStringLiteral("URKUNDENNUMMER"))->AsString(), QStringLiteral("21"));
    Db.Execute(QStringLiteral("delete from URKUNDE where IDM_URKUNDE = ?"), {last});
    deeds->Post();
    EXPECT_EQ(deeds->FieldByName(QStringLiteral("URKUNDENNUMMER"))->AsString(), QStringLiteral("10"));
    EXPECT_TRUE(boxes.Entries.empty());
}

TEST_F(Workstations, ParticipantsOfADeedClosedElsewhereStayAsTheyAre)
{
    TTempProgramFolder folder;
    TMessageBoxRecorder boxes;
    const int person = int(Db.GeneratorValue(QStringLiteral("GEN_PERSON")));
    Db.Execute(QStringLiteral("insert into PERSON (IDM_PERSON, NAME, FIRSTNAME, CITY) values (?, 'Muster', "
                              "'Anna', 'Köln')"),
               {person});
    const int deed = AddDeed(QStringLiteral("1"));
    AddParticipant(deed, person, QStringLiteral("Anna Muster,Köln"));
    UseServerDatabase(ConnectionString());
    TDataModul_Notar dm;
    dm.SetYear(kYear);
    ASSERT_TRUE(dm.IsDeedOpen());

    // The other workstation closes the deed this one still shows open.
    Db.Execute(QStringLiteral("update URKUNDE set READONLY = 1 where IDM_URKUNDE = ?"), {deed});
    const auto participants = [&] {
        return Count(QStringLiteral("select count(*) from URKUNDEBETEIDIGTE where URKUNDE_ID = ?"), {deed});
    };

    dm.AddPersonToDeed(QStringLiteral("Anna Muster,Köln"), person);
    ASSERT_EQ(boxes.Entries.size(), 1u);
    EXPECT_EQ(boxes.Entries[0].Text, QStringLiteral("Urkunde ist bereits abgelossen."));
    EXPECT_EQ(participants(), 1);
    EXPECT_EQ(dm.ZTableUrkundeBeteiligte.State(), TDataSetState::Browse);
    // This workstation now shows the deed closed.
    EXPECT_FALSE(dm.IsDeedOpen());

    // "Person entfernen" with the deed still shown open.
    Db.Execute(QStringLiteral("update URKUNDE set READONLY = 0 where IDM_URKUNDE = ?"), {deed});
    dm.DeedsDataSet()->Refresh();
    ASSERT_TRUE(dm.IsDeedOpen());
    Db.Execute(QStringLiteral("update URKUNDE set READONLY = 1 where IDM_URKUNDE = ?"), {deed});
    boxes.Entries.clear();
    dm.DeleteCurrentParticipant();
    ASSERT_EQ(boxes.Entries.size(), 1u);
    EXPECT_EQ(boxes.Entries[0].Text, QStringLiteral("Urkunde ist bereits abgelossen."));
    EXPECT_EQ(participants(), 1);

    // A deed made from it as template takes the participants the database holds now, also one
    // entered elsewhere after this workstation read them.
    AddParticipant(deed, person, QStringLiteral("Anna Muster,Köln vertr. durch: Schmidt,Karl,Bonn"));
    const TDeedTemplate t = dm.ReadDeedTemplate();
    EXPECT_EQ(t.Participants.size(), 2);
}

// Another workstation holds the deed (its change not yet committed) while this one enters a person
// into it and closes it, each through the window's command guard: every save waits out the lock and
// is refused with one message, German first (what was not stored, and that another workstation is
// changing the deeds), the server's own text after it. Nothing is lost: once the deed is free, the
// close is saved.
TEST_F(Workstations, ASaveRefusedByAnotherWorkstationsLockGivesOneMessageGermanFirst)
{
    TTempProgramFolder folder;
    TMessageBoxRecorder boxes;
    const int person = int(Db.GeneratorValue(QStringLiteral("GEN_PERSON")));
    Db.Execute(QStringLiteral("insert into PERSON (IDM_PERSON, NAME, FIRSTNAME, CITY) values (?, 'Muster', "
                              "'Anna', 'Köln')"),
               {person});
    const int deed = AddDeed(QStringLiteral("1"));
    UseServerDatabase(ConnectionString());
    TDataModul_Notar dm;
    dm.SetYear(kYear);
    ASSERT_TRUE(dm.IsDeedOpen());

    Db.StartTransaction();
    Db.Execute(QStringLiteral("update URKUNDE set BEMERKUNG = 'anderer Arbeitsplatz' where IDM_URKUNDE = ?"),
               {deed});
    const struct {
        const char *Command;
        std::function<void()> Run;
        QString Lead;
    } refused[] = {
        {"Person hinzufügen", [&] { dm.AddPersonToDeed(QStringLiteral("Anna Muster,Köln"), person); },
         kMsgParticipantsPostError},
        {"Abschliessen", [&] { dm.CloseDeed(); }, kMsgDeedPostError},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.Command);
        boxes.Entries.clear();
        QElapsedTimer waited;
        waited.start();
        Guarded(r.Run);
        // One wait of 10 seconds for the row, not one for each try again.
        EXPECT_LT(waited.elapsed(), 35000);
        QStringList shown;
        for (const auto &box : boxes.Entries)
            shown << box.Title + QStringLiteral(": ") + box.Text;
        ASSERT_EQ(boxes.Entries.size(), 1u) << shown.join(QStringLiteral("\n---\n")).toStdString();
        const QString text = boxes.Entries[0].Text;
        EXPECT_EQ(boxes.Entries[0].Title, QStringLiteral("Fehler"));
        EXPECT_TRUE(text.startsWith(r.Lead + kMsgBusyElsewhere)) << text.toStdString();
        // The server's own words after the German ones: the wait for the row ran out.
        const QString server = text.mid((r.Lead + kMsgBusyElsewhere).size());
        EXPECT_TRUE(server.startsWith(QStringLiteral("lock time-out on wait transaction")) ||
                    server.startsWith(QStringLiteral("deadlock\nupdate conflicts with concurrent update")))
            << text.toStdString();
    }
    EXPECT_EQ(Count(QStringLiteral("select count(*) from URKUNDEBETEIDIGTE where URKUNDE_ID = ?"), {deed}),
              0);
    EXPECT_EQ(dm.ZTableUrkundeBeteiligte.State(), TDataSetState::Browse);
    EXPECT_EQ(dm.DeedsDataSet()->State(), TDataSetState::Edit) << "the close waits to be saved";

    Db.Rollback();
    boxes.Entries.clear();
    EXPECT_TRUE(Guarded([&] { dm.DeedsDataSet()->Post(); }));
    EXPECT_TRUE(boxes.Entries.empty());
    EXPECT_EQ(Count(QStringLiteral("select READONLY from URKUNDE where IDM_URKUNDE = ?"), {deed}), 1);
    EXPECT_EQ(folder.LogTexts().filter(QStringLiteral("messagebox")).size(), 2);
}

TEST_F(Workstations, AfterALostConnectionTheNextSaveConnectsAgainAndKeepsWhatWasTyped)
{
    TTcpProxy server;
    ASSERT_NE(server.Port(), 0);
    TTempProgramFolder folder;
    TMessageBoxRecorder boxes;
    AddDeed(QStringLiteral("1"));
    UseServerDatabase(ConnectionString(QStringLiteral("localhost/%1").arg(server.Port())));
    TDataModul_Notar dm;
    ASSERT_TRUE(dm.ZConnectionFirebird.Connected());
    dm.SetYear(kYear);
    TDataSet *deeds = dm.DeedsDataSet();
    dm.NewDeed();
    deeds->FieldByName(QStringLiteral("GEGENSTAND"))->SetAsString(QStringLiteral("Grundstückskauf Müller"));

    // The server goes away while the deed is being edited: the save is refused with a message
    // that says why, and the deed stays in edit state with what was typed.
    server.Down();
    EXPECT_THROW(deeds->Post(), EAbort);
    ASSERT_EQ(boxes.Entries.size(), 1u);
    EXPECT_TRUE(boxes.Entries[0].Text.startsWith(kMsgDeedPostError));
    EXPECT_TRUE(
        boxes.Entries[0].Text.contains(QStringLiteral("Verbindung zum Datenbankserver ist unterbrochen")));
    EXPECT_EQ(deeds->State(), TDataSetState::Edit);
    EXPECT_EQ(deeds->FieldByName(QStringLiteral("GEGENSTAND"))->AsString(),
              QStringLiteral("Grundstückskauf Müller"));

    // The server is back: the next save connects again by itself and writes the deed.
    server.Up();
    boxes.Entries.clear();
    EXPECT_NO_THROW(deeds->Post());
    EXPECT_TRUE(boxes.Entries.empty());
    EXPECT_EQ(Count(QStringLiteral("select count(*) from URKUNDE where GEGENSTAND = ?"),
                    {QStringLiteral("Grundstückskauf Müller")}),
              1);
    const QStringList log = folder.LogTexts();
    EXPECT_FALSE(log.filter(QStringLiteral("Verbindung zur Datenbank verloren: ")).isEmpty())
        << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Verbindung zur Datenbank wiederhergestellt.")))
        << log.join('\n').toStdString();

    // A restart of the server between two commands is not even noticed: the first command finds
    // the old connection dead before it has done anything, and runs on a new one.
    server.Down();
    server.Up();
    dm.NewDeed();
    EXPECT_TRUE(boxes.Entries.empty());
    EXPECT_EQ(deeds->FieldByName(QStringLiteral("URKUNDENNUMMER"))->AsString(), QStringLiteral("3"));
    EXPECT_EQ(Count(QStringLiteral("select count(*) from URKUNDE where URKUNDENNUMMER = '3'")), 1);
}

TEST_F(Workstations, ANewConnectionWhileTheServerIsGoneKeepsTheDeedBeingEdited)
{
    TTcpProxy server;
    ASSERT_NE(server.Port(), 0);
    TTempProgramFolder folder;
    TMessageBoxRecorder boxes;
    UseServerDatabase(ConnectionString(QStringLiteral("localhost/%1").arg(server.Port())));
    TDataModul_Notar dm;
    dm.SetYear(kYear);
    TDataSet *deeds = dm.DeedsDataSet();
    dm.NewDeed();
    deeds->FieldByName(QStringLiteral("GEGENSTAND"))->SetAsString(QStringLiteral("Schenkung Weber"));

    // "Konfiguration" -> OK while the server is gone: the deed cannot be written, nor the
    // connection made; both are said.
    server.Down();
    dm.ConnectDatabase(ProgramConfig.ConnectionString);
    ASSERT_EQ(boxes.Entries.size(), 2u);
    EXPECT_TRUE(boxes.Entries[0].Text.startsWith(kMsgDeedPostError));
    EXPECT_TRUE(
        boxes.Entries[1].Text.startsWith(QStringLiteral("Verbindung zum DB-Server ist nicht möglich.")));

    // Once the server is back, the next connect brings the deed back into edit with what was typed.
    server.Up();
    boxes.Entries.clear();
    dm.ConnectDatabase(ProgramConfig.ConnectionString);
    EXPECT_TRUE(boxes.Entries.empty());
    ASSERT_EQ(deeds->State(), TDataSetState::Edit);
    EXPECT_EQ(deeds->FieldByName(QStringLiteral("GEGENSTAND"))->AsString(),
              QStringLiteral("Schenkung Weber"));
    deeds->Post();
    EXPECT_EQ(Count(QStringLiteral("select count(*) from URKUNDE where GEGENSTAND = 'Schenkung Weber'")), 1);
}

} // namespace
