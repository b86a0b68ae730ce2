#include "platform/u_printjob.h"

#include "platform/clock.h"
#include "platform/u_syserror.h"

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
#include <cstring>
#include <cups/cups.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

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

QString SystemText(int errnum)
{
    return QString::fromLocal8Bit(strerror(errnum));
}

// A German sentence, the printer's own message where it has one, and the print system's text.
QString Reason(const QString &sentence, const QString &printerMessage, const QString &systemText)
{
    QString text = sentence;
    if (!printerMessage.isEmpty())
        text += QStringLiteral(" Der Drucker meldet: „%1“.").arg(printerMessage);
    if (!systemText.isEmpty())
        text += QStringLiteral(" (%1)").arg(systemText);
    return text;
}

QString Unreachable(const QString &systemText)
{
    return Reason(QStringLiteral("Das Drucksystem (CUPS) ist nicht erreichbar."), QString(), systemText);
}

// Why a file could not be written, in German, with the system's text.
QString FileError(int errnum, const QString &path)
{
    return SystemErrorText(errnum, path, TFileAccess::Write);
}

// Writes all of data to the descriptor; false with errno set when the system takes less.
bool WriteAll(int fd, const QByteArray &data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += n;
    }
    return true;
}

QString JobStateText(ipp_jstate_t state)
{
    switch (state) {
    case IPP_JSTATE_PENDING:
        return QStringLiteral("wartet");
    case IPP_JSTATE_HELD:
        return QStringLiteral("ist angehalten");
    case IPP_JSTATE_PROCESSING:
        return QStringLiteral("wird gedruckt");
    case IPP_JSTATE_STOPPED:
        return QStringLiteral("ist gestoppt");
    case IPP_JSTATE_CANCELED:
        return QStringLiteral("wurde abgebrochen");
    case IPP_JSTATE_ABORTED:
        return QStringLiteral("wurde vom Drucksystem abgebrochen");
    case IPP_JSTATE_COMPLETED:
        return QStringLiteral("ist fertig");
    }
    return QString::number(int(state));
}

QString AttributeText(ipp_t *response, const char *name)
{
    ipp_attribute_t *a = ippFindAttribute(response, name, IPP_TAG_ZERO);
    const char *text = a ? ippGetString(a, 0, nullptr) : nullptr;
    return text ? QString::fromUtf8(text).trimmed() : QString();
}

// Every keyword of a multi-valued attribute but "none", joined.
QString AttributeKeywords(ipp_t *response, const char *name)
{
    QStringList words;
    if (ipp_attribute_t *a = ippFindAttribute(response, name, IPP_TAG_ZERO))
        for (int i = 0; i < ippGetCount(a); ++i)
            if (const char *w = ippGetString(a, i, nullptr); w && strcmp(w, "none") != 0)
                words << QString::fromUtf8(w);
    return words.join(QStringLiteral(", "));
}

// Why the scheduler's local socket takes no connection (libcups reports every failed connect as a
// host that is down); 0 for a scheduler over the network, or when the socket does take one.
int LocalSocketError(const char *server)
{
    if (!server || server[0] != '/')
        return 0;
    sockaddr_un address{};
    if (strlen(server) >= sizeof address.sun_path)
        return ENAMETOOLONG;
    address.sun_family = AF_UNIX;
    strcpy(address.sun_path, server);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return errno;
    const int error = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

// One answer of the scheduler about a queue.
struct TPrinterStatus {
    ipp_pstate_t State = IPP_PSTATE_IDLE;
    QString Message; // printer-state-message: the queue's own reason, what the backend last said
    QString Reasons; // printer-state-reasons
    QString PageSetDefault;
    bool HasPageRangesDefault = false;
};

// One answer of the scheduler about a job.
struct TJobStatus {
    bool Known = true; // false when the scheduler has no job of that number
    QString Refusal;   // why the scheduler tells nothing of the job
    ipp_jstate_t State = IPP_JSTATE_PENDING;
    QString Message; // job-printer-state-message: what the printer said while it had the job
    QString Reasons; // job-state-reasons
    QString Name;    // job-name
};
} // namespace

// The connection to the scheduler, made afresh after every failure, so that the job is followed
// on once a restarted scheduler answers again. Connecting and every request wait a bounded time:
// the window must answer while the print system does not.
class TPrintJob::TScheduler
{
  public:
    // The scheduler libcups is set to (cupsServer), or the one named.
    TScheduler() = default;
    TScheduler(const QString &server, int port, int connectMs, double requestSeconds)
        : FServer(server.toUtf8()), FPort(port), FConnectMs(connectMs), FRequestSeconds(requestSeconds)
    {
    }
    ~TScheduler() { Close(); }

    // The connection, or null with Unreachable() telling why.
    http_t *Http()
    {
        if (!FHttp) {
            const char *server = FServer.isEmpty() ? cupsServer() : FServer.constData();
            const int port = FServer.isEmpty() || FPort <= 0 ? ippPort() : FPort;
            // Made without connecting, so that a failed connect leaves its reason behind.
            FHttp = httpConnect2(server, port, nullptr, AF_UNSPEC, cupsEncryption(), 1, 0, nullptr);
            if (!FHttp) {
                FUnreachable = QString::fromUtf8(cupsLastErrorString()).trimmed();
                return nullptr;
            }
            if (httpReconnect2(FHttp, FConnectMs, nullptr) != 0) {
                const int error = LocalSocketError(server);
                FUnreachable = SystemText(error ? error : httpError(FHttp));
                Close();
                return nullptr;
            }
            httpSetTimeout(
                FHttp, FRequestSeconds, [](http_t *, void *) { return 0; }, nullptr);
        }
        return FHttp;
    }
    void Close()
    {
        if (FHttp)
            httpClose(FHttp);
        FHttp = nullptr;
    }
    // The scheduler's answer; null when it gave none (the connection is dropped then, and
    // Unreachable() tells why).
    ipp_t *Do(ipp_t *request, const char *resource = "/")
    {
        http_t *http = Http();
        if (!http) {
            ippDelete(request);
            return nullptr;
        }
        ipp_t *response = cupsDoRequest(http, request, resource);
        if (!response)
            Lost();
        return response;
    }
    // After a call that got no answer: drops the connection and keeps the reason.
    void Lost()
    {
        FUnreachable = QString::fromUtf8(cupsLastErrorString()).trimmed();
        Close();
    }
    const QString &Unreachable() const { return FUnreachable; }

    // The queue's state; false when the scheduler did not answer.
    bool QueryPrinter(const QString &queue, TPrinterStatus &status)
    {
        static const char *const wanted[] = {"printer-state", "printer-state-message",
                                             "printer-state-reasons", "page-set-default",
                                             "page-ranges-default"};
        const QByteArray uri = "ipp://localhost/printers/" + queue.toUtf8();
        ipp_t *request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.constData());
        ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                      int(std::size(wanted)), nullptr, wanted);
        ipp_t *response = Do(request);
        if (!response)
            return false;
        if (ipp_attribute_t *a = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM))
            status.State = ipp_pstate_t(ippGetInteger(a, 0));
        status.Message = AttributeText(response, "printer-state-message");
        status.Reasons = AttributeKeywords(response, "printer-state-reasons");
        status.PageSetDefault = AttributeText(response, "page-set-default");
        status.HasPageRangesDefault =
            ippFindAttribute(response, "page-ranges-default", IPP_TAG_ZERO) != nullptr;
        ippDelete(response);
        return true;
    }

    // The job's state; false when the scheduler did not answer.
    bool QueryJob(int jobId, TJobStatus &status, const QString &user = QString())
    {
        static const char *const wanted[] = {"job-state", "job-state-reasons", "job-printer-state-message",
                                             "job-name"};
        char uri[HTTP_MAX_URI];
        snprintf(uri, sizeof uri, "ipp://localhost/jobs/%d", jobId);
        const QByteArray requester = user.isEmpty() ? QByteArray(cupsUser()) : user.toUtf8();
        ipp_t *request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                     requester.constData());
        ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                      int(std::size(wanted)), nullptr, wanted);
        ipp_t *response = Do(request);
        if (!response)
            return false;
        const ipp_status_t code = ippGetStatusCode(response);
        if (code >= IPP_STATUS_ERROR_INTERNAL && code < IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED) {
            // The scheduler is there but cannot serve yet (starting, stopping): as if it were away.
            ippDelete(response);
            Lost();
            return false;
        }
        status.Known = code != IPP_STATUS_ERROR_NOT_FOUND;
        if (status.Known && code > IPP_STATUS_OK_CONFLICTING)
            status.Refusal = QString::fromUtf8(cupsLastErrorString()).trimmed();
        if (ipp_attribute_t *a = ippFindAttribute(response, "job-state", IPP_TAG_ENUM))
            status.State = ipp_jstate_t(ippGetInteger(a, 0));
        status.Message = AttributeText(response, "job-printer-state-message");
        status.Reasons = AttributeKeywords(response, "job-state-reasons");
        status.Name = AttributeText(response, "job-name");
        ippDelete(response);
        return true;
    }

    // The number of queues (printers and classes), -1 when it is not told; false when the scheduler
    // did not answer.
    bool CountQueues(int &count)
    {
        static const char *const wanted[] = {"printer-name"};
        ipp_t *request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
        ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                      int(std::size(wanted)), nullptr, wanted);
        ipp_t *response = Do(request);
        if (!response)
            return false;
        const ipp_status_t code = ippGetStatusCode(response);
        if (code >= IPP_STATUS_ERROR_INTERNAL && code < IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED) {
            ippDelete(response);
            Lost();
            return false;
        }
        // A scheduler without queues says "not found"; one that keeps its list to itself may still
        // print, which the print dialog will tell.
        count = code > IPP_STATUS_OK_CONFLICTING && code != IPP_STATUS_ERROR_NOT_FOUND ? -1 : 0;
        for (ipp_attribute_t *a = ippFirstAttribute(response); count >= 0 && a;
             a = ippNextAttribute(response))
            if (const char *name = ippGetName(a); name && strcmp(name, "printer-name") == 0)
                ++count;
        ippDelete(response);
        return true;
    }

    // Cancels the job: the print system's status, the refusal in its own words otherwise.
    ipp_status_t CancelJob(const QString &queue, int jobId, QString &refusal)
    {
        http_t *http = Http();
        if (!http) {
            refusal = FUnreachable;
            return IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
        }
        const ipp_status_t status = cupsCancelJob2(http, queue.toUtf8().constData(), jobId, 0);
        if (status == IPP_STATUS_OK)
            return status;
        refusal = QString::fromUtf8(cupsLastErrorString()).trimmed();
        if (Unanswered(status)) {
            Lost();
            refusal = FUnreachable;
        }
        return status;
    }
    // The scheduler gave no answer of its own: it is away, or not ready to serve.
    static bool Unanswered(ipp_status_t status)
    {
        return status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || status == IPP_STATUS_ERROR_INTERNAL;
    }

  private:
    QByteArray FServer;
    int FPort = 0;
    int FConnectMs = 3000;
    double FRequestSeconds = 30.0;
    http_t *FHttp = nullptr;
    QString FUnreachable;
};

namespace
{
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
                Reason(QStringLiteral(
                           "Das Drucksystem gibt über den Druckauftrag %1 an „%2“ keine Auskunft; ob er "
                           "gedruckt wird, lässt sich nicht sagen. Sie können ihn in der "
                           "Druckerverwaltung abbrechen, zum Beispiel mit dem Befehl „cancel %1“.")
                           .arg(JobName(), FQueue),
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
    text += QStringLiteral(" Sie können ihn in der Druckerverwaltung abbrechen, zum Beispiel mit dem Befehl "
                           "„cancel %1“.")
                .arg(JobName());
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

// ---- Before and after a printout -----------------------------------------------------------

TPrintSystemState QueryPrintSystem()
{
    TPrintSystemState state;
    TPrintJob::TScheduler scheduler;
    int queues = 0;
    if (!scheduler.CountQueues(queues)) {
        state.Reason = Unreachable(scheduler.Unreachable());
        return state;
    }
    state.Reachable = true;
    state.Queues = queues;
    if (queues == 0)
        state.Reason = QStringLiteral("Im Drucksystem (CUPS) ist kein Drucker eingerichtet.");
    return state;
}

QString PrintFileRefusal(const QString &path)
{
    if (path.trimmed().isEmpty())
        return QStringLiteral("Es ist keine Datei angegeben.");
    // As the printout will be written: a link is followed, a file is replaced by one written beside
    // it, a device or pipe is written straight.
    const QFileInfo chosen(path);
    const QByteArray target = QFile::encodeName(chosen.exists() ? chosen.canonicalFilePath() : path);
    struct stat info {
    };
    if (::stat(target.constData(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return FileError(EISDIR, path);
        if (::access(target.constData(), W_OK) != 0)
            return FileError(errno, path);
        if (!S_ISREG(info.st_mode))
            return QString();
    }
    QByteArray temp = target + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return FileError(errno, path);
    ::close(fd);
    ::unlink(temp.constData());
    return QString();
}

namespace
{
// A job given up on is looked at again while the program runs: a scheduler that does not answer
// must not hold the look for long.
constexpr int WithdrawConnectMs = 1000;
constexpr double WithdrawRequestSeconds = 5.0;

// The job's end as the print system tells it.
QString EndedText(const TJobStatus &job)
{
    QString text = QStringLiteral("Der Druckauftrag %1.").arg(JobStateText(job.State));
    if (!job.Message.isEmpty())
        text += QStringLiteral(" Der Drucker meldet: „%1“.").arg(job.Message);
    if (!job.Reasons.isEmpty())
        text += QStringLiteral(" (%1)").arg(job.Reasons);
    return text;
}

bool Ended(ipp_jstate_t state)
{
    return state == IPP_JSTATE_CANCELED || state == IPP_JSTATE_ABORTED || state == IPP_JSTATE_COMPLETED;
}
} // namespace

TWithdrawalResult WithdrawAbandonedPrintJob(const TAbandonedPrintJob &job)
{
    TWithdrawalResult result;
    TPrintJob::TScheduler scheduler(job.Server, job.Port, WithdrawConnectMs, WithdrawRequestSeconds);
    TJobStatus status;
    if (!scheduler.QueryJob(job.JobId, status, job.User)) {
        result.Detail = scheduler.Unreachable();
        return result;
    }
    // A scheduler set up anew counts its jobs from 1 again: a job of that number under another
    // name is not the one given up on.
    const bool otherJob = !status.Name.isEmpty() && !job.Title.isEmpty() &&
                          !job.Title.startsWith(status.Name) && !status.Name.startsWith(job.Title);
    if (!status.Known || otherJob) {
        result.Outcome = TWithdrawal::Unknown;
        return result;
    }
    if (!status.Refusal.isEmpty()) {
        result.Outcome = TWithdrawal::Refused;
        result.Detail = status.Refusal;
        return result;
    }
    const auto ended = [&](const TJobStatus &s) {
        result.Outcome = s.State == IPP_JSTATE_COMPLETED ? TWithdrawal::Printed : TWithdrawal::NotPrinted;
        result.Detail = EndedText(s);
        return result;
    };
    if (Ended(status.State))
        return ended(status);
    QString refusal;
    const ipp_status_t code = scheduler.CancelJob(job.Queue, job.JobId, refusal);
    if (code == IPP_STATUS_OK) {
        result.Outcome = TWithdrawal::Withdrawn;
        result.WasPrinting = status.State == IPP_JSTATE_PROCESSING;
        return result;
    }
    if (TPrintJob::TScheduler::Unanswered(code)) {
        result.Detail = refusal;
        return result;
    }
    // It may have ended between the look and the cancel.
    TJobStatus after;
    if (scheduler.QueryJob(job.JobId, after, job.User) && after.Known && Ended(after.State))
        return ended(after);
    result.Outcome = TWithdrawal::Refused;
    result.Detail = refusal;
    return result;
}
