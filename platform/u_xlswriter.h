#pragma once
// Writes Excel 97-2003 workbooks (.xls) without Excel: one worksheet in a BIFF8 "Workbook" stream
// inside a compound file. Texts are stored as UTF-16, so umlauts and "€" survive; whole numbers
// that fit go into RK cells, all others into NUMBER cells.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVariant>
#include <stdexcept>

class TDataSet;

// Any failure while building or saving a workbook.
class EXlsError : public std::runtime_error
{
  public:
    explicit EXlsError(const QString &message) : std::runtime_error(message.toStdString()), FMessage(message)
    {
    }
    const QString &Message() const { return FMessage; }

  private:
    QString FMessage;
};

// The workbook could not be written to its file.
class EXlsWriteError : public EXlsError
{
  public:
    EXlsWriteError(const QString &fileName, const QString &reason)
        : EXlsError(fileName + QStringLiteral(": ") + reason), FFileName(fileName), FReason(reason)
    {
    }
    const QString &FileName() const { return FFileName; }
    // Why, in German, with the system's own words after it.
    const QString &Reason() const { return FReason; }

  private:
    QString FFileName;
    QString FReason;
};

class TXlsWorkbook
{
  public:
    // The format's limits.
    static constexpr int MaxRows = 65536;
    static constexpr int MaxColumns = 256;

    explicit TXlsWorkbook(const QString &sheetName = QStringLiteral("Tabelle1"));

    // Rows and columns count from 0. A later value for the same cell replaces the earlier one.
    void SetText(int row, int column, const QString &text, bool bold = false);
    void SetNumber(int row, int column, double value, bool bold = false);
    // Width of a column in characters (0 to 255).
    void SetColumnWidth(int column, int characters);
    // Every used column as wide as its longest text or number plus one character.
    void FitColumns();

    // The compound file as it is written to disk.
    QByteArray Build() const;
    // Writes the file, replacing one of the same name. EXlsWriteError when it cannot be written,
    // EXlsError without a name.
    void SaveToFile(const QString &fileName) const;

  private:
    struct TCell {
        QVariant Value; // QString or double
        bool Bold = false;
    };
    void CheckCell(int row, int column) const;
    QByteArray WorkbookStream() const;

    QString FSheetName;
    QMap<QPair<int, int>, TCell> FCells; // (row, column), in row order
    QMap<int, int> FColumnWidths;        // characters
};

// Wraps a BIFF8 workbook stream into a compound file with one stream named "Workbook".
QByteArray CompoundFileWithWorkbook(const QByteArray &workbookStream);

// The name an export is saved under: trimmed, with ".xls" appended when it has no extension.
QString XlsFileName(const QString &fileName);

// Exports the visible fields of an open dataset: row 1 the fields' display labels in bold, from
// row 2 one row per record, columns fitted to their contents; saved under XlsFileName(fileName),
// replacing an existing file. The cursor of the dataset does not move. EXlsError or the dataset's
// error on failure.
void ExportDataSetToXls(const TDataSet &dataSet, const QString &fileName);
