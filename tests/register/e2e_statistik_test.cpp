// The statistics on a real X server (Xvfb), driven by keys: they connect the database anew, and the
// main window and the person window go on working on the deed and the person they showed.
#include "support/e2e_desktop.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace
{
QStringList Values(const QString &database, const QString &sql)
{
    QStringList values;
    for (const QString &line : IsqlQuery(database, sql))
        if (line.startsWith(QLatin1Char('#')))
            values << line.mid(1).simplified();
    return values;
}
} // namespace

TEST(StatistikE2E, TheDeedAndThePersonShownBeforeAreWorkedOnAfterwards)
{
    TXvfb x;
    ASSERT_TRUE(x.Running()) << "Xvfb did not start";
    TProgramCopy copy;
    ASSERT_TRUE(copy.Valid());
    const QString database = copy.DefaultDatabase();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(database).path()));
    ASSERT_TRUE(QFile::copy(copy.Folder() + "/EmptyDB/NOTAR.FDB", database));
    // 40 deeds of this year; the person first by name takes part in deed 17.
    const int year = QDate::currentDate().year();
    IsqlQuery(
        database,
        QStringLiteral("set term ^ ;\n"
                       "execute block as declare i integer = 1; begin while (i <= 40) do begin "
                       "insert into URKUNDE (IDM_URKUNDE, URKUNDENNUMMER, AUSSTELLUNGSTAG, "
                       "ORTAMTSGESCHAEFT, GEGENSTAND, READONLY) values (gen_id(GEN_URKUNDE_IDM, 1), :i, "
                       "'%1-01-15', 'Amt', 'Kauf', 0); i = i + 1; end end^\n"
                       "set term ; ^\n"
                       "insert into PERSON (IDM_PERSON, NAME) values (gen_id(GEN_PERSON, 1), 'Beispiel');\n"
                       "insert into PERSON (IDM_PERSON, NAME) values (gen_id(GEN_PERSON, 1), 'Zander');\n"
                       "insert into URKUNDEBETEIDIGTE (IDM_URKUNDEBETEIDIGTE, URKUNDE_ID, PERSON_ID, "
                       "PERSONTEXT) select gen_id(GEN_URKUNDEBETEIDIGTE_IDM, 1), IDM_URKUNDE, 1, 'Beispiel' "
                       "from URKUNDE where URKUNDENNUMMER = '17';\n"
                       "commit")
            .arg(year));
    ASSERT_EQ(Values(database, "select '#', count(*) from URKUNDE"), QStringList{"40"});

    TRunningProgram program(copy, x.Display());
    const QString window = program.WaitForWindow(QStringLiteral("^Torv-Urkundenrolle"));
    ASSERT_FALSE(window.isEmpty()) << program.Output().toStdString() << copy.LogText().toStdString();

    // Deed 17 through "Gehe zur Urkunde".
    ASSERT_TRUE(program.Keys(window, {QStringLiteral("ctrl+g")}));
    const QString search = program.WaitForWindow(QStringLiteral("^Suchen$"));
    ASSERT_FALSE(search.isEmpty()) << program.WindowList().toStdString();
    ASSERT_TRUE(program.Type(search, QStringLiteral("17")));
    ASSERT_TRUE(program.Keys(search, {QStringLiteral("Return")}));
    ASSERT_TRUE(program.CloseWindow(search));
    ASSERT_TRUE(program.WaitForWindowGone(search, 60000));

    // The person window, on its first person.
    ASSERT_TRUE(program.Keys(window, {QStringLiteral("ctrl+k")}));
    const QString persons = program.WaitForWindow(QStringLiteral("^Person$"));
    ASSERT_FALSE(persons.isEmpty()) << program.WindowList().toStdString();

    // "Statistik" is the first item of "Tools", the menu left of "&Hilfe".
    const int connects = copy.LogText().count(QStringLiteral("open ZConnectionFirebird.Connect"));
    ASSERT_TRUE(
        program.Keys(window, {QStringLiteral("alt+h"), QStringLiteral("Left"), QStringLiteral("Return")}));
    const QString statistics = program.WaitForWindow(QStringLiteral("^Statistik$"));
    ASSERT_FALSE(statistics.isEmpty()) << program.WindowList().toStdString() << copy.LogText().toStdString();
    ASSERT_TRUE(program.Keys(statistics, {QStringLiteral("Escape")}));
    ASSERT_TRUE(program.WaitForWindowGone(statistics, 60000));
    EXPECT_EQ(copy.LogText().count(QStringLiteral("open ZConnectionFirebird.Connect")), connects + 1);

    // "Abschliessen" closes the deed the window shows; "Neu anlegen mit Kopieren" copies the person
    // the person window shows.
    ASSERT_TRUE(program.Keys(window, {QStringLiteral("ctrl+s")}));
    ASSERT_TRUE(program.Keys(persons, {QStringLiteral("ctrl+alt+n")}));
    ASSERT_TRUE(program.CloseWindow(persons));
    ASSERT_TRUE(program.WaitForWindowGone(persons, 60000));
    ASSERT_TRUE(program.CloseWindow(window));
    EXPECT_EQ(program.WaitForExit(), 0) << copy.LogText().toStdString();

    EXPECT_EQ(Values(database, "select '#', URKUNDENNUMMER from URKUNDE where READONLY = 1"),
              QStringList{"17"});
    EXPECT_EQ(Values(database, "select '#', count(*) from PERSON where NAME = 'Beispiel'"), QStringList{"2"});
    const QString log = copy.LogText();
    EXPECT_FALSE(log.contains(QStringLiteral(": messagebox"))) << log.toStdString();
    EXPECT_TRUE(log.trimmed().endsWith(QStringLiteral("Stop"))) << log.toStdString();
}
