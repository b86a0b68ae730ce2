#pragma once
// The main data module: the one database connection, every dataset of deeds, participants,
// persons, representation relations, subjects, name register and statistics with their data
// sources and key generators, the SQL trace, and the routines over all tables.
//
// Windows bind their controls to the data sources by name (DataModul_Notar->JvDataSourceUrkunde).
// Where the module reaches into a window (read-only switch of the edit controls, configuration
// dialog after a failed connection) it goes through the interfaces and hooks below.
#include "platform/dataset.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <deque>
#include <exception>
#include <functional>
#include <optional>

// The main window's deed controls (date of issue, subject, place, remark).
class IDeedControls
{
  public:
    virtual ~IDeedControls() = default;
    virtual void SetDeedControlsReadOnly(bool readOnly) = 0;
};

// The person window's person controls (salutation, name, first name, town, postcode, street,
// date of birth).
class IPersonControls
{
  public:
    virtual ~IPersonControls() = default;
    virtual void SetPersonControlsReadOnly(bool readOnly) = 0;
};

// Set by the windows while they exist (before their creation begins), null otherwise.
extern IDeedControls *DeedControlsWindow;
extern IPersonControls *PersonControlsWindow;

// The read-only switch of the two windows' edit controls; nothing while the window does not exist.
void SetDeedControlsReadOnly(bool readOnly);
void SetPersonControlsReadOnly(bool readOnly);

// A change refused because the deed was closed or deleted meanwhile (by another workstation) in
// the database; what() is the message that tells the user so.
class EDeedNotOpen : public std::runtime_error
{
  public:
    explicit EDeedNotOpen(bool gone);
    bool Gone() const { return FGone; }

  private:
    bool FGone;
};

struct TNewDeedNumber; // register/u_notarrules.h
class TDBBinder;       // platform/db_binder.h
class QWidget;

// The program's own table that a new deed holds while its register number is given, with the
// Firebird kind; made when a database lacks it (dm_notar_numbering.cpp).
inline const QString kNumberingTable = QStringLiteral("VELLORAN_NUMMERNVERGABE");

// What a deed made from a template takes over from it.
struct TDeedTemplate {
    QString Gegenstand;
    QString OrtAmtsgeschaeft;
    QString Bemerkung;
    QVector<QPair<qint64, QString>> Participants; // PERSON_ID, PERSONTEXT in table order
};

class TDataModul_Notar : public QObject
{
    Q_OBJECT
  public:
    // Builds the components and becomes DataModul_Notar; connect: run DataModuleCreate (connects
    // with ProgramConfig).
    explicit TDataModul_Notar(QObject *parent = nullptr, bool connect = true);
    ~TDataModul_Notar() override;

    // ---- fields
    qint32 NextDeedNumber = 0;
    qint32 ActiveYear = 0;

    // ---- components, in the module's component order
    TConnection ZConnectionFirebird;
    TQuery SQL_QueryPerson;
    TTable ZTableUrkundeBeteiligte;
    TQuery ZQueryAdressrolle;
    TQuery AuswahlVertreter;
    TQuery Vertritt;
    TQuery VertretenDurch;
    TTable ZTablePerson;
    TTable ZTableP2P;
    TTable ZTableVorfallBezeichnung;
    TQuery TaPerson2Urkunde;
    TTable ZTableVorgang;
    TTable ZTableVorgangpositionen;
    TTable ZTableMaterial;
    TQuery ZQueryStatistik;
    TQuery ZQueryUrkunde;
    TTable ZTableUrkunde;
    TQuery ZQueryOrte;

    TDataSource JvDataSource_QueryPerson;
    TDataSource JvDataSourceUrkunde;
    TDataSource JvDataSourceUrkundeBeteiligte;
    TDataSource JvDataSourceAdressRolle;
    TDataSource DSAuswahlVertreter;
    TDataSource DS_Vertritt;
    TDataSource DS_VertretenDurch;
    TDataSource DataSourcePerson;
    TDataSource DS_VorfallBezeichnung;
    TDataSource DSPerson2Urkunde;
    TDataSource DS_Statistik;
    TDataSource DS_Vorgang;
    TDataSource DS_Vorgangpositionen;
    TDataSource DS_Material;

    // The tables and queries the all-tables routines visit, in component order (12).
    QList<TDataSet *> TablesAndQueries();
    // The eight tables among them.
    QList<TDataSet *> Tables();
    // Every dataset of the module, read-only queries included.
    QList<TDataSet *> AllDataSets();
    // The deeds dataset: the data set of JvDataSourceUrkunde.
    TDataSet *DeedsDataSet() const { return JvDataSourceUrkunde.DataSet(); }

    // ---- routines (none of them raises)
    void ConnectDatabase(const QString &connectionString);
    void PostAll();
    // Writes every record being edited or inserted, as moving away from it would (a refused one
    // is logged), so that closing the datasets throws no typed-in data away.
    void PostPendingEdits();
    void CloseAll();
    void RefreshAll();
    void InsertAndCopy(TDataSet &table, const QString &keyField);

    // ---- statistics (dm_notar_statistik.cpp)
    // Reconnects, then fills ZQueryStatistik with the number of deeds per subject of the active
    // year, ordered by subject. A failed reconnection is shown by ConnectDatabase; a failure of
    // the query goes on to the caller. On the same database the deed shown and the person table
    // (open, with its person and its lists of representatives) are as they were before.
    void RefreshStatistik();

    // OK in the connection failure message opens the configuration dialog through this hook
    // (empty: nothing happens).
    std::function<void()> OnOpenConfiguration;
    // Set by ConnectDatabase when the user declined an empty database in place of a missing one:
    // nothing was made and the connection stays as it was (at start-up: closed, and the program
    // ends).
    bool NewDatabaseDeclined = false;
    // Set by ConnectDatabase when its last attempt failed after its message was shown: the
    // connection is closed or some of its datasets are. At start-up the program then ends
    // without a second message.
    bool ConnectFailed = false;
    // Set by ConnectDatabase when the embedded engine's file is held by another program on this
    // computer; its message says so and offers no configuration.
    bool DatabaseInUse = false;
    // After a failed connect at start-up: connects once more with the settings the connection
    // holds (the server may be back meanwhile) and opens the datasets ConnectDatabase opens.
    // Errors go on to the caller.
    void ConnectOnceMore();

    // The database settings a connection was made with.
    struct TConnectionChoice {
        QString ConnectionString;
        int DBType = 0;
        bool Autologon = true;
        bool operator==(const TConnectionChoice &) const = default;
    };
    // Those of the connection in use; none before the first connect that was made.
    std::optional<TConnectionChoice> ConnectionInUse;

    // ==== Person search (dm_notar_persons.cpp) ====
    // Replaces the statement of SQL_QueryPerson and opens it: the persons whose upper-cased NAME
    // begins with name and, when a first name is given, whose upper-cased FIRSTNAME begins with
    // it; a number is looked for as the beginning of a name. Empty strings are values not given.
    // The rows come in the order of sortField (a column name), by NAME without one. The values
    // are bound as parameters; "%" and "_" keep their meaning. The grid is detached meanwhile.
    // Errors go on to the caller; the query then stays closed.
    void SearchPersons(const QString &number, const QString &name, const QString &firstName,
                       const QString &sortField);
    // ==== end of the person search ====

    // The SQL monitor's memory: the last 1000 trace events.
    static constexpr int TraceKeep = 1000;
    const std::deque<TTraceEvent> &TraceEvents() const { return FTraceEvents; }

    // ---- events
    void DataModuleCreate();
    void ZTablePersonAfterRefresh(TDataSet &dataSet);
    void ZTablePersonDeleteError(TDataSet &dataSet, EDatabaseError &error, TDataAction &action);
    void ZTablePersonEditError(TDataSet &dataSet, EDatabaseError &error, TDataAction &action);
    void ZTableVorfallBezeichnungPostError(TDataSet &dataSet, EDatabaseError &error, TDataAction &action);
    void ZTablePersonPostError(TDataSet &dataSet, EDatabaseError &error, TDataAction &action);
    void ZTableP2PPostError(TDataSet &dataSet, EDatabaseError &error, TDataAction &action);
    void ZTableP2PDeleteError(TDataSet &dataSet, EDatabaseError &error, TDataAction &action);
    void JvDataSourceUrkundeStateChange(TDataSource &source);
    void DataSourcePersonStateChange(TDataSource &source);
    void ZSQLMonitorTrace(const TTraceEvent &event);
    void ZSQLMonitorLogTrace(const TTraceEvent &event);

    // ==== Deeds of the active year, participants and representatives ====
    // (dm_notar_deeds.cpp, dm_notar_participants.cpp)

    // Makes a year the active year: the deeds of that year, the last one current; the name
    // register's SQL for that year. Errors go on to the caller.
    void SetYear(int year);
    // The SQL condition for the dates of issue in the active year, with a blank at both ends.
    QString YearClause() const;
    // Whether the current deed is open (READONLY 0 or empty; also with no deed in the year).
    bool IsDeedOpen();

    void ZTableUrkundeBeforeInsert(TDataSet &dataSet);
    void ZTableUrkundeAfterInsert(TDataSet &dataSet);
    void ZTableUrkundeBeforePost(TDataSet &dataSet);
    void ZTableUrkundeAfterPost(TDataSet &dataSet);
    void ZTableUrkundeEditError(TDataSet &dataSet, EDatabaseError &error, TDataAction &action);
    void ZTableUrkundePostError(TDataSet &dataSet, EDatabaseError &error, TDataAction &action);
    // Inside the transaction that stores a new deed: its register number from what the database
    // holds at that moment, while no other workstation can store a deed.
    void ZTableUrkundeBeforeWriteRow(TDataSet &dataSet, TRowChange change);

    // The deed commands of the main window.
    void NewDeed();
    void EditDeed();
    void CloseDeed();
    TDeedTemplate ReadDeedTemplate();
    void NewDeedFromTemplate(const TDeedTemplate &deedTemplate);
    void InsertRepresentationChange();
    // Posts the current deed and every table, ignoring every failure; why a record was refused
    // is kept for RefusalReason.
    void PostOnClose();
    // Why the dataset's record was refused at the last try to save it with PostOnClose or
    // PostAll: the message the user was told then, else the error's own message; empty when the
    // dataset took its record or the reason is not known.
    QString RefusalReason(const TDataSet *dataSet) const { return FRefusals.value(dataSet); }
    // The places used so far, in the database's order.
    QStringList ReadPlaces();
    // The subject list's items; false (items untouched) when the table was empty and got the
    // default list.
    bool LoadSubjectTable(QStringList &items);

    // Register text and key of the person row the dataset stands on; never fails (an error leaves
    // text as it was).
    void GetPersonText(TDataSet &dataSet, QString &text, int &id);
    // Enters a person into the current deed, with the representatives the user takes; every
    // error ends in a message.
    void AddPersonToDeed(const QString &text, int id);
    void AddCurrentPersonToDeed(TDataSet &table);
    QString CurrentParticipantText();
    void DeleteCurrentParticipant();
    void ZTableUrkundeBeteiligteApplyUpdateError(TDataSet &dataSet, EDatabaseError &error,
                                                 TDataAction &action);
    void ZTableUrkundeBeteiligteEditError(TDataSet &dataSet, EDatabaseError &error, TDataAction &action);
    void ZTableUrkundeBeteiligtePostError(TDataSet &dataSet, EDatabaseError &error, TDataAction &action);
    void ZTableUrkundeBeteiligteDeleteError(TDataSet &dataSet, EDatabaseError &error, TDataAction &action);
    // Inside the transaction that enters or removes a participant for the user: the deed, read and
    // locked in the database, must still be open (EDeedNotOpen otherwise).
    void ZTableUrkundeBeteiligteBeforeWriteRow(TDataSet &dataSet, TRowChange change);

    // The representative picker: shows the rows of the open person query and gives the ticked
    // representatives joined by ";" (empty after cancel). Set by the main window; tests set a fake.
    std::function<void(TDataSet &query, QString &list)> SelectRepresentatives;

  private:
    void SetupDeedEvents();
    QString RepresentativesOf(int id);
    bool FNextDeedNumberFits = true; // the number after the last one fits 32 bits
    bool FNumberMissing = false;     // the new deed lacks the number it should carry
    QString FGivenNumber;            // the number Append gave the new deed, taken anew at its post
    QVariant FBasisKey;              // key of the deed whose number Append counted on
    qint32 FSkippedNumber = 0;       // the walk's number, held by a deed already: logged once stored
    bool FCheckDeedOpen = false;     // participant writes of the user's commands check the deed
    // The program writes the default subject list itself: a refusal is only logged.
    bool FWritingDefaultSubjects = false;
    // Raises EDeedNotOpen when the database holds the deed closed, or no longer; with lock (the
    // Firebird kind), no other workstation can close it until the transaction ends.
    void CheckDeedOpenInDatabase(const QVariant &deedKey, bool lock);
    // Tells the user that the deed was closed or deleted elsewhere, and shows the deeds as the
    // database holds them, so that the commands for an open deed go away.
    void TellDeedNotOpen(const EDeedNotOpen &refusal);
    // Before the shown deed is taken into editing or closed: true, after telling it, when another
    // workstation has closed or deleted it meanwhile. False also when the database cannot say (the
    // server gone): the save then tells, and keeps what was typed.
    bool DeedChangedElsewhere();
    void RefreshDeedsAfterRefusal();
    // The number of a new deed from the deeds the database holds now.
    TNewDeedNumber NewDeedNumberInDatabase();
    // After a connect: makes the numbering table where it is missing and tells the deeds datasets
    // what a new deed's transaction holds (dm_notar_numbering.cpp). Never fails.
    void PrepareNumbering();

    // ==== end of the deeds block ====

  public:
  private:
    // A deed being edited that could not be written before the connection was made anew (server
    // gone, or refused): put back into edit after the next connect that succeeds.
    struct TPendingRecord {
        TDataSetState State = TDataSetState::Browse;
        QString ConnectionString; // the database it belongs to (kind, host and path)
        QVariant Key;
        QVector<QPair<QString, QVariant>> Values;
        // Texts typed into the windows' controls that the record did not take (a day that does not
        // exist, and what was typed after it): typed into the same controls again.
        struct TTyped {
            QPointer<TDBBinder> Binder;
            QPointer<QWidget> Control;
            QString Text;
        };
        QVector<TTyped> Typed;
    };
    TPendingRecord FPendingDeed;
    // The same for the person being edited in the person window.
    TPendingRecord FPendingPerson;
    QHash<const TDataSet *, QString> FRefusals;
    // Called while the dataset's post fails: keeps the reason while its record is still pending.
    void NoteRefusal(const TDataSet &dataSet, const QStringList &told, std::exception_ptr error);
    // Connects and opens the datasets a connection opens, each that is not open yet.
    void OpenConnectionAndDatasets();
    // When the user declined the database the settings name: the settings of the connection in
    // use are put back, in memory and in the file.
    void KeepSettingsOfConnectionInUse(const QString &declined);
    TConnectionChoice FConnecting; // the settings of the connect under way
    // The deed and the person being edited, kept over a new connection and put back after it.
    void KeepPendingRecords();
    void RestorePendingRecords();

    void SetupComponents();
    // Field names and key limits as the user knows them, for the messages of the datasets' check
    // before a post.
    void SetupFieldLabels();
    void ClearConnection();
    // The template copy of ConnectDatabase for a local file (dm_notar_connect.cpp): the question
    // first, where one is due (false: declined), then the copy.
    bool ConfirmMissingLocalDatabase(const QString &path, bool &asked);
    void MakeMissingLocalDatabase(const QString &path, bool asked);
    std::deque<TTraceEvent> FTraceEvents;
    int FTraceListener = 0;
};

// The single instance, created by the main window; null before.
extern TDataModul_Notar *DataModul_Notar;
