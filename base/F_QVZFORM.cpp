#include "base/F_QVZFORM.h"

#include "base/dm_basis.h"
#include "platform/u_styler.h"
#include "platform/u_widgets.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>

QColor StyleColor(int style)
{
    switch (StyleFromInt(style)) {
    case tsOffice2003Blue:
        return QColor(0xA6, 0xCA, 0xF0);
    case tsOffice2003Silver:
        return QColor(0xBF, 0xBE, 0xD0);
    case tsOffice2003Olive:
        return QColor(0xCF, 0xD9, 0xB0);
    case tsOffice2003Classic:
        return QApplication::palette().color(QPalette::Active, QPalette::Button);
    case tsOffice2007Luna:
        return QColor(0xC6, 0xDE, 0xFF);
    case tsOffice2007Obsidian:
        return QColor(0xE2, 0xE5, 0xE7);
    case tsWindowsXP:
        return QColor(0xF8, 0xF8, 0xF8);
    case tsWhidbey:
    case tsCustom:
        return QColor(0xDE, 0xDE, 0xD2);
    case tsOffice2007Silver:
        return QColor(0xD3, 0xD7, 0xE1);
    default:
        return QColor(0xBF, 0xC2, 0xCB);
    }
}

namespace
{
void SetRoleColour(QWidget *w, QPalette::ColorRole role, const QColor &colour)
{
    QPalette p = w->palette();
    p.setColor(role, colour);
    w->setPalette(p);
}

// Font name "Tahoma" and the scheme's font colour; size and style stay.
void SetSchemeFont(QWidget *w, const QColor &fontColour)
{
    QFont f = w->font();
    f.setFamily(QStringLiteral("Tahoma"));
    w->setFont(f);
    SetRoleColour(w, QPalette::WindowText, fontColour);
    SetRoleColour(w, QPalette::Text, fontColour);
}

void SetBackground(QWidget *w, const QColor &colour)
{
    SetRoleColour(w, QPalette::Window, colour);
    w->setAutoFillBackground(true);
}

void ApplyToOwned(QWidget *owner, const QColor &colour, const QColor &fontColour);

// One control: the first kind it belongs to decides what is set. Returns false when the control
// paints the controls it owns itself (a frame), so the caller does not walk into it.
bool ApplyToControl(QWidget *w, const QColor &colour, const QColor &fontColour)
{
    if (qobject_cast<TFrame *>(w)) {
        SetSchemeFont(w, fontColour);
        SetBackground(w, colour);
        TQVZFORM::ApplyColorScheme(w, colour, fontColour);
        return false;
    }
    if (qobject_cast<QLabel *>(w) || qobject_cast<TPanel *>(w) || qobject_cast<QScrollArea *>(w) ||
        qobject_cast<QGroupBox *>(w) || qobject_cast<QCheckBox *>(w)) {
        SetSchemeFont(w, fontColour);
        SetBackground(w, colour);
        return true;
    }
    if (qobject_cast<QSplitter *>(w)) {
        SetBackground(w, colour);
        return true;
    }
    if (auto *memo = qobject_cast<QPlainTextEdit *>(w)) {
        SetSchemeFont(w, fontColour);
        const bool schemeColoured = memo->isReadOnly() && memo->property("Tag").toInt() == 1;
        SetRoleColour(w, QPalette::Base, schemeColoured ? colour : QColor(0xFF, 0xFF, 0xFF));
        return true;
    }
    if (auto *grid = qobject_cast<TJvDBGrid *>(w)) {
        // Only the alternate rows follow the scheme; the grid's own background stays.
        SetSchemeFont(w, fontColour);
        grid->SetAlternateRowColors(colour, fontColour);
        return true;
    }
    return true;
}

void ApplyToOwned(QWidget *owner, const QColor &colour, const QColor &fontColour)
{
    for (QObject *child : owner->children()) {
        auto *w = qobject_cast<QWidget *>(child);
        // A window owned by this one (a dialog) has its own styler and scheme.
        if (!w || w->isWindow())
            continue;
        if (ApplyToControl(w, colour, fontColour))
            ApplyToOwned(w, colour, fontColour);
    }
}

int KeyChar(const QKeyEvent *e)
{
    if (e->modifiers() & Qt::AltModifier)
        return 0;
    switch (e->key()) {
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    default:
        return e->text().isEmpty() ? 0 : e->text().at(0).unicode();
    }
}
} // namespace

TQVZFORM::TQVZFORM(QWidget *owner, QSize designClientSize, QSize minimumSize) : QWidget(owner, Qt::Window)
{
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    setFont(f);
    SetBackground(this, QColor(0xA6, 0xCA, 0xF0));
    setMinimumSize(minimumSize);
    resize(designClientSize);

    AdvFormStyler1 = new TAdvFormStyler(this);
    AdvFormStyler1->setObjectName(QStringLiteral("AdvFormStyler1"));
    connect(AdvFormStyler1, &TAdvFormStyler::Change, this, &TQVZFORM::AdvFormStyler1Change);
    // Linked before the creation steps run, so the window already has the application style.
    if (DataModul_Basis)
        AdvFormStyler1->SetAppStyler(DataModul_Basis->AdvAppStylerQVZ);

    qApp->installEventFilter(this);
    FormCreate();
}

TQVZFORM::~TQVZFORM()
{
    if (FModalLoop)
        FModalLoop->exit();
}

void TQVZFORM::FormCreate()
{
    FFirstShow = true;
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QSize s = screen->size();
    QSize min = minimumSize();
    if (s.height() < min.height())
        min.setHeight(s.height());
    if (s.width() < min.width())
        min.setWidth(s.width());
    setMinimumSize(min);
    QSize size = this->size();
    if (s.height() < size.height())
        size.setHeight(s.height());
    if (s.width() < size.width())
        size.setWidth(s.width());
    resize(size);
}

void TQVZFORM::FormShow()
{
    if (!FFirstShow)
        return;
    AdvFormStyler1Change(AdvFormStyler1);
    FFirstShow = false;
}

void TQVZFORM::FormKeyPress(int &) {}

void TQVZFORM::AdvFormStyler1Change(TAdvFormStyler *sender)
{
    ApplyColorScheme(this, StyleColor(sender->Style()), QColor(0, 0, 0));
}

void TQVZFORM::ApplyColorScheme(QWidget *component, const QColor &colour, const QColor &fontColour)
{
    if (component->isWindow()) {
        SetSchemeFont(component, fontColour);
        SetBackground(component, colour);
    }
    ApplyToOwned(component, colour, fontColour);
}

int TQVZFORM::ShowModal()
{
    FModalResult = mrNone;
    const Qt::WindowModality oldModality = windowModality();
    const bool wasVisible = isVisible();
    if (wasVisible)
        hide(); // modality can only change while hidden
    setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    FModalLoop = &loop;
    QPointer<TQVZFORM> self(this);
    show();
    raise();
    activateWindow();
    if (FModalResult == mrNone)
        loop.exec(QEventLoop::DialogExec);
    if (!self)
        return mrCancel;
    FModalLoop = nullptr;
    hide();
    setWindowModality(oldModality);
    return FModalResult;
}

void TQVZFORM::SetModalResult(int result)
{
    FModalResult = result;
    if (result != mrNone && FModalLoop)
        FModalLoop->exit();
}

void TQVZFORM::showEvent(QShowEvent *e)
{
    // Whole on the screen before the window system shows it; dialogs over their owner, so that a
    // large window over a small or off-centre owner does not open with its title bar, menu or
    // buttons beyond the screen's edge.
    if (FFirstShow && !e->spontaneous())
        PlaceOnScreen(this, FPlacing);
    QWidget::showEvent(e);
    if (!e->spontaneous())
        FormShow();
}

void TQVZFORM::closeEvent(QCloseEvent *e)
{
    // The close box ends a modal window as cancelled.
    if (FModalLoop && FModalResult == mrNone)
        SetModalResult(mrCancel);
    QWidget::closeEvent(e);
}

bool TQVZFORM::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease)
        return false;
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w || w->window() != this)
        return false;
    if (e->type() == QEvent::KeyRelease) {
        FKeyEvent = nullptr;
        return false;
    }
    // An unhandled key press travels up to the parents; it is previewed at the first one only.
    if (e == FKeyEvent && FKeyReceiver && FKeyReceiver->parentWidget() == w) {
        FKeyReceiver = w;
        return false;
    }
    FKeyEvent = e;
    FKeyReceiver = w;
    int key = KeyChar(static_cast<QKeyEvent *>(e));
    if (key == 0)
        return false;
    FormKeyPress(key);
    return key == 0;
}

QRect KeptWithin(const QRect &frame, const QRect &area)
{
    QRect r = frame;
    // Right and bottom edges first, so that a window larger than the area keeps its top left
    // corner (title bar, menu) in it.
    if (r.right() > area.right())
        r.moveRight(area.right());
    if (r.bottom() > area.bottom())
        r.moveBottom(area.bottom());
    if (r.left() < area.left())
        r.moveLeft(area.left());
    if (r.top() < area.top())
        r.moveTop(area.top());
    return r;
}

namespace
{
// The window that a window opens over: the window of its parent, or the active one.
QWidget *OwnerOf(QWidget *window)
{
    QWidget *owner = window->parentWidget() ? window->parentWidget()->window() : QApplication::activeWindow();
    return owner == window ? nullptr : owner;
}

QSize FrameOf(const QWidget *window)
{
    return window->frameGeometry().size() - window->size();
}

// Shrinks a window larger than the area to the area, its frame counted. A lowered minimum is set
// explicitly, so that the window's layout does not raise it again.
void ShrinkInto(QWidget *window, const QRect &area)
{
    const QSize most = area.size() - FrameOf(window);
    if (window->width() <= most.width() && window->height() <= most.height())
        return;
    window->setMinimumSize(window->minimumSize().boundedTo(most));
    window->resize(window->size().boundedTo(most));
}

// Remembers the frame a window was placed with and places it again, where it is, once the window
// system has put another frame around it: a window manager frames a window only after it was
// mapped, and the frame's title bar and borders must then fit on the area too. Without a window
// manager the frame stays as it was counted and nothing happens.
class TFramePlacing : public QObject
{
  public:
    explicit TFramePlacing(QWidget *window) : QObject(window), FWindow(window)
    {
        setObjectName(QStringLiteral("FramePlacing"));
        window->installEventFilter(this);
    }

    static TFramePlacing *Of(QWidget *window)
    {
        auto *placing =
            window->findChild<TFramePlacing *>(QStringLiteral("FramePlacing"), Qt::FindDirectChildrenOnly);
        return placing ? placing : new TFramePlacing(window);
    }

    QSize Frame;

  protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        // The frame comes with the window system's news that the window moved (its client area
        // now lies inside the frame) or changed its size.
        if (watched == FWindow && (e->type() == QEvent::Move || e->type() == QEvent::Resize) &&
            FWindow->isVisible() && FrameOf(FWindow) != Frame)
            PlaceOnScreen(FWindow, TPlacing::InPlace);
        return false;
    }

  private:
    QWidget *FWindow;
};
} // namespace

void PlaceOnScreen(QWidget *window, TPlacing placing)
{
    // Before anything moves: the moves below must not make the window be placed once more.
    TFramePlacing::Of(window)->Frame = FrameOf(window);

    QWidget *owner = placing == TPlacing::OverOwner ? OwnerOf(window) : nullptr;
    const QRect ownerFrame = owner ? owner->frameGeometry() : QRect();
    const QRect reference = ownerFrame.isValid() ? ownerFrame : window->frameGeometry();
    const QScreen *screen = QGuiApplication::screenAt(reference.center());
    if (!screen)
        screen = (owner ? owner : window)->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    if (!available.isValid())
        return;

    ShrinkInto(window, available);
    QRect r = window->frameGeometry();
    if (placing == TPlacing::OverOwner)
        r.moveCenter((ownerFrame.isValid() ? ownerFrame : available).center());
    else if (placing == TPlacing::ScreenCentre)
        r.moveCenter(available.center());
    r = KeptWithin(r, available);
    if (r.topLeft() != window->frameGeometry().topLeft()) {
        // The place given here is no position that the window's own code chose: Qt's dialogs
        // centre themselves again at their next show only while they have none.
        const bool placedByItsCode = window->testAttribute(Qt::WA_Moved);
        window->move(r.topLeft());
        window->setAttribute(Qt::WA_Moved, placedByItsCode);
    }
}
