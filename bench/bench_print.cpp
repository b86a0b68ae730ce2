// Printing the registers of a year of 10,000 deeds (30,000 participants) to PDF, each next to its
// floor measured in the same run:
//   deed register: the bare fetch of deeds and participants plus 10,000 single-row READONLY
//                  updates, each committed on its own;
//   name register: the bare fetch of the name-register rows.
// Counters: pages per second and the process's peak resident memory.
#include "bench/bench_support.h"
#include "platform/dataset.h"
#include "platform/db_connection.h"
#include "platform/u_printcanvas.h"
#include "printing/u_ReportAdressRolle.h"
#include "printing/u_reporturkundenrolle.h"

#include <QPrinter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace
{
constexpr int Deeds = 10000;
constexpr int ParticipantsPerDeed = 3;
constexpr int Persons = 2000;

const char *const NameRegisterSql =
    "SELECT B.PERSONTEXT, U.URKUNDENNUMMER, U.AUSSTELLUNGSTAG, U.GEGENSTAND, U.BEMERKUNG, U.IDM_URKUNDE "
    "FROM URKUNDEBETEIDIGTE B JOIN URKUNDE U ON U.IDM_URKUNDE = B.URKUNDE_ID "
    "JOIN PERSON P ON P.IDM_PERSON = B.PERSON_ID "
    "WHERE U.AUSSTELLUNGSTAG >= '2026-01-01' AND U.AUSSTELLUNGSTAG < '2027-01-01' "
    "ORDER BY P.NAME, B.PERSONTEXT, U.IDM_URKUNDE";

// A fresh copy of the template holding the year, made once for the whole run.
struct TPrintDatabase {
    TBenchDatabase File;
    TConnection Db;
    TPrintDatabase()
    {
        File.Connect(Db);
        Db.StartTransaction();
        for (int p = 1; p <= Persons; ++p)
            Db.Execute(
                QStringLiteral("INSERT INTO PERSON (IDM_PERSON, NAME, FIRSTNAME, CITY) VALUES (?, ?, ?, ?)"),
                {p, QStringLiteral("Name%1").arg(p % 997, 4, 10, QLatin1Char('0')),
                 QStringLiteral("Vorname%1").arg(p), QStringLiteral("Bonn")});
        int participant = 0;
        for (int d = 1; d <= Deeds; ++d) {
            Db.Execute(QStringLiteral("INSERT INTO URKUNDE (IDM_URKUNDE, URKUNDENNUMMER, AUSSTELLUNGSTAG, "
                                      "ORTAMTSGESCHAEFT, GEGENSTAND, BEMERKUNG, READONLY) "
                                      "VALUES (?, ?, ?, ?, ?, ?, 0)"),
                       {d, QString::number(d), QDateTime(QDate(2026, 1, 1).addDays(d % 365), QTime(0, 0)),
                        QStringLiteral("Bonn"), QStringLiteral("Grundstückskaufvertrag mit Auflassung"),
                        d % 3 ? QString() : QStringLiteral("Vollzug durch den Notar beantragt")});
            for (int k = 0; k < ParticipantsPerDeed; ++k) {
                ++participant;
                const int person = 1 + (d * 7 + k * 13) % Persons;
                Db.Execute(QStringLiteral("INSERT INTO URKUNDEBETEIDIGTE (IDM_URKUNDEBETEIDIGTE, URKUNDE_ID, "
                                          "PERSON_ID, PERSONTEXT) VALUES (?, ?, ?, ?)"),
                           {participant, d, person,
                            QStringLiteral("Name%1, Vorname%2, Musterstraße %3, 53111 Bonn")
                                .arg(person % 997, 4, 10, QLatin1Char('0'))
                                .arg(person)
                                .arg(k + 1)});
            }
        }
        Db.Commit();
    }
    void OpenAllDeeds() { Db.Execute(QStringLiteral("UPDATE URKUNDE SET READONLY = 0")); }
};

TPrintDatabase &Database()
{
    static TPrintDatabase db;
    return db;
}

void ReportPeakMemory(benchmark::State &state)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = double(usage.ru_maxrss) / 1024.0;
}

std::unique_ptr<QPrinter> PdfPrinter(const QString &file)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(file);
    printer->setPageSize(QPageSize(QPageSize::A4));
    return printer;
}

void BM_DeedRegisterToPdf(benchmark::State &state)
{
    TPrintDatabase &db = Database();
    QTemporaryDir out;
    int pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        db.OpenAllDeeds();
        state.ResumeTiming();
        TTable deeds;
        deeds.SetConnection(&db.Db);
        deeds.TableName = QStringLiteral("URKUNDE");
        deeds.SortedFields = QStringLiteral("IDM_URKUNDE");
        TDataSource source;
        source.SetDataSet(&deeds);
        TTable participants;
        participants.SetConnection(&db.Db);
        participants.TableName = QStringLiteral("URKUNDEBETEIDIGTE");
        participants.SortedFields = QStringLiteral("IDM_URKUNDEBETEIDIGTE");
        participants.SetMasterSource(&source, QStringLiteral("IDM_URKUNDE"), QStringLiteral("URKUNDE_ID"));
        deeds.Open();
        participants.Open();
        auto printer = PdfPrinter(out.filePath(QStringLiteral("urkundenrolle.pdf")));
        TQtPrintCanvas canvas(*printer);
        pages = PrintUrkundenRolle(
            canvas, deeds, participants, 2026,
            NotaryTitle(QStringLiteral("Dr. Eva Muster"), QStringLiteral("Markt 1, Bonn")), 0);
    }
    state.counters["pages"] = pages;
    state.counters["pages_per_s"] =
        benchmark::Counter(double(pages) * double(state.iterations()), benchmark::Counter::kIsRate);
    ReportPeakMemory(state);
}

void BM_DeedRegisterFloor(benchmark::State &state)
{
    TPrintDatabase &db = Database();
    for (auto _ : state) {
        state.PauseTiming();
        db.OpenAllDeeds();
        state.ResumeTiming();
        const TResultSet deeds = db.Db.Execute(QStringLiteral("SELECT * FROM URKUNDE ORDER BY IDM_URKUNDE"));
        const TResultSet participants = db.Db.Execute(
            QStringLiteral("SELECT * FROM URKUNDEBETEIDIGTE ORDER BY URKUNDE_ID, IDM_URKUNDEBETEIDIGTE"));
        benchmark::DoNotOptimize(participants);
        for (const auto &row : deeds.Rows)
            db.Db.Execute(QStringLiteral("UPDATE URKUNDE SET READONLY = 1 WHERE IDM_URKUNDE = ?"), {row[0]});
    }
    ReportPeakMemory(state);
}

void BM_NameRegisterToPdf(benchmark::State &state)
{
    TPrintDatabase &db = Database();
    QTemporaryDir out;
    int pages = 0;
    for (auto _ : state) {
        TQuery query;
        query.SetConnection(&db.Db);
        query.SetSQL(QString::fromLatin1(NameRegisterSql));
        query.ReadOnly = true;
        // The printout opens the query itself, to read the rows as they are now.
        auto printer = PdfPrinter(out.filePath(QStringLiteral("namensrolle.pdf")));
        TQtPrintCanvas canvas(*printer);
        pages =
            PrintAdressRolle(canvas, query, 2026,
                             NotaryTitle(QStringLiteral("Dr. Eva Muster"), QStringLiteral("Markt 1, Bonn")));
    }
    state.counters["pages"] = pages;
    state.counters["pages_per_s"] =
        benchmark::Counter(double(pages) * double(state.iterations()), benchmark::Counter::kIsRate);
    ReportPeakMemory(state);
}

void BM_NameRegisterFloor(benchmark::State &state)
{
    TPrintDatabase &db = Database();
    for (auto _ : state) {
        const TResultSet rows = db.Db.Execute(QString::fromLatin1(NameRegisterSql));
        benchmark::DoNotOptimize(rows);
    }
    ReportPeakMemory(state);
}
} // namespace

BENCHMARK(BM_DeedRegisterFloor)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DeedRegisterToPdf)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_NameRegisterFloor)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_NameRegisterToPdf)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char **argv)
{
    return RunBenchmarksWithApplication(argc, argv);
}
