#include "base/F_Messagesbox.h"

#include "base/F_QVZProgress.h"
#include "base/U_RUQTOOLS.h"
#include "base/u_logfile.h"
#include "platform/u_widgets.h"

#include <QApplication>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>
#include <memory>

namespace
{
TMessageBoxResponder &Responder()
{
    static TMessageBoxResponder responder;
    return responder;
}

int ShowMessage(TMessageBoxKind kind, const QString &title, const QString &text)
{
    WriteLog((kind == TMessageBoxKind::OkCancel ? QStringLiteral("messagebox: ")
                                                : QStringLiteral("messageboxok: ")) +
                 title + QStringLiteral(" ") + text,
             1);
    HideProgress();
    if (Responder())
        return Responder()(kind, title, text);

    // Owned by the application: no parent, freed on every way out of here.
    auto box = std::make_unique<TForm_Messagebox>();
    box->SetMessage(title, text);
    if (kind == TMessageBoxKind::OkOnly)
        box->ASBCancel->hide();
    ForceForegroundWindow(QApplication::activeWindow());
    return box->ShowModal(); // the box itself comes up in front of every other window
}
} // namespace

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
