// Entering persons into a deed on a real database: the register text with its representatives,
// the questions asked, and rows that must never stay half-made.
#include "platform/clock.h"
#include "register/dm_notar.h"
#include "register/u_VelloranConfig.h"
#include "register/u_notarrules.h"
#include "support/db_fixture.h"
#include "support/messagebox_recorder.h"

#include <map>
#include <memory>

namespace
{
// Fixture on a real database. SetUp stores seven persons and keeps their generated keys in Persons
// under short names. Represent and AddDeed write relations and a deed directly with SQL. Module
// creates the data module only on its first call, so rows a test writes before that call already
// exist when the module is built.
class ParticipantsDb : public TDbFixture
{
  protected:
    void SetUp() override
    {
        TDbFixture::SetUp();
        UseForTheProgram(DatabasePath);
        // The persons cover the register text's cases in WorkedExamples. Maria has a maiden name,
        // which gives "geb. Lange". Bau and Kasse have no first name. Paul's maiden name is only
        // spaces, and he has no town, so his text is just "Paul Weber".
        Persons["Anna"] =
            AddPerson(QStringLiteral("Muster"), QStringLiteral("Anna"), QString(), QStringLiteral("Köln"));
        Persons["Maria"] = AddPerson(QStringLiteral("Kaiser"), QStringLiteral("Maria"),
                                     QStringLiteral("Lange"), QStringLiteral("Bonn"));
        Persons["Bau"] =
            AddPerson(QStringLiteral("Muster Bau GmbH"), QString(), QString(), QStringLiteral("Köln"));
        Persons["Paul"] =
            AddPerson(QStringLiteral("Weber"), QStringLiteral("Paul"), QStringLiteral("   "), QString());
        Persons["Karl"] =
            AddPerson(QStringLiteral("Schmidt"), QStringLiteral("Karl"), QString(), QStringLiteral("Bonn"));
        Persons["Eva"] =
            AddPerson(QStringLiteral("Meyer"), QStringLiteral("Eva"), QString(), QStringLiteral("Köln"));
        Persons["Kasse"] = AddPerson(QStringLiteral("Kreissparkasse"), QString(), QString(), QString());
    }
    void TearDown() override
    {
        // Dm is reset first, so the data module is gone before TDbFixture::TearDown runs.
        Dm.reset();
        TDbFixture::TearDown();
    }

    int AddPerson(const QString &name, const QString &firstName, const QString &maiden, const QString &town)
    {
        // The key is drawn from GEN_PERSON before the insert, so it can be returned and kept in
        // Persons.
        const int key = int(Db.GeneratorValue(QStringLiteral("GEN_PERSON")));
        Db.Execute(QStringLiteral("insert into PERSON (IDM_PERSON, NAME, FIRSTNAME, MAIDENNAME, CITY) "
                                  "values (?, ?, ?, ?, ?)"),
                   {key, name, firstName, maiden, town});
        return key;
    }

    // FROMPERSON is the represented person and TOPERSON the representative. The relation's own key
    // is left to the database, so relations keep the order of the calls.
    void Represent(const std::string &person, const std::string &by)
    {
        Db.Execute(QStringLiteral("insert into PERSON2PERSON (FROMPERSON, TOPERSON) values (?, ?)"),
                   {Persons[person], Persons[by]});
    }

    // With readOnly 1 the deed counts as closed, as ClosedDeedOrNoDeedStoresNothing shows. The
    // issue date lies in 2024, the year Module sets.
    void AddDeed(int readOnly = 0)
    {
        const int key = int(Db.GeneratorValue(QStringLiteral("GEN_URKUNDE_IDM")));
        Db.Execute(
            QStringLiteral("insert into URKUNDE (IDM_URKUNDE, URKUNDENNUMMER, AUSSTELLUNGSTAG, READONLY) "
                           "values (?, '1', ?, ?)"),
            {key, QDateTime(QDate(2024, 3, 1), QTime(0, 0)), readOnly});
    }

    TDataModul_Notar &Module()
    {
        if (!Dm) {
            Dm = std::make_unique<TDataModul_Notar>(nullptr, true);
            Dm->SetYear(2024);
            // The picker: ticks the items at the given positions, or cancels (nullopt).
            Dm->SelectRepresentatives = [this](TDataSet &query, QString &list) {
                // Cleared on every call, so PickerItems holds only the last picker's items, which
                // the end of WorkedExamples checks.
                PickerItems.clear();
                query.First();
                while (!query.Eof()) {
                    PickerItems << RepresentativePickerItem(
                        query.FieldByName(QStringLiteral("Name"))->AsString(),
                        query.FieldByName(QStringLiteral("FirstName"))->AsString(),
                        query.FieldByName(QStringLiteral("City"))->AsString());
                    query.Next();
                }
                QStringList ticked;
                // QList::value returns an empty string for a position past the end instead of
                // failing.
                for (int i : Ticks)
                    ticked << PickerItems.value(i);
                list = TickedRepresentativesText(ticked);
            };
        }
        return *Dm;
    }

    // Enters the person through the person table, as the person window does.
    void Enter(const std::string &person)
    {
        TTable &persons = Module().ZTablePerson;
        if (!persons.Active())
            persons.Open();
        // An ASSERT in a helper returns only from Enter, and the test goes on after it.
        ASSERT_TRUE(persons.Locate(QStringLiteral("IDM_PERSON"), Persons[person]));
        Module().AddCurrentPersonToDeed(persons);
    }

    QStringList StoredTexts()
    {
        QStringList texts;
        // Ordered by the participant key, so the texts come in the order they were entered.
        for (const auto &row : Db.Execute(QStringLiteral("select PERSONTEXT from URKUNDEBETEIDIGTE order by "
                                                         "IDM_URKUNDEBETEIDIGTE"))
                                   .Rows)
            texts << row[0].toString();
        return texts;
    }

    std::map<std::string, int> Persons;
    std::unique_ptr<TDataModul_Notar> Dm;
    // Positions the picker ticks, set by each test before Enter.
    QList<int> Ticks;
    QStringList PickerItems;
};
} // namespace

// All cases share one deed. Each case clears relations and participants first, so exactly one
// participant row is checked per case.
TEST_F(ParticipantsDb, WorkedExamples)
{
    struct TCase {
        std::string Person;
        std::vector<std::string> Representatives;
        // As the cases show, answer 1 keeps the single representative and answer 2 leaves him out
        // of the text.
        int Answer;       // answer to the one-representative question
        QList<int> Ticks; // ticked picker items
        const char *Expected;
    };
    // One representative asks the question and shows no picker; two or more open the picker and
    // ask nothing. For example, Anna with Karl and Eva and only position 1 ticked gives "vertr.
    // durch: Meyer,Eva,Köln". A person without a town still gets a comma before "vertr. durch", as
    // in Paul's case.
    const TCase cases[] = {
        {"Anna", {}, 1, {}, "Anna Muster,Köln"},
        {"Maria", {}, 1, {}, "Maria Kaiser geb. Lange,Bonn"},
        {"Bau", {}, 1, {}, "Muster Bau GmbH,Köln"},
        {"Paul", {}, 1, {}, "Paul Weber"},
        {"Anna", {"Karl"}, 1, {}, "Anna Muster,Köln vertr. durch: Schmidt,Karl,Bonn"},
        {"Anna", {"Karl"}, 2, {}, "Anna Muster,Köln"},
        {"Anna", {"Kasse"}, 1, {}, "Anna Muster,Köln vertr. durch: Kreissparkasse"},
        {"Paul", {"Karl"}, 1, {}, "Paul Weber, vertr. durch: Schmidt,Karl,Bonn"},
        {"Anna",
         {"Karl", "Eva"},
         1,
         {0, 1},
         "Anna Muster,Köln vertr. durch: Schmidt,Karl,Bonn;Meyer,Eva,Köln"},
        {"Anna", {"Karl", "Eva"}, 1, {1}, "Anna Muster,Köln vertr. durch: Meyer,Eva,Köln"},
        {"Anna", {"Karl", "Eva"}, 1, {}, "Anna Muster,Köln"},
        {"Anna",
         {"Kasse", "Karl"},
         1,
         {0, 1},
         "Anna Muster,Köln vertr. durch: Kreissparkasse;Schmidt,Karl,Bonn"},
    };
    AddDeed();
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Expected);
        Db.Execute(QStringLiteral("delete from PERSON2PERSON"));
        Db.Execute(QStringLiteral("delete from URKUNDEBETEIDIGTE"));
        for (const std::string &rep : c.Representatives)
            Represent(c.Person, rep);
        // The person represents someone else: that relation does not count.
        Represent("Eva", c.Person);
        Ticks = c.Ticks;
        // The recorder answers the first box with c.Answer and records every box shown.
        TMessageBoxRecorder boxes({c.Answer});
        Enter(c.Person);
        EXPECT_EQ(StoredTexts(), QStringList{QString::fromUtf8(c.Expected)});
        // Only a person with exactly one representative is asked, in one OK/Cancel box.
        if (c.Representatives.size() == 1) {
            ASSERT_EQ(boxes.Entries.size(), 1u);
            EXPECT_EQ(boxes.Entries[0].Kind, TMessageBoxKind::OkCancel);
            EXPECT_EQ(boxes.Entries[0].Title, QStringLiteral("Vertreter übernehmen?"));
        } else {
            EXPECT_TRUE(boxes.Entries.empty());
        }
        // After each entry the participants table is back in Browse and holds just this case's
        // row.
        EXPECT_EQ(Module().ZTableUrkundeBeteiligte.State(), TDataSetState::Browse);
        EXPECT_EQ(Module().ZTableUrkundeBeteiligte.RecordCount(), 1);
    }
    // These are the items of the last case. Kasse comes before Karl because its relation was
    // entered first.
    EXPECT_EQ(PickerItems,
              (QStringList{QStringLiteral("Kreissparkasse"), QStringLiteral("Schmidt,Karl,Bonn")}));
}

// Relations stored in another order than their keys: the picker, the register text and the person
// window's two lists follow the keys, the order in which the relations were entered.
TEST_F(ParticipantsDb, RepresentativesComeInTheOrderOfTheirRelations)
{
    // The keys are given out of order. Sorted by key, Anna's representatives are Karl (100), Kasse
    // (150) and Eva (200). Karl represents Maria (50) before Anna (100).
    const struct {
        int Key;
        const char *From, *To;
    } relations[] = {
        {200, "Anna", "Eva"}, {100, "Anna", "Karl"}, {150, "Anna", "Kasse"}, {50, "Maria", "Karl"}};
    for (const auto &r : relations)
        Db.Execute(
            QStringLiteral(
                "insert into PERSON2PERSON (IDM_PERSON2PERSON, FROMPERSON, TOPERSON) values (?, ?, ?)"),
            {r.Key, Persons[r.From], Persons[r.To]});
    AddDeed();
    // All three items are ticked.
    Ticks = {0, 1, 2};
    // No answers are given: with three representatives no question is asked.
    TMessageBoxRecorder boxes;
    Enter("Anna");
    EXPECT_EQ(PickerItems, (QStringList{QStringLiteral("Schmidt,Karl,Bonn"), QStringLiteral("Kreissparkasse"),
                                        QStringLiteral("Meyer,Eva,Köln")}));
    EXPECT_EQ(StoredTexts(),
              QStringList{QStringLiteral(
                  "Anna Muster,Köln vertr. durch: Schmidt,Karl,Bonn;Kreissparkasse;Meyer,Eva,Köln")});

    // Walks a list from its first row to Eof and collects the NAME column.
    auto names = [](TDataSet &list) {
        QStringList all;
        for (list.First(); !list.Eof(); list.Next())
            all << list.FieldByName(QStringLiteral("NAME"))->AsString();
        return all;
    };
    TTable &persons = Module().ZTablePerson;
    // Both lists are read after each Locate. As the expectations show, they give the located
    // person's relations: VertretenDurch the representatives, Vertritt the persons represented.
    Module().VertretenDurch.Open();
    Module().Vertritt.Open();
    ASSERT_TRUE(persons.Locate(QStringLiteral("IDM_PERSON"), Persons["Anna"]));
    EXPECT_EQ(
        names(Module().VertretenDurch),
        (QStringList{QStringLiteral("Schmidt"), QStringLiteral("Kreissparkasse"), QStringLiteral("Meyer")}));
    ASSERT_TRUE(persons.Locate(QStringLiteral("IDM_PERSON"), Persons["Karl"]));
    EXPECT_EQ(names(Module().Vertritt), (QStringList{QStringLiteral("Kaiser"), QStringLiteral("Muster")}));
}

// The module is created here, before any deed exists, so the first call finds no deed.
TEST_F(ParticipantsDb, ClosedDeedOrNoDeedStoresNothing)
{
    {
        TMessageBoxRecorder boxes;
        Module().AddPersonToDeed(QStringLiteral("Anna Muster,Köln"), Persons["Anna"]);
        ASSERT_EQ(boxes.Entries.size(), 1u);
        EXPECT_EQ(boxes.Entries[0].Text, QStringLiteral("Keine Urkunde vorhanden."));
    }
    AddDeed(1);
    // SetYear is called again after the closed deed was written; the module was built before that
    // deed existed.
    Module().SetYear(2024);
    {
        TMessageBoxRecorder boxes;
        Module().AddPersonToDeed(QStringLiteral("Anna Muster,Köln"), Persons["Anna"]);
        ASSERT_EQ(boxes.Entries.size(), 1u);
        EXPECT_EQ(boxes.Entries[0].Text, QStringLiteral("Urkunde ist bereits abgelossen."));
        // The person window's button on a closed deed: nothing, not even a message.
        boxes.Entries.clear();
        Enter("Anna");
        EXPECT_TRUE(boxes.Entries.empty());
    }
    EXPECT_TRUE(StoredTexts().isEmpty());
}

// The person window's button with no saved person (a new one still being typed, or no person at
// all): a message, and no participant "person 0" refused by the database.
TEST_F(ParticipantsDb, NoSavedPersonIsEnteredAsNobody)
{
    // First case: a person still being appended has no saved key. Second case: an empty person
    // table has no current person.
    AddDeed();
    Module().SetYear(2024);
    TTable &persons = Module().ZTablePerson;
    persons.Open();
    persons.Append();
    persons.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Neu"));
    {
        TMessageBoxRecorder boxes;
        Module().AddCurrentPersonToDeed(persons);
        ASSERT_EQ(boxes.Entries.size(), 1u);
        EXPECT_EQ(boxes.Entries[0].Text, QStringLiteral("Es ist keine gespeicherte Person ausgewählt."));
    }
    // Cancel ends the append. The table is then closed and reopened, so it reads the now empty
    // PERSON table.
    persons.Cancel();
    Db.Execute(QStringLiteral("delete from PERSON"));
    persons.Close();
    persons.Open();
    ASSERT_EQ(persons.RecordCount(), 0);
    {
        TMessageBoxRecorder boxes;
        Module().AddCurrentPersonToDeed(persons);
        ASSERT_EQ(boxes.Entries.size(), 1u);
        EXPECT_EQ(boxes.Entries[0].Text, QStringLiteral("Es ist keine gespeicherte Person ausgewählt."));
    }
    EXPECT_TRUE(StoredTexts().isEmpty());
    // The failed attempt must leave the person table in Browse and not in an edit.
    EXPECT_EQ(persons.State(), TDataSetState::Browse);
}

TEST_F(ParticipantsDb, RowsThatCannotBeWrittenAreNotLeftBehind)
{
    AddDeed();
    TMessageBoxRecorder boxes;
    // A key the participants' column cannot hold: one message that says so, and not the
    // misleading one about a missing deed.
    Module().AddPersonToDeed(QStringLiteral("Anna Muster,Köln"), 40000);
    ASSERT_EQ(boxes.Entries.size(), 1u);
    EXPECT_TRUE(boxes.Entries[0].Text.startsWith(kMsgParticipantsPostError));
    EXPECT_EQ(Module().ZTableUrkundeBeteiligte.State(), TDataSetState::Browse);

    // A text longer than the column (a person with many representatives): the field and its
    // maximum are named, nothing is cut or stored.
    boxes.Entries.clear();
    // 300 characters against a column of 255.
    Module().AddPersonToDeed(QString(300, QLatin1Char('x')), Persons["Anna"]);
    ASSERT_EQ(boxes.Entries.size(), 1u);
    EXPECT_TRUE(boxes.Entries[0].Text.contains(QStringLiteral("PERSONTEXT")));
    EXPECT_TRUE(boxes.Entries[0].Text.contains(QStringLiteral("höchstens 255 Zeichen")));
    EXPECT_EQ(Module().ZTableUrkundeBeteiligte.State(), TDataSetState::Browse);
    EXPECT_TRUE(StoredTexts().isEmpty());

    // The table works on afterwards.
    boxes.Entries.clear();
    // After both refusals the same table stores a valid row with no message.
    Module().AddPersonToDeed(QStringLiteral("Anna Muster,Köln"), Persons["Anna"]);
    EXPECT_TRUE(boxes.Entries.empty());
    EXPECT_EQ(StoredTexts(), QStringList{QStringLiteral("Anna Muster,Köln")});
}

// The participant just added is the current one, so deleting it leaves no row.
TEST_F(ParticipantsDb, RemovingAParticipant)
{
    AddDeed();
    TMessageBoxRecorder boxes;
    Module().AddPersonToDeed(QStringLiteral("Anna Muster,Köln"), Persons["Anna"]);
    EXPECT_EQ(Module().CurrentParticipantText(), QStringLiteral("Anna Muster,Köln"));
    Module().DeleteCurrentParticipant();
    EXPECT_TRUE(StoredTexts().isEmpty());
}
