// Values to and from the server: parameters bound into a statement's descriptor area (integers
// checked against their column's range, texts in Windows-1252), rows read back from it, dates and
// times as the server counts them, and what a column descriptor says of its column. Blobs are read
// and written in fb_driver_blob.cpp.
#include "platform/fb_driver_private.h"
#include "platform/u_cp1252.h"
#include "platform/u_strings.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace fb_detail
{

namespace
{

// Firebird counts days from 17 Nov 1858 and time in 1/10000 s.
constexpr qint64 kJulianDayOfBase = 2400001;

// Turns a server day count into a QDate by adding the Julian day number of the server's day 0, so
// d = 0 gives that base day itself and d = 1 the day after. EncodeDate below subtracts the same
// base, so a date survives a round trip.
QDate DecodeDate(ISC_DATE d)
{
    return QDate::fromJulianDay(kJulianDayOfBase + d);
}
// The server counts time in units of 1/10000 s and QTime counts milliseconds, so dividing by 10
// drops the last digit. For example, t = 123456 becomes 12345 ms, which is 00:00:12.345.
QTime DecodeTime(ISC_TIME t)
{
    return QTime::fromMSecsSinceStartOfDay(int(t / 10));
}
// This is the inverse of DecodeDate. The result is narrowed to ISC_DATE.
ISC_DATE EncodeDate(const QDate &d)
{
    return ISC_DATE(d.toJulianDay() - kJulianDayOfBase);
}
// This is the inverse of DecodeTime. Milliseconds are widened to 64 bits before being multiplied
// by 10, so 12345 ms becomes 123450 server units.
ISC_TIME EncodeTime(const QTime &t)
{
    return ISC_TIME(qint64(t.msecsSinceStartOfDay()) * 10);
}

// Text columns: Windows-1252 is Latin-1 but for 0x80..0x9F; the fast Latin-1 path serves the rest.
QString DecodeText(const char *d, qsizetype len)
{
    // One pass finds the first byte where Windows-1252 and Latin-1 differ. If there is such a
    // byte, the whole buffer goes through the full conversion. Otherwise the loop ends and the
    // Latin-1 path is taken.
    for (qsizetype i = 0; i < len; ++i) {
        const uchar b = uchar(d[i]);
        if (b >= 0x80 && b < 0xA0)
            return FromCp1252(QByteArray(d, len));
    }
    return QString::fromLatin1(d, len);
}

// The beginning of a text for a message, on one line.
QString Excerpt(const QString &text)
{
    // The text is cut at 40 UTF-16 units. When the cut would leave half a surrogate pair, that
    // half is dropped. An ellipsis marks a text that was shortened, so a 50-unit text shows 40
    // units followed by "…".
    constexpr qsizetype Shown = 40;
    QString shown = text.left(Shown);
    if (!shown.isEmpty() && shown.back().isHighSurrogate())
        shown.chop(1);
    if (shown.size() < text.size())
        shown += QStringLiteral("…");
    return shown.replace(u'\r', u' ').replace(u'\n', u' ');
}

// Uses the descriptor's alias name, which is the name a select list gives the column.
QString VarName(const XSQLVAR &v)
{
    return QString::fromLatin1(v.aliasname, v.aliasname_length);
}

// SQL NULL: no value, or a date or time that is not one (an empty date edit gives such).
bool IsNullValue(const QVariant &v)
{
    // An invalid QVariant and a null one both count as NULL. A date, time or date-time counts as
    // NULL only when it is not valid; every other type is a value.
    if (!v.isValid() || v.isNull())
        return true;
    switch (v.typeId()) {
    case QMetaType::QDate:
        return !v.toDate().isValid();
    case QMetaType::QTime:
        return !v.toTime().isValid();
    case QMetaType::QDateTime:
        return !v.toDateTime().isValid();
    default:
        return false;
    }
}

// Bool is included here, so true binds as the integer 1 and false as 0.
bool IsIntegerValue(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

// The integer a value stands for when it goes into an integer column, if it is one.
std::optional<long double> IntegerOf(const QVariant &v)
{
    // Unsigned 64-bit values are read as unsigned, so a value above the qint64 maximum keeps its
    // size for the range check instead of turning negative.
    if (v.typeId() == QMetaType::ULongLong || v.typeId() == QMetaType::ULong)
        return (long double)v.toULongLong();
    if (IsIntegerValue(v))
        return (long double)v.toLongLong();
    // Doubles and floats are rounded half away from zero, so 2.5 becomes 3. NaN and infinity give
    // no integer, and Bind then binds them by their own type.
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
        double d = v.toDouble();
        if (std::isfinite(d))
            return std::round((long double)d);
        return std::nullopt;
    }
    // A string counts only when its trimmed text parses whole as a 64-bit integer. " 42 " gives
    // 42, but "4.2" or "" gives nullopt and goes on to be bound as text.
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        qlonglong n = v.toString().trimmed().toLongLong(&ok);
        if (ok)
            return (long double)n;
    }
    return std::nullopt;
}

// Builds the message from the column name in the descriptor. A parameter that stands for no column
// has no such name and is shown by its 1-based position. The value is printed with no decimals,
// because IntegerOf has already rounded it.
[[noreturn]] void ThrowRange(const XSQLVAR &v, int index, long double value, const char *type, qint64 lo,
                             qint64 hi)
{
    QString field = QString::fromLatin1(v.sqlname, v.sqlname_length);
    if (field.isEmpty())
        field = QStringLiteral("Parameter %1").arg(index + 1);
    throw EDatabaseError(
        QStringLiteral("Der Wert %1 passt nicht in das Feld %2 (%3, erlaubt sind %4 bis %5).")
            .arg(QString::number(double(value), 'f', 0), field, QLatin1String(type))
            .arg(lo)
            .arg(hi));
}

} // namespace

// Text for the server, which keeps the bytes of Windows-1252 as they are (character set NONE).
// What Windows-1252 lacks is refused here, whatever was checked before: a "?" stored in its place
// would change a register entry without anyone noticing, and nobody would find it again.
QByteArray ServerText(const QString &text)
{
    // The Cp1252 conversion here reports characters it cannot store by throwing. That is turned
    // into a database error that quotes the start of the text and names the characters.
    try {
        return ToCp1252(text);
    } catch (const ECp1252Error &e) {
        throw EDatabaseError(
            QStringLiteral("Der Text „%1“ enthält Zeichen, die die Datenbank nicht speichern "
                           "kann: %2.\rBitte ersetzen Sie diese Zeichen.")
                .arg(Excerpt(text), CharacterNames(e.Characters())));
    }
}

// The low bit of sqltype marks a nullable column. Scale is negated because the server gives
// decimals a negative sqlscale: a column with two decimals has sqlscale -2, so Scale is 2, and any
// scaled integer is reported as Float. Size is set only for text columns, in bytes. Blob subtype 1
// is text and becomes Memo.
TColumnInfo ColumnOf(const XSQLVAR &v)
{
    TColumnInfo c;
    c.Name = VarName(v);
    c.Relation = QString::fromLatin1(v.relname, v.relname_length);
    c.Nullable = (v.sqltype & 1) != 0;
    c.Scale = -v.sqlscale;
    switch (v.sqltype & ~1) {
    case SQL_SHORT:
        c.Type = v.sqlscale ? TFieldType::Float : TFieldType::SmallInt;
        break;
    case SQL_LONG:
        c.Type = v.sqlscale ? TFieldType::Float : TFieldType::Integer;
        break;
    case SQL_INT64:
        c.Type = v.sqlscale ? TFieldType::Float : TFieldType::BigInt;
        break;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        c.Type = TFieldType::Float;
        break;
    case SQL_TEXT:
    case SQL_VARYING:
        c.Type = TFieldType::String;
        c.Size = v.sqllen;
        break;
    case SQL_TYPE_DATE:
        c.Type = TFieldType::Date;
        break;
    case SQL_TYPE_TIME:
        c.Type = TFieldType::Time;
        break;
    case SQL_TIMESTAMP:
        c.Type = TFieldType::DateTime;
        break;
    case SQL_BLOB:
        c.Type = v.sqlsubtype == 1 ? TFieldType::Memo : TFieldType::Blob;
        break;
    default:
        c.Type = TFieldType::Unknown;
        break;
    }
    return c;
}

// params must hold at least in->sqld values, in the order of the markers. Every indicator and data
// pointer comes from buffers, so buffers must outlive the execute that follows. Each descriptor is
// retyped to match the value, and the server then converts it to the column type.
void TFbDriver::Bind(TTransaction &tr, TSqlda &in, const QVariantList &params, TBuffers &buffers)
{
    for (int i = 0; i < in->sqld; ++i) {
        XSQLVAR &v = in.Var(i);
        const QVariant &value = params[i];
        const short target = short(v.sqltype & ~1);
        v.sqlind = buffers.Indicator();
        // For NULL the declared type is kept with the nullable bit set. The sqllen + 2 bytes leave
        // room for the length prefix of a varying column.
        if (IsNullValue(value)) {
            *v.sqlind = -1;
            v.sqltype = short(target | 1);
            v.sqldata = buffers.New(size_t(v.sqllen) + 2);
            continue;
        }
        // Every integer is sent as a nullable INT64 with scale 0, whatever the column's integer
        // size, once the range checks below have passed.
        auto bindInt64 = [&](qint64 n) {
            v.sqltype = SQL_INT64 | 1;
            v.sqlscale = 0;
            v.sqllen = sizeof(ISC_INT64);
            v.sqldata = buffers.New(sizeof(ISC_INT64));
            std::memcpy(v.sqldata, &n, sizeof n);
        };
        auto bindText = [&](const QByteArray &bytes) {
            // sqllen is a short, so a text longer than 32767 bytes could not be described.
            if (bytes.size() > 32767)
                throw EDatabaseError(QStringLiteral("Der Text für Parameter %1 ist zu lang.").arg(i + 1));
            v.sqltype = SQL_TEXT | 1;
            v.sqlsubtype = 0; // character set NONE: the bytes are stored as they are
            v.sqlscale = 0;
            v.sqllen = short(bytes.size());
            v.sqldata = buffers.New(size_t(bytes.size()));
            std::memcpy(v.sqldata, bytes.constData(), size_t(bytes.size()));
        };

        // Blob contents are written first within tr, and only the resulting blob id is bound. A
        // QByteArray goes in as it is; any other value is converted to Windows-1252 text.
        if (target == SQL_BLOB) {
            QByteArray bytes =
                value.typeId() == QMetaType::QByteArray ? value.toByteArray() : ServerText(value.toString());
            ISC_QUAD id = WriteBlob(tr, bytes);
            v.sqltype = SQL_BLOB | 1;
            v.sqldata = buffers.New(sizeof id);
            std::memcpy(v.sqldata, &id, sizeof id);
            continue;
        }
        // Only unscaled integer columns are checked. A value that IntegerOf rejects falls through
        // to the switch on its own type.
        if ((target == SQL_SHORT || target == SQL_LONG || target == SQL_INT64) && v.sqlscale == 0) {
            // Checked here: the server would refuse too, but a wrapped value must never get that far
            // and the user deserves a message that names the field.
            if (std::optional<long double> n = IntegerOf(value)) {
                // For example, 40000 bound to a SMALLINT column throws a message that names the
                // field and the range -32768 to 32767.
                if (target == SQL_SHORT && (*n < -32768 || *n > 32767))
                    ThrowRange(v, i, *n, "SMALLINT", -32768, 32767);
                if (target == SQL_LONG &&
                    (*n < std::numeric_limits<qint32>::min() || *n > std::numeric_limits<qint32>::max()))
                    ThrowRange(v, i, *n, "INTEGER", std::numeric_limits<qint32>::min(),
                               std::numeric_limits<qint32>::max());
                // This check is reached for all three integer targets. It is the only check a
                // BIGINT column gets, and it also stops the cast on the next line from
                // overflowing.
                if (*n < (long double)std::numeric_limits<qint64>::min() ||
                    *n > (long double)std::numeric_limits<qint64>::max())
                    ThrowRange(v, i, *n, "BIGINT", std::numeric_limits<qint64>::min(),
                               std::numeric_limits<qint64>::max());
                bindInt64(qint64(*n));
                continue;
            }
        }
        // Any value is bound through toBool, so the byte is 1 or 0.
        if (target == SQL_BOOLEAN) {
            v.sqltype = SQL_BOOLEAN | 1;
            v.sqllen = 1;
            v.sqldata = buffers.New(1);
            *v.sqldata = value.toBool() ? 1 : 0;
            continue;
        }
        // The remaining targets are bound by the type of the value, not the type of the column.
        switch (value.typeId()) {
        case QMetaType::QString:
            bindText(ServerText(value.toString()));
            break;
        case QMetaType::QByteArray:
            bindText(value.toByteArray());
            break;
        case QMetaType::Double:
        case QMetaType::Float: {
            double d = value.toDouble();
            v.sqltype = SQL_DOUBLE | 1;
            v.sqlscale = 0;
            v.sqllen = sizeof d;
            v.sqldata = buffers.New(sizeof d);
            std::memcpy(v.sqldata, &d, sizeof d);
            break;
        }
        case QMetaType::QDate: {
            ISC_DATE d = EncodeDate(value.toDate());
            v.sqltype = SQL_TYPE_DATE | 1;
            v.sqllen = sizeof d;
            v.sqldata = buffers.New(sizeof d);
            std::memcpy(v.sqldata, &d, sizeof d);
            break;
        }
        case QMetaType::QTime: {
            ISC_TIME t = EncodeTime(value.toTime());
            v.sqltype = SQL_TYPE_TIME | 1;
            v.sqllen = sizeof t;
            v.sqldata = buffers.New(sizeof t);
            std::memcpy(v.sqldata, &t, sizeof t);
            break;
        }
        case QMetaType::QDateTime: {
            QDateTime dt = value.toDateTime();
            ISC_TIMESTAMP ts{EncodeDate(dt.date()), EncodeTime(dt.time())};
            v.sqltype = SQL_TIMESTAMP | 1;
            v.sqllen = sizeof ts;
            v.sqldata = buffers.New(sizeof ts);
            std::memcpy(v.sqldata, &ts, sizeof ts);
            break;
        }
        // Integer types reach this point only when the column is not an unscaled integer, for
        // example an int bound to a text or scaled column. Anything else that converts to a string
        // is sent as text.
        default:
            if (IsIntegerValue(value))
                bindInt64(value.toLongLong());
            else if (value.canConvert<QString>())
                bindText(ServerText(value.toString()));
            else
                throw EDatabaseError(QStringLiteral("Parameter %1: Datentyp %2 wird nicht unterstützt.")
                                         .arg(i + 1)
                                         .arg(value.typeName()));
        }
    }
}

// Reads the row that the last fetch placed into out. A NULL column shows as an invalid QVariant.
QVector<QVariant> TFbDriver::ReadRow(TTransaction &tr, TSqlda &out)
{
    QVector<QVariant> row;
    row.reserve(out->sqld);
    for (int i = 0; i < out->sqld; ++i) {
        const XSQLVAR &v = out.Var(i);
        // The indicator is read only for columns with the nullable bit set; the others always hold
        // a value.
        if ((v.sqltype & 1) && *v.sqlind < 0) {
            row.push_back(QVariant());
            continue;
        }
        const char *d = v.sqldata;
        // Integers with a scale come back as doubles. For example, 12345 with sqlscale -2 gives
        // 12345 × 10^-2 = 123.45. Integers without a scale stay qint64.
        auto scaled = [&v](qint64 n) -> QVariant {
            if (v.sqlscale == 0)
                return QVariant(qint64(n));
            return QVariant(double(n) * std::pow(10.0, v.sqlscale));
        };
        switch (v.sqltype & ~1) {
        case SQL_TEXT:
            row.push_back(DecodeText(d, v.sqllen));
            break;
        // A varying column starts with a 2-byte length, and the text follows it.
        case SQL_VARYING: {
            short len;
            std::memcpy(&len, d, sizeof len);
            row.push_back(DecodeText(d + 2, len));
            break;
        }
        case SQL_SHORT: {
            short n;
            std::memcpy(&n, d, sizeof n);
            row.push_back(scaled(n));
            break;
        }
        case SQL_LONG: {
            ISC_LONG n;
            std::memcpy(&n, d, sizeof n);
            row.push_back(scaled(n));
            break;
        }
        case SQL_INT64: {
            ISC_INT64 n;
            std::memcpy(&n, d, sizeof n);
            row.push_back(scaled(n));
            break;
        }
        case SQL_FLOAT: {
            float f;
            std::memcpy(&f, d, sizeof f);
            row.push_back(double(f));
            break;
        }
        case SQL_DOUBLE:
        case SQL_D_FLOAT: {
            double f;
            std::memcpy(&f, d, sizeof f);
            row.push_back(f);
            break;
        }
        case SQL_TYPE_DATE: {
            ISC_DATE date;
            std::memcpy(&date, d, sizeof date);
            row.push_back(DecodeDate(date));
            break;
        }
        case SQL_TYPE_TIME: {
            ISC_TIME t;
            std::memcpy(&t, d, sizeof t);
            row.push_back(DecodeTime(t));
            break;
        }
        case SQL_TIMESTAMP: {
            ISC_TIMESTAMP ts;
            std::memcpy(&ts, d, sizeof ts);
            // Local date-times are costly to make; a register holds few distinct ones (days).
            const quint64 stamp = (quint64(quint32(ts.timestamp_date)) << 32) | quint32(ts.timestamp_time);
            // FTimestamps lives in the driver and is shared by every row and query. The key packs
            // the day into the high 32 bits and the time into the low 32 bits.
            auto hit = FTimestamps.find(stamp);
            if (hit == FTimestamps.end()) {
                // The whole cache is dropped once it holds more than 20000 entries, which bounds
                // its memory.
                if (FTimestamps.size() > 20000)
                    FTimestamps.clear();
                hit = FTimestamps
                          .emplace(stamp,
                                   QDateTime(DecodeDate(ts.timestamp_date), DecodeTime(ts.timestamp_time)))
                          .first;
            }
            row.push_back(hit->second);
            break;
        }
        case SQL_BLOB: {
            ISC_QUAD id;
            std::memcpy(&id, d, sizeof id);
            // Each blob column is read within tr while the row is being read. Subtype 1 is decoded
            // as Windows-1252 text; other subtypes stay as bytes.
            QByteArray bytes = ReadBlob(tr, id);
            if (v.sqlsubtype == 1)
                row.push_back(FromCp1252(bytes));
            else
                row.push_back(bytes);
            break;
        }
        case SQL_BOOLEAN:
            row.push_back(bool(*d != 0));
            break;
        case SQL_NULL:
            row.push_back(QVariant());
            break;
        default:
            // The message names the column and gives the server's numeric type code without its
            // null bit.
            throw EDatabaseError(QStringLiteral("Spalte %1: Datentyp %2 wird nicht unterstützt.")
                                     .arg(VarName(v))
                                     .arg(v.sqltype & ~1));
        }
    }
    return row;
}

} // namespace fb_detail
