#pragma once
// The dataset model the program's data logic works on: tables and queries on a TConnection, with
// the states inactive/browse/edit/insert, navigation with BOF/EOF, the row events and error events
// (actions fail and abort), master-detail links, key generators, column defaults, filters, and data
// sources that tell controls and listeners about state and data changes.
//
// Rows are fetched whole at Open/Refresh and kept in memory; no read transaction stays open, so a
// refresh sees what other workstations wrote meanwhile. Every write is one statement through the
// connection (committed on its own), so a failed post leaves nothing half-written.
//
// The code lies by concern in dataset.cpp (opening, fetching, navigation, master-detail, tables and
// queries), dataset_post.cpp (editing and writing rows), dataset_field.cpp, dataset_source.cpp
// (data sources and links) and dataset_filter.cpp (filter expressions).
#include "platform/db_connection.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class TDataSet;
class TDataSource;

enum class TDataSetState { Inactive, Browse, Edit, Insert };

// What an error event decides: Fail lets the error go on to the caller, Abort turns it into the
// silent abort (EAbort), which keeps the error's text for the log.
enum class TDataAction { Fail, Abort };

// What a write of one row does in the database.
enum class TRowChange { Insert, Update, Delete };

// How a changed row is written back: WhereAll writes every column and finds the row by all of its
// old values; WhereKeyOnly writes the changed columns and finds the row by its primary key.
enum class TUpdateMode { WhereAll, WhereKeyOnly };

// A value the program refuses before it is written (a text the column cannot hold, a key beyond
// what the key column holds). Its message is meant for the user as it stands.
class EDataCheckError : public EDatabaseError
{
  public:
    using EDatabaseError::EDatabaseError;
};

// Per-field settings that outlive Open/Close (what the designer would set on persistent fields).
struct TFieldOptions {
    bool Visible = true;
    bool ReadOnly = false;
    int DisplayWidth = 0; // characters; 0: from the column size
    QString DisplayLabel; // empty: the field name
};

// One column of the current record. Fields exist while the dataset is open.
class TField
{
  public:
    TField(TDataSet *dataSet, int index, const TColumnInfo &column, const TFieldOptions &options);

    const QString &FieldName() const { return FColumn.Name; }
    TFieldType DataType() const { return FColumn.Type; }
    int Size() const { return FColumn.Size; }
    int Index() const { return FIndex; }
    const TColumnInfo &Column() const { return FColumn; }
    TDataSet *DataSet() const { return FDataSet; }
    bool Visible() const { return FOptions.Visible; }
    bool ReadOnly() const { return FOptions.ReadOnly; }
    int DisplayWidth() const;
    QString DisplayLabel() const;

    bool IsNull() const;
    QVariant Value() const;
    void SetValue(const QVariant &value);
    void Clear() { SetValue(QVariant()); }

    // Null reads as "", 0 and 30.12.1899 00:00.
    QString AsString() const;
    void SetAsString(const QString &text);
    qint64 AsInteger() const;
    void SetAsInteger(qint64 value);
    QDateTime AsDateTime() const;
    void SetAsDateTime(const QDateTime &value);

    // The value converted to this field's type; EDatabaseError when it does not fit.
    QVariant Convert(const QVariant &value) const;
    // How a value of this field reads as text (the grid and AsString use it).
    QString Text(const QVariant &value) const;

  private:
    TDataSet *FDataSet;
    int FIndex;
    TColumnInfo FColumn;
    TFieldOptions FOptions;
};

// Day 0 of the date-time type: what an empty date reads as.
QDateTime ZeroDateTime();

// Something bound to a data source: controls, grid models, detail datasets.
class TDataLink
{
  public:
    virtual ~TDataLink();
    TDataSource *DataSource() const { return FDataSource; }
    void SetDataSource(TDataSource *source);

    // The dataset opened or closed.
    virtual void ActiveChanged() {}
    // The state changed (only real changes).
    virtual void StateChanged() {}
    // The rows changed wholesale: open, refresh, insert, delete, post, cancel, filter.
    virtual void DataSetChanged() {}
    // The cursor moved to another row.
    virtual void DataSetScrolled() {}
    // A field of the current record changed (field null: the whole record).
    virtual void RecordChanged(TField *) {}
    // Before a post, a move or a refresh: write pending control text into the record.
    virtual void UpdateData() {}
    // Before the dataset leaves its current row: end own pending edits (detail datasets).
    virtual void CheckBrowseMode() {}

  private:
    friend class TDataSource;
    TDataSource *FDataSource = nullptr;
};

class TDataSource : public QObject
{
    Q_OBJECT
  public:
    explicit TDataSource(QObject *parent = nullptr);
    ~TDataSource() override;

    TDataSet *DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet *dataSet);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool enabled);
    // Controls start editing when the user types (the binder asks this).
    bool AutoEdit = true;
    // The dataset's state as this source shows it: inactive while disabled or without dataset.
    TDataSetState State() const;

    // Runs each time State() changes to a different value; never while the source is destroyed.
    std::function<void(TDataSource &)> OnStateChange;
    // Runs when the current record's data changes or the cursor moves (field null: whole record).
    std::function<void(TDataSource &, TField *)> OnDataChange;

    void AddLink(TDataLink *link);
    void RemoveLink(TDataLink *link);
    // Cuts every client off without telling it, for an owner that is going away: its windows may
    // already be half gone, and nothing may call back into them any more.
    void DetachLinks();

    // Called by the dataset.
    enum class TEvent { Active, State, DataSet, Scroll, Record, UpdateData, CheckBrowseMode };
    void Notify(TEvent event, TField *field = nullptr);

  private:
    void CheckState();
    TDataSet *FDataSet = nullptr;
    bool FEnabled = true;
    bool FDestroying = false;
    TDataSetState FLastState = TDataSetState::Inactive;
    std::vector<TDataLink *> FLinks;
};

class TDataSet : public QObject, public IConnectionClient
{
    Q_OBJECT
  public:
    explicit TDataSet(QObject *parent = nullptr);
    ~TDataSet() override;

    TConnection *Connection() const { return FConnection; }
    void SetConnection(TConnection *connection);

    // --- open, close
    void Open();
    void Close();
    bool Active() const { return FState != TDataSetState::Inactive; }
    void SetActive(bool active) { active ? Open() : Close(); }
    TDataSetState State() const { return FState; }

    // --- navigation
    void First();
    void Last();
    void Next();
    void Prior();
    bool Bof() const { return FBof; }
    bool Eof() const { return FEof; }
    bool IsEmpty() const { return RowCount() == 0; }
    // Rows of an open dataset (a new row not yet posted does not count).
    int RecordCount() const;
    // 1-based number of the current row, 0 when there is none.
    int RecNo() const { return FCur + 1; }
    // Moves to the row (0-based index as RowCount counts) after ending a pending edit.
    void MoveTo(int row);
    // First row whose field equals value (case-insensitive texts); true when found.
    bool Locate(const QString &fieldName, const QVariant &value);

    // --- changes
    void Refresh();
    void Append();
    void Insert();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    bool Modified() const { return FModified; }
    // Ends a pending edit: posts it when a field changed, else cancels it.
    void CheckBrowseMode();
    // Asks the bound controls to write their pending text into the record.
    void UpdateRecord();

    // --- fields
    int FieldCount() const { return int(FFields.size()); }
    TField *Fields(int index) const;
    TField *FindField(const QString &name) const;
    // EDatabaseError when there is no such field (also on a closed dataset).
    TField *FieldByName(const QString &name) const;
    QHash<QString, TFieldOptions> FieldOptions; // by upper-case field name

    // --- settings
    bool ReadOnly = false;
    TUpdateMode UpdateMode = TUpdateMode::WhereKeyOnly;
    // "FIELD" or "FIELD DESC", several joined by ";" or ",".
    QString SortedFields;
    // The key is taken from this generator when a row is posted with the key field empty.
    void SetSequence(const QString &generator, const QString &keyField);
    void ClearSequence() { SetSequence({}, {}); }
    QString SequenceName() const { return FSequenceName; }
    QString SequenceField() const { return FSequenceField; }
    // How the user knows the fields (by upper-case field name), for the messages of the check
    // before a post; a field without a label is named by its column name.
    QHash<QString, QString> FieldLabels;
    // The message when the key generator hands out a value that the key column cannot hold; a
    // general text naming the table where empty.
    QString KeyExhaustedMessage;
    // Why text cannot be stored in the field as it is: the characters the database cannot hold,
    // or a length beyond the column's size; empty when it fits. EDatabaseError for an unknown
    // field.
    QString TextProblem(const QString &fieldName, const QString &text) const;
    // Detail of the master's current row: rows whose linkField equals the master's masterField.
    void SetMasterSource(TDataSource *master, const QString &masterField, const QString &linkField);
    TDataSource *MasterSource() const;
    // Client-side filter expression (comparisons, AND, OR, NOT, brackets); dates compare as day
    // numbers counted from 30.12.1899.
    void SetFilter(const QString &filter);
    QString Filter() const { return FFilter; }
    void SetFiltered(bool filtered);
    bool Filtered() const { return FFiltered; }

    // --- events
    std::function<void(TDataSet &)> AfterOpen, AfterRefresh, BeforeInsert, AfterInsert, BeforePost, AfterPost,
        BeforeDelete, AfterDelete, AfterScroll;
    std::function<void(TDataSet &, EDatabaseError &, TDataAction &)> OnEditError, OnPostError, OnDeleteError;
    // Where a written row must agree with what the database holds at that very moment (another
    // workstation may have changed it since this dataset read it): with this set, every insert,
    // update and delete of a row runs in a transaction of its own, and this runs in it just before
    // the statement, so it can read, lock and refuse (by throwing; nothing is then written). A
    // conflict with another workstation's transaction tries the whole write again a few times.
    std::function<void(TDataSet &, TRowChange)> BeforeWriteRow;
    // Tables an insert's transaction holds for protected write (with BeforeWriteRow only): the
    // inserts of all workstations then run one after the other.
    QStringList InsertProtectedTables;
    // Tables it holds for shared write from its start (see TDbDriver::StartReservingTransaction).
    QStringList InsertSharedTables;

    // --- for data sources, fields and the grid model
    // Rows including a new row not yet posted.
    int RowCount() const { return int(FView.size()); }
    int CurrentRow() const { return FCur; }
    // Value of a column in a row; the current row in edit or insert state shows its buffer.
    QVariant RowValue(int row, int column) const;
    QVariant CurrentValue(int column) const;
    // A column of the current record as it was when its edit began (null in a new record, and
    // outside edit and insert).
    QVariant OldValue(int column) const
    {
        return column >= 0 && column < FOldValues.size() ? FOldValues[column] : QVariant();
    }
    void SetCurrentValue(int column, const QVariant &value);
    void AddDataSource(TDataSource *source);
    void RemoveDataSource(TDataSource *source);
    // The table written to; empty for a dataset that cannot be written.
    virtual QString UpdateTable() const = 0;

    void ConnectionClosing() override;

  protected:
    // The rows as the database gives them (a table adds the master's WHERE and its order).
    virtual TResultSet FetchRows(const QVariant &masterValue) = 0;
    // Whether the master link is done by the database (tables) or here (queries).
    virtual bool ServerSideLink() const = 0;
    bool HasMasterLink() const;
    QString MasterFieldName() const { return FMasterField; }
    QString LinkFieldName() const { return FLinkField; }
    // "A, B DESC" from SortedFields, for an ORDER BY.
    QString OrderByText() const;
    [[noreturn]] void Fail(const QString &message) const;
    void CheckActive() const;
    void CheckWritable() const;

  private:
    friend class TMasterLink;
    using TRow = QVector<QVariant>;

    void Fetch(bool keepPosition);
    void ApplyView();
    void BuildFields(const QVector<TColumnInfo> &columns);
    void SetState(TDataSetState state);
    void Notify(TDataSource::TEvent event, TField *field = nullptr);
    void BeginInsertAppend(bool append);
    void WriteRow();
    void InsertRow(const QString &table, int columns);
    void GuardedWrite(TRowChange change, const std::function<void()> &write);
    // Refuses, before anything is written, a record whose texts the columns cannot hold as they
    // are (EDataCheckError naming every such field).
    void CheckRecordFits();
    QString TextProblem(const TField &field, const QString &text) const;
    // The next key from the generator, as a value of the key column.
    QVariant GeneratedKey(int column);
    void LoadTableInfo();
    void DropCurrentRow();
    QVariant MasterValue() const;
    void MasterChanged(bool force);
    void ScrollTo(int row);
    bool RowMatchesFilter(const TRow &row) const;
    TRow KeyOf(const TRow &row) const;
    int FindRow(const TRow &key) const;
    int ColumnIndex(const QString &name) const { return FColumnIndex.value(name.toUpper(), -1); }

    TConnection *FConnection = nullptr;
    TDataSetState FState = TDataSetState::Inactive;
    QVector<TColumnInfo> FColumns;
    QHash<QString, int> FColumnIndex; // upper-case name -> column
    std::vector<std::unique_ptr<TField>> FFields;
    QVector<TRow> FFetched; // every row read, in the database's order
    QVector<int> FView;     // rows shown: indexes into FFetched, filtered and sorted
    int FCur = -1;          // index into FView
    bool FBof = true, FEof = true;
    TRow FBuffer, FOldValues; // the current record while it is edited or inserted
    bool FModified = false;
    bool FDestroying = false;
    bool FInsertRowPending = false; // FView[FCur] is a new row not yet posted

    QString FSequenceName, FSequenceField;
    QPointer<TDataSource> FMasterSource;
    QString FMasterField, FLinkField;
    std::unique_ptr<TDataLink> FMasterLink;
    QVariant FLastMasterValue;
    bool FMasterValueValid = false;
    QString FFilter;
    bool FFiltered = false;
    std::shared_ptr<class TFilterExpression> FFilterExpr;

    // Learned from the database on first need while open.
    bool FTableInfoLoaded = false;
    QStringList FKeyColumns;            // primary key of UpdateTable
    QHash<QString, QVariant> FDefaults; // column defaults of UpdateTable
    QVector<bool> FWritable;            // per column: belongs to UpdateTable

    std::vector<TDataSource *> FSources;
};

// A writable dataset on one table.
class TTable : public TDataSet
{
    Q_OBJECT
  public:
    explicit TTable(QObject *parent = nullptr) : TDataSet(parent) {}
    QString TableName;
    QString UpdateTable() const override;

  protected:
    TResultSet FetchRows(const QVariant &masterValue) override;
    bool ServerSideLink() const override { return true; }
};

// A dataset on an SQL text. A new text applies from the next Open. Unless ReadOnly, changes are
// written back to the one table the text selects from.
class TQuery : public TDataSet
{
    Q_OBJECT
  public:
    explicit TQuery(QObject *parent = nullptr) : TDataSet(parent) {}
    QString SQL() const { return FSQL; }
    void SetSQL(const QString &sql) { FSQL = sql; }
    // Values bound to the "?" markers of the SQL text, in order; they apply from the next Open.
    QVariantList Params;
    QString UpdateTable() const override;

  protected:
    TResultSet FetchRows(const QVariant &masterValue) override;
    bool ServerSideLink() const override { return false; }

  private:
    QString FSQL;
};

// A parsed filter expression: comparisons of fields with numbers, 'texts' and other fields
// (=, <>, <, <=, >, >=, LIKE with % and _, IS [NOT] NULL), AND, OR, NOT and brackets.
class TFilterExpression
{
  public:
    // EDatabaseError when the text is not a valid expression.
    explicit TFilterExpression(const QString &text);
    ~TFilterExpression();
    // value(name) gives a field's value; EDatabaseError for an unknown field.
    bool Matches(const std::function<QVariant(const QString &name)> &value) const;
    struct TNode;

  private:
    std::unique_ptr<TNode> FRoot;
};

// The error's text as the program shows it.
QString ErrorMessage(const std::exception &error);
