#pragma once
// What the driver's files share of the Firebird client library.
#include "platform/db_connection.h"

#include <ibase.h>

// The status vector of one client call.
struct TStatus {
    ISC_STATUS_ARRAY v{};
    operator ISC_STATUS *() { return v; }
    bool Failed() const { return v[0] == 1 && v[1] != 0; }
};

// The server's message for a status vector, one line per part.
QString FirebirdErrorText(const ISC_STATUS *status);

// Lost connection, conflict with another transaction, or anything else, from every error code
// the status vector holds.
TDbErrorKind FirebirdErrorKind(const ISC_STATUS *status);

// Throws EDatabaseError with the server's message and error code when the call failed.
void CheckStatus(const TStatus &status);
