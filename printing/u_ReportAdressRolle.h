#pragma once
// The name register ("Namensrolle") of the active year in portrait: one row per participant entry
// of the year's deeds, ordered by person, the participant's text only on the first row of a run of
// equal texts, a header and a footer with the day of printing on every page. Changes nothing.
#include "printing/u_PrinterBasicProtocol.h"

#include <functional>

class TDataSet;

class TReportAdressRolle : public TPrinterBasicProtocol
{
  public:
    explicit TReportAdressRolle(TPrintCanvas &canvas);

    TDataSet *Query = nullptr; // the name-register query; not owned
    QString Title;             // first line of every page

    void PrintHeader() override;
    // Reads the query afresh and prints a row and a rule per entry. A failure ends the printing
    // after the rule of its row and goes on to the caller.
    void Print(TDataSet &query);
};

// The printing of the name register, once the user has chosen the printer: portrait, the printout
// with its title, the job named by the title before the document begins, the document begun,
// printed and always ended once it has begun, then handed on by deliver (which raises when the
// printer did not take it). Every failure goes on to the caller. Returns the number of pages.
int PrintAdressRolle(TPrintCanvas &canvas, TDataSet &query, int activeYear, const QString &notaryTitle,
                     const std::function<void()> &deliver = {});
