// The statistics dialog on a real embedded database: the rows per subject of the active year, the
// reconnection at every opening, and the export read back from the written .xls file.
#include "platform/db_gridmodel.h"
#include "platform/u_filenameedit.h"
#include "platform/u_syserror.h"
#include "platform/u_widgets.h"
#include "register/F_PersonData.h"
#include "register/F_RolleMain.h"
#include "register/F_Statistik.h"
#include "register/dm_notar.h"
#include "register/u_VelloranConfig.h"
#include "register/u_dbcolumns.h"
#include "support/dm_fixture.h"
#include "support/xls_reader.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/resource.h>

namespace
{
class Statistik : public TDataModuleFixture
{
  protected:
    void SetUp() override
    {
        // A failed base SetUp stops the test here instead of going on with an unusable data
        // module.
        ASSERT_NO_FATAL_FAILURE(TDataModuleFixture::SetUp());
        // Every test counts the deeds of 2024 unless it says otherwise.
        Dm->ActiveYear = 2024;
    }
    void TearDown() override
    {
        // The file chooser is reset so that no answer of this test reaches a later one.
        SetFileChooser(nullptr);
        Dm.reset();
    }

    // Inserts straight into the table at midnight of the given day. The subject is a QVariant so
    // that an invalid QVariant stores a null, which differs from an empty text.
    void AddDeed(const QString &number, const QDate &date, const QVariant &subject)
    {
        Dm->ZConnectionFirebird.Execute(
            "insert into URKUNDE (URKUNDENNUMMER, AUSSTELLUNGSTAG, GEGENSTAND) values (?, ?, ?)",
            {number, QDateTime(date, QTime(0, 0)), subject});
    }

    // The export answers the save dialog with this name (empty: the user cancels).
    void ChooseOnSave(const QString &name)
    {
        // Each request is kept for the checks. An empty name returns false, which the export takes
        // as a cancelled dialog.
        SetFileChooser([name, this](const TFileDialogRequest &r, QString &fileName) {
            Requests.push_back(r);
            fileName = name;
            return !name.isEmpty();
        });
    }

    // One "subject|count" text per grid row, read through the model, so a null subject shows as an
    // empty text.
    static QStringList GridRows(QTableView *grid)
    {
        QStringList rows;
        auto *m = grid->model();
        for (int r = 0; r < m->rowCount(); ++r)
            rows << m->index(r, 0).data().toString() + "|" + m->index(r, 1).data().toString();
        return rows;
    }

    std::vector<TFileDialogRequest> Requests;
};

TEST_F(Statistik, CountsSubjectsOfTheActiveYearAndExportsThem)
{
    // 2024 holds Kaufvertrag twice, one deed without a number under Vertreterwechsel, two null
    // subjects, one empty subject and the Testament. The deeds of 2025 and 2023 lie outside the
    // active year.
    AddDeed("1", {2024, 1, 1}, "Kaufvertrag");
    AddDeed("2", {2024, 3, 5}, "Kaufvertrag");
    AddDeed("", {2024, 4, 1}, "Vertreterwechsel");
    AddDeed("3", {2024, 5, 1}, QVariant());
    AddDeed("4", {2024, 5, 2}, QVariant());
    AddDeed("5", {2024, 6, 1}, "");
    AddDeed("6", {2024, 12, 31}, "Testament über Müßiggang");
    AddDeed("1", {2025, 1, 1}, "Kaufvertrag");
    AddDeed("9", {2023, 12, 31}, "Schenkung");

    const QString target = Folder.Path() + "export/statistik";
    QDir().mkpath(Folder.Path() + "export");
    // Blanks around the name without an extension. The file read back further down is the trimmed
    // name with ".xls" added.
    ChooseOnSave("  " + target + "  ");
    QStringList shown, headers;
    int subjectWidth = 0, charWidth = 0;
    WhenModal([&](TQVZFORM *w) {
        EXPECT_EQ(w, Form_Statistik);
        EXPECT_EQ(w->windowTitle(), "Statistik");
        auto *grid = w->findChild<QTableView *>("DBGrid1");
        shown = GridRows(grid);
        subjectWidth = grid->columnWidth(0);
        charWidth = grid->fontMetrics().averageCharWidth();
        headers << grid->model()->headerData(0, Qt::Horizontal).toString()
                << grid->model()->headerData(1, Qt::Horizontal).toString();
        // The statistics dialog shows no Cancel button.
        EXPECT_FALSE(w->findChild<TAdvSmoothButton *>("ASBCancel")->isVisible());
        // Export first, then OK closes the dialog so that ShowStatistik returns.
        w->findChild<TAdvSmoothButton *>("AdvSmoothButton1")->click();
        w->findChild<TAdvSmoothButton *>("ASButtonOK")->click();
    });
    EXPECT_EQ(ShowStatistik(), 1);
    EXPECT_EQ(Form_Statistik, nullptr);

    // The deeds without a subject are counted like any other; an empty subject is a row of its own.
    const QStringList expected = {"|2", "|1", "Kaufvertrag|2", "Testament über Müßiggang|1",
                                  "Vertreterwechsel|1"};
    // The null subjects come first as "|2", then the empty subject as "|1", then the named
    // subjects in alphabetical order.
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(headers, QStringList({"GEGENSTAND", "ANZAHL"}));
    EXPECT_GE(subjectWidth, 50 * charWidth) << "the subject is shown 50 characters wide";
    EXPECT_TRUE(Dm->ZQueryStatistik.Active()) << "the query keeps the last statistics";
    EXPECT_TRUE(Messages.Entries.empty());

    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_EQ(Requests[0].Kind, TFileDialogRequest::Save);
    EXPECT_EQ(Requests[0].Filter, "Excel|*.xls");
    const TXlsContent x = ReadXls(target + ".xls");
    ASSERT_EQ(x.Error, 0);
    // Six rows: the title row and the five rows shown in the grid.
    EXPECT_EQ(x.Rows, 6u);
    EXPECT_EQ(x.Cell(0, 0).toString(), "GEGENSTAND");
    EXPECT_EQ(x.Cell(0, 1).toString(), "ANZAHL");
    // The null subject becomes an empty cell, while its count is still written as the number 2.
    EXPECT_FALSE(x.Cell(1, 0).isValid());
    EXPECT_EQ(x.Cell(1, 1), QVariant(qint64(2)));
    EXPECT_EQ(x.Cell(2, 1), QVariant(qint64(1)));
    EXPECT_EQ(x.Cell(3, 0).toString(), "Kaufvertrag");
    EXPECT_EQ(x.Cell(3, 1), QVariant(qint64(2)));
    EXPECT_EQ(x.Cell(4, 0).toString(), "Testament über Müßiggang");
    EXPECT_EQ(x.Cell(5, 0).toString(), "Vertreterwechsel");
}

TEST_F(Statistik, EmptyYearExportsOnlyTheTitlesAndReplacesAnOldFile)
{
    AddDeed("1", {2023, 6, 1}, "Kaufvertrag");
    const QString target = Folder.Path() + "leer.xls";
    // An old file of 50000 bytes stands under the name. Reading back a valid workbook of one row
    // shows that it was replaced, not appended to.
    Folder.WriteFile("leer.xls", QByteArray(50000, 'x'));
    ChooseOnSave(target);
    int rows = -1;
    WhenModal([&](TQVZFORM *w) {
        rows = w->findChild<QTableView *>("DBGrid1")->model()->rowCount();
        w->findChild<TAdvSmoothButton *>("AdvSmoothButton1")->click();
        w->findChild<TAdvSmoothButton *>("ASButtonOK")->click();
    });
    EXPECT_EQ(ShowStatistik(), 1);
    // The only deed is from 2023, so the grid of 2024 is empty and only the title row is exported.
    EXPECT_EQ(rows, 0);
    const TXlsContent x = ReadXls(target);
    ASSERT_EQ(x.Error, 0);
    EXPECT_EQ(x.Rows, 1u);
    EXPECT_EQ(x.Cell(0, 1).toString(), "ANZAHL");
}

// A file that cannot be written is named with the reason, in German and in the system's words,
// under "Fehler" (no Excel is involved); the failures hold for root too. Any other failure keeps the old
// message; a cancelled save dialog says nothing. The dialog stays open in every case.
TEST_F(Statistik, FailedExportNamesTheFileAndTheReason)
{
    // Enough subjects for a workbook of some hundred kilobytes: a write that breaks off midway, as
    // on a full disk, is the file size limit of the process.
    Dm->ZConnectionFirebird.Execute(
        "execute block as declare i integer = 1; begin while (i <= 1500) do begin "
        "insert into URKUNDE (URKUNDENNUMMER, AUSSTELLUNGSTAG, GEGENSTAND) values (:i, '2024-06-01', "
        "lpad(:i, 200, 'Kaufvertrag ')); i = i + 1; end end");
    // A plain file named "datei", so a path that treats it as a folder fails with ENOTDIR.
    Folder.WriteFile("datei", "x");
    rlimit limitBefore = {};
    getrlimit(RLIMIT_FSIZE, &limitBefore);
    void (*sigxfszBefore)(int) = nullptr;
    // SIGXFSZ is ignored, so going over the limit fails the write with EFBIG instead of ending the
    // process. The limit of 100000 bytes lies below the size of the workbook of 1500 long
    // subjects.
    const auto limitFileSize = [&] {
        sigxfszBefore = signal(SIGXFSZ, SIG_IGN);
        rlimit small = limitBefore;
        small.rlim_cur = 100000;
        setrlimit(RLIMIT_FSIZE, &small);
    };
    // Restores the limit and the signal handler saved above, so the rest of the process runs as
    // before.
    const auto unlimit = [&] {
        setrlimit(RLIMIT_FSIZE, &limitBefore);
        signal(SIGXFSZ, sigxfszBefore);
    };
    // Given without ".xls", so the message names the file with the extension that the export
    // added.
    const QString missing = Folder.Path() + "fehlt/ordner/x";
    const QString belowFile = Folder.Path() + "datei/statistik.xls";
    const QString full = Folder.Path() + "voll.xls";
    const struct {
        const char *what;
        QString name;
        std::function<void()> before, after;
        QString title, text; // empty title: no message
    } cases[] = {
        {"missing folder",
         missing,
         {},
         {},
         "Fehler",
         "Die Datei konnte nicht geschrieben werden:\r" + missing + ".xls\r\r" +
             SystemErrorText(ENOENT, missing + ".xls", TFileAccess::Write)},
        {"below a file",
         belowFile,
         {},
         {},
         "Fehler",
         "Die Datei konnte nicht geschrieben werden:\r" + belowFile + "\r\r" +
             SystemErrorText(ENOTDIR, belowFile, TFileAccess::Write)},
        {"write breaks off", full, limitFileSize, unlimit, "Fehler",
         "Die Datei konnte nicht geschrieben werden:\r" + full + "\r\r" +
             SystemErrorText(EFBIG, full, TFileAccess::Write)},
        {"statistics not open",
         Folder.Path() + "zu.xls",
         [this] { Dm->ZQueryStatistik.Close(); },
         {},
         "Error",
         "Kein Excel vorhanden."},
        {"cancelled", QString(), {}, {}, QString(), QString()},
    };
    // The limit is set and lifted inside the modal handler, around the export click only, so it
    // covers nothing but the writing of the workbook.
    for (const auto &c : cases) {
        Messages.Entries.clear();
        ChooseOnSave(c.name);
        bool openAfterExport = false;
        WhenModal([&](TQVZFORM *w) {
            if (c.before)
                c.before();
            w->findChild<TAdvSmoothButton *>("AdvSmoothButton1")->click();
            if (c.after)
                c.after();
            openAfterExport = w->isVisible();
            w->findChild<TAdvSmoothButton *>("ASButtonOK")->click();
        });
        EXPECT_EQ(ShowStatistik(), 1) << c.what;
        EXPECT_TRUE(openAfterExport) << c.what;
        // A case with an empty title is the cancelled dialog, which must produce no message at
        // all.
        if (c.title.isEmpty()) {
            EXPECT_TRUE(Messages.Entries.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(Messages.Entries.size(), 1u) << c.what;
        EXPECT_EQ(Messages.Entries[0].Kind, TMessageBoxKind::OkOnly) << c.what;
        EXPECT_EQ(Messages.Entries[0].Title, c.title) << c.what;
        EXPECT_EQ(Messages.Entries[0].Text, c.text) << c.what;
    }
    // The failed exports leave behind no created folder, no half workbook under the name and no
    // hidden ".voll" file beside it.
    EXPECT_FALSE(QFileInfo::exists(Folder.Path() + "fehlt"));
    EXPECT_FALSE(QFileInfo::exists(full)) << "a half workbook never stands under the name";
    EXPECT_TRUE(QDir(Folder.Path()).entryList({".voll*"}, QDir::Hidden | QDir::Files).isEmpty());
}

// The statistics connect the database anew; the main window and an open person window are put
// back where they were.
TEST_F(Statistik, AfterwardsTheDeedShownAndThePersonWindowsPersonAreShownAgain)
{
    // Forty deeds spread over 2024. Deed 17, for example, falls on month 1 + 17 % 12 = 6 and day 1
    // + 17 % 28 = 18, so the main window has to find it among many, not show the first one.
    for (int i = 1; i <= 40; ++i)
        AddDeed(QString::number(i), {2024, 1 + i % 12, 1 + i % 28}, "Kaufvertrag");
    // Takes the next key from GEN_PERSON and inserts a person under it, returning that key.
    const auto person = [this](const QString &name) {
        const int id = int(Dm->ZConnectionFirebird.GeneratorValue("GEN_PERSON"));
        Dm->ZConnectionFirebird.Execute("insert into PERSON (IDM_PERSON, NAME) values (?, ?)", {id, name});
        return id;
    };
    person("Aaron");
    const int anna = person("Beispiel");
    const int karl = person("Schmidt");
    // One PERSON2PERSON row from anna to karl, which the person window counts as her
    // representative.
    Dm->ZConnectionFirebird.Execute(
        "insert into PERSON2PERSON (IDM_PERSON2PERSON, FROMPERSON, TOPERSON) values (?, ?, ?)",
        {int(Dm->ZConnectionFirebird.GeneratorValue("GEN_PERSON2PERSON_ID")), anna, karl});
    // anna becomes the one participant of deed 17.
    Dm->ZConnectionFirebird.Execute(
        "insert into URKUNDEBETEIDIGTE (URKUNDE_ID, PERSON_ID, PERSONTEXT) select IDM_URKUNDE, ?, "
        "'Beispiel' from URKUNDE where URKUNDENNUMMER = '17'",
        {anna});

    TForm_RolleMain main;
    ASSERT_TRUE(main.FormCreate());
    main.SetActiveYear(2024);
    ASSERT_TRUE(Dm->DeedsDataSet()->Locate("URKUNDENNUMMER", "17"));
    ASSERT_EQ(ShowPersonForm(anna), 0);
    ASSERT_EQ(Form_Person->DBEdit1->text(), "Beispiel");
    ASSERT_EQ(main.DBEdit3->text(), "17");

    // Counts the connects written to the test folder's log, so one more entry means exactly one
    // new connection.
    const auto connects = [this] {
        return Folder.LogTexts().filter("open ZConnectionFirebird.Connect").size();
    };
    const int connectsBefore = connects();
    QString shownDuring;
    WhenModal([&](TQVZFORM *w) {
        // Read while the statistics dialog is open, to show that the main window keeps the deed
        // behind the dialog as well.
        shownDuring = main.DBEdit3->text();
        w->findChild<TAdvSmoothButton *>("ASButtonOK")->click();
    });
    main.Statistik1Click();
    EXPECT_EQ(connects(), connectsBefore + 1) << "the statistics connect anew";
    EXPECT_EQ(shownDuring, "17") << "behind the statistics too";
    EXPECT_EQ(main.DBEdit3->text(), "17");
    EXPECT_EQ(Dm->ZTableUrkundeBeteiligte.RecordCount(), 1) << "the participants of deed 17";
    EXPECT_EQ(Form_Person->DBEdit1->text(), "Beispiel");
    EXPECT_EQ(Dm->ZTablePerson.FieldByName("IDM_PERSON")->AsInteger(), anna);
    EXPECT_EQ(Form_Person->UrkundenModel->rowCount(), 1) << "the deeds of the person";
    EXPECT_EQ(Form_Person->VertretenDurchModel->rowCount(), 1) << "the representative";
    EXPECT_TRUE(Messages.Entries.empty());

    // A deed removed meanwhile cannot be shown again: the window shows a deed of the year.
    Dm->ZConnectionFirebird.Execute("delete from URKUNDEBETEIDIGTE");
    Dm->ZConnectionFirebird.Execute("delete from URKUNDE where URKUNDENNUMMER = '17'");
    WhenModal([](TQVZFORM *w) { w->findChild<TAdvSmoothButton *>("ASButtonOK")->click(); });
    main.Statistik1Click();
    EXPECT_FALSE(main.DBEdit3->text().isEmpty());
    EXPECT_NE(main.DBEdit3->text(), "17");
    // The person window opened by this test is deleted here.
    delete Form_Person;
}

TEST_F(Statistik, AFailedReconnectionIsToldOnceAndTheDialogStillOpens)
{
    // A connection string that cannot be reached: the reconnection says so (answered with
    // Abbruch), and that is the one message: no second one about the query that had no connection.
    ProgramConfig.ConnectionString = "nirgendwo.invalid=/srv/NOTAR.FDB";
    // Answers the connection message with 2, which the comment above calls Abbruch.
    Messages.DefaultAnswer = 2;
    int rows = -1;
    WhenModal([&](TQVZFORM *w) {
        // Without a connection the grid is empty, yet the dialog is still shown.
        rows = w->findChild<QTableView *>("DBGrid1")->model()->rowCount();
        w->findChild<TAdvSmoothButton *>("ASButtonOK")->click();
    });
    EXPECT_EQ(ShowStatistik(), 1);
    EXPECT_EQ(rows, 0);
    ASSERT_EQ(Messages.Entries.size(), 1u);
    EXPECT_TRUE(Messages.Entries[0].Text.startsWith("Verbindung zum DB-Server ist nicht möglich."));
    EXPECT_EQ(Messages.Entries[0].Title, "Fehler");
}
// Through the platform's own save dialog: the name is trimmed before the dialog adds ".xls".
TEST_F(Statistik, ExportNameTypedWithBlanksIsTrimmedBeforeTheExtension)
{
    AddDeed("1", {2024, 1, 1}, "Kaufvertrag");
    const QString folder = Folder.Path() + "export";
    QDir().mkpath(folder);
    bool dialogSeen = false;
    // Answers the save dialog as a user would: types the name and presses Enter.
    std::function<void()> answer = [&] {
        // Once the statistics are closed, no dialog is coming and the polling stops.
        if (!Form_Statistik)
            return; // the statistics are closed: no dialog is coming
        // The save dialog is not open yet while the export is still preparing, so the check is
        // repeated every 20 ms until it is.
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(20, answer);
            return;
        }
        dialogSeen = true;
        dialog->setDirectory(folder);
        auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
        name->setFocus();
        QTest::keyClicks(name, "  stat  ");
        QTest::keyClick(name, Qt::Key_Return);
        if (dialog->isVisible())
            dialog->reject(); // a dialog left open is a failure below, not a hang
    };
    WhenModal([&](TQVZFORM *w) {
        // Scheduled before the click, so the answer runs in the event loop of the save dialog that
        // the click opens.
        QTimer::singleShot(0, answer);
        w->findChild<TAdvSmoothButton *>("AdvSmoothButton1")->click();
        w->findChild<TAdvSmoothButton *>("ASButtonOK")->click();
    });
    EXPECT_EQ(ShowStatistik(), 1);
    EXPECT_TRUE(dialogSeen);
    // The folder holds only "stat.xls": the blanks were trimmed before ".xls" was added, and no
    // other file was left behind.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList({"stat.xls"}));
    EXPECT_EQ(ReadXls(folder + "/stat.xls").Error, 0);
    EXPECT_TRUE(Messages.Entries.empty());
}
} // namespace
