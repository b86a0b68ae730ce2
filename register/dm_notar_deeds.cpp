// The deeds of the active year: choosing the year, numbering and defaults of a new deed, the year
// check before a post, the deeds' error events, and the deed commands of the main window.
#include "base/F_Messagesbox.h"
#include "base/u_logfile.h"
#include "platform/clock.h"
#include "platform/exceptions.h"
#include "register/dm_notar.h"
#include "register/u_VelloranConfig.h"
#include "register/u_notarrules.h"

#include <QScopeGuard>

namespace
{
const QString kNumber = QStringLiteral("URKUNDENNUMMER");
const QString kDate = QStringLiteral("AUSSTELLUNGSTAG");
const QString kPlace = QStringLiteral("ORTAMTSGESCHAEFT");
const QString kSubject = QStringLiteral("GEGENSTAND");
const QString kRemark = QStringLiteral("BEMERKUNG");
const QString kReadOnly = QStringLiteral("READONLY");

// Why a new deed gets no register number: the one after the last would not fit.
const QString kMsgNumberTooLarge =
    QStringLiteral("Die nächste Urkundennummer ist zu groß. Bitte die letzte Urkundennummer prüfen.");

void OpenDeedsOfYear(TDataModul_Notar &dm, int year)
{
    if (ProgramConfig.DBType == kDBTypeFirebird) {
        dm.ZQueryUrkunde.Close();
        dm.ZQueryUrkunde.SetSQL(DeedsOfYearSql(year));
        dm.ZQueryUrkunde.Open();
        dm.ZQueryUrkunde.Last();
    } else {
        dm.ZTableUrkunde.SetFilter(YearTableFilter(year));
        dm.ZTableUrkunde.SetFiltered(true);
        dm.ZTableUrkunde.Refresh();
        dm.ZTableUrkunde.Open();
        dm.ZTableUrkunde.Last();
    }
    dm.ZQueryAdressrolle.SetSQL(NameRegisterSql(year));
}

// The deeds of the active year, opened again when a year or a connection that could not be
// opened left them closed: the command then works on them, or says why it cannot.
void EnsureDeedsOpen(TDataModul_Notar &dm)
{
    if (!dm.DeedsDataSet()->Active())
        dm.SetYear(dm.ActiveYear);
}

} // namespace

QString TDataModul_Notar::YearClause() const
{
    return YearClauseOf(ActiveYear);
}

void TDataModul_Notar::SetYear(int year)
{
    const int previous = ActiveYear;
    ActiveYear = year;
    try {
        OpenDeedsOfYear(*this, year);
    } catch (...) {
        // A year that could not be opened does not become the active year: the deeds, their
        // numbering and the name register stay with the year the window shows.
        if (previous != 0 && previous != year) {
            ActiveYear = previous;
            try {
                OpenDeedsOfYear(*this, previous);
            } catch (...) {
                // Opened again by the next deed command (EnsureDeedsOpen).
            }
        }
        throw;
    }
}

bool TDataModul_Notar::DeedChangedElsewhere()
{
    TDataSet *ds = DeedsDataSet();
    if (ds->State() != TDataSetState::Browse || ds->IsEmpty())
        return false;
    try {
        CheckDeedOpenInDatabase(ds->FieldByName(QStringLiteral("IDM_URKUNDE"))->Value(), false);
    } catch (const EDeedNotOpen &refusal) {
        TellDeedNotOpen(refusal);
        return true;
    } catch (...) {
    }
    return false;
}

bool TDataModul_Notar::IsDeedOpen()
{
    return DeedsDataSet()->FieldByName(kReadOnly)->AsInteger() == 0;
}

void TDataModul_Notar::ZTableUrkundeBeforeInsert(TDataSet &ds)
{
    ds.Refresh();
    ds.Last();
    // Walk back past the entries without a number (changes of representation) to the last
    // numbered deed in key order. The rows are at hand, so the walk reads them in place instead
    // of moving the cursor row by row.
    const int column = ds.FieldByName(kNumber)->Index();
    const auto numberAt = [&ds, column](qsizetype row) { return ds.RowValue(int(row), column).toString(); };
    qsizetype basisRow = -1;
    const QString basis = DeedNumberBasis(ds.RowCount(), [&numberAt, &basisRow](qsizetype row) {
        basisRow = row;
        return numberAt(row);
    });
    FBasisKey = basis.isEmpty()
                    ? QVariant()
                    : ds.RowValue(int(basisRow), ds.FieldByName(QStringLiteral("IDM_URKUNDE"))->Index());
    const TNewDeedNumber next = NewDeedNumber(basis, ds.RowCount(), numberAt);
    FNextDeedNumberFits = next.Number.has_value();
    if (next.Number)
        NextDeedNumber = *next.Number;
}

void TDataModul_Notar::ZTableUrkundeAfterInsert(TDataSet &ds)
{
    const TNewDeedDefaults d = NewDeedDefaults(Today(), ActiveYear, NextDeedNumber);
    ds.FieldByName(kDate)->SetAsDateTime(QDateTime(d.Ausstellungstag, QTime(0, 0)));
    ds.FieldByName(kSubject)->SetAsString(d.Gegenstand);
    ds.FieldByName(kPlace)->SetAsString(d.OrtAmtsgeschaeft);
    // A number that does not fit is never written; the post of this deed is refused.
    FGivenNumber = FNextDeedNumberFits ? d.Urkundennummer : QString();
    ds.FieldByName(kNumber)->SetAsString(FGivenNumber);
    FNumberMissing = !FNextDeedNumberFits;
}

TNewDeedNumber TDataModul_Notar::NewDeedNumberInDatabase()
{
    const auto numbersOf = [](const TResultSet &r) {
        return [&r](qsizetype row) { return r.Rows[int(row)].value(0).toString(); };
    };
    const QString select = QStringLiteral("SELECT URKUNDENNUMMER FROM URKUNDE WHERE") + YearClause();
    // The walk ends at the last numbered deed in key order. While the deed Append took as basis
    // still carries a number, that deed lies at or after it: reading from its key on is enough.
    QString basis;
    if (!FBasisKey.isNull()) {
        const TResultSet tail = ZConnectionFirebird.Execute(
            select + QStringLiteral("AND IDM_URKUNDE >= ? ORDER BY IDM_URKUNDE"), {FBasisKey});
        basis = DeedNumberBasis(tail.Rows.size(), numbersOf(tail));
    }
    if (basis.isEmpty()) {
        const TResultSet all = ZConnectionFirebird.Execute(select + QStringLiteral("ORDER BY IDM_URKUNDE"));
        basis = DeedNumberBasis(all.Rows.size(), numbersOf(all));
    }
    const std::optional<qint32> next = NextNumberAfter(basis);
    if (!next)
        return NewDeedNumber(basis, 0, [](qsizetype) { return QString(); });
    // Only a number that contains the digits of the walk's number can hold it; the highest number
    // of the year is needed only when one does.
    const TResultSet holders = ZConnectionFirebird.Execute(
        select + QStringLiteral("AND URKUNDENNUMMER LIKE ?"), {QStringLiteral("%%1%").arg(*next)});
    const TNewDeedNumber number = NewDeedNumber(basis, holders.Rows.size(), numbersOf(holders));
    if (!number.Held)
        return number;
    const TResultSet year = ZConnectionFirebird.Execute(select);
    return NewDeedNumber(basis, year.Rows.size(), numbersOf(year));
}

void TDataModul_Notar::ZTableUrkundeBeforeWriteRow(TDataSet &ds, TRowChange change)
{
    if (change != TRowChange::Insert)
        return;
    TField *number = ds.FieldByName(kNumber);
    // Only the number the numbering gave is taken anew; an entry for a change of representation
    // keeps its empty number.
    if (FGivenNumber.isEmpty() || number->AsString() != FGivenNumber)
        return;
    // Another workstation may have stored deeds since Append numbered this one. This runs while
    // no other new deed can be stored, and reads what is committed now: the walk sees every deed
    // stored before, and no deed can come between it and the insert.
    const TNewDeedNumber next = NewDeedNumberInDatabase();
    if (!next.Number)
        throw EDatabaseError(kMsgNumberTooLarge);
    NextDeedNumber = *next.Number;
    FGivenNumber = QString::number(*next.Number);
    number->SetAsString(FGivenNumber);
    FSkippedNumber = next.Held ? next.RuleNumber : 0;
}

void TDataModul_Notar::ZTableUrkundeBeforePost(TDataSet &ds)
{
    FSkippedNumber = 0;
    if (ds.State() == TDataSetState::Insert && FNumberMissing) {
        ShowMessageBoxOK(kTitleError, kMsgDeedPostError + kMsgNumberTooLarge);
        throw EAbort();
    }
    const QDateTime issued = ds.FieldByName(kDate)->AsDateTime();
    if (!IssueDateFitsActiveYear(issued.date(), ActiveYear)) {
        ShowMessageBoxOK(kTitleError, kMsgYearMismatch);
        throw EAbort();
    }
}

void TDataModul_Notar::ZTableUrkundeAfterPost(TDataSet &)
{
    if (FSkippedNumber != 0)
        WriteLog(
            QStringLiteral("Urkundennummer %1 ist im Jahr %2 schon vergeben; die neue Urkunde erhält die "
                           "Nummer %3.")
                .arg(FSkippedNumber)
                .arg(ActiveYear)
                .arg(NextDeedNumber),
            1);
    FSkippedNumber = 0;
    FNumberMissing = false;
    FGivenNumber.clear();
    JvDataSourceUrkunde.AutoEdit = false;
}

// Both deed error events tell the user and then end the command with the silent abort: the error
// going on would reach the program's handler of uncaught errors and be shown a second time.
void TDataModul_Notar::ZTableUrkundeEditError(TDataSet &, EDatabaseError &, TDataAction &action)
{
    ShowMessageBoxOK(kTitleError, kMsgDeedEditError);
    action = TDataAction::Abort;
}

void TDataModul_Notar::ZTableUrkundePostError(TDataSet &, EDatabaseError &error, TDataAction &action)
{
    ShowMessageBoxOK(kTitleError, kMsgDeedPostError + SaveFailureReason(error));
    action = TDataAction::Abort;
}

// ---- Deed commands of the main window ----------------------------------------------------------

void TDataModul_Notar::NewDeed()
{
    // Append refreshes the deeds itself before it numbers the new one (and first saves a pending
    // edit, as a refresh would).
    EnsureDeedsOpen(*this);
    TDataSet *ds = DeedsDataSet();
    ds->Append();
    ds->Post();
    ds->Edit();
}

void TDataModul_Notar::EditDeed()
{
    EnsureDeedsOpen(*this);
    if (!IsDeedOpen() || DeedChangedElsewhere())
        return;
    DeedsDataSet()->Edit();
}

void TDataModul_Notar::CloseDeed()
{
    EnsureDeedsOpen(*this);
    TDataSet *ds = DeedsDataSet();
    // A year without deeds has nothing to close; Edit would make an empty deed, closed for ever.
    if (ds->IsEmpty() && ds->State() != TDataSetState::Insert)
        return;
    if (!IsDeedOpen() || DeedChangedElsewhere())
        return;
    ds->Edit();
    ds->FieldByName(kReadOnly)->SetAsInteger(1);
    ds->Post();
}

TDeedTemplate TDataModul_Notar::ReadDeedTemplate()
{
    EnsureDeedsOpen(*this);
    TDataSet *ds = DeedsDataSet();
    TDeedTemplate t;
    t.Gegenstand = ds->FieldByName(kSubject)->AsString();
    t.OrtAmtsgeschaeft = ds->FieldByName(kPlace)->AsString();
    t.Bemerkung = ds->FieldByName(kRemark)->AsString();
    TDataSet *p = &ZTableUrkundeBeteiligte;
    // The participants as the database holds them now: another workstation may have entered or
    // removed some since they were read.
    p->Refresh();
    p->First();
    while (!p->Eof()) {
        t.Participants.append({p->FieldByName(QStringLiteral("PERSON_ID"))->AsInteger(),
                               p->FieldByName(QStringLiteral("PERSONTEXT"))->AsString()});
        p->Next();
    }
    return t;
}

void TDataModul_Notar::NewDeedFromTemplate(const TDeedTemplate &t)
{
    TDataSet *ds = DeedsDataSet();
    ds->Append();
    ds->FieldByName(kSubject)->SetAsString(t.Gegenstand);
    ds->FieldByName(kPlace)->SetAsString(t.OrtAmtsgeschaeft);
    ds->FieldByName(kRemark)->SetAsString(t.Bemerkung);
    ds->Post();
    TDataSet *p = &ZTableUrkundeBeteiligte;
    for (const auto &participant : t.Participants) {
        p->Append();
        try {
            p->FieldByName(QStringLiteral("PERSON_ID"))->SetAsInteger(participant.first);
            p->FieldByName(QStringLiteral("PERSONTEXT"))->SetAsString(participant.second);
            p->Post();
        } catch (...) {
            if (p->State() == TDataSetState::Insert)
                p->Cancel();
            throw;
        }
    }
}

void TDataModul_Notar::InsertRepresentationChange()
{
    EnsureDeedsOpen(*this);
    TDataSet *ds = DeedsDataSet();
    ds->Append();
    ds->FieldByName(kNumber)->SetAsString(QString());
    ds->FieldByName(kSubject)->SetAsString(kRepresentationChangeSubject);
    // This entry carries no number, so a number that would not fit does not matter here.
    FNumberMissing = false;
    ds->Post();
    ds->Refresh();
    ds->Last();
}

void TDataModul_Notar::PostOnClose()
{
    FRefusals.clear();
    {
        const TMessageBoxTexts told;
        try {
            DeedsDataSet()->Post();
        } catch (...) {
            NoteRefusal(*DeedsDataSet(), told.Texts(), std::current_exception());
        }
    }
    try {
        PostAll();
    } catch (...) {
    }
}

void TDataModul_Notar::NoteRefusal(const TDataSet &ds, const QStringList &told, std::exception_ptr error)
{
    if (ds.State() != TDataSetState::Edit && ds.State() != TDataSetState::Insert) {
        FRefusals.remove(&ds);
        return;
    }
    // A check that told the user why ends the post quietly; a refusal of the database or of a
    // control carries its reason in the error.
    QString reason = told.isEmpty() ? QString() : told.last();
    if (reason.isEmpty()) {
        try {
            std::rethrow_exception(error);
        } catch (const EAbort &) {
        } catch (const std::exception &e) {
            reason = ErrorMessage(e);
        } catch (...) {
        }
    }
    FRefusals.insert(&ds, reason);
}

QStringList TDataModul_Notar::ReadPlaces()
{
    QStringList places;
    struct TCloseOrte {
        TDataSet *Query;
        ~TCloseOrte()
        {
            try {
                Query->Close();
            } catch (...) {
            }
        }
    } closer{&ZQueryOrte};
    ZQueryOrte.Open();
    ZQueryOrte.First();
    while (!ZQueryOrte.Eof()) {
        places << ZQueryOrte.FieldByName(kPlace)->AsString();
        ZQueryOrte.Next();
    }
    return places;
}

bool TDataModul_Notar::LoadSubjectTable(QStringList &items)
{
    TDataSet *t = &ZTableVorfallBezeichnung;
    t->Open();
    if (!t->IsEmpty()) {
        items = SubjectItems(t->FieldByName(QStringLiteral("TEXT"))->AsString());
        return true;
    }
    // A fresh register: one row holding the default list. It is the program's own, not what a user
    // typed: a refusal (another workstation writing it at the same moment) is only logged, and the
    // list is read at the next start.
    FWritingDefaultSubjects = true;
    const auto done = qScopeGuard([this] { FWritingDefaultSubjects = false; });
    t->Append();
    t->Post();
    t->Refresh();
    t->Edit();
    t->FieldByName(QStringLiteral("TEXT"))->SetAsString(DefaultSubjectText());
    t->Post();
    t->Refresh();
    return false;
}

// The six deed events hold for both deeds datasets, whichever the data source is bound to; the
// participants' error events for their table.
void TDataModul_Notar::SetupDeedEvents()
{
    for (TDataSet *ds : {static_cast<TDataSet *>(&ZQueryUrkunde), static_cast<TDataSet *>(&ZTableUrkunde)}) {
        ds->BeforeInsert = [this](TDataSet &d) { ZTableUrkundeBeforeInsert(d); };
        ds->AfterInsert = [this](TDataSet &d) { ZTableUrkundeAfterInsert(d); };
        ds->BeforePost = [this](TDataSet &d) { ZTableUrkundeBeforePost(d); };
        ds->AfterPost = [this](TDataSet &d) { ZTableUrkundeAfterPost(d); };
        ds->OnEditError = [this](TDataSet &d, EDatabaseError &e, TDataAction &a) {
            ZTableUrkundeEditError(d, e, a);
        };
        ds->OnPostError = [this](TDataSet &d, EDatabaseError &e, TDataAction &a) {
            ZTableUrkundePostError(d, e, a);
        };
        ds->BeforeWriteRow = [this](TDataSet &d, TRowChange c) { ZTableUrkundeBeforeWriteRow(d, c); };
        ds->InsertProtectedTables = {QStringLiteral("URKUNDE")};
    }
    ZTableUrkundeBeteiligte.BeforeWriteRow = [this](TDataSet &d, TRowChange c) {
        ZTableUrkundeBeteiligteBeforeWriteRow(d, c);
    };
    ZTableUrkundeBeteiligte.OnEditError = [this](TDataSet &d, EDatabaseError &e, TDataAction &a) {
        ZTableUrkundeBeteiligteEditError(d, e, a);
    };
    ZTableUrkundeBeteiligte.OnPostError = [this](TDataSet &d, EDatabaseError &e, TDataAction &a) {
        ZTableUrkundeBeteiligtePostError(d, e, a);
    };
    ZTableUrkundeBeteiligte.OnDeleteError = [this](TDataSet &d, EDatabaseError &e, TDataAction &a) {
        ZTableUrkundeBeteiligteDeleteError(d, e, a);
    };
}
