// Grids and edit controls on a dataset: the grid model follows the cursor, the binder writes
// typed text into the record before posts, moves and refreshes.
#include "platform/db_binder.h"
#include "platform/db_gridmodel.h"
#include "support/fake_driver.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <gmock/gmock.h>

namespace
{
QDateTime Day(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

class ControlsTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        Db.AddTable("PERSON", {"*IDM_PERSON:integer", "NAME:varchar", "CITY:varchar", "BIRTH:timestamp",
                               "REMARKS:memo"});
        Db.AddRow("PERSON", {1, "Muster", "Köln", Day(1970, 5, 17), "erste\rzweite"});
        Db.AddRow("PERSON", {2, "Kaiser", "Bonn", QVariant(), QVariant()});
        Db.AddRow("PERSON", {3, "Weber", "Aachen", QVariant(), QVariant()});
        Db.Install();
        Conn.Protocol = "fake";
        Conn.Connect();
        Persons.SetConnection(&Conn);
        Persons.TableName = "PERSON";
        Persons.SortedFields = "IDM_PERSON";
        Persons.FieldOptions["IDM_PERSON"].Visible = false;
        Persons.FieldOptions["CITY"].DisplayLabel = "Ort";
        Source.SetDataSet(&Persons);
        Source.AutoEdit = false;
    }
    void TearDown() override { TFakeDatabase::Uninstall(); }

    TFakeDatabase Db;
    TConnection Conn;
    TTable Persons;
    TDataSource Source;
};

TEST_F(ControlsTest, GridShowsVisibleFieldsAndFollowsTheCursor)
{
    TDBGridModel model;
    model.SetDataSource(&Source);
    EXPECT_EQ(model.rowCount(), 0);
    Persons.Open();
    ASSERT_EQ(model.columnCount(), 4);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "NAME");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Ort");
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), "17.05.1970");
    EXPECT_EQ(model.data(model.index(0, 3)).toString(), "erste zweite");

    QSignalSpy moved(&model, &TDBGridModel::CurrentRowChanged);
    Persons.Next();
    EXPECT_EQ(model.CurrentRow(), 1);
    ASSERT_EQ(moved.count(), 1);
    model.SetCurrentRow(2);
    EXPECT_EQ(Persons.FieldByName("NAME")->AsString(), "Weber");

    // Without AutoEdit the grid does not start editing; with it, typing edits the record.
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.setData(model.index(0, 0), "X"));
    Source.AutoEdit = true;
    EXPECT_TRUE(model.setData(model.index(0, 0), "Mustermann"));
    EXPECT_EQ(Persons.State(), TDataSetState::Edit);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "Mustermann");
    Persons.Post();
    EXPECT_EQ(Db.Table("PERSON").Rows[0][1].toString(), "Mustermann");

    // Title clicks sort, a second click on the same title sorts descending.
    model.TitleClicked(0);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "Kaiser");
    model.TitleClicked(0);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "Weber");
    int hooked = -1;
    model.OnTitleClick = [&](int column, TField *) { hooked = column; };
    model.TitleClicked(1);
    EXPECT_EQ(hooked, 1);

    Persons.Close();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.columnCount(), 0);
}

TEST_F(ControlsTest, TypedTextReachesTheRecordBeforePostMoveAndRefresh)
{
    QLineEdit name;
    QComboBox city;
    city.setEditable(true);
    QPlainTextEdit remarks;
    TDBBinder binder;
    binder.Bind(&name, "NAME");
    binder.Bind(&city, "CITY");
    binder.Bind(&remarks, "REMARKS");
    binder.SetDataSource(&Source);
    Persons.Open();
    EXPECT_EQ(name.text(), "Muster");
    EXPECT_EQ(city.currentText(), "Köln");
    EXPECT_EQ(remarks.toPlainText(), "erste\nzweite");
    Persons.Next();
    EXPECT_EQ(name.text(), "Kaiser");

    // Post
    Persons.Edit();
    name.selectAll();
    QTest::keyClicks(&name, "Kaiserin");
    Persons.Post();
    EXPECT_EQ(Db.Table("PERSON").Rows[1][1].toString(), "Kaiserin");

    // Move
    Persons.Edit();
    city.lineEdit()->selectAll();
    QTest::keyClicks(city.lineEdit(), "Berlin");
    Persons.Next();
    EXPECT_EQ(Db.Table("PERSON").Rows[1][2].toString(), "Berlin");
    EXPECT_EQ(name.text(), "Weber");

    // Refresh
    Persons.Edit();
    remarks.setPlainText("neu");
    Persons.Refresh();
    EXPECT_EQ(Db.Table("PERSON").Rows[2][4].toString(), "neu");
    EXPECT_EQ(Persons.State(), TDataSetState::Browse);
}

TEST_F(ControlsTest, TypingInBrowseStateFollowsAutoEditAndReadOnly)
{
    QLineEdit name;
    TDBBinder binder;
    binder.Bind(&name, "NAME");
    binder.SetDataSource(&Source);
    Persons.Open();

    QTest::keyClicks(&name, "x");
    EXPECT_EQ(Persons.State(), TDataSetState::Browse);
    EXPECT_EQ(name.text(), "Muster") << "without AutoEdit the text goes back";

    Source.AutoEdit = true;
    name.end(false);
    QTest::keyClicks(&name, "x");
    EXPECT_EQ(Persons.State(), TDataSetState::Edit);
    Persons.Post();
    EXPECT_EQ(Db.Table("PERSON").Rows[0][1].toString(), "Musterx");

    binder.SetReadOnly(true);
    EXPECT_TRUE(name.isReadOnly());
    EXPECT_TRUE(binder.ReadOnly(&name));
    binder.SetReadOnly(&name, false);
    EXPECT_FALSE(name.isReadOnly());

    Persons.Close();
    EXPECT_EQ(name.text(), "");
}

TEST_F(ControlsTest, DateEditHoldsAnEmptyDate)
{
    TDateEditNull birth;
    TDBBinder binder;
    binder.Bind(&birth, "BIRTH");
    binder.SetDataSource(&Source);
    Persons.Open();
    EXPECT_FALSE(birth.IsNull());
    EXPECT_EQ(birth.Value(), QDate(1970, 5, 17));
    Persons.Next();
    EXPECT_TRUE(birth.IsNull());
    EXPECT_FALSE(birth.Value().isValid());

    Persons.Edit();
    birth.SetValue(QDate(1980, 1, 2));
    Persons.Post();
    EXPECT_EQ(Db.Table("PERSON").Rows[1][3].toDateTime(), Day(1980, 1, 2));

    Persons.Edit();
    birth.setFocus();
    birth.selectAll();
    QTest::keyClick(&birth, Qt::Key_Delete);
    EXPECT_TRUE(birth.IsNull());
    Persons.Post();
    EXPECT_TRUE(Db.Table("PERSON").Rows[1][3].isNull());
}
} // namespace
