#pragma once
// What the print job's own files (u_printjob*.cpp) share and nothing else includes: the scheduler's
// answers about a queue and a job, the connection to the scheduler, the German words for a job's
// state and for a print system that fails or does not answer, and why a file could not be written.
#include "platform/u_printjob.h"
#include "platform/u_syserror.h"

#include <QString>
#include <cups/cups.h>

namespace printjob_detail
{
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

QString JobStateText(ipp_jstate_t state);

// A German sentence, the printer's own message where it has one, and the print system's text.
QString Reason(const QString &sentence, const QString &printerMessage, const QString &systemText);
QString Unreachable(const QString &systemText);

// Why a file could not be written, in German, with the system's text.
inline QString FileError(int errnum, const QString &path)
{
    return SystemErrorText(errnum, path, TFileAccess::Write);
}
} // namespace printjob_detail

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
    http_t *Http();
    void Close();
    // The scheduler's answer; null when it gave none (the connection is dropped then, and
    // Unreachable() tells why).
    ipp_t *Do(ipp_t *request, const char *resource = "/");
    // Do, and an answer that says the scheduler cannot serve yet (starting, stopping) counts as none:
    // the scheduler is taken as away.
    ipp_t *Served(ipp_t *request);
    // After a call that got no answer: drops the connection and keeps the reason.
    void Lost();
    const QString &Unreachable() const { return FUnreachable; }

    // The queue's state; false when the scheduler did not answer.
    bool QueryPrinter(const QString &queue, printjob_detail::TPrinterStatus &status);
    // The job's state; false when the scheduler did not answer.
    bool QueryJob(int jobId, printjob_detail::TJobStatus &status, const QString &user = QString());
    // The number of queues (printers and classes), -1 when it is not told; false when the scheduler
    // did not answer.
    bool CountQueues(int &count);
    // Cancels the job: the print system's status, the refusal in its own words otherwise.
    ipp_status_t CancelJob(const QString &queue, int jobId, QString &refusal);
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
