/*
 * Withdraws print jobs that were given up on while the print system did not answer, and tells the
 * user what became of them. Look runs once when Start is called and then on every timer tick. It
 * reads the job file and, only when it holds a job of this program's own, starts one worker
 * thread. That thread passes each job to SettleAbandonedPrintJobs together with a callback that
 * withdraws the job and logs the finding at once. When the thread finishes, a handler on the
 * object's thread logs a new file-write error, shows a message per finding and emits Looked. The
 * destructor stops the timer, unregisters the file, asks the worker to stop and waits for it.
 */
#include "printing/u_abandonedprintouts.h"

#include "base/F_Messagesbox.h"
#include "base/u_logfile.h"
#include "printing/u_printtarget.h"

#include <QStringList>
#include <QThread>
#include <algorithm>
#include <vector>

namespace
{
// "der Druckauftrag q-17 an „q“ (Urkunden-Rolle vom 04.03.2026 09:12)", with the article given.
QString JobText(const TAbandonedPrintJob &job, const QString &article)
{
    // An invalid Since leaves out the "vom" part entirely.
    const QString since =
        job.Since.isValid() ? job.Since.toString(QStringLiteral("dd.MM.yyyy HH:mm")) : QString();
    QString about = job.Printout;
    // Printout "Namensrolle" with a valid Since gives "Namensrolle vom <time>"; an empty Printout
    // gives "vom <time>" alone.
    if (!since.isEmpty())
        about += (about.isEmpty() ? QStringLiteral("vom ") : QStringLiteral(" vom ")) + since;
    // The article lets the same phrase begin a sentence ("Der") or stand inside one ("der").
    QString text = QStringLiteral("%1 Druckauftrag %2 an „%3“").arg(article, job.Name(), job.Queue);
    if (!about.isEmpty())
        text += QStringLiteral(" (%1)").arg(about);
    return text;
}

QString OutcomeWord(TWithdrawal outcome)
{
    switch (outcome) {
    case TWithdrawal::Withdrawn:
        return QStringLiteral("zurückgezogen");
    case TWithdrawal::Printed:
        return QStringLiteral("gedruckt, bevor er zurückgezogen werden konnte");
    case TWithdrawal::NotPrinted:
        return QStringLiteral("nicht gedruckt");
    case TWithdrawal::Unknown:
        return QStringLiteral("dem Drucksystem nicht mehr bekannt");
    case TWithdrawal::Refused:
        return QStringLiteral("Zurückziehen abgelehnt");
    case TWithdrawal::Unreachable:
        break;
    }
    // Unreachable, and any value outside the listed cases, ends up here.
    return QStringLiteral("Drucksystem nicht erreichbar");
}

void LogFinding(const TAbandonedFinding &finding)
{
    // The log keeps seconds; the user's message shows only minutes.
    WriteLog(QStringLiteral("Druckauftrag %1 an „%2“ (%3), aufgegeben am %4: %5")
                 .arg(finding.Job.Name(), finding.Job.Queue, finding.Job.Printout,
                      finding.Job.Since.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")),
                      OutcomeWord(finding.Result.Outcome)),
             1);
}
} // namespace

std::pair<QString, QString> AbandonedPrintoutMessage(const TAbandonedFinding &finding)
{
    const TAbandonedPrintJob &job = finding.Job;
    const TWithdrawalResult &result = finding.Result;
    // The deed register closes its deeds only with a printout that reached the printer.
    const bool deedRegister = job.Printout == kDeedRegisterPrintout;
    // Appended to the non-printed outcomes of a deed-register job only, since its deeds were not
    // closed.
    const QString noDeedClosed =
        deedRegister ? QStringLiteral(" Es wurde keine Urkunde abgeschlossen.") : QString();
    switch (result.Outcome) {
    case TWithdrawal::Withdrawn: {
        QString text =
            JobText(job, QStringLiteral("Der")) +
            QStringLiteral(" wurde zurückgezogen, nachdem das Drucksystem wieder antwortete; er wird "
                           "nicht gedruckt.");
        if (result.WasPrinting)
            text += QStringLiteral(" Der Drucker hatte schon mit ihm begonnen: Seiten, die er schon erhalten "
                                   "hatte, können dennoch herauskommen.");
        return {QStringLiteral("Hinweis"), text + noDeedClosed};
    }
    case TWithdrawal::Printed:
        // For the deed register a late printout is an error: paper shows deeds as closed that the
        // database left open.
        if (deedRegister)
            return {
                QStringLiteral("Fehler"),
                QStringLiteral(
                    "Die Urkunden-Rolle wurde gedruckt, obwohl keine Urkunde abgeschlossen wurde: ") +
                    JobText(job, QStringLiteral("der")) +
                    QStringLiteral(" ist aus dem Drucker gekommen, bevor das Programm ihn zurückziehen "
                                   "konnte. Die Urkunden dieses Ausdrucks sind nicht abgeschlossen; bitte "
                                   "drucken Sie die Urkunden-Rolle erneut.")};
        return {
            QStringLiteral("Hinweis"),
            QStringLiteral("Die %1 wurde doch gedruckt: ").arg(job.Printout) +
                JobText(job, QStringLiteral("der")) +
                QStringLiteral(" ist aus dem Drucker gekommen, bevor das Programm ihn zurückziehen konnte.")};
    case TWithdrawal::NotPrinted:
        return {QStringLiteral("Hinweis"), JobText(job, QStringLiteral("Der")) +
                                               QStringLiteral(" ist nicht gedruckt worden. ") +
                                               result.Detail + noDeedClosed};
    case TWithdrawal::Unknown:
        return {QStringLiteral("Fehler"),
                QStringLiteral("Ob ") + JobText(job, QStringLiteral("der")) +
                    QStringLiteral(" gedruckt wurde, lässt sich nicht sagen: Das Drucksystem kennt ihn nicht "
                                   "mehr. Bitte sehen Sie am Drucker nach.") +
                    noDeedClosed};
    // Refused and Unreachable share the closing message, which quotes the print system's Detail
    // and adds CancelHint for the job.
    case TWithdrawal::Refused:
    case TWithdrawal::Unreachable:
        break;
    }
    return {QStringLiteral("Fehler"),
            JobText(job, QStringLiteral("Der")) +
                QStringLiteral(" konnte nicht zurückgezogen werden und kann noch aus dem Drucker kommen. Das "
                               "Drucksystem meldet: „%1“. ")
                    .arg(result.Detail) +
                CancelHint(job.Name()) + noDeedClosed};
}

TAbandonedPrintouts::TAbandonedPrintouts(const QString &file, QObject *parent) : QObject(parent), FFile(file)
{
    // Registered for the object's lifetime; the destructor clears it with an empty string.
    SetAbandonedPrintJobsFile(file);
    FTimer.setInterval(IntervalMs);
    connect(&FTimer, &QTimer::timeout, this, &TAbandonedPrintouts::Look);
}

TAbandonedPrintouts::~TAbandonedPrintouts()
{
    FTimer.stop();
    SetAbandonedPrintJobsFile(QString());
    if (FWorker) {
        // It ends after the job it is asking about. What it settled is logged, the rest stays in
        // the file for the next start.
        FStop->store(true);
        // Blocks until the worker sees the stop flag, which happens after the job it is currently
        // asking about.
        FWorker->wait();
        delete FWorker;
    }
}

void TAbandonedPrintouts::Start()
{
    // Zero delay defers the first look until the event loop runs; the timer then repeats every
    // IntervalMs.
    QTimer::singleShot(0, this, &TAbandonedPrintouts::Look);
    FTimer.start();
}

void TAbandonedPrintouts::Look()
{
    // One round at a time: a tick during a running round is dropped and emits no Looked.
    if (FWorker)
        return;
    const std::vector<TAbandonedPrintJob> kept = ReadAbandonedPrintJobs(FFile);
    if (std::none_of(kept.begin(), kept.end(), IsOwnAbandonedPrintJob)) {
        emit Looked();
        return;
    }
    // Shared with both the worker and the finished handler, so results outlive the thread lambda;
    // the worker captures copies of FFile and FStop, not this.
    auto found = std::make_shared<std::vector<TAbandonedFinding>>();
    auto error = std::make_shared<QString>();
    FWorker = QThread::create([file = FFile, found, error, stop = FStop] {
        // Per round: with two jobs on "host:631", an unreachable first job makes the second return
        // false without asking that scheduler again.
        QStringList away; // schedulers that did not answer in this round
        SettleAbandonedPrintJobs(
            file,
            [&](const TAbandonedPrintJob &job) {
                const QString scheduler = job.Server + QLatin1Char(':') + QString::number(job.Port);
                if (away.contains(scheduler))
                    return false;
                const TWithdrawalResult result = WithdrawAbandonedPrintJob(job);
                // An unreachable scheduler yields no finding, so the user is not told and the job
                // is asked about in a later round.
                if (result.Outcome == TWithdrawal::Unreachable) {
                    away << scheduler;
                    return false;
                }
                found->push_back({job, result});
                // Logged at once: a program that ends before it has told the user leaves the word.
                LogFinding(found->back());
                return true;
            },
            [&] { return stop->load(); }, error.get());
    });
    connect(FWorker, &QThread::finished, this, [this, found, error] {
        // The thread is deleted later, since this handler runs while it is still emitting
        // finished.
        FWorker->deleteLater();
        FWorker = nullptr;
        // A write error is logged only when it differs from the previous round's, so a lasting
        // error is logged once; an empty error resets FLastError, so a recurring one is logged
        // again.
        if (!error->isEmpty() && *error != FLastError)
            WriteLog(QStringLiteral("Die Liste der zurückzuziehenden Druckaufträge „%1“ konnte nicht "
                                    "geschrieben werden: %2")
                         .arg(FFile, *error),
                     1);
        FLastError = *error;
        for (const TAbandonedFinding &finding : *found)
            Tell(finding);
        emit Looked();
    });
    // Started only after finished is connected, so a quick round still reaches the handler.
    FWorker->start();
}

void TAbandonedPrintouts::Tell(const TAbandonedFinding &finding)
{
    const auto [title, text] = AbandonedPrintoutMessage(finding);
    ShowMessageBoxOK(title, text);
}
