#include "platform/db_binder.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace
{
// The earliest date the edit can show stands for "no date".
const QDate NullSentinel(1752, 9, 14);
} // namespace

// ---------------------------------------------------------------- TDateEditNull

TDateEditNull::TDateEditNull(QWidget *parent) : QDateEdit(parent)
{
    setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    setMinimumDate(NullSentinel);
    setSpecialValueText(QStringLiteral(" "));
    setCalendarPopup(true);
    SetNull();
    connect(this, &QDateEdit::dateChanged, this, [this] { emit Edited(); });
}

bool TDateEditNull::IsNull() const
{
    return date() == NullSentinel;
}

void TDateEditNull::SetNull()
{
    setDate(NullSentinel);
}

void TDateEditNull::SetValue(const QDate &value)
{
    if (value.isValid() && value > NullSentinel)
        setDate(value);
    else
        SetNull();
}

void TDateEditNull::keyPressEvent(QKeyEvent *event)
{
    if (!isReadOnly() && (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) &&
        lineEdit()->selectedText().size() >= lineEdit()->text().size()) {
        SetNull();
        event->accept();
        return;
    }
    QDateEdit::keyPressEvent(event);
}

// ---------------------------------------------------------------- TDBBinder

TDBBinder::TDBBinder(QObject *parent) : QObject(parent) {}

TDBBinder::~TDBBinder() = default;

void TDBBinder::SetDataSource(TDataSource *source)
{
    TDataLink::SetDataSource(source);
    Load();
}

void TDBBinder::Add(QWidget *control, TKind kind, const QString &fieldName)
{
    FBindings.push_back({control, kind, fieldName, false, false});
    ShowValue(FBindings.back(), nullptr);
}

void TDBBinder::Bind(QLineEdit *edit, const QString &fieldName)
{
    Add(edit, TKind::LineEdit, fieldName);
    connect(edit, &QLineEdit::textEdited, this, [this, edit] { UserEdited(edit); });
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] { Leave(edit); });
}

void TDBBinder::Bind(QComboBox *combo, const QString &fieldName)
{
    Add(combo, TKind::ComboBox, fieldName);
    if (combo->lineEdit()) {
        connect(combo->lineEdit(), &QLineEdit::textEdited, this, [this, combo] { UserEdited(combo); });
        connect(combo->lineEdit(), &QLineEdit::editingFinished, this, [this, combo] { Leave(combo); });
    }
    connect(combo, &QComboBox::activated, this, [this, combo] { UserEdited(combo); });
}

void TDBBinder::Bind(QPlainTextEdit *edit, const QString &fieldName)
{
    Add(edit, TKind::PlainText, fieldName);
    connect(edit, &QPlainTextEdit::textChanged, this, [this, edit] { UserEdited(edit); });
}

void TDBBinder::Bind(QTextEdit *edit, const QString &fieldName)
{
    Add(edit, TKind::RichText, fieldName);
    connect(edit, &QTextEdit::textChanged, this, [this, edit] { UserEdited(edit); });
}

void TDBBinder::Bind(TDateEditNull *edit, const QString &fieldName)
{
    Add(edit, TKind::Date, fieldName);
    connect(edit, &TDateEditNull::Edited, this, [this, edit] { UserEdited(edit); });
    connect(edit, &QDateEdit::editingFinished, this, [this, edit] { Leave(edit); });
}

TDBBinder::TBinding *TDBBinder::Find(QWidget *control)
{
    for (TBinding &b : FBindings)
        if (b.Control == control)
            return &b;
    return nullptr;
}

void TDBBinder::SetReadOnly(QWidget *control, bool readOnly)
{
    if (TBinding *b = Find(control)) {
        b->ReadOnly = readOnly;
        ApplyReadOnly(*b);
    }
}

void TDBBinder::SetReadOnly(bool readOnly)
{
    for (TBinding &b : FBindings) {
        b.ReadOnly = readOnly;
        ApplyReadOnly(b);
    }
}

bool TDBBinder::ReadOnly(QWidget *control) const
{
    for (const TBinding &b : FBindings)
        if (b.Control == control)
            return b.ReadOnly;
    return false;
}

void TDBBinder::ApplyReadOnly(TBinding &b)
{
    if (!b.Control)
        return;
    switch (b.Kind) {
    case TKind::LineEdit:
        static_cast<QLineEdit *>(b.Control.data())->setReadOnly(b.ReadOnly);
        break;
    case TKind::ComboBox: {
        auto *combo = static_cast<QComboBox *>(b.Control.data());
        if (combo->lineEdit())
            combo->lineEdit()->setReadOnly(b.ReadOnly);
        break;
    }
    case TKind::PlainText:
        static_cast<QPlainTextEdit *>(b.Control.data())->setReadOnly(b.ReadOnly);
        break;
    case TKind::RichText:
        static_cast<QTextEdit *>(b.Control.data())->setReadOnly(b.ReadOnly);
        break;
    case TKind::Date:
        static_cast<TDateEditNull *>(b.Control.data())->setReadOnly(b.ReadOnly);
        break;
    }
}

QString TDBBinder::ControlText(const TBinding &b) const
{
    switch (b.Kind) {
    case TKind::LineEdit:
        return static_cast<QLineEdit *>(b.Control.data())->text();
    case TKind::ComboBox:
        return static_cast<QComboBox *>(b.Control.data())->currentText();
    case TKind::PlainText:
        return static_cast<QPlainTextEdit *>(b.Control.data())->toPlainText();
    case TKind::RichText:
        return static_cast<QTextEdit *>(b.Control.data())->toPlainText();
    case TKind::Date: {
        const QDate d = static_cast<TDateEditNull *>(b.Control.data())->Value();
        return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString();
    }
    }
    return QString();
}

void TDBBinder::ShowValue(TBinding &b, TField *field)
{
    if (!b.Control)
        return;
    FLoading = true;
    const QString text = field ? field->AsString() : QString();
    switch (b.Kind) {
    case TKind::LineEdit:
        static_cast<QLineEdit *>(b.Control.data())->setText(text);
        break;
    case TKind::ComboBox: {
        auto *combo = static_cast<QComboBox *>(b.Control.data());
        if (combo->isEditable()) {
            combo->setEditText(text);
        } else {
            combo->setCurrentIndex(combo->findText(text));
        }
        break;
    }
    case TKind::PlainText: {
        QString shown = text;
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
            .replace(QLatin1Char('\r'), QLatin1Char('\n'));
        static_cast<QPlainTextEdit *>(b.Control.data())->setPlainText(shown);
        break;
    }
    case TKind::RichText: {
        QString shown = text;
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
            .replace(QLatin1Char('\r'), QLatin1Char('\n'));
        static_cast<QTextEdit *>(b.Control.data())->setPlainText(shown);
        break;
    }
    case TKind::Date: {
        auto *edit = static_cast<TDateEditNull *>(b.Control.data());
        if (field && !field->IsNull())
            edit->SetValue(field->AsDateTime().date());
        else
            edit->SetNull();
        break;
    }
    }
    b.Modified = false;
    FLoading = false;
}

void TDBBinder::Load()
{
    TDataSource *s = Source();
    TDataSet *ds = s && s->Enabled() ? s->DataSet() : nullptr;
    const bool active = ds && ds->Active();
    for (TBinding &b : FBindings)
        ShowValue(b, active ? ds->FindField(b.FieldName) : nullptr);
}

void TDBBinder::RecordChanged(TField *field)
{
    if (FWriting)
        return;
    TDataSource *s = Source();
    TDataSet *ds = s ? s->DataSet() : nullptr;
    if (!ds || !ds->Active())
        return;
    for (TBinding &b : FBindings)
        if (!field || field->FieldName().compare(b.FieldName, Qt::CaseInsensitive) == 0)
            ShowValue(b, ds->FindField(b.FieldName));
}

void TDBBinder::UserEdited(QWidget *control)
{
    if (FLoading)
        return;
    TBinding *b = Find(control);
    TDataSource *s = Source();
    TDataSet *ds = s ? s->DataSet() : nullptr;
    if (!b || !ds || !ds->Active())
        return;
    const bool editing = ds->State() == TDataSetState::Edit || ds->State() == TDataSetState::Insert;
    if (!editing) {
        if (b->ReadOnly || !s->AutoEdit) {
            ShowValue(*b, ds->FindField(b->FieldName)); // the text goes back to the field's value
            return;
        }
        const QString typed = ControlText(*b);
        ds->Edit(); // loads the record into the controls again
        b = Find(control);
        if (!b)
            return;
        FLoading = true;
        if (b->Kind == TKind::LineEdit)
            static_cast<QLineEdit *>(control)->setText(typed);
        else if (b->Kind == TKind::ComboBox)
            static_cast<QComboBox *>(control)->setEditText(typed);
        FLoading = false;
    }
    b->Modified = true;
}

void TDBBinder::Leave(QWidget *control)
{
    TBinding *b = Find(control);
    if (b && b->Modified)
        UpdateData();
}

void TDBBinder::UpdateData()
{
    TDataSource *s = Source();
    TDataSet *ds = s ? s->DataSet() : nullptr;
    if (!ds || (ds->State() != TDataSetState::Edit && ds->State() != TDataSetState::Insert))
        return;
    FWriting = true;
    try {
        for (TBinding &b : FBindings) {
            if (!b.Modified || !b.Control)
                continue;
            b.Modified = false;
            ds->FieldByName(b.FieldName)->SetAsString(ControlText(b));
        }
    } catch (...) {
        FWriting = false;
        throw;
    }
    FWriting = false;
}
