#pragma once
// A row of buttons that moves through a dataset and posts, cancels or refreshes it, bound to a
// data source. The buttons follow the dataset: first/prior only away from the start, next/last
// only away from the end, post and cancel only while the record is edited or inserted.
#include "platform/dataset.h"

#include <QWidget>
#include <functional>

class QToolButton;

class TDBNavigator : public QWidget, private TDataLink
{
    Q_OBJECT
  public:
    enum TButton { nbFirst, nbPrior, nbNext, nbLast, nbPost, nbCancel, nbRefresh, nbCount };

    explicit TDBNavigator(QWidget *parent = nullptr);
    ~TDBNavigator() override;

    void SetDataSource(TDataSource *source);
    TDataSource *DataSource() const { return TDataLink::DataSource(); }
    QToolButton *Button(TButton button) const { return FButtons[button]; }
    // Runs the dataset operation of a button, as a click does.
    void BtnClick(TButton button);

    // Every click runs through this (the window hands in its command guard); without one the
    // operation runs bare.
    std::function<void(const std::function<void()> &)> Runner;

  private:
    void ActiveChanged() override { UpdateButtons(); }
    void StateChanged() override { UpdateButtons(); }
    void DataSetChanged() override { UpdateButtons(); }
    void DataSetScrolled() override { UpdateButtons(); }
    void UpdateButtons();

    QToolButton *FButtons[nbCount] = {};
};
