// Participants of a deed: the register text of a person, entering a person with the
// representatives the user takes, removing a participant, and the participants' error events.
#include "base/F_Messagesbox.h"
#include "base/u_logfile.h"
#include "platform/exceptions.h"
#include "register/dm_notar.h"
#include "register/u_VelloranConfig.h"
#include "register/u_notarrules.h"

#include <limits>

namespace
{
const QString kPersonId = QStringLiteral("PERSON_ID");
const QString kPersonText = QStringLiteral("PERSONTEXT");

// Range of an integer column, as its type holds it.
bool IntegerFits(const TField &field, qint64 value)
{
    switch (field.DataType()) {
    case TFieldType::SmallInt:
        return value >= std::numeric_limits<qint16>::min() && value <= std::numeric_limits<qint16>::max();
    case TFieldType::Integer:
        return value >= std::numeric_limits<qint32>::min() && value <= std::numeric_limits<qint32>::max();
    default:
        return true;
    }
}

// Sets a flag for the time of a scope.
struct TFlagOn {
    bool &Flag;
    explicit TFlagOn(bool &flag) : Flag(flag) { Flag = true; }
    ~TFlagOn() { Flag = false; }
    TFlagOn(const TFlagOn &) = delete;
    TFlagOn &operator=(const TFlagOn &) = delete;
};

// Closes a query when the scope ends, whatever happened inside.
struct TCloseOnExit {
    TDataSet *DataSet;
    ~TCloseOnExit()
    {
        try {
            DataSet->Close();
        } catch (...) {
        }
    }
};
} // namespace

void TDataModul_Notar::GetPersonText(TDataSet &ds, QString &text, int &id)
{
    try {
        id = int(ds.FieldByName(QStringLiteral("IDM_PERSON"))->AsInteger());
        const QString maiden = ds.FieldByName(QStringLiteral("MaidenName"))->AsString();
        const QString firstName = ds.FieldByName(QStringLiteral("FirstName"))->AsString();
        const QString name = ds.FieldByName(QStringLiteral("Name"))->AsString();
        const QString town = ds.FieldByName(QStringLiteral("CITY"))->AsString();
        text = PersonText(firstName, name, maiden, town);
    } catch (...) {
        // The caller keeps the text it had.
    }
}

QString TDataModul_Notar::RepresentativesOf(int id)
{
    AuswahlVertreter.Close();
    // The representatives in the order in which they were entered: the register text and the
    // picker list them so, the same on every run.
    AuswahlVertreter.SetSQL(
        QStringLiteral("select * from person,person2person where (IDM_Person=ToPerson) And "
                       "(FromPERSON=%1) order by IDM_PERSON2PERSON")
            .arg(id));
    TCloseOnExit closer{&AuswahlVertreter};
    AuswahlVertreter.Open();
    const int rows = AuswahlVertreter.RecordCount();
    if (rows == 1) {
        TDataSet &q = AuswahlVertreter;
        const QString rep = RepresentativeText(q.FieldByName(QStringLiteral("Name"))->AsString(),
                                               q.FieldByName(QStringLiteral("FirstName"))->AsString(),
                                               q.FieldByName(QStringLiteral("City"))->AsString());
        if (ShowMessageBox(kTitleTakeRepresentative, RepresentativeQuestion(rep)) == 1)
            return rep;
        return QString();
    }
    if (rows > 1) {
        QString list;
        if (SelectRepresentatives)
            SelectRepresentatives(AuswahlVertreter, list);
        return list;
    }
    return QString();
}

void TDataModul_Notar::AddPersonToDeed(const QString &text, int id)
{
    try {
        if (!IsDeedOpen()) {
            ShowMessageBoxOK(kTitleError, kMsgDeedAlreadyClosed);
            return;
        }
        const QString representatives = RepresentativesOf(id);
        // The question or the picker was closed by the end of the program, not answered by the
        // user: the person goes in only with the representatives the user chose, so not at all.
        if (MessageBoxesEnded()) {
            WriteLog(QStringLiteral("Person %1 nicht zur Urkunde hinzugefügt: das Programm wurde während der "
                                    "Wahl der Vertreter beendet.")
                         .arg(id),
                     1);
            return;
        }
        if (DeedsDataSet()->IsEmpty())
            throw EDatabaseError(kMsgNoDeed);
        TDataSet *p = &ZTableUrkundeBeteiligte;
        // A key the column cannot hold would leave a half-filled row behind: refuse it first.
        if (!IntegerFits(*p->FieldByName(kPersonId), id)) {
            ShowMessageBoxOK(kTitleError, kMsgParticipantsPostError +
                                              QStringLiteral("Die Personennummer %1 ist zu groß.").arg(id));
            return;
        }
        // A text the column cannot hold is refused whole, never cut.
        const QString participantText = ParticipantText(text, representatives);
        const int maxLength = p->FieldByName(kPersonText)->Size();
        if (maxLength > 0 && participantText.size() > maxLength) {
            ShowMessageBoxOK(kTitleError,
                             kMsgParticipantsPostError +
                                 QStringLiteral("Der Beteiligtentext (Feld PERSONTEXT) ist %1 "
                                                "Zeichen lang; erlaubt sind höchstens %2 Zeichen.")
                                     .arg(participantText.size())
                                     .arg(maxLength));
            return;
        }
        p->Append();
        try {
            TFlagOn check{FCheckDeedOpen};
            p->FieldByName(kPersonId)->SetAsInteger(id);
            p->FieldByName(kPersonText)->SetAsString(participantText);
            // A refusal of the database has been told by the participants' post error, which ends
            // with the silent abort: the deed itself is there, so no second message below.
            p->Post();
        } catch (...) {
            // Never leave a row behind that was not written.
            if (p->State() == TDataSetState::Insert)
                p->Cancel();
            throw;
        }
        p->Refresh();
    } catch (const EDeedNotOpen &refusal) {
        // Another workstation closed or deleted the deed after this one read it.
        TellDeedNotOpen(refusal);
    } catch (const EAbort &) {
        // Refused with its own message (or none wanted).
    } catch (const std::exception &e) {
        // "No deed" only where there is none to enter the person into; any other failure (the
        // representatives not read, the connection gone) says what could not be done and why.
        const TDataSet *deeds = DeedsDataSet();
        if (!deeds->Active() || deeds->IsEmpty())
            ShowMessageBoxOK(kTitleError, kMsgNoDeed);
        else
            ShowMessageBoxOK(kTitleError, kMsgPersonNotEntered + ErrorMessage(e));
    } catch (...) {
        ShowMessageBoxOK(kTitleError, kMsgNoDeed);
    }
}

void TDataModul_Notar::AddCurrentPersonToDeed(TDataSet &table)
{
    if (table.State() == TDataSetState::Edit)
        table.Post();
    if (!IsDeedOpen())
        return;
    QString text;
    int id = 0;
    GetPersonText(table, text, id);
    // An empty person table, or a new person not saved yet, has no key: entering "person 0" would
    // only end in the database's foreign-key refusal.
    if (id <= 0) {
        ShowMessageBoxOK(kTitleError, QStringLiteral("Es ist keine gespeicherte Person ausgewählt."));
        return;
    }
    AddPersonToDeed(text, id);
}

QString TDataModul_Notar::CurrentParticipantText()
{
    return ZTableUrkundeBeteiligte.FieldByName(kPersonText)->AsString();
}

void TDataModul_Notar::DeleteCurrentParticipant()
{
    try {
        TFlagOn check{FCheckDeedOpen};
        ZTableUrkundeBeteiligte.Delete();
    } catch (const EDeedNotOpen &refusal) {
        TellDeedNotOpen(refusal);
    }
}

void TDataModul_Notar::ZTableUrkundeBeteiligteBeforeWriteRow(TDataSet &ds, TRowChange change)
{
    if (!FCheckDeedOpen || change == TRowChange::Update)
        return;
    // Locking the deed's row keeps another workstation from closing it until this change is
    // committed; a close committed before is seen here.
    CheckDeedOpenInDatabase(ds.FieldByName(QStringLiteral("URKUNDE_ID"))->Value(), true);
}

EDeedNotOpen::EDeedNotOpen(bool gone)
    : std::runtime_error((gone ? kMsgDeedGone : kMsgDeedAlreadyClosed).toStdString()), FGone(gone)
{
}

void TDataModul_Notar::CheckDeedOpenInDatabase(const QVariant &deedKey, bool lock)
{
    const QString withLock =
        lock && ProgramConfig.DBType == kDBTypeFirebird ? QStringLiteral(" WITH LOCK") : QString();
    const TResultSet r = ZConnectionFirebird.Execute(
        QStringLiteral("SELECT READONLY FROM URKUNDE WHERE IDM_URKUNDE = ?") + withLock, {deedKey});
    if (r.Rows.isEmpty())
        throw EDeedNotOpen(true);
    if (r.Rows[0].value(0).toLongLong() != 0)
        throw EDeedNotOpen(false);
}

void TDataModul_Notar::TellDeedNotOpen(const EDeedNotOpen &refusal)
{
    ShowMessageBoxOK(kTitleError, QString::fromUtf8(refusal.what()));
    RefreshDeedsAfterRefusal();
}

// Shows the deed as the database holds it, so that the commands for an open deed go away.
void TDataModul_Notar::RefreshDeedsAfterRefusal()
{
    try {
        if (DeedsDataSet()->State() == TDataSetState::Browse)
            DeedsDataSet()->Refresh();
    } catch (...) {
    }
}

// The participants' error events tell the user and then end the command with the silent abort, so
// that the error is not shown a second time by the program's handler of uncaught errors.
void TDataModul_Notar::ZTableUrkundeBeteiligteApplyUpdateError(TDataSet &, EDatabaseError &error,
                                                               TDataAction &action)
{
    ShowMessageBoxOK(kTitleError, kMsgParticipantsApplyUpdateError + error.Message());
    action = TDataAction::Abort;
}

void TDataModul_Notar::ZTableUrkundeBeteiligteEditError(TDataSet &, EDatabaseError &error,
                                                        TDataAction &action)
{
    ShowMessageBoxOK(kTitleError, kMsgParticipantsEditError + error.Message());
    action = TDataAction::Abort;
}

void TDataModul_Notar::ZTableUrkundeBeteiligtePostError(TDataSet &, EDatabaseError &error,
                                                        TDataAction &action)
{
    ShowMessageBoxOK(kTitleError, kMsgParticipantsPostError + SaveFailureReason(error));
    action = TDataAction::Abort;
}

void TDataModul_Notar::ZTableUrkundeBeteiligteDeleteError(TDataSet &, EDatabaseError &error,
                                                          TDataAction &action)
{
    ShowMessageBoxOK(kTitleError, kMsgParticipantsDeleteError + SaveFailureReason(error));
    action = TDataAction::Abort;
}
