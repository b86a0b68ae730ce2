// Closing the main window while the person window is open: the person being edited is saved as a
// move would save it, the person window goes with the main window, and the program is told to end.
// A value that cannot be saved is named, with its window, field, text and reason, in the close
// question and, at an end that asks nobody, in the log.
#include "base/F_Messagesbox.h"
#include "platform/clock.h"
#include "platform/db_binder.h"
#include "register/F_PersonData.h"
#include "register/F_RolleMain.h"
#include "register/u_unsavedvalues.h"
#include "support/person_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace
{
class MainWindowClosing : public TPersonDbTest
{
  protected:
    void TearDown() override
    {
        delete Form_Person;
        Main.reset();
        TPersonDbTest::TearDown();
    }
    // Closes the main window and answers its question with Abbruch: the question's text (empty
    // when none was asked), with the window still open. The question is the one message of the
    // close: a refusal it names is not told before it.
    QString AskedOnClose()
    {
        Messages.DefaultAnswer = 2;
        Messages.Entries.clear();
        EXPECT_FALSE(Main->close());
        EXPECT_TRUE(Main->isVisible());
        EXPECT_EQ(Messages.Entries.size(), 1u);
        for (const auto &entry : Messages.Entries)
            if (entry.Title == QStringLiteral("Hinweis"))
                return entry.Text;
        return QString();
    }

    // The end of a termination signal, which asks nobody: the log lines it writes for what it
    // could not save.
    QStringList LoggedAtAnEndWithoutQuestions()
    {
        NewLog();
        const size_t asked = Messages.Entries.size();
        SetMessageBoxesEnded(true);
        Main->EndWithoutQuestions();
        SetMessageBoxesEnded(false);
        EXPECT_EQ(Messages.Entries.size(), asked) << "a message box was answered by somebody";
        QStringList unsaved;
        for (const QString &line : NewLog())
            if (line.startsWith(QStringLiteral("Nicht gespeichert: ")))
                unsaved << line;
        return unsaved;
    }

    void StartMainWindow()
    {
        Main = std::make_unique<TForm_RolleMain>();
        ASSERT_TRUE(Main->FormCreate());
        Main->show();
    }

    static void Overtype(QLineEdit *edit, const QString &text)
    {
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    std::unique_ptr<TForm_RolleMain> Main;
};

const QString kQuestionStart = QStringLiteral("Nicht alle Eingaben konnten gespeichert werden:\r");
const QString kQuestionEnd = QStringLiteral(
    "\rOK beendet das Programm trotzdem; die nicht gespeicherten Eingaben gehen dabei verloren.\r"
    "Abbruch lässt das Programm offen, damit Sie die Eingaben korrigieren können.");
} // namespace

TEST_F(MainWindowClosing, SavesThePersonWindowsEditHidesItAndEndsTheProgram)
{
    const int anna = AddPerson({{"NAME", "Beispiel"}, {"CITY", "Musterstadt"}});
    Main = std::make_unique<TForm_RolleMain>();
    ASSERT_TRUE(Main->FormCreate());
    Main->show();
    ASSERT_EQ(ShowPersonForm(anna), 0);
    ASSERT_TRUE(Form_Person->isVisible());
    Form_Person->NavigatorEditClick();
    Form_Person->DBEdit3->selectAll();
    QTest::keyClicks(Form_Person->DBEdit3, QStringLiteral("Bonn"));

    // The close runs inside the event loop, as the close box's would; the loop must end by it.
    QTimer::singleShot(0, Main.get(), [this] { Main->close(); });
    QTimer stuck;
    QObject::connect(&stuck, &QTimer::timeout, qApp, [] { QCoreApplication::exit(99); });
    stuck.start(10000);
    EXPECT_EQ(QApplication::exec(), 0) << "closing the main window did not end the event loop";

    EXPECT_EQ(PersonColumn(anna, QStringLiteral("CITY")), QStringLiteral("Bonn"));
    EXPECT_FALSE(Form_Person->isVisible());
    EXPECT_FALSE(Main->isVisible());
}

// At the program's end the windows go before the data module; one left over by mistake must
// still not be called while the module closes its datasets, as that may be after its widgets.
TEST_F(MainWindowClosing, AWindowLeftOverIsNotCalledWhileTheDataModuleGoes)
{
    struct TRecordingLink : TDataLink {
        int Calls = 0;
        void ActiveChanged() override { ++Calls; }
        void StateChanged() override { ++Calls; }
        void DataSetChanged() override { ++Calls; }
        void DataSetScrolled() override { ++Calls; }
        void RecordChanged(TField *) override { ++Calls; }
    };
    AddPerson({{"NAME", "Beispiel"}});
    ASSERT_EQ(ShowPersonForm(-1), 0);
    TRecordingLink deeds, persons;
    deeds.SetDataSource(&Dm->JvDataSourceUrkunde);
    persons.SetDataSource(&Dm->DataSourcePerson);
    ASSERT_TRUE(Dm->ZTablePerson.Active());

    Dm.reset();
    EXPECT_EQ(deeds.Calls, 0);
    EXPECT_EQ(persons.Calls, 0);
    EXPECT_EQ(deeds.DataSource(), nullptr);
    EXPECT_EQ(persons.DataSource(), nullptr);
}

// A deed whose save is refused at the close (here a letter the register cannot hold) is not thrown
// away without the user's word: Abbruch keeps the window open with what was typed, and once the
// text is corrected the close saves it and ends without a question.
TEST_F(MainWindowClosing, ARefusedSaveAsksBeforeTheTypedValuesAreDropped)
{
    StartMainWindow();
    Main->Neu1Click();
    TDataSet &deeds = *Dm->DeedsDataSet();
    ASSERT_EQ(deeds.State(), TDataSetState::Edit);
    QLineEdit *subject = Main->DBComboBox1->lineEdit();
    Overtype(subject, QStringLiteral("Kaufvertrag "));
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("Ж"));
    QApplication::sendEvent(subject, &letter);

    const QString refusal = deeds.TextProblem(QStringLiteral("GEGENSTAND"), QStringLiteral("Kaufvertrag Ж"));
    ASSERT_FALSE(refusal.isEmpty());
    EXPECT_EQ(AskedOnClose(), kQuestionStart +
                                  QStringLiteral("Fenster „Urkundenrolle“, Urkunde 1, Feld „Gegenstand der "
                                                 "Beurkundung“: „Kaufvertrag Ж“ – ") +
                                  QString(refusal).replace(QLatin1Char('\r'), QLatin1Char(' ')) +
                                  kQuestionEnd);
    EXPECT_EQ(deeds.State(), TDataSetState::Edit);
    EXPECT_EQ(subject->text(), QStringLiteral("Kaufvertrag Ж"));

    Overtype(subject, QStringLiteral("Kaufvertrag"));
    Messages.Entries.clear();
    EXPECT_TRUE(Main->close());
    EXPECT_TRUE(Messages.Entries.empty());
    EXPECT_EQ(CountRows(QStringLiteral("from URKUNDE where GEGENSTAND = ?"), {QStringLiteral("Kaufvertrag")}),
              1);
}

// The person window's birth date that does not exist: the close question says where it was typed,
// what, and why it was refused, and an end without questions writes the same into the log.
TEST_F(MainWindowClosing, ARefusedBirthDateIsNamedInTheQuestionAndInTheLog)
{
    const int anna = AddPerson({{"NAME", "Beispiel"}, {"FIRSTNAME", "Anna"}});
    StartMainWindow();
    ASSERT_EQ(ShowPersonForm(anna), 0);
    Form_Person->NavigatorEditClick();
    Overtype(Form_Person->JvDBDateEdit1, QStringLiteral("31.02.2026"));

    const QString line = QStringLiteral(
        "Fenster „Person“, Person „Beispiel, Anna“, Feld „geboren/gegründet“: „31.02.2026“ – "
        "„31.02.2026“ im Feld „geboren/gegründet“ ist kein gültiges Datum. Bitte geben Sie das "
        "Datum als TT.MM.JJJJ ein, zum Beispiel 01.02.1960.");
    EXPECT_EQ(AskedOnClose(), kQuestionStart + line + kQuestionEnd);
    EXPECT_EQ(Form_Person->JvDBDateEdit1->text(), QStringLiteral("31.02.2026"));
    EXPECT_EQ(LoggedAtAnEndWithoutQuestions(), QStringList{QStringLiteral("Nicht gespeichert: ") + line});
    EXPECT_FALSE(Main->isVisible());
    EXPECT_FALSE(Form_Person->isVisible());
}

// A deed refused for one of its values loses the others with it: each is named, the refused one with
// its own reason, the others with the reason the deed was refused for. A refusal that a check told
// the user in a message (the year check) gives that message as the reason.
TEST_F(MainWindowClosing, EveryValueOfARefusedDeedIsNamedWithItsReason)
{
    StartMainWindow();
    const QString year = QString::number(Today().year());
    const QString wrongDate =
        QStringLiteral("„31.02.%1“ im Feld „Datum“ ist kein gültiges Datum. Bitte geben Sie das Datum als "
                       "TT.MM.JJJJ ein, zum Beispiel 01.02.1960.")
            .arg(year);
    Main->Neu1Click();
    Overtype(Main->DBComboBox2->lineEdit(), QStringLiteral("Kielstadt"));
    Overtype(Main->JvDBDateEdit1, QStringLiteral("31.02.") + year);
    const QList<TUnsavedValue> expected{{QStringLiteral("Urkundenrolle"), QStringLiteral("Urkunde 1"),
                                         QStringLiteral("Datum"), QStringLiteral("31.02.") + year, wrongDate},
                                        {QStringLiteral("Urkundenrolle"), QStringLiteral("Urkunde 1"),
                                         QStringLiteral("Ort der Beurkundung"), QStringLiteral("Kielstadt"),
                                         wrongDate}};
    EXPECT_EQ(AskedOnClose(), UnsavedEditsOnCloseQuestion(expected));
    QStringList logged;
    for (const TUnsavedValue &value : expected)
        logged << QStringLiteral("Nicht gespeichert: ") + UnsavedValueLine(value);
    EXPECT_EQ(logged.first(), QStringLiteral("Nicht gespeichert: Fenster „Urkundenrolle“, Urkunde 1, Feld "
                                             "„Datum“: „31.02.%1“ – ")
                                      .arg(year) +
                                  wrongDate);

    // Corrected to a day of another year: the year check refuses the deed and says why.
    Overtype(Main->JvDBDateEdit1, QStringLiteral("01.01.2001"));
    const QString yearCheck = QStringLiteral(
        "Aktives Jahr und Ausstellungstag stimmen nicht überein.\rBitte Ausstellungsdatum korrigieren.");
    const QList<TUnsavedValue> refusedByTheCheck{
        {QStringLiteral("Urkundenrolle"), QStringLiteral("Urkunde 1"), QStringLiteral("Datum"),
         QStringLiteral("01.01.2001"), yearCheck},
        {QStringLiteral("Urkundenrolle"), QStringLiteral("Urkunde 1"), QStringLiteral("Ort der Beurkundung"),
         QStringLiteral("Kielstadt"), yearCheck}};
    EXPECT_EQ(AskedOnClose(), UnsavedEditsOnCloseQuestion(refusedByTheCheck));

    // OK gives them up; the log keeps them.
    NewLog();
    Messages.DefaultAnswer = 1;
    EXPECT_TRUE(Main->close());
    logged.clear();
    for (const TUnsavedValue &value : refusedByTheCheck)
        logged << QStringLiteral("Nicht gespeichert: ") + UnsavedValueLine(value);
    EXPECT_EQ(NewLog().filter(QStringLiteral("Nicht gespeichert: ")), logged);
    EXPECT_EQ(
        CountRows(QStringLiteral("from URKUNDE where ORTAMTSGESCHAEFT = ?"), {QStringLiteral("Kielstadt")}),
        0);
}
