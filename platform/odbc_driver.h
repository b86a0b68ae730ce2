#pragma once
// The MS-SQL and ADO kinds of database, both through ODBC (Qt's QODBC over unixODBC).
//   "mssql": host and database go to the FreeTDS driver as SERVER and DATABASE.
//   "ado":   the whole text is the connection string; its ADO keywords become ODBC ones
//            ("Data Source=X" becomes "DSN=X").
// Keys of new rows come from the database itself; there are no generators.
#include "platform/db_connection.h"

#include <memory>

inline const char *const MsSqlProtocol = "mssql";
inline const char *const AdoProtocol = "ado";

// Makes the driver known to TConnection for "mssql" and "ado". Further calls do nothing.
void RegisterOdbcDriver();

std::unique_ptr<TDbDriver> NewOdbcDriver();

// The ODBC connection string for the MS-SQL kind (FreeTDS).
QString MsSqlConnectionString(const TConnectionSettings &settings);

// The ODBC connection string for an ADO connection string: "Data Source" becomes "DSN",
// "User ID" "UID", "Password" "PWD", "Initial Catalog" "DATABASE"; "Provider" is dropped (ODBC
// picks its driver by DSN or DRIVER). User and password of the log-on are added where the text
// names none.
QString AdoToOdbcConnectionString(const QString &ado, const QString &user = QString(),
                                  const QString &password = QString());

// The text with the value of every password key (Password, PWD) replaced by "***", for log lines.
QString MaskConnectionPasswords(const QString &text);
