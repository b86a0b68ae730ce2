// The filter expressions of tables: a small recursive-descent parser and evaluator.
// The dataset applies them to its rows where it builds the view of them (dataset.cpp).
#include "platform/dataset.h"

#include <QRegularExpression>

// One tree node. And and Or use Left and Right. Not and IsNull use only Left. Compare uses Op with
// both sides. Field leaves carry Name, and Number and Text leaves carry Value.
struct TFilterExpression::TNode {
    enum class TKind { Or, And, Not, Compare, IsNull, Field, Number, Text } Kind;
    QString Op; // comparison operator, or "NOT" for IS NOT NULL
    QString Name;
    QVariant Value;
    std::unique_ptr<TNode> Left, Right;
};

namespace
{
using TNode = TFilterExpression::TNode;

struct TToken {
    enum class TKind { End, Word, Number, Text, Symbol } Kind = TKind::End;
    QString Text;
};

// Reads the first token in the constructor, so FTok always holds the current lookahead. Precedence
// from loosest to tightest is OR, AND, NOT, then a comparison or a bracketed group.
class TParser
{
  public:
    explicit TParser(const QString &text) : FText(text) { Advance(); }

    // Tokens left after a complete expression are rejected, e.g. "A = 1 B".
    std::unique_ptr<TNode> Parse()
    {
        auto node = ParseOr();
        if (FTok.Kind != TToken::TKind::End)
            Error();
        return node;
    }

  private:
    [[noreturn]] void Error() const
    {
        throw EDatabaseError(QStringLiteral("Ungültiger Filterausdruck: %1").arg(FText));
    }

    // Skips blanks and reads one token into FTok, which is End at the end of the text. Keywords
    // are plain Word tokens recognised later by IsWord, so a field whose name is a keyword or
    // contains blanks must be written as [NAME] or "NAME". An unterminated bracket, quote or text
    // fails at once.
    void Advance()
    {
        while (FPos < FText.size() && FText[FPos].isSpace())
            ++FPos;
        FTok = TToken();
        if (FPos >= FText.size())
            return;
        const QChar c = FText[FPos];
        if (c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('[') || c == QLatin1Char('"')) {
            FTok.Kind = TToken::TKind::Word;
            if (c == QLatin1Char('[') || c == QLatin1Char('"')) {
                const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"');
                const int end = FText.indexOf(close, FPos + 1);
                if (end < 0)
                    Error();
                FTok.Text = FText.mid(FPos + 1, end - FPos - 1);
                FPos = end + 1;
                return;
            }
            const int start = FPos;
            // Dots and dollar signs are part of a word, so T.NAME reads as one field name.
            while (FPos < FText.size() &&
                   (FText[FPos].isLetterOrNumber() || FText[FPos] == QLatin1Char('_') ||
                    FText[FPos] == QLatin1Char('$') || FText[FPos] == QLatin1Char('.')))
                ++FPos;
            FTok.Text = FText.mid(start, FPos - start);
            return;
        }
        // A leading minus or dot counts as part of a number only when a digit follows it: "-5" and
        // ".5" are numbers.
        if (c.isDigit() || ((c == QLatin1Char('-') || c == QLatin1Char('.')) && FPos + 1 < FText.size() &&
                            FText[FPos + 1].isDigit())) {
            const int start = FPos++;
            while (FPos < FText.size() && (FText[FPos].isDigit() || FText[FPos] == QLatin1Char('.')))
                ++FPos;
            FTok.Kind = TToken::TKind::Number;
            FTok.Text = FText.mid(start, FPos - start);
            return;
        }
        if (c == QLatin1Char('\'')) {
            QString s;
            ++FPos;
            for (;;) {
                if (FPos >= FText.size())
                    Error();
                if (FText[FPos] == QLatin1Char('\'')) {
                    // A doubled quote inside a text stands for one quote: 'O''Brien' reads
                    // O'Brien.
                    if (FPos + 1 < FText.size() && FText[FPos + 1] == QLatin1Char('\'')) {
                        s += QLatin1Char('\'');
                        FPos += 2;
                        continue;
                    }
                    ++FPos;
                    break;
                }
                s += FText[FPos++];
            }
            FTok.Kind = TToken::TKind::Text;
            FTok.Text = s;
            return;
        }
        // Two-character operators are tried before single ones, so "<=" is not split into "<" and
        // "=". Any character not handled above is an error.
        static const char *const two[] = {"<=", ">=", "<>", "!="};
        for (const char *t : two) {
            if (FText.mid(FPos, 2) == QLatin1String(t)) {
                FTok.Kind = TToken::TKind::Symbol;
                FTok.Text = QString::fromLatin1(t);
                FPos += 2;
                return;
            }
        }
        if (QStringLiteral("=<>()").contains(c)) {
            FTok.Kind = TToken::TKind::Symbol;
            FTok.Text = c;
            ++FPos;
            return;
        }
        Error();
    }

    // Keywords match case-insensitively, so "and" and "AND" are the same.
    bool IsWord(const char *w) const
    {
        return FTok.Kind == TToken::TKind::Word &&
               FTok.Text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    bool IsSymbol(const char *s) const
    {
        return FTok.Kind == TToken::TKind::Symbol && FTok.Text == QLatin1String(s);
    }

    std::unique_ptr<TNode> Binary(TNode::TKind kind, std::unique_ptr<TNode> l, std::unique_ptr<TNode> r)
    {
        auto n = std::make_unique<TNode>();
        n->Kind = kind;
        n->Left = std::move(l);
        n->Right = std::move(r);
        return n;
    }

    // Left-associative. Because ParseAnd binds tighter, "A=1 OR B=2 AND C=3" becomes A=1 OR (B=2
    // AND C=3).
    std::unique_ptr<TNode> ParseOr()
    {
        auto l = ParseAnd();
        while (IsWord("OR")) {
            Advance();
            l = Binary(TNode::TKind::Or, std::move(l), ParseAnd());
        }
        return l;
    }

    std::unique_ptr<TNode> ParseAnd()
    {
        auto l = ParseNot();
        while (IsWord("AND")) {
            Advance();
            l = Binary(TNode::TKind::And, std::move(l), ParseNot());
        }
        return l;
    }

    // Recurses so that NOT can repeat ("NOT NOT A=1"). It binds tighter than AND, so "NOT A=1 AND
    // B=2" negates only the first comparison.
    std::unique_ptr<TNode> ParseNot()
    {
        if (IsWord("NOT")) {
            Advance();
            return Binary(TNode::TKind::Not, ParseNot(), nullptr);
        }
        return ParseComparison();
    }

    // After an operand either IS [NOT] NULL or an operator must follow, so a bare field name is
    // not a valid condition. Any symbol other than a bracket is taken as the operator, and "!=" is
    // stored as "<>" so the evaluator sees one spelling.
    std::unique_ptr<TNode> ParseComparison()
    {
        if (IsSymbol("(")) {
            Advance();
            auto inner = ParseOr();
            if (!IsSymbol(")"))
                Error();
            Advance();
            return inner;
        }
        auto l = ParseOperand();
        if (IsWord("IS")) {
            Advance();
            auto n = Binary(TNode::TKind::IsNull, std::move(l), nullptr);
            if (IsWord("NOT")) {
                n->Op = QStringLiteral("NOT");
                Advance();
            }
            if (!IsWord("NULL"))
                Error();
            Advance();
            return n;
        }
        QString op;
        if (IsWord("LIKE"))
            op = QStringLiteral("LIKE");
        else if (FTok.Kind == TToken::TKind::Symbol && FTok.Text != QLatin1String("(") &&
                 FTok.Text != QLatin1String(")"))
            op = FTok.Text == QLatin1String("!=") ? QStringLiteral("<>") : FTok.Text;
        else
            Error();
        Advance();
        auto n = Binary(TNode::TKind::Compare, std::move(l), ParseOperand());
        n->Op = op;
        return n;
    }

    // Numbers are parsed to double here, so 5 and 5.0 compare equal later.
    std::unique_ptr<TNode> ParseOperand()
    {
        auto n = std::make_unique<TNode>();
        switch (FTok.Kind) {
        case TToken::TKind::Word:
            n->Kind = TNode::TKind::Field;
            n->Name = FTok.Text;
            break;
        case TToken::TKind::Number:
            n->Kind = TNode::TKind::Number;
            n->Value = FTok.Text.toDouble();
            break;
        case TToken::TKind::Text:
            n->Kind = TNode::TKind::Text;
            n->Value = FTok.Text;
            break;
        default:
            Error();
        }
        Advance();
        return n;
    }

    QString FText;
    int FPos = 0;
    TToken FTok;
};

// Dates and times compare as day numbers with the time as fraction.
QVariant Normalise(const QVariant &v)
{
    // Invalid and null both become null, which comparisons treat as no match.
    if (!v.isValid() || v.isNull())
        return QVariant();
    const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0));
    switch (v.typeId()) {
    case QMetaType::QDate:
        return double(zero.date().daysTo(v.toDate()));
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // The time becomes a fraction of a day: 01.01.1900 12:00 gives 2 + 0.5 = 2.5.
        return double(zero.date().daysTo(dt.date())) + dt.time().msecsSinceStartOfDay() / 86400000.0;
    }
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Double:
    case QMetaType::Bool:
        return v.toDouble();
    default:
        return v.toString();
    }
}

// Only leaves yield values. Field values are normalised, while literals stay as parsed (double or
// text); other nodes give null.
QVariant Evaluate(const TNode &n, const std::function<QVariant(const QString &)> &value)
{
    switch (n.Kind) {
    case TNode::TKind::Field:
        return Normalise(value(n.Name));
    case TNode::TKind::Number:
    case TNode::TKind::Text:
        return n.Value;
    default:
        break;
    }
    return QVariant();
}

bool Test(const TNode &n, const std::function<QVariant(const QString &)> &value)
{
    switch (n.Kind) {
    case TNode::TKind::Or:
        return Test(*n.Left, value) || Test(*n.Right, value);
    case TNode::TKind::And:
        return Test(*n.Left, value) && Test(*n.Right, value);
    case TNode::TKind::Not:
        return !Test(*n.Left, value);
    case TNode::TKind::IsNull: {
        const bool isNull = Evaluate(*n.Left, value).isNull();
        return n.Op.isEmpty() ? isNull : !isNull;
    }
    case TNode::TKind::Compare: {
        const QVariant a = Evaluate(*n.Left, value), b = Evaluate(*n.Right, value);
        // A null on either side makes every comparison false, <> included, so "A <> 'x'" skips
        // rows where A is null.
        if (a.isNull() || b.isNull())
            return false;
        if (n.Op == QLatin1String("LIKE")) {
            // Builds an anchored regular expression from the pattern: % matches any run, _ matches
            // one character, and everything else is escaped. Matching is case-sensitive, so
            // 'M_ller%' matches "Müller AG" but not "müller".
            QString pattern;
            for (const QChar ch : b.toString()) {
                if (ch == QLatin1Char('%'))
                    pattern += QLatin1String(".*");
                else if (ch == QLatin1Char('_'))
                    pattern += QLatin1Char('.');
                else
                    pattern += QRegularExpression::escape(QString(ch));
            }
            return QRegularExpression(QStringLiteral("\\A") + pattern + QStringLiteral("\\z"),
                                      QRegularExpression::DotMatchesEverythingOption)
                .match(a.toString())
                .hasMatch();
        }
        int r = 0;
        // The comparison is numeric when either side is a double, with the other side parsed from
        // its text; if that fails, both sides compare as text. Field text "10" against 9 is
        // numeric (10 > 9), while "abc" against 9 compares "abc" with "9" as text.
        if (a.typeId() == QMetaType::Double || b.typeId() == QMetaType::Double) {
            bool okA = true, okB = true;
            const double x = a.typeId() == QMetaType::Double ? a.toDouble() : a.toString().toDouble(&okA);
            const double y = b.typeId() == QMetaType::Double ? b.toDouble() : b.toString().toDouble(&okB);
            if (!okA || !okB)
                r = QString::compare(a.toString(), b.toString());
            else
                r = x < y ? -1 : (x > y ? 1 : 0);
        } else {
            // Text comparison is case-sensitive, by character code.
            r = QString::compare(a.toString(), b.toString());
        }
        if (n.Op == QLatin1String("="))
            return r == 0;
        if (n.Op == QLatin1String("<>"))
            return r != 0;
        if (n.Op == QLatin1String("<"))
            return r < 0;
        if (n.Op == QLatin1String("<="))
            return r <= 0;
        if (n.Op == QLatin1String(">"))
            return r > 0;
        if (n.Op == QLatin1String(">="))
            return r >= 0;
        return false;
    }
    default:
        // A leaf on its own counts as true when its value is not null.
        return !Evaluate(n, value).isNull();
    }
}
} // namespace

// Parses at construction, so invalid text throws before any object exists.
TFilterExpression::TFilterExpression(const QString &text) : FRoot(TParser(text).Parse()) {}

TFilterExpression::~TFilterExpression() = default;

// Calls value once per field reference as the tree is walked. OR and AND stop early, so an unknown
// field in a branch that is skipped raises no error for that row.
bool TFilterExpression::Matches(const std::function<QVariant(const QString &)> &value) const
{
    return Test(*FRoot, value);
}
