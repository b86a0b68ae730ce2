// Statements: the funnel every statement passes (trace, errors, a transaction of its own when no
// explicit one runs), preparing a statement and describing its columns and parameters, which
// prepared statements the attachment keeps, and running one, a select to its last row. Parameters
// are bound and rows read in fb_driver_values.cpp; the cache itself is in fb_driver_private.h.
#include "platform/fb_driver_private.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <algorithm>

namespace fb_detail
{

namespace
{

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

} // namespace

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

} // namespace fb_detail
