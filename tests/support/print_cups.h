#pragma once
// The test print queue that scripts/services/cups.sh sets up: a raw CUPS queue whose backend keeps
// every job's document and title as files.
#include <QString>

QString TestQueueName();
// Starts the scheduler and adds the queue when they are missing; false (with the reason) if that fails.
bool EnsureTestQueue(QString *error = nullptr);
// Waits until a job with exactly this title has been stored; its document's path, or empty.
QString WaitForCapturedJob(const QString &title, int timeoutMs = 60000);
// The options the scheduler passed with a captured job (the document's path as WaitForCapturedJob
// gave it).
QString CapturedJobOptions(const QString &document);
// Removes a captured job's files (the document's path as WaitForCapturedJob gave it).
void RemoveCapturedJob(const QString &document);

// A print queue of one test on the tests' scheduler, removed with the object: raw, on the capture
// backend (documents arrive like those of the test queue) or on a backend that fails every job.
class TScratchQueue
{
  public:
    enum class TDevice { Capture, Failing };
    explicit TScratchQueue(TDevice device = TDevice::Capture);
    ~TScratchQueue();
    TScratchQueue(const TScratchQueue &) = delete;
    TScratchQueue &operator=(const TScratchQueue &) = delete;
    const QString &Name() const { return FName; }
    bool Ready() const { return FReady; }
    // Runs a CUPS command (cupsreject, cupsaccept, cupsdisable, cupsenable) on this queue.
    bool Run(const QString &command);

  private:
    QString FName;
    bool FReady = false;
};
