// Konfiguration with a register path that names no file, on the real program: Abbruch at the
// question keeps the register in use, in the running program (the statistics connect to it
// without asking) and in the settings file; a blank typed after the right path names that
// register, asked about by nobody, with no second file beside it.
#include "support/e2e_desktop.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace
{
const QString kMainTitle = QStringLiteral("^Torv-Urkundenrolle");

class DeclinedPathE2E : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(FX.Running()) << "Xvfb did not start";
        ASSERT_TRUE(FCopy.Valid()) << "could not copy the program folder";
    }

    // Konfiguration (the ninth command of the deed menu): the connection typed into its field (the
    // third stop of the tab order), then OK clicked (the smooth buttons take no keys; OK stands
    // left of Abbruch at the bottom right).
    void Configure(TRunningProgram &program, const QString &window, const QString &connection)
    {
        QStringList keys{QStringLiteral("alt+u")};
        for (int i = 0; i < 8; ++i)
            keys << QStringLiteral("Down");
        keys << QStringLiteral("Return");
        ASSERT_TRUE(program.Keys(window, keys));
        const QString dialog = program.WaitForWindow(QStringLiteral("^Konfiguration$"));
        ASSERT_FALSE(dialog.isEmpty()) << program.WindowList().toStdString();
        ASSERT_TRUE(program.Keys(dialog, {QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Tab"),
                                          QStringLiteral("ctrl+a")}));
        ASSERT_TRUE(program.Type(dialog, connection));
        const QRect area = WindowOnScreen(FX.Display(), dialog).Client;
        ASSERT_FALSE(area.isEmpty());
        ASSERT_TRUE(program.Click(dialog, QPoint(area.width() - 170, area.height() - 33)));
    }

    // The statistics reconnect: the dialog comes, with no question before it.
    void OpenAndCloseStatistics(TRunningProgram &program, const QString &window)
    {
        ASSERT_TRUE(program.Keys(
            window, {QStringLiteral("alt+h"), QStringLiteral("Left"), QStringLiteral("Return")}));
        const QString statistics = program.WaitForWindow(QStringLiteral("^Statistik"));
        ASSERT_FALSE(statistics.isEmpty()) << program.WindowList().toStdString();
        EXPECT_TRUE(program.Windows(QStringLiteral("^Datenbank fehlt$")).isEmpty());
        ASSERT_TRUE(program.Keys(statistics, {QStringLiteral("Escape")}));
        ASSERT_TRUE(program.WaitForNoWindow(QStringLiteral("^Statistik")));
    }

    QString SettingsFile() const
    {
        QFile file(FCopy.Folder() + QStringLiteral("/config/Velloran.INI"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    TXvfb FX;
    TProgramCopy FCopy;
};

TEST_F(DeclinedPathE2E, AbbruchKeepsTheRegisterInUseInTheProgramAndInTheSettings)
{
    TRunningProgram program(FCopy, FX.Display());
    const QString window = program.WaitForWindow(kMainTitle);
    ASSERT_FALSE(window.isEmpty()) << program.Output().toStdString() << FCopy.LogText().toStdString();
    const QString mistyped = FCopy.Folder() + QStringLiteral("/Registr/NOTAR.FDB");
    ASSERT_NO_FATAL_FAILURE(Configure(program, window, mistyped));
    const QString question = program.WaitForWindow(QStringLiteral("^Datenbank fehlt$"));
    ASSERT_FALSE(question.isEmpty()) << program.WindowList().toStdString();
    ASSERT_TRUE(program.Keys(question, {QStringLiteral("Escape")}));
    ASSERT_TRUE(program.WaitForNoWindow(QStringLiteral("^Datenbank fehlt$")));

    const QString inUse = QStringLiteral("Connection=") + FCopy.DefaultDatabase() + QStringLiteral("\r\n");
    EXPECT_TRUE(SettingsFile().contains(inUse)) << SettingsFile().toStdString();
    ASSERT_NO_FATAL_FAILURE(OpenAndCloseStatistics(program, window));
    ASSERT_TRUE(program.CloseWindow(window));
    EXPECT_EQ(program.WaitForExit(), 0) << FCopy.LogText().toStdString();
    EXPECT_TRUE(SettingsFile().contains(inUse)) << SettingsFile().toStdString();
    EXPECT_FALSE(QDir(FCopy.Folder() + QStringLiteral("/Registr")).exists());

    // The next start opens the register in use, asking nothing.
    TRunningProgram again(FCopy, FX.Display());
    const QString next = again.WaitForWindow(kMainTitle);
    ASSERT_FALSE(next.isEmpty()) << again.WindowList().toStdString() << FCopy.LogText().toStdString();
    EXPECT_TRUE(again.Windows(QStringLiteral("^Datenbank fehlt$")).isEmpty());
    ASSERT_TRUE(again.CloseWindow(next));
    EXPECT_EQ(again.WaitForExit(), 0);
}

TEST_F(DeclinedPathE2E, ABlankAfterTheRightPathNamesTheRegisterThatIsThere)
{
    TRunningProgram program(FCopy, FX.Display());
    const QString window = program.WaitForWindow(kMainTitle);
    ASSERT_FALSE(window.isEmpty()) << program.Output().toStdString() << FCopy.LogText().toStdString();
    ASSERT_NO_FATAL_FAILURE(Configure(program, window, FCopy.DefaultDatabase() + QStringLiteral(" ")));
    ASSERT_TRUE(program.WaitForNoWindow(QStringLiteral("^Konfiguration$")));
    ASSERT_NO_FATAL_FAILURE(OpenAndCloseStatistics(program, window));
    ASSERT_TRUE(program.CloseWindow(window));
    EXPECT_EQ(program.WaitForExit(), 0) << FCopy.LogText().toStdString();
    EXPECT_FALSE(FCopy.LogText().contains(QStringLiteral("Datenbank fehlt")))
        << FCopy.LogText().toStdString();
    EXPECT_EQ(QDir(FCopy.Folder() + QStringLiteral("/DATABASE")).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("NOTAR.FDB")});
}
} // namespace
