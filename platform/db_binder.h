#pragma once
// Binds edit controls to fields of a data source: each control shows its field of the current
// record, and what the user typed goes into the record before any post, move or refresh (and when
// the control loses the focus). Typing into a control of a record in browse state starts editing
// when the data source allows it (AutoEdit); otherwise the text goes back to the field's value.
#include "platform/dataset.h"

#include <QDateEdit>
#include <QObject>
#include <QPointer>
#include <vector>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QTextEdit;

// A date edit that can also be empty (an empty date field): shown as blank; Delete or Backspace
// with the whole text selected, or an empty text, makes it empty.
class TDateEditNull : public QDateEdit
{
    Q_OBJECT
  public:
    explicit TDateEditNull(QWidget *parent = nullptr);
    bool IsNull() const;
    void SetNull();
    // Null when empty.
    QDate Value() const { return IsNull() ? QDate() : date(); }
    void SetValue(const QDate &value);

  signals:
    void Edited();

  protected:
    void keyPressEvent(QKeyEvent *event) override;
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
    };
    void Add(QWidget *control, TKind kind, const QString &fieldName);
    void UserEdited(QWidget *control);
    void Leave(QWidget *control);
    TBinding *Find(QWidget *control);
    QString ControlText(const TBinding &b) const;
    void ShowValue(TBinding &b, TField *field);
    void ApplyReadOnly(TBinding &b);

    void ActiveChanged() override { Load(); }
    void DataSetChanged() override { Load(); }
    void DataSetScrolled() override { Load(); }
    void RecordChanged(TField *field) override;

    std::vector<TBinding> FBindings;
    bool FLoading = false;
    bool FWriting = false;
};
