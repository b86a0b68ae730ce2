#pragma once
// Base of the search-and-pick dialogs: the user types a criterion, the dialog searches by itself
// shortly after the typing stops, and the hits stand in a grid whose column titles sort it. What is
// searched, and how, is the descendant's Search.
#include "base/F_QVZFORMMODAL.h"

#include <QString>

class QLineEdit;
class TAdvSmoothButton;
class TAdvSmoothPanel;
class TJvDBGrid;
class TTimer;

// Cuts a criterion into a number, a name and a first name, all upper-cased (a to z only):
// a whole number gives the number (the text as typed); otherwise the text before the first comma is
// the name and at most 255 characters after it are the first name, both trimmed; without a comma
// the whole text is the name.
void SplitSearchText(const QString &text, QString &number, QString &name, QString &firstName);

class TForm_QVZAuswahl : public TQVZFORMMODAL
{
    Q_OBJECT
  public:
    explicit TForm_QVZAuswahl(QWidget *owner = nullptr);

    // Runs the search; the base does nothing. Descendants order by FSortField when it is set.
    virtual void Search();

    // The field of the column title clicked last; empty after creation.
    QString FSortField;

    TAdvSmoothPanel *AdvSmoothPanel1 = nullptr;
    QLineEdit *EditKreterium = nullptr;
    TAdvSmoothPanel *AdvSmoothPanel2 = nullptr;
    TJvDBGrid *JvDBGrid1 = nullptr;
    TAdvSmoothButton *ASBRefresh = nullptr;
    TAdvSmoothButton *ASBNeuAnlegen = nullptr;
    // Ticks every 300 ms after a change of the criterion; its Tag counts the ticks since the change.
    TTimer *TimerStartSearch = nullptr;

    void EditKreteriumChange();
    void TimerStartSearchTimer();
    void ASBRefreshClick();
    void JvDBGrid1TitleBtnClick(int column, const QString &fieldName);
    void JvDBGrid1TitleBtnDblClick(int column, const QString &fieldName);
};
