// "Statistik" and "Konfiguration" with OK connect the database anew, which closes every dataset.
// What is typed into the main window's deed and the person window's person at that moment is not
// lost: a value the register takes is saved first, and a record the register refuses comes back
// into edit after the new connection with everything that was typed.
#include "platform/db_binder.h"
#include "platform/u_widgets.h"
#include "register/F_PersonData.h"
#include "register/F_RolleMain.h"
#include "register/u_VelloranConfig.h"
#include "support/person_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace
{
// Fixture that keeps the main window and the key of the deed that Neu1Click creates. DeedColumn
// can then read what the database really holds for that deed, apart from whatever the dataset
// still holds in edit.
class ReconnectWithEdits : public TPersonDbTest
{
  protected:
    void SetUp() override
    {
        TPersonDbTest::SetUp();
        // OK of "Konfiguration" writes its settings into this test's own folder, so both commands
        // run without touching settings outside it.
        ConfigFolder = Folder.Path() + QStringLiteral("config/"); // where OK of "Konfiguration" saves
    }
    // Both windows are destroyed before TPersonDbTest::TearDown runs. Deleting a null Form_Person
    // and resetting an empty Main do nothing, so a test that stops early with an ASSERT still ends
    // here cleanly.
    void TearDown() override
    {
        delete Form_Person;
        Main.reset();
        TPersonDbTest::TearDown();
    }

    // Types as the keyboard would, also letters outside ASCII, over the control's text; nothing
    // is handed to the record by the test.
    static void Overtype(QLineEdit *edit, const QString &text)
    {
        // Focus and a full selection make the first typed character replace the whole old text
        // rather than add to it.
        edit->setFocus();
        edit->selectAll();
        // Each character goes in as a KeyPress with Key_unknown and the character as its text.
        // Letters with no key code, such as the refused Cyrillic ones, thus reach the control by
        // the same path as keyboard input. No key release is sent.
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
        }
    }

    // Reads one column straight from the connection, not from the dataset, so it shows only what
    // was saved. The column name is put into the SQL text, while the deed key is bound as a
    // parameter.
    QString DeedColumn(const QString &column)
    {
        const TResultSet r = Dm->ZConnectionFirebird.Execute(
            QStringLiteral("select %1 from URKUNDE where IDM_URKUNDE = ?").arg(column), {DeedKey});
        // With no row, the text "<no deed>" is returned, so a failed comparison prints a readable
        // value instead of indexing an empty result.
        return r.Rows.empty() ? QStringLiteral("<no deed>") : r.Rows[0][0].toString();
    }

    // Held here, not inside the test body, so TearDown can destroy the window even when an ASSERT
    // ends the test early.
    std::unique_ptr<TForm_RolleMain> Main;
    // IDM_URKUNDE of the deed made by Neu1Click. It is kept as a QVariant so it compares directly
    // with the field's Value() after the reconnection.
    QVariant DeedKey;
};

// Pairs the name used in SCOPED_TRACE and in the typed values with the menu action that
// reconnects.
struct TCommand {
    const char *Name;
    std::function<void(TForm_RolleMain &)> Run; // the command, its dialog ended with OK
};

// Each handler is registered with WhenModal before the menu click. The dialog that the click shows
// is then answered with OK, and the click returns only after the reconnection it triggers.
const TCommand kCommands[] = {
    {"Statistik",
     [](TForm_RolleMain &main) {
         WhenModal([](TQVZFORM *w) { w->findChild<TAdvSmoothButton *>("ASButtonOK")->click(); });
         main.Statistik1Click();
     }},
    {"Konfiguration",
     [](TForm_RolleMain &main) {
         WhenModal([](TQVZFORM *w) { w->findChild<TAdvSmoothButton *>("ASButtonOK")->click(); });
         main.Konfiguration1Click();
     }},
};
} // namespace

TEST_F(ReconnectWithEdits, TypedValuesAreSavedOrComeBackIntoEdit)
{
    const int anna = AddPerson({{"NAME", "Beispiel"}, {"STREET", "Lindenweg 3"}, {"CITY", "Musterstadt"}});
    Main = std::make_unique<TForm_RolleMain>();
    ASSERT_TRUE(Main->FormCreate());
    Main->show();
    // Neu1Click leaves the new deed in Edit, which the first round of the loop needs before typing
    // into the combo boxes.
    Main->Neu1Click();
    TDataSet *deeds = Dm->DeedsDataSet();
    ASSERT_EQ(deeds->State(), TDataSetState::Edit);
    DeedKey = deeds->FieldByName("IDM_URKUNDE")->Value();
    ASSERT_EQ(ShowPersonForm(anna), 0);
    TDataSet &person = Dm->ZTablePerson;

    // The second command starts from what the first left behind: the deed posted into Browse, and
    // the person window possibly closed by its OK button. The two checks inside the loop reopen
    // both.
    for (const TCommand &command : kCommands) {
        SCOPED_TRACE(command.Name);
        // Cleared per round so the expectation below counts only the messages of this command.
        Messages.Entries.clear();

        // Values the register takes: saved before the new connection.
        if (deeds->State() == TDataSetState::Browse)
            Main->Edit1Click();
        ASSERT_EQ(deeds->State(), TDataSetState::Edit);
        const QString place = QStringLiteral("Kielstadt ") + command.Name;
        const QString subject = QStringLiteral("Schenkung ") + command.Name;
        Overtype(Main->DBComboBox2->lineEdit(), place);
        Overtype(Main->DBComboBox1->lineEdit(), subject);
        // The OK button of the person window at the end of the previous round may leave the person
        // table closed. The window is then opened again on the same person.
        if (!person.Active()) {
            ASSERT_EQ(ShowPersonForm(anna), 0);
        }
        Form_Person->NavigatorEditClick();
        ASSERT_EQ(person.State(), TDataSetState::Edit);
        const QString name = QStringLiteral("Beispiel-") + command.Name;
        const QString street = QStringLiteral("Lindenweg 5 ") + command.Name;
        Overtype(Form_Person->DBEdit1, name);
        Overtype(Form_Person->DBEdit5, street);
        command.Run(*Main);
        // The text after << is built only when the expectation fails, that is when Entries is not
        // empty. Reading element zero therefore never goes past the end.
        EXPECT_TRUE(Messages.Entries.empty()) << Messages.Entries[0].Text.toStdString();
        // The values come from the database, so they were saved before the connection was closed,
        // not merely kept in the dataset.
        EXPECT_EQ(DeedColumn("ORTAMTSGESCHAEFT"), place);
        EXPECT_EQ(DeedColumn("GEGENSTAND"), subject);
        EXPECT_EQ(PersonColumn(anna, "NAME"), name);
        EXPECT_EQ(PersonColumn(anna, "STREET"), street);
        // After the reconnection the saved deed is in Browse. The person is only required not to
        // be in edit, since its table may be open in Browse or closed.
        EXPECT_EQ(deeds->State(), TDataSetState::Browse);
        EXPECT_NE(person.State(), TDataSetState::Edit);

        // A value the register refuses (letters it cannot hold): each refusal is told once, and
        // both records come back into edit with what was typed, in the fields and on screen.
        Messages.Entries.clear();
        Main->Edit1Click();
        ASSERT_EQ(deeds->State(), TDataSetState::Edit);
        const QString refusedSubject = QStringLiteral("Договор ") + command.Name;
        // The place is a value the register takes, while the subject is refused. The deed
        // therefore carries one acceptable and one refused value, and both must come back.
        Overtype(Main->DBComboBox2->lineEdit(), QStringLiteral("Hafenstadt"));
        Overtype(Main->DBComboBox1->lineEdit(), refusedSubject);
        if (!person.Active()) {
            ASSERT_EQ(ShowPersonForm(anna), 0);
        }
        Form_Person->NavigatorEditClick();
        ASSERT_EQ(person.State(), TDataSetState::Edit);
        // Likewise for the person: the refused name is paired with a street that the register
        // would take.
        const QString refusedName = QStringLiteral("Шмидт");
        Overtype(Form_Person->DBEdit1, refusedName);
        Overtype(Form_Person->DBEdit5, QStringLiteral("Hafenweg 1"));
        command.Run(*Main);
        // Only the first line of each message, up to the first '\r', is compared. Any system text
        // that follows it does not affect the count.
        QStringList told;
        for (const auto &entry : Messages.Entries)
            told << entry.Text.section(QLatin1Char('\r'), 0, 0);
        // Two messages in all, one for the deed and one for the person. The next two checks pin
        // which one concerns the person and that neither speaks of a failed restoring.
        EXPECT_EQ(told.size(), 2) << told.join(" | ").toStdString();
        EXPECT_EQ(told.filter(QStringLiteral("Speichern der Person ist nicht möglich.")).size(), 1)
            << told.join(" | ").toStdString();
        EXPECT_TRUE(told.filter(QStringLiteral("wiederhergestellt")).isEmpty()) << told.join(" | ").toStdString();

        // The deed is back in edit on the same key, with both typed values in the fields and in
        // the combo boxes, and still editable.
        ASSERT_EQ(deeds->State(), TDataSetState::Edit);
        EXPECT_EQ(deeds->FieldByName("IDM_URKUNDE")->Value(), DeedKey);
        EXPECT_EQ(deeds->FieldByName("GEGENSTAND")->AsString(), refusedSubject);
        EXPECT_EQ(deeds->FieldByName("ORTAMTSGESCHAEFT")->AsString(), QStringLiteral("Hafenstadt"));
        EXPECT_EQ(Main->DBComboBox1->currentText(), refusedSubject);
        EXPECT_EQ(Main->DBComboBox2->currentText(), QStringLiteral("Hafenstadt"));
        EXPECT_FALSE(Main->DBComboBox1->lineEdit()->isReadOnly());
        // The database still holds the subject saved in the first part of this round, so nothing
        // of the refused record was written.
        EXPECT_EQ(DeedColumn("GEGENSTAND"), subject);

        // The person table is open again on the same person, with the refused name and the street
        // in its fields and controls. The two related datasets are active again too.
        ASSERT_TRUE(person.Active());
        ASSERT_EQ(person.State(), TDataSetState::Edit);
        EXPECT_EQ(person.FieldByName("IDM_PERSON")->AsInteger(), anna);
        EXPECT_EQ(person.FieldByName("NAME")->AsString(), refusedName);
        EXPECT_EQ(person.FieldByName("STREET")->AsString(), QStringLiteral("Hafenweg 1"));
        EXPECT_EQ(Form_Person->DBEdit1->text(), refusedName);
        EXPECT_EQ(Form_Person->DBEdit5->text(), QStringLiteral("Hafenweg 1"));
        EXPECT_FALSE(Form_Person->DBEdit1->isReadOnly());
        EXPECT_TRUE(Dm->VertretenDurch.Active());
        EXPECT_TRUE(Dm->Vertritt.Active());
        // The stored name is still the one saved in the first part of this round.
        EXPECT_EQ(PersonColumn(anna, "NAME"), name);

        // Corrected, both are saved as usual.
        Overtype(Main->DBComboBox1->lineEdit(), subject + QStringLiteral(" neu"));
        // Posting the deed directly also saves the place "Hafenstadt" typed during the refused
        // part, as the next checks show.
        deeds->Post();
        Overtype(Form_Person->DBEdit1, name + QStringLiteral(" neu"));
        Form_Person->ASButtonOK->click(); // "Speichern"
        EXPECT_EQ(DeedColumn("GEGENSTAND"), subject + QStringLiteral(" neu"));
        EXPECT_EQ(DeedColumn("ORTAMTSGESCHAEFT"), QStringLiteral("Hafenstadt"));
        EXPECT_EQ(PersonColumn(anna, "NAME"), name + QStringLiteral(" neu"));
        EXPECT_EQ(PersonColumn(anna, "STREET"), QStringLiteral("Hafenweg 1"));
        EXPECT_EQ(person.State(), TDataSetState::Browse);
    }
}

// A day that does not exist never reaches the record, nor what was typed after it: they come back
// on screen as typed, and are saved once the day is put right.
TEST_F(ReconnectWithEdits, ADayThatDoesNotExistComesBackAsTypedWithWhatFollowedIt)
{
    // No city here, only the fields this test types over.
    const int anna = AddPerson({{"NAME", "Beispiel"}, {"STREET", "Lindenweg 3"}});
    Main = std::make_unique<TForm_RolleMain>();
    ASSERT_TRUE(Main->FormCreate());
    Main->show();
    Main->Neu1Click();
    TDataSet *deeds = Dm->DeedsDataSet();
    DeedKey = deeds->FieldByName("IDM_URKUNDE")->Value();
    // The deed's day is typed in the active year, so the day stays within the year that the main
    // window shows.
    const QString year = QString::number(Dm->ActiveYear);
    ASSERT_EQ(ShowPersonForm(anna), 0);
    TDataSet &person = Dm->ZTablePerson;

    for (const TCommand &command : kCommands) {
        SCOPED_TRACE(command.Name);
        if (deeds->State() == TDataSetState::Browse)
            Main->Edit1Click();
        const QString place = QStringLiteral("Kielstadt ") + command.Name;
        // 31 February does not exist. It is typed before the place, so the place is the value
        // typed after the bad day. For the person, the street comes first and the impossible 30
        // February last.
        Overtype(Main->JvDBDateEdit1, QStringLiteral("31.02.") + year);
        Overtype(Main->DBComboBox2->lineEdit(), place);
        if (!person.Active()) {
            ASSERT_EQ(ShowPersonForm(anna), 0);
        }
        Form_Person->NavigatorEditClick();
        const QString street = QStringLiteral("Hafenweg ") + command.Name;
        Overtype(Form_Person->DBEdit5, street);
        Overtype(Form_Person->JvDBDateEdit1, QStringLiteral("30.02.1970"));
        command.Run(*Main);

        // After the reconnection both records are in edit, and the controls show the typed texts
        // literally, not a day moved into March.
        ASSERT_EQ(deeds->State(), TDataSetState::Edit);
        EXPECT_EQ(Main->JvDBDateEdit1->text(), QStringLiteral("31.02.") + year);
        EXPECT_EQ(Main->DBComboBox2->currentText(), place);
        ASSERT_EQ(person.State(), TDataSetState::Edit);
        EXPECT_EQ(Form_Person->JvDBDateEdit1->text(), QStringLiteral("30.02.1970"));
        EXPECT_EQ(Form_Person->DBEdit5->text(), street);

        // Put right, everything typed is saved.
        Overtype(Main->JvDBDateEdit1, QStringLiteral("28.02.") + year);
        deeds->Post();
        EXPECT_EQ(DeedColumn("ORTAMTSGESCHAEFT"), place);
        // Only the first ten characters of the stored value, its date part, are compared. For
        // example, with 2024 as the active year the expected text is "2024-02-28".
        EXPECT_EQ(DeedColumn("AUSSTELLUNGSTAG").left(10), year + QStringLiteral("-02-28"));
        Overtype(Form_Person->JvDBDateEdit1, QStringLiteral("28.02.1970"));
        Form_Person->ASButtonOK->click(); // "Speichern"
        EXPECT_EQ(person.State(), TDataSetState::Browse);
        EXPECT_EQ(PersonColumn(anna, "STREET"), street);
        EXPECT_EQ(PersonColumn(anna, "BIRTH").left(10), QStringLiteral("1970-02-28"));
    }
}

// Records kept from one database are not put into the same keys of another one that the new
// settings name: the user is told, and the other database's records stay as they are.
TEST_F(ReconnectWithEdits, KeptRecordsAreNotPutIntoAnotherDatabase)
{
    // Saved before the settings change, because the expected message names the database the kept
    // records came from.
    const QString ours = ProgramConfig.ConnectionString;
    const QString other = Folder.Path() + QStringLiteral("DATABASE/ANDERE.FDB");
    // Key 7 and a day in 2024 are used in both databases. SetYear(2024) below makes this deed one
    // that Locate can find.
    const QVariantList deed{7, QDateTime(QDate(2024, 3, 1), QTime(0, 0))};
    const QString addDeed = QStringLiteral("insert into URKUNDE (IDM_URKUNDE, URKUNDENNUMMER, AUSSTELLUNGSTAG, "
                                           "GEGENSTAND) values (?, '1', ?, 'Fremd')");
    // The other database holds a deed and a person under the keys edited below.
    Dm->ConnectDatabase(other);
    ASSERT_TRUE(Dm->ZConnectionFirebird.Connected());
    Dm->ZConnectionFirebird.Execute(addDeed, deed);
    const int stranger = AddPerson({{"NAME", "Fremd"}});
    Dm->ConnectDatabase(ours);
    Dm->ZConnectionFirebird.Execute(addDeed, deed);
    const int anna = AddPerson({{"NAME", "Beispiel"}});
    // Both databases give out the same person key. Putting the kept person back by key would
    // therefore overwrite the stranger in the other database.
    ASSERT_EQ(anna, stranger);
    Dm->SetYear(2024);
    TDataSet *deeds = Dm->DeedsDataSet();
    ASSERT_TRUE(deeds->Locate("IDM_URKUNDE", 7));
    deeds->Edit();
    // The refused subject is set on the field directly, so the deed is in edit with a value that
    // cannot be saved before the connection changes.
    deeds->FieldByName("GEGENSTAND")->SetAsString(QStringLiteral("Договор"));
    ASSERT_EQ(ShowPersonForm(anna), 0);
    Form_Person->NavigatorEditClick();
    Overtype(Form_Person->DBEdit1, QStringLiteral("Шмидт"));

    Messages.Entries.clear();
    // The settings now name the other database, and the data module connects to it, as it would
    // after OK of "Konfiguration".
    ProgramConfig.ConnectionString = other;
    Dm->ConnectDatabase(other);
    ASSERT_TRUE(Dm->ZConnectionFirebird.Connected());
    // Only the messages about restoring are collected. Any other message about the refused values
    // is left out of the comparison.
    QStringList notRestored;
    for (const auto &entry : Messages.Entries)
        if (entry.Text.contains(QStringLiteral("wiederhergestellt")))
            notRestored << entry.Text;
    const QString reason = QStringLiteral(" konnten nach der neuen Verbindung nicht wiederhergestellt "
                                          "werden.\rSie gehören zur Datenbank ") +
                           ours + QStringLiteral(".");
    // Exactly two such messages, first the deed and then the person, each ending with the database
    // they belong to.
    EXPECT_EQ(notRestored, QStringList({QStringLiteral("Die ungespeicherten Änderungen der Urkunde") + reason,
                                        QStringLiteral("Die ungespeicherten Änderungen der Person") + reason}));
    // Neither record is put back into edit, and the other database's deed 7 and person keep their
    // own values.
    EXPECT_NE(deeds->State(), TDataSetState::Edit);
    EXPECT_NE(Dm->ZTablePerson.State(), TDataSetState::Edit);
    EXPECT_EQ(Dm->ZConnectionFirebird.Execute("select GEGENSTAND from URKUNDE where IDM_URKUNDE = 7").Rows[0][0],
              QStringLiteral("Fremd"));
    EXPECT_EQ(PersonColumn(stranger, "NAME"), QStringLiteral("Fremd"));
}
