// The program on a real X server (Xvfb), driven by keys: first start, a new deed, closing it, and
// a database that cannot be reached.
#include "support/e2e_desktop.h"

#include <QDate>
#include <QThread>
#include <gtest/gtest.h>

namespace
{
class MainWindowE2E : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(FX.Running()) << "Xvfb did not start";
        ASSERT_TRUE(FCopy.Valid()) << "could not copy the program folder";
    }

    TXvfb FX;
    TProgramCopy FCopy;
};

// The main window's caption begins so; the notary's name follows.
QString CaptionStart()
{
    return QStringLiteral("Torv-Urkundenrolle <aktives Jahr: %1>  Velloran: ")
        .arg(QDate::currentDate().year());
}
} // namespace

TEST_F(MainWindowE2E, FirstStartNewDeedAndClosingIt)
{
    FCopy.WriteFile(QStringLiteral("config/Velloran.INI"), "[NOTAR]\r\nName=Dr. Erika Beispiel\r\n");
    TRunningProgram program(FCopy, FX.Display());
    const QString window = program.WaitForWindow(QStringLiteral("^Torv-Urkundenrolle"));
    ASSERT_FALSE(window.isEmpty()) << program.Output().toStdString() << FCopy.LogText().toStdString();
    EXPECT_EQ(program.WindowTitle(window), CaptionStart() + QStringLiteral("Dr. Erika Beispiel"));

    // The first start made the database from the template.
    ASSERT_TRUE(QFile::exists(FCopy.DefaultDatabase()));

    ASSERT_TRUE(program.Keys(window, {QStringLiteral("ctrl+n")}));
    QThread::msleep(1000);
    ASSERT_TRUE(program.Keys(window, {QStringLiteral("ctrl+s")}));
    QThread::msleep(1000);
    ASSERT_TRUE(program.CloseWindow(window));
    EXPECT_EQ(program.WaitForExit(), 0);

    const QStringList rows = IsqlQuery(FCopy.DefaultDatabase(),
                                       QStringLiteral("select '#', URKUNDENNUMMER, AUSSTELLUNGSTAG, "
                                                      "ORTAMTSGESCHAEFT, READONLY, GEGENSTAND from URKUNDE"));
    QStringList deeds;
    for (const QString &line : rows)
        if (line.startsWith(QLatin1Char('#')))
            deeds << line.simplified();
    ASSERT_EQ(deeds.size(), 1) << rows.join('\n').toStdString();
    const QString expected = QStringLiteral("# 1 %1 00:00:00.0000 Geschäftsstelle 1")
                                 .arg(QDate::currentDate().toString(Qt::ISODate));
    EXPECT_TRUE(deeds.first().startsWith(expected)) << deeds.first().toStdString();

    const QString log = FCopy.LogText();
    EXPECT_TRUE(log.trimmed().endsWith(QStringLiteral("Stop"))) << log.toStdString();
}

TEST_F(MainWindowE2E, TemplateAndRepresentationChangeFromTheMenu)
{
    TRunningProgram program(FCopy, FX.Display());
    const QString window = program.WaitForWindow(QStringLiteral("^Torv-Urkundenrolle"));
    ASSERT_FALSE(window.isEmpty()) << program.Output().toStdString() << FCopy.LogText().toStdString();
    // Deed 1; a deed from it as template (4th item of the deed menu); an entry for a change of
    // representation (7th item: the disabled and the separators are passed over); deed 3.
    const QString down = QStringLiteral("Down");
    ASSERT_TRUE(program.Keys(window, {QStringLiteral("ctrl+n")}));
    QThread::msleep(500);
    ASSERT_TRUE(program.Keys(window, {QStringLiteral("alt+u"), down, down, down, QStringLiteral("Return")}));
    QThread::msleep(500);
    ASSERT_TRUE(program.Keys(
        window, {QStringLiteral("alt+u"), down, down, down, down, down, down, QStringLiteral("Return")}));
    QThread::msleep(500);
    ASSERT_TRUE(program.Keys(window, {QStringLiteral("ctrl+n")}));
    QThread::msleep(500);
    ASSERT_TRUE(program.CloseWindow(window));
    EXPECT_EQ(program.WaitForExit(), 0);

    const QStringList rows =
        IsqlQuery(FCopy.DefaultDatabase(),
                  QStringLiteral("select '#', coalesce(URKUNDENNUMMER, '-'), READONLY, "
                                 "coalesce(GEGENSTAND, '-') from URKUNDE order by IDM_URKUNDE"));
    QStringList deeds;
    for (const QString &line : rows)
        if (line.startsWith(QLatin1Char('#')))
            deeds << line.simplified();
    EXPECT_EQ(deeds, (QStringList{QStringLiteral("# 1 0"), QStringLiteral("# 2 0"),
                                  QStringLiteral("# 0 Vertreterwechsel"), QStringLiteral("# 3 0")}))
        << rows.join('\n').toStdString();
}

// The connection's own message (OK opens the configuration), then, since the deeds of the year
// cannot be read either, "Kann Datenbank nicht öffnen!" with OK only; the program ends with exit
// code 1. Both roads: Abbruch at the first message, and OK with the configuration cancelled.
TEST_F(MainWindowE2E, UnreachableDatabaseEndsWithExitCode1)
{
    for (const bool openConfiguration : {false, true}) {
        SCOPED_TRACE(openConfiguration ? "configuration opened" : "Abbruch");
        TProgramCopy copy;
        ASSERT_TRUE(copy.Valid());
        copy.WriteFile(QStringLiteral("config/Velloran.INI"),
                       "[DB]\r\nConnection=127.0.0.1/1=/x/N.FDB\r\nType=0\r\n");
        TRunningProgram program(copy, FX.Display());

        const QString first = program.WaitForWindow(QStringLiteral("^Fehler$"), 60000);
        ASSERT_FALSE(first.isEmpty()) << program.Output().toStdString() << copy.LogText().toStdString();
        if (openConfiguration) {
            ASSERT_TRUE(program.Keys(first, {QStringLiteral("Return")}));
            const QString dialog = program.WaitForWindow(QStringLiteral("^Konfiguration$"), 60000);
            ASSERT_FALSE(dialog.isEmpty()) << program.WindowList().toStdString();
            ASSERT_TRUE(program.Keys(dialog, {QStringLiteral("Escape")}));
        } else {
            ASSERT_TRUE(program.Keys(first, {QStringLiteral("Escape")}));
        }
        const QString last = program.WaitForOtherWindow(QStringLiteral("^Fehler$"), {first}, 60000);
        ASSERT_FALSE(last.isEmpty()) << program.WindowList().toStdString() << copy.LogText().toStdString();
        ASSERT_TRUE(program.Keys(last, {QStringLiteral("Return")}));
        EXPECT_EQ(program.WaitForExit(60000), 1);

        const QString log = copy.LogText();
        EXPECT_TRUE(
            log.contains(QStringLiteral("messagebox: Fehler Verbindung zum DB-Server ist nicht möglich.")))
            << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("messageboxok: Fehler Kann Datenbank nicht öffnen!")))
            << log.toStdString();
        EXPECT_EQ(log.count(QStringLiteral(": messagebox")), 2) << log.toStdString();
        EXPECT_TRUE(log.trimmed().endsWith(QStringLiteral("Stop"))) << log.toStdString();
    }
}
