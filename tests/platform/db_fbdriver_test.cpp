// The Firebird driver against a real embedded database (a fresh copy of the template per test).
#include "platform/fb_driver.h"
#include "register/dm_createDB.h"
#include "support/db_fixture.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

using ::testing::HasSubstr;

namespace
{

// Fixture with shortcuts on its connection Db; every statement here runs through Execute with
// positional parameters.
class FbDriver : public TDbFixture
{
  protected:
    qint64 Count(const QString &sql, const QVariantList &params = {})
    {
        // Returns the first column of the first row, or 0 when the result has no rows.
        return Db.Execute(sql, params).Rows.value(0).value(0).toLongLong();
    }
    void InsertPerson(int key, const QVariant &name)
    {
        Db.Execute(QStringLiteral("INSERT INTO PERSON (IDM_PERSON, NAME) VALUES (?, ?)"), {key, name});
    }
    QVariant PersonName(int key)
    {
        // Returns a null QVariant when no person has that key.
        return Db.Execute(QStringLiteral("SELECT NAME FROM PERSON WHERE IDM_PERSON = ?"), {key})
            .Rows.value(0)
            .value(0);
    }
};

TEST_F(FbDriver, TextIsStoredAsWindows1252)
{
    struct Case {
        QString written, read;
        int firstByte, bytes;
    };
    // Each case stores one byte per character: "Müßig" has 5 characters and 5 bytes, the quoted
    // text has 15 of each, and the euro sign alone takes a single byte.
    const Case cases[] = {
        {QStringLiteral("€"), QStringLiteral("€"), 0x80, 1},
        {QStringLiteral("Müßig"), QStringLiteral("Müßig"), 'M', 5},
        {QStringLiteral("„Zitat“ – Ende…"), QStringLiteral("„Zitat“ – Ende…"), 0x84, 15},
    };
    int key = 1;
    for (const Case &c : cases) {
        // key numbers the cases from 1, so after the loop it is one past the last stored person.
        InsertPerson(key, c.written);
        EXPECT_EQ(PersonName(key).toString(), c.read) << c.written.toStdString();
        auto r = Db.Execute(
            QStringLiteral("SELECT ASCII_VAL(NAME), OCTET_LENGTH(NAME) FROM PERSON WHERE IDM_PERSON = ?"),
            {key});
        EXPECT_EQ(r.Rows[0][0].toInt(), c.firstByte) << c.written.toStdString();
        EXPECT_EQ(r.Rows[0][1].toInt(), c.bytes) << c.written.toStdString();
        ++key;
    }
    // Literals in the statement text take the same way.
    Db.Execute(QStringLiteral("UPDATE PERSON SET CITY = 'Straße €' WHERE IDM_PERSON = 1"));
    // The literal written into the statement text compares equal to the same text bound as a
    // parameter.
    EXPECT_EQ(
        Count(QStringLiteral("SELECT COUNT(*) FROM PERSON WHERE CITY = ?"), {QStringLiteral("Straße €")}), 1);

    // What Windows-1252 lacks is refused, never stored as "?" (one character outside the BMP too).
    for (const QString &text : {QStringLiteral("Ωmega"), QStringLiteral("a😀b")}) {
        // Ω and the emoji (a surrogate pair in QString) have no Windows-1252 byte. Both the bound
        // parameter and the literal must fail with the driver's German message.
        EXPECT_THAT([&] { InsertPerson(key, text); },
                    ::testing::ThrowsMessage<EDatabaseError>(HasSubstr("nicht speichern kann")))
            << text.toStdString();
        EXPECT_THROW(
            Db.Execute(QStringLiteral("UPDATE PERSON SET CITY = '%1' WHERE IDM_PERSON = 1").arg(text)),
            EDatabaseError);
    }
    // The three persons come from the cases; none comes from the refused texts.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM PERSON")), key - 1);
    EXPECT_EQ(
        Count(QStringLiteral("SELECT COUNT(*) FROM PERSON WHERE NAME CONTAINING '?' OR CITY CONTAINING '?'")),
        0);
}

TEST_F(FbDriver, IntegersAreCheckedAgainstTheColumnType)
{
    struct Case {
        QVariant key;
        bool fits;
    };
    // The bounds of SMALLINT pass. One past either bound fails, also when the number arrives as
    // text or as a double.
    const Case cases[] = {
        {32767, true},    {-32768, true},  {32768, false},
        {40000, false},   {-32769, false}, {QStringLiteral("40000"), false},
        {40000.0, false},
    };
    for (const Case &c : cases) {
        const QString sql = QStringLiteral("INSERT INTO URKUNDE (IDM_URKUNDE, GEGENSTAND) VALUES (?, 'x')");
        if (c.fits) {
            EXPECT_NO_THROW(Db.Execute(sql, {c.key})) << c.key.toString().toStdString();
            continue;
        }
        try {
            Db.Execute(sql, {c.key});
            ADD_FAILURE() << "stored " << c.key.toString().toStdString();
        } catch (const EDatabaseError &e) {
            EXPECT_THAT(e.Message().toStdString(), HasSubstr("Der Wert "));
            EXPECT_THAT(e.Message().toStdString(), HasSubstr("SMALLINT"));
            EXPECT_THAT(e.Message().toStdString(), HasSubstr("-32768 bis 32767"));
        }
    }
    // Only the two boundary keys were stored.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM URKUNDE")), 2);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM URKUNDE WHERE IDM_URKUNDE NOT IN (32767, -32768)")),
              0);

    // INTEGER columns (domains too) and the WHERE side get the same check.
    EXPECT_THROW(
        Db.Execute(QStringLiteral("INSERT INTO PERSON (IDM_PERSON) VALUES (?)"), {qint64(3000000000)}),
        EDatabaseError);
    // 70000 is out of range for the SMALLINT key it is compared with, and it is refused just like
    // a value that would be stored.
    EXPECT_THROW(Db.Execute(QStringLiteral("SELECT * FROM URKUNDE WHERE IDM_URKUNDE = ?"), {70000}),
                 EDatabaseError);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM PERSON")), 0);
}

TEST_F(FbDriver, ErrorsCarryTheServersMessage)
{
    try {
        Db.Execute(QStringLiteral(
            "INSERT INTO URKUNDEBETEIDIGTE (IDM_URKUNDEBETEIDIGTE, PERSON_ID) VALUES (1, 999)"));
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError &e) {
        EXPECT_THAT(e.Message().toStdString(), HasSubstr("FK_URKUNDEBETEIDIGTE_1"));
        // The server's error code comes along with the message.
        EXPECT_NE(e.ErrorCode(), 0);
    }
    try {
        Db.Execute(QStringLiteral("SELEC * FROM URKUNDE"));
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError &e) {
        EXPECT_THAT(e.Message().toStdString(), HasSubstr("Token unknown"));
    }
    // The statement has a placeholder, but no value was passed for it.
    EXPECT_THROW(Db.Execute(QStringLiteral("SELECT * FROM URKUNDE WHERE IDM_URKUNDE = ?")), EDatabaseError);
    // The connection stays usable after failures.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM URKUNDEBETEIDIGTE")), 0);
}

TEST_F(FbDriver, TraceReportsEveryStepAndFailures)
{
    std::vector<TTraceEvent> events;
    // The fixture's connection outlives this test body: its disconnect in TearDown must not
    // reach the listener, which writes into a vector of this body.
    const int listener = Db.AddTraceListener([&](const TTraceEvent &e) { events.push_back(e); });
    // Removes the listener when the test body ends, before the fixture's TearDown disconnects.
    const auto unlisten = qScopeGuard([&] { Db.RemoveTraceListener(listener); });
    Db.Execute(QStringLiteral("SELECT IDM_URKUNDE FROM URKUNDE WHERE IDM_URKUNDE = ?"), {5});
    // A run with one parameter reports three steps: prepare, bind and execute.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].Category, TTraceCategory::Prepare);
    EXPECT_EQ(events[1].Category, TTraceCategory::BindPrepared);
    EXPECT_EQ(events[2].Category, TTraceCategory::ExecutePrepared);
    EXPECT_EQ(events[2].Message, QStringLiteral("SELECT IDM_URKUNDE FROM URKUNDE WHERE IDM_URKUNDE = ?"));
    // Text() puts a timestamp before the category, the protocol and the statement.
    EXPECT_THAT(events[2].Text().toStdString(),
                testing::MatchesRegex(
                    "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} cat: Execute prepared, "
                    "proto: firebirdd-2.5, msg: SELECT IDM_URKUNDE FROM URKUNDE WHERE IDM_URKUNDE = \\?"));

    // Run again (from the prepared statement), it reports the same steps.
    events.clear();
    Db.Execute(QStringLiteral("SELECT IDM_URKUNDE FROM URKUNDE WHERE IDM_URKUNDE = ?"), {6});
    ASSERT_EQ(events.size(), 3u);
    // The kept statement still reports a Prepare step on its second run.
    EXPECT_EQ(events[0].Category, TTraceCategory::Prepare);
    // The bind step lists each parameter as position=value, counting from 1.
    EXPECT_EQ(events[1].Message, QStringLiteral("1=6"));
    EXPECT_EQ(events[2].Category, TTraceCategory::ExecutePrepared);

    events.clear();
    EXPECT_THROW(Db.Execute(QStringLiteral("SELECT NOPE FROM URKUNDE")), EDatabaseError);
    // A statement that fails to prepare stops there: one failed event, carrying the error code and
    // the server's text that names the unknown column.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(events[0].Failed);
    EXPECT_EQ(events[0].Category, TTraceCategory::Prepare);
    EXPECT_THAT(events[0].Text().toStdString(), HasSubstr(", errcode: "));
    EXPECT_THAT(events[0].Text().toStdString(), HasSubstr("NOPE"));

    events.clear();
    EXPECT_THROW(Db.Execute(QStringLiteral("INSERT INTO URKUNDE (IDM_URKUNDE) VALUES (?)"), {40000}),
                 EDatabaseError);
    // Prepare succeeds and the bind refuses 40000 for the SMALLINT column, so no execute step
    // follows.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].Category, TTraceCategory::BindPrepared);
    EXPECT_TRUE(events[1].Failed);

    events.clear();
    Db.StartTransaction();
    Db.Rollback();
    Db.Disconnect();
    // Start and rollback give one Transaction event each, followed by one Disconnect event.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].Category, TTraceCategory::Transaction);
    EXPECT_EQ(events[1].Category, TTraceCategory::Transaction);
    EXPECT_EQ(events[2].Category, TTraceCategory::Disconnect);

    events.clear();
    // Reconnecting reports a single Connect event, whose message names the database file.
    ConnectEmbedded(Db, DatabasePath);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Category, TTraceCategory::Connect);
    EXPECT_THAT(events[0].Message.toStdString(), HasSubstr(DatabasePath.toStdString()));
}

TEST_F(FbDriver, ExplicitTransactionsCommitOrRollBackTogether)
{
    Db.StartTransaction();
    EXPECT_TRUE(Db.InTransaction());
    InsertPerson(1, QStringLiteral("A"));
    InsertPerson(2, QStringLiteral("B"));
    // Rollback drops both inserts and leaves no transaction open.
    Db.Rollback();
    EXPECT_FALSE(Db.InTransaction());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM PERSON")), 0);

    Db.StartTransaction();
    InsertPerson(1, QStringLiteral("A"));
    Db.Commit();
    // After Commit, each statement commits on its own again.
    InsertPerson(2, QStringLiteral("B")); // on its own again, committed at once
    Db.Disconnect();
    // A new connection sees both persons, so both were committed.
    ConnectEmbedded(Db, DatabasePath);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM PERSON")), 2);
}

TEST_F(FbDriver, ValuesOfEveryKindRoundTrip)
{
    const QDateTime when(QDate(2024, 2, 29), QTime(13, 45, 7, 123));
    auto r = Db.Execute(
        QStringLiteral("INSERT INTO URKUNDE (IDM_URKUNDE, AUSSTELLUNGSTAG, BEMERKUNG) VALUES (?, ?, ?)"),
        {7, when, QVariant()});
    // RowsAffected counts the one inserted row.
    EXPECT_EQ(r.RowsAffected, 1);
    r = Db.Execute(
        QStringLiteral("SELECT IDM_URKUNDE, AUSSTELLUNGSTAG, BEMERKUNG, READONLY, "
                       "CAST(AUSSTELLUNGSTAG AS DATE), CAST(1.25 AS DOUBLE PRECISION) FROM URKUNDE"));
    ASSERT_EQ(r.Rows.size(), 1);
    EXPECT_EQ(r.Columns[0].Type, TFieldType::SmallInt);
    EXPECT_EQ(r.Columns[0].Name, QStringLiteral("IDM_URKUNDE"));
    EXPECT_EQ(r.Columns[0].Relation, QStringLiteral("URKUNDE"));
    EXPECT_EQ(r.Columns[1].Type, TFieldType::DateTime);
    EXPECT_EQ(r.Columns[2].Type, TFieldType::String);
    EXPECT_EQ(r.Columns[2].Size, 255);
    // Integer columns come back as qint64, SMALLINT included.
    EXPECT_EQ(r.Rows[0][0], QVariant(qint64(7)));
    EXPECT_EQ(r.Rows[0][1].toDateTime(), when);
    EXPECT_TRUE(r.Rows[0][2].isNull());
    // READONLY was left out of the insert, so it holds the column default.
    EXPECT_EQ(r.Rows[0][3], QVariant(qint64(0))); // the column default
    EXPECT_EQ(r.Rows[0][4].toDate(), QDate(2024, 2, 29));
    EXPECT_DOUBLE_EQ(r.Rows[0][5].toDouble(), 1.25);

    // A date that is none is stored as NULL, never as some far-off day.
    Db.Execute(QStringLiteral("INSERT INTO URKUNDE (IDM_URKUNDE, AUSSTELLUNGSTAG) VALUES (8, ?)"),
               {QDateTime()});
    // An invalid QDate also binds without error; WHERE 1 = 0 keeps the statement from changing any
    // row.
    Db.Execute(QStringLiteral("UPDATE PERSON SET BIRTH = ? WHERE 1 = 0"), {QDate()});
    // The invalid QDateTime stored in row 8 reads back as NULL.
    EXPECT_TRUE(Db.Execute(QStringLiteral("SELECT AUSSTELLUNGSTAG FROM URKUNDE WHERE IDM_URKUNDE = 8"))
                    .Rows[0][0]
                    .isNull());
    Db.Execute(QStringLiteral("DELETE FROM URKUNDE WHERE IDM_URKUNDE = 8"));

    r = Db.Execute(QStringLiteral("UPDATE URKUNDE SET GEGENSTAND = ? WHERE IDM_URKUNDE > ?"),
                   {QStringLiteral("Kauf"), 0});
    // Row 8 was deleted, so only row 7 is changed.
    EXPECT_EQ(r.RowsAffected, 1);
    r = Db.Execute(QStringLiteral("INSERT INTO PERSON (IDM_PERSON) VALUES (-1) RETURNING IDM_PERSON"));
    ASSERT_EQ(r.Rows.size(), 1);
    // The trigger replaced -1 with its own key; RETURNING gives the value actually stored.
    EXPECT_EQ(r.Rows[0][0].toInt(), 45);
}

TEST_F(FbDriver, TextAndBinaryBlobs)
{
    // The subject list: a binary blob holding the program's text as Windows-1252.
    const QString subjects = QStringLiteral("Kaufvertrag\rGrundschuld – Löschung\rÜbergabe €");
    Db.Execute(QStringLiteral("INSERT INTO VORFALL (IDM_VORFALL, TEXT) VALUES (1, ?)"), {subjects});
    auto r = Db.Execute(QStringLiteral("SELECT TEXT FROM VORFALL"));
    EXPECT_EQ(r.Columns[0].Type, TFieldType::Blob);
    // Each non-ASCII character became a single byte in the blob.
    EXPECT_EQ(r.Rows[0][0].toByteArray(), QByteArray("Kaufvertrag\rGrundschuld \x96 L\xf6schung\r\xdc"
                                                     "bergabe \x80"));

    QByteArray binary(100000, '\0');
    // char(i * 7) keeps the low 8 bits, so the bytes run through every value, zeros included.
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char(i * 7);
    // A long memo of 50004 characters, all but four of them non-ASCII.
    QString memo = QString(50000, QChar(u'ä')) + QStringLiteral("Ende");
    Db.Execute(QStringLiteral("INSERT INTO MATERIAL (IDM_MATERIAL, BILD) VALUES (1, ?)"), {memo});
    Db.Execute(QStringLiteral("INSERT INTO DOCUMENT (IDM_DOCUMENT, BLOBF) VALUES (1, ?)"), {binary});
    r = Db.Execute(QStringLiteral("SELECT BILD FROM MATERIAL"));
    // BILD reads as Memo, that is as text, while VORFALL.TEXT reads as Blob.
    EXPECT_EQ(r.Columns[0].Type, TFieldType::Memo);
    EXPECT_EQ(r.Rows[0][0].toString(), memo);
    r = Db.Execute(QStringLiteral("SELECT BLOBF, REMARKS FROM DOCUMENT"));
    EXPECT_EQ(r.Rows[0][0].toByteArray(), binary);
    // REMARKS was not written, so it reads back as null.
    EXPECT_TRUE(r.Rows[0][1].isNull());
}

TEST_F(FbDriver, MetadataWithTypedDefaults)
{
    // The table name is given in mixed case and still finds URKUNDE.
    auto columns = Db.TableColumns(QStringLiteral("Urkunde"));
    ASSERT_EQ(columns.size(), 7);
    EXPECT_EQ(columns[0].Name, QStringLiteral("IDM_URKUNDE"));
    EXPECT_EQ(columns[0].Type, TFieldType::SmallInt);
    EXPECT_FALSE(columns[0].Nullable);
    EXPECT_EQ(columns[2].Type, TFieldType::DateTime);
    EXPECT_EQ(columns[6].Name, QStringLiteral("READONLY"));
    // Defaults come typed: READONLY's default is the qint64 0.
    EXPECT_EQ(columns[6].DefaultValue, QVariant(qint64(0)));
    EXPECT_TRUE(columns[1].DefaultValue.isNull());

    auto person = Db.TableColumns(QStringLiteral("PERSON"));
    ASSERT_EQ(person.size(), 29);
    auto byName = [&](const QString &n) {
        for (const auto &c : person)
            if (c.Name == n)
                return c;
        return TColumnInfo{};
    };
    EXPECT_EQ(byName(QStringLiteral("SEX")).DefaultValue, QVariant(QStringLiteral("U")));
    EXPECT_EQ(byName(QStringLiteral("NAME")).DefaultValue, QVariant(QString(""))); // empty text, not null
    EXPECT_FALSE(byName(QStringLiteral("NAME")).DefaultValue.isNull());
    EXPECT_EQ(byName(QStringLiteral("NAME")).Size, 64);
    EXPECT_EQ(byName(QStringLiteral("ISACTIVE")).DefaultValue, QVariant(qint64(1)));
    EXPECT_EQ(byName(QStringLiteral("REMARKS")).Type, TFieldType::Blob);
    EXPECT_FALSE(byName(QStringLiteral("IDM_PERSON")).Nullable);
    // 'NOW' stands for the moment of the insert: no fixed default.
    EXPECT_TRUE(Db.TableColumns(QStringLiteral("DOCUMENT"))[5].DefaultValue.isNull());

    EXPECT_EQ(Db.PrimaryKey(QStringLiteral("PERSON")), QStringList{QStringLiteral("IDM_PERSON")});
    EXPECT_EQ(Db.PrimaryKey(QStringLiteral("URKUNDEBETEIDIGTE")),
              QStringList{QStringLiteral("IDM_URKUNDEBETEIDIGTE")});
    // CALL has no primary key and NO_SUCH_TABLE does not exist; both give empty results rather
    // than errors.
    EXPECT_TRUE(Db.PrimaryKey(QStringLiteral("CALL")).isEmpty());
    EXPECT_TRUE(Db.TableColumns(QStringLiteral("NO_SUCH_TABLE")).isEmpty());
}

TEST_F(FbDriver, GeneratorsHandOutTheirNextValue)
{
    // Each fresh copy of the template hands out 46 first, and each call steps the generator by
    // one.
    EXPECT_EQ(Db.GeneratorValue(QStringLiteral("GEN_URKUNDE_IDM")), 46);
    EXPECT_EQ(Db.GeneratorValue(QStringLiteral("GEN_URKUNDE_IDM")), 47);
    // A step of 0 returns the current value without moving it.
    EXPECT_EQ(Db.GeneratorValue(QStringLiteral("GEN_URKUNDE_IDM"), 0), 47);
    // A name that is not a plain generator name is refused, and so is a name that does not exist.
    EXPECT_THROW(Db.GeneratorValue(QStringLiteral("GEN_X; DROP TABLE URKUNDE")), EDatabaseError);
    EXPECT_THROW(Db.GeneratorValue(QStringLiteral("GEN_NOT_THERE")), EDatabaseError);
}

// Statements are prepared once per connection and run again: every run binds its own values, reads
// its own rows and counts its own changes.
TEST_F(FbDriver, AStatementRunsAgainWithOtherValuesOfOtherKinds)
{
    // Across the three runs, the key is bound as int, text and double, the name as text, null and
    // bytes, and the birth as date, date-time and invalid date.
    const QString insert = QStringLiteral("INSERT INTO PERSON (IDM_PERSON, NAME, BIRTH) VALUES (?, ?, ?)");
    Db.Execute(insert, {1, QStringLiteral("Müller €"), QDate(1970, 5, 17)});
    Db.Execute(insert, {QStringLiteral("2"), QVariant(), QDateTime(QDate(1980, 1, 2), QTime(3, 4))});
    Db.Execute(insert, {3.0, QByteArray("Bytes"), QDate()});
    // The key refused in the fourth run must leave the statement usable for the fifth.
    EXPECT_THROW(Db.Execute(insert, {qint64(3000000000), QStringLiteral("zu groß"), QVariant()}),
                 EDatabaseError);
    Db.Execute(insert, {4, QStringLiteral("Vier"), QVariant()});

    const QString select = QStringLiteral(
        "SELECT IDM_PERSON, NAME, BIRTH FROM PERSON WHERE IDM_PERSON >= ? ORDER BY IDM_PERSON");
    struct Case {
        QVariant from;
        QList<int> keys;
    };
    const Case cases[] = {
        {1, {1, 2, 3, 4}}, {3, {3, 4}}, {5, {}}, {QStringLiteral("2"), {2, 3, 4}}, {1, {1, 2, 3, 4}}};
    for (const Case &c : cases) {
        const TResultSet r = Db.Execute(select, {c.from});
        ASSERT_EQ(r.Columns.size(), 3);
        EXPECT_EQ(r.Columns[1].Name, QStringLiteral("NAME"));
        QList<int> keys;
        for (const auto &row : r.Rows)
            keys << row[0].toInt();
        EXPECT_EQ(keys, c.keys) << c.from.toString().toStdString();
    }
    const TResultSet all = Db.Execute(select, {1});
    EXPECT_EQ(all.Rows[0][1].toString(), QStringLiteral("Müller €"));
    EXPECT_EQ(all.Rows[0][2].toDate(), QDate(1970, 5, 17));
    // Person 2's name is null; person 3's bytes read back as text, and its invalid date reads back
    // as NULL.
    EXPECT_TRUE(all.Rows[1][1].isNull());
    EXPECT_EQ(all.Rows[1][2].toDateTime(), QDateTime(QDate(1980, 1, 2), QTime(3, 4)));
    EXPECT_EQ(all.Rows[2][1].toString(), QStringLiteral("Bytes"));
    EXPECT_TRUE(all.Rows[2][2].isNull());

    const QString update = QStringLiteral("UPDATE PERSON SET CITY = ? WHERE IDM_PERSON <= ?");
    // Persons with keys up to 1, 3 and 0: one row, three rows and no row are changed.
    EXPECT_EQ(Db.Execute(update, {QStringLiteral("Bonn"), 1}).RowsAffected, 1);
    EXPECT_EQ(Db.Execute(update, {QStringLiteral("Köln"), 3}).RowsAffected, 3);
    EXPECT_EQ(Db.Execute(update, {QStringLiteral("Aachen"), 0}).RowsAffected, 0);

    // Inside an explicit transaction, and on a new connection.
    Db.StartTransaction();
    Db.Execute(insert, {10, QStringLiteral("Zehn"), QVariant()});
    EXPECT_EQ(Db.Execute(select, {10}).Rows.size(), 1);
    Db.Rollback();
    // The rollback removed person 10.
    EXPECT_EQ(Db.Execute(select, {10}).Rows.size(), 0);
    Db.Disconnect();
    ConnectEmbedded(Db, DatabasePath);
    // Keys 3 and 4 lie at or above 3.
    EXPECT_EQ(Db.Execute(select, {3}).Rows.size(), 2);
    EXPECT_EQ(Db.Execute(update, {QStringLiteral("Bonn"), 3}).RowsAffected, 3);

    // The key comes from the table's trigger each time.
    const QString returning =
        QStringLiteral("INSERT INTO PERSON (IDM_PERSON, NAME) VALUES (-1, ?) RETURNING IDM_PERSON");
    const int first = Db.Execute(returning, {QStringLiteral("A")}).Rows.value(0).value(0).toInt();
    const int second = Db.Execute(returning, {QStringLiteral("B")}).Rows.value(0).value(0).toInt();
    // Each run of the same INSERT gets a new key from the trigger, one higher than the last.
    EXPECT_EQ(second, first + 1);
}

// A statement that failed while it ran (in the bind, in the server's checks, while rows were read)
// does not spoil the next run of the same text.
TEST_F(FbDriver, AFailedRunDoesNotSpoilTheNextRun)
{
    InsertPerson(1, QStringLiteral("A"));
    InsertPerson(2, QStringLiteral("B"));
    const QString insert = QStringLiteral("INSERT INTO PERSON (IDM_PERSON, NAME) VALUES (?, ?)");
    // Key 1 is already taken, and the next run passes only one of the two values.
    EXPECT_THROW(Db.Execute(insert, {1, QStringLiteral("doppelt")}), EDatabaseError);
    EXPECT_THROW(Db.Execute(insert, {3}), EDatabaseError);
    EXPECT_NO_THROW(Db.Execute(insert, {3, QStringLiteral("C")}));

    // Division by zero in the row of person 2: the cursor was open when it failed.
    const QString divide = QStringLiteral("SELECT 10 / (IDM_PERSON - CAST(? AS INTEGER)) FROM PERSON");
    // With 2 bound, person 2 gives 10 / 0. With 0 bound, no row divides by zero, so all 3 rows
    // come back.
    EXPECT_THROW(Db.Execute(divide, {2}), EDatabaseError);
    EXPECT_EQ(Db.Execute(divide, {0}).Rows.size(), 3);

    Db.StartTransaction();
    // Failures inside the explicit transaction do not end it: person 4 is inserted and committed,
    // and the divide with 5 meets no zero among keys 1 to 4.
    EXPECT_THROW(Db.Execute(insert, {2, QStringLiteral("doppelt")}), EDatabaseError);
    EXPECT_THROW(Db.Execute(divide, {1}), EDatabaseError);
    Db.Execute(insert, {4, QStringLiteral("D")});
    EXPECT_EQ(Db.Execute(divide, {5}).Rows.size(), 4);
    Db.Commit();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM PERSON")), 4);
}

// Changing a table must never meet statements prepared against its old form, and the prepared
// statements must not hold the table against the change.
TEST_F(FbDriver, StatementsPreparedBeforeATableChangeAreNotRunAgain)
{
    Db.Execute(QStringLiteral("CREATE TABLE T (A INTEGER)"));
    Db.Execute(QStringLiteral("INSERT INTO T (A) VALUES (?)"), {1});
    const QString all = QStringLiteral("SELECT * FROM T");
    EXPECT_EQ(Db.Execute(all).Columns.size(), 1);

    Db.Execute(QStringLiteral("ALTER TABLE T ADD B VARCHAR(10)"));
    TResultSet r = Db.Execute(all);
    // The same SELECT * text, run after the ALTER, shows the new column B.
    ASSERT_EQ(r.Columns.size(), 2);
    EXPECT_EQ(r.Columns[1].Name, QStringLiteral("B"));

    Db.Execute(QStringLiteral("DROP TABLE T"));
    EXPECT_THROW(Db.Execute(all), EDatabaseError);
    Db.Execute(QStringLiteral("CREATE TABLE T (C SMALLINT)"));
    // The old INSERT text names column A, which the new T does not have.
    EXPECT_THROW(Db.Execute(QStringLiteral("INSERT INTO T (A) VALUES (?)"), {1}), EDatabaseError);
    Db.Execute(QStringLiteral("INSERT INTO T (C) VALUES (?)"), {2});
    // 40000 is checked against the new column C's SMALLINT type, not the dropped INTEGER one.
    EXPECT_THROW(Db.Execute(QStringLiteral("INSERT INTO T (C) VALUES (?)"), {40000}), EDatabaseError);
    r = Db.Execute(all);
    ASSERT_EQ(r.Columns.size(), 1);
    EXPECT_EQ(r.Columns[0].Type, TFieldType::SmallInt);
    EXPECT_EQ(r.Rows.size(), 1);

    // A change inside an explicit transaction counts from its commit.
    Db.StartTransaction();
    Db.Execute(QStringLiteral("ALTER TABLE T ADD D INTEGER"));
    Db.Execute(all);
    Db.Commit();
    // The select run inside the transaction did not keep the old column list: after the commit it
    // shows C and D.
    EXPECT_EQ(Db.Execute(all).Columns.size(), 2);
}

TEST_F(FbDriver, KeptStatementsAreBoundedAndLetGoWhenATableChanges)
{
    const QString kept =
        QStringLiteral("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION");
    // Each text differs by its number, so each one is a new statement for the connection to keep.
    for (int i = 0; i < FirebirdKeptStatements + 50; ++i)
        Db.Execute(QStringLiteral("SELECT %1 + CAST(? AS INTEGER) FROM RDB$DATABASE").arg(i), {i});
    // The statements kept and the one counting them.
    EXPECT_EQ(Count(kept), FirebirdKeptStatements + 1);
    Db.Execute(QStringLiteral("CREATE TABLE T (A INTEGER)"));
    // The table change lets go of every kept statement, leaving only the count itself.
    EXPECT_EQ(Count(kept), 1);
}

TEST_F(FbDriver, ConnectFailuresAreDatabaseErrors)
{
    TConnection other;
    try {
        // TempDir comes from the fixture, and no file named missing.fdb exists there.
        ConnectEmbedded(other, TempDir->path() + QStringLiteral("/missing.fdb"));
        ADD_FAILURE() << "connected to a missing file";
    } catch (const EDatabaseError &e) {
        EXPECT_THAT(e.Message().toStdString(), HasSubstr("missing.fdb"));
    }
    // A failed connect leaves the connection closed.
    EXPECT_FALSE(other.Connected());

    // A server that is not there: the client library's network message.
    other.HostName = QStringLiteral("127.0.0.1");
    // Nothing listens on port 1, so the connect fails with the client library's network message.
    other.Port = 1;
    try {
        other.Connect();
        ADD_FAILURE() << "connected to port 1";
    } catch (const EDatabaseError &e) {
        EXPECT_THAT(e.Message().toStdString(), HasSubstr("network"));
    }
}

TEST_F(FbDriver, SecondProcessOnTheSameFileIsRefused)
{
    const QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    // Skips when the isql-fb program is not installed.
    if (isql.isEmpty())
        GTEST_SKIP() << "isql-fb not installed";
    InsertPerson(1, QStringLiteral("A"));
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // isql reads the query from standard input, which is closed after writing so that isql ends;
    // the merged output is then searched for the lock error.
    p.start(isql, {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("sysdba"), DatabasePath});
    p.write("SELECT COUNT(*) FROM PERSON;\n");
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString out = QString::fromLocal8Bit(p.readAll());
    EXPECT_THAT(out.toStdString(), HasSubstr("lock")) << out.toStdString();
    // Our own connection goes on unharmed.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM PERSON")), 1);
}

// The embedded engine must not need the server's lock folder, which only its own account may write.
// Run as root, this runs the test below again as the unprivileged "nobody", from a copy of this
// program in a folder that user can reach (the build tree may lie under root's home); the child
// makes its own database, so it needs nothing of the build tree.
TEST(FbEmbedded, WorksForANormalUser)
{
    // Only root starts the child; any other user is unprivileged already.
    if (getuid() != 0)
        GTEST_SKIP() << "running as a normal user already";
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    ASSERT_FALSE(setpriv.isEmpty()) << "setpriv not installed";
    // The folder lies under /tmp and gets mode 0777 so that the unprivileged child can use it.
    QTemporaryDir dir(QStringLiteral("/tmp/velloran-nobody-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    const QString exe = dir.filePath(QStringLiteral("fbtest"));
    // /proc/self/exe links to the running test program; the copy is made executable for everyone.
    ASSERT_TRUE(QFile::copy(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(), exe));
    ASSERT_EQ(chmod(QFile::encodeName(exe).constData(), 0755), 0);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child gets no FIREBIRD_LOCK from this environment, and its temporary files and home both
    // lie in the shared folder.
    env.remove(QStringLiteral("FIREBIRD_LOCK"));
    env.insert(QStringLiteral("TMPDIR"), dir.path());
    env.insert(QStringLiteral("HOME"), dir.path());
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir.path());
    p.setProcessChannelMode(QProcess::MergedChannels);
    // Runs the copy as uid and gid 65534 with no supplementary groups, selecting only the disabled
    // test and allowing disabled tests to run.
    p.start(setpriv,
            {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
             QStringLiteral("--clear-groups"), exe, QStringLiteral("--gtest_also_run_disabled_tests"),
             QStringLiteral("--gtest_filter=FbEmbedded.DISABLED_CreateAndWriteAsThisUser")});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(p.readAll());
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
    // The child counts as passing only if gtest reports one passed test, not just on a zero exit
    // code.
    EXPECT_THAT(out.toStdString(), HasSubstr("[  PASSED  ] 1 test"));
}

// Run only by the test above, as "nobody": make a database with the embedded engine, write, read.
TEST(FbEmbedded, DISABLED_CreateAndWriteAsThisUser)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("NOTAR.FDB"));
    // CreateDatabaseFile makes the file itself, so no template from the build tree is needed.
    ASSERT_NO_THROW(CreateDatabaseFile(path));
    TConnection db;
    ASSERT_NO_THROW(ConnectEmbedded(db, path));
    db.Execute(QStringLiteral("CREATE TABLE T (I INTEGER)"));
    db.Execute(QStringLiteral("INSERT INTO T (I) VALUES (?)"), {qint64(7)});
    const TResultSet r = db.Execute(QStringLiteral("SELECT I FROM T"));
    ASSERT_EQ(r.Rows.size(), 1);
    EXPECT_EQ(r.Rows[0][0].toLongLong(), 7);
}

} // namespace
