// Before and after a printout: whether the print system answers and has a printer, why a printout
// cannot be written to a file, and what became of a job given up on once its scheduler is asked
// again (withdrawn where it still waits or prints).
#include "platform/u_printjob.h"

#include "platform/u_printjob_private.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using namespace printjob_detail;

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
