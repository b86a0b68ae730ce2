#pragma once
// A read-only grid's view of a dataset with chosen columns: the fields named, in the order given,
// each under its own title and with its own width. Fields the dataset does not have stay empty.
// The grid's current row follows the dataset's cursor and a click on a row moves the cursor.
#include "platform/dataset.h"

#include <QAbstractTableModel>
#include <QString>
#include <QVector>

class TJvDBGrid;

struct TGridColumn {
    QString FieldName;
    QString Title;
    int Width = 64; // pixels
};

class TDBColumnsModel : public QAbstractTableModel, private TDataLink
{
    Q_OBJECT
  public:
    explicit TDBColumnsModel(const QVector<TGridColumn> &columns, QObject *parent = nullptr);
    ~TDBColumnsModel() override;

    void SetDataSource(TDataSource *source);
    TDataSource *Source() const { return TDataLink::DataSource(); }
    const QVector<TGridColumn> &Columns() const { return FColumns; }

    // The dataset's current row, -1 when there is none.
    int CurrentRow() const;
    // Moves the dataset to the row (a pending edit is ended first, as with every move).
    void SetCurrentRow(int row);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Horizontal titles; under FieldNameRole the field behind the column.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Shows the model in the grid with the columns' widths and ties the grid's row to the cursor.
    void AttachTo(TJvDBGrid *grid);

  signals:
    void CurrentRowChanged(int row);

  private:
    TDataSet *DataSet() const;
    void Reset();
    void ActiveChanged() override { Reset(); }
    void DataSetChanged() override { Reset(); }
    void DataSetScrolled() override;
    void RecordChanged(TField *field) override;
    void StateChanged() override { RecordChanged(nullptr); }

    QVector<TGridColumn> FColumns;
    QVector<int> FFieldIndex; // per column: field index in the dataset, -1 when missing
    int FLastRow = -1;
};
