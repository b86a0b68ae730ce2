#pragma once
// Reads an .xls file back with libfreexl, an independent reader, so that tests check what Excel
// would see rather than what our writer meant to write.
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

struct TXlsContent {
    int Error = 0;          // freexl's result of opening and reading; 0 when all went well
    int BiffVersion = 0;    // 8 for BIFF8
    QStringList SheetNames; // in workbook order
    unsigned Rows = 0;      // of the first sheet
    unsigned Columns = 0;
    // Cells of the first sheet by (row, column), 0-based: qint64 for whole numbers, double for other
    // numbers, QString for texts. Empty cells are missing.
    QMap<QPair<int, int>, QVariant> Cells;

    QVariant Cell(int row, int column) const { return Cells.value({row, column}); }
};

TXlsContent ReadXls(const QString &path);
