// The person window on a real embedded database: showing, creating and copying persons, the
// refused delete, saving, representatives, the address block, and the imports from the
// clipboard and from vCard files.
#include "base/u_errors.h"
#include "platform/db_binder.h"
#include "platform/u_filenameedit.h"
#include "platform/u_syserror.h"
#include "platform/u_widgets.h"
#include "register/F_PersonAuswahl.h"
#include "register/F_PersonData.h"
#include "register/u_VelloranConfig.h"
#include "support/person_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <cerrno>
#include <gmock/gmock.h>
#include <optional>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace
{
// Fixture with two persons: Anna, who has a salutation, an address and a birth date, and Karl. The
// clipboard is replaced by the optional Clipboard member, where no value stands for a clipboard
// without text.
class PersonWindowTest : public TPersonDbTest
{
  protected:
    void SetUp() override
    {
        TPersonDbTest::SetUp();
        Anna = AddPerson({{"SALUT", "Frau"},
                          {"NAME", "Beispiel"},
                          {"FIRSTNAME", "Anna"},
                          {"STREET", "Lindenweg 3"},
                          {"ZIP", "12345"},
                          {"CITY", "Musterstadt"},
                          {"BIRTH", QDateTime(QDate(1970, 5, 17), QTime(0, 0))}});
        Karl = AddPerson({{"NAME", "Schmidt"}, {"FIRSTNAME", "Karl"}, {"CITY", "Bonn"}});
        // The three functions answer whether text is present, return that text (empty when there
        // is none) and store new text.
        SetClipboardAccess({[this] { return Clipboard.has_value(); },
                            [this] { return Clipboard.value_or(""); },
                            [this](const QString &t) { Clipboard = t; }});
    }
    void TearDown() override
    {
        delete Form_Person;
        // The clipboard functions capture this fixture and the file choosers capture test locals,
        // so both are reset before those go out of scope.
        SetClipboardAccess({});
        SetFileChooser(nullptr);
        TPersonDbTest::TearDown();
    }

    // Opens the window only when none exists; ShowPersonForm is expected to return 0. The key -1
    // names no person, and on first opening the first person by name is shown.
    TForm_Person *Window()
    {
        if (!Form_Person) {
            EXPECT_EQ(ShowPersonForm(-1), 0);
        }
        return Form_Person;
    }
    // Reads the current record buffer of ZTablePerson, so a change that is not yet posted is seen
    // here. PersonColumn instead gives the stored value, as the Kassel and Bonn checks show.
    QString Shown(const char *field) { return Dm->ZTablePerson.FieldByName(field)->AsString(); }
    int ShownId() { return int(Dm->ZTablePerson.FieldByName("IDM_PERSON")->AsInteger()); }
    // Same walk as in the search tests; it leaves the list past its last row.
    QStringList Listed(TDataSet &list)
    {
        QStringList names;
        for (list.First(); !list.Eof(); list.Next())
            names << list.FieldByName("NAME")->AsString();
        return names;
    }
    // Picks the person with this name in the person search the command opens.
    void PickInSearch(const QString &name)
    {
        // Registered before the command runs, so it acts on the search dialog that the command
        // opens. These commands must not offer a new person.
        WhenModal([name](TQVZFORM *w) {
            auto *d = qobject_cast<TForm_PersonAuswahl *>(w);
            ASSERT_NE(d, nullptr);
            EXPECT_FALSE(d->ASBNeuAnlegen->isVisible());
            d->EditKreterium->setText(name);
            d->Search();
            d->LMDButtonOKClick();
        });
    }

    int Anna = 0, Karl = 0;
    // No value means the clipboard holds no text; an empty string still counts as text.
    std::optional<QString> Clipboard;
};

TEST_F(PersonWindowTest, ShowsTheFirstPersonByNameReadOnlyAndKeepsAPendingChangeWhenHidden)
{
    TForm_Person *w = Window();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "Person");
    // The window opens on the first tab; the third tab holds the representatives.
    EXPECT_EQ(w->AdvSmoothTabPagerConfig->currentIndex(), 0);
    EXPECT_EQ(w->AdvSmoothTabPagerConfig->tabText(2), "Vertreten durch");
    // Beispiel sorts before Schmidt, so the first person by name is shown.
    EXPECT_EQ(ShownId(), Anna);
    EXPECT_EQ(w->DBEdit1->text(), "Beispiel");
    EXPECT_EQ(w->DBComboBoxAnrede->currentText(), "Frau");
    EXPECT_EQ(w->JvDBDateEdit1->Value(), QDate(1970, 5, 17));
    // Every data control stays read-only until Edit is clicked.
    for (QWidget *c : std::initializer_list<QWidget *>{w->DBComboBoxAnrede, w->DBEdit1, w->DBEdit2,
                                                       w->DBEdit3, w->DBEdit4, w->DBEdit5, w->JvDBDateEdit1})
        EXPECT_TRUE(w->Binder->ReadOnly(c)) << c->objectName().toStdString();

    // Passing a key moves the open window to that person.
    ShowPersonForm(Karl);
    EXPECT_EQ(w->DBEdit1->text(), "Schmidt");
    w->NavigatorEdit->click();
    EXPECT_FALSE(w->Binder->ReadOnly(w->DBEdit1));
    EXPECT_FALSE(w->Binder->ReadOnly(w->JvDBDateEdit1));
    w->DBEdit3->selectAll();
    QTest::keyClicks(w->DBEdit3, "Kassel");
    // Copies the typed text into the field buffer without posting it.
    Dm->ZTablePerson.UpdateRecord();

    // Esc does nothing to this window; "Schließen" hides it, the change still pending.
    QTest::keyClick(w, Qt::Key_Escape);
    EXPECT_TRUE(w->isVisible());
    w->ASBCancel->click();
    EXPECT_FALSE(w->isVisible());
    // The key -1 shows the same window again, still on Karl with his unposted change; the stored
    // city is still Bonn.
    EXPECT_EQ(ShowPersonForm(-1), 0);
    EXPECT_EQ(Form_Person, w);
    EXPECT_EQ(ShownId(), Karl);
    EXPECT_EQ(Dm->ZTablePerson.State(), TDataSetState::Edit);
    EXPECT_EQ(Shown("CITY"), "Kassel");
    EXPECT_EQ(PersonColumn(Karl, "CITY"), "Bonn");

    w->ASButtonOK->click(); // "Speichern"
    // Saving posts the change and makes the controls read-only again.
    EXPECT_EQ(PersonColumn(Karl, "CITY"), "Kassel");
    EXPECT_TRUE(w->Binder->ReadOnly(w->DBEdit1));

    // A person that does not exist leaves the shown one.
    EXPECT_EQ(ShowPersonForm(4711), 0);
    EXPECT_EQ(ShownId(), Karl);

    // A new connection closes the window's datasets; showing it opens them again.
    Dm->ConnectDatabase(ProgramConfig.ConnectionString);
    EXPECT_FALSE(Dm->ZTablePerson.Active());
    // Showing the window opens the person table and both relation lists again.
    EXPECT_EQ(ShowPersonForm(Anna), 0);
    EXPECT_EQ(ShownId(), Anna);
    EXPECT_TRUE(Dm->VertretenDurch.Active());
    EXPECT_TRUE(Dm->Vertritt.Active());
}

TEST_F(PersonWindowTest, NewPersonIsStoredAtOnceAndCopyRepeatsEveryFieldButTheKey)
{
    const int before = CountRows("from PERSON");
    // The key -2 posts an empty new row at once, so the count rises before anything is typed, and
    // then leaves that row in Edit.
    EXPECT_EQ(ShowPersonForm(-2), 0);
    TForm_Person *w = Form_Person;
    EXPECT_EQ(CountRows("from PERSON"), before + 1);
    EXPECT_EQ(Dm->ZTablePerson.State(), TDataSetState::Edit);
    EXPECT_FALSE(w->Binder->ReadOnly(w->DBEdit1));
    const int fresh = ShownId();
    // The new key is larger than the last key added.
    EXPECT_GT(fresh, Karl);
    EXPECT_EQ(PersonColumn(fresh, "NAME"), "");
    w->ASButtonOK->click();

    w->GotoPerson(Anna);
    // The copy gets a new key, is posted at once (Browse, not Edit) and repeats every column
    // checked below.
    w->NeuanlegenmitKopieren1->trigger();
    const int copy = ShownId();
    EXPECT_NE(copy, Anna);
    EXPECT_EQ(Dm->ZTablePerson.State(), TDataSetState::Browse);
    for (const char *column : {"SALUT", "NAME", "FIRSTNAME", "STREET", "ZIP", "CITY", "BIRTH"})
        EXPECT_EQ(PersonColumn(copy, column), PersonColumn(Anna, column)) << column;
    EXPECT_EQ(CountRows("from PERSON"), before + 2);
}

TEST_F(PersonWindowTest, DeleteIsRefusedWhileThePersonHasDeeds)
{
    AddDeedWith(Anna);
    TForm_Person *w = Window();
    // Refresh so that the deed grid sees the deed added after the window opened.
    Dm->TaPerson2Urkunde.Refresh();
    w->GotoPerson(Anna);
    EXPECT_EQ(w->JvDBGridUrkunden->model()->rowCount(), 1);
    EXPECT_EQ(w->JvDBGridUrkunden->model()->headerData(0, Qt::Horizontal).toString(), "Urkunden-Nr.");

    // Answer 1 confirms the next question. The delete then fails, a second message gives the
    // reason, and the row stays and remains shown.
    Messages.Answer({1});
    w->NavigatorDelete->click();
    ASSERT_EQ(Messages.Entries.size(), 2u);
    EXPECT_EQ(Messages.Entries[0].Text, "Datensatz löschen?");
    EXPECT_EQ(Messages.Entries[1].Title, "Fehler");
    EXPECT_EQ(Messages.Entries[1].Text,
              "Diese Person kann nicht gelöscht werden, weil Urkunden oder Vertretungen vorhanden sind.");
    EXPECT_EQ(PersonColumn(Anna, "NAME"), "Beispiel");
    EXPECT_EQ(ShownId(), Anna);

    // Without deeds or relations, and only after OK, the person goes.
    w->GotoPerson(Karl);
    // Answer 2 declines, so nothing is deleted; answer 1 then deletes the row.
    Messages.Answer({2});
    w->NavigatorDelete->click();
    EXPECT_EQ(PersonColumn(Karl, "NAME"), "Schmidt");
    Messages.Answer({1});
    w->NavigatorDelete->click();
    // PersonColumn gives "<no person>" once the row is gone.
    EXPECT_EQ(PersonColumn(Karl, "NAME"), "<no person>");
}

TEST_F(PersonWindowTest, SaveWithoutEditOnlyLogsARefusedSaveIsShown)
{
    TForm_Person *w = Window();
    // Calling NewLog first clears earlier entries, so the next call returns only what this click
    // logs.
    NewLog();
    w->ASButtonOK->click();
    const QStringList log = NewLog();
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].startsWith("Post: ")) << log[0].toStdString();
    EXPECT_TRUE(Messages.Entries.empty());

    // The database refuses a name longer than its column: logged, shown, and still pending.
    w->NavigatorEdit->click();
    // One hundred letters exceed the NAME column, so the database refuses the post.
    Dm->ZTablePerson.FieldByName("NAME")->SetAsString(QString(100, u'X'));
    w->ASButtonOK->click();
    EXPECT_EQ(NewLog().filter(QRegularExpression("^Post: ")).size(), 1);
    ASSERT_EQ(Messages.Entries.size(), 1u);
    EXPECT_EQ(Messages.Entries[0].Title, "Fehler");
    // The message is the German lead, then \r, then the database's own text.
    EXPECT_TRUE(Messages.Entries[0].Text.startsWith("Speichern der Person ist nicht möglich.\r"));
    // The refused change stays pending in Edit, and the stored name is unchanged.
    EXPECT_EQ(Dm->ZTablePerson.State(), TDataSetState::Edit);
    EXPECT_EQ(PersonColumn(Anna, "NAME"), "Beispiel");
}

TEST_F(PersonWindowTest, RepresentativesAddJumpAndRemove)
{
    TForm_Person *w = Window();
    w->GotoPerson(Anna);
    // The handler must be set before the action, which opens the search modally and adds the
    // chosen person as a representative.
    PickInSearch("Schmidt");
    w->ActionVertreterhinzufuegen->trigger();
    // The relation runs FROMPERSON Anna to TOPERSON Karl. Anna's VertretenDurch lists Schmidt, and
    // her Vertritt stays empty.
    EXPECT_EQ(CountRows("from PERSON2PERSON where FROMPERSON = ? and TOPERSON = ?", {Anna, Karl}), 1);
    EXPECT_THAT(Listed(Dm->VertretenDurch), ElementsAre("Schmidt"));
    EXPECT_THAT(Listed(Dm->Vertritt), IsEmpty());
    EXPECT_EQ(w->JvDBGridVertretenDurch->model()->rowCount(), 1);

    // Jumping shows Karl, and the two lists swap roles for him.
    w->ActionZumVertreterspringen->trigger();
    EXPECT_EQ(ShownId(), Karl);
    EXPECT_THAT(Listed(Dm->Vertritt), ElementsAre("Beispiel"));
    EXPECT_THAT(Listed(Dm->VertretenDurch), IsEmpty());

    // Cancel: logged and re-read, nothing deleted.
    w->GotoPerson(Anna);
    Dm->VertretenDurch.First();
    // The relation key is read because the log line appends it straight after the name, with no
    // separator.
    const int relation = int(Dm->VertretenDurch.FieldByName("IDM_PERSON2PERSON")->AsInteger());
    NewLog();
    // With answer 2 the log holds the remove line and the question, and the relation row stays.
    Messages.Answer({2});
    w->ActionVertreterenfernen->trigger();
    EXPECT_THAT(NewLog(),
                ElementsAre("Entferne Vertreter: Schmidt" + QString::number(relation),
                            "messagebox: Vertretung löschen? Möchten Sie \"Schmidt\" als Vertretung "
                            "löschen?"));
    EXPECT_EQ(CountRows("from PERSON2PERSON"), 1);

    Messages.Answer({1});
    w->ActionVertreterenfernen->trigger();
    // Confirming deletes only the PERSON2PERSON row.
    EXPECT_THAT(NewLog(), Contains("Delete"));
    EXPECT_EQ(CountRows("from PERSON2PERSON"), 0);
    EXPECT_THAT(Listed(Dm->VertretenDurch), IsEmpty());
    EXPECT_EQ(PersonColumn(Karl, "NAME"), "Schmidt") << "both persons stay";

    // An empty list still asks, with an empty name, and deletes nothing.
    Messages.Entries.clear();
    Messages.Answer({1});
    w->ActionVertreterenfernen->trigger();
    ASSERT_EQ(Messages.Entries.size(), 1u);
    // The question quotes an empty name.
    EXPECT_EQ(Messages.Entries[0].Text, "Möchten Sie \"\" als Vertretung löschen?");
}

TEST_F(PersonWindowTest, AddressBlockGoesToTheClipboard)
{
    TForm_Person *w = Window();
    w->GotoPerson(Anna);
    w->AnschrfitinZwischenablage1->trigger();
    // The lines are joined with \r: salutation, then first name and name, then street, then ZIP
    // and city.
    EXPECT_EQ(Clipboard.value_or("<none>"), "Frau\rAnna Beispiel\rLindenweg 3\r12345 Musterstadt");
}

TEST_F(PersonWindowTest, ClipboardImportMakesAPersonLeftInEditState)
{
    TForm_Person *w = Window();
    const int before = CountRows("from PERSON");

    // With no text there is one error, titled "Fehler!" with an exclamation mark, unlike the other
    // errors here.
    Clipboard.reset();
    w->AusZwischenablageNeuanlegen1->trigger();
    ASSERT_EQ(Messages.Entries.size(), 1u);
    EXPECT_EQ(Messages.Entries[0].Title, "Fehler!");
    EXPECT_EQ(Messages.Entries[0].Text, "Es befindet sich kein Text in der Zwischenablage.");

    // Text made only of whitespace and line breaks creates no person.
    Clipboard = " \r\n \n";
    w->AusZwischenablageNeuanlegen1->trigger();
    EXPECT_EQ(CountRows("from PERSON"), before);

    // The first line gives first name and name, and blank lines are skipped. The text after
    // "Telefon:" is kept with its leading blank, and "E-Mail:" is recognized as well.
    Clipboard =
        "Anna Muster\nMusterweg 7\n\n12345 Musterstadt\nTelefon: 0301 / 234567\nE-Mail: anna@muster\n";
    w->AusZwischenablageNeuanlegen1->trigger();
    EXPECT_EQ(CountRows("from PERSON"), before + 1);
    // The new person stays in Edit, unlike after a vCard import.
    EXPECT_EQ(Dm->ZTablePerson.State(), TDataSetState::Edit);
    const int id = ShownId();
    EXPECT_EQ(PersonColumn(id, "FIRSTNAME"), "Anna");
    EXPECT_EQ(PersonColumn(id, "NAME"), "Muster");
    EXPECT_EQ(PersonColumn(id, "STREET"), "Musterweg 7");
    EXPECT_EQ(PersonColumn(id, "ZIP"), "12345");
    EXPECT_EQ(PersonColumn(id, "CITY"), "Musterstadt");
    EXPECT_EQ(PersonColumn(id, "PHONE"), " 0301 / 234567");
    EXPECT_EQ(PersonColumn(id, "EMAIL"), "anna@muster");
    EXPECT_EQ(w->DBEdit1->text(), "Muster");
}

TEST_F(PersonWindowTest, VCardImportTakesTheFirstCard)
{
    TForm_Person *w = Window();
    const QString file = Folder.Path() + "karte.vcf";
    // The file holds two cards, and only the first becomes a person. N holds the family name, the
    // given name and, in its fourth part, the salutation. ADR gives street, city and ZIP from its
    // third, fourth and sixth parts.
    Folder.WriteFile("karte.vcf",
                     "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Beispiel;J\xC3\xBCrgen;;Herr;\r\n"
                     "EMAIL;TYPE=INTERNET:juergen@beispiel.de\r\nTEL;TYPE=work:0301 234567\r\n"
                     "ADR;TYPE=work:;;Musterweg 7;Musterstadt;;12345;Deutschland\r\nEND:VCARD\r\n"
                     "BEGIN:VCARD\r\nN:Zweite;Karte\r\nEND:VCARD\r\n");
    // This card has FN and a given name, but no family name in N.
    Folder.WriteFile("leer.vcf", "BEGIN:VCARD\r\nFN:Nur ein Name\r\nN:;Vorname\r\nEND:VCARD\r\n");
    QString chosen;
    TFileDialogRequest asked;
    // Records the request and returns false while chosen is empty, which stands for a cancelled
    // dialog.
    SetFileChooser([&](const TFileDialogRequest &r, QString &name) {
        asked = r;
        name = chosen;
        return !chosen.isEmpty();
    });
    const int before = CountRows("from PERSON");

    // This first trigger only serves to check the request's filter.
    w->VCardimportieren1->trigger(); // no file chosen
    EXPECT_EQ(asked.Filter, "vCards|*.vcf");
    chosen = Folder.Path() + "leer.vcf";
    w->VCardimportieren1->trigger(); // no family name
    EXPECT_EQ(CountRows("from PERSON"), before);

    chosen = file;
    w->VCardimportieren1->trigger();
    EXPECT_EQ(CountRows("from PERSON"), before + 1);
    // Imported persons are posted at once, so the table is in Browse state.
    EXPECT_EQ(Dm->ZTablePerson.State(), TDataSetState::Browse);
    const int id = ShownId();
    EXPECT_EQ(PersonColumn(id, "NAME"), "Beispiel");
    EXPECT_EQ(PersonColumn(id, "FIRSTNAME"), "Jürgen");
    EXPECT_EQ(PersonColumn(id, "SALUT"), "Herr");
    EXPECT_EQ(PersonColumn(id, "EMAIL"), "juergen@beispiel.de");
    EXPECT_EQ(PersonColumn(id, "PHONE"), "0301 234567");
    EXPECT_EQ(PersonColumn(id, "STREET"), "Musterweg 7");
    EXPECT_EQ(PersonColumn(id, "ZIP"), "12345");
    EXPECT_EQ(PersonColumn(id, "CITY"), "Musterstadt");
}
TEST_F(PersonWindowTest, LettersOutsideTheRegisterAreNotStoredAsQuestionMarks)
{
    // Typed: "Speichern" refuses, names the field and the letters, and the edit stays as typed.
    TForm_Person *w = Window();
    w->GotoPerson(Karl);
    w->NavigatorEdit->click();
    w->DBEdit1->selectAll();
    // Keys whose text lies outside ASCII, as an input method delivers them.
    for (const QChar c : QStringLiteral("Шмидт")) {
        // Key_unknown with text means the edit receives only the character.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w->DBEdit1, &key);
    }
    w->ASButtonOK->click();
    ASSERT_EQ(Messages.Entries.size(), 1u);
    // The refusal names the field by its label and quotes each offending letter in typed order,
    // separated by commas.
    EXPECT_EQ(
        Messages.Entries[0].Text,
        QStringLiteral("Speichern der Person ist nicht möglich.\rDas Feld \"Name\" enthält Zeichen, die das "
                       "Register nicht speichern kann: \"Ш\", \"м\", \"и\", \"д\", \"т\".\rBitte "
                       "ersetzen Sie diese Zeichen."));
    EXPECT_EQ(Dm->ZTablePerson.State(), TDataSetState::Edit);
    // The edit keeps the typed text, and the stored name is unchanged.
    EXPECT_EQ(w->DBEdit1->text(), QStringLiteral("Шмидт"));
    EXPECT_EQ(PersonColumn(Karl, "NAME"), "Schmidt");
    // Cancel drops the pending edit, so the imports below start from Browse.
    Dm->ZTablePerson.Cancel();

    // Imported: checked before a person is made; every field that cannot be stored is named.
    struct TCase {
        const char *Source;
        QString Text;
        QStringList Named;
    };
    // fromUcs4 is used because the card holds a character outside the Basic Multilingual Plane,
    // which the message below quotes as one character.
    const QString card =
        QString::fromUcs4(U"BEGIN:VCARD\r\nVERSION:3.0\r\nN:Ko\u0142odziej \U0001F600;Anna;;;\r\n"
                          U"ADR:;;Musterweg 7;\u0391\u03B8\u03AE\u03BD\u03B1;;12345;\r\n"
                          U"END:VCARD\r\n");
    // One message names every field that cannot be stored: in the first case both first name and
    // name. In the second case 70 characters exceed the street's limit of 64, and that limit is
    // also checked before a person is made.
    const TCase cases[] = {
        {"clipboard",
         QStringLiteral("Иван Петров\nMusterweg 7\n12345 Musterstadt"),
         {QStringLiteral(
              "Das Feld \"Vorname\" enthält Zeichen, die das Register nicht speichern kann: \"И\", "
              "\"в\", \"а\", \"н\"."),
          QStringLiteral("Das Feld \"Name\" enthält Zeichen")}},
        {"clipboard",
         QStringLiteral("Anna Muster\n") + QString(70, u'W') + QStringLiteral("\n12345 Ort"),
         {QStringLiteral(
             "Das Feld \"Strasse\" darf höchstens 64 Zeichen lang sein; der Text hat 70 Zeichen.")}},
        {"vcard",
         card,
         {QString::fromUcs4(
              U"Das Feld \"Name\" enthält Zeichen, die das Register nicht speichern kann: \"\u0142\", "
              U"\"\U0001F600\"."),
          QStringLiteral("Das Feld \"Ort\" enthält Zeichen")}},
    };
    const int before = CountRows("from PERSON");
    QString chosen;
    // This chooser always returns true, with whatever file name chosen holds.
    SetFileChooser([&](const TFileDialogRequest &, QString &name) {
        name = chosen;
        return true;
    });
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        Messages.Entries.clear();
        if (QByteArray(c.Source) == "clipboard") {
            Clipboard = c.Text;
            w->AusZwischenablageNeuanlegen1->trigger();
        } else {
            Folder.WriteFile("fremd.vcf", c.Text.toUtf8());
            chosen = Folder.Path() + "fremd.vcf";
            w->VCardimportieren1->trigger();
        }
        ASSERT_EQ(Messages.Entries.size(), 1u);
        EXPECT_EQ(Messages.Entries[0].Title, "Fehler");
        // Import refusals start with a lead that differs from the save refusal.
        EXPECT_TRUE(Messages.Entries[0].Text.startsWith("Die Person wird nicht angelegt.\r"));
        for (const QString &named : c.Named)
            EXPECT_TRUE(Messages.Entries[0].Text.contains(named)) << Messages.Entries[0].Text.toStdString();
        EXPECT_EQ(CountRows("from PERSON"), before);
    }
    // No stored row, including rows from the earlier cases, holds a question mark in these
    // columns.
    EXPECT_EQ(
        CountRows("from PERSON where NAME containing '?' or FIRSTNAME containing '?' or CITY containing '?'"),
        0);
}

TEST_F(PersonWindowTest, AVCardFileThatCannotBeReadIsOneMessageWithTheReasonAndMakesNoPerson)
{
    TForm_Person *w = Window();
    // A folder named like a vCard file, so opening it for reading fails.
    const QString folder = Folder.Path() + "karten.vcf";
    ASSERT_TRUE(QDir().mkpath(folder));
    SetFileChooser([&](const TFileDialogRequest &, QString &name) {
        name = folder;
        return true;
    });
    const int before = CountRows("from PERSON");
    w->VCardimportieren1->trigger();
    ASSERT_EQ(Messages.Entries.size(), 1u);
    EXPECT_EQ(Messages.Entries[0].Title, "Fehler");
    // The one message is kCommandFailedLead, then the sentence naming the path, then
    // SystemErrorText for EISDIR on read, all joined by \r.
    EXPECT_EQ(Messages.Entries[0].Text, kCommandFailedLead + "\rDie Datei " + folder +
                                            " kann nicht gelesen werden.\r" +
                                            SystemErrorText(EISDIR, folder, TFileAccess::Read));
    EXPECT_EQ(CountRows("from PERSON"), before);
}
} // namespace
