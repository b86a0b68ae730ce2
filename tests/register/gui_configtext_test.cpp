// Texts typed or pasted into the configuration dialog that the settings file must keep as they
// look: characters without width are taken out, a file in UTF-8 (or a new one) reads back exactly
// what was typed, and an older file in Windows-1252 takes a letter written with a combining accent
// as the one letter and refuses letters it cannot hold with a message that names the fields and the
// letters, the dialog still open and the file as it was, whole; so does any file a line break or
// half a character.
#include "base/F_QVZFORM.h"
#include "base/u_logfile.h"
#include "platform/u_widgets.h"
#include "register/F_Config.h"
#include "register/u_VelloranConfig.h"
#include "support/messagebox_recorder.h"
#include "support/startup_programfolder.h"

#include <QFile>
#include <QLineEdit>
#include <gtest/gtest.h>
#include <optional>

namespace
{
// ASCII only: valid UTF-8, so the file is kept in UTF-8.
const QByteArray IniUtf8 = "[DB]\r\n"
                           "Connection=/daten/NOTAR.FDB\r\n"
                           "Type=0\r\n"
                           "[NOTAR]\r\n"
                           "Name=Dr. Anna Berger\r\n"
                           "Anschrift1=Markt 1\r\n"
                           "Anschrift2=\r\n"
                           "Anschrift3=53111 Bonn\r\n";
// The same with a town in Windows-1252 (0xFC is "ü"): no valid UTF-8, so the file stays in that code
// page.
const QByteArray IniCp1252 = "[DB]\r\n"
                             "Connection=/daten/NOTAR.FDB\r\n"
                             "Type=0\r\n"
                             "[NOTAR]\r\n"
                             "Name=Dr. Anna Berger\r\n"
                             "Anschrift1=Markt 1\r\n"
                             "Anschrift2=\r\n"
                             "Anschrift3=48143 M\xFCnster\r\n";

struct TTyped {
    QString Connection, Name, Anschrift1, Anschrift2, Anschrift3;
};

class ConfigDialogTexts : public ::testing::Test
{
  protected:
    void SetUp() override { LogLevel = 7; }
    void TearDown() override { VelloranConfigShutdown(); }

    // Pasted, as copied text comes in (typing keys would not bring invisible characters along).
    static void Paste(TQVZFORM *w, const char *name, const QString &text)
    {
        auto *edit = w->findChild<QLineEdit *>(QLatin1String(name));
        ASSERT_NE(edit, nullptr) << name;
        edit->selectAll();
        edit->insert(text);
    }

    TTempProgramFolder Folder;
    TMessageBoxRecorder Messages;
};
} // namespace

TEST_F(ConfigDialogTexts, OkStoresTextsAsTheyLookOrRefusesThemWhole)
{
    const QString zw = QString(QChar(0x200B)) + QChar(0x200C) + QChar(0x200D) + QChar(0x2060) + QChar(0xFEFF);
    const QString file = Folder.ConfigPath() + "Velloran.INI";
    const struct {
        const char *What;
        std::optional<QByteArray> Before; // the file before OK; none: no file yet
        TTyped Typed;
        TTyped Stored;   // what is in force and read back after OK; unused when refused
        QString Refusal; // the message; empty when OK saves
    } cases[] = {
        {"UTF-8 file takes every letter, without the invisible ones",
         IniUtf8,
         {"/daten/" + zw + "Łódź/NOTAR.FDB", QChar(0xFEFF) + QString("Dr. Zoë Łukasiewicz"),
          "Rue de l'Église" + QString(QChar(0x2060)), "Cafe" + QString(QChar(0x0301)) + " Ωmega",
          "  Ἀθῆναι " + QString(QChar(0x200B))},
         {"/daten/Łódź/NOTAR.FDB", "Dr. Zoë Łukasiewicz", "Rue de l'Église",
          "Cafe" + QString(QChar(0x0301)) + " Ωmega", "  Ἀθῆναι "},
         {}},
        {"new file",
         std::nullopt,
         {"srv=/d/" + zw + "NOTAR.FDB", "Ōta" + QString(QChar(0x200D)), "\"Zitat\"", "", "Čačak"},
         {"srv=/d/NOTAR.FDB", "Ōta", "\"Zitat\"", "", "Čačak"},
         {}},
        {"Windows-1252 file takes its letters, without the invisible ones",
         IniCp1252,
         {"/daten/" + zw + "Müller/NOTAR.FDB", "Dr. " + QString(QChar(0x200C)) + "Jürgen Weiß", "Straße 1",
          "Cafe\u0301 Mu\u0308ller", "48143 Münster" + QString(QChar(0xFEFF))},
         {"/daten/Müller/NOTAR.FDB", "Dr. Jürgen Weiß", "Straße 1", "Café Müller", "48143 Münster"},
         {}},
        {"any file refuses a line break and half a character",
         IniUtf8,
         {"/neu/NOTAR.FDB\r\n", "Dr. Anna\nBerger", "Markt 1 " + QString(QChar(0xD83D)), "", "53111 Bonn"},
         {},
         "Die Einstellungen werden nicht gespeichert:\r" + file +
             "\r\r"
             "Das Feld \"Datenbank\" enthält Zeichen, die die Datei nicht speichern kann: Zeilenumbruch.\r"
             "Das Feld \"Name Notar/Notarin\" enthält Zeichen, die die Datei nicht speichern kann: "
             "Zeilenumbruch.\r"
             "Das Feld \"Anschrift Velloran, Zeile 1\" enthält Zeichen, die die Datei nicht speichern kann: "
             "U+D83D.\r"
             "Bitte ersetzen Sie diese Zeichen."},
        {"Windows-1252 file refuses letters it lacks, in any field",
         IniCp1252,
         {"/neu/" + zw + "NOTAR.FDB", "Dr. Łukasz Nowak", "Markt 1",
          "Jacq" + QString(QChar(0x0301)) + "ues" + zw, "Ωmega Ősi"},
         {},
         "Die Einstellungen werden nicht gespeichert:\r" + file +
             "\r\r"
             "Das Feld \"Name Notar/Notarin\" enthält Zeichen, die die Datei nicht speichern kann: \"Ł\".\r"
             "Das Feld \"Anschrift Velloran, Zeile 2\" enthält Zeichen, die die Datei nicht speichern kann: "
             "U+0301.\r"
             "Das Feld \"Anschrift Velloran, Zeile 3\" enthält Zeichen, die die Datei nicht speichern kann: "
             "\"Ω\", \"Ő\".\r"
             "Die Datei ist in Windows-1252 geschrieben. Bitte ersetzen Sie diese Zeichen."},
        {"Windows-1252 file refuses a database path it cannot hold",
         IniCp1252,
         {"/daten/Łódź/NOTAR.FDB", "Dr. Neu", "Markt 1", "", "48143 Münster"},
         {},
         "Die Einstellungen werden nicht gespeichert:\r" + file +
             "\r\r"
             "Das Feld \"Datenbank\" enthält Zeichen, die die Datei nicht speichern kann: \"Ł\", \"ź\".\r"
             "Die Datei ist in Windows-1252 geschrieben. Bitte ersetzen Sie diese Zeichen."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        QFile::remove(file);
        if (c.Before)
            Folder.WriteFile("config/Velloran.INI", *c.Before);
        VelloranConfigStartup();
        const auto configBefore = ProgramConfig;
        const TNotaryData notaryBefore = NotaryData;
        Messages.Entries.clear();
        bool openAfterOk = false;
        WhenModal([&](TQVZFORM *w) {
            Paste(w, "Edit_EXportdatei", c.Typed.Connection);
            Paste(w, "Edit1", c.Typed.Name);
            Paste(w, "Edit2", c.Typed.Anschrift1);
            Paste(w, "Edit3", c.Typed.Anschrift2);
            Paste(w, "Edit4", c.Typed.Anschrift3);
            w->findChild<TAdvSmoothButton *>(QStringLiteral("ASButtonOK"))->click();
            openAfterOk = w->ModalResult() == mrNone;
            if (openAfterOk)
                w->findChild<TAdvSmoothButton *>(QStringLiteral("ASBCancel"))->click();
        });
        const int result = ShowConfigDialog();

        if (!c.Refusal.isEmpty()) {
            EXPECT_EQ(result, 2);
            EXPECT_TRUE(openAfterOk);
            ASSERT_EQ(Messages.Entries.size(), 1u);
            EXPECT_EQ(Messages.Entries[0].Kind, TMessageBoxKind::OkOnly);
            EXPECT_EQ(Messages.Entries[0].Title, "Fehler");
            EXPECT_EQ(Messages.Entries[0].Text, c.Refusal);
            EXPECT_EQ(Folder.ReadFile("config/Velloran.INI"), *c.Before);
            EXPECT_EQ(ProgramConfig.ConnectionString, configBefore.ConnectionString);
            EXPECT_EQ(NotaryData.Name, notaryBefore.Name);
            EXPECT_EQ(NotaryData.Anschrift3, notaryBefore.Anschrift3);
            VelloranConfigShutdown();
            continue;
        }

        EXPECT_EQ(result, 1);
        EXPECT_TRUE(Messages.Entries.empty()) << Messages.Entries[0].Text.toStdString();
        const auto expectStored = [&c](const char *when) {
            SCOPED_TRACE(when);
            EXPECT_EQ(ProgramConfig.ConnectionString, c.Stored.Connection);
            EXPECT_EQ(NotaryData.Name, c.Stored.Name);
            EXPECT_EQ(NotaryData.Anschrift1, c.Stored.Anschrift1);
            EXPECT_EQ(NotaryData.Anschrift2, c.Stored.Anschrift2);
            EXPECT_EQ(NotaryData.Anschrift3, c.Stored.Anschrift3);
        };
        expectStored("in force");
        const QByteArray written = Folder.ReadFile("config/Velloran.INI");
        for (QChar z : zw)
            EXPECT_FALSE(QString::fromUtf8(written).contains(z)) << written.toStdString();
        // An older file stays in its code page.
        if (c.Before == IniCp1252) {
            EXPECT_TRUE(written.contains("M\xFCnster")) << written.toStdString();
            EXPECT_TRUE(written.contains("Caf\xE9 M\xFCller")) << written.toStdString();
        }
        VelloranConfigShutdown();
        VelloranConfigStartup();
        expectStored("read back");
        VelloranConfigShutdown();
    }
}
