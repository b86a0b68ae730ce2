#include "printing/u_reporturkundenrolle.h"

#include "base/u_logfile.h"
#include "platform/dataset.h"
#include "platform/u_strings.h"

#include <QHash>
#include <QScopeGuard>
#include <algorithm>
#include <utility>

TReportUrkundenRolle::TReportUrkundenRolle(TPrintCanvas &canvas) : TPrinterBasicProtocol(canvas) {}

void TReportUrkundenRolle::PrintHeader()
{
    SetFontNormal();
    PrintText(Title);
    PrintAtLn(70, QStringLiteral("Seite %1").arg(CurrentPage));
    PrintLn(QString());
    SetFontBold();
    PrintAt(0, QStringLiteral("Lfd."));
    PrintAt(5, QStringLiteral("Tag der"));
    PrintAt(11, QStringLiteral("Ort des"));
    PrintAt(20, QStringLiteral("Name, Wohnort der Beteiligten"));
    PrintAt(40, QStringLiteral("Gegenstand des Geschäfts"));
    PrintAtLn(60, QStringLiteral("Bemerkung"));
    PrintAt(0, QStringLiteral("Nr."));
    PrintAt(5, QStringLiteral("Ausstellung"));
    PrintAtLn(11, QStringLiteral("Amtsgeschäfts"));
    SetFontNormal();
    PrintAt(0, QStringLiteral("   1"));
    PrintAt(5, QStringLiteral("       2"));
    PrintAt(11, QStringLiteral("       2a"));
    PrintAt(20, QStringLiteral("              3"));
    PrintAt(40, QStringLiteral("              4"));
    PrintAtLn(60, QStringLiteral("        5"));
    PrintRule();
    SetFontSmall();
}

namespace
{
// The participants' texts of every deed in the dataset, one paragraph each in key order, read in one
// query: following the deeds' cursor with the detail table would cost a query per deed.
QHash<qint64, QString> ParticipantsOfDeeds(TDataSet &deeds, TDataSet &participants)
{
    QHash<qint64, QString> result;
    const int key = deeds.FieldByName(QStringLiteral("IDM_URKUNDE"))->Index();
    bool any = false;
    qint64 low = 0;
    qint64 high = 0;
    for (int row = 0; row < deeds.RowCount(); ++row) {
        const QVariant value = deeds.RowValue(row, key);
        if (value.isNull())
            continue;
        const qint64 id = value.toLongLong();
        low = any ? std::min(low, id) : id;
        high = any ? std::max(high, id) : id;
        any = true;
    }
    if (!any)
        return result;
    const TResultSet rows = participants.Connection()->Execute(
        QStringLiteral("SELECT URKUNDE_ID, PERSONTEXT FROM %1 WHERE URKUNDE_ID BETWEEN ? AND ? "
                       "ORDER BY URKUNDE_ID, IDM_URKUNDEBETEIDIGTE")
            .arg(participants.UpdateTable()),
        {low, high});
    for (const auto &row : rows.Rows)
        result[row[0].toLongLong()] += row[1].toString() + QStringLiteral(" \r");
    for (QString &persons : result)
        persons = TrimControl(persons);
    return result;
}

// Stops the detail table from following the deeds' cursor while the printout walks them; it reads
// its rows again afterwards.
class TDetailPause
{
  public:
    explicit TDetailPause(TDataSet &detail) : FSource(detail.MasterSource())
    {
        if (FSource && FSource->Enabled())
            FSource->SetEnabled(false);
        else
            FSource = nullptr;
    }
    ~TDetailPause()
    {
        if (FSource)
            FSource->SetEnabled(true);
    }
    TDetailPause(const TDetailPause &) = delete;
    TDetailPause &operator=(const TDetailPause &) = delete;

  private:
    TDataSource *FSource;
};

// Closes the deed shown. The dataset's own error events are left out meanwhile: they tell the user
// that a deed he typed could not be saved, and would be followed by the printout's message. A
// failure ends the printout instead, and its one message names the deed and the reason.
void CloseDeed(TDataSet &deeds, TField &readOnly, const QString &number)
{
    const auto editError = std::exchange(deeds.OnEditError, nullptr);
    const auto postError = std::exchange(deeds.OnPostError, nullptr);
    const auto restore = qScopeGuard([&] {
        deeds.OnEditError = editError;
        deeds.OnPostError = postError;
    });
    try {
        deeds.Edit();
        readOnly.SetAsInteger(1);
        deeds.Post();
    } catch (const EDatabaseError &e) {
        const QString busy =
            e.Kind() == TDbErrorKind::Busy
                ? QStringLiteral(" Ein anderer Arbeitsplatz ändert sie gerade; bitte drucken Sie "
                                 "die Urkunden-Rolle in einem Augenblick noch einmal.")
                : QString();
        throw EDatabaseError(
            QStringLiteral("Die Urkunde Nr. %1 konnte nicht abgeschlossen werden.%2\r").arg(number, busy) +
                e.Message(),
            e.ErrorCode(), e.Kind());
    }
}

void PostPendingEdit(TDataSet &deeds)
{
    try {
        deeds.Post();
    } catch (...) {
        // Nothing pending, or a pending edit the data module refused: the walk below shows it.
    }
}
} // namespace

void TReportUrkundenRolle::Print(TDataSet &deeds, TDataSet &participants)
{
    Participants = &participants;
    Deeds = &deeds;
    PrintHeader();
    PostPendingEdit(deeds);
    TDetailPause pause(participants);
    const QHash<qint64, QString> participantsOf = ParticipantsOfDeeds(deeds, participants);
    deeds.First();
    while (!deeds.Eof()) {
        try {
            const QString number = deeds.FieldByName(QStringLiteral("URKUNDENNUMMER"))->AsString();
            const QString date = RegisterDate(deeds.FieldByName(QStringLiteral("AUSSTELLUNGSTAG"))->Value());
            const QString place = deeds.FieldByName(QStringLiteral("ORTAMTSGESCHAEFT"))->AsString();
            const QString persons =
                participantsOf.value(deeds.FieldByName(QStringLiteral("IDM_URKUNDE"))->AsInteger());
            const QString subject = deeds.FieldByName(QStringLiteral("GEGENSTAND"))->AsString();
            const QString remark = deeds.FieldByName(QStringLiteral("BEMERKUNG"))->AsString();
            PrintRow({number, date, place, persons, subject, remark}, {1, 5, 11, 20, 40, 60});
            PrintRule();
            TField *readOnly = deeds.FieldByName(QStringLiteral("READONLY"));
            if (readOnly->AsInteger() != 1)
                CloseDeed(deeds, *readOnly, number);
        } catch (...) {
            // The deed stays open: drop the refused edit, so that moving on does not try to post
            // it a second time, and let the failure end the printing.
            try {
                if (deeds.State() == TDataSetState::Edit || deeds.State() == TDataSetState::Insert)
                    deeds.Cancel();
                deeds.Next();
            } catch (...) {
            }
            throw;
        }
        deeds.Next();
    }
}

QString NotaryTitle(const QString &notaryName, const QString &notaryAddress1)
{
    QString title = (QStringLiteral(" der/des Notarin/Notars ") + notaryName).left(74);
    title = (title + QStringLiteral(" in ")).left(78);
    return (title + notaryAddress1).left(128);
}

QString RegisterDate(const QVariant &value)
{
    if (value.isNull())
        return QString();
    const QDate date = value.typeId() == QMetaType::QDateTime ? value.toDateTime().date() : value.toDate();
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

int PrintUrkundenRolle(TPrintCanvas &canvas, TDataSet &deeds, TDataSet &participants, int activeYear,
                       const QString &notaryTitle, int firstPage, const std::function<void()> &deliver)
{
    canvas.SetOrientation(TPrinterOrientation::poLandscape);
    TReportUrkundenRolle report(canvas);
    report.FirstPage = firstPage;
    report.Title = QStringLiteral("Jahr %1 Urkundenrolle ").arg(activeYear) + notaryTitle;
    // The job is named when its document begins; later names are lost.
    const QString jobTitle = QStringLiteral("Ab Seite: %1").arg(firstPage) + report.Title;
    canvas.SetTitle(jobTitle);
    // The user's pending edit is stored whatever becomes of the printout. A refused one ends the
    // printing before it starts: the register would show the deed without the edit.
    if (deeds.State() == TDataSetState::Edit || deeds.State() == TDataSetState::Insert)
        deeds.Post();

    // Every closing stays in one transaction until the document has reached the printer: a
    // printout that fails, or a program that dies before, leaves every deed open.
    TConnection &db = *deeds.Connection();
    if (db.InTransaction())
        throw EDatabaseError(
            QStringLiteral("Eine andere Änderung der Datenbank ist noch nicht abgeschlossen."));
    db.StartTransaction();
    try {
        TDocumentGuard document(canvas);
        canvas.BeginDoc();
        WriteLog(jobTitle, 1);
        report.Print(deeds, participants);
        document.Finish();
        if (deliver)
            deliver();
        db.Commit();
    } catch (...) {
        try {
            if (db.InTransaction())
                db.Rollback();
        } catch (...) {
            // The server drops what was never committed when the connection ends.
        }
        try {
            // The dataset still shows the closings that were rolled back.
            deeds.Refresh();
        } catch (...) {
        }
        throw;
    }
    return report.CurrentPage;
}
