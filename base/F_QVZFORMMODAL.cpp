/*
 * Builds a dialog frame: a client area that takes all spare height on top, and a fixed bottom
 * panel. The panel's left part collects extra buttons and its right end holds OK and cancel, which
 * both end the dialog through SetModalResult. The constructor sets the dialog flags and
 * owner-relative placing, so descendants only fill ClientArea and may call AddBottomButton.
 */
#include "base/F_QVZFORMMODAL.h"

#include "platform/u_widgets.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace
{
// Gives each button made here the same fixed 100 x 56 size and button colour, so both standard
// buttons fill the panel row alike.
TAdvSmoothButton *BottomButton(const QString &name, const QString &caption, QWidget *parent)
{
    auto *b = new TAdvSmoothButton(caption, parent);
    b->setObjectName(name);
    b->setFixedSize(100, 56);
    QPalette p = b->palette();
    p.setColor(QPalette::Button, QColor(0x8D, 0xB2, 0xE3));
    b->setPalette(p);
    return b;
}
} // namespace

TQVZFORMMODAL::TQVZFORMMODAL(QWidget *owner, QSize designClientSize, QSize minimumSize)
    : TQVZFORM(owner, designClientSize, minimumSize)
{
    // A dialog window with only a title and a close box, no minimise or maximise buttons.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Opens centred over the window that owns it, or over the active window of the program.
    FPlacing = TPlacing::OverOwner;

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ClientArea = new QWidget(this);
    ClientArea->setObjectName(QStringLiteral("ClientArea"));
    layout->addWidget(ClientArea, 1);

    PanelBottom = new TPanel(this);
    PanelBottom->setObjectName(QStringLiteral("PanelBottom"));
    // 66 is 5 top margin, plus the 56-pixel button height, plus 5 bottom margin of the row set
    // below, so the buttons fill the panel exactly.
    PanelBottom->setFixedHeight(66);
    layout->addWidget(PanelBottom);

    auto *bottom = new QHBoxLayout(PanelBottom);
    bottom->setContentsMargins(5, 5, 10, 5);
    bottom->setSpacing(10);
    FLeftButtons = new QHBoxLayout();
    FLeftButtons->setSpacing(10);
    bottom->addLayout(FLeftButtons);
    // The stretch pushes OK and cancel to the right end and keeps FLeftButtons at the left,
    // whatever the dialog width.
    bottom->addStretch(1);
    ASButtonOK = BottomButton(QStringLiteral("ASButtonOK"), QStringLiteral("&OK"), PanelBottom);
    ASBCancel = BottomButton(QStringLiteral("ASBCancel"), QStringLiteral("&Abbruch"), PanelBottom);
    bottom->addWidget(ASButtonOK);
    bottom->addWidget(ASBCancel);

    connect(ASButtonOK, &QPushButton::clicked, this, &TQVZFORMMODAL::LMDButtonOKClick);
    connect(ASBCancel, &QPushButton::clicked, this, &TQVZFORMMODAL::LMDButtonCancelClick);
}

void TQVZFORMMODAL::AddBottomButton(TAdvSmoothButton *button)
{
    // Reparenting puts the caller's button into the panel, so it is deleted with the dialog; it
    // gets the standard size but keeps its own colour.
    button->setParent(PanelBottom);
    button->setFixedSize(100, 56);
    FLeftButtons->addWidget(button);
}

void TQVZFORMMODAL::LMDButtonOKClick()
{
    // A disabled button sends no click, but this slot is public and may be called directly, so the
    // enabled state is checked here.
    if (ASButtonOK->isEnabled())
        SetModalResult(mrOk);
}

void TQVZFORMMODAL::LMDButtonCancelClick()
{
    SetModalResult(mrCancel);
}

void TQVZFORMMODAL::FormKeyPress(int &key)
{
    // Key 27 is the Escape character; every other key passes without effect here.
    if (key == 27)
        LMDButtonCancelClick();
}
