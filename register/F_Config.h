#pragma once
// The configuration dialog "Konfiguration": database kind, connection string or database file,
// automatic log-on, the application style, and the notary's name and address.
//
// OK copies the values into ProgramConfig and NotaryData and writes them to "Velloran.INI"; the
// dialog never connects to the database itself: the caller does that after OK where it must. A
// style picked in the list applies to every window at once and stays, also when the dialog is
// cancelled.
#include "base/F_QVZFORMMODAL.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QTabWidget;
class TAdvSmoothButton;
class TDataModul_Notar;
class TJvFilenameEdit;
class TLabel;

class TFORM_NotarConfig : public TQVZFORMMODAL
{
    Q_OBJECT
  public:
    explicit TFORM_NotarConfig(QWidget *owner = nullptr);
    ~TFORM_NotarConfig() override;

    QTabWidget *AdvSmoothTabPagerConfig = nullptr;
    QWidget *AdvSmoothTabPageDatenbank = nullptr;
    QWidget *AdvSmoothTabPageNotar = nullptr;

    // Page "Datenbank"
    QGroupBox *GroupBoxDatenbank = nullptr;
    QComboBox *CBDBType = nullptr; // "Firebird", "MS-SQL", "ADO"; the position is the kind
    QCheckBox *CB_Autologon = nullptr;
    TJvFilenameEdit *Edit_EXportdatei = nullptr; // the connection string
    TAdvSmoothButton *ASBCreateDB = nullptr;     // never shown

    // Second page
    TLabel *LabelName = nullptr;
    QLineEdit *Edit1 = nullptr; // the notary's name
    TLabel *LabelAnschrift = nullptr;
    QLineEdit *Edit2 = nullptr; // the three address lines
    QLineEdit *Edit3 = nullptr;
    QLineEdit *Edit4 = nullptr;
    QGroupBox *GroupBoxStyle = nullptr;
    QComboBox *Style = nullptr; // the ten named styles; the position is the style number

    // OK: the values go into ProgramConfig and NotaryData and are saved, then modal result 1. When
    // the file cannot be written, or cannot hold a letter typed, the user is told, the values in
    // force and the file stay as they were and the dialog stays open.
    void LMDButtonOKClick();
    // The user picked a style: it becomes the application style at once.
    void StyleChange();
    // Makes a new, empty register database at the file named in Edit_EXportdatei.
    void ASBCreateDBClick();

  protected:
    void FormShow() override;

  private:
    void BuildDatabasePage();
    void BuildNotaryPage();
    // Takes the characters without width out of the typed texts; false, with the user told which
    // field holds which letters, when the settings file cannot store one of them.
    bool TypedTextsFit();
    void FormCreate();
};

// The open dialog; null whenever it is not open.
extern TFORM_NotarConfig *FORM_NotarConfig;

// Shows the dialog modally and returns its result (1 OK, 2 cancel); the dialog is freed afterwards.
// While the dialog is already open a second call shows nothing and returns 2.
int ShowConfigDialog();

// Lets the data module's connection failure message open the dialog on OK (unless it is open).
// Set it before the module first connects.
void InstallConfigDialogHook(TDataModul_Notar &dataModule);
