#pragma once
// A print job that is known to have reached its destination.
//
// Qt's own CUPS engine hands the finished document to the scheduler and drops the answer, and its
// PDF engine does not notice a file that could not be written. A printout that closes deeds must
// know. So the document is drawn into a PDF file of our own first; Submit() then hands it to the
// CUPS queue the user chose (through libcups, following the job until the scheduler reports it
// done) or writes it to the file the user chose, and raises EPrintError with a German reason and
// the print system's own text when either fails.
#include "platform/u_abandonedprintjobs.h"
#include "platform/u_printerror.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

class QPrinter;
struct TPrintSystemState;
struct TWithdrawalResult;

class TPrintJob
{
  public:
    // Takes over what the user chose on the print dialog's printer: queue or output file, copies,
    // duplex, paper, n-up and the queue's other options. Nothing that leaves out pages is taken
    // over (page set, page ranges): the printouts pick their pages themselves.
    explicit TPrintJob(const QPrinter &chosen);
    ~TPrintJob();
    TPrintJob(const TPrintJob &) = delete;
    TPrintJob &operator=(const TPrintJob &) = delete;

    // Where the document is drawn: a PDF file of this job, at the chosen printer's resolution and
    // paper. Its document name is the job's title.
    QPrinter &Printer() { return *FPdf; }
    // Which printout the job carries, as a job given up on is kept with it.
    void SetPrintout(const QString &printout) { FPrintout = printout; }
    // The queue's name, or the output file's path.
    QString DestinationName() const;
    bool ToFile() const { return !FOutputFile.isEmpty(); }

    // Hands the finished document to its destination and returns once it arrived: the scheduler
    // reported the job completed, or the file was written whole. While the scheduler does not
    // answer, the job is followed on until it does. EPrintError with the reason otherwise; a job
    // that failed, hangs on a stopped queue or that the user gave up on is withdrawn first, and
    // EPrintJobPending tells of one that could not be withdrawn and may still print. One that could
    // not be withdrawn because the scheduler did not answer is kept (KeepAbandonedPrintJob), to be
    // withdrawn once it answers again.
    void Submit();
    // Cancels the submitted CUPS job where the scheduler still holds it; true when it did.
    bool Withdraw();
    int JobId() const { return FJobId; }
    // The job as the print system names it ("queue-17"; lpstat and cancel take that name).
    QString JobName() const;

  private:
    class TScheduler;
    friend TPrintSystemState QueryPrintSystem();
    friend TWithdrawalResult WithdrawAbandonedPrintJob(const TAbandonedPrintJob &job);
    void SubmitToQueue();
    void WriteFile();
    void WaitForJob();
    // Cancels the job; false with the print system's refusal otherwise, unreachable telling
    // whether the scheduler did not answer.
    bool Cancel(QString &refusal, bool *unreachable = nullptr);
    // Withdraws the job after a failure or when the user gave up; returns when it turns out to
    // have completed all the same, throws otherwise (reason first).
    void WithdrawOrThrow(const QString &reason);
    // The job may still print and could not be withdrawn (lead says why): with unreachable, the
    // scheduler did not answer, and the job is kept to be withdrawn once it does.
    [[noreturn]] void ThrowPending(const QString &lead, bool unreachable);

    QTemporaryDir FDir;
    std::unique_ptr<QPrinter> FPdf;
    std::unique_ptr<TScheduler> FScheduler;
    QString FQueue;
    QString FOutputFile;
    QStringList FOptions; // name, value, name, value, ...
    int FJobId = 0;
    QString FPrintout;
    // The scheduler the job went to.
    QString FServer;
    int FPort = 0;
};

// The queue options the print dialog left on a printer (name, value, name, value, ...).
QStringList PrinterCupsOptions(const QPrinter &printer);
void SetPrinterCupsOptions(QPrinter &printer, const QStringList &options);

// How the user cancels a job the program could not withdraw, named as the print system names it
// ("queue-17").
QString CancelHint(const QString &jobName);

// What the wait for a submitted job shows: the job's state and the printer's own message, or that
// the scheduler does not answer.
struct TPrintJobWait {
    QString Text;
    bool Reachable = true;
};
// Test seam: what Submit does between two looks at the job (by default it shows the wait and keeps
// the window answering for a moment). Returning false gives up waiting: the job is withdrawn.
using TPrintJobWaitHandler = std::function<bool(const TPrintJobWait &wait)>;
void SetPrintJobWaitHandler(TPrintJobWaitHandler handler);

// The program is ending and nobody waits for a printer any more: a job not yet handed over is not,
// and a job under way is withdrawn as if the user had given up waiting (the one that cannot be
// withdrawn is told of as such). Nothing that waits for it is taken as printed.
void EndPrintJobWaits(bool ended = true);

// ---- Before and after a printout -----------------------------------------------------------

// Whether the print system answers, and how many queues it has (-1: it does not tell); Reason tells
// in German why it cannot print (it does not answer, or it has no printer), with its own text.
struct TPrintSystemState {
    bool Reachable = false;
    int Queues = 0;
    QString Reason;
    bool CanPrint() const { return Reachable && Queues != 0; }
};
TPrintSystemState QueryPrintSystem();

// Why a printout cannot be written to the file (in German, the system's text after it): no name,
// a missing folder, a folder or file that may not be written... Empty when it can.
QString PrintFileRefusal(const QString &path);

// What became of a job given up on, once its scheduler was asked again.
enum class TWithdrawal {
    Unreachable, // the scheduler still does not answer: ask again later
    Withdrawn,   // cancelled now, before it printed
    Printed,     // it had printed before it could be withdrawn
    NotPrinted,  // it had ended without printing (cancelled or aborted elsewhere)
    Unknown,     // the scheduler no longer knows the job: whether it printed cannot be told
    Refused,     // the scheduler refused to cancel it: it may still print
};
struct TWithdrawalResult {
    TWithdrawal Outcome = TWithdrawal::Unreachable;
    bool WasPrinting = false; // withdrawn while the printer had it under way
    QString Detail;           // the print system's own words: state, reasons, refusal
};
// Asks the job's own scheduler and cancels the job where it still waits or prints. Safe on any
// thread; waits a few seconds at most for a scheduler that does not answer.
TWithdrawalResult WithdrawAbandonedPrintJob(const TAbandonedPrintJob &job);
