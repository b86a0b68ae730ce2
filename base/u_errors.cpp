/*
 * Catches errors at the edge of a command or an event delivery and turns each into one log line
 * and, unless it is a silent EAbort, one message box. Guarded and GuardedNotify catch and hand
 * over to HandleException. RethrowWithLead, used inside catch blocks, wraps any foreign error in
 * ECommandFailed with a German lead. That way HandleException puts kCommandFailedLead only before
 * errors that never got a lead.
 */
#include "base/u_errors.h"

#include "base/F_Messagesbox.h"
#include "base/u_logfile.h"
#include "platform/dataset.h"
#include "platform/exceptions.h"

#include <QString>

namespace
{
QString MessageOf(std::exception_ptr error)
{
    try {
        // Rethrowing is the only way to reach the text of an error held as exception_ptr; an error
        // that is not a std::exception gets a fixed German text.
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unbekannter Fehler");
    }
}
} // namespace

void HandleException(std::exception_ptr error) noexcept
{
    if (!error)
        return;
    bool led = false;
    try {
        std::rethrow_exception(error);
    } catch (const EAbort &) {
        // Nothing to tell, or told already by whoever aborted.
        return;
    } catch (const ECommandFailed &) {
        // The text already says in German what failed, so no lead goes before it.
        led = true;
    } catch (const EDataCheckError &) {
        // A value the program refused says in German what was refused and why.
        led = true;
    } catch (...) {
    }
    const QString message = MessageOf(error);
    try {
        WriteLog(QStringLiteral("Exception: ") + message, 1);
        ShowError(led ? message : kCommandFailedLead + QLatin1Char('\r') + message);
    } catch (...) {
        // Showing the error failed as well; the log line is all that is left.
        WriteLog(QStringLiteral("Exception while showing an error: ") + message, 1);
    }
}

void RethrowWithLead(const QString &lead)
{
    const std::exception_ptr error = std::current_exception();
    // Outside a catch block there is no error in flight, and the lead alone becomes the message.
    if (!error)
        throw ECommandFailed(lead.toStdString());
    try {
        std::rethrow_exception(error);
    } catch (const EAbort &) {
        throw;
    } catch (const ECommandFailed &) {
        throw;
    } catch (const EDataCheckError &) {
        throw;
    } catch (...) {
    }
    throw ECommandFailed((lead + QLatin1Char('\r') + MessageOf(error)).toStdString());
}

bool Guarded(const std::function<void()> &handler) noexcept
{
    try {
        handler();
        return true;
    } catch (...) {
        HandleException(std::current_exception());
        return false;
    }
}

bool GuardedNotify(const std::function<bool()> &deliver) noexcept
{
    try {
        return deliver();
    } catch (...) {
        HandleException(std::current_exception());
        return false;
    }
}
