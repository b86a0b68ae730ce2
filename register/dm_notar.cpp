/*
 * Sets up the register's data module: one database connection, the datasets that read and write
 * the register's tables through it, and the data sources that link windows and detail lists to
 * them. SetupComponents binds every dataset to that one connection and sets master-detail links:
 * participants follow the current deed, representations and deeds follow the current person, and
 * positions follow the current Vorgang. It also sets the sort orders, key generators, German field
 * labels and error events. The error events turn database refusals into German messages and end
 * the command with a silent abort. The state changes of the deed and person sources switch the
 * window controls between read-only and editable through the global window pointers.
 */
#include "register/dm_notar.h"

#include "base/F_Messagesbox.h"
#include "base/u_logfile.h"
#include "platform/exceptions.h"
#include "platform/fb_driver.h"
#include "platform/odbc_driver.h"
#include "register/u_VelloranConfig.h"
#include "register/u_notarrules.h"

// Points at the module built last; the constructor sets it and the destructor clears it only while
// it still points at that module.
TDataModul_Notar *DataModul_Notar = nullptr;
// May stay null; SetDeedControlsReadOnly then does nothing.
IDeedControls *DeedControlsWindow = nullptr;
// May stay null; SetPersonControlsReadOnly then does nothing.
IPersonControls *PersonControlsWindow = nullptr;

void SetDeedControlsReadOnly(bool readOnly)
{
    if (DeedControlsWindow)
        DeedControlsWindow->SetDeedControlsReadOnly(readOnly);
}

void SetPersonControlsReadOnly(bool readOnly)
{
    if (PersonControlsWindow)
        PersonControlsWindow->SetPersonControlsReadOnly(readOnly);
}

namespace
{
// True only while a record is being changed or added; every other state of the source gives false
// and so read-only controls.
bool Editing(TDataSetState s)
{
    return s == TDataSetState::Edit || s == TDataSetState::Insert;
}
} // namespace

// With connect false the datasets are fully configured but no connection is opened.
TDataModul_Notar::TDataModul_Notar(QObject *parent, bool connect) : QObject(parent)
{
    setObjectName(QStringLiteral("DataModul_Notar"));
    // Set before SetupComponents, so the global already points here while the components are built
    // and connected.
    DataModul_Notar = this;
    SetupComponents();
    if (connect)
        DataModuleCreate();
}

TDataModul_Notar::~TDataModul_Notar()
{
    // No state-change event runs while the module is destroyed, and no window that still shows
    // one of its datasets is called while the connection closes them.
    JvDataSourceUrkunde.OnStateChange = nullptr;
    DataSourcePerson.OnStateChange = nullptr;
    for (TDataSource *source :
         {&JvDataSource_QueryPerson, &JvDataSourceUrkunde, &JvDataSourceUrkundeBeteiligte,
          &JvDataSourceAdressRolle, &DSAuswahlVertreter, &DS_Vertritt, &DS_VertretenDurch, &DataSourcePerson,
          &DS_VorfallBezeichnung, &DSPerson2Urkunde, &DS_Statistik, &DS_Vorgang, &DS_Vorgangpositionen,
          &DS_Material})
        source->DetachLinks();
    // Comes only after the links are detached, so closing the datasets reaches no window.
    ZConnectionFirebird.Disconnect();
    // The listener captures this and appends to FTraceEvents; it is removed before those members
    // are destroyed. Any trace of the disconnect above still reaches the log.
    ZConnectionFirebird.RemoveTraceListener(FTraceListener);
    // Another module may have been built since this one; its pointer is left alone.
    if (DataModul_Notar == this)
        DataModul_Notar = nullptr;
}

void TDataModul_Notar::SetupComponents()
{
    // Both drivers are registered before the protocol is chosen and before any connect.
    RegisterFirebirdDriver();
    RegisterOdbcDriver();
    ZConnectionFirebird.Protocol = QString::fromLatin1(FirebirdProtocol);
    ZConnectionFirebird.HostName = QStringLiteral("LOCALHOST");
    ZConnectionFirebird.Port = 0;
    ZConnectionFirebird.User = QStringLiteral("sysdba");
    ZConnectionFirebird.Password = QStringLiteral("pinewheel");
    ZConnectionFirebird.Properties = {QStringLiteral("controls_cp=CP_UTF16"),
                                      QStringLiteral("AutoEncodeStrings=ON"),
                                      QStringLiteral("codepage=NONE")};
    ZConnectionFirebird.LoginPrompt = false;
    ZConnectionFirebird.OnConnectionLog = [](const QString &line) { WriteLog(line, 1); };
    // Each trace event is logged, kept in a queue of at most TraceKeep events and logged once
    // more. With TraceKeep at 3, for example, the fourth event drops the first one.
    FTraceListener = ZConnectionFirebird.AddTraceListener([this](const TTraceEvent &e) {
        ZSQLMonitorTrace(e);
        FTraceEvents.push_back(e);
        while (FTraceEvents.size() > size_t(TraceKeep))
            FTraceEvents.pop_front();
        ZSQLMonitorLogTrace(e);
    });

    // Pairs each dataset with its object name; the loop below gives each one that name and the
    // module's single connection.
    struct TNamed {
        TDataSet *DataSet;
        const char *Name;
    };
    const TNamed named[] = {{&SQL_QueryPerson, "SQL_QueryPerson"},
                            {&ZTableUrkundeBeteiligte, "ZTableUrkundeBeteiligte"},
                            {&ZQueryAdressrolle, "ZQueryAdressrolle"},
                            {&AuswahlVertreter, "AuswahlVertreter"},
                            {&Vertritt, "Vertritt"},
                            {&VertretenDurch, "VertretenDurch"},
                            {&ZTablePerson, "ZTablePerson"},
                            {&ZTableP2P, "ZTableP2P"},
                            {&ZTableVorfallBezeichnung, "ZTableVorfallBezeichnung"},
                            {&TaPerson2Urkunde, "TaPerson2Urkunde"},
                            {&ZTableVorgang, "ZTableVorgang"},
                            {&ZTableVorgangpositionen, "ZTableVorgangpositionen"},
                            {&ZTableMaterial, "ZTableMaterial"},
                            {&ZQueryStatistik, "ZQueryStatistik"},
                            {&ZQueryUrkunde, "ZQueryUrkunde"},
                            {&ZTableUrkunde, "ZTableUrkunde"},
                            {&ZQueryOrte, "ZQueryOrte"}};
    for (const TNamed &n : named) {
        n.DataSet->setObjectName(QString::fromLatin1(n.Name));
        n.DataSet->SetConnection(&ZConnectionFirebird);
    }
    // Pairs each data source with its name and the dataset it shows.
    struct TSource {
        TDataSource *Source;
        const char *Name;
        TDataSet *DataSet;
    };
    const TSource sources[] = {
        {&JvDataSource_QueryPerson, "JvDataSource_QueryPerson", &SQL_QueryPerson},
        {&JvDataSourceUrkunde, "JvDataSourceUrkunde", &ZQueryUrkunde},
        {&JvDataSourceUrkundeBeteiligte, "JvDataSourceUrkundeBeteiligte", &ZTableUrkundeBeteiligte},
        {&JvDataSourceAdressRolle, "JvDataSourceAdressRolle", &ZQueryAdressrolle},
        {&DSAuswahlVertreter, "DSAuswahlVertreter", &AuswahlVertreter},
        {&DS_Vertritt, "DS_Vertritt", &Vertritt},
        {&DS_VertretenDurch, "DS_VertretenDurch", &VertretenDurch},
        {&DataSourcePerson, "DataSourcePerson", &ZTablePerson},
        {&DS_VorfallBezeichnung, "DS_VorfallBezeichnung", &ZTableVorfallBezeichnung},
        {&DSPerson2Urkunde, "DSPerson2Urkunde", &TaPerson2Urkunde},
        {&DS_Statistik, "DS_Statistik", &ZQueryStatistik},
        {&DS_Vorgang, "DS_Vorgang", &ZTableVorgang},
        {&DS_Vorgangpositionen, "DS_Vorgangpositionen", &ZTableVorgangpositionen},
        {&DS_Material, "DS_Material", &ZTableMaterial}};
    for (const TSource &s : sources) {
        s.Source->setObjectName(QString::fromLatin1(s.Name));
        s.Source->SetDataSet(s.DataSet);
        // Editing starts only through an explicit Edit or Insert, not by typing into a bound
        // control.
        s.Source->AutoEdit = false;
    }
    // The one exception: the subject list is edited directly in its control.
    DS_VorfallBezeichnung.AutoEdit = true;

    // Read-only queries.
    for (TQuery *q : {&SQL_QueryPerson, &AuswahlVertreter, &Vertritt, &VertretenDurch, &TaPerson2Urkunde,
                      &ZQueryAdressrolle, &ZQueryStatistik, &ZQueryOrte})
        q->ReadOnly = true;

    SQL_QueryPerson.SetSQL(QStringLiteral("select * from person"));
    SQL_QueryPerson.SortedFields = QStringLiteral("NAME, IDM_PERSON");

    // The table name is written as the schema has it.
    ZTableUrkundeBeteiligte.TableName = QStringLiteral("URKUNDEBETEIDIGTE");
    // The participants follow the current deed of ZQueryUrkunde: only rows whose URKUNDE_ID equals
    // that deed's IDM_URKUNDE are shown.
    ZTableUrkundeBeteiligte.SetMasterSource(&JvDataSourceUrkunde, QStringLiteral("IDM_URKUNDE"),
                                            QStringLiteral("URKUNDE_ID"));
    // New participant rows take their key IDM_URKUNDEBETEIDIGTE from this generator.
    ZTableUrkundeBeteiligte.SetSequence(QStringLiteral("GEN_URKUNDEBETEIDIGTE_IDM"),
                                        QStringLiteral("IDM_URKUNDEBETEIDIGTE"));
    ZTableUrkundeBeteiligte.UpdateMode = TUpdateMode::WhereAll;
    // The participants of a deed in the order in which they were entered, in the grid and for the
    // copy of a deed as template.
    ZTableUrkundeBeteiligte.SortedFields = QStringLiteral("IDM_URKUNDEBETEIDIGTE");

    // Lists every participation with its person and deed, sorted by person name, person text and
    // deed key.
    ZQueryAdressrolle.SetSQL(
        QStringLiteral("select * from URKUNDE,URKUNDEBETEIDIGTE,PERSON\n"
                       "where IDM_URKUNDE=URKUNDE_ID and IDM_PERSON=URKUNDEBETEIDIGTE.PERSON_ID\n"
                       "order by NAME,Persontext,IDM_URKUNDE"));

    // Shows the persons on the FROMPERSON side of relations whose TOPERSON is the current person
    // of DataSourcePerson.
    Vertritt.SetSQL(QStringLiteral("select * from person,person2person where IDM_Person=FromPerson"));
    Vertritt.SetMasterSource(&DataSourcePerson, QStringLiteral("IDM_PERSON"), QStringLiteral("TOPERSON"));
    // The reverse of Vertritt: the persons on the TOPERSON side of relations whose FROMPERSON is
    // the current person.
    VertretenDurch.SetSQL(QStringLiteral("select * from person,person2person where IDM_Person=TOPerson"));
    VertretenDurch.SetMasterSource(&DataSourcePerson, QStringLiteral("IDM_PERSON"),
                                   QStringLiteral("FROMPERSON"));
    // Both lists in the order in which the relations were entered, the same on every reading.
    Vertritt.SortedFields = QStringLiteral("IDM_PERSON2PERSON");
    VertretenDurch.SortedFields = QStringLiteral("IDM_PERSON2PERSON");

    ZTablePerson.TableName = QStringLiteral("PERSON");
    // Persons of the same name in the order in which they were entered, so that moving through
    // them does not depend on how the database happens to return them.
    ZTablePerson.SortedFields = QStringLiteral("NAME, IDM_PERSON");
    ZTablePerson.SetSequence(QStringLiteral("GEN_PERSON"), QStringLiteral("IDM_PERSON"));
    ZTablePerson.UpdateMode = TUpdateMode::WhereAll;
    // After the person table is read again, the lists that depend on the current person are read
    // again too.
    ZTablePerson.AfterRefresh = [this](TDataSet &ds) { ZTablePersonAfterRefresh(ds); };
    ZTablePerson.OnDeleteError = [this](TDataSet &ds, EDatabaseError &e, TDataAction &a) {
        ZTablePersonDeleteError(ds, e, a);
    };
    ZTablePerson.OnEditError = [this](TDataSet &ds, EDatabaseError &e, TDataAction &a) {
        ZTablePersonEditError(ds, e, a);
    };
    ZTablePerson.OnPostError = [this](TDataSet &ds, EDatabaseError &e, TDataAction &a) {
        ZTablePersonPostError(ds, e, a);
    };

    ZTableP2P.TableName = QStringLiteral("PERSON2PERSON");
    // The relation's key column is not shown to the user.
    ZTableP2P.FieldOptions[QStringLiteral("IDM_PERSON2PERSON")].Visible = false;
    ZTableP2P.OnPostError = [this](TDataSet &ds, EDatabaseError &e, TDataAction &a) {
        ZTableP2PPostError(ds, e, a);
    };
    ZTableP2P.OnDeleteError = [this](TDataSet &ds, EDatabaseError &e, TDataAction &a) {
        ZTableP2PDeleteError(ds, e, a);
    };

    ZTableVorfallBezeichnung.TableName = QStringLiteral("VORFALL");
    ZTableVorfallBezeichnung.OnPostError = [this](TDataSet &ds, EDatabaseError &e, TDataAction &a) {
        ZTableVorfallBezeichnungPostError(ds, e, a);
    };

    // The deeds in which the current person takes part, one row per participation. A person
    // entered twice in one deed therefore gives two rows.
    TaPerson2Urkunde.SetSQL(QStringLiteral("select * from urkunde,urkundebeteidigte where   "
                                           "(urkunde.idm_urkunde=urkundebeteidigte.urkunde_id)"));
    // Newest first; deeds of the same day by their key, the later one first.
    TaPerson2Urkunde.SortedFields = QStringLiteral("AUSSTELLUNGSTAG DESC, IDM_URKUNDE DESC");
    TaPerson2Urkunde.SetMasterSource(&DataSourcePerson, QStringLiteral("IDM_PERSON"),
                                     QStringLiteral("PERSON_ID"));

    ZTableVorgang.TableName = QStringLiteral("VORGANG");
    ZTableVorgang.SortedFields = QStringLiteral("IDM_VORGANG");
    // Each Vorgang takes its key IDM_VORGANG from GEN_VORGANG_ID.
    ZTableVorgang.SetSequence(QStringLiteral("GEN_VORGANG_ID"), QStringLiteral("IDM_VORGANG"));
    ZTableVorgangpositionen.TableName = QStringLiteral("VORGANGPOSITIONEN");
    // The positions follow the current Vorgang: rows whose ID_VORGANG equals its IDM_VORGANG.
    ZTableVorgangpositionen.SetMasterSource(&DS_Vorgang, QStringLiteral("IDM_VORGANG"),
                                            QStringLiteral("ID_VORGANG"));
    ZTableVorgangpositionen.SetSequence(QStringLiteral("GEN_VORGANGPOSITIONEN_ID"),
                                        QStringLiteral("IDM_VORGANGPOSITIONEN"));
    ZTableMaterial.TableName = QStringLiteral("MATERIAL");
    ZTableMaterial.SortedFields = QStringLiteral("ARTIKELNUMMER");
    ZTableMaterial.SetSequence(QStringLiteral("GEN_MATERIAL_ID"), QStringLiteral("IDM_MATERIAL"));

    // Counts the deeds for each subject; each distinct GEGENSTAND gives one row.
    ZQueryStatistik.SetSQL(QStringLiteral("SELECT  GEGENSTAND , count(*) as Anzahl\n"
                                          "FROM URKUNDE   group by gegenstand"));
    // The subject column is shown 50 characters wide.
    ZQueryStatistik.FieldOptions[QStringLiteral("GEGENSTAND")].DisplayWidth = 50;
    ZQueryStatistik.FieldOptions[QStringLiteral("ANZAHL")].ReadOnly = true;

    // The deed query carries the deed generator and writes by all columns; ZTableUrkunde on the
    // same table gets neither.
    ZQueryUrkunde.SetSQL(QStringLiteral("select * from Urkunde order by IDM_Urkunde"));
    ZQueryUrkunde.SortedFields = QStringLiteral("IDM_URKUNDE");
    ZQueryUrkunde.SetSequence(QStringLiteral("GEN_URKUNDE_IDM"), QStringLiteral("IDM_URKUNDE"));
    ZQueryUrkunde.UpdateMode = TUpdateMode::WhereAll;

    ZTableUrkunde.TableName = QStringLiteral("URKUNDE");
    ZTableUrkunde.SortedFields = QStringLiteral("IDM_URKUNDE");

    // The drop-down list of places in alphabetical order; a grouping alone promises no order.
    ZQueryOrte.SetSQL(QStringLiteral(
        "SELECT  ORTAMTSGESCHAEFT  from  URKUNDE   group by ORTAMTSGESCHAEFT order by ORTAMTSGESCHAEFT"));

    // The labels and key-exhausted messages are set before the events are wired.
    SetupFieldLabels();
    // Wired only after every dataset and source is configured, so the setup itself calls no
    // window.
    JvDataSourceUrkunde.OnStateChange = [this](TDataSource &s) { JvDataSourceUrkundeStateChange(s); };
    SetupDeedEvents();
    // Wired after SetupDeedEvents, like the deed source above.
    DataSourcePerson.OnStateChange = [this](TDataSource &s) { DataSourcePersonStateChange(s); };
}

void TDataModul_Notar::SetupFieldLabels()
{
    // The keys of deeds and participant entries are SMALLINT and their generators never hand out a
    // value twice: the database takes 32767 of each in its whole life.
    const QString full =
        QStringLiteral("Die Registerdatenbank kann keine weiteren %1 aufnehmen: die Schlüsselnummern sind "
                       "aufgebraucht (höchstens 32767 im Leben einer Datenbank).\rBitte wenden Sie sich an "
                       "Ihren Systemadministrator.");
    // Maps column names to the German titles shown for both deed datasets.
    const QHash<QString, QString> deed{
        {QStringLiteral("URKUNDENNUMMER"), QStringLiteral("Urkunden-Nr.")},
        {QStringLiteral("AUSSTELLUNGSTAG"), QStringLiteral("Datum")},
        {QStringLiteral("GEGENSTAND"), QStringLiteral("Gegenstand der Beurkundung")},
        {QStringLiteral("ORTAMTSGESCHAEFT"), QStringLiteral("Ort der Beurkundung")},
        {QStringLiteral("BEMERKUNG"), QStringLiteral("Bemerkung")}};
    // Both views of URKUNDE get the same titles and the same exhausted-key message, with
    // "Urkunden" in place of %1.
    for (TDataSet *d : {static_cast<TDataSet *>(&ZQueryUrkunde), static_cast<TDataSet *>(&ZTableUrkunde)}) {
        d->FieldLabels = deed;
        d->KeyExhaustedMessage = full.arg(QStringLiteral("Urkunden"));
    }
    ZTableUrkundeBeteiligte.FieldLabels = {
        {QStringLiteral("PERSONTEXT"), QStringLiteral("Beteiligte Personen")}};
    // The same message for participant entries, whose key generator runs out separately.
    ZTableUrkundeBeteiligte.KeyExhaustedMessage = full.arg(QStringLiteral("Beteiligten zu Urkunden"));
    ZTablePerson.FieldLabels = {{QStringLiteral("SALUT"), QStringLiteral("Anrede")},
                                {QStringLiteral("NAME"), QStringLiteral("Name")},
                                {QStringLiteral("FIRSTNAME"), QStringLiteral("Vorname")},
                                {QStringLiteral("MAIDENNAME"), QStringLiteral("Geburtsname")},
                                {QStringLiteral("STREET"), QStringLiteral("Strasse")},
                                {QStringLiteral("ZIP"), QStringLiteral("PLZ")},
                                {QStringLiteral("CITY"), QStringLiteral("Ort")},
                                {QStringLiteral("PHONE"), QStringLiteral("Telefon")},
                                {QStringLiteral("EMAIL"), QStringLiteral("EMail")},
                                {QStringLiteral("BIRTH"), QStringLiteral("geboren/gegründet")}};
    ZTableVorfallBezeichnung.FieldLabels = {{QStringLiteral("TEXT"), QStringLiteral("Geschäftsvorfälle")}};
}

// These are the datasets CloseAll closes and RefreshAll reads again. The person-bound read-only
// lists are left out: Vertritt, VertretenDurch and TaPerson2Urkunde are read again through
// ZTablePersonAfterRefresh instead.
QList<TDataSet *> TDataModul_Notar::TablesAndQueries()
{
    return {&ZTableUrkundeBeteiligte,
            &ZQueryAdressrolle,
            &ZTablePerson,
            &ZTableP2P,
            &ZTableVorfallBezeichnung,
            &ZTableVorgang,
            &ZTableVorgangpositionen,
            &ZTableMaterial,
            &ZQueryStatistik,
            &ZQueryUrkunde,
            &ZTableUrkunde,
            &ZQueryOrte};
}

// The writable tables PostAll writes; no query is among them.
QList<TDataSet *> TDataModul_Notar::Tables()
{
    return {&ZTableUrkundeBeteiligte,  &ZTablePerson,  &ZTableP2P,
            &ZTableVorfallBezeichnung, &ZTableVorgang, &ZTableVorgangpositionen,
            &ZTableMaterial,           &ZTableUrkunde};
}

// Every dataset of the module, the person-bound lookups included.
QList<TDataSet *> TDataModul_Notar::AllDataSets()
{
    return {&SQL_QueryPerson,
            &ZTableUrkundeBeteiligte,
            &ZQueryAdressrolle,
            &AuswahlVertreter,
            &Vertritt,
            &VertretenDurch,
            &ZTablePerson,
            &ZTableP2P,
            &ZTableVorfallBezeichnung,
            &TaPerson2Urkunde,
            &ZTableVorgang,
            &ZTableVorgangpositionen,
            &ZTableMaterial,
            &ZQueryStatistik,
            &ZQueryUrkunde,
            &ZTableUrkunde,
            &ZQueryOrte};
}

// ---------------------------------------------------------------- all-tables routines

void TDataModul_Notar::PostAll()
{
    // Each table is posted in turn. A refusal is logged and handed to NoteRefusal, and the loop
    // goes on, so one refused table does not keep the others unwritten.
    for (TDataSet *t : Tables()) {
        WriteLog(QStringLiteral("Post: ") + t->objectName(), 1);
        const TMessageBoxTexts told;
        try {
            t->Post();
        } catch (...) {
            WriteLog(QStringLiteral("Exception PostAll: ") + t->objectName(), 1);
            NoteRefusal(*t, told.Texts(), std::current_exception());
        }
    }
}

void TDataModul_Notar::CloseAll()
{
    // A failing close is only logged, so the remaining datasets are still closed.
    for (TDataSet *d : TablesAndQueries()) {
        try {
            d->Close();
        } catch (...) {
            WriteLog(QStringLiteral("Exception Close: ") + d->objectName(), 1);
        }
    }
}

void TDataModul_Notar::RefreshAll()
{
    // Pending edits are written, or refused and reported, before anything is read again.
    PostAll();
    for (TDataSet *d : TablesAndQueries()) {
        // A dataset that is not open is skipped; a refresh would not open it.
        if (!d->Active())
            continue;
        try {
            d->Refresh();
        } catch (...) {
            // A failed refresh is only logged; the other datasets are still read again.
            WriteLog(QStringLiteral("Exception refreshall: ") + d->objectName(), 1);
        }
    }
}

// Adds a copy of the current record: it takes every field value as text, inserts a new record and
// writes those values into it except for keyField, then posts.
void TDataModul_Notar::InsertAndCopy(TDataSet &table, const QString &keyField)
{
    // Compared in upper case on both sides, so "idm_person" matches a field named IDM_PERSON.
    const QString key = keyField.toUpper();
    try {
        // A refusal here is judged by the state check below; the table's own error event has
        // already spoken.
        table.Post();
    } catch (...) {
    }
    // A pending edit the database refused has been told to the user; the insert would only try
    // to write it again.
    if (table.State() == TDataSetState::Edit || table.State() == TDataSetState::Insert)
        return;
    try {
        QStringList values;
        // At most the first 1025 field values are taken from the current record.
        const int count = std::min(table.FieldCount(), 1025);
        for (int i = 0; i < count; ++i)
            values << table.Fields(i)->AsString();
        table.Insert();
        // Also bounded by the new record's field count, so values[i] is read only where the new
        // record has that field.
        for (int i = 0; i < count && i < table.FieldCount(); ++i) {
            TField *f = table.Fields(i);
            if (f->FieldName().toUpper() != key)
                f->SetAsString(values[i]);
        }
        // Only std::exception failures are caught here; anything else leaves the function with the
        // table as it stands.
        table.Post();
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("Exception InsertAndCopy: ") + ErrorMessage(e), 1);
        // A half-filled copy must not stay behind in insert state, where the next move or refresh
        // would write it.
        if (table.State() == TDataSetState::Insert)
            table.Cancel();
        // No copy was made: said once, unless the table's own error event has said it already.
        if (!dynamic_cast<const EAbort *>(&e))
            ShowMessageBoxOK(QStringLiteral("Fehler"),
                             QStringLiteral("Die Kopie konnte nicht angelegt werden.\r") + ErrorMessage(e));
    }
}

// ---------------------------------------------------------------- events

void TDataModul_Notar::DataModuleCreate()
{
    // Opens the database named in the configuration; the constructor calls this when connect is
    // true.
    ConnectDatabase(ProgramConfig.ConnectionString);
}

// The three lists depend on the current person, whose data has just been read again.
void TDataModul_Notar::ZTablePersonAfterRefresh(TDataSet &)
{
    VertretenDurch.Refresh();
    Vertritt.Refresh();
    TaPerson2Urkunde.Refresh();
}

namespace
{
// Whether a refused delete is the database keeping a person that deeds or representations still
// refer to. The Firebird driver names that refusal; what the other kinds report is taken for it, as
// it always was.
bool StillReferredTo(const EDatabaseError &error)
{
    // With Firebird only a foreign-key refusal counts. A lock conflict there, for example, gets
    // the general message with its reason.
    if (ProgramConfig.DBType == kDBTypeFirebird)
        return error.Kind() == TDbErrorKind::ForeignKey;
    return error.Kind() == TDbErrorKind::Other;
}
} // namespace

// Setting the action to Abort ends the delete silently after this message, so the error is not
// shown twice.
void TDataModul_Notar::ZTablePersonDeleteError(TDataSet &, EDatabaseError &error, TDataAction &action)
{
    // Any other cause (another workstation holding the person, a lost connection, a full disk)
    // is told as it is: the person is still there, and nothing about deeds may be the reason.
    ShowMessageBoxOK(QStringLiteral("Fehler"),
                     StillReferredTo(error)
                         ? QStringLiteral("Diese Person kann nicht gelöscht werden, weil Urkunden oder "
                                          "Vertretungen vorhanden sind.")
                         : QStringLiteral("Diese Person kann nicht gelöscht werden.\r") +
                               SaveFailureReason(error, kMsgBusyElsewhereData));
    action = TDataAction::Abort;
}

// Every edit refusal gets the same message whatever its cause, and the command ends silently.
void TDataModul_Notar::ZTablePersonEditError(TDataSet &, EDatabaseError &, TDataAction &action)
{
    ShowMessageBoxOK(QStringLiteral("Fehler"),
                     QStringLiteral("Bearbeiten des Datensatzes ist nicht möglich.\rBitte verwednen Sie "
                                    "Bearbeiten oder Neu."));
    action = TDataAction::Abort;
}

void TDataModul_Notar::ZTableVorfallBezeichnungPostError(TDataSet &, EDatabaseError &error,
                                                         TDataAction &action)
{
    // Every refusal is logged, even while the default subjects are being written and no message is
    // shown.
    WriteLog(error.Message(), 1);
    // A subject list that was not written (letters the register cannot hold, another workstation
    // holding the row, a full disk) would otherwise end the save without a word, and the user
    // would take the list for saved.
    if (!FWritingDefaultSubjects)
        ShowMessageBoxOK(QStringLiteral("Fehler"),
                         QStringLiteral("Speichern der Geschäftsvorfälle ist nicht möglich.\r") +
                             SaveFailureReason(error, kMsgBusyElsewhereData));
    // Ends the post silently; the message, where one was due, has been shown above.
    action = TDataAction::Abort;
}

// The persons' and representatives' write errors tell the user what was not written, and why,
// and end the command with the silent abort, so that the error is not shown a second time.
void TDataModul_Notar::ZTablePersonPostError(TDataSet &, EDatabaseError &error, TDataAction &action)
{
    ShowMessageBoxOK(QStringLiteral("Fehler"), QStringLiteral("Speichern der Person ist nicht möglich.\r") +
                                                   SaveFailureReason(error, kMsgBusyElsewhereData));
    action = TDataAction::Abort;
}

void TDataModul_Notar::ZTableP2PPostError(TDataSet &, EDatabaseError &error, TDataAction &action)
{
    ShowMessageBoxOK(QStringLiteral("Fehler"),
                     QStringLiteral("Speichern der Vertretung ist nicht möglich.\r") +
                         SaveFailureReason(error, kMsgBusyElsewhereData));
    action = TDataAction::Abort;
}

void TDataModul_Notar::ZTableP2PDeleteError(TDataSet &, EDatabaseError &error, TDataAction &action)
{
    ShowMessageBoxOK(QStringLiteral("Fehler"), QStringLiteral("Löschen der Vertretung ist nicht möglich.\r") +
                                                   SaveFailureReason(error, kMsgBusyElsewhereData));
    action = TDataAction::Abort;
}

// The deed controls are editable only while the current deed is being changed or added.
void TDataModul_Notar::JvDataSourceUrkundeStateChange(TDataSource &source)
{
    SetDeedControlsReadOnly(!Editing(source.State()));
}

// The person controls are editable only while the current person is being changed or added.
void TDataModul_Notar::DataSourcePersonStateChange(TDataSource &source)
{
    SetPersonControlsReadOnly(!Editing(source.State()));
}

// Writes the statement text with connection passwords masked, and only at a log level of 60 or
// more.
void TDataModul_Notar::ZSQLMonitorTrace(const TTraceEvent &event)
{
    if (LogLevel >= 60)
        WriteLog(MaskConnectionPasswords(event.Text()), 60);
}

// Writes the same masked text under the same level check as ZSQLMonitorTrace; the trace listener
// calls both for each event.
void TDataModul_Notar::ZSQLMonitorLogTrace(const TTraceEvent &event)
{
    if (LogLevel >= 60)
        WriteLog(MaskConnectionPasswords(event.Text()), 60);
}
