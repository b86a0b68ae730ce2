#pragma once
// The person window: the persons of the register as address master data, one at a time, with the
// deeds the person took part in, the persons it represents and its representatives. Non-modal:
// made on first use by ShowPersonForm and kept until the program ends.
#include "base/F_QVZFORMMODAL.h"
#include "platform/u_vcard.h"
#include "register/dm_notar.h"
#include "register/u_personimport.h"

#include <QKeySequence>
#include <QString>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QTabWidget;
class QToolButton;
class TAdvSmoothButton;
class TDBBinder;
class TDBColumnsModel;
class TDBNavigator;
class TDateEditNull;
class TJvDBGrid;

class TForm_Person : public TQVZFORMMODAL, public IPersonControls
{
    Q_OBJECT
  public:
    explicit TForm_Person(QWidget *owner = nullptr);
    ~TForm_Person() override;

    // Opens the window's datasets: the person table and the two representation lists (the deeds
    // of a person are opened with the connection). Errors go on to the caller.
    void FormCreate();

    // Makes the person with this key the shown one (stays when there is none), then RefreshDetails.
    void GotoPerson(int id);
    // Re-reads the "Vertreten durch" and "vertritt" lists, each only while it is open.
    void RefreshDetails();

    // The read-only switch of salutation, name, first name, town, postcode, street and date.
    void SetPersonControlsReadOnly(bool readOnly) override;

    // ---- commands
    void ActionNeuAnlegenExecute();
    void NeuanlegenmitKopieren1Click();
    void AusZwischenablageNeuanlegen1Click();
    void ActionSuchenExecute();
    void AnschrfitinZwischenablage1Click();
    void VCardimportieren1Click();
    void ActionVertreterhinzufuegenExecute();
    void ActionZumVertreterspringenExecute();
    void ActionVertreterenfernenExecute();
    void ASBPersonToUrkundeClick();
    // "Speichern": posts the person; failures are only logged.
    void LMDButtonOKClick();
    // "Schließen": hides the window; a pending change stays pending.
    void LMDButtonCancelClick();
    // The navigator's delete button: asks, then deletes the shown person.
    void NavigatorDeleteClick();
    void NavigatorEditClick();

    // Whether the values an import would write fit the person's columns; if not, says which field
    // holds what the register cannot store and returns false, before anything is made.
    bool ImportValuesFit(const TPersonValues &values);

    // ---- controls
    QMenuBar *MainMenu1 = nullptr;
    QMenu *Person1 = nullptr;
    QMenu *Vertreter1 = nullptr;
    QMenu *PopupMenuVertreter = nullptr;
    QAction *ActionNeuAnlegen = nullptr;
    QAction *NeuanlegenmitKopieren1 = nullptr;
    QAction *AusZwischenablageNeuanlegen1 = nullptr;
    QAction *ActionSuchen = nullptr;
    QAction *AnschrfitinZwischenablage1 = nullptr;
    QAction *VCardimportieren1 = nullptr;
    QAction *ActionVertreterhinzufuegen = nullptr;
    QAction *ActionZumVertreterspringen = nullptr;
    QAction *ActionVertreterenfernen = nullptr;

    TDBNavigator *JvDBNavigator1 = nullptr;
    QToolButton *NavigatorDelete = nullptr;
    QToolButton *NavigatorEdit = nullptr;
    QGroupBox *GroupBoxPersonendaten = nullptr;
    QComboBox *DBComboBoxAnrede = nullptr;
    QLineEdit *DBEdit1 = nullptr;           // NAME
    QLineEdit *DBEdit2 = nullptr;           // FIRSTNAME
    QLineEdit *DBEdit6 = nullptr;           // MAIDENNAME
    QLineEdit *DBEdit5 = nullptr;           // STREET
    QLineEdit *DBEdit4 = nullptr;           // ZIP
    QLineEdit *DBEdit3 = nullptr;           // CITY
    QLineEdit *DBEdit7 = nullptr;           // PHONE
    QLineEdit *DBEdit8 = nullptr;           // EMAIL
    TDateEditNull *JvDBDateEdit1 = nullptr; // BIRTH
    QLabel *DBTextIDM = nullptr;            // IDM_PERSON, never shown
    TDBBinder *Binder = nullptr;

    QTabWidget *AdvSmoothTabPagerConfig = nullptr;
    TJvDBGrid *JvDBGridUrkunden = nullptr;
    TJvDBGrid *JvDBGridVertritt = nullptr;
    TJvDBGrid *JvDBGridVertretenDurch = nullptr;
    TDBColumnsModel *UrkundenModel = nullptr;
    TDBColumnsModel *VertrittModel = nullptr;
    TDBColumnsModel *VertretenDurchModel = nullptr;

    TAdvSmoothButton *ASBPersonToUrkunde = nullptr;

    // The reader of the vCard import; emptied before each card.
    TIdVCard IdVCard1;

  protected:
    void FormShow() override;

  private:
    void CreateControls();
    void CreateMenus();
    QAction *Command(const char *name, const QString &caption, void (TForm_Person::*handler)(),
                     const QKeySequence &shortcut = QKeySequence());
    void UpdateNavigatorExtras();
    // Stores the chosen person as a representative of the shown one.
    void AddRepresentative(int key);
    std::unique_ptr<TDataLink> FNavigatorLink;
};

// The one person window, null until the first ShowPersonForm.
extern TForm_Person *Form_Person;

// Makes the window on first use (and opens its datasets again when a new connection closed them)
// and shows it in front; then id >= 0 shows that person, id -2
// creates a new person ("Neu anlegen"), any other id keeps the shown one. Catches every failure:
// returns -1 then, else 0; a failure to read the persons is told with one message.
int ShowPersonForm(int id);

// The clipboard as the person window uses it. Tests put a stand-in in its place; members left
// empty use the system clipboard.
struct TClipboardAccess {
    std::function<bool()> HasText;
    std::function<QString()> Text;
    std::function<void(const QString &)> SetText;
};
void SetClipboardAccess(const TClipboardAccess &access);
