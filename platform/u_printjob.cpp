#include "platform/u_printjob.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPrintEngine>
#include <QPrinter>
#include <QProgressDialog>
#include <QSaveFile>
#include <QThread>

#include <cups/cups.h>

namespace
{
// Where Qt's CUPS support keeps the queue options the print dialog chose on a printer.
const auto CupsOptionsKey = QPrintEngine::PrintEnginePropertyKey(0xfe00);

TPrintJobWaitHandler &WaitHandler()
{
    static TPrintJobWaitHandler handler;
    return handler;
}

QString CupsError()
{
    const QString reason = QString::fromUtf8(cupsLastErrorString()).trimmed();
    if (cupsLastError() == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE)
        return QStringLiteral("Das Drucksystem ist nicht erreichbar (%1).").arg(reason);
    return reason.isEmpty() ? QStringLiteral("Das Drucksystem gab keine Antwort.") : reason;
}

QString StateText(ipp_jstate_t state)
{
    switch (state) {
    case IPP_JSTATE_PENDING:
        return QStringLiteral("wartet");
    case IPP_JSTATE_HELD:
        return QStringLiteral("angehalten");
    case IPP_JSTATE_PROCESSING:
        return QStringLiteral("wird gedruckt");
    case IPP_JSTATE_STOPPED:
        return QStringLiteral("gestoppt");
    case IPP_JSTATE_CANCELED:
        return QStringLiteral("abgebrochen");
    case IPP_JSTATE_ABORTED:
        return QStringLiteral("vom Drucksystem abgebrochen");
    case IPP_JSTATE_COMPLETED:
        return QStringLiteral("fertig");
    }
    return QString::number(int(state));
}

// One answer of the scheduler about a job and its queue.
struct TJobStatus {
    ipp_jstate_t Job = IPP_JSTATE_PENDING;
    ipp_pstate_t Printer = IPP_PSTATE_IDLE;
    QString Message; // what the backend or the scheduler last said
};

QString AttributeText(ipp_t *response, const char *name)
{
    ipp_attribute_t *a = ippFindAttribute(response, name, IPP_TAG_ZERO);
    const char *text = a ? ippGetString(a, 0, nullptr) : nullptr;
    return text ? QString::fromUtf8(text).trimmed() : QString();
}

TJobStatus QueryJob(const QString &queue, int jobId)
{
    TJobStatus status;
    char uri[HTTP_MAX_URI];
    snprintf(uri, sizeof uri, "ipp://localhost/jobs/%d", jobId);
    ipp_t *request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ipp_t *response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    if (!response || cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
        ippDelete(response);
        throw EPrintError(CupsError());
    }
    if (ipp_attribute_t *a = ippFindAttribute(response, "job-state", IPP_TAG_ENUM))
        status.Job = ipp_jstate_t(ippGetInteger(a, 0));
    status.Message = AttributeText(response, "job-printer-state-message");
    ippDelete(response);

    const QByteArray printerUri = "ipp://localhost/printers/" + queue.toUtf8();
    request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printerUri.constData());
    response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    if (!response || cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
        ippDelete(response);
        throw EPrintError(CupsError());
    }
    if (ipp_attribute_t *a = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM))
        status.Printer = ipp_pstate_t(ippGetInteger(a, 0));
    const QString printerMessage = AttributeText(response, "printer-state-message");
    if (!printerMessage.isEmpty())
        status.Message = printerMessage;
    ippDelete(response);
    return status;
}

// Keeps the window answering while the job is under way and lets the user give up waiting.
bool DefaultWait(const QString &queue, const QString &state, std::unique_ptr<QProgressDialog> &dialog)
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        if (!dialog) {
            dialog = std::make_unique<QProgressDialog>();
            dialog->setWindowTitle(QStringLiteral("Drucken"));
            dialog->setCancelButtonText(QStringLiteral("&Abbruch"));
            dialog->setRange(0, 0);
            dialog->setMinimumDuration(0);
            dialog->setWindowModality(Qt::ApplicationModal);
            dialog->show();
        }
        dialog->setLabelText(QStringLiteral("Der Druckauftrag an „%1“ %2 …").arg(queue, state));
        if (dialog->wasCanceled())
            return false;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(100);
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
    for (qsizetype i = 0; i + 1 < dialogOptions.size(); i += 2) {
        // The printouts choose their pages themselves; a range here would select a second time.
        if (dialogOptions[i].compare(QLatin1String("page-ranges"), Qt::CaseInsensitive) == 0)
            continue;
        FOptions << dialogOptions[i] << dialogOptions[i + 1];
    }
}

TPrintJob::~TPrintJob() = default;

QString TPrintJob::DestinationName() const
{
    return ToFile() ? FOutputFile : FQueue;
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
        throw EPrintError(source.errorString());
    const QByteArray data = source.readAll();
    const QFileInfo info(FOutputFile);
    if (info.exists() && !info.isFile()) {
        // A device or pipe cannot be replaced: write straight to it, unbuffered, so that every
        // refused byte is seen.
        QFile target(FOutputFile);
        if (!target.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || target.write(data) != data.size())
            throw EPrintError(target.errorString());
        target.close();
        if (target.error() != QFileDevice::NoError)
            throw EPrintError(target.errorString());
        return;
    }
    // A file is replaced only once the new one is written whole; unbuffered, so that a full disk
    // shows in the write itself.
    QSaveFile target(FOutputFile);
    if (!target.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || target.write(data) != data.size() ||
        !target.commit())
        throw EPrintError(target.errorString());
}

void TPrintJob::SubmitToQueue()
{
    cups_option_t *options = nullptr;
    int count = 0;
    for (qsizetype i = 0; i + 1 < FOptions.size(); i += 2)
        count = cupsAddOption(FOptions[i].toUtf8().constData(), FOptions[i + 1].toUtf8().constData(), count,
                              &options);
    const QByteArray queue = FQueue.toUtf8();
    const QByteArray file = QFile::encodeName(FPdf->outputFileName());
    const QByteArray title = FPdf->docName().toUtf8();
    FJobId = cupsPrintFile(queue.constData(), file.constData(), title.constData(), count, options);
    cupsFreeOptions(count, options);
    if (FJobId <= 0) {
        FJobId = 0;
        throw EPrintError(CupsError());
    }
    WaitForJob();
}

void TPrintJob::WaitForJob()
{
    std::unique_ptr<QProgressDialog> dialog;
    for (;;) {
        const TJobStatus status = QueryJob(FQueue, FJobId);
        if (status.Job == IPP_JSTATE_COMPLETED)
            return;
        const QString reason = status.Message.isEmpty()
                                   ? QStringLiteral("Auftrag %1").arg(StateText(status.Job))
                                   : status.Message;
        if (status.Job >= IPP_JSTATE_STOPPED) {
            Withdraw();
            throw EPrintError(reason);
        }
        // A stopped queue keeps the job until someone starts it again: it has not printed.
        if (status.Printer == IPP_PSTATE_STOPPED) {
            Withdraw();
            throw EPrintError(QStringLiteral("Der Drucker ist angehalten (%1).").arg(reason));
        }
        const QString state = StateText(status.Job);
        const bool goOn = WaitHandler() ? WaitHandler()(state) : DefaultWait(FQueue, state, dialog);
        if (!goOn) {
            Withdraw();
            throw EPrintError(QStringLiteral("Das Warten auf den Drucker wurde abgebrochen."));
        }
    }
}

bool TPrintJob::Withdraw()
{
    if (FJobId <= 0)
        return false;
    return cupsCancelJob2(CUPS_HTTP_DEFAULT, FQueue.toUtf8().constData(), FJobId, 0) == IPP_STATUS_OK;
}
