// A termination signal while one of the smaller dialogs is open with something typed into it: the
// year picker, the subject list, the statistics and the file chooser of their export, the two
// searches of the deeds, the file chooser of the vCard import and the message of a refused import
// from the clipboard. The program ends (exit code 0, "Stop" last in the log) without asking
// anything; the dialog counts as cancelled, so nothing of it is carried out, and only what was typed
// into data-bound controls (the deed's place, the subject list's memo) is saved, as closing the
// program would save it. A subject list the register cannot hold is named in the log instead.
#include "support/e2e_desktop.h"

#include <QDate>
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
const QString kPlace = QStringLiteral("Kielstadt");
const QString kSecondSubject = QStringLiteral("Schenkung");
const QString kRefusedSubject = QStringLiteral("Schenkung \u03A9");

class DialogEndingE2E : public ::testing::Test
{
  protected:
    void SetUp() override { ASSERT_TRUE(FX.Running()) << "Xvfb did not start"; }

    // The register as the program would make it, with a subject list in it.
    static bool Prepare(const TProgramCopy &copy)
    {
        return copy.MakeDefaultDatabase(
            QStringLiteral("delete from VORFALL;\n"
                           "insert into VORFALL (IDM_VORFALL, TEXT) values (1, 'Kaufvertrag');\n"
                           "commit"));
    }

    // Types the text into the control that has the focus and opens its context menu, and waits
    // for a window to come up: the menu, or the completion list that the text brought up in a file
    // chooser and that takes the menu key. Once it is on screen, the keys typed before it have been
    // handled. The signal then comes with it open.
    static bool TypeAndOpenMenu(TRunningProgram &program, const QString &window, const QString &text)
    {
        const QStringList shown = program.Windows(QString());
        return program.Type(window, text) && program.Keys(window, {QStringLiteral("Menu")}) &&
               !program.WaitForOtherWindow(QString(), shown, 20000).isEmpty();
    }

    TXvfb FX;
};
} // namespace

TEST_F(DialogEndingE2E, TerminationSignalWithADialogOpenCarriesNothingOfItOut)
{
    enum class TOpen {
        Year,
        Subjects,
        SubjectsRefused,
        Statistics,
        StatisticsExport,
        NumberSearch,
        FullTextSearch,
        VCardChooser,
        ClipboardRefusal
    };
    const struct {
        const char *Name;
        TOpen Open;
        int MessageBoxes; // in the log: shown before the signal, or only written at the end
    } cases[] = {
        {"year picker with another year typed", TOpen::Year, 0},
        {"subject list with a new list typed", TOpen::Subjects, 0},
        // The register cannot hold the letter: the end tells it into the log only, and the list
        // typed is named there.
        {"subject list with a letter the register cannot hold", TOpen::SubjectsRefused, 1},
        {"statistics", TOpen::Statistics, 0},
        {"file chooser of the statistics export with a name typed", TOpen::StatisticsExport, 0},
        {"\"Gehe zur Urkunde\" with a number typed", TOpen::NumberSearch, 0},
        {"full-text search with a text typed", TOpen::FullTextSearch, 0},
        {"file chooser of the vCard import with the card typed", TOpen::VCardChooser, 0},
        {"refusal of an import from the clipboard", TOpen::ClipboardRefusal, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TProgramCopy copy;
        ASSERT_TRUE(copy.Valid()) << "could not copy the program folder";
        ASSERT_TRUE(Prepare(copy));
        copy.WriteFile(
            QStringLiteral("karte.vcf"),
            "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Vogel;Anna;;;\r\nADR:;;Hafenweg 3;Kielstadt;;24103;\r\n"
            "END:VCARD\r\n");
        const QString exportFile = copy.Folder() + QStringLiteral("/statistik.xls");

        ASSERT_TRUE(BindKeysForText(FX.Display(), kRefusedSubject));
        TRunningProgram program(copy, FX.Display());
        const QString window = program.WaitForWindow(kMainWindow);
        ASSERT_FALSE(window.isEmpty()) << program.Output().toStdString() << copy.LogText().toStdString();
        // A new deed with its place typed but not saved: the signal must save it whatever is open.
        QStringList keys{QStringLiteral("ctrl+n"), QStringLiteral("alt+o"), QStringLiteral("ctrl+a")};
        for (QChar ch : kPlace)
            keys << QString(ch);
        ASSERT_TRUE(program.Keys(window, keys));

        switch (c.Open) {
        case TOpen::Year: {
            ASSERT_TRUE(program.Keys(window, {QStringLiteral("ctrl+j")}));
            const QString dialog = program.WaitForWindow(QStringLiteral("^Urkunden-Jahr$"));
            ASSERT_FALSE(dialog.isEmpty()) << program.WindowList().toStdString();
            const int other = QDate::currentDate().year() < 2095 ? QDate::currentDate().year() + 5 : 2000;
            ASSERT_TRUE(program.Keys(dialog, {QStringLiteral("ctrl+a")}));
            ASSERT_TRUE(TypeAndOpenMenu(program, dialog, QString::number(other)));
            break;
        }
        case TOpen::Subjects:
        case TOpen::SubjectsRefused: {
            // "Konfiguration Vorgangstitel" is the last item of "&Urkunde".
            ASSERT_TRUE(program.Keys(
                window, {QStringLiteral("alt+u"), QStringLiteral("Up"), QStringLiteral("Return")}));
            const QString dialog =
                program.WaitForWindow(QStringLiteral("^Voreinstellung: Gegenstand der Beurkundung$"));
            ASSERT_FALSE(dialog.isEmpty()) << program.WindowList().toStdString();
            const QSize size = program.WindowGeometry(dialog).size();
            ASSERT_TRUE(program.Click(dialog, QPoint(size.width() / 2, size.height() / 2)));
            ASSERT_TRUE(program.Keys(dialog, {QStringLiteral("ctrl+a")}));
            ASSERT_TRUE(program.Type(dialog, QStringLiteral("Erbvertrag")));
            ASSERT_TRUE(program.Keys(dialog, {QStringLiteral("Return")}));
            ASSERT_TRUE(TypeAndOpenMenu(program, dialog,
                                        c.Open == TOpen::Subjects ? kSecondSubject : kRefusedSubject));
            break;
        }
        case TOpen::Statistics:
        case TOpen::StatisticsExport: {
            // "Statistik" is the first item of "Tools", the menu left of "&Hilfe".
            ASSERT_TRUE(program.Keys(
                window, {QStringLiteral("alt+h"), QStringLiteral("Left"), QStringLiteral("Return")}));
            const QString dialog = program.WaitForWindow(QStringLiteral("^Statistik$"));
            ASSERT_FALSE(dialog.isEmpty())
                << program.WindowList().toStdString() << copy.LogText().toStdString();
            if (c.Open == TOpen::Statistics)
                break;
            // "Export" is the leftmost button of the bottom panel (100 x 56, 5 pixels from the edges).
            const QSize size = program.WindowGeometry(dialog).size();
            ASSERT_TRUE(program.Click(dialog, QPoint(5 + 50, size.height() - 5 - 28)));
            const QString chooser = program.WaitForWindow(QStringLiteral("^(Save As|Speichern unter)$"));
            ASSERT_FALSE(chooser.isEmpty()) << program.WindowList().toStdString();
            ASSERT_TRUE(TypeAndOpenMenu(program, chooser, exportFile));
            break;
        }
        case TOpen::NumberSearch:
        case TOpen::FullTextSearch: {
            // Texts found nowhere: a search run would say "Nicht gefunden !".
            const bool number = c.Open == TOpen::NumberSearch;
            ASSERT_TRUE(program.Keys(window, {number ? QStringLiteral("ctrl+g") : QStringLiteral("F2")}));
            const QString dialog = program.WaitForWindow(QStringLiteral("^Suchen$"));
            ASSERT_FALSE(dialog.isEmpty()) << program.WindowList().toStdString();
            ASSERT_TRUE(TypeAndOpenMenu(program, dialog,
                                        number ? QStringLiteral("999") : QStringLiteral("Zwergpudel")));
            break;
        }
        case TOpen::VCardChooser:
        case TOpen::ClipboardRefusal: {
            if (c.Open == TOpen::ClipboardRefusal) {
                // A name the register cannot store: the import is refused before a person is made.
                QString name;
                for (char32_t ch = 0x4E00; ch < 0x4E00 + 40; ++ch)
                    name += QString::fromUcs4(&ch, 1);
                ASSERT_TRUE(program.SetClipboardText(QStringLiteral("Anna ") + name +
                                                     QStringLiteral("\nHafenweg 3\n24103 Kielstadt")));
            }
            ASSERT_TRUE(program.Keys(window, {QStringLiteral("ctrl+k")}));
            const QString persons = program.WaitForWindow(QStringLiteral("^Person$"));
            ASSERT_FALSE(persons.isEmpty()) << program.WindowList().toStdString();
            if (c.Open == TOpen::ClipboardRefusal) {
                ASSERT_TRUE(program.Keys(persons, {QStringLiteral("ctrl+alt+v")}));
                ASSERT_FALSE(program.WaitForWindow(QStringLiteral("^Fehler$")).isEmpty())
                    << program.WindowList().toStdString() << copy.LogText().toStdString();
                break;
            }
            // "VCard importieren" has no key: the menu "Person" (the first title of the window's menu
            // bar) is opened with the mouse and its sixth item chosen with the keys.
            ASSERT_TRUE(program.MoveWindow(persons, 0, 0));
            const QStringList shown = program.Windows(QString());
            ASSERT_TRUE(program.Click(persons, QPoint(20, 10)));
            ASSERT_FALSE(program.WaitForOtherWindow(QString(), shown).isEmpty()) << "no menu";
            ASSERT_TRUE(
                program.KeysToGrab(QStringList(6, QStringLiteral("Down")) << QStringLiteral("Return")));
            const QString chooser = program.WaitForOtherWindow(QStringLiteral("^(Open|Öffnen)$"), {});
            ASSERT_FALSE(chooser.isEmpty()) << program.WindowList().toStdString();
            ASSERT_TRUE(TypeAndOpenMenu(program, chooser, copy.Folder() + QStringLiteral("/karte.vcf")));
            break;
        }
        }

        ASSERT_TRUE(program.Signal(SIGTERM));
        // Ended within seconds, not by the test's kill.
        EXPECT_EQ(program.WaitForExit(20000), 0) << program.Output().toStdString();
        const QString log = copy.LogText();
        const QStringList lines = log.trimmed().split(QStringLiteral("\r\n"));
        EXPECT_TRUE(lines.last().endsWith(QStringLiteral(": Stop"))) << log.toStdString();
        // Nobody was asked anything, and no search ran ("Nicht gefunden !").
        EXPECT_EQ(log.count(QStringLiteral(": messagebox")), c.MessageBoxes) << log.toStdString();
        const QString unsaved =
            QStringLiteral("Nicht gespeichert: Geschäftsvorfälle, Feld „Geschäftsvorfälle“: "
                           "„Erbvertrag↵") +
            kRefusedSubject + QStringLiteral("“ – ");
        EXPECT_EQ(log.count(QStringLiteral("Nicht gespeichert")), c.Open == TOpen::SubjectsRefused ? 1 : 0)
            << log.toStdString();
        if (c.Open == TOpen::SubjectsRefused) {
            EXPECT_TRUE(log.contains(unsaved)) << log.toStdString();
        }

        // The deed's typed place is saved, and the deeds were not reloaded for another year (a reload
        // would drop the pending edit).
        EXPECT_EQ(copy.DatabaseValue(QStringLiteral("count(*) from URKUNDE")), "1");
        EXPECT_EQ(copy.DatabaseValue(QStringLiteral("count(*) from URKUNDE where ORTAMTSGESCHAEFT = '%1' and "
                                                    "extract(year from AUSSTELLUNGSTAG) = %2")
                                         .arg(kPlace)
                                         .arg(QDate::currentDate().year())),
                  "1")
            << log.toStdString();
        // Nobody imported, no file exported.
        EXPECT_EQ(copy.DatabaseValue(QStringLiteral("count(*) from PERSON")), "0");
        EXPECT_FALSE(QFile::exists(exportFile));
        // The subject list holds what its memo held, its lines ended by CR LF (length, where CR,
        // LF and the second line are, and the first line), or, refused, what it held before.
        EXPECT_EQ(copy.DatabaseValue(
                      QStringLiteral("char_length(TEXT) || ':' || position(ascii_char(13) in TEXT) || ':' "
                                     "|| position(ascii_char(10) in TEXT) || ':' || position('Schenkung' "
                                     "in TEXT) || ':' || iif(TEXT starting with 'Erbvertrag', "
                                     "'Erbvertrag', iif(TEXT starting with 'Kaufvertrag', 'Kaufvertrag', "
                                     "'?')) from VORFALL")),
                  c.Open == TOpen::Subjects ? "21:11:12:13:Erbvertrag" : "11:0:0:0:Kaufvertrag");
    }
}
