#pragma once
// What the Firebird driver's own files (fb_driver*.cpp) share and nothing else includes: the handles
// of transactions and statements, the descriptor areas of a statement and the memory behind them,
// the prepared statements of an attachment and their cache, the driver class, and the conversions
// that both preparing and binding a statement need.
#include "platform/fb_driver.h"
#include "platform/fb_handles.h"

#include <QDateTime>
#include <algorithm>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace fb_detail
{

// A lock held by another workstation is waited for at most this long, then the statement fails
// with the server's message.
constexpr char kLockWaitSeconds = 10;

class TTransaction
{
  public:
    TTransaction(isc_db_handle *db, const char *tpb, size_t size);
    TTransaction(isc_db_handle *db, const std::string &tpb) : TTransaction(db, tpb.data(), tpb.size()) {}
    explicit TTransaction(isc_db_handle *db, bool readOnly = false);
    ~TTransaction();
    TTransaction(const TTransaction &) = delete;
    TTransaction &operator=(const TTransaction &) = delete;

    isc_tr_handle *Handle() { return &FHandle; }
    // A statement that may have changed tables ran in it: statements prepared meanwhile may have
    // been compiled against what it changed.
    bool ChangedMetadata = false;
    // A failed commit leaves the transaction open: the caller rolls back (or the destructor does).
    void Commit();
    void Rollback();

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

// Text for the server in Windows-1252; a character it lacks is refused with an EDatabaseError.
QByteArray ServerText(const QString &text);

// What a statement's descriptor area says of one of its columns.
TColumnInfo ColumnOf(const XSQLVAR &v);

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

} // namespace fb_detail
