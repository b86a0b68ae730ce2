// The conversation with the CUPS scheduler: connecting (and why a connection failed), the requests
// about a queue, a job and the list of queues, cancelling a job, and reading the attributes of its
// answers; also the German words for a job's state and for a print system that fails or does not
// answer. What the print job does with the answers lies in u_printjob.cpp, the looks before and
// after a printout in u_printjob_checks.cpp.
#include "platform/u_printjob_private.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace printjob_detail;

namespace
{
// Turns the C library's text for an errno value into a QString, decoding it from the local 8-bit
// encoding.
QString SystemText(int errnum)
{
    return QString::fromLocal8Bit(strerror(errnum));
}

// Takes the first value of the named attribute whatever its tag. It returns an empty string when
// the attribute is missing or its value is not a string.
QString AttributeText(ipp_t *response, const char *name)
{
    ipp_attribute_t *a = ippFindAttribute(response, name, IPP_TAG_ZERO);
    const char *text = a ? ippGetString(a, 0, nullptr) : nullptr;
    return text ? QString::fromUtf8(text).trimmed() : QString();
}

// Every keyword of a multi-valued attribute but "none", joined.
QString AttributeKeywords(ipp_t *response, const char *name)
{
    // "none" is dropped, so a queue reporting only "none" gives an empty string, and
    // "media-empty-error" plus "none" gives "media-empty-error".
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
    // Only a name that starts with '/' is tried as a local socket. A host name returns 0 here, so
    // the caller falls back to httpError.
    if (!server || server[0] != '/')
        return 0;
    sockaddr_un address{};
    // sun_path must also hold the terminating zero, so a path whose length equals its size is
    // refused as well.
    if (strlen(server) >= sizeof address.sun_path)
        return ENAMETOOLONG;
    address.sun_family = AF_UNIX;
    strcpy(address.sun_path, server);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return errno;
    // The probe is closed at once; only the errno of its connect attempt is kept.
    const int error = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}
} // namespace

namespace printjob_detail
{
// Completes the sentence "Der Druckauftrag %1." with a German phrase for the job's state.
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
    // A value outside the listed states comes out as its number, so 10 gives "10".
    return QString::number(int(state));
}

// With sentence "S.", an empty printer message and system text "T", the result is "S. (T)". Parts
// that are empty are left out.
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
} // namespace printjob_detail

// The connection is made lazily and reused until Close() drops it, after which the next call
// connects afresh.
http_t *TPrintJob::TScheduler::Http()
{
    if (!FHttp) {
        // An empty server name means the libcups default server and its port. A named server with
        // a port of 0 or less also uses ippPort().
        const char *server = FServer.isEmpty() ? cupsServer() : FServer.constData();
        const int port = FServer.isEmpty() || FPort <= 0 ? ippPort() : FPort;
        // Made without connecting, so that a failed connect leaves its reason behind.
        FHttp = httpConnect2(server, port, nullptr, AF_UNSPEC, cupsEncryption(), 1, 0, nullptr);
        if (!FHttp) {
            FUnreachable = QString::fromUtf8(cupsLastErrorString()).trimmed();
            return nullptr;
        }
        // FConnectMs bounds the connect. For a local socket, LocalSocketError's errno replaces the
        // generic error libcups reports.
        if (httpReconnect2(FHttp, FConnectMs, nullptr) != 0) {
            const int error = LocalSocketError(server);
            FUnreachable = SystemText(error ? error : httpError(FHttp));
            Close();
            return nullptr;
        }
        // A callback that returns 0 makes a request give up once FRequestSeconds pass, instead of
        // waiting again.
        httpSetTimeout(
            FHttp, FRequestSeconds, [](http_t *, void *) { return 0; }, nullptr);
    }
    return FHttp;
}

// Safe to call twice. Leaving FHttp null is what makes the next Http() reconnect.
void TPrintJob::TScheduler::Close()
{
    if (FHttp)
        httpClose(FHttp);
    FHttp = nullptr;
}

// The request is always consumed: cupsDoRequest frees it, and it is deleted here when there is no
// connection. The caller must ippDelete the response it gets back.
ipp_t *TPrintJob::TScheduler::Do(ipp_t *request, const char *resource)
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

ipp_t *TPrintJob::TScheduler::Served(ipp_t *request)
{
    ipp_t *response = Do(request);
    if (!response)
        return nullptr;
    const ipp_status_t code = ippGetStatusCode(response);
    // Scheduler-side error statuses in this range count as no answer. Client errors such as
    // not-found still reach the caller as a response.
    if (code >= IPP_STATUS_ERROR_INTERNAL && code < IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED) {
        ippDelete(response);
        Lost();
        return nullptr;
    }
    return response;
}

// The libcups error text is read before the connection is closed, so the reason survives the
// close.
void TPrintJob::TScheduler::Lost()
{
    FUnreachable = QString::fromUtf8(cupsLastErrorString()).trimmed();
    Close();
}

// Uses Do rather than Served, so an error answer still returns true. Fields whose attributes are
// missing keep their previous or default values.
bool TPrintJob::TScheduler::QueryPrinter(const QString &queue, TPrinterStatus &status)
{
    static const char *const wanted[] = {"printer-state", "printer-state-message", "printer-state-reasons",
                                         "page-set-default", "page-ranges-default"};
    // The URI names the queue only by its path; the open connection decides which scheduler is
    // asked.
    const QByteArray uri = "ipp://localhost/printers/" + queue.toUtf8();
    ipp_t *request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.constData());
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(std::size(wanted)),
                  nullptr, wanted);
    ipp_t *response = Do(request);
    if (!response)
        return false;
    if (ipp_attribute_t *a = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM))
        status.State = ipp_pstate_t(ippGetInteger(a, 0));
    status.Message = AttributeText(response, "printer-state-message");
    status.Reasons = AttributeKeywords(response, "printer-state-reasons");
    status.PageSetDefault = AttributeText(response, "page-set-default");
    // For page-ranges-default only whether it is present is recorded, not its value.
    status.HasPageRangesDefault = ippFindAttribute(response, "page-ranges-default", IPP_TAG_ZERO) != nullptr;
    ippDelete(response);
    return true;
}

bool TPrintJob::TScheduler::QueryJob(int jobId, TJobStatus &status, const QString &user)
{
    static const char *const wanted[] = {"job-state", "job-state-reasons", "job-printer-state-message",
                                         "job-name"};
    char uri[HTTP_MAX_URI];
    snprintf(uri, sizeof uri, "ipp://localhost/jobs/%d", jobId);
    // With no user given, the request is made under the name libcups has for the current user.
    const QByteArray requester = user.isEmpty() ? QByteArray(cupsUser()) : user.toUtf8();
    ipp_t *request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 requester.constData());
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(std::size(wanted)),
                  nullptr, wanted);
    ipp_t *response = Served(request);
    if (!response)
        return false;
    const ipp_status_t code = ippGetStatusCode(response);
    // Not-found marks the job unknown. Any other error above OK_CONFLICTING keeps libcups' text as
    // Refusal. State, message and name are still read, and keep their previous or default values
    // when absent.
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

bool TPrintJob::TScheduler::CountQueues(int &count)
{
    static const char *const wanted[] = {"printer-name"};
    ipp_t *request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(std::size(wanted)),
                  nullptr, wanted);
    ipp_t *response = Served(request);
    if (!response)
        return false;
    const ipp_status_t code = ippGetStatusCode(response);
    // A scheduler without queues says "not found"; one that keeps its list to itself may still
    // print, which the print dialog will tell.
    count = code > IPP_STATUS_OK_CONFLICTING && code != IPP_STATUS_ERROR_NOT_FOUND ? -1 : 0;
    for (ipp_attribute_t *a = ippFirstAttribute(response); count >= 0 && a; a = ippNextAttribute(response))
        if (const char *name = ippGetName(a); name && strcmp(name, "printer-name") == 0)
            ++count;
    ippDelete(response);
    return true;
}

ipp_status_t TPrintJob::TScheduler::CancelJob(const QString &queue, int jobId, QString &refusal)
{
    // With no connection the status is SERVICE_UNAVAILABLE, so Unanswered() treats the scheduler
    // as away, and refusal carries the reason the connection failed.
    http_t *http = Http();
    if (!http) {
        refusal = FUnreachable;
        return IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
    }
    const ipp_status_t status = cupsCancelJob2(http, queue.toUtf8().constData(), jobId, 0);
    if (status == IPP_STATUS_OK)
        return status;
    refusal = QString::fromUtf8(cupsLastErrorString()).trimmed();
    // When the scheduler did not answer, the connection is also dropped, so the next call
    // reconnects.
    if (Unanswered(status)) {
        Lost();
        refusal = FUnreachable;
    }
    return status;
}
