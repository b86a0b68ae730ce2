// Deeds of the active year on a real database: numbering, defaults, the year check, closing,
// entries for a change of representation, deeds from a template, the subject list.
#include "platform/clock.h"
#include "platform/exceptions.h"
#include "register/dm_notar.h"
#include "register/u_VelloranConfig.h"
#include "register/u_notarrules.h"
#include "support/db_fixture.h"
#include "support/messagebox_recorder.h"
#include "support/startup_programfolder.h"

#include <memory>

namespace
{
class DeedsDb : public TDbFixture
{
  protected:
    void SetUp() override
    {
        TDbFixture::SetUp();
        UseForTheProgram(DatabasePath);
    }
    void TearDown() override
    {
        Dm.reset();
        TDbFixture::TearDown();
    }

    // Opens the data module on the test's database.
    TDataModul_Notar &Module()
    {
        if (!Dm)
            Dm = std::make_unique<TDataModul_Notar>(nullptr, true);
        return *Dm;
    }

    int AddDeed(const QVariant &number, const QDate &issued, int readOnly = 0,
                const QString &subject = QString())
    {
        const int key = int(Db.GeneratorValue(QStringLiteral("GEN_URKUNDE_IDM")));
        Db.Execute(QStringLiteral("insert into URKUNDE (IDM_URKUNDE, URKUNDENNUMMER, AUSSTELLUNGSTAG, "
                                  "ORTAMTSGESCHAEFT, GEGENSTAND, READONLY) values (?, ?, ?, ?, ?, ?)"),
                   {key, number, QDateTime(issued, QTime(0, 0)), QStringLiteral("Amt"), subject, readOnly});
        return key;
    }

    int AddPerson(const QString &name)
    {
        const int key = int(Db.GeneratorValue(QStringLiteral("GEN_PERSON")));
        Db.Execute(QStringLiteral("insert into PERSON (IDM_PERSON, NAME) values (?, ?)"), {key, name});
        return key;
    }

    void AddParticipant(int deed, int person, const QString &text)
    {
        const int key = int(Db.GeneratorValue(QStringLiteral("GEN_URKUNDEBETEIDIGTE_IDM")));
        Db.Execute(
            QStringLiteral("insert into URKUNDEBETEIDIGTE (IDM_URKUNDEBETEIDIGTE, URKUNDE_ID, PERSON_ID, "
                           "PERSONTEXT) values (?, ?, ?, ?)"),
            {key, deed, person, text});
    }

    qint64 Count(const QString &sql) { return Db.Execute(sql).Rows.value(0).value(0).toLongLong(); }

    QString Current(const QString &field) { return Module().DeedsDataSet()->FieldByName(field)->AsString(); }

    std::unique_ptr<TDataModul_Notar> Dm;
};

const QDate Day2024(2024, 5, 6);
} // namespace

TEST_F(DeedsDb, NumberingContinuesFromTheLastNumberedDeed)
{
    struct TCase {
        QStringList Numbers;
        QString Next;
    };
    const TCase cases[] = {
        {{"1", "2", "3"}, "4"},
        {{"1", "12a"}, "13"},
        {{"0012"}, "13"},
        {{"5", "A7"}, "1"},
        {{"5", "6", "", ""}, "7"},
        {{" 8 "}, "9"},
        {{"12/3"}, "13"},
        {{"9", "3"}, "4"},
        {{"", ""}, "1"},
        {{}, "1"},
        {{"2147483646"}, "2147483647"},
    };
    TClockOverride clock(QDateTime(Day2024, QTime(9, 0)));
    TMessageBoxRecorder boxes;
    int year = 2000;
    for (const TCase &c : cases) {
        // Each case in a year of its own, so the cases do not see each other's deeds.
        ++year;
        SCOPED_TRACE(c.Numbers.join('|').toStdString());
        for (const QString &n : c.Numbers)
            AddDeed(n, QDate(year, 3, 1));
        Module().SetYear(year);
        Module().DeedsDataSet()->Append();
        EXPECT_EQ(Current(QStringLiteral("URKUNDENNUMMER")), c.Next);
        Module().DeedsDataSet()->Cancel();
    }
    EXPECT_TRUE(boxes.Entries.empty());
}

TEST_F(DeedsDb, ANumberAnOlderDeedHoldsIsNotGivenAgain)
{
    TClockOverride clock(QDateTime(Day2024, QTime(9, 0)));
    TTempProgramFolder folder;
    TMessageBoxRecorder boxes;
    const auto skipped = [&folder] {
        return folder.LogTexts().filter(
            QStringLiteral(" schon vergeben; die neue Urkunde erhält die Nummer "));
    };
    // The number of the last deed was edited by hand: "4" stands on an older key than "3".
    for (const char *n : {"1", "2", "4", "3"})
        AddDeed(QString::fromLatin1(n), Day2024);
    Module().SetYear(2024);
    Module().NewDeed();
    EXPECT_EQ(Current(QStringLiteral("URKUNDENNUMMER")), QStringLiteral("5"));
    EXPECT_EQ(Count(QStringLiteral("select count(*) from URKUNDE where URKUNDENNUMMER = '4'")), 1);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from URKUNDE where URKUNDENNUMMER = '5'")), 1);
    EXPECT_EQ(
        skipped(),
        QStringList{QStringLiteral(
            "Urkundennummer 4 ist im Jahr 2024 schon vergeben; die neue Urkunde erhält die Nummer 5.")});

    // From there the numbering goes on as usual, without a word.
    Module().DeedsDataSet()->Post();
    Module().NewDeed();
    EXPECT_EQ(Current(QStringLiteral("URKUNDENNUMMER")), QStringLiteral("6"));
    Module().DeedsDataSet()->Post();
    EXPECT_EQ(skipped().size(), 1);

    // A number set by an administrator after Append numbered the new deed counts when it is stored.
    TDataSet *ds = Module().DeedsDataSet();
    ds->Append();
    EXPECT_EQ(Current(QStringLiteral("URKUNDENNUMMER")), QStringLiteral("7"));
    Db.Execute(QStringLiteral("update URKUNDE set URKUNDENNUMMER = '7a' where URKUNDENNUMMER = '1'"));
    ds->Post();
    EXPECT_EQ(Current(QStringLiteral("URKUNDENNUMMER")), QStringLiteral("8"));
    EXPECT_EQ(Count(QStringLiteral("select count(*) from URKUNDE where URKUNDENNUMMER = '8'")), 1);
    EXPECT_EQ(skipped().value(1), QStringLiteral("Urkundennummer 7 ist im Jahr 2024 schon vergeben; die neue "
                                                 "Urkunde erhält die Nummer 8."));
    EXPECT_TRUE(boxes.Entries.empty());
    Dm.reset(); // before the program folder goes
}

TEST_F(DeedsDb, WhereTheNumberingTableCannotBeMadeTheLogSaysSoAndNewDeedsAreStoredAsBefore)
{
    TClockOverride clock(QDateTime(Day2024, QTime(9, 0)));
    TTempProgramFolder folder;
    TMessageBoxRecorder boxes;
    // Its name is taken by something else in this database.
    Db.Execute(QStringLiteral("create procedure %1 as begin end").arg(kNumberingTable));
    AddDeed(QStringLiteral("1"), Day2024);
    Module().SetYear(2024);
    const QStringList log = folder.LogTexts();
    EXPECT_EQ(log.filter(QStringLiteral("Tabelle %1 kann nicht angelegt werden; neue Urkunden halten beim "
                                        "Speichern die ganze Tabelle URKUNDE: ")
                             .arg(kNumberingTable))
                  .size(),
              1)
        << log.join('\n').toStdString();
    Module().NewDeed();
    EXPECT_EQ(Count(QStringLiteral("select count(*) from URKUNDE where URKUNDENNUMMER = '2'")), 1);
    EXPECT_TRUE(boxes.Entries.empty());
    Dm.reset(); // before the program folder goes
}

TEST_F(DeedsDb, NumberBeyond32BitsIsRefusedNotWrapped)
{
    TClockOverride clock(QDateTime(Day2024, QTime(9, 0)));
    TMessageBoxRecorder boxes;
    AddDeed(QStringLiteral("2147483647"), Day2024);
    Module().SetYear(2024);
    EXPECT_THROW(Module().NewDeed(), EAbort);
    ASSERT_EQ(boxes.Entries.size(), 1u);
    EXPECT_EQ(boxes.Entries[0].Title, QStringLiteral("Fehler"));
    EXPECT_TRUE(boxes.Entries[0].Text.startsWith(kMsgDeedPostError));
    EXPECT_EQ(Count(QStringLiteral("select count(*) from URKUNDE")), 1);

    // A number far beyond 32 bits reads saturated and is refused just the same.
    Module().DeedsDataSet()->Cancel();
    AddDeed(QStringLiteral("99999999999999999999"), Day2024);
    EXPECT_THROW(Module().NewDeed(), EAbort);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from URKUNDE")), 2);

    // An entry for a change of representation carries no number and is still possible.
    Module().DeedsDataSet()->Cancel();
    Module().InsertRepresentationChange();
    EXPECT_EQ(Count(QStringLiteral("select count(*) from URKUNDE")), 3);
}

TEST_F(DeedsDb, NewDeedIsStoredWithItsDefaultsAndLeftInEdit)
{
    TClockOverride clock(QDateTime(Day2024, QTime(15, 30)));
    TMessageBoxRecorder boxes;
    AddDeed(QStringLiteral("7"), QDate(2024, 1, 2));
    Module().SetYear(2024);
    EXPECT_TRUE(Module().IsDeedOpen());
    Module().NewDeed();
    TDataSet *ds = Module().DeedsDataSet();
    EXPECT_EQ(ds->State(), TDataSetState::Edit);
    const auto rows =
        Db.Execute(
              QStringLiteral("select URKUNDENNUMMER, AUSSTELLUNGSTAG, ORTAMTSGESCHAEFT, GEGENSTAND, READONLY "
                             "from URKUNDE where URKUNDENNUMMER = '8'"))
            .Rows;
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][1].toDateTime(), QDateTime(Day2024, QTime(0, 0)));
    EXPECT_EQ(rows[0][2].toString(), QStringLiteral("Geschäftsstelle"));
    EXPECT_EQ(rows[0][3].toString(), QString());
    EXPECT_EQ(rows[0][4].toInt(), 0);
    EXPECT_GT(ds->FieldByName(QStringLiteral("IDM_URKUNDE"))->AsInteger(), 0);

    // In another year the new deed is dated 1 January of that year.
    ds->Post();
    Module().SetYear(2023);
    Module().NewDeed();
    EXPECT_EQ(ds->FieldByName(QStringLiteral("AUSSTELLUNGSTAG"))->AsDateTime(),
              QDateTime(QDate(2023, 1, 1), QTime(0, 0)));
    EXPECT_EQ(Current(QStringLiteral("URKUNDENNUMMER")), QStringLiteral("1"));
    EXPECT_TRUE(boxes.Entries.empty());
}

TEST_F(DeedsDb, DateOutsideTheActiveYearIsRefusedAndKept)
{
    TClockOverride clock(QDateTime(Day2024, QTime(9, 0)));
    TMessageBoxRecorder boxes;
    AddDeed(QStringLiteral("1"), QDate(2024, 12, 31));
    AddDeed(QStringLiteral("1"), QDate(2025, 1, 1));
    Module().SetYear(2024);
    TDataSet *ds = Module().DeedsDataSet();
    EXPECT_EQ(ds->RecordCount(), 1);
    EXPECT_TRUE(Module().ZQueryAdressrolle.SQL().contains(YearClauseOf(2024)));

    for (const QVariant &wrong : {QVariant(QDateTime(QDate(2025, 1, 1), QTime(0, 0))), QVariant()}) {
        boxes.Entries.clear();
        Module().EditDeed();
        ds->FieldByName(QStringLiteral("AUSSTELLUNGSTAG"))->SetValue(wrong);
        EXPECT_THROW(ds->Post(), EAbort);
        ASSERT_EQ(boxes.Entries.size(), 1u);
        EXPECT_EQ(boxes.Entries[0].Text, kMsgYearMismatch);
        EXPECT_EQ(ds->State(), TDataSetState::Edit);
        EXPECT_EQ(Count(QStringLiteral("select count(*) from URKUNDE where AUSSTELLUNGSTAG = '2024-12-31'")),
                  1);
        ds->Cancel();
    }
    Module().EditDeed();
    ds->FieldByName(QStringLiteral("AUSSTELLUNGSTAG"))
        ->SetAsDateTime(QDateTime(QDate(2024, 6, 1), QTime(0, 0)));
    ds->Post();
    EXPECT_EQ(Count(QStringLiteral("select count(*) from URKUNDE where AUSSTELLUNGSTAG = '2024-06-01'")), 1);
}

TEST_F(DeedsDb, ClosingAndTheOpenFlag)
{
    TClockOverride clock(QDateTime(Day2024, QTime(9, 0)));
    TMessageBoxRecorder boxes;
    // A year without deeds counts as open, and closing there stores nothing.
    Module().SetYear(2024);
    EXPECT_TRUE(Module().IsDeedOpen());
    Module().CloseDeed();
    EXPECT_EQ(Count(QStringLiteral("select count(*) from URKUNDE")), 0);
    // Edit there starts a new deed with its number and defaults.
    Module().EditDeed();
    EXPECT_EQ(Module().DeedsDataSet()->State(), TDataSetState::Insert);
    EXPECT_EQ(Current(QStringLiteral("URKUNDENNUMMER")), QStringLiteral("1"));
    EXPECT_EQ(Current(QStringLiteral("ORTAMTSGESCHAEFT")), QStringLiteral("Geschäftsstelle"));
    Module().DeedsDataSet()->Cancel();

    const int key = AddDeed(QStringLiteral("1"), Day2024);
    Db.Execute(QStringLiteral("update URKUNDE set READONLY = null where IDM_URKUNDE = ?"), {key});
    Module().SetYear(2024);
    EXPECT_TRUE(Module().IsDeedOpen());
    Module().CloseDeed();
    EXPECT_FALSE(Module().IsDeedOpen());
    EXPECT_EQ(Count(QStringLiteral("select READONLY from URKUNDE")), 1);
    // Edit does nothing on a closed deed.
    Module().EditDeed();
    EXPECT_EQ(Module().DeedsDataSet()->State(), TDataSetState::Browse);
}

TEST_F(DeedsDb, RepresentationChangeIsSkippedByTheNumbering)
{
    TClockOverride clock(QDateTime(Day2024, QTime(9, 0)));
    TMessageBoxRecorder boxes;
    AddDeed(QStringLiteral("4"), Day2024);
    Module().SetYear(2024);
    Module().InsertRepresentationChange();
    Module().InsertRepresentationChange();
    EXPECT_EQ(Current(QStringLiteral("URKUNDENNUMMER")), QString());
    EXPECT_EQ(Current(QStringLiteral("GEGENSTAND")), QStringLiteral("Vertreterwechsel"));
    EXPECT_EQ(Module().DeedsDataSet()->State(), TDataSetState::Browse);
    Module().NewDeed();
    EXPECT_EQ(Current(QStringLiteral("URKUNDENNUMMER")), QStringLiteral("5"));
}

TEST_F(DeedsDb, TemplateCopiesTextsAndEveryParticipant)
{
    TClockOverride clock(QDateTime(Day2024, QTime(9, 0)));
    TMessageBoxRecorder boxes;
    const int deed = AddDeed(QStringLiteral("1"), QDate(2024, 2, 1), 1, QStringLiteral("Hauptversammlung"));
    Db.Execute(QStringLiteral("update URKUNDE set BEMERKUNG = 'mit Anlage' where IDM_URKUNDE = ?"), {deed});
    const int person = AddPerson(QStringLiteral("Muster"));
    // More participants than a fixed list of 1025 would hold.
    Db.StartTransaction();
    for (int i = 0; i < 1030; ++i)
        AddParticipant(deed, person, QStringLiteral("Teilnehmer %1").arg(i));
    Db.Commit();
    Module().SetYear(2024);
    const TDeedTemplate t = Module().ReadDeedTemplate();
    Module().NewDeedFromTemplate(t);
    const auto rows =
        Db.Execute(QStringLiteral("select IDM_URKUNDE, GEGENSTAND, ORTAMTSGESCHAEFT, BEMERKUNG, READONLY, "
                                  "AUSSTELLUNGSTAG from URKUNDE where URKUNDENNUMMER = '2'"))
            .Rows;
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][1].toString(), QStringLiteral("Hauptversammlung"));
    EXPECT_EQ(rows[0][2].toString(), QStringLiteral("Amt"));
    EXPECT_EQ(rows[0][3].toString(), QStringLiteral("mit Anlage"));
    EXPECT_EQ(rows[0][4].toInt(), 0);
    EXPECT_EQ(rows[0][5].toDateTime().date(), Day2024);
    const int copy = rows[0][0].toInt();
    EXPECT_EQ(Count(QStringLiteral("select count(*) from URKUNDEBETEIDIGTE where URKUNDE_ID = %1").arg(copy)),
              1030);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from URKUNDEBETEIDIGTE where URKUNDE_ID = %1 and "
                                   "PERSONTEXT = 'Teilnehmer 1029'")
                        .arg(copy)),
              1);
    EXPECT_EQ(Module().DeedsDataSet()->State(), TDataSetState::Browse);
}

// Another workstation holding the deeds table, as a printout does while it waits for the printer
// with its closings not yet committed: a new deed waits for the lock, then says in German why it
// was not stored, and is saved once the table is free again.
TEST_F(DeedsDb, WhileAPrintoutHoldsTheDeedsItClosesNewDeedsAreStoredAndAnEditOfOneOfThemSaysSo)
{
    TClockOverride clock(QDateTime(Day2024, QTime(9, 0)));
    const int held = AddDeed(QStringLiteral("1"), Day2024);
    Module().SetYear(2024);
    // A printout on another workstation has closed the year's deeds and keeps that uncommitted
    // until the print system has its document.
    Db.StartTransaction();
    Db.Execute(QStringLiteral("update URKUNDE set READONLY = 1 where IDM_URKUNDE = ?"), {held});
    TMessageBoxRecorder boxes;
    TDataSet &deeds = *Module().DeedsDataSet();

    // Every road to a new deed stores it at once: "&Neu", "Vertretung einfügen", a deed from a
    // template, and Edit in a year without deeds.
    Module().NewDeed();
    deeds.Post();
    Module().InsertRepresentationChange();
    Module().NewDeedFromTemplate(Module().ReadDeedTemplate());
    Module().SetYear(2023);
    Module().EditDeed();
    deeds.Post();
    EXPECT_TRUE(boxes.Entries.empty())
        << (boxes.Entries.empty() ? std::string() : boxes.Entries[0].Text.toStdString());
    const auto stored = [this](const QString &sql) {
        QStringList rows;
        for (const auto &row : Module().ZConnectionFirebird.Execute(sql).Rows)
            rows << row[0].toString() + QLatin1Char('/') + row[1].toString();
        return rows;
    };
    const QString made =
        QStringLiteral("select URKUNDENNUMMER, READONLY from URKUNDE where IDM_URKUNDE <> %1 "
                       "order by IDM_URKUNDE")
            .arg(held);
    EXPECT_EQ(stored(made), QStringList({"2/0", "/0", "3/0", "1/0"}));

    // An edit of a deed the printout holds waits for it and is refused with the reason.
    Module().SetYear(2024);
    deeds.First();
    Module().EditDeed();
    deeds.FieldByName(QStringLiteral("BEMERKUNG"))->SetAsString(QStringLiteral("nachgetragen"));
    // Told once; the command then ends quietly.
    EXPECT_THROW(deeds.Post(), EAbort);
    ASSERT_EQ(boxes.Entries.size(), 1u);
    EXPECT_TRUE(boxes.Entries[0].Text.startsWith(kMsgDeedPostError + kMsgBusyElsewhere))
        << boxes.Entries[0].Text.toStdString();
    EXPECT_EQ(deeds.State(), TDataSetState::Edit);
    deeds.Cancel();

    // The printout's closing stands once it commits; the deeds made meanwhile stay open.
    Db.Commit();
    EXPECT_EQ(
        stored(
            QStringLiteral("select URKUNDENNUMMER, READONLY from URKUNDE where IDM_URKUNDE = %1").arg(held)),
        QStringList{"1/1"});
    EXPECT_EQ(stored(made), QStringList({"2/0", "/0", "3/0", "1/0"}));
}

TEST_F(DeedsDb, ReconnectKeepsTheActiveYear)
{
    TClockOverride clock(QDateTime(Day2024, QTime(9, 0)));
    TMessageBoxRecorder boxes;
    AddDeed(QStringLiteral("1"), QDate(2023, 5, 1));
    AddDeed(QStringLiteral("1"), Day2024);
    Module().SetYear(2024);
    EXPECT_EQ(Module().DeedsDataSet()->RecordCount(), 1);
    Module().ConnectDatabase(DatabasePath);
    EXPECT_EQ(Module().DeedsDataSet()->RecordCount(), 1);
    EXPECT_EQ(Module().DeedsDataSet()->FieldByName(QStringLiteral("AUSSTELLUNGSTAG"))->AsDateTime().date(),
              Day2024);
    EXPECT_TRUE(boxes.Entries.empty());
}

TEST_F(DeedsDb, SubjectListAndPlaces)
{
    TMessageBoxRecorder boxes;
    QStringList items;
    // An empty subject table gets the default list, the caller keeps its items.
    EXPECT_FALSE(Module().LoadSubjectTable(items));
    EXPECT_TRUE(items.isEmpty());
    const auto stored = Db.Execute(QStringLiteral("select TEXT from VORFALL")).Rows;
    ASSERT_EQ(stored.size(), 1);
    // A binary blob: the bytes as the program wrote them, one per character.
    EXPECT_EQ(QString::fromLatin1(stored[0][0].toByteArray()), DefaultSubjectText());

    Db.Execute(QStringLiteral("update VORFALL set TEXT = ?"),
               {QStringLiteral("Kauf\n\n  \r\nErbe \rSchenkung")});
    Module().ZTableVorfallBezeichnung.Refresh();
    EXPECT_TRUE(Module().LoadSubjectTable(items));
    EXPECT_EQ(items,
              (QStringList{QStringLiteral("Kauf"), QStringLiteral("Erbe "), QStringLiteral("Schenkung")}));

    AddDeed(QStringLiteral("1"), Day2024);
    AddDeed(QStringLiteral("2"), QDate(2020, 1, 1));
    Db.Execute(QStringLiteral("update URKUNDE set ORTAMTSGESCHAEFT = null where URKUNDENNUMMER = '2'"));
    QStringList places = Module().ReadPlaces();
    places.sort();
    EXPECT_EQ(places, (QStringList{QString(), QStringLiteral("Amt")}));
    EXPECT_FALSE(Module().ZQueryOrte.Active());
}
