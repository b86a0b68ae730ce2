#pragma once
// The main window: one deed of the active year at a time with its participants, and every command
// of the register in its menus. The window holds no data of its own; it works on the datasets of
// DataModul_Notar and leaves the rules to it.
#include "base/F_QVZFORM.h"
#include "platform/u_printcanvas.h"
#include "register/dm_notar.h"

#include <QKeySequence>
#include <QString>
#include <functional>
#include <stdexcept>

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QCloseEvent;
class TAdvSmoothButton;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class TDBBinder;
class TFindDialog;
class TDateEditNull;
class TJvDBGrid;
class TDBGridModel;
class TAdvSmoothPanel;
class TDBNavigator;
class TDataSource;
class TLabel;
class TPanel;

class TForm_RolleMain : public TQVZFORM, public IDeedControls
{
    Q_OBJECT
  public:
    explicit TForm_RolleMain(QWidget *parent = nullptr);
    ~TForm_RolleMain() override;

    // Start-up of the window: data module, active year, subjects, places. False when the database
    // could not be opened; the user has been told then and the program has to end with exit code 1.
    bool FormCreate();

    void SetActiveYear(int year);
    void UpdateEditState();
    void DeedDataChange();
    void LoadSubjects();
    // Read-only switch of the four deed controls (date, subject, place, remark).
    void SetDeedControlsReadOnly(bool readOnly) override;

    int FActiveYear = 0;
    bool FSearchFound = false;

    // Menus
    QMenuBar *MainMenu1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *Neu1 = nullptr;
    QAction *Edit1 = nullptr;
    QAction *Abschliessen1 = nullptr;
    QAction *UrkundealsVorlagebernehmen1 = nullptr;
    QAction *Korrektur1 = nullptr;
    QAction *Suchen1 = nullptr;
    QAction *GehezurUrkunde1 = nullptr;
    QAction *Vertretungeinfgen1 = nullptr;
    QAction *Nchster1 = nullptr;
    QAction *Vorheriger1 = nullptr;
    QAction *Erster1 = nullptr;
    QAction *Letzter1 = nullptr;
    QAction *Jahr1 = nullptr;
    QAction *Konfiguration1 = nullptr;
    QAction *KonfigurationVorgangstitel1 = nullptr;
    QAction *Stammdaten1 = nullptr;
    QAction *ZurUrkundehinzufgen1 = nullptr;
    QAction *Drucken1 = nullptr;
    QAction *UrkundenRolleabSeite1 = nullptr;
    QAction *NamensRolle1 = nullptr;
    QAction *Preview1 = nullptr;
    QAction *PreviewNamensRolle1 = nullptr;
    QAction *Statistik1 = nullptr;
    QAction *bersicht1 = nullptr;
    QAction *OnlineHilfe1 = nullptr;
    QAction *Personhinzufgen2 = nullptr;
    QAction *Personentfernen1 = nullptr;
    // Actions (ActionList1)
    QAction *ActionPersonhinzufuegen = nullptr;
    QAction *ActionPersonentfernen = nullptr;
    QAction *ActionUrkundealsVorlageuebernehmen = nullptr;

    // Controls
    TDBNavigator *DBNavigator1 = nullptr;
    TAdvSmoothPanel *AdvSmoothPanel1 = nullptr;
    QLabel *LabelJahr = nullptr;
    QLineEdit *DBEdit3 = nullptr;
    TDateEditNull *JvDBDateEdit1 = nullptr;
    QComboBox *DBComboBox1 = nullptr;
    QComboBox *DBComboBox2 = nullptr;
    QPlainTextEdit *DBMemo1 = nullptr;
    TAdvSmoothPanel *AdvSmoothPanel2 = nullptr;
    TJvDBGrid *JvDBGrid1 = nullptr;
    TDBGridModel *JvDBGrid1Model = nullptr;
    TPanel *PanelBottom = nullptr;
    TAdvSmoothButton *ASBRefresh = nullptr;
    TLabel *Label6 = nullptr;
    TAdvSmoothButton *ASButtonOK = nullptr;
    QLabel *DBText1 = nullptr;
    QLabel *DBText2 = nullptr;
    // Binds the deed controls to the deeds data source.
    TDBBinder *DeedBinder = nullptr;
    // The two searches' modeless dialogs: by register number and through the full text.
    TFindDialog *FindDialog1 = nullptr;
    TFindDialog *FindDialog2 = nullptr;
    // The two print dialogs keep their settings from one use to the next. "ab Seite" offers the
    // first page alone, starting on the first page.
    TPrintDialogOptions PrintDialog1;
    TPrintDialogOptions PrintDialog2{true, true, 1, 9999, 1, 9999, TPrintRange::prPageNums};

  public slots:
    // Commands of this window
    void Neu1Click();
    void Edit1Click();
    void Abschliessen1Click();
    void ActionUrkundealsVorlageuebernehmenExecute();
    void Vertretungeinfgen1Click();
    void ActionPersonentfernenExecute();
    void Hilfe1Click();
    void Korrektur1Click();
    // Commands whose work lies with other windows and dialogs
    void Suchen1Click();
    void GehezurUrkunde1Click();
    void Jahr1Click();
    void Konfiguration1Click();
    void KonfigurationVorgangstitel1Click();
    void Stammdaten1Click();
    void ActionPersonhinzufuegenExecute();
    void Drucken1Click();
    void UrkundenRolleabSeite1Click();
    void NamensRolle1Click();
    void PreviewNamensRolle1Click();
    void Statistik1Click();
    void bersicht1Click();
    void JvDBGrid1DblClick();

    // The end of a termination signal, which asks nobody: hides every window, saves what can be
    // saved and writes each value that cannot be saved into the log. Messages must already be
    // answered without a window (SetMessageBoxesEnded).
    void EndWithoutQuestions();

  protected:
    void FormShow() override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void CreateMenus();
    void CreateControls();
    QAction *MenuItem(QMenu *menu, const char *name, const QString &caption,
                      void (TForm_RolleMain::*handler)(), const QKeySequence &keys);
    void FormClose();
    void CloseOtherWindowsAndQuit();
    void PostPendingDeed();
    void PrintDeedRegister(TPrintDialogOptions &dialog, bool fromPage);
    void ShowDeedRegisterFailure(const QString &destination, const std::exception &error, bool delivered);
    void BindControls();
    void FillPlaces();
    // Runs a command inside the command guard.
    void Run(void (TForm_RolleMain::*handler)());
};

extern TForm_RolleMain *Form_RolleMain;

// Opens a document with the desktop's handler. Replaceable for tests; the default goes through
// QDesktopServices. Its result is not looked at.
using TShellOpener = std::function<void(const QString &path)>;
void SetShellOpener(TShellOpener opener);
void ShellOpen(const QString &path);
