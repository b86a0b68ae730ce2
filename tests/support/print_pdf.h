#pragma once
// Reading back printed PDF files with poppler-utils (pdfinfo, pdftotext).
#include <QString>
#include <vector>

struct TPdfInfo {
    bool Ok = false; // pdfinfo could read the file
    int Pages = 0;
    double Width = 0; // points, of the first page as it is shown (rotation applied)
    double Height = 0;
    QString Title;
    QString Raw; // pdfinfo's whole output
};

TPdfInfo ReadPdfInfo(const QString &file);

// The text of the file (or of pages first..last, counted from 1), with -layout keeping the columns.
QString PdfText(const QString &file, bool layout = true, int first = 0, int last = 0);

// The fonts the file uses, as pdffonts lists them.
QString PdfFonts(const QString &file);

// The words of the file with their top-left corner in points from the page's top-left corner.
struct TPdfWord {
    QString Text;
    double X = 0;
    double Y = 0;
    int Page = 0; // from 1
};
std::vector<TPdfWord> PdfWords(const QString &file);
