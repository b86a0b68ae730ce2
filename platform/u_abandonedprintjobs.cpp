/*
 * Keeps a list of print jobs in a file of numbered sections with CRLF lines in UTF-8, guarded by
 * an exclusive flock on a ".lock" file beside it. KeepAbandonedPrintJob adds or replaces one job,
 * waiting up to 20 seconds for the lock; SettleAbandonedPrintJobs takes the lock without waiting
 * for each job of this computer and user, rereads the file, hands the job to settle and removes it
 * when settled. Every change goes through Write, which deletes the file when no job is left and
 * otherwise replaces it as a whole.
 */
#include "platform/u_abandonedprintjobs.h"

#include "platform/owner_files.h"
#include "platform/program_path.h"
#include "platform/u_inifile.h"
#include "platform/u_syserror.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{
// The list's path, empty until SetAbandonedPrintJobsFile is called; KeepAbandonedPrintJob treats
// empty as having no list.
QString &JobsFile()
{
    static QString file;
    return file;
}

QString ErrorText(int error, const QString &path)
{
    return SystemErrorText(error, path, TFileAccess::Write);
}

// The lock lies beside the file, not on it: the file is replaced by a new one at every change, and
// a lock on the old one would guard nothing.
class TJobsLock
{
  public:
    // The lock file is created rw------- in an owner-only folder. The lock is tried without
    // blocking every 50 ms until waitMs runs out: 20000 gives some 400 tries, 0 gives exactly one,
    // since that deadline has already expired after the first refusal.
    TJobsLock(const QString &path, int waitMs)
    {
        MakeOwnerOnlyPath(QFileInfo(path).absolutePath());
        const QString lockFile = path + QStringLiteral(".lock");
        FFd = ::open(QFile::encodeName(lockFile).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (FFd < 0) {
            FError = ErrorText(errno, lockFile);
            return;
        }
        // Another program holds it only while it looks at one job; one that hangs there must not
        // hang this one too.
        QDeadlineTimer deadline(waitMs);
        for (;;) {
            if (::flock(FFd, LOCK_EX | LOCK_NB) == 0) {
                FLocked = true;
                return;
            }
            // An interruption is retried like a busy lock; any other error ends the wait with the
            // system's message.
            if (errno != EWOULDBLOCK && errno != EINTR) {
                FError = ErrorText(errno, path + QStringLiteral(".lock"));
                return;
            }
            if (deadline.hasExpired()) {
                FError =
                    QStringLiteral("Ein anderes Programm hält die Liste der zurückzuziehenden Druckaufträge "
                                   "in Bearbeitung.");
                return;
            }
            QThread::msleep(50);
        }
    }
    ~TJobsLock()
    {
        // Closing the descriptor also drops the flock, so the lock lasts exactly as long as this
        // object.
        if (FFd >= 0)
            ::close(FFd); // releases the lock
    }
    TJobsLock(const TJobsLock &) = delete;
    TJobsLock &operator=(const TJobsLock &) = delete;
    bool Locked() const { return FLocked; }
    const QString &Error() const { return FError; }

  private:
    int FFd = -1;
    bool FLocked = false;
    QString FError;
};

// Carriage returns and line feeds become spaces, so a value can never open a new key or section:
// "a\r\nb" is stored as "a  b".
QString OneLine(QString value)
{
    value.replace(QLatin1Char('\r'), QLatin1Char(' '));
    value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return value;
}

// Sections are numbered from 1 in list order, so two jobs give [Druckauftrag1] and
// [Druckauftrag2]; ReadAbandonedPrintJobs reads the same keys back.
QByteArray Serialise(const std::vector<TAbandonedPrintJob> &jobs)
{
    QString text;
    int number = 0;
    for (const auto &job : jobs) {
        text += QStringLiteral("[Druckauftrag%1]\r\n").arg(++number);
        const auto line = [&](const char *key, const QString &value) {
            text += QLatin1String(key) + QLatin1Char('=') + OneLine(value) + QStringLiteral("\r\n");
        };
        line("Server", job.Server);
        line("Port", QString::number(job.Port));
        line("Queue", job.Queue);
        line("Job", QString::number(job.JobId));
        line("Title", job.Title);
        line("User", job.User);
        line("Computer", job.Computer);
        line("Since", job.Since.toString(Qt::ISODateWithMs));
        line("Printout", job.Printout);
    }
    return text.toUtf8();
}

bool Write(const QString &path, const std::vector<TAbandonedPrintJob> &jobs, QString *error)
{
    // An empty list removes the file; a file that is already gone counts as success.
    if (jobs.empty()) {
        if (::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT)
            return true;
        if (error)
            *error = ErrorText(errno, path);
        return false;
    }
    int errnum = 0;
    if (ReplaceFileContent(path, Serialise(jobs), &errnum))
        return true;
    if (error)
        *error = ErrorText(errnum, path);
    return false;
}

// How long keeping a job waits for another program that looks at a job.
constexpr int KeepWaitMs = 20000;
} // namespace

QString TAbandonedPrintJob::Name() const
{
    // For queue "lp" and job 42 this gives "lp-42".
    return QStringLiteral("%1-%2").arg(Queue).arg(JobId);
}

bool TAbandonedPrintJob::SameJob(const TAbandonedPrintJob &other) const
{
    // Title, Since and Printout are left out, so a job kept again with a new title replaces its
    // old entry instead of adding one.
    return Server == other.Server && Port == other.Port && Queue == other.Queue && JobId == other.JobId &&
           User == other.User && Computer == other.Computer;
}

void SetAbandonedPrintJobsFile(const QString &path)
{
    JobsFile() = path;
}

QString AbandonedPrintJobsFile()
{
    return JobsFile();
}

bool IsOwnAbandonedPrintJob(const TAbandonedPrintJob &job)
{
    return job.Computer == ThisComputerName() && job.User == ThisUserName();
}

// Keeping the same job twice leaves one entry, moved to the end of the list. An empty path gives
// false with an empty error text.
bool KeepAbandonedPrintJob(const TAbandonedPrintJob &job, QString *error)
{
    const QString path = JobsFile();
    if (path.isEmpty()) {
        if (error)
            error->clear();
        return false;
    }
    TJobsLock lock(path, KeepWaitMs);
    if (!lock.Locked()) {
        if (error)
            *error = lock.Error();
        return false;
    }
    std::vector<TAbandonedPrintJob> jobs = ReadAbandonedPrintJobs(path);
    std::erase_if(jobs, [&](const TAbandonedPrintJob &kept) { return kept.SameJob(job); });
    jobs.push_back(job);
    return Write(path, jobs, error);
}

// A missing Port or Job reads as 0, and an empty or unreadable Since gives an invalid date and
// time.
std::vector<TAbandonedPrintJob> ReadAbandonedPrintJobs(const QString &path)
{
    const TIniFile file(path);
    std::vector<TAbandonedPrintJob> jobs;
    for (const QString &section : file.ReadSections()) {
        const auto value = [&](const char *key) {
            return file.ReadString(section, QLatin1String(key), QString());
        };
        TAbandonedPrintJob job;
        job.Server = value("Server");
        job.Port = file.ReadInteger(section, QStringLiteral("Port"), 0);
        job.Queue = value("Queue");
        job.JobId = file.ReadInteger(section, QStringLiteral("Job"), 0);
        job.Title = value("Title");
        job.User = value("User");
        job.Computer = value("Computer");
        job.Since = QDateTime::fromString(value("Since"), Qt::ISODateWithMs);
        job.Printout = value("Printout");
        // A job without its number cannot be asked for.
        if (job.JobId > 0 && !job.Queue.isEmpty())
            jobs.push_back(job);
    }
    return jobs;
}

// Returns false only when writing the list fails; a stop request, a lock held by another program,
// or no own job left unoffered all end the call with true.
bool SettleAbandonedPrintJobs(const QString &path,
                              const std::function<bool(const TAbandonedPrintJob &)> &settle,
                              const std::function<bool()> &stop, QString *error)
{
    // Jobs already handed to settle in this call, so a job that settle refuses is not offered
    // again until the next call.
    std::vector<TAbandonedPrintJob> offered;
    for (;;) {
        if (stop && stop())
            return true;
        // Another program looks at the jobs: they are its for this round.
        TJobsLock lock(path, 0);
        if (!lock.Locked())
            return true;
        // Read afresh for every job: another program may have settled or added jobs meanwhile.
        std::vector<TAbandonedPrintJob> jobs = ReadAbandonedPrintJobs(path);
        const auto next = std::find_if(jobs.begin(), jobs.end(), [&](const TAbandonedPrintJob &job) {
            return IsOwnAbandonedPrintJob(job) &&
                   std::none_of(offered.begin(), offered.end(),
                                [&](const TAbandonedPrintJob &seen) { return seen.SameJob(job); });
        });
        if (next == jobs.end())
            return true;
        offered.push_back(*next);
        // The lock is still held while settle runs; a refused job stays in the file and the lock
        // is released for the next round.
        if (!settle(*next))
            continue;
        jobs.erase(next);
        if (!Write(path, jobs, error))
            return false;
    }
}
