/*
 * Builds the subject list editor: a group box holding a four-button navigator over the subject
 * data source and an unwrapped memo bound to its TEXT field. The navigator turns each click into
 * the matching dataset call and enables its buttons from the dataset's state. After the base
 * binder's update, the memo binder rewrites bare LF line ends as CR LF while the row is edited or
 * inserted. OK posts a row still in edit state before the inherited OK runs, and
 * ShowConfigVorgaenge owns the form only for the length of its modal loop, keeping the global
 * pointer set just meanwhile.
 */
#include "register/F_ConfigVorgaenge.h"

#include "base/u_errors.h"
#include "platform/u_widgets.h"
#include "register/dm_notar.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

TForm_ConfigVorgaenge *Form_ConfigVorgaenge = nullptr;

namespace
{
// True only for a non-null dataset in Edit or Insert state; both the navigator and the memo binder
// use it to decide whether a change is pending.
bool Editing(const TDataSet *ds)
{
    return ds && (ds->State() == TDataSetState::Edit || ds->State() == TDataSetState::Insert);
}

// Indexed by TButton: the entries must stay in the order nbEdit, nbPost, nbCancel, nbRefresh,
// because a click index and ButtonAt both map straight onto that enumeration.
const TDBButtonRow::TButtonInfo ButtonInfo[TEditNavigator::nbCount] = {
    {"Edit", "Bearbeiten", QStyle::SP_FileDialogDetailedView},
    {"Post", "Speichern", QStyle::SP_DialogApplyButton},
    {"Cancel", "Abbrechen", QStyle::SP_DialogCancelButton},
    {"Refresh", "Aktualisieren", QStyle::SP_BrowserReload},
};
} // namespace

// ---------------------------------------------------------------- TEditNavigator

TEditNavigator::TEditNavigator(QWidget *parent) : TDBButtonRow(parent, ButtonInfo, nbCount)
{
    layout()->setContentsMargins(2, 2, 200, 2);
    // Sets the first enabled states; with no dataset reachable, all four buttons start disabled.
    UpdateButtons();
}

void TEditNavigator::Clicked(int index)
{
    // The index comes from the button row in ButtonInfo order and is cast straight to TButton; the
    // dataset call runs inside Guarded instead of throwing out of the slot.
    Guarded([this, index] { BtnClick(TButton(index)); });
}

void TEditNavigator::BtnClick(TButton button)
{
    TDataSet *ds = DataSource() ? DataSource()->DataSet() : nullptr;
    // Without a data source or dataset a click does nothing.
    if (!ds)
        return;
    switch (button) {
    case nbEdit:
        ds->Edit();
        break;
    case nbPost:
        ds->Post();
        break;
    case nbCancel:
        ds->Cancel();
        break;
    case nbRefresh:
        ds->Refresh();
        break;
    // nbCount is only the number of buttons and never a real one; it is listed so the switch names
    // every enumerator.
    case nbCount:
        break;
    }
}

void TEditNavigator::UpdateButtons()
{
    const TDataSet *ds = DataSource() ? DataSource()->DataSet() : nullptr;
    const bool active = ds && ds->Active();
    // ReadOnly is read only after active has shown ds to be non-null. Example: an open, writable
    // row in Browse state enables Edit and Refresh; after Edit, Edit goes off and Post and Cancel
    // come on.
    ButtonAt(nbEdit)->setEnabled(active && !Editing(ds) && !ds->ReadOnly);
    ButtonAt(nbPost)->setEnabled(Editing(ds));
    ButtonAt(nbCancel)->setEnabled(Editing(ds));
    ButtonAt(nbRefresh)->setEnabled(active);
}

// ---------------------------------------------------------------- TCrLfMemoBinder

void TCrLfMemoBinder::UpdateData()
{
    // The base update runs first, so the field is read afterwards as the base binder left it.
    TDBBinder::UpdateData();
    TDataSet *ds = Source() ? Source()->DataSet() : nullptr;
    // Only while the row is edited or inserted, and only when the dataset has a TEXT field;
    // otherwise nothing is rewritten.
    TField *field = Editing(ds) ? ds->FindField(QStringLiteral("TEXT")) : nullptr;
    if (!field)
        return;
    const QString text = field->AsString();
    // Only what came from the memo (bare LF line ends) is changed; a stored text is left as it is.
    bool bareLf = false;
    // Stops at the first LF with no CR right before it. Example: "a\r\nb" has none and is kept as
    // it is; "a\nb" has one at index 1.
    for (qsizetype i = 0; i < text.size() && !bareLf; ++i)
        bareLf = text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r');
    if (!bareLf)
        return;
    QString crlf = text;
    // Normalises first, turning every CR LF and every lone CR into LF, so the next step cannot
    // double a CR. Example: "a\r\nb\nc\rd" becomes "a\nb\nc\nd", then "a\r\nb\r\nc\r\nd".
    crlf.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    crlf.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    field->SetAsString(crlf);
}

// ---------------------------------------------------------------- TForm_ConfigVorgaenge

TForm_ConfigVorgaenge::TForm_ConfigVorgaenge(QWidget *owner) : TQVZFORMMODAL(owner)
{
    setObjectName(QStringLiteral("Form_ConfigVorgaenge"));
    setWindowTitle(QStringLiteral("Voreinstellung: Gegenstand der Beurkundung"));
    ASBCancel->hide();

    auto *layout = new QVBoxLayout(ClientArea);
    layout->setContentsMargins(10, 5, 10, 5);
    GroupBox1 = new QGroupBox(QStringLiteral("Geschäftsvorfälle"), ClientArea);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    layout->addWidget(GroupBox1);

    auto *inner = new QVBoxLayout(GroupBox1);
    JvDBNavigator1 = new TEditNavigator(GroupBox1);
    JvDBNavigator1->setObjectName(QStringLiteral("JvDBNavigator1"));
    inner->addWidget(JvDBNavigator1);
    DBMemoGescheaftsfaelle = new QPlainTextEdit(GroupBox1);
    DBMemoGescheaftsfaelle->setObjectName(QStringLiteral("DBMemoGescheaftsfaelle"));
    DBMemoGescheaftsfaelle->setLineWrapMode(QPlainTextEdit::NoWrap);
    DBMemoGescheaftsfaelle->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    DBMemoGescheaftsfaelle->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Stretch factor 1 gives the memo all the spare height below the navigator.
    inner->addWidget(DBMemoGescheaftsfaelle, 1);

    DBMemoBinder = new TCrLfMemoBinder(this);
    // Without a data module the form is still built, but neither navigator nor memo gets a data
    // source.
    if (DataModul_Notar) {
        JvDBNavigator1->SetDataSource(&DataModul_Notar->DS_VorfallBezeichnung);
        DBMemoBinder->SetDataSource(&DataModul_Notar->DS_VorfallBezeichnung);
        DBMemoBinder->Bind(DBMemoGescheaftsfaelle, QStringLiteral("TEXT"));
        // Called after Bind, so the memo is filled from the TEXT field that was just bound.
        DBMemoBinder->Load();
    }

    // This handler takes the place of the inherited one.
    disconnect(ASButtonOK, &QPushButton::clicked, this, &TQVZFORMMODAL::LMDButtonOKClick);
    // Without the disconnect above, the inherited handler would also run on the same click.
    connect(ASButtonOK, &QPushButton::clicked, this, GuardedSlot([this] { LMDButtonOKClick(); }));
}

void TForm_ConfigVorgaenge::LMDButtonOKClick()
{
    TDataSet *ds = DataModul_Notar ? DataModul_Notar->DS_VorfallBezeichnung.DataSet() : nullptr;
    // A list the database refused has been told to the user and ends this with the silent abort:
    // the dialog stays open with the list as typed.
    if (ds && ds->State() == TDataSetState::Edit)
        ds->Post();
    // Reached only when Post returned normally; an exception from Post leaves this method before
    // the inherited OK.
    TQVZFORMMODAL::LMDButtonOKClick();
}

int ShowConfigVorgaenge()
{
    // The form lives only inside this call; the unique_ptr frees it after ShowModal returns or
    // throws.
    std::unique_ptr<TForm_ConfigVorgaenge> form(new TForm_ConfigVorgaenge());
    Form_ConfigVorgaenge = form.get();
    // Declared after the form, so it is destroyed first: the global is cleared before the form is
    // deleted, also when ShowModal throws.
    struct TReset {
        ~TReset() { Form_ConfigVorgaenge = nullptr; }
    } reset;
    return form->ShowModal();
}
