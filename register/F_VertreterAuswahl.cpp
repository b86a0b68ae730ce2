#include "register/F_VertreterAuswahl.h"

#include "platform/dataset.h"
#include "register/u_notarrules.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>
#include <memory>

TForm_AuswahlVertreter *Form_AuswahlVertreter = nullptr;

TForm_AuswahlVertreter::TForm_AuswahlVertreter(QWidget *owner) : TQVZFORMMODAL(owner, QSize(489, 335))
{
    setObjectName(QStringLiteral("Form_AuswahlVertreter"));
    setWindowTitle(QStringLiteral("vertreten durch"));
    auto *box = new QVBoxLayout(ClientArea);
    box->setContentsMargins(3, 3, 3, 3);
    LabelListe = new QLabel(QStringLiteral("Liste der Vertreter"), ClientArea);
    LabelListe->setObjectName(QStringLiteral("LabelListe"));
    box->addWidget(LabelListe);
    CheckListBoxName = new QListWidget(ClientArea);
    CheckListBoxName->setObjectName(QStringLiteral("CheckListBoxName"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(19);
    CheckListBoxName->setFont(f);
    CheckListBoxName->setWordWrap(true);
    CheckListBoxName->setUniformItemSizes(false);
    connect(CheckListBoxName, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { ToggleItem(CheckListBoxName->row(item)); });
    box->addWidget(CheckListBoxName, 1);
}

void TForm_AuswahlVertreter::AddItem(const QString &text)
{
    auto *item = new QListWidgetItem(text, CheckListBoxName);
    // Ticking is done by ToggleItem on every click, so the view must not toggle on its own.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setCheckState(Qt::Unchecked);
    item->setSizeHint(QSize(0, 28));
}

void TForm_AuswahlVertreter::ToggleItem(int index)
{
    if (QListWidgetItem *item = CheckListBoxName->item(index))
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

QStringList TForm_AuswahlVertreter::TickedItems() const
{
    QStringList ticked;
    for (int i = 0; i < CheckListBoxName->count(); ++i)
        if (CheckListBoxName->item(i)->checkState() == Qt::Checked)
            ticked << CheckListBoxName->item(i)->text();
    return ticked;
}

void SelectRepresentatives(TDataSet &query, QString &list)
{
    list.clear();
    std::unique_ptr<TForm_AuswahlVertreter> form(new TForm_AuswahlVertreter());
    Form_AuswahlVertreter = form.get();
    struct TReset {
        ~TReset() { Form_AuswahlVertreter = nullptr; }
    } reset;
    form->CheckListBoxName->clear();
    query.First();
    while (!query.Eof()) {
        form->AddItem(RepresentativePickerItem(query.FieldByName(QStringLiteral("Name"))->AsString(),
                                               query.FieldByName(QStringLiteral("FirstName"))->AsString(),
                                               query.FieldByName(QStringLiteral("City"))->AsString()));
        query.Next();
    }
    if (form->ShowModal() != mrOk)
        return;
    list = TickedRepresentativesText(form->TickedItems());
}
