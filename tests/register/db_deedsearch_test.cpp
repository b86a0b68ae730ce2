// The number search and the full-text search on a real embedded database: deeds of a year with
// participants, searched by number, by text in every kind of field, up and down, continued after a
// hit, and with a deed being edited.
#include "base/u_logfile.h"
#include "platform/exceptions.h"
#include "platform/u_finddialog.h"
#include "register/dm_notar.h"
#include "register/u_VelloranConfig.h"
#include "register/u_deedsearch.h"
#include "register/u_notarrules.h"
#include "support/dm_fixture.h"

#include <QFile>
#include <QPushButton>
#include <QScopeGuard>
#include <gmock/gmock.h>

namespace
{
struct TDeedRow {
    int Key;
    QVariant Number;
    QString Issued; // yyyy-MM-dd[ HH:mm:ss]
    QString Subject;
    QString Remark;
    int Closed;
};

// Deeds of 2024 (and one of 2023) in key order; keys 13 and 15 have no participants.
const TDeedRow kDeeds[] = {
    {5, "12", "2023-12-30", "Altvertrag", "", 1},
    {10, "1", "2024-01-05", "Kaufvertrag", "", 1},
    {11, "2", "2024-02-10 14:30:00", "Testament", "Ausfertigung an Notarkammer", 0},
    {12, "12a", "2024-03-01", "Grundschuld", "", 0},
    {13, QVariant(), "2024-03-02", "Vertreterwechsel", "", 0},
    {14, "12", "2024-04-04", "Schenkung", "", 0},
    {15, "12", "2024-05-05", "Kaufvertrag", "Nachtrag zum Kaufvertrag", 0},
    {16, "13", "2024-06-06", "Vollmacht", "Fotokopie", 0},
};

struct TParticipantRow {
    int Key;
    int Deed;
    QString Text;
};

const TParticipantRow kParticipants[] = {
    {101, 10, "Anna Müller,Berlin"},   {102, 11, "Paul Weber,Köln vertr. durch: Meier,Hans,Bonn"},
    {103, 12, "Erika MÜLLER,Hamburg"}, {104, 14, "Otto MüLLER,Kiel"},
    {105, 14, "Gisela Brandt,Kiel"},   {106, 5, "Anna Müller,Berlin"},
};

class DeedSearchDbTest : public TDataModuleFixture
{
  protected:
    void SetUp() override
    {
        LogLevel = 10;
        ASSERT_NO_FATAL_FAILURE(TDataModuleFixture::SetUp());

        for (const TDeedRow &d : kDeeds) {
            const QDateTime issued =
                d.Issued.size() > 10 ? QDateTime::fromString(d.Issued, QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                     : QDateTime(QDate::fromString(d.Issued, Qt::ISODate), QTime(0, 0));
            Dm->ZConnectionFirebird.Execute(
                "insert into URKUNDE (IDM_URKUNDE, URKUNDENNUMMER, AUSSTELLUNGSTAG, ORTAMTSGESCHAEFT, "
                "GEGENSTAND, BEMERKUNG, READONLY) values (?, ?, ?, ?, ?, ?, ?)",
                {d.Key, d.Number, issued, QStringLiteral("Geschäftsstelle"), d.Subject, d.Remark, d.Closed});
        }
        for (const TParticipantRow &p : kParticipants)
            Dm->ZConnectionFirebird.Execute("insert into URKUNDEBETEIDIGTE (IDM_URKUNDEBETEIDIGTE, "
                                            "URKUNDE_ID, PERSONTEXT) values (?, ?, ?)",
                                            {p.Key, p.Deed, p.Text});
        OpenYear(2024);
    }

    void OpenYear(int year)
    {
        Dm->ActiveYear = year;
        Dm->ZQueryUrkunde.Close();
        Dm->ZQueryUrkunde.SetSQL(DeedsOfYearSql(year));
        Dm->ZQueryUrkunde.Open();
    }

    TDataSet &Deeds() { return *Dm->DeedsDataSet(); }
    int CurrentKey() { return int(Deeds().FieldByName("IDM_URKUNDE")->AsInteger()); }
    void GoTo(int key) { ASSERT_TRUE(Deeds().Locate("IDM_URKUNDE", key)); }

    // The "Nicht gefunden !" messages since the last call.
    int NotFoundMessages()
    {
        int n = 0;
        for (const auto &e : Messages.Entries) {
            EXPECT_EQ(e.Kind, TMessageBoxKind::OkOnly);
            EXPECT_EQ(e.Title, "Fehler");
            EXPECT_EQ(e.Text, "Nicht gefunden !");
            ++n;
        }
        Messages.Entries.clear();
        return n;
    }
};

TEST_F(DeedSearchDbTest, NumberSearch)
{
    struct TCase {
        QString Text;
        int Key; // deed current afterwards
        bool Found;
    };
    const TCase cases[] = {
        {"12", 14, true},     // the lower key of two deeds numbered 12, and not the 2023 deed
        {" 12\t ", 14, true}, // trimmed
        {"12a", 12, true},    //
        {"12A", 16, false},   // case counts; without a match the last deed stays current
        {"012", 16, false},   // the text is not read as a number
        {"1", 10, true},      //
        {"", 13, true},       // the first entry without a register number
        {"   ", 13, true},    //
        {"99", 16, false},    //
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        GoTo(11);
        EXPECT_EQ(RunNumberSearch(*Dm, c.Text), c.Found);
        EXPECT_EQ(CurrentKey(), c.Key);
        EXPECT_EQ(NotFoundMessages(), c.Found ? 0 : 1);
        EXPECT_TRUE(Dm->JvDataSourceUrkunde.Enabled());
    }
}

TEST_F(DeedSearchDbTest, FullTextSearchFromAFreshStart)
{
    struct TCase {
        QString Text;
        bool Down;
        int Key; // 0: no hit
    };
    const TCase cases[] = {
        {"kaufvertrag", true, 10},      // subject, any case of a to z
        {"kaufvertrag", false, 15},     // upwards from the last deed
        {"notarkammer", true, 11},      // remark
        {"VERTR. DURCH", true, 11},     // participant text
        {"müller", true, 10},           // ü stays ü: finds Müller, not MÜLLER
        {"MÜLLER", true, 12},           //
        {"gisela", false, 14},          // the second participant row of a deed
        {"14:30", true, 11},            // the time of a date of issue that is not midnight
        {"06.06.2024", true, 16},       // the date in the German short form
        {"05.01.2024 00", true, 0},     // no time at midnight
        {"16", true, 16},               // the key
        {" kauf", true, 15},            // a leading blank is searched for
        {"fotokopie", false, 16},       // a deed without participants
        {"altvertrag", true, 0},        // a deed of another year
        {"", true, 0},                  // an empty text matches nothing
        {"Geschäftsstelle", false, 16}, //
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Text.toStdString() + (c.Down ? " down" : " up"));
        GoTo(12);
        bool found = false;
        EXPECT_EQ(RunFullTextSearch(*Dm, c.Text, c.Down, found), c.Key != 0);
        EXPECT_EQ(found, c.Key != 0);
        EXPECT_EQ(CurrentKey(), c.Key ? c.Key : c.Down ? 16 : 10);
        EXPECT_EQ(NotFoundMessages(), c.Key ? 0 : 1);
        EXPECT_TRUE(Dm->JvDataSourceUrkunde.Enabled());
    }
}

TEST_F(DeedSearchDbTest, FullTextSearchContinuesFromTheCurrentDeed)
{
    bool found = false;
    // Down through the hits, past the end, and around again.
    EXPECT_TRUE(RunFullTextSearch(*Dm, "müller", true, found));
    EXPECT_EQ(CurrentKey(), 10);
    EXPECT_TRUE(RunFullTextSearch(*Dm, "müller", true, found));
    EXPECT_EQ(CurrentKey(), 14);
    // The other direction continues from the deed now current.
    EXPECT_TRUE(RunFullTextSearch(*Dm, "müller", false, found));
    EXPECT_EQ(CurrentKey(), 10);
    EXPECT_TRUE(RunFullTextSearch(*Dm, "müller", true, found));
    EXPECT_FALSE(RunFullTextSearch(*Dm, "müller", true, found));
    EXPECT_FALSE(found);
    EXPECT_EQ(CurrentKey(), 16);
    EXPECT_EQ(NotFoundMessages(), 1);
    EXPECT_TRUE(RunFullTextSearch(*Dm, "müller", true, found));
    EXPECT_EQ(CurrentKey(), 10);

    // A hit on the last deed: the next press finds nothing and keeps it, the one after starts over.
    found = false;
    EXPECT_TRUE(RunFullTextSearch(*Dm, "vollmacht", true, found));
    EXPECT_EQ(CurrentKey(), 16);
    EXPECT_FALSE(RunFullTextSearch(*Dm, "vollmacht", true, found));
    EXPECT_EQ(CurrentKey(), 16);
    EXPECT_TRUE(RunFullTextSearch(*Dm, "vollmacht", true, found));
    EXPECT_EQ(NotFoundMessages(), 1);

    // Moving to another deed between two presses continues from there.
    found = false;
    EXPECT_TRUE(RunFullTextSearch(*Dm, "kaufvertrag", true, found));
    EXPECT_EQ(CurrentKey(), 10);
    GoTo(12);
    EXPECT_TRUE(RunFullTextSearch(*Dm, "kaufvertrag", true, found));
    EXPECT_EQ(CurrentKey(), 15);
    // A hit on the first deed searching up: nothing before it.
    GoTo(10);
    EXPECT_FALSE(RunFullTextSearch(*Dm, "kaufvertrag", false, found));
    EXPECT_EQ(CurrentKey(), 10);
    EXPECT_EQ(NotFoundMessages(), 1);
}

TEST_F(DeedSearchDbTest, AfterTheSearchTheWindowFollowsTheDeedFound)
{
    int dataChanges = 0;
    Dm->JvDataSourceUrkunde.OnDataChange = [&](TDataSource &s, TField *) {
        if (s.Enabled())
            ++dataChanges;
    };
    // The fixture's data module outlives this body; closing it must not count into a gone local.
    const auto unhook = qScopeGuard([this] { Dm->JvDataSourceUrkunde.OnDataChange = nullptr; });
    GoTo(10);
    dataChanges = 0;
    bool found = false;
    ASSERT_TRUE(RunFullTextSearch(*Dm, "gisela", true, found));
    EXPECT_EQ(dataChanges, 1) << "the window shows the deed found once, not every deed visited";
    ASSERT_TRUE(Dm->ZTableUrkundeBeteiligte.Active());
    EXPECT_EQ(Dm->ZTableUrkundeBeteiligte.RecordCount(), 2);
    EXPECT_EQ(Dm->ZTableUrkundeBeteiligte.FieldByName("URKUNDE_ID")->AsInteger(), 14);

    ASSERT_TRUE(RunNumberSearch(*Dm, "2"));
    EXPECT_EQ(dataChanges, 2);
    EXPECT_EQ(Dm->ZTableUrkundeBeteiligte.RecordCount(), 1);
    EXPECT_EQ(Dm->ZTableUrkundeBeteiligte.FieldByName("PERSONTEXT")->AsString(),
              "Paul Weber,Köln vertr. durch: Meier,Hans,Bonn");
}

// Stands in for a deed control holding typed text that it has not yet handed to the record.
class TPendingRemark : public TDataLink
{
  public:
    QString Text;
    void UpdateData() override
    {
        if (!Text.isEmpty())
            DataSource()->DataSet()->FieldByName("BEMERKUNG")->SetAsString(Text);
        Text.clear();
    }
};

TEST_F(DeedSearchDbTest, TextTypedIntoTheDeedBeingEditedIsSaved)
{
    TPendingRemark control;
    control.SetDataSource(&Dm->JvDataSourceUrkunde);
    GoTo(12);
    Deeds().Edit();
    control.Text = "Zweitschrift erteilt";
    bool found = false;
    EXPECT_TRUE(RunFullTextSearch(*Dm, "zweitschrift", true, found));
    EXPECT_EQ(CurrentKey(), 12);
    const TResultSet stored =
        Dm->ZConnectionFirebird.Execute("select BEMERKUNG from URKUNDE where IDM_URKUNDE = ?", {12});
    ASSERT_EQ(stored.Rows.size(), 1);
    EXPECT_EQ(stored.Rows[0][0].toString(), "Zweitschrift erteilt");

    GoTo(16);
    Deeds().Edit();
    control.Text = "Beglaubigte Abschrift";
    EXPECT_TRUE(RunNumberSearch(*Dm, "1"));
    const TResultSet stored16 =
        Dm->ZConnectionFirebird.Execute("select BEMERKUNG from URKUNDE where IDM_URKUNDE = ?", {16});
    EXPECT_EQ(stored16.Rows[0][0].toString(), "Beglaubigte Abschrift");
    control.SetDataSource(nullptr);
}

TEST_F(DeedSearchDbTest, AnErrorEndsTheSearchWithTheDataSourceBackOn)
{
    Deeds().BeforePost = [](TDataSet &) { throw EDatabaseError("Speichern abgelehnt"); };
    GoTo(14);
    Deeds().Edit();
    Deeds().FieldByName("BEMERKUNG")->SetAsString("geändert");
    bool found = true;
    EXPECT_THROW(RunFullTextSearch(*Dm, "kaufvertrag", true, found), EDatabaseError);
    EXPECT_FALSE(found) << "cleared before the first move";
    EXPECT_TRUE(Dm->JvDataSourceUrkunde.Enabled());
    EXPECT_EQ(Deeds().State(), TDataSetState::Edit);
    EXPECT_THROW(RunNumberSearch(*Dm, "1"), EDatabaseError);
    EXPECT_TRUE(Dm->JvDataSourceUrkunde.Enabled());
    EXPECT_EQ(NotFoundMessages(), 0);

    Deeds().BeforePost = [](TDataSet &) { throw EAbort(); };
    found = false;
    EXPECT_THROW(RunFullTextSearch(*Dm, "kaufvertrag", true, found), EAbort);
    EXPECT_TRUE(Dm->JvDataSourceUrkunde.Enabled());
    EXPECT_EQ(NotFoundMessages(), 0);
}

TEST_F(DeedSearchDbTest, AYearWithoutDeeds)
{
    OpenYear(2025);
    EXPECT_TRUE(RunNumberSearch(*Dm, "1"));
    EXPECT_EQ(NotFoundMessages(), 0) << "the number search says nothing";
    bool found = true;
    EXPECT_FALSE(RunFullTextSearch(*Dm, "1", true, found));
    EXPECT_EQ(NotFoundMessages(), 1);
    EXPECT_FALSE(RunFullTextSearch(*Dm, "1", false, found));
    EXPECT_EQ(NotFoundMessages(), 1);
}

TEST_F(DeedSearchDbTest, TheFindDialogsRunTheSearchesGuarded)
{
    TFindDialog numbers, texts;
    SetupNumberFindDialog(numbers);
    SetupFullTextFindDialog(texts);
    bool searchFound = false;
    numbers.OnFind = [&] { NumberSearchFind(numbers); };
    texts.OnFind = [&] { FullTextSearchFind(texts, searchFound); };

    numbers.SetFindText(" 12a ");
    numbers.ButtonFindNext->click();
    EXPECT_EQ(CurrentKey(), 12);

    texts.SetFindText("kaufvertrag");
    texts.SetDown(false);
    texts.ButtonFindNext->click();
    EXPECT_EQ(CurrentKey(), 15);
    EXPECT_TRUE(searchFound);
    texts.ButtonFindNext->click();
    EXPECT_EQ(CurrentKey(), 10);
    EXPECT_EQ(NotFoundMessages(), 0);

    // A database error reaches the user as a message, not the event loop.
    Deeds().Close();
    numbers.ButtonFindNext->click();
    ASSERT_EQ(Messages.Entries.size(), 1u);
    EXPECT_EQ(Messages.Entries[0].Title, "Fehler");
    EXPECT_NE(Messages.Entries[0].Text, "Nicht gefunden !");
    Messages.Entries.clear();
}
} // namespace
