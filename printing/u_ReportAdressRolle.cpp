/*
 * Prints the name register. PrintAdressRolle sets portrait, names the job by the title before
 * BeginDoc, lets Print walk the query, then hands the finished document to deliver. Print stores
 * any pending edit, reopens the query so it reads its rows afresh, and prints one row and a rule
 * per record. A record's participant text is left blank when its trimmed form equals the previous
 * record's. PrintHeader fills the title, column captions and footer at the same column positions
 * the rows use.
 */
#include "printing/u_ReportAdressRolle.h"

#include "base/u_logfile.h"
#include "platform/clock.h"
#include "platform/dataset.h"
#include "platform/u_strings.h"
#include "printing/u_reporturkundenrolle.h"

TReportAdressRolle::TReportAdressRolle(TPrintCanvas &canvas) : TPrinterBasicProtocol(canvas) {}

void TReportAdressRolle::PrintHeader()
{
    SetFontNormal();
    PrintText(Title);
    PrintLn(QString());
    SetFontBold();
    // Columns 0, 16, 21, 26 and 41 are the offsets PrintRow gets in Print; changing one side
    // without the other misaligns captions and rows.
    PrintAt(0, QStringLiteral("Name, Wohnort der Beteiligten"));
    PrintAt(16, QStringLiteral("Lfd."));
    PrintAt(21, QStringLiteral("Tag der"));
    PrintAt(26, QStringLiteral("Gegenstand des Geschäfts"));
    PrintAtLn(41, QStringLiteral("Bemerkung"));
    PrintAt(16, QStringLiteral("Nr."));
    PrintAtLn(21, QStringLiteral("Ausstellung"));
    PrintRule();
    SetFontNormal();
    // The page number is CurrentPage at the moment the header is printed.
    PrintFooter(QStringLiteral("Namensrolle gedruckt am: ") + Today().toString(QStringLiteral("dd.MM.yyyy")) +
                QStringLiteral("  Seite: %1").arg(CurrentPage));
    // The header leaves the small font set, the one the rows are printed in.
    SetFontSmall();
}

void TReportAdressRolle::Print(TDataSet &query)
{
    Query = &query;
    PrintHeader();
    try {
        query.Post();
    } catch (...) {
        // A read-only query has nothing to post.
    }
    // Close then Open makes the query read its rows again, so the edit just posted is included.
    query.Close();
    query.Open();
    query.First();
    QString previous;
    while (!query.Eof()) {
        try {
            SetFontSmall();
            const QString text = query.FieldByName(QStringLiteral("PERSONTEXT"))->AsString();
            // Compared trimmed, printed untrimmed: rows "Meier \r" then "Meier" give the second
            // row an empty name. Only adjacent rows are compared, so equal texts that are not
            // adjacent are printed again.
            const QString name = TrimControl(text) != previous ? text : QString();
            previous = TrimControl(text);
            const QString number = query.FieldByName(QStringLiteral("URKUNDENNUMMER"))->AsString();
            const QString date = RegisterDate(query.FieldByName(QStringLiteral("AUSSTELLUNGSTAG"))->Value());
            const QString subject = query.FieldByName(QStringLiteral("GEGENSTAND"))->AsString();
            const QString remark = query.FieldByName(QStringLiteral("BEMERKUNG"))->AsString();
            PrintRow({name, number, date, subject, remark}, {0, 16, 21, 26, 41});
        } catch (...) {
            try {
                PrintRule();
                query.Next();
            } catch (...) {
            }
            throw;
        }
        PrintRule();
        query.Next();
    }
}

int PrintAdressRolle(TPrintCanvas &canvas, TDataSet &query, int activeYear, const QString &notaryTitle,
                     const std::function<void()> &deliver)
{
    canvas.SetOrientation(TPrinterOrientation::poPortrait);
    TReportAdressRolle report(canvas);
    report.Title = QStringLiteral("Jahr %1 Namensrolle").arg(activeYear) + notaryTitle;
    // The job is named when its document begins; later names are lost.
    canvas.SetTitle(report.Title);
    // Declared before BeginDoc, so a begun document is ended even when printing fails; Finish ends
    // it on success.
    TDocumentGuard document(canvas);
    canvas.BeginDoc();
    WriteLog(report.Title, 1);
    report.Print(query);
    document.Finish();
    if (deliver)
        deliver();
    // After Print this is the page number of the last page laid out.
    return report.CurrentPage;
}
