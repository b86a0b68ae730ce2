#pragma once
// Database tests work each on their own fresh copy of the empty template database
// (<dist>/EmptyDB/NOTAR.FDB, made by the build), opened by the embedded engine.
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
