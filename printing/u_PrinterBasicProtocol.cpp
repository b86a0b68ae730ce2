/*
 * Lays out text on a line-and-column grid measured once from the normal font's "W", drawing it on
 * the canvas. Positions come from CurrentLine times LineHeight and from LeftMargin plus a column
 * times CharWidth. Every printing call that ends a line goes through NextLine, which may break the
 * page through CheckPageBreak, and that in turn runs the overridable PrintHeader. PrintRow first
 * splits and wraps each cell into lines, then prints the cells line by line. CurrentLine,
 * CurrentPage and FHeaderAfterBreak are shared by all of these calls.
 */
#include "printing/u_PrinterBasicProtocol.h"

#include "base/u_logfile.h"
#include "platform/u_strings.h"
#include "printing/graph.h"

#include <stdexcept>

void SplitAtChar(const QString &text, QStringList &list, QChar separator)
{
    QString rest = text;
    qsizetype pos;
    while ((pos = rest.indexOf(separator)) >= 0) {
        list << rest.left(pos);
        rest = TrimControl(rest.mid(pos + 1));
    }
    // An empty remainder is dropped, so empty text adds nothing to the list.
    if (!rest.isEmpty())
        list << rest;
}

namespace
{
bool IsBreakChar(QChar c)
{
    return c == u' ' || c == u',' || c == u'-' || c == u'.' || c == u';';
}

bool IsQuoteChar(QChar c)
{
    return c == u'\'' || c == u'"';
}

bool OnlyBreakChars(const QString &text, qsizetype from)
{
    for (qsizetype i = from; i < text.size(); ++i)
        if (!IsBreakChar(text.at(i)))
            return false;
    return true;
}
} // namespace

// Example with limit 5: "ab cd ef" gives "ab " (the blank at index 2 ends the line once "ab cd"
// reaches 5 characters), then "cd ", then "ef".
QString WrapText(const QString &paragraph, int limit)
{
    QStringList lines;
    const qsizetype n = paragraph.size();
    qsizetype lineStart = 0;
    while (lineStart < n) {
        qsizetype lastBreak = -1;
        // With no usable break, the rest of the paragraph stays one line, so an over-long word is
        // kept whole.
        qsizetype lineEnd = n; // exclusive
        QChar quote;
        bool inQuote = false;
        for (qsizetype i = lineStart; i < n; ++i) {
            const QChar c = paragraph.at(i);
            if (inQuote) {
                if (c == quote)
                    inQuote = false;
            } else if (IsQuoteChar(c) && paragraph.indexOf(c, i + 1) >= 0) {
                // Only a quote that is closed further on holds its passage together: a lone
                // apostrophe (O'Brien) would otherwise glue the rest of the text into one line
                // that runs over the next columns.
                inQuote = true;
                quote = c;
            } else if (IsBreakChar(c) && i > lineStart) {
                lastBreak = i;
            }
            // After a closing quote, a break before the quoted passage can end the line, moving
            // the passage whole to the next line.
            if (!inQuote && i - lineStart + 1 >= limit && lastBreak >= 0) {
                lineEnd = lastBreak + 1;
                break;
            }
        }
        // Trailing blanks or punctuation stay on this line instead of forming a line of their own.
        if (lineEnd < n && OnlyBreakChars(paragraph, lineEnd))
            lineEnd = n;
        lines << paragraph.mid(lineStart, lineEnd - lineStart);
        lineStart = lineEnd;
    }
    return lines.join(QStringLiteral("\r\n"));
}

// ---- TPrinterBasicProtocol --------------------------------------------------------------------

TPrinterBasicProtocol::TPrinterBasicProtocol(TPrintCanvas &canvas) : Canvas(&canvas)
{
    // Text is drawn without filling its background: the canvas never paints one.
    FirstPage = 0;
    LeftMargin = 3;
    TopMargin = 2;
    BottomMargin = 1;
    CurrentLine = TopMargin;
    CurrentPage = 1;
    AutoPageBreak = true;
    SetFontNormal();
    // Measured after SetFontNormal, so the grid follows the normal font; later font changes leave
    // it unchanged.
    CharWidth = Canvas->TextWidth(QStringLiteral("W"));
    LineHeight = Canvas->TextHeight(QStringLiteral("W"));
    PageWidth = Canvas->PageWidth();
    PageHeight = Canvas->PageHeight();
    WriteLog(QStringLiteral("Drucker  W,H: %1 x %2").arg(PageWidth).arg(PageHeight), 30);
    // A font that measures nothing would give no grid at all.
    if (CharWidth <= 0 || LineHeight <= 0)
        throw EPrintError(QStringLiteral("Die Druckerschrift \"%1\" lässt sich nicht messen (W: %2 x %3).")
                              .arg(Canvas->Font().Name)
                              .arg(CharWidth)
                              .arg(LineHeight));
    // Integer division, for example a page height of 3000 and a line height of 50 gives 60 lines.
    LinesPerPage = PageHeight / LineHeight;
    // The margin is subtracted from the character count: a width of 2400 with a character width of
    // 30 gives 80 - 3 = 77 columns.
    CharsPerLine = PageWidth / CharWidth - LeftMargin;
    WriteLog(QStringLiteral("Drucker  cpl,TW,TH: %1#%2#%3").arg(CharsPerLine).arg(CharWidth).arg(LineHeight),
             200);
}

void TPrinterBasicProtocol::SetFontNormal()
{
    Canvas->SetFont(TPrintFont{QStringLiteral("Arial"), 10, fsNone, TFontPitch::fpFixed});
}

void TPrinterBasicProtocol::SetFontBold()
{
    Canvas->SetFont(TPrintFont{QStringLiteral("Arial"), 10, fsBold, TFontPitch::fpFixed});
}

void TPrinterBasicProtocol::SetFontSmall()
{
    Canvas->SetFont(TPrintFont{QStringLiteral("Arial"), 8, fsNone, TFontPitch::fpVariable});
}

int TPrinterBasicProtocol::LinesLeft() const
{
    return LinesPerPage - TopMargin - BottomMargin - CurrentLine;
}

bool TPrinterBasicProtocol::PagePrintable() const
{
    // With FirstPage 0 every page prints, because CurrentPage starts at 1.
    return CurrentPage >= FirstPage;
}

void TPrinterBasicProtocol::OutputText(int x, int y, const QString &text)
{
    // Pages that are skipped still go through the layout and line counting; only the drawing is
    // left out.
    if (PagePrintable())
        Canvas->TextOut(x, y, text);
}

void TPrinterBasicProtocol::NextLine()
{
    ++CurrentLine;
    CheckPageBreak();
}

bool TPrinterBasicProtocol::CheckPageBreak()
{
    // Without AutoPageBreak, CurrentLine keeps counting past the page's end.
    if (LinesLeft() > 0 || !AutoPageBreak)
        return false;
    // The header of a new page ran into the page's end: every further page would do the same.
    if (FHeaderAfterBreak)
        throw EPrintError(QStringLiteral("Die Seite ist zu klein für den Seitenkopf."));

    // The destructor runs on a normal return and also when PrintHeader throws, so the flag is
    // cleared and the body's font comes back after the header.
    struct TRestore {
        TPrinterBasicProtocol &Self;
        TPrintFont Font;
        ~TRestore()
        {
            Self.FHeaderAfterBreak = false;
            Self.Canvas->SetFont(Font);
        }
    } restore{*this, Canvas->Font()};

    // A skipped page still counts as a page but starts no new canvas page.
    if (PagePrintable())
        Canvas->NewPage();
    CurrentLine = TopMargin;
    // Every page is drawn from the same origin.
    SetViewportOrigin(*Canvas, 0, 0);
    ++CurrentPage;
    // Set while the header prints, so a break caused by the header itself throws instead of
    // recursing without end.
    FHeaderAfterBreak = true;
    PrintHeader();
    return true;
}

void TPrinterBasicProtocol::PrintText(const QString &text)
{
    // A lone "_" prints nothing, but PrintLn still advances the line.
    if (text.isEmpty() || TrimControl(text) == QLatin1String("_"))
        return;
    OutputText(LeftMargin * CharWidth, CurrentLine * LineHeight, text);
}

void TPrinterBasicProtocol::PrintLn(const QString &text)
{
    PrintText(text);
    NextLine();
}

void TPrinterBasicProtocol::PrintAt(int column, const QString &text)
{
    OutputText((LeftMargin + column) * CharWidth, CurrentLine * LineHeight, text);
}

void TPrinterBasicProtocol::PrintAtLn(int column, const QString &text)
{
    PrintAt(column, text);
    NextLine();
}

void TPrinterBasicProtocol::PrintRight(int column, const QString &text)
{
    // The text ends at the left edge of the given column.
    OutputText((LeftMargin + column) * CharWidth - Canvas->TextWidth(text), CurrentLine * LineHeight, text);
}

void TPrinterBasicProtocol::PrintRule()
{
    if (PagePrintable()) {
        // (CurrentLine + 0.5) * LineHeight, a half rounded to the even neighbour.
        const long long twice = (2LL * CurrentLine + 1) * LineHeight;
        long long y = twice / 2;
        if (twice % 2 != 0 && y % 2 != 0)
            ++y;
        Canvas->Line(LeftMargin * CharWidth, int(y), PageWidth - LeftMargin * CharWidth, int(y));
    }
    NextLine();
}

void TPrinterBasicProtocol::PrintFooter(const QString &text)
{
    // The footer's place is fixed two lines above the page bottom, whatever CurrentLine is.
    OutputText(LeftMargin * CharWidth, PageHeight - 2 * LineHeight, text);
}

void TPrinterBasicProtocol::PrintRow(const QStringList &texts, const std::vector<int> &columns)
{
    const qsizetype n = texts.size();
    if (n > MaxRowCells || qsizetype(columns.size()) != n)
        throw std::invalid_argument("PrintRow: one column per cell, at most 1024 cells");

    std::vector<int> right(n);
    std::vector<QStringList> cells(n);
    qsizetype rowLines = 0;
    for (qsizetype i = 0; i < n; ++i) {
        // For columns {0, -10} and 77 columns per line, cell 0 ends at 10 with a limit of 22, and
        // cell 1 ends at 77 with a limit of 136.
        right[i] = i == n - 1 ? CharsPerLine : std::abs(columns[i + 1]);
        const int limit = 2 * (right[i] - std::abs(columns[i]) + 1);
        // Editors and clipboards give LF or CR LF where the register's texts use CR.
        QString text = texts[i];
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\r")).replace(u'\n', u'\r');
        QStringList paragraphs;
        SplitAtChar(text, paragraphs, u'\r');
        for (const QString &paragraph : paragraphs)
            SplitAtChar(WrapText(TrimControl(paragraph), limit), cells[i], u'\r');
        rowLines = std::max(rowLines, cells[i].size());
    }

    // Each grid line goes through PrintLn, so a page break with its header can fall in the middle
    // of a row.
    for (qsizetype j = 0; j < rowLines; ++j) {
        for (qsizetype i = 0; i < n; ++i) {
            if (j >= cells[i].size())
                continue;
            const QString line = TrimControl(cells[i][j]);
            if (columns[i] >= 0)
                PrintAt(columns[i], line);
            else
                PrintRight(right[i] - 1, line);
        }
        PrintLn(QString());
    }
}
