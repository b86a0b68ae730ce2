#pragma once
// What goes wrong in printing: the printer or its canvas refuses (a document that does not begin,
// a page that does not come, a page or font the printout cannot lay out on), or the print system
// or the file does not take the finished document. The message is German, the print system's or
// the file system's own text after it.
#include <QString>
#include <stdexcept>

class EPrintError : public std::runtime_error
{
  public:
    explicit EPrintError(const QString &message)
        : std::runtime_error(message.toStdString()), FMessage(message)
    {
    }
    const QString &Message() const { return FMessage; }

  private:
    QString FMessage;
};

// A job that the print system holds and that could not be withdrawn (the print system does not
// answer, or the user stopped waiting for it while it did not): it may still come out of the
// printer. The message names the queue and the job and says how to cancel it.
class EPrintJobPending : public EPrintError
{
  public:
    EPrintJobPending(const QString &message, const QString &queue, int jobId)
        : EPrintError(message), FQueue(queue), FJobId(jobId)
    {
    }
    const QString &Queue() const { return FQueue; }
    int JobId() const { return FJobId; }

  private:
    QString FQueue;
    int FJobId;
};
