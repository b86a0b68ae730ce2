#pragma once
// The deed register ("Urkundenrolle") of the active year in landscape: a six-line header on every
// page, one table row and a rule per deed, and every deed it lays out closed (READONLY = 1), those
// on pages before FirstPage included.
#include "printing/u_PrinterBasicProtocol.h"

#include <functional>

class TDataSet;

class TReportUrkundenRolle : public TPrinterBasicProtocol
{
  public:
    explicit TReportUrkundenRolle(TPrintCanvas &canvas);

    TDataSet *Participants = nullptr; // the participants of the current deed; not owned
    TDataSet *Deeds = nullptr;        // the deeds of the active year in key order; not owned
    QString Title;                    // first line of every page

    void PrintHeader() override;
    // Prints the register and closes its deeds. A deed that cannot be closed, or any other
    // failure, ends the printing there and goes on to the caller.
    void Print(TDataSet &deeds, TDataSet &participants);
};

// The notary part of both register titles: " der/des Notarin/Notars <name> in <first address line>".
QString NotaryTitle(const QString &notaryName, const QString &notaryAddress1);

// The date of a register row: dd.MM.yyyy, empty when there is none.
QString RegisterDate(const QVariant &value);

// The printing of the deed register, once the user has confirmed and chosen the printer: landscape,
// the printout with its title, the job named "Ab Seite: <first page><title>" before the document
// begins, the document begun, printed and always ended once it has begun, then handed on by
// deliver (which raises when the printer did not take it). The deeds are closed in one transaction
// of their connection that commits only after deliver returned and rolls back on every failure;
// the deeds dataset then reads its rows afresh. A pending edit of the deeds is posted first; when
// that is refused, nothing is begun. Every failure goes on to the caller.
// Returns the number of pages laid out.
int PrintUrkundenRolle(TPrintCanvas &canvas, TDataSet &deeds, TDataSet &participants, int activeYear,
                       const QString &notaryTitle, int firstPage, const std::function<void()> &deliver = {});
