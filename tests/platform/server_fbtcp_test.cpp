// The Firebird driver over TCP against the real server that scripts/services/firebird.sh starts on
// 127.0.0.1: a host other than "LOCALHOST" (here the lower-case "localhost") means the server.
#include "platform/fb_driver.h"
#include "support/db_fixture.h"

#include <QDir>
#include <QFile>
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

using FbServer = TServerDbFixture;

TEST_F(FbServer, DeedsAreWrittenAndReadBackOverTcp)
{
    ASSERT_NO_THROW(Db.Connect());
    // MON$REMOTE_PROTOCOL of the current attachment starting with TCP shows the connection went
    // over the network.
    auto protocol = Db.Execute(QStringLiteral("SELECT MON$REMOTE_PROTOCOL FROM MON$ATTACHMENTS "
                                              "WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION"));
    EXPECT_THAT(protocol.Rows[0][0].toString().toStdString(), testing::StartsWith("TCP"));

    const QDateTime day(QDate(2025, 3, 14), QTime(0, 0));
    for (int i = 0; i < 3; ++i) {
        // Keys come from the generator; the read-back below expects the first of them to be 46.
        qint64 key = Db.GeneratorValue(QStringLiteral("GEN_URKUNDE_IDM"));
        Db.Execute(
            QStringLiteral("INSERT INTO URKUNDE (IDM_URKUNDE, URKUNDENNUMMER, AUSSTELLUNGSTAG, "
                           "ORTAMTSGESCHAEFT, GEGENSTAND) VALUES (?, ?, ?, ?, ?)"),
            {key, QString::number(i + 1), day, QStringLiteral("Geschäftsstelle"), QStringLiteral("Kauf €")});
    }
    // An insert giving only a key is expected to be refused by the server with EDatabaseError.
    EXPECT_THROW(Db.Execute(QStringLiteral("INSERT INTO URKUNDE (IDM_URKUNDE) VALUES (?)"), {40000}),
                 EDatabaseError);
    Db.Disconnect();

    // A second connection sees the committed rows, text unchanged.
    Db.Connect();
    // Reading on a fresh connection shows the three inserts were committed without an explicit
    // Commit.
    auto r =
        Db.Execute(QStringLiteral("SELECT IDM_URKUNDE, URKUNDENNUMMER, AUSSTELLUNGSTAG, ORTAMTSGESCHAEFT, "
                                  "GEGENSTAND FROM URKUNDE ORDER BY IDM_URKUNDE"));
    ASSERT_EQ(r.Rows.size(), 3);
    EXPECT_EQ(r.Rows[0][0].toInt(), 46);
    EXPECT_EQ(r.Rows[2][1].toString(), QStringLiteral("3"));
    // The timestamp comes back as the same midnight, and the ä and € text comes back unchanged.
    EXPECT_EQ(r.Rows[1][2].toDateTime(), day);
    EXPECT_EQ(r.Rows[1][3].toString(), QStringLiteral("Geschäftsstelle"));
    EXPECT_EQ(r.Rows[1][4].toString(), QStringLiteral("Kauf €"));
}

TEST_F(FbServer, AWrongPasswordIsRefusedWithTheServersMessage)
{
    Db.Password = QStringLiteral("falsch");
    try {
        Db.Connect();
        ADD_FAILURE() << "connected with a wrong password";
    } catch (const EDatabaseError &e) {
        // The server's refusal text, containing "password", reaches the error message.
        EXPECT_THAT(e.Message().toStdString(), testing::HasSubstr("password"));
    }
}

} // namespace
