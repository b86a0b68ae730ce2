/*
 * Prepares the database and the process for the benchmarks. TBenchDatabase copies the empty
 * template into a temporary folder of its own and runs one seed statement on it when given. It
 * then hands out connections to that copy, or points the program's configuration at it. Each seed
 * text is a single EXECUTE BLOCK, so the server fills the whole year within one Execute call.
 * RunBenchmarksWithApplication creates the QApplication that widget benchmarks need before the
 * benchmark library runs.
 */
#include "bench/bench_support.h"

#include "base/F_Messagesbox.h"
#include "platform/fb_driver.h"
#include "register/dm_createDB.h"
#include "register/u_VelloranConfig.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <stdexcept>

// Three loops run in one block: persons first, then deeds with dates cycling through 365 days and
// READONLY alternating 0 and 1 by MOD(:i, 2), then 30,000 participants assigned by MOD, so each
// deed recurs three times and each person thirty times.
const char *const kSeedYearWithThreeParticipants =
    "EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN "
    "WHILE (i < 1000) DO BEGIN "
    "INSERT INTO PERSON (IDM_PERSON, NAME, FIRSTNAME, CITY) VALUES "
    "(GEN_ID(GEN_PERSON, 1), 'Müller ' || :i, 'Jürgen', 'Köln'); i = i + 1; END "
    "i = 0; WHILE (i < 10000) DO BEGIN "
    "INSERT INTO URKUNDE (IDM_URKUNDE, URKUNDENNUMMER, AUSSTELLUNGSTAG, ORTAMTSGESCHAEFT, "
    "GEGENSTAND, "
    "BEMERKUNG, READONLY) VALUES (GEN_ID(GEN_URKUNDE_IDM, 1), :i + 1, "
    "DATEADD(MOD(:i, 365) DAY TO TIMESTAMP '2024-01-01 00:00:00'), 'Geschäftsstelle', "
    "'Grundstückskaufvertrag', 'Bemerkung zur Urkunde ' || :i, MOD(:i, 2)); i = i + 1; END "
    "i = 0; WHILE (i < 30000) DO BEGIN "
    "INSERT INTO URKUNDEBETEIDIGTE (IDM_URKUNDEBETEIDIGTE, URKUNDE_ID, PERSON_ID, PERSONTEXT) VALUES "
    "(GEN_ID(GEN_URKUNDEBETEIDIGTE_IDM, 1), 46 + MOD(:i, 10000), 45 + MOD(:i, 1000), "
    "'Jürgen Müller, Köln vertr. durch: Schmidt, Anna, Bonn'); i = i + 1; END "
    "END";

QString SeedYearWithOneParticipantEach(const QString &firstStatements, const QString &personId)
{
    // firstStatements run inside the block before the loop, so a person they insert exists before
    // the participants name personId. Each participant reads GEN_ID(GEN_URKUNDE_IDM, 0), the
    // generator's current value without advancing it, which is the key of the deed inserted just
    // before. Every deed here gets READONLY = 1.
    return QStringLiteral("EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN ") + firstStatements +
           QStringLiteral(
               "WHILE (i < 10000) DO BEGIN "
               "INSERT INTO URKUNDE (IDM_URKUNDE, URKUNDENNUMMER, AUSSTELLUNGSTAG, ORTAMTSGESCHAEFT, "
               "GEGENSTAND, "
               "BEMERKUNG, READONLY) VALUES (GEN_ID(GEN_URKUNDE_IDM, 1), :i + 1, "
               "DATEADD(MOD(:i, 365) DAY TO TIMESTAMP '2024-01-01 00:00:00'), 'Geschäftsstelle', "
               "'Grundstückskaufvertrag', 'Bemerkung ' || :i, 1); "
               "INSERT INTO URKUNDEBETEIDIGTE (IDM_URKUNDEBETEIDIGTE, URKUNDE_ID, PERSON_ID, PERSONTEXT) "
               "VALUES "
               "(GEN_ID(GEN_URKUNDEBETEIDIGTE_IDM, 1), GEN_ID(GEN_URKUNDE_IDM, 0), %1, 'Jürgen "
               "Müller,Köln'); "
               "i = i + 1; END END")
               .arg(personId);
}

TBenchDatabase::TBenchDatabase(const QString &seedSql)
{
    // The folder lives as long as the object; a missing folder or template throws, so no benchmark
    // ever measures a missing database.
    if (!FDir.isValid())
        throw std::runtime_error("no temporary folder");
    Path = FDir.path() + QStringLiteral("/NOTAR.FDB");
    if (!CopyTemplateIfMissing(Path, QStringLiteral(VELLORAN_DIST_DIR "/EmptyDB/NOTAR.FDB")))
        throw std::runtime_error("template missing: build the program first");
    // Without seed SQL the copy stays empty and no connection is opened.
    if (seedSql.isEmpty())
        return;
    TConnection db;
    Connect(db);
    db.Execute(seedSql);
}

void TBenchDatabase::Connect(TConnection &db) const
{
    RegisterFirebirdDriver();
    db.Protocol = QLatin1String(FirebirdProtocol);
    db.HostName = QStringLiteral("LOCALHOST");
    db.Database = Path;
    db.User = QStringLiteral("sysdba");
    db.Password = QStringLiteral("pinewheel");
    db.Connect();
}

void TBenchDatabase::UseForProgram() const
{
    // The whole configuration is reset first, so only the connection string and Autologon differ
    // from the defaults.
    ProgramConfig = {};
    ProgramConfig.ConnectionString = Path;
    ProgramConfig.Autologon = true;
}

int RunBenchmarksWithApplication(int argc, char **argv)
{
    // An explicit QT_QPA_PLATFORM wins; otherwise the offscreen platform lets windows be created
    // and shown without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // No message box may wait for a user here.
    SetMessageBoxResponder([](TMessageBoxKind, const QString &, const QString &) { return 1; });
    // Benchmark flags are parsed after QApplication has taken its own arguments out of argc and
    // argv.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
