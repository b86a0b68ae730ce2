#pragma once
// Printouts whose print job was given up on while the print system did not answer: their jobs
// (kept by the print job, platform/u_abandonedprintjobs.h) are withdrawn as soon as the print
// system answers again, looked for at a regular interval while the program runs and once the main
// window stands at the next start. The user is told once per job what was found: withdrawn, or
// printed after all while no deed was closed, or gone. Each finding is logged too.
#include "platform/u_printjob.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <memory>
#include <utility>

class QThread;

// One job given up on and what became of it.
struct TAbandonedFinding {
    TAbandonedPrintJob Job;
    TWithdrawalResult Result;
};

// Title and text of the message that tells the user of a finding.
std::pair<QString, QString> AbandonedPrintoutMessage(const TAbandonedFinding &finding);

class TAbandonedPrintouts : public QObject
{
    Q_OBJECT
  public:
    // Often enough that a scheduler that comes back finds the job withdrawn before the printer
    // gets far; a look at a scheduler that is away costs next to nothing.
    static constexpr int IntervalMs = 3000;

    // The jobs are kept in file (SetAbandonedPrintJobsFile) while the object lives.
    explicit TAbandonedPrintouts(const QString &file, QObject *parent = nullptr);
    ~TAbandonedPrintouts() override;
    TAbandonedPrintouts(const TAbandonedPrintouts &) = delete;
    TAbandonedPrintouts &operator=(const TAbandonedPrintouts &) = delete;

    // The first look as soon as the event loop runs, then one every IntervalMs.
    void Start();

  signals:
    // A look has ended, and what it found has been told.
    void Looked();

  private:
    void Look();
    void Tell(const TAbandonedFinding &finding);

    QString FFile;
    QTimer FTimer;
    // The scheduler is asked on a thread of its own: one that does not answer must not hold the
    // window.
    QThread *FWorker = nullptr;
    std::shared_ptr<std::atomic_bool> FStop = std::make_shared<std::atomic_bool>(false);
    QString FLastError;
};
