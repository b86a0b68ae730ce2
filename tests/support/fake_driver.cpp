/*
 * Replaces the database engine for tests with an in-memory fake: tables are declared from short
 * column specs, rows are held as typed values, and a small fixed set of SQL statement shapes is
 * recognised by regular expressions and run against them. Install routes every TConnection to a
 * TFakeDriver bound to this TFakeDatabase, which records statements, settings, connection counts
 * and generator values for the tests to inspect. Failures can be queued per statement pattern and
 * fire once each, and whole answers can be scripted by exact statement text. Errors carry
 * engine-like messages and codes, such as -802 for overflow and -803 for duplicate keys.
 */
#include "support/fake_driver.h"

#include <QRegularExpression>

namespace
{
// Matched case-insensitively; any name not listed, such as "varchar", becomes String.
TFieldType TypeOf(const QString &t)
{
    const QString s = t.toLower();
    if (s == QLatin1String("smallint"))
        return TFieldType::SmallInt;
    if (s == QLatin1String("integer"))
        return TFieldType::Integer;
    if (s == QLatin1String("bigint"))
        return TFieldType::BigInt;
    if (s == QLatin1String("date"))
        return TFieldType::Date;
    if (s == QLatin1String("timestamp"))
        return TFieldType::DateTime;
    if (s == QLatin1String("memo"))
        return TFieldType::Memo;
    if (s == QLatin1String("blob"))
        return TFieldType::Blob;
    if (s == QLatin1String("float"))
        return TFieldType::Float;
    return TFieldType::String;
}

bool IsNull(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

// A null never equals anything, not even another null. A string on either side compares as text,
// so 1 and "1" are equal; dates compare as date-times, everything else as numbers.
bool Equal(const QVariant &a, const QVariant &b)
{
    if (IsNull(a) || IsNull(b))
        return false;
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
        return a.toString() == b.toString();
    if (a.typeId() == QMetaType::QDateTime || b.typeId() == QMetaType::QDateTime ||
        a.typeId() == QMetaType::QDate || b.typeId() == QMetaType::QDate)
        return a.toDateTime() == b.toDateTime();
    return a.toDouble() == b.toDouble();
}

// Nulls are not handled here; callers check them first.
int Order(const QVariant &a, const QVariant &b)
{
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
        return QString::compare(a.toString(), b.toString());
    if (a.typeId() == QMetaType::QDateTime || b.typeId() == QMetaType::QDateTime)
        return a.toDateTime() < b.toDateTime() ? -1 : (b.toDateTime() < a.toDateTime() ? 1 : 0);
    return a.toDouble() < b.toDouble() ? -1 : (b.toDouble() < a.toDouble() ? 1 : 0);
}

// Converts a value to the column's type and enforces its range: 40000 into a SmallInt throws -802,
// while BigInt has no limit (lim 0) and is never checked.
QVariant Typed(const TColumnInfo &c, const QVariant &v)
{
    if (IsNull(v))
        return QVariant();
    switch (c.Type) {
    case TFieldType::SmallInt:
    case TFieldType::Integer:
    case TFieldType::BigInt: {
        const qint64 n = v.toLongLong();
        const qint64 lim =
            c.Type == TFieldType::SmallInt ? 32767 : (c.Type == TFieldType::Integer ? 2147483647 : 0);
        if (lim && (n > lim || n < -lim - 1))
            throw EDatabaseError(
                QStringLiteral("arithmetic exception, numeric overflow, or string truncation"), -802);
        return QVariant(n);
    }
    case TFieldType::String:
    case TFieldType::Memo: {
        const QString s = v.toString();
        // String columns made by AddTable have Size 255, so a 256-character text throws; Memo has
        // no limit.
        if (c.Type == TFieldType::String && c.Size > 0 && s.size() > c.Size)
            throw EDatabaseError(QStringLiteral("string right truncation"), -802);
        return QVariant(s);
    }
    case TFieldType::Date:
        return QVariant(v.toDate());
    case TFieldType::DateTime:
        return QVariant(v.toDateTime());
    case TFieldType::Float:
        return QVariant(v.toDouble());
    default:
        return v;
    }
}

// The name is trimmed and compared case-insensitively, so " name" finds column NAME; an unknown
// name throws -206.
int ColumnOf(const TFakeTable &t, const QString &name)
{
    for (int i = 0; i < t.Columns.size(); ++i)
        if (t.Columns[i].Name.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return i;
    throw EDatabaseError(QStringLiteral("Column unknown %1").arg(name), -206);
}
} // namespace

// Each spec reads "[*]NAME:type[=default]": a leading '*' makes the column part of the key and not
// nullable, e.g. "*ID:integer", "TITLE:string=''", "N:smallint=5".
void TFakeDatabase::AddTable(const QString &name, const QStringList &columns)
{
    TFakeTable t;
    for (QString spec : columns) {
        TColumnInfo c;
        if (spec.startsWith(QLatin1Char('*'))) {
            spec.remove(0, 1);
            // Only the part before ':' names the key column, uppercased like the column name.
            t.Key << spec.section(QLatin1Char(':'), 0, 0).toUpper();
            c.Nullable = false;
        }
        QString def;
        if (spec.contains(QLatin1Char('='))) {
            def = spec.section(QLatin1Char('='), 1);
            spec = spec.section(QLatin1Char('='), 0, 0);
        }
        c.Name = spec.section(QLatin1Char(':'), 0, 0).toUpper();
        c.Type = TypeOf(spec.section(QLatin1Char(':'), 1));
        c.Size = c.Type == TFieldType::String ? 255 : 0;
        c.Relation = name.toUpper();
        // An empty text cannot be a default, so "''" stands for the empty string; other defaults
        // are converted through Typed.
        if (!def.isEmpty())
            c.DefaultValue = def == QLatin1String("''") ? QVariant(QString()) : Typed(c, def);
        t.Columns << c;
    }
    // A table of the same name declared earlier is replaced.
    Tables[name.toUpper()] = t;
}

void TFakeDatabase::AddRow(const QString &table, const QVariantList &values)
{
    TFakeTable &t = Table(table);
    QVector<QVariant> row(t.Columns.size());
    // Values are taken by column position: extra values are ignored and missing ones stay null; no
    // key check runs here.
    for (int i = 0; i < values.size() && i < row.size(); ++i)
        row[i] = Typed(t.Columns[i], values[i]);
    t.Rows << row;
}

TFakeTable &TFakeDatabase::Table(const QString &name)
{
    // Tables are stored under uppercase names, so lookups ignore case; an unknown name throws
    // -204.
    auto it = Tables.find(name.toUpper());
    if (it == Tables.end())
        throw EDatabaseError(QStringLiteral("Table unknown %1").arg(name), -204);
    return it.value();
}

void TFakeDatabase::FailNext(const QString &pattern, const QString &message)
{
    // Each pattern is matched case-insensitively and is used up by the first statement it matches.
    Failures << qMakePair(QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption), message);
}

void TFakeDatabase::Install()
{
    // The driver holds a reference to this database, which must outlive every connection opened
    // until Uninstall.
    TConnection::SetDriverOverride([this](const QString &) { return std::make_unique<TFakeDriver>(*this); });
}

void TFakeDatabase::Uninstall()
{
    TConnection::SetDriverOverride(nullptr);
}

void TFakeDriver::Trace(TTraceCategory category, const QString &message, const QString &error)
{
    if (!OnTrace)
        return;
    TTraceEvent e;
    e.Time = QDateTime::currentDateTime();
    e.Category = category;
    e.Protocol = QStringLiteral("fake");
    e.Message = message;
    e.Failed = !error.isEmpty();
    // Every failure is reported with code -1, whatever its message.
    e.ErrorCode = e.Failed ? -1 : 0;
    e.Error = error;
    OnTrace(e);
}

void TFakeDriver::Connect(const TConnectionSettings &settings)
{
    // The settings are recorded before any error, so a test can inspect a failed attempt; Connects
    // counts successful ones only.
    FDb.LastSettings = settings;
    if (!FDb.ConnectError.isEmpty()) {
        Trace(TTraceCategory::Connect, settings.Database, FDb.ConnectError);
        throw EDatabaseError(FDb.ConnectError);
    }
    ++FDb.Connects;
    FConnected = true;
    Trace(TTraceCategory::Connect, settings.Database);
}

qint64 TFakeDriver::GeneratorValue(const QString &generator, qint64 increment)
{
    if (!FConnected)
        throw EDatabaseError(QStringLiteral("not connected"));
    // A generator not seen before starts at 0, so the first GEN_ID(G, 1) returns 1 and an
    // increment of 0 reads the current value.
    qint64 &v = FDb.Generators[generator.toUpper()];
    v += increment;
    Trace(TTraceCategory::Execute,
          QStringLiteral("SELECT GEN_ID(%1, %2) FROM RDB$DATABASE").arg(generator).arg(increment));
    return v;
}

QVector<TColumnInfo> TFakeDriver::TableColumns(const QString &table)
{
    return FDb.Table(table).Columns;
}

QStringList TFakeDriver::PrimaryKey(const QString &table)
{
    return FDb.Table(table).Key;
}

TResultSet TFakeDriver::Execute(const QString &sql, const QVariantList &params)
{
    if (!FConnected)
        throw EDatabaseError(QStringLiteral("not connected"));
    // Every statement is recorded, including those that then fail.
    FDb.Statements << sql;
    // Queued failures are tried in the order they were added; the first match is removed and
    // thrown before the statement runs, so the tables stay unchanged.
    for (int i = 0; i < FDb.Failures.size(); ++i) {
        if (FDb.Failures[i].first.match(sql).hasMatch()) {
            const QString message = FDb.Failures.takeAt(i).second;
            Trace(TTraceCategory::Execute, sql, message);
            // Sorted as the engine's driver sorts its own text of the refusal.
            const bool foreignKey = message.contains(QLatin1String("FOREIGN KEY"), Qt::CaseInsensitive);
            // Only a message containing "FOREIGN KEY" is classed as a foreign key refusal.
            throw EDatabaseError(message, -1, foreignKey ? TDbErrorKind::ForeignKey : TDbErrorKind::Other);
        }
    }
    // Success and failure are both traced before the result is returned or the error rethrown.
    try {
        TResultSet rs = Run(sql, params);
        Trace(TTraceCategory::Execute, sql);
        return rs;
    } catch (const EDatabaseError &e) {
        Trace(TTraceCategory::Execute, sql, e.Message());
        throw;
    }
}

TResultSet TFakeDriver::Run(const QString &sql, const QVariantList &params)
{
    // The patterns are anchored and must match exactly, with ", " between list items and single
    // spaces elsewhere; simplified() below collapses other whitespace first.
    static const QRegularExpression select(
        QStringLiteral("^SELECT \\* FROM (\\w+)(?: WHERE (\\w+) = \\?)?(?: ORDER BY (.+))?$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression insert(
        QStringLiteral("^INSERT INTO (\\w+) \\((.+)\\) VALUES \\((.+)\\)$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression insertDefault(QStringLiteral("^INSERT INTO (\\w+) DEFAULT VALUES$"),
                                                  QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression update(QStringLiteral("^UPDATE (\\w+) SET (.+) WHERE (.+)$"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression remove(QStringLiteral("^DELETE FROM (\\w+) WHERE (.+)$"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QString text = sql.simplified();
    TResultSet rs;
    // Index of the next parameter, shared by SET and WHERE, so an UPDATE's SET parameters come
    // before its condition's.
    int p = 0;

    // Conditions "C = ?" / "C IS NULL" joined by AND, consuming parameters from p.
    auto matcher = [&](TFakeTable &t, const QString &where) {
        struct TCond {
            int Column;
            QChar Op;
            QVariant Value;
        };
        QVector<TCond> conds;
        for (const QString &c : where.split(QStringLiteral(" AND "))) {
            if (c.endsWith(QLatin1String(" IS NULL"))) {
                // chopped(8) removes " IS NULL", leaving the column name.
                conds << TCond{ColumnOf(t, c.chopped(8)), QLatin1Char('='), QVariant()};
                continue;
            }
            const QStringList parts = c.split(QLatin1Char(' '));
            // The operator is the first character of the second word, so "A = ?" gives '=' and "A
            // < ?" gives '<'; parameters are consumed while the matcher is built, not while rows
            // are checked.
            conds << TCond{ColumnOf(t, parts.value(0)), parts.value(1).at(0), params.value(p++)};
        }
        // The conditions are captured by value because the vector is gone once the matcher has
        // been built.
        return [conds](const QVector<QVariant> &row) {
            for (const TCond &c : conds) {
                const QVariant &have = row[c.Column];
                // A null parameter matches only null values, so "C = ?" with null behaves like "C
                // IS NULL".
                if (IsNull(c.Value)) {
                    if (!IsNull(have))
                        return false;
                } else if (c.Op == QLatin1Char('=')) {
                    if (!Equal(have, c.Value))
                        return false;
                } else if (IsNull(have) || (c.Op == QLatin1Char('<') ? !(Order(have, c.Value) < 0)
                                                                     : !(Order(have, c.Value) > 0))) {
                    return false;
                }
            }
            return true;
        };
    };
    // Throws -625 for a null key column, then -803 if another row has equal key values; skip
    // excludes the row being updated from its own comparison.
    auto checkKey = [](TFakeTable &t, const QVector<QVariant> &row, int skip) {
        for (const QString &k : t.Key)
            if (IsNull(row[ColumnOf(t, k)]))
                throw EDatabaseError(
                    QStringLiteral("validation error for column %1, value \"*** null ***\"").arg(k), -625);
        if (t.Key.isEmpty())
            return;
        for (int r = 0; r < t.Rows.size(); ++r) {
            if (r == skip)
                continue;
            bool same = true;
            for (const QString &k : t.Key)
                same = same && Equal(t.Rows[r][ColumnOf(t, k)], row[ColumnOf(t, k)]);
            if (same)
                throw EDatabaseError(QStringLiteral("violation of PRIMARY or UNIQUE KEY constraint"), -803);
        }
    };

    if (auto m = select.match(text); m.hasMatch()) {
        TFakeTable &t = FDb.Table(m.captured(1));
        rs.Columns = t.Columns;
        for (const auto &row : t.Rows) {
            // WHERE takes the first parameter and compares with Equal, so a null parameter matches
            // no row.
            if (!m.captured(2).isEmpty()) {
                const QVariant v = params.value(0);
                if (!Equal(row[ColumnOf(t, m.captured(2))], v))
                    continue;
            }
            rs.Rows << row;
        }
        if (!m.captured(3).isEmpty()) {
            QVector<QPair<int, bool>> order;
            // Each ORDER BY item is a column name optionally followed by " DESC".
            for (const QString &o : m.captured(3).split(QStringLiteral(", ")))
                order << qMakePair(ColumnOf(t, o.section(QLatin1Char(' '), 0, 0)),
                                   o.endsWith(QLatin1String(" DESC"), Qt::CaseInsensitive));
            std::stable_sort(rs.Rows.begin(), rs.Rows.end(), [&](const auto &a, const auto &b) {
                for (const auto &[c, desc] : order) {
                    // Equal values, or two nulls, leave the decision to the next sort column; rows
                    // equal on every column keep their order because the sort is stable.
                    if (Equal(a[c], b[c]) || (IsNull(a[c]) && IsNull(b[c])))
                        continue;
                    // A null counts as smaller, so nulls come first ascending and last descending;
                    // strings compare as text, all else as numbers.
                    const bool less =
                        IsNull(a[c]) || (!IsNull(b[c]) && (a[c].typeId() == QMetaType::QString
                                                               ? a[c].toString() < b[c].toString()
                                                               : a[c].toDouble() < b[c].toDouble()));
                    return desc ? !less : less;
                }
                return false;
            });
        }
        return rs;
    }
    if (auto m = insertDefault.match(text); m.hasMatch()) {
        TFakeTable &t = FDb.Table(m.captured(1));
        // Every column starts null and no defaults are applied, so a table with a key rejects this
        // insert with -625.
        QVector<QVariant> row(t.Columns.size());
        checkKey(t, row, -1);
        t.Rows << row;
        rs.RowsAffected = 1;
        return rs;
    }
    if (auto m = insert.match(text); m.hasMatch()) {
        TFakeTable &t = FDb.Table(m.captured(1));
        QVector<QVariant> row(t.Columns.size());
        const QStringList cols = m.captured(2).split(QStringLiteral(", "));
        for (int i = 0; i < cols.size(); ++i) {
            const int c = ColumnOf(t, cols[i]);
            // Parameters are taken by position in the column list; columns not listed stay null.
            row[c] = Typed(t.Columns[c], params.value(i));
        }
        checkKey(t, row, -1);
        t.Rows << row;
        rs.RowsAffected = 1;
        return rs;
    }
    if (auto m = update.match(text); m.hasMatch()) {
        TFakeTable &t = FDb.Table(m.captured(1));
        QVector<QPair<int, QVariant>> sets;
        for (const QString &s : m.captured(2).split(QStringLiteral(", "))) {
            const int c = ColumnOf(t, s.section(QLatin1Char('='), 0, 0));
            sets << qMakePair(c, Typed(t.Columns[c], params.value(p++)));
        }
        auto match = matcher(t, m.captured(3));
        rs.RowsAffected = 0;
        for (int r = 0; r < t.Rows.size(); ++r) {
            if (!match(t.Rows[r]))
                continue;
            // Changes go to a copy that is written back only after the key check; rows updated
            // before a failing row keep their new values.
            auto row = t.Rows[r];
            for (const auto &[c, v] : sets)
                row[c] = v;
            checkKey(t, row, r);
            t.Rows[r] = row;
            ++rs.RowsAffected;
        }
        return rs;
    }
    if (auto m = remove.match(text); m.hasMatch()) {
        TFakeTable &t = FDb.Table(m.captured(1));
        auto match = matcher(t, m.captured(2));
        rs.RowsAffected = 0;
        // Walking from the end keeps the indices of rows not yet visited valid while rows are
        // removed.
        for (int r = t.Rows.size() - 1; r >= 0; --r) {
            if (match(t.Rows[r])) {
                t.Rows.remove(r);
                ++rs.RowsAffected;
            }
        }
        return rs;
    }
    // Any other statement is looked up by its whitespace-collapsed text and the scripted result
    // returned; parameters are ignored there.
    auto it = FDb.Scripted.find(text);
    if (it != FDb.Scripted.end())
        return it.value();
    throw EDatabaseError(QStringLiteral("Dynamic SQL Error: unknown statement %1").arg(text), -104);
}
