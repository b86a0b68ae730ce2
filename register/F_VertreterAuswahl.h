#pragma once
// The representative picker "vertreten durch": the representatives of a person in a check list;
// the user ticks those who act for the person in this deed.
#include "base/F_QVZFORMMODAL.h"

#include <QString>
#include <QStringList>

class QLabel;
class QListWidget;
class TDataSet;

class TForm_AuswahlVertreter : public TQVZFORMMODAL
{
    Q_OBJECT
  public:
    explicit TForm_AuswahlVertreter(QWidget *owner = nullptr);

    QLabel *LabelListe = nullptr;
    QListWidget *CheckListBoxName = nullptr;

    void AddItem(const QString &text);
    QStringList TickedItems() const;
    // A click on an item ticks or unticks it.
    void ToggleItem(int index);
};

extern TForm_AuswahlVertreter *Form_AuswahlVertreter;

// Shows the representatives of the open person query (fields Name, FirstName, City), unticked, in
// the order of the rows. list gets the ticked ones joined by ";" after OK, else stays empty.
void SelectRepresentatives(TDataSet &query, QString &list);
