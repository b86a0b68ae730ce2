/*
 * Binds Qt editing controls (line edits, combo boxes, plain and rich text memos and a nullable
 * date edit) to the fields of a dataset through TDBBinder, which is a data link. Record values
 * reach the controls through Load and RecordChanged, and both go through ShowValue. ShowValue sets
 * FLoading, so that the controls' own change signals are not taken as typing. Typing marks a
 * binding Modified and, in browse mode with AutoEdit, first puts the dataset into edit. UpdateData
 * later writes the modified bindings into the record under FWriting. ParseDateInput turns short
 * typed dates into the QDate that both TDateEditNull and the binder use.
 */
#include "platform/db_binder.h"

#include "platform/clock.h"
#include "platform/exceptions.h"
#include "platform/u_strings.h"

#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyle>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>

namespace
{
// Also sets the edit's maximum length: ten characters.
const QString DateFormat = QStringLiteral("dd.MM.yyyy");

// Digits only, minDigits to maxDigits of them.
bool Digits(QStringView s, int minDigits, int maxDigits)
{
    // Example: "123" with a range of 1 to 2 is refused by length before any character is looked
    // at.
    if (s.size() < minDigits || s.size() > maxDigits)
        return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// The calendar speaks German whatever the machine's locale is.
QLocale GermanLocale()
{
    return QLocale(QLocale::German, QLocale::Germany);
}
} // namespace

// Accepts d.m.yy up to dd.mm.yyyy, or six or eight digits with no dots. Anything else gives an
// invalid QDate.
QDate ParseDateInput(const QString &text, int currentYear)
{
    const QString t = text.trimmed();
    QStringView day, month, year;
    if (t.contains(u'.')) {
        const QList<QStringView> parts = QStringView(t).split(u'.');
        // "1.2." still splits into three parts, but the empty year is then refused by the year
        // check below.
        if (parts.size() != 3)
            return QDate();
        day = parts[0];
        month = parts[1];
        year = parts[2];
        if (!Digits(day, 1, 2) || !Digits(month, 1, 2))
            return QDate();
    } else if (Digits(t, 6, 6) || Digits(t, 8, 8)) {
        // Without dots the text is read as ddmm followed by the year: "01021960" gives 01, 02 and
        // 1960.
        day = QStringView(t).mid(0, 2);
        month = QStringView(t).mid(2, 2);
        year = QStringView(t).mid(4);
    } else {
        return QDate();
    }
    if (!Digits(year, 2, 2) && !Digits(year, 4, 4))
        return QDate();
    int y = year.toInt();
    if (year.size() == 2) {
        // A two-digit year lands in the hundred years after currentYear - 90, up to currentYear +
        // 10. With 2025, "60" gives 2060, which is past 2035 and so becomes 1960; "35" stays 2035;
        // "36" becomes 1936.
        y += currentYear - currentYear % 100;
        if (y > currentYear + 10)
            y -= 100;
        else if (y <= currentYear - 90)
            y += 100;
    }
    return QDate(y, month.toInt(), day.toInt()); // invalid for 31.02. or month 13
}

// ---------------------------------------------------------------- TDateEditNull

TDateEditNull::TDateEditNull(QWidget *parent) : QLineEdit(parent)
{
    // Ten characters, the length of dd.MM.yyyy.
    setMaxLength(DateFormat.size());
    setLocale(GermanLocale());
    FCalendarButton = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    FCalendarButton->setObjectName(QStringLiteral("CalendarButton"));
    FCalendarButton->setToolTip(QStringLiteral("Kalender"));
    connect(FCalendarButton, &QAction::triggered, this, &TDateEditNull::ShowCalendar);
    connect(this, &QLineEdit::textEdited, this, &TDateEditNull::Edited);
    // A date typed short is shown in full once the user leaves the control.
    connect(this, &QLineEdit::editingFinished, this, [this] {
        const QDate d = Value();
        // "1.2.60" is rewritten as "01.02.1960". An empty text or one that is no date is left
        // exactly as typed.
        if (d.isValid() && text() != d.toString(DateFormat))
            setText(d.toString(DateFormat));
    });
}

bool TDateEditNull::IsNull() const
{
    return text().trimmed().isEmpty();
}

void TDateEditNull::SetNull()
{
    SetValue(QDate());
}

QDate TDateEditNull::Value() const
{
    return IsNull() ? QDate() : ParseDateInput(text(), Today().year());
}

void TDateEditNull::SetValue(const QDate &value)
{
    const QString shown = value.isValid() ? value.toString(DateFormat) : QString();
    // When the text already shows this date, nothing is set and Edited is not sent.
    if (shown == text())
        return;
    setText(shown);
    // A date set from outside counts as entered, as one picked from the calendar does; the binder
    // passes over it while it shows a record's own value.
    emit Edited();
}

void TDateEditNull::ShowCalendar()
{
    // The calendar is not offered on a read-only or disabled control.
    if (isReadOnly() || !isEnabled())
        return;
    // The popup is created on first use, as a child of the edit, and is reused for every later
    // opening.
    if (!FCalendar) {
        FCalendar = new QCalendarWidget(this);
        FCalendar->setObjectName(QStringLiteral("Calendar"));
        FCalendar->setWindowFlags(Qt::Popup);
        FCalendar->setLocale(GermanLocale());
        FCalendar->setFirstDayOfWeek(Qt::Monday);
        FCalendar->setGridVisible(true);
        FCalendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        connect(FCalendar, &QCalendarWidget::clicked, this, &TDateEditNull::CalendarPicked);
        connect(FCalendar, &QCalendarWidget::activated, this, &TDateEditNull::CalendarPicked);
    }
    const QDate shown = Value();
    // An empty edit, or one whose text is no date, opens the calendar on today.
    FCalendar->setSelectedDate(shown.isValid() ? shown : Today());
    FCalendar->adjustSize();
    // Below the control, or above it where the screen ends; always whole on the screen.
    // Its own size hint leaves the day names too little room with small fonts ("Mo." comes out as "...").
    const QSize size =
        FCalendar->sizeHint() + QSize(FCalendar->fontMetrics().horizontalAdvance(QStringLiteral("Mo.")), 0);
    QRect r(mapToGlobal(QPoint(0, height())), size);
    if (const QScreen *screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // When the popup would run below the screen, it is placed with its bottom one pixel above
        // the control's top edge.
        if (r.bottom() > area.bottom())
            r.moveBottom(mapToGlobal(QPoint(0, 0)).y() - 1);
        // The upper bound is kept at least at the lower one, so a popup wider than the screen
        // starts at its left edge. With an area of 0 to 1919 and a width of 300, the left edge can
        // be at most 1620.
        r.moveLeft(std::clamp(r.left(), area.left(), std::max(area.left(), area.right() - r.width() + 1)));
        r.moveTop(std::clamp(r.top(), area.top(), std::max(area.top(), area.bottom() - r.height() + 1)));
    }
    FCalendar->setGeometry(r);
    FCalendar->show();
    FCalendar->setFocus();
}

void TDateEditNull::CalendarPicked(const QDate &date)
{
    // The popup closes even when the pick is then ignored.
    if (FCalendar)
        FCalendar->hide();
    if (isReadOnly() || !date.isValid())
        return;
    SetValue(date);
    // Focus goes back to the edit, so leaving it later brings editingFinished and the binder
    // writes the date.
    setFocus();
}

void TDateEditNull::keyPressEvent(QKeyEvent *event)
{
    // F4 or Alt+Down opens the calendar; every other key goes to the line edit.
    if (event->key() == Qt::Key_F4 ||
        (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier))) {
        ShowCalendar();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TDateEditNull::changeEvent(QEvent *event)
{
    // The calendar button follows the read-only state; ShowCalendar checks the state as well.
    if (event->type() == QEvent::ReadOnlyChange && FCalendarButton)
        FCalendarButton->setEnabled(!isReadOnly());
    QLineEdit::changeEvent(event);
}

// ---------------------------------------------------------------- TDBBinder

TDBBinder::TDBBinder(QObject *parent) : QObject(parent) {}

TDBBinder::~TDBBinder() = default;

void TDBBinder::SetDataSource(TDataSource *source)
{
    // Attaching shows the new source's record at once. Without an active dataset, the controls are
    // emptied.
    TDataLink::SetDataSource(source);
    Load();
}

void TDBBinder::Add(QWidget *control, TKind kind, const QString &fieldName)
{
    // The control is shown empty until the next Load or RecordChanged, because ShowValue without a
    // field writes an empty text.
    FBindings.push_back({control, kind, fieldName, false, false});
    ShowValue(FBindings.back(), nullptr);
}

void TDBBinder::Bind(QLineEdit *edit, const QString &fieldName)
{
    Add(edit, TKind::LineEdit, fieldName);
    // Typing marks the binding, and leaving the control writes it.
    connect(edit, &QLineEdit::textEdited, this, [this, edit] { UserEdited(edit); });
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] { Leave(edit); });
}

void TDBBinder::Bind(QComboBox *combo, const QString &fieldName)
{
    Add(combo, TKind::ComboBox, fieldName);
    if (combo->lineEdit()) {
        // Only an editable combo has a line edit to type in.
        connect(combo->lineEdit(), &QLineEdit::textEdited, this, [this, combo] { UserEdited(combo); });
        connect(combo->lineEdit(), &QLineEdit::editingFinished, this, [this, combo] { Leave(combo); });
    }
    // Picking from the list counts as typing too.
    connect(combo, &QComboBox::activated, this, [this, combo] { UserEdited(combo); });
}

void TDBBinder::Bind(QPlainTextEdit *edit, const QString &fieldName)
{
    Add(edit, TKind::PlainText, fieldName);
    connect(edit, &QPlainTextEdit::textChanged, this, [this, edit] {
        // setPlainText from ShowValue also fires textChanged. Both calls ignore it while FLoading
        // is set.
        KeepMemoWithinLength(edit, edit->document(), edit->textCursor().position());
        UserEdited(edit);
    });
}

void TDBBinder::Bind(QTextEdit *edit, const QString &fieldName)
{
    Add(edit, TKind::RichText, fieldName);
    connect(edit, &QTextEdit::textChanged, this, [this, edit] {
        KeepMemoWithinLength(edit, edit->document(), edit->textCursor().position());
        UserEdited(edit);
    });
}

void TDBBinder::Bind(TDateEditNull *edit, const QString &fieldName)
{
    Add(edit, TKind::Date, fieldName);
    connect(edit, &TDateEditNull::Edited, this, [this, edit] { UserEdited(edit); });
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] { Leave(edit); });
}

// Only the first binding of a control is found.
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
    // A control that is not bound counts as writable.
    return false;
}

void TDBBinder::ApplyReadOnly(TBinding &b)
{
    // A binding whose control pointer is null is skipped.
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
    case TKind::Date:
        return static_cast<TDateEditNull *>(b.Control.data())->text();
    }
    return QString();
}

void TDBBinder::WriteField(const TBinding &b, TField *field)
{
    // Every kind except dates writes its text.
    if (b.Kind != TKind::Date) {
        // Characters without width and text come along unseen with pasted text; stored, they would
        // make a value differ from what it looks like ("Mei<U+FEFF>er" is never found as "Meier").
        field->SetAsString(RemoveZeroWidthCharacters(ControlText(b)));
        return;
    }
    // A date the user typed is never dropped or guessed at: an empty text clears the field where
    // the column allows it, anything that is no date is refused with the text left on screen.
    const QString refusal = Refusal(b, field);
    if (!refusal.isEmpty())
        throw EDataCheckError(refusal);
    auto *edit = static_cast<TDateEditNull *>(b.Control.data());
    // An empty edit clears the field. Refusal has already made sure that the column allows null.
    if (edit->IsNull())
        field->Clear();
    else
        field->SetAsDateTime(QDateTime(edit->Value(), QTime(0, 0)));
}

QString TDBBinder::Refusal(const TBinding &b, const TField *field) const
{
    if (b.Kind != TKind::Date || !field)
        return QString();
    auto *edit = static_cast<TDateEditNull *>(b.Control.data());
    // The control's accessible name is used when it has one, otherwise the field's display label.
    const QString caption = edit->accessibleName().isEmpty() ? field->DisplayLabel() : edit->accessibleName();
    if (edit->IsNull())
        return field->Column().Nullable
                   ? QString()
                   : QStringLiteral("Das Feld „%1“ darf nicht leer sein.\rBitte geben Sie ein "
                                    "Datum als TT.MM.JJJJ ein.")
                         .arg(caption);
    // The text is there but names no day, for example "31.02.2024".
    if (!edit->Value().isValid())
        return QStringLiteral("„%1“ im Feld „%2“ ist kein gültiges Datum.\rBitte geben Sie das "
                              "Datum als TT.MM.JJJJ ein, zum Beispiel 01.02.1960.")
            .arg(edit->text().trimmed(), caption);
    return QString();
}

// Lists the controls whose typed text is not yet in the record, each with its text and the reason
// it would be refused. When no dataset is active, the field is null and the refusal is empty.
std::vector<TDBBinder::TPendingText> TDBBinder::PendingTexts() const
{
    std::vector<TPendingText> pending;
    TDataSource *s = Source();
    TDataSet *ds = s ? s->DataSet() : nullptr;
    for (const TBinding &b : FBindings) {
        if (!b.Modified || !b.Control)
            continue;
        const TField *field = ds && ds->Active() ? ds->FindField(b.FieldName) : nullptr;
        pending.push_back({b.Control.data(), b.FieldName, ControlText(b), Refusal(b, field)});
    }
    return pending;
}

void TDBBinder::Retype(QWidget *control, const QString &text)
{
    const TBinding *b = Find(control);
    if (!b || !b->Control)
        return;
    switch (b->Kind) {
    case TKind::LineEdit:
    case TKind::Date:
        // TDateEditNull is a QLineEdit, so dates are retyped the same way.
        static_cast<QLineEdit *>(control)->setText(text);
        break;
    case TKind::ComboBox:
        static_cast<QComboBox *>(control)->setEditText(text);
        break;
    case TKind::PlainText:
        // A memo takes every change of its text as typed.
        static_cast<QPlainTextEdit *>(control)->setPlainText(text);
        return;
    case TKind::RichText:
        static_cast<QTextEdit *>(control)->setPlainText(text);
        return;
    }
    // setText and setEditText do not send textEdited, so the change is marked here. Memos mark
    // theirs through textChanged.
    UserEdited(control);
}

void TDBBinder::ApplyMaxLength(TBinding &b, TField *field)
{
    if (!field || field->DataType() != TFieldType::String)
        return;
    // QLineEdit's own default stands for "no limit" (a column whose size the driver cannot tell).
    const int max = field->Size() > 0 ? field->Size() : 32767;
    // A MaxLength of 0 means that KeepMemoWithinLength cuts nothing.
    b.MaxLength = field->Size() > 0 ? field->Size() : 0;
    switch (b.Kind) {
    case TKind::LineEdit:
        static_cast<QLineEdit *>(b.Control.data())->setMaxLength(max);
        break;
    case TKind::ComboBox:
        if (QLineEdit *line = static_cast<QComboBox *>(b.Control.data())->lineEdit())
            line->setMaxLength(max);
        break;
    case TKind::PlainText:
    case TKind::RichText:
    case TKind::Date:
        break;
    }
}

void TDBBinder::KeepMemoWithinLength(QWidget *control, QTextDocument *document, int cursorPosition)
{
    // Text loaded from a record is never cut. FCutting stops the textChanged that the removal
    // itself fires from coming back here.
    if (FLoading || FCutting)
        return;
    const TBinding *b = Find(control);
    if (!b || b->MaxLength <= 0)
        return;
    // characterCount counts the closing paragraph separator.
    const int length = document->characterCount() - 1; // without the closing paragraph mark
    const int excess = length - b->MaxLength;
    if (excess <= 0)
        return;
    // What was just typed or pasted ends at the cursor and is cut there, so that the text the memo
    // held stays whole; the document is changed only once its own change is complete.
    int end = cursorPosition;
    // Example: MaxLength 10 and a memo of 8 characters; pasting 5 at position 3 leaves the cursor
    // at 8, length 13, excess 3, and removes 5 to 8. When the cursor lies before the excess, the
    // end of the text is cut instead.
    if (end < excess)
        end = length;
    QTextCursor cut(document);
    cut.setPosition(end - excess);
    cut.setPosition(end, QTextCursor::KeepAnchor);
    FCutting = true;
    cut.removeSelectedText();
    FCutting = false;
}

void TDBBinder::ShowValue(TBinding &b, TField *field)
{
    if (!b.Control)
        return;
    // While set, UserEdited and KeepMemoWithinLength ignore the signals that the writes below
    // cause.
    FLoading = true;
    const QString text = field ? field->AsString() : QString();
    ApplyMaxLength(b, field);
    switch (b.Kind) {
    case TKind::LineEdit:
        static_cast<QLineEdit *>(b.Control.data())->setText(text);
        break;
    case TKind::ComboBox: {
        auto *combo = static_cast<QComboBox *>(b.Control.data());
        if (combo->isEditable()) {
            combo->setEditText(text);
        } else {
            // A text that is not in the list leaves the combo with no selection (index -1).
            combo->setCurrentIndex(combo->findText(text));
        }
        break;
    }
    case TKind::PlainText: {
        QString shown = text;
        // Database line breaks, "\r\n" or a lone "\r", are shown as "\n".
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
        // SetValue sends Edited, but FLoading makes UserEdited ignore it.
        if (field && !field->IsNull())
            edit->SetValue(field->AsDateTime().date());
        else
            edit->SetNull();
        break;
    }
    }
    // Showing a record's value drops any typed text that was still waiting in this binding.
    b.Modified = false;
    FLoading = false;
}

void TDBBinder::Load()
{
    TDataSource *s = Source();
    // The controls are emptied for a disabled source as well as for one without an active dataset.
    TDataSet *ds = s && s->Enabled() ? s->DataSet() : nullptr;
    const bool active = ds && ds->Active();
    for (TBinding &b : FBindings)
        ShowValue(b, active ? ds->FindField(b.FieldName) : nullptr);
}

void TDBBinder::RecordChanged(TField *field)
{
    // While UpdateData writes the fields, the record's change notices are ignored. Otherwise they
    // would overwrite texts still waiting in other bindings.
    if (FWriting)
        return;
    TDataSource *s = Source();
    TDataSet *ds = s ? s->DataSet() : nullptr;
    if (!ds || !ds->Active())
        return;
    // A null field means the whole record changed. Otherwise only the bindings of that field are
    // refreshed, compared without case.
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
        // In a read-only binding, or with AutoEdit off, nothing can be edited.
        if (b->ReadOnly || !s->AutoEdit) {
            ShowValue(*b, ds->FindField(b->FieldName)); // the text goes back to the field's value
            return;
        }
        // The typed text is kept because Edit brings the record's value back into the control.
        const QString typed = ControlText(*b);
        ds->Edit(); // loads the record into the controls again
        // The binding is looked up again after Edit, since code run by Edit may have changed the
        // bindings. A control that is no longer bound ends here.
        b = Find(control);
        if (!b)
            return;
        FLoading = true;
        // The kept text is put back under FLoading, so that setting it does not count as typing.
        if (b->Kind == TKind::LineEdit || b->Kind == TKind::Date)
            static_cast<QLineEdit *>(control)->setText(typed);
        else if (b->Kind == TKind::ComboBox)
            static_cast<QComboBox *>(control)->setEditText(typed);
        FLoading = false;
    }
    // The mark makes the next UpdateData write this control.
    b->Modified = true;
}

void TDBBinder::Leave(QWidget *control)
{
    TBinding *b = Find(control);
    // Leaving a control that was not typed in does nothing.
    if (!b || !b->Modified)
        return;
    // Leaving a control must not raise into the event loop. A value the record refuses (a date
    // that does not exist) stays pending on screen, and the next post or move reports it.
    try {
        UpdateData();
    } catch (const std::exception &) {
    }
}

void TDBBinder::UpdateData()
{
    TDataSource *s = Source();
    TDataSet *ds = s ? s->DataSet() : nullptr;
    // Outside edit and insert nothing is written, and every Modified mark stays.
    if (!ds || (ds->State() != TDataSetState::Edit && ds->State() != TDataSetState::Insert))
        return;
    FWriting = true;
    try {
        for (TBinding &b : FBindings) {
            if (!b.Modified || !b.Control)
                continue;
            // Still pending until the record took it: a refused value must not pass the next post.
            WriteField(b, ds->FieldByName(b.FieldName));
            // The mark is cleared only after the record took the value, so a refused date stays
            // pending and is refused again.
            b.Modified = false;
        }
    } catch (...) {
        // FWriting is reset before the failure goes on, so later record notices reach the controls
        // again.
        FWriting = false;
        throw;
    }
    FWriting = false;
}
