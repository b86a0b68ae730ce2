/*
 * Keeps query results in memory and writes edits back as SQL. TDataSet fetches every row into
 * FFetched and shows FView, a filtered and sorted list of indexes into it, with a cursor FCur. It
 * edits a copy of the current row in FBuffer next to FOldValues until Post turns it into an INSERT
 * or UPDATE. TTable and TQuery supply the fetch SQL and the table written. TField reads and
 * converts current values through its dataset. TDataSource fans events out to TDataLink objects;
 * TMasterLink refetches or refilters a detail when its master moves.
 */
#include "platform/dataset.h"

#include "platform/clock.h"
#include "platform/exceptions.h"
#include "platform/u_cp1252.h"

#include <QRegularExpression>
#include <algorithm>
#include <limits>

namespace
{
const char *const NotEditing = "Dataset not in edit or insert mode";
const char *const ClosedDataSet = "Cannot perform this operation on a closed dataset";
const char *const EmptyDataSet = "Cannot perform this operation on an empty dataset";
const char *const ReadOnlyDataSet = "Cannot modify a read-only dataset";

// Memo and Blob columns never take part in the all-columns WHERE that WriteRow and Delete build
// when a row has no usable key.
bool IsBlobType(TFieldType t)
{
    return t == TFieldType::Memo || t == TFieldType::Blob;
}

bool IsNullValue(const QVariant &v)
{
    // An invalid QVariant and a typed null both count as SQL NULL everywhere in this file.
    return !v.isValid() || v.isNull();
}

QDateTime ParseDateTime(const QString &text, bool *ok)
{
    const QString t = text.trimmed();
    static const char *const formats[] = {
        "dd.MM.yyyy HH:mm:ss.zzz", "dd.MM.yyyy HH:mm:ss", "dd.MM.yyyy HH:mm",    "dd.MM.yyyy", "d.M.yyyy",
        "yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd"};
    // Formats are tried in order and the first that parses wins, each first as date and time, then
    // as a bare date at midnight. A text with hours and minutes but no seconds stops at the third
    // format; day and month without leading zeros only match d.M.yyyy. ok must point to a flag; on
    // no match it is false and the result is invalid.
    for (const char *f : formats) {
        QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(f));
        if (dt.isValid()) {
            *ok = true;
            return dt;
        }
        QDate d = QDate::fromString(t, QString::fromLatin1(f));
        if (d.isValid()) {
            *ok = true;
            return QDateTime(d, QTime(0, 0));
        }
    }
    *ok = false;
    return {};
}

// Values as the database and the filter compare them: null first, then numbers, then texts.
int CompareValues(const QVariant &a, const QVariant &b)
{
    const bool an = IsNullValue(a), bn = IsNullValue(b);
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    const auto ta = a.typeId(), tb = b.typeId();
    auto numeric = [](int t) {
        return t == QMetaType::LongLong || t == QMetaType::Int || t == QMetaType::Double ||
               t == QMetaType::ULongLong || t == QMetaType::UInt || t == QMetaType::Bool;
    };
    // Any two numeric kinds, Bool included, compare as doubles: Int 2 equals Double 2.0, and true
    // equals 1.
    if (numeric(ta) && numeric(tb)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // A QDate is taken as midnight of its day, so it equals a date-time at 00:00 of that day.
    if ((ta == QMetaType::QDateTime || ta == QMetaType::QDate) &&
        (tb == QMetaType::QDateTime || tb == QMetaType::QDate)) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Every other pair, including a number against a text, compares as case-sensitive text: Int 10
    // against "9" compares "10" with "9" and sorts first.
    return QString::compare(a.toString(), b.toString());
}

bool SameValue(const QVariant &a, const QVariant &b)
{
    // Two nulls count as the same, and a null never matches a value. Everything else is equal when
    // CompareValues gives 0, so 1 and 1.0 are the same.
    if (IsNullValue(a) || IsNullValue(b))
        return IsNullValue(a) && IsNullValue(b);
    return CompareValues(a, b) == 0;
}
// One condition that finds a row by a column's old value. The database keeps times finer than
// the millisecond we read back, so a time is found within a millisecond on either side.
void AddRowCondition(QStringList &where, QVariantList &params, const TColumnInfo &column,
                     const QVariant &value)
{
    // NULL never equals anything in SQL, so an old null is found with IS NULL instead of = ?.
    if (IsNullValue(value)) {
        where << column.Name + QStringLiteral(" IS NULL");
    } else if (value.typeId() == QMetaType::QDateTime) {
        where << column.Name + QStringLiteral(" > ?") << column.Name + QStringLiteral(" < ?");
        // An old value of 09:00:00.500 gives the open window above 09:00:00.499 and below
        // 09:00:00.501. Both bounds go into params in the order of the two placeholders.
        params << value.toDateTime().addMSecs(-1) << value.toDateTime().addMSecs(1);
    } else if (value.typeId() == QMetaType::QTime) {
        where << column.Name + QStringLiteral(" > ?") << column.Name + QStringLiteral(" < ?");
        params << value.toTime().addMSecs(-1) << value.toTime().addMSecs(1);
    } else {
        where << column.Name + QStringLiteral(" = ?");
        params << value;
    }
}
} // namespace

QDateTime ZeroDateTime()
{
    // Null date-times read as this day, and AsInteger counts days from it, so the day after it
    // gives 1.
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

QString ErrorMessage(const std::exception &error)
{
    // A database error yields its own message text instead of what().
    if (auto *db = dynamic_cast<const EDatabaseError *>(&error))
        return db->Message();
    return QString::fromUtf8(error.what());
}

// ---------------------------------------------------------------- TField

TField::TField(TDataSet *dataSet, int index, const TColumnInfo &column, const TFieldOptions &options)
    : FDataSet(dataSet), FIndex(index), FColumn(column), FOptions(options)
{
}

int TField::DisplayWidth() const
{
    // An explicit DisplayWidth wins. A text column shows its size clamped to 1..64, so size 200
    // gives 64 and size 0 gives 1.
    if (FOptions.DisplayWidth > 0)
        return FOptions.DisplayWidth;
    switch (FColumn.Type) {
    case TFieldType::String:
        return std::clamp(FColumn.Size, 1, 64);
    case TFieldType::Date:
        return 10;
    case TFieldType::DateTime:
        return 18;
    case TFieldType::Memo:
        return 30;
    default:
        return 10;
    }
}

QString TField::DisplayLabel() const
{
    // Falls back to the column name when the field options set no label.
    return FOptions.DisplayLabel.isEmpty() ? FColumn.Name : FOptions.DisplayLabel;
}

bool TField::IsNull() const
{
    return IsNullValue(Value());
}

// Reads through the dataset: the edit buffer while the current row is being edited or inserted,
// the fetched row otherwise.
QVariant TField::Value() const
{
    return FDataSet->CurrentValue(FIndex);
}

void TField::SetValue(const QVariant &value)
{
    // Goes through TDataSet::SetCurrentValue, which fails outside edit or insert and converts the
    // value to the column type first.
    FDataSet->SetCurrentValue(FIndex, value);
}

QString TField::AsString() const
{
    return Text(Value());
}

void TField::SetAsString(const QString &text)
{
    SetValue(QVariant(text));
}

qint64 TField::AsInteger() const
{
    const QVariant v = Value();
    // Null reads as 0, and text is trimmed and must be a whole number or an error is thrown. A
    // double is cut toward zero, so 2.9 gives 2 and -2.9 gives -2. A date gives its days since
    // ZeroDateTime.
    if (IsNullValue(v))
        return 0;
    switch (v.typeId()) {
    case QMetaType::QString: {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (!ok)
            throw EDatabaseError(QStringLiteral("'%1' ist kein gültiger Integerwert.").arg(v.toString()));
        return n;
    }
    case QMetaType::Double:
        return qint64(v.toDouble());
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return ZeroDateTime().daysTo(v.toDateTime());
    default:
        return v.toLongLong();
    }
}

void TField::SetAsInteger(qint64 value)
{
    SetValue(QVariant(value));
}

QDateTime TField::AsDateTime() const
{
    const QVariant v = Value();
    // Null reads as ZeroDateTime, and a bare time is placed on that day. Text goes through
    // ParseDateTime; any other type is an error rather than a guess.
    if (IsNullValue(v))
        return ZeroDateTime();
    switch (v.typeId()) {
    case QMetaType::QDate:
        return QDateTime(v.toDate(), QTime(0, 0));
    case QMetaType::QDateTime:
        return v.toDateTime();
    case QMetaType::QTime:
        return QDateTime(ZeroDateTime().date(), v.toTime());
    case QMetaType::QString: {
        bool ok = false;
        QDateTime dt = ParseDateTime(v.toString(), &ok);
        if (!ok)
            throw EDatabaseError(QStringLiteral("'%1' ist kein gültiges Datum.").arg(v.toString()));
        return dt;
    }
    default:
        throw EDatabaseError(
            QStringLiteral("Feld '%1' kann nicht als Datum gelesen werden.").arg(FieldName()));
    }
}

void TField::SetAsDateTime(const QDateTime &value)
{
    SetValue(QVariant(value));
}

QString TField::Text(const QVariant &v) const
{
    // Null shows as an empty string, and a date-time at exactly midnight shows as a date only.
    // Doubles keep up to 15 significant digits, and byte arrays are read as Windows-1252 text.
    if (IsNullValue(v))
        return QString();
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(QStringLiteral("dd.MM.yyyy"));
        return dt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    }
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::QByteArray:
        return FromCp1252(v.toByteArray());
    default:
        return v.toString();
    }
}

// Every value passes here before it enters the edit buffer, so the buffer holds the column's own
// type and a conversion error leaves the buffer as it was.
QVariant TField::Convert(const QVariant &value) const
{
    if (IsNullValue(value))
        return QVariant();
    const bool isText = value.typeId() == QMetaType::QString;
    const QString text = isText ? value.toString() : QString();
    switch (FColumn.Type) {
    case TFieldType::SmallInt:
    case TFieldType::Integer:
    case TFieldType::BigInt: {
        qint64 n = 0;
        if (isText) {
            // Empty or blank text sets an integer column to null instead of failing.
            if (text.trimmed().isEmpty())
                return QVariant();
            bool ok = false;
            n = text.trimmed().toLongLong(&ok);
            if (!ok)
                throw EDatabaseError(QStringLiteral("'%1' ist kein gültiger Integerwert.").arg(text));
        } else if (value.typeId() == QMetaType::Double) {
            // Doubles are rounded here, so 2.5 gives 3, while TField::AsInteger cuts them.
            n = qRound64(value.toDouble());
        } else {
            bool ok = false;
            n = value.toLongLong(&ok);
            if (!ok)
                throw EDatabaseError(
                    QStringLiteral("'%1' ist kein gültiger Integerwert.").arg(value.toString()));
        }
        qint64 lo = std::numeric_limits<qint64>::min(), hi = std::numeric_limits<qint64>::max();
        if (FColumn.Type == TFieldType::SmallInt) {
            lo = -32768;
            hi = 32767;
        } else if (FColumn.Type == TFieldType::Integer) {
            lo = std::numeric_limits<qint32>::min();
            hi = std::numeric_limits<qint32>::max();
        }
        // The range follows the column type: 40000 into a SmallInt column throws, while the same
        // number passes into an Integer column. BigInt takes any qint64.
        if (n < lo || n > hi)
            throw EDatabaseError(
                QStringLiteral("Der Wert %1 liegt außerhalb des Wertebereichs von Feld %2 (%3 bis %4).")
                    .arg(n)
                    .arg(FieldName())
                    .arg(lo)
                    .arg(hi));
        return QVariant(n);
    }
    case TFieldType::Float: {
        if (isText) {
            if (text.trimmed().isEmpty())
                return QVariant();
            bool ok = false;
            // A decimal comma is accepted, so "1,5" gives 1.5.
            const double d =
                QString(text.trimmed()).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
            if (!ok)
                throw EDatabaseError(QStringLiteral("'%1' ist kein gültiger Gleitkommawert.").arg(text));
            return QVariant(d);
        }
        return QVariant(value.toDouble());
    }
    case TFieldType::String:
    case TFieldType::Memo:
        if (isText)
            return value;
        // A non-text value for a text column takes its display form from Text, so a QDate becomes
        // dd.MM.yyyy.
        return QVariant(Text(value));
    case TFieldType::Date:
    case TFieldType::DateTime: {
        QDateTime dt;
        if (isText) {
            if (text.trimmed().isEmpty())
                return QVariant();
            bool ok = false;
            dt = ParseDateTime(text, &ok);
            if (!ok)
                throw EDatabaseError(QStringLiteral("'%1' ist kein gültiges Datum.").arg(text));
        } else if (value.typeId() == QMetaType::QDate) {
            dt = QDateTime(value.toDate(), QTime(0, 0));
        } else if (value.typeId() == QMetaType::QDateTime) {
            dt = value.toDateTime();
        } else {
            throw EDatabaseError(QStringLiteral("'%1' ist kein gültiges Datum.").arg(value.toString()));
        }
        // A Date column drops the time part; a DateTime column keeps it.
        if (FColumn.Type == TFieldType::Date)
            return QVariant(dt.date());
        return QVariant(dt);
    }
    case TFieldType::Time: {
        if (isText) {
            if (text.trimmed().isEmpty())
                return QVariant();
            // Seconds may be left out: "14:30" is read by HH:mm after HH:mm:ss fails.
            QTime t = QTime::fromString(text.trimmed(), QStringLiteral("HH:mm:ss"));
            if (!t.isValid())
                t = QTime::fromString(text.trimmed(), QStringLiteral("HH:mm"));
            if (!t.isValid())
                throw EDatabaseError(QStringLiteral("'%1' ist keine gültige Uhrzeit.").arg(text));
            return QVariant(t);
        }
        if (value.typeId() == QMetaType::QDateTime)
            return QVariant(value.toDateTime().time());
        return QVariant(value.toTime());
    }
    case TFieldType::Blob:
        // A text with characters that Windows-1252 lacks stays text, so that the check before the
        // post can name them instead of "?" being stored in their place.
        if (isText)
            return Cp1252Unmappable(text).isEmpty() ? QVariant(ToCp1252(text)) : value;
        return QVariant(value.toByteArray());
    case TFieldType::Unknown:
        break;
    }
    // Values for columns of unknown type are kept as given.
    return value;
}

// ---------------------------------------------------------------- TDataLink, TDataSource

TDataLink::~TDataLink()
{
    // Unregisters from its source so the source keeps no pointer to a destroyed link.
    if (FDataSource)
        FDataSource->RemoveLink(this);
}

void TDataLink::SetDataSource(TDataSource *source)
{
    // RemoveLink and AddLink set FDataSource themselves, so a null source just leaves the old one.
    if (FDataSource == source)
        return;
    if (FDataSource)
        FDataSource->RemoveLink(this);
    if (source)
        source->AddLink(this);
}

TDataSource::TDataSource(QObject *parent) : QObject(parent) {}

TDataSource::~TDataSource()
{
    // FDestroying silences Notify and CheckState for the rest of the teardown, and the handlers
    // are dropped. Each link loses its pointer here, so its own destructor does not call back into
    // this source.
    FDestroying = true;
    OnStateChange = nullptr;
    OnDataChange = nullptr;
    if (FDataSet)
        FDataSet->RemoveDataSource(this);
    for (TDataLink *l : FLinks)
        l->FDataSource = nullptr;
}

void TDataSource::SetDataSet(TDataSet *dataSet)
{
    if (dataSet == FDataSet)
        return;
    if (FDataSet)
        FDataSet->RemoveDataSource(this);
    FDataSet = dataSet;
    if (FDataSet)
        FDataSet->AddDataSource(this);
    // The Active event runs CheckState, so links learn the new state, and while enabled it calls
    // ActiveChanged on each link.
    Notify(TEvent::Active);
}

void TDataSource::SetEnabled(bool enabled)
{
    if (enabled == FEnabled)
        return;
    // A disabled source reports Inactive; CheckState passes that on, and every link then gets
    // ActiveChanged.
    FEnabled = enabled;
    CheckState();
    auto links = FLinks;
    for (TDataLink *l : links)
        l->ActiveChanged();
}

TDataSetState TDataSource::State() const
{
    if (!FDataSet || !FEnabled)
        return TDataSetState::Inactive;
    return FDataSet->State();
}

void TDataSource::AddLink(TDataLink *link)
{
    // A link already here is not added twice. AddLink does not take the link from another source;
    // SetDataSource does that before calling here.
    if (link->FDataSource == this)
        return;
    link->FDataSource = this;
    FLinks.push_back(link);
}

void TDataSource::RemoveLink(TDataLink *link)
{
    FLinks.erase(std::remove(FLinks.begin(), FLinks.end(), link), FLinks.end());
    if (link->FDataSource == this)
        link->FDataSource = nullptr;
}

void TDataSource::DetachLinks()
{
    for (TDataLink *l : FLinks)
        l->FDataSource = nullptr;
    FLinks.clear();
}

// Links hear of a state only when it differs from the last one passed on, so repeated events with
// the same state reach no one.
void TDataSource::CheckState()
{
    if (FDestroying)
        return;
    const TDataSetState s = State();
    if (s == FLastState)
        return;
    FLastState = s;
    // A copy is walked because a link's handler may add or remove links.
    auto links = FLinks;
    for (TDataLink *l : links)
        l->StateChanged();
    if (OnStateChange)
        OnStateChange(*this);
}

void TDataSource::Notify(TEvent event, TField *field)
{
    if (FDestroying)
        return;
    // State and Active events go through CheckState first. A disabled source stops after that, so
    // its links and OnDataChange hear nothing else. A State event has no link callback of its own.
    if (event == TEvent::State || event == TEvent::Active)
        CheckState();
    if (!FEnabled)
        return;
    auto links = FLinks; // a handler may add or remove links
    for (TDataLink *l : links) {
        // A link removed by an earlier handler in this same round is skipped.
        if (std::find(FLinks.begin(), FLinks.end(), l) == FLinks.end())
            continue;
        switch (event) {
        case TEvent::Active:
            l->ActiveChanged();
            break;
        case TEvent::State:
            break;
        case TEvent::DataSet:
            l->DataSetChanged();
            break;
        case TEvent::Scroll:
            l->DataSetScrolled();
            break;
        case TEvent::Record:
            l->RecordChanged(field);
            break;
        case TEvent::UpdateData:
            l->UpdateData();
            break;
        case TEvent::CheckBrowseMode:
            l->CheckBrowseMode();
            break;
        }
    }
    // OnDataChange hears only data and position changes, not State, UpdateData or CheckBrowseMode.
    if (OnDataChange && (event == TEvent::Active || event == TEvent::DataSet || event == TEvent::Scroll ||
                         event == TEvent::Record))
        OnDataChange(*this, field);
}

// ---------------------------------------------------------------- master link

class TMasterLink : public TDataLink
{
  public:
    // Drives a detail dataset from its master's source. Opening, closing and refetching the master
    // force a new detail view, while a scroll acts only when the master value changed. A
    // browse-mode check settles the detail's pending edit as well.
    explicit TMasterLink(TDataSet *detail) : FDetail(detail) {}
    void ActiveChanged() override { FDetail->MasterChanged(true); }
    void DataSetChanged() override { FDetail->MasterChanged(true); }
    void DataSetScrolled() override { FDetail->MasterChanged(false); }
    void CheckBrowseMode() override { FDetail->CheckBrowseMode(); }

  private:
    TDataSet *FDetail;
};

// ---------------------------------------------------------------- TDataSet

TDataSet::TDataSet(QObject *parent) : QObject(parent) {}

TDataSet::~TDataSet()
{
    // FDestroying stops this dataset's own notifications, and the master link goes first so it
    // leaves its source. A copy of FSources is walked because SetDataSet(nullptr) removes each
    // source from the list.
    FDestroying = true;
    FMasterLink.reset();
    auto sources = FSources;
    for (TDataSource *s : sources)
        s->SetDataSet(nullptr);
    if (FConnection)
        FConnection->RemoveClient(this);
}

void TDataSet::SetConnection(TConnection *connection)
{
    if (connection == FConnection)
        return;
    // Closing first drops rows and fields that came from the old connection; a pending edit is
    // lost, as in Close.
    Close();
    if (FConnection)
        FConnection->RemoveClient(this);
    FConnection = connection;
    if (FConnection)
        FConnection->AddClient(this);
}

void TDataSet::ConnectionClosing()
{
    Close();
}

void TDataSet::Fail(const QString &message) const
{
    // Every check of this class ends in an EDatabaseError, which the error handlers of Edit, Post
    // and Delete catch.
    throw EDatabaseError(message);
}

void TDataSet::CheckActive() const
{
    if (!Active())
        Fail(QString::fromLatin1(ClosedDataSet));
}

void TDataSet::CheckWritable() const
{
    // A dataset without a table to write, either read-only or a query over a join, refuses all
    // changes.
    if (ReadOnly || UpdateTable().isEmpty())
        Fail(QString::fromLatin1(ReadOnlyDataSet));
}

void TDataSet::AddDataSource(TDataSource *source)
{
    // Each source is listed only once.
    if (std::find(FSources.begin(), FSources.end(), source) == FSources.end())
        FSources.push_back(source);
}

void TDataSet::RemoveDataSource(TDataSource *source)
{
    FSources.erase(std::remove(FSources.begin(), FSources.end(), source), FSources.end());
}

void TDataSet::Notify(TDataSource::TEvent event, TField *field)
{
    // Nothing is sent while the dataset is being destroyed; a copy is walked because a handler may
    // detach a source.
    if (FDestroying)
        return;
    auto sources = FSources;
    for (TDataSource *s : sources)
        s->Notify(event, field);
}

void TDataSet::SetState(TDataSetState state)
{
    if (state == FState)
        return;
    // Crossing from or to Inactive is sent as Active, and any other change as State: Browse to
    // Edit is State, Browse to Inactive is Active.
    const bool activeChanged = (state == TDataSetState::Inactive) != (FState == TDataSetState::Inactive);
    FState = state;
    Notify(activeChanged ? TDataSource::TEvent::Active : TDataSource::TEvent::State);
}

void TDataSet::SetSequence(const QString &generator, const QString &keyField)
{
    // Names the generator, and the key column that InsertRow fills from it when the new row's key
    // is still null.
    FSequenceName = generator;
    FSequenceField = keyField;
}

void TDataSet::SetMasterSource(TDataSource *master, const QString &masterField, const QString &linkField)
{
    // Any earlier link is dropped first. FMasterValueValid false makes the next MasterChanged act
    // even if the master value looks unchanged.
    FMasterLink.reset();
    FMasterSource = master;
    FMasterField = masterField;
    FLinkField = linkField;
    FMasterValueValid = false;
    if (master) {
        FMasterLink = std::make_unique<TMasterLink>(this);
        FMasterLink->SetDataSource(master);
    }
}

TDataSource *TDataSet::MasterSource() const
{
    return FMasterSource.data();
}

bool TDataSet::HasMasterLink() const
{
    // A master without a link field neither filters nor fills anything.
    return FMasterSource && !FLinkField.isEmpty();
}

QVariant TDataSet::MasterValue() const
{
    // Null while the master is missing, closed or its source disabled, or when it has no field of
    // that name; a client-side link then shows no rows.
    TDataSet *master = FMasterSource ? FMasterSource->DataSet() : nullptr;
    if (!master || !master->Active() || FMasterSource->State() == TDataSetState::Inactive)
        return QVariant();
    TField *f = master->FindField(FMasterField);
    return f ? f->Value() : QVariant();
}

void TDataSet::SetFilter(const QString &filter)
{
    // While closed or unfiltered the text is only stored. Otherwise the pending edit is settled,
    // the view rebuilt and the cursor put on the first row. Blank text clears the expression.
    std::shared_ptr<TFilterExpression> expr;
    if (!filter.trimmed().isEmpty())
        expr = std::make_shared<TFilterExpression>(filter);
    FFilter = filter;
    FFilterExpr = expr;
    if (Active() && FFiltered) {
        CheckBrowseMode();
        ApplyView();
        First();
        Notify(TDataSource::TEvent::DataSet);
    }
}

void TDataSet::SetFiltered(bool filtered)
{
    if (filtered == FFiltered)
        return;
    // A pending edit is settled before the view changes. Afterwards the cursor stands on the first
    // row, or on none when nothing matches.
    if (Active())
        CheckBrowseMode();
    FFiltered = filtered;
    if (Active()) {
        ApplyView();
        FCur = FView.isEmpty() ? -1 : 0;
        FBof = true;
        FEof = FView.isEmpty();
        Notify(TDataSource::TEvent::DataSet);
    }
}

QString TDataSet::OrderByText() const
{
    QStringList parts;
    // Items split at ';' or ','. The first word is the column, and DESC is kept only when the
    // second word starts with desc, so "NAME desc; ID asc" gives "NAME DESC, ID".
    for (const QString &item :
         SortedFields.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts)) {
        const QStringList words = item.simplified().split(QLatin1Char(' '));
        if (words.isEmpty() || words[0].isEmpty())
            continue;
        const bool desc = words.size() > 1 && words[1].startsWith(QLatin1String("desc"), Qt::CaseInsensitive);
        parts << (words[0] + (desc ? QStringLiteral(" DESC") : QString()));
    }
    return parts.join(QStringLiteral(", "));
}

// ---- open, close, fetch

void TDataSet::BuildFields(const QVector<TColumnInfo> &columns)
{
    FFields.clear();
    FColumnIndex.clear();
    FColumns = columns;
    // Options are looked up by upper-case name. With two columns of one name the index keeps the
    // first, so the second is reachable only by position and LoadTableInfo never marks it
    // writable.
    for (int i = 0; i < columns.size(); ++i) {
        const QString upper = columns[i].Name.toUpper();
        FFields.push_back(std::make_unique<TField>(this, i, columns[i], FieldOptions.value(upper)));
        if (!FColumnIndex.contains(upper))
            FColumnIndex.insert(upper, i);
    }
}

bool TDataSet::RowMatchesFilter(const TRow &row) const
{
    // Without a server-side link, detail rows are filtered here: a row shows only when its link
    // column equals the last master value, and a null master value shows none.
    if (HasMasterLink() && !ServerSideLink()) {
        const int link = ColumnIndex(FLinkField);
        if (link < 0 || IsNullValue(FLastMasterValue) || !SameValue(row[link], FLastMasterValue))
            return false;
    }
    if (FFiltered && FFilterExpr) {
        // A filter naming an unknown column throws instead of reading it as null.
        return FFilterExpr->Matches([&](const QString &name) -> QVariant {
            const int c = ColumnIndex(name);
            if (c < 0)
                throw EDatabaseError(QStringLiteral("Feld '%1' nicht gefunden.").arg(name));
            return row[c];
        });
    }
    return true;
}

void TDataSet::ApplyView()
{
    // FView holds indexes into FFetched in display order; FFetched itself is never reordered.
    FView.clear();
    FView.reserve(FFetched.size());
    for (int i = 0; i < FFetched.size(); ++i)
        if (RowMatchesFilter(FFetched[i]))
            FView.push_back(i);
    // Rows are sorted in memory only when the server does not filter the detail. Keys follow the
    // order of the SortedFields items, and columns absent from the result are skipped.
    if (!ServerSideLink() && !SortedFields.trimmed().isEmpty()) {
        QVector<QPair<int, bool>> keys;
        for (const QString &item : OrderByText().split(QStringLiteral(", "))) {
            const QStringList words = item.split(QLatin1Char(' '));
            const int c = ColumnIndex(words[0]);
            if (c >= 0)
                keys.push_back({c, words.size() > 1});
        }
        // The first key whose values differ decides, and stable_sort keeps fetch order among equal
        // rows.
        auto less = [&](int a, int b) {
            for (const auto &[c, desc] : keys) {
                const int r = CompareValues(FFetched[a][c], FFetched[b][c]);
                if (r != 0)
                    return desc ? r > 0 : r < 0;
            }
            return false;
        };
        // The SQL text mostly orders the rows already.
        if (!std::is_sorted(FView.begin(), FView.end(), less))
            std::stable_sort(FView.begin(), FView.end(), less);
    }
}

void TDataSet::Fetch(bool keepPosition)
{
    // With keepPosition the current row is remembered by its key, so after the refetch the cursor
    // finds that row again. If the row is gone the old position is clamped: a cursor at 7 with 5
    // rows left lands on row 4.
    TRow key;
    int oldCur = FCur;
    if (keepPosition && FCur >= 0)
        key = KeyOf(FFetched[FView[FCur]]);
    QVariant mv;
    if (HasMasterLink())
        mv = MasterValue();
    TResultSet rs = FetchRows(mv);
    FLastMasterValue = mv;
    FMasterValueValid = true;
    // Fields are rebuilt only when there are none or the column count changed, so TField pointers
    // survive a refresh with the same columns.
    if (FFields.empty() || rs.Columns.size() != FColumns.size())
        BuildFields(rs.Columns);
    FFetched = std::move(rs.Rows);
    // The fresh rows replace any inserted row that was not yet posted.
    FInsertRowPending = false;
    ApplyView();
    FCur = -1;
    if (!FView.isEmpty()) {
        int found = key.isEmpty() ? -1 : FindRow(key);
        FCur = found >= 0 ? found : std::clamp(keepPosition ? oldCur : 0, 0, int(FView.size()) - 1);
    }
}

void TDataSet::Open()
{
    if (Active())
        return;
    if (!FConnection)
        Fail(QStringLiteral("Keine Verbindung zur Datenbank."));
    // Clearing fields makes Fetch build them from this result. FTableInfoLoaded false reloads keys
    // and defaults for the table as it is now.
    FTableInfoLoaded = false;
    FFields.clear();
    Fetch(false);
    FBof = true;
    FEof = FView.isEmpty();
    FModified = false;
    SetState(TDataSetState::Browse);
    Notify(TDataSource::TEvent::DataSet);
    if (AfterOpen)
        AfterOpen(*this);
}

void TDataSet::Close()
{
    if (!Active())
        return;
    // A pending edit is dropped here: callers that must keep it post first.
    FState = TDataSetState::Browse;
    // Rows, buffer and flags are reset while FState is Browse, so the SetState below crosses to
    // Inactive and sends one Active event. Fields are freed only after that event; TField pointers
    // taken before Close must not be used afterwards.
    FFetched.clear();
    FView.clear();
    FCur = -1;
    FBof = FEof = true;
    FBuffer.clear();
    FOldValues.clear();
    FModified = false;
    FInsertRowPending = false;
    FTableInfoLoaded = false;
    FMasterValueValid = false;
    SetState(TDataSetState::Inactive);
    FFields.clear();
    FColumnIndex.clear();
    FColumns.clear();
}

void TDataSet::Refresh()
{
    // A pending edit is posted or dropped before the refetch. Bof and Eof are then both true only
    // when no row is left.
    CheckActive();
    CheckBrowseMode();
    Fetch(true);
    FBof = FEof = FView.isEmpty();
    Notify(TDataSource::TEvent::DataSet);
    if (AfterRefresh)
        AfterRefresh(*this);
}

void TDataSet::MasterChanged(bool force)
{
    if (!Active())
        return;
    const QVariant mv = MasterValue();
    // A scroll that keeps the master value skips the work; ActiveChanged and DataSetChanged force
    // it.
    if (!force && FMasterValueValid && SameValue(mv, FLastMasterValue))
        return;
    CheckBrowseMode();
    // A server-side link asks the database for the rows of the new master value. Otherwise the
    // fetched rows are refiltered without a query, and the cursor goes to the first match.
    if (ServerSideLink()) {
        Fetch(false);
    } else {
        FLastMasterValue = mv;
        FMasterValueValid = true;
        ApplyView();
        FCur = FView.isEmpty() ? -1 : 0;
    }
    FBof = true;
    FEof = FView.isEmpty();
    Notify(TDataSource::TEvent::DataSet);
}

// ---- keys and table info

void TDataSet::LoadTableInfo()
{
    if (FTableInfoLoaded)
        return;
    // Table facts are read once per open: key columns, and defaults by upper-case name. Without a
    // table or a connection nothing is writable and no key exists.
    FKeyColumns.clear();
    FDefaults.clear();
    FWritable = QVector<bool>(FColumns.size(), false);
    const QString table = UpdateTable();
    if (!table.isEmpty() && FConnection) {
        for (const QString &k : FConnection->PrimaryKey(table))
            FKeyColumns << k.toUpper();
        QSet<QString> names;
        for (const TColumnInfo &c : FConnection->TableColumns(table)) {
            names.insert(c.Name.toUpper());
            if (!IsNullValue(c.DefaultValue))
                FDefaults.insert(c.Name.toUpper(), c.DefaultValue);
        }
        for (int i = 0; i < FColumns.size(); ++i) {
            const QString rel = FColumns[i].Relation.trimmed().toUpper();
            // A column is writable when the table has it, it comes from that table or its relation
            // is unknown, and it is the first column of its name. A NAME from a joined table
            // therefore stays read-only.
            FWritable[i] = names.contains(FColumns[i].Name.toUpper()) &&
                           (rel.isEmpty() || rel == table.toUpper()) && ColumnIndex(FColumns[i].Name) == i;
        }
    }
    FTableInfoLoaded = true;
}

TDataSet::TRow TDataSet::KeyOf(const TRow &row) const
{
    // Gives the primary-key values in key order. Without a key, or when a key column is missing
    // from the result, the whole row stands as its own key.
    const_cast<TDataSet *>(this)->LoadTableInfo();
    TRow key;
    for (const QString &k : FKeyColumns) {
        const int c = ColumnIndex(k);
        if (c < 0)
            return row;
        key.push_back(row[c]);
    }
    return key.isEmpty() ? row : key;
}

int TDataSet::FindRow(const TRow &key) const
{
    const_cast<TDataSet *>(this)->LoadTableInfo();
    QVector<int> columns;
    for (const QString &k : FKeyColumns)
        columns.push_back(ColumnIndex(k));
    // Uses the same fallback as KeyOf, so a key built there matches here. The search is linear
    // over the current view only, and a key of another length finds nothing.
    if (columns.isEmpty() || columns.contains(-1)) {
        columns.clear();
        for (int c = 0; c < FColumns.size(); ++c)
            columns.push_back(c);
    }
    if (columns.size() != key.size())
        return -1;
    for (int i = 0; i < FView.size(); ++i) {
        const TRow &row = FFetched[FView[i]];
        bool same = true;
        for (int j = 0; j < columns.size() && same; ++j)
            same = SameValue(row[columns[j]], key[j]);
        if (same)
            return i;
    }
    return -1;
}

// ---- navigation

int TDataSet::RecordCount() const
{
    CheckActive();
    // A new row not yet posted is in the view but not counted.
    return int(FView.size()) - (FInsertRowPending ? 1 : 0);
}

void TDataSet::ScrollTo(int row)
{
    // Landing on the same row sends no Scroll event and no AfterScroll.
    if (row == FCur)
        return;
    FCur = row;
    Notify(TDataSource::TEvent::Scroll);
    if (AfterScroll)
        AfterScroll(*this);
}

void TDataSet::First()
{
    CheckActive();
    // A pending edit is settled before moving, as in each navigation call here.
    CheckBrowseMode();
    if (!FView.isEmpty())
        ScrollTo(0);
    FBof = true;
    FEof = FView.isEmpty();
}

void TDataSet::Last()
{
    CheckActive();
    CheckBrowseMode();
    if (!FView.isEmpty())
        ScrollTo(int(FView.size()) - 1);
    // Eof is set even when rows exist, so a Next right after Last stays put.
    FEof = true;
    FBof = FView.isEmpty();
}

void TDataSet::Next()
{
    CheckActive();
    CheckBrowseMode();
    if (FView.isEmpty()) {
        FBof = FEof = true;
        return;
    }
    // At the end Next sets Eof and stays on the last row, so a loop of read-then-Next until Eof
    // reads every row once. After Eof, Next does nothing.
    if (FEof)
        return;
    FBof = false;
    if (FCur + 1 < FView.size())
        ScrollTo(FCur + 1);
    else
        FEof = true;
}

void TDataSet::Prior()
{
    CheckActive();
    CheckBrowseMode();
    if (FView.isEmpty()) {
        FBof = FEof = true;
        return;
    }
    // Mirrors Next: the first Prior at row 0 only sets Bof.
    if (FBof)
        return;
    FEof = false;
    if (FCur > 0)
        ScrollTo(FCur - 1);
    else
        FBof = true;
}

void TDataSet::MoveTo(int row)
{
    CheckActive();
    CheckBrowseMode();
    if (FView.isEmpty())
        return;
    // The row is clamped to the view, so MoveTo(50) with 10 rows lands on row 9; both Bof and Eof
    // are cleared.
    ScrollTo(std::clamp(row, 0, int(FView.size()) - 1));
    FBof = FEof = false;
}

bool TDataSet::Locate(const QString &fieldName, const QVariant &value)
{
    CheckActive();
    CheckBrowseMode();
    const int c = ColumnIndex(fieldName);
    if (c < 0)
        Fail(QStringLiteral("Feld '%1' nicht gefunden.").arg(fieldName));
    for (int i = 0; i < FView.size(); ++i) {
        const QVariant &v = FFetched[FView[i]][c];
        bool same = false;
        // Two texts match without regard to case, so "abc" finds "ABC"; other pairs match through
        // CompareValues, a null matching only a null. The first match in view order wins, and no
        // match leaves the cursor where it was.
        if (v.typeId() == QMetaType::QString && value.typeId() == QMetaType::QString)
            same = v.toString().compare(value.toString(), Qt::CaseInsensitive) == 0;
        else
            same = CompareValues(v, value) == 0 && IsNullValue(v) == IsNullValue(value);
        if (same) {
            ScrollTo(i);
            FBof = FEof = false;
            return true;
        }
    }
    return false;
}

// ---- fields

TField *TDataSet::Fields(int index) const
{
    if (index < 0 || index >= int(FFields.size()))
        Fail(QStringLiteral("Feldindex %1 außerhalb des gültigen Bereichs.").arg(index));
    return FFields[size_t(index)].get();
}

TField *TDataSet::FindField(const QString &name) const
{
    const int c = ColumnIndex(name);
    return c < 0 ? nullptr : FFields[size_t(c)].get();
}

TField *TDataSet::FieldByName(const QString &name) const
{
    TField *f = FindField(name);
    if (!f)
        Fail(QStringLiteral("%1: Feld '%2' nicht gefunden.").arg(objectName(), name));
    return f;
}

QVariant TDataSet::RowValue(int row, int column) const
{
    // Outside the view or the columns the value is null; the row being edited reads from the
    // buffer.
    if (row < 0 || row >= FView.size() || column < 0 || column >= FColumns.size())
        return QVariant();
    if (row == FCur && (FState == TDataSetState::Edit || FState == TDataSetState::Insert))
        return FBuffer.value(column);
    return FFetched[FView[row]][column];
}

QVariant TDataSet::CurrentValue(int column) const
{
    return RowValue(FCur, column);
}

void TDataSet::SetCurrentValue(int column, const QVariant &value)
{
    if (FState != TDataSetState::Edit && FState != TDataSetState::Insert)
        Fail(QString::fromLatin1(NotEditing));
    TField *f = Fields(column);
    // The value is converted first, so a conversion error leaves the buffer and FModified as they
    // were.
    const QVariant v = f->Convert(value);
    FBuffer[column] = v;
    FModified = true;
    Notify(TDataSource::TEvent::Record, f);
}

void TDataSet::UpdateRecord()
{
    // UpdateData asks linked controls to write what they hold into the buffer before it is checked
    // or written.
    if (FState == TDataSetState::Edit || FState == TDataSetState::Insert)
        Notify(TDataSource::TEvent::UpdateData);
}

// ---- changes

void TDataSet::CheckBrowseMode()
{
    if (!Active())
        return;
    // Links hear CheckBrowseMode first, so a detail reached through TMasterLink settles its own
    // edit before this one. A modified record is posted; an untouched one is cancelled, which
    // drops a new row nobody filled.
    Notify(TDataSource::TEvent::CheckBrowseMode);
    if (FState == TDataSetState::Edit || FState == TDataSetState::Insert) {
        UpdateRecord();
        if (FModified)
            Post();
        else
            Cancel();
    }
}

void TDataSet::BeginInsertAppend(bool append)
{
    CheckActive();
    CheckWritable();
    CheckBrowseMode();
    if (BeforeInsert)
        BeforeInsert(*this);
    // Checked again after BeforeInsert, which may itself have started an edit.
    CheckBrowseMode();
    LoadTableInfo();
    // A detail row without its master's key would belong to nothing.
    if (HasMasterLink() && IsNullValue(MasterValue()))
        Fail(QStringLiteral("Kein Hauptdatensatz vorhanden: %1 kann keine Zeile anlegen.").arg(objectName()));

    // The new row starts from the table defaults. NOW or CURRENT_TIMESTAMP take Now(), and TODAY
    // or CURRENT_DATE take Today() from the program clock, so a fixed test clock sets them.
    TRow row(FColumns.size());
    for (int i = 0; i < FColumns.size(); ++i) {
        auto it = FDefaults.constFind(FColumns[i].Name.toUpper());
        if (it == FDefaults.constEnd())
            continue;
        QVariant def = it.value();
        const QString word =
            def.typeId() == QMetaType::QString ? def.toString().trimmed().toUpper() : QString();
        if (word == QLatin1String("NOW") || word == QLatin1String("CURRENT_TIMESTAMP"))
            def = Now();
        else if (word == QLatin1String("TODAY") || word == QLatin1String("CURRENT_DATE"))
            def = Today();
        try {
            row[i] = FFields[size_t(i)]->Convert(def);
        } catch (const EDatabaseError &) {
            // A default the program cannot express leaves the column to the database.
        }
    }
    if (HasMasterLink()) {
        const int link = ColumnIndex(FLinkField);
        // The link column gets the master's key, so the new row belongs to the current master row.
        if (link >= 0)
            row[link] = FFields[size_t(link)]->Convert(MasterValue());
    }
    FFetched.push_back(row);
    // Insert puts the row at the cursor, while Append, or Insert with no cursor, puts it at the
    // end. With the cursor on row 3, Insert makes the new row row 3 and the former row 3 becomes
    // row 4. The row itself is added to the end of FFetched.
    const int pos = append || FCur < 0 ? int(FView.size()) : FCur;
    FView.insert(pos, int(FFetched.size()) - 1);
    FCur = pos;
    FBuffer = row;
    // FOldValues are all null for a new row. FModified stays false, so an untouched new row is
    // cancelled rather than posted.
    FOldValues = TRow(FColumns.size());
    FInsertRowPending = true;
    FModified = false;
    FBof = FEof = false;
    SetState(TDataSetState::Insert);
    Notify(TDataSource::TEvent::DataSet);
    if (AfterInsert)
        AfterInsert(*this);
}

void TDataSet::Append()
{
    BeginInsertAppend(true);
}

void TDataSet::Insert()
{
    BeginInsertAppend(false);
}

void TDataSet::Edit()
{
    if (FState == TDataSetState::Edit || FState == TDataSetState::Insert)
        return;
    // Editing an open empty dataset starts an insert instead.
    if (Active() && FView.isEmpty()) {
        Insert();
        return;
    }
    try {
        CheckActive();
        CheckWritable();
        FBuffer = FFetched[FView[FCur]];
        FOldValues = FBuffer;
        FModified = false;
        SetState(TDataSetState::Edit);
    } catch (EDatabaseError &e) {
        // An OnEditError handler may set Abort to turn the failure into EAbort; otherwise the
        // original error is thrown again. Post and Delete handle errors the same way.
        TDataAction action = TDataAction::Fail;
        if (OnEditError)
            OnEditError(*this, e, action);
        if (action == TDataAction::Abort)
            throw EAbort();
        throw;
    }
}

void TDataSet::Post()
{
    // Linked controls write into the buffer first; then CheckBrowseMode lets details settle before
    // this row is written.
    UpdateRecord();
    if (FState != TDataSetState::Edit && FState != TDataSetState::Insert)
        Fail(QString::fromLatin1(NotEditing));
    Notify(TDataSource::TEvent::CheckBrowseMode);
    if (BeforePost)
        BeforePost(*this);
    try {
        // CheckRecordFits runs before any statement, so a text the database cannot hold stops the
        // post with every problem named.
        CheckRecordFits();
        WriteRow();
    } catch (EDatabaseError &e) {
        TDataAction action = TDataAction::Fail;
        if (OnPostError)
            OnPostError(*this, e, action);
        if (action == TDataAction::Abort)
            throw EAbort();
        throw;
    }
    // Only after a successful write does the buffer replace the fetched row, now carrying any
    // generated key. On failure the dataset stays in edit or insert with the buffer intact.
    FFetched[FView[FCur]] = FBuffer;
    FBuffer.clear();
    FOldValues.clear();
    FInsertRowPending = false;
    FModified = false;
    SetState(TDataSetState::Browse);
    Notify(TDataSource::TEvent::DataSet);
    if (AfterPost)
        AfterPost(*this);
}

QString TDataSet::TextProblem(const QString &fieldName, const QString &text) const
{
    return TextProblem(*FieldByName(fieldName), text);
}

QString TDataSet::TextProblem(const TField &field, const QString &text) const
{
    // Labels come from FieldLabels by upper-case name, else the field name. An empty string means
    // the text fits.
    const QString label = FieldLabels.value(field.FieldName().toUpper(), field.FieldName());
    // Text columns of a database that holds single bytes (Firebird, character set NONE) get
    // Windows-1252; what it lacks would arrive as "?".
    if (FConnection && FConnection->SingleByteText()) {
        const QString missing = Cp1252Unmappable(text);
        if (!missing.isEmpty()) {
            QStringList quoted;
            for (char32_t c : missing.toUcs4())
                quoted << QLatin1Char('"') + QString::fromUcs4(&c, 1) + QLatin1Char('"');
            return QStringLiteral("Das Feld \"%1\" enthält Zeichen, die das Register nicht speichern kann: "
                                  "%2.\rBitte ersetzen Sie diese Zeichen.")
                .arg(label, quoted.join(QStringLiteral(", ")));
        }
    }
    if (field.DataType() == TFieldType::String && field.Size() > 0) {
        // Length is counted in code points, not UTF-16 units, so a character outside the BMP
        // counts once. With size 10, a text of 12 characters is refused.
        const qsizetype length = text.toUcs4().size();
        if (length > field.Size())
            return QStringLiteral("Das Feld \"%1\" darf höchstens %2 Zeichen lang sein; der Text hat %3 "
                                  "Zeichen.\rBitte kürzen Sie ihn.")
                .arg(label)
                .arg(field.Size())
                .arg(length);
    }
    return QString();
}

void TDataSet::CheckRecordFits()
{
    LoadTableInfo();
    QStringList problems;
    for (int i = 0; i < FColumns.size(); ++i) {
        // Only writable columns holding text are checked. All problems are joined with carriage
        // returns into one EDataCheckError.
        if (!FWritable[i] || FBuffer[i].typeId() != QMetaType::QString)
            continue;
        const QString problem = TextProblem(*FFields[size_t(i)], FBuffer[i].toString());
        if (!problem.isEmpty())
            problems << problem;
    }
    if (!problems.isEmpty())
        throw EDataCheckError(problems.join(QLatin1Char('\r')));
}

QVariant TDataSet::GeneratedKey(int column)
{
    // The generator advances before the value is checked against the column type. An Integer key
    // receiving 2147483648 fails Convert's range check and becomes the EDataCheckError below.
    const qint64 next = FConnection->GeneratorValue(FSequenceName, 1);
    try {
        return FFields[size_t(column)]->Convert(next);
    } catch (const EDatabaseError &) {
        // Generator values are never handed out twice: once past what the key column holds, no
        // further row of this table can ever be stored in this database.
        if (!KeyExhaustedMessage.isEmpty())
            throw EDataCheckError(KeyExhaustedMessage);
        throw EDataCheckError(QStringLiteral("Die Datenbank kann in der Tabelle %1 keine weiteren Datensätze "
                                             "aufnehmen: der neue Schlüssel %2 passt nicht in das Feld %3.")
                                  .arg(UpdateTable())
                                  .arg(next)
                                  .arg(FFields[size_t(column)]->FieldName()));
    }
}

void TDataSet::WriteRow()
{
    CheckWritable();
    LoadTableInfo();
    const QString table = UpdateTable();
    const int n = FColumns.size();
    if (FState == TDataSetState::Insert) {
        // The check may still change the new record (a number taken at the last moment): the
        // statement is made after it.
        GuardedWrite(TRowChange::Insert, [this, n, table] { InsertRow(table, n); });
        return;
    }

    // In WhereKeyOnly mode only changed columns are set; in any other mode every writable column
    // is. With nothing to set, no statement runs.
    QStringList sets;
    QVariantList params;
    for (int i = 0; i < n; ++i) {
        if (!FWritable[i])
            continue;
        if (UpdateMode == TUpdateMode::WhereKeyOnly && SameValue(FBuffer[i], FOldValues[i]))
            continue;
        sets << FColumns[i].Name + QStringLiteral(" = ?");
        params << FBuffer[i];
    }
    if (sets.isEmpty())
        return;
    QStringList where;
    auto addCondition = [&](int i) { AddRowCondition(where, params, FColumns[i], FOldValues[i]); };
    // The row is found by its key when the mode is WhereKeyOnly and every key column has an old
    // value. Otherwise it is found by the old value of every writable non-blob column, so a change
    // made elsewhere meanwhile makes the statement find nothing.
    bool byKey = UpdateMode == TUpdateMode::WhereKeyOnly && !FKeyColumns.isEmpty();
    for (const QString &k : FKeyColumns)
        if (ColumnIndex(k) < 0 || IsNullValue(FOldValues[ColumnIndex(k)]))
            byKey = false;
    if (byKey) {
        for (const QString &k : FKeyColumns)
            addCondition(ColumnIndex(k));
    } else {
        for (int i = 0; i < n; ++i)
            if (FWritable[i] && !IsBlobType(FColumns[i].Type))
                addCondition(i);
    }
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                            .arg(table, sets.join(QStringLiteral(", ")), where.join(QStringLiteral(" AND ")));
    GuardedWrite(TRowChange::Update, [&] {
        const TResultSet rs = FConnection->Execute(sql, params);
        // No row affected means the row changed or vanished meanwhile; Fail makes that an error
        // inside GuardedWrite.
        if (rs.RowsAffected == 0)
            Fail(QStringLiteral("Der Datensatz wurde inzwischen von einer anderen Arbeitsstation geändert "
                                "oder gelöscht und wurde nicht gespeichert."));
    });
}

void TDataSet::InsertRow(const QString &table, int n)
{
    // A key comes from the generator only when the key column is still null, so a key set by the
    // caller or by a default is kept.
    if (!FSequenceName.isEmpty() && !FSequenceField.isEmpty()) {
        const int k = ColumnIndex(FSequenceField);
        if (k >= 0 && IsNullValue(FBuffer[k]))
            FBuffer[k] = GeneratedKey(k);
    }
    QStringList cols, marks;
    QVariantList params;
    for (int i = 0; i < n; ++i) {
        // Null columns are left out so the database applies its own defaults; with no columns left
        // the row is inserted with DEFAULT VALUES.
        if (!FWritable[i] || IsNullValue(FBuffer[i]))
            continue;
        cols << FColumns[i].Name;
        marks << QStringLiteral("?");
        params << FBuffer[i];
    }
    const QString sql =
        cols.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                       : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                             .arg(table, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    FConnection->Execute(sql, params);
}

void TDataSet::GuardedWrite(TRowChange change, const std::function<void()> &write)
{
    // Without a BeforeWriteRow handler the write runs directly, with no transaction of its own and
    // no retry.
    if (!BeforeWriteRow) {
        write();
        return;
    }
    // Inside a caller's transaction the check and the write go with it.
    if (FConnection->InTransaction()) {
        BeforeWriteRow(*this, change);
        write();
        return;
    }
    // Only inserts reserve or share tables when the transaction starts.
    const QStringList reserved = change == TRowChange::Insert ? InsertProtectedTables : QStringList();
    const QStringList shared = change == TRowChange::Insert ? InsertSharedTables : QStringList();
    // The failure that ends the attempt is the one to report, not one of the rollback.
    const auto rollBack = [this] {
        try {
            FConnection->Rollback();
        } catch (...) {
        }
    };
    // Each attempt is its own transaction with the check inside it. A Conflict error is retried
    // until the fifth attempt fails; any other error is thrown at once after rollback.
    constexpr int attempts = 5;
    for (int attempt = 1;; ++attempt) {
        FConnection->StartTransaction(reserved, shared);
        try {
            BeforeWriteRow(*this, change);
            write();
            FConnection->Commit();
            return;
        } catch (const EDatabaseError &e) {
            rollBack();
            if (e.Kind() != TDbErrorKind::Conflict || attempt == attempts)
                throw;
        } catch (...) {
            rollBack();
            throw;
        }
    }
}

void TDataSet::Cancel()
{
    if (FState != TDataSetState::Edit && FState != TDataSetState::Insert)
        return;
    // A new row not yet posted leaves both lists: indexes above it in FView drop by one, and the
    // cursor is clamped when it stood on the last row. A cancelled edit only drops the buffer.
    if (FState == TDataSetState::Insert && FInsertRowPending && FCur >= 0) {
        const int fetched = FView[FCur];
        FView.remove(FCur);
        FFetched.remove(fetched);
        for (int &v : FView)
            if (v > fetched)
                --v;
        if (FCur >= FView.size())
            FCur = int(FView.size()) - 1;
    }
    FInsertRowPending = false;
    FBuffer.clear();
    FOldValues.clear();
    FModified = false;
    FBof = FEof = FView.isEmpty();
    SetState(TDataSetState::Browse);
    Notify(TDataSource::TEvent::DataSet);
}

void TDataSet::Delete()
{
    CheckActive();
    // Deleting during an insert only discards the new row. Otherwise a pending edit is cancelled
    // first, so the stored values, not the edited ones, find the row.
    if (FState == TDataSetState::Insert) {
        Cancel();
        return;
    }
    Cancel();
    if (FView.isEmpty())
        Fail(QString::fromLatin1(EmptyDataSet));
    CheckWritable();
    if (BeforeDelete)
        BeforeDelete(*this);
    try {
        LoadTableInfo();
        const TRow &row = FFetched[FView[FCur]];
        QStringList where;
        QVariantList params;
        auto addCondition = [&](int i) { AddRowCondition(where, params, FColumns[i], row[i]); };
        // Follows the same rule as WriteRow in WhereKeyOnly mode: by key when every key value is
        // present, else by every writable non-blob column.
        bool byKey = !FKeyColumns.isEmpty();
        for (const QString &k : FKeyColumns)
            if (ColumnIndex(k) < 0 || IsNullValue(row[ColumnIndex(k)]))
                byKey = false;
        if (byKey) {
            for (const QString &k : FKeyColumns)
                addCondition(ColumnIndex(k));
        } else {
            for (int i = 0; i < FColumns.size(); ++i)
                if (FWritable[i] && !IsBlobType(FColumns[i].Type))
                    addCondition(i);
        }
        GuardedWrite(TRowChange::Delete, [&] {
            FConnection->Execute(QStringLiteral("DELETE FROM %1 WHERE %2")
                                     .arg(UpdateTable(), where.join(QStringLiteral(" AND "))),
                                 params);
        });
    } catch (EDatabaseError &e) {
        TDataAction action = TDataAction::Fail;
        if (OnDeleteError)
            OnDeleteError(*this, e, action);
        if (action == TDataAction::Abort)
            throw EAbort();
        throw;
    }
    // After a successful delete the row leaves FFetched and FView the same way Cancel removes a
    // new row. The cursor keeps its position, or moves to the new last row.
    const int fetched = FView[FCur];
    FView.remove(FCur);
    FFetched.remove(fetched);
    for (int &v : FView)
        if (v > fetched)
            --v;
    if (FCur >= FView.size())
        FCur = int(FView.size()) - 1;
    FBof = FEof = FView.isEmpty();
    Notify(TDataSource::TEvent::DataSet);
    if (AfterDelete)
        AfterDelete(*this);
}

// ---------------------------------------------------------------- TTable, TQuery

QString TTable::UpdateTable() const
{
    // A read-only table has no update table, which CheckWritable turns into a refusal.
    return ReadOnly ? QString() : TableName.trimmed().toUpper();
}

TResultSet TTable::FetchRows(const QVariant &masterValue)
{
    QString sql = QStringLiteral("SELECT * FROM ") + TableName.trimmed().toUpper();
    QVariantList params;
    if (HasMasterLink()) {
        // With a master link the database filters by the link column; a null master value gives =
        // NULL, which matches no row.
        sql += QStringLiteral(" WHERE ") + LinkFieldName() + QStringLiteral(" = ?");
        params << masterValue;
    }
    const QString order = OrderByText();
    if (!order.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + order;
    return Connection()->Execute(sql, params);
}

QString TQuery::UpdateTable() const
{
    if (ReadOnly)
        return QString();
    // Takes the first table after FROM, but only when no comma or JOIN follows it and the text has
    // no JOIN anywhere. "select * from PERSON where ..." gives PERSON, while "from A, B" gives
    // none and leaves the query read-only.
    static const QRegularExpression from(
        QStringLiteral("\\bfrom\\s+([A-Za-z_][A-Za-z0-9_$]*)\\s*(,|\\bjoin\\b)?"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = from.match(FSQL);
    if (!m.hasMatch() || !m.captured(2).isEmpty())
        return QString();
    if (FSQL.contains(
            QRegularExpression(QStringLiteral("\\bjoin\\b"), QRegularExpression::CaseInsensitiveOption)))
        return QString();
    return m.captured(1).toUpper();
}

TResultSet TQuery::FetchRows(const QVariant &)
{
    // The master value is ignored; the SQL runs with Params as they stand.
    return Connection()->Execute(FSQL, Params);
}
