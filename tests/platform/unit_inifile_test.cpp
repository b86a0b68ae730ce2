/*
 * Tests the ini-file layer and its integer parser. An IniFile fixture writes raw bytes into a
 * fresh temporary folder, lets TIniFile read or change them, and compares the bytes on disk
 * afterwards. The read tests check defaults, quoting, case-blind lookup, file order and the value
 * length cut. The write tests check which lines a write leaves alone, that encoding and line ends
 * are kept, and that refused or failing writes raise EIniFileError and leave the file as it was.
 * The last tests check the German reasons and the modes of new, existing and linked files.
 */
#include "platform/u_inifile.h"
#include "platform/u_syserror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace
{
// lstat looks at the path itself, so for a symlink this gives the link's own mode. A failed lstat
// yields 07777, which differs from every mode the tests expect.
mode_t Mode(const QString &path)
{
    struct stat st = {};
    // The mask keeps the permission, setuid, setgid and sticky bits and drops the file type, so a
    // regular file stored as 0100600 compares as 0600.
    return lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 07777;
}

// Each test gets its own QTemporaryDir, and every helper reaches files only through Path.
class IniFile : public ::testing::Test
{
  protected:
    QString Path(const QString &name = QStringLiteral("Test.INI")) const { return FDir.filePath(name); }
    // ASSERT_TRUE inside this void helper ends only Write, not the calling test.
    void Write(const QByteArray &content, const QString &name = QStringLiteral("Test.INI")) const
    {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QByteArray Read(const QString &name = QStringLiteral("Test.INI")) const
    {
        QFile f(Path(name));
        // An unreadable or missing file comes back empty, so it compares like an empty file.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir FDir;
};
} // namespace

TEST(IntegerReader, DecimalAndHexForms)
{
    // Hex is marked by "0x", "0X", "$" or a lowercase "x", and the sign goes before the mark
    // ("-$10" is -16). Hex is taken as a 32-bit pattern, so "$FFFFFFFF" is -1 and "$100000000"
    // fails. Leading blanks, a bare capital "X" and trailing text are refused. INT_MIN is written
    // as -2147483647 - 1 because 2147483648 does not fit in an int.
    struct Case {
        const char *text;
        bool ok;
        int value;
    } cases[] = {
        {"0", true, 0},
        {"60", true, 60},
        {"+7", true, 7},
        {"-12", true, -12},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"99999999999999999999", false, 0},
        {"0x3C", true, 60},
        {"0X3c", true, 60},
        {"$3C", true, 60},
        {"x3C", true, 60},
        {"-$10", true, -16},
        {"$7FFFFFFF", true, 2147483647},
        {"$FFFFFFFF", true, -1},
        {"$100000000", false, 0},
        {"X3C", false, 0},
        {"0x", false, 0},
        {"$", false, 0},
        {"", false, 0},
        {"abc", false, 0},
        {"12a", false, 0},
        {"1 2", false, 0},
        {" 5", false, 0},
        {"true", false, 0},
    };
    for (const Case &c : cases) {
        // A failed parse is not checked for what it leaves in value; only successful parses are
        // compared.
        int value = 4711;
        EXPECT_EQ(TryStrToInt(QString::fromLatin1(c.text), value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
        // StrToIntDef must agree with TryStrToInt: it returns the parsed value, or the default -5
        // for every text that fails.
        EXPECT_EQ(StrToIntDef(QString::fromLatin1(c.text), -5), c.ok ? c.value : -5) << c.text;
    }
}

TEST_F(IniFile, ReadsValuesWithDefaults)
{
    // Spaces around "=" and at the line end are dropped, while quotes keep inner blanks. "0x2"
    // reads as 2, and "Dup"/"dup" are one key, of which the first one counts.
    Write("; Kommentar\r\n"
          "[DB]\r\n"
          "Connection = server=/daten/NOTAR.FDB \r\n"
          "Type=abc\r\n"
          "[gui]\r\n"
          "Style=0x2\r\n"
          "Quoted=\"  zwei  \"\r\n"
          "Auto=2\r\n"
          "No=0\r\n"
          "Word=yes\r\n"
          "Dup=erster\r\n"
          "dup=zweiter\r\n");
    TIniFile ini(Path());
    EXPECT_EQ(ini.ReadString("DB", "Connection", "x"), "server=/daten/NOTAR.FDB");
    EXPECT_EQ(ini.ReadString("db", "CONNECTION", "x"), "server=/daten/NOTAR.FDB");
    EXPECT_EQ(ini.ReadInteger("DB", "Type", 0), 0);
    EXPECT_EQ(ini.ReadInteger("GUI", "Style", 0), 2);
    EXPECT_EQ(ini.ReadString("GUI", "Quoted", ""), "  zwei  ");
    // "2" counts as true, so any nonzero number seems to be taken as true.
    EXPECT_TRUE(ini.ReadBool("GUI", "Auto", false));
    EXPECT_FALSE(ini.ReadBool("GUI", "No", true));
    // "yes" is not a number, so ReadBool returns whichever default it is given, as this pair
    // shows.
    EXPECT_TRUE(ini.ReadBool("GUI", "Word", true));
    EXPECT_FALSE(ini.ReadBool("GUI", "Word", false));
    EXPECT_EQ(ini.ReadString("GUI", "Dup", ""), "erster");
    EXPECT_EQ(ini.ReadString("GUI", "Missing", "vorgabe"), "vorgabe");
    EXPECT_EQ(ini.ReadString("Nope", "Style", "vorgabe"), "vorgabe");

    // Reading a missing file gives the defaults and an empty section list, and it does not create
    // the file.
    TIniFile missing(Path("Fehlt.INI"));
    EXPECT_EQ(missing.ReadInteger("LOG", "Level", 10), 10);
    EXPECT_TRUE(missing.ReadSections().isEmpty());
    EXPECT_FALSE(QFile::exists(Path("Fehlt.INI")));
}

TEST_F(IniFile, SectionsAndKeysInFileOrder)
{
    // The later "[z]" is not listed again and its key c is not returned for "Z", so only the first
    // section of a name counts. The comment line and the line without "=" appear in no list.
    Write("[Z]\nb=1\na=2\n[ConnectionParameter]\nAutoEncodeStrings=ON\n; aus\ncontrols_cp=CP_UTF16\n"
          "kein Schluessel\n[A]\n[z]\nc=3\n");
    TIniFile ini(Path());
    EXPECT_EQ(ini.ReadSections(), QStringList({"Z", "ConnectionParameter", "A"}));
    EXPECT_EQ(ini.ReadSection("Z"), QStringList({"b", "a"}));
    EXPECT_EQ(ini.ReadSectionValues("ConnectionParameter"),
              QStringList({"AutoEncodeStrings=ON", "controls_cp=CP_UTF16"}));
    EXPECT_TRUE(ini.ReadSection("A").isEmpty());
}

TEST_F(IniFile, ValuesAreCutAt2047Characters)
{
    const QByteArray longValue(3000, 'x');
    // 3000 characters are cut to 2047, while exactly 2047 come back unchanged.
    Write("[S]\nLang=" + longValue + "\nGenau=" + QByteArray(2047, 'y') + "\n");
    TIniFile ini(Path());
    EXPECT_EQ(ini.ReadString("S", "Lang", ""), QString(2047, u'x'));
    EXPECT_EQ(ini.ReadString("S", "Genau", ""), QString(2047, u'y'));
}

TEST_F(IniFile, WritingLeavesEveryOtherLineAsItWas)
{
    // The last line has no line end, so the rewritten "Level=10" gets the file's CR LF.
    const QByteArray before = "; von Hand\r\n"
                              "[DB]\r\n"
                              "Connection = alt \r\n"
                              "Type=0\r\n"
                              "\r\n"
                              "[ConnectionParameter]\r\n"
                              "  AutoEncodeStrings = ON\r\n"
                              "\r\n"
                              "[LOG]\r\n"
                              "Level=0x3C";
    Write(before);
    TIniFile ini(Path());
    // Each write call reaches the file at once; Read below sees all six without any save call.
    ini.WriteString("DB", "Connection", "neu");
    ini.WriteInteger("DB", "Type", 2);
    // "db" finds the existing [DB], and the new key goes after that section's last key, before its
    // blank line. Sections not yet present are appended at the end in the order of their first
    // write.
    ini.WriteInteger("db", "Neu", -1);
    ini.WriteInteger("LOG", "Level", 10);
    ini.WriteBool("LOGIN", "Auto", true);
    ini.WriteString("GUI", "Leer", "  mit Rand ");
    EXPECT_EQ(Read(), QByteArray("; von Hand\r\n"
                                 "[DB]\r\n"
                                 "Connection=neu\r\n"
                                 "Type=2\r\n"
                                 "Neu=-1\r\n"
                                 "\r\n"
                                 "[ConnectionParameter]\r\n"
                                 "  AutoEncodeStrings = ON\r\n"
                                 "\r\n"
                                 "[LOG]\r\n"
                                 "Level=10\r\n"
                                 "[LOGIN]\r\n"
                                 "Auto=1\r\n"
                                 "[GUI]\r\n"
                                 "Leer=\"  mit Rand \"\r\n"));
    EXPECT_EQ(TIniFile(Path()).ReadString("GUI", "Leer", ""), "  mit Rand ");
}

TEST_F(IniFile, EncodingAndLineEndsAreKept)
{
    // Windows-1252 stays Windows-1252, LF stays LF.
    Write("[NOTAR]\nName=J\xFCrgen M\xFCller\nOrt=K\xF6ln\n", "Ansi.INI");
    TIniFile ansi(Path("Ansi.INI"));
    EXPECT_EQ(ansi.ReadString("NOTAR", "Name", ""), QStringLiteral("Jürgen Müller"));
    // The new value is written in the file's own code page, so "€" becomes the single byte 0x80.
    ansi.WriteString("NOTAR", "Anschrift1", QStringLiteral("Straße 1 €"));
    EXPECT_EQ(Read("Ansi.INI"), QByteArray("[NOTAR]\nName=J\xFC"
                                           "rgen M\xFCller\nOrt=K\xF6ln\nAnschrift1=Stra\xDF"
                                           "e 1 \x80\n"));
    // A value the file's code page lacks is refused, never written with "?"; the file stays.
    try {
        // "Ł" and "ź" have no place in Windows-1252, and the error message names both, quoted and
        // comma-separated.
        ansi.WriteString("NOTAR", "Anschrift2", QStringLiteral("Łódź"));
        ADD_FAILURE() << "written: " << Read("Ansi.INI").toStdString();
    } catch (const EIniFileError &e) {
        EXPECT_NE(QString::fromStdString(e.what()).indexOf(QStringLiteral("\"Ł\", \"ź\"")), -1) << e.what();
    }
    EXPECT_EQ(Read("Ansi.INI"), QByteArray("[NOTAR]\nName=J\xFC"
                                           "rgen M\xFCller\nOrt=K\xF6ln\nAnschrift1=Stra\xDF"
                                           "e 1 \x80\n"));

    // UTF-8 stays UTF-8; a new file is UTF-8 with CR LF.
    Write("[NOTAR]\r\nName=Jürgen\r\n", "Utf8.INI");
    TIniFile utf8(Path("Utf8.INI"));
    EXPECT_EQ(utf8.ReadString("NOTAR", "Name", ""), QStringLiteral("Jürgen"));
    utf8.WriteString("NOTAR", "Ort", QStringLiteral("Köln"));
    EXPECT_EQ(Read("Utf8.INI"), QByteArray("[NOTAR]\r\nName=Jürgen\r\nOrt=Köln\r\n"));

    // A file that does not yet exist is created as UTF-8 with CR LF.
    TIniFile fresh(Path("Neu.INI"));
    fresh.WriteString("NOTAR", "Name", QStringLiteral("Jörg"));
    EXPECT_EQ(Read("Neu.INI"), QByteArray("[NOTAR]\r\nName=Jörg\r\n"));
}

TEST_F(IniFile, WriteFailuresRaiseAndLeaveTheFile)
{
    Write("[LOG]\r\nLevel=1\r\n");
    // The file is made read-only, so the rewrite must fail while the old content stays.
    QFile::setPermissions(Path(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    TIniFile ini(Path());
    EXPECT_THROW(ini.WriteInteger("LOG", "Level", 10), EIniFileError);
    EXPECT_EQ(Read(), QByteArray("[LOG]\r\nLevel=1\r\n"));

    TIniFile noFolder(Path("fehlt/Test.INI"));
    EXPECT_THROW(noFolder.WriteInteger("LOG", "Level", 10), EIniFileError);

    TIniFile ok(Path("Ok.INI"));
    EXPECT_THROW(ok.WriteString("NOTAR", "Name", "zwei\nZeilen"), EIniFileError);
    EXPECT_THROW(ok.WriteString("NOTAR", "A=B", "x"), EIniFileError);
    EXPECT_FALSE(QFile::exists(Path("Ok.INI")));
}

// Why a write did not reach the file is told in German, with the system's text after it; a
// folder in the file's place stays a folder.
TEST_F(IniFile, AFailedWriteSaysWhyInGerman)
{
    // A folder stands where the file should be. The expected reason uses the reading sentence, so
    // the failure shows up while the old content is being read.
    ASSERT_TRUE(QDir(FDir.path()).mkpath(QStringLiteral("Ordner.INI")));
    // A plain file named "datei" is used as a folder in a path, which gives ENOTDIR.
    Write("x", QStringLiteral("datei"));
    const struct {
        QString file;
        int errnum;
        TFileAccess access;
    } cases[] = {
        {Path(QStringLiteral("Ordner.INI")), EISDIR, TFileAccess::Read},
        {Path(QStringLiteral("fehlt/Test.INI")), ENOENT, TFileAccess::Write},
        {Path(QStringLiteral("datei/Test.INI")), ENOTDIR, TFileAccess::Write},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        TIniFile ini(c.file);
        try {
            ini.WriteString(QStringLiteral("DB"), QStringLiteral("Type"), QStringLiteral("1"));
            ADD_FAILURE() << "written";
        } catch (const EIniFileError &e) {
            // Reason() must be exactly what SystemErrorText gives for the same errno, path and
            // kind of access.
            EXPECT_EQ(e.Reason(), SystemErrorText(c.errnum, c.file, c.access));
        }
    }
    EXPECT_TRUE(QFileInfo(Path(QStringLiteral("Ordner.INI"))).isDir());
    EXPECT_EQ(Read(QStringLiteral("datei")), "x");
}

// The settings file may hold a server password.
TEST_F(IniFile, ANewFileIsTheOwnersOnlyAndAnExistingOneKeepsItsMode)
{
    // With umask 0, the 0600 can only come from the writer itself, not from the process mask.
    const mode_t umaskBefore = umask(0);
    TIniFile fresh(Path("Neu.INI"));
    fresh.WriteString("DB", "Connection", "server=/daten/notar.fdb");
    EXPECT_EQ(Mode(Path("Neu.INI")), 0600u);

    Write("[LOG]\r\nLevel=1\r\n");
    ASSERT_EQ(chmod(QFile::encodeName(Path()).constData(), 0664), 0);
    TIniFile existing(Path());
    existing.WriteInteger("LOG", "Level", 10);
    EXPECT_EQ(Mode(Path()), 0664u);

    // A link stays a link; the file it points to gets the new content and keeps its mode.
    ASSERT_TRUE(QFile::link(Path(), Path("Link.INI")));
    // Writing through the link must change the target's content while the link itself stays a
    // link.
    TIniFile link(Path("Link.INI"));
    link.WriteInteger("LOG", "Level", 60);
    EXPECT_TRUE(QFileInfo(Path("Link.INI")).isSymLink());
    EXPECT_EQ(Read(), QByteArray("[LOG]\r\nLevel=60\r\n"));
    EXPECT_EQ(Mode(Path()), 0664u);
    // The file list below includes hidden entries, so a leftover dotted temporary file would show.
    umask(umaskBefore);

    // No temporary file is left beside them.
    EXPECT_EQ(QDir(FDir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList({"Link.INI", "Neu.INI", "Test.INI"}));
}
