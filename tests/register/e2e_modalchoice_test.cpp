// A termination signal while the user is still choosing whom to enter: the question whether to take
// the one representative, the representative picker with an entry ticked, and the person search
// with a row current, from the main window and from the person window. The program ends cleanly
// (exit code 0, "Stop" last in the log), and nobody is entered whom the user did not confirm.
#include "support/e2e_desktop.h"

#include <QDir>
#include <QFile>
#include <QPoint>
#include <QSize>
#include <csignal>
#include <gtest/gtest.h>
#include <string>

namespace
{
const QString kMainWindow = QStringLiteral("^Torv-Urkundenrolle");
const QString kSearch = QStringLiteral("^Personenauswahl$");

class ModalChoiceE2E : public ::testing::Test
{
  protected:
    void SetUp() override { ASSERT_TRUE(FX.Running()) << "Xvfb did not start"; }

    // "&OK" of a dialog with "&Abbruch" beside it: bottom panel 66 pixels high, buttons 100 x 56,
    // 10 pixels apart and from the right edge.
    static void ClickOk(TRunningProgram &program, const QString &window)
    {
        const QSize size = program.WindowGeometry(window).size();
        program.Click(window, QPoint(size.width() - 10 - 50 - 110, size.height() - 33));
    }

    TXvfb FX;
};
} // namespace

TEST_F(ModalChoiceE2E, TerminationSignalDuringAChoiceEntersNobody)
{
    enum class TChoice { RepresentativeQuestion, RepresentativePicker, PersonSearch, RepresentativeSearch };
    const struct {
        const char *Name;
        TChoice Choice;
        int Representatives; // of Anna Muster, who sorts first in the search
    } cases[] = {
        {"question of the one representative", TChoice::RepresentativeQuestion, 1},
        {"picker with a representative ticked", TChoice::RepresentativePicker, 2},
        {"person search of the deed", TChoice::PersonSearch, 2},
        {"person search for a representative", TChoice::RepresentativeSearch, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TProgramCopy copy;
        ASSERT_TRUE(copy.Valid()) << "could not copy the program folder";
        QStringList statements{
            QStringLiteral(
                "insert into URKUNDE (URKUNDENNUMMER, AUSSTELLUNGSTAG, ORTAMTSGESCHAEFT, GEGENSTAND, "
                "READONLY) values ('1', current_date, 'Amt', 'Kaufvertrag', 0)"),
            QStringLiteral("insert into PERSON (IDM_PERSON, NAME, FIRSTNAME, CITY) values (1, 'Muster', "
                           "'Anna', 'Koeln')"),
            QStringLiteral("insert into PERSON (IDM_PERSON, NAME, FIRSTNAME, CITY) values (2, 'Vogt', "
                           "'Bernd', 'Bonn')"),
            QStringLiteral("insert into PERSON (IDM_PERSON, NAME, FIRSTNAME, CITY) values (3, 'Wagner', "
                           "'Carla', 'Bonn')"),
            QStringLiteral("set generator GEN_PERSON to 3"),
            QStringLiteral("insert into PERSON2PERSON (FROMPERSON, TOPERSON) values (1, 2)")};
        if (c.Representatives == 2)
            statements << QStringLiteral("insert into PERSON2PERSON (FROMPERSON, TOPERSON) values (1, 3)");
        ASSERT_TRUE(copy.MakeDefaultDatabase(statements.join(QStringLiteral(";\n"))));
        const std::string relationsBefore = copy.DatabaseValue(QStringLiteral("count(*) from PERSON2PERSON"));
        ASSERT_EQ(relationsBefore, std::to_string(c.Representatives));

        TRunningProgram program(copy, FX.Display());
        const QString window = program.WaitForWindow(kMainWindow);
        ASSERT_FALSE(window.isEmpty()) << program.Output().toStdString() << copy.LogText().toStdString();

        if (c.Choice == TChoice::RepresentativeSearch) {
            // The person window shows Anna Muster; "Vertreter hinzufügen" opens the search.
            ASSERT_TRUE(program.Keys(window, {QStringLiteral("ctrl+k")}));
            const QString person = program.WaitForWindow(QStringLiteral("^Person$"));
            ASSERT_FALSE(person.isEmpty()) << program.WindowList().toStdString();
            ASSERT_TRUE(program.Keys(person, {QStringLiteral("ctrl+h")}));
        } else {
            ASSERT_TRUE(program.Keys(window, {QStringLiteral("ctrl+h")}));
        }
        const QString search = program.WaitForWindow(kSearch);
        ASSERT_FALSE(search.isEmpty()) << program.WindowList().toStdString() << copy.LogText().toStdString();
        // The list is in name order: Anna Muster is the current row.
        if (c.Choice == TChoice::RepresentativeQuestion || c.Choice == TChoice::RepresentativePicker) {
            ClickOk(program, search);
            ASSERT_TRUE(program.WaitForNoWindow(kSearch));
        }
        if (c.Choice == TChoice::RepresentativeQuestion) {
            ASSERT_FALSE(program.WaitForWindow(QStringLiteral("^Vertreter .*bernehmen")).isEmpty())
                << program.WindowList().toStdString() << copy.LogText().toStdString();
        }
        if (c.Choice == TChoice::RepresentativePicker) {
            const QString picker = program.WaitForWindow(QStringLiteral("^vertreten durch$"));
            ASSERT_FALSE(picker.isEmpty())
                << program.WindowList().toStdString() << copy.LogText().toStdString();
            // The first item, below the label "Liste der Vertreter".
            ASSERT_TRUE(program.Click(picker, QPoint(120, 40)));
        }

        ASSERT_TRUE(program.Signal(SIGTERM));
        EXPECT_EQ(program.WaitForExit(), 0) << program.Output().toStdString();
        const QStringList lines = copy.LogText().trimmed().split(QStringLiteral("\r\n"));
        EXPECT_TRUE(lines.last().endsWith(QStringLiteral(": Stop"))) << lines.join('\n').toStdString();

        EXPECT_EQ(copy.DatabaseValue(QStringLiteral("count(*) from URKUNDEBETEIDIGTE")), "0")
            << copy.DatabaseValue(QStringLiteral("list(PERSONTEXT) from URKUNDEBETEIDIGTE"));
        EXPECT_EQ(copy.DatabaseValue(QStringLiteral("count(*) from PERSON2PERSON")), relationsBefore);
        // The deed itself is still there and open.
        EXPECT_EQ(copy.DatabaseValue(QStringLiteral("count(*) from URKUNDE where READONLY = 0")), "1");
    }
}
