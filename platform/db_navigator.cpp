#include "platform/db_navigator.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

namespace
{
struct TButtonInfo {
    const char *Name;
    const char *Hint;
    QStyle::StandardPixmap Icon;
};

const TButtonInfo ButtonInfo[TDBNavigator::nbCount] = {
    {"First", "Erster Datensatz", QStyle::SP_MediaSkipBackward},
    {"Prior", "Vorheriger Datensatz", QStyle::SP_MediaSeekBackward},
    {"Next", "Nächster Datensatz", QStyle::SP_MediaSeekForward},
    {"Last", "Letzter Datensatz", QStyle::SP_MediaSkipForward},
    {"Post", "Speichern", QStyle::SP_DialogApplyButton},
    {"Cancel", "Abbrechen", QStyle::SP_DialogCancelButton},
    {"Refresh", "Aktualisieren", QStyle::SP_BrowserReload},
};
} // namespace

TDBNavigator::TDBNavigator(QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(1);
    for (int i = 0; i < nbCount; ++i) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(ButtonInfo[i].Name));
        b->setToolTip(QString::fromUtf8(ButtonInfo[i].Hint));
        b->setIcon(style()->standardIcon(ButtonInfo[i].Icon));
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRaise(true);
        connect(b, &QToolButton::clicked, this, [this, i] { BtnClick(TButton(i)); });
        row->addWidget(b);
        FButtons[i] = b;
    }
    row->addStretch(1);
    UpdateButtons();
}

TDBNavigator::~TDBNavigator()
{
    TDataLink::SetDataSource(nullptr);
}

void TDBNavigator::SetDataSource(TDataSource *source)
{
    TDataLink::SetDataSource(source);
    UpdateButtons();
}

void TDBNavigator::BtnClick(TButton button)
{
    TDataSource *source = DataSource();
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
    const bool atEnd = !ds || ds->RecNo() >= ds->RowCount();
    FButtons[nbFirst]->setEnabled(active && !atStart);
    FButtons[nbPrior]->setEnabled(active && !atStart);
    FButtons[nbNext]->setEnabled(active && !atEnd);
    FButtons[nbLast]->setEnabled(active && !atEnd);
    FButtons[nbPost]->setEnabled(editing);
    FButtons[nbCancel]->setEnabled(editing);
    FButtons[nbRefresh]->setEnabled(active);
}
