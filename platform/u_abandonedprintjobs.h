#pragma once
// Print jobs given up on while the print system did not answer. Such a job stays with the print
// system and prints once it answers again, so it is kept in a small file until it is found
// withdrawn or ended, also across a crash or an end of the program. Several programs, on one
// computer or several, may share the file: every change is made under a lock, and the file is
// replaced whole, never left half written.
#include <QDateTime>
#include <QString>
#include <functional>
#include <vector>

struct TAbandonedPrintJob {
    QString Server; // the scheduler the job went to, as libcups names it (host or local socket)
    int Port = 0;
    QString Queue;
    int JobId = 0;
    QString Title; // the job's name: a later job that got the same number is not taken for it
    QString User;
    QString Computer;
    QDateTime Since;  // when it was given up
    QString Printout; // which printout it was
    // The job as the print system names it ("queue-17").
    QString Name() const;
    // The same job of the same scheduler (kept by the same user on the same computer).
    bool SameJob(const TAbandonedPrintJob &other) const;
};

// The file in which the jobs are kept; empty (the default) keeps none.
void SetAbandonedPrintJobsFile(const QString &path);
QString AbandonedPrintJobsFile();

// A job of this computer and user: the only ones this program can reach and withdraw.
bool IsOwnAbandonedPrintJob(const TAbandonedPrintJob &job);

// Adds the job to the file; false with the reason when it could not be kept (no file set: no reason).
bool KeepAbandonedPrintJob(const TAbandonedPrintJob &job, QString *error = nullptr);

// The jobs the file holds now (a missing or unreadable file holds none).
std::vector<TAbandonedPrintJob> ReadAbandonedPrintJobs(const QString &path);

// Offers every own job of the file to settle, one at a time while holding the file's lock, so that
// no other program settles the same job at once; a job that settle reports settled (true) is taken
// out of the file. The round ends early when another program holds the lock (the jobs wait for the
// next round) or when stop says so. False with the reason when the file could not be written.
bool SettleAbandonedPrintJobs(const QString &path,
                              const std::function<bool(const TAbandonedPrintJob &)> &settle,
                              const std::function<bool()> &stop = {}, QString *error = nullptr);
