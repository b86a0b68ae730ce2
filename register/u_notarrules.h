#pragma once
// The rules of the deed register that need neither a window nor the database: the year condition,
// the next register number, the defaults of a new deed, the year check, the participant text, the
// subject list and the texts the main window composes. The data module and the windows feed them
// plain values and act on the result.
#include "platform/u_strings.h" // TrimControl

#include <QColor>
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class EDatabaseError;

// ---- Fixed texts -------------------------------------------------------------------------------

inline const QString kApplicationTitle = QStringLiteral("Velloran-Urkundenrolle");
inline const QString kDefaultPlace = QStringLiteral("Geschäftsstelle");
inline const QString kRepresentationChangeSubject = QStringLiteral("Vertreterwechsel");
inline const QString kRepresentedBy = QStringLiteral(" vertr. durch: ");

inline const QString kTitleError = QStringLiteral("Fehler");
inline const QString kTitleHint = QStringLiteral("Hinweis");
inline const QString kTitleDelete = QStringLiteral("Löschen?");
inline const QString kTitleTakeRepresentative = QStringLiteral("Vertreter übernehmen?");

// Deeds
inline const QString kMsgYearMismatch = QStringLiteral(
    "Aktives Jahr und Ausstellungstag stimmen nicht überein.\rBitte Ausstellungsdatum korrigieren.");
inline const QString kMsgDeedEditError =
    QStringLiteral("Bearbeiten des Datensatzes ist nicht möglich.\rBitte verwednen Sie Bearbeiten oder Neu.");
// Followed by the database's message.
inline const QString kMsgDeedPostError = QStringLiteral("Speichern der Urkunde ist nicht möglich.\r");
// Put before the database's message when another workstation held the rows or table too long.
inline const QString kMsgBusyElsewhere =
    QStringLiteral("Ein anderer Arbeitsplatz ändert gerade dieselben Urkunden (zum Beispiel beim Drucken der "
                   "Urkundenrolle). Es wurde nichts gespeichert; bitte versuchen Sie es in einem Augenblick "
                   "noch einmal.\r");
// The same for the persons, their representatives and the subject list.
inline const QString kMsgBusyElsewhereData =
    QStringLiteral("Ein anderer Arbeitsplatz ändert gerade dieselben Daten. Bitte versuchen Sie es in einem "
                   "Augenblick noch einmal.\r");
// The reason a save failed as the user reads it: the database's message, after the busy note when
// another workstation held the rows or the table too long.
QString SaveFailureReason(const EDatabaseError &error, const QString &busyNote = kMsgBusyElsewhere);

// Participants (the three error texts are followed by the database's message)
inline const QString kMsgParticipantsApplyUpdateError =
    QStringLiteral("Update der Beteilligten nicht möglich.\r");
inline const QString kMsgParticipantsEditError =
    QStringLiteral("Bearbeiten der Beteilligten nicht möglich.\r");
inline const QString kMsgParticipantsPostError =
    QStringLiteral("Speichern der Beteilligten nicht möglich.\r");
inline const QString kMsgParticipantsDeleteError =
    QStringLiteral("Entfernen der Person aus der Urkunde ist nicht möglich.\r");
inline const QString kMsgDeedAlreadyClosed = QStringLiteral("Urkunde ist bereits abgelossen.");
inline const QString kMsgNoDeed = QStringLiteral("Keine Urkunde vorhanden.");
// Followed by the reason.
inline const QString kMsgPersonNotEntered =
    QStringLiteral("Die Person konnte nicht zur Urkunde hinzugefügt werden.\r");

// Main window
inline const QString kMsgCannotOpenDatabase = QStringLiteral("Kann Datenbank nicht öffnen!");
// What a main window command could not do; the reason follows.
inline const QString kMsgNewDeedFailed = QStringLiteral("Die neue Urkunde konnte nicht angelegt werden.");
inline const QString kMsgCloseDeedFailed = QStringLiteral("Die Urkunde konnte nicht abgeschlossen werden.");
inline const QString kMsgTemplateDeedFailed =
    QStringLiteral("Die Urkunde konnte nicht aus der Vorlage angelegt werden.");
inline const QString kMsgRepresentationChangeFailed =
    QStringLiteral("Der Vertreterwechsel konnte nicht eingetragen werden.");
inline const QString kMsgSearchFailed = QStringLiteral("Die Suche konnte nicht ausgeführt werden.");
// A deed that another workstation deleted after this one read it.
inline const QString kMsgDeedGone =
    QStringLiteral("Die Urkunde ist nicht mehr vorhanden; sie wurde an einem anderen Arbeitsplatz gelöscht.");
// What the person window could not do; the reason follows.
inline const QString kMsgPersonsNotRead = QStringLiteral("Die Personendaten konnten nicht gelesen werden.\r");
inline const QString kMsgNewPersonFailed = QStringLiteral("Die neue Person konnte nicht angelegt werden.");
inline const QString kMsgAddRepresentativeFailed =
    QStringLiteral("Der Vertreter konnte nicht hinzugefügt werden.");
inline const QString kMsgRemoveRepresentativeFailed =
    QStringLiteral("Die Vertretung konnte nicht gelöscht werden.\r");
// Log text of a failed "Person entfernen"; the error's message follows without a separator.
inline const QString kLogRemoveParticipantFailed = QStringLiteral("Exception: PersonentfernenExecute");

// ---- Active year -------------------------------------------------------------------------------

// Database kinds of the configuration.
constexpr int kDBTypeFirebird = 0;
constexpr int kDBTypeMSSQL = 1;
constexpr int kDBTypeADO = 2;

// SQL condition for the dates of issue in the given year: 1 January inclusive up to 1 January of
// the next year exclusive. Starts and ends with a blank, so it can be pasted between SQL pieces.
// For 2024: " AUSSTELLUNGSTAG >= '2024/01/01' AND AUSSTELLUNGSTAG < '2025/01/01' "
QString YearClauseOf(int year);

// The deeds of a year, for the Firebird kind (a query).
QString DeedsOfYearSql(int year);

// Days since 30 December 1899 (day 0), the date counting of the table filter.
qint64 DayNumber(const QDate &date);

// The filter of the deeds table for the MS-SQL and ADO kinds, in day numbers:
// "AUSSTELLUNGSTAG >= 45292 AND (AUSSTELLUNGSTAG < 45658)" for 2024.
QString YearTableFilter(int year);

// The name register of a year: participant rows joined with deed and person, by name.
QString NameRegisterSql(int year);

// ---- Register number ---------------------------------------------------------------------------

// Value of the leading ASCII digits "0".."9" of a register number ("12a" -> 12, "A7" -> 0,
// "" -> 0). Reads saturating: a value beyond the 32-bit range stays at 2147483647 instead of
// wrapping.
qint32 LeadingDigitsValue(const QString &number);

// The basis of the numbering: walking back from the last deed in key order, the first register
// number that is not empty once trimmed; empty when there is none.
QString DeedNumberBasis(const QStringList &numbersInKeyOrder);

// The same walk on rows the caller already holds: numberAt(i) is the register number of the i-th
// deed in key order (0 .. count-1); only the rows from the end back to the basis are read.
QString DeedNumberBasis(qsizetype count, const std::function<QString(qsizetype)> &numberAt);

// The register number that follows a basis: its leading digits + 1. Empty when the result does
// not fit a signed 32-bit integer; the new deed must then not be stored.
std::optional<qint32> NextNumberAfter(const QString &basis);

// Next register number of a year, from the register numbers of the year's deeds in key order
// ("1","12a" -> 13; "5","A7" -> 1; "5","6","","" -> 7; none -> 1). Empty when it does not fit.
// The walk alone: whether a deed already holds that number is NewDeedNumber's question.
std::optional<qint32> NextDeedNumberFrom(const QStringList &numbersInKeyOrder);

// Whether a register number is taken: one of the numbers, trimmed, has it as the value of its
// leading digits ("4", "0004" and "4a" hold 4; "A7" and empty numbers hold none). numberAt(i)
// gives the i-th number (0 .. count-1), in any order.
bool NumberHeld(qint32 number, qsizetype count, const std::function<QString(qsizetype)> &numberAt);

// The register number a new deed gets. As a rule the number after the basis of the walk. A
// number edited by hand, or keys reset, can leave that number with a deed of the year already
// ("4" on an older key, "3" on the last one); then the new deed gets the number after the highest
// one held in the year, so that no number is given twice.
struct TNewDeedNumber {
    std::optional<qint32> Number; // empty when it does not fit a signed 32-bit integer
    qint32 RuleNumber = 0;        // the number after the basis (0 when that does not fit)
    bool Held = false;            // RuleNumber was held by a deed of the year
};
// basis: DeedNumberBasis of the year's deeds; numberAt: the register numbers of the year's deeds
// (0 .. count-1, any order).
TNewDeedNumber NewDeedNumber(const QString &basis, qsizetype count,
                             const std::function<QString(qsizetype)> &numberAt);
TNewDeedNumber NewDeedNumberFrom(const QStringList &numbersInKeyOrder);

// ---- New deed and year check -------------------------------------------------------------------

struct TNewDeedDefaults {
    QDate Ausstellungstag;    // AUSSTELLUNGSTAG, time 00:00
    QString Gegenstand;       // GEGENSTAND
    QString OrtAmtsgeschaeft; // ORTAMTSGESCHAEFT
    QString Urkundennummer;   // URKUNDENNUMMER
};

// Date of issue of a new deed: today if today lies in the active year, else 1 January of it.
QDate NewDeedDate(const QDate &today, int activeYear);

// All defaults of a new deed, the register number written without leading zeros.
TNewDeedDefaults NewDeedDefaults(const QDate &today, int activeYear, qint32 nextDeedNumber);

// Whether a deed with this date of issue may be posted in the active year. An empty date counts
// as 30 December 1899, so it is refused like any other year.
bool IssueDateFitsActiveYear(const QDate &issueDate, int activeYear);

// ---- Participant text --------------------------------------------------------------------------

// Trim, ",," -> "," in one pass from left to right (three commas give two), trim again, then drop
// one trailing "," and after that one trailing ";".
QString CleanupList(const QString &text);

// The person part of a register text: "first name name[ geb. birth name],town", trimmed as a
// whole only. A birth name of blanks only counts as none. Not cleaned: "Paul Weber," stays.
QString PersonText(const QString &firstName, const QString &name, const QString &maidenName,
                   const QString &town);

// One representative as asked about and appended when a person has exactly one:
// "name,first name,town", not cleaned.
QString RepresentativeText(const QString &name, const QString &firstName, const QString &town);

// One item of the representative picker: the representative text, cleaned.
QString RepresentativePickerItem(const QString &name, const QString &firstName, const QString &town);

// The ticked picker items in list order, each followed by ";", cleaned as a whole.
QString TickedRepresentativesText(const QStringList &tickedItems);

// The question for a single representative: Möchten Sie "rep" als Vertreter übernehem ?
QString RepresentativeQuestion(const QString &representative);

// The text stored in PERSONTEXT: the person text, " vertr. durch: " and the representatives when
// any were taken, cleaned once.
QString ParticipantText(const QString &personText, const QString &representatives);

// ---- Subjects and stored multi-line texts ------------------------------------------------------

// Splits a stored text into lines at CR, LF or CR LF. Empty lines are kept; an empty text gives
// one empty line, a text ending in a line break gives no empty line after it.
QStringList SplitStoredLines(const QString &text);

// The drop-down items of a stored subject list: every line that is not blank once trimmed, in
// order and untrimmed.
QStringList SubjectItems(const QString &storedText);

// The six default subjects, and the text written into an empty subject table (joined by CR).
QStringList DefaultSubjects();
QString DefaultSubjectText();

// ---- Main window texts -------------------------------------------------------------------------

// "Torv-Urkundenrolle <aktives Jahr: 2024>  Velloran: <notary's name>"
QString MainWindowCaption(int activeYear, const QString &notaryName);

// Caption of the year label beside the register number: "2024 /".
QString YearLabelCaption(int activeYear);

// Caption of the active-year label at the bottom: "aktives Jahr: 2024".
QString ActiveYearLabelCaption(int activeYear);

// Its colour: black when the active year is today's year, red otherwise.
QColor ActiveYearLabelColor(int activeYear, const QDate &today);

// The question before a new deed (or a deed from a template) when today lies in another year.
QString NewDeedOtherYearQuestion(int activeYear);

// The year picked in the year dialog could not be opened: "Das Jahr 2024 konnte nicht geöffnet werden."
QString YearNotOpenedMessage(int year);

// The question before a participant row is removed.
QString RemoveParticipantQuestion(const QString &personText);

// The manual: help/Handbuch.html in the program folder, or help/Handbuch.pdf when the HTML file
// does not exist (whether or not the PDF exists).
QString ManualPath(const QString &programFolder);
