// A new deed ("&Neu": refresh of the year, walk back to the last number, insert with the defaults,
// post, edit) with 10,000 deeds in the active year, and the start-up up to the shown main window,
// each next to the bare client fetch of the same deeds in the same run.
#include "bench/bench_support.h"
#include "platform/clock.h"
#include "register/F_RolleMain.h"
#include "register/dm_notar.h"
#include "register/u_VelloranConfig.h"
#include "register/u_notarrules.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <memory>

namespace
{
constexpr int kYear = 2024;

// One person in every deed of the year, so that the walk and the detail have rows to read.
const QString kSeed = SeedYearWithOneParticipantEach(
    QStringLiteral("INSERT INTO PERSON (IDM_PERSON, NAME, FIRSTNAME, CITY) VALUES (GEN_ID(GEN_PERSON, 1), "
                   "'Müller', 'Jürgen', 'Köln'); "),
    QStringLiteral("45"));

TBenchDatabase &Database()
{
    static TBenchDatabase database(kSeed);
    database.UseForProgram();
    return database;
}

// The yardstick: the year's deeds fetched with the bare connection.
void BM_BareFetchDeedsOfYear(benchmark::State &state)
{
    TConnection db;
    Database().Connect(db);
    for (auto _ : state) {
        const TResultSet rows = db.Execute(DeedsOfYearSql(kYear));
        if (rows.Rows.size() != 10000)
            state.SkipWithError("not 10,000 deeds");
        benchmark::DoNotOptimize(rows.Rows.size());
    }
}
BENCHMARK(BM_BareFetchDeedsOfYear)->Unit(benchmark::kMillisecond);

// "&Neu" as the main window runs it. The new deed is removed between the rounds, so every round
// numbers after the same 10,000 deeds (and the small key column never runs out).
void BM_NewDeed(benchmark::State &state)
{
    TClockOverride clock(QDateTime(QDate(kYear, 6, 1), QTime(9, 0)));
    Database();
    TConnection db;
    Database().Connect(db);
    TDataModul_Notar dm(nullptr, true);
    dm.SetYear(kYear);
    TDataSet *deeds = dm.DeedsDataSet();
    for (auto _ : state) {
        dm.NewDeed();
        state.PauseTiming();
        if (deeds->FieldByName(QStringLiteral("URKUNDENNUMMER"))->AsString() != QLatin1String("10001"))
            state.SkipWithError("wrong register number");
        deeds->Cancel();
        db.Execute(QStringLiteral("delete from URKUNDE where URKUNDENNUMMER = '10001'"));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_NewDeed)->Unit(benchmark::kMillisecond)->Iterations(50);

// From creating the main window to its first show: data module, connection, the year's deeds,
// subjects, places.
void BM_StartUpToShownMainWindow(benchmark::State &state)
{
    TClockOverride clock(QDateTime(QDate(kYear, 6, 1), QTime(9, 0)));
    Database();
    for (auto _ : state) {
        auto window = std::make_unique<TForm_RolleMain>();
        if (!window->FormCreate())
            state.SkipWithError("start-up failed");
        window->show();
        QApplication::processEvents();
        state.PauseTiming();
        window.reset();
        delete DataModul_Notar;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartUpToShownMainWindow)->Unit(benchmark::kMillisecond)->Iterations(10);
} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksWithApplication(argc, argv);
}
