// The real program on an X server: letters the register cannot hold, typed into a deed or brought
// by the clipboard or the vCard import, and a value longer than its column give a message naming
// the field, and never a "?" in the database. Characters without width and text that pasted or
// imported text carries along are left out, so the name reads and is found as it looks; the
// letters of Windows-1252 are stored as the same single bytes as ever, also one written as a letter
// followed by a combining accent.
#include "support/e2e_desktop.h"

#include <QFile>
#include <gtest/gtest.h>

namespace
{
class TextCheckE2E : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(FX.Running()) << "Xvfb did not start";
        ASSERT_TRUE(FCopy.Valid()) << "could not copy the program folder";
    }

    // The values of a one-column query, each line of isql's output that starts with "#".
    QStringList Values(const QString &sql)
    {
        QStringList values;
        for (const QString &line : IsqlQuery(FCopy.DefaultDatabase(), sql))
            if (line.startsWith(QLatin1Char('#')))
                values << line.mid(1).trimmed();
        return values;
    }

    // Answers the message box of this title with Return and gives its window id once it is gone.
    // A Return that reaches the box before it takes keys is lost; it is given again only when the
    // box is still there after a few seconds, so that it cannot reach the next box.
    QString Acknowledge(TRunningProgram &program, const QString &title, const QStringList &except = {})
    {
        const QString box = program.WaitForOtherWindow(title, except);
        if (box.isEmpty()) {
            ADD_FAILURE() << "no message box " << title.toStdString()
                          << "; windows: " << program.WindowList().toStdString();
            return box;
        }
        for (int attempt = 0; attempt < 5 && program.Windows(title).contains(box); ++attempt) {
            program.Keys(box, {QStringLiteral("Return")});
            program.WaitForWindowGone(box, 5000);
        }
        EXPECT_FALSE(program.Windows(title).contains(box)) << "the message box stays";
        return box;
    }

    // Opens the person window from the main window, chooses "VCard importieren" and the file
    // karte.vcf of the program copy; gives the person window's id. "VCard importieren" has no key:
    // the menu "Person" is opened with the mouse (the first title of the window's menu bar), and its
    // sixth item is chosen with the keys.
    QString ImportVCard(TRunningProgram &program, const QString &window)
    {
        if (!program.Keys(window, {QStringLiteral("ctrl+k")}))
            return {};
        const QString persons = program.WaitForWindow(QStringLiteral("^Person$"));
        if (persons.isEmpty()) {
            ADD_FAILURE() << "no person window; " << FCopy.LogText().toStdString();
            return persons;
        }
        EXPECT_TRUE(program.MoveWindow(persons, 0, 0));
        const QStringList shown = program.Windows(QString());
        EXPECT_TRUE(program.Click(persons, QPoint(20, 10)));
        EXPECT_FALSE(program.WaitForOtherWindow(QString(), shown).isEmpty()) << "no menu";
        EXPECT_TRUE(program.KeysToGrab(QStringList(6, QStringLiteral("Down")) << QStringLiteral("Return")));
        const QString chooser = program.WaitForOtherWindow(QStringLiteral("^(Open|Öffnen)$"), {});
        if (chooser.isEmpty()) {
            ADD_FAILURE() << "no file chooser";
            return persons;
        }
        EXPECT_TRUE(program.Type(chooser, FCopy.Folder() + QStringLiteral("/karte.vcf")));
        EXPECT_TRUE(program.Keys(chooser, {QStringLiteral("Return")}));
        EXPECT_TRUE(program.WaitForWindowGone(chooser, 10000));
        return persons;
    }

    // The persons as the register holds them: each value must be what the user saw, no "?" in
    // place of anything, and the person search's criterion for "Meier" finds every one of them.
    void ExpectPersons(const QString &condition, int persons)
    {
        EXPECT_EQ(Values(QStringLiteral("select '#', count(*) from PERSON")),
                  QStringList{QString::number(persons)});
        EXPECT_EQ(Values(QStringLiteral("select '#', count(*) from PERSON where ") + condition),
                  QStringList{QString::number(persons)})
            << condition.toStdString();
        EXPECT_EQ(
            Values(QStringLiteral("select '#', count(*) from PERSON where (upper(Name) like 'MEIER%')")),
            QStringList{QString::number(persons)});
        EXPECT_EQ(
            Values(QStringLiteral("select '#', count(*) from PERSON where NAME containing '?' or FIRSTNAME "
                                  "containing '?' or SALUT containing '?' or STREET containing '?' or ZIP "
                                  "containing '?' or CITY containing '?' or PHONE containing '?'")),
            QStringList{QStringLiteral("0")});
        const QString log = FCopy.LogText();
        EXPECT_FALSE(log.contains(QStringLiteral("enthält Zeichen"))) << log.toStdString();
    }

    // "Speichern" of the person window, at its fixed place in the bottom panel.
    static QPoint SaveButton(const QRect &window)
    {
        return QPoint(window.width() - 170, window.height() - 33);
    }

    TXvfb FX;
    TProgramCopy FCopy;
};
} // namespace

TEST_F(TextCheckE2E, TypedCyrillicAndEmojiInADeedAreRefusedAndCanBeCorrected)
{
    const QString typed = QString::fromUcs4(U"Договор \U0001F600");
    ASSERT_TRUE(BindKeysForText(FX.Display(), typed));
    TRunningProgram program(FCopy, FX.Display());
    const QString window = program.WaitForWindow(QStringLiteral("^Torv-Urkundenrolle"));
    ASSERT_FALSE(window.isEmpty()) << program.Output().toStdString() << FCopy.LogText().toStdString();

    // A new deed, its subject typed, then "&Neu" again, which first saves the typed deed.
    ASSERT_TRUE(program.Keys(window, {QStringLiteral("ctrl+n"), QStringLiteral("alt+g")}));
    ASSERT_TRUE(program.Type(window, typed));
    ASSERT_TRUE(program.Keys(window, {QStringLiteral("ctrl+n")}));
    // The deeds' save message, and no second report of the same refusal.
    Acknowledge(program, QStringLiteral("^Fehler$"));

    const QString log = FCopy.LogText();
    EXPECT_TRUE(
        log.contains(QString::fromUcs4(U"Das Feld \"Gegenstand der Beurkundung\" enthält Zeichen, die das "
                                       U"Register nicht speichern kann: \"Д\", \"о\", \"г\", \"в\", \"р\", "
                                       U"\"\U0001F600\".")))
        << log.toStdString();

    // The text is still there to be corrected; corrected, the deed is saved when the window closes.
    ASSERT_TRUE(program.Keys(window, {QStringLiteral("alt+g"), QStringLiteral("ctrl+a")}));
    ASSERT_TRUE(program.Type(window, QStringLiteral("Kaufvertrag")));
    ASSERT_TRUE(program.CloseWindow(window));
    EXPECT_EQ(program.WaitForExit(), 0);
    EXPECT_EQ(FCopy.LogText().count(QStringLiteral("messagebox")), 1) << FCopy.LogText().toStdString();

    EXPECT_EQ(Values(QStringLiteral("select '#', GEGENSTAND from URKUNDE")),
              QStringList{QStringLiteral("Kaufvertrag")});
    EXPECT_EQ(Values(QStringLiteral("select '#', count(*) from URKUNDE where GEGENSTAND containing '?'")),
              QStringList{QStringLiteral("0")});
}

TEST_F(TextCheckE2E, ClipboardImportWithCyrillicMakesNoPerson)
{
    TRunningProgram program(FCopy, FX.Display());
    const QString window = program.WaitForWindow(QStringLiteral("^Torv-Urkundenrolle"));
    ASSERT_FALSE(window.isEmpty()) << program.Output().toStdString() << FCopy.LogText().toStdString();

    ASSERT_TRUE(program.SetClipboardText(QStringLiteral("Иван Петров\nMusterweg 7\n12345 Musterstadt")));
    ASSERT_TRUE(program.Keys(window, {QStringLiteral("ctrl+k")}));
    const QString persons = program.WaitForWindow(QStringLiteral("^Person$"));
    ASSERT_FALSE(persons.isEmpty()) << FCopy.LogText().toStdString();
    ASSERT_TRUE(program.Keys(persons, {QStringLiteral("ctrl+alt+v")}));
    Acknowledge(program, QStringLiteral("^Fehler$"));
    ASSERT_TRUE(program.CloseWindow(persons));
    ASSERT_TRUE(program.CloseWindow(window));
    // Only the database and the log are looked at here: how the program ends after the person
    // window was open is a matter of that window's own tests.
    program.WaitForExit();

    const QString log = FCopy.LogText();
    EXPECT_TRUE(
        log.contains(QStringLiteral("Die Person wird nicht angelegt.")) &&
        log.contains(QStringLiteral("Das Feld \"Vorname\" enthält Zeichen, die das Register nicht speichern "
                                    "kann: \"И\", \"в\", \"а\", \"н\".")))
        << log.toStdString();
    // The template holds no person.
    EXPECT_EQ(Values(QStringLiteral("select '#', count(*) from PERSON")), QStringList{QStringLiteral("0")});
    EXPECT_EQ(Values(QStringLiteral("select '#', count(*) from PERSON where NAME containing '?' or FIRSTNAME "
                                    "containing '?'")),
              QStringList{QStringLiteral("0")});
}

TEST_F(TextCheckE2E, VCardWithEmojiAndAnOverlongStreetNamesBothFieldsAndMakesNoPerson)
{
    FCopy.WriteFile(QStringLiteral("karte.vcf"),
                    "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Kowalski \xF0\x9F\x98\x80;Anna;;;\r\nADR:;;" +
                        QByteArray(70, 'W') + ";Musterstadt;;12345;\r\nEND:VCARD\r\n");
    TRunningProgram program(FCopy, FX.Display());
    const QString window = program.WaitForWindow(QStringLiteral("^Torv-Urkundenrolle"));
    ASSERT_FALSE(window.isEmpty()) << program.Output().toStdString() << FCopy.LogText().toStdString();
    const QString persons = ImportVCard(program, window);
    ASSERT_FALSE(persons.isEmpty());
    Acknowledge(program, QStringLiteral("^Fehler$"));
    ASSERT_TRUE(program.CloseWindow(persons));
    ASSERT_TRUE(program.CloseWindow(window));
    program.WaitForExit();

    const QString log = FCopy.LogText();
    EXPECT_TRUE(
        log.contains(QString::fromUcs4(U"Das Feld \"Name\" enthält Zeichen, die das Register nicht speichern "
                                       U"kann: \"\U0001F600\".")) &&
        log.contains(QStringLiteral("Das Feld \"Strasse\" darf höchstens 64 Zeichen lang sein; der Text hat "
                                    "70 Zeichen.")))
        << log.toStdString();
    EXPECT_EQ(Values(QStringLiteral("select '#', count(*) from PERSON")), QStringList{QStringLiteral("0")});
}

TEST_F(TextCheckE2E, InvisibleLettersPastedOrTypedIntoANewPersonAreLeftOutWindowsLettersKept)
{
    // U+FEFF and U+200B pasted into the name, typed into the first name; the street typed with
    // letters of Windows-1252 outside Latin-1 and a soft hyphen.
    const QString firstName = QStringLiteral("\u200BAn\uFEFFna");
    const QString street = QStringLiteral("„Œu\u00ADvre“ Ž-Weg ß 1 €");
    ASSERT_TRUE(BindKeysForText(FX.Display(), firstName + street));
    TRunningProgram program(FCopy, FX.Display());
    const QString window = program.WaitForWindow(QStringLiteral("^Torv-Urkundenrolle"));
    ASSERT_FALSE(window.isEmpty()) << program.Output().toStdString() << FCopy.LogText().toStdString();
    ASSERT_TRUE(program.SetClipboardText(QStringLiteral("Mei\uFEFFer\u200B")));
    ASSERT_TRUE(program.Keys(window, {QStringLiteral("ctrl+k")}));
    const QString persons = program.WaitForWindow(QStringLiteral("^Person$"));
    ASSERT_FALSE(persons.isEmpty()) << FCopy.LogText().toStdString();
    const QPoint save = SaveButton(program.WindowGeometry(persons));

    // From "Speichern" Tab reaches "Anrede" first, then "Name", "Vorname", "Geburtsname", "Strasse".
    ASSERT_TRUE(program.Click(persons, save));
    ASSERT_TRUE(program.Keys(persons, {QStringLiteral("ctrl+n"), QStringLiteral("Tab"), QStringLiteral("Tab"),
                                       QStringLiteral("ctrl+v"), QStringLiteral("Tab")}));
    ASSERT_TRUE(program.Type(persons, firstName));
    ASSERT_TRUE(program.Keys(persons, {QStringLiteral("Tab"), QStringLiteral("Tab")}));
    ASSERT_TRUE(program.Type(persons, street));
    ASSERT_TRUE(program.Click(persons, save));
    ASSERT_TRUE(program.CloseWindow(persons));
    ASSERT_TRUE(program.CloseWindow(window));
    EXPECT_EQ(program.WaitForExit(), 0) << FCopy.LogText().toStdString();

    // The street as the bytes of Windows-1252: „ Œ u SHY v r e “ blank Ž - W e g blank ß blank 1 blank €.
    ExpectPersons(QStringLiteral("NAME = 'Meier' and FIRSTNAME = 'Anna' and STREET = "
                                 "x'848C75AD76726593208E2D57656720DF20312080'"),
                  1);
}

TEST_F(TextCheckE2E, ClipboardImportLeavesInvisibleLettersOut)
{
    TRunningProgram program(FCopy, FX.Display());
    const QString window = program.WaitForWindow(QStringLiteral("^Torv-Urkundenrolle"));
    ASSERT_FALSE(window.isEmpty()) << program.Output().toStdString() << FCopy.LogText().toStdString();
    ASSERT_TRUE(program.SetClipboardText(QStringLiteral("\uFEFFAnna Mei\u200Ber\nMuster\uFEFFweg 7\n12345 "
                                                        "Stra\u00DFburg\u200B\nTelefon: 0301\uFEFF 234567")));
    ASSERT_TRUE(program.Keys(window, {QStringLiteral("ctrl+k")}));
    const QString persons = program.WaitForWindow(QStringLiteral("^Person$"));
    ASSERT_FALSE(persons.isEmpty()) << FCopy.LogText().toStdString();
    ASSERT_TRUE(program.Keys(persons, {QStringLiteral("ctrl+alt+v")}));
    // The imported person is left in edit state; "Speichern" ends that before the windows close.
    ASSERT_TRUE(program.Click(persons, SaveButton(program.WindowGeometry(persons))));
    ASSERT_TRUE(program.CloseWindow(persons));
    ASSERT_TRUE(program.CloseWindow(window));
    EXPECT_EQ(program.WaitForExit(), 0) << FCopy.LogText().toStdString();

    ExpectPersons(QStringLiteral("NAME = 'Meier' and FIRSTNAME = 'Anna' and STREET = 'Musterweg 7' and ZIP = "
                                 "'12345' and CITY = x'53747261DF62757267' and PHONE = ' 0301 234567'"),
                  1);
}

TEST_F(TextCheckE2E, VCardImportLeavesInvisibleLettersOutWindowsLettersKept)
{
    // The name quoted-printable in UTF-8, the address and the number written out in UTF-8.
    FCopy.WriteFile(QStringLiteral("karte.vcf"),
                    "BEGIN:VCARD\r\nVERSION:2.1\r\n"
                    "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Mei=EF=BB=BFer;=E2=80=8BClara;;Frau\r\n"
                    "ADR:;;\xE2\x80\x9E"
                    "Am\xEF\xBB\xBF Markt\xE2\x80\x9C 2 \xE2\x82\xAC;Stra\xC3\x9F"
                    "burg\xE2\x80\x8B;;12345;\r\n"
                    "TEL:0301\xE2\x81\xA0 234567\r\nEND:VCARD\r\n");
    TRunningProgram program(FCopy, FX.Display());
    const QString window = program.WaitForWindow(QStringLiteral("^Torv-Urkundenrolle"));
    ASSERT_FALSE(window.isEmpty()) << program.Output().toStdString() << FCopy.LogText().toStdString();
    const QString persons = ImportVCard(program, window);
    ASSERT_FALSE(persons.isEmpty());
    ASSERT_TRUE(program.CloseWindow(persons));
    ASSERT_TRUE(program.CloseWindow(window));
    EXPECT_EQ(program.WaitForExit(), 0) << FCopy.LogText().toStdString();

    // The street as the bytes of Windows-1252: „ A m blank M a r k t “ blank 2 blank €.
    ExpectPersons(QStringLiteral("NAME = 'Meier' and FIRSTNAME = 'Clara' and SALUT = 'Frau' and STREET = "
                                 "x'84416D204D61726B749320322080' and ZIP = '12345' and CITY = "
                                 "x'53747261DF62757267' and PHONE = '0301 234567'"),
                  1);
}

TEST_F(TextCheckE2E, AnAccentPastedAsACharacterOfItsOwnIsStoredAsTheOneLetter)
{
    // "René" as other programs put it on the clipboard: "e" followed by the combining acute accent.
    TRunningProgram program(FCopy, FX.Display());
    const QString window = program.WaitForWindow(QStringLiteral("^Torv-Urkundenrolle"));
    ASSERT_FALSE(window.isEmpty()) << program.Output().toStdString() << FCopy.LogText().toStdString();
    ASSERT_TRUE(program.SetClipboardText(QStringLiteral("Rene\u0301")));
    ASSERT_TRUE(program.Keys(window, {QStringLiteral("ctrl+k")}));
    const QString persons = program.WaitForWindow(QStringLiteral("^Person$"));
    ASSERT_FALSE(persons.isEmpty()) << FCopy.LogText().toStdString();
    const QPoint save = SaveButton(program.WindowGeometry(persons));

    // Pasted into the name of a new person (from "Speichern" Tab reaches "Anrede", then "Name"),
    // then taken in by "Neu anlegen aus Zwischenablage".
    ASSERT_TRUE(program.Click(persons, save));
    ASSERT_TRUE(program.Keys(persons, {QStringLiteral("ctrl+n"), QStringLiteral("Tab"), QStringLiteral("Tab"),
                                       QStringLiteral("ctrl+v")}));
    ASSERT_TRUE(program.Click(persons, save));
    ASSERT_TRUE(program.Keys(persons, {QStringLiteral("ctrl+alt+v")}));
    ASSERT_TRUE(program.Click(persons, save));
    ASSERT_TRUE(program.CloseWindow(persons));
    ASSERT_TRUE(program.CloseWindow(window));
    EXPECT_EQ(program.WaitForExit(), 0) << FCopy.LogText().toStdString();

    EXPECT_EQ(Values(QStringLiteral("select '#', count(*) from PERSON")), QStringList{QStringLiteral("2")});
    EXPECT_EQ(Values(QStringLiteral("select '#', count(*) from PERSON where NAME = x'52656EE9'")),
              QStringList{QStringLiteral("2")});
    const QString log = FCopy.LogText();
    EXPECT_FALSE(log.contains(QStringLiteral("enthält Zeichen"))) << log.toStdString();
}
