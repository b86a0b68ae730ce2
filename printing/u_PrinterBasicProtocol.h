#pragma once
// The printer engine: prints text in lines and columns on the printer's canvas.
//
// A page is a grid: lines of one line height counted from the top of the printable area, and
// character cells of one "W" width counted from the left margin. The engine advances line by line,
// breaks pages by itself and prints the page header again on every new page (PrintHeader, which
// each printout overrides), counts the pages and lays out the pages before FirstPage without
// drawing them. It never begins or ends the document: the print command does.
#include "platform/u_printcanvas.h"

#include <QString>
#include <QStringList>
#include <vector>

// Splits text at every separator: the piece before the first separator as it stands, every later
// piece trimmed, so that separators in a row (blanks between them or not) give no empty pieces.
void SplitAtChar(const QString &text, QStringList &list, QChar separator);

// Word wrap of one trimmed paragraph without CR to lines of about limit characters, joined with CR LF.
// Lines end after a blank, ",", "-", "." or ";" once they hold limit characters; a word longer
// than the limit is never cut. A passage between two apostrophes or two double quotes is never
// broken; a quote character with no partner further on is an ordinary character.
QString WrapText(const QString &paragraph, int limit);

class TPrinterBasicProtocol
{
  public:
    explicit TPrinterBasicProtocol(TPrintCanvas &canvas);
    virtual ~TPrinterBasicProtocol() = default;
    TPrinterBasicProtocol(const TPrinterBasicProtocol &) = delete;
    TPrinterBasicProtocol &operator=(const TPrinterBasicProtocol &) = delete;

    // The page header; empty here. A printout calls it once before its first row, the page break
    // on every new page.
    virtual void PrintHeader() {}

    void PrintText(const QString &text);
    void PrintLn(const QString &text);
    void PrintAt(int column, const QString &text);
    void PrintAtLn(int column, const QString &text);
    void PrintRight(int column, const QString &text);
    void PrintRule();
    void PrintFooter(const QString &text);
    // One table row: columns[i] is the start column of cell i, a negative entry the same column
    // with the cell's lines aligned to the right. At most 1024 cells, one column per text.
    void PrintRow(const QStringList &texts, const std::vector<int> &columns);

    void SetFontNormal();
    void SetFontBold();
    void SetFontSmall();

    bool CheckPageBreak();
    int LinesLeft() const;
    bool PagePrintable() const;
    void OutputText(int x, int y, const QString &text);

    static constexpr int MaxRowCells = 1024;

    int LinesPerPage = 0;
    int CharsPerLine = 0;
    bool AutoPageBreak = true;
    int LeftMargin = 3;
    int TopMargin = 2;
    int BottomMargin = 1;
    TPrintCanvas *Canvas;
    int CurrentLine = 2;
    int CharWidth = 0;
    int LineHeight = 0;
    int PageWidth = 0;
    int PageHeight = 0;
    int CurrentPage = 1;
    int FirstPage = 0;

  private:
    void NextLine();
    bool FHeaderAfterBreak = false;
};
