/*
 * Pure functions for the deed register's rules: SQL year conditions (quoted date literals for the
 * query, day numbers for the table filter), the next register number, a new deed's defaults,
 * participant texts, stored line lists and window texts. They keep no state and touch neither
 * windows nor the database; callers pass plain values in. The numbering functions build on one
 * another: NewDeedNumber takes the basis from DeedNumberBasis, asks NextNumberAfter for the rule
 * number, checks it with NumberHeld, and falls back to the highest number held plus one.
 */
#include "register/u_notarrules.h"

#include "platform/db_connection.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <limits>

namespace
{
// SplitStoredLines breaks lines at CR and LF, and DefaultSubjectText joins with CR, so splitting
// the default text gives back the six subjects.
const QChar CR(u'\r');
const QChar LF(u'\n');

QString YearLiteral(int year)
{
    return QStringLiteral("'%1/01/01'").arg(year);
}
} // namespace

// ---- Active year -------------------------------------------------------------------------------

QString YearClauseOf(int year)
{
    return QStringLiteral(" AUSSTELLUNGSTAG >= %1 AND AUSSTELLUNGSTAG < %2 ")
        .arg(YearLiteral(year), YearLiteral(year + 1));
}

QString DeedsOfYearSql(int year)
{
    return QStringLiteral("select * from Urkunde where ") + YearClauseOf(year) +
           QStringLiteral(" order by IDM_URKUNDE");
}

qint64 DayNumber(const QDate &date)
{
    // Dates before day 0 give negative numbers; for 1 January 2024, daysTo gives 45292.
    return QDate(1899, 12, 30).daysTo(date);
}

QString YearTableFilter(int year)
{
    // Each chained arg fills the lowest remaining marker, so the first day number lands in %1 and
    // the second in %2. The numbers are unquoted, unlike the literals of YearClauseOf.
    return QStringLiteral("AUSSTELLUNGSTAG >= %1 AND (AUSSTELLUNGSTAG < %2)")
        .arg(DayNumber(QDate(year, 1, 1)))
        .arg(DayNumber(QDate(year + 1, 1, 1)));
}

QString NameRegisterSql(int year)
{
    // The join conditions sit in the WHERE part. The blanks around YearClauseOf keep it apart from
    // the "and" before it and the "order by" after it.
    return QStringLiteral("select * from URKUNDE,URKUNDEBETEIDIGTE,PERSON where IDM_URKUNDE=URKUNDE_ID and "
                          "IDM_PERSON=URKUNDEBETEIDIGTE.PERSON_ID  and ") +
           YearClauseOf(year) + QStringLiteral(" order by NAME,Persontext,IDM_URKUNDE");
}

// ---- Register number ---------------------------------------------------------------------------

qint32 LeadingDigitsValue(const QString &number)
{
    // The value is kept in 64 bits and clamped after every digit, so value * 10 + 9 can never
    // overflow before min applies: "99999999999" stays at 2147483647.
    constexpr qint64 max = std::numeric_limits<qint32>::max();
    qint64 value = 0;
    for (const QChar c : number) {
        // The first non-digit ends the number, including a sign or a blank, so "-5" and " 5" both
        // give 0; callers trim first.
        if (c < u'0' || c > u'9')
            break;
        // Leading zeros keep the value at 0, so only a real excess of digits saturates.
        value = std::min(max, value * 10 + (c.unicode() - u'0'));
    }
    return static_cast<qint32>(value);
}

QString DeedNumberBasis(qsizetype count, const std::function<QString(qsizetype)> &numberAt)
{
    // The walk goes from the last index back: for "5","6","","" it skips indexes 3 and 2 and
    // returns "6", reading no further.
    for (qsizetype i = count - 1; i >= 0; --i) {
        const QString number = TrimControl(numberAt(i));
        if (!number.isEmpty())
            return number;
    }
    // With no basis, LeadingDigitsValue gives 0, so the next number is 1.
    return QString();
}

QString DeedNumberBasis(const QStringList &numbersInKeyOrder)
{
    return DeedNumberBasis(numbersInKeyOrder.size(), [&](qsizetype i) { return numbersInKeyOrder.at(i); });
}

std::optional<qint32> NextNumberAfter(const QString &basis)
{
    const qint32 value = LeadingDigitsValue(TrimControl(basis));
    // A basis that saturates counts as too large, so exactly "2147483647" is refused as well.
    if (value == std::numeric_limits<qint32>::max())
        return std::nullopt;
    return value + 1;
}

std::optional<qint32> NextDeedNumberFrom(const QStringList &numbersInKeyOrder)
{
    return NextNumberAfter(DeedNumberBasis(numbersInKeyOrder));
}

bool NumberHeld(qint32 number, qsizetype count, const std::function<QString(qsizetype)> &numberAt)
{
    // Unlike the basis walk, this reads every row.
    for (qsizetype i = 0; i < count; ++i)
        if (LeadingDigitsValue(TrimControl(numberAt(i))) == number)
            return true;
    return false;
}

TNewDeedNumber NewDeedNumber(const QString &basis, qsizetype count,
                             const std::function<QString(qsizetype)> &numberAt)
{
    TNewDeedNumber result;
    const std::optional<qint32> next = NextNumberAfter(basis);
    if (!next)
        return result;
    result.RuleNumber = *next;
    result.Number = next;
    // The rule never gives 0, which every number without leading digits would hold.
    result.Held = NumberHeld(*next, count, numberAt);
    // Example in key order "3","4","3": the basis is "3", the rule number 4 is held by "4", the
    // highest is 4, so Number becomes 5 and Held stays true.
    if (result.Held) {
        qint32 highest = 0;
        for (qsizetype i = 0; i < count; ++i)
            highest = std::max(highest, LeadingDigitsValue(TrimControl(numberAt(i))));
        // If the highest number is 2147483647, this yields an empty Number while RuleNumber keeps
        // the rule's value.
        result.Number = NextNumberAfter(QString::number(highest));
    }
    return result;
}

TNewDeedNumber NewDeedNumberFrom(const QStringList &numbersInKeyOrder)
{
    return NewDeedNumber(DeedNumberBasis(numbersInKeyOrder), numbersInKeyOrder.size(),
                         [&](qsizetype i) { return numbersInKeyOrder.at(i); });
}

// ---- New deed and year check -------------------------------------------------------------------

QDate NewDeedDate(const QDate &today, int activeYear)
{
    // Only the year is compared, so any day of the active year is kept.
    if (today.year() == activeYear)
        return today;
    return QDate(activeYear, 1, 1);
}

TNewDeedDefaults NewDeedDefaults(const QDate &today, int activeYear, qint32 nextDeedNumber)
{
    TNewDeedDefaults defaults;
    defaults.Ausstellungstag = NewDeedDate(today, activeYear);
    defaults.Gegenstand = QString();
    defaults.OrtAmtsgeschaeft = kDefaultPlace;
    defaults.Urkundennummer = QString::number(nextDeedNumber);
    return defaults;
}

bool IssueDateFitsActiveYear(const QDate &issueDate, int activeYear)
{
    // An invalid date counts as year 1899, so it passes only when the active year is 1899.
    const QDate date = issueDate.isValid() ? issueDate : QDate(1899, 12, 30);
    return date.year() == activeYear;
}

// ---- Participant text --------------------------------------------------------------------------

QString CleanupList(const QString &text)
{
    const QString trimmed = TrimControl(text);
    QString once;
    once.reserve(trimmed.size());
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        once.append(trimmed.at(i));
        // A ",," becomes one ","; the scan goes on after the pair, so ",,," gives ",,".
        if (trimmed.at(i) == u',' && i + 1 < trimmed.size() && trimmed.at(i + 1) == u',')
            ++i;
    }
    QString result = TrimControl(once);
    // The comma is dropped before the semicolon: "a;," loses both characters, while "a,;" loses
    // only the ";".
    if (result.endsWith(u','))
        result.chop(1);
    if (result.endsWith(u';'))
        result.chop(1);
    return result;
}

QString PersonText(const QString &firstName, const QString &name, const QString &maidenName,
                   const QString &town)
{
    const QString maiden = TrimControl(maidenName);
    // Only the whole text is trimmed, so empty parts leave their separators: "Paul","Weber","",""
    // gives "Paul Weber,".
    if (maiden.isEmpty())
        return TrimControl(firstName + u' ' + name + u',' + town);
    return TrimControl(firstName + u' ' + name + QStringLiteral(" geb. ") + maiden + u',' + town);
}

QString RepresentativeText(const QString &name, const QString &firstName, const QString &town)
{
    // Nothing is trimmed or cleaned, so empty parts give ",," pieces as they stand.
    return name + u',' + firstName + u',' + town;
}

QString RepresentativePickerItem(const QString &name, const QString &firstName, const QString &town)
{
    return CleanupList(RepresentativeText(name, firstName, town));
}

QString TickedRepresentativesText(const QStringList &tickedItems)
{
    QString list;
    for (const QString &item : tickedItems)
        list += item + u';';
    return CleanupList(list);
}

QString RepresentativeQuestion(const QString &representative)
{
    return QStringLiteral("Möchten Sie \"") + representative + QStringLiteral("\" als Vertreter übernehem ?");
}

QString ParticipantText(const QString &personText, const QString &representatives)
{
    // The marker " vertr. durch: " is added only when representatives is not empty, so a person
    // without them has no trailing marker.
    if (representatives.isEmpty())
        return CleanupList(personText);
    return CleanupList(personText + kRepresentedBy + representatives);
}

// ---- Subjects and stored multi-line texts ------------------------------------------------------

QStringList SplitStoredLines(const QString &text)
{
    QStringList lines;
    QString line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == CR || c == LF) {
            lines.append(line);
            line.clear();
            // CR LF counts as one break, but LF CR counts as two, so "a\n\rb" gives "a", "" and
            // "b".
            if (c == CR && i + 1 < text.size() && text.at(i + 1) == LF)
                ++i;
        } else {
            line.append(c);
        }
    }
    // A final line is added only if it holds text, or if nothing was added at all: "a\n" gives
    // just "a", and "" gives one empty line.
    if (!line.isEmpty() || lines.isEmpty())
        lines.append(line);
    return lines;
}

QStringList SubjectItems(const QString &storedText)
{
    QStringList items;
    for (const QString &line : SplitStoredLines(storedText))
        if (!TrimControl(line).isEmpty())
            items.append(line);
    return items;
}

QStringList DefaultSubjects()
{
    return {
        QStringLiteral("Grundstückskaufvertrag"),
        QStringLiteral("Erbauseinandersetzungsvertrag"),
        QStringLiteral("Hauptversammlung"),
        QStringLiteral("Anmeldung zum Handelsregister und Unterschr.-Begl. mit Entwurf"),
        QStringLiteral("Grundschuldbestellung"),
        QStringLiteral("Grundschuldbestellung und Unterschriftsbeglaubigung ohne Entwurf"),
    };
}

QString DefaultSubjectText()
{
    return DefaultSubjects().join(CR);
}

// ---- Main window texts -------------------------------------------------------------------------

QString MainWindowCaption(int activeYear, const QString &notaryName)
{
    return QStringLiteral("Torv-Urkundenrolle <aktives Jahr: ") + QString::number(activeYear) +
           QStringLiteral(">  Velloran: ") + notaryName;
}

QString YearLabelCaption(int activeYear)
{
    return QString::number(activeYear) + QStringLiteral(" /");
}

QString ActiveYearLabelCaption(int activeYear)
{
    return QStringLiteral("aktives Jahr: ") + QString::number(activeYear);
}

QColor ActiveYearLabelColor(int activeYear, const QDate &today)
{
    // The colour depends only on the year, not on the day within it.
    return today.year() == activeYear ? QColor(0x00, 0x00, 0x00) : QColor(0xFF, 0x00, 0x00);
}

QString NewDeedOtherYearQuestion(int activeYear)
{
    return QStringLiteral(
               "Aktives Jahr und heutiges Datum stimmen nicht überein.\rMöchten Sie trotz dem eine "
               "neue Urkunden im Jahr  ") +
           QString::number(activeYear) + QStringLiteral(" neu anlegen?");
}

QString YearNotOpenedMessage(int year)
{
    return QStringLiteral("Das Jahr %1 konnte nicht geöffnet werden.").arg(year);
}

QString RemoveParticipantQuestion(const QString &personText)
{
    return QStringLiteral("Möchten Sie \"") + personText +
           QStringLiteral("\" als beteiligte Person entfernen?");
}

QString ManualPath(const QString &programFolder)
{
    const QDir folder(programFolder);
    const QString html = folder.filePath(QStringLiteral("help/Handbuch.html"));
    // A relative programFolder makes this check relative to the process's working folder.
    if (QFile::exists(html))
        return html;
    return folder.filePath(QStringLiteral("help/Handbuch.pdf"));
}

QString SaveFailureReason(const EDatabaseError &error, const QString &busyNote)
{
    // The busy note precedes the database's message with nothing added; the notes supplied end in
    // "\r" themselves.
    const QString busy = error.Kind() == TDbErrorKind::Busy ? busyNote : QString();
    return busy + error.Message();
}
