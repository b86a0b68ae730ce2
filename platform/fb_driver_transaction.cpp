// Transactions: the parameter blocks the driver's transactions start with (a snapshot, a read-only
// snapshot for a select on its own, or one that holds tables for write from its start), the handle
// that rolls back whatever was not committed, and the driver's explicit transaction. A statement
// run outside an explicit transaction gets one of its own in fb_driver_statement.cpp.
#include "platform/fb_driver_private.h"

namespace fb_detail
{

namespace
{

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

} // namespace

TTransaction::TTransaction(isc_db_handle *db, const char *tpb, size_t size)
{
    TStatus st;
    isc_start_transaction(st, &FHandle, short(1), db, short(size), tpb);
    CheckStatus(st);
}

TTransaction::TTransaction(isc_db_handle *db, bool readOnly)
    : TTransaction(db, readOnly ? kReadTpb : kTpb, readOnly ? sizeof kReadTpb : sizeof kTpb)
{
}

TTransaction::~TTransaction()
{
    if (FHandle) {
        TStatus st;
        isc_rollback_transaction(st, &FHandle);
    }
}

void TTransaction::Commit()
{
    TStatus st;
    isc_commit_transaction(st, &FHandle);
    CheckStatus(st);
}

void TTransaction::Rollback()
{
    TStatus st;
    isc_rollback_transaction(st, &FHandle);
    if (st.Failed())
        FHandle = 0; // the handle is gone with the connection; nothing more to undo
    CheckStatus(st);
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

} // namespace fb_detail
