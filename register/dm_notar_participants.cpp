// Participants of a deed: the register text of a person, entering a person with the
// representatives the user takes, removing a participant, and the participants' error events.
#include "base/F_Messagesbox.h"
#include "base/u_logfile.h"
#include "platform/exceptions.h"
#include "register/dm_notar.h"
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
        if (DeedsDataSet()->IsEmpty())
            throw EDatabaseError(kMsgNoDeed);
        TDataSet *p = &ZTableUrkundeBeteiligte;
        // A key the column cannot hold would leave a half-filled row behind: refuse it first.
        if (!IntegerFits(*p->FieldByName(kPersonId), id)) {
            ShowMessageBoxOK(kTitleError, kMsgParticipantsPostError +
                                              QStringLiteral("Die Personennummer %1 ist zu groß.").arg(id));
            throw EDatabaseError(kMsgNoDeed);
        }
        p->Append();
        try {
            p->FieldByName(kPersonId)->SetAsInteger(id);
            p->FieldByName(kPersonText)->SetAsString(ParticipantText(text, representatives));
            p->Post();
        } catch (...) {
            // Never leave a row behind that was not written.
            if (p->State() == TDataSetState::Insert)
                p->Cancel();
            throw;
        }
        p->Refresh();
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
    AddPersonToDeed(text, id);
}

QString TDataModul_Notar::CurrentParticipantText()
{
    return ZTableUrkundeBeteiligte.FieldByName(kPersonText)->AsString();
}

void TDataModul_Notar::DeleteCurrentParticipant()
{
    ZTableUrkundeBeteiligte.Delete();
}

void TDataModul_Notar::ZTableUrkundeBeteiligteApplyUpdateError(TDataSet &, EDatabaseError &error,
                                                               TDataAction &)
{
    ShowMessageBoxOK(kTitleError, kMsgParticipantsApplyUpdateError + error.Message());
}

void TDataModul_Notar::ZTableUrkundeBeteiligteEditError(TDataSet &, EDatabaseError &error, TDataAction &)
{
    ShowMessageBoxOK(kTitleError, kMsgParticipantsEditError + error.Message());
}

void TDataModul_Notar::ZTableUrkundeBeteiligtePostError(TDataSet &, EDatabaseError &error, TDataAction &)
{
    ShowMessageBoxOK(kTitleError, kMsgParticipantsPostError + error.Message());
}
