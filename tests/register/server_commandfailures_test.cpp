// The commands of the main window and of the person window on a register database of the real
// Firebird server (127.0.0.1:3050), reached through a relay of the test's own, when the line to the
// server is cut, and when another workstation has closed or deleted the deed meanwhile: one message
// box for one failure, German first, saying what could not be done and then why, and nothing that
// was typed lost.
#include "base/u_errors.h"
#include "platform/clock.h"
#include "platform/db_navigator.h"
#include "platform/exceptions.h"
#include "platform/u_finddialog.h"
#include "platform/u_widgets.h"
#include "register/F_PersonAuswahl.h"
#include "register/F_PersonData.h"
#include "register/F_RolleMain.h"
#include "register/dm_notar.h"
#include "register/u_VelloranConfig.h"
#include "register/u_notarrules.h"
#include "support/db_fixture.h"
#include "support/messagebox_recorder.h"
#include "support/startup_programfolder.h"
#include "support/tcp_proxy.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

namespace
{
constexpr int kYear = 2025;
const QString kLineCut = QStringLiteral("Die Verbindung zum Datenbankserver ist unterbrochen.");
const QString kTyped = QStringLiteral("Grundstückskauf Müller");

// The main window and the person window of one workstation, on a deed of the year with one
// participant, whose person has one representative.
class CommandsOnTheServer : public TServerDbFixture
{
  protected:
    void SetUp() override
    {
        TServerDbFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NE(Server.Port(), 0);
        ASSERT_NO_THROW(Db.Connect());
        ProgramFolder = Folder.Path();
        Person = AddPerson(QStringLiteral("Muster"), QStringLiteral("Anna"), QStringLiteral("Köln"));
        const int representative =
            AddPerson(QStringLiteral("Weber"), QStringLiteral("Karl"), QStringLiteral("Bonn"));
        Db.Execute(
            QStringLiteral("insert into PERSON2PERSON (IDM_PERSON2PERSON, FROMPERSON, TOPERSON) values "
                           "(gen_id(GEN_PERSON2PERSON_ID, 1), ?, ?)"),
            {Person, representative});
        Deed = int(Db.GeneratorValue(QStringLiteral("GEN_URKUNDE_IDM")));
        Db.Execute(
            QStringLiteral("insert into URKUNDE (IDM_URKUNDE, URKUNDENNUMMER, AUSSTELLUNGSTAG, "
                           "ORTAMTSGESCHAEFT, GEGENSTAND, READONLY) values (?, '1', ?, 'Amt', 'Kauf', 0)"),
            {Deed, QDateTime(QDate(kYear, 3, 1), QTime(0, 0))});
        Db.Execute(
            QStringLiteral("insert into URKUNDEBETEIDIGTE (IDM_URKUNDEBETEIDIGTE, URKUNDE_ID, PERSON_ID, "
                           "PERSONTEXT) values (gen_id(GEN_URKUNDEBETEIDIGTE_IDM, 1), ?, ?, ?)"),
            {Deed, Person, QStringLiteral("Anna Muster,Köln")});
        ProgramConfig = {};
        ProgramConfig.ConnectionString = QStringLiteral("localhost/%1=%2").arg(Server.Port()).arg(Path);
        ProgramConfig.DBType = kDBTypeFirebird;
        ProgramConfig.Autologon = true;
        Window = std::make_unique<TForm_RolleMain>();
        ASSERT_TRUE(Window->FormCreate());
        ASSERT_EQ(ShowPersonForm(Person), 0);
        ASSERT_NE(Form_Person, nullptr);
        Boxes.Entries.clear();
    }
    void TearDown() override
    {
        Server.Up();
        delete Form_Person;
        Window.reset();
        delete DataModul_Notar;
        TServerDbFixture::TearDown();
    }

    int AddPerson(const QString &name, const QString &firstName, const QString &city)
    {
        const int key = int(Db.GeneratorValue(QStringLiteral("GEN_PERSON")));
        Db.Execute(
            QStringLiteral("insert into PERSON (IDM_PERSON, NAME, FIRSTNAME, CITY) values (?, ?, ?, ?)"),
            {key, name, firstName, city});
        return key;
    }

    qint64 Count(const QString &sql, const QVariantList &params = {})
    {
        return Db.Execute(sql, params).Rows.value(0).value(0).toLongLong();
    }

    // Types into a control as the user does.
    static void Type(QLineEdit *edit, const QString &text)
    {
        edit->setText(text);
        emit edit->textEdited(text);
    }

    TDataSet &Deeds() { return *DataModul_Notar->DeedsDataSet(); }
    QString DeedField(const char *name) { return Deeds().FieldByName(QString::fromLatin1(name))->AsString(); }

    // The messages shown, one text each, for a failure report.
    QString Shown() const
    {
        QStringList shown;
        for (const auto &box : Boxes.Entries)
            shown << box.Title + QStringLiteral(": ") +
                         QString(box.Text).replace(QLatin1Char('\r'), QLatin1Char('|'));
        return shown.join(QStringLiteral("\n"));
    }

    TClockOverride Clock{QDateTime(QDate(kYear, 6, 2), QTime(9, 0))};
    TTempProgramFolder Folder;
    TTcpProxy Server;
    TMessageBoxRecorder Boxes;
    std::unique_ptr<TForm_RolleMain> Window;
    int Person = 0;
    int Deed = 0;
};

// ---- the line to the server cut ----------------------------------------------------------------

struct TLineCutCase {
    const char *Command;
    // Runs before the line is cut (typing, as a rule).
    std::function<void(CommandsOnTheServer &, TForm_RolleMain &)> Before;
    // The command as the user gives it, through its menu item, button or the window's guard.
    std::function<void(CommandsOnTheServer &, TForm_RolleMain &)> Run;
    // Questions the command asks before it reaches the database (answered OK).
    int Questions;
    // What the one error message begins with: what could not be done.
    QString Lead;
    // What must still be there afterwards (the typed values, as a rule).
    std::function<void(CommandsOnTheServer &)> Kept;
};

void PrintTo(const TLineCutCase &c, std::ostream *os)
{
    *os << c.Command;
}

class LineCut : public CommandsOnTheServer, public ::testing::WithParamInterface<TLineCutCase>
{
  public:
    using CommandsOnTheServer::DeedField;
    using CommandsOnTheServer::Deeds;
    using CommandsOnTheServer::Type;
    int PersonKey() const { return Person; }
};

void TypeSubject(CommandsOnTheServer &, TForm_RolleMain &w)
{
    w.Edit1->trigger();
    w.DBComboBox1->setEditText(kTyped);
    emit w.DBComboBox1->lineEdit()->textEdited(kTyped);
}

void KeepsTypedSubjectInEdit(CommandsOnTheServer &t)
{
    auto &c = static_cast<LineCut &>(t);
    EXPECT_EQ(c.Deeds().State(), TDataSetState::Edit);
    EXPECT_EQ(c.DeedField("GEGENSTAND"), kTyped);
}

void RunGuarded(const std::function<void()> &f)
{
    Guarded(f);
}

const TLineCutCase kLineCutCases[] = {
    {"Neu", nullptr, [](auto &, auto &w) { w.Neu1->trigger(); }, 0, kMsgNewDeedFailed, nullptr},
    {"EditUndSpeichern", TypeSubject,
     [](auto &, auto &) { RunGuarded([] { DataModul_Notar->DeedsDataSet()->Post(); }); }, 0,
     kMsgDeedPostError.chopped(1), KeepsTypedSubjectInEdit},
    {"Abschliessen", TypeSubject, [](auto &, auto &w) { w.Abschliessen1->trigger(); }, 0,
     kMsgDeedPostError.chopped(1), KeepsTypedSubjectInEdit},
    {"VertretungEinfuegen", nullptr, [](auto &, auto &w) { w.Vertretungeinfgen1->trigger(); }, 0,
     kMsgRepresentationChangeFailed, nullptr},
    {"UrkundeAlsVorlage", nullptr, [](auto &, auto &w) { w.ActionUrkundealsVorlageuebernehmen->trigger(); },
     0, kMsgTemplateDeedFailed, nullptr},
    {"PersonHinzufuegen", nullptr,
     [](auto &t, auto &) {
         const int person = static_cast<LineCut &>(t).PersonKey();
         RunGuarded(
             [person] { DataModul_Notar->AddPersonToDeed(QStringLiteral("Anna Muster,Köln"), person); });
     },
     0, kMsgPersonNotEntered.chopped(1), nullptr},
    {"PersonEntfernen", nullptr, [](auto &, auto &w) { w.ActionPersonentfernen->trigger(); }, 1,
     kMsgParticipantsDeleteError.chopped(1), nullptr},
    {"GeheZurUrkunde",
     [](auto &, auto &w) {
         w.FindDialog1->SetFindText(QStringLiteral("1"));
         w.FindDialog1->Guard = RunGuarded;
     },
     [](auto &, auto &w) { w.FindDialog1->ButtonFindNext->click(); }, 0, kMsgSearchFailed, nullptr},
    {"Volltextsuche",
     [](auto &, auto &w) {
         w.FindDialog2->SetFindText(QStringLiteral("Anna"));
         w.FindDialog2->Guard = RunGuarded;
     },
     [](auto &, auto &w) { w.FindDialog2->ButtonFindNext->click(); }, 0, kMsgSearchFailed, nullptr},
    {"PersonNeuAnlegen", nullptr, [](auto &, auto &) { Form_Person->ActionNeuAnlegen->trigger(); }, 0,
     kMsgNewPersonFailed, nullptr},
    {"PersonSpeichern",
     [](auto &, auto &) {
         Form_Person->NavigatorEdit->click();
         LineCut::Type(Form_Person->DBEdit1, kTyped);
     },
     [](auto &, auto &) { Form_Person->ASButtonOK->click(); }, 0,
     QStringLiteral("Speichern der Person ist nicht möglich."),
     [](auto &) {
         EXPECT_EQ(DataModul_Notar->ZTablePerson.State(), TDataSetState::Edit);
         EXPECT_EQ(DataModul_Notar->ZTablePerson.FieldByName(QStringLiteral("NAME"))->AsString(), kTyped);
     }},
    {"PersonLoeschen", nullptr, [](auto &, auto &) { Form_Person->NavigatorDelete->click(); }, 1,
     QStringLiteral("Diese Person kann nicht gelöscht werden."), nullptr},
    {"PersonKopieren", nullptr, [](auto &, auto &) { Form_Person->NeuanlegenmitKopieren1->trigger(); }, 0,
     QStringLiteral("Die Kopie konnte nicht angelegt werden."), nullptr},
    {"PersonZurUrkunde", nullptr, [](auto &, auto &) { Form_Person->ASBPersonToUrkunde->click(); }, 0,
     kMsgPersonNotEntered.chopped(1), nullptr},
    {"VertreterLoeschen", nullptr, [](auto &, auto &) { Form_Person->ActionVertreterenfernen->trigger(); }, 1,
     kMsgRemoveRepresentativeFailed.chopped(1), nullptr},
};

TEST_P(LineCut, OneGermanMessageSaysWhatWasNotDoneAndWhyAndNothingTypedIsLost)
{
    const TLineCutCase &c = GetParam();
    TForm_RolleMain &w = *Window;
    if (c.Before)
        c.Before(*this, w);
    const qint64 deeds = Count(QStringLiteral("select count(*) from URKUNDE"));
    const qint64 persons = Count(QStringLiteral("select count(*) from PERSON"));
    const qint64 participants = Count(QStringLiteral("select count(*) from URKUNDEBETEIDIGTE"));
    const qint64 relations = Count(QStringLiteral("select count(*) from PERSON2PERSON"));

    Server.Down();
    c.Run(*this, w);

    ASSERT_EQ(Boxes.Entries.size(), size_t(c.Questions + 1)) << Shown().toStdString();
    const auto &box = Boxes.Entries.back();
    EXPECT_EQ(box.Title, QStringLiteral("Fehler"));
    EXPECT_TRUE(box.Text.startsWith(c.Lead + QLatin1Char('\r') + kLineCut)) << Shown().toStdString();
    if (c.Kept)
        c.Kept(*this);

    // Nothing was written, and the next command after the line is back works on a new connection.
    Server.Up();
    EXPECT_EQ(Count(QStringLiteral("select count(*) from URKUNDE")), deeds);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from PERSON")), persons);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from URKUNDEBETEIDIGTE")), participants);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from PERSON2PERSON")), relations);
    Boxes.Entries.clear();
    EXPECT_TRUE(Guarded([this] { Deeds().Refresh(); }));
    EXPECT_TRUE(Boxes.Entries.empty()) << Shown().toStdString();
}

INSTANTIATE_TEST_SUITE_P(MainAndPersonWindow, LineCut, ::testing::ValuesIn(kLineCutCases),
                         [](const auto &info) { return std::string(info.param.Command); });

// ---- the statistics and the year while the server is gone -------------------------------------

TEST_F(CommandsOnTheServer, StatisticsWithoutTheServerSayOnlyThatTheConnectionFailed)
{
    Boxes.DefaultAnswer = 2; // "Abbruch": no configuration dialog
    Server.Down();
    EXPECT_FALSE(Guarded([] { DataModul_Notar->RefreshStatistik(); }));
    ASSERT_EQ(Boxes.Entries.size(), 1u) << Shown().toStdString();
    EXPECT_TRUE(
        Boxes.Entries[0].Text.startsWith(QStringLiteral("Verbindung zum DB-Server ist nicht möglich.")));
}

// A year that cannot be opened does not become the active year: the window and the data module
// stay with the year shown, and once the server is back "Neu" stores the deed in that year,
// numbered on, without asking about another year.
TEST_F(CommandsOnTheServer, AYearThatCouldNotBeOpenedLeavesTheShownYearActive)
{
    TForm_RolleMain &w = *Window;
    Server.Down();
    WhenModal([](TQVZFORM *dialog) {
        auto *spin = dialog->findChild<QSpinBox *>(QStringLiteral("SpinEdit1"));
        ASSERT_NE(spin, nullptr);
        spin->setValue(kYear - 1);
        QTest::mouseClick(dialog->findChild<TAdvSmoothButton *>(QStringLiteral("ASButtonOK")),
                          Qt::LeftButton);
    });
    w.Jahr1->trigger();
    ASSERT_EQ(Boxes.Entries.size(), 1u) << Shown().toStdString();
    EXPECT_TRUE(
        Boxes.Entries[0].Text.startsWith(YearNotOpenedMessage(kYear - 1) + QLatin1Char('\r') + kLineCut))
        << Shown().toStdString();
    EXPECT_EQ(DataModul_Notar->ActiveYear, kYear);
    EXPECT_EQ(w.FActiveYear, kYear);
    EXPECT_EQ(w.Label6->Caption(), ActiveYearLabelCaption(kYear));

    Server.Up();
    Boxes.Entries.clear();
    w.Neu1->trigger();
    EXPECT_TRUE(Boxes.Entries.empty()) << Shown().toStdString();
    EXPECT_EQ(Deeds().State(), TDataSetState::Edit);
    EXPECT_EQ(DeedField("URKUNDENNUMMER"), QStringLiteral("2"));
    EXPECT_EQ(Count(QStringLiteral("select count(*) from URKUNDE where URKUNDENNUMMER = '2' and "
                                   "AUSSTELLUNGSTAG = ?"),
                    {QDateTime(QDate(kYear, 6, 2), QTime(0, 0))}),
              1);
}

// ---- the deed closed or deleted by another workstation -----------------------------------------

struct TElsewhereCase {
    const char *Command;
    const char *Elsewhere; // the other workstation's statement on the deed
    std::function<void(TForm_RolleMain &)> Run;
    QString Message;
};

void PrintTo(const TElsewhereCase &c, std::ostream *os)
{
    *os << c.Command;
}

class DeedChangedElsewhere : public CommandsOnTheServer, public ::testing::WithParamInterface<TElsewhereCase>
{
};

const char *const kCloseElsewhere = "update URKUNDE set READONLY = 1 where IDM_URKUNDE = ?";
const char *const kDeleteElsewhere = "execute block (deed integer = ?) as begin "
                                     "delete from URKUNDEBETEIDIGTE where URKUNDE_ID = :deed; "
                                     "delete from URKUNDE where IDM_URKUNDE = :deed; end";

const TElsewhereCase kElsewhereCases[] = {
    {"EditGeschlossen", kCloseElsewhere, [](auto &w) { w.Edit1->trigger(); }, kMsgDeedAlreadyClosed},
    {"AbschliessenGeschlossen", kCloseElsewhere, [](auto &w) { w.Abschliessen1->trigger(); },
     kMsgDeedAlreadyClosed},
    {"EditGeloescht", kDeleteElsewhere, [](auto &w) { w.Edit1->trigger(); }, kMsgDeedGone},
    {"AbschliessenGeloescht", kDeleteElsewhere, [](auto &w) { w.Abschliessen1->trigger(); }, kMsgDeedGone},
};

// Taking a deed into editing, or closing it, asks the database first: a deed closed or deleted
// elsewhere is said so at once, the user never types into it, and the window shows the deeds as
// the database holds them.
TEST_P(DeedChangedElsewhere, IsSaidAtOnceAndNotTakenIntoEditing)
{
    const TElsewhereCase &c = GetParam();
    TForm_RolleMain &w = *Window;
    ASSERT_TRUE(w.Edit1->isEnabled());
    Db.Execute(QString::fromLatin1(c.Elsewhere), {Deed});
    c.Run(w);
    ASSERT_EQ(Boxes.Entries.size(), 1u) << Shown().toStdString();
    EXPECT_EQ(Boxes.Entries[0].Title, QStringLiteral("Fehler"));
    EXPECT_EQ(Boxes.Entries[0].Text, c.Message);
    EXPECT_EQ(Deeds().State(), TDataSetState::Browse);
    if (c.Message == kMsgDeedAlreadyClosed) {
        EXPECT_EQ(Deeds().FieldByName(QStringLiteral("IDM_URKUNDE"))->AsInteger(), Deed);
        EXPECT_FALSE(w.Edit1->isEnabled());
        EXPECT_FALSE(w.ActionPersonhinzufuegen->isEnabled());
    } else {
        EXPECT_FALSE(Deeds().Locate(QStringLiteral("IDM_URKUNDE"), Deed));
    }
}

INSTANTIATE_TEST_SUITE_P(MainWindow, DeedChangedElsewhere, ::testing::ValuesIn(kElsewhereCases),
                         [](const auto &info) { return std::string(info.param.Command); });

// A person entered into a deed that another workstation deleted (a participant removed goes the
// same way):
// one message that the deed is gone, nothing written, and the window no longer shows the deed.
TEST_F(CommandsOnTheServer, ParticipantsOfADeedDeletedElsewhereSayTheDeedIsGone)
{
    Db.Execute(QString::fromLatin1(kDeleteElsewhere), {Deed});
    Form_Person->ASBPersonToUrkunde->click(); // the representative question, answered OK
    ASSERT_EQ(Boxes.Entries.size(), 2u) << Shown().toStdString();
    EXPECT_EQ(Boxes.Entries[1].Title, QStringLiteral("Fehler"));
    EXPECT_EQ(Boxes.Entries[1].Text, kMsgDeedGone);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from URKUNDEBETEIDIGTE")), 0);
    EXPECT_FALSE(Deeds().Locate(QStringLiteral("IDM_URKUNDE"), Deed));
}

// Closed elsewhere while this workstation was already typing: the save is refused with one
// message naming the other workstation, and the deed stays in edit with what was typed, so that
// nothing goes without the user's word; the closed deed in the database stays as it was.
TEST_F(CommandsOnTheServer, ADeedClosedElsewhereWhileTypingKeepsWhatWasTyped)
{
    TForm_RolleMain &w = *Window;
    w.Edit1->trigger();
    Db.Execute(QString::fromLatin1(kCloseElsewhere), {Deed});
    w.DBComboBox1->setEditText(kTyped);
    emit w.DBComboBox1->lineEdit()->textEdited(kTyped);
    EXPECT_FALSE(Guarded([this] { Deeds().Post(); }));
    ASSERT_EQ(Boxes.Entries.size(), 1u) << Shown().toStdString();
    EXPECT_TRUE(Boxes.Entries[0].Text.startsWith(kMsgDeedPostError));
    EXPECT_TRUE(Boxes.Entries[0].Text.contains(QStringLiteral("anderen Arbeitsstation")));
    EXPECT_EQ(Deeds().State(), TDataSetState::Edit);
    EXPECT_EQ(DeedField("GEGENSTAND"), kTyped);
    EXPECT_EQ(
        Count(QStringLiteral("select count(*) from URKUNDE where GEGENSTAND = 'Kauf' and READONLY = 1")), 1);
}

// "Stammdaten" while the server is gone, the person window not yet made: one message says the
// persons could not be read, instead of nothing happening; once the server is back it opens.
TEST_F(CommandsOnTheServer, ThePersonWindowThatCannotReadThePersonsSaysSo)
{
    delete Form_Person;
    DataModul_Notar->ZTablePerson.Close();
    Server.Down();
    Window->Stammdaten1->trigger();
    ASSERT_EQ(Boxes.Entries.size(), 1u) << Shown().toStdString();
    EXPECT_EQ(Boxes.Entries[0].Title, QStringLiteral("Fehler"));
    EXPECT_TRUE(Boxes.Entries[0].Text.startsWith(kMsgPersonsNotRead + kLineCut)) << Shown().toStdString();

    Server.Up();
    Boxes.Entries.clear();
    Window->Stammdaten1->trigger();
    EXPECT_TRUE(Boxes.Entries.empty()) << Shown().toStdString();
    ASSERT_NE(Form_Person, nullptr);
    EXPECT_TRUE(Form_Person->isVisible());
    EXPECT_TRUE(DataModul_Notar->ZTablePerson.Active());
}

// "Vertreter hinzufügen" whose line is cut after the representative was picked: one message says
// that the representative was not added and why, and no relation is stored.
TEST_F(CommandsOnTheServer, ARepresentativeThatCannotBeStoredIsToldOnce)
{
    const qint64 relations = Count(QStringLiteral("select count(*) from PERSON2PERSON"));
    WhenModal([this](TQVZFORM *w) {
        auto *d = qobject_cast<TForm_PersonAuswahl *>(w);
        ASSERT_NE(d, nullptr);
        d->EditKreterium->setText(QStringLiteral("Weber"));
        d->Search();
        Server.Down();
        d->LMDButtonOKClick();
    });
    Form_Person->ActionVertreterhinzufuegen->trigger();
    ASSERT_EQ(Boxes.Entries.size(), 1u) << Shown().toStdString();
    EXPECT_TRUE(Boxes.Entries[0].Text.startsWith(kMsgAddRepresentativeFailed + QLatin1Char('\r') + kLineCut))
        << Shown().toStdString();
    Server.Up();
    EXPECT_EQ(Count(QStringLiteral("select count(*) from PERSON2PERSON")), relations);
}

// A deed taken into editing while the server is gone is edited all the same (nothing tells the
// program then that it was closed elsewhere): what is typed is saved once the server is back.
TEST_F(CommandsOnTheServer, ADeedEditedWhileTheServerIsGoneIsSavedOnceItIsBack)
{
    TForm_RolleMain &w = *Window;
    Server.Down();
    w.Edit1->trigger();
    EXPECT_TRUE(Boxes.Entries.empty()) << Shown().toStdString();
    ASSERT_EQ(Deeds().State(), TDataSetState::Edit);
    w.DBComboBox1->setEditText(kTyped);
    emit w.DBComboBox1->lineEdit()->textEdited(kTyped);
    Server.Up();
    EXPECT_TRUE(Guarded([this] { Deeds().Post(); }));
    EXPECT_TRUE(Boxes.Entries.empty()) << Shown().toStdString();
    EXPECT_EQ(Count(QStringLiteral("select count(*) from URKUNDE where IDM_URKUNDE = ? and GEGENSTAND = ?"),
                    {Deed, kTyped}),
              1);
}

// ---- the person held by another workstation ----------------------------------------------------

// Another workstation changes the shown person and has not committed yet: "Speichern" waits out
// the lock and is refused with one message, German first, naming the other workstation, and the
// person stays in edit with what was typed; once the other workstation is done, it is saved.
TEST_F(CommandsOnTheServer, APersonHeldByAnotherWorkstationKeepsWhatWasTypedUntilItCanBeSaved)
{
    Form_Person->NavigatorEdit->click();
    Type(Form_Person->DBEdit1, kTyped);
    Db.StartTransaction();
    Db.Execute(QStringLiteral("update PERSON set PHONE = '0221 123' where IDM_PERSON = ?"), {Person});
    Form_Person->ASButtonOK->click();
    ASSERT_EQ(Boxes.Entries.size(), 1u) << Shown().toStdString();
    EXPECT_EQ(Boxes.Entries[0].Title, QStringLiteral("Fehler"));
    EXPECT_TRUE(Boxes.Entries[0].Text.startsWith(QStringLiteral("Speichern der Person ist nicht möglich.\r") +
                                                 kMsgBusyElsewhereData))
        << Shown().toStdString();
    TDataSet &person = DataModul_Notar->ZTablePerson;
    EXPECT_EQ(person.State(), TDataSetState::Edit);
    EXPECT_EQ(Form_Person->DBEdit1->text(), kTyped);

    Db.Rollback();
    Boxes.Entries.clear();
    Form_Person->ASButtonOK->click();
    EXPECT_TRUE(Boxes.Entries.empty()) << Shown().toStdString();
    EXPECT_EQ(person.State(), TDataSetState::Browse);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from PERSON where IDM_PERSON = ? and NAME = ?"),
                    {Person, kTyped}),
              1);
}
} // namespace
