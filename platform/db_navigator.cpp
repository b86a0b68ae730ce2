/*
 * Builds the navigator from a table that gives each button its object name, German tooltip and
 * style icon, in TButton order. TDBButtonRow creates one tool button per entry and routes a click
 * with its index to Clicked, then to BtnClick. UpdateButtons runs on every data link notification
 * and after each click, and enables buttons from the source's state and the cursor position.
 */
#include "platform/db_navigator.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

namespace
{
// The entries must follow the order of TButton, because a button's index is cast straight to
// TButton.
const TDBButtonRow::TButtonInfo ButtonInfo[TDBNavigator::nbCount] = {
    {"First", "Erster Datensatz", QStyle::SP_MediaSkipBackward},
    {"Prior", "Vorheriger Datensatz", QStyle::SP_MediaSeekBackward},
    {"Next", "Nächster Datensatz", QStyle::SP_MediaSeekForward},
    {"Last", "Letzter Datensatz", QStyle::SP_MediaSkipForward},
    {"Post", "Speichern", QStyle::SP_DialogApplyButton},
    {"Cancel", "Abbrechen", QStyle::SP_DialogCancelButton},
    {"Refresh", "Aktualisieren", QStyle::SP_BrowserReload},
};
} // namespace

TDBButtonRow::TDBButtonRow(QWidget *parent, const TButtonInfo *buttons, int count) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(1);
    for (int i = 0; i < count; ++i) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(buttons[i].Name));
        b->setToolTip(QString::fromUtf8(buttons[i].Hint));
        b->setIcon(style()->standardIcon(buttons[i].Icon));
        // NoFocus keeps keyboard focus in the control being edited while a button is clicked.
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRaise(true);
        connect(b, &QToolButton::clicked, this, [this, i] { Clicked(i); });
        row->addWidget(b);
        FButtons.append(b);
    }
    row->addStretch(1);
}

TDBButtonRow::~TDBButtonRow()
{
    // Detaches the link so the data source no longer notifies this widget.
    TDataLink::SetDataSource(nullptr);
}

void TDBButtonRow::SetDataSource(TDataSource *source)
{
    TDataLink::SetDataSource(source);
    UpdateButtons();
}

// ---------------------------------------------------------------- TDBNavigator

TDBNavigator::TDBNavigator(QWidget *parent) : TDBButtonRow(parent, ButtonInfo, nbCount)
{
    // Called here, not in the base constructor, because the override cannot be reached while the
    // base is still being built.
    UpdateButtons();
}

void TDBNavigator::BtnClick(TButton button)
{
    TDataSource *source = DataSource();
    // A click does nothing without a source or dataset.
    if (!source || !source->DataSet())
        return;
    TDataSet *ds = source->DataSet();
    auto op = [ds, button] {
        switch (button) {
        case nbFirst:
            ds->First();
            break;
        case nbPrior:
            ds->Prior();
            break;
        case nbNext:
            ds->Next();
            break;
        case nbLast:
            ds->Last();
            break;
        case nbPost:
            ds->Post();
            break;
        case nbCancel:
            ds->Cancel();
            break;
        case nbRefresh:
            ds->Refresh();
            break;
        case nbCount:
            break;
        }
    };
    // The operation is wrapped, not run directly, so the Runner can handle what it throws.
    if (Runner)
        Runner(op);
    else
        op();
    UpdateButtons();
}

void TDBNavigator::UpdateButtons()
{
    TDataSource *source = DataSource();
    const TDataSetState state = source ? source->State() : TDataSetState::Inactive;
    const bool active = state != TDataSetState::Inactive;
    const bool editing = state == TDataSetState::Edit || state == TDataSetState::Insert;
    TDataSet *ds = active ? source->DataSet() : nullptr;
    // By position, not by the BOF and EOF flags: a dataset tells its sources about a move before
    // it sets those flags.
    const bool atStart = !ds || ds->RecNo() <= 1;
    // Example: at RecNo 1 of 5 rows, First and Prior are off while Next and Last are on; at RecNo
    // 5 it is the other way round.
    const bool atEnd = !ds || ds->RecNo() >= ds->RowCount();
    ButtonAt(nbFirst)->setEnabled(active && !atStart);
    ButtonAt(nbPrior)->setEnabled(active && !atStart);
    ButtonAt(nbNext)->setEnabled(active && !atEnd);
    ButtonAt(nbLast)->setEnabled(active && !atEnd);
    // Post and Cancel depend only on the edit or insert state; that state already implies an
    // active dataset.
    ButtonAt(nbPost)->setEnabled(editing);
    ButtonAt(nbCancel)->setEnabled(editing);
    ButtonAt(nbRefresh)->setEnabled(active);
}
