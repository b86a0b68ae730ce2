/*
 * Checks the rule functions of the deed register directly, without a database: the date clause and
 * day-number filter of the active year, the next deed number taken from the numbers of that year,
 * defaults and year check of a new deed, the participant text built from a person and
 * representatives, the subject list and the main window texts. Most tests run a case table in a
 * loop under SCOPED_TRACE, so a failing row names its input. Expected values are compared as exact
 * strings, so blanks, commas and separators in them are part of each rule.
 */
#include "register/u_notarrules.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

namespace
{
// Decodes the literal as UTF-8, so texts with umlauts compare equal to the QStrings the rules
// return.
QString Q(const char *s)
{
    return QString::fromUtf8(s);
}
} // namespace

// ---- Active year -------------------------------------------------------------------------------

TEST(YearClause, HalfOpenYearWithBlanksAtBothEnds)
{
    // The year is half-open: from 1 January of the year up to but not including 1 January of the
    // next, so any time on 31 December still counts; the blanks at both ends let the clause be
    // pasted after "where" or "and".
    EXPECT_EQ(YearClauseOf(2024), " AUSSTELLUNGSTAG >= '2024/01/01' AND AUSSTELLUNGSTAG < '2025/01/01' ");
    EXPECT_EQ(YearClauseOf(1999), " AUSSTELLUNGSTAG >= '1999/01/01' AND AUSSTELLUNGSTAG < '2000/01/01' ");
    EXPECT_EQ(DeedsOfYearSql(2024), "select * from Urkunde where  AUSSTELLUNGSTAG >= '2024/01/01' AND "
                                    "AUSSTELLUNGSTAG < '2025/01/01'  order by IDM_URKUNDE");
    EXPECT_EQ(NameRegisterSql(2024),
              "select * from URKUNDE,URKUNDEBETEIDIGTE,PERSON where IDM_URKUNDE=URKUNDE_ID and "
              "IDM_PERSON=URKUNDEBETEIDIGTE.PERSON_ID  and  AUSSTELLUNGSTAG >= '2024/01/01' AND "
              "AUSSTELLUNGSTAG < '2025/01/01'  order by NAME,Persontext,IDM_URKUNDE");
}

TEST(YearClause, TableFilterInDayNumbers)
{
    EXPECT_EQ(DayNumber(QDate(1899, 12, 30)), 0);
    // The filter compares day numbers counted from 1899-12-30 as day 0; the bounds are the day
    // numbers of 1 January of the year and of the next year.
    EXPECT_EQ(DayNumber(QDate(2024, 1, 1)), 45292);
    EXPECT_EQ(DayNumber(QDate(2025, 1, 1)), 45658);
    EXPECT_EQ(YearTableFilter(2024), "AUSSTELLUNGSTAG >= 45292 AND (AUSSTELLUNGSTAG < 45658)");
    // 2024 is a leap year of 366 days, 2025 has 365.
    EXPECT_EQ(YearTableFilter(2025), "AUSSTELLUNGSTAG >= 45658 AND (AUSSTELLUNGSTAG < 46023)");
}

// ---- Register number ---------------------------------------------------------------------------

TEST(DeedNumber, NextNumberOfTheYear)
{
    struct Case {
        QStringList numbers;
        QString basis;
        std::optional<qint32> next;
    };
    // The basis is the last number that is not blank, walking back from the end: in "9","3" it is
    // "3", not the highest. The next number is its leading digits plus one, so "12/3" gives 13,
    // "A7" gives 0 + 1 = 1 and " 8 " is trimmed to 8.
    const Case cases[] = {
        {{"1", "2", "3"}, "3", 4},
        {{"1", "12a"}, "12a", 13},
        {{"0012"}, "0012", 13},
        {{"5", "A7"}, "A7", 1},
        {{"5", "6", "", ""}, "6", 7},
        {{" 8 "}, "8", 9},
        {{"12/3"}, "12/3", 13},
        {{"9", "3"}, "3", 4},
        {{"", ""}, "", 1},
        {{}, "", 1},
        // blanks and control characters only count as no number
        {{"4", " \t", "\r\n"}, "4", 5},
        // many leading zeros are no overflow
        {{"000000000000000000000041"}, "000000000000000000000041", 42},
        {{"2147483646"}, "2147483646", 2147483647},
        // the successor would not fit: no number, instead of a crash or a wrapped value
        {{"2147483647"}, "2147483647", std::nullopt},
        {{"4294967296"}, "4294967296", std::nullopt},
        {{"4294967297x"}, "4294967297x", std::nullopt},
        {{"99999999999999999999999999"}, "99999999999999999999999999", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.numbers.join('|').toStdString());
        EXPECT_EQ(DeedNumberBasis(c.numbers), c.basis);
        EXPECT_EQ(NextDeedNumberFrom(c.numbers), c.next);
        // None of these years holds the number the walk gives: the new deed gets it.
        const TNewDeedNumber n = NewDeedNumberFrom(c.numbers);
        EXPECT_EQ(n.Number, c.next);
        EXPECT_FALSE(n.Held);
    }
}

TEST(DeedNumber, ANumberAlreadyHeldInTheYearIsNotGivenAgain)
{
    struct Case {
        QStringList numbers; // in key order
        std::optional<qint32> number;
        qint32 rule;
        bool held;
    };
    // RuleNumber is the walk's number; when a deed of the year already holds it by its leading
    // digits, Number becomes the highest leading value plus one. Example: "1","2","4","3" walks
    // back to "3" giving 4, "4" holds it, the highest is 4, so 5. In "14","40","A4","3" no number
    // reads as 4, so 4 is given. In the last case the walk gives no number and RuleNumber reads 0.
    const Case cases[] = {
        // a number edited by hand on the last deed, or keys reset by an administrator
        {{"1", "2", "4", "3"}, 5, 4, true},
        {{"4", "3"}, 5, 4, true},
        {{"10", "11", "4", "12", "3"}, 13, 4, true},
        // held by its leading digits, whatever follows them or stands before them
        {{"4a", "3"}, 5, 4, true},
        {{"0004", "3"}, 5, 4, true},
        {{" 4/2\t", "3"}, 5, 4, true},
        {{"7", "4", "", "3"}, 8, 4, true},
        // the highest number by its leading digits, not by its text
        {{"9x", "12/3", "4", "11", "3"}, 13, 4, true},
        // numbers that only contain the digits, or hold another value, do not hold it
        {{"14", "40", "A4", "3"}, 4, 4, false},
        {{"5", "A7"}, 1, 1, false},
        {{"1", "A7"}, 2, 1, true},
        // a number after the highest that would not fit: none, as with the walk itself
        {{"2147483647", "2", "1"}, std::nullopt, 2, true},
        {{"3", "2147483647"}, std::nullopt, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.numbers.join('|').toStdString());
        const TNewDeedNumber n = NewDeedNumberFrom(c.numbers);
        EXPECT_EQ(n.Number, c.number);
        EXPECT_EQ(n.RuleNumber, c.rule);
        EXPECT_EQ(n.Held, c.held);
    }
}

TEST(DeedNumber, WalkBackReadsOnlyFromTheEndToTheBasis)
{
    // The reader is called from the last index down and stops at the first number that is not
    // blank: " " and "" are skipped, "x" at index 2 is the basis, and "1" and "2" are never read.
    const QStringList numbers{"1", "2", "x", "", " "};
    QList<qsizetype> read;
    const QString basis = DeedNumberBasis(numbers.size(), [&](qsizetype i) {
        read << i;
        return numbers.at(i);
    });
    EXPECT_EQ(basis, "x");
    EXPECT_EQ(read, QList<qsizetype>({4, 3, 2}));
    // With no rows the reader is never called, so the throwing lambda proves no index is read.
    EXPECT_EQ(DeedNumberBasis(0, [](qsizetype) -> QString { throw std::logic_error("no rows to read"); }),
              "");
}

TEST(DeedNumber, LeadingDigitsReadSaturating)
{
    // Only leading ASCII digits count; a number without them reads 0, and a value beyond
    // 2147483647 is held at 2147483647.
    EXPECT_EQ(LeadingDigitsValue("12a"), 12);
    EXPECT_EQ(LeadingDigitsValue("A7"), 0);
    EXPECT_EQ(LeadingDigitsValue(""), 0);
    EXPECT_EQ(LeadingDigitsValue("4294967296"), 2147483647);
    // Only ASCII digits count; an Arabic-Indic digit ends the number.
    EXPECT_EQ(LeadingDigitsValue(QString::fromUtf8("3\u0664")), 3);
}

TEST(DeedNumber, TrimRemovesEveryCharacterUpToBlank)
{
    // Every character up to the blank is removed from both ends; characters inside stay, and a
    // no-break space counts as text.
    EXPECT_EQ(TrimControl(QString::fromUtf8("\x01\t\r\n 12 a \x1f")), "12 a");
    EXPECT_EQ(TrimControl(QString::fromUtf8("\u00a0x\u00a0")), QString::fromUtf8("\u00a0x\u00a0"));
    EXPECT_EQ(TrimControl(" \r\n"), "");
}

// ---- New deed and year check -------------------------------------------------------------------

TEST(NewDeed, DefaultsByTodayAndActiveYear)
{
    // When today lies in the active year, today is the issue date, the place is the fixed default,
    // the subject is empty and the number is the given value as text.
    const TNewDeedDefaults same = NewDeedDefaults(QDate(2024, 6, 15), 2024, 7);
    EXPECT_EQ(same.Ausstellungstag, QDate(2024, 6, 15));
    EXPECT_EQ(same.OrtAmtsgeschaeft, QString::fromUtf8("Geschäftsstelle"));
    EXPECT_TRUE(same.Gegenstand.isEmpty());
    EXPECT_EQ(same.Urkundennummer, "7");

    // For another year, earlier or later, the date is 1 January of the active year.
    EXPECT_EQ(NewDeedDate(QDate(2024, 6, 15), 2023), QDate(2023, 1, 1));
    EXPECT_EQ(NewDeedDate(QDate(2024, 6, 15), 2025), QDate(2025, 1, 1));
    EXPECT_EQ(NewDeedDate(QDate(2024, 12, 31), 2024), QDate(2024, 12, 31));
}

TEST(NewDeed, YearCheckOfTheDateOfIssue)
{
    EXPECT_TRUE(IssueDateFitsActiveYear(QDate(2024, 1, 1), 2024));
    EXPECT_TRUE(IssueDateFitsActiveYear(QDate(2024, 12, 31), 2024));
    EXPECT_FALSE(IssueDateFitsActiveYear(QDate(2025, 1, 1), 2024));
    EXPECT_FALSE(IssueDateFitsActiveYear(QDate(2023, 12, 31), 2024));
    // An invalid date never fits a year.
    EXPECT_FALSE(IssueDateFitsActiveYear(QDate(), 2024));
    EXPECT_EQ(kMsgYearMismatch, Q("Aktives Jahr und Ausstellungstag stimmen nicht überein.\r"
                                  "Bitte Ausstellungsdatum korrigieren."));
}

// ---- Participant text --------------------------------------------------------------------------

TEST(ParticipantText, CleanupList)
{
    // One pass replaces each ",," by ",", then a trailing comma and a trailing semicolon are
    // removed, then the text is trimmed: "a,,,b" gives "a,,b", and " , " trims to "," and loses
    // it.
    const std::pair<const char *, const char *> cases[] = {
        {",,,", ","},   // ",," -> "," leaves ",,", then the trailing comma goes
        {",,,,", ","},  // four give two, then one
        {"A,,;", "A,"}, // the comma test comes before the semicolon test
        {"A;,", "A"},
        {"  \r\nA ,, B\t", "A , B"},
        {"a,,,b", "a,,b"},
        {"A;;", "A;"},
        {"", ""},
        {" , ", ""},
        {"Anna Muster,Köln vertr. durch: Kreissparkasse,,", "Anna Muster,Köln vertr. durch: Kreissparkasse"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(CleanupList(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

namespace
{
struct TPerson {
    // The fields follow the argument order of PersonText; the representative texts below take the
    // name first.
    const char *firstName, *name, *maidenName, *town;
};
const TPerson Anna{"Anna", "Muster", "", "Köln"};
const TPerson Maria{"Maria", "Kaiser", "Lange", "Bonn"};
const TPerson Company{"", "Muster Bau GmbH", "", "Köln"};
const TPerson Paul{"Paul", "Weber", "", ""};
const TPerson Karl{"Karl", "Schmidt", "", "Bonn"};
const TPerson Eva{"Eva", "Meyer", "", "Köln"};
const TPerson Bank{"", "Kreissparkasse", "", ""};

QString TextOf(const TPerson &p)
{
    return PersonText(Q(p.firstName), Q(p.name), Q(p.maidenName), Q(p.town));
}

// A person with exactly one representative, the question answered with OK.
QString WithOne(const TPerson &p, const TPerson &rep)
{
    // The representative text keeps empty parts as commas; ParticipantText's cleanup drops them at
    // the end.
    return ParticipantText(TextOf(p), RepresentativeText(Q(rep.name), Q(rep.firstName), Q(rep.town)));
}

// A person with several representatives; the ticked ones are handed over.
QString WithTicked(const TPerson &p, std::initializer_list<TPerson> ticked)
{
    // The picker items of the ticked representatives are joined by TickedRepresentativesText.
    QStringList items;
    for (const TPerson &rep : ticked)
        items << RepresentativePickerItem(Q(rep.name), Q(rep.firstName), Q(rep.town));
    return ParticipantText(TextOf(p), TickedRepresentativesText(items));
}
} // namespace

TEST(ParticipantText, WorkedExamples)
{
    // Paul has no town, so the trailing comma is cleaned away; with a representative the comma
    // stays before " vertr. durch:". The bank's empty parts vanish at the end of the text and in
    // the picker item, and no ticked representative gives no " vertr. durch:" part at all.
    const std::pair<QString, const char *> cases[] = {
        {ParticipantText(TextOf(Anna), ""), "Anna Muster,Köln"},
        {ParticipantText(TextOf(Maria), ""), "Maria Kaiser geb. Lange,Bonn"},
        {ParticipantText(TextOf(Company), ""), "Muster Bau GmbH,Köln"},
        {ParticipantText(TextOf(Paul), ""), "Paul Weber"},
        {WithOne(Anna, Karl), "Anna Muster,Köln vertr. durch: Schmidt,Karl,Bonn"},
        {WithOne(Anna, Bank), "Anna Muster,Köln vertr. durch: Kreissparkasse"},
        {WithOne(Paul, Karl), "Paul Weber, vertr. durch: Schmidt,Karl,Bonn"},
        {WithTicked(Anna, {Karl, Eva}), "Anna Muster,Köln vertr. durch: Schmidt,Karl,Bonn;Meyer,Eva,Köln"},
        {WithTicked(Anna, {Eva}), "Anna Muster,Köln vertr. durch: Meyer,Eva,Köln"},
        {WithTicked(Anna, {}), "Anna Muster,Köln"},
        {WithTicked(Anna, {Bank, Karl}), "Anna Muster,Köln vertr. durch: Kreissparkasse;Schmidt,Karl,Bonn"},
    };
    for (const auto &[actual, expected] : cases)
        EXPECT_EQ(actual, Q(expected));
}

TEST(ParticipantText, PersonPartAndQuestion)
{
    // Trimmed only as a whole, not cleaned: the person search shows it so.
    EXPECT_EQ(TextOf(Paul), "Paul Weber,");
    // Blanks inside the parts stay: " Max " + " " + "Mann " keeps two blanks, and only the whole
    // text is trimmed.
    EXPECT_EQ(PersonText(" Max ", "Mann ", "", " Ulm "), "Max  Mann , Ulm");
    // A birth name of blanks only is none; a real one is trimmed.
    EXPECT_EQ(PersonText("Maria", "Kaiser", " \t ", "Bonn"), "Maria Kaiser,Bonn");
    EXPECT_EQ(PersonText("Maria", "Kaiser", " Lange ", "Bonn"), "Maria Kaiser geb. Lange,Bonn");

    EXPECT_EQ(RepresentativeQuestion(RepresentativeText("Schmidt", "Karl", "Bonn")),
              Q("Möchten Sie \"Schmidt,Karl,Bonn\" als Vertreter übernehem ?"));
    // The representative text always has three parts joined by commas, empty ones included; the
    // picker item drops empty parts.
    EXPECT_EQ(RepresentativeText("Kreissparkasse", "", ""), "Kreissparkasse,,");
    EXPECT_EQ(RepresentativePickerItem("Kreissparkasse", "", ""), "Kreissparkasse");
}

// ---- Subjects ----------------------------------------------------------------------------------

TEST(Subjects, SplitAtCrLfAndCrLf)
{
    // "\r", "\n" and "\r\n" are each one break, but "\n\r" is two and gives an empty line; a final
    // "\r\n" gives no empty last item, while an empty text gives one empty item.
    EXPECT_EQ(SplitStoredLines("a\rb\nc\r\nd"), QStringList({"a", "b", "c", "d"}));
    EXPECT_EQ(SplitStoredLines("a\r\rb"), QStringList({"a", "", "b"}));
    EXPECT_EQ(SplitStoredLines("a\n\rb"), QStringList({"a", "", "b"}));
    EXPECT_EQ(SplitStoredLines("a\r\n"), QStringList({"a"}));
    EXPECT_EQ(SplitStoredLines(""), QStringList({""}));

    // Blank lines go, the others stay untrimmed and in order.
    EXPECT_EQ(SubjectItems(" Kauf \r\n\r\n   \n\tTausch\r \r"), QStringList({" Kauf ", "\tTausch"}));
    EXPECT_TRUE(SubjectItems("").isEmpty());
}

TEST(Subjects, DefaultList)
{
    const QString text = DefaultSubjectText();
    // The stored default text separates its items by five carriage returns only, and splitting it
    // gives exactly DefaultSubjects in order.
    EXPECT_EQ(text.size(), 219);
    EXPECT_EQ(text.count(u'\r'), 5);
    EXPECT_FALSE(text.contains(u'\n'));
    EXPECT_EQ(SubjectItems(text), DefaultSubjects());
    EXPECT_EQ(DefaultSubjects().first(), Q("Grundstückskaufvertrag"));
    EXPECT_EQ(DefaultSubjects().last(), "Grundschuldbestellung und Unterschriftsbeglaubigung ohne Entwurf");
}

// ---- Main window texts -------------------------------------------------------------------------

TEST(MainWindowTexts, CaptionsAndQuestions)
{
    // The caption holds the active year in angle brackets and two blanks before the name.
    EXPECT_EQ(MainWindowCaption(2024, "Dr. Erika Beispiel"),
              "Torv-Urkundenrolle <aktives Jahr: 2024>  Velloran: Dr. Erika Beispiel");
    EXPECT_EQ(YearLabelCaption(2024), "2024 /");
    EXPECT_EQ(ActiveYearLabelCaption(2023), "aktives Jahr: 2023");
    // Black when the active year is the year of today's date, red when it is another.
    EXPECT_EQ(ActiveYearLabelColor(2024, QDate(2024, 12, 31)), QColor("#000000"));
    EXPECT_EQ(ActiveYearLabelColor(2023, QDate(2024, 1, 1)), QColor("#FF0000"));
    EXPECT_EQ(NewDeedOtherYearQuestion(2023),
              Q("Aktives Jahr und heutiges Datum stimmen nicht überein.\r"
                "Möchten Sie trotz dem eine neue Urkunden im Jahr  2023 neu anlegen?"));
    EXPECT_EQ(RemoveParticipantQuestion("Anna Muster,Köln"),
              Q("Möchten Sie \"Anna Muster,Köln\" als beteiligte Person entfernen?"));
}

TEST(MainWindowTexts, ManualFallsBackToPdf)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString html = folder.filePath("help/Handbuch.html");
    // Without the HTML file the PDF path is returned, whether or not that file exists; once the
    // HTML exists it is preferred.
    EXPECT_EQ(ManualPath(folder.path()), folder.filePath("help/Handbuch.pdf"));
    ASSERT_TRUE(QDir(folder.path()).mkpath("help"));
    QFile file(html);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(ManualPath(folder.path()), html);
}
