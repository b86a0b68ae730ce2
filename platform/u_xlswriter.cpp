#include "platform/u_xlswriter.h"

#include "platform/dataset.h"
#include "platform/owner_files.h"
#include "platform/u_syserror.h"

#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <cmath>

namespace
{
// ---------------------------------------------------------------- little-endian byte building

class TBytes
{
  public:
    void U8(quint8 v) { FData.append(char(v)); }
    void U16(quint16 v)
    {
        U8(quint8(v & 0xFF));
        U8(quint8(v >> 8));
    }
    void U32(quint32 v)
    {
        U16(quint16(v & 0xFFFF));
        U16(quint16(v >> 16));
    }
    void F64(double v)
    {
        char raw[8];
        qToLittleEndian(v, raw);
        FData.append(raw, 8);
    }
    void Bytes(const QByteArray &b) { FData.append(b); }
    void Zeros(int count) { FData.append(QByteArray(count, '\0')); }
    void Utf16(const QString &s)
    {
        for (QChar c : s)
            U16(c.unicode());
    }
    const QByteArray &Data() const { return FData; }
    int Size() const { return int(FData.size()); }

  private:
    QByteArray FData;
};

// ---------------------------------------------------------------- BIFF8 records

constexpr quint16 recBOF = 0x0809;
constexpr quint16 recEOF = 0x000A;
constexpr quint16 recCODEPAGE = 0x0042;
constexpr quint16 recWINDOW1 = 0x003D;
constexpr quint16 recDATEMODE = 0x0022;
constexpr quint16 recFONT = 0x0031;
constexpr quint16 recXF = 0x00E0;
constexpr quint16 recSTYLE = 0x0293;
constexpr quint16 recBOUNDSHEET = 0x0085;
constexpr quint16 recSST = 0x00FC;
constexpr quint16 recCONTINUE = 0x003C;
constexpr quint16 recEXTSST = 0x00FF;
constexpr quint16 recDIMENSIONS = 0x0200;
constexpr quint16 recCOLINFO = 0x007D;
constexpr quint16 recLABELSST = 0x00FD;
constexpr quint16 recNUMBER = 0x0203;
constexpr quint16 recRK = 0x027E;
constexpr quint16 recBLANK = 0x0201;
constexpr quint16 recWINDOW2 = 0x023E;

constexpr int MaxRecordData = 8224;

// Cell formats written: the 15 style formats every workbook carries, the default cell format and
// one cell format with the bold font.
constexpr quint16 xfDefault = 15;
constexpr quint16 xfBold = 16;
// Font index 4 does not exist in the format (references skip it), so the bold font, the fifth
// record after the four standard fonts, has the index 5.
constexpr quint16 fontBold = 5;

void Record(TBytes &out, quint16 id, const QByteArray &data)
{
    out.U16(id);
    out.U16(quint16(data.size()));
    out.Bytes(data);
}

QByteArray Bof(quint16 kind)
{
    TBytes b;
    b.U16(0x0600); // BIFF8
    b.U16(kind);   // 0x0005 workbook globals, 0x0010 worksheet
    b.U16(0x0DBB); // build
    b.U16(0x07CC); // year
    b.U32(0x00000000);
    b.U32(0x00000006); // lowest version that can read it
    return b.Data();
}

QByteArray Font(bool bold)
{
    TBytes b;
    b.U16(200); // 10 pt in twips
    b.U16(0);
    b.U16(0x7FFF); // automatic colour
    b.U16(bold ? 700 : 400);
    b.U16(0); // no super-/subscript
    b.U8(0);  // not underlined
    b.U8(0);  // family
    b.U8(0);  // character set
    b.U8(0);
    const QString name = QStringLiteral("Arial");
    b.U8(quint8(name.size()));
    b.U8(1); // UTF-16
    b.Utf16(name);
    return b.Data();
}

QByteArray Xf(quint16 font, bool style, quint8 usedAttributes)
{
    TBytes b;
    b.U16(font);
    b.U16(0);                       // format "General"
    b.U16(style ? 0xFFF5 : 0x0001); // locked; a style has no parent, a cell the style 0
    b.U8(0x20);                     // aligned at the bottom
    b.U8(0);                        // no rotation
    b.U8(0);                        // no indent
    b.U8(usedAttributes);           // which attributes this format sets
    b.Zeros(2 + 2 + 4);             // no borders
    b.U16(0x20C0);                  // pattern colours: automatic
    return b.Data();
}

// An unsigned 16-bit-length string as the cell texts are stored: length, flags, UTF-16 characters.
int StringSize(const QString &s)
{
    return 3 + 2 * int(s.size());
}

// Positions of the shared strings for EXTSST: where the first string of each bucket starts.
struct TSstPosition {
    int StreamOffset;
    int RecordOffset; // from the start of the record (its header) that holds the string's start
};

// The SST record and its CONTINUE records. A string is never started with less than its header and
// one character left in a record; a string cut between two records goes on in the next with its
// flag byte repeated.
// Strings per EXTSST bucket: at least 8, and at most 128 buckets, so that the record stays small.
int SstBucketSize(qsizetype strings)
{
    return std::max(8, int((strings + 127) / 128));
}

QByteArray SharedStrings(const QStringList &strings, int totalCount, int streamOffset,
                         std::vector<TSstPosition> &positions)
{
    TBytes out;
    TBytes rec;
    quint16 recId = recSST;
    int recStart = streamOffset; // stream offset of the current record's header
    auto flush = [&]() {
        Record(out, recId, rec.Data());
        recStart = streamOffset + out.Size();
        rec = TBytes();
        recId = recCONTINUE;
    };
    rec.U32(quint32(totalCount));
    rec.U32(quint32(strings.size()));
    for (int i = 0; i < strings.size(); ++i) {
        const QString &s = strings[i];
        if (rec.Size() + std::min(StringSize(s), 5) > MaxRecordData)
            flush();
        if (i % SstBucketSize(strings.size()) == 0)
            positions.push_back({recStart + 4 + rec.Size(), 4 + rec.Size()});
        rec.U16(quint16(s.size()));
        rec.U8(1);
        int done = 0;
        while (done < s.size()) {
            const int room = (MaxRecordData - rec.Size()) / 2;
            if (room <= 0) {
                flush();
                rec.U8(1); // the rest of the string goes on in UTF-16
                continue;
            }
            const int n = std::min<int>(room, int(s.size()) - done);
            rec.Utf16(s.mid(done, n));
            done += n;
        }
    }
    Record(out, recId, rec.Data());
    return out.Data();
}

QByteArray ExtSst(qsizetype strings, const std::vector<TSstPosition> &positions)
{
    TBytes b;
    b.U16(quint16(SstBucketSize(strings)));
    for (const TSstPosition &p : positions) {
        b.U32(quint32(p.StreamOffset));
        b.U16(quint16(p.RecordOffset));
        b.U16(0);
    }
    return b.Data();
}

// A whole number that an RK value holds exactly (30 bits, signed), or nothing.
bool RkInteger(double v, qint32 &rk)
{
    if (v != std::floor(v) || v < -536870912.0 || v > 536870911.0)
        return false;
    rk = qint32(quint32(qint32(v)) << 2) | 0x02;
    return true;
}

// ---------------------------------------------------------------- compound file

constexpr int SectorSize = 512;
constexpr quint32 FreeSect = 0xFFFFFFFF;
constexpr quint32 EndOfChain = 0xFFFFFFFE;
constexpr quint32 FatSect = 0xFFFFFFFD;
constexpr quint32 DifSect = 0xFFFFFFFC;
constexpr quint32 NoStream = 0xFFFFFFFF;
// Streams shorter than this would belong into the mini stream; the workbook is padded up to it.
constexpr int MiniStreamCutoff = 4096;

QByteArray DirectoryEntry(const QString &name, quint8 type, quint32 child, quint32 start, quint32 size)
{
    TBytes b;
    if (type == 0) {
        b.Zeros(64 + 2 + 2);
    } else {
        b.Utf16(name);
        b.Zeros(64 - 2 * int(name.size()));
        b.U16(quint16(2 * (name.size() + 1)));
        b.U8(type);
        b.U8(1); // black
    }
    b.U32(NoStream); // left sibling
    b.U32(NoStream); // right sibling
    b.U32(child);
    b.Zeros(16 + 4 + 8 + 8); // class id, state, times
    b.U32(start);
    b.U32(size);
    b.U32(0);
    return b.Data();
}
} // namespace

QByteArray CompoundFileWithWorkbook(const QByteArray &workbookStream)
{
    QByteArray stream = workbookStream;
    if (stream.size() < MiniStreamCutoff)
        stream.append(QByteArray(MiniStreamCutoff - stream.size(), '\0'));
    const quint32 streamSectors = quint32((stream.size() + SectorSize - 1) / SectorSize);
    const quint32 dirSectors = 1; // four entries: root, workbook, two unused

    // FAT sectors (128 entries each) and DIFAT sectors (127 FAT sector numbers each, once the 109
    // in the header are used up) that cover every sector including themselves.
    quint32 fatSectors = 1, difatSectors = 0;
    for (;;) {
        const quint32 total = streamSectors + dirSectors + fatSectors + difatSectors;
        const quint32 needFat = (total + 127) / 128;
        const quint32 needDifat = needFat > 109 ? (needFat - 109 + 126) / 127 : 0;
        if (needFat == fatSectors && needDifat == difatSectors)
            break;
        fatSectors = std::max(fatSectors, needFat);
        difatSectors = std::max(difatSectors, needDifat);
    }
    const quint32 dirStart = streamSectors;
    const quint32 fatStart = dirStart + dirSectors;
    const quint32 difatStart = fatStart + fatSectors;
    const quint32 totalSectors = difatStart + difatSectors;

    std::vector<quint32> fat(size_t(fatSectors) * 128, FreeSect);
    for (quint32 i = 0; i < streamSectors; ++i)
        fat[i] = i + 1 < streamSectors ? i + 1 : EndOfChain;
    fat[dirStart] = EndOfChain;
    for (quint32 i = 0; i < fatSectors; ++i)
        fat[fatStart + i] = FatSect;
    for (quint32 i = 0; i < difatSectors; ++i)
        fat[difatStart + i] = DifSect;

    TBytes out;
    // Header
    out.Bytes(QByteArray::fromHex("D0CF11E0A1B11AE1"));
    out.Zeros(16);
    out.U16(0x003E);
    out.U16(0x0003); // version 3, 512-byte sectors
    out.U16(0xFFFE); // little-endian
    out.U16(9);
    out.U16(6);
    out.Zeros(6);
    out.U32(0); // directory sectors (always 0 in version 3)
    out.U32(fatSectors);
    out.U32(dirStart);
    out.U32(0);
    out.U32(quint32(MiniStreamCutoff));
    out.U32(EndOfChain); // no mini FAT
    out.U32(0);
    out.U32(difatSectors ? difatStart : EndOfChain);
    out.U32(difatSectors);
    for (quint32 i = 0; i < 109; ++i)
        out.U32(i < fatSectors ? fatStart + i : FreeSect);

    // Workbook stream
    out.Bytes(stream);
    out.Zeros(int(streamSectors) * SectorSize - int(stream.size()));

    // Directory
    out.Bytes(DirectoryEntry(QStringLiteral("Root Entry"), 5, 1, EndOfChain, 0));
    out.Bytes(DirectoryEntry(QStringLiteral("Workbook"), 2, NoStream, 0, quint32(stream.size())));
    out.Bytes(DirectoryEntry(QString(), 0, NoStream, 0, 0));
    out.Bytes(DirectoryEntry(QString(), 0, NoStream, 0, 0));

    // FAT
    for (quint32 v : fat)
        out.U32(v);

    // DIFAT: the FAT sector numbers after the first 109, 127 per sector, then the next sector's number.
    for (quint32 d = 0; d < difatSectors; ++d) {
        for (quint32 i = 0; i < 127; ++i) {
            const quint32 fatIndex = 109 + d * 127 + i;
            out.U32(fatIndex < fatSectors ? fatStart + fatIndex : FreeSect);
        }
        out.U32(d + 1 < difatSectors ? difatStart + d + 1 : EndOfChain);
    }
    Q_ASSERT(out.Size() == SectorSize * int(1 + totalSectors));
    return out.Data();
}

// ---------------------------------------------------------------- workbook

TXlsWorkbook::TXlsWorkbook(const QString &sheetName) : FSheetName(sheetName.left(31)) {}

void TXlsWorkbook::CheckCell(int row, int column) const
{
    if (row < 0 || row >= MaxRows || column < 0 || column >= MaxColumns)
        throw EXlsError(QStringLiteral("Zelle außerhalb des Tabellenblatts: Zeile %1, Spalte %2")
                            .arg(row + 1)
                            .arg(column + 1));
}

void TXlsWorkbook::SetText(int row, int column, const QString &text, bool bold)
{
    CheckCell(row, column);
    // A cell holds at most 32767 characters.
    FCells[{row, column}] = {QVariant(text.left(32767)), bold};
}

void TXlsWorkbook::SetNumber(int row, int column, double value, bool bold)
{
    CheckCell(row, column);
    if (!std::isfinite(value))
        throw EXlsError(
            QStringLiteral("Keine gültige Zahl in Zeile %1, Spalte %2").arg(row + 1).arg(column + 1));
    FCells[{row, column}] = {QVariant(value), bold};
}

void TXlsWorkbook::SetColumnWidth(int column, int characters)
{
    CheckCell(0, column);
    FColumnWidths[column] = std::clamp(characters, 0, 255);
}

void TXlsWorkbook::FitColumns()
{
    QMap<int, int> widths;
    for (auto it = FCells.cbegin(); it != FCells.cend(); ++it) {
        const QVariant &v = it.value().Value;
        const int len = v.typeId() == QMetaType::QString ? int(v.toString().size())
                                                         : int(QString::number(v.toDouble(), 'g', 15).size());
        int &w = widths[it.key().second];
        w = std::max(w, len);
    }
    for (auto it = widths.cbegin(); it != widths.cend(); ++it)
        SetColumnWidth(it.key(), it.value() + 1);
}

QByteArray TXlsWorkbook::WorkbookStream() const
{
    // Shared strings in order of first use.
    QStringList strings;
    QHash<QString, int> stringIndex;
    int textCells = 0;
    for (const TCell &c : FCells) {
        if (c.Value.typeId() != QMetaType::QString || c.Value.toString().isEmpty())
            continue;
        ++textCells;
        const QString s = c.Value.toString();
        if (!stringIndex.contains(s)) {
            stringIndex.insert(s, int(strings.size()));
            strings << s;
        }
    }

    // Globals; the sheet's position is filled in once it is known.
    TBytes globals;
    Record(globals, recBOF, Bof(0x0005));
    {
        TBytes b;
        b.U16(1200); // texts are UTF-16
        Record(globals, recCODEPAGE, b.Data());
    }
    {
        TBytes b;
        b.U16(0);
        b.U16(0);
        b.U16(0x3A5C);
        b.U16(0x23BE);
        b.U16(0x0038); // horizontal and vertical scroll bars, sheet tabs
        b.U16(0);      // active sheet
        b.U16(0);      // first visible tab
        b.U16(1);      // selected sheets
        b.U16(0x0258); // tab bar width
        Record(globals, recWINDOW1, b.Data());
    }
    {
        TBytes b;
        b.U16(0); // dates count from 1900
        Record(globals, recDATEMODE, b.Data());
    }
    for (int i = 0; i < 4; ++i)
        Record(globals, recFONT, Font(false));
    Record(globals, recFONT, Font(true));
    Record(globals, recXF, Xf(0, true, 0x00));
    for (int i = 1; i < 15; ++i)
        Record(globals, recXF, Xf(0, true, 0xF4));
    Record(globals, recXF, Xf(0, false, 0x00));
    Record(globals, recXF, Xf(fontBold, false, 0x08));
    {
        TBytes b;
        b.U16(0x8000); // built-in style of XF 0
        b.U8(0);       // "Normal"
        b.U8(0xFF);
        Record(globals, recSTYLE, b.Data());
    }
    const int boundSheetAt = globals.Size() + 4;
    {
        TBytes b;
        b.U32(0); // patched below
        b.U8(0);  // visible
        b.U8(0);  // worksheet
        b.U8(quint8(FSheetName.size()));
        b.U8(1);
        b.Utf16(FSheetName);
        Record(globals, recBOUNDSHEET, b.Data());
    }
    std::vector<TSstPosition> positions;
    globals.Bytes(SharedStrings(strings, textCells, globals.Size(), positions));
    Record(globals, recEXTSST, ExtSst(strings.size(), positions));
    Record(globals, recEOF, QByteArray());

    // The sheet
    TBytes sheet;
    Record(sheet, recBOF, Bof(0x0010));
    for (auto it = FColumnWidths.cbegin(); it != FColumnWidths.cend(); ++it) {
        TBytes b;
        b.U16(quint16(it.key()));
        b.U16(quint16(it.key()));
        b.U16(quint16(std::min(it.value() * 256, 0xFF00)));
        b.U16(xfDefault);
        b.U16(0);
        b.U16(0);
        Record(sheet, recCOLINFO, b.Data());
    }
    {
        int lastRow = -1, lastCol = -1;
        for (auto it = FCells.cbegin(); it != FCells.cend(); ++it) {
            lastRow = std::max(lastRow, it.key().first);
            lastCol = std::max(lastCol, it.key().second);
        }
        TBytes b;
        b.U32(0);
        b.U32(quint32(lastRow + 1));
        b.U16(0);
        b.U16(quint16(lastCol + 1));
        b.U16(0);
        Record(sheet, recDIMENSIONS, b.Data());
    }
    for (auto it = FCells.cbegin(); it != FCells.cend(); ++it) {
        const TCell &c = it.value();
        TBytes b;
        b.U16(quint16(it.key().first));
        b.U16(quint16(it.key().second));
        b.U16(c.Bold ? xfBold : xfDefault);
        if (c.Value.typeId() == QMetaType::QString && c.Value.toString().isEmpty()) {
            // Excel keeps no empty texts: an empty cell that still carries its format.
            Record(sheet, recBLANK, b.Data());
            continue;
        }
        if (c.Value.typeId() == QMetaType::QString) {
            b.U32(quint32(stringIndex.value(c.Value.toString())));
            Record(sheet, recLABELSST, b.Data());
            continue;
        }
        const double v = c.Value.toDouble();
        qint32 rk = 0;
        if (RkInteger(v, rk)) {
            b.U32(quint32(rk));
            Record(sheet, recRK, b.Data());
        } else {
            b.F64(v);
            Record(sheet, recNUMBER, b.Data());
        }
    }
    {
        TBytes b;
        b.U16(0x06B6); // grid lines, headers, zeros, outline, sheet selected and shown
        b.U16(0);
        b.U16(0);
        b.U16(0x40); // automatic grid line colour
        b.Zeros(10);
        Record(sheet, recWINDOW2, b.Data());
    }
    Record(sheet, recEOF, QByteArray());

    QByteArray stream = globals.Data();
    qToLittleEndian<quint32>(quint32(stream.size()), stream.data() + boundSheetAt);
    stream.append(sheet.Data());
    return stream;
}

QByteArray TXlsWorkbook::Build() const
{
    return CompoundFileWithWorkbook(WorkbookStream());
}

void TXlsWorkbook::SaveToFile(const QString &fileName) const
{
    const QByteArray data = Build();
    if (fileName.isEmpty())
        throw EXlsError(QStringLiteral("Kein Dateiname angegeben."));
    // Written beside the target and renamed over it, so an existing file is replaced whole or not
    // at all; a new one is as readable as any file the user saves.
    int error = 0;
    if (!ReplaceFileContent(fileName, data, &error, TNewFileMode::UserDocument))
        throw EXlsWriteError(fileName, SystemErrorText(error, fileName, TFileAccess::Write));
}

// ---------------------------------------------------------------- export of a dataset

QString XlsFileName(const QString &fileName)
{
    const QString name = fileName.trimmed();
    if (name.isEmpty() || !QFileInfo(name).suffix().isEmpty())
        return name;
    return name + QStringLiteral(".xls");
}

void ExportDataSetToXls(const TDataSet &dataSet, const QString &fileName)
{
    if (!dataSet.Active())
        throw EXlsError(QStringLiteral("Die Daten sind nicht geöffnet."));
    TXlsWorkbook book;
    QVector<TField *> fields;
    for (int i = 0; i < dataSet.FieldCount(); ++i)
        if (dataSet.Fields(i)->Visible())
            fields << dataSet.Fields(i);
    for (int c = 0; c < fields.size(); ++c)
        book.SetText(0, c, fields[c]->DisplayLabel(), true);
    if (dataSet.RowCount() + 1 > TXlsWorkbook::MaxRows)
        throw EXlsError(QStringLiteral("Zu viele Zeilen für ein Tabellenblatt."));
    for (int r = 0; r < dataSet.RowCount(); ++r) {
        for (int c = 0; c < fields.size(); ++c) {
            TField *f = fields[c];
            const QVariant v = dataSet.RowValue(r, f->Index());
            if (v.isNull())
                continue;
            switch (f->DataType()) {
            case TFieldType::SmallInt:
            case TFieldType::Integer:
            case TFieldType::BigInt:
            case TFieldType::Float:
                book.SetNumber(r + 1, c, v.toDouble());
                break;
            default:
                book.SetText(r + 1, c, f->Text(v));
                break;
            }
        }
    }
    book.FitColumns();
    book.SaveToFile(XlsFileName(fileName));
}
