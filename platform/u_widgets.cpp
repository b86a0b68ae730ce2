/*
 * Widgets that keep the caption they were given (FCaption) while showing a cleaned form of it:
 * buttons lose their "&" markers and labels get LF line breaks. The progress bar and the smooth
 * panel draw themselves entirely in paintEvent. The grid turns header clicks into its own signals,
 * and a private delegate colours the text of every second row with the font colour the grid holds.
 */
#include "platform/u_widgets.h"

#include <QEvent>
#include <QHeaderView>
#include <QLinearGradient>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>

// "&Save" gives "Save" and "A&&B" gives "A&B". A "&" as the very last character is dropped.
QString StripAccelerator(const QString &caption)
{
    QString result;
    result.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && i + 1 < caption.size()) {
            // The "&" is skipped and the character after it is appended unchanged, even when that
            // character is itself "&".
            ++i; // "&x" shows x, "&&" shows "&"
        } else if (caption[i] == u'&') {
            continue;
        }
        result.append(caption[i]);
    }
    return result;
}

QString LabelLineBreaks(const QString &text)
{
    QString result = text;
    // CR LF must be replaced before any lone CR; the other order would turn one CR LF into two
    // line breaks.
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    result.replace(u'\r', u'\n');
    return result;
}

TAdvSmoothButton::TAdvSmoothButton(const QString &caption, QWidget *parent) : QPushButton(parent)
{
    setAutoDefault(false);
    setDefault(false);
    setFocusPolicy(Qt::ClickFocus);
    SetCaption(caption);
}

void TAdvSmoothButton::SetCaption(const QString &caption)
{
    FCaption = caption;
    // The call is qualified so that it reaches QPushButton and not the setText that this class
    // hides, which would call back into SetCaption.
    QPushButton::setText(StripAccelerator(caption));
}

// Swallowing the Shortcut event keeps a mnemonic inert even if one was registered some other way.
bool TAdvSmoothButton::event(QEvent *e)
{
    // A mnemonic grabbed behind our back (text set through the QPushButton interface) stays inert.
    if (e->type() == QEvent::Shortcut)
        return true;
    return QPushButton::event(e);
}

TPanel::TPanel(QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
}

TFrame::TFrame(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(true);
}

TLabel::TLabel(const QString &text, QWidget *parent) : QLabel(parent)
{
    // The plain-text format is set before the first text, so no caption is ever read as rich text.
    setTextFormat(Qt::PlainText);
    SetCaption(text);
}

void TLabel::SetCaption(const QString &text)
{
    FCaption = text;
    QLabel::setText(LabelLineBreaks(text));
}

TAdvSmoothProgressBar::TAdvSmoothProgressBar(QWidget *parent) : QWidget(parent) {}

void TAdvSmoothProgressBar::SetPosition(double position)
{
    // The exact comparison skips a repaint when the same position is given again.
    if (position == FPosition)
        return;
    FPosition = position;
    update();
}

// Nothing checks that maximum is above minimum; for such a range paintEvent draws no fill.
void TAdvSmoothProgressBar::SetRange(double minimum, double maximum)
{
    FMinimum = minimum;
    FMaximum = maximum;
    update();
}

QString TAdvSmoothProgressBar::PositionText() const
{
    // The text is the raw position rounded, not its share of the range: a position of 42.6 shows
    // "43%" whatever the range.
    return QString::asprintf("%.0f%%", FPosition);
}

QSize TAdvSmoothProgressBar::sizeHint() const
{
    return QSize(200, 17);
}

void TAdvSmoothProgressBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The half-pixel inset puts the one-pixel outline entirely inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.fillRect(r, QColor(0xAF, 0xD2, 0xFF));
    const double span = FMaximum - FMinimum;
    // A position outside the range is kept as it is but drawn clipped to the bar.
    const double part = span > 0 ? std::clamp((FPosition - FMinimum) / span, 0.0, 1.0) : 0.0;
    if (part > 0) {
        QRectF fill = r;
        fill.setWidth(r.width() * part);
        QLinearGradient g(fill.topLeft(), fill.bottomLeft());
        g.setColorAt(0, QColor(0xCB, 0xE1, 0xFC));
        g.setColorAt(1, QColor(0x7D, 0xA5, 0xE0));
        p.fillRect(fill, g);
    }
    p.setPen(QColor(0x00, 0x2D, 0x96));
    p.drawRect(r);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(rect(), Qt::AlignCenter, PositionText());
}

namespace
{
// Paints the text of every second row in the grid's alternate font colour.
class TAlternateRowDelegate : public QStyledItemDelegate
{
  public:
    explicit TAlternateRowDelegate(TJvDBGrid *grid) : QStyledItemDelegate(grid), FGrid(grid) {}

  protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Index rows 1, 3, 5 are the second, fourth and sixth rows shown. A default-constructed,
        // invalid colour leaves the palette's text colour.
        if (index.row() % 2 == 1 && FGrid->AlternateRowFontColor().isValid())
            option->palette.setColor(QPalette::Text, FGrid->AlternateRowFontColor());
    }

  private:
    TJvDBGrid *FGrid;
};
} // namespace

TJvDBGrid::TJvDBGrid(QWidget *parent) : QTableView(parent)
{
    setAlternatingRowColors(true);
    setItemDelegate(new TAlternateRowDelegate(this));
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setSortIndicatorShown(true);
    // Column -1 means that no column shows the arrow at first.
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        // The arrow is always set ascending and only shown here; nothing here reorders the rows.
        horizontalHeader()->setSortIndicator(column, Qt::AscendingOrder);
        emit TitleBtnClick(column, FieldName(column));
    });
    connect(horizontalHeader(), &QHeaderView::sectionDoubleClicked, this,
            [this](int column) { emit TitleBtnDblClick(column, FieldName(column)); });
}

QColor TJvDBGrid::AlternateRowColor() const
{
    return palette().color(QPalette::AlternateBase);
}

void TJvDBGrid::SetAlternateRowColors(const QColor &background, const QColor &font)
{
    QPalette p = palette();
    p.setColor(QPalette::AlternateBase, background);
    setPalette(p);
    FAlternateRowFontColor = font;
    // The font colour is not part of the palette, so the viewport is repainted for the delegate to
    // pick it up.
    viewport()->update();
}

QString TJvDBGrid::FieldName(int column) const
{
    if (!model())
        return QString();
    const QVariant field = model()->headerData(column, Qt::Horizontal, FieldNameRole);
    // The field name wins only when that role gives a non-empty string; otherwise the visible
    // column title is used.
    if (field.isValid() && !field.toString().isEmpty())
        return field.toString();
    return model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

TAdvSmoothPanel::TAdvSmoothPanel(const QString &caption, QWidget *parent) : QFrame(parent)
{
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(13);
    f.setBold(true);
    setFont(f);
    SetCaption(caption);
}

void TAdvSmoothPanel::SetCaption(const QString &caption)
{
    FCaption = caption;
    update();
}

void TAdvSmoothPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(0xDA, 0xEA, 0xFD));
    g.setColorAt(1, QColor(0x88, 0xAE, 0xE4));
    p.setBrush(g);
    p.setPen(QColor(0xC5, 0xD2, 0xDF));
    p.drawRoundedRect(r, 10, 10);
    p.setPen(Qt::black);
    // The text is inset 8 pixels left and right and 4 from the top, to keep it clear of the
    // rounded corners.
    p.drawText(rect().adjusted(8, 4, -8, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, FCaption);
}
