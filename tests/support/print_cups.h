#pragma once
// The test print queue that scripts/services/cups.sh sets up: a raw CUPS queue whose backend keeps
// every job's document and title as files.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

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
    // Runs a CUPS command (cupsreject, cupsaccept, cupsdisable, cupsenable, lpadmin...) on this
    // queue, the arguments before its name.
    bool Run(const QString &command, const QStringList &arguments = {});
    // Sets options of the queue (lpadmin -p <queue> <options>).
    bool Admin(const QStringList &options);

  private:
    QString FName;
    bool FReady = false;
};

// A CUPS scheduler of one test, with configuration, spool, state and socket in a folder of its own,
// so that the test may stop and start it while every other test prints on the shared one. It dies
// with the test program. Its queues print on the waiting backend (tests/support/cups/waiting-backend)
// into JobFolder(): a printer that holds each job until the test releases it.
class TPrivateScheduler
{
  public:
    TPrivateScheduler();
    ~TPrivateScheduler();
    TPrivateScheduler(const TPrivateScheduler &) = delete;
    TPrivateScheduler &operator=(const TPrivateScheduler &) = delete;

    // Starts the scheduler (again, with the jobs it held); false with the reason if it does not answer.
    bool Start(QString *error = nullptr);
    // Stops it as a restarted print server stops: the jobs stay in its spool.
    void Stop();
    // Where libcups (cupsSetServer, CUPS_SERVER) reaches it.
    QString Socket() const { return FDir.filePath(QStringLiteral("cups.sock")); }
    QString JobFolder() const { return FDir.filePath(QStringLiteral("jobs")); }
    // Adds a queue on the waiting backend; extra lpadmin arguments (-o ...) follow.
    bool AddQueue(const QString &name, const QStringList &options = {});
    // Runs a CUPS tool against this scheduler; its output if asked.
    bool Run(const QString &program, const QStringList &arguments, QString *output = nullptr) const;
    // The printer lets its jobs through (or holds them again); it jams (or not).
    void SetReleased(bool released);
    void SetJammed(bool jammed);
    // Waits until a job with exactly this title has been stored; its document's path, or empty.
    QString WaitForJob(const QString &title, int timeoutMs = 60000) const;

  private:
    bool Answers() const;
    QTemporaryDir FDir;
    QProcess FDaemon;
};
