/*
 * Shows the statistics of DataModul_Notar in a read-only grid and exports them to an .xls file.
 * The constructor builds the grid and the Export button, then FormCreate binds the grid to
 * DS_Statistik and runs the refresh. The columns are fitted to their widths again each time the
 * model resets. ShowStatistik owns the dialog for one modal run, and the global Form_Statistik
 * points at it only for that time.
 */
#include "register/F_Statistik.h"

#include "base/F_Messagesbox.h"
#include "base/u_errors.h"
#include "platform/db_gridmodel.h"
#include "platform/u_widgets.h"
#include "platform/u_xlswriter.h"
#include "register/dm_notar.h"

#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>
#include <memory>

TForm_Statistik *Form_Statistik = nullptr;

TForm_Statistik::TForm_Statistik(QWidget *owner) : TQVZFORMMODAL(owner, QSize(605, 532), QSize(300, 200))
{
    setObjectName(QStringLiteral("Form_Statistik"));
    setWindowTitle(QStringLiteral("Statistik"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    auto *layout = new QVBoxLayout(ClientArea);
    layout->setContentsMargins(3, 3, 3, 3);
    DBGrid1 = new QTableView(ClientArea);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(13);
    DBGrid1->setFont(f);
    QFont title(QStringLiteral("Tahoma"));
    title.setPixelSize(11);
    DBGrid1->horizontalHeader()->setFont(title);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1Model = new TDBGridModel(this);
    DBGrid1->setModel(DBGrid1Model);
    // Fitting on every model reset makes the column widths follow the data of each refresh, not
    // only the first load.
    connect(DBGrid1Model, &QAbstractItemModel::modelReset, this,
            [this] { FitColumnsToDisplayWidths(DBGrid1, DBGrid1Model); });
    layout->addWidget(DBGrid1);

    ASBCancel->hide();
    AdvSmoothButton1 = new TAdvSmoothButton(QStringLiteral("Export"));
    AdvSmoothButton1->setObjectName(QStringLiteral("AdvSmoothButton1"));
    AddBottomButton(AdvSmoothButton1);
    connect(AdvSmoothButton1, &QPushButton::clicked, this, GuardedSlot([this] { AdvSmoothButton1Click(); }));

    SaveDialog1.Kind = TFileDialogRequest::Save;
    SaveDialog1.Filter = QStringLiteral("Excel|*.xls");
    SaveDialog1.DefaultExt = QStringLiteral("*.xls");

    FormCreate();
}

void TForm_Statistik::FormCreate()
{
    // Without a data module the grid stays unbound and empty, and no refresh is attempted.
    if (!DataModul_Notar)
        return;
    DBGrid1Model->SetDataSource(&DataModul_Notar->DS_Statistik);
    Guarded([] { DataModul_Notar->RefreshStatistik(); });
}

void TForm_Statistik::AdvSmoothButton1Click()
{
    QString fileName;
    // If the file choice is cancelled, nothing is exported and no message appears.
    if (!ChooseFile(SaveDialog1, fileName))
        return;
    try {
        // A missing data module is thrown rather than reported here, so it ends in the same catch
        // clauses as a failed export.
        if (!DataModul_Notar)
            throw EXlsError(QStringLiteral("Kein Datenmodul"));
        ExportDataSetToXls(DataModul_Notar->ZQueryStatistik, fileName);
    } catch (const EXlsWriteError &e) {
        // No Excel is involved: the workbook is written here, so the file is what failed.
        ShowError(QStringLiteral("Die Datei konnte nicht geschrieben werden:\r%1\r\r%2")
                      .arg(e.FileName(), e.Reason()));
    } catch (...) {
        ShowMessageBoxOK(QStringLiteral("Error"), QStringLiteral("Kein Excel vorhanden."));
    }
}

int ShowStatistik()
{
    std::unique_ptr<TForm_Statistik> form(new TForm_Statistik());
    Form_Statistik = form.get();
    // The guard is declared after the form, so it is destroyed first. The global is therefore
    // cleared before the dialog is deleted, also when ShowModal throws.
    struct TReset {
        ~TReset() { Form_Statistik = nullptr; }
    } reset;
    return form->ShowModal();
}
