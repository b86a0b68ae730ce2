/*
 * Implements the person window: a non-modal window over the person table with a navigator, bound
 * edit fields, three detail grids and a menu of person and representative commands. The
 * constructor sets Form_Person and PersonControlsWindow and the destructor clears them;
 * ShowPersonForm creates the window on demand, reopens the tables through FormCreate when the
 * person table is closed, and then shows a person, starts a new one or just raises the window.
 * Commands run through GuardedSlot; imports check all their values against the columns before a
 * person is made, and representative links are rows of the person-to-person table, opened and
 * closed around each change. Clipboard access goes through replaceable functions set by
 * SetClipboardAccess, falling back to the system clipboard.
 */
#include "register/F_PersonData.h"

#include "base/F_Messagesbox.h"
#include "base/u_errors.h"
#include "base/u_logfile.h"
#include "platform/db_binder.h"
#include "platform/db_navigator.h"
#include "platform/exceptions.h"
#include "platform/u_filenameedit.h"
#include "platform/u_widgets.h"
#include "register/F_PersonAuswahl.h"
#include "register/u_dbcolumns.h"
#include "register/u_notarrules.h"
#include "register/u_personimport.h"

#include <QClipboard>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScopeGuard>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

TForm_Person *Form_Person = nullptr;

namespace
{
TClipboardAccess &ClipboardAccess()
{
    // Function-local static, created on first use and shared by all callers.
    static TClipboardAccess access;
    return access;
}

bool ClipboardHasText()
{
    // A replacement function is used only when set; otherwise the system clipboard is asked.
    if (ClipboardAccess().HasText)
        return ClipboardAccess().HasText();
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    // A clipboard with no MIME data counts as having no text.
    return data && data->hasText();
}

QString ClipboardText()
{
    if (ClipboardAccess().Text)
        return ClipboardAccess().Text();
    return QGuiApplication::clipboard()->text();
}

void SetClipboardText(const QString &text)
{
    if (ClipboardAccess().SetText)
        ClipboardAccess().SetText(text);
    else
        QGuiApplication::clipboard()->setText(text);
}

TDataModul_Notar &Dm()
{
    // Precondition: DataModul_Notar is set; there is no check here.
    return *DataModul_Notar;
}

QLineEdit *FieldEdit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(64); // the person columns hold 64 characters
    return e;
}

TJvDBGrid *ListGrid(QWidget *parent, const char *name)
{
    auto *g = new TJvDBGrid(parent);
    g->setObjectName(QString::fromLatin1(name));
    return g;
}

// Shared by the "vertritt" and "Vertreten durch" grids; returned by value, so each model gets its
// own list.
QVector<TGridColumn> PersonListColumns()
{
    return {{QStringLiteral("NAME"), QStringLiteral("Name"), 200},
            {QStringLiteral("FIRSTNAME"), QStringLiteral("Vorname"), 150},
            {QStringLiteral("CITY"), QStringLiteral("Ort"), 120},
            {QStringLiteral("STREET"), QStringLiteral("Strasse"), 120},
            {QStringLiteral("MAIDENNAME"), QStringLiteral("Geburtsname"), 120}};
}

// Tells of every change of a data source's dataset.
class TChangeLink : public TDataLink
{
  public:
    // Must be set before the link gets a data source, since every notification calls it without a
    // check.
    std::function<void()> Changed;

  private:
    void ActiveChanged() override { Changed(); }
    void StateChanged() override { Changed(); }
    void DataSetChanged() override { Changed(); }
    void DataSetScrolled() override { Changed(); }
};

const QString kLogNoRepresentative = QStringLiteral("Kein Vertreter vorhanden.");
} // namespace

void SetClipboardAccess(const TClipboardAccess &access)
{
    // Replaces the whole set, so a member left empty goes back to the system clipboard.
    ClipboardAccess() = access;
}

TForm_Person::TForm_Person(QWidget *owner) : TQVZFORMMODAL(owner, QSize(800, 660), QSize(800, 660))
{
    // The data module switches the person controls through these from the first state change on.
    Form_Person = this;
    PersonControlsWindow = this;
    setObjectName(QStringLiteral("Form_Person"));
    setWindowTitle(QStringLiteral("Person"));
    // Qt::Window makes this a top-level window of its own; the bottom buttons are rewired below to
    // suit it.
    setWindowFlags(Qt::Window);
    CreateControls();
    CreateMenus();
}

TForm_Person::~TForm_Person()
{
    if (PersonControlsWindow == this)
        PersonControlsWindow = nullptr;
    if (Form_Person == this)
        Form_Person = nullptr;
}

void TForm_Person::CreateControls()
{
    auto *client = new QHBoxLayout(ClientArea);
    client->setContentsMargins(5, 5, 5, 5);

    // Address panel: navigator, the person's data, the date below.
    auto *address = new QWidget(ClientArea);
    address->setObjectName(QStringLiteral("PanelAdresse"));
    auto *left = new QVBoxLayout(address);
    left->setContentsMargins(0, 0, 0, 0);
    JvDBNavigator1 = new TDBNavigator(address);
    JvDBNavigator1->setObjectName(QStringLiteral("JvDBNavigator1"));
    // Every navigator operation runs inside Guarded, like the form's own commands.
    JvDBNavigator1->Runner = [](const std::function<void()> &op) { Guarded(op); };
    // The row of the person navigator has delete and edit between last and post.
    NavigatorDelete = new QToolButton(JvDBNavigator1);
    NavigatorDelete->setObjectName(QStringLiteral("Delete"));
    NavigatorDelete->setToolTip(QStringLiteral("Datensatz löschen"));
    NavigatorDelete->setText(QStringLiteral("–"));
    NavigatorEdit = new QToolButton(JvDBNavigator1);
    NavigatorEdit->setObjectName(QStringLiteral("Edit"));
    NavigatorEdit->setToolTip(QStringLiteral("Datensatz bearbeiten"));
    NavigatorEdit->setText(QStringLiteral("▲"));
    for (QToolButton *b : {NavigatorDelete, NavigatorEdit}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRaise(true);
    }
    // Both go in at the post button's index, Edit first, so Delete lands before Edit and the row
    // reads Delete, Edit, Post; if the layout is no row, the buttons are not placed.
    if (auto *row = qobject_cast<QHBoxLayout *>(JvDBNavigator1->layout())) {
        const int post = row->indexOf(JvDBNavigator1->Button(TDBNavigator::nbPost));
        row->insertWidget(post, NavigatorEdit);
        row->insertWidget(post, NavigatorDelete);
    }
    connect(NavigatorDelete, &QToolButton::clicked, this, GuardedSlot([this] { NavigatorDeleteClick(); }));
    connect(NavigatorEdit, &QToolButton::clicked, this, GuardedSlot([this] { NavigatorEditClick(); }));
    left->addWidget(JvDBNavigator1);

    GroupBoxPersonendaten = new QGroupBox(QStringLiteral("Personendaten"), address);
    GroupBoxPersonendaten->setObjectName(QStringLiteral("GroupBoxPersonendaten"));
    auto *form = new QFormLayout(GroupBoxPersonendaten);
    DBComboBoxAnrede = new QComboBox(GroupBoxPersonendaten);
    DBComboBoxAnrede->setObjectName(QStringLiteral("DBComboBoxAnrede"));
    // Editable, so a salutation not in the list can be typed; limited to 64 characters like the
    // other fields.
    DBComboBoxAnrede->setEditable(true);
    DBComboBoxAnrede->addItems(
        {QStringLiteral("Herr"), QStringLiteral("Frau"), QStringLiteral("Dr."), QStringLiteral("Prof.")});
    DBComboBoxAnrede->lineEdit()->setMaxLength(64);
    DBEdit1 = FieldEdit(GroupBoxPersonendaten, "DBEdit1");
    DBEdit2 = FieldEdit(GroupBoxPersonendaten, "DBEdit2");
    DBEdit6 = FieldEdit(GroupBoxPersonendaten, "DBEdit6");
    DBEdit5 = FieldEdit(GroupBoxPersonendaten, "DBEdit5");
    DBEdit4 = FieldEdit(GroupBoxPersonendaten, "DBEdit4");
    DBEdit4->setMaximumWidth(70);
    DBEdit3 = FieldEdit(GroupBoxPersonendaten, "DBEdit3");
    DBEdit7 = FieldEdit(GroupBoxPersonendaten, "DBEdit7");
    DBEdit8 = FieldEdit(GroupBoxPersonendaten, "DBEdit8");
    auto *zipCity = new QHBoxLayout();
    zipCity->addWidget(DBEdit4);
    zipCity->addWidget(DBEdit3, 1);
    form->addRow(QStringLiteral("Anrede"), DBComboBoxAnrede);
    form->addRow(QStringLiteral("Name"), DBEdit1);
    form->addRow(QStringLiteral("Vorname"), DBEdit2);
    form->addRow(QStringLiteral("Geburtsname"), DBEdit6);
    form->addRow(QStringLiteral("Strasse"), DBEdit5);
    form->addRow(QStringLiteral("PLZ                   Ort"), zipCity);
    form->addRow(QStringLiteral("Telefon"), DBEdit7);
    form->addRow(QStringLiteral("EMail"), DBEdit8);
    left->addWidget(GroupBoxPersonendaten);

    auto *birth = new QFormLayout();
    JvDBDateEdit1 = new TDateEditNull(address);
    JvDBDateEdit1->setObjectName(QStringLiteral("JvDBDateEdit1"));
    JvDBDateEdit1->setAccessibleName(QStringLiteral("geboren/gegründet")); // names the field in its messages
    birth->addRow(QStringLiteral("geboren/gegründet"), JvDBDateEdit1);
    left->addLayout(birth);
    DBTextIDM = new QLabel(address);
    DBTextIDM->setObjectName(QStringLiteral("DBTextIDM"));
    DBTextIDM->hide();
    left->addStretch(1);
    client->addWidget(address);

    // Tab pages: the person's deeds, whom the person represents, who represents the person.
    AdvSmoothTabPagerConfig = new QTabWidget(ClientArea);
    AdvSmoothTabPagerConfig->setObjectName(QStringLiteral("AdvSmoothTabPagerConfig"));
    JvDBGridUrkunden = ListGrid(AdvSmoothTabPagerConfig, "JvDBGridUrkunden");
    JvDBGridVertritt = ListGrid(AdvSmoothTabPagerConfig, "JvDBGridVertritt");
    JvDBGridVertretenDurch = ListGrid(AdvSmoothTabPagerConfig, "JvDBGridVertretenDurch");
    AdvSmoothTabPagerConfig->addTab(JvDBGridUrkunden, QStringLiteral("Urkunden"));
    AdvSmoothTabPagerConfig->addTab(JvDBGridVertritt, QStringLiteral("vertritt"));
    AdvSmoothTabPagerConfig->addTab(JvDBGridVertretenDurch, QStringLiteral("Vertreten durch"));
    client->addWidget(AdvSmoothTabPagerConfig, 1);

    UrkundenModel =
        new TDBColumnsModel({{QStringLiteral("URKUNDENNUMMER"), QStringLiteral("Urkunden-Nr."), 80},
                             {QStringLiteral("AUSSTELLUNGSTAG"), QStringLiteral("Ausstellungstag"), 100},
                             {QStringLiteral("ORTAMTSGESCHAEFT"), QStringLiteral("Ort"), 200},
                             {QStringLiteral("GEGENSTAND"), QStringLiteral("Gegenstand"), 300},
                             {QStringLiteral("BEMERKUNG"), QStringLiteral("Bemerkung"), 400}},
                            this);
    VertrittModel = new TDBColumnsModel(PersonListColumns(), this);
    VertretenDurchModel = new TDBColumnsModel(PersonListColumns(), this);

    Binder = new TDBBinder(this);
    // Without a data module the controls stay unbound and no change link exists, so Delete and
    // Edit keep the disabled state set at the end of this method.
    if (DataModul_Notar) {
        JvDBNavigator1->SetDataSource(&Dm().DataSourcePerson);
        Binder->SetDataSource(&Dm().DataSourcePerson);
        UrkundenModel->SetDataSource(&Dm().DSPerson2Urkunde);
        VertrittModel->SetDataSource(&Dm().DS_Vertritt);
        VertretenDurchModel->SetDataSource(&Dm().DS_VertretenDurch);
        // The extra navigator buttons follow the person table like the others.
        auto link = std::make_unique<TChangeLink>();
        link->Changed = [this] { UpdateNavigatorExtras(); };
        link->SetDataSource(&Dm().DataSourcePerson);
        // Kept in FNavigatorLink so it outlives this method and goes on reporting changes.
        FNavigatorLink = std::move(link);
    }
    UrkundenModel->AttachTo(JvDBGridUrkunden);
    VertrittModel->AttachTo(JvDBGridVertritt);
    VertretenDurchModel->AttachTo(JvDBGridVertretenDurch);
    Binder->Bind(DBComboBoxAnrede, QStringLiteral("SALUT"));
    Binder->Bind(DBEdit1, QStringLiteral("NAME"));
    Binder->Bind(DBEdit2, QStringLiteral("FIRSTNAME"));
    Binder->Bind(DBEdit6, QStringLiteral("MAIDENNAME"));
    Binder->Bind(DBEdit5, QStringLiteral("STREET"));
    Binder->Bind(DBEdit4, QStringLiteral("ZIP"));
    Binder->Bind(DBEdit3, QStringLiteral("CITY"));
    Binder->Bind(DBEdit7, QStringLiteral("PHONE"));
    Binder->Bind(DBEdit8, QStringLiteral("EMAIL"));
    Binder->Bind(JvDBDateEdit1, QStringLiteral("BIRTH"));

    ASBPersonToUrkunde = new TAdvSmoothButton(QStringLiteral("Zur Urkunde hinzufügen"));
    ASBPersonToUrkunde->setObjectName(QStringLiteral("ASBPersonToUrkunde"));
    AddBottomButton(ASBPersonToUrkunde);
    ASBPersonToUrkunde->setFixedWidth(160);
    ASButtonOK->SetCaption(QStringLiteral("Speichern"));
    ASBCancel->SetCaption(QStringLiteral("Schließen"));
    // The bottom buttons of this window save and hide instead of ending a modal loop.
    disconnect(ASButtonOK, &QPushButton::clicked, this, nullptr);
    disconnect(ASBCancel, &QPushButton::clicked, this, nullptr);
    connect(ASButtonOK, &QPushButton::clicked, this, GuardedSlot([this] { LMDButtonOKClick(); }));
    connect(ASBCancel, &QPushButton::clicked, this, GuardedSlot([this] { LMDButtonCancelClick(); }));
    connect(ASBPersonToUrkunde, &QPushButton::clicked, this,
            GuardedSlot([this] { ASBPersonToUrkundeClick(); }));
    // Sets the first state of Delete and Edit before any dataset notification arrives.
    UpdateNavigatorExtras();
}

QAction *TForm_Person::Command(const char *name, const QString &caption, void (TForm_Person::*handler)(),
                               const QKeySequence &shortcut)
{
    auto *a = new QAction(caption, this);
    a->setObjectName(QString::fromLatin1(name));
    // An empty sequence leaves the command without a shortcut, as for the vCard import and for
    // jumping to or removing a representative.
    if (!shortcut.isEmpty())
        a->setShortcut(shortcut);
    // handler is a member pointer; each action calls it on this form inside GuardedSlot.
    connect(a, &QAction::triggered, this, GuardedSlot([this, handler] { (this->*handler)(); }));
    return a;
}

void TForm_Person::CreateMenus()
{
    ActionNeuAnlegen = Command("ActionNeuAnlegen", QStringLiteral("Neu anlegen"),
                               &TForm_Person::ActionNeuAnlegenExecute, QKeySequence(Qt::CTRL | Qt::Key_N));
    NeuanlegenmitKopieren1 =
        Command("NeuanlegenmitKopieren1", QStringLiteral("Neu anlegen mit Kopieren"),
                &TForm_Person::NeuanlegenmitKopieren1Click, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_N));
    AusZwischenablageNeuanlegen1 = Command(
        "AusZwischenablageNeuanlegen1", QStringLiteral("Neu anlegen aus Zwischenablage"),
        &TForm_Person::AusZwischenablageNeuanlegen1Click, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_V));
    ActionSuchen = Command("ActionSuchen", QStringLiteral("Suchen"), &TForm_Person::ActionSuchenExecute,
                           QKeySequence(Qt::CTRL | Qt::Key_F));
    AnschrfitinZwischenablage1 =
        Command("AnschrfitinZwischenablage1", QStringLiteral("Anschrift in Zwischenablage"),
                &TForm_Person::AnschrfitinZwischenablage1Click, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C));
    VCardimportieren1 = Command("VCardimportieren1", QStringLiteral("VCard importieren"),
                                &TForm_Person::VCardimportieren1Click);
    ActionVertreterhinzufuegen =
        Command("ActionVertreterhinzufuegen", QStringLiteral("Vertreter hinzufügen"),
                &TForm_Person::ActionVertreterhinzufuegenExecute, QKeySequence(Qt::CTRL | Qt::Key_H));
    ActionZumVertreterspringen =
        Command("ActionZumVertreterspringen", QStringLiteral("Zum Vertreter springen"),
                &TForm_Person::ActionZumVertreterspringenExecute);
    ActionVertreterenfernen = Command("ActionVertreterenfernen", QStringLiteral("Vertreter enfernen"),
                                      &TForm_Person::ActionVertreterenfernenExecute);

    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    // The form's layout must be a QVBoxLayout; the cast is not checked.
    static_cast<QVBoxLayout *>(layout())->setMenuBar(MainMenu1);
    Person1 = MainMenu1->addMenu(QStringLiteral("Person"));
    Person1->setObjectName(QStringLiteral("Person1"));
    Person1->addActions({ActionNeuAnlegen, NeuanlegenmitKopieren1, AusZwischenablageNeuanlegen1});
    Person1->addSeparator();
    Person1->addAction(ActionSuchen);
    Person1->addSeparator();
    Person1->addAction(AnschrfitinZwischenablage1);
    Person1->addSeparator();
    Person1->addAction(VCardimportieren1);
    Vertreter1 = MainMenu1->addMenu(QStringLiteral("Vertreter"));
    Vertreter1->setObjectName(QStringLiteral("Vertreter1"));
    Vertreter1->addActions({ActionVertreterhinzufuegen, ActionZumVertreterspringen});
    Vertreter1->addSeparator();
    Vertreter1->addAction(ActionVertreterenfernen);

    // Uses the same actions as the Vertreter menu, so shortcuts and handlers are shared.
    PopupMenuVertreter = new QMenu(this);
    PopupMenuVertreter->setObjectName(QStringLiteral("PopupMenuVertreter"));
    PopupMenuVertreter->addActions({ActionVertreterhinzufuegen, ActionZumVertreterspringen});
    PopupMenuVertreter->addSeparator();
    PopupMenuVertreter->addAction(ActionVertreterenfernen);
    JvDBGridVertretenDurch->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(JvDBGridVertretenDurch, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // The position arrives relative to the grid's viewport, hence the mapping to global
        // coordinates.
        PopupMenuVertreter->popup(JvDBGridVertretenDurch->viewport()->mapToGlobal(at));
    });
}

void TForm_Person::FormCreate()
{
    TDataModul_Notar &dm = Dm();
    // Opens the person table and both representative lists; ShowPersonForm calls this whenever it
    // finds the person table closed.
    dm.ZTablePerson.Open();
    dm.VertretenDurch.Open();
    dm.Vertritt.Open();
}

void TForm_Person::FormShow()
{
    // While FFirstShow is set, the deeds tab is selected; otherwise the tab last used stays.
    if (FFirstShow)
        AdvSmoothTabPagerConfig->setCurrentIndex(0);
    TQVZFORMMODAL::FormShow();
}

void TForm_Person::UpdateNavigatorExtras()
{
    TDataSource *source = DataModul_Notar ? &Dm().DataSourcePerson : nullptr;
    const TDataSetState state = source ? source->State() : TDataSetState::Inactive;
    // Delete needs a row in Browse state and Edit needs Browse state, so both are off while a row
    // is edited or inserted, or when there is no data module.
    const bool browsing = state == TDataSetState::Browse;
    const bool hasRow = browsing && source->DataSet() && !source->DataSet()->IsEmpty();
    NavigatorDelete->setEnabled(hasRow);
    NavigatorEdit->setEnabled(browsing);
}

void TForm_Person::SetPersonControlsReadOnly(bool readOnly)
{
    for (QWidget *w : std::initializer_list<QWidget *>{DBComboBoxAnrede, DBEdit1, DBEdit2, DBEdit3, DBEdit4,
                                                       DBEdit5, JvDBDateEdit1})
        Binder->SetReadOnly(w, readOnly);
    // Delete and Edit are re-evaluated afterwards.
    UpdateNavigatorExtras();
}

void TForm_Person::GotoPerson(int id)
{
    // The detail lists are refreshed whether or not Locate found the key.
    Dm().ZTablePerson.Locate(QStringLiteral("IDM_PERSON"), id);
    RefreshDetails();
}

void TForm_Person::RefreshDetails()
{
    TDataModul_Notar &dm = Dm();
    // Closed lists are skipped, so this does nothing before FormCreate has opened them.
    if (dm.VertretenDurch.Active())
        dm.VertretenDurch.Refresh();
    if (dm.Vertritt.Active())
        dm.Vertritt.Refresh();
}

void TForm_Person::ActionNeuAnlegenExecute()
{
    WithLead(kMsgNewPersonFailed, [] {
        TDataSet &person = Dm().ZTablePerson;
        if (!person.Active())
            person.Open();
        person.Insert();
        // Stored at once, so that the new person has its key from the start.
        person.Post();
        // Back in edit state, so the user fills in the person just stored, which is still empty.
        person.Edit();
    });
}

void TForm_Person::NeuanlegenmitKopieren1Click()
{
    Dm().InsertAndCopy(Dm().ZTablePerson, QStringLiteral("IDM_PERSON"));
}

void TForm_Person::AusZwischenablageNeuanlegen1Click()
{
    if (!ClipboardHasText()) {
        ShowMessageBoxOK(QStringLiteral("Fehler!"),
                         QStringLiteral("Es befindet sich kein Text in der Zwischenablage."));
        return;
    }
    // Without a parsed address the command ends and no person is made.
    const std::optional<TAddressImport> read = ParseAddressText(ClipboardText());
    if (!read)
        return;
    const TPersonValues values = AddressImportValues(*read);
    // Checked before ActionNeuAnlegenExecute, so a value the columns cannot hold leaves no new,
    // empty person behind.
    if (!ImportValuesFit(values))
        return;
    // Creates, posts and opens an empty person for editing; the values below go into that new row,
    // which is posted and then edited again.
    ActionNeuAnlegenExecute();
    TDataSet &person = Dm().ZTablePerson;
    for (const auto &[column, value] : values)
        person.FieldByName(column)->SetAsString(value);
    person.Post();
    person.Edit();
}

void TForm_Person::ActionSuchenExecute()
{
    int key = -1;
    QString text, address;
    // Any result other than OK leaves the person table where it was.
    if (SelectPerson(key, text, address, false) == mrOk)
        Dm().ZTablePerson.Locate(QStringLiteral("IDM_PERSON"), key);
}

void TForm_Person::AnschrfitinZwischenablage1Click()
{
    TDataSet &person = Dm().ZTablePerson;
    // What is typed but not yet handed to the record belongs to the address too.
    if (person.State() == TDataSetState::Edit || person.State() == TDataSetState::Insert)
        person.UpdateRecord();
    // FormatAddress reads the current row, so the address copied is the one shown.
    SetClipboardText(FormatAddress(person));
}

void TForm_Person::VCardimportieren1Click()
{
    TFileDialogRequest request;
    request.Kind = TFileDialogRequest::Open;
    request.Filter = QStringLiteral("vCards|*.vcf");
    QString fileName;
    // A cancelled file dialog ends the command.
    if (!ChooseFile(request, fileName))
        return;
    const QStringList lines = ReadTextFileLines(fileName);
    IdVCard1.Clear();
    IdVCard1.ReadFromStrings(lines);
    QString name = IdVCard1.FullName.SurName;
    // Keeps only what follows the first colon. Example: "N:Meier" becomes "Meier"; a name without
    // a colon stays as read.
    if (const qsizetype colon = name.indexOf(u':'); colon >= 0)
        name = name.mid(colon + 1);
    // A card without a surname creates no person.
    if (TrimControl(name).isEmpty())
        return;
    const TPersonValues values = VCardImportValues(IdVCard1, name);
    if (!ImportValuesFit(values))
        return;
    ActionNeuAnlegenExecute();
    TDataSet &person = Dm().ZTablePerson;
    try {
        for (const auto &[column, value] : values)
            person.FieldByName(column)->SetAsString(value);
        person.Post();
    } catch (...) {
        // The new person keeps what could be written and stays open for editing.
    }
}

bool TForm_Person::ImportValuesFit(const TPersonValues &values)
{
    TDataSet &person = Dm().ZTablePerson;
    // Opened so the table's fields exist when TextProblem checks the values.
    if (!person.Active())
        person.Open();
    QStringList problems;
    for (const auto &[column, value] : values)
        if (const QString problem = person.TextProblem(column, value); !problem.isEmpty())
            problems << problem;
    if (problems.isEmpty())
        return true;
    // Checked before the new person is made: a person stored with "?" in place of letters, or
    // with a value cut off, would be wrong in the register without anyone noticing.
    ShowMessageBoxOK(QStringLiteral("Fehler"),
                     QStringLiteral("Die Person wird nicht angelegt.\r") + problems.join(QLatin1Char('\r')));
    return false;
}

void TForm_Person::ActionVertreterhinzufuegenExecute()
{
    int key = -1;
    QString text, address;
    if (SelectPerson(key, text, address, false) != mrOk)
        return;
    // key is the chosen representative; AddRepresentative stores the shown person as FROMPERSON
    // and key as TOPERSON.
    WithLead(kMsgAddRepresentativeFailed, [this, key] { AddRepresentative(key); });
}

void TForm_Person::AddRepresentative(int key)
{
    TDataModul_Notar &dm = Dm();
    // Read before the relation table is touched.
    const qint64 shown = dm.ZTablePerson.FieldByName(QStringLiteral("IDM_PERSON"))->AsInteger();
    TDataSet &relations = dm.ZTableP2P;
    // Holds only the first failure, so a later error from Post cannot hide its cause.
    std::exception_ptr failure;
    try {
        relations.Open();
        relations.Append();
        relations.FieldByName(QStringLiteral("FROMPERSON"))->SetAsInteger(shown);
        relations.FieldByName(QStringLiteral("TOPERSON"))->SetAsInteger(key);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        // Post runs even when filling failed; its own error is kept only when nothing failed
        // before.
        relations.Post();
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    // Closed also after a failure, so that no half-made relation waits in the table.
    relations.Close();
    if (failure)
        std::rethrow_exception(failure);
    // Reached only on success, so the lists show the new relation.
    RefreshDetails();
}

void TForm_Person::ActionZumVertreterspringenExecute()
{
    try {
        // TOPERSON of the current "Vertreten durch" row; any error is only logged, nothing is
        // shown.
        GotoPerson(int(Dm().VertretenDurch.FieldByName(QStringLiteral("TOPERSON"))->AsInteger()));
    } catch (const std::exception &e) {
        WriteLog(kLogNoRepresentative + ErrorMessage(e), 1);
    }
}

void TForm_Person::ActionVertreterenfernenExecute()
{
    // Set once the user agrees; errors before that are only logged.
    bool confirmed = false;
    try {
        TDataModul_Notar &dm = Dm();
        const QString name = dm.VertretenDurch.FieldByName(QStringLiteral("NAME"))->AsString();
        const qint64 key = dm.VertretenDurch.FieldByName(QStringLiteral("IDM_PERSON2PERSON"))->AsInteger();
        WriteLog(QStringLiteral("Entferne Vertreter: ") + name + QString::number(key), 1);
        if (ShowMessageBox(QStringLiteral("Vertretung löschen?"),
                           QStringLiteral("Möchten Sie \"") + name +
                               QStringLiteral("\" als Vertretung löschen?")) == mrOk) {
            confirmed = true;
            TDataSet &relations = dm.ZTableP2P;
            relations.Open();
            // Closes the relation table on every way out of this block, also when Locate or Delete
            // throw.
            const auto close = qScopeGuard([&relations] { relations.Close(); });
            // A relation already gone is no error: nothing is deleted and the lists are still
            // refreshed.
            if (relations.Locate(QStringLiteral("IDM_PERSON2PERSON"), key)) {
                relations.Delete();
                WriteLog(QStringLiteral("Delete"), 1);
            }
        }
        // Runs whether or not the user confirmed.
        RefreshDetails();
    } catch (const std::exception &e) {
        WriteLog(kLogNoRepresentative + ErrorMessage(e), 1);
        // A deletion the user confirmed and that did not happen must not pass for done; a
        // refusal of the database has said so already (the relation table's delete error).
        if (confirmed && !dynamic_cast<const EAbort *>(&e))
            ShowError(kMsgRemoveRepresentativeFailed + ErrorMessage(e));
    }
}

void TForm_Person::ASBPersonToUrkundeClick()
{
    Dm().AddCurrentPersonToDeed(Dm().ZTablePerson);
}

void TForm_Person::LMDButtonOKClick()
{
    TDataSet &person = Dm().ZTablePerson;
    // Taken before Post, because a successful post leaves Edit or Insert state and the catch needs
    // the state as it was.
    const bool pending = person.State() == TDataSetState::Edit || person.State() == TDataSetState::Insert;
    try {
        person.Post();
        RefreshDetails();
    } catch (const std::exception &e) {
        WriteLog(QStringLiteral("Post: ") + ErrorMessage(e), 1);
        // A change the database refused must not look saved: the user would close the window and
        // lose it. Saving with nothing to save stays a matter for the log.
        if (pending && !dynamic_cast<const EAbort *>(&e))
            ShowError(QStringLiteral("Speichern der Person ist nicht möglich.\r") + ErrorMessage(e));
    }
}

void TForm_Person::LMDButtonCancelClick()
{
    close();
}

void TForm_Person::NavigatorDeleteClick()
{
    TDataSet &person = Dm().ZTablePerson;
    // Without a row no question is asked.
    if (person.IsEmpty())
        return;
    if (ShowMessageBox(QStringLiteral("Bestätigung"), QStringLiteral("Datensatz löschen?")) != mrOk)
        return;
    person.Delete();
}

void TForm_Person::NavigatorEditClick()
{
    Dm().ZTablePerson.Edit();
}

int ShowPersonForm(int id)
{
    try {
        // The constructor sets Form_Person itself, so the new pointer is not stored here.
        if (!Form_Person)
            new TForm_Person();
        // Also after a new connection (configuration, statistics), which closed the person table.
        if (!DataModul_Notar->ZTablePerson.Active())
            Form_Person->FormCreate();
        Form_Person->show();
        Form_Person->raise();
        Form_Person->activateWindow();
        // id of 0 or more shows that person, -2 starts a new one, and any other negative value
        // only brings up the window.
        if (id >= 0)
            Form_Person->GotoPerson(id);
        else if (id == -2)
            // The search that asked for it has ended: a new person that could not be made is
            // said here, or nobody would.
            Guarded([] { Form_Person->ActionNeuAnlegenExecute(); });
        return 0;
    } catch (const EAbort &) {
        return -1;
    } catch (const std::exception &e) {
        // The persons could not be read (the server gone, for one): said once, instead of the
        // window staying away, or showing its old person, without a word.
        WriteLog(QStringLiteral("ShowPersonForm: ") + ErrorMessage(e), 1);
        ShowError(kMsgPersonsNotRead + ErrorMessage(e));
        return -1;
    } catch (...) {
        // Any other thrown type also gives -1, silently.
        return -1;
    }
}
