// The two deed searches over a year of 10,000 deeds with one participant each, at their slowest:
// the full-text search for a text that no deed holds (every field of every deed and participant
// read), the number search for the last deed; next to the bare fetch of the year's participants.
#include "base/F_Messagesbox.h"
#include "platform/fb_driver.h"
#include "register/dm_createDB.h"
#include "register/dm_notar.h"
#include "register/u_VelloranConfig.h"
#include "register/u_deedsearch.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <stdexcept>

namespace
{
constexpr int kYear = 2024;
constexpr int kDeeds = 10000;

class TBenchDatabase
{
  public:
    TBenchDatabase()
    {
        if (!FDir.isValid())
            throw std::runtime_error("no temporary folder");
        Path = FDir.path() + QStringLiteral("/NOTAR.FDB");
        if (!CopyTemplateIfMissing(Path, QStringLiteral(VELLORAN_DIST_DIR "/EmptyDB/NOTAR.FDB")))
            throw std::runtime_error("template missing: build the program first");
        TConnection db;
        Connect(db);
        db.Execute(QStringLiteral(
            "EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN "
            "WHILE (i < 10000) DO BEGIN "
            "INSERT INTO URKUNDE (IDM_URKUNDE, URKUNDENNUMMER, AUSSTELLUNGSTAG, ORTAMTSGESCHAEFT, "
            "GEGENSTAND, "
            "BEMERKUNG, READONLY) VALUES (GEN_ID(GEN_URKUNDE_IDM, 1), :i + 1, "
            "DATEADD(MOD(:i, 365) DAY TO TIMESTAMP '2024-01-01 00:00:00'), 'Geschäftsstelle', "
            "'Grundstückskaufvertrag', 'Bemerkung ' || :i, 1); "
            "INSERT INTO URKUNDEBETEIDIGTE (IDM_URKUNDEBETEIDIGTE, URKUNDE_ID, PERSON_ID, PERSONTEXT) VALUES "
            "(GEN_ID(GEN_URKUNDEBETEIDIGTE_IDM, 1), GEN_ID(GEN_URKUNDE_IDM, 0), NULL, 'Jürgen Müller,Köln'); "
            "i = i + 1; END END"));
        ProgramConfig = {};
        ProgramConfig.ConnectionString = Path;
        ProgramConfig.Autologon = true;
    }
    void Connect(TConnection &db) const
    {
        RegisterFirebirdDriver();
        db.Protocol = QLatin1String(FirebirdProtocol);
        db.HostName = QStringLiteral("LOCALHOST");
        db.Database = Path;
        db.User = QStringLiteral("sysdba");
        db.Password = QStringLiteral("pinewheel");
        db.Connect();
    }
    QString Path;

  private:
    QTemporaryDir FDir;
};

TBenchDatabase &Database()
{
    static TBenchDatabase database;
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // No message box may wait for a user here.
    SetMessageBoxResponder([](TMessageBoxKind, const QString &, const QString &) { return 1; });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
