#pragma once
// The subject list editor: the list of subjects the main window offers for a deed, one subject a
// line, edited as the text of the one row of table VORFALL.
#include "base/F_QVZFORMMODAL.h"
#include "platform/db_binder.h"
#include "platform/db_navigator.h"

#include <QWidget>

class QGroupBox;
class QPlainTextEdit;
class QToolButton;

// The navigator of the editor: edit, post, cancel and refresh of the current row. Edit only while
// the row is shown unchanged, post and cancel only while it is edited, refresh while it is open.
class TEditNavigator : public TDBButtonRow
{
    Q_OBJECT
  public:
    enum TButton { nbEdit, nbPost, nbCancel, nbRefresh, nbCount };

    explicit TEditNavigator(QWidget *parent = nullptr);

    QToolButton *Button(TButton button) const { return ButtonAt(button); }
    // The dataset operation of a button, as a click runs it (inside the command guard).
    void BtnClick(TButton button);

  private:
    void Clicked(int index) override;
    void UpdateButtons() override;
};

// Writes the memo's lines separated by CR LF, as the list has always been stored.
class TCrLfMemoBinder : public TDBBinder
{
    Q_OBJECT
  public:
    using TDBBinder::TDBBinder;
    void UpdateData() override;
};

class TForm_ConfigVorgaenge : public TQVZFORMMODAL
{
    Q_OBJECT
  public:
    explicit TForm_ConfigVorgaenge(QWidget *owner = nullptr);

    QGroupBox *GroupBox1 = nullptr;
    TEditNavigator *JvDBNavigator1 = nullptr;
    QPlainTextEdit *DBMemoGescheaftsfaelle = nullptr;
    TCrLfMemoBinder *DBMemoBinder = nullptr;

    // "&OK": modal result 1, then the subject row is posted if it is being edited. A refused post
    // is handled by the subject table (logged, nothing shown); the dialog closes all the same.
    void LMDButtonOKClick();
};

// Exists only while ShowConfigVorgaenge runs.
extern TForm_ConfigVorgaenge *Form_ConfigVorgaenge;

// Shows the subject list editor modally; returns its modal result.
int ShowConfigVorgaenge();
