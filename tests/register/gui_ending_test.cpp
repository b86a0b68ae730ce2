// Closing the main window while the person window is open: the person being edited is saved as a
// move would save it, the person window goes with the main window, and the program is told to end.
#include "register/F_PersonData.h"
#include "register/F_RolleMain.h"
#include "support/person_fixture.h"

#include <QApplication>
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
