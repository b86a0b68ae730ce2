#pragma once
// An in-memory database behind a TDbDriver, for tests of the dataset model and the data module
// without a database file. It understands the statements the dataset model writes (SELECT * FROM
// with one WHERE condition and ORDER BY, INSERT, UPDATE and DELETE with AND-ed conditions) and
// answers other SQL from scripted results. Failures can be scripted per statement.
#include "platform/db_connection.h"

#include <QHash>
#include <QRegularExpression>
#include <memory>

struct TFakeTable {
    QVector<TColumnInfo> Columns;
    QStringList Key;
    QVector<QVector<QVariant>> Rows;
};

class TFakeDatabase
{
  public:
    // Columns given as "NAME:TYPE" with TYPE one of smallint, integer, bigint, varchar, date,
    // timestamp, memo, blob, float; a "=value" suffix gives the default ("READONLY:integer=0").
    // The key columns are marked with a leading "*".
    void AddTable(const QString &name, const QStringList &columns);
    void AddRow(const QString &table, const QVariantList &values);
    TFakeTable &Table(const QString &name);
    void SetGenerator(const QString &name, qint64 value) { Generators[name.toUpper()] = value; }

    // The next statement whose text matches fails with this message (once).
    void FailNext(const QString &pattern, const QString &message);
    // A statement that is not one of the dataset model's answers with this result.
    void Script(const QString &sql, const TResultSet &result) { Scripted[sql.simplified()] = result; }
    // A connect fails with this message while it is not empty.
    QString ConnectError;

    QStringList Statements; // every statement run, in order
    QHash<QString, qint64> Generators;
    QHash<QString, TFakeTable> Tables;
    QHash<QString, TResultSet> Scripted;
    QList<QPair<QRegularExpression, QString>> Failures;
    TConnectionSettings LastSettings;
    int Connects = 0;

    // Installs a driver on this database for every connect (TConnection::SetDriverOverride).
    void Install();
    static void Uninstall();
};

class TFakeDriver : public TDbDriver
{
  public:
    explicit TFakeDriver(TFakeDatabase &db) : FDb(db) {}
    void Connect(const TConnectionSettings &settings) override;
    void Disconnect() override { FConnected = false; }
    bool Connected() const override { return FConnected; }
    TResultSet Execute(const QString &sql, const QVariantList &params) override;
    void StartTransaction() override { FInTransaction = true; }
    void Commit() override { FInTransaction = false; }
    void Rollback() override { FInTransaction = false; }
    bool InTransaction() const override { return FInTransaction; }
    qint64 GeneratorValue(const QString &generator, qint64 increment) override;
    QVector<TColumnInfo> TableColumns(const QString &table) override;
    QStringList PrimaryKey(const QString &table) override;

  private:
    void Trace(TTraceCategory category, const QString &message, const QString &error = {});
    TResultSet Run(const QString &sql, const QVariantList &params);
    TFakeDatabase &FDb;
    bool FConnected = false;
    bool FInTransaction = false;
};
