// Fetching the deeds of one year from an embedded database holding 10,000 deeds of that year and
// 30,000 participants: through the driver (TConnection::Execute) and with the bare client library.
#include "bench/bench_support.h"
#include "platform/db_connection.h"
#include "platform/fb_driver.h"

#include <QDate>
#include <QFile>
#include <benchmark/benchmark.h>
#include <cstring>
#include <ibase.h>
#include <malloc.h>
#include <memory>
#include <stdexcept>
#include <vector>

namespace
{

// The year is a half-open range, with the first of January 2024 in and the first of January 2025
// out, so each deed falls into exactly one year.
const QDate kYearStart(2024, 1, 1);
const QDate kYearEnd(2025, 1, 1);
const QString kDeedsOfYear = QStringLiteral("SELECT * FROM URKUNDE WHERE AUSSTELLUNGSTAG >= ? AND "
                                            "AUSSTELLUNGSTAG < ? ORDER BY IDM_URKUNDE");

// Because the database is a function-local static, it is made and seeded on the first call and
// then shared by every benchmark of the run.
TBenchDatabase &Database()
{
    static TBenchDatabase database{QString::fromUtf8(kSeedYearWithThreeParticipants)};
    return database;
}

void BM_DriverFetchDeedsOfYear(benchmark::State &state)
{
    TConnection db;
    Database().Connect(db);
    qint64 rows = 0;
    for (auto _ : state) {
        TResultSet r =
            db.Execute(kDeedsOfYear, {QDateTime(kYearStart, QTime(0, 0)), QDateTime(kYearEnd, QTime(0, 0))});
        rows = r.Rows.size();
        benchmark::DoNotOptimize(r);
    }
    state.counters["rows"] = double(rows);
    // Heap held by the fetched rows of the year, outside the timing.
    const size_t before = mallinfo2().uordblks;
    TResultSet held =
        db.Execute(kDeedsOfYear, {QDateTime(kYearStart, QTime(0, 0)), QDateTime(kYearEnd, QTime(0, 0))});
    // uordblks counts heap bytes in use; held stays alive until the function returns, so the
    // difference divided by 1024 twice is the megabytes the year's rows occupy.
    state.counters["heap_MB"] = double(mallinfo2().uordblks - before) / (1024.0 * 1024.0);
}
BENCHMARK(BM_DriverFetchDeedsOfYear)->Unit(benchmark::kMillisecond);

void BM_DriverFetchParticipantsOfYear(benchmark::State &state)
{
    TConnection db;
    Database().Connect(db);
    qint64 rows = 0;
    for (auto _ : state) {
        // The participants of a year are found through their deed's date, so this fetch carries a
        // join that the deed fetch does not.
        TResultSet r = db.Execute(
            QStringLiteral(
                "SELECT b.* FROM URKUNDEBETEIDIGTE b JOIN URKUNDE u ON u.IDM_URKUNDE = b.URKUNDE_ID "
                "WHERE u.AUSSTELLUNGSTAG >= ? AND u.AUSSTELLUNGSTAG < ? ORDER BY b.IDM_URKUNDEBETEIDIGTE"),
            {QDateTime(kYearStart, QTime(0, 0)), QDateTime(kYearEnd, QTime(0, 0))});
        rows = r.Rows.size();
        benchmark::DoNotOptimize(r);
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_DriverFetchParticipantsOfYear)->Unit(benchmark::kMillisecond);

// Appending one deed the way the data module posts it: key from the generator, then the insert,
// each committed on its own. Deleted again outside the timing, so the year keeps its size.
void BM_DriverAppendDeed(benchmark::State &state)
{
    TConnection db;
    Database().Connect(db);
    std::vector<qint64> keys;
    for (auto _ : state) {
        const qint64 key = db.GeneratorValue(QStringLiteral("GEN_URKUNDE_IDM"));
        db.Execute(
            QStringLiteral("INSERT INTO URKUNDE (IDM_URKUNDE, URKUNDENNUMMER, AUSSTELLUNGSTAG, "
                           "ORTAMTSGESCHAEFT, GEGENSTAND, BEMERKUNG, READONLY) VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {key, QStringLiteral("10001"), QDateTime(QDate(2024, 12, 30), QTime(0, 0)),
             QStringLiteral("Geschäftsstelle"), QString(), QString(), 0});
        keys.push_back(key);
    }
    db.Execute(QStringLiteral("DELETE FROM URKUNDE WHERE IDM_URKUNDE > 10045"));
}
// A fixed count, so each run appends exactly 200 deeds.
BENCHMARK(BM_DriverAppendDeed)->Unit(benchmark::kMillisecond)->Iterations(200);

// The same deeds with nothing but the client library: raw buffers copied into plain structs.
struct TRawDeed {
    // Two bytes, as many as are copied raw from the first column's buffer.
    short Key;
    ISC_TIMESTAMP Day;
    std::string Number, Place, Subject, Remark;
    int ReadOnly;
};

// A status vector whose first word is 1 and whose second is non-zero reports an error, which is
// turned into an exception here.
void Check(const ISC_STATUS *st)
{
    if (st[0] == 1 && st[1])
        throw std::runtime_error("client library call failed");
}

void BM_BareClientFetchDeedsOfYear(benchmark::State &state)
{
    // Called first so the database file exists and holds its rows before it is attached by path.
    Database(); // made and filled
    PrepareEmbeddedEngine();
    ISC_STATUS_ARRAY st{};
    isc_db_handle db = 0;
    // Each parameter after the version byte is a tag, a length byte and that many bytes: 6 counts
    // the user name's letters and 4 the character set's, and a length that did not match would
    // shift every later tag.
    const char dpb[] = {isc_dpb_version1,
                        isc_dpb_user_name,
                        6,
                        's',
                        'y',
                        's',
                        'd',
                        'b',
                        'a',
                        isc_dpb_lc_ctype,
                        4,
                        'N',
                        'O',
                        'N',
                        'E'};
    QByteArray path = QFile::encodeName(Database().Path);
    isc_attach_database(st, short(path.size()), path.constData(), &db, short(sizeof dpb), dpb);
    Check(st);
    const char *sql =
        "SELECT IDM_URKUNDE, URKUNDENNUMMER, AUSSTELLUNGSTAG, ORTAMTSGESCHAEFT, GEGENSTAND, BEMERKUNG, "
        "READONLY FROM URKUNDE WHERE AUSSTELLUNGSTAG >= '2024-01-01' AND AUSSTELLUNGSTAG < "
        "'2025-01-01' ORDER BY IDM_URKUNDE";
    // XSQLDA_LENGTH(7) is the header plus room for seven column descriptors, zeroed by the empty
    // parentheses; sqln tells the library about that room, and after the prepare sqld holds the
    // number of columns actually selected.
    std::unique_ptr<char[]> mem(new char[XSQLDA_LENGTH(7)]());
    auto *out = reinterpret_cast<XSQLDA *>(mem.get());
    out->version = SQLDA_VERSION1;
    out->sqln = 7;
    std::vector<std::unique_ptr<char[]>> buffers;
    std::vector<short> nulls(7);
    size_t rows = 0;
    for (auto _ : state) {
        isc_tr_handle tr = 0;
        // A read-only snapshot transaction, started and committed once per round, so each round
        // pays for it.
        const char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_concurrency};
        isc_start_transaction(st, &tr, short(1), &db, short(sizeof tpb), tpb);
        Check(st);
        isc_stmt_handle stmt = 0;
        isc_dsql_allocate_statement(st, &db, &stmt);
        // Length 0 means the text ends at its null byte, and 3 is the SQL dialect; the prepare
        // fills out with each column's type and length.
        isc_dsql_prepare(st, &tr, &stmt, 0, sql, 3, out);
        Check(st);
        buffers.clear();
        for (int i = 0; i < out->sqld; ++i) {
            // Two bytes more than the column's length leave room for a variable-length text's
            // length prefix: a column of length 40 gets 42 bytes.
            buffers.emplace_back(new char[out->sqlvar[i].sqllen + 2]);
            out->sqlvar[i].sqldata = buffers.back().get();
            out->sqlvar[i].sqlind = &nulls[i];
        }
        isc_dsql_execute(st, &tr, &stmt, 1, nullptr);
        Check(st);
        std::vector<TRawDeed> deeds;
        auto text = [&](int i) {
            // The lowest bit of sqltype marks a column that can be null; only for such a column
            // does a negative indicator mean null, which is read as an empty string.
            if ((out->sqlvar[i].sqltype & 1) && nulls[i] < 0)
                return std::string();
            short len;
            // The buffer starts with the text's two-byte length, and the characters follow.
            std::memcpy(&len, out->sqlvar[i].sqldata, 2);
            return std::string(out->sqlvar[i].sqldata + 2, size_t(len));
        };
        // isc_dsql_fetch returns 0 for each row it delivers; any other status ends the loop.
        while (isc_dsql_fetch(st, &stmt, 1, out) == 0) {
            TRawDeed d;
            std::memcpy(&d.Key, out->sqlvar[0].sqldata, sizeof d.Key);
            d.Number = text(1);
            std::memcpy(&d.Day, out->sqlvar[2].sqldata, sizeof d.Day);
            d.Place = text(3);
            d.Subject = text(4);
            d.Remark = text(5);
            std::memcpy(&d.ReadOnly, out->sqlvar[6].sqldata, sizeof d.ReadOnly);
            deeds.push_back(std::move(d));
        }
        rows = deeds.size();
        benchmark::DoNotOptimize(deeds);
        // Dropping the statement makes every round allocate and prepare it anew.
        isc_dsql_free_statement(st, &stmt, DSQL_drop);
        isc_commit_transaction(st, &tr);
        Check(st);
    }
    isc_detach_database(st, &db);
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_BareClientFetchDeedsOfYear)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
