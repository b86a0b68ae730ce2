// The data module's connection to the database of the configured kind.
#include "base/F_Messagesbox.h"
#include "base/u_logfile.h"
#include "platform/db_binder.h"
#include "platform/fb_driver.h"
#include "platform/odbc_driver.h"
#include "platform/u_logindialog.h"
#include "register/dm_createDB.h"
#include "register/dm_notar.h"
#include "register/u_VelloranConfig.h"
#include "register/u_unsavedvalues.h"

namespace
{
const char *const ConnectFailure =
    "Verbindung zum DB-Server ist nicht möglich.\rBitte Fragen Sie bitte Ihren "
    "Systemadministrator.\rMöchten Sie die Konfiguration öffnen?\r";

// The embedded engine lets one program at a time open the file.
const char *const InUseElsewhere =
    "Die Urkundenrolle ist bereits in einem anderen Programm auf diesem Computer geöffnet:\r%1\r\r"
    "Bitte arbeiten Sie dort weiter, oder beenden Sie das andere Programm und starten Sie dieses "
    "erneut.\r\r";

TDataModul_Notar::TConnectionChoice ConfiguredConnection()
{
    return {ProgramConfig.ConnectionString, ProgramConfig.DBType, ProgramConfig.Autologon};
}
} // namespace

void TDataModul_Notar::ClearConnection()
{
    ZConnectionFirebird.Password.clear();
    ZConnectionFirebird.User.clear();
    ZConnectionFirebird.Database.clear();
    ZConnectionFirebird.HostName.clear();
    ZConnectionFirebird.Properties.clear();
}

// Disconnecting closes every dataset; a record being edited is written first, as moving away from
// it would, so that reconnecting never throws typed-in data away.
void TDataModul_Notar::PostPendingEdits()
{
    for (TDataSet *d : AllDataSets()) {
        if (d->State() != TDataSetState::Edit && d->State() != TDataSetState::Insert)
            continue;
        try {
            d->CheckBrowseMode();
        } catch (...) {
            WriteLog(QStringLiteral("Exception Post: ") + d->objectName(), 1);
        }
    }
}

// Only the program's own default database on a new installation is made without a word. Any other
// missing file may be a register that has been in use (deleted, a network share not mounted, a path
// mistyped): an empty one in its place would start the numbering again at 1, so the user is asked.
// False when the user declined; then nothing is made and nothing is closed.
bool TDataModul_Notar::ConfirmMissingLocalDatabase(const QString &path, bool &asked)
{
    asked = NewDatabaseNeedsQuestion(path, ProgramFolder + QStringLiteral("DATABASE/NOTAR.FDB"));
    if (asked && !ConfirmNewDatabase(path)) {
        NewDatabaseDeclined = true;
        WriteLog(QStringLiteral("Keine neue Datenbank angelegt: ") + path, 1);
        return false;
    }
    return true;
}

// A failed copy shows as a failed connect.
void TDataModul_Notar::MakeMissingLocalDatabase(const QString &path, bool asked)
{
    const bool copied = CopyTemplateIfMissing(path, ProgramFolder + QStringLiteral("EmptyDB/NOTAR.FDB"));
    if (asked && copied)
        WriteLog(QStringLiteral("Neue leere Datenbank angelegt: ") + path, 1);
}

namespace
{
// The database a connection reads, as the connection was set for it: kind, host and path.
QString DatabaseOf(const TConnection &connection)
{
    return connection.Protocol + QLatin1Char('\n') + connection.HostName + QLatin1Char('\n') +
           connection.Database;
}

// That database as the user names it in the settings.
QString DatabaseName(const QString &database)
{
    const QStringList parts = database.split(QLatin1Char('\n'));
    if (parts.size() < 3 || parts[1].isEmpty() || parts[1] == QLatin1String("LOCALHOST"))
        return parts.value(2);
    return parts[1] + QLatin1Char('=') + parts[2];
}

// A record being edited that could not be written before the connection was made anew: its values
// are kept, to be put back into edit once the connection stands again.
template <class TRecord>
void KeepPendingRecord(TDataSet &ds, const QString &keyField, const QString &database, TRecord &pending,
                       const QString &noun)
{
    if (ds.State() != TDataSetState::Edit && ds.State() != TDataSetState::Insert)
        return;
    pending = {};
    pending.State = ds.State();
    pending.ConnectionString = database;
    try {
        pending.Key = ds.FieldByName(keyField)->Value();
        for (int i = 0; i < ds.FieldCount(); ++i)
            pending.Values.append({ds.Fields(i)->FieldName(), ds.Fields(i)->Value()});
    } catch (...) {
        pending = {};
        return;
    }
    // Closing the dataset shows the record's values in its controls: what they hold beyond
    // that is kept too.
    for (const TWindowBinder &b : BindersOf(&ds))
        for (const TDBBinder::TPendingText &typed : b.Binder->PendingTexts())
            pending.Typed.append({b.Binder, typed.Control, typed.Text});
    WriteLog(QStringLiteral("Ungespeicherte %1 bleibt für die neue Verbindung erhalten.").arg(noun), 1);
}

// Puts a kept record back into edit (a new one is appended again) with its values and the texts
// typed beside them, once the connection stands again; open readies the dataset first. What cannot
// be put back is told, the record named by its noun ("Urkunde", "Person").
template <class TRecord>
void RestorePendingRecord(TDataSet &ds, const QString &keyField, const QString &database, TRecord &kept,
                          const QString &noun, const std::function<void()> &open = {})
{
    if (kept.State == TDataSetState::Browse)
        return;
    const TRecord pending = kept;
    kept = {};
    try {
        // Another database has other records under the same keys.
        if (pending.ConnectionString != database)
            throw EDatabaseError(QStringLiteral("Sie gehören zur Datenbank %1.")
                                     .arg(MaskConnectionPasswords(DatabaseName(pending.ConnectionString))));
        if (open)
            open();
        if (pending.State == TDataSetState::Edit) {
            if (!ds.Locate(keyField, pending.Key))
                throw EDatabaseError(QStringLiteral("Die %1 ist nicht mehr vorhanden.").arg(noun));
            ds.Edit();
        } else {
            ds.Append();
        }
        for (const auto &[name, value] : pending.Values)
            if (name.compare(keyField, Qt::CaseInsensitive) != 0)
                ds.FieldByName(name)->SetValue(value);
        for (const auto &typed : pending.Typed)
            if (typed.Binder && typed.Control)
                typed.Binder->Retype(typed.Control, typed.Text);
        WriteLog(
            QStringLiteral("Ungespeicherte %1 nach der neuen Verbindung wieder in Bearbeitung.").arg(noun),
            1);
    } catch (const std::exception &e) {
        ShowMessageBoxOK(QStringLiteral("Fehler"),
                         QStringLiteral("Die ungespeicherten Änderungen der %1 konnten nach der neuen "
                                        "Verbindung nicht wiederhergestellt werden.\r")
                                 .arg(noun) +
                             ErrorMessage(e));
    }
}
} // namespace

// The records are kept with the database they were read from (the connection is still set for
// it), so that they are never put into the same keys of another one.
void TDataModul_Notar::KeepPendingRecords()
{
    const QString database = DatabaseOf(ZConnectionFirebird);
    KeepPendingRecord(*DeedsDataSet(), QStringLiteral("IDM_URKUNDE"), database, FPendingDeed,
                      QStringLiteral("Urkunde"));
    KeepPendingRecord(ZTablePerson, QStringLiteral("IDM_PERSON"), database, FPendingPerson,
                      QStringLiteral("Person"));
}

void TDataModul_Notar::RestorePendingRecords()
{
    const QString database = DatabaseOf(ZConnectionFirebird);
    RestorePendingRecord(*DeedsDataSet(), QStringLiteral("IDM_URKUNDE"), database, FPendingDeed,
                         QStringLiteral("Urkunde"));
    // The person table is not among the datasets a connection opens: for the person kept it is
    // opened again, with the two lists of representatives beside it, as the person window has them.
    RestorePendingRecord(
        ZTablePerson, QStringLiteral("IDM_PERSON"), database, FPendingPerson, QStringLiteral("Person"),
        [this] {
            for (TDataSet *ds : std::initializer_list<TDataSet *>{&ZTablePerson, &VertretenDurch, &Vertritt})
                if (!ds->Active())
                    ds->Open();
        });
}

void TDataModul_Notar::OpenConnectionAndDatasets()
{
    ZConnectionFirebird.Connect();
    WriteLog(QStringLiteral("open ZConnectionFirebird.Connect"), 1);
    ConnectionInUse = FConnecting;
    PrepareNumbering();
    // Each only when closed: after a failed start-up connect some may be open already.
    const auto open = [](TDataSet &ds, const char *logLine) {
        if (!ds.Active())
            ds.Open();
        WriteLog(QLatin1String(logLine), 1);
    };
    open(*DeedsDataSet(), "open JvDataSourceUrkunde.dataset");
    open(ZTableUrkundeBeteiligte, "open JUrkundeBeteiligte");
    open(TaPerson2Urkunde, "open Person2Urkunde");
    open(ZTableVorfallBezeichnung, "open Bezeichnung");
}

void TDataModul_Notar::ConnectOnceMore()
{
    OpenConnectionAndDatasets();
    ConnectFailed = false;
}

// The settings keep the register in use when the user declined the one they name: a mistyped path
// saved there would be asked about again by every later connect and at the next start, where the
// answer Abbruch leaves no register at all.
void TDataModul_Notar::KeepSettingsOfConnectionInUse(const QString &declined)
{
    if (!ConnectionInUse || declined != ProgramConfig.ConnectionString)
        return;
    if (*ConnectionInUse == ConfiguredConnection())
        return;
    ProgramConfig.ConnectionString = ConnectionInUse->ConnectionString;
    ProgramConfig.DBType = ConnectionInUse->DBType;
    ProgramConfig.Autologon = ConnectionInUse->Autologon;
    QString reason;
    if (!SaveConfigWithNotaryData(&reason)) {
        ShowError(QStringLiteral("Die Einstellungen konnten nicht auf die Datenbank in Gebrauch "
                                 "zurückgesetzt werden:\r%1\r\r%2\r\rBitte öffnen Sie die Konfiguration "
                                 "und prüfen Sie die Datenbank.")
                      .arg(VelloranConfigFileName(), reason));
        return;
    }
    WriteLog(MaskConnectionPasswords(QStringLiteral("Einstellungen behalten die Datenbank in Gebrauch: ") +
                                     ProgramConfig.ConnectionString),
             1);
}

void TDataModul_Notar::ConnectDatabase(const QString &connectionString)
{
    const QString &s = connectionString;
    NewDatabaseDeclined = false;
    DatabaseInUse = false;
    QString host, path;
    const int p = s.indexOf(QLatin1Char('='));
    if (p >= 0) {
        host = s.left(p);
        path = s.mid(p + 1).left(255);
    } else {
        host = QStringLiteral("LOCALHOST");
        path = s;
    }
    // Asked before anything is closed: when the user declines, the connection in use stays as it
    // is (at start-up there is none, and the program ends).
    const bool localFile = ProgramConfig.DBType == 0 && host == QLatin1String("LOCALHOST");
    bool newDatabaseAsked = false;
    if (localFile && !ConfirmMissingLocalDatabase(EngineFilePath(path), newDatabaseAsked)) {
        KeepSettingsOfConnectionInUse(s);
        return;
    }
    ConnectFailed = false;
    FConnecting = ConfiguredConnection();
    FConnecting.ConnectionString = s;
    PostPendingEdits();
    // A deed that could not be written is not thrown away with the datasets: it comes back into
    // edit once the connection stands again.
    KeepPendingRecords();
    try {
        ZConnectionFirebird.Disconnect();
    } catch (...) {
    }
    try {
        WriteLog(MaskConnectionPasswords(QStringLiteral("Verbinde zur SQL:") + host +
                                         QStringLiteral(" Pfad:") + path),
                 1);
        ZConnectionFirebird.Database = path;
        ZConnectionFirebird.HostName = host;

        const int kind = ProgramConfig.DBType;
        if (kind == 0) {
            if (ProgramConfig.Autologon) {
                ZConnectionFirebird.Password = QStringLiteral("pinewheel");
                ZConnectionFirebird.User = QStringLiteral("sysdba");
            }
            // A missing local file is made from the empty template.
            if (localFile)
                MakeMissingLocalDatabase(EngineFilePath(path), newDatabaseAsked);
        } else if (kind == 1) {
            ClearConnection();
            ZConnectionFirebird.Database = path;
            ZConnectionFirebird.HostName = host;
            ZConnectionFirebird.Protocol = QStringLiteral("mssql");
            if (ZConnectionFirebird.HostName.isEmpty())
                ZConnectionFirebird.HostName = QStringLiteral("localhost\\SQLEXPRESS");
            if (ZConnectionFirebird.Database.isEmpty())
                ZConnectionFirebird.Database = QStringLiteral("Notar");
            WriteLog(MaskConnectionPasswords(QStringLiteral("Verbinde zur MS-SQL:") +
                                             ZConnectionFirebird.HostName + QStringLiteral(" DATABASE:") +
                                             ZConnectionFirebird.Database),
                     1);
            if (!ProgramConfig.ConnectionParameters.isEmpty())
                ZConnectionFirebird.Properties << ProgramConfig.ConnectionParameters;
            else
                ZConnectionFirebird.Properties << QStringLiteral("AutoEncodeStrings=ON")
                                               << QStringLiteral("controls_cp=CP_UTF16");
        } else if (kind == 2) {
            ClearConnection();
            ZConnectionFirebird.HostName.clear();
            ZConnectionFirebird.Protocol = QStringLiteral("ado");
            ZConnectionFirebird.Database = s.isEmpty() ? QStringLiteral("Data Source=Notar") : s;
            WriteLog(
                MaskConnectionPasswords(QStringLiteral("Verbinde zur ADO:") + ZConnectionFirebird.HostName +
                                        QStringLiteral(" Connectionstring:") + ZConnectionFirebird.Database),
                1);
        }

        if (ProgramConfig.Autologon) {
            ZConnectionFirebird.Properties << QStringLiteral("NTAuth=True");
            ZConnectionFirebird.LoginPrompt = false;
        } else {
            ZConnectionFirebird.LoginPrompt = true;
            if (!ZConnectionFirebird.OnLogin)
                ZConnectionFirebird.OnLogin = [this](QString &user, QString &password) {
                    return ShowLoginDialog(user, password, ZConnectionFirebird.Database);
                };
        }

        if (kind != 0) {
            for (TDataSet *d : TablesAndQueries()) {
                try {
                    d->ClearSequence();
                } catch (...) {
                }
            }
            JvDataSourceUrkunde.SetDataSet(&ZTableUrkunde);
        }

        for (const QString &line : ZConnectionFirebird.Properties)
            WriteLog(MaskConnectionPasswords(line), 1);

        OpenConnectionAndDatasets();
        // The deeds table of the MS-SQL and ADO kinds may just have been bound without the year's
        // filter (the year was set on the query before): put the active year back, so that the
        // deeds shown and numbered never belong to another year. The query keeps its year SQL.
        if (ActiveYear != 0 && kind != 0)
            SetYear(ActiveYear);
        RestorePendingRecords();
    } catch (const std::exception &e) {
        ConnectFailed = true;
        // The message goes into the log with the message box's own line: no password in it.
        const auto *database = dynamic_cast<const EDatabaseError *>(&e);
        if (localFile && database && database->Kind() == TDbErrorKind::InUse) {
            DatabaseInUse = true;
            // Another settings dialog would not help: the file is held by the other program.
            ShowMessageBoxOK(QStringLiteral("Fehler"), QString::fromUtf8(InUseElsewhere).arg(path) +
                                                           MaskConnectionPasswords(ErrorMessage(e)));
            return;
        }
        const int answer = ShowMessageBox(
            QStringLiteral("Fehler"), QString::fromUtf8(ConnectFailure) + MaskConnectionPasswords(s) +
                                          QStringLiteral("\r\r") + MaskConnectionPasswords(ErrorMessage(e)));
        if (answer == 1 && OnOpenConfiguration)
            OnOpenConfiguration();
    }
}
