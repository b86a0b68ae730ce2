/*
 * Manages one database connection: Connect picks a driver from the override or else the registered
 * factories, attaches it with settings that may come from a log-on prompt, and routes the driver's
 * trace events to the registered listeners. Calls made through TPrivate::Run handle a lost
 * attachment. When the connection is known lost, Run attaches again with the saved settings before
 * the call. When the call itself finds the connection lost before doing anything, Run attaches
 * again and repeats it once. Clients are told before the driver is released. Free helpers name
 * trace categories, format trace events and turn column default literals into values.
 */
#include "platform/db_connection.h"

#include <map>

// Other, and any value that is not one of the listed enumerators, comes out as "Other".
QString TraceCategoryName(TTraceCategory category)
{
    switch (category) {
    case TTraceCategory::Connect:
        return QStringLiteral("Connect");
    case TTraceCategory::Disconnect:
        return QStringLiteral("Disconnect");
    case TTraceCategory::Transaction:
        return QStringLiteral("Transaction");
    case TTraceCategory::Execute:
        return QStringLiteral("Execute");
    case TTraceCategory::Prepare:
        return QStringLiteral("Prepare");
    case TTraceCategory::BindPrepared:
        return QStringLiteral("Bind prepared");
    case TTraceCategory::ExecutePrepared:
        return QStringLiteral("Execute prepared");
    case TTraceCategory::UnprepPrepared:
        return QStringLiteral("Unprepare prepared");
    case TTraceCategory::Other:
        break;
    }
    return QStringLiteral("Other");
}

// The error fields are set only when error is non-null; otherwise the event keeps TTraceEvent's
// defaults for them.
TTraceEvent MakeTraceEvent(TTraceCategory category, const QString &protocol, const QString &message,
                           const EDatabaseError *error)
{
    TTraceEvent e;
    e.Time = QDateTime::currentDateTime();
    e.Category = category;
    e.Protocol = protocol;
    e.Message = message;
    if (error) {
        e.Failed = true;
        e.ErrorCode = error->ErrorCode();
        e.Error = error->Message();
    }
    return e;
}

// Turns a column's default literal into a value of the field's type, or a null QVariant when it
// cannot. Surrounding quotes are stripped and doubled quotes collapsed, so 'it''s' becomes it's.
// Numbers may be quoted or not: "42" and "'42'" both give 42 for Integer, while "abc" gives null.
// Text, date and time types need the quotes.
QVariant DefaultLiteralValue(const QString &source, TFieldType type)
{
    if (source.isEmpty() || source.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
        return QVariant();
    QString literal = source;
    // The size check keeps a lone "'" from counting as quoted.
    bool quoted =
        source.size() >= 2 && source.startsWith(QLatin1Char('\'')) && source.endsWith(QLatin1Char('\''));
    if (quoted)
        literal = source.mid(1, source.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
    bool ok = false;
    switch (type) {
    case TFieldType::SmallInt:
    case TFieldType::Integer:
    case TFieldType::BigInt: {
        // Every integer type comes out as a qint64.
        qint64 n = literal.toLongLong(&ok);
        return ok ? QVariant(n) : QVariant();
    }
    case TFieldType::Float: {
        double d = literal.toDouble(&ok);
        return ok ? QVariant(d) : QVariant();
    }
    case TFieldType::String:
    case TFieldType::Memo:
    case TFieldType::Blob:
        // An unquoted default of a text type gives null, not the literal.
        return quoted ? QVariant(literal) : QVariant();
    case TFieldType::Date: {
        QDate d = QDate::fromString(literal, Qt::ISODate);
        return quoted && d.isValid() ? QVariant(d) : QVariant();
    }
    case TFieldType::DateTime: {
        QDateTime d = QDateTime::fromString(literal, Qt::ISODate);
        return quoted && d.isValid() ? QVariant(d) : QVariant();
    }
    case TFieldType::Time: {
        QTime t = QTime::fromString(literal, Qt::ISODate);
        return quoted && t.isValid() ? QVariant(t) : QVariant();
    }
    case TFieldType::Unknown:
        break;
    }
    return QVariant();
}

// Example: "2024-01-05 10:00:00 cat: Execute, proto: x, msg: select", followed by ", errcode: N,
// error: ..." only for failed events.
QString TTraceEvent::Text() const
{
    QString s = Time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + QStringLiteral(" cat: ") +
                TraceCategoryName(Category);
    if (!Protocol.isEmpty())
        s += QStringLiteral(", proto: ") + Protocol;
    s += QStringLiteral(", msg: ") + Message;
    if (Failed)
        s += QStringLiteral(", errcode: ") + QString::number(ErrorCode) + QStringLiteral(", error: ") + Error;
    return s;
}

namespace
{
// A function-local static is built on first use, so registrations made from other static
// initialisers still find it; it keeps registration order.
std::vector<std::pair<QString, TDriverFactory>> &Factories()
{
    static std::vector<std::pair<QString, TDriverFactory>> factories;
    return factories;
}
TDriverFactory &Override()
{
    static TDriverFactory factory;
    return factory;
}
} // namespace

struct TConnection::TPrivate {
    std::unique_ptr<TDbDriver> Driver;
    TConnectionSettings Settings; // of the last successful Connect, log-on answers included
    bool Lost = false;            // the driver's attachment is known to be gone
    std::vector<IConnectionClient *> Clients;
    std::map<int, std::function<void(const TTraceEvent &)>> Listeners;
    int NextListener = 1;
    // Points at the connection's OnConnectionLog, so a handler assigned after construction is
    // still used.
    std::function<void(const QString &)> *Log = nullptr;

    TDbDriver &Live()
    {
        // A lost connection still counts as connected: the next call attaches again.
        if (!Driver || (!Driver->Connected() && !Lost))
            throw EDatabaseError(QStringLiteral("Keine Verbindung zur Datenbank."));
        return *Driver;
    }

    void WriteLog(const QString &line)
    {
        if (Log && *Log)
            (*Log)(line);
    }

    // What the user reads when the connection is gone and could not be made again (or went in
    // the middle of a transaction): what happened, that the next command tries again, and the
    // server's own words.
    static EDatabaseError Explained(const EDatabaseError &e)
    {
        return EDatabaseError(
            QStringLiteral("Die Verbindung zum Datenbankserver ist unterbrochen. Der nächste "
                           "Befehl verbindet von selbst neu.\r") +
                e.Message(),
            e.ErrorCode(), TDbErrorKind::ConnectionLost);
    }

    // Only the first loss is logged; further failures while Lost is set add no line.
    void NoteLost(const EDatabaseError &e)
    {
        if (!Lost)
            WriteLog(QStringLiteral("Verbindung zur Datenbank verloren: ") + e.Message());
        Lost = true;
    }

    // Attaches the driver again with the last settings; the clients stay as they are.
    void Reconnect()
    {
        // Disconnecting first lets the same driver object attach again, so references from Live
        // stay valid.
        try {
            Driver->Disconnect();
        } catch (...) {
            // The old attachment is gone with the server; letting go of it may fail.
        }
        try {
            Driver->Connect(Settings);
        } catch (const EDatabaseError &e) {
            WriteLog(QStringLiteral("Neue Verbindung zur Datenbank nicht möglich: ") + e.Message());
            // A failed re-attach is reported as a lost connection, and Lost stays set, so the next
            // call tries again.
            throw Explained(EDatabaseError(e.Message(), e.ErrorCode(), TDbErrorKind::ConnectionLost));
        }
        Lost = false;
        WriteLog(QStringLiteral("Verbindung zur Datenbank wiederhergestellt."));
    }

    // Runs a call of the driver, attaching again first when the connection is known lost, and
    // once more after attaching again when the call found it lost before doing anything.
    template <class F> auto Run(F call) -> decltype(call(*Driver))
    {
        TDbDriver &driver = Live();
        if (Lost && !driver.InTransaction())
            Reconnect();
        // Taken before the call: a failed call is repeated only when no transaction was open and
        // the error says nothing ran (NotExecuted). Otherwise the explained error is thrown,
        // because re-attaching would drop the transaction's work.
        const bool inTransaction = driver.InTransaction();
        try {
            return call(driver);
        } catch (const EDatabaseError &e) {
            if (!e.ConnectionLost())
                throw;
            NoteLost(e);
            if (inTransaction || !e.NotExecuted())
                throw Explained(e);
        }
        // The repeated call is not guarded; if it fails too, its error reaches the caller
        // unchanged.
        Reconnect();
        return call(*Driver);
    }
};

TConnection::TConnection() : d(std::make_unique<TPrivate>())
{
    d->Log = &OnConnectionLog;
}

// Disconnect also warns the clients, so they see ConnectionClosing before the connection goes.
TConnection::~TConnection()
{
    Disconnect();
}

// The first registration of a name wins; later ones with the same name are ignored.
void TConnection::RegisterDriver(const QString &name, TDriverFactory factory)
{
    for (const auto &[known, f] : Factories())
        if (known == name)
            return;
    Factories().emplace_back(name, std::move(factory));
}

void TConnection::SetDriverOverride(TDriverFactory factory)
{
    Override() = std::move(factory);
}

void TConnection::Connect()
{
    // A lost connection counts as connected, so Connect does not replace its driver.
    if (Connected())
        return;
    std::unique_ptr<TDbDriver> driver;
    // The override is asked first, then each factory in registration order until one returns a
    // driver for the protocol.
    if (Override())
        driver = Override()(Protocol);
    for (auto &[name, f] : Factories()) {
        if (driver)
            break;
        driver = f(Protocol);
    }
    if (!driver)
        throw EDatabaseError(QStringLiteral("Kein Datenbanktreiber für das Protokoll \"%1\".").arg(Protocol));

    TConnectionSettings settings{Protocol, HostName, Port, Database, User, Password, Properties};
    if (LoginPrompt) {
        QString user = User, password = Password;
        // OnLogin may change the user and password; a missing handler or a false answer cancels
        // the connect.
        if (!OnLogin || !OnLogin(user, password))
            throw EDatabaseError(QStringLiteral("Anmeldung abgebrochen."));
        settings.User = user;
        settings.Password = password;
    }
    // Set before Connect, so the trace events of connecting already reach the listeners.
    driver->OnTrace = [this](const TTraceEvent &e) {
        // Listeners may be removed while one runs: iterate over a copy.
        auto listeners = d->Listeners;
        for (auto &[id, l] : listeners)
            l(e);
    };
    driver->Connect(settings);
    // The driver and settings are kept only after Connect succeeds; if it throws, the new driver
    // is destroyed and the previous state stays.
    d->Driver = std::move(driver);
    d->Settings = settings;
    d->Lost = false;
}

void TConnection::Disconnect()
{
    // Iterates over a copy because a client may remove itself while it is warned. Errors are
    // swallowed so the driver is always released.
    auto clients = d->Clients;
    for (auto *c : clients) {
        try {
            c->ConnectionClosing();
        } catch (...) {
        }
    }
    if (d->Driver) {
        try {
            d->Driver->Disconnect();
        } catch (...) {
        }
        d->Driver.reset();
    }
    d->Lost = false;
}

bool TConnection::Connected() const
{
    return d->Driver && (d->Driver->Connected() || d->Lost);
}

bool TConnection::SingleByteText() const
{
    return d->Driver && d->Driver->SingleByteText();
}

TResultSet TConnection::Execute(const QString &sql, const QVariantList &params)
{
    return d->Run([&](TDbDriver &driver) { return driver.Execute(sql, params); });
}

// An empty pair of table lists starts a plain transaction; otherwise the driver reserves the
// tables.
void TConnection::StartTransaction(const QStringList &protectedTables, const QStringList &sharedTables)
{
    // Nothing has been done in a transaction that could not start: starting again is safe.
    d->Run([&](TDbDriver &driver) {
        try {
            if (protectedTables.isEmpty() && sharedTables.isEmpty())
                driver.StartTransaction();
            else
                driver.StartReservingTransaction(protectedTables, sharedTables);
        } catch (EDatabaseError &e) {
            // Marking the error NotExecuted lets Run re-attach and start the transaction once
            // more.
            e.SetNotExecuted(true);
            throw;
        }
    });
}
// Commit bypasses Run, so a loss during commit is never retried: it is flagged for the next call
// and reported as explained.
void TConnection::Commit()
{
    TDbDriver &driver = d->Live();
    try {
        driver.Commit();
    } catch (const EDatabaseError &e) {
        if (!e.ConnectionLost())
            throw;
        d->NoteLost(e);
        throw TPrivate::Explained(e);
    }
}
// A loss during rollback is only noted, not thrown; the next call re-attaches. Other errors reach
// the caller.
void TConnection::Rollback()
{
    TDbDriver &driver = d->Live();
    try {
        driver.Rollback();
    } catch (const EDatabaseError &e) {
        if (!e.ConnectionLost())
            throw;
        d->NoteLost(e);
    }
}
bool TConnection::InTransaction() const
{
    return d->Driver && d->Driver->InTransaction();
}

qint64 TConnection::GeneratorValue(const QString &generator, qint64 increment)
{
    return d->Run([&](TDbDriver &driver) { return driver.GeneratorValue(generator, increment); });
}

QVector<TColumnInfo> TConnection::TableColumns(const QString &table)
{
    return d->Run([&](TDbDriver &driver) { return driver.TableColumns(table); });
}

QStringList TConnection::PrimaryKey(const QString &table)
{
    return d->Run([&](TDbDriver &driver) { return driver.PrimaryKey(table); });
}

void TConnection::AddClient(IConnectionClient *client)
{
    // Adding a client twice has no effect.
    if (std::find(d->Clients.begin(), d->Clients.end(), client) == d->Clients.end())
        d->Clients.push_back(client);
}

void TConnection::RemoveClient(IConnectionClient *client)
{
    d->Clients.erase(std::remove(d->Clients.begin(), d->Clients.end(), client), d->Clients.end());
}

int TConnection::AddTraceListener(std::function<void(const TTraceEvent &)> listener)
{
    // Ids start at 1 and are never reused, so removing an old id cannot remove a newer listener.
    int id = d->NextListener++;
    d->Listeners[id] = std::move(listener);
    return id;
}

void TConnection::RemoveTraceListener(int id)
{
    d->Listeners.erase(id);
}
