#pragma once
// The maintenance view: every field of a dataset in a read-only grid with a refresh, and the hidden
// maintenance commands (filter off, index repairs, deleting a deed with its participant rows).
// No visible command of the program opens it.
#include "base/F_QVZFORM.h"
#include "platform/dataset.h"

#include <QString>
#include <exception>
#include <functional>

class TAdvSmoothButton;
class TDBGridModel;
class TJvDBGrid;
class TPanel;
class QHideEvent;

// Runs a script on a connection statement by statement (";" ends a statement). A refused
// statement goes to OnError and then on to the caller.
class TZSQLProcessor
{
  public:
    TConnection *Connection = nullptr;
    QString Script;
    std::function<void(TZSQLProcessor &processor, const std::exception &error)> OnError;
    void Execute();
};

class TForm_PreViewAdressrolle : public TQVZFORM
{
    Q_OBJECT
  public:
    explicit TForm_PreViewAdressrolle(QWidget *owner = nullptr);
    ~TForm_PreViewAdressrolle() override;

    TJvDBGrid *JvDBGrid1 = nullptr;
    TDBGridModel *JvDBGrid1Model = nullptr;
    TPanel *PanelBottom = nullptr;
    TAdvSmoothButton *AdvSmoothButton2 = nullptr; // "Repair"
    TAdvSmoothButton *AdvSmoothButton4 = nullptr; // "Repair 2"
    TAdvSmoothButton *AdvSmoothButton5 = nullptr; // "Repair 3"
    TAdvSmoothButton *AdvSmoothButton3 = nullptr; // "Löschen"
    TAdvSmoothButton *AdvSmoothButton1 = nullptr; // "Filter aus"
    TAdvSmoothButton *ASBRefresh = nullptr;
    TDataSource JvDataSource1;
    TZSQLProcessor ZSQLProcessor1, ZSQLProcessor2, ZSQLProcessor3;

    void ASBRefreshClick();
    void AdvSmoothButton1Click();
    void AdvSmoothButton2Click();
    void AdvSmoothButton3Click();
    void AdvSmoothButton4Click();
    void AdvSmoothButton5Click();
    void ZSQLProcessor1Error(TZSQLProcessor &processor, const std::exception &error);

  protected:
    void FormShow() override;
    void FormHide();
    void hideEvent(QHideEvent *e) override;

  private:
    TDataSet *Shown() const { return JvDataSource1.DataSet(); }
    void RunRepair(TZSQLProcessor &processor);
};

// Shows the view modally on the dataset (opened first) and returns the modal result.
qint32 ShowPreview(TDataSet *dataSet);
