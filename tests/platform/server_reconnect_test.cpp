// The connection after the line to the real Firebird server went dead: a relay of the test's own
// in front of 127.0.0.1:3050 is cut and made again, so the shared server itself keeps running.
#include "platform/fb_driver.h"
#include "support/db_fixture.h"
#include "support/tcp_proxy.h"

#include <QFile>
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

class FbReconnect : public TServerDbFixture
{
  protected:
    void SetUp() override
    {
        ASSERT_NE(Server.Port(), 0);
        TServerDbFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Db.OnConnectionLog = [this](const QString &line) { Log << line; };
        ASSERT_NO_THROW(Db.Connect());
    }

    qint64 Deeds()
    {
        return Db.Execute(QStringLiteral("select count(*) from URKUNDE")).Rows[0][0].toLongLong();
    }
    void InsertDeed() { Db.Execute(QStringLiteral("insert into URKUNDE (URKUNDENNUMMER) values ('1')")); }

    int Port() const override { return Server.Port(); }

    TTcpProxy Server;
    QStringList Log;
};

TEST_F(FbReconnect, AStatementAfterTheServerCameBackRunsOnANewAttachment)
{
    InsertDeed();
    Server.Down();
    Server.Up();
    // The old attachment is dead; the statement finds that out before it has done anything and
    // runs again on a new one.
    EXPECT_EQ(Deeds(), 1);
    EXPECT_TRUE(Db.Connected());
    ASSERT_EQ(Log.size(), 2) << Log.join('\n').toStdString();
    EXPECT_TRUE(Log[0].startsWith(QStringLiteral("Verbindung zur Datenbank verloren: ")));
    EXPECT_EQ(Log[1], QStringLiteral("Verbindung zur Datenbank wiederhergestellt."));
}

TEST_F(FbReconnect, StatementsRunBeforeTheCutRunAgainOnTheNewAttachment)
{
    InsertDeed();
    EXPECT_EQ(Deeds(), 1);
    Server.Down();
    Server.Up();
    // Both statements were prepared on the dead attachment.
    EXPECT_EQ(Deeds(), 1);
    InsertDeed();
    EXPECT_EQ(Deeds(), 2);
    ASSERT_EQ(Log.size(), 2) << Log.join('\n').toStdString();
    EXPECT_EQ(Log[1], QStringLiteral("Verbindung zur Datenbank wiederhergestellt."));
}

TEST_F(FbReconnect, WhileTheServerIsGoneEveryCallFailsWithAGermanMessageAndLaterCallsWork)
{
    Server.Down();
    for (int i = 0; i < 2; ++i) {
        try {
            InsertDeed();
            ADD_FAILURE() << "a statement ran without a server";
        } catch (const EDatabaseError &e) {
            EXPECT_TRUE(e.ConnectionLost());
            EXPECT_TRUE(e.Message().startsWith(
                QStringLiteral("Die Verbindung zum Datenbankserver ist unterbrochen.")))
                << e.Message().toStdString();
        }
    }
    Server.Up();
    EXPECT_NO_THROW(InsertDeed());
    EXPECT_EQ(Deeds(), 1);
}

TEST_F(FbReconnect, ATransactionCutOffIsNotCarriedOnOnANewAttachment)
{
    Db.StartTransaction();
    InsertDeed();
    Server.Down();
    Server.Up();
    // The rest of the transaction must not land on a new attachment without its first part.
    EXPECT_THROW(InsertDeed(), EDatabaseError);
    EXPECT_THROW(Db.Commit(), EDatabaseError);
    EXPECT_NO_THROW(Db.Rollback());
    EXPECT_FALSE(Db.InTransaction());
    EXPECT_EQ(Deeds(), 0);
}

} // namespace
