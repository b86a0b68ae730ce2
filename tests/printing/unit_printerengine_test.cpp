// The printer engine on a recording canvas: grid, positions, wrap, rows, page breaks, first page.
#include "base/u_logfile.h"
#include "platform/u_printcanvas.h"
#include "printing/u_PrinterBasicProtocol.h"

#include <QFile>
#include <QTemporaryDir>
#include <gmock/gmock.h>

using ::testing::ElementsAre;

namespace
{
// A printout with a header of a chosen number of lines.
class THeaderPrintout : public TPrinterBasicProtocol
{
  public:
    using TPrinterBasicProtocol::TPrinterBasicProtocol;
    int HeaderLines = 2;
    // Counts every call of PrintHeader, both the one a test makes and those the engine makes at
    // page breaks. That is why one explicit call plus two breaks gives 3.
    int HeadersPrinted = 0;
    // Bold for the header and the small font afterwards, so the tests can see which font a break
    // leaves in force for the rows that follow.
    void PrintHeader() override
    {
        ++HeadersPrinted;
        SetFontBold();
        // The page number in the first header line lets the tests find which sheet each header
        // landed on, as "Kopf 2" or "Kopf 3".
        PrintLn(QStringLiteral("Kopf %1").arg(CurrentPage));
        // The loop starts at 1 because the "Kopf" line is already one of the HeaderLines;
        // HeaderLines = 2 adds exactly one "Kopfzeile".
        for (int i = 1; i < HeaderLines; ++i)
            PrintLn(QStringLiteral("Kopfzeile"));
        // Rows printed after any header therefore use the small font; the page-break test checks
        // that "Zeile 44" has size 8 on the new page.
        SetFontSmall();
    }
};

// 3000 x 2000 device units, every character 20 wide and 40 high: 50 lines of 147 cells.
struct TEngineTest : ::testing::Test {
    TRecordingPrintCanvas Canvas;
    // Each test starts with an open document on its canvas; the loops that make their own canvas
    // call BeginDoc the same way before building an engine.
    void SetUp() override { Canvas.BeginDoc(); }
    // The most recent TextOut record, so a check can follow directly after the print call that
    // made it.
    TCanvasCall LastText() const { return Canvas.CallsOf(QStringLiteral("TextOut")).back(); }
};
} // namespace

TEST_F(TEngineTest, GridIsMeasuredOnWInTheNormalFont)
{
    // Only "W" in the 10-point plain font is 25 wide; anything else is 7 per character. A
    // CharWidth of 25 therefore proves the grid was measured on "W" in that font and no other.
    Canvas.FWidthOf = [](const QString &text, const TPrintFont &font) {
        return text == QLatin1String("W") && font.Size == 10 && font.Style == fsNone ? 25
                                                                                     : 7 * int(text.size());
    };
    TPrinterBasicProtocol p(Canvas);
    EXPECT_EQ(p.CharWidth, 25);
    EXPECT_EQ(p.LineHeight, 40);
    EXPECT_EQ(p.PageWidth, 3000);
    EXPECT_EQ(p.PageHeight, 2000);
    EXPECT_EQ(p.LinesPerPage, 50);
    // 3000 / 25 = 120 cells, less 3, gives 117 usable cells a line.
    EXPECT_EQ(p.CharsPerLine, 3000 / 25 - 3);
    EXPECT_EQ(p.CurrentLine, 2);
    EXPECT_EQ(p.CurrentPage, 1);
    EXPECT_EQ(p.FirstPage, 0);
    EXPECT_EQ(Canvas.Font(), (TPrintFont{"Arial", 10, fsNone, TFontPitch::fpFixed}));
    p.SetFontBold();
    EXPECT_EQ(Canvas.Font(), (TPrintFont{"Arial", 10, fsBold, TFontPitch::fpFixed}));
    // The small font differs from the bold one in size as well as pitch: 8 points and variable,
    // against 10 points and fixed.
    p.SetFontSmall();
    EXPECT_EQ(Canvas.Font(), (TPrintFont{"Arial", 8, fsNone, TFontPitch::fpVariable}));
}

TEST_F(TEngineTest, TextsAndRulesStandOnTheGrid)
{
    TPrinterBasicProtocol p(Canvas);
    p.CurrentLine = 5;
    p.PrintText(QStringLiteral(" links "));
    EXPECT_EQ(LastText().Text, " links ");
    EXPECT_EQ(LastText().X, 60);
    EXPECT_EQ(LastText().Y, 200);
    p.PrintAt(10, QStringLiteral("_"));
    EXPECT_EQ(LastText().Text, "_");
    // Column 10 lies after the 3 margin cells: (3 + 10) * 20 = 260.
    EXPECT_EQ(LastText().X, 260);
    p.PrintRight(10, QStringLiteral("abc"));
    // Right-aligned text ends at column 10's left edge, so it starts 3 characters * 20 = 60
    // earlier.
    EXPECT_EQ(LastText().X, 260 - 60);
    p.PrintFooter(QStringLiteral("Fuss"));
    EXPECT_EQ(LastText().X, 60);
    // The footer sits two line heights above the page bottom, and the CurrentLine check below
    // shows it leaves the line counter alone.
    EXPECT_EQ(LastText().Y, 2000 - 80);
    EXPECT_EQ(p.CurrentLine, 5);

    const auto drawn = Canvas.Texts().size();
    p.PrintLn(QStringLiteral(" _ "));
    p.PrintLn(QString());
    // Neither the blank-and-underscore line nor the empty line adds to Canvas.Texts(), yet each
    // still moves CurrentLine on by one: 5 to 7.
    EXPECT_EQ(Canvas.Texts().size(), drawn);
    EXPECT_EQ(p.CurrentLine, 7);

    p.PrintRule();
    const auto rule = Canvas.CallsOf(QStringLiteral("Line")).back();
    EXPECT_EQ(rule.X, 60);
    EXPECT_EQ(rule.X2, 3000 - 60);
    // A rule lies halfway down its line: 7 * 40 + 40 / 2 = 300. It spans from the left margin to
    // the same margin short of the right edge.
    EXPECT_EQ(rule.Y, 300);
    EXPECT_EQ(rule.Y2, 300);
    EXPECT_EQ(p.CurrentLine, 8);
}

// Y is Line * LineHeight + LineHeight / 2, rounded half to even. For example, 51 and 7 give 382.5,
// which becomes 382; 53 and 1 give 79.5, which becomes 80; 51 and 8 give 433.5, which becomes 434.
TEST_F(TEngineTest, RuleRoundsTheHalfLineToEven)
{
    struct {
        int LineHeight, Line, Y;
    } cases[] = {{51, 7, 382}, {50, 7, 375}, {53, 0, 26}, {53, 1, 80}, {51, 8, 434}};
    for (const auto &c : cases) {
        TPrinterBasicProtocol p(Canvas);
        // LineHeight and CurrentLine are overwritten after construction, which replaces the values
        // measured on the canvas.
        p.LineHeight = c.LineHeight;
        p.CurrentLine = c.Line;
        p.PrintRule();
        EXPECT_EQ(Canvas.CallsOf(QStringLiteral("Line")).back().Y, c.Y) << c.LineHeight << " " << c.Line;
    }
}

TEST(WrapText, BreaksAfterBreakCharactersOnceTheLimitIsReached)
{
    // The quoted passage is 20 characters, twice the limit of 10, yet it stays on one line.
    const QString passage = QStringLiteral("'") + QString(18, u'b') + QStringLiteral("'");
    struct {
        QString Text;
        int Limit;
        QStringList Lines;
    } cases[] = {
        {"abcdefghi jkl", 10, {"abcdefghi ", "jkl"}},
        {"abcdefghijkl mn", 10, {"abcdefghijkl ", "mn"}},
        {"a-b-c-d-e-f", 4, {"a-b-", "c-d-", "e-f"}},
        {"aaa " + passage + " ccc", 10, {"aaa ", passage + " ", "ccc"}},
        {"Anna \"Bau, Kauf. Tausch\" GmbH", 6, {"Anna ", "\"Bau, Kauf. Tausch\" ", "GmbH"}},
        {"kurz", 10, {"kurz"}},
        {"", 10, {}},
        // A break character at the start of a line is not a place to break.
        {",abcdef", 3, {",abcdef"}},
        // Nothing but break characters after the end stays on the line.
        {"abcdefghij ,;", 10, {"abcdefghij ,;"}},
        // A quote with no partner is an ordinary character.
        {"Sean O'Brien, Dublin, Irland", 10, {"Sean ", "O'Brien, ", "Dublin, ", "Irland"}},
        {"Zoll 5\" Rohr, lang", 8, {"Zoll 5\" ", "Rohr, ", "lang"}},
    };
    for (const auto &c : cases) {
        // WrapText joins its lines with CRLF. An empty result is compared as no lines at all,
        // because splitting an empty string would give one empty piece.
        const QString wrapped = WrapText(c.Text, c.Limit);
        EXPECT_EQ(wrapped.isEmpty() ? QStringList() : wrapped.split(QStringLiteral("\r\n")), c.Lines)
            << c.Text.toStdString();
    }
}

TEST(SplitAtChar, GivesNoEmptyPiecesAfterTheFirst)
{
    QStringList list;
    // Between the first "\r" pair there is an empty piece and then a piece of one blank; both
    // vanish, and "B " keeps its trailing blank.
    SplitAtChar(QStringLiteral("A \r\r \rB \rC"), list, u'\r');
    EXPECT_THAT(list, ElementsAre("A ", "B ", "C"));
    list.clear();
    SplitAtChar(QStringLiteral("\r A"), list, u'\r');
    // A first piece stays even when empty, while the later piece " A" comes back as "A".
    EXPECT_THAT(list, ElementsAre("", "A"));
}

TEST_F(TEngineTest, RowWrapsEachCellIntoItsColumn)
{
    TPrinterBasicProtocol p(Canvas);
    p.CurrentLine = 10;
    // Cell widths: 0..4 -> 5 cells (limit 10), 4..9 -> 6 cells (limit 12), last to 147.
    p.PrintRow({QStringLiteral("abcdefghi jkl"), QStringLiteral("A\r\r\rB\nC\r\nD"), QStringLiteral("  ")},
               {0, 4, 9});
    struct {
        QString Text;
        int X, Y;
    } expected[] = {{"abcdefghi", 60, 400}, {"A", 140, 400}, {"jkl", 60, 440},
                    {"B", 140, 440},        {"C", 140, 480}, {"D", 140, 520}};
    const auto texts = Canvas.CallsOf(QStringLiteral("TextOut"));
    ASSERT_EQ(texts.size(), std::size(expected));
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(texts[i].Text, expected[i].Text);
        EXPECT_EQ(texts[i].X, expected[i].X) << i;
        EXPECT_EQ(texts[i].Y, expected[i].Y) << i;
    }
    // The row takes as many lines as its tallest cell: A, B, C and D make 4 lines, and 10 + 4 =
    // 14.
    EXPECT_EQ(p.CurrentLine, 14);

    // Empty and blank cells take no line.
    p.PrintRow({QString(), QStringLiteral(" \r\n ")}, {0, 5});
    EXPECT_EQ(p.CurrentLine, 14);
}

TEST_F(TEngineTest, NegativeColumnAlignsTheCellToTheRight)
{
    TPrinterBasicProtocol p(Canvas);
    p.PrintRow({QStringLiteral("12"), QStringLiteral("x")}, {-20, 40});
    // Ends at the left edge of column 39.
    EXPECT_EQ(Canvas.Texts().first(), "12");
    // A negative column -20 right-aligns the cell to end at the left edge of cell 39, one before
    // the next column at 40: (3 + 39) * 20 = 840, less the width 40 of "12".
    EXPECT_EQ(Canvas.CallsOf(QStringLiteral("TextOut")).front().X, (3 + 39) * 20 - 40);
    p.PrintRow({QStringLiteral("x"), QStringLiteral("9")}, {0, -140});
    // In the last column the right edge is cell 146, the last of 147: (3 + 146) * 20 = 2980, less
    // 20 for "9".
    EXPECT_EQ(LastText().X, (3 + 146) * 20 - 20);
}

TEST_F(TEngineTest, UnclosedApostropheDoesNotRunOverTheNextColumn)
{
    TPrinterBasicProtocol p(Canvas);
    p.PrintRow({QStringLiteral("Sean O'Brien, Am Hafen 12, 12345 Dublin Nord"), QStringLiteral("Kauf")},
               {0, 10});
    for (const auto &call : Canvas.CallsOf(QStringLiteral("TextOut"))) {
        if (call.X == 60) {
            // By the row test's rule of twice the cells, column 0 up to 10 spans 11 cells and
            // allows 22 characters. The lone apostrophe must not glue the rest of the address into
            // one line. X 60 picks out the first column's lines.
            EXPECT_LE(call.Text.size(), 22) << call.Text.toStdString();
        }
    }
}

TEST_F(TEngineTest, PageBreakRepeatsTheHeaderAndKeepsTheFont)
{
    THeaderPrintout p(Canvas);
    // Only this first header is called by the test; the engine prints the other two at the two
    // page breaks.
    p.PrintHeader();
    // Lines 2..46 of every page; the header takes 2 of them, so 43 lines a page.
    for (int i = 1; i <= 100; ++i)
        p.PrintLn(QStringLiteral("Zeile %1").arg(i));
    EXPECT_EQ(p.CurrentPage, 3);
    EXPECT_EQ(p.HeadersPrinted, 3);
    EXPECT_EQ(Canvas.NewPageCount(), 2);
    EXPECT_EQ(p.CurrentLine, 2 + 2 + 100 - 86);

    const auto texts = Canvas.CallsOf(QStringLiteral("TextOut"));
    auto find = [&](const QString &t) {
        return *std::find_if(texts.begin(), texts.end(), [&](const TCanvasCall &c) { return c.Text == t; });
    };
    EXPECT_EQ(find("Kopf 2").Sheet, 2);
    EXPECT_EQ(find("Kopf 2").Y, 80);
    EXPECT_EQ(find("Kopf 2").Font.Style, unsigned(fsBold));
    EXPECT_EQ(find("Zeile 43").Sheet, 1);
    EXPECT_EQ(find("Zeile 43").Y, 46 * 40);
    EXPECT_EQ(find("Zeile 44").Sheet, 2);
    EXPECT_EQ(find("Zeile 44").Y, 4 * 40);
    EXPECT_EQ(find("Zeile 44").Font.Size, 8);
    EXPECT_EQ(find("Kopf 3").Sheet, 3);
    // Every page is drawn from the same origin.
    for (const auto &c : Canvas.CallsOf(QStringLiteral("SetViewportOrigin")))
        EXPECT_TRUE(c.X == 0 && c.Y == 0);
}

TEST_F(TEngineTest, RowRunningOverThePageEndContinuesBelowTheHeader)
{
    THeaderPrintout p(Canvas);
    p.CurrentLine = 45;
    p.PrintRow({QStringLiteral("a\rb\rc\rd")}, {0});
    const auto texts = Canvas.CallsOf(QStringLiteral("TextOut"));
    ASSERT_EQ(Canvas.Texts(), (QStringList{"a", "b", "Kopf 2", "Kopfzeile", "c", "d"}));
    EXPECT_EQ(texts[4].Y, 4 * 40);
    EXPECT_EQ(texts[4].Sheet, 2);
    EXPECT_EQ(p.CurrentLine, 6);
}

// Pages before FirstPage still go through layout, so the page count and the header count rise, but
// nothing is drawn and no new sheet is started. FirstPage 0 and 1 behave alike, and 9 lies beyond
// the fifth page, so it draws nothing.
TEST_F(TEngineTest, PagesBeforeFirstPageAreLaidOutButNotDrawn)
{
    struct {
        int FirstPage;
        QStringList Headers;
        int NewPages;
    } cases[] = {
        {0, {"Kopf 1", "Kopf 2", "Kopf 3", "Kopf 4", "Kopf 5"}, 4},
        {1, {"Kopf 1", "Kopf 2", "Kopf 3", "Kopf 4", "Kopf 5"}, 4},
        {3, {"Kopf 3", "Kopf 4", "Kopf 5"}, 2},
        {5, {"Kopf 5"}, 0},
        {9, {}, 0},
    };
    for (const auto &c : cases) {
        TRecordingPrintCanvas canvas;
        canvas.BeginDoc();
        THeaderPrintout p(canvas);
        p.FirstPage = c.FirstPage;
        p.PrintHeader();
        // 100 lines and 100 rules, 43 a page: 5 pages.
        for (int i = 1; i <= 100; ++i) {
            p.PrintLn(QStringLiteral("Zeile %1").arg(i));
            p.PrintRule();
        }
        EXPECT_EQ(p.CurrentPage, 5);
        // HeadersPrinted counts the skipped pages as well, so it is 5 in every case.
        EXPECT_EQ(p.HeadersPrinted, 5);
        QStringList headers;
        for (const auto &t : canvas.CallsOf(QStringLiteral("TextOut")))
            if (t.Text.startsWith(QLatin1String("Kopf ")))
                headers << t.Text;
        EXPECT_EQ(headers, c.Headers) << c.FirstPage;
        EXPECT_EQ(canvas.NewPageCount(), c.NewPages) << c.FirstPage;
        if (!c.Headers.isEmpty()) {
            // The first printable page goes onto the sheet the document began with.
            EXPECT_EQ(canvas.Texts().first(), c.Headers.first());
            // Case 3, for example, puts "Kopf 3" on sheet 1 and needs only 2 new pages, for pages
            // 4 and 5.
            EXPECT_EQ(canvas.CallsOf(QStringLiteral("TextOut")).front().Sheet, 1);
        } else {
            EXPECT_TRUE(canvas.CallsOf(QStringLiteral("TextOut")).empty());
            EXPECT_TRUE(canvas.CallsOf(QStringLiteral("Line")).empty());
        }
    }
}

TEST_F(TEngineTest, PageTooSmallForTheHeaderIsAPrintError)
{
    // 2000 / 40 = 50 lines; a page breaks when line 47 is reached, a header from line 2 on.
    for (int headerLines : {45, 60}) {
        TRecordingPrintCanvas canvas;
        canvas.BeginDoc();
        THeaderPrintout p(canvas);
        p.HeaderLines = headerLines;
        EXPECT_THROW(p.PrintHeader(), EPrintError) << headerLines;
        // The header is tried no more than three times before the error.
        EXPECT_LE(p.HeadersPrinted, 3);
        // The font in force before the break is back.
        EXPECT_EQ(canvas.Font().Style, unsigned(fsBold));
    }
    // One line less leaves room for a row.
    THeaderPrintout fits(Canvas);
    fits.HeaderLines = 44;
    fits.PrintHeader();
    fits.PrintLn(QStringLiteral("Zeile"));
    EXPECT_EQ(fits.CurrentPage, 2);
}

TEST_F(TEngineTest, FontWithoutWidthIsAPrintError)
{
    Canvas.FWidthOf = [](const QString &, const TPrintFont &) { return 0; };
    // A zero character width is refused while the engine is being built, before anything is drawn.
    EXPECT_THROW(TPrinterBasicProtocol p(Canvas), EPrintError);
    // Restoring the default width checks zero line height on its own.
    Canvas.FWidthOf = nullptr;
    Canvas.FLineHeight = 0;
    EXPECT_THROW(TPrinterBasicProtocol p(Canvas), EPrintError);
}

TEST_F(TEngineTest, MeasurementsGoToTheLogAtTheirLevels)
{
    QTemporaryDir dir;
    // LogFolder and LogLevel are globals shared with other tests, so the end of this test puts
    // both back.
    LogFolder = dir.path() + QStringLiteral("/");
    const int savedLevel = LogLevel;
    auto logText = [] {
        QFile f(LogFileName());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    LogLevel = 30;
    {
        TPrinterBasicProtocol p(Canvas);
    }
    // At level 30 only the page size goes to the log.
    EXPECT_THAT(logText().toStdString(), ::testing::HasSubstr("Drucker  W,H: 3000 x 2000"));
    EXPECT_THAT(logText().toStdString(), ::testing::Not(::testing::HasSubstr("cpl,TW,TH")));
    LogLevel = 200;
    {
        TPrinterBasicProtocol p(Canvas);
    }
    // At level 200 the grid is logged too: 147 cells a line, 20 wide and 40 high.
    EXPECT_THAT(logText().toStdString(), ::testing::HasSubstr("Drucker  cpl,TW,TH: 147#20#40"));
    LogLevel = savedLevel;
    LogFolder.clear();
}
