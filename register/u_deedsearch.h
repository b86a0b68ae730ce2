#pragma once
// The two searches over the deeds of the active year: by register number ("Gehe zur Urkunde") and
// through the full text of a deed and its participants ("Volltextsuche"). Both walk the deeds
// dataset with its data source disabled, so that the window, the participants grid and the
// commands follow only the deed found, and both leave the deed found as the current deed.
#include <QString>

class TDataModul_Notar;
class TDataSet;
class TFindDialog;

inline const QString kMsgNotFound = QStringLiteral("Nicht gefunden !");

// ---- Text rules --------------------------------------------------------------------------------

// Upper-cases the letters a to z only; umlauts, ß and every other character stay as they are.
QString UpperCaseAZ(const QString &text);

// Whether the (already upper-cased) search text occurs as a contiguous part of the upper-cased
// field text. An empty search text occurs nowhere.
bool FieldTextContains(const QString &fieldText, const QString &upperSearchText);

// Whether the register number matches the search text of the number search: both trimmed of
// characters up to 32, then compared exactly (case counts, "12" is not "12a" nor "012").
bool DeedNumberMatches(const QString &deedNumber, const QString &searchText);

// ---- The searches ------------------------------------------------------------------------------

// Whether the search text (upper-cased) occurs in the text form of a field of the deed dataset's
// current row.
bool DeedFieldsContain(const TDataSet &deeds, const QString &upperSearchText);

// The number search: the first deed in key order whose register number matches becomes current.
// Without a match the last deed stays current and "Nicht gefunden !" is shown; on an active year
// without deeds nothing happens. Returns whether a deed was found (true for an empty year). An
// error (a refused save of the deed being edited, a database error) goes on to the caller.
bool RunNumberSearch(TDataModul_Notar &dm, const QString &searchText);

// The full-text search. searchFound is the state of the search: set, it continues from the deed
// after (down) or before (up) the current deed; clear, it starts at the first (down) or last (up)
// deed. It is set on a hit and cleared otherwise; without a hit "Nicht gefunden !" is shown. An
// error goes on to the caller and leaves searchFound as it was at that moment. Returns searchFound.
bool RunFullTextSearch(TDataModul_Notar &dm, const QString &searchText, bool down, bool &searchFound);

// ---- The two find dialogs of the main window --------------------------------------------------

// The number search's dialog: text and buttons only, direction down; presses run through the
// command guard.
void SetupNumberFindDialog(TFindDialog &dialog);
// The full-text search's dialog: text, buttons and the direction (down at first); presses run
// through the command guard.
void SetupFullTextFindDialog(TFindDialog &dialog);

// "Gehe zur Urkunde..." and "Volltextsuche": show the dialog and return at once.
void GehezurUrkunde(TFindDialog &numberDialog);
void Volltextsuche(TFindDialog &fullTextDialog);

// The find events of the two dialogs, on the main data module.
void NumberSearchFind(TFindDialog &numberDialog);
void FullTextSearchFind(TFindDialog &fullTextDialog, bool &searchFound);
