#include "register/F_VertreterAuswahl.h"

#include "base/F_Messagesbox.h"
#include "platform/dataset.h"
#include "register/u_notarrules.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QResizeEvent>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <memory>

TForm_AuswahlVertreter *Form_AuswahlVertreter = nullptr;

namespace
{
// An item is at least this high; a longer text makes it higher, with this room above and below.
constexpr int kItemHeight = 28;
constexpr int kTextPadding = 2;

QStyle *StyleOf(const QStyleOptionViewItem &option)
{
    return option.widget ? option.widget->style() : QApplication::style();
}

// Where an item's text goes: right of the check box, less the style's text margins.
QRect TextRect(const QStyleOptionViewItem &option)
{
    QStyle *style = StyleOf(option);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, option.widget) + 1;
    return style->subElementRect(QStyle::SE_ItemViewItemText, &option, option.widget)
        .adjusted(margin, 0, -margin, 0);
}

// Breaks the text into lines of the width, at word boundaries and inside a word that is longer
// than a line (names joined by commas have no blank to break at).
qreal LayOut(QTextLayout &layout, int width)
{
    QTextOption wrap;
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(wrap);
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1, width));
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

// Shows every item's whole text, wrapped over as many lines as it needs, and makes the item as
// high as that: entries that start alike must be told apart, so nothing is cut off with "...".
class TWrappingItemDelegate : public QStyledItemDelegate
{
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const auto *view = qobject_cast<const QAbstractItemView *>(opt.widget);
        const int width = view ? view->viewport()->width() : opt.rect.width();
        opt.rect = QRect(0, 0, width, kItemHeight);
        QTextLayout layout(opt.text, opt.font);
        const int textHeight = int(std::ceil(LayOut(layout, TextRect(opt).width())));
        return QSize(width, std::max(kItemHeight, textHeight + 2 * kTextPadding));
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const QRect textRect = TextRect(opt);
        const QString text = opt.text;
        // The style draws the background, the check box and the focus; the text is drawn here.
        opt.text.clear();
        StyleOf(opt)->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

        QTextLayout layout(text, opt.font);
        const qreal height = LayOut(layout, textRect.width());
        const QPalette::ColorGroup group =
            (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
        const QPalette::ColorRole role =
            (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text;
        painter->save();
        painter->setPen(opt.palette.color(group, role));
        const qreal top = textRect.top() + std::max<qreal>(0, (textRect.height() - height) / 2);
        layout.draw(painter, QPointF(textRect.left(), top));
        painter->restore();
    }
};

// The check list lays its items out again when its width changes, since their heights follow it.
class TWrappingCheckList : public QListWidget
{
  public:
    using QListWidget::QListWidget;

  protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QListWidget::resizeEvent(event);
        if (event->size().width() != event->oldSize().width())
            scheduleDelayedItemsLayout();
    }
};
} // namespace

TForm_AuswahlVertreter::TForm_AuswahlVertreter(QWidget *owner) : TQVZFORMMODAL(owner, QSize(489, 335))
{
    setObjectName(QStringLiteral("Form_AuswahlVertreter"));
    setWindowTitle(QStringLiteral("vertreten durch"));
    auto *box = new QVBoxLayout(ClientArea);
    box->setContentsMargins(3, 3, 3, 3);
    LabelListe = new QLabel(QStringLiteral("Liste der Vertreter"), ClientArea);
    LabelListe->setObjectName(QStringLiteral("LabelListe"));
    box->addWidget(LabelListe);
    CheckListBoxName = new TWrappingCheckList(ClientArea);
    CheckListBoxName->setObjectName(QStringLiteral("CheckListBoxName"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(19);
    CheckListBoxName->setFont(f);
    CheckListBoxName->setWordWrap(true);
    CheckListBoxName->setTextElideMode(Qt::ElideNone);
    CheckListBoxName->setUniformItemSizes(false);
    CheckListBoxName->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    CheckListBoxName->setItemDelegate(new TWrappingItemDelegate(CheckListBoxName));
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
    // Ticks count only when the user confirmed them, never when the end of the program closed
    // the picker.
    if (form->ShowModal() != mrOk || MessageBoxesEnded())
        return;
    list = TickedRepresentativesText(form->TickedItems());
}
