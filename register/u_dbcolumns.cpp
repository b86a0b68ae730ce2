/*
 * Shows an active dataset as a read-only Qt table model for a grid. Each configured column is
 * bound by field name to a field index, and cells are read straight from the dataset's rows. The
 * model is also a data link: the dataset's scrolls and record changes arrive through
 * DataSetScrolled and RecordChanged and become the grid's selection and repaint. A row the user
 * selects moves the dataset in turn. A disabled source or a closed dataset shows as no rows.
 */
#include "register/u_dbcolumns.h"

#include "base/u_errors.h"
#include "platform/u_widgets.h"

#include <QHeaderView>
#include <QItemSelectionModel>

TDBColumnsModel::TDBColumnsModel(const QVector<TGridColumn> &columns, QObject *parent)
    : QAbstractTableModel(parent), FColumns(columns), FFieldIndex(columns.size(), -1)
{
}

TDBColumnsModel::~TDBColumnsModel() = default;

void TDBColumnsModel::SetDataSource(TDataSource *source)
{
    TDataLink::SetDataSource(source);
    Reset();
}

TDataSet *TDBColumnsModel::DataSet() const
{
    TDataSource *s = Source();
    // A disabled source or a closed dataset counts as none, so rowCount gives 0 and every cell is
    // empty.
    TDataSet *ds = s && s->Enabled() ? s->DataSet() : nullptr;
    return ds && ds->Active() ? ds : nullptr;
}

void TDBColumnsModel::Reset()
{
    beginResetModel();
    TDataSet *ds = DataSet();
    for (int c = 0; c < FColumns.size(); ++c) {
        TField *f = ds ? ds->FindField(FColumns[c].FieldName) : nullptr;
        // A column whose field the dataset lacks keeps -1 and shows empty cells instead of
        // failing.
        FFieldIndex[c] = f ? f->Index() : -1;
    }
    endResetModel();
    DataSetScrolled();
}

void TDBColumnsModel::DataSetScrolled()
{
    const int row = CurrentRow();
    // FLastRow stops repeats: a notice for the row already reported emits nothing.
    if (row == FLastRow)
        return;
    FLastRow = row;
    emit CurrentRowChanged(row);
}

void TDBColumnsModel::RecordChanged(TField *)
{
    const int row = CurrentRow();
    // The current row is repainted across every column; an empty column list, or a row outside the
    // count, emits nothing.
    if (row >= 0 && row < rowCount() && !FColumns.isEmpty())
        emit dataChanged(index(row, 0), index(row, int(FColumns.size()) - 1));
}

int TDBColumnsModel::CurrentRow() const
{
    TDataSet *ds = DataSet();
    return ds ? ds->CurrentRow() : -1;
}

void TDBColumnsModel::SetCurrentRow(int row)
{
    TDataSet *ds = DataSet();
    if (ds && row != ds->CurrentRow())
        ds->MoveTo(row);
}

int TDBColumnsModel::rowCount(const QModelIndex &parent) const
{
    TDataSet *ds = DataSet();
    return parent.isValid() || !ds ? 0 : ds->RowCount();
}

int TDBColumnsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(FColumns.size());
}

QVariant TDBColumnsModel::data(const QModelIndex &index, int role) const
{
    TDataSet *ds = DataSet();
    if (!ds || role != Qt::DisplayRole || index.column() >= FFieldIndex.size())
        return QVariant();
    const int field = FFieldIndex[index.column()];
    if (field < 0 || index.row() >= ds->RowCount())
        return QVariant();
    QString text = ds->Fields(field)->Text(ds->RowValue(index.row(), field));
    // Line breaks become spaces, so a multi-line value stays on one grid line: "a\r\nb" shows as
    // "a  b".
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

QVariant TDBColumnsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    if (section < 0 || section >= FColumns.size())
        return QVariant();
    if (role == Qt::DisplayRole)
        return FColumns[section].Title;
    if (role == FieldNameRole)
        return FColumns[section].FieldName;
    return QVariant();
}

void TDBColumnsModel::AttachTo(TJvDBGrid *grid)
{
    grid->setModel(this);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    auto applyWidths = [this, grid] {
        for (int c = 0; c < FColumns.size(); ++c)
            grid->horizontalHeader()->resizeSection(c, FColumns[c].Width);
    };
    applyWidths();
    auto followCursor = [grid](int row) {
        if (row >= 0)
            grid->selectRow(row);
        else
            grid->clearSelection();
    };
    connect(this, &TDBColumnsModel::CurrentRowChanged, grid, followCursor);
    connect(this, &QAbstractItemModel::modelReset, grid, [this, grid, applyWidths, followCursor] {
        applyWidths();
        followCursor(CurrentRow());
    });
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // The comparison with CurrentRow ends the round trip: when followCursor calls
                // selectRow, the row it reports is the one the dataset is already on, so no MoveTo
                // follows.
                if (current.isValid() && current.row() != CurrentRow())
                    Guarded([this, row = current.row()] { SetCurrentRow(row); });
            });
}
