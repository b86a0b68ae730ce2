#pragma once
// The database access layer: one connection component that the data module owns, and the driver
// interface behind it. The connection knows the settings (protocol, host, database, user, password,
// property list, log-on prompt) and reports every statement to its trace listeners; a driver does
// the real work for one kind of database (Firebird through its client library, ODBC for the others).
// Datasets (platform/dataset.h) run all their SQL through TConnection::Execute.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

// What kind of failure an EDatabaseError is, as far as the driver can tell.
enum class TDbErrorKind {
    Other,
    // Another transaction changed or locked the row meanwhile: trying again may succeed.
    Conflict,
    // The connection to the server is gone (network, server stopped or shut down).
    ConnectionLost,
    // The whole wait for a lock held by another transaction ran out: another workstation keeps
    // the rows or the table busy (a printout closing its deeds, for one); later it may succeed.
    Busy,
    // The database file is open in another process's embedded engine (or a server's), which
    // holds it for itself alone.
    InUse,
    // A foreign key refused the change: a row that others still refer to, or a row referring to
    // one that is not there.
    ForeignKey
};

// Every failure of the database layer: connect, statement, commit, bad parameter.
// Message() is the server's own message (or ours where the failure is found before the server).
class EDatabaseError : public std::runtime_error
{
  public:
    explicit EDatabaseError(const QString &message, int errorCode = 0,
                            TDbErrorKind kind = TDbErrorKind::Other)
        : std::runtime_error(message.toStdString()), FMessage(message), FErrorCode(errorCode), FKind(kind)
    {
    }
    const QString &Message() const { return FMessage; }
    int ErrorCode() const { return FErrorCode; }
    TDbErrorKind Kind() const { return FKind; }
    bool ConnectionLost() const { return FKind == TDbErrorKind::ConnectionLost; }
    // The statement failed before the server could carry it out, so running it again cannot do
    // it twice.
    bool NotExecuted() const { return FNotExecuted; }
    void SetNotExecuted(bool notExecuted) { FNotExecuted = notExecuted; }

  private:
    QString FMessage;
    int FErrorCode;
    TDbErrorKind FKind;
    bool FNotExecuted = false;
};

enum class TFieldType {
    Unknown,
    SmallInt, // 16 bit
    Integer,  // 32 bit
    BigInt,   // 64 bit
    Float,    // float, double precision, numeric/decimal with scale
    String,   // char, varchar
    Date,
    Time,
    DateTime, // timestamp
    Memo,     // text blob
    Blob      // binary blob
};

struct TColumnInfo {
    QString Name; // upper case as the database reports it
    TFieldType Type = TFieldType::Unknown;
    int Size = 0;  // characters for String, 0 otherwise
    int Scale = 0; // digits after the point for scaled numerics
    bool Nullable = true;
    QString Relation;      // table the column comes from, where the driver can tell
    QVariant DefaultValue; // the schema's column default (null when none), already typed
};

// A column default written as an SQL literal, as a value of the column's type: NULL, a number, a
// quoted text (doubled quotes undone) or a quoted ISO date, time or timestamp. Anything else, such
// as a function or a keyword standing for the moment of the insert, gives null.
QVariant DefaultLiteralValue(const QString &source, TFieldType type);

// Values in rows and parameters: a null QVariant is SQL NULL. Integers are qint64, texts QString,
// dates QDate, timestamps QDateTime, times QTime, floats double, binary blobs QByteArray.
struct TResultSet {
    QVector<TColumnInfo> Columns;
    QVector<QVector<QVariant>> Rows;
    qint64 RowsAffected = -1;
};

// One event of the SQL trace.
enum class TTraceCategory {
    Connect,
    Disconnect,
    Transaction,
    Execute,
    Prepare,
    BindPrepared,
    ExecutePrepared,
    UnprepPrepared,
    Other
};

struct TTraceEvent {
    QDateTime Time;
    TTraceCategory Category = TTraceCategory::Other;
    QString Protocol;
    QString Message; // as a rule the SQL text
    bool Failed = false;
    int ErrorCode = 0;
    QString Error;
    // "yyyy-MM-dd hh:mm:ss cat: <category>, proto: <protocol>, msg: <message>[, errcode: n, error: text]"
    QString Text() const;
};

QString TraceCategoryName(TTraceCategory category);

// An event stamped with the current time; failed, with the error's code and text, when error is
// given.
TTraceEvent MakeTraceEvent(TTraceCategory category, const QString &protocol, const QString &message,
                           const EDatabaseError *error);

// What a driver gets to connect with.
struct TConnectionSettings {
    QString Protocol;
    QString HostName;
    int Port = 0;
    QString Database;
    QString User;
    QString Password;
    QStringList Properties; // name=value lines
};

// One kind of database. Execute runs one statement; outside an explicit transaction every
// statement commits on its own. Results are fetched whole. Integer parameters are checked against
// the type of the column they go to; a value that does not fit is an EDatabaseError.
class TDbDriver
{
  public:
    virtual ~TDbDriver() = default;
    virtual void Connect(const TConnectionSettings &settings) = 0;
    virtual void Disconnect() = 0;
    virtual bool Connected() const = 0;
    virtual TResultSet Execute(const QString &sql, const QVariantList &params) = 0;
    virtual void StartTransaction() = 0;
    // A transaction whose statements each see what others have committed up to their start, and
    // that holds the tables for protected write from its start to its end: two such transactions
    // on the same table follow one another, the second waits for the first to end. It holds the
    // shared tables for shared write from its start: it waits for a transaction that holds one of
    // them for protected write, and such a transaction waits for it, while other writers of the
    // table go on. A driver that cannot reserve tables starts a plain transaction.
    virtual void StartReservingTransaction(const QStringList & /*protectedTables*/,
                                           const QStringList & /*sharedTables*/)
    {
        StartTransaction();
    }
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    virtual bool InTransaction() const = 0;
    // Next value of a generator (sequence), stepping it by increment.
    virtual qint64 GeneratorValue(const QString &generator, qint64 increment) = 0;
    // Columns of a table in their order, with types, sizes and defaults.
    virtual QVector<TColumnInfo> TableColumns(const QString &table) = 0;
    // Columns of the primary key of a table, in key order; empty when the table has none.
    virtual QStringList PrimaryKey(const QString &table) = 0;
    // Text columns hold Windows-1252 bytes, so a character outside it cannot be stored.
    virtual bool SingleByteText() const { return false; }
    // Set by TConnection: where the driver reports its trace events.
    std::function<void(const TTraceEvent &)> OnTrace;
};

// Something that lives on a connection and must let go when it closes (datasets).
class IConnectionClient
{
  public:
    virtual ~IConnectionClient() = default;
    virtual void ConnectionClosing() = 0;
};

// Makes the driver for a protocol name; drivers register themselves (see RegisterDriver).
using TDriverFactory = std::function<std::unique_ptr<TDbDriver>(const QString &protocol)>;

class TConnection
{
  public:
    TConnection();
    ~TConnection();
    TConnection(const TConnection &) = delete;
    TConnection &operator=(const TConnection &) = delete;

    // Settings, as a connection component of the data module holds them.
    QString Protocol;
    QString HostName;
    int Port = 0;
    QString Database;
    QString User;
    QString Password;
    QStringList Properties;
    bool LoginPrompt = false;
    // Asked at Connect when LoginPrompt is on: user and password in, true to go on.
    // Cancel (false) makes Connect fail with an EDatabaseError.
    std::function<bool(QString &user, QString &password)> OnLogin;

    void Connect();
    // Closes every client (dataset) first, then the driver. Never throws.
    void Disconnect();
    // Also true after the line to the server was lost: the next call attaches again.
    bool Connected() const;

    // After the connection to the server was lost, the next call attaches again by itself with
    // the settings of the last Connect; the datasets keep their rows. A statement that failed
    // before the server could run it is run again on the new attachment; anything else fails with
    // a message that says the connection was lost. An explicit transaction does not survive a
    // lost connection: its statements fail and the caller rolls it back.
    TResultSet Execute(const QString &sql, const QVariantList &params = {});
    // protectedTables, sharedTables: reserved for protected or shared write (see
    // TDbDriver::StartReservingTransaction).
    void StartTransaction(const QStringList &protectedTables = {}, const QStringList &sharedTables = {});
    void Commit();
    // Never fails for a lost connection: the server has dropped the transaction with it.
    void Rollback();
    bool InTransaction() const;
    qint64 GeneratorValue(const QString &generator, qint64 increment = 1);
    QVector<TColumnInfo> TableColumns(const QString &table);
    QStringList PrimaryKey(const QString &table);
    // Whether the connected driver stores texts as Windows-1252 bytes.
    bool SingleByteText() const;

    void AddClient(IConnectionClient *client);
    void RemoveClient(IConnectionClient *client);

    // Told when the connection was found lost and when it was attached again (a line for the log).
    std::function<void(const QString &)> OnConnectionLog;

    // Every trace event of this connection goes to every listener, in the order of adding.
    int AddTraceListener(std::function<void(const TTraceEvent &)> listener);
    void RemoveTraceListener(int id);

    // Registry of drivers by protocol: a factory that returns null does not handle the protocol.
    // A driver registers under its name once; registering the same name again does nothing.
    static void RegisterDriver(const QString &name, TDriverFactory factory);
    // Test seam: the driver used for the next connects regardless of protocol (null: registry).
    static void SetDriverOverride(TDriverFactory factory);

  private:
    struct TPrivate;
    std::unique_ptr<TPrivate> d;
};
