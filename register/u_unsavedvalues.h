#pragma once
// What was typed into the windows and is not in the register: the values of every record whose
// save was refused, each with its window, its field, the text as typed and the reason. One
// description serves both the main window's close question, where the user decides, and the log
// of an end that nobody is asked about (a termination signal), from which the values can be typed
// again.
#include <QList>
#include <QString>

class TDataModul_Notar;
class TDataSet;
class TDBBinder;

// A binder of a window, shown or hidden, with the window's name as its user knows it.
struct TWindowBinder {
    QString Window;
    TDBBinder *Binder;
};
// The binders of every window that edit the dataset's records.
QList<TWindowBinder> BindersOf(const TDataSet *ds);

struct TUnsavedValue {
    QString Window; // the window it was typed in, as its user knows it; empty when none shows it
    QString Record; // which record: "Urkunde 5", "Person „Beispiel, Anna“"
    QString Field;  // the field's label; empty when the record as a whole is meant
    QString Text;   // the text as typed
    QString Reason; // why the register does not hold it
    bool operator==(const TUnsavedValue &) const = default;
};

// The values of every record of the data module that is still being edited or inserted (after a
// save was tried: PostOnClose), with the pending text of every window's control bound to it. A
// value the record itself refuses (a day that does not exist, letters the register cannot hold,
// a text too long) gives its own reason; the record's other values give the reason the record was
// refused for. A refused record without a typed value that differs is named as a whole.
QList<TUnsavedValue> UnsavedValues(TDataModul_Notar &dm);

// One value as one line: Fenster „Person“, Person „Beispiel, Anna“, Feld „geboren/gegründet“:
// „31.02.2026“ – and the reason. Line breaks of the text are shown as "↵", those of the reason as
// blanks, so that every value stays one line. maxTextLength > 0 shortens a longer text with "…".
QString UnsavedValueLine(const TUnsavedValue &value, int maxTextLength = 0);

// The main window's close question, naming every value (a long text shortened; the log holds it
// whole).
QString UnsavedEditsOnCloseQuestion(const QList<TUnsavedValue> &values);

// One log line per value, level 1: "Nicht gespeichert: " and the whole line.
void LogUnsavedValues(const QList<TUnsavedValue> &values);

// Hands the text typed into the controls of every window, shown or hidden, to the records being
// edited, as a post would. For an end that asks nobody: a dialog open at that moment goes, and its
// controls with it, before the end saves. A value a record refuses stays pending on screen.
void WriteTypedTextsIntoRecords();
