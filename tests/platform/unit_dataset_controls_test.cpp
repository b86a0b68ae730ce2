// Grids and edit controls on a dataset: the grid model follows the cursor, the binder writes
// typed text into the record before posts, moves and refreshes.
#include "platform/clock.h"
#include "platform/db_binder.h"
#include "platform/db_gridmodel.h"
#include "support/fake_driver.h"

#include <QCalendarWidget>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <gmock/gmock.h>

namespace
{
// Timestamp columns hold midnight of the given day, so expected values are built the same way.
QDateTime Day(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

// A fake PERSON table is reached through the "fake" protocol and opened as a table sorted by
// IDM_PERSON. The key is hidden and CITY is labelled Ort. As the DAYS test shows, a leading * in a
// column spec marks a column that must not be empty.
class ControlsTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        Db.AddTable("PERSON", {"*IDM_PERSON:integer", "NAME:varchar", "CITY:varchar", "BIRTH:timestamp",
                               "REMARKS:memo"});
        // Only the first row has a birth date and remarks; the remark holds a CR so display and
        // editing of line breaks can be checked.
        Db.AddRow("PERSON", {1, "Muster", "Köln", Day(1970, 5, 17), "erste\rzweite"});
        Db.AddRow("PERSON", {2, "Kaiser", "Bonn", QVariant(), QVariant()});
        Db.AddRow("PERSON", {3, "Weber", "Aachen", QVariant(), QVariant()});
        // Install makes the fake reachable by the "fake" protocol; TearDown removes it again for
        // the next test.
        Db.Install();
        Conn.Protocol = "fake";
        Conn.Connect();
        Persons.SetConnection(&Conn);
        Persons.TableName = "PERSON";
        Persons.SortedFields = "IDM_PERSON";
        Persons.FieldOptions["IDM_PERSON"].Visible = false;
        Persons.FieldOptions["CITY"].DisplayLabel = "Ort";
        Source.SetDataSet(&Persons);
        // With AutoEdit off, typing or setData in browse state does not start editing.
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
    // IDM_PERSON is hidden, so the four columns are NAME, CITY (shown as Ort), BIRTH and REMARKS.
    ASSERT_EQ(model.columnCount(), 4);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "NAME");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Ort");
    // A timestamp shows as dd.MM.yyyy, and the memo's CR shows as a blank so the cell stays on one
    // line.
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), "17.05.1970");
    EXPECT_EQ(model.data(model.index(0, 3)).toString(), "erste zweite");

    QSignalSpy moved(&model, &TDBGridModel::CurrentRowChanged);
    // Moving the dataset updates the model's current row with exactly one signal. SetCurrentRow
    // moves the dataset the other way, so row 2 puts the cursor on Weber.
    Persons.Next();
    EXPECT_EQ(model.CurrentRow(), 1);
    ASSERT_EQ(moved.count(), 1);
    model.SetCurrentRow(2);
    EXPECT_EQ(Persons.FieldByName("NAME")->AsString(), "Weber");

    // Without AutoEdit the grid does not start editing; with it, typing edits the record.
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    // setData is refused while AutoEdit is off.
    EXPECT_FALSE(model.setData(model.index(0, 0), "X"));
    Source.AutoEdit = true;
    // Characters without width that came along with a pasted text stay out of the record.
    EXPECT_TRUE(model.setData(model.index(0, 0), QStringLiteral("\uFEFFMuster\u200Bmann")));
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
    // A title click hook receives the clicked column index.
    model.OnTitleClick = [&](int column, TField *) { hooked = column; };
    model.TitleClicked(1);
    EXPECT_EQ(hooked, 1);

    // Closing the dataset empties the model of rows and columns.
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
    // The CR stored in the memo becomes a line break in the plain text editor.
    EXPECT_EQ(remarks.toPlainText(), "erste\nzweite");
    Persons.Next();
    EXPECT_EQ(name.text(), "Kaiser");

    // Post
    Persons.Edit();
    name.selectAll();
    QTest::keyClicks(&name, "Kaiserin");
    // Post first takes the text typed into the line edit into the record.
    Persons.Post();
    EXPECT_EQ(Db.Table("PERSON").Rows[1][1].toString(), "Kaiserin");

    // Move
    Persons.Edit();
    city.lineEdit()->selectAll();
    QTest::keyClicks(city.lineEdit(), "Berlin");
    // Moving with a pending edit posts the combo box text before the cursor moves, and the
    // controls then show the next record.
    Persons.Next();
    EXPECT_EQ(Db.Table("PERSON").Rows[1][2].toString(), "Berlin");
    EXPECT_EQ(name.text(), "Weber");

    // Refresh
    Persons.Edit();
    remarks.setPlainText("neu");
    // Refresh also writes the pending memo text and leaves the dataset in Browse.
    Persons.Refresh();
    EXPECT_EQ(Db.Table("PERSON").Rows[2][4].toString(), "neu");
    EXPECT_EQ(Persons.State(), TDataSetState::Browse);

    // Text pasted from a web page brings characters without width and text along; they do not
    // reach the record, everything else does.
    Persons.Edit();
    // Pasting through the clipboard takes the same path as a user's paste.
    const auto paste = [](QLineEdit *edit, const QString &text) {
        QGuiApplication::clipboard()->setText(text);
        edit->selectAll();
        edit->paste();
    };
    paste(&name, QStringLiteral("\uFEFFMei\u200Ber\u00AD"));
    paste(city.lineEdit(), QStringLiteral("K\u2060öln\u200C"));
    remarks.setPlainText(QStringLiteral("ers\u200Dte\nzweite\uFEFF"));
    Persons.Post();
    // The soft hyphen is a Windows-1252 letter and is kept; the zero-width characters around it
    // are dropped.
    EXPECT_EQ(Db.Table("PERSON").Rows[2][1].toString(), QStringLiteral("Meier\u00AD"));
    EXPECT_EQ(Db.Table("PERSON").Rows[2][2].toString(), QStringLiteral("Köln"));
    // The memo's line break is stored as a newline, with the trailing zero-width no-break space
    // removed.
    EXPECT_EQ(Db.Table("PERSON").Rows[2][4].toString(), QStringLiteral("erste\nzweite"));
}

TEST_F(ControlsTest, TypingInBrowseStateFollowsAutoEditAndReadOnly)
{
    QLineEdit name;
    TDBBinder binder;
    binder.Bind(&name, "NAME");
    binder.SetDataSource(&Source);
    Persons.Open();

    // Without AutoEdit the typed character is undone and the dataset stays in Browse.
    QTest::keyClicks(&name, "x");
    EXPECT_EQ(Persons.State(), TDataSetState::Browse);
    EXPECT_EQ(name.text(), "Muster") << "without AutoEdit the text goes back";

    Source.AutoEdit = true;
    // Moving the cursor to the end makes the typed x append, giving Musterx.
    name.end(false);
    QTest::keyClicks(&name, "x");
    EXPECT_EQ(Persons.State(), TDataSetState::Edit);
    Persons.Post();
    EXPECT_EQ(Db.Table("PERSON").Rows[0][1].toString(), "Musterx");

    // SetReadOnly(true) sets all bound controls read-only; the per-control overload can then lift
    // it for one.
    binder.SetReadOnly(true);
    EXPECT_TRUE(name.isReadOnly());
    EXPECT_TRUE(binder.ReadOnly(&name));
    binder.SetReadOnly(&name, false);
    EXPECT_FALSE(name.isReadOnly());

    // Closing the dataset empties the bound control.
    Persons.Close();
    EXPECT_EQ(name.text(), "");
}

TEST(DateInput, ReadsDatesAsPeopleTypeThem)
{
    struct Case {
        const char *Typed;
        int CurrentYear;
        QDate Expected; // invalid: not a date
    };
    // Eight digits are read as ddMMyyyy and six as ddMMyy; seven digits or a three-digit year are
    // refused. Two-digit years fall in the hundred years ending ten years after the current one.
    // For 2026 that is 1937 to 2036, so 36 gives 2036 and 37 gives 1937. For 2095 it is 2006 to
    // 2105, so 05 gives 2105.
    const Case cases[] = {
        {"01.02.1960", 2026, QDate(1960, 2, 1)},
        {"1.2.1960", 2026, QDate(1960, 2, 1)},
        {"1.2.60", 2026, QDate(1960, 2, 1)},
        {"01021960", 2026, QDate(1960, 2, 1)},
        {"010260", 2026, QDate(1960, 2, 1)},
        {" 03.12.2026 ", 2026, QDate(2026, 12, 3)},
        {"3.12.26", 2026, QDate(2026, 12, 3)},
        // Two-digit years: the hundred years ending ten years after the current one.
        {"1.1.36", 2026, QDate(2036, 1, 1)},
        {"1.1.37", 2026, QDate(1937, 1, 1)},
        {"1.1.00", 2026, QDate(2000, 1, 1)},
        {"1.1.05", 2095, QDate(2105, 1, 1)},
        {"1.1.06", 2095, QDate(2006, 1, 1)},
        {"29.02.2024", 2026, QDate(2024, 2, 29)},
        // No such day, or no date at all.
        {"31.02.2026", 2026, QDate()},
        {"29.02.2023", 2026, QDate()},
        {"1.13.2026", 2026, QDate()},
        {"0.1.2026", 2026, QDate()},
        {"32012026", 2026, QDate()},
        {"1021960", 2026, QDate()},
        {"01.02.196", 2026, QDate()},
        {"01.02.", 2026, QDate()},
        {"1.2.3.4", 2026, QDate()},
        {"a1.02.1960", 2026, QDate()},
        {"", 2026, QDate()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ParseDateInput(QString::fromUtf8(c.Typed), c.CurrentYear), c.Expected) << c.Typed;
}

TEST_F(ControlsTest, DateTypedOvertypedClearedAndRefused)
{
    // The fixed clock makes 3.12.26 fall in 2026.
    TClockOverride clock(QDateTime(QDate(2026, 3, 4), QTime(10, 0)));
    TDateEditNull birth;
    // The accessible name is the field name that appears in the error message.
    birth.setAccessibleName("geboren/gegründet");
    TDBBinder binder;
    binder.Bind(&birth, "BIRTH");
    binder.SetDataSource(&Source);
    Persons.Open();
    EXPECT_EQ(birth.text(), "17.05.1970");
    EXPECT_EQ(birth.Value(), QDate(1970, 5, 17));
    Persons.Next();
    EXPECT_TRUE(birth.IsNull());
    EXPECT_FALSE(birth.Value().isValid());

    const struct {
        const char *Typed;
        QDate Stored;
    } typed[] = {
        {"01.02.1960", QDate(1960, 2, 1)}, {"01021960", QDate(1960, 2, 1)}, {"3.12.26", QDate(2026, 12, 3)}};
    for (const auto &t : typed) {
        Persons.Edit();
        birth.setFocus();
        birth.selectAll();
        QTest::keyClicks(&birth, t.Typed);
        EXPECT_EQ(birth.text(), t.Typed);
        Persons.Post();
        // The date is stored at midnight and, after the post, shown again in the dd.MM.yyyy form
        // whatever was typed.
        EXPECT_EQ(Db.Table("PERSON").Rows[1][3].toDateTime(), QDateTime(t.Stored, QTime(0, 0))) << t.Typed;
        EXPECT_EQ(birth.text(), t.Stored.toString("dd.MM.yyyy"));
    }

    // Clearing stores no date.
    Persons.Edit();
    birth.selectAll();
    // Deleting the whole text makes the control null, and the post stores a null date.
    QTest::keyClick(&birth, Qt::Key_Delete);
    EXPECT_TRUE(birth.IsNull());
    Persons.Post();
    EXPECT_TRUE(Db.Table("PERSON").Rows[1][3].isNull());

    // A day that does not exist is refused, also on the second try and after leaving the control,
    // and stays on screen with the record in edit until it is corrected.
    Persons.Edit();
    QTest::keyClicks(&birth, "31.02.2026");
    // editingFinished stands for leaving the control; the impossible date must stay on screen and
    // not be replaced.
    emit birth.editingFinished();
    // The refusal is checked twice to show it repeats and that the record stays in Edit with the
    // text unchanged.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            Persons.Post();
            ADD_FAILURE() << "an impossible date was posted";
        } catch (const EDatabaseError &e) {
            EXPECT_EQ(e.Message(), "„31.02.2026“ im Feld „geboren/gegründet“ ist kein gültiges Datum.\r"
                                   "Bitte geben Sie das Datum als TT.MM.JJJJ ein, zum Beispiel 01.02.1960.");
        }
        EXPECT_EQ(Persons.State(), TDataSetState::Edit);
        EXPECT_EQ(birth.text(), "31.02.2026");
    }
    // Moving to the next record would post, so it is refused the same way.
    EXPECT_THROW(Persons.Next(), EDatabaseError);
    EXPECT_EQ(Persons.State(), TDataSetState::Edit);
    birth.selectAll();
    QTest::keyClicks(&birth, "28.02.2026");
    Persons.Post();
    EXPECT_EQ(Db.Table("PERSON").Rows[1][3].toDateTime(), QDateTime(QDate(2026, 2, 28), QTime(0, 0)));
}

TEST_F(ControlsTest, EmptyDateIsRefusedWhereTheColumnNeedsOne)
{
    // DAY carries the * mark, so an empty date must be refused before it reaches the table.
    Db.AddTable("DAYS", {"*IDM_DAY:integer", "*DAY:timestamp"});
    Db.AddRow("DAYS", {1, Day(2026, 1, 5)});
    Db.Install();
    TTable days;
    days.SetConnection(&Conn);
    days.TableName = "DAYS";
    TDataSource source;
    source.SetDataSet(&days);
    TDateEditNull day;
    TDBBinder binder;
    binder.Bind(&day, "DAY");
    binder.SetDataSource(&source);
    days.Open();
    days.Edit();
    day.selectAll();
    QTest::keyClick(&day, Qt::Key_Delete);
    try {
        days.Post();
        ADD_FAILURE() << "an empty date was posted into a column that needs one";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(),
                  "Das Feld „DAY“ darf nicht leer sein.\rBitte geben Sie ein Datum als TT.MM.JJJJ ein.");
    }
    EXPECT_EQ(days.State(), TDataSetState::Edit);
    // The refused post leaves the stored date as it was.
    EXPECT_EQ(Db.Table("DAYS").Rows[0][1].toDateTime(), Day(2026, 1, 5));
}

TEST_F(ControlsTest, DateCalendarOpensOnTheShownDateOrTodayInGerman)
{
    TClockOverride clock(QDateTime(QDate(2026, 3, 4), QTime(10, 0)));
    const QLocale before;
    // An English default locale while the control is bound shows that the calendar is German
    // regardless; the previous default is restored afterwards.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    TDateEditNull birth;
    TDBBinder binder;
    binder.Bind(&birth, "BIRTH");
    binder.SetDataSource(&Source);
    Persons.Open();
    QLocale::setDefault(before);

    birth.setReadOnly(true);
    birth.ShowCalendar();
    // A read-only date control either makes no calendar or does not show it.
    EXPECT_TRUE(!birth.Calendar() || !birth.Calendar()->isVisible()) << "a read-only date offers no calendar";

    Persons.Edit();
    birth.setReadOnly(false);
    birth.ShowCalendar();
    ASSERT_NE(birth.Calendar(), nullptr);
    EXPECT_TRUE(birth.Calendar()->isVisible());
    // The calendar opens on the date shown in the control, and its German locale gives März,
    // Montag and weeks starting on Monday.
    EXPECT_EQ(birth.Calendar()->selectedDate(), QDate(1970, 5, 17));
    EXPECT_EQ(birth.Calendar()->locale().monthName(3), "März");
    EXPECT_EQ(birth.Calendar()->locale().dayName(1), "Montag");
    EXPECT_EQ(birth.Calendar()->firstDayOfWeek(), Qt::Monday);
    // Clicking a day closes the calendar and puts that date into the text, which the post then
    // stores.
    emit birth.Calendar()->clicked(QDate(1971, 6, 18));
    EXPECT_FALSE(birth.Calendar()->isVisible());
    EXPECT_EQ(birth.text(), "18.06.1971");
    Persons.Post();
    EXPECT_EQ(Db.Table("PERSON").Rows[0][3].toDateTime(), QDateTime(QDate(1971, 6, 18), QTime(0, 0)));

    Persons.Next();
    Persons.Edit();
    birth.ShowCalendar();
    // With no date in the record, the calendar opens on today as given by the clock override.
    EXPECT_EQ(birth.Calendar()->selectedDate(), QDate(2026, 3, 4));
}

TEST_F(ControlsTest, TextControlsTakeNoMoreThanTheColumnHolds)
{
    QLineEdit name;
    QComboBox city;
    city.setEditable(true);
    QPlainTextEdit remarks;
    QPlainTextEdit cityMemo; // a memo on a text column of 255 characters
    TDBBinder binder;
    binder.Bind(&name, "NAME");
    binder.Bind(&city, "CITY");
    binder.Bind(&remarks, "REMARKS");
    binder.Bind(&cityMemo, "CITY");
    binder.SetDataSource(&Source);
    Persons.Open();
    // The 255-character text column limits both the line edit and the editable combo box.
    EXPECT_EQ(name.maxLength(), 255);
    EXPECT_EQ(city.lineEdit()->maxLength(), 255);

    Persons.Edit();
    cityMemo.moveCursor(QTextCursor::End);
    // A plain text editor on the same column is capped too: Köln has 4 characters, so only 251 of
    // the 300 x fit, giving 255.
    cityMemo.insertPlainText(QString(300, QLatin1Char('x')));
    EXPECT_EQ(cityMemo.toPlainText(), "Köln" + QString(251, QLatin1Char('x')));
    // The memo column is a blob, so all 1000 characters are kept after the existing text.
    remarks.insertPlainText(QString(1000, QLatin1Char('y'))); // a blob holds any length
    EXPECT_EQ(remarks.toPlainText().size(), 1000 + QString("erste\nzweite").size());
    Persons.Post();
    // The capped editor posts exactly 255 characters into CITY.
    EXPECT_EQ(Db.Table("PERSON").Rows[0][2].toString().size(), 255);
}
} // namespace
