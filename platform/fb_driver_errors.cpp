// The server's error words: the message of a status vector (in German first when the disk is full),
// which kind of failure it reports, and the check after each call into the client library.
#include "platform/fb_handles.h"
#include "platform/u_cp1252.h"

#include <cerrno>

namespace
{
// Whether the operating system's error in the status vector says that the disk holding the
// database is full (the engine's own text names only a failed write).
bool DiskFull(const ISC_STATUS *status)
{
    // Windows: ERROR_HANDLE_DISK_FULL and ERROR_DISK_FULL, for a server running there.
    constexpr ISC_STATUS windowsHandleDiskFull = 39, windowsDiskFull = 112;
    for (const ISC_STATUS *p = status; *p != isc_arg_end;) {
        const ISC_STATUS arg = *p;
        if (arg == isc_arg_unix && (p[1] == ENOSPC || p[1] == EDQUOT))
            return true;
        if (arg == isc_arg_win32 && (p[1] == windowsHandleDiskFull || p[1] == windowsDiskFull))
            return true;
        p += arg == isc_arg_cstring ? 3 : 2;
    }
    return false;
}
} // namespace

QString FirebirdErrorText(const ISC_STATUS *status)
{
    QStringList lines;
    char buffer[1024];
    const ISC_STATUS *p = status;
    while (fb_interpret(buffer, sizeof buffer, &p) > 0)
        lines << FromCp1252(QByteArray(buffer));
    const QString text = lines.join(QLatin1Char('\n'));
    // Only the engine's English would tell the user that nothing more can be stored anywhere in the
    // register until someone makes room.
    if (DiskFull(status))
        return QStringLiteral("Auf dem Datenträger der Datenbank ist kein Platz mehr frei; es kann nichts "
                              "gespeichert werden. Bitte wenden Sie sich an Ihren Systemadministrator.\r") +
               text;
    return text;
}

TDbErrorKind FirebirdErrorKind(const ISC_STATUS *status)
{
    TDbErrorKind kind = TDbErrorKind::Other;
    bool waitedOut = false;
    for (const ISC_STATUS *p = status; *p != isc_arg_end;) {
        const ISC_STATUS arg = *p;
        if (arg == isc_arg_gds) {
            switch (p[1]) {
            // The attachment is gone: network down, server stopped, database shut down, or a
            // handle the client library has already given up.
            case isc_network_error:
            case isc_net_read_err:
            case isc_net_write_err:
            case isc_lost_db_connection:
            case isc_conn_lost:
            case isc_shutdown:
            case isc_att_shutdown:
            case isc_shutinprog:
            case isc_bad_db_handle:
                return TDbErrorKind::ConnectionLost;
            case isc_already_opened:
                return TDbErrorKind::InUse;
            case isc_foreign_key:
                return TDbErrorKind::ForeignKey;
            case isc_deadlock:
            case isc_update_conflict:
            case isc_lock_conflict:
                kind = TDbErrorKind::Conflict;
                break;
            case isc_lock_timeout:
                waitedOut = true; // the full wait is over: trying again would only wait again
                break;
            default:
                break;
            }
        }
        p += arg == isc_arg_cstring ? 3 : 2;
    }
    return waitedOut ? TDbErrorKind::Busy : kind;
}

void CheckStatus(const TStatus &status)
{
    if (status.Failed())
        throw EDatabaseError(FirebirdErrorText(status.v), int(status.v[1]), FirebirdErrorKind(status.v));
}
