/*
 * Sets up each test on a fresh copy of the template database and gives SQL helpers that draw keys
 * from database generators and read values back through the data module's connection. SetUp must
 * finish before any helper runs, since every helper uses Dm. TearDown destroys the data module
 * before the Folder member is destroyed. NewLog returns only the log texts added since its
 * previous call.
 */
#include "support/person_fixture.h"

#include "base/u_logfile.h"
#include "register/u_VelloranConfig.h"
#include "support/db_fixture.h"

#include <QDate>
#include <QFile>

void TPersonDbTest::SetUp()
{
    LogLevel = 10;
    ProgramFolder = Folder.Path();
    ProgramConfig = {};
    // QFile::copy fails on an existing target and creates no folders, so the path is prepared
    // through the folder helper and the placeholder removed before copying.
    Folder.WriteFile(QStringLiteral("EmptyDB/NOTAR.FDB"), QByteArray());
    QFile::remove(Folder.Path() + QStringLiteral("EmptyDB/NOTAR.FDB"));
    ASSERT_TRUE(QFile::copy(TemplateDatabasePath(), Folder.Path() + QStringLiteral("EmptyDB/NOTAR.FDB")));
    // The connection string points at DATABASE/NOTAR.FDB, not at the EmptyDB copy; the assertion
    // below only checks that the data module ended up connected.
    ProgramConfig.ConnectionString = Folder.Path() + QStringLiteral("DATABASE/NOTAR.FDB");
    Dm = std::make_unique<TDataModul_Notar>();
    ASSERT_TRUE(Dm->ZConnectionFirebird.Connected());
    // Moves the log mark past everything written during setup, so a test's first NewLog returns
    // only that test's texts.
    NewLog();
}

void TPersonDbTest::TearDown()
{
    Dm.reset();
}

int TPersonDbTest::AddPerson(std::initializer_list<std::pair<const char *, QVariant>> columns)
{
    // The generated key goes first as IDM_PERSON, and each pair adds a column name, a placeholder
    // and a value: {{"NAME","Muster"}} gives insert into PERSON (IDM_PERSON,NAME) values (?,?).
    const int id = int(Dm->ZConnectionFirebird.GeneratorValue(QStringLiteral("GEN_PERSON")));
    QStringList names{QStringLiteral("IDM_PERSON")};
    QStringList marks{QStringLiteral("?")};
    QVariantList values{id};
    for (const auto &[name, value] : columns) {
        names << QString::fromLatin1(name);
        marks << QStringLiteral("?");
        values << value;
    }
    Dm->ZConnectionFirebird.Execute(
        QStringLiteral("insert into PERSON (%1) values (%2)").arg(names.join(u','), marks.join(u',')),
        values);
    return id;
}

int TPersonDbTest::AddRepresentation(int from, int to)
{
    const int id = int(Dm->ZConnectionFirebird.GeneratorValue(QStringLiteral("GEN_PERSON2PERSON_ID")));
    Dm->ZConnectionFirebird.Execute(
        QStringLiteral("insert into PERSON2PERSON (IDM_PERSON2PERSON, FROMPERSON, TOPERSON) values (?,?,?)"),
        {id, from, to});
    return id;
}

void TPersonDbTest::AddDeedWith(int personId, int year)
{
    const int deed = int(Dm->ZConnectionFirebird.GeneratorValue(QStringLiteral("GEN_URKUNDE_IDM")));
    // The deed is numbered "1", dated 1 March of the given year at midnight, and stored with
    // READONLY 0.
    Dm->ZConnectionFirebird.Execute(
        QStringLiteral("insert into URKUNDE (IDM_URKUNDE, URKUNDENNUMMER, AUSSTELLUNGSTAG, READONLY) "
                       "values (?,?,?,0)"),
        {deed, QStringLiteral("1"), QDateTime(QDate(year, 3, 1), QTime(0, 0))});
    Dm->ZConnectionFirebird.Execute(
        QStringLiteral("insert into URKUNDEBETEIDIGTE (URKUNDE_ID, PERSON_ID, PERSONTEXT) values (?,?,?)"),
        {deed, personId, QStringLiteral("Teilnehmer")});
}

QString TPersonDbTest::PersonColumn(int id, const QString &column)
{
    const TResultSet r = Dm->ZConnectionFirebird.Execute(
        QStringLiteral("select %1 from PERSON where IDM_PERSON = ?").arg(column), {id});
    // "<no person>" marks a missing row, so it is not confused with an empty or NULL column, which
    // reads as "".
    return r.Rows.isEmpty() ? QStringLiteral("<no person>") : r.Rows[0][0].toString();
}

int TPersonDbTest::CountRows(const QString &sqlFromWhere, const QVariantList &params)
{
    const TResultSet r =
        Dm->ZConnectionFirebird.Execute(QStringLiteral("select count(*) ") + sqlFromWhere, params);
    // Gives -1 when the query returns no row.
    return r.Rows.isEmpty() ? -1 : r.Rows[0][0].toInt();
}

QStringList TPersonDbTest::NewLog()
{
    const QStringList all = Folder.LogTexts();
    // Texts past FLogMark are new, and the mark then moves to the current count: 7 texts with mark
    // 5 return the last 2 and set the mark to 7.
    const QStringList fresh = all.mid(FLogMark);
    FLogMark = int(all.size());
    return fresh;
}
