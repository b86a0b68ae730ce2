// The two deed searches over a year of 10,000 deeds with one participant each, at their slowest:
// the full-text search for a text that no deed holds (every field of every deed and participant
// read), the number search for the last deed; next to the bare fetch of the year's participants.
#include "bench/bench_support.h"
#include "register/dm_notar.h"
#include "register/u_deedsearch.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int kYear = 2024;
constexpr int kDeeds = 10000;

const QString kSeedOneParticipantEach = SeedYearWithOneParticipantEach(QString(), QStringLiteral("NULL"));

TBenchDatabase &Database()
{
    static TBenchDatabase database(kSeedOneParticipantEach);
    static const bool used = (database.UseForProgram(), true);
    (void)used;
    return database;
}

// The yardstick: the participant rows of the year's deeds fetched with the bare connection.
void BM_BareFetchParticipantsOfYear(benchmark::State &state)
{
    TConnection db;
    Database().Connect(db);
    for (auto _ : state) {
        const TResultSet rows = db.Execute(
            QStringLiteral("select * from URKUNDEBETEIDIGTE where URKUNDE_ID >= ? and URKUNDE_ID <= ?"),
            {1, kDeeds + 100});
        benchmark::DoNotOptimize(rows.Rows.size());
    }
}
BENCHMARK(BM_BareFetchParticipantsOfYear)->Unit(benchmark::kMillisecond);

void BM_FullTextSearchWithoutHit(benchmark::State &state)
{
    Database();
    TDataModul_Notar dm(nullptr, true);
    dm.SetYear(kYear);
    if (dm.DeedsDataSet()->RecordCount() != kDeeds)
        state.SkipWithError("not 10,000 deeds");
    for (auto _ : state) {
        bool found = false;
        if (RunFullTextSearch(dm, QStringLiteral("Schenkung"), true, found))
            state.SkipWithError("found a deed");
    }
}
BENCHMARK(BM_FullTextSearchWithoutHit)->Unit(benchmark::kMillisecond);

void BM_NumberSearchForTheLastDeed(benchmark::State &state)
{
    Database();
    TDataModul_Notar dm(nullptr, true);
    dm.SetYear(kYear);
    for (auto _ : state) {
        if (!RunNumberSearch(dm, QString::number(kDeeds)))
            state.SkipWithError("not found");
    }
}
BENCHMARK(BM_NumberSearchForTheLastDeed)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksWithApplication(argc, argv);
}
