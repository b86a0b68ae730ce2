/*
 * Tests of the folder removal helpers and the run temp folders. DeleteDirectoryRecursive deletes a
 * tree depth-first, logging each file and each folder; it removes symbolic links without following
 * them and refuses empty, root or very short paths with a warning. RuqToolsStartup builds a run
 * stamp from the clock and a run temp folder under the temp directory, and RuqToolsShutdown
 * deletes that folder and clears its name. The fixture gives each test a temporary program folder
 * whose log the checks read, and a separate temporary tree.
 */
#include "base/U_RUQTOOLS.h"

#include "base/u_logfile.h"
#include "platform/clock.h"
#include "support/startup_programfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace
{
class RuqTools : public ::testing::Test
{
  protected:
    // The tree sits one level below the temporary directory, so deleting it leaves that directory
    // to its own cleanup.
    QString Tree() const { return FTree.path() + "/baum"; }
    void Make(const QString &relativeFile) const
    {
        // Parent folders are made first, so a nested name such as .versteckt/b.txt works.
        const QString path = Tree() + "/" + relativeFile;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    TTempProgramFolder FFolder;
    QTemporaryDir FTree;
};
} // namespace

TEST_F(RuqTools, DeletesATreeLoggingEveryStep)
{
    Make("a.txt");
    Make(".versteckt/b.txt");
    QDir().mkpath(Tree() + "/leer");
    // Files are logged as proposed for deletion, and each folder is logged after its contents,
    // ending with the root, each with a trailing slash. Hidden entries are included, and mid(1)
    // skips the startup line.
    EXPECT_TRUE(DeleteDirectoryRecursive(Tree()));
    EXPECT_FALSE(QFileInfo::exists(Tree()));
    const QString t = Tree();
    EXPECT_EQ(FFolder.LogTexts().mid(1), QStringList({
                                             ". .. zum löschen vorgeschlagen: " + t + "/a.txt",
                                             ". .. zum löschen vorgeschlagen: " + t + "/.versteckt/b.txt",
                                             "DeleteDirectoryRecursive " + t + "/.versteckt/",
                                             "DeleteDirectoryRecursive " + t + "/leer/",
                                             "DeleteDirectoryRecursive " + t + "/",
                                         }));
}

TEST_F(RuqTools, SymbolicLinksAreRemovedNeverFollowed)
{
    QTemporaryDir outside;
    const QString outsideFile = outside.path() + "/wichtig.txt";
    QFile f(outsideFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("bleibt");
    f.close();
    Make("sub/a.txt");
    // One link points at a folder outside the tree, the other at a file outside it.
    ASSERT_TRUE(QFile::link(outside.path(), Tree() + "/sub/zum_ordner"));
    ASSERT_TRUE(QFile::link(outsideFile, Tree() + "/zur_datei"));

    // A trailing slash on the argument is accepted.
    EXPECT_TRUE(DeleteDirectoryRecursive(Tree() + "/"));
    EXPECT_FALSE(QFileInfo::exists(Tree()));
    // The outside file survives, so neither link was followed.
    EXPECT_TRUE(QFileInfo::exists(outsideFile));
    // The folder link is logged as an entry to delete, not as a folder to descend into.
    EXPECT_EQ(FFolder.LogTexts().filter("zum_ordner"),
              QStringList({". .. zum löschen vorgeschlagen: " + Tree() + "/sub/zum_ordner"}));

    // A link given as the folder itself is not entered: nothing behind it is touched.
    ASSERT_TRUE(QFile::link(outside.path(), FTree.path() + "/verweis"));
    // DeleteDirectory returns -1 here, and 0 for a missing folder and for a completed delete
    // below.
    EXPECT_EQ(DeleteDirectory(FTree.path() + "/verweis/"), -1);
    EXPECT_TRUE(QFileInfo::exists(outsideFile));
}

TEST_F(RuqTools, RefusalsAndFailures)
{
    // An empty path, the root and two-character paths are refused, and each refusal still returns
    // true.
    for (const QString &folder : {QString(), QString("/"), QString("ab"), QString("a/")}) {
        EXPECT_TRUE(DeleteDirectoryRecursive(folder)) << folder.toStdString();
    }
    // Adjacent string literals join, so there are exactly four entries, one per refused path.
    EXPECT_EQ(FFolder.LogTexts().mid(1), QStringList({
                                             "Warning: delete of \\ not possible/",
                                             "Warning: delete of \\ not possible/",
                                             "Warning: delete of \\ not possible"
                                             "ab/",
                                             "Warning: delete of \\ not possible"
                                             "a/",
                                         }));

    Make("datei");
    const QString file = Tree() + "/datei";
    // A plain file as the argument gives false and stays in place, with a start line and a
    // false-result line logged.
    EXPECT_FALSE(DeleteDirectoryRecursive(file));
    EXPECT_EQ(FFolder.LogTexts().mid(5), QStringList({"DeleteDirectoryRecursive " + file + "/",
                                                      "DeleteDirectoryRecursive= false " + file + "/"}));
    EXPECT_TRUE(QFileInfo::exists(file));

    // A missing folder returns 0 and logs nothing, as the unchanged count of seven lines shows.
    EXPECT_EQ(DeleteDirectory(Tree() + "/fehlt"), 0);
    EXPECT_EQ(FFolder.LogTexts().size(), 7);
    EXPECT_EQ(DeleteDirectory(Tree() + "/"), 0);
    EXPECT_FALSE(QFileInfo::exists(Tree()));
}

TEST_F(RuqTools, RunFolderNamesAndShutDown)
{
    TClockOverride clock(QDateTime(QDate(2018, 4, 10), QTime(20, 11, 5, 123)));
    RuqToolsStartup();
    // The stamp is the clock's two-digit year, month, day, hours, minutes and seconds plus
    // milliseconds, followed by one to three digits.
    EXPECT_TRUE(QRegularExpression("^180410201105123[0-9]{1,3}$").match(RunStamp).hasMatch())
        << RunStamp.toStdString();
    // Both folder names are built from the temp directory, which ends with a slash.
    EXPECT_EQ(RunTempFolder, GetTempDirectory() + RunStamp + "/");
    EXPECT_EQ(ProductTempFolder, GetTempDirectory() + "Palviran");
    EXPECT_TRUE(GetTempDirectory().endsWith("/"));

    QDir().mkpath(RunTempFolder + "x");
    const QString run = RunTempFolder;
    RuqToolsShutdown();
    EXPECT_FALSE(QFileInfo::exists(run));
    // Shutdown deletes the run folder recursively: the subfolder is logged first, then the run
    // folder itself.
    EXPECT_EQ(FFolder.LogTexts().filter("DeleteDirectoryRecursive"),
              QStringList({"DeleteDirectoryRecursive " + run + "x/", "DeleteDirectoryRecursive " + run}));
    EXPECT_TRUE(RunTempFolder.isEmpty());

    // A missing path gives an empty string, and an existing path comes back unchanged.
    EXPECT_EQ(GetLongPathNameStr(FTree.path() + "/fehlt"), "");
    EXPECT_EQ(GetLongPathNameStr(FTree.path()), FTree.path());
}

TEST_F(RuqTools, ForegroundWindow)
{
    QWidget w;
    w.show();
    EXPECT_TRUE(ForceForegroundWindow(&w));
    // A null window is refused with false.
    EXPECT_FALSE(ForceForegroundWindow(nullptr));
}
