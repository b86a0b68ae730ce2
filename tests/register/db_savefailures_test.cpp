// Every way a user's change reaches the database, refused by the real engine (a trigger raising an
// exception with the server's own English text) and run inside the command guard as the windows run
// it: one failure gives one message box, a German sentence first that says what could not be done,
// the server's text after it.
#include "base/u_errors.h"
#include "register/dm_notar.h"
#include "register/u_notarrules.h"
#include "support/dm_fixture.h"

#include <functional>
#include <gtest/gtest.h>
#include <ostream>

namespace
{
// One user action that a trigger refuses, and the German sentence its message must start with.
struct TSaveCase {
    const char *Name;
    // "<table> <event>" of the trigger that refuses the change.
    const char *Refused;
    std::function<void(TDataModul_Notar &)> Command;
    QString Lead;
};

// googletest uses this to print a case by its Name instead of its bytes.
void PrintTo(const TSaveCase &c, std::ostream *out)
{
    *out << c.Name;
}

// SetUp writes Anna (1) and Karl (2), Karl as Anna's representative, open deed 1 with Anna as
// participant, and one subject list row. Every command thus finds something to change or delete.
class SaveFailures : public TDataModuleFixture, public ::testing::WithParamInterface<TSaveCase>
{
  protected:
    void SetUp() override
    {
        // If the base SetUp fails, the inserts are skipped.
        ASSERT_NO_FATAL_FAILURE(TDataModuleFixture::SetUp());
        Sql("insert into PERSON (IDM_PERSON, NAME, FIRSTNAME, CITY) values (1, 'Muster', 'Anna', 'Köln')");
        Sql("insert into PERSON (IDM_PERSON, NAME, FIRSTNAME, CITY) values (2, 'Schmidt', 'Karl', 'Bonn')");
        Sql("insert into PERSON2PERSON (FROMPERSON, TOPERSON) values (1, 2)");
        Sql("insert into URKUNDE (IDM_URKUNDE, URKUNDENNUMMER, AUSSTELLUNGSTAG, ORTAMTSGESCHAEFT, READONLY) "
            "values (1, '1', '2024-03-01', 'Amt', 0)");
        Sql("insert into URKUNDEBETEIDIGTE (URKUNDE_ID, PERSON_ID, PERSONTEXT) values (1, 1, 'Anna "
            "Muster,Köln')");
        Sql("delete from VORFALL");
        Sql("insert into VORFALL (TEXT) values ('Kaufvertrag')");
        // Refresh makes the subject table show the row just written with SQL.
        Dm->ZTableVorfallBezeichnung.Refresh();
        Dm->SetYear(2024);
    }
    void TearDown() override { Dm.reset(); }
};

TEST_P(SaveFailures, OneBoxGermanFirstThenTheServersText)
{
    const TSaveCase &c = GetParam();
    // For example, "URKUNDE before insert" becomes "create trigger T_REFUSED for URKUNDE before
    // insert as begin exception E_REFUSED; end".
    const QStringList refused = QString::fromLatin1(c.Refused).split(' ');
    Sql("create exception E_REFUSED 'refused by the server'");
    Sql(QStringLiteral("create trigger T_REFUSED for %1 %2 %3 as begin exception E_REFUSED; end")
            .arg(refused[0], refused[1], refused[2]));
    // Boxes from SetUp are dropped, so only the command's boxes count.
    Messages.Entries.clear();

    Guarded([&] { c.Command(*Dm); });

    QStringList shown;
    for (const auto &box : Messages.Entries)
        shown << box.Title + ": " + box.Text;
    // On failure every box is printed, so a second box shows what it said.
    ASSERT_EQ(Messages.Entries.size(), 1u) << shown.join("\n---\n").toStdString();
    const QString text = Messages.Entries[0].Text;
    EXPECT_EQ(Messages.Entries[0].Title, "Fehler");
    EXPECT_TRUE(text.startsWith(c.Lead)) << text.toStdString();
    EXPECT_TRUE(text.contains("refused by the server")) << text.toStdString();
    // One box must also leave exactly one messagebox line in the log.
    EXPECT_EQ(Folder.LogTexts().filter("messagebox").size(), 1);
}

// Opens the person table and makes Anna (1) current.
TDataSet &PersonTable(TDataModul_Notar &dm)
{
    dm.ZTablePerson.Open();
    dm.ZTablePerson.Locate("IDM_PERSON", 1);
    return dm.ZTablePerson;
}

// Each command writes the table its trigger refuses. Each Lead ends with "\r", which separates the
// German sentence from the server's text. DeedAsTemplate is refused while writing participants, so
// it expects the participants' message and not the deed's.
const TSaveCase kCases[] = {
    {"NewDeed", "URKUNDE before insert", [](TDataModul_Notar &dm) { dm.NewDeed(); }, kMsgDeedPostError},
    {"CloseDeed", "URKUNDE before update", [](TDataModul_Notar &dm) { dm.CloseDeed(); }, kMsgDeedPostError},
    {"RepresentationChange", "URKUNDE before insert",
     [](TDataModul_Notar &dm) { dm.InsertRepresentationChange(); }, kMsgDeedPostError},
    {"DeedAsTemplate", "URKUNDEBETEIDIGTE before insert",
     [](TDataModul_Notar &dm) { dm.NewDeedFromTemplate(dm.ReadDeedTemplate()); }, kMsgParticipantsPostError},
    {"AddPersonToDeed", "URKUNDEBETEIDIGTE before insert",
     [](TDataModul_Notar &dm) { dm.AddPersonToDeed("Karl Schmidt,Bonn", 2); }, kMsgParticipantsPostError},
    {"RemovePersonFromDeed", "URKUNDEBETEIDIGTE before delete",
     [](TDataModul_Notar &dm) { dm.DeleteCurrentParticipant(); }, kMsgParticipantsDeleteError},
    {"SavePerson", "PERSON before update",
     [](TDataModul_Notar &dm) {
         TDataSet &person = PersonTable(dm);
         person.Edit();
         person.FieldByName("STREET")->SetAsString("Domplatz 1");
         person.Post();
     },
     "Speichern der Person ist nicht möglich.\r"},
    {"AddRepresentative", "PERSON2PERSON before insert",
     [](TDataModul_Notar &dm) {
         dm.ZTableP2P.Open();
         dm.ZTableP2P.Append();
         dm.ZTableP2P.FieldByName("FROMPERSON")->SetAsInteger(2);
         dm.ZTableP2P.FieldByName("TOPERSON")->SetAsInteger(1);
         dm.ZTableP2P.Post();
     },
     "Speichern der Vertretung ist nicht möglich.\r"},
    {"RemoveRepresentative", "PERSON2PERSON before delete",
     [](TDataModul_Notar &dm) {
         dm.ZTableP2P.Open();
         // Deletes the current relation of the opened table.
         dm.ZTableP2P.Delete();
     },
     "Löschen der Vertretung ist nicht möglich.\r"},
    {"SaveSubjectList", "VORFALL before update",
     [](TDataModul_Notar &dm) {
         dm.ZTableVorfallBezeichnung.Edit();
         dm.ZTableVorfallBezeichnung.FieldByName("TEXT")->SetAsString("Kaufvertrag\r\nSchenkung");
         dm.ZTableVorfallBezeichnung.Post();
     },
     "Speichern der Geschäftsvorfälle ist nicht möglich.\r"},
};

// Each instance is named after its case's Name.
INSTANTIATE_TEST_SUITE_P(EverySavePath, SaveFailures, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.Name); });
} // namespace
