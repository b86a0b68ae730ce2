/*
 * Runs SQL scripts one statement at a time, and provides a modal window that lists any dataset in
 * a read-only grid whose model is bound to the window's data source. ShowPreview attaches the
 * caller's dataset, opens it and runs the window modally. Refresh re-reads or reopens the shown
 * dataset. The hidden panel buttons switch its filter off, delete the current deed together with
 * its participant rows in one transaction, or write pending edits, close every dataset of
 * DataModul_Notar and run one of three index scripts. Script failures are logged through
 * ZSQLProcessor1Error and passed on to the caller.
 */
#include "register/F_PreViewAdressrolle.h"

#include "base/F_Messagesbox.h"
#include "base/u_errors.h"
#include "base/u_logfile.h"
#include "platform/db_gridmodel.h"
#include "platform/u_widgets.h"
#include "register/dm_createDB.h"
#include "register/dm_notar.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QVBoxLayout>
#include <memory>

// ---------------------------------------------------------------- TZSQLProcessor

void TZSQLProcessor::Execute()
{
    // SplitSqlScript yields the statements in order. The first failing one ends the loop, so
    // statements before it stay executed and those after it never run.
    for (const QString &statement : SplitSqlScript(Script)) {
        try {
            // The missing connection is checked inside the try so that OnError hears of it like
            // any database error.
            if (!Connection)
                throw EDatabaseError(QStringLiteral("Keine Verbindung"));
            Connection->Execute(statement);
        } catch (const std::exception &e) {
            if (OnError)
                OnError(*this, e);
            // The error goes on to the caller whether or not OnError is set.
            throw;
        }
    }
}

// ---------------------------------------------------------------- TForm_PreViewAdressrolle

namespace
{
TAdvSmoothButton *PanelButton(const char *name, const QString &caption, QWidget *parent)
{
    auto *b = new TAdvSmoothButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // 56 pixels high plus the bottom panel's 5-pixel top and bottom margins fills its fixed height
    // of 66 exactly.
    b->setFixedSize(100, 56);
    return b;
}
} // namespace

TForm_PreViewAdressrolle::TForm_PreViewAdressrolle(QWidget *owner) : TQVZFORM(owner, QSize(692, 587))
{
    setObjectName(QStringLiteral("Form_PreViewAdressrolle"));
    setWindowTitle(QStringLiteral("Preview AdressRolle"));
    JvDataSource1.setObjectName(QStringLiteral("JvDataSource1"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    JvDBGrid1 = new TJvDBGrid(this);
    JvDBGrid1->setObjectName(QStringLiteral("JvDBGrid1"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(16);
    JvDBGrid1->setFont(f);
    QFont title(QStringLiteral("Tahoma"));
    title.setPixelSize(11);
    title.setBold(true);
    JvDBGrid1->horizontalHeader()->setFont(title);
    JvDBGrid1->horizontalHeader()->setFixedHeight(17);
    JvDBGrid1->verticalHeader()->setDefaultSectionSize(23);
    JvDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    JvDBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    JvDBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    JvDBGrid1Model = new TDBGridModel(this);
    JvDBGrid1Model->SetDataSource(&JvDataSource1);
    JvDBGrid1->setModel(JvDBGrid1Model);
    // Each reset of the model, as after an open or refresh, fits the column widths anew.
    connect(JvDBGrid1Model, &QAbstractItemModel::modelReset, this,
            [this] { FitColumnsToDisplayWidths(JvDBGrid1, JvDBGrid1Model); });
    // A click on a row moves the dataset there, so that "Löschen" acts on the row the user sees.
    connect(JvDBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            GuardedSlot([this](const QModelIndex &current) {
                // When the model already stands on that row nothing is moved, so a selection that
                // follows the dataset's own position causes no second move.
                if (current.isValid() && current.row() != JvDBGrid1Model->CurrentRow())
                    JvDBGrid1Model->SetCurrentRow(current.row());
            }));
    layout->addWidget(JvDBGrid1, 1);

    PanelBottom = new TPanel(this);
    PanelBottom->setObjectName(QStringLiteral("PanelBottom"));
    PanelBottom->setFixedHeight(66);
    layout->addWidget(PanelBottom);
    auto *row = new QHBoxLayout(PanelBottom);
    row->setContentsMargins(5, 5, 10, 5);
    row->setSpacing(10);
    AdvSmoothButton2 = PanelButton("AdvSmoothButton2", QStringLiteral("Repair"), PanelBottom);
    AdvSmoothButton4 = PanelButton("AdvSmoothButton4", QStringLiteral("Repair 2"), PanelBottom);
    AdvSmoothButton5 = PanelButton("AdvSmoothButton5", QStringLiteral("Repair 3"), PanelBottom);
    AdvSmoothButton3 = PanelButton("AdvSmoothButton3", QStringLiteral("Löschen"), PanelBottom);
    AdvSmoothButton1 = PanelButton("AdvSmoothButton1", QStringLiteral("Filter aus"), PanelBottom);
    // Only Refresh stays visible; the repair, delete and filter buttons are laid out but hidden.
    for (TAdvSmoothButton *b :
         {AdvSmoothButton2, AdvSmoothButton4, AdvSmoothButton5, AdvSmoothButton3, AdvSmoothButton1}) {
        row->addWidget(b);
        b->setVisible(false);
    }
    row->addStretch(1);
    ASBRefresh = PanelButton("ASBRefresh", QStringLiteral("&Refresh"), PanelBottom);
    row->addWidget(ASBRefresh);

    connect(ASBRefresh, &QPushButton::clicked, this, GuardedSlot([this] { ASBRefreshClick(); }));
    connect(AdvSmoothButton1, &QPushButton::clicked, this, GuardedSlot([this] { AdvSmoothButton1Click(); }));
    connect(AdvSmoothButton2, &QPushButton::clicked, this, GuardedSlot([this] { AdvSmoothButton2Click(); }));
    connect(AdvSmoothButton3, &QPushButton::clicked, this, GuardedSlot([this] { AdvSmoothButton3Click(); }));
    connect(AdvSmoothButton4, &QPushButton::clicked, this, GuardedSlot([this] { AdvSmoothButton4Click(); }));
    connect(AdvSmoothButton5, &QPushButton::clicked, this, GuardedSlot([this] { AdvSmoothButton5Click(); }));

    // The connection is taken once, here. Without DataModul_Notar each processor keeps a null
    // connection, and its Execute fails with "Keine Verbindung".
    TConnection *connection = DataModul_Notar ? &DataModul_Notar->ZConnectionFirebird : nullptr;
    const struct {
        TZSQLProcessor *Processor;
        const char *Script;
    } scripts[] = {{&ZSQLProcessor1, "alter index pk_urkunde Active"},
                   {&ZSQLProcessor2, "drop index URKUNDE_IDX1"},
                   {&ZSQLProcessor3, "alter index  URKUNDE_IDX1 Active "}};
    for (const auto &s : scripts) {
        s.Processor->Connection = connection;
        s.Processor->Script = QString::fromLatin1(s.Script);
        // All three processors log through the same handler, which names the failing script.
        s.Processor->OnError = [this](TZSQLProcessor &p, const std::exception &e) {
            ZSQLProcessor1Error(p, e);
        };
    }
}

TForm_PreViewAdressrolle::~TForm_PreViewAdressrolle()
{
    // The model is a child object and outlives the member data source, which is destroyed before
    // the base destructor deletes children. Detaching here keeps the model from reaching a
    // destroyed data source.
    JvDBGrid1Model->SetDataSource(nullptr);
}

void TForm_PreViewAdressrolle::FormShow()
{
    TQVZFORM::FormShow();
    // Each showing re-reads the shown dataset, or opens it when it is closed.
    Guarded([this] { ASBRefreshClick(); });
}

void TForm_PreViewAdressrolle::hideEvent(QHideEvent *e)
{
    TQVZFORM::hideEvent(e);
    // Only a hide the program asks for, such as hide or close, runs FormHide. A hide the window
    // system sends on its own, such as minimizing, leaves the query open.
    if (!e->spontaneous())
        Guarded([this] { FormHide(); });
}

void TForm_PreViewAdressrolle::FormHide()
{
    // Closes ZQueryAdressrolle whatever dataset the grid shows.
    if (DataModul_Notar)
        DataModul_Notar->ZQueryAdressrolle.Close();
}

void TForm_PreViewAdressrolle::ASBRefreshClick()
{
    TDataSet *ds = Shown();
    if (!ds)
        return;
    // An open dataset is re-read in place; a closed one, as after a repair closed everything, is
    // opened.
    if (ds->Active())
        ds->Refresh();
    else
        ds->Open();
}

void TForm_PreViewAdressrolle::AdvSmoothButton1Click()
{
    if (Shown())
        Shown()->SetFiltered(false);
}

void TForm_PreViewAdressrolle::RunRepair(TZSQLProcessor &processor)
{
    if (!DataModul_Notar)
        return;
    // Closing a dataset throws away a record being edited; such records are written first.
    DataModul_Notar->PostPendingEdits();
    // All datasets stay closed after the script; the Refresh button reopens the shown one.
    DataModul_Notar->CloseAll();
    processor.Execute();
}

void TForm_PreViewAdressrolle::AdvSmoothButton2Click()
{
    RunRepair(ZSQLProcessor1);
}

void TForm_PreViewAdressrolle::AdvSmoothButton4Click()
{
    RunRepair(ZSQLProcessor2);
}

void TForm_PreViewAdressrolle::AdvSmoothButton5Click()
{
    RunRepair(ZSQLProcessor3);
}

void TForm_PreViewAdressrolle::AdvSmoothButton3Click()
{
    TDataSet *ds = Shown();
    if (!DataModul_Notar || !ds || !ds->Active() || ds->IsEmpty())
        return;
    TDataModul_Notar &dm = *DataModul_Notar;
    TTable &participants = dm.ZTableUrkundeBeteiligte;
    // A deed of the register takes its participant rows with it. They are deleted by the deed's key
    // in the database, not through the participants table: that table may be closed (after a
    // repair) or show another deed, and a deed must never stay deleted without its participants.
    TField *deedKey = ds->FindField(QStringLiteral("IDM_URKUNDE"));
    // Only a dataset with an IDM_URKUNDE field that is one of the module's deed datasets counts as
    // a deed; any other row is deleted alone.
    const bool isDeed =
        deedKey && (ds == dm.DeedsDataSet() || ds == &dm.ZQueryUrkunde || ds == &dm.ZTableUrkunde);
    // Without an URKUNDENNUMMER field, the number in the question and messages is empty.
    const QString number = ds->FindField(QStringLiteral("URKUNDENNUMMER"))
                               ? ds->FieldByName(QStringLiteral("URKUNDENNUMMER"))->AsString()
                               : QString();
    // A register entry is never removed without the user's word.
    if (ShowMessageBox(
            QStringLiteral("Löschen?"),
            QStringLiteral("Soll die Urkunde %1 mit allen Beteiligten gelöscht werden?").arg(number)) != mrOk)
        return;

    const QVariant key = isDeed ? deedKey->Value() : QVariant();
    // A participant row of this deed not yet written goes with the deed instead of being written
    // after it.
    if (isDeed && ds == dm.DeedsDataSet() && participants.Active() &&
        (participants.State() == TDataSetState::Edit || participants.State() == TDataSetState::Insert))
        participants.Cancel();
    TConnection &connection = dm.ZConnectionFirebird;
    try {
        connection.StartTransaction();
        if (isDeed) {
            // A null key would match no participant rows, so it stops the deletion inside the
            // transaction, before the deed row is touched.
            if (key.isNull())
                throw EDatabaseError(QStringLiteral("Die Urkunde %1 hat keinen Schlüssel.").arg(number));
            // Participant rows go first, in the same transaction as the deed row, so a failure of
            // either leaves both in place.
            connection.Execute(QStringLiteral("delete from URKUNDEBETEIDIGTE where URKUNDE_ID = ?"), {key});
        }
        ds->Delete();
        connection.Commit();
    } catch (...) {
        // Either the deed goes with all its participant rows or nothing goes. A connection that
        // is gone has dropped the transaction itself.
        try {
            // Rollback runs only while a transaction is open. Its own failure is swallowed so that
            // the original error is the one reported.
            if (connection.InTransaction())
                connection.Rollback();
        } catch (...) {
        }
        try {
            // Re-reading both views after a failure makes them show what the database holds; a
            // failure here is ignored as well.
            ds->Refresh();
            if (participants.Active())
                participants.Refresh();
        } catch (...) {
        }
        RethrowWithLead(QStringLiteral("Die Urkunde %1 konnte nicht gelöscht werden.").arg(number));
    }
}

void TForm_PreViewAdressrolle::ZSQLProcessor1Error(TZSQLProcessor &processor, const std::exception &error)
{
    // Only logs; Execute rethrows the error afterwards, so the caller still sees it.
    WriteLog(QStringLiteral("Error: ") + processor.Script + QStringLiteral("   ") + ErrorMessage(error), 1);
}

qint32 ShowPreview(TDataSet *dataSet)
{
    // The window lives only for the modal run and is destroyed when ShowModal returns.
    std::unique_ptr<TForm_PreViewAdressrolle> form(new TForm_PreViewAdressrolle());
    form->JvDataSource1.SetDataSet(dataSet);
    // A null dataset gives an empty grid.
    if (dataSet)
        dataSet->Open();
    // Returns ShowModal's result. FormShow runs during it and refreshes the dataset just opened.
    return form->ShowModal();
}
