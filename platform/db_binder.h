#pragma once
// Binds edit controls to fields of a data source: each control shows its field of the current
// record, and what the user typed goes into the record before any post, move or refresh (and when
// the control loses the focus). Typing into a control of a record in browse state starts editing
// when the data source allows it (AutoEdit); otherwise the text goes back to the field's value.
// A control bound to a text column takes no more characters than the column holds, so that a
// save never fails on the server for a value the user could not see was too long.
#include "platform/dataset.h"

#include <QDate>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <vector>

class QAction;
class QCalendarWidget;
class QComboBox;
class QPlainTextEdit;
class QTextDocument;
class QTextEdit;

// A date as people type it: "dd.MM.yyyy", also "d.M.yy" and the digits alone ("01021960",
// "010260"). A two-digit year is taken from the hundred years that end ten years after
// currentYear: with 2026, "36" is 2036 and "37" is 1937. Birth dates reach back almost ninety
// years that way, and the dates of deeds, which lie in the current year, always come out right.
// Anything else, an impossible day such as 31.02. among it, gives an invalid QDate.
QDate ParseDateInput(const QString &text, int currentYear);

// Date edit for a date field that may be empty. The user types the date freely (see
// ParseDateInput) or picks it from a calendar (drop-down button, F4 or Alt+Down) that opens on the
// date shown, or on today, in German whatever the machine's locale. An empty text is an empty
// date. A text that is no date stays on screen as typed; the binder refuses to write it.
class TDateEditNull : public QLineEdit
{
    Q_OBJECT
  public:
    explicit TDateEditNull(QWidget *parent = nullptr);
    bool IsNull() const;
    // Setting the date counts as an edit (Edited) when it changes the text.
    void SetNull();
    // The date shown; invalid when the text is empty or no date.
    QDate Value() const;
    void SetValue(const QDate &value);

    // The calendar, created on first use.
    QCalendarWidget *Calendar() const { return FCalendar; }
    void ShowCalendar();

  signals:
    // The user changed the text, by typing or through the calendar.
    void Edited();

  protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

  private:
    void CalendarPicked(const QDate &date);

    QAction *FCalendarButton = nullptr;
    QCalendarWidget *FCalendar = nullptr;
};

class TDBBinder : public QObject, private TDataLink
{
    Q_OBJECT
  public:
    explicit TDBBinder(QObject *parent = nullptr);
    ~TDBBinder() override;

    void SetDataSource(TDataSource *source);
    TDataSource *Source() const { return TDataLink::DataSource(); }

    void Bind(QLineEdit *edit, const QString &fieldName);
    void Bind(QComboBox *combo, const QString &fieldName);
    void Bind(QPlainTextEdit *edit, const QString &fieldName);
    void Bind(QTextEdit *edit, const QString &fieldName);
    void Bind(TDateEditNull *edit, const QString &fieldName);

    // The read-only switch of one bound control, or of all.
    void SetReadOnly(QWidget *control, bool readOnly);
    void SetReadOnly(bool readOnly);
    bool ReadOnly(QWidget *control) const;

    // Writes every changed control's text into the record (the dataset asks before posts and moves).
    void UpdateData() override;

    // A control's text that the record does not hold: typed and refused (Problem says why, as
    // the refusal did), or typed and not written yet, for example because the value of a control
    // before it was refused (Problem empty).
    struct TPendingText {
        QWidget *Control = nullptr;
        QString FieldName;
        QString Text;
        QString Problem;
    };
    std::vector<TPendingText> PendingTexts() const;
    // Puts text into a bound control as if the user had typed it: taken as the user's edit, to be
    // written (or refused again) when the record is saved.
    void Retype(QWidget *control, const QString &text);
    // Shows the current record's values in every control.
    void Load();

  private:
    enum class TKind { LineEdit, ComboBox, PlainText, RichText, Date };
    struct TBinding {
        QPointer<QWidget> Control;
        TKind Kind;
        QString FieldName;
        bool Modified = false;
        bool ReadOnly = false;
        // Characters the field holds (text columns); memos are kept within it as the user types.
        int MaxLength = 0;
    };
    void Add(QWidget *control, TKind kind, const QString &fieldName);
    void UserEdited(QWidget *control);
    void Leave(QWidget *control);
    TBinding *Find(QWidget *control);
    QString ControlText(const TBinding &b) const;
    void WriteField(const TBinding &b, TField *field);
    // Why the record would refuse the control's text; empty when it takes it.
    QString Refusal(const TBinding &b, const TField *field) const;
    void ApplyMaxLength(TBinding &b, TField *field);
    void KeepMemoWithinLength(QWidget *control, QTextDocument *document, int cursorPosition);
    void ShowValue(TBinding &b, TField *field);
    void ApplyReadOnly(TBinding &b);

    void ActiveChanged() override { Load(); }
    void DataSetChanged() override { Load(); }
    void DataSetScrolled() override { Load(); }
    void RecordChanged(TField *field) override;

    std::vector<TBinding> FBindings;
    bool FLoading = false;
    bool FWriting = false;
    bool FCutting = false;
};
