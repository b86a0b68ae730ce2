// The start-up of the main window on a register of the real Firebird server (127.0.0.1:3050),
// reached through a relay of the test's own, when the first connect fails: after the connection's
// own message the deeds of the year connect once more with the settings the connection holds. The
// program starts when the server has come back meanwhile; otherwise it says "Kann Datenbank nicht
// öffnen!" and ends.
#include "register/F_RolleMain.h"
#include "register/dm_notar.h"
#include "register/u_VelloranConfig.h"
#include "support/db_fixture.h"
#include "support/messagebox_recorder.h"
#include "support/startup_programfolder.h"
#include "support/tcp_proxy.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{
const QString kConnectFailure = QStringLiteral("Verbindung zum DB-Server ist nicht möglich.");

class StartupConnect : public TServerDbFixture
{
  protected:
    void SetUp() override
    {
        TServerDbFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NE(Server.Port(), 0);
        ProgramFolder = Folder.Path();
        ProgramConfig = {};
        ProgramConfig.ConnectionString = QStringLiteral("localhost/%1=%2").arg(Server.Port()).arg(Path);
        ProgramConfig.DBType = 0;
        ProgramConfig.Autologon = true;
        Server.Down();
    }
    void TearDown() override
    {
        Server.Up();
        Window.reset();
        delete DataModul_Notar;
        DataModul_Notar = nullptr;
    }

    // The boxes shown, as "title: first line".
    QStringList Shown() const
    {
        QStringList shown;
        for (const auto &box : Boxes.Entries)
            shown << box.Title + QStringLiteral(": ") + box.Text.section(QLatin1Char('\r'), 0, 0);
        return shown;
    }

    TTempProgramFolder Folder;
    TTcpProxy Server;
    TMessageBoxRecorder Boxes;
    std::unique_ptr<TForm_RolleMain> Window;
};

TEST_F(StartupConnect, ServerStillGoneEndsWithCannotOpenDatabase)
{
    // Abbruch at the connection's message, then OK at the last one.
    Boxes.Answer({2, 1});
    Window = std::make_unique<TForm_RolleMain>();
    EXPECT_FALSE(Window->FormCreate());
    EXPECT_EQ(Shown(), (QStringList{QStringLiteral("Fehler: ") + kConnectFailure,
                                    QStringLiteral("Fehler: Kann Datenbank nicht öffnen!")}));
    ASSERT_EQ(Boxes.Entries.size(), 2u);
    EXPECT_EQ(Boxes.Entries[1].Kind, TMessageBoxKind::OkOnly);
}

TEST_F(StartupConnect, ServerBackWhileTheMessageIsOpenStartsTheProgram)
{
    const TMessageBoxResponder recorder =
        SetMessageBoxResponder([this](TMessageBoxKind kind, const QString &title, const QString &text) {
            Boxes.Entries.push_back({kind, title, text});
            Server.Up();
            return 2;
        });
    Window = std::make_unique<TForm_RolleMain>();
    EXPECT_TRUE(Window->FormCreate());
    SetMessageBoxResponder(recorder);
    EXPECT_EQ(Shown(), QStringList{QStringLiteral("Fehler: ") + kConnectFailure});
    ASSERT_NE(DataModul_Notar, nullptr);
    EXPECT_FALSE(DataModul_Notar->ConnectFailed);
    // Everything a connection opens is open: deeds, participants, a person's deeds, subjects.
    for (TDataSet *ds :
         {DataModul_Notar->DeedsDataSet(), static_cast<TDataSet *>(&DataModul_Notar->ZTableUrkundeBeteiligte),
          static_cast<TDataSet *>(&DataModul_Notar->TaPerson2Urkunde),
          static_cast<TDataSet *>(&DataModul_Notar->ZTableVorfallBezeichnung)})
        EXPECT_TRUE(ds->Active()) << ds->objectName().toStdString();
    // The new deed is stored on the server.
    ASSERT_NO_THROW(DataModul_Notar->NewDeed());
    ASSERT_NO_THROW(Db.Connect());
    EXPECT_EQ(Db.Execute(QStringLiteral("select count(*) from URKUNDE")).Rows.value(0).value(0).toInt(), 1);
}
} // namespace
