#include "register/F_RolleMain.h"

#include "base/F_Messagesbox.h"
#include "base/u_errors.h"
#include "base/u_logfile.h"
#include "platform/clock.h"
#include "platform/db_binder.h"
#include "platform/db_gridmodel.h"
#include "platform/db_navigator.h"
#include "platform/exceptions.h"
#include "platform/u_finddialog.h"
#include "platform/u_printjob.h"
#include "platform/u_shell.h"
#include "platform/u_widgets.h"
#include "printing/u_ReportAdressRolle.h"
#include "printing/u_printtarget.h"
#include "printing/u_reporturkundenrolle.h"
#include "register/F_Config.h"
#include "register/F_ConfigVorgaenge.h"
#include "register/F_Jahr.h"
#include "register/F_PersonAuswahl.h"
#include "register/F_PersonData.h"
#include "register/F_PreViewAdressrolle.h"
#include "register/F_Statistik.h"
#include "register/F_VertreterAuswahl.h"
#include "register/dm_notar.h"
#include "register/u_VelloranConfig.h"
#include "register/u_deedsearch.h"
#include "register/u_notarrules.h"
#include "register/u_unsavedvalues.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QShowEvent>
#include <QSortFilterProxyModel>
#include <QTableView>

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

// Puts new items into a combo box's drop-down list and leaves its text as it was. An editable
// combo box would otherwise show the first new item, which the current record does not hold (or,
// in a year without deeds, an empty field would look filled), until the record is shown again.
void ReplaceItemsKeepingText(QComboBox *combo, const QStringList &items)
{
    const QString shown = combo->currentText();
    combo->clear();
    combo->addItems(items);
    combo->setCurrentIndex(combo->findText(shown, Qt::MatchExactly | Qt::MatchCaseSensitive));
    if (combo->isEditable())
        combo->setEditText(shown);
}

QLabel *NamedLabel(QWidget *parent, const char *name, const QString &caption)
{
    auto *l = new QLabel(caption, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// The participants grid shows one column, the register text, under its own title.
class TParticipantColumn : public QSortFilterProxyModel
{
  public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section == 0)
            return QStringLiteral("Namen, Anschrift");
        return QSortFilterProxyModel::headerData(section, orientation, role);
    }

  protected:
    bool filterAcceptsColumn(int column, const QModelIndex &) const override
    {
        auto *grid = static_cast<TDBGridModel *>(sourceModel());
        return column == grid->ColumnOf(QStringLiteral("PERSONTEXT"));
    }
};

TAdvSmoothButton *MouseButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new TAdvSmoothButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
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
        OpenWithDesktop(path);
}

TForm_RolleMain::TForm_RolleMain(QWidget *parent) : TQVZFORM(parent, QSize(521, 540), QSize(520, 500))
{
    // The data module switches the deed controls through this global from the very start of the
    // window's creation on.
    Form_RolleMain = this;
    DeedControlsWindow = this;
    setObjectName(QStringLiteral("Form_RolleMain"));
    setWindowTitle(QStringLiteral("Urkundenrolle"));
    // How the messages name the window; its caption also carries the year and the notary.
    setAccessibleName(QStringLiteral("Urkundenrolle"));
    CreateControls();
    CreateMenus();
    SetDeedControlsReadOnly(true);

    FindDialog1 = new TFindDialog(this);
    SetupNumberFindDialog(*FindDialog1);
    // A search the database could not serve says so; a refused save of the deed being edited
    // has told its own reason.
    FindDialog1->OnFind = [this] { WithLead(kMsgSearchFailed, [this] { NumberSearchFind(*FindDialog1); }); };
    FindDialog2 = new TFindDialog(this);
    SetupFullTextFindDialog(*FindDialog2);
    FindDialog2->OnFind = [this] {
        WithLead(kMsgSearchFailed, [this] { FullTextSearchFind(*FindDialog2, FSearchFound); });
    };
}

TForm_RolleMain::~TForm_RolleMain()
{
    if (Form_RolleMain == this)
        Form_RolleMain = nullptr;
    if (DeedControlsWindow == this)
        DeedControlsWindow = nullptr;
    // The data module outlives the window: it must not call back into it.
    if (DataModul_Notar)
        DataModul_Notar->JvDataSourceUrkunde.OnDataChange = nullptr;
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
        connect(a, &QAction::triggered, this, [this, handler] { Run(handler); });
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
            [this] { Run(&TForm_RolleMain::ActionPersonhinzufuegenExecute); });
    addAction(ActionPersonhinzufuegen);

    ActionPersonentfernen = new QAction(QStringLiteral("Person entfernen"), this);
    ActionPersonentfernen->setObjectName(QStringLiteral("ActionPersonentfernen"));
    connect(ActionPersonentfernen, &QAction::triggered, this,
            [this] { Run(&TForm_RolleMain::ActionPersonentfernenExecute); });

    ActionUrkundealsVorlageuebernehmen = new QAction(QStringLiteral("Urkunde als Vorlage übernehmen"), this);
    ActionUrkundealsVorlageuebernehmen->setObjectName(QStringLiteral("ActionUrkundealsVorlageuebernehmen"));
    connect(ActionUrkundealsVorlageuebernehmen, &QAction::triggered, this,
            [this] { Run(&TForm_RolleMain::ActionUrkundealsVorlageuebernehmenExecute); });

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
    connect(ASButtonOK, &QPushButton::clicked, this, [this] { Run(&TForm_RolleMain::Abschliessen1Click); });
}

void TForm_RolleMain::CreateControls()
{
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);

    DBNavigator1 = new TDBNavigator(this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->Runner = [](const std::function<void()> &op) { Guarded(op); };
    main->addWidget(DBNavigator1);

    AdvSmoothPanel1 = new TAdvSmoothPanel(QStringLiteral("Urkunde"), this);
    AdvSmoothPanel1->setObjectName(QStringLiteral("AdvSmoothPanel1"));
    auto *grid = new QGridLayout(AdvSmoothPanel1);
    // Room for the panel's caption at its top.
    grid->setContentsMargins(8, 26, 8, 8);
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
    JvDBDateEdit1 = new TDateEditNull(AdvSmoothPanel1);
    JvDBDateEdit1->setObjectName(QStringLiteral("JvDBDateEdit1"));
    JvDBDateEdit1->setFont(deedFont);
    JvDBDateEdit1->setAccessibleName(QStringLiteral("Datum")); // names the field in its messages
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
    DBComboBox1->addItems(DefaultSubjects());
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

    AdvSmoothPanel2 = new TAdvSmoothPanel(QStringLiteral("Beteiligte Personen"), this);
    AdvSmoothPanel2->setObjectName(QStringLiteral("AdvSmoothPanel2"));
    auto *gridBox = new QVBoxLayout(AdvSmoothPanel2);
    gridBox->setContentsMargins(8, 26, 8, 8);
    JvDBGrid1 = new TJvDBGrid(AdvSmoothPanel2);
    JvDBGrid1->setObjectName(QStringLiteral("JvDBGrid1"));
    JvDBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    JvDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    JvDBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    JvDBGrid1->horizontalHeader()->setStretchLastSection(true);
    JvDBGrid1->verticalHeader()->hide();
    JvDBGrid1Model = new TDBGridModel(JvDBGrid1);
    auto *participantColumn = new TParticipantColumn(JvDBGrid1);
    participantColumn->setSourceModel(JvDBGrid1Model);
    JvDBGrid1->setModel(participantColumn);
    // The grid's row follows the participants' cursor, and a click moves the cursor.
    connect(JvDBGrid1Model, &TDBGridModel::CurrentRowChanged, JvDBGrid1, [this](int row) {
        if (row >= 0)
            JvDBGrid1->selectRow(row);
        else
            JvDBGrid1->clearSelection();
    });
    connect(JvDBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid() && current.row() != JvDBGrid1Model->CurrentRow())
                    Guarded([this, row = current.row()] { JvDBGrid1Model->SetCurrentRow(row); });
            });
    connect(JvDBGrid1, &QTableView::doubleClicked, this,
            [this] { Run(&TForm_RolleMain::JvDBGrid1DblClick); });
    gridBox->addWidget(JvDBGrid1);
    main->addWidget(AdvSmoothPanel2, 1);

    PanelBottom = new TPanel(this);
    PanelBottom->setObjectName(QStringLiteral("PanelBottom"));
    PanelBottom->setFixedHeight(66);
    auto *bottom = new QHBoxLayout(PanelBottom);
    ASBRefresh = MouseButton(PanelBottom, "ASBRefresh", QStringLiteral("Person hinzufügen"));
    ASBRefresh->setMinimumHeight(56);
    bottom->addWidget(ASBRefresh);
    Label6 = new TLabel(QString(), PanelBottom);
    Label6->setObjectName(QStringLiteral("Label6"));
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

    DeedBinder = new TDBBinder(this);
    DeedBinder->setObjectName(QStringLiteral("DeedBinder"));
    DeedBinder->Bind(DBEdit3, QStringLiteral("URKUNDENNUMMER"));
    DeedBinder->Bind(JvDBDateEdit1, QStringLiteral("AUSSTELLUNGSTAG"));
    DeedBinder->Bind(DBComboBox1, QStringLiteral("GEGENSTAND"));
    DeedBinder->Bind(DBComboBox2, QStringLiteral("ORTAMTSGESCHAEFT"));
    DeedBinder->Bind(DBMemo1, QStringLiteral("BEMERKUNG"));
    DeedBinder->SetReadOnly(DBEdit3, true);
    DBText1->hide();
    DBText2->hide();
}

void TForm_RolleMain::SetDeedControlsReadOnly(bool readOnly)
{
    for (QWidget *control : {static_cast<QWidget *>(JvDBDateEdit1), static_cast<QWidget *>(DBComboBox1),
                             static_cast<QWidget *>(DBComboBox2), static_cast<QWidget *>(DBMemo1)})
        DeedBinder->SetReadOnly(control, readOnly);
}

void TForm_RolleMain::BindControls()
{
    TDataSource *deeds = &DataModul_Notar->JvDataSourceUrkunde;
    DBNavigator1->SetDataSource(deeds);
    DeedBinder->SetDataSource(deeds);
    JvDBGrid1Model->SetDataSource(&DataModul_Notar->JvDataSourceUrkundeBeteiligte);
}

void TForm_RolleMain::Run(void (TForm_RolleMain::*handler)())
{
    Guarded([this, handler] { (this->*handler)(); });
}

bool TForm_RolleMain::FormCreate()
{
    FSearchFound = false;
    try {
        if (!DataModul_Notar) {
            // The hook must be in place before the module connects: OK in its failure message
            // opens the configuration dialog.
            auto *dm = new TDataModul_Notar(qApp, false);
            InstallConfigDialogHook(*dm);
            dm->DataModuleCreate();
            // The user would not have an empty register in place of a missing one: end, and
            // make nothing. A register open in another program has said so in its own message,
            // which offers nothing else: one is enough.
            if (dm->NewDatabaseDeclined || dm->DatabaseInUse)
                return false;
            // Any other failed connect: the deeds of the year need the connection, which is tried
            // once more with the settings it holds. When that fails too, the start-up ends below
            // with "Kann Datenbank nicht öffnen!"; the server may be back meanwhile.
            if (dm->ConnectFailed)
                dm->ConnectOnceMore();
        }
        DataModul_Notar->SelectRepresentatives = &::SelectRepresentatives;
        BindControls();
        SetActiveYear(Today().year());
        LoadSubjects();
        FillPlaces();
        DataModul_Notar->JvDataSourceUrkunde.OnDataChange = [this](TDataSource &, TField *) {
            DeedDataChange();
        };
        UpdateEditState();
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("FormCreate: ") + QString::fromLocal8Bit(e.what()), 1);
        ShowError(kMsgCannotOpenDatabase + QStringLiteral("\r\r") + ErrorMessage(e));
        return false;
    }
    return true;
}

void TForm_RolleMain::FillPlaces()
{
    ReplaceItemsKeepingText(DBComboBox2, DataModul_Notar->ReadPlaces());
}

void TForm_RolleMain::SetActiveYear(int year)
{
    FActiveYear = year;
    try {
        DataModul_Notar->SetYear(year);
    } catch (...) {
        // The data module stays with the year it had; so does the window.
        FActiveYear = DataModul_Notar->ActiveYear;
        throw;
    }
    LabelJahr->setText(YearLabelCaption(year));
    setWindowTitle(MainWindowCaption(year, NotaryData.Name));
    Label6->setText(ActiveYearLabelCaption(year));
    QPalette p = Label6->palette();
    p.setColor(QPalette::WindowText, ActiveYearLabelColor(year, Today()));
    Label6->setPalette(p);
}

void TForm_RolleMain::UpdateEditState()
{
    const bool open = DataModul_Notar->IsDeedOpen();
    ASBRefresh->setVisible(open);
    ASButtonOK->setVisible(open);
    Abschliessen1->setEnabled(open);
    Edit1->setEnabled(open);
    ActionPersonhinzufuegen->setEnabled(open);
    ActionPersonentfernen->setEnabled(open);
}

void TForm_RolleMain::DeedDataChange()
{
    // A closed deeds dataset cannot tell; the commands keep their state until it opens again.
    Guarded([this] {
        if (DataModul_Notar->DeedsDataSet()->Active())
            UpdateEditState();
    });
}

void TForm_RolleMain::LoadSubjects()
{
    try {
        QStringList items;
        if (DataModul_Notar->LoadSubjectTable(items))
            ReplaceItemsKeepingText(DBComboBox1, items);
    } catch (...) {
        // The list keeps what it had.
    }
}

void TForm_RolleMain::FormShow()
{
    if (FFirstShow)
        Guarded([this] { SetActiveYear(Today().year()); });
    TQVZFORM::FormShow();
}

void TForm_RolleMain::closeEvent(QCloseEvent *event)
{
    {
        // What the save refuses is named, with its reason, in the one question below; the
        // refusal's own message would say the same once more before it.
        const TQuietMessageBoxes quiet;
        FormClose();
    }
    // Closing now would throw the typed values away without a word, so the user decides, told
    // which values they are and why they were refused.
    const QList<TUnsavedValue> unsaved =
        DataModul_Notar ? UnsavedValues(*DataModul_Notar) : QList<TUnsavedValue>();
    if (!unsaved.isEmpty()) {
        if (ShowMessageBox(kTitleHint, UnsavedEditsOnCloseQuestion(unsaved)) != mrOk) {
            event->ignore();
            return;
        }
        // Given up by the user's word: the log keeps them, so that they can be typed again.
        LogUnsavedValues(unsaved);
    }
    TQVZFORM::closeEvent(event);
    if (event->isAccepted())
        CloseOtherWindowsAndQuit();
}

// At a session's end or a shut-down nobody can answer a question: every window goes, what can
// be saved is saved as the close box saves it, and each value that cannot be is written to the
// log with its window, field, text and reason, so that it can be typed again.
void TForm_RolleMain::EndWithoutQuestions()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        w->hide();
    FormClose();
    if (DataModul_Notar)
        LogUnsavedValues(UnsavedValues(*DataModul_Notar));
}

// Closing the main window ends the program, also while the person window or another window of
// its own is still open: the saving above has written their pending edits, so they are only
// hidden here, and the program ends instead of going on with windows nobody meant to keep.
void TForm_RolleMain::CloseOtherWindowsAndQuit()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows)
        if (w != this && !w->parentWidget() && w->isVisible())
            w->hide();
    QCoreApplication::quit();
}

// The keys of the menus come before an edit control's own use of the same key (Ctrl+K would
// otherwise delete to the end of the line instead of opening the persons).
bool TForm_RolleMain::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        auto *w = qobject_cast<QWidget *>(watched);
        if (w && w != this && w->window() == this) {
            const QKeySequence keys(static_cast<QKeyEvent *>(event)->keyCombination());
            for (QAction *a : actions())
                if (a->isEnabled() && a->shortcut() == keys)
                    return true;
        }
    }
    return TQVZFORM::eventFilter(watched, event);
}

void TForm_RolleMain::FormClose()
{
    if (DataModul_Notar)
        DataModul_Notar->PostOnClose();
}

void TForm_RolleMain::Neu1Click()
{
    if (Today().year() != DataModul_Notar->ActiveYear &&
        ShowMessageBox(kTitleHint, NewDeedOtherYearQuestion(DataModul_Notar->ActiveYear)) != mrOk)
        return;
    WithLead(kMsgNewDeedFailed, [] { DataModul_Notar->NewDeed(); });
}

void TForm_RolleMain::Edit1Click()
{
    DataModul_Notar->EditDeed();
}

void TForm_RolleMain::Abschliessen1Click()
{
    WithLead(kMsgCloseDeedFailed, [] { DataModul_Notar->CloseDeed(); });
}

void TForm_RolleMain::ActionUrkundealsVorlageuebernehmenExecute()
{
    WithLead(kMsgTemplateDeedFailed, [] {
        const TDeedTemplate deedTemplate = DataModul_Notar->ReadDeedTemplate();
        if (Today().year() != DataModul_Notar->ActiveYear &&
            ShowMessageBox(kTitleHint, NewDeedOtherYearQuestion(DataModul_Notar->ActiveYear)) != mrOk)
            return;
        DataModul_Notar->NewDeedFromTemplate(deedTemplate);
    });
}

void TForm_RolleMain::Vertretungeinfgen1Click()
{
    WithLead(kMsgRepresentationChangeFailed, [] { DataModul_Notar->InsertRepresentationChange(); });
}

void TForm_RolleMain::ActionPersonentfernenExecute()
{
    try {
        const QString text = DataModul_Notar->CurrentParticipantText();
        if (ShowMessageBox(kTitleDelete, RemoveParticipantQuestion(text)) == mrOk)
            DataModul_Notar->DeleteCurrentParticipant();
    } catch (const std::exception &e) {
        WriteLog(kLogRemoveParticipantFailed + ErrorMessage(e), 1);
    }
}

void TForm_RolleMain::Hilfe1Click()
{
    ShellOpen(ManualPath(ProgramFolder));
}

// "Nachtrag/Korrektur" has no function.
void TForm_RolleMain::Korrektur1Click() {}

// Commands carried out by other windows and dialogs.
void TForm_RolleMain::Suchen1Click()
{
    Volltextsuche(*FindDialog2);
}

void TForm_RolleMain::GehezurUrkunde1Click()
{
    GehezurUrkunde(*FindDialog1);
}

void TForm_RolleMain::Jahr1Click()
{
    int year = FActiveYear;
    if (SelectYear(year) != mrOk)
        return;
    // The deeds of the chosen year replace the ones shown: the deed being edited is saved first,
    // and a refused save ends the command with the deed still in edit and the year unchanged.
    PostPendingDeed();
    WithLead(YearNotOpenedMessage(year), [this, year] { SetActiveYear(year); });
}

void TForm_RolleMain::Konfiguration1Click()
{
    if (ShowConfigDialog() == mrOk)
        DataModul_Notar->ConnectDatabase(ProgramConfig.ConnectionString);
}

void TForm_RolleMain::KonfigurationVorgangstitel1Click()
{
    ShowConfigVorgaenge();
    LoadSubjects();
}
void TForm_RolleMain::Stammdaten1Click()
{
    ShowPersonForm(-1);
}
void TForm_RolleMain::ActionPersonhinzufuegenExecute()
{
    if (!DataModul_Notar->IsDeedOpen())
        return;
    int key = 0;
    QString text;
    QString address;
    if (SelectPerson(key, text, address, true) == mrOk)
        DataModul_Notar->AddPersonToDeed(text, key);
}
void TForm_RolleMain::Drucken1Click()
{
    PrintDeedRegister(PrintDialog1, false);
}

void TForm_RolleMain::UrkundenRolleabSeite1Click()
{
    PrintDialog2.MinPage = 1;
    PrintDialog2.MaxPage = 9999;
    PrintDeedRegister(PrintDialog2, true);
}

// A printout reads the deeds as the database holds them: the deed being edited is saved once,
// before anything else. When that is refused (its message has been shown), the command ends there
// and the deed stays in edit, so that the clerk can put it right.
void TForm_RolleMain::PostPendingDeed()
{
    TDataSet &deeds = *DataModul_Notar->DeedsDataSet();
    if (deeds.State() == TDataSetState::Edit || deeds.State() == TDataSetState::Insert)
        deeds.Post();
}

// Printing closes every deed it lays out, so the user confirms first. The deeds are closed only
// when the finished document reached the printer or its file; every failure says so.
void TForm_RolleMain::PrintDeedRegister(TPrintDialogOptions &dialog, bool fromPage)
{
    PostPendingDeed();
    if (!PrintSystemReady(kDeedRegisterPrintout, dialog))
        return;
    if (ShowMessageBox(QStringLiteral("Achtung"),
                       QStringLiteral("Nach dem Drucken können Sue die Einträge nicht mehr "
                                      "verändern.\r\rBitte prüfen Sie vorher die "
                                      "Vollständigkeit und Richtigkeit.")) != mrOk)
        return;
    std::unique_ptr<QPrinter> printer = NewPrinter();
    if (!ChoosePrintTarget(*printer, dialog, kDeedRegisterPrintout, this))
        return;
    TPrintJob job(*printer);
    job.SetPrintout(kDeedRegisterPrintout);
    bool delivered = false;
    try {
        DataModul_Notar->RefreshAll();
        TQtPrintCanvas canvas(job.Printer());
        PrintUrkundenRolle(canvas, *DataModul_Notar->DeedsDataSet(), DataModul_Notar->ZTableUrkundeBeteiligte,
                           DataModul_Notar->ActiveYear, NotaryTitle(NotaryData.Name, NotaryData.Anschrift1),
                           fromPage ? dialog.ChosenFirstPage() : 0, [&] {
                               job.Submit();
                               delivered = true;
                           });
    } catch (const std::exception &e) {
        ShowDeedRegisterFailure(job.DestinationName(), e, delivered);
    }
    // Whatever became of the printout: show what the database holds.
    DataModul_Notar->RefreshAll();
    UpdateEditState();
}

void TForm_RolleMain::ShowDeedRegisterFailure(const QString &destination, const std::exception &error,
                                              bool delivered)
{
    const QString none = QStringLiteral("Es wurde keine Urkunde abgeschlossen.");
    QString text;
    if (dynamic_cast<const EAbort *>(&error))
        text = QStringLiteral("Die Urkunden-Rolle wurde nicht auf „%1“ gedruckt, weil eine Urkunde nicht "
                              "abgeschlossen werden konnte.\r\r%2")
                   .arg(destination, none);
    else if (delivered)
        text = QStringLiteral("Die Urkunden-Rolle wurde auf „%1“ gedruckt, aber die Urkunden konnten nicht "
                              "abgeschlossen werden:\r%2\r\r%3 Bitte drucken Sie die Urkunden-Rolle erneut.")
                   .arg(destination, ErrorMessage(error), none);
    else if (dynamic_cast<const EPrintJobPending *>(&error))
        // The paper may yet come: the clerk must know which job to stop before printing again.
        text =
            QStringLiteral("Ob die Urkunden-Rolle auf „%1“ gedruckt wird, ist nicht bekannt:\r%2\r\r%3 Wenn "
                           "der Auftrag abgebrochen ist, drucken Sie die Urkunden-Rolle bitte erneut.")
                .arg(destination, ErrorMessage(error), none);
    else
        text = QStringLiteral("Die Urkunden-Rolle konnte nicht auf „%1“ gedruckt werden:\r%2\r\r%3")
                   .arg(destination, ErrorMessage(error), none);
    ShowMessageBoxOK(QStringLiteral("Fehler"), text);
}

void TForm_RolleMain::NamensRolle1Click()
{
    PostPendingDeed();
    if (!PrintSystemReady(kNameRegisterPrintout, PrintDialog1))
        return;
    std::unique_ptr<QPrinter> printer = NewPrinter();
    if (!ChoosePrintTarget(*printer, PrintDialog1, kNameRegisterPrintout, this))
        return;
    TPrintJob job(*printer);
    job.SetPrintout(kNameRegisterPrintout);
    try {
        DataModul_Notar->RefreshAll();
        TQtPrintCanvas canvas(job.Printer());
        PrintAdressRolle(canvas, DataModul_Notar->ZQueryAdressrolle, DataModul_Notar->ActiveYear,
                         NotaryTitle(NotaryData.Name, NotaryData.Anschrift1), [&] { job.Submit(); });
    } catch (const EAbort &) {
        throw;
    } catch (const EPrintJobPending &e) {
        ShowMessageBoxOK(QStringLiteral("Fehler"),
                         QStringLiteral("Ob die Namensrolle auf „%1“ gedruckt wird, ist nicht bekannt:\r%2")
                             .arg(job.DestinationName(), ErrorMessage(e)));
    } catch (const std::exception &e) {
        ShowMessageBoxOK(QStringLiteral("Fehler"),
                         QStringLiteral("Die Namensrolle konnte nicht auf „%1“ gedruckt werden:\r%2")
                             .arg(job.DestinationName(), ErrorMessage(e)));
    }
}
// "Preview Namens Rolle" has no function.
void TForm_RolleMain::PreviewNamensRolle1Click() {}
void TForm_RolleMain::Statistik1Click()
{
    ShowStatistik();
}
void TForm_RolleMain::bersicht1Click()
{
    ShowPreview(DataModul_Notar->DeedsDataSet());
}
// The participant's person in the person window; every error is passed over.
void TForm_RolleMain::JvDBGrid1DblClick()
{
    try {
        ShowPersonForm(int(
            DataModul_Notar->ZTableUrkundeBeteiligte.FieldByName(QStringLiteral("PERSON_ID"))->AsInteger()));
    } catch (...) {
    }
}
