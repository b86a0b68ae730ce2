// A register database missing at connect: made silently only on the first start of a new
// installation (the program's own default, its folder not there yet), asked for everywhere else
// (a deleted file, a share not mounted, a mistyped path), with nothing made and nothing closed
// when the user declines; and readable by its owner only when made. A register held by another
// program says so in one message.
#include "base/u_logfile.h"
#include "register/dm_createDB.h"
#include "register/dm_notar.h"
#include "register/u_VelloranConfig.h"
#include "support/db_fixture.h"
#include "support/dm_fixture.h"
#include "support/helper_process.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopedValueRollback>
#include <gmock/gmock.h>
#include <iostream>
#include <string>
#include <sys/stat.h>

using ::testing::HasSubstr;
using ::testing::StartsWith;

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

// A share not mounted whose folders lie below its mount point, or a folder mistyped in the
// configuration: asked for like a deleted file; Abbruch makes neither the folders nor the file.
TEST_F(MissingDatabase, AConfiguredDatabaseInAMissingFolderIsAskedForAndAbbruchMakesNothing)
{
    QDir().mkpath(Folder.Path() + "mnt/share");
    const QString path = Folder.Path() + "mnt/share/Register/NOTAR.FDB";
    ProgramConfig.ConnectionString = path;

    Messages.Answer({2});
    Dm = std::make_unique<TDataModul_Notar>();
    ASSERT_EQ(Messages.Entries.size(), 1u);
    EXPECT_EQ(Messages.Entries[0].Title, "Datenbank fehlt");
    EXPECT_THAT(Messages.Entries[0].Text.toStdString(), HasSubstr("\r" + path.toStdString() + "\r"));
    EXPECT_TRUE(Dm->NewDatabaseDeclined);
    EXPECT_FALSE(Dm->ZConnectionFirebird.Connected());
    EXPECT_FALSE(QFileInfo::exists(Folder.Path() + "mnt/share/Register"));

    Messages.Answer({1});
    Dm->ConnectDatabase(path);
    EXPECT_TRUE(Dm->ZConnectionFirebird.Connected());
    EXPECT_EQ(Mode(Folder.Path() + "mnt/share/Register"), 0700u);
    EXPECT_EQ(Mode(path), 0600u);
}

// Konfiguration → OK, or the statistics, with a path whose file is missing: Abbruch leaves the
// register in use open, on the deed it showed.
TEST_F(MissingDatabase, DeclinedWhileConnectedKeepsTheConnectionInUse)
{
    Dm = std::make_unique<TDataModul_Notar>();
    ASSERT_TRUE(Dm->ZConnectionFirebird.Connected());
    Dm->SetYear(2024);
    for (int i = 1; i <= 3; ++i)
        Sql("insert into URKUNDE (URKUNDENNUMMER, AUSSTELLUNGSTAG) values (?, ?)",
            {QString::number(i), QDateTime(QDate(2024, 2, i), QTime(0, 0))});
    Dm->DeedsDataSet()->Refresh();
    Dm->DeedsDataSet()->First();
    Dm->DeedsDataSet()->Next();
    const QVariant shown = Dm->DeedsDataSet()->FieldByName("URKUNDENNUMMER")->Value();
    const QString elsewhere = Folder.Path() + "anderswo/NOTAR.FDB";

    Messages.Answer({2});
    Dm->ConnectDatabase(elsewhere);
    ASSERT_EQ(Messages.Entries.size(), 1u);
    EXPECT_EQ(Messages.Entries[0].Title, "Datenbank fehlt");
    EXPECT_TRUE(Dm->ZConnectionFirebird.Connected());
    EXPECT_EQ(Dm->ZConnectionFirebird.Database, ProgramConfig.ConnectionString);
    EXPECT_TRUE(Dm->DeedsDataSet()->Active());
    EXPECT_EQ(Dm->DeedsDataSet()->FieldByName("URKUNDENNUMMER")->Value(), shown);
    EXPECT_FALSE(QFileInfo::exists(Folder.Path() + "anderswo"));
}

// Konfiguration → OK has saved a mistyped path: Abbruch at the question puts the settings of the
// register in use back, in memory and in the file, so that neither the next connect (statistics)
// nor the next start asks about it again.
TEST_F(MissingDatabase, ADeclinedPathIsNotKeptInTheSettings)
{
    const QScopedValueRollback<QString> configFolder(ConfigFolder, Folder.ConfigPath());
    Dm = std::make_unique<TDataModul_Notar>();
    ASSERT_TRUE(Dm->ZConnectionFirebird.Connected());
    const QString inUse = ProgramConfig.ConnectionString;
    ASSERT_TRUE(SaveConfigWithNotaryData());
    const QByteArray fileBefore = Folder.ReadFile("config/Velloran.INI");

    ProgramConfig.ConnectionString = Folder.Path() + "Registr/NOTAR.FDB";
    ASSERT_TRUE(SaveConfigWithNotaryData());
    Messages.Answer({2});
    Dm->ConnectDatabase(ProgramConfig.ConnectionString);
    ASSERT_EQ(Messages.Entries.size(), 1u);
    EXPECT_TRUE(Dm->NewDatabaseDeclined);
    EXPECT_EQ(ProgramConfig.ConnectionString, inUse);
    EXPECT_EQ(Folder.ReadFile("config/Velloran.INI"), fileBefore);
    EXPECT_TRUE(Dm->ZConnectionFirebird.Connected());

    Dm->ConnectDatabase(ProgramConfig.ConnectionString);
    EXPECT_EQ(Messages.Entries.size(), 1u) << "the register in use is not asked about";
    EXPECT_FALSE(QFileInfo::exists(Folder.Path() + "Registr"));
}

// The engine opens a path without the blanks at its ends: such a path names the register that is
// there, and nothing is asked or made beside it.
TEST_F(MissingDatabase, BlanksAroundThePathNameTheRegisterThatIsThere)
{
    Dm = std::make_unique<TDataModul_Notar>();
    ASSERT_TRUE(Dm->ZConnectionFirebird.Connected());
    const QString path = ProgramConfig.ConnectionString;
    for (const QString &typed : {path + "  ", " " + path}) {
        Dm->ConnectDatabase(typed);
        EXPECT_TRUE(Messages.Entries.empty()) << typed.toStdString();
        EXPECT_TRUE(Dm->ZConnectionFirebird.Connected()) << typed.toStdString();
    }
    EXPECT_EQ(FolderEntries(), QStringList({"NOTAR.FDB"}));
    EXPECT_EQ(EngineFilePath(" /a b/N.FDB \t "), "/a b/N.FDB \t");
}

TEST_F(MissingDatabase, OnlyTheDefaultOfANewInstallationIsMadeWithoutAQuestion)
{
    const QString base = Folder.Path();
    const QString programDefault = base + "DATABASE/NOTAR.FDB";
    Folder.WriteFile("da/NOTAR.FDB", "x");
    Folder.WriteFile("datei", "x");
    QDir().mkpath(base + "leer");
    QDir().mkpath(base + "link");
    ASSERT_TRUE(QFile::link(base + "nirgends/NOTAR.FDB", base + "link/NOTAR.FDB"));
    const struct {
        QString path;
        bool ask;
    } cases[] = {
        {programDefault, false},                 // first start of a new installation
        {base + "./DATABASE//NOTAR.FDB", false}, // the same, spelled otherwise
        {base + "DATABASE/ANDERE.FDB", true},    // not the program's own database
        {base + "leer/NOTAR.FDB", true},         // deleted, or the share of this mount point not mounted
        {base + "neu/NOTAR.FDB", true},          // a folder that is not there: a share, a typing error
        {base + "neu/tief/NOTAR.FDB", true},     // folders on the way too
        {base + "datei/NOTAR.FDB", true},        // asked; the connect then says why it cannot be made
        {base + "da/NOTAR.FDB", false},          // the register is there
        {base + "link/NOTAR.FDB", false},        // a dangling link is never copied over
        {"NOTAR.FDB", false},                    // a bare name: the connect reports it
    };
    for (const auto &c : cases)
        EXPECT_EQ(NewDatabaseNeedsQuestion(c.path, programDefault), c.ask) << c.path.toStdString();

    // Once the program's folder has its DATABASE folder, a missing default is a register gone.
    QDir().mkpath(base + "DATABASE");
    EXPECT_TRUE(NewDatabaseNeedsQuestion(programDefault, programDefault));
}

// Holds the register file open in the embedded engine of another process, as a second program on
// the same computer would, until its input ends.
int HoldDatabase(const QStringList &args)
{
    if (args.size() != 1)
        return 64;
    TConnection connection;
    try {
        ConnectEmbedded(connection, args[0]);
    } catch (const std::exception &e) {
        std::cerr << e.what() << std::endl;
        return 65;
    }
    std::cout << "ready" << std::endl;
    std::string line;
    std::getline(std::cin, line);
    return 0;
}
const THelperRegistration kHoldDatabase("hold-database", HoldDatabase);

TEST_F(MissingDatabase, ARegisterOpenInAnotherProgramIsOneGermanMessage)
{
    const QString path = ProgramConfig.ConnectionString;
    Dm = std::make_unique<TDataModul_Notar>();
    ASSERT_TRUE(Dm->ZConnectionFirebird.Connected());
    Dm.reset();

    QProcess other;
    other.start(QCoreApplication::applicationFilePath(), HelperArguments("hold-database", {path}));
    ASSERT_TRUE(other.waitForStarted(30000));
    while (!other.canReadLine())
        ASSERT_TRUE(other.waitForReadyRead(60000)) << other.readAllStandardError().toStdString();
    ASSERT_EQ(other.readLine().trimmed(), QByteArray("ready"));

    Dm = std::make_unique<TDataModul_Notar>();
    other.closeWriteChannel();
    other.waitForFinished(30000);
    EXPECT_FALSE(Dm->ZConnectionFirebird.Connected());
    EXPECT_TRUE(Dm->ConnectFailed);
    ASSERT_EQ(Messages.Entries.size(), 1u);
    EXPECT_EQ(Messages.Entries[0].Kind, TMessageBoxKind::OkOnly) << "the configuration would not help";
    EXPECT_EQ(Messages.Entries[0].Title, "Fehler");
    const std::string text = Messages.Entries[0].Text.toStdString();
    EXPECT_THAT(text,
                StartsWith("Die Urkundenrolle ist bereits in einem anderen Programm auf diesem Computer "
                           "geöffnet:\r" +
                           path.toStdString() + "\r"));
    // The engine's own words come after.
    EXPECT_THAT(text, HasSubstr("\r\rI/O error during \"lock\" operation"));
}

} // namespace
