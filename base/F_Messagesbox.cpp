#include "base/F_Messagesbox.h"

#include "base/F_QVZProgress.h"
#include "base/U_RUQTOOLS.h"
#include "base/u_logfile.h"
#include "platform/u_widgets.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>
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
    WriteLog((kind == TMessageBoxKind::OkCancel ? QStringLiteral("messagebox: ")
                                                : QStringLiteral("messageboxok: ")) +
                 title + QStringLiteral(" ") + text,
             1);
    NoteMessageBoxText(text);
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
    auto *layout = new QVBoxLayout(ClientArea);
    layout->setContentsMargins(3, 3, 3, 3);
    Messagetext = new TLabel(QString(), ClientArea);
    Messagetext->setObjectName(QStringLiteral("Messagetext"));
    Messagetext->setAlignment(Qt::AlignCenter);
    Messagetext->setWordWrap(true);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(16);
    Messagetext->setFont(f);
    layout->addWidget(Messagetext);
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

void TForm_Messagebox::showEvent(QShowEvent *e)
{
    // Grows with a long text so that it is shown whole, and stands in the middle of the screen.
    if (FFirstShow && !e->spontaneous()) {
        const QSize hint = sizeHint();
        QSize size = this->size().expandedTo(hint);
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            size = size.boundedTo(screen->availableGeometry().size());
        resize(size);
    }
    TQVZFORMMODAL::showEvent(e);
    if (!e->spontaneous()) {
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            QRect r = frameGeometry();
            r.moveCenter(screen->availableGeometry().center());
            move(r.topLeft());
        }
    }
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
