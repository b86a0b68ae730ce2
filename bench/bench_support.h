// What the benchmarks share: a fresh copy of the empty database, filled once per run by the server
// itself, and the program's start with an offscreen application.
#pragma once

#include "platform/db_connection.h"

#include <QString>
#include <QTemporaryDir>

// 1,000 persons, 10,000 deeds spread over 2024 and 30,000 participants (three a deed).
extern const char *const kSeedYearWithThreeParticipants;
// 10,000 deeds spread over 2024 with one participant each (of personId, an SQL expression), after
// the statements given first.
QString SeedYearWithOneParticipantEach(const QString &firstStatements, const QString &personId);

class TBenchDatabase
{
  public:
    // A copy of the empty database in a folder of its own, filled by seedSql when one is given.
    explicit TBenchDatabase(const QString &seedSql = QString());
    void Connect(TConnection &db) const;
    // Makes this database the one the data module connects to, without a logon dialog.
    void UseForProgram() const;
    QString Path;

  private:
    QTemporaryDir FDir;
};

// main() of a benchmark that needs widgets: offscreen platform, every message box answered at once.
int RunBenchmarksWithApplication(int argc, char **argv);
