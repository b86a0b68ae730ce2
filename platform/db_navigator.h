#pragma once
// A row of buttons that moves through a dataset and posts, cancels or refreshes it, bound to a
// data source. The buttons follow the dataset: first/prior only away from the start, next/last
// only away from the end, post and cancel only while the record is edited or inserted.
#include "platform/dataset.h"

#include <QStyle>
#include <QVector>
#include <QWidget>
#include <functional>

class QToolButton;

// A row of tool buttons bound to a data source. The buttons are brought up to date whenever the
// dataset opens or closes, changes its state or rows, or moves; what they do and when they are
// enabled is the business of the row that derives from this.
class TDBButtonRow : public QWidget, protected TDataLink
{
    Q_OBJECT
  public:
    struct TButtonInfo {
        const char *Name;
        const char *Hint;
        QStyle::StandardPixmap Icon;
    };

    ~TDBButtonRow() override;

    void SetDataSource(TDataSource *source);
    TDataSource *DataSource() const { return TDataLink::DataSource(); }

  protected:
    // One button per entry, left to right; a click calls Clicked with the entry's index. The
    // deriving constructor calls UpdateButtons once it is ready.
    TDBButtonRow(QWidget *parent, const TButtonInfo *buttons, int count);
    QToolButton *ButtonAt(int index) const { return FButtons[index]; }
    virtual void Clicked(int index) = 0;
    virtual void UpdateButtons() = 0;

  private:
    void ActiveChanged() override { UpdateButtons(); }
    void StateChanged() override { UpdateButtons(); }
    void DataSetChanged() override { UpdateButtons(); }
    void DataSetScrolled() override { UpdateButtons(); }

    QVector<QToolButton *> FButtons;
};

class TDBNavigator : public TDBButtonRow
{
    Q_OBJECT
  public:
    enum TButton { nbFirst, nbPrior, nbNext, nbLast, nbPost, nbCancel, nbRefresh, nbCount };

    explicit TDBNavigator(QWidget *parent = nullptr);

    QToolButton *Button(TButton button) const { return ButtonAt(button); }
    // Runs the dataset operation of a button, as a click does.
    void BtnClick(TButton button);

    // Every click runs through this (the window hands in its command guard); without one the
    // operation runs bare.
    std::function<void(const std::function<void()> &)> Runner;

  private:
    void Clicked(int index) override { BtnClick(TButton(index)); }
    void UpdateButtons() override;
};
