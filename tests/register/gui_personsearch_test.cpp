// The person search on a real embedded database: the search statement with its bound values, the
// order of the list, and the dialog that hands the chosen person back.
#include "base/F_QVZAuswahl.h"
#include "register/dm_notar.h"
#include "support/person_fixture.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

namespace
{
class PersonSearchTest : public TPersonDbTest
{
  protected:
    void SetUp() override
    {
        TPersonDbTest::SetUp();
        AddPerson({{"NAME", "Müller"}, {"FIRSTNAME", "Hans"}, {"CITY", "Köln"}});
        AddPerson({{"NAME", "Meier"}, {"FIRSTNAME", "Anna"}, {"CITY", "Aachen"}});
        AddPerson({{"NAME", "O'Brien"}, {"FIRSTNAME", "Sean"}, {"CITY", "Dublin"}});
        AddPerson({{"NAME", QVariant()}, {"FIRSTNAME", "Anna"}, {"CITY", "Ohne Namen"}});
        AddPerson({{"NAME", "1860 München e.V."}, {"CITY", "München"}});
        AddPerson({{"NAME", "Mayer"}, {"FIRSTNAME", "Annabell"}, {"CITY", "Bonn"}});
    }

    // What the dialog does with a criterion: trim, split, search.
    QStringList Search(const QString &criterion, const QString &sortField = QString())
    {
        QString number, name, firstName;
        SplitSearchText(criterion.trimmed(), number, name, firstName);
        Dm->SearchPersons(number, name, firstName, sortField);
        return Names();
    }

    QStringList Names()
    {
        QStringList names;
        TDataSet &q = Dm->SQL_QueryPerson;
        for (q.First(); !q.Eof(); q.Next())
            names << q.FieldByName("NAME")->AsString();
        return names;
    }
};

TEST_F(PersonSearchTest, CriteriaSelectByNameAndFirstNameBeginnings)
{
    EXPECT_THAT(Search(""), ElementsAre("1860 München e.V.", "Mayer", "Meier", "Müller", "O'Brien"))
        << "every person with a stored name, by name";
    EXPECT_THAT(Search(","), ElementsAre("1860 München e.V.", "Mayer", "Meier", "Müller", "O'Brien"));
    EXPECT_THAT(Search("Müller, Hans"), ElementsAre("Müller"));
    EXPECT_THAT(Search("müll"), ElementsAre("Müller"));
    EXPECT_THAT(Search(",Anna"), ElementsAre("Mayer", "Meier"));
    EXPECT_THAT(Search("m, annab"), ElementsAre("Mayer"));
    EXPECT_THAT(Search("o'brien"), ElementsAre("O'Brien"));
    EXPECT_THAT(Search("1860"), ElementsAre("1860 München e.V.")) << "a number is the start of a name";
    EXPECT_THAT(Search("M_ier"), ElementsAre("Meier")) << "_ and % keep their meaning";
    EXPECT_THAT(Search("%er"), UnorderedElementsAre("Mayer", "Meier", "Müller"));
    EXPECT_THAT(Search("x' or '1'='1"), ElementsAre());
    EXPECT_THAT(Search(QString(120, u'A') + ", " + QString(200, u'B')), ElementsAre());
}

TEST_F(PersonSearchTest, SortFieldOrdersTheListAndTheStatement)
{
    EXPECT_THAT(Search("", "CITY"), ElementsAre("Meier", "Mayer", "O'Brien", "Müller", "1860 München e.V."));
    EXPECT_THAT(Dm->SQL_QueryPerson.SQL().toStdString(), ::testing::EndsWith("\norder by CITY"));
    EXPECT_THAT(Search("", "CITY; drop table person"),
                ElementsAre("1860 München e.V.", "Mayer", "Meier", "Müller", "O'Brien"))
        << "only a column name is taken as sort field";
    EXPECT_THAT(Search(""), ElementsAre("1860 München e.V.", "Mayer", "Meier", "Müller", "O'Brien"));
}

TEST_F(PersonSearchTest, FailedSearchLeavesTheQueryClosedAndTheGridAttached)
{
    EXPECT_THROW(Dm->SearchPersons("", "A", "", "NOSUCHCOLUMN"), EDatabaseError);
    EXPECT_FALSE(Dm->SQL_QueryPerson.Active());
    EXPECT_TRUE(Dm->JvDataSource_QueryPerson.Enabled());
}
} // namespace
