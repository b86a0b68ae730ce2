// A register database on a full disk: the engine's refusal names only a failed write in English, so
// the driver puts a German sentence before it, and a refused "&Neu" then gives one message box,
// German first, the engine's text after it. The full disk is real: a small tmpfs mounted in a
// mount namespace of the helper process alone (skipped where the system allows no such namespace).
#include "base/u_errors.h"
#include "platform/fb_handles.h"
#include "register/dm_notar.h"
#include "register/u_notarrules.h"
#include "support/db_fixture.h"
#include "support/helper_process.h"
#include "support/messagebox_recorder.h"
#include "support/startup_programfolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>
#include <iostream>
#include <unistd.h>

namespace
{
const QString kDiskFull = QStringLiteral("Auf dem Datenträger der Datenbank ist kein Platz mehr frei");

// One line of the helper's report: line breaks written as \r and \n.
QString OneLine(QString text)
{
    return text.replace(u'\r', QStringLiteral("\\r")).replace(u'\n', QStringLiteral("\\n"));
}

// Runs in its own mount namespace, with a small tmpfs at args[0]: fills a copy of the template
// there until the disk is full, then presses "&Neu" as the main window does until the save is
// refused. Reports the filling's last error and every message box, one per line.
int FullDisk(const QStringList &args)
{
    if (args.size() != 1)
        return 64;
    const QString path = args[0] + QStringLiteral("/NOTAR.FDB");
    if (!QFile::copy(TemplateDatabasePath(), path))
        return 65;
    TTempProgramFolder folder;
    {
        TConnection fill;
        ConnectEmbedded(fill, path);
        QString refusal;
        for (int i = 0; i < 100000 && refusal.isEmpty(); ++i) {
            try {
                fill.Execute(
                    QStringLiteral("insert into URKUNDE (URKUNDENNUMMER, AUSSTELLUNGSTAG, "
                                   "ORTAMTSGESCHAEFT, GEGENSTAND, READONLY) values (?, '2020-01-02', "
                                   "'Geschäftsstelle', 'Kaufvertrag über ein Grundstück', 1)"),
                    {QString::number(i + 1)});
            } catch (const EDatabaseError &e) {
                refusal = e.Message();
            }
        }
        std::cout << "FILL:" << OneLine(refusal).toStdString() << std::endl;
    }
    UseForTheProgram(path);
    TMessageBoxRecorder boxes;
    TDataModul_Notar dm;
    if (!dm.ZConnectionFirebird.Connected())
        return 66;
    dm.SetYear(2024);
    bool done = true;
    for (int i = 0; i < 50 && boxes.Entries.empty(); ++i)
        done = Guarded([&] { dm.NewDeed(); });
    std::cout << "GUARD:" << (done ? "ok" : "failed") << std::endl;
    for (const auto &box : boxes.Entries)
        std::cout << "BOX:" << OneLine(box.Title + u':' + box.Text).toStdString() << std::endl;
    return 0;
}
const THelperRegistration kFullDisk("fulldisk", FullDisk);

// The status vector the engine gives for a write that found no room (as on a full disk).
TEST(DiskFull, TheEnginesIoErrorGetsAGermanSentenceBeforeIt)
{
    static const char operation[] = "write";
    static const char file[] = "/srv/register/NOTAR.FDB";
    const auto status = [](ISC_STATUS systemArg, ISC_STATUS systemError) {
        return std::vector<ISC_STATUS>{isc_arg_gds,    isc_io_error,
                                       isc_arg_string, reinterpret_cast<ISC_STATUS>(+operation),
                                       isc_arg_string, reinterpret_cast<ISC_STATUS>(+file),
                                       isc_arg_gds,    isc_io_write_err,
                                       systemArg,      systemError,
                                       isc_arg_end};
    };
    const struct {
        const char *Case;
        std::vector<ISC_STATUS> Status;
        bool Full;
    } cases[] = {
        {"Linux, no space left", status(isc_arg_unix, ENOSPC), true},
        {"Linux, quota used up", status(isc_arg_unix, EDQUOT), true},
        {"a server on Windows, disk full", status(isc_arg_win32, 112), true},
        {"Linux, no permission", status(isc_arg_unix, EACCES), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        const QString text = FirebirdErrorText(c.Status.data());
        EXPECT_EQ(text.startsWith(kDiskFull), c.Full) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("I/O error during \"write\" operation for file "
                                                 "\"/srv/register/NOTAR.FDB\"")))
            << text.toStdString();
    }
}

TEST(DiskFull, ANewDeedRefusedForLackOfRoomIsToldOnceGermanFirst)
{
    QTemporaryDir mountPoint;
    ASSERT_TRUE(mountPoint.isValid());
    const qint64 room = QFileInfo(TemplateDatabasePath()).size() + 256 * 1024;
    QStringList args{QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private")};
    // Without root the namespace comes with a user namespace of its own, where this user may mount.
    if (geteuid() != 0)
        args << QStringLiteral("--map-root-user");
    args << QStringLiteral("sh") << QStringLiteral("-c")
         << QStringLiteral("mount -t tmpfs -o size=%1k tmpfs \"$0\" || exit 77; exec \"$@\"").arg(room / 1024)
         << mountPoint.path() << QCoreApplication::applicationFilePath()
         << HelperArguments(QStringLiteral("fulldisk"), {mountPoint.path()});
    QProcess helper;
    helper.setProcessChannelMode(QProcess::SeparateChannels);
    helper.start(QStringLiteral("unshare"), args);
    if (!helper.waitForStarted(10000))
        GTEST_SKIP() << "unshare cannot be started";
    ASSERT_TRUE(helper.waitForFinished(300000));
    const QString err = QString::fromUtf8(helper.readAllStandardError());
    if (helper.exitCode() == 77 || (helper.exitCode() == 1 && err.startsWith(QStringLiteral("unshare:"))))
        GTEST_SKIP() << "no mount namespace with a tmpfs here: " << err.toStdString();
    ASSERT_EQ(helper.exitCode(), 0) << err.toStdString();

    const QStringList report = QString::fromUtf8(helper.readAllStandardOutput()).split(u'\n');
    const QStringList fill = report.filter(QRegularExpression(QStringLiteral("^FILL:")));
    ASSERT_EQ(fill.size(), 1);
    EXPECT_TRUE(fill[0].startsWith(QStringLiteral("FILL:") + kDiskFull)) << fill[0].toStdString();
    EXPECT_EQ(report.filter(QRegularExpression(QStringLiteral("^GUARD:"))),
              QStringList{QStringLiteral("GUARD:failed")});
    const QStringList boxes = report.filter(QRegularExpression(QStringLiteral("^BOX:")));
    ASSERT_EQ(boxes.size(), 1) << report.join(u'\n').toStdString();
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("BOX:Fehler:") + OneLine(kMsgDeedPostError + kDiskFull)))
        << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("I/O error during \"write\" operation")))
        << boxes[0].toStdString();
}
} // namespace
