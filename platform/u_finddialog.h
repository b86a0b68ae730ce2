#pragma once
// The modeless find dialog: a text field, "Weitersuchen" and "Abbrechen", the match-case and
// whole-word boxes and the direction choice, each of the three hideable. Execute shows it and
// returns at once; every press of "Weitersuchen" (or Enter in the text field) runs OnFind. The
// dialog is kept by its owner, so its text and direction stay from one use to the next.
#include <QDialog>
#include <QString>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TFindDialog : public QDialog
{
    Q_OBJECT
  public:
    explicit TFindDialog(QWidget *owner = nullptr);

    QLineEdit *EditFindText = nullptr;     // "FindText"
    QPushButton *ButtonFindNext = nullptr; // "FindNext"
    QPushButton *ButtonCancel = nullptr;   // "Cancel": closes the dialog
    QCheckBox *CheckMatchCase = nullptr;   // "MatchCase"
    QCheckBox *CheckWholeWord = nullptr;   // "WholeWord"
    QGroupBox *GroupDirection = nullptr;   // "Direction"
    QRadioButton *DirectionUp = nullptr;   // "DirectionUp"
    QRadioButton *DirectionDown = nullptr; // "DirectionDown"

    // Shows the dialog (or brings it to the front with its text selected) and returns at once.
    void Execute();

    QString FindText() const;
    void SetFindText(const QString &text);
    // Searching downwards (the default) or upwards.
    bool Down() const;
    void SetDown(bool down);
    bool MatchCase() const;
    void SetMatchCase(bool matchCase);
    bool WholeWord() const;
    void SetWholeWord(bool wholeWord);

    // Which options the user sees.
    void SetHideMatchCase(bool hide);
    void SetHideWholeWord(bool hide);
    void SetHideUpDown(bool hide);

    // Runs once for each press of "Weitersuchen".
    std::function<void()> OnFind;
    // How OnFind is run: the program hands in its command guard, so that an error of the search
    // ends there and never reaches the event loop. Without a guard OnFind is called directly.
    std::function<void(const std::function<void()> &)> Guard;

  private:
    void FindNextClick();
};
