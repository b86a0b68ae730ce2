#pragma once
// The one message window of the program. Each routine writes the message to the log first (level
// 1), hides the progress window and brings the program to the front, then shows the message
// modally in a window of its own.
#include "base/F_QVZFORMMODAL.h"

#include <QString>
#include <functional>

class TLabel;

class TForm_Messagebox : public TQVZFORMMODAL
{
    Q_OBJECT
  public:
    explicit TForm_Messagebox(QWidget *owner = nullptr);

    TLabel *Messagetext = nullptr;

    // Caption and text; a CR in the text breaks the line.
    void SetMessage(const QString &title, const QString &text);

  protected:
    // Enter confirms (the message box's OK is always enabled); Esc cancels.
    void FormKeyPress(int &key) override;
    void showEvent(QShowEvent *e) override;
};

// Shows the message with "&OK" and "&Abbruch"; returns the modal result (1 OK, 2 cancel).
int ShowMessageBox(const QString &title, const QString &text);
// The same with "&OK" only.
void ShowMessageBoxOK(const QString &title, const QString &text);
// ShowMessageBoxOK("Fehler", text).
void ShowError(const QString &text);

// Test seam: while a responder is set, the routines still write their log line and hide the progress
// window, but ask the responder in place of showing a window. Its answer is the modal result.
enum class TMessageBoxKind {
    OkCancel, // ShowMessageBox
    OkOnly,   // ShowMessageBoxOK and ShowError
};
using TMessageBoxResponder =
    std::function<int(TMessageBoxKind kind, const QString &title, const QString &text)>;
// Installs a responder (nullptr restores the real window); returns the one in force before.
TMessageBoxResponder SetMessageBoxResponder(TMessageBoxResponder responder);
