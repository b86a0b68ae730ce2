/*
 * Specialises the generic selection dialog for persons: a six-column grid over the person query, a
 * search that hands the split criterion to the data module, and a button that leaves the search to
 * create a new person. SelectPerson owns one dialog for the length of a call: it runs a first
 * search, shows the dialog and, on OK with a row, reads key, text and address from the query's
 * current row. A scope guard closes the person query and deletes the dialog on every way out,
 * exceptions included. FormatAddress reads the six address fields by name and hands them to
 * AddressBlock.
 */
#include "register/F_PersonAuswahl.h"

#include "base/F_Messagesbox.h"
#include "base/u_errors.h"
#include "platform/u_widgets.h"
#include "register/F_PersonData.h"
#include "register/dm_notar.h"
#include "register/u_dbcolumns.h"
#include "register/u_notarrules.h"
#include "register/u_personimport.h"

#include <QLineEdit>
#include <QScopeGuard>

TForm_PersonAuswahl *Form_PersonAuswahl = nullptr;

TForm_PersonAuswahl::TForm_PersonAuswahl(QWidget *owner) : TForm_QVZAuswahl(owner)
{
    setObjectName(QStringLiteral("Form_PersonAuswahl"));
    setWindowTitle(QStringLiteral("Personenauswahl"));
    // The grid shows its columns in the order of this list.
    JvDBGrid1Model = new TDBColumnsModel({{QStringLiteral("NAME"), QStringLiteral("Name"), 261},
                                          {QStringLiteral("FIRSTNAME"), QStringLiteral("Vorname"), 209},
                                          {QStringLiteral("MAIDENNAME"), QStringLiteral("Geburtsname"), 219},
                                          {QStringLiteral("CITY"), QStringLiteral("Ort"), 208},
                                          {QStringLiteral("STREET"), QStringLiteral("Strasse"), 202},
                                          {QStringLiteral("ZIP"), QStringLiteral("PLZ"), 79}},
                                         this);
    // Without a data module the grid is attached but has no data source.
    if (DataModul_Notar)
        JvDBGrid1Model->SetDataSource(&DataModul_Notar->JvDataSource_QueryPerson);
    JvDBGrid1Model->AttachTo(JvDBGrid1);
    connect(ASBNeuAnlegen, &QPushButton::clicked, this, GuardedSlot([this] { ASBNeuAnlegenClick(); }));
}

TForm_PersonAuswahl::~TForm_PersonAuswahl()
{
    // The global is cleared only if it still points here, so deleting another instance cannot null
    // it.
    if (Form_PersonAuswahl == this)
        Form_PersonAuswahl = nullptr;
}

void TForm_PersonAuswahl::Search()
{
    QString number, name, firstName;
    SplitSearchText(TrimControl(EditKreterium->text()), number, name, firstName);
    WithLead(QStringLiteral("Die Personensuche konnte nicht ausgeführt werden."),
             [&] { DataModul_Notar->SearchPersons(number, name, firstName, FSortField); });
}

void TForm_PersonAuswahl::ASBNeuAnlegenClick()
{
    // -2 asks ShowPersonForm for a new person; the search then ends with cancel, so SelectPerson
    // hands back no person.
    ShowPersonForm(-2);
    SetModalResult(mrCancel);
}

int SelectPerson(int &key, QString &text, QString &address, bool offerNew)
{
    // Cleared up front so every early return leaves key -1 and text empty; address is assigned
    // only after both reads below have succeeded.
    key = -1;
    text.clear();
    auto *dialog = new TForm_PersonAuswahl();
    Form_PersonAuswahl = dialog;
    // Runs on every exit, including an exception from the first search: the query is closed before
    // the dialog is freed, and the destructor resets Form_PersonAuswahl.
    const auto cleanup = qScopeGuard([dialog] {
        if (DataModul_Notar)
            DataModul_Notar->SQL_QueryPerson.Close();
        delete dialog;
    });
    dialog->ASBNeuAnlegen->setVisible(offerNew);
    // Fills the list before it is shown; an exception here goes to the caller.
    dialog->Search();
    int result = dialog->ShowModal();
    // A search closed by the end of the program was answered by nobody: cancelled.
    if (result != mrOk || MessageBoxesEnded())
        return mrCancel;
    TDataSet &query = DataModul_Notar->SQL_QueryPerson;
    // A closed list (its last search failed) or an empty one offers no person: OK takes none, as a
    // cancel would, instead of handing on a person that does not exist.
    if (!query.Active() || query.IsEmpty())
        return mrCancel;
    try {
        // Key and text come from the query's current row; if either read throws, address keeps its
        // old value.
        DataModul_Notar->GetPersonText(query, text, key);
        address = FormatAddress(query);
    } catch (const std::exception &) {
        // The row could not be read: nothing was chosen.
        key = -1;
        text.clear();
        result = mrCancel;
    }
    return result;
}

QString FormatAddress(TDataSet &dataSet)
{
    auto field = [&dataSet](const char *name) {
        return dataSet.FieldByName(QString::fromLatin1(name))->AsString();
    };
    return AddressBlock(field("SALUT"), field("FIRSTNAME"), field("NAME"), field("STREET"), field("ZIP"),
                        field("CITY"));
}
