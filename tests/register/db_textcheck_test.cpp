// What the register's columns cannot hold is refused before anything is written, with a message
// that names the field: letters outside Windows-1252, texts longer than their column, and keys
// once a generator has run past what a SMALLINT key holds. Valid text is stored as before.
#include "platform/clock.h"
#include "platform/exceptions.h"
#include "register/dm_notar.h"
#include "register/u_VelloranConfig.h"
#include "register/u_notarrules.h"
#include "support/db_fixture.h"
#include "support/messagebox_recorder.h"

#include <memory>

namespace
{
class TextCheckDb : public TDbFixture
{
  protected:
    void SetUp() override
    {
        TDbFixture::SetUp();
        UseForTheProgram(DatabasePath);
        Dm = std::make_unique<TDataModul_Notar>(nullptr, true);
        Dm->SetYear(2024);
    }
    void TearDown() override
    {
        Dm.reset();
        TDbFixture::TearDown();
    }

    qint64 Count(const QString &sql) { return Db.Execute(sql).Rows.value(0).value(0).toLongLong(); }
    TDataSet &Deeds() { return *Dm->DeedsDataSet(); }

    TClockOverride Clock{QDateTime(QDate(2024, 5, 6), QTime(9, 0))};
    TMessageBoxRecorder Boxes;
    std::unique_ptr<TDataModul_Notar> Dm;
};
} // namespace

TEST_F(TextCheckDb, LettersTheRegisterCannotHoldAreRefusedAndStayInTheEdit)
{
    struct TCase {
        const char *Field;
        QString Text;
        QString Label;
        QString Named; // the refused letters as the message lists them
    };
    const TCase cases[] = {
        {"GEGENSTAND", QStringLiteral("Kaufvertrag Иванов"), QStringLiteral("Gegenstand der Beurkundung"),
         QStringLiteral("\"И\", \"в\", \"а\", \"н\", \"о\"")},
        {"BEMERKUNG", QStringLiteral("Łódź, Dvořák"), QStringLiteral("Bemerkung"),
         QStringLiteral("\"Ł\", \"ź\", \"ř\"")},
        {"ORTAMTSGESCHAEFT", QString::fromUcs4(U"Αθήνα \U0001F600"), QStringLiteral("Ort der Beurkundung"),
         QString::fromUcs4(U"\"Α\", \"θ\", \"ή\", \"ν\", \"α\", \"\U0001F600\"")},
    };
    Dm->NewDeed();
    const qint64 key = Deeds().FieldByName(QStringLiteral("IDM_URKUNDE"))->AsInteger();
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Field);
        Boxes.Entries.clear();
        Deeds().FieldByName(QString::fromLatin1(c.Field))->SetAsString(c.Text);
        EXPECT_THROW(Deeds().Post(), EAbort);
        ASSERT_EQ(Boxes.Entries.size(), 1u);
        const QString text = Boxes.Entries[0].Text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("Speichern der Urkunde ist nicht möglich.\r")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Das Feld \"%1\" enthält Zeichen, die das Register nicht "
                                                 "speichern kann: %2.")
                                      .arg(c.Label, c.Named)))
            << text.toStdString();
        // The edit stays open with what the user typed, so it can be corrected.
        EXPECT_EQ(Deeds().State(), TDataSetState::Edit);
        EXPECT_EQ(Deeds().FieldByName(QString::fromLatin1(c.Field))->AsString(), c.Text);
        Deeds().FieldByName(QString::fromLatin1(c.Field))->Clear();
    }
    EXPECT_EQ(
        Count(QStringLiteral("select count(*) from URKUNDE where GEGENSTAND containing '?' or BEMERKUNG "
                             "containing '?' or ORTAMTSGESCHAEFT containing '?'")),
        0);
    // Corrected, the deed is saved.
    Deeds().FieldByName(QStringLiteral("BEMERKUNG"))->SetAsString(QStringLiteral("Lodz, Dvorak"));
    Deeds().Post();
    EXPECT_EQ(Db.Execute(QStringLiteral("select BEMERKUNG from URKUNDE where IDM_URKUNDE = ?"), {key})
                  .Rows.value(0)
                  .value(0),
              QVariant(QStringLiteral("Lodz, Dvorak")));
}

TEST_F(TextCheckDb, WindowsTextIsStoredAsSingleBytesAsBefore)
{
    const QString text = QStringLiteral("Übergabe € 1.000 „Müller“ – Straße");
    Dm->NewDeed();
    Deeds().FieldByName(QStringLiteral("GEGENSTAND"))->SetAsString(text);
    Deeds().Post();
    const auto row =
        Db.Execute(QStringLiteral("select GEGENSTAND, octet_length(GEGENSTAND) from URKUNDE")).Rows.value(0);
    EXPECT_EQ(row.value(0).toString(), text);
    EXPECT_EQ(row.value(1).toLongLong(), text.size());
    // An unchanged stored text passes the check on the next save.
    Dm->EditDeed();
    Deeds().FieldByName(QStringLiteral("BEMERKUNG"))->SetAsString(QStringLiteral("geprüft"));
    Deeds().Post();
    EXPECT_TRUE(Boxes.Entries.empty());
}

TEST_F(TextCheckDb, TooLongTextNamesTheFieldAndItsMaximum)
{
    TDataSet &person = Dm->ZTablePerson;
    person.Open();
    person.Insert();
    person.FieldByName(QStringLiteral("NAME"))->SetAsString(QString(65, u'x'));
    person.FieldByName(QStringLiteral("CITY"))->SetAsString(QString(64, u'y'));
    EXPECT_THROW(person.Post(), EAbort);
    ASSERT_EQ(Boxes.Entries.size(), 1u);
    EXPECT_EQ(Boxes.Entries[0].Text,
              QStringLiteral("Speichern der Person ist nicht möglich.\rDas Feld \"Name\" darf höchstens 64 "
                             "Zeichen lang sein; der Text hat 65 Zeichen.\rBitte kürzen Sie ihn."));
    EXPECT_EQ(person.State(), TDataSetState::Insert);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from PERSON")), 0);

    // A deed field of 255 characters: the label of the deed window and its own maximum.
    Dm->NewDeed();
    Boxes.Entries.clear();
    Deeds().FieldByName(QStringLiteral("GEGENSTAND"))->SetAsString(QString(256, u'g'));
    EXPECT_THROW(Deeds().Post(), EAbort);
    ASSERT_EQ(Boxes.Entries.size(), 1u);
    EXPECT_TRUE(Boxes.Entries[0].Text.contains(
        QStringLiteral("Das Feld \"Gegenstand der Beurkundung\" darf höchstens 255 Zeichen lang sein")));

    person.FieldByName(QStringLiteral("NAME"))->SetAsString(QString(64, u'x'));
    person.Post();
    EXPECT_EQ(Count(QStringLiteral("select char_length(NAME) from PERSON")), 64);
}

TEST_F(TextCheckDb, KeysPastTheSmallintRangeSayWhatIsFullAndStoreNothing)
{
    Dm->NewDeed();
    const qint64 deed = Deeds().FieldByName(QStringLiteral("IDM_URKUNDE"))->AsInteger();
    Deeds().Post();
    Db.Execute(QStringLiteral("insert into PERSON (IDM_PERSON, NAME) values (1, 'Muster')"));
    Db.Execute(QStringLiteral("set generator GEN_URKUNDE_IDM to 32767"));
    Db.Execute(QStringLiteral("set generator GEN_URKUNDEBETEIDIGTE_IDM to 32767"));

    TDataSet &participants = Dm->ZTableUrkundeBeteiligte;
    participants.Append();
    participants.FieldByName(QStringLiteral("PERSON_ID"))->SetAsInteger(1);
    participants.FieldByName(QStringLiteral("PERSONTEXT"))->SetAsString(QStringLiteral("Anna Muster,Köln"));
    Boxes.Entries.clear();
    EXPECT_THROW(participants.Post(), EAbort);
    ASSERT_EQ(Boxes.Entries.size(), 1u);
    EXPECT_EQ(
        Boxes.Entries[0].Text,
        QStringLiteral("Speichern der Beteilligten nicht möglich.\rDie Registerdatenbank kann keine weiteren "
                       "Beteiligten zu Urkunden aufnehmen: die Schlüsselnummern sind aufgebraucht "
                       "(höchstens 32767 im Leben einer Datenbank).\rBitte wenden Sie sich an Ihren "
                       "Systemadministrator."));
    EXPECT_EQ(participants.State(), TDataSetState::Insert);
    participants.Cancel();

    Boxes.Entries.clear();
    EXPECT_THROW(Dm->NewDeed(), EAbort);
    ASSERT_EQ(Boxes.Entries.size(), 1u);
    EXPECT_TRUE(Boxes.Entries[0].Text.startsWith(
        QStringLiteral("Speichern der Urkunde ist nicht möglich.\rDie Registerdatenbank kann keine weiteren "
                       "Urkunden aufnehmen")))
        << Boxes.Entries[0].Text.toStdString();
    EXPECT_EQ(Count(QStringLiteral("select count(*) from URKUNDE")), 1);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from URKUNDEBETEIDIGTE")), 0);
    EXPECT_EQ(Count(QStringLiteral("select max(IDM_URKUNDE) from URKUNDE")), deed);
}

TEST_F(TextCheckDb, SubjectListWithLettersOutsideIsShownNotOnlyLogged)
{
    TDataSet &subjects = Dm->ZTableVorfallBezeichnung;
    const QString before = subjects.FieldByName(QStringLiteral("TEXT"))->AsString();
    const QString typed = before + QString::fromUcs4(U"\r\nСделка \U0001F4DD");
    // A database without a subject list yet gets its first row by this edit.
    const TDataSetState editing = subjects.IsEmpty() ? TDataSetState::Insert : TDataSetState::Edit;
    subjects.Edit();
    subjects.FieldByName(QStringLiteral("TEXT"))->SetAsString(typed);
    EXPECT_THROW(subjects.Post(), EAbort);
    ASSERT_EQ(Boxes.Entries.size(), 1u);
    EXPECT_TRUE(Boxes.Entries[0].Text.startsWith(
        QStringLiteral("Speichern der Geschäftsvorfälle ist nicht möglich.\rDas Feld \"Geschäftsvorfälle\" "
                       "enthält Zeichen")))
        << Boxes.Entries[0].Text.toStdString();
    EXPECT_EQ(subjects.State(), editing);
    EXPECT_EQ(subjects.FieldByName(QStringLiteral("TEXT"))->AsString(), typed);
    subjects.Cancel();
    subjects.Refresh();
    EXPECT_EQ(subjects.FieldByName(QStringLiteral("TEXT"))->AsString(), before);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from VORFALL where TEXT containing '?'")), 0);
}
