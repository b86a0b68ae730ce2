/*
 * Creates an empty Firebird database from the SQL script compiled in as a resource, and copies a
 * template database into place when none exists. CreateWith makes the file, connects, and runs
 * each statement that SplitSqlScript yields, skipping the creation of roles that already exist. It
 * removes the file again if a later step fails. CreateDatabaseFile lets failures propagate,
 * RunCreateScript shows them in a message box, and CreateDatabase maps anything that still escapes
 * to -1. NewDatabaseNeedsQuestion and ConfirmNewDatabase decide whether the user is asked before a
 * new empty database is made.
 */
#include "register/dm_createDB.h"

#include "base/F_Messagesbox.h"
#include "platform/fb_driver.h"
#include "platform/owner_files.h"
#include "platform/u_syserror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace
{
const QString kOwner = QStringLiteral("SYSDBA");
const QString kPassword = QStringLiteral("pinewheel");

// Leading blanks and comments of a statement, and what follows them.
qsizetype BodyStart(const QString &s)
{
    qsizetype i = 0;
    for (;;) {
        while (i < s.size() && s[i].isSpace())
            ++i;
        if (s.mid(i, 2) == QLatin1String("--")) {
            qsizetype nl = s.indexOf(QLatin1Char('\n'), i);
            i = nl < 0 ? s.size() : nl + 1;
        } else if (s.mid(i, 2) == QLatin1String("/*")) {
            qsizetype end = s.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? s.size() : end + 2;
        } else {
            return i;
        }
    }
}
} // namespace

TDataModule_CreateDB::TDataModule_CreateDB(QObject *owner) : QObject(owner)
{
    setObjectName(QStringLiteral("DataModule_CreateDB"));
    ZConnectionCreate.Protocol = QLatin1String(FirebirdProtocol);
    ZSQLProcessor1Script = CreateScriptText();
}

QString QuotedSqlText(const QString &text)
{
    // Doubles every single quote and wraps the text in quotes, so O'Brien becomes 'O''Brien'.
    QString s = text;
    s.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

QString CreateDatabaseStatement(const QString &fileName)
{
    return QStringLiteral("CREATE DATABASE ") + QuotedSqlText(fileName) + QStringLiteral(" USER ") +
           QuotedSqlText(kOwner) + QStringLiteral(" PASSWORD ") + QuotedSqlText(kPassword) +
           QStringLiteral(" PAGE_SIZE 4096 DEFAULT CHARACTER SET ISO8859_1");
}

QString CreateScriptText()
{
    QFile f(QStringLiteral(":/sql/createdb.sql"));
    // An unreadable resource gives an empty script, which CreateDatabaseFile turns into an error.
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

QStringList SplitSqlScript(const QString &script)
{
    static const QRegularExpression setTerm(QStringLiteral("^SET\\s+TERM\\s+(\\S+)\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    QStringList statements;
    QString terminator = QStringLiteral(";");
    QString pendingComments;
    qsizetype start = 0;
    qsizetype i = 0;
    const qsizetype n = script.size();

    // Handles the text from start up to end. A chunk holding only comments or blanks, such as the
    // gap in ";;", is kept as a comment for the next statement. A SET TERM line changes the
    // terminator, and only its leading comments are kept. Anything else becomes one trimmed
    // statement, with the pending comments in front.
    auto finish = [&](qsizetype end) {
        QString text = script.mid(start, end - start);
        qsizetype body = BodyStart(text);
        QString rest = text.mid(body).trimmed();
        if (rest.isEmpty()) {
            pendingComments += text;
            return;
        }
        QRegularExpressionMatch m = setTerm.match(rest);
        if (m.hasMatch()) {
            // For "SET TERM ^ ;" the chunk ends at ";", the text left is "SET TERM ^", and "^"
            // becomes the terminator. Later, "SET TERM ; ^" switches back to ";".
            terminator = m.captured(1);
            pendingComments += text.left(body);
            return;
        }
        statements << (pendingComments + text).trimmed();
        pendingComments.clear();
    };

    while (i < n) {
        const QChar c = script[i];
        // Quoted text and comments are skipped whole, so a terminator inside them never splits a
        // statement. An unclosed quote consumes the rest of the script.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            qsizetype close = script.indexOf(c, i + 1);
            i = close < 0 ? n : close + 1;
        } else if (script.mid(i, 2) == QLatin1String("--")) {
            qsizetype nl = script.indexOf(QLatin1Char('\n'), i);
            i = nl < 0 ? n : nl + 1;
        } else if (script.mid(i, 2) == QLatin1String("/*")) {
            qsizetype end = script.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (QStringView(script).mid(i).startsWith(terminator)) {
            const qsizetype length = terminator.size(); // finish() may set a new one
            finish(i);
            i += length;
            start = i;
        } else {
            ++i;
        }
    }
    // Text after the last terminator still counts as a statement, or as trailing comments.
    if (start < n)
        finish(n);
    return statements;
}

namespace
{

// Firebird 3 defines the role RDB$ADMIN itself; the script's own creation of it would be refused
// and would make a complete database look failed. A role that exists already is therefore skipped.
bool RoleExists(TConnection &db, const QString &statement)
{
    static const QRegularExpression createRole(QStringLiteral("^CREATE\\s+ROLE\\s+(\\S+)\\s*$"),
                                               QRegularExpression::CaseInsensitiveOption);
    QRegularExpressionMatch m = createRole.match(statement.mid(BodyStart(statement)).trimmed());
    if (!m.hasMatch())
        return false;
    QString role = m.captured(1);
    // A quoted name keeps its case without the quotes, while an unquoted one is matched in upper
    // case, the form in which Firebird stores unquoted identifiers.
    if (role.startsWith(QLatin1Char('"')))
        role = role.mid(1, role.size() - 2);
    else
        role = role.toUpper();
    TResultSet r =
        db.Execute(QStringLiteral("SELECT COUNT(*) FROM RDB$ROLES WHERE RDB$ROLE_NAME = ?"), {role});
    // If the query returns no row, the value is 0 and the role counts as missing.
    return r.Rows.value(0).value(0).toLongLong() > 0;
}

// Makes the file and runs the script; the file is deleted again if it was made here and the
// creation did not complete, so that no half database is ever opened in place of the template.
void CreateWith(TConnection &db, const QString &fileName, const QString &script)
{
    bool created = false;
    try {
        db.Properties.clear();
        db.User = kOwner;
        db.Password = kPassword;
        db.Protocol = QLatin1String(FirebirdProtocol);
        db.HostName.clear();
        db.Database = fileName;
        db.Properties << QStringLiteral("dialect=3");
        const QString statement = CreateDatabaseStatement(fileName);
        db.Properties << QStringLiteral("CreateNewDatabase=") + statement;

        RegisterFirebirdDriver();
        // created is set only after this call succeeds. A file that the call refused to make, for
        // example one that was already there, is therefore never deleted by the catch below.
        FirebirdCreateDatabase(statement, {});
        created = true;
        db.Connect();
        for (const QString &s : SplitSqlScript(script)) {
            if (RoleExists(db, s))
                continue;
            db.Execute(s);
        }
        db.Disconnect();
    } catch (...) {
        // The connection is closed before the file is deleted.
        db.Disconnect();
        if (created)
            QFile::remove(fileName);
        throw;
    }
}

} // namespace

void CreateDatabaseFile(const QString &fileName)
{
    TConnection db;
    QString script = CreateScriptText();
    if (script.isEmpty())
        throw EDatabaseError(QStringLiteral("Das Skript zum Anlegen der Datenbank fehlt."));
    CreateWith(db, fileName, script);
}

void RunCreateScript(TDataModule_CreateDB &module, const QString &fileName)
{
    try {
        CreateWith(module.ZConnectionCreate, fileName, module.ZSQLProcessor1Script);
    } catch (const EDatabaseError &e) {
        ShowMessageBox(QStringLiteral("Fehler"), e.Message());
    } catch (const std::exception &e) {
        ShowMessageBox(QStringLiteral("Fehler"), QString::fromLocal8Bit(e.what()));
    }
}

int CreateDatabase(const QString &fileName)
{
    try {
        TDataModule_CreateDB module;
        RunCreateScript(module, fileName);
        return 0;
    } catch (...) {
        return -1;
    }
}

QString EngineFilePath(const QString &path)
{
    // Only spaces are trimmed, and spaces inside the path are kept: "  /a b.fdb " becomes "/a
    // b.fdb".
    qsizetype begin = 0, end = path.size();
    while (begin < end && path[begin] == QLatin1Char(' '))
        ++begin;
    while (end > begin && path[end - 1] == QLatin1Char(' '))
        --end;
    return path.mid(begin, end - begin);
}

bool CopyTemplateIfMissing(const QString &path, const QString &templatePath)
{
    QFileInfo target(path);
    // A symbolic link counts as present even when it points nowhere, so nothing is ever written
    // through it. The result is false when nothing was copied.
    if (target.exists() || target.isSymLink())
        return false;
    const QString folder = QFileInfo(path).path();
    if (!path.contains(QLatin1Char('/')))
        throw EDatabaseError(
            QStringLiteral("Das Verzeichnis \"%1\" kann nicht angelegt werden.").arg(folder));
    if (!MakeOwnerOnlyPath(folder)) {
        // errno is read straight away, before later calls can overwrite it.
        const int error = errno;
        throw EDatabaseError(QStringLiteral("Das Verzeichnis \"%1\" kann nicht angelegt werden.\r%2")
                                 .arg(folder, SystemErrorText(error, folder, TFileAccess::MakeFolder)));
    }

    QFile source(templatePath);
    // An unreadable template is no error here: the result is false and nothing is created.
    if (!source.open(QIODevice::ReadOnly))
        return false;
    // Without the copy the connection would only find the file missing: the user is told what
    // kept it from being written instead.
    const auto copyFailed = [&path](int error) {
        return EDatabaseError(QStringLiteral("Die leere Datenbank konnte nicht nach „%1“ kopiert werden.\r%2")
                                  .arg(path, SystemErrorText(error, path, TFileAccess::Write)));
    };
    // Copy into a temporary file beside the target and link it into place: the link fails if a
    // file appeared meanwhile, and a copy that breaks off never stands under the database's name.
    QByteArray tmp =
        QFile::encodeName(folder + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    int fd = mkstemp(tmp.data());
    if (fd < 0)
        throw copyFailed(errno);
    bool ok = true; // mkstemp makes it readable and writable for the user, whatever the template is
    int error = 0;  // why the copy could not be written
    char buffer[65536];
    while (ok) {
        qint64 got = source.read(buffer, sizeof buffer);
        // A read error stops the copy with ok false but error 0. The function then returns false
        // without throwing.
        if (got < 0)
            ok = false;
        if (got <= 0)
            break;
        if (!WriteAll(fd, QByteArray::fromRawData(buffer, got))) {
            ok = false;
            error = errno;
        }
    }
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        error = errno;
    }
    // A failed close is recorded only if nothing failed before it, so the first cause is the one
    // reported.
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    const QByteArray dest = QFile::encodeName(path);
    if (ok && ::link(tmp.constData(), dest.constData()) != 0) {
        // File systems without hard links: move it, still never over a file
        ok = errno != EEXIST && !QFileInfo::exists(path);
        if (ok && ::rename(tmp.constData(), dest.constData()) != 0) {
            ok = false;
            error = errno;
        }
    }
    ::unlink(tmp.constData());
    if (error != 0)
        throw copyFailed(error);
    return ok;
}

bool NewDatabaseNeedsQuestion(const QString &path, const QString &programDefault)
{
    const QFileInfo file(path);
    // A path without a folder, or a file or link that is already there, never leads to the
    // question.
    if (!path.contains(QLatin1Char('/')) || file.exists() || file.isSymLink())
        return false;
    const QFileInfo defaultFolder(QFileInfo(programDefault).path());
    const bool newInstallation = !defaultFolder.exists() && !defaultFolder.isSymLink();
    // The only case without a question is a first installation: the folder of the program default
    // does not exist and the path equals that default after cleanPath. For example,
    // "/x/reg//db.fdb" against "/x/reg/db.fdb" with /x/reg absent.
    return !(newInstallation && QDir::cleanPath(path) == QDir::cleanPath(programDefault));
}

bool ConfirmNewDatabase(const QString &path)
{
    const QString text =
        QStringLiteral("Die Datenbank\r%1\rist nicht vorhanden.\r"
                       "Wurde sie gelöscht oder verschoben, ist das Netzlaufwerk nicht verbunden, oder ist "
                       "der Pfad falsch eingetragen?\r\r"
                       "Soll dort eine neue, leere Datenbank angelegt werden? Die Nummerierung der "
                       "Urkunden beginnt dann wieder bei 1.\r\r"
                       "OK legt die neue Datenbank an, Abbruch legt nichts an.")
            .arg(path);
    // Only a result of 1 allows the database to be created; any other result means nothing is
    // made.
    return ShowMessageBox(QStringLiteral("Datenbank fehlt"), text) == 1;
}
