// The main window's menus, shortcuts and controls, without a database.
#include "register/F_RolleMain.h"

#include "platform/db_binder.h"
#include "platform/u_widgets.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace
{
// One expected menu item. Menu is the parent menu's title, or "popup" for the context menu. Name
// is the object name, Caption the text before any tab, and Keys the shortcut text, empty for none.
struct TMenuRow {
    const char *Menu;
    const char *Name;
    const char *Caption;
    const char *Keys;
    bool Visible;
    bool Enabled;
};

// Korrektur1 is the only visible item expected disabled. The four navigation items and three print
// and tools items are expected hidden.
const TMenuRow MenuTable[] = {
    {"&Urkunde", "Neu1", "&Neu", "Ctrl+N", true, true},
    {"&Urkunde", "Edit1", "Edit", "", true, true},
    {"&Urkunde", "Abschliessen1", "Abschliessen", "Ctrl+S", true, true},
    {"&Urkunde", "UrkundealsVorlagebernehmen1", "Urkunde als Vorlage übernehmen", "", true, true},
    {"&Urkunde", "Korrektur1", "Nachtrag/Korrektur", "", true, false},
    {"&Urkunde", "Suchen1", "&Volltextsuche", "F2", true, true},
    {"&Urkunde", "GehezurUrkunde1", "&Gehe zur Urkunde...", "Ctrl+G", true, true},
    {"&Urkunde", "Vertretungeinfgen1", "Vertretung einfügen", "", true, true},
    {"&Urkunde", "Nchster1", "Nä&chste", "", false, true},
    {"&Urkunde", "Vorheriger1", "&Zurück", "", false, true},
    {"&Urkunde", "Erster1", "&Erste", "", false, true},
    {"&Urkunde", "Letzter1", "&Letzte", "", false, true},
    {"&Urkunde", "Jahr1", "&Jahr", "Ctrl+J", true, true},
    {"&Urkunde", "Konfiguration1", "Konfiguration", "", true, true},
    {"&Urkunde", "KonfigurationVorgangstitel1", "Konfiguration Vorgangstitel", "", true, true},
    {"&Personen", "Stammdaten1", "Stammdaten", "Ctrl+K", true, true},
    {"&Personen", "ZurUrkundehinzufgen1", "Zur Urkunde Person hinzufügen", "Ctrl+H", true, true},
    {"Drucken", "Drucken1", "Urkunden-Rolle", "Ctrl+P", true, true},
    {"Drucken", "UrkundenRolleabSeite1", "Urkunden-Rolle ab Seite ...", "Ctrl+Alt+P", true, true},
    {"Drucken", "NamensRolle1", "Namens-Kartei", "", true, true},
    {"Drucken", "Preview1", "Preview Urkunden Rolle", "", false, true},
    {"Drucken", "PreviewNamensRolle1", "Preview Namens Rolle", "", false, true},
    {"Tools", "Statistik1", "Statistik", "", true, true},
    {"Tools", "bersicht1", "Übersicht", "", false, true},
    {"&Hilfe", "OnlineHilfe1", "Online-Hilfe", "F1", true, true},
    {"popup", "Personhinzufgen2", "Person hinzufügen", "Ctrl+H", true, true},
    {"popup", "Personentfernen1", "Person entfernen", "", true, true},
};

// "popup" maps to the context menu. Any other title must equal a top-level main menu text,
// ampersand included. Returns nullptr when nothing matches.
QMenu *MenuOf(TForm_RolleMain &w, const QString &title)
{
    if (title == QLatin1String("popup"))
        return w.PopupMenu1;
    for (QAction *a : w.MainMenu1->actions())
        if (a->menu() && a->text() == title)
            return a->menu();
    return nullptr;
}
} // namespace

TEST(MainWindowMenus, EveryItemOfTheMenuTable)
{
    TForm_RolleMain w;
    for (const TMenuRow &row : MenuTable) {
        SCOPED_TRACE(row.Name);
        QMenu *menu = MenuOf(w, QString::fromUtf8(row.Menu));
        ASSERT_NE(menu, nullptr);
        // Looked up by object name anywhere under the window.
        auto *item = w.findChild<QAction *>(QString::fromLatin1(row.Name));
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(menu->actions().contains(item));
        // A linked item shows its action's key after a tab; a plain item carries the shortcut.
        const QStringList parts = item->text().split(QChar('\t'));
        EXPECT_EQ(parts.first(), QString::fromUtf8(row.Caption));
        // Portable text gives forms like "Ctrl+Alt+P", and an empty string when there is no
        // shortcut.
        const QString keys =
            parts.size() > 1 ? parts[1] : item->shortcut().toString(QKeySequence::PortableText);
        EXPECT_EQ(keys, QString::fromLatin1(row.Keys));
        EXPECT_EQ(item->isVisible(), row.Visible);
        if (row.Visible) { // Qt reports a hidden action as disabled
            EXPECT_EQ(item->isEnabled(), row.Enabled);
        }
    }
    // The order within the menus, separators as empty entries.
    QStringList deedMenu;
    // Separators have no object name, so each shows up as an empty entry between two commas.
    for (QAction *a : MenuOf(w, QStringLiteral("&Urkunde"))->actions())
        deedMenu << a->objectName();
    EXPECT_EQ(deedMenu.join(','),
              QStringLiteral("Neu1,Edit1,Abschliessen1,,UrkundealsVorlagebernehmen1,,Korrektur1,,"
                             "Suchen1,GehezurUrkunde1,,Vertretungeinfgen1,,Nchster1,Vorheriger1,"
                             "Erster1,Letzter1,,Jahr1,,Konfiguration1,KonfigurationVorgangstitel1"));
    QStringList titles;
    for (QAction *a : w.MainMenu1->actions())
        titles << a->text();
    EXPECT_EQ(titles.join('|'), QStringLiteral("&Urkunde|&Personen|Drucken|Tools|&Hilfe"));
}

TEST(MainWindowMenus, LinkedItemsFollowTheirActions)
{
    TForm_RolleMain w;
    EXPECT_EQ(w.ActionPersonhinzufuegen->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_H));
    // Disabling the two actions disables the three items linked to them, in the main menu and in
    // the context menu.
    w.ActionPersonhinzufuegen->setEnabled(false);
    w.ActionPersonentfernen->setEnabled(false);
    EXPECT_FALSE(w.ZurUrkundehinzufgen1->isEnabled());
    EXPECT_FALSE(w.Personhinzufgen2->isEnabled());
    EXPECT_FALSE(w.Personentfernen1->isEnabled());
    w.ActionPersonhinzufuegen->setEnabled(true);
    EXPECT_TRUE(w.ZurUrkundehinzufgen1->isEnabled());

    int runs = 0;
    // Only the link is looked at here, not the command behind the action.
    QObject::disconnect(w.ActionUrkundealsVorlageuebernehmen, nullptr, &w, nullptr);
    QObject::connect(w.ActionUrkundealsVorlageuebernehmen, &QAction::triggered, [&] { ++runs; });
    // Triggering the menu item must fire the action exactly once.
    w.UrkundealsVorlagebernehmen1->trigger();
    EXPECT_EQ(runs, 1);
}

TEST(MainWindowControls, NamesCaptionsAndReadOnlyDesign)
{
    TForm_RolleMain w;
    // Without start-up, the title is the plain design caption, with no year or notary name.
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Urkundenrolle"));
    for (const char *name :
         {"DBNavigator1", "AdvSmoothPanel1", "LabelJahr", "DBEdit3", "JvDBDateEdit1", "DBComboBox1",
          "DBComboBox2", "DBMemo1", "AdvSmoothPanel2", "JvDBGrid1", "PanelBottom", "ASBRefresh", "Label6",
          "ASButtonOK", "DBText1", "DBText2", "PopupMenu1", "MainMenu1"})
        EXPECT_NE(w.findChild<QObject *>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(w.ASBRefresh->text(), QStringLiteral("Person hinzufügen"));
    EXPECT_EQ(w.ASButtonOK->text(), QStringLiteral("Urkunde Abschließen"));
    EXPECT_FALSE(w.ASButtonOK->autoDefault());
    EXPECT_TRUE(w.DBEdit3->isReadOnly());
    EXPECT_EQ(w.DBComboBox1->count(), 6);
    EXPECT_EQ(w.DBComboBox1->maxVisibleItems(), 20);

    // The deed controls start read-only and follow the switch.
    EXPECT_TRUE(w.JvDBDateEdit1->isReadOnly());
    EXPECT_TRUE(w.DBComboBox1->lineEdit()->isReadOnly());
    // The switch unlocks the date, both combo boxes and the memo, while DBEdit3 stays read-only.
    w.SetDeedControlsReadOnly(false);
    EXPECT_FALSE(w.JvDBDateEdit1->isReadOnly());
    EXPECT_FALSE(w.DBComboBox2->lineEdit()->isReadOnly());
    EXPECT_FALSE(w.DBMemo1->isReadOnly());
    EXPECT_TRUE(w.DBEdit3->isReadOnly());
}
