// Closing the main window while the person window is open: the person being edited is saved as a
// move would save it, the person window goes with the main window, and the program is told to end.
#include "register/F_PersonData.h"
#include "register/F_RolleMain.h"
#include "register/u_notarrules.h"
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
    std::unique_ptr<TForm_RolleMain> Main;
};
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
    Main = std::make_unique<TForm_RolleMain>();
    ASSERT_TRUE(Main->FormCreate());
    Main->show();
    Main->Neu1Click();
    TDataSet &deeds = *Dm->DeedsDataSet();
    ASSERT_EQ(deeds.State(), TDataSetState::Edit);
    QLineEdit *subject = Main->DBComboBox1->lineEdit();
    subject->selectAll();
    QTest::keyClicks(subject, QStringLiteral("Kaufvertrag "));
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("Ж"));
    QApplication::sendEvent(subject, &letter);

    Messages.DefaultAnswer = 2;
    Messages.Entries.clear();
    EXPECT_FALSE(Main->close());
    EXPECT_TRUE(Main->isVisible());
    ASSERT_FALSE(Messages.Entries.empty());
    EXPECT_EQ(Messages.Entries.back().Text, kUnsavedEditsOnCloseQuestion);
    EXPECT_EQ(deeds.State(), TDataSetState::Edit);
    EXPECT_EQ(subject->text(), QStringLiteral("Kaufvertrag Ж"));

    subject->selectAll();
    QTest::keyClicks(subject, QStringLiteral("Kaufvertrag"));
    Messages.Entries.clear();
    EXPECT_TRUE(Main->close());
    EXPECT_TRUE(Messages.Entries.empty());
    EXPECT_EQ(CountRows(QStringLiteral("from URKUNDE where GEGENSTAND = ?"), {QStringLiteral("Kaufvertrag")}),
              1);
}
