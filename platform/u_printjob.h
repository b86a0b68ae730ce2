#pragma once
// A print job that is known to have reached its destination.
//
// Qt's own CUPS engine hands the finished document to the scheduler and drops the answer, and its
// PDF engine does not notice a file that could not be written. A printout that closes deeds must
// know. So the document is drawn into a PDF file of our own first; Submit() then hands it to the
// CUPS queue the user chose (through libcups, waiting until the scheduler reports the job done) or
// copies it to the file the user chose, and raises EPrintError with the print system's reason when
// either fails.
#include "platform/u_printerror.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

class QPrinter;

class TPrintJob
{
  public:
    // Takes over what the user chose on the print dialog's printer: queue or output file, copies,
    // duplex, paper and the queue's options. A page range is not taken over: the printouts pick
    // their pages themselves.
    explicit TPrintJob(const QPrinter &chosen);
    ~TPrintJob();
    TPrintJob(const TPrintJob &) = delete;
    TPrintJob &operator=(const TPrintJob &) = delete;

    // Where the document is drawn: a PDF file of this job, at the chosen printer's resolution and
    // paper. Its document name is the job's title.
    QPrinter &Printer() { return *FPdf; }
    // The queue's name, or the output file's path.
    QString DestinationName() const;
    bool ToFile() const { return !FOutputFile.isEmpty(); }

    // Hands the finished document to its destination and returns once it arrived: the scheduler
    // reported the job completed, or the file was written whole. EPrintError with the reason
    // otherwise; a job that failed or hangs on a stopped queue is cancelled first.
    void Submit();
    // Cancels the submitted CUPS job where the scheduler still holds it; true when it did.
    bool Withdraw();
    int JobId() const { return FJobId; }

  private:
    void SubmitToQueue();
    void WriteFile();
    void WaitForJob();

    QTemporaryDir FDir;
    std::unique_ptr<QPrinter> FPdf;
    QString FQueue;
    QString FOutputFile;
    QStringList FOptions; // name, value, name, value, ...
    int FJobId = 0;
};

// The queue options the print dialog left on a printer (name, value, name, value, ...).
QStringList PrinterCupsOptions(const QPrinter &printer);
void SetPrinterCupsOptions(QPrinter &printer, const QStringList &options);

// Test seam: how long Submit waits between two looks at the job, and what it does meanwhile
// (keeps the window answering by default). Returning false gives up waiting: the job is cancelled.
using TPrintJobWaitHandler = std::function<bool(const QString &state)>;
void SetPrintJobWaitHandler(TPrintJobWaitHandler handler);
