/*
 * Provides the year picker and the whole-number field it uses. TSpinEdit replaces QSpinBox's
 * parsing: validate accepts only digits with an optional leading sign, valueFromText maps
 * unreadable text to the minimum and clamps readable text to the range, and fixup writes that
 * value back as text. SelectYear creates the form, preloads the caller's year, runs the dialog
 * modally and, on OK, reads the field through Value, so text still being typed counts as well.
 */
#include "register/F_Jahr.h"

#include "platform/u_widgets.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

TForm_Jahr *Form_Jahr = nullptr;

// ---------------------------------------------------------------- TSpinEdit

namespace
{
// Digits with an optional sign in front.
bool IsNumberText(const QString &t)
{
    // Needs at least one digit, so empty text or a lone sign is no number; a sign is allowed only
    // at index 0. Example: "-12" and "+7" pass, "1-2" and "-" do not.
    int digits = 0;
    for (int i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c.unicode() >= u'0' && c.unicode() <= u'9')
            ++digits;
        else if (!(i == 0 && (c == u'-' || c == u'+')))
            return false;
    }
    return digits > 0;
}
} // namespace

TSpinEdit::TSpinEdit(QWidget *parent) : QSpinBox(parent)
{
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    // Without keyboard tracking the value changes only when the text is taken, on Enter or focus
    // loss, not at each keystroke.
    setKeyboardTracking(false);
}

QValidator::State TSpinEdit::validate(QString &input, int &) const
{
    const QString t = input.trimmed();
    // Intermediate lets the user clear the field or begin with a sign without the key being
    // refused.
    if (t.isEmpty() || t == QLatin1String("-") || t == QLatin1String("+"))
        return QValidator::Intermediate;
    return IsNumberText(t) ? QValidator::Acceptable : QValidator::Invalid;
}

void TSpinEdit::fixup(QString &input) const
{
    // Text that is not a number becomes the minimum here, e.g. "1990" for this dialog's range.
    input = QString::number(valueFromText(input));
}

int TSpinEdit::valueFromText(const QString &text) const
{
    const QString t = text.trimmed();
    if (!IsNumberText(t))
        return minimum();
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok);
    if (!ok) // more digits than any integer: far beyond the range on its side
        return t.startsWith(u'-') ? minimum() : maximum();
    // Example with range 1990 to 2100: "2500" gives 2100, "42" gives 1990, "-5" gives 1990.
    return int(std::clamp<qlonglong>(v, minimum(), maximum()));
}

int TSpinEdit::Value()
{
    interpretText();
    // interpretText keeps the old value for a text it cannot read; the field reads that as the
    // minimum.
    const int v = valueFromText(lineEdit()->text());
    // setValue stores the value just read, so value() returns it and the shown text matches it.
    setValue(v);
    return value();
}

// ---------------------------------------------------------------- TForm_Jahr

TForm_Jahr::TForm_Jahr(QWidget *owner) : TQVZFORMMODAL(owner, QSize(394, 272), QSize(300, 200))
{
    setObjectName(QStringLiteral("Form_Jahr"));
    setWindowTitle(QStringLiteral("Urkunden-Jahr"));

    auto *layout = new QVBoxLayout(ClientArea);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(3);
    Label1 = new TLabel(QStringLiteral("Arbeiten im Jahr"), ClientArea);
    Label1->setObjectName(QStringLiteral("Label1"));
    layout->addWidget(Label1);

    SpinEdit1 = new TSpinEdit(ClientArea);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    SpinEdit1->setFixedSize(121, 29);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(16);
    SpinEdit1->setFont(f);
    // setValue clamps to this range, so any year handed in is shown within 1990 to 2100.
    SpinEdit1->setRange(1990, 2100);
    SpinEdit1->setSingleStep(1);
    // Start value until SelectYear sets the caller's year.
    SpinEdit1->setValue(1990);
    layout->addWidget(SpinEdit1);
    layout->addStretch(1);
}

int SelectYear(int &year)
{
    std::unique_ptr<TForm_Jahr> form(new TForm_Jahr());
    Form_Jahr = form.get();
    // Declared after form, so the global is cleared before the form is freed, also when ShowModal
    // throws.
    struct TReset {
        ~TReset() { Form_Jahr = nullptr; }
    } reset;
    form->SpinEdit1->setValue(year); // brought into the range by the field
    const int result = form->ShowModal();
    // On any other result year is left untouched.
    if (result == mrOk)
        year = form->SpinEdit1->Value();
    return result;
}
