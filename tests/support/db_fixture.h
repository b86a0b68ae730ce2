#pragma once
// Database tests work each on their own fresh copy of the empty template database
// (<dist>/EmptyDB/NOTAR.FDB, made by the build), opened by the embedded engine.
#include "platform/dataset.h"
#include "platform/db_connection.h"

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// The template the build made.
QString TemplateDatabasePath();

// Copies the template into folder under name and returns the copy's full path (fails the test
// when the template is missing).
QString CopyFreshDatabase(const QString &folder, const QString &name = QStringLiteral("NOTAR.FDB"));

// Sets the connection up for an embedded Firebird file (protocol, no host, sysdba) and connects.
void ConnectEmbedded(TConnection &connection, const QString &path);

// The Firebird server of the tests labelled server: 127.0.0.1:3050, started by
// scripts/services/firebird.sh. Tests skip with kNoFirebirdServer when it does not listen.
bool FirebirdServerListens();
inline constexpr const char *kNoFirebirdServer =
    "no Firebird server on 127.0.0.1:3050 (scripts/services/firebird.sh start)";

// A fresh copy of the template in folder for that server, which runs as its own user: the folder
// and the file are opened to it (fails the test when they cannot be).
QString CopyFreshServerDatabase(const QString &folder);

// Sets the connection up for the database at path on that server (port 0: the server's own);
// does not connect.
void UseServerDatabase(TConnection &connection, const QString &path, int port = 0);

// A fresh database on that server and a connection set up for it, not yet connected; the test is
// skipped when no server listens. A derived SetUp goes on only unless IsSkipped() or
// HasFatalFailure().
class TServerDbFixture : public ::testing::Test
{
  protected:
    void SetUp() override;
    // The port the connection goes to (0: the server's own); a relay in front of it gives its own.
    virtual int Port() const { return 0; }

    QTemporaryDir Dir;
    QString Path; // the database on the server
    TConnection Db;
};

// The program's settings as a fresh installation has them (the Firebird kind, automatic log-on),
// with the database at path: what a data module made afterwards connects to.
void UseForTheProgram(const QString &path);

// A fresh copy of the template in a temporary folder and a connected TConnection on it.
class TDbFixture : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<QTemporaryDir> TempDir; // removed with everything in it after the test
    QString DatabasePath;                   // the test's own copy of the template
    TConnection Db;                         // connected to DatabasePath
};

// The deeds of a register database by key and each deed's participants as their detail, as the
// register printouts read them; deedFilter (when given) limits the deeds, participantOrder sorts a
// deed's participants. Opens both on db.
void OpenDeedsAndParticipants(TConnection &db, TTable &deeds, TDataSource &source, TTable &participants,
                              const QString &deedFilter = QString(),
                              const QString &participantOrder = QString());
