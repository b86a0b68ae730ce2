/*
 * Helpers for database tests. Each test gets its own copy of the empty template database and a
 * TConnection set up for it. TDbFixture copies into a new temporary folder and connects through
 * the embedded engine. TServerDbFixture first checks that a server listens on port 3050, then
 * copies into a folder opened to that server and only sets the connection up.
 * OpenDeedsAndParticipants links a deed table and its participants as master and detail.
 */
#include "support/db_fixture.h"

#include "platform/fb_driver.h"
#include "register/dm_createDB.h"
#include "register/u_VelloranConfig.h"
#include "register/u_notarrules.h"

#include <QFile>
#include <QFileInfo>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

QString TemplateDatabasePath()
{
    // VELLORAN_DIST_DIR must expand to a string literal, which is joined to the file part at
    // compile time.
    return QStringLiteral(VELLORAN_DIST_DIR "/EmptyDB/NOTAR.FDB");
}

QString CopyFreshDatabase(const QString &folder, const QString &name)
{
    const QString path = folder + QLatin1Char('/') + name;
    EXPECT_TRUE(QFileInfo::exists(TemplateDatabasePath())) << "template missing: build the program first";
    // EXPECT rather than ASSERT records the failure but still returns the path, so the caller runs
    // on and fails at its own connect.
    EXPECT_TRUE(CopyTemplateIfMissing(path, TemplateDatabasePath())) << path.toStdString();
    return path;
}

void ConnectEmbedded(TConnection &connection, const QString &path)
{
    RegisterFirebirdDriver();
    connection.Protocol = QLatin1String(FirebirdProtocol);
    connection.HostName = QStringLiteral("LOCALHOST");
    connection.Database = path;
    connection.User = QStringLiteral("sysdba");
    connection.Password = QStringLiteral("pinewheel");
    connection.Connect();
}

bool FirebirdServerListens()
{
    // The connect succeeds only when something accepts on the loopback address at port 3050; the
    // socket is closed in both cases.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(3050);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool listens = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return listens;
}

QString CopyFreshServerDatabase(const QString &folder)
{
    // The server runs as another user, so the folder is opened to everyone before the copy is made
    // in it. The copy is then made readable and writable for everyone.
    EXPECT_EQ(chmod(QFile::encodeName(folder).constData(), 0777), 0) << folder.toStdString();
    const QString path = CopyFreshDatabase(folder);
    EXPECT_EQ(chmod(QFile::encodeName(path).constData(), 0666), 0) << path.toStdString();
    return path;
}

void UseServerDatabase(TConnection &connection, const QString &path, int port)
{
    RegisterFirebirdDriver();
    connection.Protocol = QLatin1String(FirebirdProtocol);
    connection.HostName = QStringLiteral("localhost");
    connection.Port = port;
    connection.Database = path;
    connection.User = QStringLiteral("sysdba");
    connection.Password = QStringLiteral("pinewheel");
}

void TServerDbFixture::SetUp()
{
    // Nothing is copied when no server listens: GTEST_SKIP ends SetUp at once.
    if (!FirebirdServerListens())
        GTEST_SKIP() << kNoFirebirdServer;
    ASSERT_TRUE(Dir.isValid());
    Path = CopyFreshServerDatabase(Dir.path());
    // Port() is a virtual call made in SetUp on the finished object, so a derived fixture's port
    // is used.
    UseServerDatabase(Db, Path, Port());
}

void UseForTheProgram(const QString &path)
{
    // Resetting to the defaults first means no earlier test's values, such as StyleIndex or
    // connection parameters, carry over.
    ProgramConfig = {};
    ProgramConfig.ConnectionString = path;
    ProgramConfig.DBType = kDBTypeFirebird;
    ProgramConfig.Autologon = true;
}

void TDbFixture::SetUp()
{
    TempDir = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(TempDir->isValid());
    DatabasePath = CopyFreshDatabase(TempDir->path());
    // Connect may throw; ASSERT_NO_THROW turns that into a fatal failure of SetUp.
    ASSERT_NO_THROW(ConnectEmbedded(Db, DatabasePath));
}

void TDbFixture::TearDown()
{
    // Disconnect runs before the folder is removed, so the database file is no longer held open
    // when it is deleted.
    Db.Disconnect();
    TempDir.reset();
}

void OpenDeedsAndParticipants(TConnection &db, TTable &deeds, TDataSource &source, TTable &participants,
                              const QString &deedFilter, const QString &participantOrder)
{
    deeds.SetConnection(&db);
    deeds.TableName = "URKUNDE";
    deeds.SortedFields = "IDM_URKUNDE";
    // Without a filter the table stays unfiltered and shows all deeds.
    if (!deedFilter.isEmpty()) {
        deeds.SetFilter(deedFilter);
        deeds.SetFiltered(true);
    }
    source.SetDataSet(&deeds);
    participants.SetConnection(&db);
    participants.TableName = "URKUNDEBETEIDIGTE";
    if (!participantOrder.isEmpty())
        participants.SortedFields = participantOrder;
    // Each deed's IDM_URKUNDE selects the participants whose URKUNDE_ID matches it. The deeds are
    // opened before the participants, so the detail has a master row to follow.
    participants.SetMasterSource(&source, "IDM_URKUNDE", "URKUNDE_ID");
    deeds.Open();
    participants.Open();
}
