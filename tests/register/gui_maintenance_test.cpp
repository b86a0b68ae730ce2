// The maintenance view on a real embedded database: the grid of every field, refresh, the deletion
// of a deed with its participant rows only after the user's word, the repairs and their log line.
#include "base/u_logfile.h"
#include "platform/db_gridmodel.h"
#include "platform/u_widgets.h"
#include "register/F_PreViewAdressrolle.h"
#include "register/dm_notar.h"
#include "register/u_VelloranConfig.h"
#include "support/dm_fixture.h"

#include <QFile>
#include <gtest/gtest.h>
#include <memory>

namespace
{
// Runs on the data module from TDataModuleFixture, seeded with one person, three deeds dated in
// March 2024, and participant rows. The active year is 2024, so all three deeds belong to the
// year's deed set.
class MaintenanceView : public TDataModuleFixture
{
  protected:
    void SetUp() override
    {
        // Set before the base SetUp runs. The repair test later looks for an error line in the log
        // files.
        LogLevel = 10;
        ASSERT_NO_FATAL_FAILURE(TDataModuleFixture::SetUp());
        Sql("insert into PERSON (IDM_PERSON, NAME) values (1, 'Weber')");
        // Deed 1 with two participants, deed 2 without, deed 3 with one.
        for (int id : {1, 2, 3})
            Sql(QStringLiteral(
                    "insert into URKUNDE (IDM_URKUNDE, URKUNDENNUMMER, AUSSTELLUNGSTAG) values (%1, "
                    "'%1', '2024-03-0%1')")
                    .arg(id));
        // Deed 1 gets participants A and B, and deed 3 gets C. The delete tests compare these
        // texts afterwards.
        Sql("insert into URKUNDEBETEIDIGTE (URKUNDE_ID, PERSON_ID, PERSONTEXT) values (1, 1, 'A')");
        Sql("insert into URKUNDEBETEIDIGTE (URKUNDE_ID, PERSON_ID, PERSONTEXT) values (1, 1, 'B')");
        Sql("insert into URKUNDEBETEIDIGTE (URKUNDE_ID, PERSON_ID, PERSONTEXT) values (3, 1, 'C')");
        Dm->SetYear(2024);
    }
    void TearDown() override { Dm.reset(); }

    // Joins the first column of every result row with commas: three rows 1, 2, 3 give "1,2,3", and
    // no rows give an empty string.
    QString Column(const QString &sql)
    {
        QStringList values;
        for (const auto &row : Sql(sql).Rows)
            values << row.value(0).toString();
        return values.join(',');
    }
};

TEST_F(MaintenanceView, ShowsEveryFieldRefreshesAndClosesTheNameRegisterWhenHidden)
{
    // Opened here so the test can check that the preview closes it again when it ends.
    Dm->ZQueryAdressrolle.Open();
    int columns = 0, rowsBefore = 0, rowsAfter = 0;
    bool hiddenButtons = false, refreshVisible = false;
    WhenModal([&](TQVZFORM *w) {
        EXPECT_EQ(w->windowTitle(), "Preview AdressRolle");
        auto *grid = w->findChild<TJvDBGrid *>("JvDBGrid1");
        columns = grid->model()->columnCount();
        rowsBefore = grid->model()->rowCount();
        hiddenButtons = true;
        for (const char *name : {"AdvSmoothButton1", "AdvSmoothButton2", "AdvSmoothButton3",
                                 "AdvSmoothButton4", "AdvSmoothButton5"})
            hiddenButtons = hiddenButtons && w->findChild<TAdvSmoothButton *>(name)->isHidden();
        refreshVisible = w->findChild<TAdvSmoothButton *>("ASBRefresh")->isVisible();
        // The fourth deed is inserted behind the grid's back, so only the refresh button can raise
        // the row count from 3 to 4.
        Sql("insert into URKUNDE (IDM_URKUNDE, URKUNDENNUMMER, AUSSTELLUNGSTAG) values (4, '4', "
            "'2024-05-01')");
        w->findChild<TAdvSmoothButton *>("ASBRefresh")->click();
        rowsAfter = grid->model()->rowCount();
        // Closing the dialog lets ShowPreview return.
        w->close();
    });
    EXPECT_EQ(ShowPreview(Dm->DeedsDataSet()), 2);
    EXPECT_EQ(columns, 7);
    EXPECT_EQ(rowsBefore, 3);
    EXPECT_EQ(rowsAfter, 4);
    EXPECT_TRUE(hiddenButtons);
    EXPECT_TRUE(refreshVisible);
    // Only the name register query is expected closed; the deeds dataset stays open.
    EXPECT_FALSE(Dm->ZQueryAdressrolle.Active());
    EXPECT_TRUE(Dm->DeedsDataSet()->Active());
}

TEST_F(MaintenanceView, DeleteAsksFirstAndTakesOnlyTheDeedsOwnParticipants)
{
    // The recorder answers the three questions in order: 2 (Abbruch) for the first, then 1 (OK)
    // for the next two.
    Messages.Answer({2, 1, 1});
    WhenModal([&](TQVZFORM *w) {
        auto *del = w->findChild<TAdvSmoothButton *>("AdvSmoothButton3");
        // Locate moves the current record, which is the deed the delete button acts on.
        Dm->DeedsDataSet()->Locate("IDM_URKUNDE", 1);
        del->click(); // Abbruch: nothing goes
        del->click(); // deed 1 and its two participant rows
        Dm->DeedsDataSet()->Locate("IDM_URKUNDE", 2);
        del->click(); // deed 2 has no participants
        w->close();
    });
    ShowPreview(Dm->DeedsDataSet());
    // One question per click and no error box, including for deed 2, which has no participants.
    ASSERT_EQ(Messages.Entries.size(), 3u);
    EXPECT_EQ(Messages.Entries[0].Kind, TMessageBoxKind::OkCancel);
    EXPECT_EQ(Messages.Entries[0].Title, "Löschen?");
    EXPECT_EQ(Messages.Entries[0].Text, "Soll die Urkunde 1 mit allen Beteiligten gelöscht werden?");
    EXPECT_EQ(Column("select IDM_URKUNDE from URKUNDE order by 1"), "3");
    // Only C survives: deed 1's rows A and B went with it, while deed 3's row was not touched.
    EXPECT_EQ(Column("select PERSONTEXT from URKUNDEBETEIDIGTE order by 1"), "C");
}

// A repair closes every dataset and "&Refresh" opens only the deeds again: the participants table
// stays closed, and the deed must still not go without its participant rows.
TEST_F(MaintenanceView, DeleteAfterRepairAndRefreshTakesTheParticipantsToo)
{
    // A single OK answer, for the one delete question.
    Messages.Answer({1});
    bool participantsOpen = true;
    WhenModal([&](TQVZFORM *w) {
        w->findChild<TAdvSmoothButton *>("AdvSmoothButton2")->click();
        w->findChild<TAdvSmoothButton *>("ASBRefresh")->click();
        Dm->DeedsDataSet()->Locate("IDM_URKUNDE", 1);
        // Records whether the participants table is open at the moment of the delete. The test
        // expects it closed.
        participantsOpen = Dm->ZTableUrkundeBeteiligte.Active();
        w->findChild<TAdvSmoothButton *>("AdvSmoothButton3")->click();
        w->close();
    });
    ShowPreview(Dm->DeedsDataSet());
    EXPECT_FALSE(participantsOpen);
    // Deed 1 and its rows A and B are gone even though the participants table was closed during
    // the delete.
    EXPECT_EQ(Column("select IDM_URKUNDE from URKUNDE order by 1"), "2,3");
    EXPECT_EQ(Column("select PERSONTEXT from URKUNDEBETEIDIGTE order by 1"), "C");
    // Only the question was shown; no error box followed.
    EXPECT_EQ(Messages.Entries.size(), 1u);
}

TEST_F(MaintenanceView, RefusedDeleteKeepsTheDeedWithAllItsParticipants)
{
    // The exception and the before-delete trigger make every delete of a URKUNDE row fail on the
    // server.
    Sql("create exception E_GESPERRT 'Urkunde gesperrt'");
    Sql("create trigger URKUNDE_NODEL for URKUNDE before delete as begin exception E_GESPERRT; end");
    Messages.Answer({1});
    int participantsShown = -1;
    WhenModal([&](TQVZFORM *w) {
        Dm->DeedsDataSet()->Locate("IDM_URKUNDE", 1);
        // The participant rows go first; the deed itself is then refused.
        w->findChild<TAdvSmoothButton *>("AdvSmoothButton3")->click();
        // Expected 2: after the refusal the participants table still shows deed 1's two rows,
        // matching the A and B rows checked in the database below.
        participantsShown = Dm->ZTableUrkundeBeteiligte.RecordCount();
        w->close();
    });
    ShowPreview(Dm->DeedsDataSet());
    EXPECT_EQ(Column("select IDM_URKUNDE from URKUNDE order by 1"), "1,2,3");
    EXPECT_EQ(Column("select PERSONTEXT from URKUNDEBETEIDIGTE order by 1"), "A,B,C");
    EXPECT_EQ(participantsShown, 2);
    // Two boxes: the delete question first, then the error.
    ASSERT_EQ(Messages.Entries.size(), 2u);
    EXPECT_EQ(Messages.Entries[1].Title, "Fehler");
    // What could not be done first, then the server's words.
    EXPECT_TRUE(Messages.Entries[1].Text.startsWith("Die Urkunde 1 konnte nicht gelöscht werden.\r"))
        << Messages.Entries[1].Text.toStdString();
    // The trigger's exception text must appear in the error box.
    EXPECT_TRUE(Messages.Entries[1].Text.contains("Urkunde gesperrt"));
}

TEST_F(MaintenanceView, RepairsCloseTheDatasetsAfterWritingPendingEditsAndLogRefusals)
{
    TDataSet *deeds = Dm->DeedsDataSet();
    deeds->Locate("IDM_URKUNDE", 2);
    // Deed 2 is left in edit with an unsaved remark. The repairs must write it before closing the
    // datasets.
    deeds->Edit();
    deeds->FieldByName("BEMERKUNG")->SetAsString("noch nicht gespeichert");
    WhenModal([&](TQVZFORM *w) {
        w->findChild<TAdvSmoothButton *>("AdvSmoothButton2")->click(); // re-activates the key index
        w->findChild<TAdvSmoothButton *>("AdvSmoothButton4")->click(); // drops URKUNDE_IDX1
        // The index is gone now, so activating it is refused.
        w->findChild<TAdvSmoothButton *>("AdvSmoothButton5")->click();
        w->close();
    });
    ShowPreview(deeds);
    // The remark reached the database, so the pending edit was posted rather than dropped.
    EXPECT_EQ(Column("select BEMERKUNG from URKUNDE where IDM_URKUNDE = 2"), "noch nicht gespeichert");
    // The drop from AdvSmoothButton4 took effect.
    EXPECT_EQ(Column("select count(*) from RDB$INDICES where RDB$INDEX_NAME = 'URKUNDE_IDX1'"), "0");
    for (TDataSet *d : Dm->TablesAndQueries())
        EXPECT_FALSE(d->Active()) << d->objectName().toStdString();
    bool logged = false;
    for (const QString &line : Folder.LogTexts())
        logged =
            logged || (line.startsWith("Error: alter index  URKUNDE_IDX1 Active    ") && line.size() > 50);
    EXPECT_TRUE(logged);
    // Exactly one error box, from the refused activation.
    ASSERT_EQ(Messages.Entries.size(), 1u);
    EXPECT_EQ(Messages.Entries[0].Title, "Fehler");
}

TEST_F(MaintenanceView, FilterOffShowsTheWholeTable)
{
    // Deed 9 is dated 2023; the expected counts show the filter below hides it and keeps the three
    // seeded deeds.
    Sql("insert into URKUNDE (IDM_URKUNDE, URKUNDENNUMMER, AUSSTELLUNGSTAG) values (9, '9', '2023-05-01')");
    Dm->ZTableUrkunde.SetFilter("AUSSTELLUNGSTAG >= 45292");
    Dm->ZTableUrkunde.SetFiltered(true);
    int before = 0, after = 0;
    WhenModal([&](TQVZFORM *w) {
        auto *grid = w->findChild<TJvDBGrid *>("JvDBGrid1");
        before = grid->model()->rowCount();
        // AdvSmoothButton1 switches the filter off, so the row count goes from 3 to 4.
        w->findChild<TAdvSmoothButton *>("AdvSmoothButton1")->click();
        after = grid->model()->rowCount();
        w->close();
    });
    // The table itself is previewed here, not DeedsDataSet.
    ShowPreview(&Dm->ZTableUrkunde);
    EXPECT_EQ(before, 3);
    EXPECT_EQ(after, 4);
}
} // namespace
