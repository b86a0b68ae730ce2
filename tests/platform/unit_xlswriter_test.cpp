/*
 * Builds workbooks through TXlsWorkbook and writes them with SaveToFile, or takes their bytes from
 * Build. It checks the result by reading it back with ReadXls or by walking its records. The tests
 * cover cell values and their kinds, the bold font of title cells, an empty workbook, a stream
 * large enough to need continuation records and extra FAT index sectors, replacing files, errors
 * with their German reasons, file modes and the extension rule of XlsFileName. Each fixture test
 * gets its own QTemporaryDir, so the files of one test never meet another's.
 */
#include "platform/u_syserror.h"
#include "platform/u_xlswriter.h"
#include "support/xls_reader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace
{
// Gives the permission bits of path. When stat fails it gives 07777, which matches none of the
// modes the tests expect, so a missing file fails the comparison instead of passing by chance.
mode_t Mode(const QString &path)
{
    struct stat st = {};
    return stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 07777;
}

class XlsWriterTest : public ::testing::Test
{
  protected:
    // Removed with its contents when the fixture ends; Path builds names inside it.
    QTemporaryDir Dir;
    QString Path(const QString &name) const { return Dir.filePath(name); }
};

TEST_F(XlsWriterTest, TextsAndNumbersReadBackAsWritten)
{
    TXlsWorkbook book(QStringLiteral("Statistik"));
    book.SetText(0, 0, QStringLiteral("GEGENSTAND"), true);
    book.SetText(0, 1, QStringLiteral("ANZAHL"), true);
    book.SetText(1, 0, QStringLiteral("Grundstückskaufvertrag über 5.000 €, Müßig"));
    book.SetNumber(1, 1, 17);
    book.SetText(2, 0, QString());
    book.SetNumber(2, 1, 0);
    book.SetText(3, 0, QStringLiteral("Vertreterwechsel"));
    book.SetNumber(3, 1, -3);
    book.SetNumber(4, 1, 2.5);
    book.SetNumber(5, 1, 3000000000.0); // beyond what an RK cell holds
    book.SetText(6, 3, QStringLiteral("Grundstückskaufvertrag über 5.000 €, Müßig")); // shared string again
    book.FitColumns();
    book.SaveToFile(Path(QStringLiteral("a.xls")));

    const TXlsContent x = ReadXls(Path(QStringLiteral("a.xls")));
    ASSERT_EQ(x.Error, 0);
    EXPECT_EQ(x.BiffVersion, 8);
    EXPECT_EQ(x.SheetNames, QStringList{QStringLiteral("Statistik")});
    // Rows and Columns count up to the highest cell used: row 6 gives 7 rows and column 3 gives 4
    // columns.
    EXPECT_EQ(x.Rows, 7u);
    EXPECT_EQ(x.Columns, 4u);
    EXPECT_EQ(x.Cell(0, 0).toString(), QStringLiteral("GEGENSTAND"));
    EXPECT_EQ(x.Cell(0, 1).toString(), QStringLiteral("ANZAHL"));
    EXPECT_EQ(x.Cell(1, 0).toString(), QStringLiteral("Grundstückskaufvertrag über 5.000 €, Müßig"));
    // Whole numbers read back as qint64 and fractional ones as double, so the QVariant comparison
    // checks the kind of cell as well as its value.
    EXPECT_EQ(x.Cell(1, 1), QVariant(qint64(17)));
    EXPECT_EQ(x.Cell(2, 1), QVariant(qint64(0)));
    EXPECT_EQ(x.Cell(3, 0).toString(), QStringLiteral("Vertreterwechsel"));
    EXPECT_EQ(x.Cell(3, 1), QVariant(qint64(-3)));
    EXPECT_EQ(x.Cell(4, 1), QVariant(2.5));
    EXPECT_EQ(x.Cell(5, 1).toDouble(), 3000000000.0);
    EXPECT_EQ(x.Cell(6, 3).toString(), x.Cell(1, 0).toString());
    // Row 4 got only a number in column 1, so no cell may appear in column 0.
    EXPECT_FALSE(x.Cells.contains({4, 0}));
}

// freexl does not tell fonts; the records are walked here: the first stream sector follows the
// 512-byte header. Returns the font weight of each text cell of row 0, by column.
QMap<int, int> TitleWeights(const QByteArray &file)
{
    // Reads a little-endian 16-bit value at a byte offset of the file.
    auto u16 = [&](qsizetype at) { return int(quint8(file[at])) | int(quint8(file[at + 1])) << 8; };
    QVector<int> fontWeights, xfFonts;
    QMap<int, int> weights;
    // Each record is a 16-bit id, a 16-bit length and that many bytes of data; the loop stops when
    // fewer than 4 bytes remain for a record header.
    for (qsizetype at = 512; at + 4 <= file.size();) {
        const int id = u16(at), len = u16(at + 2);
        const qsizetype data = at + 4;
        if (id == 0x0031) {
            // The font indexes held by the cell formats skip 4, so a placeholder keeps the fifth
            // font read at list position 5.
            if (fontWeights.size() == 4)
                fontWeights << 0; // font index 4 does not exist
            fontWeights << u16(data + 6);
        } else if (id == 0x00E0) {
            xfFonts << u16(data);
        } else if (id == 0x00FD && u16(data) == 0) {
            // Only cells of row 0 are taken: the column is read at offset 2 and the format index
            // at offset 4, and the weight is looked up through that format's font; an unknown
            // index gives 0 through QVector::value.
            weights[u16(data + 2)] = fontWeights.value(xfFonts.value(u16(data + 4)));
        } else if (id == 0x000A && !weights.isEmpty()) {
            // The walk ends at the first record of this id that follows a found title cell.
            break;
        }
        at = data + len;
    }
    return weights;
}

TEST_F(XlsWriterTest, BoldTextsUseTheBoldFont)
{
    TXlsWorkbook book;
    book.SetText(0, 0, QStringLiteral("GEGENSTAND"), true);
    book.SetText(0, 1, QStringLiteral("normal"));
    const QMap<int, int> weights = TitleWeights(book.Build());
    // 700 is the weight the file gives the bold font and 400 the weight of the normal one.
    EXPECT_EQ(weights.value(0), 700);
    EXPECT_EQ(weights.value(1), 400);
}

TEST_F(XlsWriterTest, EmptyWorkbookIsStillAValidFile)
{
    // A workbook with no cells still holds one sheet.
    TXlsWorkbook().SaveToFile(Path(QStringLiteral("empty.xls")));
    const TXlsContent x = ReadXls(Path(QStringLiteral("empty.xls")));
    ASSERT_EQ(x.Error, 0);
    EXPECT_EQ(x.SheetNames.size(), 1);
    EXPECT_TRUE(x.Cells.isEmpty());
}

// Strings longer than one record, many shared strings and a stream too big for the FAT sector list
// in the file header: the record continuations and the extra FAT index sectors.
TEST_F(XlsWriterTest, LargeWorkbookSpansContinuationsAndExtraFatIndexSectors)
{
    TXlsWorkbook book;
    // The text ends in a marker, so a tail lost across the continued string shows in the
    // comparison.
    const QString longText = QString(6000, QChar(0x00E4)) + QStringLiteral("Ende");
    book.SetText(0, 0, longText);
    const int rows = 36000;
    for (int r = 1; r < rows; ++r) {
        book.SetText(r, 0, QStringLiteral("Zeile %1 ").arg(r) + QString(120, QChar(u'ö')));
        book.SetNumber(r, 1, r);
    }
    // Build is used instead of SaveToFile so the size can be checked before the file is read back.
    const QByteArray data = book.Build();
    // The header lists at most 109 FAT sectors, each with 128 entries for 512-byte sectors, so a
    // stream beyond 109 * 128 * 512 = 7,143,424 bytes needs extra FAT index sectors.
    ASSERT_GT(data.size(), 109 * 128 * 512); // more FAT sectors than the header can list
    QFile f(Path(QStringLiteral("big.xls")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
    f.close();

    const TXlsContent x = ReadXls(Path(QStringLiteral("big.xls")));
    ASSERT_EQ(x.Error, 0);
    EXPECT_EQ(x.Rows, unsigned(rows));
    EXPECT_EQ(x.Cell(0, 0).toString(), longText);
    // Samples the first, some middle and the last rows instead of comparing all 36000.
    for (int r : {1, 4097, 20000, rows - 1}) {
        EXPECT_EQ(x.Cell(r, 0).toString(), QStringLiteral("Zeile %1 ").arg(r) + QString(120, QChar(u'ö')));
        EXPECT_EQ(x.Cell(r, 1), QVariant(qint64(r)));
    }
}

TEST_F(XlsWriterTest, SavingReplacesAnExistingFile)
{
    const QString path = Path(QStringLiteral("old.xls"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The old content is far larger than the new workbook, so a file that was not truncated would
    // keep its size.
    f.write(QByteArray(100000, 'x'));
    f.close();
    TXlsWorkbook book;
    book.SetText(0, 0, QStringLiteral("neu"));
    book.SaveToFile(path);
    const TXlsContent x = ReadXls(path);
    ASSERT_EQ(x.Error, 0);
    EXPECT_EQ(x.Cell(0, 0).toString(), QStringLiteral("neu"));
    EXPECT_LT(QFileInfo(path).size(), 100000);
}

TEST_F(XlsWriterTest, FailuresAreErrors)
{
    TXlsWorkbook book;
    // Rows and columns count from zero, so MaxRows and MaxColumns are the first indexes out of
    // range.
    EXPECT_THROW(book.SetText(TXlsWorkbook::MaxRows, 0, QStringLiteral("x")), EXlsError);
    EXPECT_THROW(book.SetNumber(0, TXlsWorkbook::MaxColumns, 1), EXlsError);
    EXPECT_THROW(book.SetNumber(0, 0, std::nan("")), EXlsError);
    EXPECT_THROW(book.SaveToFile(Path(QStringLiteral("missing/dir/a.xls"))), EXlsError);
    // An empty name is refused like a path in a missing folder.
    EXPECT_THROW(book.SaveToFile(QString()), EXlsError);
}

TEST_F(XlsWriterTest, AFileThatCannotBeWrittenSaysWhyInGerman)
{
    // A folder with a workbook's name, so writing to it fails with EISDIR.
    ASSERT_TRUE(QDir(Dir.path()).mkpath(QStringLiteral("ordner.xls")));
    const struct {
        QString file;
        int errnum;
    } cases[] = {
        {Path(QStringLiteral("missing/dir/a.xls")), ENOENT},
        {Path(QStringLiteral("ordner.xls")), EISDIR},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        try {
            TXlsWorkbook().SaveToFile(c.file);
            // Reached only when SaveToFile did not throw; an exception of another type fails the
            // test as uncaught.
            ADD_FAILURE() << "written";
        } catch (const EXlsWriteError &e) {
            EXPECT_EQ(e.FileName(), c.file);
            // The reason must be the text SystemErrorText gives for the same errno, file and write
            // access.
            EXPECT_EQ(e.Reason(), SystemErrorText(c.errnum, c.file, TFileAccess::Write));
        }
    }
    // The failed save must leave the folder in place.
    EXPECT_TRUE(QFileInfo(Path(QStringLiteral("ordner.xls"))).isDir());
}

// An export is the user's document: a new file is as readable as any other the user saves, a file
// replaced keeps the mode it had.
TEST_F(XlsWriterTest, ANewFileFollowsTheUmaskAndAReplacedOneKeepsItsMode)
{
    for (const mode_t mask : {mode_t(022), mode_t(077)}) {
        const QString path = Path(QStringLiteral("neu%1.xls").arg(mask));
        // umask returns the previous mask, which is put back right after the save so later tests
        // keep theirs.
        const mode_t before = umask(mask);
        TXlsWorkbook().SaveToFile(path);
        umask(before);
        // The new file is expected at 0666 with the mask's bits cleared: 0644 for 022, 0600 for
        // 077.
        EXPECT_EQ(Mode(path), 0666 & ~mask) << std::oct << mask;
    }
    const QString kept = Path(QStringLiteral("alt.xls"));
    TXlsWorkbook().SaveToFile(kept);
    ASSERT_EQ(chmod(QFile::encodeName(kept).constData(), 0640), 0);
    // A second save over the file set to 0640 must keep 0640 rather than take the umask default.
    TXlsWorkbook().SaveToFile(kept);
    EXPECT_EQ(Mode(kept), 0640u);
}

TEST(XlsFileNameTest, ExtensionAppendedOnlyWhenMissing)
{
    const struct {
        const char *given, *saved;
    } cases[] = {{"stat", "stat.xls"},
                 {"  /tmp/stat  ", "/tmp/stat.xls"},
                 {"/tmp/a.b/stat", "/tmp/a.b/stat.xls"},
                 {"stat.xls", "stat.xls"},
                 {"stat.XLS", "stat.XLS"},
                 {"stat.txt", "stat.txt"},
                 {"", ""}};
    // The cases show that surrounding blanks are trimmed, a dot in a folder name does not count as
    // an extension, an existing extension is kept whatever its case, and an empty name stays
    // empty.
    for (const auto &c : cases)
        EXPECT_EQ(XlsFileName(QString::fromUtf8(c.given)), QString::fromUtf8(c.saved)) << c.given;
}
} // namespace
