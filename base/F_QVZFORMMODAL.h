#pragma once
// Dialog base: a bottom panel with "&OK" and "&Abbruch", Esc as cancel, modal results 1 and 2.
// Also the base of the non-modal person window, where the results have no effect.
#include "base/F_QVZFORM.h"

class QHBoxLayout;
class TPanel;
class TAdvSmoothButton;

class TQVZFORMMODAL : public TQVZFORM
{
    Q_OBJECT
  public:
    explicit TQVZFORMMODAL(QWidget *owner = nullptr, QSize designClientSize = QSize(489, 356),
                           QSize minimumSize = QSize(400, 300));

    // Where descendants put their own controls (above the bottom panel).
    QWidget *ClientArea = nullptr;
    TPanel *PanelBottom = nullptr;
    TAdvSmoothButton *ASButtonOK = nullptr;
    TAdvSmoothButton *ASBCancel = nullptr;

    // Adds a button to the left end of the bottom panel (after those added before).
    void AddBottomButton(TAdvSmoothButton *button);

    // Modal result 1, but only while "&OK" is enabled.
    void LMDButtonOKClick();
    // Modal result 2.
    void LMDButtonCancelClick();

  protected:
    void FormKeyPress(int &key) override;

  private:
    QHBoxLayout *FLeftButtons = nullptr;
};
