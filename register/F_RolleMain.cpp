#include "register/F_RolleMain.h"

#include <QAction>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QUrl>

TForm_RolleMain *Form_RolleMain = nullptr;

namespace
{
TShellOpener &ShellOpener()
{
    static TShellOpener opener;
    return opener;
}

QFont DeedFont()
{
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(16);
    return f;
}

QLabel *NamedLabel(QWidget *parent, const char *name, const QString &caption)
{
    auto *l = new QLabel(caption, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// Buttons of this window are worked with the mouse: Tab passes them by, Enter never clicks them.
QPushButton *MouseButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    b->setDefault(false);
    b->setFocusPolicy(Qt::ClickFocus);
    return b;
}
} // namespace

void SetShellOpener(TShellOpener opener)
{
    ShellOpener() = std::move(opener);
}

void ShellOpen(const QString &path)
{
    if (ShellOpener())
        ShellOpener()(path);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QString DefaultSubjectList()
{
    return QStringList{QStringLiteral("Grundstückskaufvertrag"),
                       QStringLiteral("Erbauseinandersetzungsvertrag"),
                       QStringLiteral("Hauptversammlung"),
                       QStringLiteral("Anmeldung zum Handelsregister und Unterschr.-Begl. mit Entwurf"),
                       QStringLiteral("Grundschuldbestellung"),
                       QStringLiteral("Grundschuldbestellung und Unterschriftsbeglaubigung ohne Entwurf")}
        .join(QChar('\r'));
}

TForm_RolleMain::TForm_RolleMain(QWidget *parent) : QWidget(parent)
{
    // The data module switches the deed controls through this global from the very start of the
    // window's creation on.
    Form_RolleMain = this;
    setObjectName(QStringLiteral("Form_RolleMain"));
    setWindowTitle(QStringLiteral("Urkundenrolle"));
    resize(521, 540);
    setMinimumSize(520, 500);
    CreateControls();
    CreateMenus();
    SetDeedControlsReadOnly(true);
}

TForm_RolleMain::~TForm_RolleMain()
{
    if (Form_RolleMain == this)
        Form_RolleMain = nullptr;
}

QAction *TForm_RolleMain::MenuItem(QMenu *menu, const char *name, const QString &caption,
                                   void (TForm_RolleMain::*handler)(), const QKeySequence &keys)
{
    auto *a = new QAction(caption, this);
    a->setObjectName(QString::fromLatin1(name));
    if (!keys.isEmpty()) {
        a->setShortcut(keys);
        a->setShortcutContext(Qt::WindowShortcut);
    }
    if (handler)
        connect(a, &QAction::triggered, this, handler);
    menu->addAction(a);
    // The window's own list of actions makes the shortcuts work while the menu is closed.
    addAction(a);
    return a;
}

void TForm_RolleMain::CreateMenus()
{
    // Actions shared by several menu items and buttons.
    ActionPersonhinzufuegen = new QAction(QStringLiteral("Person hinzufügen"), this);
    ActionPersonhinzufuegen->setObjectName(QStringLiteral("ActionPersonhinzufuegen"));
    ActionPersonhinzufuegen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    ActionPersonhinzufuegen->setShortcutContext(Qt::WindowShortcut);
    connect(ActionPersonhinzufuegen, &QAction::triggered, this,
            &TForm_RolleMain::ActionPersonhinzufuegenExecute);
    addAction(ActionPersonhinzufuegen);

    ActionPersonentfernen = new QAction(QStringLiteral("Person entfernen"), this);
    ActionPersonentfernen->setObjectName(QStringLiteral("ActionPersonentfernen"));
    connect(ActionPersonentfernen, &QAction::triggered, this, &TForm_RolleMain::ActionPersonentfernenExecute);

    ActionUrkundealsVorlageuebernehmen = new QAction(QStringLiteral("Urkunde als Vorlage übernehmen"), this);
    ActionUrkundealsVorlageuebernehmen->setObjectName(QStringLiteral("ActionUrkundealsVorlageuebernehmen"));
    connect(ActionUrkundealsVorlageuebernehmen, &QAction::triggered, this,
            &TForm_RolleMain::ActionUrkundealsVorlageuebernehmenExecute);

    // A menu item linked to an action: its own name, the action's caption and state; its key is
    // only shown, the action's shortcut runs the action once.
    auto linked = [this](QMenu *menu, const char *name, QAction *action, const QString &caption) {
        auto *item = new QAction(this);
        item->setObjectName(QString::fromLatin1(name));
        const QString keys = action->shortcut().toString(QKeySequence::NativeText);
        item->setText(keys.isEmpty() ? caption : caption + QChar('\t') + keys);
        item->setEnabled(action->isEnabled());
        connect(item, &QAction::triggered, action, &QAction::trigger);
        connect(action, &QAction::enabledChanged, item, &QAction::setEnabled);
        menu->addAction(item);
        return item;
    };

    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    layout()->setMenuBar(MainMenu1);

    QMenu *m = MainMenu1->addMenu(QStringLiteral("&Urkunde"));
    m->setObjectName(QStringLiteral("MenuUrkunde"));
    Neu1 = MenuItem(m, "Neu1", QStringLiteral("&Neu"), &TForm_RolleMain::Neu1Click,
                    QKeySequence(Qt::CTRL | Qt::Key_N));
    Edit1 = MenuItem(m, "Edit1", QStringLiteral("Edit"), &TForm_RolleMain::Edit1Click, {});
    Abschliessen1 = MenuItem(m, "Abschliessen1", QStringLiteral("Abschliessen"),
                             &TForm_RolleMain::Abschliessen1Click, QKeySequence(Qt::CTRL | Qt::Key_S));
    m->addSeparator();
    UrkundealsVorlagebernehmen1 = linked(m, "UrkundealsVorlagebernehmen1", ActionUrkundealsVorlageuebernehmen,
                                         QStringLiteral("Urkunde als Vorlage übernehmen"));
    m->addSeparator();
    Korrektur1 = MenuItem(m, "Korrektur1", QStringLiteral("Nachtrag/Korrektur"),
                          &TForm_RolleMain::Korrektur1Click, {});
    Korrektur1->setEnabled(false);
    m->addSeparator();
    Suchen1 = MenuItem(m, "Suchen1", QStringLiteral("&Volltextsuche"), &TForm_RolleMain::Suchen1Click,
                       QKeySequence(Qt::Key_F2));
    GehezurUrkunde1 = MenuItem(m, "GehezurUrkunde1", QStringLiteral("&Gehe zur Urkunde..."),
                               &TForm_RolleMain::GehezurUrkunde1Click, QKeySequence(Qt::CTRL | Qt::Key_G));
    m->addSeparator();
    Vertretungeinfgen1 = MenuItem(m, "Vertretungeinfgen1", QStringLiteral("Vertretung einfügen"),
                                  &TForm_RolleMain::Vertretungeinfgen1Click, {});
    m->addSeparator();
    Nchster1 = MenuItem(m, "Nchster1", QStringLiteral("Nä&chste"), nullptr, {});
    Vorheriger1 = MenuItem(m, "Vorheriger1", QStringLiteral("&Zurück"), nullptr, {});
    Erster1 = MenuItem(m, "Erster1", QStringLiteral("&Erste"), nullptr, {});
    Letzter1 = MenuItem(m, "Letzter1", QStringLiteral("&Letzte"), nullptr, {});
    for (QAction *a : {Nchster1, Vorheriger1, Erster1, Letzter1})
        a->setVisible(false);
    m->addSeparator();
    Jahr1 = MenuItem(m, "Jahr1", QStringLiteral("&Jahr"), &TForm_RolleMain::Jahr1Click,
                     QKeySequence(Qt::CTRL | Qt::Key_J));
    m->addSeparator();
    Konfiguration1 = MenuItem(m, "Konfiguration1", QStringLiteral("Konfiguration"),
                              &TForm_RolleMain::Konfiguration1Click, {});
    KonfigurationVorgangstitel1 =
        MenuItem(m, "KonfigurationVorgangstitel1", QStringLiteral("Konfiguration Vorgangstitel"),
                 &TForm_RolleMain::KonfigurationVorgangstitel1Click, {});

    m = MainMenu1->addMenu(QStringLiteral("&Personen"));
    m->setObjectName(QStringLiteral("MenuPersonen"));
    Stammdaten1 = MenuItem(m, "Stammdaten1", QStringLiteral("Stammdaten"), &TForm_RolleMain::Stammdaten1Click,
                           QKeySequence(Qt::CTRL | Qt::Key_K));
    m->addSeparator();
    ZurUrkundehinzufgen1 = linked(m, "ZurUrkundehinzufgen1", ActionPersonhinzufuegen,
                                  QStringLiteral("Zur Urkunde Person hinzufügen"));

    m = MainMenu1->addMenu(QStringLiteral("Drucken"));
    m->setObjectName(QStringLiteral("MenuDrucken"));
    Drucken1 = MenuItem(m, "Drucken1", QStringLiteral("Urkunden-Rolle"), &TForm_RolleMain::Drucken1Click,
                        QKeySequence(Qt::CTRL | Qt::Key_P));
    UrkundenRolleabSeite1 =
        MenuItem(m, "UrkundenRolleabSeite1", QStringLiteral("Urkunden-Rolle ab Seite ..."),
                 &TForm_RolleMain::UrkundenRolleabSeite1Click, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P));
    m->addSeparator();
    NamensRolle1 =
        MenuItem(m, "NamensRolle1", QStringLiteral("Namens-Kartei"), &TForm_RolleMain::NamensRolle1Click, {});
    m->addSeparator();
    Preview1 = MenuItem(m, "Preview1", QStringLiteral("Preview Urkunden Rolle"), nullptr, {});
    PreviewNamensRolle1 = MenuItem(m, "PreviewNamensRolle1", QStringLiteral("Preview Namens Rolle"),
                                   &TForm_RolleMain::PreviewNamensRolle1Click, {});
    Preview1->setVisible(false);
    PreviewNamensRolle1->setVisible(false);

    m = MainMenu1->addMenu(QStringLiteral("Tools"));
    m->setObjectName(QStringLiteral("MenuTools"));
    Statistik1 =
        MenuItem(m, "Statistik1", QStringLiteral("Statistik"), &TForm_RolleMain::Statistik1Click, {});
    bersicht1 = MenuItem(m, "bersicht1", QStringLiteral("Übersicht"), &TForm_RolleMain::bersicht1Click, {});
    bersicht1->setVisible(false);

    m = MainMenu1->addMenu(QStringLiteral("&Hilfe"));
    m->setObjectName(QStringLiteral("MenuHilfe"));
    OnlineHilfe1 = MenuItem(m, "OnlineHilfe1", QStringLiteral("Online-Hilfe"), &TForm_RolleMain::Hilfe1Click,
                            QKeySequence(Qt::Key_F1));

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Personhinzufgen2 =
        linked(PopupMenu1, "Personhinzufgen2", ActionPersonhinzufuegen, QStringLiteral("Person hinzufügen"));
    PopupMenu1->addSeparator();
    Personentfernen1 =
        linked(PopupMenu1, "Personentfernen1", ActionPersonentfernen, QStringLiteral("Person entfernen"));
    JvDBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(JvDBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(JvDBGrid1->viewport()->mapToGlobal(pos)); });

    connect(ASBRefresh, &QPushButton::clicked, ActionPersonhinzufuegen, &QAction::trigger);
    connect(ASButtonOK, &QPushButton::clicked, this, &TForm_RolleMain::Abschliessen1Click);
}

void TForm_RolleMain::CreateControls()
{
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);

    DBNavigator1 = new QWidget(this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    main->addWidget(DBNavigator1);

    AdvSmoothPanel1 = new QGroupBox(QStringLiteral("Urkunde"), this);
    AdvSmoothPanel1->setObjectName(QStringLiteral("AdvSmoothPanel1"));
    auto *grid = new QGridLayout(AdvSmoothPanel1);
    const QFont deedFont = DeedFont();

    auto *nr = new QHBoxLayout;
    nr->addWidget(NamedLabel(AdvSmoothPanel1, "Label1", QStringLiteral("Urkunden-Nr.")));
    LabelJahr = NamedLabel(AdvSmoothPanel1, "LabelJahr", QString());
    QFont yearFont = LabelJahr->font();
    yearFont.setPixelSize(19);
    LabelJahr->setFont(yearFont);
    nr->addWidget(LabelJahr);
    DBEdit3 = new QLineEdit(AdvSmoothPanel1);
    DBEdit3->setObjectName(QStringLiteral("DBEdit3"));
    DBEdit3->setReadOnly(true);
    DBEdit3->setFont(deedFont);
    nr->addWidget(DBEdit3, 1);
    grid->addLayout(nr, 0, 0, 1, 2);

    auto *dateLabel = NamedLabel(AdvSmoothPanel1, "Label2", QStringLiteral("&Datum"));
    JvDBDateEdit1 = new QDateEdit(AdvSmoothPanel1);
    JvDBDateEdit1->setObjectName(QStringLiteral("JvDBDateEdit1"));
    JvDBDateEdit1->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    JvDBDateEdit1->setCalendarPopup(true);
    JvDBDateEdit1->setFont(deedFont);
    dateLabel->setBuddy(JvDBDateEdit1);
    grid->addWidget(dateLabel, 1, 0);
    grid->addWidget(JvDBDateEdit1, 1, 1);

    auto *subjectLabel = NamedLabel(AdvSmoothPanel1, "Label3", QStringLiteral("&Gegenstand der Beurkundung"));
    DBComboBox1 = new QComboBox(AdvSmoothPanel1);
    DBComboBox1->setObjectName(QStringLiteral("DBComboBox1"));
    DBComboBox1->setEditable(true);
    DBComboBox1->setInsertPolicy(QComboBox::NoInsert);
    DBComboBox1->setMaxVisibleItems(20);
    DBComboBox1->setFont(deedFont);
    DBComboBox1->addItems(DefaultSubjectList().split(QChar('\r')));
    subjectLabel->setBuddy(DBComboBox1);
    grid->addWidget(subjectLabel, 2, 0, 1, 2);
    grid->addWidget(DBComboBox1, 3, 0, 1, 2);

    auto *placeLabel = NamedLabel(AdvSmoothPanel1, "Label4", QStringLiteral("&Ort der Beurkundung"));
    DBComboBox2 = new QComboBox(AdvSmoothPanel1);
    DBComboBox2->setObjectName(QStringLiteral("DBComboBox2"));
    DBComboBox2->setEditable(true);
    DBComboBox2->setInsertPolicy(QComboBox::NoInsert);
    DBComboBox2->setFont(deedFont);
    placeLabel->setBuddy(DBComboBox2);
    grid->addWidget(placeLabel, 4, 0, 1, 2);
    grid->addWidget(DBComboBox2, 5, 0, 1, 2);

    grid->addWidget(NamedLabel(AdvSmoothPanel1, "Label5", QStringLiteral("Bemerkung")), 6, 0, 1, 2);
    DBMemo1 = new QPlainTextEdit(AdvSmoothPanel1);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    DBMemo1->setFont(deedFont);
    DBMemo1->setTabChangesFocus(true);
    DBMemo1->setMaximumHeight(80);
    grid->addWidget(DBMemo1, 7, 0, 1, 2);
    main->addWidget(AdvSmoothPanel1);

    AdvSmoothPanel2 = new QGroupBox(QStringLiteral("Beteiligte Personen"), this);
    AdvSmoothPanel2->setObjectName(QStringLiteral("AdvSmoothPanel2"));
    auto *gridBox = new QVBoxLayout(AdvSmoothPanel2);
    JvDBGrid1 = new QTableView(AdvSmoothPanel2);
    JvDBGrid1->setObjectName(QStringLiteral("JvDBGrid1"));
    JvDBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    JvDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    JvDBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    JvDBGrid1->setAlternatingRowColors(true);
    JvDBGrid1->horizontalHeader()->setStretchLastSection(true);
    JvDBGrid1->verticalHeader()->hide();
    connect(JvDBGrid1, &QTableView::doubleClicked, this, &TForm_RolleMain::JvDBGrid1DblClick);
    gridBox->addWidget(JvDBGrid1);
    main->addWidget(AdvSmoothPanel2, 1);

    PanelBottom = new QFrame(this);
    PanelBottom->setObjectName(QStringLiteral("PanelBottom"));
    PanelBottom->setFixedHeight(66);
    auto *bottom = new QHBoxLayout(PanelBottom);
    ASBRefresh = MouseButton(PanelBottom, "ASBRefresh", QStringLiteral("Person hinzufügen"));
    ASBRefresh->setMinimumHeight(56);
    bottom->addWidget(ASBRefresh);
    Label6 = NamedLabel(PanelBottom, "Label6", QString());
    Label6->setAlignment(Qt::AlignCenter);
    QFont yearBig = Label6->font();
    yearBig.setPixelSize(24);
    Label6->setFont(yearBig);
    bottom->addWidget(Label6, 1);
    ASButtonOK = MouseButton(PanelBottom, "ASButtonOK", QStringLiteral("Urkunde Abschließen"));
    ASButtonOK->setMinimumHeight(56);
    bottom->addWidget(ASButtonOK);
    main->addWidget(PanelBottom);

    // Two invisible data-bound labels of the design.
    DBText1 = NamedLabel(this, "DBText1", QString());
    DBText2 = NamedLabel(this, "DBText2", QString());
    DBText1->hide();
    DBText2->hide();
}

void TForm_RolleMain::SetDeedControlsReadOnly(bool readOnly)
{
    JvDBDateEdit1->setReadOnly(readOnly);
    DBComboBox1->lineEdit()->setReadOnly(readOnly);
    DBComboBox2->lineEdit()->setReadOnly(readOnly);
    DBMemo1->setReadOnly(readOnly);
}

bool TForm_RolleMain::FormCreate()
{
    FSearchFound = false;
    return true;
}

void TForm_RolleMain::SetActiveYear(int year)
{
    FActiveYear = year;
}

void TForm_RolleMain::UpdateEditState() {}

void TForm_RolleMain::DeedDataChange()
{
    UpdateEditState();
}

void TForm_RolleMain::LoadSubjects() {}

void TForm_RolleMain::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TForm_RolleMain::FormShow()
{
    FFirstShow = false;
}

void TForm_RolleMain::closeEvent(QCloseEvent *event)
{
    FormClose();
    QWidget::closeEvent(event);
}

void TForm_RolleMain::FormClose() {}

void TForm_RolleMain::Neu1Click() {}
void TForm_RolleMain::Edit1Click() {}
void TForm_RolleMain::Abschliessen1Click() {}
void TForm_RolleMain::ActionUrkundealsVorlageuebernehmenExecute() {}
void TForm_RolleMain::Vertretungeinfgen1Click() {}
void TForm_RolleMain::ActionPersonentfernenExecute() {}

void TForm_RolleMain::Hilfe1Click()
{
    // TODO program folder
}

// "Nachtrag/Korrektur" has no function.
void TForm_RolleMain::Korrektur1Click() {}

// Commands that other dialogs and printouts carry out; they are hooked in as those arrive.
void TForm_RolleMain::Suchen1Click() {}
void TForm_RolleMain::GehezurUrkunde1Click() {}
void TForm_RolleMain::Jahr1Click() {}
void TForm_RolleMain::Konfiguration1Click() {}
void TForm_RolleMain::KonfigurationVorgangstitel1Click() {}
void TForm_RolleMain::Stammdaten1Click() {}
void TForm_RolleMain::ActionPersonhinzufuegenExecute() {}
void TForm_RolleMain::Drucken1Click() {}
void TForm_RolleMain::UrkundenRolleabSeite1Click() {}
void TForm_RolleMain::NamensRolle1Click() {}
void TForm_RolleMain::PreviewNamensRolle1Click() {}
void TForm_RolleMain::Statistik1Click() {}
void TForm_RolleMain::bersicht1Click() {}
void TForm_RolleMain::JvDBGrid1DblClick() {}
