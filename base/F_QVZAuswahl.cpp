/*
 * Cuts a typed criterion into number, name and first name, and builds the search dialog. Each edit
 * of the criterion restarts a tick count on the timer, and the fourth tick after the last edit
 * stops the timer and runs Search. Refresh runs Search at once. A click on a column title runs it
 * after storing the field in FSortField. Search is empty here, so the descendant's override
 * decides what all these triggers actually do.
 */
#include "base/F_QVZAuswahl.h"

#include "base/u_errors.h"
#include "platform/u_inifile.h"
#include "platform/u_strings.h"
#include "platform/u_timer.h"
#include "platform/u_widgets.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QLineEdit>
#include <QVBoxLayout>

namespace
{
// Only ASCII a to z are raised, by subtracting 32 from the code; other letters stay, so "müller"
// becomes "MüLLER".
QString UpperAZ(QString text)
{
    for (QChar &c : text) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    }
    return text;
}

// A whole number as the program's integer conversion takes it: leading blanks, then an optional
// sign and decimal digits or hexadecimal digits after "$", "x" or "0x", and nothing after them.
bool IsWholeNumber(const QString &text)
{
    // Only spaces are skipped, not tabs; the converted value is thrown away, only whether the rest
    // converts counts.
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    int value = 0;
    return TryStrToInt(text.mid(i), value);
}
} // namespace

void SplitSearchText(const QString &text, QString &number, QString &name, QString &firstName)
{
    number.clear();
    name.clear();
    firstName.clear();
    // A number keeps the text as typed, leading blanks included; a text without a comma is
    // likewise taken untrimmed as the name.
    if (IsWholeNumber(text)) {
        number = text;
    } else if (const qsizetype comma = text.indexOf(u','); comma >= 0) {
        name = TrimControl(text.left(comma));
        // Only the first comma splits: "meier,hans,x" gives name "MEIER" and first name "HANS,X".
        firstName = TrimControl(text.mid(comma + 1, 255));
    } else {
        name = text;
    }
    // Upper-casing also reaches hexadecimal input, so "0xff" comes back as "0XFF".
    number = UpperAZ(number);
    name = UpperAZ(name);
    firstName = UpperAZ(firstName);
}

TForm_QVZAuswahl::TForm_QVZAuswahl(QWidget *owner) : TQVZFORMMODAL(owner, QSize(863, 531))
{
    setWindowTitle(QStringLiteral("Auswahl"));
    // Sizeable, without the system menu: the title bar shows no buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Opens maximized; the design size above only matters once the window is restored.
    setWindowState(Qt::WindowMaximized);

    auto *layout = new QVBoxLayout(ClientArea);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    AdvSmoothPanel1 = new TAdvSmoothPanel(QStringLiteral(" Suche nach ..."), ClientArea);
    AdvSmoothPanel1->setObjectName(QStringLiteral("AdvSmoothPanel1"));
    AdvSmoothPanel1->setFixedHeight(81);
    auto *top = new QVBoxLayout(AdvSmoothPanel1);
    top->setContentsMargins(5, 30, 20, 5);
    EditKreterium = new QLineEdit(AdvSmoothPanel1);
    EditKreterium->setObjectName(QStringLiteral("EditKreterium"));
    EditKreterium->setPlaceholderText(QStringLiteral("Name*,Vorname*"));
    QFont editFont(QStringLiteral("Tahoma"));
    editFont.setPixelSize(13);
    EditKreterium->setFont(editFont);
    top->addWidget(EditKreterium);
    top->addStretch(1);
    layout->addWidget(AdvSmoothPanel1);

    AdvSmoothPanel2 = new TAdvSmoothPanel(QStringLiteral(" Suchergebnis"), ClientArea);
    AdvSmoothPanel2->setObjectName(QStringLiteral("AdvSmoothPanel2"));
    auto *middle = new QVBoxLayout(AdvSmoothPanel2);
    middle->setContentsMargins(5, 30, 20, 25);
    JvDBGrid1 = new TJvDBGrid(AdvSmoothPanel2);
    JvDBGrid1->setObjectName(QStringLiteral("JvDBGrid1"));
    JvDBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    JvDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    JvDBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    QFont gridFont(QStringLiteral("Tahoma"));
    gridFont.setPixelSize(16);
    JvDBGrid1->setFont(gridFont);
    JvDBGrid1->verticalHeader()->setDefaultSectionSize(23);
    QFont titleFont(QStringLiteral("Tahoma"));
    titleFont.setPixelSize(11);
    titleFont.setBold(true);
    JvDBGrid1->horizontalHeader()->setFont(titleFont);
    // Header height is the 17-pixel bold title font plus 4 pixels of room.
    JvDBGrid1->horizontalHeader()->setFixedHeight(17 + 4);
    JvDBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    middle->addWidget(JvDBGrid1);
    layout->addWidget(AdvSmoothPanel2, 1);

    ASBRefresh = new TAdvSmoothButton(QStringLiteral("&Refresh"));
    ASBRefresh->setObjectName(QStringLiteral("ASBRefresh"));
    AddBottomButton(ASBRefresh);
    ASBNeuAnlegen = new TAdvSmoothButton(QStringLiteral("&Neu anlegen"));
    ASBNeuAnlegen->setObjectName(QStringLiteral("ASBNeuAnlegen"));
    AddBottomButton(ASBNeuAnlegen);
    ASBNeuAnlegen->setVisible(false);

    TimerStartSearch = new TTimer(300, this);
    TimerStartSearch->setObjectName(QStringLiteral("TimerStartSearch"));

    connect(EditKreterium, &QLineEdit::textChanged, this, &TForm_QVZAuswahl::EditKreteriumChange);
    // The handlers that search run guarded: an error of the search is shown, and ends only the search.
    connect(TimerStartSearch, &TTimer::Timer, this, GuardedSlot([this] { TimerStartSearchTimer(); }));
    connect(ASBRefresh, &QPushButton::clicked, this, GuardedSlot([this] { ASBRefreshClick(); }));
    // Unlike the searching handlers, the double click that confirms a row is not wrapped in
    // GuardedSlot.
    connect(JvDBGrid1, &QAbstractItemView::doubleClicked, this, &TForm_QVZAuswahl::LMDButtonOKClick);
    connect(JvDBGrid1, &TJvDBGrid::TitleBtnClick, this,
            GuardedSlot([this](int column, const QString &field) { JvDBGrid1TitleBtnClick(column, field); }));
    connect(JvDBGrid1, &TJvDBGrid::TitleBtnDblClick, this, &TForm_QVZAuswahl::JvDBGrid1TitleBtnDblClick);

    FSortField.clear();
}

// Left empty: every trigger calls it virtually, so a descendant's override is what runs.
void TForm_QVZAuswahl::Search() {}

void TForm_QVZAuswahl::EditKreteriumChange()
{
    TimerStartSearch->SetEnabled(true); // a running timer keeps its rhythm
    // Restarting the count makes the search wait for four fresh ticks after the latest keystroke.
    TimerStartSearch->Tag = 0;
}

void TForm_QVZAuswahl::TimerStartSearchTimer()
{
    TimerStartSearch->Tag += 1;
    // At 300 ms a tick, the fourth tick after the last change (Tag 4 > 3) starts the search, about
    // 1.2 s after typing stops.
    if (TimerStartSearch->Tag > 3) {
        // Stopped first, so that a failing search is not repeated until the criterion changes.
        TimerStartSearch->SetEnabled(false);
        Search();
    }
}

void TForm_QVZAuswahl::ASBRefreshClick()
{
    Search();
}

void TForm_QVZAuswahl::JvDBGrid1TitleBtnClick(int, const QString &fieldName)
{
    // Stored before searching so that the search just started already orders by the clicked
    // column.
    FSortField = fieldName;
    Search();
}

// A double click on a column title does nothing in the base.
void TForm_QVZAuswahl::JvDBGrid1TitleBtnDblClick(int, const QString &) {}
