/*
 * A database driver over Qt's QODBC plugin, registered for the MS SQL protocol and for the ADO
 * protocol. Connect builds an ODBC connection string, either from the settings through FreeTDS or
 * by translating an ADO string, then opens a QSqlDatabase under a name unique to this driver;
 * every later call looks that connection up by the name. Execute prepares, binds by position, runs
 * and reads all rows into a TResultSet, unifying integer and float types. FInTransaction follows
 * the Qt transaction calls. Trace events carry the protocol, and connection text in them has its
 * passwords masked.
 */
#include "platform/odbc_driver.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <atomic>

namespace
{

// The native error code is kept only when it parses as an integer; otherwise the code is 0. An
// empty message is replaced so the user always sees some text.
EDatabaseError ErrorOf(const QSqlError &error)
{
    bool ok = false;
    int code = error.nativeErrorCode().toInt(&ok);
    QString text = error.text().trimmed();
    if (text.isEmpty())
        text = QStringLiteral("Unbekannter Datenbankfehler.");
    return EDatabaseError(text, ok ? code : 0);
}

// A value for an ODBC connection string: braces where it holds characters of the syntax.
QString OdbcValue(const QString &value)
{
    // A value is returned unchanged unless it contains ;, {, } or =, or has spaces at either end.
    // Otherwise it is braced and each } is doubled, so "a;b}" becomes "{a;b}}}".
    if (!value.contains(QRegularExpression(QStringLiteral("[;{}=]"))) && value.trimmed() == value)
        return value;
    QString v = value;
    v.replace(QLatin1Char('}'), QLatin1String("}}"));
    return QLatin1Char('{') + v + QLatin1Char('}');
}

// HasValue is false for an entry written without "=", which is then passed on as its bare key.
struct TPair {
    QString Key, Value;
    bool HasValue = true;
};

// "key=value;key=value", values possibly in braces or quotes.
QList<TPair> SplitConnectionString(const QString &text)
{
    // Splits the text into pairs. For example, "Provider=X;Data Source='a;b';Flag" gives
    // Provider=X, then "Data Source" with value a;b, then Flag with no value. Keys and unquoted
    // values are trimmed.
    QList<TPair> pairs;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        qsizetype eq = text.indexOf(QLatin1Char('='), i);
        qsizetype semi = text.indexOf(QLatin1Char(';'), i);
        // When no "=" comes before the next ";", the piece is a lone key. Empty pieces, as between
        // ";;", are skipped.
        if (eq < 0 || (semi >= 0 && semi < eq)) {
            QString lone = text.mid(i, (semi < 0 ? n : semi) - i).trimmed();
            if (!lone.isEmpty())
                pairs.push_back({lone, QString(), false});
            i = semi < 0 ? n : semi + 1;
            continue;
        }
        TPair p{text.mid(i, eq - i).trimmed(), QString(), true};
        i = eq + 1;
        // Only blanks are skipped before a value, so that a quote or brace can be recognised.
        while (i < n && text[i] == QLatin1Char(' '))
            ++i;
        if (i < n &&
            (text[i] == QLatin1Char('{') || text[i] == QLatin1Char('"') || text[i] == QLatin1Char('\''))) {
            // A value in braces ends at "}", and a quoted value ends at its own quote character. A
            // doubled closing character stands for one literal character, and a missing closing
            // character takes the rest of the text.
            const QChar close = text[i] == QLatin1Char('{') ? QLatin1Char('}') : text[i];
            ++i;
            while (i < n) {
                if (text[i] == close) {
                    if (i + 1 < n && text[i + 1] == close) {
                        p.Value += close;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                p.Value += text[i++];
            }
            // Any text between the closing character and the next ";" is dropped.
            qsizetype next = text.indexOf(QLatin1Char(';'), i);
            i = next < 0 ? n : next + 1;
        } else {
            qsizetype end = text.indexOf(QLatin1Char(';'), i);
            p.Value = text.mid(i, (end < 0 ? n : end) - i).trimmed();
            i = end < 0 ? n : end + 1;
        }
        pairs.push_back(p);
    }
    return pairs;
}

// Null and invalid values become an invalid QVariant. Every integer type becomes qint64 and float
// becomes double, so callers see one integer type and one floating type whatever the ODBC driver
// reports.
QVariant Normalized(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QVariant();
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return QVariant(qint64(v.toLongLong()));
    case QMetaType::Float:
        return QVariant(v.toDouble());
    default:
        return v;
    }
}

// Bool columns count as Integer. This mapping never yields Memo, so long text reported as QString
// is String.
TFieldType TypeOf(const QSqlField &f)
{
    switch (f.metaType().id()) {
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return TFieldType::SmallInt;
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
        return TFieldType::Integer;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return TFieldType::BigInt;
    case QMetaType::Double:
    case QMetaType::Float:
        return TFieldType::Float;
    case QMetaType::QString:
        return TFieldType::String;
    case QMetaType::QDate:
        return TFieldType::Date;
    case QMetaType::QTime:
        return TFieldType::Time;
    case QMetaType::QDateTime:
        return TFieldType::DateTime;
    case QMetaType::QByteArray:
        return TFieldType::Blob;
    default:
        return TFieldType::Unknown;
    }
}

// Qt reports an unknown length or precision as a negative number, so both are clamped to 0. Size
// is set only for strings. A column whose required status is unknown counts as nullable.
TColumnInfo ColumnOf(const QSqlField &f)
{
    TColumnInfo c;
    c.Name = f.name();
    c.Type = TypeOf(f);
    c.Size = c.Type == TFieldType::String ? std::max(0, f.length()) : 0;
    c.Scale = std::max(0, f.precision());
    c.Nullable = f.requiredStatus() != QSqlField::Required;
    c.Relation = f.tableName();
    return c;
}

// A column default as the server reports it ("((0))", "('U')", "(getdate())"), typed.
QVariant ParseOdbcDefault(QString source, TFieldType type)
{
    source = source.trimmed();
    while (source.size() >= 2 && source.startsWith(QLatin1Char('(')) && source.endsWith(QLatin1Char(')')))
        source = source.mid(1, source.size() - 2).trimmed();
    switch (type) {
    case TFieldType::SmallInt:
    case TFieldType::Integer:
    case TFieldType::BigInt:
    case TFieldType::Float:
    case TFieldType::String:
    case TFieldType::Memo:
        return DefaultLiteralValue(source, type);
    default:
        // Dates, times and binary columns get no typed default from this driver.
        return QVariant();
    }
}

// Keeps one open QODBC connection, found by FName. FOpen and FInTransaction record the driver's
// own view of the connection and its transaction.
class TOdbcDriver final : public TDbDriver
{
  public:
    // Disconnect may throw, for example from the trace callback, and a destructor must not let an
    // exception out, so errors are swallowed here.
    ~TOdbcDriver() override
    {
        try {
            Disconnect();
        } catch (...) {
        }
    }
    void Connect(const TConnectionSettings &settings) override;
    void Disconnect() override;
    bool Connected() const override { return FOpen; }
    TResultSet Execute(const QString &sql, const QVariantList &params) override;
    void StartTransaction() override;
    void Commit() override;
    void Rollback() override;
    bool InTransaction() const override { return FInTransaction; }
    qint64 GeneratorValue(const QString &generator, qint64 increment) override;
    QVector<TColumnInfo> TableColumns(const QString &table) override;
    QStringList PrimaryKey(const QString &table) override;

  private:
    void Trace(TTraceCategory category, const QString &message, const EDatabaseError *error = nullptr)
    {
        if (OnTrace)
            OnTrace(MakeTraceEvent(category, FProtocol, message, error));
    }
    // Passing false as the open argument looks the connection up without reopening it.
    QSqlDatabase Database() const { return QSqlDatabase::database(FName, false); }
    void Live() const
    {
        if (!FOpen)
            throw EDatabaseError(QStringLiteral("Keine Verbindung zur Datenbank."));
    }
    // Runs one of QSqlDatabase's transaction calls, named by a member-function pointer, and sets
    // FInTransaction to starting only when that call succeeds.
    void TransactionStep(const QString &message, bool (QSqlDatabase::*step)(), bool starting);

    QString FName;
    QString FProtocol;
    QString FShownName;
    bool FOpen = false;
    bool FInTransaction = false;
};

void TOdbcDriver::Connect(const TConnectionSettings &settings)
{
    if (FOpen)
        Disconnect();
    // The atomic counter gives each connect a new Qt connection name, so drivers in one process
    // never share a QSqlDatabase.
    static std::atomic<int> counter{0};
    FName = QStringLiteral("velloran-odbc-%1").arg(++counter);
    FProtocol = settings.Protocol;
    const QString connection =
        settings.Protocol.compare(QLatin1String(AdoProtocol), Qt::CaseInsensitive) == 0
            ? AdoToOdbcConnectionString(settings.Database, settings.User, settings.Password)
            : MsSqlConnectionString(settings);
    FShownName = MaskConnectionPasswords(connection);
    const QString message = QStringLiteral("CONNECT TO \"%1\"").arg(FShownName);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), FName);
        if (!db.isValid()) {
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(FName);
            EDatabaseError e(QStringLiteral("Der ODBC-Treiber von Qt ist nicht installiert."));
            Trace(TTraceCategory::Connect, message, &e);
            throw e;
        }
        db.setDatabaseName(connection);
        // Waits at most 15 seconds for login.
        db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=15"));
        if (!db.open()) {
            EDatabaseError e = ErrorOf(db.lastError());
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(FName);
            Trace(TTraceCategory::Connect, message, &e);
            throw e;
        }
    }
    // FOpen is set only after open succeeds. A failed connect leaves no registered connection
    // behind.
    FOpen = true;
    Trace(TTraceCategory::Connect, message);
}

void TOdbcDriver::Disconnect()
{
    if (!FOpen)
        return;
    {
        // An open transaction is rolled back, and its result ignored, before the connection
        // closes. The block again releases the handle before removeDatabase.
        QSqlDatabase db = Database();
        if (FInTransaction)
            db.rollback();
        db.close();
    }
    QSqlDatabase::removeDatabase(FName);
    FOpen = false;
    FInTransaction = false;
    Trace(TTraceCategory::Disconnect, QStringLiteral("DISCONNECT FROM \"%1\"").arg(FShownName));
}

// Every statement of this driver passes here: prepare, bind, execute, fetch all rows; each step
// is reported to the trace, and a failure becomes an EDatabaseError with the driver's message.
TResultSet TOdbcDriver::Execute(const QString &sql, const QVariantList &params)
{
    // Records the step reached, so that a failure is traced under prepare, bind or execute.
    TTraceCategory stage = TTraceCategory::Prepare;
    try {
        Live();
        QSqlQuery q(Database());
        // Forward-only stops Qt from caching rows it has already passed; every row is copied out
        // below anyway.
        q.setForwardOnly(true);
        if (!q.prepare(sql))
            throw ErrorOf(q.lastError());
        Trace(TTraceCategory::Prepare, sql);
        if (!params.isEmpty()) {
            stage = TTraceCategory::BindPrepared;
            QStringList shown;
            for (int i = 0; i < params.size(); ++i) {
                // Values are bound by position in the order of params. Each one is shown in the
                // trace as "n=value" with a 1-based n, or NULL.
                q.addBindValue(params[i]);
                shown << QStringLiteral("%1=%2").arg(i + 1).arg(params[i].isNull() ? QStringLiteral("NULL")
                                                                                   : params[i].toString());
            }
            Trace(TTraceCategory::BindPrepared, shown.join(QStringLiteral(", ")));
        }
        stage = TTraceCategory::ExecutePrepared;
        if (!q.exec())
            throw ErrorOf(q.lastError());
        TResultSet result;
        if (q.isSelect()) {
            const QSqlRecord rec = q.record();
            for (int i = 0; i < rec.count(); ++i)
                result.Columns.push_back(ColumnOf(rec.field(i)));
            while (q.next()) {
                QVector<QVariant> row;
                row.reserve(rec.count());
                for (int i = 0; i < rec.count(); ++i)
                    row.push_back(Normalized(q.value(i)));
                result.Rows.push_back(std::move(row));
            }
            // next() also returns false on an error, so the error is checked once the loop has
            // ended.
            if (q.lastError().isValid())
                throw ErrorOf(q.lastError());
        } else {
            // For statements that are not selects, only the affected row count is returned. Qt
            // gives -1 when the driver cannot tell.
            result.RowsAffected = q.numRowsAffected();
        }
        Trace(TTraceCategory::ExecutePrepared, sql);
        return result;
    } catch (const EDatabaseError &e) {
        Trace(stage, sql, &e);
        throw;
    }
}

void TOdbcDriver::TransactionStep(const QString &message, bool (QSqlDatabase::*step)(), bool starting)
{
    try {
        Live();
        QSqlDatabase db = Database();
        if (!(db.*step)())
            throw ErrorOf(db.lastError());
        FInTransaction = starting;
    } catch (const EDatabaseError &e) {
        Trace(TTraceCategory::Transaction, message, &e);
        throw;
    }
    Trace(TTraceCategory::Transaction, message);
}

void TOdbcDriver::StartTransaction()
{
    // A nested start is refused before any call to Qt.
    if (FInTransaction) {
        EDatabaseError e(QStringLiteral("Es läuft bereits eine Transaktion."));
        Trace(TTraceCategory::Transaction, QStringLiteral("START TRANSACTION"), &e);
        throw e;
    }
    TransactionStep(QStringLiteral("START TRANSACTION"), &QSqlDatabase::transaction, true);
}

void TOdbcDriver::Commit()
{
    // Outside a transaction, commit does nothing. A failed commit leaves FInTransaction true, so a
    // rollback can follow.
    if (FInTransaction)
        TransactionStep(QStringLiteral("COMMIT"), &QSqlDatabase::commit, false);
}

void TOdbcDriver::Rollback()
{
    if (FInTransaction) {
        // The flag is cleared before the call, so even a failed rollback leaves the driver outside
        // a transaction.
        FInTransaction = false;
        TransactionStep(QStringLiteral("ROLLBACK"), &QSqlDatabase::rollback, false);
    }
}

// Always throws, because sequences of this kind are offered only for Firebird.
qint64 TOdbcDriver::GeneratorValue(const QString &generator, qint64)
{
    throw EDatabaseError(
        QStringLiteral("Der Generator \"%1\" steht nur in einer Firebird-Datenbank zur Verfügung.")
            .arg(generator));
}

QVector<TColumnInfo> TOdbcDriver::TableColumns(const QString &table)
{
    Live();
    QVector<TColumnInfo> columns;
    // Columns come from Qt's table record. Relation falls back to the given table name, and the
    // default is typed from the server's default text.
    const QSqlRecord rec = Database().record(table);
    for (int i = 0; i < rec.count(); ++i) {
        TColumnInfo c = ColumnOf(rec.field(i));
        if (c.Relation.isEmpty())
            c.Relation = table;
        c.DefaultValue = ParseOdbcDefault(rec.field(i).defaultValue().toString(), c.Type);
        columns.push_back(c);
    }
    return columns;
}

QStringList TOdbcDriver::PrimaryKey(const QString &table)
{
    Live();
    // Returns the key's column names in index order, or an empty list when the table has no
    // primary key.
    const QSqlIndex index = Database().primaryIndex(table);
    QStringList key;
    for (int i = 0; i < index.count(); ++i)
        key << index.fieldName(i);
    return key;
}

} // namespace

// Host, port 1433, database x and user u give
// "DRIVER={FreeTDS};SERVER=host;PORT=1433;DATABASE=x;UID=u;PWD=…;TDS_Version=7.3;ClientCharset=UTF-8".
// PORT is left out when Port is 0 or less. Without a user, a trusted connection is asked for only
// when Properties contains "NTAuth=True".
QString MsSqlConnectionString(const TConnectionSettings &settings)
{
    QStringList parts{QStringLiteral("DRIVER={FreeTDS}"),
                      QStringLiteral("SERVER=") + OdbcValue(settings.HostName)};
    if (settings.Port > 0)
        parts << QStringLiteral("PORT=%1").arg(settings.Port);
    parts << QStringLiteral("DATABASE=") + OdbcValue(settings.Database);
    if (!settings.User.isEmpty())
        parts << QStringLiteral("UID=") + OdbcValue(settings.User)
              << QStringLiteral("PWD=") + OdbcValue(settings.Password);
    else if (settings.Properties.contains(QStringLiteral("NTAuth=True"), Qt::CaseInsensitive))
        parts << QStringLiteral("Trusted_Connection=Yes");
    parts << QStringLiteral("TDS_Version=7.3") << QStringLiteral("ClientCharset=UTF-8");
    return parts.join(QLatin1Char(';'));
}

// The Provider entry is dropped. The four ADO keywords are renamed case-insensitively, other keys
// pass through, and every value is escaped again for ODBC. For example, "Provider=X;Data
// Source=srv;Initial Catalog=db" with user u gives "DSN=srv;DATABASE=db;UID=u;PWD=…".
QString AdoToOdbcConnectionString(const QString &ado, const QString &user, const QString &password)
{
    static const QList<std::pair<QString, QString>> keywords = {
        {QStringLiteral("data source"), QStringLiteral("DSN")},
        {QStringLiteral("user id"), QStringLiteral("UID")},
        {QStringLiteral("password"), QStringLiteral("PWD")},
        {QStringLiteral("initial catalog"), QStringLiteral("DATABASE")},
    };
    QStringList parts;
    bool hasUser = false;
    for (const TPair &p : SplitConnectionString(ado)) {
        QString key = p.Key;
        const QString lower = key.toLower();
        if (lower == QLatin1String("provider"))
            continue;
        for (const auto &[from, to] : keywords)
            if (lower == from)
                key = to;
        if (key.compare(QLatin1String("UID"), Qt::CaseInsensitive) == 0)
            hasUser = true;
        parts << (p.HasValue ? key + QLatin1Char('=') + OdbcValue(p.Value) : key);
    }
    // The user and password arguments are added only when the string itself names no user,
    // counting a "User ID" that was renamed to UID.
    if (!hasUser && !user.isEmpty())
        parts << QStringLiteral("UID=") + OdbcValue(user) << QStringLiteral("PWD=") + OdbcValue(password);
    return parts.join(QLatin1Char(';'));
}

QString MaskConnectionPasswords(const QString &text)
{
    // Matches password= or pwd= in any case, with optional spaces, then a braced value up to the
    // first "}" or a plain value up to the next ";". Either kind is replaced by ***, so
    // "PWD={a;b};X=1" becomes "PWD=***;X=1".
    static const QRegularExpression password(
        QStringLiteral("(\\b(?:password|pwd)\\s*=\\s*)(\\{[^}]*\\}|[^;]*)"),
        QRegularExpression::CaseInsensitiveOption);
    QString masked = text;
    masked.replace(password, QStringLiteral("\\1***"));
    return masked;
}

std::unique_ptr<TDbDriver> NewOdbcDriver()
{
    return std::make_unique<TOdbcDriver>();
}

void RegisterOdbcDriver()
{
    // Registers the factory under the name "odbc". It builds a driver for the MS SQL and ADO
    // protocols in any case, and returns nullptr for every other protocol.
    TConnection::RegisterDriver(
        QStringLiteral("odbc"), [](const QString &protocol) -> std::unique_ptr<TDbDriver> {
            if (protocol.compare(QLatin1String(MsSqlProtocol), Qt::CaseInsensitive) == 0 ||
                protocol.compare(QLatin1String(AdoProtocol), Qt::CaseInsensitive) == 0)
                return NewOdbcDriver();
            return nullptr;
        });
}
