#include "base/F_Messagesbox.h"

#include "base/F_QVZProgress.h"
#include "base/U_RUQTOOLS.h"
#include "base/u_logfile.h"
#include "platform/u_widgets.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <vector>

// Hands a message's text to every TMessageBoxTexts alive.
void NoteMessageBoxText(const QString &text);

namespace
{
TMessageBoxResponder &Responder()
{
    static TMessageBoxResponder responder;
    return responder;
}

bool Ended = false;
int Quiet = 0; // TQuietMessageBoxes alive

// The boxes on screen, innermost last: an end that asks nobody closes them.
std::vector<QPointer<TForm_Messagebox>> &OpenBoxes()
{
    static std::vector<QPointer<TForm_Messagebox>> boxes;
    return boxes;
}

std::vector<TMessageBoxTexts *> &TextKeepers()
{
    static std::vector<TMessageBoxTexts *> keepers;
    return keepers;
}

int ShowMessage(TMessageBoxKind kind, const QString &title, const QString &text)
{
    WriteLog((kind == TMessageBoxKind::OkCancel ? QStringLiteral("messagebox") : QStringLiteral("messageboxok")) +
                 (Quiet > 0 ? QStringLiteral(" (nicht gezeigt): ") : QStringLiteral(": ")) + title +
                 QStringLiteral(" ") + text,
             1);
    NoteMessageBoxText(text);
    if (Quiet > 0)
        return mrCancel;
    HideProgress();
    if (Ended)
        return mrCancel;
    if (Responder())
        return Responder()(kind, title, text);

    // Owned by the application: no parent, freed on every way out of here.
    auto box = std::make_unique<TForm_Messagebox>();
    box->SetMessage(title, text);
    if (kind == TMessageBoxKind::OkOnly)
        box->ASBCancel->hide();
    ForceForegroundWindow(QApplication::activeWindow());
    OpenBoxes().emplace_back(box.get());
    const int result = box->ShowModal(); // the box itself comes up in front of every other window
    std::erase_if(OpenBoxes(), [&box](const QPointer<TForm_Messagebox> &b) { return !b || b == box.get(); });
    // A box whose loop was ended from outside (the program is being ended) was answered by nobody.
    return result == mrNone ? mrCancel : result;
}
} // namespace

void NoteMessageBoxText(const QString &text)
{
    for (TMessageBoxTexts *keeper : TextKeepers())
        keeper->FTexts << text;
}

TQuietMessageBoxes::TQuietMessageBoxes()
{
    ++Quiet;
}

TQuietMessageBoxes::~TQuietMessageBoxes()
{
    --Quiet;
}

TMessageBoxTexts::TMessageBoxTexts()
{
    TextKeepers().push_back(this);
}

TMessageBoxTexts::~TMessageBoxTexts()
{
    std::erase(TextKeepers(), this);
}

bool MessageBoxesEnded()
{
    return Ended;
}

void SetMessageBoxesEnded(bool ended)
{
    Ended = ended;
    if (!ended)
        return;
    // Copied first: a box that ends takes itself off the list.
    const std::vector<QPointer<TForm_Messagebox>> open = OpenBoxes();
    for (const QPointer<TForm_Messagebox> &box : open)
        if (box)
            box->LMDButtonCancelClick();
}

TForm_Messagebox::TForm_Messagebox(QWidget *owner) : TQVZFORMMODAL(owner, QSize(445, 309))
{
    setObjectName(QStringLiteral("Form_Messagebox"));
    FPlacing = TPlacing::ScreenCentre;
    auto *layout = new QVBoxLayout(ClientArea);
    layout->setContentsMargins(3, 3, 3, 3);
    // The text lies in a scroll area without a frame of its own: it looks like the bare text, and
    // only a text taller than the screen gets a scroll bar (or a word wider than it, which no line
    // break can shorten).
    MessagetextScroller = new QScrollArea(ClientArea);
    MessagetextScroller->setObjectName(QStringLiteral("MessagetextScroller"));
    MessagetextScroller->setFrameShape(QFrame::NoFrame);
    MessagetextScroller->setWidgetResizable(true);
    MessagetextScroller->viewport()->setAutoFillBackground(false);
    Messagetext = new TLabel(QString());
    Messagetext->setObjectName(QStringLiteral("Messagetext"));
    Messagetext->setAlignment(Qt::AlignCenter);
    Messagetext->setWordWrap(true);
    Messagetext->setAutoFillBackground(false);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(16);
    Messagetext->setFont(f);
    MessagetextScroller->setWidget(Messagetext);
    layout->addWidget(MessagetextScroller);
    FDesignSize = size();
}

void TForm_Messagebox::SetMessage(const QString &title, const QString &text)
{
    setWindowTitle(title);
    Messagetext->SetCaption(text);
}

void TForm_Messagebox::FormKeyPress(int &key)
{
    if (key == 13)
        LMDButtonOKClick();
    else
        TQVZFORMMODAL::FormKeyPress(key);
}

void TForm_Messagebox::FitToScreen()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QSize frame = frameGeometry().size() - size();
    const QSize most = available.size() - frame;
    FFrameFitted = frame;
    FFitted = true;

    // Grows with a long text so that it is shown whole, as far as the screen allows; a text
    // taller than that scrolls beside the buttons, which stay in view.
    const QMargins m = ClientArea->layout()->contentsMargins();
    const int besideText = m.left() + m.right();
    const int aboveAndBelow = m.top() + m.bottom() + PanelBottom->height();
    const QSize text = Messagetext->sizeHint();
    int w = std::min(std::max(FDesignSize.width(), text.width() + besideText), most.width());
    const int textHeight = Messagetext->heightForWidth(w - besideText);
    int h = std::max(FDesignSize.height(), (textHeight >= 0 ? textHeight : text.height()) + aboveAndBelow);
    if (h > most.height()) {
        h = most.height();
        w = std::min(w + MessagetextScroller->verticalScrollBar()->sizeHint().width(), most.width());
    }
    setMinimumSize(minimumSize().boundedTo(most));
    resize(w, h);
    PlaceOnScreen(this, TPlacing::ScreenCentre);
}

void TForm_Messagebox::showEvent(QShowEvent *e)
{
    if (FFirstShow && !e->spontaneous())
        FitToScreen();
    TQVZFORMMODAL::showEvent(e);
    if (!e->spontaneous())
        FitToScreen();
}

void TForm_Messagebox::moveEvent(QMoveEvent *e)
{
    TQVZFORMMODAL::moveEvent(e);
    // The window system has put its frame around the box only now: fit again with it.
    if (FFitted && isVisible() && frameGeometry().size() - size() != FFrameFitted)
        FitToScreen();
}

int ShowMessageBox(const QString &title, const QString &text)
{
    return ShowMessage(TMessageBoxKind::OkCancel, title, text);
}

void ShowMessageBoxOK(const QString &title, const QString &text)
{
    ShowMessage(TMessageBoxKind::OkOnly, title, text);
}

void ShowError(const QString &text)
{
    ShowMessageBoxOK(QStringLiteral("Fehler"), text);
}

TMessageBoxResponder SetMessageBoxResponder(TMessageBoxResponder responder)
{
    TMessageBoxResponder previous = std::move(Responder());
    Responder() = std::move(responder);
    return previous;
}
