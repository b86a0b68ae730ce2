#include "printing/u_reporturkundenrolle.h"

#include "base/u_logfile.h"
#include "platform/dataset.h"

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
// The participants' texts of the current deed, one paragraph each, in the order they were entered.
QString ParticipantsText(TDataSet &participants)
{
    std::vector<std::pair<qint64, QString>> rows;
    participants.First();
    while (!participants.Eof()) {
        rows.emplace_back(participants.FieldByName(QStringLiteral("IDM_URKUNDEBETEIDIGTE"))->AsInteger(),
                          participants.FieldByName(QStringLiteral("PERSONTEXT"))->AsString());
        participants.Next();
    }
    // Key order, whatever order the table is shown in.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QString persons;
    for (const auto &row : rows)
        persons += row.second + QStringLiteral(" \r");
    return TrimText(persons);
}
} // namespace

void TReportUrkundenRolle::Print(TDataSet &deeds, TDataSet &participants)
{
    Participants = &participants;
    Deeds = &deeds;
    PrintHeader();
    try {
        deeds.Post();
    } catch (...) {
        // Nothing pending, or a pending edit the data module refused: the walk below shows it.
    }
    deeds.First();
    while (!deeds.Eof()) {
        try {
            const QString number = deeds.FieldByName(QStringLiteral("URKUNDENNUMMER"))->AsString();
            const QString date = RegisterDate(deeds.FieldByName(QStringLiteral("AUSSTELLUNGSTAG"))->Value());
            const QString place = deeds.FieldByName(QStringLiteral("ORTAMTSGESCHAEFT"))->AsString();
            const QString persons = ParticipantsText(participants);
            const QString subject = deeds.FieldByName(QStringLiteral("GEGENSTAND"))->AsString();
            const QString remark = deeds.FieldByName(QStringLiteral("BEMERKUNG"))->AsString();
            PrintRow({number, date, place, persons, subject, remark}, {1, 5, 11, 20, 40, 60});
            PrintRule();
            TField *readOnly = deeds.FieldByName(QStringLiteral("READONLY"));
            if (readOnly->AsInteger() != 1) {
                deeds.Edit();
                readOnly->SetAsInteger(1);
                deeds.Post();
            }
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
                       const QString &notaryTitle, int firstPage)
{
    canvas.SetOrientation(TPrinterOrientation::poLandscape);
    TReportUrkundenRolle report(canvas);
    report.FirstPage = firstPage;
    report.Title = QStringLiteral("Jahr %1 Urkundenrolle ").arg(activeYear) + notaryTitle;
    // The job is named when its document begins; later names are lost.
    const QString jobTitle = QStringLiteral("Ab Seite: %1").arg(firstPage) + report.Title;
    canvas.SetTitle(jobTitle);
    TDocumentGuard document(canvas);
    canvas.BeginDoc();
    WriteLog(jobTitle, 1);
    report.Print(deeds, participants);
    document.Finish();
    return report.CurrentPage;
}
