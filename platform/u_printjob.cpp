// The print job itself: what it takes over from the print dialog's printer, handing the finished
// document to the queue or writing it to the file, following the job until the scheduler reports
// it done (with the window kept answering and the wait that can be given up), and withdrawing it.
// The scheduler conversation lies in u_printjob_scheduler.cpp, the looks before and after a
// printout in u_printjob_checks.cpp.
#include "platform/u_printjob.h"

#include "platform/clock.h"
#include "platform/owner_files.h"
#include "platform/program_path.h"
#include "platform/u_printjob_private.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPageLayout>
#include <QPrintEngine>
#include <QPrinter>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace printjob_detail;

namespace
{
// Where Qt's CUPS support keeps the queue options the print dialog chose on a printer.
const auto CupsOptionsKey = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// Options with which the print system leaves out pages of a document. The printouts choose their
// pages themselves and close what they lay out: a second choice would leave deeds closed that
// never came out of the printer.
bool DropsPages(const QString &option)
{
    return option.compare(QLatin1String("page-set"), Qt::CaseInsensitive) == 0 ||
           option.compare(QLatin1String("page-ranges"), Qt::CaseInsensitive) == 0;
}

TPrintJobWaitHandler &WaitHandler()
{
    static TPrintJobWaitHandler handler;
    return handler;
}

// Set once the program is ending with nobody left to wait for the printer.
bool WaitsEnded = false;

const QString EndedReason = QStringLiteral("Das Programm wurde beendet, während es auf den Drucker wartete.");

// Keeps the window answering while the job is under way and lets the user give up waiting.
bool DefaultWait(const TPrintJobWait &wait, std::unique_ptr<QProgressDialog> &dialog)
{
    const int pauseMs = wait.Reachable ? 200 : 1000;
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        QThread::msleep(pauseMs);
        return true;
    }
    if (!dialog) {
        dialog = std::make_unique<QProgressDialog>();
        // A printer's own message may be long: it wraps rather than widen the window past the screen.
        auto *label = new QLabel;
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        dialog->setLabel(label);
        dialog->setMinimumWidth(420);
        dialog->setCancelButtonText(QStringLiteral("&Abbruch"));
        dialog->setRange(0, 0);
        dialog->setMinimumDuration(0);
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->show();
    }
    // The title tells too, so that whoever looks at the window list sees it.
    dialog->setWindowTitle(wait.Reachable ? QStringLiteral("Drucken")
                                          : QStringLiteral("Drucken – Drucksystem nicht erreichbar"));
    dialog->setLabelText(wait.Text);
    if (dialog->wasCanceled())
        return false;
    QElapsedTimer waited;
    waited.start();
    QEventLoop loop;
    QTimer::singleShot(pauseMs, &loop, &QEventLoop::quit);
    QObject::connect(dialog.get(), &QProgressDialog::canceled, &loop, &QEventLoop::quit);
    loop.exec();
    if (dialog->wasCanceled())
        return false;
    // An application that is quitting runs no event loop any more: the pause is kept all the same,
    // so that the scheduler is not asked without end.
    if (const qint64 left = pauseMs - waited.elapsed(); left > 0)
        QThread::msleep(unsigned(left));
    return true;
}
} // namespace

QStringList PrinterCupsOptions(const QPrinter &printer)
{
    return printer.printEngine()->property(CupsOptionsKey).toStringList();
}

void SetPrinterCupsOptions(QPrinter &printer, const QStringList &options)
{
    printer.printEngine()->setProperty(CupsOptionsKey, options);
}

void EndPrintJobWaits(bool ended)
{
    WaitsEnded = ended;
}

void SetPrintJobWaitHandler(TPrintJobWaitHandler handler)
{
    WaitHandler() = std::move(handler);
}

TPrintJob::TPrintJob(const QPrinter &chosen)
{
    // "Print to file" names the file; with a name not ending in .pdf the printer stays in its
    // native format, yet prints to the file all the same.
    FOutputFile = chosen.outputFileName();
    if (FOutputFile.isEmpty())
        FQueue = chosen.printerName();

    FPdf = std::make_unique<QPrinter>(QPrinter::HighResolution);
    FPdf->setOutputFormat(QPrinter::PdfFormat);
    FPdf->setOutputFileName(FDir.filePath(QStringLiteral("druck.pdf")));
    // The grid of the printouts is measured in the chosen printer's device units.
    FPdf->setResolution(chosen.resolution());
    FPdf->setFullPage(chosen.fullPage());
    FPdf->setPageLayout(chosen.pageLayout());
    FPdf->setDocName(chosen.docName());

    if (FQueue.isEmpty())
        return;
    FOptions << QStringLiteral("media") << chosen.pageLayout().pageSize().key();
    if (chosen.copyCount() > 1) {
        FOptions << QStringLiteral("copies") << QString::number(chosen.copyCount());
        if (chosen.collateCopies())
            FOptions << QStringLiteral("Collate") << QStringLiteral("True");
    }
    switch (chosen.duplex()) {
    case QPrinter::DuplexNone:
        FOptions << QStringLiteral("sides") << QStringLiteral("one-sided");
        break;
    case QPrinter::DuplexLongSide:
        FOptions << QStringLiteral("sides") << QStringLiteral("two-sided-long-edge");
        break;
    case QPrinter::DuplexShortSide:
        FOptions << QStringLiteral("sides") << QStringLiteral("two-sided-short-edge");
        break;
    case QPrinter::DuplexAuto:
        break;
    }
    const QStringList dialogOptions = PrinterCupsOptions(chosen);
    for (qsizetype i = 0; i + 1 < dialogOptions.size(); i += 2)
        if (!DropsPages(dialogOptions[i]))
            FOptions << dialogOptions[i] << dialogOptions[i + 1];
}

TPrintJob::~TPrintJob() = default;

QString TPrintJob::DestinationName() const
{
    return ToFile() ? FOutputFile : FQueue;
}

QString TPrintJob::JobName() const
{
    return QStringLiteral("%1-%2").arg(FQueue).arg(FJobId);
}

void TPrintJob::Submit()
{
    if (!FDir.isValid())
        throw EPrintError(QStringLiteral("Der Ordner für temporäre Dateien ist nicht beschreibbar."));
    // The PDF engine does not report a failed write: a whole document ends with its trailer.
    QFile pdf(FPdf->outputFileName());
    if (!pdf.open(QIODevice::ReadOnly) || pdf.size() < 8)
        throw EPrintError(QStringLiteral("Das Dokument konnte nicht erzeugt werden."));
    pdf.seek(pdf.size() - qMin<qint64>(pdf.size(), 32));
    if (!pdf.read(32).contains("%%EOF"))
        throw EPrintError(QStringLiteral("Das Dokument wurde nicht vollständig erzeugt."));
    pdf.close();

    if (WaitsEnded)
        throw EPrintError(QStringLiteral("Das Programm wurde beendet, bevor das Dokument übergeben war."));
    if (ToFile())
        WriteFile();
    else if (FQueue.isEmpty())
        throw EPrintError(QStringLiteral("Es ist kein Drucker ausgewählt."));
    else
        SubmitToQueue();
}

void TPrintJob::WriteFile()
{
    QFile source(FPdf->outputFileName());
    if (!source.open(QIODevice::ReadOnly))
        throw EPrintError(
            QStringLiteral("Das Dokument konnte nicht gelesen werden (%1).").arg(source.errorString()));
    const QByteArray data = source.readAll();
    const QFileInfo chosen(FOutputFile);
    // A link is followed: the file it names gets the printout.
    const QByteArray target = QFile::encodeName(chosen.exists() ? chosen.canonicalFilePath() : FOutputFile);
    struct stat info {
    };
    const bool exists = ::stat(target.constData(), &info) == 0;
    if (exists && !S_ISREG(info.st_mode)) {
        // A device or pipe cannot be replaced: write straight to it, so that every refused byte
        // is seen.
        const int fd = ::open(target.constData(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            throw EPrintError(FileError(errno, FOutputFile));
        const bool written = WriteAll(fd, data);
        const int error = errno;
        const bool closed = ::close(fd) == 0;
        if (!written || !closed)
            throw EPrintError(FileError(written ? errno : error, FOutputFile));
        return;
    }
    // A file is replaced only once the new one is on the disk whole: written next to it, synced,
    // then renamed over it.
    QByteArray temp = target + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        throw EPrintError(FileError(errno, FOutputFile));
    mode_t mode = info.st_mode & 07777;
    if (!exists) {
        // mkstemp makes the file private; a printout is as readable as any file the user saves.
        mode = ::umask(0);
        ::umask(mode);
        mode = 0666 & ~mode;
    }
    bool ok = WriteAll(fd, data) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    int error = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temp.constData(), target.constData()) == 0)
        return;
    if (ok)
        error = errno;
    ::unlink(temp.constData());
    throw EPrintError(FileError(error, FOutputFile));
}

void TPrintJob::SubmitToQueue()
{
    // The job is followed, and withdrawn if need be, on the scheduler it went to.
    FServer = QString::fromUtf8(cupsServer());
    FPort = ippPort();
    FScheduler = std::make_unique<TScheduler>();
    TPrinterStatus printer;
    if (!FScheduler->QueryPrinter(FQueue, printer))
        throw EPrintError(Unreachable(FScheduler->Unreachable()));

    // A page choice saved on the queue itself applies to every job that names none: name the
    // whole document instead.
    QStringList options = FOptions;
    if (!printer.PageSetDefault.isEmpty() && printer.PageSetDefault != QLatin1String("all"))
        options << QStringLiteral("page-set") << QStringLiteral("all");
    if (printer.HasPageRangesDefault)
        options << QStringLiteral("page-ranges") << QStringLiteral("1-%1").arg(INT_MAX);

    cups_option_t *cupsOptions = nullptr;
    int count = 0;
    for (qsizetype i = 0; i + 1 < options.size(); i += 2)
        count = cupsAddOption(options[i].toUtf8().constData(), options[i + 1].toUtf8().constData(), count,
                              &cupsOptions);
    const QByteArray queue = FQueue.toUtf8();
    const QByteArray file = QFile::encodeName(FPdf->outputFileName());
    const QByteArray title = FPdf->docName().toUtf8();
    http_t *http = FScheduler->Http();
    FJobId = http ? cupsPrintFile2(http, queue.constData(), file.constData(), title.constData(), count,
                                   cupsOptions)
                  : 0;
    cupsFreeOptions(count, cupsOptions);
    if (FJobId > 0) {
        WaitForJob();
        return;
    }
    FJobId = 0;
    if (!http)
        throw EPrintError(Unreachable(FScheduler->Unreachable()));
    const ipp_status_t status = cupsLastError();
    const QString systemText = QString::fromUtf8(cupsLastErrorString()).trimmed();
    switch (status) {
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS: {
        // The queue's own reason (cupsreject -r) is what the clerk can act on.
        TPrinterStatus refusing;
        FScheduler->QueryPrinter(FQueue, refusing);
        throw EPrintError(
            Reason(QStringLiteral("Der Drucker „%1“ nimmt zurzeit keine Druckaufträge an.").arg(FQueue),
                   refusing.Message, systemText));
    }
    case IPP_STATUS_ERROR_NOT_FOUND:
        throw EPrintError(Reason(QStringLiteral("Den Drucker „%1“ gibt es im Drucksystem nicht.").arg(FQueue),
                                 QString(), systemText));
    case IPP_STATUS_ERROR_FORBIDDEN:
    case IPP_STATUS_ERROR_NOT_AUTHORIZED:
    case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
    case IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED:
        throw EPrintError(
            Reason(QStringLiteral("Das Drucksystem erlaubt keinen Druckauftrag an „%1“.").arg(FQueue),
                   QString(), systemText));
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
    case IPP_STATUS_ERROR_INTERNAL:
        FScheduler->Close();
        throw EPrintError(Unreachable(systemText));
    default:
        throw EPrintError(Reason(
            QStringLiteral("Das Drucksystem hat den Druckauftrag an „%1“ nicht angenommen.").arg(FQueue),
            QString(), systemText));
    }
}

void TPrintJob::WaitForJob()
{
    std::unique_ptr<QProgressDialog> dialog;
    const auto wait = [&](const TPrintJobWait &w) {
        if (WaitsEnded)
            return false;
        const bool goOn = WaitHandler() ? WaitHandler()(w) : DefaultWait(w, dialog);
        return goOn && !WaitsEnded;
    };
    for (;;) {
        TJobStatus job;
        TPrinterStatus printer;
        if (!FScheduler->QueryJob(FJobId, job) || !FScheduler->QueryPrinter(FQueue, printer)) {
            // A restarted print server, a scheduler that stopped: the job it holds is not lost
            // and may yet print. Keep asking until it answers, and follow the job on then.
            const QString why = Unreachable(FScheduler->Unreachable());
            const TPrintJobWait w{
                QStringLiteral(
                    "%1\nDer Druckauftrag %2 an „%3“ wird weiter verfolgt, sobald es wieder antwortet.")
                    .arg(why, JobName(), FQueue),
                false};
            if (!wait(w))
                ThrowPending(
                    QStringLiteral("%1 Der Druckauftrag %2 an „%3“ konnte deshalb nicht zurückgezogen "
                                   "werden und kann noch aus dem Drucker kommen.")
                        .arg(why, JobName(), FQueue),
                    true);
            continue;
        }
        if (!job.Known)
            throw EPrintJobPending(
                QStringLiteral(
                    "Das Drucksystem kennt den Druckauftrag %1 an „%2“ nicht mehr; ob er gedruckt wurde, "
                    "lässt sich nicht sagen. Bitte sehen Sie am Drucker nach.")
                    .arg(JobName(), FQueue),
                FQueue, FJobId);
        if (!job.Refusal.isEmpty())
            throw EPrintJobPending(
                Reason(QStringLiteral("Das Drucksystem gibt über den Druckauftrag %1 an „%2“ keine Auskunft; "
                                      "ob er gedruckt wird, lässt sich nicht sagen. ")
                               .arg(JobName(), FQueue) +
                           CancelHint(JobName()),
                       QString(), job.Refusal),
                FQueue, FJobId);
        if (job.State == IPP_JSTATE_COMPLETED)
            return;
        const QString printerMessage = job.Message.isEmpty() ? printer.Message : job.Message;
        if (job.State == IPP_JSTATE_CANCELED)
            throw EPrintError(
                Reason(QStringLiteral("Der Druckauftrag %1 an „%2“ wurde im Drucksystem abgebrochen.")
                           .arg(JobName(), FQueue),
                       printerMessage, job.Reasons));
        if (job.State == IPP_JSTATE_ABORTED)
            throw EPrintError(
                Reason(QStringLiteral("Der Drucker „%1“ konnte den Druckauftrag %2 nicht drucken.")
                           .arg(FQueue, JobName()),
                       printerMessage, job.Reasons));
        // A stopped queue keeps the job until someone starts it again: it has not printed.
        if (job.State == IPP_JSTATE_STOPPED || printer.State == IPP_PSTATE_STOPPED) {
            WithdrawOrThrow(Reason(QStringLiteral("Der Drucker „%1“ ist angehalten.").arg(FQueue),
                                   printer.Message.isEmpty() ? job.Message : printer.Message,
                                   printer.Reasons.isEmpty() ? job.Reasons : printer.Reasons));
            return;
        }
        QString text = QStringLiteral("Der Druckauftrag %1 an „%2“ %3 …")
                           .arg(JobName(), FQueue, JobStateText(job.State));
        if (!printerMessage.isEmpty())
            text += QStringLiteral("\nDer Drucker meldet: „%1“").arg(printerMessage);
        if (!wait(TPrintJobWait{text, true})) {
            WithdrawOrThrow(WaitsEnded ? EndedReason
                                       : QStringLiteral("Das Warten auf den Drucker wurde abgebrochen."));
            return;
        }
    }
}

QString CancelHint(const QString &jobName)
{
    return QStringLiteral("Sie können ihn in der Druckerverwaltung abbrechen, zum Beispiel mit dem Befehl "
                          "„cancel %1“.")
        .arg(jobName);
}

bool TPrintJob::Withdraw()
{
    QString refusal;
    return Cancel(refusal);
}

bool TPrintJob::Cancel(QString &refusal, bool *unreachable)
{
    if (unreachable)
        *unreachable = false;
    if (FJobId <= 0 || !FScheduler)
        return false;
    QString text;
    const ipp_status_t status = FScheduler->CancelJob(FQueue, FJobId, text);
    if (status == IPP_STATUS_OK)
        return true;
    if (TScheduler::Unanswered(status)) {
        if (unreachable)
            *unreachable = true;
        refusal = Unreachable(text);
    } else {
        refusal = Reason(QStringLiteral("Das Drucksystem hat das Zurückziehen abgelehnt."), QString(), text);
    }
    return false;
}

void TPrintJob::ThrowPending(const QString &lead, bool unreachable)
{
    QString text = lead;
    if (unreachable) {
        // The job stays with the scheduler and prints once it answers again, long after the
        // deeds were left open: it is kept, so that it is withdrawn then, also after a restart.
        TAbandonedPrintJob job;
        job.Server = FServer;
        job.Port = FPort;
        job.Queue = FQueue;
        job.JobId = FJobId;
        job.Title = FPdf->docName();
        job.User = ThisUserName();
        job.Computer = ThisComputerName();
        job.Since = Now();
        job.Printout = FPrintout;
        QString keepError;
        if (KeepAbandonedPrintJob(job, &keepError))
            throw EPrintJobPending(
                text + QStringLiteral(" Das Programm zieht ihn zurück, sobald das Drucksystem "
                                      "wieder antwortet, auch nach einem Neustart des "
                                      "Programms, und meldet dann, was es vorgefunden hat."),
                FQueue, FJobId);
        if (!keepError.isEmpty())
            text +=
                QStringLiteral(" Das Programm konnte ihn nicht vormerken, um ihn später zurückzuziehen (%1).")
                    .arg(keepError);
    }
    text += QLatin1Char(' ') + CancelHint(JobName());
    throw EPrintJobPending(text, FQueue, FJobId);
}

void TPrintJob::WithdrawOrThrow(const QString &reason)
{
    QString refusal;
    bool unreachable = false;
    if (Cancel(refusal, &unreachable))
        throw EPrintError(
            QStringLiteral("%1 Der Druckauftrag %2 wurde zurückgezogen.").arg(reason, JobName()));
    // The job may have ended meanwhile: printed, it counts as printed.
    TJobStatus job;
    if (FScheduler && FScheduler->QueryJob(FJobId, job) && job.Known) {
        if (job.State == IPP_JSTATE_COMPLETED)
            return;
        if (job.State == IPP_JSTATE_CANCELED || job.State == IPP_JSTATE_ABORTED)
            throw EPrintError(reason);
    }
    ThrowPending(
        QStringLiteral("%1 %2 Der Druckauftrag %3 an „%4“ konnte nicht zurückgezogen werden und kann "
                       "noch aus dem Drucker kommen.")
            .arg(reason, refusal, JobName(), FQueue),
        unreachable);
}
