// The configuration dialog: what it shows, what OK writes, what cancel leaves alone, the style
// that applies at once, and the file chooser of the database file.
#include "base/F_QVZFORM.h"
#include "base/dm_basis.h"
#include "base/u_logfile.h"
#include "platform/u_filenameedit.h"
#include "platform/u_styler.h"
#include "platform/u_syserror.h"
#include "platform/u_widgets.h"
#include "register/F_Config.h"
#include "register/dm_notar.h"
#include "register/u_VelloranConfig.h"
#include "support/fake_driver.h"
#include "support/messagebox_recorder.h"
#include "support/startup_programfolder.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace
{
// Starting configuration for every test here. It holds a leading comment line, an empty
// Anschrift2, a log level of 5 that differs from the level in force, and an [EXTRA] section the
// dialog knows nothing of. The tests use these to show that OK rewrites the known keys in place
// and keeps the rest. Style=4 is the entry shown as "Office 2007 Luna".
const QByteArray IniBefore = "; Arbeitsplatz 3\r\n"
                             "[DB]\r\n"
                             "Connection=SERVER=/daten/NOTAR.FDB\r\n"
                             "Type=0\r\n"
                             "[GUI]\r\n"
                             "Style=4\r\n"
                             "[LOG]\r\n"
                             "Level=5\r\n"
                             "[LOGIN]\r\n"
                             "Auto=1\r\n"
                             "[ConnectionParameter]\r\n"
                             "AutoEncodeStrings=ON\r\n"
                             "[NOTAR]\r\n"
                             "Name=Dr. Anna Berger\r\n"
                             "Anschrift1=Markt 1\r\n"
                             "Anschrift2=\r\n"
                             "Anschrift3=53111 Bonn\r\n"
                             "[EXTRA]\r\n"
                             "Wert=bleibt\r\n";

// Looks the child up by object name anywhere below w. A missing child is recorded as a test
// failure carrying its name, and the null is still handed back to the caller.
template <class T> T *Child(QWidget *w, const char *name)
{
    T *child = w->findChild<T *>(QLatin1String(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// Selecting everything first makes the typed text replace the old text rather than append to it.
// The keys go through the edit's own key handling, as a user's typing would.
void Retype(QWidget *w, const char *name, const QString &text)
{
    auto *edit = Child<QLineEdit>(w, name);
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// Masks off the alpha byte so the palette's window colour compares directly with plain 24-bit
// values such as 0xF8F8F8.
QRgb Bg(QWidget *w)
{
    return w->palette().color(QPalette::Window).rgb() & 0xFFFFFF;
}

// Each test starts from IniBefore in a temporary program folder. Message boxes are taken by a
// recorder and not shown.
class ConfigDialog : public ::testing::Test
{
  protected:
    // The file must exist before startup, because startup reads it into ProgramConfig and
    // NotaryData.
    void SetUp() override
    {
        Folder.WriteFile("config/Velloran.INI", IniBefore);
        VelloranConfigStartup();
        // Set after startup, so it overrides the file's Level=5. OK later writes this 7 into the
        // file.
        LogLevel = 7; // the level in force, as the shared configuration set it
    }
    // Puts back the default file chooser and drops the data module that only the style test
    // creates.
    void TearDown() override
    {
        SetFileChooser({});
        delete DataModul_Basis;
        VelloranConfigShutdown();
    }
    QByteArray Ini() const { return Folder.ReadFile("config/Velloran.INI"); }

    TTempProgramFolder Folder;
    TMessageBoxRecorder Messages;
};
} // namespace

TEST_F(ConfigDialog, ShowsTheSettingsAndOkWritesThemBack)
{
    // WhenModal runs the lambda once the dialog is up as a modal window. The dialog's return value
    // is checked after the lambda has ended it.
    WhenModal([this](TQVZFORM *w) {
        EXPECT_EQ(w, FORM_NotarConfig);
        EXPECT_EQ(w->windowTitle(), "Konfiguration");
        auto *pager = Child<QTabWidget>(w, "AdvSmoothTabPagerConfig");
        EXPECT_EQ(pager->currentWidget()->objectName(), "AdvSmoothTabPageDatenbank");
        EXPECT_EQ(w->focusWidget(), pager->focusProxy()); // the pager's tab row
        EXPECT_EQ(Child<QComboBox>(w, "CBDBType")->currentText(), "Firebird");
        EXPECT_TRUE(Child<QCheckBox>(w, "CB_Autologon")->isChecked());
        EXPECT_EQ(Child<QLineEdit>(w, "Edit_EXportdatei")->text(), "SERVER=/daten/NOTAR.FDB");
        EXPECT_EQ(Child<QLineEdit>(w, "Edit1")->text(), "Dr. Anna Berger");
        EXPECT_EQ(Child<QLineEdit>(w, "Edit2")->text(), "Markt 1");
        EXPECT_EQ(Child<QLineEdit>(w, "Edit3")->text(), "");
        EXPECT_EQ(Child<QLineEdit>(w, "Edit4")->text(), "53111 Bonn");
        auto *style = Child<QComboBox>(w, "Style");
        EXPECT_EQ(style->currentText(), "Office 2007 Luna");
        EXPECT_FALSE(style->isEditable());
        ASSERT_EQ(style->count(), 10);
        EXPECT_EQ(style->itemText(9), "Office 2007 Silver");

        // Index 2 is stored as DBType 2 and written as Type=2.
        Child<QComboBox>(w, "CBDBType")->setCurrentIndex(2);
        // One click turns Autologon off, since Auto=1 had set it; the file then gets Auto=0.
        QTest::mouseClick(Child<QCheckBox>(w, "CB_Autologon"), Qt::LeftButton);
        Retype(w, "Edit_EXportdatei", "Provider=SQLOLEDB;Data Source=srv;Password=geheim");
        Retype(w, "Edit1", "Dr. Anna Berger-Klein");
        Retype(w, "Edit3", "2. OG");
        QTest::mouseClick(Child<TAdvSmoothButton>(w, "ASButtonOK"), Qt::LeftButton);
    });
    // 1 stands for OK. The global form pointer is cleared again once the dialog is gone.
    EXPECT_EQ(ShowConfigDialog(), 1);
    EXPECT_EQ(FORM_NotarConfig, nullptr);

    EXPECT_EQ(ProgramConfig.ConnectionString, "Provider=SQLOLEDB;Data Source=srv;Password=geheim");
    EXPECT_EQ(ProgramConfig.DBType, 2);
    EXPECT_FALSE(ProgramConfig.Autologon);
    // The style was not touched, so the index read from the file stays.
    EXPECT_EQ(ProgramConfig.StyleIndex, 4);
    EXPECT_EQ(NotaryData.Name, "Dr. Anna Berger-Klein");
    EXPECT_EQ(NotaryData.Anschrift2, "2. OG");
    // Comparing the whole file proves more than the changed keys. The comment line and [EXTRA]
    // survive byte for byte, Level becomes 7 from LogLevel, and the order of sections and keys is
    // kept.
    EXPECT_EQ(QString::fromUtf8(Ini()), "; Arbeitsplatz 3\r\n"
                                        "[DB]\r\n"
                                        "Connection=Provider=SQLOLEDB;Data Source=srv;Password=geheim\r\n"
                                        "Type=2\r\n"
                                        "[GUI]\r\n"
                                        "Style=4\r\n"
                                        "[LOG]\r\n"
                                        "Level=7\r\n"
                                        "[LOGIN]\r\n"
                                        "Auto=0\r\n"
                                        "[ConnectionParameter]\r\n"
                                        "AutoEncodeStrings=ON\r\n"
                                        "[NOTAR]\r\n"
                                        "Name=Dr. Anna Berger-Klein\r\n"
                                        "Anschrift1=Markt 1\r\n"
                                        "Anschrift2=2. OG\r\n"
                                        "Anschrift3=53111 Bonn\r\n"
                                        "[EXTRA]\r\n"
                                        "Wert=bleibt\r\n");
    EXPECT_TRUE(Messages.Entries.empty());
}

TEST_F(ConfigDialog, OkWithoutChangesStillWritesAndAKindOutsideTheListBecomesMinusOne)
{
    // Both values lie outside their lists; the style list has ten entries, 0 to 9. Each combo
    // therefore shows no selection, and OK stores and writes -1.
    ProgramConfig.DBType = 3;
    ProgramConfig.StyleIndex = 12;
    // Emptied after startup, so what OK writes can only come from the values in memory: the
    // connection string and the notary name read earlier.
    Folder.WriteFile("config/Velloran.INI", "");
    WhenModal([](TQVZFORM *w) {
        EXPECT_EQ(Child<QComboBox>(w, "CBDBType")->currentIndex(), -1);
        EXPECT_EQ(Child<QComboBox>(w, "Style")->currentIndex(), -1);
        Child<TAdvSmoothButton>(w, "ASButtonOK")->click();
    });
    EXPECT_EQ(ShowConfigDialog(), 1);
    EXPECT_EQ(ProgramConfig.DBType, -1);
    EXPECT_EQ(ProgramConfig.StyleIndex, -1);
    EXPECT_TRUE(Ini().contains("[DB]\r\nConnection=SERVER=/daten/NOTAR.FDB\r\nType=-1\r\n"));
    EXPECT_TRUE(Ini().contains("[NOTAR]\r\nName=Dr. Anna Berger\r\n"));
}

// Failures that hold for root too, who may write where modes forbid it: the program's own refusal
// of a write-protected file, a configuration folder that cannot be made (below a regular file),
// a write that breaks off as on a full disk (the file size limit of the process), and a folder
// where the file belongs. Each reason is in German, the system's text after it.
TEST_F(ConfigDialog, OkThatCannotWriteSaysWhyAndKeepsTheDialogOpen)
{
    const QString iniPath = Folder.ConfigPath() + "Velloran.INI";
    // Over 300000 bytes, far above the 100000-byte limit set for that case. Rewriting it must
    // therefore break off partway.
    const QByteArray bigIni = IniBefore + "[PLATZ]\r\n" + QByteArray(300000, 'x') + "\r\n";
    struct TCase {
        const char *what;
        std::function<void()> arrange;
        QString file;
        QString reason;
        std::function<void()> undo;
    };
    // The previous limit and SIGXFSZ handler are kept so the case's undo can restore both.
    rlimit limitBefore = {};
    getrlimit(RLIMIT_FSIZE, &limitBefore);
    void (*sigxfszBefore)(int) = nullptr;
    // Each case prepares a failure, names the file and the German reason the message must show,
    // and undoes its cause while the dialog is still open.
    const TCase cases[] = {
        {"write-protected file", [&] { QFile::setPermissions(iniPath, QFile::ReadOwner | QFile::ReadGroup); },
         iniPath, "Die Datei ist schreibgeschützt.",
         [&] { QFile::setPermissions(iniPath, QFile::ReadOwner | QFile::WriteOwner); }},
        {"folder below a file",
         [&] {
             // A regular file named "datei" makes "datei/config/" impossible to create, giving
             // ENOTDIR when the folder is made.
             Folder.WriteFile("datei", "x");
             ConfigFolder = Folder.Path() + "datei/config/";
         },
         Folder.Path() + "datei/config/Velloran.INI",
         SystemErrorText(ENOTDIR, Folder.Path() + "datei/config/", TFileAccess::MakeFolder),
         [&] { ConfigFolder = Folder.ConfigPath(); }},
        {"write breaks off",
         [&] {
             Folder.WriteFile("config/Velloran.INI", bigIni);
             // A write beyond the limit fails with EFBIG instead of ending the process.
             sigxfszBefore = signal(SIGXFSZ, SIG_IGN);
             rlimit small = limitBefore;
             small.rlim_cur = 100000;
             setrlimit(RLIMIT_FSIZE, &small);
         },
         iniPath, SystemErrorText(EFBIG, iniPath, TFileAccess::Write),
         [&] {
             setrlimit(RLIMIT_FSIZE, &limitBefore);
             signal(SIGXFSZ, sigxfszBefore);
         }},
        // Last: the folder stays in the file's place.
        {"a folder where the file belongs",
         [&] {
             // The file is replaced by a folder of the same name, so reading it fails with EISDIR.
             // This case has no undo, so it has to come last.
             QFile::remove(iniPath);
             QDir().mkpath(iniPath);
         },
         iniPath, SystemErrorText(EISDIR, iniPath, TFileAccess::Read), [] {}},
    };
    for (const TCase &c : cases) {
        Messages.Entries.clear();
        // The count before the case, so exactly one new "Cannot write" line can be checked
        // afterwards.
        const int logged = Folder.LogTexts().filter("Cannot write").size();
        bool openAfterOk = false;
        c.arrange();
        // Read after arrange, so in the third case it is the large file that must survive
        // unchanged.
        const QByteArray before = Folder.ReadFile("config/Velloran.INI");
        WhenModal([&](TQVZFORM *w) {
            Retype(w, "Edit_EXportdatei", "/neu/NOTAR.FDB");
            Retype(w, "Edit1", "Dr. Neu");
            Child<TAdvSmoothButton>(w, "ASButtonOK")->click();
            // A failed OK must leave the dialog visible and still registered as the open
            // configuration form.
            openAfterOk = w->isVisible() && FORM_NotarConfig == w;
            // The cause is removed before cancelling, so the later checks and the next case run
            // without the restriction.
            c.undo();
            Child<TAdvSmoothButton>(w, "ASBCancel")->click();
        });
        // 2 stands for cancel, as the dialog can only be left through ASBCancel here.
        EXPECT_EQ(ShowConfigDialog(), 2) << c.what;
        EXPECT_TRUE(openAfterOk) << c.what;
        ASSERT_EQ(Messages.Entries.size(), 1u) << c.what;
        EXPECT_EQ(Messages.Entries[0].Kind, TMessageBoxKind::OkOnly);
        EXPECT_EQ(Messages.Entries[0].Title, "Fehler");
        // Layout: the German lead line, a CR, the file path, two CRs, then the reason.
        EXPECT_EQ(Messages.Entries[0].Text,
                  "Die Einstellungen konnten nicht gespeichert werden:\r" + c.file + "\r\r" + c.reason)
            << c.what;
        // The log keeps its line; what was in force stays, and so does the file.
        EXPECT_EQ(Folder.LogTexts().filter("Cannot write").size(), logged + 1) << c.what;
        // A failed OK copies nothing into memory, so the values read at startup remain in force.
        EXPECT_EQ(ProgramConfig.ConnectionString, "SERVER=/daten/NOTAR.FDB") << c.what;
        EXPECT_EQ(NotaryData.Name, "Dr. Anna Berger") << c.what;
        EXPECT_EQ(Folder.ReadFile("config/Velloran.INI"), before) << c.what;
    }
    // The folder-below-a-file case must not have left any folder behind.
    EXPECT_FALSE(QFileInfo::exists(Folder.Path() + "datei/config"));
    EXPECT_TRUE(QFileInfo(iniPath).isDir());
}

// Once the cause is gone, OK in the same dialog saves and closes it.
TEST_F(ConfigDialog, OkAgainAfterTheCauseIsGoneSaves)
{
    const QString iniPath = Folder.ConfigPath() + "Velloran.INI";
    // Read-only, so the first OK fails and shows one message.
    QFile::setPermissions(iniPath, QFile::ReadOwner | QFile::ReadGroup);
    WhenModal([&](TQVZFORM *w) {
        Retype(w, "Edit1", "Dr. Neu");
        Child<TAdvSmoothButton>(w, "ASButtonOK")->click();
        QFile::setPermissions(iniPath, QFile::ReadOwner | QFile::WriteOwner);
        // Second OK in the same dialog after write permission is back: it saves, closes with 1,
        // and adds no further message.
        Child<TAdvSmoothButton>(w, "ASButtonOK")->click();
    });
    EXPECT_EQ(ShowConfigDialog(), 1);
    EXPECT_EQ(Messages.Entries.size(), 1u);
    EXPECT_EQ(NotaryData.Name, "Dr. Neu");
    EXPECT_TRUE(Ini().contains("[NOTAR]\r\nName=Dr. Neu\r\n"));
}

TEST_F(ConfigDialog, CancelCopiesAndWritesNothing)
{
    // The three ways out of the dialog without OK. Each must end with 2 and leave memory and file
    // as they were.
    const std::vector<std::pair<const char *, std::function<void(TQVZFORM *)>>> ways = {
        {"Esc", [](TQVZFORM *w) { QTest::keyClick(Child<QLineEdit>(w, "Edit1"), Qt::Key_Escape); }},
        {"Abbruch",
         [](TQVZFORM *w) { QTest::mouseClick(Child<TAdvSmoothButton>(w, "ASBCancel"), Qt::LeftButton); }},
        {"close box", [](TQVZFORM *w) { w->close(); }},
    };
    for (const auto &[what, end] : ways) {
        WhenModal([end](TQVZFORM *w) {
            Retype(w, "Edit_EXportdatei", "/anders/NOTAR.FDB");
            Retype(w, "Edit1", "Jemand anders");
            Child<QComboBox>(w, "CBDBType")->setCurrentIndex(1);
            end(w);
        });
        EXPECT_EQ(ShowConfigDialog(), 2) << what;
        EXPECT_EQ(FORM_NotarConfig, nullptr);
        EXPECT_EQ(ProgramConfig.ConnectionString, "SERVER=/daten/NOTAR.FDB") << what;
        EXPECT_EQ(ProgramConfig.DBType, 0) << what;
        EXPECT_EQ(NotaryData.Name, "Dr. Anna Berger") << what;
        // Byte-for-byte equality shows the file was not rewritten at all.
        EXPECT_EQ(Ini(), IniBefore) << what;
    }
}

TEST_F(ConfigDialog, PickedStyleRepaintsOpenWindowsAtOnceAndOutlivesCancel)
{
    // The styler starts at style 6, which gives the light 0xF8F8F8 window colour checked below.
    CreateDataModulBasis(6);
    TQVZFORM mainWindow(nullptr, QSize(300, 200));
    mainWindow.show();
    ASSERT_EQ(Bg(&mainWindow), 0xF8F8F8u);

    WhenModal([&](TQVZFORM *w) {
        // Preselecting style 4 from the file changes nothing.
        EXPECT_EQ(DataModul_Basis->AdvAppStylerQVZ->Style(), 6);
        EXPECT_EQ(Bg(w), 0xF8F8F8u);
        auto *style = Child<QComboBox>(w, "Style");
        // Down moves from index 4 to 5, which the styler applies at once to every open window, the
        // main window, this dialog and its group box alike.
        QTest::keyClick(style, Qt::Key_Down); // the user picks "Office 2007 Obsidian"
        EXPECT_EQ(style->currentIndex(), 5);
        EXPECT_EQ(DataModul_Basis->AdvAppStylerQVZ->Style(), 5);
        EXPECT_EQ(Bg(&mainWindow), 0xE2E5E7u);
        EXPECT_EQ(Bg(w), 0xE2E5E7u);
        EXPECT_EQ(Bg(Child<QGroupBox>(w, "GroupBoxStyle")), 0xE2E5E7u);
        w->close();
    });
    // Closing counts as cancel, yet the styler keeps style 5. Only the configuration value and the
    // file keep 4.
    EXPECT_EQ(ShowConfigDialog(), 2);
    EXPECT_EQ(DataModul_Basis->AdvAppStylerQVZ->Style(), 5);
    EXPECT_EQ(Bg(&mainWindow), 0xE2E5E7u);
    EXPECT_EQ(ProgramConfig.StyleIndex, 4);
    EXPECT_EQ(Ini(), IniBefore);
}

TEST_F(ConfigDialog, NotaryFieldsTakeAtMost45Characters)
{
    // Five characters over the limit, so the cut to 45 shows in memory and in the file.
    const QString typed = QString(50, u'x');
    WhenModal([&](TQVZFORM *w) {
        for (const char *name : {"Edit1", "Edit2", "Edit3", "Edit4"})
            Retype(w, name, typed);
        Child<TAdvSmoothButton>(w, "ASButtonOK")->click();
    });
    ASSERT_EQ(ShowConfigDialog(), 1);
    for (const QString &field :
         {NotaryData.Name, NotaryData.Anschrift1, NotaryData.Anschrift2, NotaryData.Anschrift3})
        EXPECT_EQ(field, QString(45, u'x'));
    EXPECT_TRUE(Ini().contains("Anschrift3=" + QByteArray(45, 'x') + "\r\n"));
}

TEST_F(ConfigDialog, FileChooserReplacesTheWholeText)
{
    TFileDialogRequest asked;
    QString answer = "/daten/neu/NOTAR.FDB";
    bool choose = true;
    // Records the request and answers with answer. Returning choose stands for the user confirming
    // or cancelling the chooser.
    SetFileChooser([&](const TFileDialogRequest &request, QString &fileName) {
        asked = request;
        fileName = answer;
        return choose;
    });
    TFORM_NotarConfig dialog;
    auto *edit = dialog.Edit_EXportdatei;
    edit->setText("SERVER=/daten/NOTAR.FDB");
    // The current text, connection prefix included, goes to the chooser as the starting file name.
    edit->Button()->trigger();
    EXPECT_EQ(asked.Kind, TFileDialogRequest::Open);
    EXPECT_EQ(asked.Title, "Datenbankdatei");
    EXPECT_EQ(asked.Filter, "Firebird|*.fdb");
    EXPECT_EQ(asked.DefaultExt, "*.fdb");
    EXPECT_EQ(asked.FileName, "SERVER=/daten/NOTAR.FDB");
    // The chosen path replaces everything, the "SERVER=" prefix too.
    EXPECT_EQ(edit->text(), "/daten/neu/NOTAR.FDB");

    choose = false; // cancelled: the text stays
    answer = "/anderswo.fdb";
    edit->Button()->trigger();
    EXPECT_EQ(edit->text(), "/daten/neu/NOTAR.FDB");
    // The "name|pattern" filter form is turned into Qt's "name (pattern)" form.
    EXPECT_EQ(QtNameFilters("Firebird|*.fdb"), QStringList{"Firebird (*.fdb)"});
}

TEST_F(ConfigDialog, CreateDbButtonIsHiddenAndMakesTheDatabase)
{
    TFORM_NotarConfig dialog;
    dialog.show();
    // Hidden on show, yet a click still creates the database file at the edit's path without any
    // message.
    EXPECT_FALSE(dialog.ASBCreateDB->isVisible());
    const QString path = Folder.Path() + "neu/NOTAR.FDB";
    QDir().mkpath(Folder.Path() + "neu");
    dialog.Edit_EXportdatei->setText(path);
    dialog.ASBCreateDB->click();
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_TRUE(Messages.Entries.empty());
}

TEST_F(ConfigDialog, ConnectionFailureOpensTheDialogOnOkUnlessItIsOpen)
{
    // Every connection attempt fails with "kein Server".
    TFakeDatabase db;
    db.ConnectError = "kein Server";
    db.Install();
    TDataModul_Notar dm(nullptr, false);
    InstallConfigDialogHook(dm);

    // Replies for the next two error boxes in turn: 2 (Abbruch) for the first failure, 1 (OK) for
    // the second.
    Messages.Answer({2, 1});
    int opened = 0;
    WhenModal([&](TQVZFORM *w) {
        ++opened;
        EXPECT_EQ(w, FORM_NotarConfig);
        w->close();
    });
    dm.ConnectDatabase(ProgramConfig.ConnectionString); // Abbruch: no dialog
    dm.ConnectDatabase(ProgramConfig.ConnectionString); // OK: the dialog
    // Only the OK reply opened the dialog; the Abbruch reply did not.
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(FORM_NotarConfig, nullptr);

    // From inside the open dialog the hook shows no second one.
    Messages.Answer({1});
    WhenModal([&](TQVZFORM *w) {
        dm.ConnectDatabase(ProgramConfig.ConnectionString);
        EXPECT_EQ(QApplication::activeModalWidget(), w);
        w->close();
    });
    EXPECT_EQ(ShowConfigDialog(), 2);
    // The recorder was not cleared, so this counts all three boxes: two from the first pair of
    // failures and one from inside the dialog.
    EXPECT_EQ(Messages.Entries.size(), 3u);
    TFakeDatabase::Uninstall();
}
