#include "platform/fb_driver.h"

#include "platform/fb_handles.h"
#include "platform/u_cp1252.h"
#include "platform/u_strings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <list>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace
{

// A lock held by another workstation is waited for at most this long, then the statement fails
// with the server's message.
constexpr char kLockWaitSeconds = 10;
// Snapshot isolation (repeatable read) for every transaction.
const char kTpb[] = {isc_tpb_version3,
                     isc_tpb_write,
                     isc_tpb_concurrency,
                     isc_tpb_wait,
                     isc_tpb_lock_timeout,
                     4,
                     kLockWaitSeconds,
                     0,
                     0,
                     0};
// A select on its own reads in a read-only snapshot: consistent, and its commit writes nothing.
const char kReadTpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_concurrency, isc_tpb_nowait};

// A transaction that holds tables for protected write from its start: such transactions of all
// workstations follow one another on those tables. Each statement reads what is committed when it
// starts, so what the one before wrote is seen, and reads past rows that others have changed and
// not yet committed without waiting for them; waiting ends after 10 seconds as elsewhere. Tables
// held for shared write stay open to every other writer but one that holds them for protected
// write.
std::string ReservingTpb(const QStringList &protectedTables, const QStringList &sharedTables)
{
    const char head[] = {isc_tpb_version3,
                         isc_tpb_write,
                         isc_tpb_read_committed,
                         isc_tpb_rec_version,
                         isc_tpb_wait,
                         isc_tpb_lock_timeout,
                         4,
                         kLockWaitSeconds,
                         0,
                         0,
                         0};
    std::string tpb(head, sizeof head);
    const auto reserve = [&tpb](const QStringList &tables, char mode) {
        for (const QString &table : tables) {
            const QByteArray name = table.trimmed().toUpper().toLatin1();
            if (name.isEmpty() || name.size() > 31)
                throw EDatabaseError(QStringLiteral("Ungültiger Tabellenname \"%1\".").arg(table));
            tpb += char(isc_tpb_lock_write);
            tpb += char(name.size());
            tpb.append(name.constData(), size_t(name.size()));
            tpb += mode;
        }
    };
    reserve(protectedTables, char(isc_tpb_protected));
    reserve(sharedTables, char(isc_tpb_shared));
    return tpb;
}

class TTransaction
{
  public:
    TTransaction(isc_db_handle *db, const char *tpb, size_t size)
    {
        TStatus st;
        isc_start_transaction(st, &FHandle, short(1), db, short(size), tpb);
        CheckStatus(st);
    }
    TTransaction(isc_db_handle *db, const std::string &tpb) : TTransaction(db, tpb.data(), tpb.size()) {}
    explicit TTransaction(isc_db_handle *db, bool readOnly = false)
        : TTransaction(db, readOnly ? kReadTpb : kTpb, readOnly ? sizeof kReadTpb : sizeof kTpb)
    {
    }
    ~TTransaction()
    {
        if (FHandle) {
            TStatus st;
            isc_rollback_transaction(st, &FHandle);
        }
    }
    TTransaction(const TTransaction &) = delete;
    TTransaction &operator=(const TTransaction &) = delete;

    isc_tr_handle *Handle() { return &FHandle; }
    // A statement that may have changed tables ran in it: statements prepared meanwhile may have
    // been compiled against what it changed.
    bool ChangedMetadata = false;
    // A failed commit leaves the transaction open: the caller rolls back (or the destructor does).
    void Commit()
    {
        TStatus st;
        isc_commit_transaction(st, &FHandle);
        CheckStatus(st);
    }
    void Rollback()
    {
        TStatus st;
        isc_rollback_transaction(st, &FHandle);
        if (st.Failed())
            FHandle = 0; // the handle is gone with the connection; nothing more to undo
        CheckStatus(st);
    }

  private:
    isc_tr_handle FHandle = 0;
};

class TStatement
{
  public:
    TStatement() = default;
    ~TStatement()
    {
        if (FHandle) {
            TStatus st;
            isc_dsql_free_statement(st, &FHandle, DSQL_drop);
        }
    }
    TStatement(const TStatement &) = delete;
    TStatement &operator=(const TStatement &) = delete;
    isc_stmt_handle *Handle() { return &FHandle; }

  private:
    isc_stmt_handle FHandle = 0;
};

class TBlob
{
  public:
    TBlob() = default;
    ~TBlob()
    {
        if (FHandle) {
            TStatus st;
            isc_cancel_blob(st, &FHandle);
        }
    }
    TBlob(const TBlob &) = delete;
    TBlob &operator=(const TBlob &) = delete;
    isc_blob_handle *Handle() { return &FHandle; }
    void Close()
    {
        TStatus st;
        isc_close_blob(st, &FHandle);
        CheckStatus(st);
    }

  private:
    isc_blob_handle FHandle = 0;
};

// The descriptor area of a statement's columns or parameters.
class TSqlda
{
  public:
    explicit TSqlda(int n) { Resize(n); }
    void Resize(int n)
    {
        n = std::max(n, 1);
        FMemory.reset(new char[XSQLDA_LENGTH(n)]());
        FDa = reinterpret_cast<XSQLDA *>(FMemory.get());
        FDa->version = SQLDA_VERSION1;
        FDa->sqln = short(n);
    }
    XSQLDA *operator->() { return FDa; }
    XSQLDA *Get() { return FDa; }
    XSQLVAR &Var(int i) { return FDa->sqlvar[i]; }

  private:
    std::unique_ptr<char[]> FMemory;
    XSQLDA *FDa = nullptr;
};

// Memory behind the data and null indicators of a descriptor area; lives as long as the statement.
class TBuffers
{
  public:
    char *New(size_t size)
    {
        FBlocks.emplace_back(new char[std::max<size_t>(size, 8)]());
        return FBlocks.back().get();
    }
    short *Indicator()
    {
        FIndicators.emplace_back(std::make_unique<short>(0));
        return FIndicators.back().get();
    }

  private:
    std::vector<std::unique_ptr<char[]>> FBlocks;
    std::vector<std::unique_ptr<short>> FIndicators;
};

// A statement prepared on the attachment. The server's compiled request belongs to the attachment,
// not to a transaction, so it can run again in any later transaction with other values: the
// column descriptors keep their buffers, and the parameter descriptors are kept as the server
// described them, because binding rewrites each one for the value it gets.
struct TPreparedStatement {
    TStatement Statement;
    int Type = 0;
    TSqlda Out{20};
    TBuffers OutBuffers;
    QVector<TColumnInfo> Columns;
    TSqlda In{10};
    std::vector<XSQLVAR> Described; // the parameters as described, restored before every bind
    bool StepsGenerator = false;    // writes outside the transaction (see TFbDriver::Run)
    bool ChangesMetadata = false;   // may change tables: never kept (see KeepsPreparedStatement)
    bool Reusable = true;           // false when it must not be kept
};

bool StepsGenerator(const QString &sql)
{
    static const QRegularExpression generator(QStringLiteral("\\bGEN_ID\\s*\\(|\\bNEXT\\s+VALUE\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
    return sql.contains(generator);
}

// Plain data statements are kept; anything else may change metadata (DDL, or a block or procedure
// that runs statements of its own) and is never kept.
bool KeepsPreparedStatement(int type, const QString &sql)
{
    switch (type) {
    case isc_info_sql_stmt_select:
    case isc_info_sql_stmt_select_for_upd:
    case isc_info_sql_stmt_insert:
    case isc_info_sql_stmt_update:
    case isc_info_sql_stmt_delete: {
        // EXECUTE BLOCK with RETURNS describes itself as a select.
        static const QRegularExpression block(QStringLiteral("^\\s*EXECUTE\\b"),
                                              QRegularExpression::CaseInsensitiveOption);
        return !sql.contains(block);
    }
    default:
        return false;
    }
}

// The prepared statements of one attachment by SQL text, the most recently used first. A statement
// is taken out while it runs and put back when it ran through, so a failed one is dropped with its
// handle and the same text run from inside a run (a trace listener) gets a statement of its own.
// Bounded: the server keeps a compiled request and locks on its tables for each.
class TStatementCache
{
  public:
    static constexpr size_t Capacity = FirebirdKeptStatements;

    std::unique_ptr<TPreparedStatement> Take(const QString &sql)
    {
        auto hit = FIndex.find(sql);
        if (hit == FIndex.end())
            return nullptr;
        std::unique_ptr<TPreparedStatement> statement = std::move(hit->second->second);
        FEntries.erase(hit->second);
        FIndex.erase(hit);
        return statement;
    }
    void Keep(const QString &sql, std::unique_ptr<TPreparedStatement> statement)
    {
        if (FIndex.count(sql))
            return; // the one of a nested run came back first; this one goes
        FEntries.emplace_front(sql, std::move(statement));
        FIndex.emplace(sql, FEntries.begin());
        if (FEntries.size() > Capacity) {
            FIndex.erase(FEntries.back().first);
            FEntries.pop_back();
        }
    }
    // Frees every statement's handle; done before the attachment goes and before anything that
    // may change the tables the statements were compiled against.
    void Clear()
    {
        FIndex.clear();
        FEntries.clear();
    }

  private:
    std::list<std::pair<QString, std::unique_ptr<TPreparedStatement>>> FEntries;
    std::unordered_map<QString, std::list<std::pair<QString, std::unique_ptr<TPreparedStatement>>>::iterator>
        FIndex;
};

// Firebird counts days from 17 Nov 1858 and time in 1/10000 s.
constexpr qint64 kJulianDayOfBase = 2400001;

QDate DecodeDate(ISC_DATE d)
{
    return QDate::fromJulianDay(kJulianDayOfBase + d);
}
QTime DecodeTime(ISC_TIME t)
{
    return QTime::fromMSecsSinceStartOfDay(int(t / 10));
}
ISC_DATE EncodeDate(const QDate &d)
{
    return ISC_DATE(d.toJulianDay() - kJulianDayOfBase);
}
ISC_TIME EncodeTime(const QTime &t)
{
    return ISC_TIME(qint64(t.msecsSinceStartOfDay()) * 10);
}

// Text columns: Windows-1252 is Latin-1 but for 0x80..0x9F; the fast Latin-1 path serves the rest.
QString DecodeText(const char *d, qsizetype len)
{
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
    constexpr qsizetype Shown = 40;
    QString shown = text.left(Shown);
    if (!shown.isEmpty() && shown.back().isHighSurrogate())
        shown.chop(1);
    if (shown.size() < text.size())
        shown += QStringLiteral("…");
    return shown.replace(u'\r', u' ').replace(u'\n', u' ');
}

// Text for the server, which keeps the bytes of Windows-1252 as they are (character set NONE).
// What Windows-1252 lacks is refused here, whatever was checked before: a "?" stored in its place
// would change a register entry without anyone noticing, and nobody would find it again.
QByteArray ServerText(const QString &text)
{
    try {
        return ToCp1252(text);
    } catch (const ECp1252Error &e) {
        throw EDatabaseError(
            QStringLiteral("Der Text „%1“ enthält Zeichen, die die Datenbank nicht speichern "
                           "kann: %2.\rBitte ersetzen Sie diese Zeichen.")
                .arg(Excerpt(text), CharacterNames(e.Characters())));
    }
}

QString VarName(const XSQLVAR &v)
{
    return QString::fromLatin1(v.aliasname, v.aliasname_length);
}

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

QString ValueText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QStringLiteral("NULL");
    switch (v.typeId()) {
    case QMetaType::QString:
        return QLatin1Char('\'') + v.toString() + QLatin1Char('\'');
    case QMetaType::QByteArray:
        return QStringLiteral("(%1 Bytes)").arg(v.toByteArray().size());
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    default:
        return v.toString();
    }
}

QString ParamsText(const QVariantList &params)
{
    QStringList parts;
    for (int i = 0; i < params.size(); ++i)
        parts << QStringLiteral("%1=%2").arg(i + 1).arg(ValueText(params[i]));
    return parts.join(QStringLiteral(", "));
}

// SQL NULL: no value, or a date or time that is not one (an empty date edit gives such).
bool IsNullValue(const QVariant &v)
{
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
    if (v.typeId() == QMetaType::ULongLong || v.typeId() == QMetaType::ULong)
        return (long double)v.toULongLong();
    if (IsIntegerValue(v))
        return (long double)v.toLongLong();
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
        double d = v.toDouble();
        if (std::isfinite(d))
            return std::round((long double)d);
        return std::nullopt;
    }
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        qlonglong n = v.toString().trimmed().toLongLong(&ok);
        if (ok)
            return (long double)n;
    }
    return std::nullopt;
}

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

namespace
{
// Whether the operating system's error in the status vector says that the disk holding the
// database is full (the engine's own text names only a failed write).
bool DiskFull(const ISC_STATUS *status)
{
    // Windows: ERROR_HANDLE_DISK_FULL and ERROR_DISK_FULL, for a server running there.
    constexpr ISC_STATUS windowsHandleDiskFull = 39, windowsDiskFull = 112;
    for (const ISC_STATUS *p = status; *p != isc_arg_end;) {
        const ISC_STATUS arg = *p;
        if (arg == isc_arg_unix && (p[1] == ENOSPC || p[1] == EDQUOT))
            return true;
        if (arg == isc_arg_win32 && (p[1] == windowsHandleDiskFull || p[1] == windowsDiskFull))
            return true;
        p += arg == isc_arg_cstring ? 3 : 2;
    }
    return false;
}
} // namespace

QString FirebirdErrorText(const ISC_STATUS *status)
{
    QStringList lines;
    char buffer[1024];
    const ISC_STATUS *p = status;
    while (fb_interpret(buffer, sizeof buffer, &p) > 0)
        lines << FromCp1252(QByteArray(buffer));
    const QString text = lines.join(QLatin1Char('\n'));
    // Only the engine's English would tell the user that nothing more can be stored anywhere in the
    // register until someone makes room.
    if (DiskFull(status))
        return QStringLiteral("Auf dem Datenträger der Datenbank ist kein Platz mehr frei; es kann nichts "
                              "gespeichert werden. Bitte wenden Sie sich an Ihren Systemadministrator.\r") +
               text;
    return text;
}

TDbErrorKind FirebirdErrorKind(const ISC_STATUS *status)
{
    TDbErrorKind kind = TDbErrorKind::Other;
    bool waitedOut = false;
    for (const ISC_STATUS *p = status; *p != isc_arg_end;) {
        const ISC_STATUS arg = *p;
        if (arg == isc_arg_gds) {
            switch (p[1]) {
            // The attachment is gone: network down, server stopped, database shut down, or a
            // handle the client library has already given up.
            case isc_network_error:
            case isc_net_read_err:
            case isc_net_write_err:
            case isc_lost_db_connection:
            case isc_conn_lost:
            case isc_shutdown:
            case isc_att_shutdown:
            case isc_shutinprog:
            case isc_bad_db_handle:
                return TDbErrorKind::ConnectionLost;
            case isc_already_opened:
                return TDbErrorKind::InUse;
            case isc_foreign_key:
                return TDbErrorKind::ForeignKey;
            case isc_deadlock:
            case isc_update_conflict:
            case isc_lock_conflict:
                kind = TDbErrorKind::Conflict;
                break;
            case isc_lock_timeout:
                waitedOut = true; // the full wait is over: trying again would only wait again
                break;
            default:
                break;
            }
        }
        p += arg == isc_arg_cstring ? 3 : 2;
    }
    return waitedOut ? TDbErrorKind::Busy : kind;
}

void CheckStatus(const TStatus &status)
{
    if (status.Failed())
        throw EDatabaseError(FirebirdErrorText(status.v), int(status.v[1]), FirebirdErrorKind(status.v));
}

QString FirebirdDatabaseName(const QString &host, int port, const QString &path)
{
    if (host.isEmpty() || host == QLatin1String("LOCALHOST"))
        return path;
    QString name = host;
    if (port > 0)
        name += QLatin1Char('/') + QString::number(port);
    return name + QLatin1Char(':') + path;
}

void PrepareEmbeddedEngine()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    if (qEnvironmentVariableIsSet("FIREBIRD_LOCK"))
        return;
    // The engine's default lock folder belongs to the server's account; the program runs under the
    // user's own. One folder per user keeps the user's programs together; two processes on one
    // file are kept apart by the engine's exclusive lock on the file itself.
    QByteArray dir = QFile::encodeName(QDir::tempPath() + QStringLiteral("/velloran-firebird-") +
                                       QString::number(getuid()));
    mkdir(dir.constData(), 0700);
    struct stat sb;
    if (lstat(dir.constData(), &sb) != 0 || !S_ISDIR(sb.st_mode) || sb.st_uid != getuid() ||
        access(dir.constData(), W_OK | X_OK) != 0) {
        dir = QFile::encodeName(QDir::tempPath() + QStringLiteral("/velloran-firebird-XXXXXX"));
        if (!mkdtemp(dir.data()))
            return;
    }
    setenv("FIREBIRD_LOCK", dir.constData(), 1);
}

void FirebirdCreateDatabase(const QString &statement, const std::function<void(const TTraceEvent &)> &trace)
{
    PrepareEmbeddedEngine();
    TStatus st;
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    // The file name is handed to the file system as it is: in the local (UTF-8) encoding.
    QByteArray text = statement.toUtf8();
    isc_dsql_execute_immediate(st, &db, &tr, 0, text.constData(), 3, nullptr);
    if (st.Failed()) {
        EDatabaseError e(FirebirdErrorText(st.v), int(st.v[1]));
        if (trace)
            trace(MakeTraceEvent(TTraceCategory::Execute, QLatin1String(FirebirdProtocol), statement, &e));
        throw e;
    }
    if (trace)
        trace(MakeTraceEvent(TTraceCategory::Execute, QLatin1String(FirebirdProtocol), statement, nullptr));
    if (tr) {
        TStatus s2;
        isc_commit_transaction(s2, &tr);
    }
    TStatus s3;
    isc_detach_database(s3, &db);
    CheckStatus(s3);
}

namespace
{

class TFbDriver final : public TDbDriver
{
  public:
    TFbDriver() = default;
    ~TFbDriver() override
    {
        try {
            Disconnect();
        } catch (...) {
        }
    }

    void Connect(const TConnectionSettings &settings) override;
    void Disconnect() override;
    bool Connected() const override { return FDb != 0; }
    TResultSet Execute(const QString &sql, const QVariantList &params) override { return Run(sql, params); }
    void StartTransaction() override;
    void StartReservingTransaction(const QStringList &protectedTables,
                                   const QStringList &sharedTables) override;
    void Commit() override;
    void Rollback() override;
    bool InTransaction() const override { return FTransaction != nullptr; }
    qint64 GeneratorValue(const QString &generator, qint64 increment) override;
    QVector<TColumnInfo> TableColumns(const QString &table) override;
    QStringList PrimaryKey(const QString &table) override;
    bool SingleByteText() const override { return true; }

  private:
    void Trace(TTraceCategory category, const QString &message, const EDatabaseError *error = nullptr)
    {
        if (OnTrace)
            OnTrace(MakeTraceEvent(category, FProtocol, message, error));
    }
    TResultSet Run(const QString &sql, const QVariantList &params, bool changesData = false);
    std::unique_ptr<TPreparedStatement> Prepare(TTransaction &tr, const QString &sql);
    TResultSet RunIn(TTransaction &tr, std::unique_ptr<TTransaction> *writer,
                     std::unique_ptr<TPreparedStatement> &statement, const QString &sql,
                     const QVariantList &params, TTraceCategory &stage);
    void Bind(TTransaction &tr, TSqlda &in, const QVariantList &params, TBuffers &buffers);
    QVector<QVariant> ReadRow(TTransaction &tr, TSqlda &out);
    QByteArray ReadBlob(TTransaction &tr, ISC_QUAD id);
    ISC_QUAD WriteBlob(TTransaction &tr, const QByteArray &data);

    isc_db_handle FDb = 0;
    std::unique_ptr<TTransaction> FTransaction;
    TStatementCache FCache;                             // statements of this attachment
    std::unordered_map<quint64, QDateTime> FTimestamps; // within one statement
    QString FProtocol;
    QString FName;
};

void TFbDriver::Connect(const TConnectionSettings &settings)
{
    if (FDb)
        Disconnect();
    FProtocol = settings.Protocol;
    FName = FirebirdDatabaseName(settings.HostName, settings.Port, settings.Database);
    QString message = QStringLiteral("CONNECT TO \"%1\" AS USER \"%2\"").arg(FName, settings.User);
    try {
        PrepareEmbeddedEngine();
        std::string dpb(1, char(isc_dpb_version1));
        auto add = [&dpb](char tag, const QByteArray &value) {
            if (value.size() > 255)
                throw EDatabaseError(QStringLiteral("Anmeldedaten zu lang."));
            dpb += tag;
            dpb += char(value.size());
            dpb.append(value.constData(), size_t(value.size()));
        };
        // Neither is named in the message: the password must not reach the screen or the log.
        auto credential = [](const QString &value, const QString &what) {
            try {
                return ToCp1252(value);
            } catch (const ECp1252Error &) {
                throw EDatabaseError(
                    QStringLiteral(
                        "%1 enthält Zeichen, die die Anmeldung an der Datenbank nicht übertragen kann.")
                        .arg(what));
            }
        };
        if (!settings.User.isEmpty())
            add(isc_dpb_user_name, credential(settings.User, QStringLiteral("Der Benutzername")));
        if (!settings.Password.isEmpty())
            add(isc_dpb_password, credential(settings.Password, QStringLiteral("Das Passwort")));
        add(isc_dpb_lc_ctype, QByteArrayLiteral("NONE"));
        dpb += char(isc_dpb_sql_dialect);
        dpb += char(4);
        dpb.append("\x03\x00\x00\x00", 4);

        QByteArray path = QFile::encodeName(FName);
        TStatus st;
        isc_db_handle h = 0;
        isc_attach_database(st, short(path.size()), path.constData(), &h, short(dpb.size()), dpb.data());
        CheckStatus(st);
        FDb = h;
    } catch (const EDatabaseError &e) {
        Trace(TTraceCategory::Connect, message, &e);
        throw;
    }
    Trace(TTraceCategory::Connect, message);
}

void TFbDriver::Disconnect()
{
    if (!FDb)
        return;
    FTransaction.reset(); // an explicit transaction still open is rolled back
    FCache.Clear();       // the statements belong to the attachment; a lost one lets them go too
    QString message = QStringLiteral("DISCONNECT FROM \"%1\"").arg(FName);
    TStatus st;
    isc_detach_database(st, &FDb);
    FDb = 0;
    if (st.Failed()) {
        EDatabaseError e(FirebirdErrorText(st.v), int(st.v[1]));
        Trace(TTraceCategory::Disconnect, message, &e);
        throw e;
    }
    Trace(TTraceCategory::Disconnect, message);
}

void TFbDriver::StartTransaction()
{
    const QString message = QStringLiteral("START TRANSACTION");
    try {
        if (!FDb)
            throw EDatabaseError(QStringLiteral("Keine Verbindung zur Datenbank."));
        if (FTransaction)
            throw EDatabaseError(QStringLiteral("Es läuft bereits eine Transaktion."));
        FTransaction = std::make_unique<TTransaction>(&FDb);
    } catch (const EDatabaseError &e) {
        Trace(TTraceCategory::Transaction, message, &e);
        throw;
    }
    Trace(TTraceCategory::Transaction, message);
}

void TFbDriver::StartReservingTransaction(const QStringList &protectedTables, const QStringList &sharedTables)
{
    QStringList reserved;
    if (!protectedTables.isEmpty())
        reserved << protectedTables.join(QStringLiteral(", ")) + QStringLiteral(" FOR PROTECTED WRITE");
    if (!sharedTables.isEmpty())
        reserved << sharedTables.join(QStringLiteral(", ")) + QStringLiteral(" FOR SHARED WRITE");
    const QString message =
        QStringLiteral("START TRANSACTION RESERVING ") + reserved.join(QStringLiteral(", "));
    try {
        if (!FDb)
            throw EDatabaseError(QStringLiteral("Keine Verbindung zur Datenbank."));
        if (FTransaction)
            throw EDatabaseError(QStringLiteral("Es läuft bereits eine Transaktion."));
        FTransaction = std::make_unique<TTransaction>(&FDb, ReservingTpb(protectedTables, sharedTables));
    } catch (const EDatabaseError &e) {
        Trace(TTraceCategory::Transaction, message, &e);
        throw;
    }
    Trace(TTraceCategory::Transaction, message);
}

void TFbDriver::Commit()
{
    if (!FTransaction)
        return; // every statement has committed on its own
    const QString message = QStringLiteral("COMMIT");
    try {
        FTransaction->Commit();
    } catch (const EDatabaseError &e) {
        Trace(TTraceCategory::Transaction, message, &e);
        throw;
    }
    if (FTransaction->ChangedMetadata)
        FCache.Clear();
    FTransaction.reset();
    Trace(TTraceCategory::Transaction, message);
}

void TFbDriver::Rollback()
{
    if (!FTransaction)
        return;
    const QString message = QStringLiteral("ROLLBACK");
    auto tr = std::move(FTransaction);
    if (tr->ChangedMetadata)
        FCache.Clear();
    try {
        tr->Rollback();
    } catch (const EDatabaseError &e) {
        Trace(TTraceCategory::Transaction, message, &e);
        throw;
    }
    Trace(TTraceCategory::Transaction, message);
}

// The funnel: every statement of this driver passes here. It runs the statement in the explicit
// transaction or in one of its own that it commits, reports each step to the trace and turns every
// failure into an EDatabaseError that the trace has seen. A statement is prepared once per
// attachment and text and then run again from the cache; the trace reports the same steps for it
// either way, so the log shows every statement that ran.
TResultSet TFbDriver::Run(const QString &sql, const QVariantList &params, bool changesData)
{
    TTraceCategory stage = TTraceCategory::Prepare;
    std::unique_ptr<TPreparedStatement> statement;
    QElapsedTimer running;
    running.start();
    try {
        if (!FDb)
            throw EDatabaseError(QStringLiteral("Keine Verbindung zur Datenbank."));
        statement = FCache.Take(sql);
        TResultSet result;
        if (FTransaction) {
            result = RunIn(*FTransaction, nullptr, statement, sql, params, stage);
        } else {
            // On its own a new statement is prepared in a read-only transaction and, unless it is a
            // plain select, run in a write transaction that RunIn starts; a prepared one starts the
            // transaction of its kind at once. All commit here. Generators step outside
            // transactions, so whatever steps one is written as a change.
            changesData = changesData || (statement ? statement->StepsGenerator ||
                                                          statement->Type != isc_info_sql_stmt_select
                                                    : StepsGenerator(sql));
            // Starting the transaction is the first call that reaches the server, so a lost
            // connection is found here before anything ran.
            TTransaction own(&FDb, !changesData);
            std::unique_ptr<TTransaction> writer;
            result = RunIn(own, changesData ? nullptr : &writer, statement, sql, params, stage);
            stage = TTraceCategory::Transaction;
            if (writer)
                writer->Commit();
            own.Commit();
        }
        if (statement->ChangesMetadata && FTransaction)
            FTransaction->ChangedMetadata = true; // the cache is cleared again when it ends
        if (statement->Reusable)
            FCache.Keep(sql, std::move(statement));
        return result;
    } catch (EDatabaseError &e) {
        QString message = stage == TTraceCategory::Transaction    ? QStringLiteral("COMMIT")
                          : stage == TTraceCategory::BindPrepared ? ParamsText(params)
                                                                  : sql;
        Trace(stage, message, &e);
        // Up to the bind nothing has reached the server that could change data.
        e.SetNotExecuted(stage == TTraceCategory::Prepare || stage == TTraceCategory::BindPrepared);
        // A row another transaction keeps changing is reported as an update conflict also when the
        // whole wait for it ran out (the server counts the wait in whole seconds and may end it early):
        // another workstation holds it, and trying again at once would only wait again.
        if (e.Kind() == TDbErrorKind::Conflict && running.elapsed() >= (kLockWaitSeconds - 2) * 1000) {
            EDatabaseError busy(e.Message(), e.ErrorCode(), TDbErrorKind::Busy);
            busy.SetNotExecuted(e.NotExecuted());
            throw busy;
        }
        throw;
    } catch (const std::exception &e) {
        EDatabaseError error(QString::fromLocal8Bit(e.what()));
        Trace(stage, sql, &error);
        throw error;
    }
}

std::unique_ptr<TPreparedStatement> TFbDriver::Prepare(TTransaction &tr, const QString &sql)
{
    auto statement = std::make_unique<TPreparedStatement>();
    TStatus st;
    isc_dsql_allocate_statement(st, &FDb, statement->Statement.Handle());
    CheckStatus(st);
    TSqlda &out = statement->Out;
    QByteArray text = ServerText(sql);
    isc_dsql_prepare(st, tr.Handle(), statement->Statement.Handle(), 0, text.constData(), 3, out.Get());
    CheckStatus(st);
    if (out->sqld > out->sqln) {
        out.Resize(out->sqld);
        isc_dsql_describe(st, statement->Statement.Handle(), 1, out.Get());
        CheckStatus(st);
    }
    char item = isc_info_sql_stmt_type;
    char info[16];
    isc_dsql_sql_info(st, statement->Statement.Handle(), 1, &item, sizeof info, info);
    CheckStatus(st);
    if (info[0] == isc_info_sql_stmt_type) {
        short len = short(isc_vax_integer(info + 1, 2));
        statement->Type = int(isc_vax_integer(info + 3, len));
    }
    statement->StepsGenerator = StepsGenerator(sql);
    statement->ChangesMetadata = !KeepsPreparedStatement(statement->Type, sql);
    statement->Reusable = !statement->ChangesMetadata;

    TSqlda &in = statement->In;
    isc_dsql_describe_bind(st, statement->Statement.Handle(), 1, in.Get());
    CheckStatus(st);
    if (in->sqld > in->sqln) {
        in.Resize(in->sqld);
        isc_dsql_describe_bind(st, statement->Statement.Handle(), 1, in.Get());
        CheckStatus(st);
    }
    statement->Described.assign(in->sqlvar, in->sqlvar + in->sqld);

    statement->Columns.reserve(out->sqld);
    for (int i = 0; i < out->sqld; ++i) {
        XSQLVAR &v = out.Var(i);
        statement->Columns.push_back(ColumnOf(v));
        size_t size = size_t(v.sqllen) + ((v.sqltype & ~1) == SQL_VARYING ? 2 : 0);
        v.sqldata = statement->OutBuffers.New(size);
        v.sqlind = statement->OutBuffers.Indicator();
    }
    return statement;
}

TResultSet TFbDriver::RunIn(TTransaction &prepared, std::unique_ptr<TTransaction> *writer,
                            std::unique_ptr<TPreparedStatement> &statement, const QString &sql,
                            const QVariantList &params, TTraceCategory &stage)
{
    TTransaction *run = &prepared;
    TStatus st;
    stage = TTraceCategory::Prepare;
    FTimestamps.clear(); // the time zone rules may change between statements
    if (!statement)
        statement = Prepare(prepared, sql);
    isc_stmt_handle *handle = statement->Statement.Handle();
    const int type = statement->Type;
    if (statement->ChangesMetadata) {
        // It may change the tables that the kept statements were compiled against, and those
        // statements hold the tables in use, which the change itself may need free.
        FCache.Clear();
    }
    Trace(TTraceCategory::Prepare, sql);
    if (writer && type != isc_info_sql_stmt_select) {
        *writer = std::make_unique<TTransaction>(&FDb);
        run = writer->get();
    }
    TTransaction &tr = *run;

    stage = TTraceCategory::BindPrepared;
    TSqlda &in = statement->In;
    if (in->sqld != params.size())
        throw EDatabaseError(QStringLiteral("Falsche Anzahl von Parametern: erwartet %1, übergeben %2.")
                                 .arg(in->sqld)
                                 .arg(params.size()));
    std::copy(statement->Described.begin(), statement->Described.end(), in->sqlvar);
    TBuffers buffers;
    if (in->sqld > 0) {
        Bind(tr, in, params, buffers);
        Trace(TTraceCategory::BindPrepared, ParamsText(params));
    }

    stage = TTraceCategory::ExecutePrepared;
    TResultSet result;
    result.Columns = statement->Columns;
    TSqlda &out = statement->Out;
    XSQLDA *inDa = in->sqld > 0 ? in.Get() : nullptr;
    if (type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd) {
        isc_dsql_execute(st, tr.Handle(), handle, 1, inDa);
        CheckStatus(st);
        ISC_STATUS r;
        while ((r = isc_dsql_fetch(st, handle, 1, out.Get())) == 0)
            result.Rows.push_back(ReadRow(tr, out));
        if (r != 100)
            CheckStatus(st);
        // The cursor must be closed before the statement can be opened again.
        isc_dsql_free_statement(st, handle, DSQL_close);
        if (st.Failed())
            statement->Reusable = false;
    } else {
        if (out->sqld > 0) {
            isc_dsql_execute2(st, tr.Handle(), handle, 1, inDa, out.Get());
            CheckStatus(st);
            result.Rows.push_back(ReadRow(tr, out));
        } else {
            isc_dsql_execute(st, tr.Handle(), handle, 1, inDa);
            CheckStatus(st);
        }
        char countItem = isc_info_sql_records;
        char counts[64];
        isc_dsql_sql_info(st, handle, 1, &countItem, sizeof counts, counts);
        if (!st.Failed() && counts[0] == isc_info_sql_records) {
            qint64 inserted = 0, updated = 0, deleted = 0;
            const char *p = counts + 3;
            while (p < counts + sizeof counts && *p != isc_info_end) {
                char tag = *p++;
                short len = short(isc_vax_integer(p, 2));
                p += 2;
                qint64 value = isc_vax_integer(p, len);
                p += len;
                if (tag == isc_info_req_insert_count)
                    inserted = value;
                else if (tag == isc_info_req_update_count)
                    updated = value;
                else if (tag == isc_info_req_delete_count)
                    deleted = value;
            }
            result.RowsAffected = type == isc_info_sql_stmt_insert   ? inserted
                                  : type == isc_info_sql_stmt_update ? updated
                                  : type == isc_info_sql_stmt_delete ? deleted
                                                                     : inserted + updated + deleted;
        }
    }
    Trace(TTraceCategory::ExecutePrepared, sql);
    return result;
}

void TFbDriver::Bind(TTransaction &tr, TSqlda &in, const QVariantList &params, TBuffers &buffers)
{
    for (int i = 0; i < in->sqld; ++i) {
        XSQLVAR &v = in.Var(i);
        const QVariant &value = params[i];
        const short target = short(v.sqltype & ~1);
        v.sqlind = buffers.Indicator();
        if (IsNullValue(value)) {
            *v.sqlind = -1;
            v.sqltype = short(target | 1);
            v.sqldata = buffers.New(size_t(v.sqllen) + 2);
            continue;
        }
        auto bindInt64 = [&](qint64 n) {
            v.sqltype = SQL_INT64 | 1;
            v.sqlscale = 0;
            v.sqllen = sizeof(ISC_INT64);
            v.sqldata = buffers.New(sizeof(ISC_INT64));
            std::memcpy(v.sqldata, &n, sizeof n);
        };
        auto bindText = [&](const QByteArray &bytes) {
            if (bytes.size() > 32767)
                throw EDatabaseError(QStringLiteral("Der Text für Parameter %1 ist zu lang.").arg(i + 1));
            v.sqltype = SQL_TEXT | 1;
            v.sqlsubtype = 0; // character set NONE: the bytes are stored as they are
            v.sqlscale = 0;
            v.sqllen = short(bytes.size());
            v.sqldata = buffers.New(size_t(bytes.size()));
            std::memcpy(v.sqldata, bytes.constData(), size_t(bytes.size()));
        };

        if (target == SQL_BLOB) {
            QByteArray bytes =
                value.typeId() == QMetaType::QByteArray ? value.toByteArray() : ServerText(value.toString());
            ISC_QUAD id = WriteBlob(tr, bytes);
            v.sqltype = SQL_BLOB | 1;
            v.sqldata = buffers.New(sizeof id);
            std::memcpy(v.sqldata, &id, sizeof id);
            continue;
        }
        if ((target == SQL_SHORT || target == SQL_LONG || target == SQL_INT64) && v.sqlscale == 0) {
            // Checked here: the server would refuse too, but a wrapped value must never get that far
            // and the user deserves a message that names the field.
            if (std::optional<long double> n = IntegerOf(value)) {
                if (target == SQL_SHORT && (*n < -32768 || *n > 32767))
                    ThrowRange(v, i, *n, "SMALLINT", -32768, 32767);
                if (target == SQL_LONG &&
                    (*n < std::numeric_limits<qint32>::min() || *n > std::numeric_limits<qint32>::max()))
                    ThrowRange(v, i, *n, "INTEGER", std::numeric_limits<qint32>::min(),
                               std::numeric_limits<qint32>::max());
                if (*n < (long double)std::numeric_limits<qint64>::min() ||
                    *n > (long double)std::numeric_limits<qint64>::max())
                    ThrowRange(v, i, *n, "BIGINT", std::numeric_limits<qint64>::min(),
                               std::numeric_limits<qint64>::max());
                bindInt64(qint64(*n));
                continue;
            }
        }
        if (target == SQL_BOOLEAN) {
            v.sqltype = SQL_BOOLEAN | 1;
            v.sqllen = 1;
            v.sqldata = buffers.New(1);
            *v.sqldata = value.toBool() ? 1 : 0;
            continue;
        }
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

QVector<QVariant> TFbDriver::ReadRow(TTransaction &tr, TSqlda &out)
{
    QVector<QVariant> row;
    row.reserve(out->sqld);
    for (int i = 0; i < out->sqld; ++i) {
        const XSQLVAR &v = out.Var(i);
        if ((v.sqltype & 1) && *v.sqlind < 0) {
            row.push_back(QVariant());
            continue;
        }
        const char *d = v.sqldata;
        auto scaled = [&v](qint64 n) -> QVariant {
            if (v.sqlscale == 0)
                return QVariant(qint64(n));
            return QVariant(double(n) * std::pow(10.0, v.sqlscale));
        };
        switch (v.sqltype & ~1) {
        case SQL_TEXT:
            row.push_back(DecodeText(d, v.sqllen));
            break;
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
            auto hit = FTimestamps.find(stamp);
            if (hit == FTimestamps.end()) {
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
            throw EDatabaseError(QStringLiteral("Spalte %1: Datentyp %2 wird nicht unterstützt.")
                                     .arg(VarName(v))
                                     .arg(v.sqltype & ~1));
        }
    }
    return row;
}

QByteArray TFbDriver::ReadBlob(TTransaction &tr, ISC_QUAD id)
{
    TStatus st;
    TBlob blob;
    isc_open_blob2(st, &FDb, tr.Handle(), blob.Handle(), &id, 0, nullptr);
    CheckStatus(st);
    QByteArray bytes;
    char buffer[32768];
    for (;;) {
        unsigned short got = 0;
        ISC_STATUS r = isc_get_segment(st, blob.Handle(), &got, sizeof buffer, buffer);
        if (r == 0 || r == isc_segment) {
            bytes.append(buffer, got);
            continue;
        }
        if (r == isc_segstr_eof)
            break;
        CheckStatus(st);
        break;
    }
    blob.Close();
    return bytes;
}

ISC_QUAD TFbDriver::WriteBlob(TTransaction &tr, const QByteArray &data)
{
    TStatus st;
    TBlob blob;
    ISC_QUAD id{};
    isc_create_blob2(st, &FDb, tr.Handle(), blob.Handle(), &id, 0, nullptr);
    CheckStatus(st);
    for (qsizetype offset = 0; offset < data.size(); offset += 32767) {
        unsigned short len = (unsigned short)std::min<qsizetype>(32767, data.size() - offset);
        isc_put_segment(st, blob.Handle(), len, data.constData() + offset);
        CheckStatus(st);
    }
    blob.Close();
    return id;
}

qint64 TFbDriver::GeneratorValue(const QString &generator, qint64 increment)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    if (!name.match(generator).hasMatch())
        throw EDatabaseError(QStringLiteral("Ungültiger Generatorname \"%1\".").arg(generator));
    TResultSet r = Run(
        QStringLiteral("SELECT GEN_ID(%1, %2) FROM RDB$DATABASE").arg(generator).arg(increment), {}, true);
    return r.Rows.value(0).value(0).toLongLong();
}

// The default clause as the schema holds it ("DEFAULT 0", "default 'U'"), as a value of the column's
// type. Defaults that stand for the moment of the insert ('NOW', CURRENT_TIMESTAMP ...) give null:
// the server fills them when the insert leaves the column out.
QVariant ParseDefault(QString source, TFieldType type)
{
    source = source.trimmed();
    if (source.startsWith(QLatin1String("DEFAULT"), Qt::CaseInsensitive))
        source = source.mid(7).trimmed();
    return DefaultLiteralValue(source, type);
}

QVector<TColumnInfo> TFbDriver::TableColumns(const QString &table)
{
    TResultSet r =
        Run(QStringLiteral(
                "SELECT rf.RDB$FIELD_NAME, f.RDB$FIELD_TYPE, f.RDB$FIELD_SUB_TYPE, f.RDB$FIELD_LENGTH, "
                "f.RDB$CHARACTER_LENGTH, f.RDB$FIELD_SCALE, COALESCE(rf.RDB$NULL_FLAG, f.RDB$NULL_FLAG, 0), "
                "rf.RDB$DEFAULT_SOURCE, f.RDB$DEFAULT_SOURCE "
                "FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
                "WHERE rf.RDB$RELATION_NAME = ? ORDER BY rf.RDB$FIELD_POSITION"),
            {table.trimmed().toUpper()});
    QVector<TColumnInfo> columns;
    for (const auto &row : r.Rows) {
        TColumnInfo c;
        c.Name = row[0].toString().trimmed();
        c.Relation = table.trimmed().toUpper();
        int type = row[1].toInt();
        int subType = row[2].toInt();
        int scale = row[5].toInt();
        c.Scale = -scale;
        switch (type) {
        case 7:
            c.Type = scale ? TFieldType::Float : TFieldType::SmallInt;
            break;
        case 8:
            c.Type = scale ? TFieldType::Float : TFieldType::Integer;
            break;
        case 16:
            c.Type = scale ? TFieldType::Float : TFieldType::BigInt;
            break;
        case 10:
        case 11:
        case 27:
            c.Type = TFieldType::Float;
            break;
        case 14:
        case 37:
            c.Type = TFieldType::String;
            c.Size = row[4].isNull() ? row[3].toInt() : row[4].toInt();
            break;
        case 12:
            c.Type = TFieldType::Date;
            break;
        case 13:
            c.Type = TFieldType::Time;
            break;
        case 35:
            c.Type = TFieldType::DateTime;
            break;
        case 261:
            c.Type = subType == 1 ? TFieldType::Memo : TFieldType::Blob;
            break;
        default:
            c.Type = TFieldType::Unknown;
            break;
        }
        c.Nullable = row[6].toInt() == 0;
        QString source = !row[7].isNull() ? row[7].toString() : row[8].toString();
        if (row[7].typeId() == QMetaType::QByteArray || row[8].typeId() == QMetaType::QByteArray)
            source = FromCp1252(!row[7].isNull() ? row[7].toByteArray() : row[8].toByteArray());
        c.DefaultValue = ParseDefault(source, c.Type);
        columns.push_back(c);
    }
    return columns;
}

QStringList TFbDriver::PrimaryKey(const QString &table)
{
    TResultSet r =
        Run(QStringLiteral("SELECT s.RDB$FIELD_NAME FROM RDB$RELATION_CONSTRAINTS c "
                           "JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = c.RDB$INDEX_NAME "
                           "WHERE c.RDB$RELATION_NAME = ? AND c.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' "
                           "ORDER BY s.RDB$FIELD_POSITION"),
            {table.trimmed().toUpper()});
    QStringList key;
    for (const auto &row : r.Rows)
        key << row[0].toString().trimmed();
    return key;
}

} // namespace

std::unique_ptr<TDbDriver> NewFirebirdDriver()
{
    return std::make_unique<TFbDriver>();
}

void RegisterFirebirdDriver()
{
    TConnection::RegisterDriver(QStringLiteral("firebird"),
                                [](const QString &protocol) -> std::unique_ptr<TDbDriver> {
                                    if (protocol.startsWith(QLatin1String("firebird"), Qt::CaseInsensitive))
                                        return NewFirebirdDriver();
                                    return nullptr;
                                });
}
