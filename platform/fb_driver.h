#pragma once
// The Firebird driver: our own thin layer over the client library (libfbclient, classic API).
//
// Host "LOCALHOST" (exactly so) or no host: the engine runs embedded in this process and opens the
// file itself; any other host is a Firebird server reached over TCP as host[/port]:path.
// The connection declares no character set (NONE): text columns hold single bytes, which we write
// and read as Windows-1252.
#include "platform/db_connection.h"

#include <memory>

// How many prepared statements a connection keeps for running them again (the ones used last);
// each holds a compiled request on the server.
inline constexpr int FirebirdKeptStatements = 100;

// The protocol name under which the data module asks for Firebird.
inline const char *const FirebirdProtocol = "firebirdd-2.5";

// Makes the driver known to TConnection for FirebirdProtocol. Call once before the first connect
// (further calls do nothing); a static library cannot register itself reliably.
void RegisterFirebirdDriver();

std::unique_ptr<TDbDriver> NewFirebirdDriver();

// The text the client library is handed as database: the path for the embedded engine, or
// "host:path" / "host/port:path" for a server.
QString FirebirdDatabaseName(const QString &host, int port, const QString &path);

// Runs a CREATE DATABASE statement without an attachment (the statement names the file, its owner
// and its parameters) and lets go of the new database at once. Reports through trace like any
// statement; a refusal is an EDatabaseError with the server's message.
void FirebirdCreateDatabase(const QString &statement, const std::function<void(const TTraceEvent &)> &trace);

// The embedded engine keeps its lock files in a folder that every user of the program can write;
// set up before the first attach or creation (done by the driver itself, exposed for tools).
void PrepareEmbeddedEngine();
