// Printing the registers of a year of 10,000 deeds (30,000 participants) to PDF, each next to its
// floor measured in the same run:
//   deed register: the bare fetch of the year's deeds and their participants, a bare QPainter
//                  drawing the same strings and rules at the same positions on the same kind of
//                  printer, and one committed update of the year's READONLY;
//   name register: the bare fetch of the name-register rows and the same bare drawing.
// The printouts go the program's whole way: laid out, closed in one transaction, written into the
// print job's own PDF and handed to the file the user chose.
// Counters: pages per second and the process's peak resident memory.
#include "bench/bench_support.h"
#include "platform/dataset.h"
#include "platform/db_connection.h"
#include "platform/u_printcanvas.h"
#include "platform/u_printjob.h"
#include "printing/u_ReportAdressRolle.h"
#include "printing/u_reporturkundenrolle.h"

#include <QPainter>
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

// One drawing call of a printout, in device units.
struct TOp {
    enum TKind { kFont, kText, kLine, kNewPage } Kind;
    QFont Font;
    int X = 0, Y = 0, X2 = 0, Y2 = 0;
    QString Text;
};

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
    // The drawing of each register, recorded once from the program's own layout.
    std::vector<TOp> DeedRegisterOps, NameRegisterOps;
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

void ReportPages(benchmark::State &state, int pages)
{
    state.counters["pages"] = pages;
    state.counters["pages_per_s"] =
        benchmark::Counter(double(pages) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// The printer the user chose: print to a PDF file, A4, at the full resolution.
std::unique_ptr<QPrinter> ChosenPrinter(const QString &file)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFileName(file);
    printer->setPageSize(QPageSize(QPageSize::A4));
    return printer;
}

// The Qt canvas that also records what it draws, for the floor to draw the same.
class TRecordingQtCanvas : public TQtPrintCanvas
{
  public:
    TRecordingQtCanvas(QPrinter &printer, std::vector<TOp> &ops) : TQtPrintCanvas(printer), FOps(ops) {}
    void TextOut(int x, int y, const QString &text) override
    {
        if (FFontChanged)
            FOps.push_back({TOp::kFont, CurrentQFont(), 0, 0, 0, 0, {}});
        FFontChanged = false;
        // The canvas draws at the baseline: one ascent below the top.
        FOps.push_back(
            {TOp::kText, {}, x, y + QFontMetrics(CurrentQFont(), &Printer()).ascent(), 0, 0, text});
        TQtPrintCanvas::TextOut(x, y, text);
    }
    void SetFont(const TPrintFont &font) override
    {
        FFontChanged = true;
        TQtPrintCanvas::SetFont(font);
    }
    void Line(int x1, int y1, int x2, int y2) override
    {
        FOps.push_back({TOp::kLine, {}, x1, y1, x2, y2, {}});
        TQtPrintCanvas::Line(x1, y1, x2, y2);
    }
    void NewPage() override
    {
        FOps.push_back({TOp::kNewPage, {}, 0, 0, 0, 0, {}});
        TQtPrintCanvas::NewPage();
    }

  private:
    std::vector<TOp> &FOps;
    bool FFontChanged = true;
};

// The bare drawing: a QPainter on a PDF printer of the same kind, the recorded calls replayed.
int DrawBare(const std::vector<TOp> &ops, const QString &file, QPageLayout::Orientation orientation)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(orientation);
    QPainter painter(&printer);
    painter.setPen(QPen(Qt::black, 1));
    int pages = 1;
    for (const TOp &op : ops) {
        switch (op.Kind) {
        case TOp::kFont:
            painter.setFont(op.Font);
            break;
        case TOp::kText:
            painter.drawText(QPoint(op.X, op.Y), op.Text);
            break;
        case TOp::kLine:
            painter.drawLine(op.X, op.Y, op.X2, op.Y2);
            break;
        case TOp::kNewPage:
            printer.newPage();
            ++pages;
            break;
        }
    }
    painter.end();
    return pages;
}

// The deeds of the year and their participants, as the main window holds them.
struct TDeedSets {
    TTable Deeds;
    TDataSource Source;
    TTable Participants;
    explicit TDeedSets(TConnection &db)
    {
        Deeds.SetConnection(&db);
        Deeds.TableName = QStringLiteral("URKUNDE");
        Deeds.SortedFields = QStringLiteral("IDM_URKUNDE");
        Source.SetDataSet(&Deeds);
        Participants.SetConnection(&db);
        Participants.TableName = QStringLiteral("URKUNDEBETEIDIGTE");
        Participants.SortedFields = QStringLiteral("IDM_URKUNDEBETEIDIGTE");
        Participants.SetMasterSource(&Source, QStringLiteral("IDM_URKUNDE"), QStringLiteral("URKUNDE_ID"));
        Deeds.Open();
        Participants.Open();
    }
};

const QString &Notary()
{
    static const QString notary =
        NotaryTitle(QStringLiteral("Dr. Eva Muster"), QStringLiteral("Markt 1, Bonn"));
    return notary;
}

int PrintDeedRegister(TConnection &db, const QString &file, std::vector<TOp> *record = nullptr)
{
    TDeedSets sets(db);
    auto chosen = ChosenPrinter(file);
    TPrintJob job(*chosen);
    std::unique_ptr<TQtPrintCanvas> canvas =
        record ? std::make_unique<TRecordingQtCanvas>(job.Printer(), *record)
               : std::make_unique<TQtPrintCanvas>(job.Printer());
    return PrintUrkundenRolle(*canvas, sets.Deeds, sets.Participants, 2026, Notary(), 0,
                              [&] { job.Submit(); });
}

int PrintNameRegister(TConnection &db, const QString &file, std::vector<TOp> *record = nullptr)
{
    TQuery query;
    query.SetConnection(&db);
    query.SetSQL(QString::fromLatin1(NameRegisterSql));
    query.ReadOnly = true;
    auto chosen = ChosenPrinter(file);
    TPrintJob job(*chosen);
    std::unique_ptr<TQtPrintCanvas> canvas =
        record ? std::make_unique<TRecordingQtCanvas>(job.Printer(), *record)
               : std::make_unique<TQtPrintCanvas>(job.Printer());
    return PrintAdressRolle(*canvas, query, 2026, Notary(), [&] { job.Submit(); });
}

const std::vector<TOp> &Recorded(bool deedRegister)
{
    TPrintDatabase &db = Database();
    std::vector<TOp> &ops = deedRegister ? db.DeedRegisterOps : db.NameRegisterOps;
    if (ops.empty()) {
        QTemporaryDir out;
        db.OpenAllDeeds();
        if (deedRegister)
            PrintDeedRegister(db.Db, out.filePath(QStringLiteral("probe.pdf")), &ops);
        else
            PrintNameRegister(db.Db, out.filePath(QStringLiteral("probe.pdf")), &ops);
    }
    return ops;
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
        pages = PrintDeedRegister(db.Db, out.filePath(QStringLiteral("urkundenrolle.pdf")));
    }
    // Every deed of the year was closed by the printout.
    state.counters["closed"] =
        db.Db.Execute(QStringLiteral("SELECT COUNT(*) FROM URKUNDE WHERE READONLY = 1"))
            .Rows[0][0]
            .toDouble();
    ReportPages(state, pages);
    ReportPeakMemory(state);
}

void BM_DeedRegisterFloor(benchmark::State &state)
{
    TPrintDatabase &db = Database();
    const std::vector<TOp> &ops = Recorded(true);
    QTemporaryDir out;
    int pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        db.OpenAllDeeds();
        state.ResumeTiming();
        const TResultSet deeds = db.Db.Execute(QStringLiteral(
            "SELECT * FROM URKUNDE WHERE AUSSTELLUNGSTAG >= '2026-01-01' AND AUSSTELLUNGSTAG < '2027-01-01' "
            "ORDER BY IDM_URKUNDE"));
        const TResultSet participants = db.Db.Execute(
            QStringLiteral(
                "SELECT URKUNDE_ID, PERSONTEXT FROM URKUNDEBETEIDIGTE WHERE URKUNDE_ID BETWEEN ? AND ? "
                "ORDER BY URKUNDE_ID, IDM_URKUNDEBETEIDIGTE"),
            {deeds.Rows.front()[0], deeds.Rows.back()[0]});
        benchmark::DoNotOptimize(participants);
        pages = DrawBare(ops, out.filePath(QStringLiteral("boden.pdf")), QPageLayout::Landscape);
        db.Db.Execute(QStringLiteral("UPDATE URKUNDE SET READONLY = 1 WHERE AUSSTELLUNGSTAG >= '2026-01-01' "
                                     "AND AUSSTELLUNGSTAG < '2027-01-01'"));
    }
    ReportPages(state, pages);
    ReportPeakMemory(state);
}

void BM_NameRegisterToPdf(benchmark::State &state)
{
    TPrintDatabase &db = Database();
    QTemporaryDir out;
    int pages = 0;
    for (auto _ : state)
        pages = PrintNameRegister(db.Db, out.filePath(QStringLiteral("namensrolle.pdf")));
    ReportPages(state, pages);
    ReportPeakMemory(state);
}

void BM_NameRegisterFloor(benchmark::State &state)
{
    TPrintDatabase &db = Database();
    const std::vector<TOp> &ops = Recorded(false);
    QTemporaryDir out;
    int pages = 0;
    for (auto _ : state) {
        const TResultSet rows = db.Db.Execute(QString::fromLatin1(NameRegisterSql));
        benchmark::DoNotOptimize(rows);
        pages = DrawBare(ops, out.filePath(QStringLiteral("boden.pdf")), QPageLayout::Portrait);
    }
    ReportPages(state, pages);
    ReportPeakMemory(state);
}
} // namespace

BENCHMARK(BM_DeedRegisterFloor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DeedRegisterToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_NameRegisterFloor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_NameRegisterToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    return RunBenchmarksWithApplication(argc, argv);
}
