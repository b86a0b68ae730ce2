#pragma once
// Base form of every window: fitted to the screen when created, a first-show flag for one-time
// work of descendants, and the colour scheme of the application style, repainted whenever the
// style changes. Every window can also run modally (ShowModal) and ends with a modal result.
#include <QColor>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

class QEventLoop;
class TAdvFormStyler;

// Background colour of the colour scheme for a style (0..255; values outside are taken modulo 256).
QColor StyleColor(int style);

// The rectangle moved, as little as it takes, to lie within the area; one larger than the area
// keeps its top left corner in it.
QRect KeptWithin(const QRect &frame, const QRect &area);

// Where PlaceOnScreen puts a window that fits the area.
enum class TPlacing {
    InPlace,      // where it is (or where the window system puts it), moved in only as far as it must
    OverOwner,    // centred over the window that owns it (the active window when it has no owner)
    ScreenCentre, // in the middle of the available area
};

// Puts a window whole on the available area of its screen, its frame included: a window larger
// than the area is shrunk to it (its minimum size too); then it is placed as asked and moved as
// little as it takes to lie within the area. The screen is the owner's, else the window's own.
// The window system puts its frame around a window only once the window is on the screen, so a
// window is placed again, where it then is, as soon as its frame turns out other than the one it
// was placed with. Every window of the program, and through the application every window of Qt's
// own, is placed so.
void PlaceOnScreen(QWidget *window, TPlacing placing);

// Modal results shared by every dialog and every routine returning a dialog's result.
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;

class TQVZFORM : public QWidget
{
    Q_OBJECT
  public:
    // designClientSize/minimumSize: what the window is laid out for; both are cut down to the
    // primary screen at once.
    explicit TQVZFORM(QWidget *owner = nullptr, QSize designClientSize = QSize(480, 254),
                      QSize minimumSize = QSize(0, 0));
    ~TQVZFORM() override;

    TAdvFormStyler *AdvFormStyler1 = nullptr;

    bool FirstShow() const { return FFirstShow; }

    // Shows the window modally and returns its modal result (1 OK, 2 cancel; the close box gives 2).
    int ShowModal();
    bool InModalLoop() const { return FModalLoop != nullptr; }
    int ModalResult() const { return FModalResult; }
    // A result other than 0 ends the modal loop; for a window shown non-modally it is only kept.
    void SetModalResult(int result);

    // Paints a window or frame and the controls it owns by kind of control (see the .cpp).
    static void ApplyColorScheme(QWidget *component, const QColor &colour, const QColor &fontColour);

    // Style change handler of AdvFormStyler1: applies the scheme of the sender's style.
    void AdvFormStyler1Change(TAdvFormStyler *sender);

  protected:
    // True from creation until the end of the first FormShow. Descendants overriding FormShow do
    // their one-time work while it is set, then call TQVZFORM::FormShow().
    bool FFirstShow = true;
    // How the window is placed when it is first shown.
    TPlacing FPlacing = TPlacing::InPlace;

    virtual void FormShow();
    // Sees every key typed into the window before the focused control does (27 Esc, 13 Enter,
    // otherwise the character). Setting key to 0 swallows it.
    virtual void FormKeyPress(int &key);

    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

  private:
    void FormCreate();

    int FModalResult = mrNone;
    QEventLoop *FModalLoop = nullptr;
    // The key press being passed up the parent chain, so that FormKeyPress sees it only once.
    const QEvent *FKeyEvent = nullptr;
    QPointer<QWidget> FKeyReceiver;
};
