/*
 * Adapts a dataset, reached through a data source, to a Qt table model. FColumns maps each grid
 * column to the index of a visible field and is rebuilt by Reset whenever the dataset opens,
 * closes or changes. Rows are read straight from the dataset by row number, while the dataset's
 * cursor is the model's current row. FLastRow holds the row last reported, so CurrentRowChanged is
 * emitted only when the row really differs. Edits go through setData, which moves the cursor and
 * puts the dataset into edit state.
 */
#include "platform/db_gridmodel.h"

#include "platform/u_strings.h"

#include <QTableView>

TDBGridModel::TDBGridModel(QObject *parent) : QAbstractTableModel(parent) {}

TDBGridModel::~TDBGridModel() = default;

void TDBGridModel::SetDataSource(TDataSource *source)
{
    TDataLink::SetDataSource(source);
    Reset();
}

TDataSet *TDBGridModel::DataSet() const
{
    TDataSource *s = Source();
    // A disabled source counts as no dataset, so every method below then shows an empty grid.
    return s && s->Enabled() ? s->DataSet() : nullptr;
}

void TDBGridModel::Reset()
{
    beginResetModel();
    FColumns.clear();
    TDataSet *ds = DataSet();
    if (ds && ds->Active())
        for (int i = 0; i < ds->FieldCount(); ++i)
            if (ds->Fields(i)->Visible())
                FColumns.push_back(i);
    endResetModel();
    // The row is reported after endResetModel, so a listener that selects it finds the new rows
    // already in the view.
    const int row = CurrentRow();
    if (row != FLastRow) {
        FLastRow = row;
        emit CurrentRowChanged(row);
    }
}

void TDBGridModel::DataSetScrolled()
{
    const int row = CurrentRow();
    if (row == FLastRow)
        return;
    FLastRow = row;
    emit CurrentRowChanged(row);
}

void TDBGridModel::RecordChanged(TField *)
{
    const int row = CurrentRow();
    // The field argument is ignored: the whole current row is repainted. Nothing happens without a
    // current row or visible columns.
    if (row >= 0 && !FColumns.isEmpty())
        emit dataChanged(index(row, 0), index(row, int(FColumns.size()) - 1));
}

void TDBGridModel::StateChanged()
{
    // Leaving edit or insert state may change the current row's values (cancel) or its presence.
    RecordChanged(nullptr);
}

TField *TDBGridModel::FieldAt(int column) const
{
    TDataSet *ds = DataSet();
    if (!ds || !ds->Active() || column < 0 || column >= FColumns.size())
        return nullptr;
    return ds->Fields(FColumns[column]);
}

int TDBGridModel::ColumnOf(const QString &fieldName) const
{
    // Compares case-insensitively and returns -1 when no visible column shows the field.
    for (int c = 0; c < FColumns.size(); ++c)
        if (FieldAt(c)->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

int TDBGridModel::CurrentRow() const
{
    TDataSet *ds = DataSet();
    return ds && ds->Active() ? ds->CurrentRow() : -1;
}

void TDBGridModel::SetCurrentRow(int row)
{
    TDataSet *ds = DataSet();
    // Moves only when the row differs, because every move ends a pending edit.
    if (ds && ds->Active() && row != ds->CurrentRow())
        ds->MoveTo(row);
}

void TDBGridModel::TitleClicked(int column)
{
    TField *f = FieldAt(column);
    if (!f)
        return;
    if (OnTitleClick) {
        OnTitleClick(column, f);
        return;
    }
    TDataSet *ds = DataSet();
    const QString name = f->FieldName();
    // Only an exact match of the bare name (case ignored) gives DESC. Clicking NAME twice gives
    // "NAME DESC"; a third click finds "NAME DESC", which does not match, and goes back to "NAME".
    ds->SortedFields =
        ds->SortedFields.compare(name, Qt::CaseInsensitive) == 0 ? name + QStringLiteral(" DESC") : name;
    ds->Refresh();
}

int TDBGridModel::rowCount(const QModelIndex &parent) const
{
    TDataSet *ds = DataSet();
    return parent.isValid() || !ds || !ds->Active() ? 0 : ds->RowCount();
}

int TDBGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(FColumns.size());
}

QVariant TDBGridModel::data(const QModelIndex &index, int role) const
{
    TField *f = FieldAt(index.column());
    if (!f || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    // Reads the value stored for the index's row, not the current record, so each grid row shows
    // its own values.
    const QVariant v = DataSet()->RowValue(index.row(), FColumns[index.column()]);
    QString text = f->Text(v);
    if (role == Qt::DisplayRole)
        text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

QVariant TDBGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return section + 1;
    TField *f = FieldAt(section);
    return f ? QVariant(f->DisplayLabel()) : QVariant();
}

Qt::ItemFlags TDBGridModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags fl = QAbstractTableModel::flags(index);
    TField *f = FieldAt(index.column());
    TDataSet *ds = DataSet();
    if (!f || !ds || ds->ReadOnly || ds->UpdateTable().isEmpty() || f->ReadOnly())
        return fl;
    const bool editing = ds->State() == TDataSetState::Edit || ds->State() == TDataSetState::Insert;
    // The current row is editable while the dataset is in edit or insert state; with AutoEdit
    // every row is, since setData moves there and calls Edit.
    if ((editing && index.row() == ds->CurrentRow()) || Source()->AutoEdit)
        fl |= Qt::ItemIsEditable;
    return fl;
}

bool TDBGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    TField *f = FieldAt(index.column());
    TDataSet *ds = DataSet();
    if (role != Qt::EditRole || !f || !ds)
        return false;
    // The value is written to the current record, so the cursor has to reach the edited row first.
    if (index.row() != ds->CurrentRow())
        ds->MoveTo(index.row());
    if (ds->State() == TDataSetState::Browse) {
        if (!Source()->AutoEdit)
            return false;
        ds->Edit();
    }
    // As in the other controls: characters without width that a pasted text brings along carry no
    // text and are left out.
    f->SetAsString(RemoveZeroWidthCharacters(value.toString()));
    return true;
}

void FitColumnsToDisplayWidths(QTableView *grid, TDBGridModel *model)
{
    const int charWidth = grid->fontMetrics().averageCharWidth();
    for (int c = 0; c < model->columnCount(); ++c)
        if (TField *field = model->FieldAt(c))
            grid->setColumnWidth(c, field->DisplayWidth() * charWidth + 8);
}
