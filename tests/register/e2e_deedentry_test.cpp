// The program on a real X server (Xvfb), driven by keys and clicks: the subject field after the
// subject list was edited, OK in an empty person search, and a long representative in the picker.
#include "support/e2e_desktop.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPoint>
#include <QProcess>
#include <QSize>
#include <QThread>
#include <gtest/gtest.h>

namespace
{
class DeedEntryE2E : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(FX.Running()) << "Xvfb did not start";
        ASSERT_TRUE(FCopy.Valid()) << "could not copy the program folder";
        // The register as the program would make it, with the rows of the test in it.
        QDir().mkpath(FCopy.Folder() + QStringLiteral("/DATABASE"));
        ASSERT_TRUE(
            QFile::copy(FCopy.Folder() + QStringLiteral("/EmptyDB/NOTAR.FDB"), FCopy.DefaultDatabase()));
        QFile::setPermissions(FCopy.DefaultDatabase(), QFile::ReadOwner | QFile::WriteOwner);
    }

    // Runs the statements on the register before the program starts.
    void Prepare(const QStringList &statements)
    {
        IsqlQuery(FCopy.DefaultDatabase(), statements.join(QStringLiteral(";\n")));
    }

    // The rows of a query whose first column is '#', without it.
    QStringList Rows(const QString &columns, const QString &rest)
    {
        QStringList rows;
        for (const QString &line : IsqlQuery(FCopy.DefaultDatabase(), QStringLiteral("select '#', ") +
                                                                          columns + QLatin1Char(' ') + rest))
            if (line.startsWith(QLatin1Char('#')))
                rows << line.mid(1).simplified();
        return rows;
    }

    QString Xdotool(const QStringList &args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), FX.Display());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("xdotool"), args);
        p.waitForFinished(10000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    // The dialogs' "&OK": the bottom panel is 66 pixels high, its buttons 100 x 56 with 10 pixels
    // between them and on the right; "&Abbruch" is the right-most when it is shown.
    void ClickOk(TRunningProgram &program, const QString &window, bool cancelShown)
    {
        const QSize size = program.WindowGeometry(window).size();
        program.Click(window, QPoint(size.width() - 10 - 50 - (cancelShown ? 110 : 0), size.height() - 33));
    }

    void Type(const QString &window, const QString &text)
    {
        Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("50"), text});
    }

    // Waits until no visible window of that title is left.
    bool WaitGone(const QString &titlePattern, int timeoutMs = 30000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            if (Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                         titlePattern})
                    .isEmpty())
                return true;
            QThread::msleep(200);
        }
        return false;
    }

    // Closes the main window; the program must end cleanly.
    void CloseAndCheckEnd(TRunningProgram &program, const QString &window)
    {
        ASSERT_TRUE(program.CloseWindow(window));
        EXPECT_EQ(program.WaitForExit(), 0) << program.Output().toStdString();
        const QString log = FCopy.LogText();
        EXPECT_FALSE(log.contains(QStringLiteral("messagebox"))) << log.toStdString();
    }

    TXvfb FX;
    TProgramCopy FCopy;
};

const QString kMainWindow = QStringLiteral("^Torv-Urkundenrolle");
const QString kOpenDeed =
    QStringLiteral("insert into URKUNDE (URKUNDENNUMMER, AUSSTELLUNGSTAG, ORTAMTSGESCHAEFT, "
                   "GEGENSTAND, READONLY) values ('1', current_date, 'Amt', '%1', 0)");
} // namespace

// The user edits the list of subjects and then goes on typing into the deed's subject: he goes on
// from the deed's own subject, not from the first subject of the list.
TEST_F(DeedEntryE2E, SubjectFieldKeepsTheDeedsSubjectAfterTheListWasEdited)
{
    Prepare({kOpenDeed.arg(QStringLiteral("Testament"))});
    TRunningProgram program(FCopy, FX.Display());
    const QString window = program.WaitForWindow(kMainWindow);
    ASSERT_FALSE(window.isEmpty()) << program.Output().toStdString() << FCopy.LogText().toStdString();

    // "Konfiguration Vorgangstitel" is the last item of the deed menu.
    ASSERT_TRUE(
        program.Keys(window, {QStringLiteral("alt+u"), QStringLiteral("Up"), QStringLiteral("Return")}));
    const QString editor =
        program.WaitForWindow(QStringLiteral("^Voreinstellung: Gegenstand der Beurkundung$"));
    ASSERT_FALSE(editor.isEmpty()) << FCopy.LogText().toStdString();
    const QSize size = program.WindowGeometry(editor).size();
    program.Click(editor, QPoint(size.width() / 2, size.height() / 2));
    ASSERT_TRUE(program.Keys(editor, {QStringLiteral("ctrl+End"), QStringLiteral("Return")}));
    Type(editor, QStringLiteral("Schenkung"));
    ClickOk(program, editor, false);
    ASSERT_TRUE(WaitGone(QStringLiteral("^Voreinstellung")));

    // "Edit" (second item of the deed menu), then to the end of the subject and on typing.
    ASSERT_TRUE(
        program.Keys(window, {QStringLiteral("alt+u"), QStringLiteral("Down"), QStringLiteral("Return")}));
    ASSERT_TRUE(program.Keys(window, {QStringLiteral("alt+g"), QStringLiteral("End")}));
    Type(window, QStringLiteral(" mit Nachtrag"));
    CloseAndCheckEnd(program, window);

    EXPECT_EQ(Rows(QStringLiteral("GEGENSTAND"), QStringLiteral("from URKUNDE")),
              QStringList{QStringLiteral("Testament mit Nachtrag")});
    EXPECT_EQ(Rows(QStringLiteral("count(*)"),
                   QStringLiteral("from VORFALL where cast(TEXT as varchar(2000)) containing 'Schenkung'")),
              QStringList{QStringLiteral("1")});
}

// A search that finds nobody, confirmed with OK: nothing is added and nothing is reported.
TEST_F(DeedEntryE2E, EmptyPersonSearchConfirmedAddsNobody)
{
    Prepare({kOpenDeed.arg(QStringLiteral("Kaufvertrag"))});
    TRunningProgram program(FCopy, FX.Display());
    const QString window = program.WaitForWindow(kMainWindow);
    ASSERT_FALSE(window.isEmpty()) << program.Output().toStdString() << FCopy.LogText().toStdString();

    ASSERT_TRUE(program.Keys(window, {QStringLiteral("ctrl+h")}));
    const QString search = program.WaitForWindow(QStringLiteral("^Personenauswahl$"));
    ASSERT_FALSE(search.isEmpty()) << FCopy.LogText().toStdString();
    ClickOk(program, search, true);
    ASSERT_TRUE(WaitGone(QStringLiteral("^Personenauswahl$")));
    CloseAndCheckEnd(program, window);

    EXPECT_EQ(Rows(QStringLiteral("count(*)"), QStringLiteral("from URKUNDEBETEIDIGTE")),
              QStringList{QStringLiteral("0")});
}

// A person with two representatives whose names start alike: the picker shows both whole, and the
// one ticked goes whole into the register text.
TEST_F(DeedEntryE2E, LongRepresentativeIsTakenWhole)
{
    // The name column holds 64 characters.
    const QString firm = QStringLiteral("Rechtsanwaltsgesellschaft Mustermann und Partner mbB ");
    Prepare(
        {kOpenDeed.arg(QStringLiteral("Kaufvertrag")),
         QStringLiteral("insert into PERSON (IDM_PERSON, NAME, FIRSTNAME, CITY) values (1, 'Muster', 'Anna', "
                        "'Koeln')"),
         QStringLiteral("insert into PERSON (IDM_PERSON, NAME, CITY) values (2, '%1Nord', 'Bonn')").arg(firm),
         QStringLiteral("insert into PERSON (IDM_PERSON, NAME, CITY) values (3, '%1Sued', 'Bonn')").arg(firm),
         QStringLiteral("insert into PERSON2PERSON (FROMPERSON, TOPERSON) values (1, 2)"),
         QStringLiteral("insert into PERSON2PERSON (FROMPERSON, TOPERSON) values (1, 3)"),
         QStringLiteral("set generator GEN_PERSON to 3")});
    ASSERT_EQ(Rows(QStringLiteral("count(*)"), QStringLiteral("from PERSON2PERSON")),
              QStringList{QStringLiteral("2")});
    TRunningProgram program(FCopy, FX.Display());
    const QString window = program.WaitForWindow(kMainWindow);
    ASSERT_FALSE(window.isEmpty()) << program.Output().toStdString() << FCopy.LogText().toStdString();

    // The list is in name order, so Anna Muster is the current row.
    ASSERT_TRUE(program.Keys(window, {QStringLiteral("ctrl+h")}));
    const QString search = program.WaitForWindow(QStringLiteral("^Personenauswahl$"));
    ASSERT_FALSE(search.isEmpty()) << FCopy.LogText().toStdString();
    ClickOk(program, search, true);

    const QString picker = program.WaitForWindow(QStringLiteral("^vertreten durch$"));
    ASSERT_FALSE(picker.isEmpty()) << FCopy.LogText().toStdString();
    // The first item, on its first line: below the label "Liste der Vertreter".
    program.Click(picker, QPoint(120, 40));
    ClickOk(program, picker, true);
    ASSERT_TRUE(WaitGone(QStringLiteral("^vertreten durch$")));
    CloseAndCheckEnd(program, window);

    EXPECT_EQ(
        Rows(QStringLiteral("PERSONTEXT"), QStringLiteral("from URKUNDEBETEIDIGTE")),
        QStringList{QStringLiteral("Anna Muster,Koeln vertr. durch: ") + firm + QStringLiteral("Nord,Bonn")});
}
