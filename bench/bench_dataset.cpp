// The dataset model on an embedded database holding 10,000 deeds of one year and 30,000
// participants: opening the deeds of the year, a refresh, and appending and posting one deed, each
// next to the same work done with the bare connection (TConnection::Execute) in the same run.
// Memory: the resident size a dataset holding the year's deeds adds, and the process's peak.
#include "bench/bench_support.h"
#include "platform/dataset.h"

#include <QDate>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

namespace
{
const QString kDeedsOfYear =
    QStringLiteral("select * from Urkunde where  AUSSTELLUNGSTAG >= '2024/01/01' AND "
                   "AUSSTELLUNGSTAG < '2025/01/01'  order by IDM_URKUNDE");

TBenchDatabase &Database()
{
    static TBenchDatabase database{QString::fromUtf8(kSeedYearWithThreeParticipants)};
    return database;
}

long ResidentKb()
{
    long pages = 0, resident = 0;
    if (FILE *f = fopen("/proc/self/statm", "r")) {
        if (fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long PeakKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// The deeds query as the data module holds it: sorted by key, key from the generator, written back
// by all old values.
void SetupDeeds(TQuery &deeds, TConnection &db)
{
    deeds.SetConnection(&db);
    deeds.SetSQL(kDeedsOfYear);
    deeds.SortedFields = QStringLiteral("IDM_URKUNDE");
    deeds.SetSequence(QStringLiteral("GEN_URKUNDE_IDM"), QStringLiteral("IDM_URKUNDE"));
    deeds.UpdateMode = TUpdateMode::WhereAll;
}

void BM_DataSetOpenDeedsOfYear(benchmark::State &state)
{
    TConnection db;
    Database().Connect(db);
    TQuery deeds;
    SetupDeeds(deeds, db);
    const long before = ResidentKb();
    deeds.Open();
    state.counters["rss_kB_per_10000_deeds"] = double(ResidentKb() - before) * 10000.0 / deeds.RecordCount();
    deeds.Close();
    int rows = 0;
    for (auto _ : state) {
        deeds.Open();
        deeds.Last();
        rows = deeds.RecordCount();
        deeds.Close();
    }
    state.counters["rows"] = rows;
    state.counters["peak_rss_kB"] = double(PeakKb());
}
BENCHMARK(BM_DataSetOpenDeedsOfYear)->Unit(benchmark::kMillisecond);

void BM_BareFetchDeedsOfYear(benchmark::State &state)
{
    TConnection db;
    Database().Connect(db);
    const long before = ResidentKb();
    {
        TResultSet held = db.Execute(kDeedsOfYear);
        state.counters["rss_kB_per_10000_deeds"] = double(ResidentKb() - before) * 10000.0 / held.Rows.size();
    }
    int rows = 0;
    for (auto _ : state) {
        TResultSet r = db.Execute(kDeedsOfYear);
        rows = int(r.Rows.size());
        benchmark::DoNotOptimize(r);
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_BareFetchDeedsOfYear)->Unit(benchmark::kMillisecond);

void BM_DataSetRefreshDeedsOfYear(benchmark::State &state)
{
    TConnection db;
    Database().Connect(db);
    TQuery deeds;
    SetupDeeds(deeds, db);
    deeds.Open();
    deeds.MoveTo(5000);
    for (auto _ : state)
        deeds.Refresh(); // keeps the cursor on the same key
    if (deeds.RecNo() != 5001)
        state.SkipWithError("cursor lost its row");
}
BENCHMARK(BM_DataSetRefreshDeedsOfYear)->Unit(benchmark::kMillisecond);

void BM_BareRefetchDeedsOfYear(benchmark::State &state)
{
    TConnection db;
    Database().Connect(db);
    TResultSet held = db.Execute(kDeedsOfYear);
    for (auto _ : state) {
        held = db.Execute(kDeedsOfYear);
        benchmark::DoNotOptimize(held);
    }
}
BENCHMARK(BM_BareRefetchDeedsOfYear)->Unit(benchmark::kMillisecond);

// Keys are SMALLINT: a few hundred new deeds per run stay far below the column's limit.
constexpr int kAppends = 300;

void BM_DataSetAppendPostDeed(benchmark::State &state)
{
    TConnection db;
    Database().Connect(db);
    TQuery deeds;
    SetupDeeds(deeds, db);
    deeds.Open();
    for (auto _ : state) {
        deeds.Append();
        deeds.FieldByName(QStringLiteral("URKUNDENNUMMER"))->SetAsString(QStringLiteral("10001"));
        deeds.FieldByName(QStringLiteral("AUSSTELLUNGSTAG"))
            ->SetAsDateTime(QDateTime(QDate(2024, 6, 1), QTime(0, 0)));
        deeds.FieldByName(QStringLiteral("ORTAMTSGESCHAEFT"))->SetAsString(QStringLiteral("Geschäftsstelle"));
        deeds.FieldByName(QStringLiteral("GEGENSTAND"))->SetAsString(QString());
        deeds.Post();
    }
}
BENCHMARK(BM_DataSetAppendPostDeed)->Unit(benchmark::kMicrosecond)->Iterations(kAppends);

void BM_BareInsertDeed(benchmark::State &state)
{
    TConnection db;
    Database().Connect(db);
    for (auto _ : state) {
        const qint64 key = db.GeneratorValue(QStringLiteral("GEN_URKUNDE_IDM"));
        db.Execute(QStringLiteral("INSERT INTO URKUNDE (IDM_URKUNDE, URKUNDENNUMMER, AUSSTELLUNGSTAG, "
                                  "ORTAMTSGESCHAEFT, GEGENSTAND, READONLY) VALUES (?, ?, ?, ?, ?, ?)"),
                   {key, QStringLiteral("10001"), QDateTime(QDate(2024, 6, 1), QTime(0, 0)),
                    QStringLiteral("Geschäftsstelle"), QString(), qint64(0)});
    }
}
BENCHMARK(BM_BareInsertDeed)->Unit(benchmark::kMicrosecond)->Iterations(kAppends);
} // namespace

BENCHMARK_MAIN();
