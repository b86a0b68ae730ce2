#pragma once
// Where a printout goes, asked before it is laid out. A print command first makes sure that the
// print system can print at all: when it cannot be reached, or has no printer, the user is told so
// in German before any dialog, and a printout goes into a file only when the user chooses that.
// The print dialog then refuses a file that cannot take the printout with its real cause.
#include "platform/u_printcanvas.h"

#include <QString>

class QPrinter;
class QWidget;

// The printouts as the user and the kept print jobs name them.
inline const QString kDeedRegisterPrintout = QStringLiteral("Urkunden-Rolle");
inline const QString kNameRegisterPrintout = QStringLiteral("Namensrolle");

// Before the print dialog: true when the command goes on. Where the print system cannot print, the
// user is told why; a dialog that may print into a file then asks whether the printout is to go
// into a PDF file (options.FileOnly), any other ends the command there.
bool PrintSystemReady(const QString &printout, TPrintDialogOptions &options);

// The print dialog (ExecutePrintDialog), a file that cannot take the printout refused with a
// message naming the real cause, the dialog staying open for another name.
bool ChoosePrintTarget(QPrinter &printer, TPrintDialogOptions &options, const QString &printout,
                       QWidget *parent = nullptr);
