// The dataset's life: its connection and data sources, opening and closing, fetching the rows and
// the view of them (a query's link to its master, the filter, the order), what the database says
// of the table written to, refresh that finds the current row again, master-detail, navigation and
// the current record's values; and the two kinds of dataset, tables and queries. Editing and writing
// rows lie in dataset_post.cpp, the field in dataset_field.cpp, data sources and their links in
// dataset_source.cpp, the filter expressions in dataset_filter.cpp.
#include "platform/dataset.h"

#include "platform/dataset_private.h"

#include <QRegularExpression>
#include <algorithm>

using namespace dataset_detail;

namespace
{
const char *const ClosedDataSet = "Cannot perform this operation on a closed dataset";
const char *const ReadOnlyDataSet = "Cannot modify a read-only dataset";
} // namespace

QString ErrorMessage(const std::exception &error)
{
    if (auto *db = dynamic_cast<const EDatabaseError *>(&error))
        return db->Message();
    return QString::fromUtf8(error.what());
}

// ---------------------------------------------------------------- master link

class TMasterLink : public TDataLink
{
  public:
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
    throw EDatabaseError(message);
}

void TDataSet::CheckActive() const
{
    if (!Active())
        Fail(QString::fromLatin1(ClosedDataSet));
}

void TDataSet::CheckWritable() const
{
    if (ReadOnly || UpdateTable().isEmpty())
        Fail(QString::fromLatin1(ReadOnlyDataSet));
}

void TDataSet::AddDataSource(TDataSource *source)
{
    if (std::find(FSources.begin(), FSources.end(), source) == FSources.end())
        FSources.push_back(source);
}

void TDataSet::RemoveDataSource(TDataSource *source)
{
    FSources.erase(std::remove(FSources.begin(), FSources.end(), source), FSources.end());
}

void TDataSet::Notify(TDataSource::TEvent event, TField *field)
{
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
    const bool activeChanged = (state == TDataSetState::Inactive) != (FState == TDataSetState::Inactive);
    FState = state;
    Notify(activeChanged ? TDataSource::TEvent::Active : TDataSource::TEvent::State);
}

void TDataSet::SetSequence(const QString &generator, const QString &keyField)
{
    FSequenceName = generator;
    FSequenceField = keyField;
}

void TDataSet::SetMasterSource(TDataSource *master, const QString &masterField, const QString &linkField)
{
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
    return FMasterSource && !FLinkField.isEmpty();
}

QVariant TDataSet::MasterValue() const
{
    TDataSet *master = FMasterSource ? FMasterSource->DataSet() : nullptr;
    if (!master || !master->Active() || FMasterSource->State() == TDataSetState::Inactive)
        return QVariant();
    TField *f = master->FindField(FMasterField);
    return f ? f->Value() : QVariant();
}

void TDataSet::SetFilter(const QString &filter)
{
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
    for (int i = 0; i < columns.size(); ++i) {
        const QString upper = columns[i].Name.toUpper();
        FFields.push_back(std::make_unique<TField>(this, i, columns[i], FieldOptions.value(upper)));
        if (!FColumnIndex.contains(upper))
            FColumnIndex.insert(upper, i);
    }
}

bool TDataSet::RowMatchesFilter(const TRow &row) const
{
    if (HasMasterLink() && !ServerSideLink()) {
        const int link = ColumnIndex(FLinkField);
        if (link < 0 || IsNullValue(FLastMasterValue) || !SameValue(row[link], FLastMasterValue))
            return false;
    }
    if (FFiltered && FFilterExpr) {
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
    FView.clear();
    FView.reserve(FFetched.size());
    for (int i = 0; i < FFetched.size(); ++i)
        if (RowMatchesFilter(FFetched[i]))
            FView.push_back(i);
    if (!ServerSideLink() && !SortedFields.trimmed().isEmpty()) {
        QVector<QPair<int, bool>> keys;
        for (const QString &item : OrderByText().split(QStringLiteral(", "))) {
            const QStringList words = item.split(QLatin1Char(' '));
            const int c = ColumnIndex(words[0]);
            if (c >= 0)
                keys.push_back({c, words.size() > 1});
        }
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
    if (FFields.empty() || rs.Columns.size() != FColumns.size())
        BuildFields(rs.Columns);
    FFetched = std::move(rs.Rows);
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
    if (!force && FMasterValueValid && SameValue(mv, FLastMasterValue))
        return;
    CheckBrowseMode();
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
            FWritable[i] = names.contains(FColumns[i].Name.toUpper()) &&
                           (rel.isEmpty() || rel == table.toUpper()) && ColumnIndex(FColumns[i].Name) == i;
        }
    }
    FTableInfoLoaded = true;
}

TDataSet::TRow TDataSet::KeyOf(const TRow &row) const
{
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
    return int(FView.size()) - (FInsertRowPending ? 1 : 0);
}

void TDataSet::ScrollTo(int row)
{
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
    const QVariant v = f->Convert(value);
    FBuffer[column] = v;
    FModified = true;
    Notify(TDataSource::TEvent::Record, f);
}

void TDataSet::UpdateRecord()
{
    if (FState == TDataSetState::Edit || FState == TDataSetState::Insert)
        Notify(TDataSource::TEvent::UpdateData);
}

// ---------------------------------------------------------------- TTable, TQuery

QString TTable::UpdateTable() const
{
    return ReadOnly ? QString() : TableName.trimmed().toUpper();
}

TResultSet TTable::FetchRows(const QVariant &masterValue)
{
    QString sql = QStringLiteral("SELECT * FROM ") + TableName.trimmed().toUpper();
    QVariantList params;
    if (HasMasterLink()) {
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
    return Connection()->Execute(FSQL, Params);
}
