#include "base/F_QVZFORMMODAL.h"
#include "base/dm_basis.h"
#include "base/u_application.h"
#include "platform/u_styler.h"
#include "platform/u_widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace
{
QRgb Bg(QWidget *w)
{
    return w->palette().color(QPalette::Window).rgb() & 0xFFFFFF;
}
QRgb Fg(QWidget *w)
{
    return w->palette().color(QPalette::WindowText).rgb() & 0xFFFFFF;
}

// Every test starts without a style module and leaves none behind.
class QvzForm : public ::testing::Test
{
  protected:
    void TearDown() override { delete DataModul_Basis; }
};

// A window holding one control of each kind the scheme knows, and some it leaves alone.
class TSampleForm : public TQVZFORM
{
  public:
    TSampleForm() : TQVZFORM(nullptr, QSize(300, 200))
    {
        auto *layout = new QVBoxLayout(this);
        panel = new TPanel(this);
        label = new TLabel(QStringLiteral("Name"), panel);
        group = new QGroupBox(QStringLiteral("Gruppe"), this);
        check = new QCheckBox(QStringLiteral("an"), group);
        grid = new TJvDBGrid(this);
        edit = new QLineEdit(this);
        memoScheme = new QPlainTextEdit(this);
        memoScheme->setReadOnly(true);
        memoScheme->setProperty("Tag", 1);
        memoReadOnlyTag0 = new QPlainTextEdit(this);
        memoReadOnlyTag0->setReadOnly(true);
        memoEditableTag1 = new QPlainTextEdit(this);
        memoEditableTag1->setProperty("Tag", 1);
        outer = new TFrame(this);
        inner = new TFrame(outer);
        innerLabel = new TLabel(QStringLiteral("innen"), inner);
        for (QWidget *w : std::initializer_list<QWidget *>{panel, group, grid, edit, memoScheme,
                                                           memoReadOnlyTag0, memoEditableTag1, outer})
            layout->addWidget(w);
    }
    TPanel *panel;
    TLabel *label;
    QGroupBox *group;
    QCheckBox *check;
    TJvDBGrid *grid;
    QLineEdit *edit;
    QPlainTextEdit *memoScheme, *memoReadOnlyTag0, *memoEditableTag1;
    TFrame *outer, *inner;
    TLabel *innerLabel;
    int shows = 0;

  protected:
    void FormShow() override
    {
        if (FFirstShow)
            ++shows;
        TQVZFORM::FormShow();
    }
};
} // namespace

TEST_F(QvzForm, WindowLargerThanTheScreenIsFittedAtCreation)
{
    const QSize screen = QGuiApplication::primaryScreen()->size();
    TQVZFORM big(nullptr, screen + QSize(200, 150), QSize(300, 200));
    EXPECT_EQ(big.size(), screen);
    EXPECT_EQ(big.minimumSize(), QSize(300, 200));

    TQVZFORM tooWide(nullptr, screen + QSize(100, 100), screen + QSize(100, 100));
    EXPECT_EQ(tooWide.minimumSize(), screen);
    EXPECT_EQ(tooWide.size(), screen);

    TQVZFORM small(nullptr, QSize(300, 200));
    EXPECT_EQ(small.size(), QSize(300, 200));
}

TEST_F(QvzForm, SchemeOfStyle6PaintsTheKindsItKnows)
{
    CreateDataModulBasis(6);
    TSampleForm f;
    f.edit->setPalette(QPalette(QColor(0x12, 0x34, 0x56)));
    const QRgb editBefore = Bg(f.edit);
    f.show();

    constexpr QRgb xp = 0xF8F8F8;
    for (QWidget *w : std::initializer_list<QWidget *>{&f, f.panel, f.label, f.group, f.check, f.outer,
                                                       f.inner, f.innerLabel}) {
        EXPECT_EQ(Bg(w), xp) << w->metaObject()->className();
        EXPECT_EQ(Fg(w), 0x000000u) << w->metaObject()->className();
        EXPECT_EQ(w->font().family(), "Tahoma") << w->metaObject()->className();
    }
    EXPECT_EQ(f.grid->AlternateRowColor().rgb() & 0xFFFFFF, xp);
    EXPECT_EQ(f.grid->AlternateRowFontColor(), QColor(Qt::black));
    EXPECT_NE(f.grid->palette().color(QPalette::Base).rgb() & 0xFFFFFF, xp); // its own background stays
    EXPECT_EQ(Bg(f.edit), editBefore);
    EXPECT_EQ(f.memoScheme->palette().color(QPalette::Base).rgb() & 0xFFFFFF, xp);
    EXPECT_EQ(f.memoReadOnlyTag0->palette().color(QPalette::Base).rgb() & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(f.memoEditableTag1->palette().color(QPalette::Base).rgb() & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(QvzForm, StyleChangeRepaintsEveryOpenWindowAtOnce)
{
    CreateDataModulBasis(6);
    TSampleForm a, b;
    a.show();
    b.show();
    auto hidden = std::make_unique<TSampleForm>();
    hidden->show();
    hidden->hide();

    DataModul_Basis->AdvAppStylerQVZ->SetStyle(4);
    for (TSampleForm *f : {&a, &b, hidden.get()}) {
        EXPECT_EQ(Bg(f), 0xC6DEFFu);
        EXPECT_EQ(Bg(f->panel), 0xC6DEFFu);
        EXPECT_EQ(Bg(f->innerLabel), 0xC6DEFFu);
    }

    // Setting the style in force repaints nothing.
    a.panel->setPalette(QPalette(QColor(1, 2, 3)));
    DataModul_Basis->AdvAppStylerQVZ->SetStyle(4);
    EXPECT_EQ(Bg(a.panel), 0x010203u);

    // A destroyed window is no longer followed.
    hidden.reset();
    EXPECT_EQ(DataModul_Basis->AdvAppStylerQVZ->FormStylers().size(), 2u);
    DataModul_Basis->AdvAppStylerQVZ->SetStyle(12);
    EXPECT_EQ(Bg(&b), 0xBFC2CBu);
}

TEST_F(QvzForm, SchemeIsAppliedOnFirstShowOnly)
{
    CreateDataModulBasis(6);
    TSampleForm f;
    EXPECT_TRUE(f.FirstShow());
    f.show();
    EXPECT_FALSE(f.FirstShow());
    EXPECT_EQ(f.shows, 1);
    f.hide();
    f.panel->setPalette(QPalette(QColor(1, 2, 3)));
    f.show();
    EXPECT_EQ(f.shows, 1);
    EXPECT_EQ(Bg(f.panel), 0x010203u);
    // ... while a style change in between still reaches it.
    f.hide();
    DataModul_Basis->AdvAppStylerQVZ->SetStyle(0);
    EXPECT_EQ(Bg(f.panel), 0xA6CAF0u);
}

TEST_F(QvzForm, WindowTakesTheApplicationStyleWhenCreated)
{
    CreateDataModulBasis(262); // acts as 6
    EXPECT_EQ(DataModul_Basis->AdvAppStylerQVZ->Style(), 6);
    TQVZFORM f;
    EXPECT_EQ(f.AdvFormStyler1->Style(), 6);
    EXPECT_EQ(Bg(&f), 0xF8F8F8u); // painted already through the change event
}

TEST_F(QvzForm, WindowsMadeBeforeTheStyleModuleAreLinkedWhenItIsCreated)
{
    TSampleForm early;
    early.show();
    EXPECT_EQ(Bg(&early), 0xA6CAF0u); // unlinked: style 0
    CreateDataModulBasis(12);
    EXPECT_EQ(early.AdvFormStyler1->AppStyler(), DataModul_Basis->AdvAppStylerQVZ);
    EXPECT_EQ(Bg(early.panel), 0xBFC2CBu);
}

TEST(KeptWithin, MovesARectangleOnlyAsFarAsItMust)
{
    const QRect area(0, 0, 640, 480);
    const struct {
        QRect In, Out;
    } cases[] = {
        {QRect(10, 20, 300, 200), QRect(10, 20, 300, 200)},
        {QRect(-59, 0, 640, 480), QRect(0, 0, 640, 480)},
        {QRect(-139, -60, 300, 200), QRect(0, 0, 300, 200)},
        {QRect(500, 400, 300, 200), QRect(340, 280, 300, 200)},
        // Larger than the area: its top left corner (title bar, menu) stays reachable.
        {QRect(-139, -60, 800, 660), QRect(0, 0, 800, 660)},
        {QRect(200, 100, 800, 660), QRect(0, 0, 800, 660)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KeptWithin(c.In, area), c.Out) << c.In.x() << "," << c.In.y();
}

TEST_F(QvzForm, DialogIsCentredOverItsOwnerAndKeptOnTheScreen)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    TQVZFORM owner(nullptr, QSize(300, 200));
    owner.move(available.center() - QPoint(150, 100));
    owner.show();
    {
        TQVZFORMMODAL dialog(&owner);
        dialog.show();
        EXPECT_EQ(dialog.frameGeometry().center(), owner.frameGeometry().center());
    }

    // A small owner in a corner of the screen, and a window as large as the screen over it.
    owner.move(available.topLeft());
    for (const QSize design : {QSize(489, 356), available.size() + QSize(300, 200)}) {
        TQVZFORMMODAL dialog(&owner, design, design);
        dialog.show();
        EXPECT_TRUE(available.contains(dialog.frameGeometry())) << design.width();
    }
    owner.move(available.bottomRight() - QPoint(299, 199));
    TQVZFORMMODAL dialog(&owner);
    dialog.show();
    EXPECT_TRUE(available.contains(dialog.frameGeometry()));
}

namespace
{
// Qt's own windows, kept on the screen by the application the way the program's dialogs are.
class QtWindowsOnScreen : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { KeepWindowsOnScreen(*qApp); }
    void SetUp() override
    {
        Available = QGuiApplication::primaryScreen()->availableGeometry();
        Owner.resize(300, 200);
        Owner.move(Available.center() - QPoint(150, 100));
        Owner.show();
    }
    static QRect Within(QWidget *child, QWidget *window)
    {
        return QRect(child->mapTo(window, QPoint()), child->size());
    }

    QRect Available;
    QWidget Owner;
};

// A dialog of Qt's kind: content that asks for more height than the screen has, buttons below it.
class TTallDialog : public QDialog
{
  public:
    TTallDialog(QWidget *owner, QSize content) : QDialog(owner)
    {
        auto *layout = new QVBoxLayout(this);
        auto *body = new QWidget(this);
        body->setMinimumSize(content);
        layout->addWidget(body);
        buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        layout->addWidget(buttons);
    }
    QDialogButtonBox *buttons;
};
} // namespace

TEST_F(QtWindowsOnScreen, DialogTallerThanTheScreenIsShrunkCentredAndKeepsItsButtonsOnIt)
{
    TTallDialog dialog(&Owner, QSize(300, Available.height() + 80));
    dialog.show();
    EXPECT_TRUE(Available.contains(dialog.frameGeometry())) << dialog.height();
    EXPECT_EQ(dialog.frameGeometry().height(), Available.height());
    EXPECT_EQ(dialog.frameGeometry().center().x(), Owner.frameGeometry().center().x());
    for (QAbstractButton *b : dialog.buttons->buttons())
        EXPECT_TRUE(dialog.rect().contains(Within(b, &dialog))) << b->text().toStdString();

    // Shown again over an owner in the screen's corner, it is centred again, as Qt's dialogs are,
    // as far as the screen allows.
    dialog.hide();
    Owner.move(Available.topLeft());
    dialog.show();
    EXPECT_TRUE(Available.contains(dialog.frameGeometry()));
    EXPECT_EQ(dialog.frameGeometry().left(), Available.left());
}

TEST_F(QtWindowsOnScreen, MessageBoxSizedByItselfIsKeptOnTheScreen)
{
    // A message box takes its size while it is being shown; a text of many lines makes it taller
    // than the screen.
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines << QStringLiteral("Zeile %1").arg(i);
    QMessageBox box(QMessageBox::Information, QStringLiteral("Hinweis"), lines.join('\n'), QMessageBox::Ok,
                    &Owner);
    box.show();
    EXPECT_TRUE(Available.contains(box.frameGeometry())) << box.height();
    QAbstractButton *ok = box.button(QMessageBox::Ok);
    EXPECT_TRUE(box.rect().contains(Within(ok, &box)));
}

TEST_F(QtWindowsOnScreen, WindowThatGrowsOnTheScreenIsMovedInNotCentredAgain)
{
    TTallDialog dialog(&Owner, QSize(200, 100));
    dialog.show();
    // Near the bottom right corner, then it grows past the screen's edges.
    dialog.move(Available.bottomRight() - QPoint(dialog.width() + 20, dialog.height() + 20));
    dialog.resize(dialog.width() + 100, dialog.height() + 60);
    EXPECT_TRUE(Available.contains(dialog.frameGeometry()));
    EXPECT_EQ(dialog.frameGeometry().bottomRight(), Available.bottomRight());

    // Larger than the screen: shrunk to it.
    dialog.resize(Available.size() + QSize(200, 200));
    EXPECT_EQ(dialog.frameGeometry(), Available);
}

TEST_F(QtWindowsOnScreen, WindowPlacedByItsOpenerStaysThereAsFarAsTheScreenAllows)
{
    const struct {
        Qt::WindowType Type;
        QPoint At;
        QPoint Expected;
    } cases[] = {
        // A popup such as the calendar, placed below its field at the screen's right edge.
        {Qt::Popup, Available.topRight() + QPoint(-50, 10), Available.topRight() + QPoint(-199, 10)},
        {Qt::Popup, Available.topLeft() + QPoint(20, 30), Available.topLeft() + QPoint(20, 30)},
        // A dialog that its code has put somewhere is not centred over its owner.
        {Qt::Dialog, Available.topLeft() + QPoint(5, 7), Available.topLeft() + QPoint(5, 7)},
        {Qt::Dialog, Available.bottomLeft() + QPoint(5, -100), Available.bottomLeft() + QPoint(5, -149)},
    };
    for (const auto &c : cases) {
        // Without a frame: the test platform puts frames of its own around windows.
        QWidget window(&Owner, c.Type | Qt::FramelessWindowHint);
        window.resize(200, 150);
        window.move(c.At);
        window.show();
        EXPECT_EQ(window.frameGeometry().topLeft(), c.Expected)
            << int(c.Type) << " " << c.At.x() << "," << c.At.y();
    }
}
