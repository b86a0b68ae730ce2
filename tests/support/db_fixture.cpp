#include "support/db_fixture.h"

#include "platform/fb_driver.h"
#include "register/dm_createDB.h"

#include <QFile>
#include <QFileInfo>

QString TemplateDatabasePath()
{
    return QStringLiteral(VELLORAN_DIST_DIR "/EmptyDB/NOTAR.FDB");
}

QString CopyFreshDatabase(const QString &folder, const QString &name)
{
    const QString path = folder + QLatin1Char('/') + name;
    EXPECT_TRUE(QFileInfo::exists(TemplateDatabasePath())) << "template missing: build the program first";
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

void TDbFixture::SetUp()
{
    TempDir = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(TempDir->isValid());
    DatabasePath = CopyFreshDatabase(TempDir->path());
    ASSERT_NO_THROW(ConnectEmbedded(Db, DatabasePath));
}

void TDbFixture::TearDown()
{
    Db.Disconnect();
    TempDir.reset();
}
