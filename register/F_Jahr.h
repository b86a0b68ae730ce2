#pragma once
// The year picker: chooses the year the register works in.
#include "base/F_QVZFORMMODAL.h"

#include <QSpinBox>

class TLabel;

// A whole-number field: takes only the characters of a number, reads a text that is no number as
// its minimum and brings a value outside its range to the nearer bound once the text is taken.
class TSpinEdit : public QSpinBox
{
    Q_OBJECT
  public:
    explicit TSpinEdit(QWidget *parent = nullptr);
    // The value of the text as it stands, brought into the range (the text is taken first).
    int Value();

  protected:
    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;
    int valueFromText(const QString &text) const override;
};

class TForm_Jahr : public TQVZFORMMODAL
{
    Q_OBJECT
  public:
    explicit TForm_Jahr(QWidget *owner = nullptr);

    TLabel *Label1 = nullptr;
    TSpinEdit *SpinEdit1 = nullptr;
};

// Exists only while SelectYear runs.
extern TForm_Jahr *Form_Jahr;

// Shows the year picker on the given year (shown within 1990 to 2100); on OK (1) the chosen year
// is written back into year. Returns the modal result.
int SelectYear(int &year);
