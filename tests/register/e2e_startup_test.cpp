#include "base/u_logfile.h"
#include "support/e2e_desktop.h"
#include "support/startup_programfolder.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace
{
void CopyFolder(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    QDir().mkpath(to);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + "/" + QDir(from).relativeFilePath(source);
        if (it.fileInfo().isDir())
            QDir().mkpath(target);
        else
            QFile::copy(source, target);
    }
}

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

mode_t Mode(const QString &path)
{
    struct stat st = {};
    return stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 07777;
}

// The usual umask of a desktop session, handed down to the program, so that the modes it gives
// its files are seen as a user sees them.
class TUsualUmask
{
  public:
    TUsualUmask() : FBefore(umask(022)) {}
    ~TUsualUmask() { umask(FBefore); }

  private:
    mode_t FBefore;
};
} // namespace

TEST(StartupE2E, CopiedProgramLogsItsRunFromStartupToStop)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/Programm";
    CopyFolder(VELLORAN_DIST_DIR, folder);
    const QString program = folder + "/velloran";
    ASSERT_TRUE(QFileInfo(program).isExecutable());

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
    process.start(program, {});
    ASSERT_TRUE(process.waitForStarted(10000));

    // The month of the run: look for the file rather than guess it at a month's turn.
    QString logFile;
    for (int i = 0; i < 200 && logFile.isEmpty(); ++i) {
        const QStringList logs = QDir(folder + "/log").entryList({"*.log"}, QDir::Files);
        if (!logs.isEmpty())
            logFile = folder + "/log/" + logs.first();
        else
            QThread::msleep(50);
    }
    ASSERT_FALSE(logFile.isEmpty());
    // Let the main window come up: its data module has connected once the subject list is open.
    for (int i = 0; i < 600 && !ReadAll(logFile).contains("open Bezeichnung"); ++i)
        QThread::msleep(50);
    QThread::msleep(200);
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(15000));
    const std::string run = "output:\n" + process.readAllStandardOutput().toStdString() +
                            process.readAllStandardError().toStdString() + "log:\n" +
                            ReadAll(logFile).toStdString();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << run;
    EXPECT_EQ(process.exitCode(), 0) << run;

    const QByteArray content = ReadAll(logFile);
    const QString name = QFileInfo(logFile).completeBaseName();
    const QRegularExpression first(
        "^(\\d\\d)\\.(\\d\\d)\\.(\\d{4}) \\d\\d:\\d\\d:\\d\\d\\.\\d{3}  velloran #" +
        QRegularExpression::escape(GetComputerNameStr()) +
        ": Startup:" + QRegularExpression::escape(program) +
        "  Version:" + QRegularExpression::escape(VELLORAN_VERSION) + "\r\n");
    const auto match = first.match(QString::fromUtf8(content));
    ASSERT_TRUE(match.hasMatch()) << content.constData();
    EXPECT_EQ(match.captured(3) + match.captured(2), name);
    EXPECT_TRUE(content.endsWith(": Stop\r\n")) << content.constData();
    EXPECT_EQ(content.count("Startup:"), 1);
}

// A register that has been in use is never replaced by an empty one without a word: with its file
// gone from its folder (deleted, or the share of that folder not mounted) the program asks first.
TEST(StartupE2E, AMissingRegisterIsAskedForAndAFirstStartIsSilent)
{
    TUsualUmask usualUmask;
    TXvfb x;
    ASSERT_TRUE(x.Running()) << "Xvfb did not start";
    TProgramCopy copy;
    ASSERT_TRUE(copy.Valid());
    const QString database = copy.DefaultDatabase();
    const QString databaseFolder = QFileInfo(database).path();
    const QString mainWindow = QStringLiteral("^Torv-Urkundenrolle");
    const QString question = QStringLiteral("^Datenbank fehlt$");

    {
        // First start of a new installation: no DATABASE folder yet, no question.
        ASSERT_FALSE(QFileInfo::exists(databaseFolder));
        TRunningProgram program(copy, x.Display());
        const QString window = program.WaitForWindow(mainWindow);
        ASSERT_FALSE(window.isEmpty()) << program.Output().toStdString() << copy.LogText().toStdString();
        ASSERT_TRUE(program.CloseWindow(window));
        EXPECT_EQ(program.WaitForExit(), 0);
    }
    // What the program made holds the register's names and addresses: its owner's only.
    EXPECT_EQ(Mode(database), 0600u);
    EXPECT_EQ(Mode(databaseFolder), 0700u);
    const QStringList logs = QDir(copy.Folder() + "/log").entryList({"*.log"}, QDir::Files);
    ASSERT_EQ(logs.size(), 1);
    EXPECT_EQ(Mode(copy.Folder() + "/log/" + logs.first()), 0600u);
    EXPECT_EQ(Mode(copy.Folder() + "/log"), 0700u);
    EXPECT_FALSE(copy.LogText().contains("Datenbank fehlt"));

    ASSERT_TRUE(QFile::remove(database));
    {
        TRunningProgram program(copy, x.Display());
        const QString box = program.WaitForWindow(question);
        ASSERT_FALSE(box.isEmpty()) << program.Output().toStdString() << copy.LogText().toStdString();
        ASSERT_TRUE(program.Keys(box, {QStringLiteral("Escape")}));
        EXPECT_EQ(program.WaitForExit(), 1);
    }
    EXPECT_FALSE(QFileInfo::exists(database));
    EXPECT_TRUE(QDir(databaseFolder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    const QString log = copy.LogText();
    EXPECT_TRUE(log.contains("Datenbank fehlt") && log.contains("\r" + database + "\r")) << log.toStdString();
    EXPECT_TRUE(log.trimmed().endsWith("Stop")) << log.toStdString();

    {
        TRunningProgram program(copy, x.Display());
        const QString box = program.WaitForWindow(question);
        ASSERT_FALSE(box.isEmpty()) << program.Output().toStdString() << copy.LogText().toStdString();
        ASSERT_TRUE(program.Keys(box, {QStringLiteral("Return")}));
        const QString window = program.WaitForWindow(mainWindow);
        ASSERT_FALSE(window.isEmpty()) << program.Output().toStdString() << copy.LogText().toStdString();
        EXPECT_TRUE(QFileInfo::exists(database));
        ASSERT_TRUE(program.CloseWindow(window));
        EXPECT_EQ(program.WaitForExit(), 0);
    }
    EXPECT_EQ(Mode(database), 0600u);
}

// A configured register whose folder is missing below one that exists (a share not mounted under
// its mount point, a folder mistyped in Konfiguration): asked for like a deleted file, and Abbruch
// makes neither folder nor file.
TEST(StartupE2E, AConfiguredRegisterInAMissingFolderIsAskedFor)
{
    TUsualUmask usualUmask;
    TXvfb x;
    ASSERT_TRUE(x.Running()) << "Xvfb did not start";
    TProgramCopy copy;
    ASSERT_TRUE(copy.Valid());
    ASSERT_TRUE(QDir().mkpath(copy.Folder() + "/mnt/share"));
    const QString folder = copy.Folder() + "/mnt/share/Register";
    const QString database = folder + "/NOTAR.FDB";
    copy.WriteFile("config/Velloran.INI", ("[DB]\r\nConnection=" + database + "\r\nType=0\r\n").toUtf8());
    const QString question = QStringLiteral("^Datenbank fehlt$");

    {
        TRunningProgram program(copy, x.Display());
        const QString box = program.WaitForWindow(question);
        ASSERT_FALSE(box.isEmpty()) << program.Output().toStdString() << copy.LogText().toStdString();
        ASSERT_TRUE(program.Keys(box, {QStringLiteral("Escape")}));
        EXPECT_EQ(program.WaitForExit(), 1);
    }
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_FALSE(QFileInfo::exists(copy.DefaultDatabase())) << "nor the default in its place";
    QString log = copy.LogText();
    EXPECT_TRUE(log.contains("Datenbank fehlt") && log.contains("\r" + database + "\r")) << log.toStdString();
    EXPECT_TRUE(log.trimmed().endsWith("Stop")) << log.toStdString();

    {
        TRunningProgram program(copy, x.Display());
        const QString box = program.WaitForWindow(question);
        ASSERT_FALSE(box.isEmpty()) << program.Output().toStdString() << copy.LogText().toStdString();
        ASSERT_TRUE(program.Keys(box, {QStringLiteral("Return")}));
        const QString window = program.WaitForWindow(QStringLiteral("^Torv-Urkundenrolle"));
        ASSERT_FALSE(window.isEmpty()) << program.Output().toStdString() << copy.LogText().toStdString();
        ASSERT_TRUE(program.CloseWindow(window));
        EXPECT_EQ(program.WaitForExit(), 0);
    }
    EXPECT_EQ(Mode(database), 0600u);
    EXPECT_EQ(Mode(folder), 0700u);
    EXPECT_TRUE(copy.LogText().contains("Neue leere Datenbank angelegt: " + database));
}

// The embedded engine lets one program at a time open the register: a second one started on it
// says so in one German message, with the engine's own words after it, and ends.
TEST(StartupE2E, ASecondProgramOnTheSameRegisterSaysSoInOneMessage)
{
    TXvfb x;
    ASSERT_TRUE(x.Running()) << "Xvfb did not start";
    TProgramCopy copy;
    ASSERT_TRUE(copy.Valid());
    const QString mainWindow = QStringLiteral("^Torv-Urkundenrolle");

    TRunningProgram first(copy, x.Display());
    const QString window = first.WaitForWindow(mainWindow);
    ASSERT_FALSE(window.isEmpty()) << first.Output().toStdString() << copy.LogText().toStdString();
    {
        TRunningProgram second(copy, x.Display());
        const QString box = second.WaitForWindow(QStringLiteral("^Fehler$"));
        ASSERT_FALSE(box.isEmpty()) << second.Output().toStdString() << copy.LogText().toStdString();
        ASSERT_TRUE(second.Keys(box, {QStringLiteral("Return")}));
        EXPECT_EQ(second.WaitForExit(), 1);
    }
    const QString log = copy.LogText();
    const QStringList boxes =
        log.split(QRegularExpression("\r?\n")).filter(QRegularExpression(": messagebox"));
    ASSERT_EQ(boxes.size(), 1) << log.toStdString();
    EXPECT_TRUE(boxes[0].contains("messageboxok: Fehler Die Urkundenrolle ist bereits in einem anderen "
                                  "Programm auf diesem Computer geöffnet:"))
        << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains(copy.DefaultDatabase())) << boxes[0].toStdString();
    // The engine's own text follows on the next lines of the same entry.
    EXPECT_TRUE(log.contains("Database already opened with engine instance")) << log.toStdString();

    // The first program works on undisturbed.
    ASSERT_TRUE(first.Keys(window, {QStringLiteral("ctrl+n")}));
    QThread::msleep(500);
    ASSERT_TRUE(first.CloseWindow(window));
    EXPECT_EQ(first.WaitForExit(), 0);
    const QStringList rows = IsqlQuery(copy.DefaultDatabase(), "select '#', URKUNDENNUMMER from URKUNDE");
    EXPECT_EQ(rows.filter(QRegularExpression("^#")).size(), 1) << rows.join('\n').toStdString();
}
