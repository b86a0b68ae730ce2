#pragma once
// The printer and its drawing surface, as the printouts see them: fonts by face, size, style and
// pitch; text measured and drawn at device positions; lines; the printable page in device units;
// orientation, job title and the document with its pages.
//
// TQtPrintCanvas draws with QPainter on a QPrinter (always at the printer's full resolution).
// TRecordingPrintCanvas records every call for tests and can be told to fail.
// The print target (which QPrinter, which dialog) is replaceable, so that tests can print into a
// PDF file or to a real print queue.
#include "platform/u_printerror.h"

#include <QFont>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QFontMetrics;
class QPainter;
class QPrinter;
class QWidget;

enum class TFontPitch { fpDefault, fpFixed, fpVariable };

// Font styles, combined as bits.
enum TFontStyle : unsigned { fsNone = 0, fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

struct TPrintFont {
    QString Name;
    int Size = 10; // points
    unsigned Style = fsNone;
    TFontPitch Pitch = TFontPitch::fpDefault;
    bool operator==(const TPrintFont &) const = default;
};

enum class TPrinterOrientation { poPortrait, poLandscape };

class TPrintCanvas
{
  public:
    virtual ~TPrintCanvas() = default;

    // Drawing surface. Measuring works before the document begins; drawing only inside it.
    virtual void SetFont(const TPrintFont &font) = 0;
    virtual TPrintFont Font() const = 0;
    virtual int TextWidth(const QString &text) = 0;
    virtual int TextHeight(const QString &text) = 0;
    // Text with its top-left corner at (x, y), background untouched.
    virtual void TextOut(int x, int y, const QString &text) = 0;
    // A straight line with the pen: black, one device unit wide.
    virtual void Line(int x1, int y1, int x2, int y2) = 0;
    // Moves the origin of all later drawing to (x, y) device units from the printable area's corner.
    virtual void SetViewportOrigin(int x, int y) = 0;

    // The printer: printable area of the orientation in force, in device units.
    virtual int PageWidth() = 0;
    virtual int PageHeight() = 0;
    virtual int Resolution() = 0; // device units per inch
    virtual TPrinterOrientation Orientation() const = 0;
    virtual void SetOrientation(TPrinterOrientation orientation) = 0;
    // The job title under which the document is spooled. It must be set before BeginDoc.
    virtual QString Title() const = 0;
    virtual void SetTitle(const QString &title) = 0;

    // The document. Each of these raises EPrintError when the printer refuses.
    virtual void BeginDoc() = 0;
    virtual void NewPage() = 0;
    virtual void EndDoc() = 0;
    virtual bool Printing() const = 0;
};

// Ends the document when the scope is left with the document still open, also by an exception.
// Finish() ends it in the ordinary way, so that a failing end is reported.
class TDocumentGuard
{
  public:
    explicit TDocumentGuard(TPrintCanvas &canvas) : FCanvas(canvas) {}
    ~TDocumentGuard();
    void Finish();
    TDocumentGuard(const TDocumentGuard &) = delete;
    TDocumentGuard &operator=(const TDocumentGuard &) = delete;

  private:
    TPrintCanvas &FCanvas;
};

// QPainter on a QPrinter that the caller owns.
class TQtPrintCanvas : public TPrintCanvas
{
  public:
    explicit TQtPrintCanvas(QPrinter &printer);
    ~TQtPrintCanvas() override;
    TQtPrintCanvas(const TQtPrintCanvas &) = delete;
    TQtPrintCanvas &operator=(const TQtPrintCanvas &) = delete;

    QPrinter &Printer() { return FPrinter; }
    // The font as it is resolved for the printer (QFontInfo on it tells the face really used).
    QFont CurrentQFont() const;

    void SetFont(const TPrintFont &font) override;
    TPrintFont Font() const override { return FFont; }
    int TextWidth(const QString &text) override;
    int TextHeight(const QString &text) override;
    void TextOut(int x, int y, const QString &text) override;
    void Line(int x1, int y1, int x2, int y2) override;
    void SetViewportOrigin(int x, int y) override;
    int PageWidth() override;
    int PageHeight() override;
    int Resolution() override;
    TPrinterOrientation Orientation() const override;
    void SetOrientation(TPrinterOrientation orientation) override;
    QString Title() const override;
    void SetTitle(const QString &title) override;
    void BeginDoc() override;
    void NewPage() override;
    void EndDoc() override;
    bool Printing() const override;

  private:
    QPainter &ActivePainter();
    QPrinter &FPrinter;
    std::unique_ptr<QPainter> FPainter;
    TPrintFont FFont;
    QFont FQFont;
    std::unique_ptr<QFontMetrics> FMetrics;
    int FOriginX = 0;
    int FOriginY = 0;
};

// One recorded call of TRecordingPrintCanvas.
struct TCanvasCall {
    QString
        Op; // SetFont, TextOut, Line, SetViewportOrigin, SetOrientation, SetTitle, BeginDoc, NewPage, EndDoc
    int X = 0;
    int Y = 0;
    int X2 = 0;
    int Y2 = 0;
    QString Text;
    TPrintFont Font; // the font in force when the call came
    int Sheet = 0;   // sheet of the document the call went to (1 after BeginDoc, 0 outside)
};

// Canvas for tests: fixed metrics, every call recorded, failures on request.
class TRecordingPrintCanvas : public TPrintCanvas
{
  public:
    enum class TFailAt { faNone, faBegin, faNewPage, faEnd };

    // Configuration (set before use).
    int FPageWidth = 3000;
    int FPageHeight = 2000;
    int FResolution = 300;
    int FCharWidth = 20;  // width of every character in every font
    int FLineHeight = 40; // height of every text
    // Replaces the width rule when set (font-dependent or zero widths).
    std::function<int(const QString &, const TPrintFont &)> FWidthOf;
    TFailAt FFailAt = TFailAt::faNone;
    int FFailAtNewPage = 1; // with faNewPage: the how-many-th NewPage fails

    // What happened.
    std::vector<TCanvasCall> Calls;
    int Sheets() const { return FSheet; }
    int NewPageCount() const { return FNewPages; }
    // The calls of one kind, in order.
    std::vector<TCanvasCall> CallsOf(const QString &op) const;
    // Texts drawn with TextOut, in order.
    QStringList Texts() const;

    void SetFont(const TPrintFont &font) override;
    TPrintFont Font() const override { return FFont; }
    int TextWidth(const QString &text) override;
    int TextHeight(const QString &text) override;
    void TextOut(int x, int y, const QString &text) override;
    void Line(int x1, int y1, int x2, int y2) override;
    void SetViewportOrigin(int x, int y) override;
    int PageWidth() override { return FPageWidth; }
    int PageHeight() override { return FPageHeight; }
    int Resolution() override { return FResolution; }
    TPrinterOrientation Orientation() const override { return FOrientation; }
    void SetOrientation(TPrinterOrientation orientation) override;
    QString Title() const override { return FTitle; }
    void SetTitle(const QString &title) override;
    void BeginDoc() override;
    void NewPage() override;
    void EndDoc() override;
    bool Printing() const override { return FPrinting; }

  private:
    void Record(const QString &op, int x = 0, int y = 0, int x2 = 0, int y2 = 0, const QString &text = {});
    TPrintFont FFont;
    TPrinterOrientation FOrientation = TPrinterOrientation::poPortrait;
    QString FTitle;
    bool FPrinting = false;
    int FSheet = 0;
    int FNewPages = 0;
};

// ---- The print target -------------------------------------------------------------------------

// A new printer for a print command: the default printer at its full resolution.
std::unique_ptr<QPrinter> NewPrinter();
// Test seam: replaces NewPrinter until called again with an empty function.
using TPrinterFactory = std::function<std::unique_ptr<QPrinter>()>;
void SetPrinterFactory(TPrinterFactory factory);

enum class TPrintRange { prAllPages, prSelection, prPageNums };

// The settings of a print dialog; a command keeps one per dialog, so that it remembers its last use.
struct TPrintDialogOptions {
    // Offer the first page to print from ("ab Seite"), and nothing else of pages. Without it the
    // dialog offers no page choice at all: the printout prints every page it lays out.
    bool PageNums = false;
    bool DisablePrintToFile = false; // do not offer printing to a file
    int MinPage = 0;
    int MaxPage = 0;
    int FromPage = 0;
    int ToPage = 0;
    TPrintRange PrintRange = TPrintRange::prAllPages;
    // Print into a file only (there is no printer to print on): the dialog stands on its file,
    // with no name filled in, so that nothing is written to a file the user did not name.
    bool FileOnly = false;
    // The first page to print: the chosen "from" page only when the user chose a page range in
    // this dialog, otherwise 0 (all pages), whatever an earlier use of the dialog left in FromPage.
    int ChosenFirstPage() const { return PrintRange == TPrintRange::prPageNums ? FromPage : 0; }
};

// Told why the file chosen in the print dialog cannot take the printout (PrintFileRefusal); the
// dialog stays open for another name.
using TPrintFileRefused = std::function<void(const QString &path, const QString &reason)>;

// The platform print dialog on the printer: true when the user chose to print. The printer and
// the options then hold the user's choice. Its own page choices (page set, page list, range to a
// last page, current page, selection) are not offered: the printouts choose their pages
// themselves, and the print job drops whatever would select pages a second time. A file chosen to
// print into is looked at before the dialog takes it, and refused with its real cause.
bool ExecutePrintDialog(QPrinter &printer, TPrintDialogOptions &options, QWidget *parent = nullptr,
                        const TPrintFileRefused &refused = {});
// Test seam: answers every print dialog until called again with an empty function.
using TPrintDialogHandler = std::function<bool(QPrinter &printer, TPrintDialogOptions &options)>;
void SetPrintDialogHandler(TPrintDialogHandler handler);
