// The ODBC driver of the MS-SQL and ADO kinds: the connection strings it builds, the real failure
// without a server, and the whole statement path over the SQLite ODBC driver.
#include "platform/odbc_driver.h"

#include <QTemporaryDir>
#include <gmock/gmock.h>

using ::testing::HasSubstr;

namespace
{

// With no port, user or password, NTAuth=True gives Trusted_Connection=Yes. Once a port, user and
// password are set, the string gains PORT, UID and PWD. As the second expected value shows,
// Trusted_Connection is then gone, although NTAuth=True is still in Properties.
TEST(OdbcDriver, MsSqlConnectionStrings)
{
    TConnectionSettings s;
    s.Protocol = QStringLiteral("mssql");
    s.HostName = QStringLiteral("localhost\\SQLEXPRESS");
    s.Database = QStringLiteral("Notar");
    // NTAuth=True with no user name is what produces Trusted_Connection=Yes in the first expected
    // string.
    s.Properties = QStringList{QStringLiteral("NTAuth=True")};
    EXPECT_EQ(MsSqlConnectionString(s),
              QStringLiteral("DRIVER={FreeTDS};SERVER=localhost\\SQLEXPRESS;DATABASE=Notar;"
                             "Trusted_Connection=Yes;TDS_Version=7.3;ClientCharset=UTF-8"));
    s.Port = 1433;
    s.User = QStringLiteral("notar");
    // The semicolon and closing brace force the value into braces, with the closing brace doubled,
    // so ge;heim} becomes {ge;heim}}} and the semicolon cannot end the PWD entry.
    s.Password = QStringLiteral("ge;heim}");
    EXPECT_EQ(MsSqlConnectionString(s),
              QStringLiteral("DRIVER={FreeTDS};SERVER=localhost\\SQLEXPRESS;PORT=1433;"
                             "DATABASE=Notar;UID=notar;PWD={ge;heim}}};TDS_Version=7.3;"
                             "ClientCharset=UTF-8"));
}

TEST(OdbcDriver, AdoConnectionStringsBecomeOdbcOnes)
{
    struct Case {
        QString ado, user, password, odbc;
    };
    // Data Source becomes DSN, Initial Catalog becomes DATABASE, and User ID and Password become
    // UID and PWD. Provider is dropped, a separate user and password are appended as UID and PWD,
    // and the braces around a driver name are removed.
    const Case cases[] = {
        {QStringLiteral("Data Source=Notar"), {}, {}, QStringLiteral("DSN=Notar")},
        {QStringLiteral("Provider=SQLOLEDB.1;Data Source=Buero;Initial Catalog=Notar;User ID=sa;Password=x"),
         {},
         {},
         QStringLiteral("DSN=Buero;DATABASE=Notar;UID=sa;PWD=x")},
        {QStringLiteral("DSN=Notar;Trusted_Connection"), QStringLiteral("u"), QStringLiteral("p"),
         QStringLiteral("DSN=Notar;Trusted_Connection;UID=u;PWD=p")},
        {QStringLiteral("Driver={SQLite3};Database=/tmp/a b.db"),
         {},
         {},
         QStringLiteral("Driver=SQLite3;Database=/tmp/a b.db")},
    };
    // The ADO text is streamed with a failure so the case that broke can be told apart.
    for (const Case &c : cases)
        EXPECT_EQ(AdoToOdbcConnectionString(c.ado, c.user, c.password), c.odbc) << c.ado.toStdString();
}

TEST(OdbcDriver, PasswordsAreMasked)
{
    // Masking finds the key in any letter case and with blanks around the equals sign. A braced
    // value containing a semicolon is replaced whole, up to its closing brace, not up to the
    // semicolon.
    EXPECT_EQ(MaskConnectionPasswords(QStringLiteral("Data Source=X;Password=geheim;User ID=sa")),
              QStringLiteral("Data Source=X;Password=***;User ID=sa"));
    EXPECT_EQ(MaskConnectionPasswords(QStringLiteral("UID=a;PWD={ge;heim};X=1")),
              QStringLiteral("UID=a;PWD=***;X=1"));
    EXPECT_EQ(MaskConnectionPasswords(QStringLiteral("pwd = abc")), QStringLiteral("pwd = ***"));
}

TEST(OdbcDriver, NoServerGivesTheDriversMessage)
{
    RegisterOdbcDriver();
    TConnection db;
    db.Protocol = QStringLiteral("mssql");
    db.HostName = QStringLiteral("127.0.0.1");
    db.Port = 1;
    db.Database = QStringLiteral("Notar");
    db.User = QStringLiteral("sa");
    db.Password = QStringLiteral("geheim");
    std::vector<TTraceEvent> events;
    // The listener collects every trace event so the test can count them after the failed connect.
    db.AddTraceListener([&](const TTraceEvent &e) { events.push_back(e); });
    try {
        db.Connect();
        ADD_FAILURE() << "connected without a server";
    } catch (const EDatabaseError &e) {
        // The thrown error must carry the driver's text, which contains "connect".
        EXPECT_FALSE(e.Message().isEmpty());
        EXPECT_THAT(e.Message().toStdString(), HasSubstr("connect"));
    }
    EXPECT_FALSE(db.Connected());
    // A failed connect yields exactly one trace event, marked Failed, whose message holds the
    // connection string with the password replaced by ***.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(events[0].Failed);
    EXPECT_THAT(events[0].Message.toStdString(), HasSubstr("PWD=***"));
    EXPECT_THAT(events[0].Message.toStdString(), testing::Not(HasSubstr("geheim")));
}

// Connects through the ADO protocol with the SQLite3 ODBC driver to a database file in a temporary
// directory, and creates the table the test uses.
class OdbcSqlite : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        RegisterOdbcDriver();
        Db.Protocol = QStringLiteral("ado");
        Db.Database = QStringLiteral("Driver=SQLite3;Database=") + Dir.path() + QStringLiteral("/notar.db");
        try {
            Db.Connect();
        } catch (const EDatabaseError &e) {
            // GTEST_SKIP in SetUp skips the test body, so a machine without the driver reports a
            // skip, not a failure.
            GTEST_SKIP() << "SQLite ODBC driver not installed: " << e.Message().toStdString();
        }
        // READONLY gets DEFAULT 0 so the insert, which leaves it out, reads back as 0.
        Db.Execute(
            QStringLiteral("CREATE TABLE URKUNDE (IDM_URKUNDE INTEGER PRIMARY KEY, GEGENSTAND VARCHAR(255), "
                           "READONLY INTEGER DEFAULT 0)"));
    }
    // Members are destroyed in reverse order of declaration, so Db goes before Dir removes the
    // directory holding the database file.
    QTemporaryDir Dir;
    TConnection Db;
};

TEST_F(OdbcSqlite, StatementsTransactionsAndMetadata)
{
    // The parameter carries umlauts, ß and the euro sign to check the text round trip through the
    // driver.
    auto r = Db.Execute(QStringLiteral("INSERT INTO URKUNDE (GEGENSTAND) VALUES (?)"),
                        {QStringLiteral("Müßig €")});
    EXPECT_EQ(r.RowsAffected, 1);
    r = Db.Execute(
        QStringLiteral("SELECT IDM_URKUNDE, GEGENSTAND, READONLY FROM URKUNDE WHERE GEGENSTAND = ?"),
        {QStringLiteral("Müßig €")});
    ASSERT_EQ(r.Rows.size(), 1);
    // Integer columns come back as qint64, so the comparison uses that type; the key 1 is the
    // first one SQLite assigned.
    EXPECT_EQ(r.Rows[0][0], QVariant(qint64(1))); // the key from the database
    EXPECT_EQ(r.Rows[0][1].toString(), QStringLiteral("Müßig €"));
    EXPECT_EQ(r.Rows[0][2], QVariant(qint64(0)));
    EXPECT_EQ(r.Columns[1].Name, QStringLiteral("GEGENSTAND"));

    // The delete inside the transaction is undone by Rollback, so the count afterwards is still
    // the one inserted row.
    Db.StartTransaction();
    Db.Execute(QStringLiteral("DELETE FROM URKUNDE"));
    Db.Rollback();
    EXPECT_EQ(Db.Execute(QStringLiteral("SELECT COUNT(*) FROM URKUNDE")).Rows[0][0].toInt(), 1);

    EXPECT_EQ(Db.PrimaryKey(QStringLiteral("URKUNDE")), QStringList{QStringLiteral("IDM_URKUNDE")});
    auto columns = Db.TableColumns(QStringLiteral("URKUNDE"));
    ASSERT_EQ(columns.size(), 3);
    EXPECT_EQ(columns[2].Name, QStringLiteral("READONLY"));
    // Asking for a generator value on this database is expected to fail with EDatabaseError.
    EXPECT_THROW(Db.GeneratorValue(QStringLiteral("GEN_URKUNDE_IDM")), EDatabaseError);

    try {
        // An error in a statement surfaces as EDatabaseError whose message names the unknown
        // column.
        Db.Execute(QStringLiteral("SELECT NOPE FROM URKUNDE"));
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError &e) {
        EXPECT_THAT(e.Message().toStdString(), HasSubstr("NOPE"));
    }
}

} // namespace
