/*
 * Tests the Velloran settings. VelloranConfigStartup reads config/Velloran.INI from the temporary
 * program folder into ProgramConfig, LogLevel and NotaryData, and falls back to defaults when the
 * file is absent. SaveConfig and SaveConfigWithNotaryData write those values back into the same
 * file. Each test gets its own TTempProgramFolder, and TearDown calls VelloranConfigShutdown after
 * every test to pair with the startups the test made.
 */
#include "register/u_VelloranConfig.h"

#include "base/u_logfile.h"
#include "support/startup_programfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace
{
class VelloranConfig : public ::testing::Test
{
  protected:
    void TearDown() override { VelloranConfigShutdown(); }
    TTempProgramFolder FFolder;
};
} // namespace

TEST_F(VelloranConfig, DefaultsWithoutFileCreateNothing)
{
    // Set to something other than the default, so the later check for 1 shows that startup itself
    // puts the level back when no file exists.
    LogLevel = 10;
    VelloranConfigStartup();
    EXPECT_EQ(ProgramFolder, FFolder.Path());
    EXPECT_EQ(ConfigFolder, FFolder.Path() + "config/");
    EXPECT_EQ(ProgramConfig.ConnectionString, FFolder.Path() + "DATABASE/NOTAR.FDB");
    EXPECT_EQ(ProgramConfig.DBType, 0);
    EXPECT_EQ(ProgramConfig.StyleIndex, 0);
    EXPECT_TRUE(ProgramConfig.Autologon);
    EXPECT_TRUE(ProgramConfig.ConnectionParameters.isEmpty());
    EXPECT_EQ(LogLevel, 1);
    EXPECT_TRUE(NotaryData.Name.isEmpty());
    // The defaults come from memory only: startup without a file must not create the config
    // folder.
    EXPECT_FALSE(QFileInfo::exists(ConfigFolder));
}

TEST_F(VelloranConfig, ReadsTheFile)
{
    // Type "abc" is no number and reads as 0, "0x2" as 2 and "$1" as 1. Auto is false only for "0"
    // here, and both "2" and "yes" give true.
    struct Case {
        QByteArray type, autoValue;
        int dbType;
        bool autologon;
    } cases[] = {{"abc", "0", 0, false}, {"0x2", "2", 2, true}, {"$1", "yes", 1, true}};
    for (const Case &c : cases) {
        // The file is rewritten before each startup, so every case is read from scratch;
        // Level=0x3C must come out as 3*16+12 = 60.
        FFolder.WriteFile(
            "config/Velloran.INI",
            "[DB]\r\nConnection=server=/daten/notar.fdb\r\nType=" + c.type +
                "\r\n[GUI]\r\nStyle=4\r\n[LOG]\r\nLevel=0x3C\r\n[LOGIN]\r\nAuto=" + c.autoValue +
                "\r\n[ConnectionParameter]\r\nAutoEncodeStrings=ON\r\ncontrols_cp=CP_UTF16\r\n"
                "[NOTAR]\r\nName=Dr. Jürgen Müller-Lüdenscheidt-Wattenscheid von und zu Notar\r\n"
                "Anschrift1=Marktplatz 1\r\nAnschrift3=12345 Köln\r\n");
        VelloranConfigStartup();
        EXPECT_EQ(ProgramConfig.ConnectionString, "server=/daten/notar.fdb");
        EXPECT_EQ(ProgramConfig.DBType, c.dbType) << c.type.constData();
        EXPECT_EQ(ProgramConfig.Autologon, c.autologon) << c.autoValue.constData();
        EXPECT_EQ(ProgramConfig.StyleIndex, 4);
        EXPECT_EQ(LogLevel, 60);
        EXPECT_EQ(ProgramConfig.ConnectionParameters,
                  QStringList({"AutoEncodeStrings=ON", "controls_cp=CP_UTF16"}));
        // Name is cut to 45 characters, each umlaut counting as one: "Dr. " (4) + "Jürgen " (7) +
        // the 32-character double name + " v" (2) = 45.
        EXPECT_EQ(NotaryData.Name, QStringLiteral("Dr. Jürgen Müller-Lüdenscheidt-Wattenscheid v"));
        EXPECT_EQ(NotaryData.Anschrift1, "Marktplatz 1");
        // An Anschrift line missing from the file reads as the empty text.
        EXPECT_EQ(NotaryData.Anschrift2, "");
        EXPECT_EQ(NotaryData.Anschrift3, QStringLiteral("12345 Köln"));
    }
}

TEST_F(VelloranConfig, SaveWritesTheLevelInForceAndKeepsTheRest)
{
    const QByteArray before = "[DB]\r\nConnection=alt\r\nType=0\r\n[LOG]\r\nLevel=1\r\n"
                              "[ConnectionParameter]\r\nAutoEncodeStrings=ON\r\n"
                              "[NOTAR]\r\nName=Alt\r\nAnschrift1=Weg 1\r\n";
    FFolder.WriteFile("config/Velloran.INI", before);
    VelloranConfigStartup();
    // The level written is the one in force (10), not the 1 the file held.
    LogLevel = 10; // as the shared configuration sets it
    ProgramConfig.ConnectionString = "neu";
    ProgramConfig.DBType = 1;
    ProgramConfig.Autologon = false;
    ProgramConfig.StyleIndex = 9;
    SaveConfig();
    // Saving keeps the file's sections, their order and the unknown [ConnectionParameter] lines,
    // changes values in place and appends the missing [GUI] and [LOGIN] sections at the end; false
    // is written as Auto=0.
    EXPECT_EQ(FFolder.ReadFile("config/Velloran.INI"),
              "[DB]\r\nConnection=neu\r\nType=1\r\n[LOG]\r\nLevel=10\r\n"
              "[ConnectionParameter]\r\nAutoEncodeStrings=ON\r\n"
              "[NOTAR]\r\nName=Alt\r\nAnschrift1=Weg 1\r\n[GUI]\r\nStyle=9\r\n[LOGIN]\r\nAuto=0\r\n");

    NotaryData.Name = "Neu";
    // 50 characters are stored as 45, the same limit used when reading. The missing Anschrift2 and
    // Anschrift3 keys are added inside [NOTAR], after Anschrift1.
    NotaryData.Anschrift2 = QString(50, u'x');
    EXPECT_TRUE(SaveConfigWithNotaryData());
    EXPECT_EQ(FFolder.ReadFile("config/Velloran.INI"),
              "[DB]\r\nConnection=neu\r\nType=1\r\n[LOG]\r\nLevel=10\r\n"
              "[ConnectionParameter]\r\nAutoEncodeStrings=ON\r\n"
              "[NOTAR]\r\nName=Neu\r\nAnschrift1=Weg 1\r\nAnschrift2=" +
                  QByteArray(45, 'x') + "\r\nAnschrift3=\r\n[GUI]\r\nStyle=9\r\n[LOGIN]\r\nAuto=0\r\n");
    EXPECT_TRUE(FFolder.LogTexts().filter("Error").isEmpty());
}

TEST_F(VelloranConfig, SaveWithoutFileMakesFolderAndFileWhateverTheUmask)
{
    VelloranConfigStartup();
    // The file may hold a server password; its folder is shared with the other settings file,
    // and nobody but its owner may put another settings file into it.
    for (const mode_t mask : {mode_t(022), mode_t(0), mode_t(077)}) {
        // Each umask starts without the folder, so the save must create both the folder and the
        // file.
        QDir(ConfigFolder).removeRecursively();
        const mode_t umaskBefore = umask(mask);
        SaveConfig();
        umask(umaskBefore);
        struct stat file = {}, folder = {};
        ASSERT_EQ(stat(QFile::encodeName(VelloranConfigFileName()).constData(), &file), 0);
        ASSERT_EQ(stat(QFile::encodeName(ConfigFolder).constData(), &folder), 0);
        EXPECT_EQ(file.st_mode & 07777, 0600u) << "umask " << std::oct << mask;
        EXPECT_EQ(folder.st_mode & 07777, 0755u) << "umask " << std::oct << mask;
    }
    // Reading back the file that was written gives the same defaults as having no file.
    VelloranConfigStartup();
    EXPECT_EQ(ProgramConfig.ConnectionString, FFolder.Path() + "DATABASE/NOTAR.FDB");
    EXPECT_TRUE(ProgramConfig.Autologon);
}

TEST_F(VelloranConfig, AWriteProtectedFileIsOnlyLoggedOncePerSave)
{
    FFolder.WriteFile("config/Velloran.INI", "[DB]\r\nConnection=alt\r\n");
    // The file becomes read-only for owner and group, so the save fails while startup can still
    // read it.
    QFile::setPermissions(FFolder.ConfigPath() + "Velloran.INI", QFile::ReadOwner | QFile::ReadGroup);
    VelloranConfigStartup();
    ProgramConfig.ConnectionString = "neu";
    NotaryData.Name = "Neu";
    QString reason;
    EXPECT_FALSE(SaveConfigWithNotaryData(&reason));
    EXPECT_EQ(reason, QStringLiteral("Die Datei ist schreibgeschützt."));
    // A failed save leaves the values in memory and the file's bytes as they were.
    EXPECT_EQ(ProgramConfig.ConnectionString, "neu");
    EXPECT_EQ(NotaryData.Name, "Neu");
    EXPECT_EQ(FFolder.ReadFile("config/Velloran.INI"), "[DB]\r\nConnection=alt\r\n");
    // Lines after the first log line: exactly one error for this save, and the next save adds
    // exactly one more.
    EXPECT_EQ(FFolder.LogTexts().mid(1), QStringList({"Error: Cannot write Config"}));

    SaveConfig();
    EXPECT_EQ(FFolder.LogTexts().mid(1),
              QStringList({"Error: Cannot write Config", "Error: Cannot write Config"}));
}
