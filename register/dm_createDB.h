#pragma once
// Creation of a new, empty register database from the script the program carries (":/sql/createdb.sql"),
// and the copy of the empty template database to a missing local database file.
#include "platform/db_connection.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

// Holds what one creation needs; lives only during one call of CreateDatabase.
class TDataModule_CreateDB : public QObject
{
    Q_OBJECT
  public:
    explicit TDataModule_CreateDB(QObject *owner = nullptr);
    TConnection ZConnectionCreate;
    QString ZSQLProcessor1Script; // the creation script; statements end at ";" (SET TERM changes it)
};

// Creates fileName with the register's schema. Every failure of the database work is shown to the
// user under "Fehler" and still returns 0; -1 only when the creation itself could not be set up.
int CreateDatabase(const QString &fileName);

// The creation step of CreateDatabase: never throws a failure of the database work.
void RunCreateScript(TDataModule_CreateDB &module, const QString &fileName);

// The same creation without any message: throws EDatabaseError with the first refusal. A file that
// this call made is deleted again when the creation fails; a file that existed is never touched.
void CreateDatabaseFile(const QString &fileName);

// "CREATE DATABASE '<file>' USER 'SYSDBA' PASSWORD '...' PAGE_SIZE 4096 DEFAULT CHARACTER SET ISO8859_1"
QString CreateDatabaseStatement(const QString &fileName);

// Encloses text in single quotes, doubling every single quote inside it.
QString QuotedSqlText(const QString &text);

// Splits a script into the statements sent to the server: a statement ends at the current
// terminator (";" at the start); "SET TERM x" makes x the terminator and is not sent itself; comments
// stay with the statement that follows them.
QStringList SplitSqlScript(const QString &script);

// The creation script held as a resource of the program.
QString CreateScriptText();

// The file the embedded engine opens for a database path: its client library drops the blanks at
// both ends (a tab or a line break stays). What is checked or made for a path must be that file,
// not a stray one whose name ends in a blank.
QString EngineFilePath(const QString &path);

// Copies the empty template database to path when nothing exists there: creates the missing
// folders (rwx------, they hold nothing but the register), never writes over a file (not even one
// that appears meanwhile), and leaves the copy readable and writable by the user only, whatever
// the template's own permissions. Returns true when it copied, false when a file existed or the
// template could not be read (a half copy is removed). Throws EDatabaseError, saying why in German,
// when the folder for path cannot be made (a bare file name has no folder to make) or the copy
// cannot be written there.
bool CopyTemplateIfMissing(const QString &path, const QString &templatePath);

// Whether an empty database may be made at path only after the user said so. The program's own
// default database on a new installation is made without a word: its folder does not exist yet.
// Any other missing file may be a register that has been in use: deleted or moved, a network share
// not mounted (its mount point empty, or the share's folders missing below it), a path mistyped in
// the configuration; an empty register in its place would start the numbering at 1 again. False
// where nothing would be made: the file is there (a dangling link counts as present: nothing is
// copied over it), or a bare file name, which has no folder to make.
bool NewDatabaseNeedsQuestion(const QString &path, const QString &programDefault);

// Asks the user whether an empty database is to be made at path, in place of the missing one, with
// OK and "&Abbruch"; true for OK.
bool ConfirmNewDatabase(const QString &path);
