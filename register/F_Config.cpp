#include "register/F_Config.h"

#include "base/F_Messagesbox.h"
#include "base/dm_basis.h"
#include "platform/u_cp1252.h"
#include "platform/u_filenameedit.h"
#include "platform/u_inifile.h"
#include "platform/u_strings.h"
#include "platform/u_styler.h"
#include "platform/u_widgets.h"
#include "register/dm_createDB.h"
#include "register/dm_notar.h"
#include "register/u_VelloranConfig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

TFORM_NotarConfig *FORM_NotarConfig = nullptr;

namespace
{
QLineEdit *NotaryEdit(const char *name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setMaxLength(TNotaryData::MaxLength);
    return edit;
}

// Tab captions are shown without their "&": the pager's captions make no Alt shortcuts.
void AddPage(QTabWidget *pager, QWidget *page, const QString &caption)
{
    pager->addTab(page, StripAccelerator(caption).replace(u'&', QStringLiteral("&&")));
}
} // namespace

TFORM_NotarConfig::TFORM_NotarConfig(QWidget *owner) : TQVZFORMMODAL(owner, QSize(529, 500))
{
    setObjectName(QStringLiteral("FORM_NotarConfig"));
    setWindowTitle(QStringLiteral("Konfiguration"));

    auto *layout = new QVBoxLayout(ClientArea);
    layout->setContentsMargins(5, 5, 5, 5);
    AdvSmoothTabPagerConfig = new QTabWidget(ClientArea);
    AdvSmoothTabPagerConfig->setObjectName(QStringLiteral("AdvSmoothTabPagerConfig"));
    AdvSmoothTabPagerConfig->setTabPosition(QTabWidget::North);
    AdvSmoothTabPagerConfig->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { height: 40px; }"));
    layout->addWidget(AdvSmoothTabPagerConfig);

    BuildDatabasePage();
    BuildNotaryPage();
    AdvSmoothTabPagerConfig->setCurrentIndex(0);

    // OK of this dialog also copies and saves the values.
    disconnect(ASButtonOK, &QPushButton::clicked, this, &TQVZFORMMODAL::LMDButtonOKClick);
    connect(ASButtonOK, &QPushButton::clicked, this, &TFORM_NotarConfig::LMDButtonOKClick);
    // Only a pick by the user changes the style, not the preselection below.
    connect(Style, &QComboBox::activated, this, &TFORM_NotarConfig::StyleChange);
    connect(ASBCreateDB, &QPushButton::clicked, this, &TFORM_NotarConfig::ASBCreateDBClick);

    FormCreate();
}

TFORM_NotarConfig::~TFORM_NotarConfig()
{
    if (FORM_NotarConfig == this)
        FORM_NotarConfig = nullptr;
}

void TFORM_NotarConfig::BuildDatabasePage()
{
    AdvSmoothTabPageDatenbank = new QWidget();
    AdvSmoothTabPageDatenbank->setObjectName(QStringLiteral("AdvSmoothTabPageDatenbank"));
    AddPage(AdvSmoothTabPagerConfig, AdvSmoothTabPageDatenbank, QStringLiteral("&Datenbank"));
    auto *page = new QVBoxLayout(AdvSmoothTabPageDatenbank);

    GroupBoxDatenbank = new QGroupBox(QStringLiteral("Datenbank"), AdvSmoothTabPageDatenbank);
    GroupBoxDatenbank->setObjectName(QStringLiteral("GroupBoxDatenbank"));
    page->addWidget(GroupBoxDatenbank);
    page->addStretch(1);

    // Created in tab order: the kind list first.
    CBDBType = new QComboBox(GroupBoxDatenbank);
    CBDBType->setObjectName(QStringLiteral("CBDBType"));
    CBDBType->addItems({QStringLiteral("Firebird"), QStringLiteral("MS-SQL"), QStringLiteral("ADO")});
    CB_Autologon = new QCheckBox(QStringLiteral("Autologon"), GroupBoxDatenbank);
    CB_Autologon->setObjectName(QStringLiteral("CB_Autologon"));
    Edit_EXportdatei = new TJvFilenameEdit(GroupBoxDatenbank);
    Edit_EXportdatei->setObjectName(QStringLiteral("Edit_EXportdatei"));
    Edit_EXportdatei->DialogTitle = QStringLiteral("Datenbankdatei");
    Edit_EXportdatei->Filter = QStringLiteral("Firebird|*.fdb");
    Edit_EXportdatei->DefaultExt = QStringLiteral("*.fdb");
    ASBCreateDB = new TAdvSmoothButton(QStringLiteral("Create DB"), GroupBoxDatenbank);
    ASBCreateDB->setObjectName(QStringLiteral("ASBCreateDB"));
    ASBCreateDB->setVisible(false);

    auto *grid = new QGridLayout(GroupBoxDatenbank);
    grid->addWidget(CBDBType, 0, 0);
    grid->addWidget(CB_Autologon, 0, 1);
    grid->setColumnStretch(2, 1);
    grid->addWidget(ASBCreateDB, 0, 3, 2, 1);
    grid->addWidget(Edit_EXportdatei, 1, 0, 1, 3);
}

void TFORM_NotarConfig::BuildNotaryPage()
{
    AdvSmoothTabPageNotar = new QWidget();
    AdvSmoothTabPageNotar->setObjectName(QStringLiteral("AdvSmoothTabPageNotar"));
    AddPage(AdvSmoothTabPagerConfig, AdvSmoothTabPageNotar, QStringLiteral("&Notar"));
    auto *page = new QVBoxLayout(AdvSmoothTabPageNotar);

    LabelName = new TLabel(QStringLiteral("Name Notar/Notarin"), AdvSmoothTabPageNotar);
    LabelName->setObjectName(QStringLiteral("LabelName"));
    Edit1 = NotaryEdit("Edit1", AdvSmoothTabPageNotar);
    LabelAnschrift = new TLabel(QStringLiteral("Anschrift Velloran"), AdvSmoothTabPageNotar);
    LabelAnschrift->setObjectName(QStringLiteral("LabelAnschrift"));
    Edit2 = NotaryEdit("Edit2", AdvSmoothTabPageNotar);
    Edit3 = NotaryEdit("Edit3", AdvSmoothTabPageNotar);
    Edit4 = NotaryEdit("Edit4", AdvSmoothTabPageNotar);
    for (QWidget *w : std::initializer_list<QWidget *>{LabelName, Edit1, LabelAnschrift, Edit2, Edit3, Edit4})
        page->addWidget(w);

    GroupBoxStyle = new QGroupBox(QStringLiteral("Style"), AdvSmoothTabPageNotar);
    GroupBoxStyle->setObjectName(QStringLiteral("GroupBoxStyle"));
    Style = new QComboBox(GroupBoxStyle); // a list to pick from, no typing
    Style->setObjectName(QStringLiteral("Style"));
    for (int style = 0; style < StyleCount; ++style)
        Style->addItem(StyleName(style));
    auto *group = new QVBoxLayout(GroupBoxStyle);
    group->addWidget(Style);
    page->addWidget(GroupBoxStyle);
    page->addStretch(1);
}

void TFORM_NotarConfig::FormCreate()
{
    Edit1->setText(NotaryData.Name);
    Edit2->setText(NotaryData.Anschrift1);
    Edit3->setText(NotaryData.Anschrift2);
    Edit4->setText(NotaryData.Anschrift3);

    Edit_EXportdatei->setText(ProgramConfig.ConnectionString);
    CB_Autologon->setChecked(ProgramConfig.Autologon);
    // A number outside the lists chooses no entry.
    Style->setCurrentIndex(ProgramConfig.StyleIndex < Style->count() ? ProgramConfig.StyleIndex : -1);
    CBDBType->setCurrentIndex(ProgramConfig.DBType < CBDBType->count() ? ProgramConfig.DBType : -1);
}

void TFORM_NotarConfig::FormShow()
{
    TQVZFORMMODAL::FormShow();
    AdvSmoothTabPagerConfig->setFocus();
}

void TFORM_NotarConfig::LMDButtonOKClick()
{
    if (!ASButtonOK->isEnabled())
        return;
    if (!TypedTextsFit())
        return;
    const u_VelloranConfig::TGlobalconfiguration oldConfig = ProgramConfig;
    const TNotaryData oldNotary = NotaryData;
    ProgramConfig.ConnectionString = Edit_EXportdatei->text();
    ProgramConfig.StyleIndex = Style->currentIndex();
    ProgramConfig.Autologon = CB_Autologon->isChecked();
    ProgramConfig.DBType = CBDBType->currentIndex();
    NotaryData.Name = Edit1->text();
    NotaryData.Anschrift1 = Edit2->text();
    NotaryData.Anschrift2 = Edit3->text();
    NotaryData.Anschrift3 = Edit4->text();
    QString reason;
    if (!SaveConfigWithNotaryData(&reason)) {
        // Settings the file does not hold would be gone at the next start without a word: the
        // user hears of it with the dialog still open, to free the disk and try again, or cancel,
        // which leaves the settings in force as they were.
        ProgramConfig = oldConfig;
        NotaryData = oldNotary;
        ShowError(QStringLiteral("Die Einstellungen konnten nicht gespeichert werden:\r%1\r\r%2")
                      .arg(VelloranConfigFileName(), reason));
        return;
    }
    TQVZFORMMODAL::LMDButtonOKClick();
}

bool TFORM_NotarConfig::TypedTextsFit()
{
    const struct {
        QLineEdit *Edit;
        QString Label;
    } fields[] = {{Edit_EXportdatei, QStringLiteral("Datenbank")},
                  {Edit1, QStringLiteral("Name Notar/Notarin")},
                  {Edit2, QStringLiteral("Anschrift Velloran, Zeile 1")},
                  {Edit3, QStringLiteral("Anschrift Velloran, Zeile 2")},
                  {Edit4, QStringLiteral("Anschrift Velloran, Zeile 3")}};
    const TIniFile file(VelloranConfigFileName());
    // Characters without width come along unseen with copied text; stored, a path or a name would
    // differ from what it looks like. A file in Windows-1252 holds an accent written as a character
    // of its own as the one letter: in force as it will read back.
    for (const auto &field : fields) {
        QString cleaned = RemoveZeroWidthCharacters(field.Edit->text());
        if (file.KeptInCp1252())
            cleaned = ComposedForCp1252(cleaned);
        if (cleaned != field.Edit->text())
            field.Edit->setText(cleaned);
    }
    // Checked before anything is written, so that a refusal leaves the file as it was, whole,
    // and names every field and character at once (the invisible ones by their code).
    QStringList problems;
    for (const auto &field : fields) {
        const QList<char32_t> refused = file.UnstorableCharacters(field.Edit->text());
        if (!refused.isEmpty())
            problems << QStringLiteral("Das Feld \"%1\" enthält Zeichen, die die Datei nicht speichern "
                                       "kann: %2.")
                            .arg(field.Label, CharacterNames(refused));
    }
    if (problems.isEmpty())
        return true;
    const QString codePage =
        file.KeptInCp1252() ? QStringLiteral("Die Datei ist in Windows-1252 geschrieben. ") : QString();
    ShowError(QStringLiteral("Die Einstellungen werden nicht gespeichert:\r%1\r\r%2\r%3Bitte ersetzen Sie "
                             "diese Zeichen.")
                  .arg(VelloranConfigFileName(), problems.join(QLatin1Char('\r')), codePage));
    return false;
}

void TFORM_NotarConfig::StyleChange()
{
    const int style = Style->currentIndex();
    if (style < 0)
        return;
    if (DataModul_Basis)
        DataModul_Basis->AdvAppStylerQVZ->SetStyle(StyleFromInt(style));
    else
        AdvFormStyler1->SetStyle(StyleFromInt(style)); // no style module yet: at least this window
}

void TFORM_NotarConfig::ASBCreateDBClick()
{
    CreateDatabase(Edit_EXportdatei->text());
}

int ShowConfigDialog()
{
    // A second modal run of the open dialog would free it under its own modal loop.
    if (FORM_NotarConfig)
        return mrCancel;
    auto *dialog = new TFORM_NotarConfig(nullptr);
    FORM_NotarConfig = dialog;
    struct TFree {
        QPointer<TFORM_NotarConfig> Dialog;
        ~TFree()
        {
            delete Dialog;
            FORM_NotarConfig = nullptr;
        }
    } free{dialog};
    return dialog->ShowModal();
}

void InstallConfigDialogHook(TDataModul_Notar &dataModule)
{
    dataModule.OnOpenConfiguration = [] {
        if (!FORM_NotarConfig)
            ShowConfigDialog();
    };
}
