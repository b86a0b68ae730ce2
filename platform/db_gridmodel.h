#pragma once
// A grid's view of a dataset: one row per row of the dataset, one column per visible field. The
// model's current row follows the dataset's cursor; setting it moves the cursor.
#include "platform/dataset.h"

#include <QAbstractTableModel>
#include <functional>

class QTableView;

class TDBGridModel : public QAbstractTableModel, private TDataLink
{
    Q_OBJECT
  public:
    explicit TDBGridModel(QObject *parent = nullptr);
    ~TDBGridModel() override;

    void SetDataSource(TDataSource *source);
    TDataSource *Source() const { return TDataLink::DataSource(); }
    TDataSet *DataSet() const;

    // The field shown in a column (null outside).
    TField *FieldAt(int column) const;
    int ColumnOf(const QString &fieldName) const;

    // The dataset's current row, -1 when there is none.
    int CurrentRow() const;
    // Moves the dataset to the row (a pending edit is ended first, as with every move).
    void SetCurrentRow(int row);

    // A click on a column title; with no handler the dataset is sorted by that column (a second
    // click on the same column sorts descending) and read again.
    std::function<void(int column, TField *field)> OnTitleClick;
    void TitleClicked(int column);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

  signals:
    void CurrentRowChanged(int row);

  private:
    void ActiveChanged() override { Reset(); }
    void DataSetChanged() override { Reset(); }
    void DataSetScrolled() override;
    void RecordChanged(TField *field) override;
    void StateChanged() override;
    void Reset();

    QVector<int> FColumns; // field index per visible column
    int FLastRow = -1;
};

// Each column of the grid as wide as its field's display width in characters of the grid's font.
void FitColumnsToDisplayWidths(QTableView *grid, TDBGridModel *model);
