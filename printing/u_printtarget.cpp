/*
 * Checks the print system and picks the target before a printout is laid out. PrintSystemReady
 * decides whether the command goes on and whether it must print to a PDF file. ChoosePrintTarget
 * then runs the print dialog, whose callback reports a file that cannot take the printout.
 */
#include "printing/u_printtarget.h"

#include "base/F_Messagesbox.h"
#include "base/F_QVZFORM.h"
#include "platform/u_printjob.h"

bool PrintSystemReady(const QString &printout, TPrintDialogOptions &options)
{
    // Reset on each call so a previous command's choice of a file does not carry over.
    options.FileOnly = false;
    const TPrintSystemState state = QueryPrintSystem();
    if (state.CanPrint())
        return true;
    const QString lead =
        QStringLiteral("Die %1 kann nicht auf einem Drucker gedruckt werden. %2").arg(printout, state.Reason);
    // Without the file option there is no alternative: the reason is shown and the command ends.
    if (options.DisablePrintToFile) {
        ShowMessageBoxOK(QStringLiteral("Fehler"), lead);
        return false;
    }
    // Qt's dialog would offer nothing but a PDF file of its own naming: only on the user's word.
    if (ShowMessageBox(QStringLiteral("Hinweis"),
                       QStringLiteral("%1\r\rMöchten Sie die %2 stattdessen in eine PDF-Datei drucken?")
                           .arg(lead, printout)) != mrOk)
        return false;
    // The caller's dialog then offers only printing to a file.
    options.FileOnly = true;
    return true;
}

bool ChoosePrintTarget(QPrinter &printer, TPrintDialogOptions &options, const QString &printout,
                       QWidget *parent)
{
    return ExecutePrintDialog(printer, options, parent, [&](const QString &path, const QString &reason) {
        // A blank path gets the general sentence; otherwise the file is named, followed by the
        // reason on its own line.
        const QString lead =
            path.trimmed().isEmpty()
                ? QStringLiteral("Die %1 kann nicht in eine Datei gedruckt werden.").arg(printout)
                : QStringLiteral("Die %1 kann nicht in die Datei „%2“ gedruckt werden.").arg(printout, path);
        ShowMessageBoxOK(QStringLiteral("Fehler"), lead + QStringLiteral("\r") + reason);
    });
}
