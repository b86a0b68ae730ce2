// A full or read-only disk under the files the program writes: the settings of the configuration
// dialog, the statistics export and the register database made from the template. Each failure
// is one message that says in German why, the system's own text after it; the dialog stays open
// and what was on the disk stays as it was. The disks are real: a small tmpfs that only a helper
// process sees (skipped where the system allows no such namespace).
#include "base/F_QVZFORM.h"
#include "platform/u_filenameedit.h"
#include "platform/u_syserror.h"
#include "platform/u_widgets.h"
#include "register/F_Config.h"
#include "register/F_Statistik.h"
#include "register/dm_notar.h"
#include "register/u_VelloranConfig.h"
#include "support/db_fixture.h"
#include "support/helper_process.h"
#include "support/messagebox_recorder.h"
#include "support/small_disk.h"
#include "support/startup_programfolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <cerrno>
#include <gtest/gtest.h>
#include <iostream>

namespace
{
// Settings written with CRLF line ends before the disk is spoiled. The parent compares the file
// byte for byte with this text afterwards and expects the notary name from it to survive.
const QByteArray IniBefore = "[DB]\r\nConnection=SERVER=/daten/NOTAR.FDB\r\nType=0\r\n"
                             "[NOTAR]\r\nName=Dr. Anna Berger\r\n";

// "voll" fills the disk, "schreibgeschuetzt" makes it read-only.
bool SpoilDisk(const QString &mountPoint, const QString &how)
{
    // Any value other than "voll" takes the read-only path, not only "schreibgeschuetzt".
    return how == QLatin1String("voll") ? FillDisk(mountPoint) : MakeReadOnly(mountPoint);
}

// One "what:value" line on standard output, which the parent test reads back with Values. The
// expected texts in the tests pass through ReportLine too, so both sides are compared in the same
// form.
void Report(const char *what, const QString &value)
{
    std::cout << what << ':' << ReportLine(value).toStdString() << std::endl;
}

// One BOX line per recorded message box, title and text joined by '|'.
void ReportBoxes(const TMessageBoxRecorder &boxes)
{
    for (const auto &box : boxes.Entries)
        Report("BOX", box.Title + u'|' + box.Text);
}

// The program's folder (log, template) lies outside the small disk; only the settings folder is
// on it.
int ConfigOk(const QStringList &args)
{
    // Exit codes from 64 upward mark a preparation that failed before the checks. The parent
    // asserts exit code 0, so such a run shows up as an error, not as a passed test.
    if (args.size() != 2)
        return 64;
    TTempProgramFolder folder;
    VelloranConfigStartup();
    // args[0] is the small disk's mount point and args[1] says how to spoil it. Only the settings
    // folder lies on that disk.
    ConfigFolder = args[0] + QStringLiteral("/config/");
    QDir().mkpath(ConfigFolder);
    QFile ini(VelloranConfigFileName());
    // A short write counts as a failure too, so the file on the disk is known to hold all of
    // IniBefore.
    if (!ini.open(QIODevice::WriteOnly) || ini.write(IniBefore) != IniBefore.size())
        return 65;
    ini.close();
    // The settings are loaded while the disk is still intact, so NotaryData.Name holds the name
    // from IniBefore before OK tries to save a new one.
    LoadConfig();
    if (!SpoilDisk(args[0], args[1]))
        return 66;
    TMessageBoxRecorder boxes;
    bool openAfterOk = false;
    // Types a new name and presses OK, then notes whether the same configuration dialog is still
    // shown. Cancel then closes the dialog so that ShowConfigDialog returns; the parent expects 2
    // as its result.
    WhenModal([&](TQVZFORM *w) {
        auto *edit = w->findChild<QLineEdit *>(QStringLiteral("Edit1"));
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("Dr. Neu"));
        w->findChild<TAdvSmoothButton *>(QStringLiteral("ASButtonOK"))->click();
        openAfterOk = w->isVisible() && FORM_NotarConfig == w;
        w->findChild<TAdvSmoothButton *>(QStringLiteral("ASBCancel"))->click();
    });
    Report("RESULT", QString::number(ShowConfigDialog()));
    Report("OPEN", QString::number(openAfterOk));
    ReportBoxes(boxes);
    QFile after(VelloranConfigFileName());
    // 1 only when the file can still be read and its bytes equal IniBefore.
    Report("SAME", QString::number(after.open(QIODevice::ReadOnly) && after.readAll() == IniBefore));
    // An unchanged name shows that the failed save did not change the settings held in memory
    // either.
    Report("NAME", NotaryData.Name);
    VelloranConfigShutdown();
    return 0;
}
// The name under which RunOnSmallDisk starts this function in the helper process.
const THelperRegistration kConfigOk("configok", ConfigOk);

// The data module on a database outside the small disk; the export goes onto it.
int StatistikExport(const QStringList &args)
{
    if (args.size() != 2)
        return 64;
    TTempProgramFolder folder;
    // The template and the configured database path both lie in the temporary program folder, off
    // the small disk, so opening the database does not meet the spoiled disk.
    ProgramFolder = folder.Path();
    ProgramConfig = {};
    QDir().mkpath(folder.Path() + QStringLiteral("EmptyDB"));
    if (!QFile::copy(TemplateDatabasePath(), folder.Path() + QStringLiteral("EmptyDB/NOTAR.FDB")))
        return 65;
    ProgramConfig.ConnectionString = folder.Path() + QStringLiteral("DATABASE/NOTAR.FDB");
    TMessageBoxRecorder boxes;
    TDataModul_Notar dm;
    if (!dm.ZConnectionFirebird.Connected())
        return 66;
    dm.ZConnectionFirebird.Execute(
        QStringLiteral("insert into URKUNDE (URKUNDENNUMMER, AUSSTELLUNGSTAG, GEGENSTAND) values (?, ?, ?)"),
        {QStringLiteral("1"), QDateTime(QDate(2024, 3, 1), QTime(0, 0)), QStringLiteral("Kaufvertrag")});
    // The inserted deed is dated in 2024, so the statistics of this year have one row to export.
    dm.ActiveYear = 2024;
    // The disk is spoiled only after the database is ready, so the export is the only write that
    // meets it.
    if (!SpoilDisk(args[0], args[1]))
        return 67;
    const QString target = args[0] + QStringLiteral("/statistik.xls");
    // Answers the save request without a dialog, with a name on the small disk.
    SetFileChooser([&](const TFileDialogRequest &, QString &fileName) {
        fileName = target;
        return true;
    });
    bool openAfterExport = false;
    // Exports, notes whether the dialog is still shown after the failure, then closes it with OK.
    WhenModal([&](TQVZFORM *w) {
        w->findChild<TAdvSmoothButton *>(QStringLiteral("AdvSmoothButton1"))->click();
        openAfterExport = w->isVisible();
        w->findChild<TAdvSmoothButton *>(QStringLiteral("ASButtonOK"))->click();
    });
    Report("RESULT", QString::number(ShowStatistik()));
    Report("OPEN", QString::number(openAfterExport));
    ReportBoxes(boxes);
    // Nothing of the workbook is left on the disk, neither under its name nor beside it.
    Report("FILES", QDir(args[0]).entryList(QDir::Files | QDir::Hidden).join(u','));
    // The chooser is reset so that this answer does not reach any later file request.
    SetFileChooser(nullptr);
    return 0;
}
const THelperRegistration kStatistikExport("statistikexport", StatistikExport);

// A register database configured on the full disk, missing there: made from the template, which
// does not fit.
int NewDatabase(const QStringList &args)
{
    if (args.size() != 1)
        return 64;
    TTempProgramFolder folder;
    ProgramFolder = folder.Path();
    ProgramConfig = {};
    QDir().mkpath(folder.Path() + QStringLiteral("EmptyDB"));
    if (!QFile::copy(TemplateDatabasePath(), folder.Path() + QStringLiteral("EmptyDB/NOTAR.FDB")))
        return 65;
    // The DATABASE folder is made before the disk is filled, so the one write that fails is
    // copying the template into it.
    const QString folderOnDisk = args[0] + QStringLiteral("/DATABASE");
    ProgramConfig.ConnectionString = folderOnDisk + QStringLiteral("/NOTAR.FDB");
    QDir().mkpath(folderOnDisk);
    if (!FillDisk(args[0]))
        return 66;
    // Yes to making the database, then no to opening the configuration.
    TMessageBoxRecorder boxes({1, 2});
    {
        // The data module lives in its own block and is destroyed before the folder is listed, so
        // the listing sees what it left behind.
        TDataModul_Notar dm;
        Report("CONNECTED", QString::number(dm.ZConnectionFirebird.Connected()));
    }
    ReportBoxes(boxes);
    Report("FILES", QDir(folderOnDisk).entryList(QDir::Files | QDir::Hidden).join(u','));
    return 0;
}
const THelperRegistration kNewDatabase("newdatabase", NewDatabase);

// Collects, in output order, the text after "key:" of each line with that key. For example, the
// line "OPEN:1" gives "1" for the key "OPEN".
QStringList Values(const TSmallDiskRun &run, const QString &key)
{
    QStringList values;
    for (const QString &line : run.Output)
        if (line.startsWith(key + u':'))
            values << line.mid(key.size() + 1);
    return values;
}

TEST(SmallDisk, ConfigurationOkOnAFullOrReadOnlyDiskSaysWhyAndKeepsDialogAndFile)
{
    // Each way of spoiling the disk is paired with the errno whose system text the message must
    // end with.
    const struct {
        const char *how;
        int errnum;
    } cases[] = {{"voll", ENOSPC}, {"schreibgeschuetzt", EROFS}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        const TSmallDiskRun run = RunOnSmallDisk(QStringLiteral("configok"), 256, {c.how});
        // The helper reports a skip where the system allows no namespace for the small disk.
        if (run.Skipped)
            GTEST_SKIP() << run.Why.toStdString();
        ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
        // The helper set the settings folder to "config/" under the mount point, and the settings
        // file is named Velloran.INI there.
        const QString ini = run.MountPoint + QStringLiteral("/config/Velloran.INI");
        EXPECT_EQ(Values(run, "OPEN"), QStringList{"1"});
        EXPECT_EQ(Values(run, "RESULT"), QStringList{"2"});
        EXPECT_EQ(Values(run, "BOX"),
                  QStringList{ReportLine("Fehler|Die Einstellungen konnten nicht gespeichert werden:\r" +
                                         ini + "\r\r" + SystemErrorText(c.errnum, ini, TFileAccess::Write))});
        EXPECT_EQ(Values(run, "SAME"), QStringList{"1"});
        EXPECT_EQ(Values(run, "NAME"), QStringList{"Dr. Anna Berger"});
    }
}

TEST(SmallDisk, StatisticsExportOnAReadOnlyOrFullDiskSaysWhyAndLeavesNoFile)
{
    const struct {
        const char *how;
        int errnum;
    } cases[] = {{"schreibgeschuetzt", EROFS}, {"voll", ENOSPC}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        const TSmallDiskRun run = RunOnSmallDisk(QStringLiteral("statistikexport"), 256, {c.how});
        if (run.Skipped)
            GTEST_SKIP() << run.Why.toStdString();
        ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
        const QString file = run.MountPoint + QStringLiteral("/statistik.xls");
        EXPECT_EQ(Values(run, "OPEN"), QStringList{"1"});
        EXPECT_EQ(Values(run, "RESULT"), QStringList{"1"});
        EXPECT_EQ(Values(run, "BOX"),
                  QStringList{ReportLine("Fehler|Die Datei konnte nicht geschrieben werden:\r" + file +
                                         "\r\r" + SystemErrorText(c.errnum, file, TFileAccess::Write))});
        EXPECT_EQ(Values(run, "FILES"),
                  QStringList{c.errnum == ENOSPC ? QStringLiteral(".fuellung") : QString()});
    }
}

TEST(SmallDisk, ADatabaseThatDoesNotFitIsToldAsSuchNotAsMissing)
{
    const TSmallDiskRun run = RunOnSmallDisk(QStringLiteral("newdatabase"), 256);
    if (run.Skipped)
        GTEST_SKIP() << run.Why.toStdString();
    ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    const QString path = run.MountPoint + QStringLiteral("/DATABASE/NOTAR.FDB");
    // The data module did not connect. The two boxes are the question about the missing database
    // and then the report that the copy did not fit, the reason from the system at its end.
    EXPECT_EQ(Values(run, "CONNECTED"), QStringList{"0"});
    const QStringList boxes = Values(run, "BOX");
    ASSERT_EQ(boxes.size(), 2) << run.Output.join(u'\n').toStdString();
    EXPECT_TRUE(boxes[0].startsWith("Datenbank fehlt|")) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[1].endsWith(ReportLine("\r\rDie leere Datenbank konnte nicht nach „" + path +
                                             "“ kopiert werden.\r" +
                                             SystemErrorText(ENOSPC, path, TFileAccess::Write))))
        << boxes[1].toStdString();
    // One empty value: the DATABASE folder holds no file at all, not even a partly copied
    // database.
    EXPECT_EQ(Values(run, "FILES"), QStringList{QString()});
}
} // namespace
