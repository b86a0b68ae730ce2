// What the register's columns cannot hold is refused before anything is written, with a message
// that names the field: letters outside Windows-1252, texts longer than their column, and keys
// once a generator has run past what a SMALLINT key holds. Valid text is stored as before. The
// driver refuses such letters too, whatever ran before it: nothing reaches the database as "?".
#include "platform/clock.h"
#include "platform/exceptions.h"
#include "register/dm_notar.h"
#include "register/u_VelloranConfig.h"
#include "register/u_notarrules.h"
#include "register/u_personimport.h"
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

namespace
{
// Built unit by unit: QString::fromUcs4 would drop a leading U+FEFF as a byte order mark.
QString Ucs4(std::u32string_view text)
{
    QString out;
    for (char32_t c : text)
        out += QStringView(QChar::fromUcs4(c)).toString();
    return out;
}

// Letters outside Windows-1252, the ones that cannot be seen among them, and how a message names them.
struct TLetterCase {
    QString Text;
    QString Named;
};
const TLetterCase LetterCases[] = {
    {Ucs4(U"Mei\uFEFFer"), QStringLiteral("U+FEFF")},
    {Ucs4(U"\uFEFFMeier"), QStringLiteral("U+FEFF")},
    {Ucs4(U"Mei\u200Ber"), QStringLiteral("U+200B")},
    // An accent that no letter of Windows-1252 carries; a letter composed with its accent is named as
    // it is seen.
    {QStringLiteral("Jacq\u0301ues"), QStringLiteral("U+0301")},
    {QStringLiteral("Dvor\u030Ca\u0301k"), QStringLiteral("\"ř\"")},
    {QStringLiteral("Anna\u200E"), QStringLiteral("U+200E")},
    {QStringLiteral("Łódź\u0301"), QStringLiteral("\"Ł\", \"ź\", U+0301")},
};
} // namespace

TEST_F(TextCheckDb, LettersThatCannotBeSeenAreRefusedByTheirCodeAtTheCheck)
{
    // Set on the field directly, past every intake that takes characters without width out: the
    // check before the post must still see them (a leading U+FEFF too).
    TDataSet &person = Dm->ZTablePerson;
    person.Open();
    for (const TLetterCase &c : LetterCases) {
        SCOPED_TRACE(c.Named.toStdString());
        person.Insert();
        person.FieldByName(QStringLiteral("NAME"))->SetAsString(c.Text);
        Boxes.Entries.clear();
        EXPECT_THROW(person.Post(), EAbort);
        ASSERT_EQ(Boxes.Entries.size(), 1u);
        EXPECT_EQ(
            Boxes.Entries[0].Text,
            QStringLiteral("Speichern der Person ist nicht möglich.\rDas Feld \"Name\" enthält Zeichen, die "
                           "das Register nicht speichern kann: %1.\rBitte ersetzen Sie diese Zeichen.")
                .arg(c.Named));
        person.Cancel();
    }
    EXPECT_EQ(Count(QStringLiteral("select count(*) from PERSON")), 0);
}

TEST_F(TextCheckDb, TheDriverRefusesWhatWindows1252LacksWhateverRanBefore)
{
    QList<TLetterCase> cases(std::begin(LetterCases), std::end(LetterCases));
    cases << TLetterCase{QString::fromUcs4(U"Kowalski \U0001F600"), QString::fromUcs4(U"\"\U0001F600\"")}
          << TLetterCase{QStringLiteral("Иван"), QStringLiteral("\"И\", \"в\", \"а\", \"н\"")};
    for (const TLetterCase &c : cases) {
        SCOPED_TRACE(c.Named.toStdString());
        // A text parameter, a text column.
        try {
            Db.Execute(QStringLiteral("insert into PERSON (IDM_PERSON, NAME) values (1, ?)"), {c.Text});
            ADD_FAILURE() << "inserted";
        } catch (const EDatabaseError &e) {
            EXPECT_TRUE(e.Message().contains(
                QStringLiteral("enthält Zeichen, die die Datenbank nicht speichern kann: %1.").arg(c.Named)))
                << e.Message().toStdString();
        }
        // A text parameter, a blob column; and the letters in the statement itself.
        EXPECT_THROW(
            Db.Execute(QStringLiteral("insert into VORFALL (IDM_VORFALL, TEXT) values (1, ?)"), {c.Text}),
            EDatabaseError);
        EXPECT_THROW(
            Db.Execute(QStringLiteral("insert into PERSON (IDM_PERSON, NAME) values (2, '%1')").arg(c.Text)),
            EDatabaseError);
    }
    EXPECT_EQ(Count(QStringLiteral("select count(*) from PERSON")), 0);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from VORFALL where IDM_VORFALL = 1")), 0);
    EXPECT_TRUE(Boxes.Entries.empty());
}

TEST_F(TextCheckDb, EveryLetterOfWindows1252IsStoredByteForByteAsBefore)
{
    struct TCase {
        const char *Column;
        QString Text;
        QByteArray Bytes;
    };
    const TCase cases[] = {
        {"NAME", QStringLiteral("€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ"),
         QByteArray("\x80\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8E\x91\x92\x93\x94\x95\x96\x97\x98\x99"
                    "\x9A\x9B\x9C\x9E\x9F")},
        // The soft hyphen and the no-break space are letters of Windows-1252 and stay.
        {"FIRSTNAME", QStringLiteral("Mei\u00ADer\u00A0ß Ä"),
         QByteArray("Mei\xAD"
                    "er\xA0\xDF \xC4")},
        // The five bytes Windows leaves undefined come back as they went in.
        {"STREET", QStringLiteral("\u0081\u008D\u008F\u0090\u009D"), QByteArray("\x81\x8D\x8F\x90\x9D")},
    };
    TDataSet &person = Dm->ZTablePerson;
    person.Open();
    person.Insert();
    for (const TCase &c : cases)
        person.FieldByName(QString::fromLatin1(c.Column))->SetAsString(c.Text);
    person.Post();
    person.Close();
    person.Open();
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Column);
        // Compared as bytes: the connection's character set is NONE.
        EXPECT_EQ(Db.Execute(QStringLiteral("select count(*) from PERSON where %1 = ?")
                                 .arg(QString::fromLatin1(c.Column)),
                             {c.Bytes})
                      .Rows.value(0)
                      .value(0)
                      .toLongLong(),
                  1);
        EXPECT_EQ(person.FieldByName(QString::fromLatin1(c.Column))->AsString(), c.Text);
    }
}

TEST_F(TextCheckDb, APastedNameIsFoundAsItReadsALetterOutsideFindsNobody)
{
    // The clipboard import's values, from text as a web page gives it.
    const std::optional<TAddressImport> read =
        ParseAddressText(Ucs4(U"\uFEFFAnna Mei\uFEFFer\nMuster\u200Bweg 7\n12345 Musterstadt"));
    ASSERT_TRUE(read.has_value());
    TDataSet &person = Dm->ZTablePerson;
    person.Open();
    person.Insert();
    for (const auto &[column, value] : AddressImportValues(*read))
        person.FieldByName(column)->SetAsString(value);
    person.Post();
    EXPECT_EQ(
        Count(QStringLiteral("select count(*) from PERSON where NAME = 'Meier' and FIRSTNAME = 'Anna' and "
                             "STREET = 'Musterweg 7'")),
        1);

    struct TCase {
        QString Name;
        QString FirstName;
        int Found;
    };
    const TCase cases[] = {
        {QStringLiteral("Meier"), QString(), 1},
        {QStringLiteral("mei"), QStringLiteral("an"), 1},
        {Ucs4(U"Mei\u200Ber"), Ucs4(U"\uFEFFAnna"), 1}, // pasted as it came
        {QStringLiteral("Mei\u0301er"), QString(), 0},  // "Meíer", which no stored name is
        {QStringLiteral("Łódź"), QString(), 0},
        {QStringLiteral("Meier"), QStringLiteral("Аnna"), 0}, // a Cyrillic А
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name.toStdString() + " " + c.FirstName.toStdString());
        Dm->SearchPersons(QString(), c.Name, c.FirstName, QString());
        EXPECT_EQ(Dm->SQL_QueryPerson.RowCount(), c.Found);
    }
    EXPECT_EQ(
        Count(QStringLiteral("select count(*) from PERSON where NAME containing '?' or FIRSTNAME containing "
                             "'?' or STREET containing '?'")),
        0);
    EXPECT_TRUE(Boxes.Entries.empty());
}

TEST_F(TextCheckDb, ALetterWrittenWithACombiningAccentIsStoredAndFoundAsTheOneLetter)
{
    // As other programs put "é" on the clipboard: "e" followed by the combining acute accent.
    TDataSet &person = Dm->ZTablePerson;
    person.Open();
    person.Insert();
    person.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Rene\u0301"));
    person.FieldByName(QStringLiteral("FIRSTNAME"))->SetAsString(QStringLiteral("Louy\u0308s"));
    // 65 characters as written, 64 letters as stored: the column holds them.
    person.FieldByName(QStringLiteral("CITY"))->SetAsString(QString(63, u'x') + QStringLiteral("e\u0301"));
    person.Post();
    EXPECT_TRUE(Boxes.Entries.empty()) << Boxes.Entries[0].Text.toStdString();
    // Compared as bytes: the connection's character set is NONE.
    EXPECT_EQ(Db.Execute(QStringLiteral("select count(*) from PERSON where NAME = ? and FIRSTNAME = ? and "
                                        "CITY = ?"),
                         {QByteArray("Ren\xE9"), QByteArray("Lou\xFFs"), QByteArray(63, 'x') + "\xE9"})
                  .Rows.value(0)
                  .value(0)
                  .toLongLong(),
              1);

    // A long text of the subject list, which the database keeps in a blob.
    TDataSet &subjects = Dm->ZTableVorfallBezeichnung;
    if (subjects.IsEmpty())
        subjects.Insert();
    else
        subjects.Edit();
    subjects.FieldByName(QStringLiteral("TEXT"))->SetAsString(QStringLiteral("Cafe\u0301-Pacht"));
    subjects.Post();
    EXPECT_TRUE(Boxes.Entries.empty()) << Boxes.Entries[0].Text.toStdString();
    QList<QByteArray> stored;
    for (const auto &row : Db.Execute(QStringLiteral("select TEXT from VORFALL")).Rows)
        stored << row.value(0).toByteArray();
    EXPECT_EQ(stored, QList<QByteArray>{QByteArray("Caf\xE9-Pacht")});

    // The person is found however the accent is written in the search.
    struct TCase {
        QString Name;
        QString FirstName;
        int Found;
    };
    const TCase cases[] = {
        {QStringLiteral("René"), QString(), 1},
        {QStringLiteral("rene\u0301"), QString(), 1},
        // Upper-cased separately, "y" and its accent would become "Ÿ", which the stored "ÿ" is not.
        {QStringLiteral("Rene\u0301"), QStringLiteral("louy\u0308s"), 1},
        {QStringLiteral("Renq\u0301"), QString(), 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name.toStdString() + " " + c.FirstName.toStdString());
        Dm->SearchPersons(QString(), c.Name, c.FirstName, QString());
        EXPECT_EQ(Dm->SQL_QueryPerson.RowCount(), c.Found);
    }
    EXPECT_TRUE(Boxes.Entries.empty());
}
