#pragma once
// The one message window of the program. Each routine writes the message to the log first (level
// 1), hides the progress window and brings the program to the front, then shows the message
// modally in a window of its own.
#include "base/F_QVZFORMMODAL.h"

#include <QString>
#include <QStringList>
#include <functional>

class QScrollArea;
class TLabel;

class TForm_Messagebox : public TQVZFORMMODAL
{
    Q_OBJECT
  public:
    explicit TForm_Messagebox(QWidget *owner = nullptr);

    TLabel *Messagetext = nullptr;
    // Holds Messagetext: a text taller than the screen scrolls, the buttons stay in view.
    QScrollArea *MessagetextScroller = nullptr;

    // Caption and text; a CR in the text breaks the line.
    void SetMessage(const QString &title, const QString &text);

  protected:
    // Enter confirms (the message box's OK is always enabled); Esc cancels.
    void FormKeyPress(int &key) override;
    void showEvent(QShowEvent *e) override;
    void moveEvent(QMoveEvent *e) override;

  private:
    // Sized to the text within the screen's available area, frame included, and centred on it.
    void FitToScreen();
    // The frame that the last fit counted with; a window frame known only once the window is
    // on the screen makes the box fit again.
    QSize FFrameFitted;
    bool FFitted = false;
    QSize FDesignSize; // the size before any text: the least the box has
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

// Once the program is being ended by a termination signal nobody answers any more: every message
// box that is open ends as cancelled (2), and every later one is written to the log only and gets
// 2 at once, whatever a responder would say. False restores the normal boxes.
void SetMessageBoxesEnded(bool ended);
// Whether the program is being ended so (SetMessageBoxesEnded): a choice whose window closed then
// was made by nobody.
bool MessageBoxesEnded();

// While one lives, no message box is shown: each message is logged as not shown and kept by every
// TMessageBoxTexts, and is answered as a box closed unanswered is (2). For a step whose refusals a
// question of its own names right afterwards (the main window's close box), so that one refusal is
// one message.
class TQuietMessageBoxes
{
  public:
    TQuietMessageBoxes();
    ~TQuietMessageBoxes();
    TQuietMessageBoxes(const TQuietMessageBoxes &) = delete;
    TQuietMessageBoxes &operator=(const TQuietMessageBoxes &) = delete;
};

// Keeps the texts of the messages shown (or answered) while it lives, the latest last, so that
// what the user was told, for example why a save was refused, can be named again later. Several
// may live at once; each sees every message.
class TMessageBoxTexts
{
  public:
    TMessageBoxTexts();
    ~TMessageBoxTexts();
    TMessageBoxTexts(const TMessageBoxTexts &) = delete;
    TMessageBoxTexts &operator=(const TMessageBoxTexts &) = delete;
    const QStringList &Texts() const { return FTexts; }

  private:
    friend void NoteMessageBoxText(const QString &text);
    QStringList FTexts;
};
