#pragma once
// The person search: the modal dialog in which the user picks one person by name and first name.
// SelectPerson runs it and hands back the chosen person's key, register text and address block.
#include "base/F_QVZAuswahl.h"

#include <QString>

class TDataSet;
class TDBColumnsModel;

class TForm_PersonAuswahl : public TForm_QVZAuswahl
{
    Q_OBJECT
  public:
    explicit TForm_PersonAuswahl(QWidget *owner = nullptr);
    ~TForm_PersonAuswahl() override;

    // Searches with the trimmed criterion, split into number, name and first name, and the sort
    // field of the title clicked last. Errors go on to the caller.
    void Search() override;
    // Opens the person window with a new person and ends the search with result 2.
    void ASBNeuAnlegenClick();

    TDBColumnsModel *JvDBGrid1Model = nullptr;
};

// The dialog while SelectPerson runs, null otherwise.
extern TForm_PersonAuswahl *Form_PersonAuswahl;

// Runs the person search. Result 1: key, text (the register text) and address (the address
// block) describe the chosen person. Any other result (also OK on an empty or failed list): key -1
// and text empty, address as it was. offerNew shows "&Neu anlegen". A failure of the first search goes on to
// the caller.
int SelectPerson(int &key, QString &text, QString &address, bool offerNew);

// The address block of the dataset's current person row (fields SALUT, FIRSTNAME, NAME, STREET,
// ZIP, CITY). Errors (a closed dataset) go on to the caller.
QString FormatAddress(TDataSet &dataSet);
