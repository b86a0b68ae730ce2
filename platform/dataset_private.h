#pragma once
// What the dataset's own files (dataset*.cpp) share and nothing else includes: the refusal of a
// value set outside edit and insert, and values compared as the database compares them.

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace dataset_detail
{
const char *const NotEditing = "Dataset not in edit or insert mode";

inline bool IsNullValue(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

// Values as the database and the filter compare them: null first, then numbers, then texts.
inline int CompareValues(const QVariant &a, const QVariant &b)
{
    const bool an = IsNullValue(a), bn = IsNullValue(b);
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    const auto ta = a.typeId(), tb = b.typeId();
    auto numeric = [](int t) {
        return t == QMetaType::LongLong || t == QMetaType::Int || t == QMetaType::Double ||
               t == QMetaType::ULongLong || t == QMetaType::UInt || t == QMetaType::Bool;
    };
    if (numeric(ta) && numeric(tb)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if ((ta == QMetaType::QDateTime || ta == QMetaType::QDate) &&
        (tb == QMetaType::QDateTime || tb == QMetaType::QDate)) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return QString::compare(a.toString(), b.toString());
}

inline bool SameValue(const QVariant &a, const QVariant &b)
{
    if (IsNullValue(a) || IsNullValue(b))
        return IsNullValue(a) && IsNullValue(b);
    return CompareValues(a, b) == 0;
}
} // namespace dataset_detail
