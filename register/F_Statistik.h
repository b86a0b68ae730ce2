#pragma once
// The statistics of the active year: how many deeds there are per subject, with the export of
// that table to an Excel file.
#include "base/F_QVZFORMMODAL.h"
#include "platform/u_filenameedit.h"

class QTableView;
class TAdvSmoothButton;
class TDBGridModel;

class TForm_Statistik : public TQVZFORMMODAL
{
    Q_OBJECT
  public:
    // Creating the dialog runs the data module's RefreshStatistik; a failure there goes to the
    // application's error handling and the dialog opens all the same.
    explicit TForm_Statistik(QWidget *owner = nullptr);

    QTableView *DBGrid1 = nullptr;
    TDBGridModel *DBGrid1Model = nullptr;
    TAdvSmoothButton *AdvSmoothButton1 = nullptr;
    // The save dialog of the export.
    TFileDialogRequest SaveDialog1;

    // "Export": asks for a file name and writes the statistics into it. A file that cannot be
    // written is named under "Fehler" with the reason in German, the system's words after it; any
    // other failure gives "Kein Excel vorhanden." under "Error". The dialog stays open.
    void AdvSmoothButton1Click();

  private:
    void FormCreate();
};

// Exists only while ShowStatistik runs.
extern TForm_Statistik *Form_Statistik;

// Shows the statistics dialog modally; returns its modal result.
int ShowStatistik();
