#include "platform/u_printcanvas.h"

#include "platform/u_printjob.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPageLayout>
#include <QPainter>
#include <QPen>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <algorithm>

// ---- TDocumentGuard ---------------------------------------------------------------------------

TDocumentGuard::~TDocumentGuard()
{
    if (!FCanvas.Printing())
        return;
    try {
        FCanvas.EndDoc();
    } catch (...) {
        // Already leaving with a failure: that one is the one to report.
    }
}

void TDocumentGuard::Finish()
{
    if (FCanvas.Printing())
        FCanvas.EndDoc();
}

// ---- TQtPrintCanvas ---------------------------------------------------------------------------

namespace
{
QFont ToQFont(const TPrintFont &font)
{
    QFont f(font.Name);
    f.setPointSize(font.Size > 0 ? font.Size : 1);
    f.setBold(font.Style & fsBold);
    f.setItalic(font.Style & fsItalic);
    f.setUnderline(font.Style & fsUnderline);
    f.setStrikeOut(font.Style & fsStrikeOut);
    f.setFixedPitch(font.Pitch == TFontPitch::fpFixed);
    // Device units at the printer's resolution: hinting would only move glyphs off the grid.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}
} // namespace

TQtPrintCanvas::TQtPrintCanvas(QPrinter &printer) : FPrinter(printer)
{
    SetFont(TPrintFont{QStringLiteral("Arial"), 10, fsNone, TFontPitch::fpDefault});
}

TQtPrintCanvas::~TQtPrintCanvas()
{
    if (FPainter && FPainter->isActive())
        FPainter->end();
}

QFont TQtPrintCanvas::CurrentQFont() const
{
    return QFont(FQFont, &FPrinter);
}

QPainter &TQtPrintCanvas::ActivePainter()
{
    if (!Printing())
        throw EPrintError(QStringLiteral("Der Druck ist nicht begonnen."));
    return *FPainter;
}

void TQtPrintCanvas::SetFont(const TPrintFont &font)
{
    // The printouts set their fonts again for every row: keep what is measured already.
    if (FMetrics && font == FFont) {
        if (Printing() && FPainter->font() != FQFont)
            FPainter->setFont(FQFont);
        return;
    }
    FFont = font;
    FQFont = ToQFont(font);
    // Measured at the printer's resolution; kept, since every text drawn needs the ascent.
    FMetrics = std::make_unique<QFontMetrics>(FQFont, &FPrinter);
    if (Printing())
        FPainter->setFont(FQFont);
}

int TQtPrintCanvas::TextWidth(const QString &text)
{
    return FMetrics->horizontalAdvance(text);
}

int TQtPrintCanvas::TextHeight(const QString &)
{
    return FMetrics->height();
}

void TQtPrintCanvas::TextOut(int x, int y, const QString &text)
{
    QPainter &p = ActivePainter();
    p.drawText(QPoint(x, y + FMetrics->ascent()), text);
}

void TQtPrintCanvas::Line(int x1, int y1, int x2, int y2)
{
    ActivePainter().drawLine(x1, y1, x2, y2);
}

void TQtPrintCanvas::SetViewportOrigin(int x, int y)
{
    FOriginX = x;
    FOriginY = y;
    if (Printing()) {
        FPainter->resetTransform();
        FPainter->translate(x, y);
    }
}

int TQtPrintCanvas::PageWidth()
{
    return FPrinter.width();
}

int TQtPrintCanvas::PageHeight()
{
    return FPrinter.height();
}

int TQtPrintCanvas::Resolution()
{
    return FPrinter.resolution();
}

TPrinterOrientation TQtPrintCanvas::Orientation() const
{
    return FPrinter.pageLayout().orientation() == QPageLayout::Landscape ? TPrinterOrientation::poLandscape
                                                                         : TPrinterOrientation::poPortrait;
}

void TQtPrintCanvas::SetOrientation(TPrinterOrientation orientation)
{
    FPrinter.setPageOrientation(orientation == TPrinterOrientation::poLandscape ? QPageLayout::Landscape
                                                                                : QPageLayout::Portrait);
}

QString TQtPrintCanvas::Title() const
{
    return FPrinter.docName();
}

void TQtPrintCanvas::SetTitle(const QString &title)
{
    // The printer takes the job's name when the document begins and ignores it afterwards.
    if (Printing())
        throw EPrintError(QStringLiteral("Der Titel des Druckauftrags kann nach Beginn des Drucks nicht mehr "
                                         "gesetzt werden."));
    FPrinter.setDocName(title);
}

void TQtPrintCanvas::BeginDoc()
{
    if (Printing())
        throw EPrintError(QStringLiteral("Der Druck ist schon begonnen."));
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(&FPrinter) || FPrinter.printerState() == QPrinter::Error)
        throw EPrintError(QStringLiteral("Der Druck konnte nicht begonnen werden."));
    FPainter = std::move(painter);
    SetFont(FFont);
    FPainter->setPen(QPen(Qt::black, 1));
    FPainter->setBackgroundMode(Qt::TransparentMode);
    FPainter->setBrush(Qt::NoBrush);
    FPainter->translate(FOriginX, FOriginY);
}

void TQtPrintCanvas::NewPage()
{
    ActivePainter();
    if (!FPrinter.newPage() || FPrinter.printerState() == QPrinter::Error)
        throw EPrintError(QStringLiteral("Der Drucker konnte keine neue Seite beginnen."));
}

void TQtPrintCanvas::EndDoc()
{
    ActivePainter();
    bool ok = FPainter->end();
    FPainter.reset();
    if (!ok || FPrinter.printerState() == QPrinter::Error)
        throw EPrintError(QStringLiteral("Der Druck konnte nicht abgeschlossen werden."));
}

bool TQtPrintCanvas::Printing() const
{
    return FPainter && FPainter->isActive();
}

// ---- TRecordingPrintCanvas --------------------------------------------------------------------

void TRecordingPrintCanvas::Record(const QString &op, int x, int y, int x2, int y2, const QString &text)
{
    Calls.push_back(TCanvasCall{op, x, y, x2, y2, text, FFont, FPrinting ? FSheet : 0});
}

std::vector<TCanvasCall> TRecordingPrintCanvas::CallsOf(const QString &op) const
{
    std::vector<TCanvasCall> result;
    for (const auto &c : Calls)
        if (c.Op == op)
            result.push_back(c);
    return result;
}

QStringList TRecordingPrintCanvas::Texts() const
{
    QStringList result;
    for (const auto &c : Calls)
        if (c.Op == QLatin1String("TextOut"))
            result << c.Text;
    return result;
}

void TRecordingPrintCanvas::SetFont(const TPrintFont &font)
{
    FFont = font;
    Record(QStringLiteral("SetFont"));
}

int TRecordingPrintCanvas::TextWidth(const QString &text)
{
    if (FWidthOf)
        return FWidthOf(text, FFont);
    return FCharWidth * int(text.size());
}

int TRecordingPrintCanvas::TextHeight(const QString &)
{
    return FLineHeight;
}

void TRecordingPrintCanvas::TextOut(int x, int y, const QString &text)
{
    if (!FPrinting)
        throw EPrintError(QStringLiteral("Der Druck ist nicht begonnen."));
    Record(QStringLiteral("TextOut"), x, y, 0, 0, text);
}

void TRecordingPrintCanvas::Line(int x1, int y1, int x2, int y2)
{
    if (!FPrinting)
        throw EPrintError(QStringLiteral("Der Druck ist nicht begonnen."));
    Record(QStringLiteral("Line"), x1, y1, x2, y2);
}

void TRecordingPrintCanvas::SetViewportOrigin(int x, int y)
{
    Record(QStringLiteral("SetViewportOrigin"), x, y);
}

void TRecordingPrintCanvas::SetOrientation(TPrinterOrientation orientation)
{
    if (orientation != FOrientation)
        std::swap(FPageWidth, FPageHeight);
    FOrientation = orientation;
    Record(QStringLiteral("SetOrientation"), int(orientation));
}

void TRecordingPrintCanvas::SetTitle(const QString &title)
{
    if (FPrinting)
        throw EPrintError(QStringLiteral("Der Titel des Druckauftrags kann nach Beginn des Drucks nicht mehr "
                                         "gesetzt werden."));
    FTitle = title;
    Record(QStringLiteral("SetTitle"), 0, 0, 0, 0, title);
}

void TRecordingPrintCanvas::BeginDoc()
{
    if (FPrinting)
        throw EPrintError(QStringLiteral("Der Druck ist schon begonnen."));
    if (FFailAt == TFailAt::faBegin)
        throw EPrintError(QStringLiteral("Der Druck konnte nicht begonnen werden."));
    FPrinting = true;
    FSheet = 1;
    Record(QStringLiteral("BeginDoc"));
}

void TRecordingPrintCanvas::NewPage()
{
    if (!FPrinting)
        throw EPrintError(QStringLiteral("Der Druck ist nicht begonnen."));
    ++FNewPages;
    if (FFailAt == TFailAt::faNewPage && FNewPages == FFailAtNewPage)
        throw EPrintError(QStringLiteral("Der Drucker konnte keine neue Seite beginnen."));
    ++FSheet;
    Record(QStringLiteral("NewPage"));
}

void TRecordingPrintCanvas::EndDoc()
{
    if (!FPrinting)
        throw EPrintError(QStringLiteral("Der Druck ist nicht begonnen."));
    Record(QStringLiteral("EndDoc"));
    FPrinting = false;
    if (FFailAt == TFailAt::faEnd)
        throw EPrintError(QStringLiteral("Der Druck konnte nicht abgeschlossen werden."));
}

// ---- Print target -----------------------------------------------------------------------------

namespace
{
TPrinterFactory &PrinterFactory()
{
    static TPrinterFactory factory;
    return factory;
}

TPrintDialogHandler &PrintDialogHandler()
{
    static TPrintDialogHandler handler;
    return handler;
}
} // namespace

std::unique_ptr<QPrinter> NewPrinter()
{
    if (PrinterFactory())
        return PrinterFactory()();
    // Qt's default of 96 dots per inch would make the character grid coarse and the fonts wrong.
    return std::make_unique<QPrinter>(QPrinter::HighResolution);
}

void SetPrinterFactory(TPrinterFactory factory)
{
    PrinterFactory() = std::move(factory);
}

namespace
{
// Qt's print dialog as the print commands offer it. Qt sets up its page widgets each time the
// dialog is shown, so they are put in order once it is visible.
class TPrintDialog : public QPrintDialog
{
  public:
    TPrintDialog(QPrinter *printer, bool firstPageOnly, bool fileOnly, const TPrintFileRefused &refused,
                 QWidget *parent)
        : QPrintDialog(printer, parent), FFirstPageOnly(firstPageOnly), FFileOnly(fileOnly), FRefused(refused)
    {
        // Qt checks a chosen file itself and calls a folder that is missing "not writable": the
        // file is looked at first, and only a file that can take the printout goes on to Qt's
        // own check (which asks before it overwrites one).
        auto *buttons = findChild<QDialogButtonBox *>();
        if (buttons && disconnect(buttons, SIGNAL(accepted()), this, SLOT(_q_checkFields())))
            connect(buttons, &QDialogButtonBox::accepted, this, [this] { CheckFile(); });
    }
    void setVisible(bool visible) override
    {
        QPrintDialog::setVisible(visible);
        if (visible) {
            OfferPages();
            if (FFileOnly && !FFileOffered)
                OfferFile();
        }
    }

  private:
    template <class T> T *Child(QObject *parent, const char *name) const
    {
        return parent ? parent->findChild<T *>(QLatin1String(name)) : nullptr;
    }
    void OfferPages();
    void OfferFile();
    void CheckFile();
    bool FFirstPageOnly;
    bool FFileOnly;
    bool FFileOffered = false;
    TPrintFileRefused FRefused;
};

void TPrintDialog::OfferFile()
{
    // Without a printer the dialog stands on its file, but with a name of its own making
    // (~/print.pdf), which a Return alone would write: the clerk names the file.
    FFileOffered = true;
    if (auto *printers = Child<QComboBox>(this, "printers"); printers && printers->count() > 0)
        printers->setCurrentIndex(printers->count() - 1);
    if (auto *name = Child<QLineEdit>(this, "filename")) {
        name->clear();
        name->setFocus(Qt::OtherFocusReason);
    }
}

void TPrintDialog::CheckFile()
{
    auto *name = Child<QLineEdit>(this, "filename");
    // The name field is open only while the dialog prints into a file.
    if (name && name->isEnabled()) {
        QString path = name->text();
        // As the dialog hands the name to the printer: relative to the home folder.
        if (!path.trimmed().isEmpty() && QDir::isRelativePath(path))
            path = QDir::homePath() + QDir::separator() + path;
        const QString refusal = PrintFileRefusal(path);
        if (!refusal.isEmpty()) {
            if (FRefused)
                FRefused(path, refusal);
            name->setFocus(Qt::OtherFocusReason);
            name->selectAll();
            return;
        }
    }
    QMetaObject::invokeMethod(this, "_q_checkFields");
}

void TPrintDialog::OfferPages()
{
    // Every deed the register lays out is closed, so the print system must not leave out pages:
    // no page set (odd or even), no page list, no current page, no selection. Only the deed
    // register from a chosen page picks a first page, and the printout applies it itself.
    auto *range = Child<QWidget>(this, "gbPrintRange");
    if (!range)
        return;
    if (!FFirstPageOnly) {
        range->hide();
        return;
    }
    for (const char *name : {"printAll", "printSelection", "printCurrentPage", "pagesRadioButton",
                             "pagesLineEdit", "pageSetLabel", "pageSetCombo", "label_3", "to"})
        if (auto *w = Child<QWidget>(range, name))
            w->hide();
    auto *fromRadio = Child<QRadioButton>(range, "printRange");
    auto *from = Child<QSpinBox>(range, "from");
    if (!fromRadio || !from)
        return;
    fromRadio->setChecked(true);
    fromRadio->setText(QStringLiteral("ab Seite"));
    // The page is all the clerk chooses here: the settings stand open on it, ready to be typed over.
    auto *settings = Child<QWidget>(this, "QPrintSettingsOutput");
    if (settings && settings->isHidden()) {
        if (auto *buttons = findChild<QDialogButtonBox *>()) {
            for (QAbstractButton *b : buttons->buttons())
                if (buttons->buttonRole(b) == QDialogButtonBox::ResetRole)
                    b->click();
        }
    }
    if (auto *tabs = Child<QTabWidget>(this, "tabs"))
        if (auto *copies = Child<QWidget>(tabs, "copiesTab"))
            tabs->setCurrentWidget(copies);
    from->setFocus(Qt::OtherFocusReason);
    from->selectAll();
}
} // namespace

bool ExecutePrintDialog(QPrinter &printer, TPrintDialogOptions &options, QWidget *parent,
                        const TPrintFileRefused &refused)
{
    if (PrintDialogHandler())
        return PrintDialogHandler()(printer, options);

    const bool fileOnly = options.FileOnly && !options.DisablePrintToFile;
    TPrintDialog dialog(&printer, options.PageNums, fileOnly, refused, parent);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, options.PageNums);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, !options.DisablePrintToFile);
    if (options.PageNums) {
        dialog.setMinMax(options.MinPage, options.MaxPage);
        const int from =
            std::clamp(options.FromPage, std::max(options.MinPage, 1), std::max(options.MaxPage, 1));
        printer.setFromTo(from, std::max(from, options.ToPage));
        dialog.setPrintRange(QAbstractPrintDialog::PageRange);
    }
    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (options.PageNums) {
        options.PrintRange = TPrintRange::prPageNums;
        options.FromPage = printer.fromPage() > 0 ? printer.fromPage() : std::max(options.MinPage, 1);
        options.ToPage = std::max(options.FromPage, printer.toPage());
    } else {
        options.PrintRange = TPrintRange::prAllPages;
    }
    return true;
}

void SetPrintDialogHandler(TPrintDialogHandler handler)
{
    PrintDialogHandler() = std::move(handler);
}
