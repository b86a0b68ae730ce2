// The person search on a real embedded database: the search statement with its bound values, the
// order of the list, and the dialog that hands the chosen person back.
#include "base/F_QVZAuswahl.h"
#include "platform/u_widgets.h"
#include "register/F_PersonAuswahl.h"
#include "register/F_PersonData.h"
#include "register/dm_notar.h"
#include "support/person_fixture.h"

#include <QLineEdit>
#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

namespace
{
// Fixture with six persons chosen to cover the search's edge cases. Search and Names read the data
// module's person query, so the dialog tests below can also use them on the list the dialog shows.
class PersonSearchTest : public TPersonDbTest
{
  protected:
    void SetUp() override
    {
        TPersonDbTest::SetUp();
        AddPerson({{"NAME", "Müller"}, {"FIRSTNAME", "Hans"}, {"CITY", "Köln"}});
        AddPerson({{"NAME", "Meier"}, {"FIRSTNAME", "Anna"}, {"CITY", "Aachen"}});
        AddPerson({{"NAME", "O'Brien"}, {"FIRSTNAME", "Sean"}, {"CITY", "Dublin"}});
        // A person whose NAME is null appears in no expected list, not even for ",Anna", so the
        // search lists only persons with a stored name.
        AddPerson({{"NAME", QVariant()}, {"FIRSTNAME", "Anna"}, {"CITY", "Ohne Namen"}});
        // This person has no FIRSTNAME and a name that starts with digits; the "1860" criterion
        // must still find it as the beginning of a name.
        AddPerson({{"NAME", "1860 München e.V."}, {"CITY", "Leipzig"}});
        // Annabell shares the first-name beginning "Anna" with Meier, so ",Anna" yields two rows
        // and "m, annab" yields only one.
        AddPerson({{"NAME", "Mayer"}, {"FIRSTNAME", "Annabell"}, {"CITY", "Bonn"}});
    }

    // What the dialog does with a criterion: trim, split, search.
    QStringList Search(const QString &criterion, const QString &sortField = QString())
    {
        QString number, name, firstName;
        // The criterion is trimmed first, so leading and trailing blanks never reach the split
        // parts. An empty sortField leaves the order to SearchPersons, which the expectations show
        // is by NAME.
        SplitSearchText(criterion.trimmed(), number, name, firstName);
        Dm->SearchPersons(number, name, firstName, sortField);
        return Names();
    }

    QStringList Names()
    {
        QStringList names;
        // This is a reference to the live query, so the names are those of the last search run on
        // it, whether by this fixture or by a dialog. The loop leaves the cursor past the last
        // row.
        TDataSet &q = Dm->SQL_QueryPerson;
        for (q.First(); !q.Eof(); q.Next())
            names << q.FieldByName("NAME")->AsString();
        return names;
    }
};

TEST_F(PersonSearchTest, CriteriaSelectByNameAndFirstNameBeginnings)
{
    // Digits sort before letters, which puts "1860 München e.V." first.
    EXPECT_THAT(Search(""), ElementsAre("1860 München e.V.", "Mayer", "Meier", "Müller", "O'Brien"))
        << "every person with a stored name, by name";
    // A lone comma gives an empty name and an empty first name, the same as no criterion at all.
    EXPECT_THAT(Search(","), ElementsAre("1860 München e.V.", "Mayer", "Meier", "Müller", "O'Brien"));
    EXPECT_THAT(Search("Müller, Hans"), ElementsAre("Müller"));
    // Matching ignores case, umlauts included, and needs only the beginning of the name.
    EXPECT_THAT(Search("müll"), ElementsAre("Müller"));
    EXPECT_THAT(Search(",Anna"), ElementsAre("Mayer", "Meier"));
    // The name and first-name conditions must both hold; "m" alone would also give Meier and
    // Müller.
    EXPECT_THAT(Search("m, annab"), ElementsAre("Mayer"));
    // The apostrophe reaches the database as part of a bound value, so it matches a name instead
    // of ending a quoted string.
    EXPECT_THAT(Search("o'brien"), ElementsAre("O'Brien"));
    EXPECT_THAT(Search("1860"), ElementsAre("1860 München e.V.")) << "a number is the start of a name";
    EXPECT_THAT(Search("M_ier"), ElementsAre("Meier")) << "_ and % keep their meaning";
    // A leading % lets any text come before "er"; the order of the result is not checked here.
    EXPECT_THAT(Search("%er"), UnorderedElementsAre("Mayer", "Meier", "Müller"));
    // Text shaped like a statement fragment is treated only as a name beginning, and it matches
    // nobody.
    EXPECT_THAT(Search("x' or '1'='1"), ElementsAre());
    // Parts longer than any stored name give an empty list, not an error.
    EXPECT_THAT(Search(QString(120, u'A') + ", " + QString(200, u'B')), ElementsAre());
}

TEST_F(PersonSearchTest, SortFieldOrdersTheListAndTheStatement)
{
    // By CITY the order is Aachen, Bonn, Dublin, Köln, Leipzig.
    EXPECT_THAT(Search("", "CITY"), ElementsAre("Meier", "Mayer", "O'Brien", "Müller", "1860 München e.V."));
    // The sort field ends the statement text, after a line break.
    EXPECT_THAT(Dm->SQL_QueryPerson.SQL().toStdString(), ::testing::EndsWith("\norder by CITY"));
    // Anything that is not a plain column name is dropped, and the default name order applies.
    EXPECT_THAT(Search("", "CITY; drop table person"),
                ElementsAre("1860 München e.V.", "Mayer", "Meier", "Müller", "O'Brien"))
        << "only a column name is taken as sort field";
    // An empty sort field after a sorted search goes back to name order; the earlier field is not
    // kept.
    EXPECT_THAT(Search(""), ElementsAre("1860 München e.V.", "Mayer", "Meier", "Müller", "O'Brien"));
}

TEST_F(PersonSearchTest, FailedSearchLeavesTheQueryClosedAndTheGridAttached)
{
    // An unknown sort column makes SearchPersons throw EDatabaseError. Afterwards the query stays
    // closed and its data source stays enabled, so the grid bound to it is not left detached.
    EXPECT_THROW(Dm->SearchPersons("", "A", "", "NOSUCHCOLUMN"), EDatabaseError);
    EXPECT_FALSE(Dm->SQL_QueryPerson.Active());
    EXPECT_TRUE(Dm->JvDataSource_QueryPerson.Enabled());
}

// The dialog: what the user picks comes back with its register text and address block.
class SelectPersonTest : public PersonSearchTest
{
  protected:
    void SetUp() override
    {
        PersonSearchTest::SetUp();
        // Adds a person with a maiden name and a full address, the data that the register text and
        // the address block are built from; Anna holds the new key.
        Anna = AddPerson({{"SALUT", "Frau"},
                          {"NAME", "Beispiel"},
                          {"FIRSTNAME", "Anna"},
                          {"MAIDENNAME", "Lange"},
                          {"STREET", "Lindenweg 3"},
                          {"ZIP", "12345"},
                          {"CITY", "Musterstadt"}});
    }
    void TearDown() override
    {
        // Form_Person is opened only by the New test; deleting it when it is null does nothing.
        delete Form_Person;
        PersonSearchTest::TearDown();
    }

    // Runs SelectPerson; while the dialog is up, act on it.
    int Select(bool offerNew, std::function<void(TForm_PersonAuswahl *)> act)
    {
        // Non-empty starting values show which outputs SelectPerson overwrites: Cancel sets Key to
        // -1 and Text to "", yet keeps Address.
        Key = 99;
        Text = "alt";
        Address = "alte Anschrift";
        // The callback runs once the dialog is modal. A failed ASSERT_NE returns from this lambda
        // only, so act is not called.
        WhenModal([act](TQVZFORM *w) {
            auto *dialog = qobject_cast<TForm_PersonAuswahl *>(w);
            ASSERT_NE(dialog, nullptr);
            act(dialog);
        });
        // Returns SelectPerson's result, which the tests expect to be 1 when a person was taken
        // and 2 otherwise.
        return SelectPerson(Key, Text, Address, offerNew);
    }

    int Anna = 0;
    int Key = 0;
    QString Text, Address;
};

TEST_F(SelectPersonTest, OkGivesKeyRegisterTextAndAddressBlock)
{
    bool newOffered = true;
    QStringList listed;
    const int result = Select(false, [&](TForm_PersonAuswahl *d) {
        newOffered = d->ASBNeuAnlegen->isVisible();
        // The list read on opening already holds every named person, Beispiel included, so the
        // dialog searches before the user types anything.
        listed = Names();
        d->EditKreterium->setText("beisp");
        d->Search();
        d->LMDButtonOKClick();
    });
    EXPECT_FALSE(newOffered);
    EXPECT_THAT(listed, ElementsAre("1860 München e.V.", "Beispiel", "Mayer", "Meier", "Müller", "O'Brien"));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Key, Anna);
    // The register text is first name, name, "geb." and maiden name, then a comma and the city.
    // The address block joins salutation, full name, street and "ZIP city" with \r.
    EXPECT_EQ(Text, "Anna Beispiel geb. Lange,Musterstadt");
    EXPECT_EQ(Address, "Frau\rAnna Beispiel\rLindenweg 3\r12345 Musterstadt");
    EXPECT_FALSE(Dm->SQL_QueryPerson.Active()) << "the search query is closed afterwards";
    // The dialog pointer is reset to nullptr once SelectPerson returns.
    EXPECT_EQ(Form_PersonAuswahl, nullptr);
}

TEST_F(SelectPersonTest, CancelAndAFailedSearchGiveNothing)
{
    EXPECT_EQ(Select(false, [](TForm_PersonAuswahl *d) { d->LMDButtonCancelClick(); }), 2);
    EXPECT_EQ(Key, -1);
    EXPECT_EQ(Text, "");
    EXPECT_EQ(Address, "alte Anschrift");

    EXPECT_EQ(Select(false,
                     [](TForm_PersonAuswahl *d) {
                         // Setting FSortField directly makes the next Search fail; the exception
                         // text starts with the German sentence checked below.
                         d->FSortField = "NOSUCHCOLUMN";
                         try {
                             d->Search();
                             ADD_FAILURE() << "the search did not fail";
                         } catch (const std::exception &e) {
                             // Said in German first, the database's words after it.
                             EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(
                                 QStringLiteral("Die Personensuche konnte nicht ausgeführt werden.")))
                                 << e.what();
                         }
                         // The failed search left the list closed, so OK takes nobody.
                         d->LMDButtonOKClick();
                     }),
              2)
        << "OK on a closed list chooses nothing";
    EXPECT_EQ(Key, -1);
    EXPECT_EQ(Text, "");
    EXPECT_EQ(Address, "alte Anschrift");
}

TEST_F(SelectPersonTest, OkOnAnEmptyListTakesNobody)
{
    EXPECT_EQ(Select(false,
                     [](TForm_PersonAuswahl *d) {
                         // A name that matches nobody leaves the list open but empty.
                         d->EditKreterium->setText("Niemand");
                         d->Search();
                         d->LMDButtonOKClick();
                     }),
              2);
    EXPECT_EQ(Key, -1);
    EXPECT_EQ(Text, "");
    EXPECT_EQ(Address, "alte Anschrift");
    EXPECT_FALSE(Dm->SQL_QueryPerson.Active());
}

TEST_F(SelectPersonTest, TitleClickSortsThisDialogOnly)
{
    QStringList sorted;
    Select(false, [&](TForm_PersonAuswahl *d) {
        // Column 3 is CITY, titled "Ort". The click stores that field in FSortField and re-sorts
        // the list.
        d->JvDBGrid1->TitleBtnClick(3, d->JvDBGrid1->FieldName(3));
        sorted = Names();
        EXPECT_EQ(d->FSortField, "CITY");
        EXPECT_EQ(d->JvDBGrid1->model()->headerData(3, Qt::Horizontal).toString(), "Ort");
        d->LMDButtonCancelClick();
    });
    // Musterstadt sorts after Leipzig, which puts Beispiel last.
    EXPECT_THAT(sorted, ElementsAre("Meier", "Mayer", "O'Brien", "Müller", "1860 München e.V.", "Beispiel"));
    QString sortField = "x";
    // A new dialog starts with an empty FSortField, so the sort chosen in the previous dialog is
    // not carried over.
    Select(false, [&](TForm_PersonAuswahl *d) {
        sortField = d->FSortField;
        d->LMDButtonCancelClick();
    });
    EXPECT_EQ(sortField, "");
}

TEST_F(SelectPersonTest, NewOpensThePersonWindowWithANewPerson)
{
    const int before = CountRows("from PERSON");
    bool newOffered = false;
    const int result = Select(true, [&](TForm_PersonAuswahl *d) {
        newOffered = d->ASBNeuAnlegen->isVisible();
        // With offerNew true the button is shown. Clicking it stores a new PERSON row at once,
        // ends the dialog with 2, and leaves the person window open with that row in Edit state.
        d->ASBNeuAnlegen->click();
    });
    EXPECT_TRUE(newOffered);
    EXPECT_EQ(result, 2);
    EXPECT_EQ(Key, -1);
    EXPECT_EQ(Text, "");
    ASSERT_NE(Form_Person, nullptr);
    EXPECT_TRUE(Form_Person->isVisible());
    EXPECT_EQ(CountRows("from PERSON"), before + 1);
    EXPECT_EQ(Dm->ZTablePerson.State(), TDataSetState::Edit);
}
} // namespace
