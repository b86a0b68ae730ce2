// The real program on an X server: letters the register cannot hold, typed into a deed or brought
// by the clipboard or the vCard import, and a value longer than its column give a message naming
// the field, and never a "?" in the database.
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
    ASSERT_TRUE(program.Keys(window, {QStringLiteral("ctrl+k")}));
    const QString persons = program.WaitForWindow(QStringLiteral("^Person$"));
    ASSERT_FALSE(persons.isEmpty()) << FCopy.LogText().toStdString();

    // "VCard importieren" has no key: the menu "Person" is opened with the mouse (the first title of
    // the window's menu bar), and its sixth item is chosen with the keys.
    ASSERT_TRUE(program.MoveWindow(persons, 0, 0));
    const QStringList shown = program.Windows(QString());
    ASSERT_TRUE(program.Click(persons, QPoint(20, 10)));
    ASSERT_FALSE(program.WaitForOtherWindow(QString(), shown).isEmpty()) << "no menu";
    ASSERT_TRUE(program.KeysToGrab({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
                                    QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
                                    QStringLiteral("Return")}));
    const QString chooser = program.WaitForOtherWindow(QStringLiteral("^(Open|Öffnen)$"), {});
    ASSERT_FALSE(chooser.isEmpty()) << "no file chooser";
    ASSERT_TRUE(program.Type(chooser, FCopy.Folder() + QStringLiteral("/karte.vcf")));
    ASSERT_TRUE(program.Keys(chooser, {QStringLiteral("Return")}));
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
