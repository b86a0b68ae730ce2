// The driver itself: attaching to a database and letting it go, the name the client library is
// given for a database, the embedded engine's lock folder, creating a database file, generators,
// what the system tables say of a table's columns and key, and the driver's registration.
// Transactions lie in fb_driver_transaction.cpp, statements and their cache in
// fb_driver_statement.cpp, values to and from the server in fb_driver_values.cpp, blobs in
// fb_driver_blob.cpp and the server's error words in fb_driver_errors.cpp.
#include "platform/fb_driver.h"

#include "platform/fb_driver_private.h"
#include "platform/u_cp1252.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

QString FirebirdDatabaseName(const QString &host, int port, const QString &path)
{
    if (host.isEmpty() || host == QLatin1String("LOCALHOST"))
        return path;
    QString name = host;
    if (port > 0)
        name += QLatin1Char('/') + QString::number(port);
    return name + QLatin1Char(':') + path;
}

void PrepareEmbeddedEngine()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    if (qEnvironmentVariableIsSet("FIREBIRD_LOCK"))
        return;
    // The engine's default lock folder belongs to the server's account; the program runs under the
    // user's own. One folder per user keeps the user's programs together; two processes on one
    // file are kept apart by the engine's exclusive lock on the file itself.
    QByteArray dir = QFile::encodeName(QDir::tempPath() + QStringLiteral("/velloran-firebird-") +
                                       QString::number(getuid()));
    mkdir(dir.constData(), 0700);
    struct stat sb;
    if (lstat(dir.constData(), &sb) != 0 || !S_ISDIR(sb.st_mode) || sb.st_uid != getuid() ||
        access(dir.constData(), W_OK | X_OK) != 0) {
        dir = QFile::encodeName(QDir::tempPath() + QStringLiteral("/velloran-firebird-XXXXXX"));
        if (!mkdtemp(dir.data()))
            return;
    }
    setenv("FIREBIRD_LOCK", dir.constData(), 1);
}

void FirebirdCreateDatabase(const QString &statement, const std::function<void(const TTraceEvent &)> &trace)
{
    PrepareEmbeddedEngine();
    TStatus st;
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    // The file name is handed to the file system as it is: in the local (UTF-8) encoding.
    QByteArray text = statement.toUtf8();
    isc_dsql_execute_immediate(st, &db, &tr, 0, text.constData(), 3, nullptr);
    if (st.Failed()) {
        EDatabaseError e(FirebirdErrorText(st.v), int(st.v[1]));
        if (trace)
            trace(MakeTraceEvent(TTraceCategory::Execute, QLatin1String(FirebirdProtocol), statement, &e));
        throw e;
    }
    if (trace)
        trace(MakeTraceEvent(TTraceCategory::Execute, QLatin1String(FirebirdProtocol), statement, nullptr));
    if (tr) {
        TStatus s2;
        isc_commit_transaction(s2, &tr);
    }
    TStatus s3;
    isc_detach_database(s3, &db);
    CheckStatus(s3);
}

namespace fb_detail
{

void TFbDriver::Connect(const TConnectionSettings &settings)
{
    if (FDb)
        Disconnect();
    FProtocol = settings.Protocol;
    FName = FirebirdDatabaseName(settings.HostName, settings.Port, settings.Database);
    QString message = QStringLiteral("CONNECT TO \"%1\" AS USER \"%2\"").arg(FName, settings.User);
    try {
        PrepareEmbeddedEngine();
        std::string dpb(1, char(isc_dpb_version1));
        auto add = [&dpb](char tag, const QByteArray &value) {
            if (value.size() > 255)
                throw EDatabaseError(QStringLiteral("Anmeldedaten zu lang."));
            dpb += tag;
            dpb += char(value.size());
            dpb.append(value.constData(), size_t(value.size()));
        };
        // Neither is named in the message: the password must not reach the screen or the log.
        auto credential = [](const QString &value, const QString &what) {
            try {
                return ToCp1252(value);
            } catch (const ECp1252Error &) {
                throw EDatabaseError(
                    QStringLiteral(
                        "%1 enthält Zeichen, die die Anmeldung an der Datenbank nicht übertragen kann.")
                        .arg(what));
            }
        };
        if (!settings.User.isEmpty())
            add(isc_dpb_user_name, credential(settings.User, QStringLiteral("Der Benutzername")));
        if (!settings.Password.isEmpty())
            add(isc_dpb_password, credential(settings.Password, QStringLiteral("Das Passwort")));
        add(isc_dpb_lc_ctype, QByteArrayLiteral("NONE"));
        dpb += char(isc_dpb_sql_dialect);
        dpb += char(4);
        dpb.append("\x03\x00\x00\x00", 4);

        QByteArray path = QFile::encodeName(FName);
        TStatus st;
        isc_db_handle h = 0;
        isc_attach_database(st, short(path.size()), path.constData(), &h, short(dpb.size()), dpb.data());
        CheckStatus(st);
        FDb = h;
    } catch (const EDatabaseError &e) {
        Trace(TTraceCategory::Connect, message, &e);
        throw;
    }
    Trace(TTraceCategory::Connect, message);
}

void TFbDriver::Disconnect()
{
    if (!FDb)
        return;
    FTransaction.reset(); // an explicit transaction still open is rolled back
    FCache.Clear();       // the statements belong to the attachment; a lost one lets them go too
    QString message = QStringLiteral("DISCONNECT FROM \"%1\"").arg(FName);
    TStatus st;
    isc_detach_database(st, &FDb);
    FDb = 0;
    if (st.Failed()) {
        EDatabaseError e(FirebirdErrorText(st.v), int(st.v[1]));
        Trace(TTraceCategory::Disconnect, message, &e);
        throw e;
    }
    Trace(TTraceCategory::Disconnect, message);
}

qint64 TFbDriver::GeneratorValue(const QString &generator, qint64 increment)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    if (!name.match(generator).hasMatch())
        throw EDatabaseError(QStringLiteral("Ungültiger Generatorname \"%1\".").arg(generator));
    TResultSet r = Run(
        QStringLiteral("SELECT GEN_ID(%1, %2) FROM RDB$DATABASE").arg(generator).arg(increment), {}, true);
    return r.Rows.value(0).value(0).toLongLong();
}

namespace
{

// The default clause as the schema holds it ("DEFAULT 0", "default 'U'"), as a value of the column's
// type. Defaults that stand for the moment of the insert ('NOW', CURRENT_TIMESTAMP ...) give null:
// the server fills them when the insert leaves the column out.
QVariant ParseDefault(QString source, TFieldType type)
{
    source = source.trimmed();
    if (source.startsWith(QLatin1String("DEFAULT"), Qt::CaseInsensitive))
        source = source.mid(7).trimmed();
    return DefaultLiteralValue(source, type);
}

} // namespace

QVector<TColumnInfo> TFbDriver::TableColumns(const QString &table)
{
    TResultSet r =
        Run(QStringLiteral(
                "SELECT rf.RDB$FIELD_NAME, f.RDB$FIELD_TYPE, f.RDB$FIELD_SUB_TYPE, f.RDB$FIELD_LENGTH, "
                "f.RDB$CHARACTER_LENGTH, f.RDB$FIELD_SCALE, COALESCE(rf.RDB$NULL_FLAG, f.RDB$NULL_FLAG, 0), "
                "rf.RDB$DEFAULT_SOURCE, f.RDB$DEFAULT_SOURCE "
                "FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
                "WHERE rf.RDB$RELATION_NAME = ? ORDER BY rf.RDB$FIELD_POSITION"),
            {table.trimmed().toUpper()});
    QVector<TColumnInfo> columns;
    for (const auto &row : r.Rows) {
        TColumnInfo c;
        c.Name = row[0].toString().trimmed();
        c.Relation = table.trimmed().toUpper();
        int type = row[1].toInt();
        int subType = row[2].toInt();
        int scale = row[5].toInt();
        c.Scale = -scale;
        switch (type) {
        case 7:
            c.Type = scale ? TFieldType::Float : TFieldType::SmallInt;
            break;
        case 8:
            c.Type = scale ? TFieldType::Float : TFieldType::Integer;
            break;
        case 16:
            c.Type = scale ? TFieldType::Float : TFieldType::BigInt;
            break;
        case 10:
        case 11:
        case 27:
            c.Type = TFieldType::Float;
            break;
        case 14:
        case 37:
            c.Type = TFieldType::String;
            c.Size = row[4].isNull() ? row[3].toInt() : row[4].toInt();
            break;
        case 12:
            c.Type = TFieldType::Date;
            break;
        case 13:
            c.Type = TFieldType::Time;
            break;
        case 35:
            c.Type = TFieldType::DateTime;
            break;
        case 261:
            c.Type = subType == 1 ? TFieldType::Memo : TFieldType::Blob;
            break;
        default:
            c.Type = TFieldType::Unknown;
            break;
        }
        c.Nullable = row[6].toInt() == 0;
        QString source = !row[7].isNull() ? row[7].toString() : row[8].toString();
        if (row[7].typeId() == QMetaType::QByteArray || row[8].typeId() == QMetaType::QByteArray)
            source = FromCp1252(!row[7].isNull() ? row[7].toByteArray() : row[8].toByteArray());
        c.DefaultValue = ParseDefault(source, c.Type);
        columns.push_back(c);
    }
    return columns;
}

QStringList TFbDriver::PrimaryKey(const QString &table)
{
    TResultSet r =
        Run(QStringLiteral("SELECT s.RDB$FIELD_NAME FROM RDB$RELATION_CONSTRAINTS c "
                           "JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = c.RDB$INDEX_NAME "
                           "WHERE c.RDB$RELATION_NAME = ? AND c.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' "
                           "ORDER BY s.RDB$FIELD_POSITION"),
            {table.trimmed().toUpper()});
    QStringList key;
    for (const auto &row : r.Rows)
        key << row[0].toString().trimmed();
    return key;
}

} // namespace fb_detail

std::unique_ptr<TDbDriver> NewFirebirdDriver()
{
    return std::make_unique<fb_detail::TFbDriver>();
}

void RegisterFirebirdDriver()
{
    TConnection::RegisterDriver(QStringLiteral("firebird"),
                                [](const QString &protocol) -> std::unique_ptr<TDbDriver> {
                                    if (protocol.startsWith(QLatin1String("firebird"), Qt::CaseInsensitive))
                                        return NewFirebirdDriver();
                                    return nullptr;
                                });
}
