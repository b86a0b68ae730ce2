// Creation of the register database from the program's script, and the template copy.
#include "register/dm_createDB.h"
#include "support/db_fixture.h"
#include "support/messagebox_recorder.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <sys/stat.h>

using ::testing::HasSubstr;

namespace
{

qint64 Scalar(TConnection &db, const QString &sql)
{
    // The first column of the first row. value() gives 0 when the query returns no row.
    return db.Execute(sql).Rows.value(0).value(0).toLongLong();
}

// The whole schema, as the register and the template must carry it.
void ExpectCompleteSchema(const QString &path)
{
    TConnection db;
    ConnectEmbedded(db, path);
    // The counts must match what the program's script creates: domains named DOM_, user
    // generators, tables, primary keys, foreign keys, indices, triggers and the RDB$ADMIN role.
    EXPECT_EQ(
        Scalar(db, QStringLiteral("SELECT COUNT(*) FROM RDB$FIELDS WHERE RDB$FIELD_NAME STARTING 'DOM_'")),
        14);
    EXPECT_EQ(Scalar(db, QStringLiteral("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$SYSTEM_FLAG = 0")),
              20);
    EXPECT_EQ(Scalar(db, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0")), 18);
    EXPECT_EQ(
        Scalar(db,
               QStringLiteral(
                   "SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS "
                   "WHERE RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' AND RDB$RELATION_NAME NOT STARTING 'RDB$' "
                   "AND RDB$RELATION_NAME NOT STARTING 'MON$' AND RDB$RELATION_NAME NOT STARTING 'SEC$'")),
        15);
    EXPECT_EQ(
        Scalar(db,
               QStringLiteral(
                   "SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_TYPE = 'FOREIGN KEY' "
                   "AND RDB$RELATION_NAME NOT STARTING 'RDB$' AND RDB$RELATION_NAME NOT STARTING 'SEC$'")),
        9);
    // Only indices that back no constraint are counted, so the keys counted above are not counted
    // twice.
    EXPECT_EQ(
        Scalar(db,
               QStringLiteral(
                   "SELECT COUNT(*) FROM RDB$INDICES i WHERE i.RDB$SYSTEM_FLAG = 0 AND NOT EXISTS "
                   "(SELECT 1 FROM RDB$RELATION_CONSTRAINTS c WHERE c.RDB$INDEX_NAME = i.RDB$INDEX_NAME)")),
        14);
    EXPECT_EQ(Scalar(db, QStringLiteral("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$SYSTEM_FLAG = 0")), 18);
    EXPECT_EQ(Scalar(db, QStringLiteral("SELECT COUNT(*) FROM RDB$ROLES WHERE RDB$ROLE_NAME = 'RDB$ADMIN'")),
              1);
    // Dialect 3, page size 4096 and ISO8859_1 are the settings in the CREATE DATABASE statement
    // checked in QuotesInTheFileNameAreDoubled.
    EXPECT_EQ(Scalar(db, QStringLiteral("SELECT MON$SQL_DIALECT FROM MON$DATABASE")), 3);
    EXPECT_EQ(Scalar(db, QStringLiteral("SELECT MON$PAGE_SIZE FROM MON$DATABASE")), 4096);
    EXPECT_EQ(db.Execute(QStringLiteral("SELECT RDB$CHARACTER_SET_NAME FROM RDB$DATABASE"))
                  .Rows[0][0]
                  .toString()
                  .trimmed(),
              QStringLiteral("ISO8859_1"));

    // The current value of each generator. FirstKeysComeFromTheGenerators shows the next key is
    // one higher: GEN_PERSON 44 gives 45.
    const std::pair<const char *, int> generators[] = {
        {"GEN_AUTOINC", 0},
        {"GEN_DIAGCODE", 0},
        {"GEN_DOCUMENT", 0},
        {"GEN_MATERIAL_ID", 4},
        {"GEN_PERSON", 44},
        {"GEN_PERSON2PERSON_ID", 3},
        {"GEN_PPORDIAG", 0},
        {"GEN_PROCEDUR", 0},
        {"GEN_PROCEDURE_NAME_ID", 0},
        {"GEN_RESOURCE_ID", 0},
        {"GEN_TEAM_FUNCTION", 0},
        {"GEN_TEAM_MEMBER", 0},
        {"GEN_URKUNDEBETEIDIGTE_ID", 0},
        {"GEN_URKUNDEBETEIDIGTE_IDM", 60},
        {"GEN_URKUNDE_ID", 0},
        {"GEN_URKUNDE_IDM", 45},
        {"GEN_VISIT", 0},
        {"GEN_VORFALL_ID", 1},
        {"GEN_VORGANGPOSITIONEN_ID", 9},
        {"GEN_VORGANG_ID", 9},
    };
    for (const auto &[name, value] : generators)
        EXPECT_EQ(db.GeneratorValue(QLatin1String(name), 0), value) << name;

    // Columns of the register's tables in their order.
    auto names = [&](const char *table) {
        QStringList l;
        for (const auto &c : db.TableColumns(QLatin1String(table)))
            l << c.Name;
        return l.join(QLatin1Char(','));
    };
    EXPECT_EQ(names("URKUNDE"),
              QStringLiteral("IDM_URKUNDE,URKUNDENNUMMER,AUSSTELLUNGSTAG,ORTAMTSGESCHAEFT,GEGENSTAND,"
                             "BEMERKUNG,READONLY"));
    EXPECT_EQ(names("URKUNDEBETEIDIGTE"),
              QStringLiteral("IDM_URKUNDEBETEIDIGTE,URKUNDE_ID,PERSON_ID,PERSONTEXT"));
    EXPECT_EQ(names("PERSON2PERSON"), QStringLiteral("IDM_PERSON2PERSON,FROMPERSON,TOPERSON"));
    EXPECT_EQ(names("VORFALL"), QStringLiteral("IDM_VORFALL,TEXT"));
    // For PERSON only the number of columns is checked.
    EXPECT_EQ(db.TableColumns(QStringLiteral("PERSON")).size(), 29);
}

TEST(CreateDatabase, MakesTheWholeSchema)
{
    QTemporaryDir dir;
    TMessageBoxRecorder messages;
    // The folder "neu" is never created, yet the ".." through it must still lead to the file in
    // dir.
    const QString path = dir.path() + QStringLiteral("/neu/../NOTAR.FDB");
    // CreateDatabase returns 0 here and also when it refuses an existing file, so the message
    // recorder is what tells success from failure.
    EXPECT_EQ(CreateDatabase(path), 0);
    // The streamed text is only evaluated when the check fails, that is, when there is a first
    // message to show.
    EXPECT_TRUE(messages.Entries.empty()) << messages.Entries[0].Text.toStdString();
    ExpectCompleteSchema(path);
}

TEST(CreateDatabase, TheTemplateCarriesTheWholeSchema)
{
    ExpectCompleteSchema(TemplateDatabasePath());
}

TEST(CreateDatabase, FirstKeysComeFromTheGenerators)
{
    QTemporaryDir dir;
    const QString path = CopyFreshDatabase(dir.path());
    TConnection db;
    ConnectEmbedded(db, path);
    // Each call without a second argument advances the generator: 45 becomes 46, 60 becomes 61 and
    // 44 becomes 45. The inserts below start from these new values.
    EXPECT_EQ(db.GeneratorValue(QStringLiteral("GEN_URKUNDE_IDM")), 46);
    EXPECT_EQ(db.GeneratorValue(QStringLiteral("GEN_URKUNDEBETEIDIGTE_IDM")), 61);
    EXPECT_EQ(db.GeneratorValue(QStringLiteral("GEN_PERSON")), 45);
    // Keys the triggers fill: kind N when the key is null, kind M also for -1.
    auto key = [&](const QString &sql) { return db.Execute(sql).Rows.value(0).value(0).toLongLong(); };
    EXPECT_EQ(
        key(QStringLiteral("INSERT INTO PERSON (IDM_PERSON, NAME) VALUES (-1, 'A') RETURNING IDM_PERSON")),
        46);
    EXPECT_EQ(key(QStringLiteral("INSERT INTO PERSON (NAME) VALUES ('B') RETURNING IDM_PERSON")), 47);
    EXPECT_EQ(key(QStringLiteral("INSERT INTO PERSON2PERSON (FROMPERSON, TOPERSON) VALUES (46, 47) "
                                 "RETURNING IDM_PERSON2PERSON")),
              4);
    EXPECT_EQ(key(QStringLiteral("INSERT INTO VORFALL (TEXT) VALUES (NULL) RETURNING IDM_VORFALL")), 2);
    // URKUNDE keeps an explicit -1 and only fills a null key, which gets 47 after the 46 read
    // above.
    EXPECT_EQ(key(QStringLiteral("INSERT INTO URKUNDE (IDM_URKUNDE) VALUES (-1) RETURNING IDM_URKUNDE")), -1);
    EXPECT_EQ(key(QStringLiteral("INSERT INTO URKUNDE (GEGENSTAND) VALUES ('x') RETURNING IDM_URKUNDE")), 47);
    EXPECT_EQ(key(QStringLiteral(
                  "INSERT INTO URKUNDEBETEIDIGTE (PERSON_ID) VALUES (46) RETURNING IDM_URKUNDEBETEIDIGTE")),
              62);
}

TEST(CreateDatabase, AnExistingFileIsLeftAlone)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/NOTAR.FDB");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a database");
    f.close();
    TMessageBoxRecorder messages;
    // An existing file gives one OkCancel message titled "Fehler" that names the file, and its
    // bytes stay as they were.
    EXPECT_EQ(CreateDatabase(path), 0);
    ASSERT_EQ(messages.Entries.size(), 1u);
    EXPECT_EQ(messages.Entries[0].Title, QStringLiteral("Fehler"));
    EXPECT_EQ(messages.Entries[0].Kind, TMessageBoxKind::OkCancel);
    EXPECT_THAT(messages.Entries[0].Text.toStdString(), HasSubstr("NOTAR.FDB"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("not a database"));
}

TEST(CreateDatabase, AFailurePartWayRemovesTheNewFile)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/half.fdb");
    TMessageBoxRecorder messages;
    TDataModule_CreateDB module;
    // The third statement creates T a second time and fails. The fourth is never reached.
    module.ZSQLProcessor1Script = QStringLiteral("CREATE DOMAIN DOM_ID AS INTEGER;\n"
                                                 "CREATE TABLE T (A DOM_ID);\n"
                                                 "CREATE TABLE T (B DOM_ID);\n"
                                                 "CREATE TABLE U (C INTEGER);\n");
    RunCreateScript(module, path);
    ASSERT_EQ(messages.Entries.size(), 1u);
    EXPECT_EQ(messages.Entries[0].Title, QStringLiteral("Fehler"));
    // The message names the failing table. Neither the half-made file nor an open connection is
    // left behind.
    EXPECT_THAT(messages.Entries[0].Text.toStdString(), HasSubstr("T"));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(module.ZConnectionCreate.Connected());
}

TEST(CreateDatabase, QuotesInTheFileNameAreDoubled)
{
    // A single quote in the path is doubled inside the SQL string literal.
    EXPECT_EQ(CreateDatabaseStatement(QStringLiteral("/data/O'Neil.fdb")),
              QStringLiteral("CREATE DATABASE '/data/O''Neil.fdb' USER 'SYSDBA' PASSWORD 'pinewheel' "
                             "PAGE_SIZE 4096 DEFAULT CHARACTER SET ISO8859_1"));
    QTemporaryDir dir;
    TMessageBoxRecorder messages;
    // An apostrophe and non-ASCII letters in a real file name still give a database with no
    // message.
    const QString path = dir.path() + QStringLiteral("/O'Neil Müßig.fdb");
    CreateDatabase(path);
    EXPECT_TRUE(messages.Entries.empty());
    EXPECT_TRUE(QFileInfo::exists(path));
}

TEST(SqlScript, SplitsAtTheCurrentTerminator)
{
    struct Case {
        QString script;
        QStringList statements;
    };
    const Case cases[] = {
        {QStringLiteral("A;B;"), {QStringLiteral("A"), QStringLiteral("B")}},
        {QStringLiteral("A;\n  B  "), {QStringLiteral("A"), QStringLiteral("B")}},
        {QStringLiteral("INSERT INTO T VALUES ('a;b', \"x;y\");"),
         {QStringLiteral("INSERT INTO T VALUES ('a;b', \"x;y\")")}},
        {QStringLiteral("/* one; */ A; -- two;\nB;"),
         {QStringLiteral("/* one; */ A"), QStringLiteral("-- two;\nB")}},
        {QStringLiteral("SET TERM ^ ;\nCREATE TRIGGER X AS BEGIN A; B; END^\nSET TERM ; ^\nC;"),
         {QStringLiteral("CREATE TRIGGER X AS BEGIN A; B; END"), QStringLiteral("C")}},
        {QStringLiteral("/* c */ set term !! ;\nX!!Y!!"),
         {QStringLiteral("/* c */ \nX"), QStringLiteral("Y")}},
        {QStringLiteral("A; /* only a comment */"), {QStringLiteral("A")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SplitSqlScript(c.script), c.statements) << c.script.toStdString();

    // The program's own script: 14 domains, 20 generators twice, 18 tables, 15 + 9 keys,
    // 14 indices, 18 triggers and the role.
    const QStringList all = SplitSqlScript(CreateScriptText());
    // 14 + 40 + 18 + 15 + 9 + 14 + 18 + 1 = 129 statements.
    EXPECT_EQ(all.size(), 14 + 40 + 18 + 15 + 9 + 14 + 18 + 1);
    EXPECT_THAT(all.last().toStdString(), HasSubstr("CREATE ROLE RDB$ADMIN"));
}

TEST(TemplateCopy, CopiesOnlyWhenNothingIsThere)
{
    QTemporaryDir dir;
    // A read-only template still gives a writable copy, in folders made on the way.
    const QString readOnlyTemplate = dir.path() + QStringLiteral("/template.fdb");
    ASSERT_TRUE(QFile::copy(TemplateDatabasePath(), readOnlyTemplate));
    // Mode 0444 makes the template read-only for everyone.
    ASSERT_EQ(chmod(QFile::encodeName(readOnlyTemplate).constData(), 0444), 0);

    const QString path = dir.path() + QStringLiteral("/a/b/NOTAR.FDB");
    // The folders a and b do not exist yet and are made on the way.
    EXPECT_TRUE(CopyTemplateIfMissing(path, readOnlyTemplate));
    EXPECT_TRUE(QFileInfo(path).isWritable());
    EXPECT_EQ(QFileInfo(path).size(), QFileInfo(readOnlyTemplate).size());
    TConnection db;
    ConnectEmbedded(db, path);
    db.Execute(QStringLiteral("INSERT INTO URKUNDE (IDM_URKUNDE) VALUES (1)"));
    db.Disconnect();

    // Never over a file: not over the database just used, not over any other file.
    EXPECT_FALSE(CopyTemplateIfMissing(path, readOnlyTemplate));
    ConnectEmbedded(db, path);
    EXPECT_EQ(db.Execute(QStringLiteral("SELECT COUNT(*) FROM URKUNDE")).Rows[0][0].toInt(), 1);
    db.Disconnect();

    // A missing template gives false. Neither the target nor a hidden file matching ".x.fdb" is
    // left in the folder.
    EXPECT_FALSE(CopyTemplateIfMissing(dir.path() + QStringLiteral("/x.fdb"),
                                       dir.path() + QStringLiteral("/none.fdb")));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/x.fdb")));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Hidden | QDir::Files).filter(QStringLiteral(".x.fdb")).size(),
              0);

    // A bare file name without a folder raises EDatabaseError instead of returning false.
    EXPECT_THROW(CopyTemplateIfMissing(QStringLiteral("NOTAR_NOWHERE.FDB"), readOnlyTemplate),
                 EDatabaseError);
}

} // namespace
