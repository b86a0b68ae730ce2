// A register database missing at connect: made silently on the first start (its folder does not
// exist yet), asked for when its folder exists (a deleted file, a share not mounted), and
// readable by its owner only when made.
#include "base/u_logfile.h"
#include "register/dm_createDB.h"
#include "register/dm_notar.h"
#include "register/u_VelloranConfig.h"
#include "support/dm_fixture.h"

#include <QDir>
#include <QFile>
#include <gmock/gmock.h>
#include <sys/stat.h>

using ::testing::HasSubstr;

namespace
{
mode_t Mode(const QString &path)
{
    struct stat st = {};
    return stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 07777;
}

class MissingDatabase : public TDataModuleFixture
{
  protected:
    void SetUp() override
    {
        LogLevel = 10;
        ASSERT_NO_FATAL_FAILURE(PrepareProgramFolder());
    }
    QString DatabaseFolder() const { return Folder.Path() + "DATABASE"; }
    QStringList FolderEntries() const
    {
        return QDir(DatabaseFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

TEST_F(MissingDatabase, FirstStartMakesItSilentlyForTheOwnerOnly)
{
    const mode_t umaskBefore = umask(0);
    Dm = std::make_unique<TDataModul_Notar>();
    umask(umaskBefore);
    EXPECT_TRUE(Dm->ZConnectionFirebird.Connected());
    EXPECT_FALSE(Dm->NewDatabaseDeclined);
    EXPECT_TRUE(Messages.Entries.empty());
    EXPECT_EQ(Mode(ProgramConfig.ConnectionString), 0600u);
    EXPECT_EQ(Mode(DatabaseFolder()), 0700u);
    EXPECT_EQ(FolderEntries(), QStringList({"NOTAR.FDB"}));
}

TEST_F(MissingDatabase, AFolderWithoutTheFileAsksFirst)
{
    // The mount point of a share that is not mounted: an empty folder.
    ASSERT_TRUE(QDir().mkpath(DatabaseFolder()));
    const QString path = ProgramConfig.ConnectionString;

    Messages.Answer({2});
    Dm = std::make_unique<TDataModul_Notar>();
    ASSERT_EQ(Messages.Entries.size(), 1u) << "no failure message after the user's own answer";
    EXPECT_EQ(Messages.Entries[0].Kind, TMessageBoxKind::OkCancel);
    EXPECT_EQ(Messages.Entries[0].Title, "Datenbank fehlt");
    EXPECT_THAT(Messages.Entries[0].Text.toStdString(), HasSubstr("\r" + path.toStdString() + "\r"));
    EXPECT_TRUE(Dm->NewDatabaseDeclined);
    EXPECT_FALSE(Dm->ZConnectionFirebird.Connected());
    EXPECT_TRUE(FolderEntries().isEmpty()) << FolderEntries().join(", ").toStdString();
    EXPECT_TRUE(Folder.LogTexts().contains("Keine neue Datenbank angelegt: " + path));

    // The same question where the connection is made again (configuration, statistics); OK makes
    // the database as a first start would.
    Messages.Answer({1});
    Dm->ConnectDatabase(path);
    ASSERT_EQ(Messages.Entries.size(), 2u);
    EXPECT_EQ(Messages.Entries[1].Title, "Datenbank fehlt");
    EXPECT_FALSE(Dm->NewDatabaseDeclined);
    EXPECT_TRUE(Dm->ZConnectionFirebird.Connected());
    EXPECT_TRUE(Dm->ZQueryUrkunde.Active());
    EXPECT_EQ(FolderEntries(), QStringList({"NOTAR.FDB"}));
    EXPECT_TRUE(Folder.LogTexts().contains("Neue leere Datenbank angelegt: " + path));

    // A register that is there is opened without a word.
    Dm->ConnectDatabase(path);
    EXPECT_EQ(Messages.Entries.size(), 2u);
    EXPECT_TRUE(Dm->ZConnectionFirebird.Connected());
}

TEST_F(MissingDatabase, OnlyAFileMissingFromAFolderThatExistsIsAskedFor)
{
    const QString base = Folder.Path();
    Folder.WriteFile("da/NOTAR.FDB", "x");
    Folder.WriteFile("datei", "x");
    QDir().mkpath(base + "leer");
    QDir().mkpath(base + "link");
    ASSERT_TRUE(QFile::link(base + "nirgends/NOTAR.FDB", base + "link/NOTAR.FDB"));
    const struct {
        QString path;
        bool ask;
    } cases[] = {
        {base + "leer/NOTAR.FDB", true},      // deleted, or the share of this mount point not mounted
        {base + "neu/NOTAR.FDB", false},      // first start: the folder is made
        {base + "neu/tief/NOTAR.FDB", false}, // folders on the way too
        {base + "da/NOTAR.FDB", false},       // the register is there
        {base + "link/NOTAR.FDB", false},     // a dangling link is never copied over
        {base + "datei/NOTAR.FDB", false},    // no folder: the connect reports it
        {"NOTAR.FDB", false},                 // a bare name: the connect reports it
    };
    for (const auto &c : cases)
        EXPECT_EQ(DatabaseMissingFromItsFolder(c.path), c.ask) << c.path.toStdString();
}

} // namespace
