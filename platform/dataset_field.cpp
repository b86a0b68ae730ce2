// The field: one column of the current record. It reads and writes through the dataset's record
// (dataset.cpp) and turns what a control holds into what the column takes and back: texts, German
// dates, numbers within their column's range. What an empty date reads as is kept here too.
#include "platform/dataset.h"

#include "platform/dataset_private.h"
#include "platform/u_cp1252.h"

#include <algorithm>
#include <limits>

using namespace dataset_detail;

namespace
{
// Tries each format in turn, first as a date-time and then as a plain date at midnight, on the
// trimmed text; the first format that parses wins. With none, ok is false and an invalid QDateTime
// is returned. Both day-month-year with dots and year-month-day forms are accepted, e.g.
// "05.03.2024 14:30" or "2024-03-05".
QDateTime ParseDateTime(const QString &text, bool *ok)
{
    const QString t = text.trimmed();
    static const char *const formats[] = {
        "dd.MM.yyyy HH:mm:ss.zzz", "dd.MM.yyyy HH:mm:ss", "dd.MM.yyyy HH:mm",    "dd.MM.yyyy", "d.M.yyyy",
        "yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd"};
    for (const char *f : formats) {
        QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(f));
        if (dt.isValid()) {
            *ok = true;
            return dt;
        }
        QDate d = QDate::fromString(t, QString::fromLatin1(f));
        if (d.isValid()) {
            *ok = true;
            return QDateTime(d, QTime(0, 0));
        }
    }
    *ok = false;
    return {};
}
} // namespace

QDateTime ZeroDateTime()
{
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

// ---------------------------------------------------------------- TField

TField::TField(TDataSet *dataSet, int index, const TColumnInfo &column, const TFieldOptions &options)
    : FDataSet(dataSet), FIndex(index), FColumn(column), FOptions(options)
{
}

// An explicit width from the options wins. Otherwise the width follows the type, and a text
// column's size is clamped to 1..64 characters: a column of 200 shows 64, one of size 0 shows 1.
int TField::DisplayWidth() const
{
    if (FOptions.DisplayWidth > 0)
        return FOptions.DisplayWidth;
    switch (FColumn.Type) {
    case TFieldType::String:
        return std::clamp(FColumn.Size, 1, 64);
    case TFieldType::Date:
        return 10;
    case TFieldType::DateTime:
        return 18;
    case TFieldType::Memo:
        return 30;
    default:
        return 10;
    }
}

QString TField::DisplayLabel() const
{
    return FOptions.DisplayLabel.isEmpty() ? FColumn.Name : FOptions.DisplayLabel;
}

bool TField::IsNull() const
{
    return IsNullValue(Value());
}

// Reads through the dataset, so in edit or insert state this is the record buffer, not the fetched
// row.
QVariant TField::Value() const
{
    return FDataSet->CurrentValue(FIndex);
}

// Writes through the dataset's SetCurrentValue; this method does no conversion of its own.
void TField::SetValue(const QVariant &value)
{
    FDataSet->SetCurrentValue(FIndex, value);
}

QString TField::AsString() const
{
    return Text(Value());
}

// Stores the raw text; turning it into the column's type is not done here.
void TField::SetAsString(const QString &text)
{
    SetValue(QVariant(text));
}

// Null reads as 0, and a text must parse as a whole number after trimming, else it throws. Doubles
// are truncated toward zero (2.7 gives 2, -2.7 gives -2). Dates count days from ZeroDateTime, so
// 31.12.1899 gives 1.
qint64 TField::AsInteger() const
{
    const QVariant v = Value();
    if (IsNullValue(v))
        return 0;
    switch (v.typeId()) {
    case QMetaType::QString: {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (!ok)
            throw EDatabaseError(QStringLiteral("'%1' ist kein gültiger Integerwert.").arg(v.toString()));
        return n;
    }
    case QMetaType::Double:
        return qint64(v.toDouble());
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return ZeroDateTime().daysTo(v.toDateTime());
    default:
        return v.toLongLong();
    }
}

void TField::SetAsInteger(qint64 value)
{
    SetValue(QVariant(value));
}

// Null reads as ZeroDateTime. A bare time is placed on that day 0, and a text goes through
// ParseDateTime. Any other type throws rather than guessing.
QDateTime TField::AsDateTime() const
{
    const QVariant v = Value();
    if (IsNullValue(v))
        return ZeroDateTime();
    switch (v.typeId()) {
    case QMetaType::QDate:
        return QDateTime(v.toDate(), QTime(0, 0));
    case QMetaType::QDateTime:
        return v.toDateTime();
    case QMetaType::QTime:
        return QDateTime(ZeroDateTime().date(), v.toTime());
    case QMetaType::QString: {
        bool ok = false;
        QDateTime dt = ParseDateTime(v.toString(), &ok);
        if (!ok)
            throw EDatabaseError(QStringLiteral("'%1' ist kein gültiges Datum.").arg(v.toString()));
        return dt;
    }
    default:
        throw EDatabaseError(
            QStringLiteral("Feld '%1' kann nicht als Datum gelesen werden.").arg(FieldName()));
    }
}

void TField::SetAsDateTime(const QDateTime &value)
{
    SetValue(QVariant(value));
}

// Null shows as empty text. A date-time at exactly midnight shows as date only: 05.03.2024 00:00
// gives "05.03.2024", and with 14:30 it gives "05.03.2024 14:30:00". Doubles keep up to 15
// significant digits, and bytes are decoded as Windows-1252.
QString TField::Text(const QVariant &v) const
{
    if (IsNullValue(v))
        return QString();
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(QStringLiteral("dd.MM.yyyy"));
        return dt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    }
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::QByteArray:
        return FromCp1252(v.toByteArray());
    default:
        return v.toString();
    }
}

// Null in gives null out. For every numeric, date and time type a text that is empty after
// trimming also becomes null, so clearing a control empties the column. Text columns keep empty
// text as it is.
QVariant TField::Convert(const QVariant &value) const
{
    if (IsNullValue(value))
        return QVariant();
    const bool isText = value.typeId() == QMetaType::QString;
    const QString text = isText ? value.toString() : QString();
    switch (FColumn.Type) {
    case TFieldType::SmallInt:
    case TFieldType::Integer:
    case TFieldType::BigInt: {
        qint64 n = 0;
        if (isText) {
            if (text.trimmed().isEmpty())
                return QVariant();
            bool ok = false;
            n = text.trimmed().toLongLong(&ok);
            if (!ok)
                throw EDatabaseError(QStringLiteral("'%1' ist kein gültiger Integerwert.").arg(text));
        } else if (value.typeId() == QMetaType::Double) {
            // Doubles are rounded, not truncated, before the range check: 2.5 gives 3.
            n = qRound64(value.toDouble());
        } else {
            bool ok = false;
            n = value.toLongLong(&ok);
            if (!ok)
                throw EDatabaseError(
                    QStringLiteral("'%1' ist kein gültiger Integerwert.").arg(value.toString()));
        }
        // The range depends on the column type: SmallInt takes -32768..32767 and Integer takes 32
        // bits. BigInt has only the qint64 limits. For example, "40000" into a SmallInt throws the
        // range message naming both limits.
        qint64 lo = std::numeric_limits<qint64>::min(), hi = std::numeric_limits<qint64>::max();
        if (FColumn.Type == TFieldType::SmallInt) {
            lo = -32768;
            hi = 32767;
        } else if (FColumn.Type == TFieldType::Integer) {
            lo = std::numeric_limits<qint32>::min();
            hi = std::numeric_limits<qint32>::max();
        }
        if (n < lo || n > hi)
            throw EDatabaseError(
                QStringLiteral("Der Wert %1 liegt außerhalb des Wertebereichs von Feld %2 (%3 bis %4).")
                    .arg(n)
                    .arg(FieldName())
                    .arg(lo)
                    .arg(hi));
        return QVariant(n);
    }
    case TFieldType::Float: {
        if (isText) {
            if (text.trimmed().isEmpty())
                return QVariant();
            bool ok = false;
            // A comma is taken as the decimal separator, so "3,5" gives 3.5. Digit grouping is not
            // handled.
            const double d =
                QString(text.trimmed()).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
            if (!ok)
                throw EDatabaseError(QStringLiteral("'%1' ist kein gültiger Gleitkommawert.").arg(text));
            return QVariant(d);
        }
        return QVariant(value.toDouble());
    }
    case TFieldType::String:
    case TFieldType::Memo:
        if (isText)
            return value;
        // Non-text values become their display text through Text, so a QDate stored in a text
        // column reads "05.03.2024".
        return QVariant(Text(value));
    case TFieldType::Date:
    case TFieldType::DateTime: {
        QDateTime dt;
        if (isText) {
            if (text.trimmed().isEmpty())
                return QVariant();
            bool ok = false;
            dt = ParseDateTime(text, &ok);
            if (!ok)
                throw EDatabaseError(QStringLiteral("'%1' ist kein gültiges Datum.").arg(text));
        } else if (value.typeId() == QMetaType::QDate) {
            dt = QDateTime(value.toDate(), QTime(0, 0));
        } else if (value.typeId() == QMetaType::QDateTime) {
            dt = value.toDateTime();
        } else {
            throw EDatabaseError(QStringLiteral("'%1' ist kein gültiges Datum.").arg(value.toString()));
        }
        // A Date column keeps only the date part, and any time typed with it is dropped.
        if (FColumn.Type == TFieldType::Date)
            return QVariant(dt.date());
        return QVariant(dt);
    }
    case TFieldType::Time: {
        if (isText) {
            if (text.trimmed().isEmpty())
                return QVariant();
            // Seconds are optional: "14:30:15" is tried first, then "14:30".
            QTime t = QTime::fromString(text.trimmed(), QStringLiteral("HH:mm:ss"));
            if (!t.isValid())
                t = QTime::fromString(text.trimmed(), QStringLiteral("HH:mm"));
            if (!t.isValid())
                throw EDatabaseError(QStringLiteral("'%1' ist keine gültige Uhrzeit.").arg(text));
            return QVariant(t);
        }
        if (value.typeId() == QMetaType::QDateTime)
            return QVariant(value.toDateTime().time());
        return QVariant(value.toTime());
    }
    case TFieldType::Blob:
        // A text with characters that Windows-1252 lacks stays text, so that the check before the
        // post can name them instead of "?" being stored in their place.
        if (isText)
            return Cp1252Unmappable(text).isEmpty() ? QVariant(ToCp1252(text)) : value;
        // Non-text values are stored as their bytes.
        return QVariant(value.toByteArray());
    case TFieldType::Unknown:
        break;
    }
    // Columns of unknown type take the value unconverted.
    return value;
}
