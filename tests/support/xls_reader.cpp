/*
 * Reads an .xls file through FreeXL into TXlsContent: the BIFF version, every sheet name it can
 * get, and the cells of the first sheet only. Error ends as the first FreeXL status that was not
 * FREEXL_OK, or FREEXL_OK; after a successful open the handle is closed on every return path.
 */
#include "support/xls_reader.h"

#include <QFile>
#include <freexl.h>

TXlsContent ReadXls(const QString &path)
{
    TXlsContent content;
    const void *handle = nullptr;
    const QByteArray name = QFile::encodeName(path);
    content.Error = freexl_open(name.constData(), &handle);
    // A failed open may still have set a handle, which is closed here.
    if (content.Error != FREEXL_OK) {
        if (handle)
            freexl_close(handle);
        return content;
    }
    unsigned info = 0;
    unsigned sheets = 0;
    if ((content.Error = freexl_get_info(handle, FREEXL_BIFF_VERSION, &info)) != FREEXL_OK ||
        (content.Error = freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets)) != FREEXL_OK) {
        freexl_close(handle);
        return content;
    }
    content.BiffVersion = int(info);
    for (unsigned short i = 0; i < sheets; ++i) {
        const char *sheetName = nullptr;
        // A name that cannot be read is skipped, so SheetNames may be shorter than the sheet
        // count.
        if (freexl_get_worksheet_name(handle, i, &sheetName) == FREEXL_OK && sheetName)
            content.SheetNames << QString::fromUtf8(sheetName);
    }
    // With no sheets Rows and Columns keep their defaults and Error stays FREEXL_OK.
    if (sheets > 0 && (content.Error = freexl_select_active_worksheet(handle, 0)) == FREEXL_OK) {
        unsigned short columns = 0;
        content.Error = freexl_worksheet_dimensions(handle, &content.Rows, &columns);
        content.Columns = columns;
        // A failed cell read breaks the inner loop and, through Error, ends the outer one as well.
        for (unsigned r = 0; r < content.Rows && content.Error == FREEXL_OK; ++r) {
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue cell;
                content.Error = freexl_get_cell_value(handle, r, c, &cell);
                if (content.Error != FREEXL_OK)
                    break;
                QVariant v;
                // Integers become qint64; dates and times arrive from FreeXL as text; any other
                // type leaves v invalid, so Cells holds only filled cells, keyed by row and column
                // from 0.
                switch (cell.type) {
                case FREEXL_CELL_INT:
                    v = qint64(cell.value.int_value);
                    break;
                case FREEXL_CELL_DOUBLE:
                    v = cell.value.double_value;
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    v = QString::fromUtf8(cell.value.text_value);
                    break;
                default:
                    break;
                }
                if (v.isValid())
                    content.Cells.insert({int(r), int(c)}, v);
            }
        }
    }
    freexl_close(handle);
    return content;
}
