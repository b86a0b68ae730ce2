// The vCard reader: the first card of a list of lines, its name, e-mail addresses, telephone
// numbers and postal addresses; folded lines, quoted-printable, character sets, escapes; and the
// reading of a vCard file in its encoding.
#include "platform/u_vcard.h"

#include "platform/u_syserror.h"

#include <QDir>
#include <QTemporaryDir>
#include <cerrno>
#include <gmock/gmock.h>

using ::testing::ElementsAre;

namespace
{
QStringList Lines(const char *text)
{
    return SplitTextLines(QString::fromUtf8(text));
}

TEST(VCardTest, ReadsNameMailPhoneAndAddressOfACard)
{
    TIdVCard card;
    card.ReadFromStrings(Lines("BEGIN:VCARD\r\n"
                               "VERSION:3.0\r\n"
                               "N:Beispiel;Anna;Maria;Frau;MdB\r\n"
                               "FN:Anna Beispiel\r\n"
                               "EMAIL;TYPE=INTERNET,WORK:anna@beispiel.de\r\n"
                               "EMAIL:privat@beispiel.de\r\n"
                               "TEL;TYPE=work:0301 234567\r\n"
                               "TEL;TYPE=cell:0171 2345678\r\n"
                               "ADR;TYPE=work:;;Musterweg 7;Musterstadt;;12345;Deutschland\r\n"
                               "ADR:Postfach 1;c/o;Zweite 2;Nebenort;Land;54321;Deutschland\r\n"
                               "END:VCARD\r\n"));
    EXPECT_TRUE(card.Found());
    EXPECT_EQ(card.FullName.SurName, "Beispiel");
    EXPECT_EQ(card.FullName.FirstName, "Anna");
    EXPECT_EQ(card.FullName.OtherNames, "Maria");
    EXPECT_EQ(card.FullName.Prefix, "Frau");
    EXPECT_EQ(card.FullName.Suffix, "MdB");
    EXPECT_EQ(card.FormattedName, "Anna Beispiel");
    ASSERT_EQ(card.EMailAddresses.size(), 2);
    EXPECT_EQ(card.EMailAddresses[0].Address, "anna@beispiel.de");
    EXPECT_THAT(card.EMailAddresses[0].Types, ElementsAre("INTERNET", "WORK"));
    EXPECT_EQ(card.EMailAddresses[1].Address, "privat@beispiel.de");
    ASSERT_EQ(card.Telephones.size(), 2);
    EXPECT_EQ(card.Telephones[0].Number, "0301 234567");
    EXPECT_EQ(card.Telephones[1].Number, "0171 2345678");
    ASSERT_EQ(card.Addresses.size(), 2);
    const TIdCardAddressItem &a = card.Addresses[0];
    EXPECT_EQ(a.StreetAddress, "Musterweg 7");
    EXPECT_EQ(a.Locality, "Musterstadt");
    EXPECT_EQ(a.PostalCode, "12345");
    EXPECT_EQ(a.Nation, "Deutschland");
    const TIdCardAddressItem &b = card.Addresses[1];
    EXPECT_EQ(b.POBox, "Postfach 1");
    EXPECT_EQ(b.ExtendedAddress, "c/o");
    EXPECT_EQ(b.Region, "Land");
}

TEST(VCardTest, OnlyTheFirstCardCountsAndAReadStartsEmpty)
{
    TIdVCard card;
    card.ReadFromStrings(Lines("BEGIN:VCARD\nN:Erster;Eins\nTEL:111\nEMAIL:a@x\nADR:;;W 1;O;;1;\nEND:VCARD\n"
                               "BEGIN:VCARD\nN:Zweiter;Zwei\nTEL:222\nEND:VCARD\n"));
    EXPECT_EQ(card.FullName.SurName, "Erster");
    EXPECT_EQ(card.Telephones.size(), 1);

    // A second card without any of these properties takes nothing over from the first one.
    card.ReadFromStrings(Lines("BEGIN:VCARD\nFN:Nur Name\nEND:VCARD\n"));
    EXPECT_TRUE(card.Found());
    EXPECT_EQ(card.FullName.SurName, "");
    EXPECT_EQ(card.FullName.FirstName, "");
    EXPECT_TRUE(card.EMailAddresses.isEmpty());
    EXPECT_TRUE(card.Telephones.isEmpty());
    EXPECT_TRUE(card.Addresses.isEmpty());

    card.ReadFromStrings(Lines("Hallo\nN:Keine;Karte\n"));
    EXPECT_FALSE(card.Found());
    EXPECT_EQ(card.FullName.SurName, "");
}

TEST(VCardTest, EmbeddedCardIsPassedOver)
{
    TIdVCard card;
    card.ReadFromStrings(Lines("begin:vcard\n"
                               "VERSION:2.1\n"
                               "N:Chef;Karl\n"
                               "AGENT:BEGIN:VCARD\n"
                               "N:Assistent;Otto\n"
                               "TEL:999\n"
                               "END:VCARD\n"
                               "TEL:123\n"
                               "end:vcard\n"));
    EXPECT_EQ(card.FullName.SurName, "Chef");
    ASSERT_EQ(card.Telephones.size(), 1);
    EXPECT_EQ(card.Telephones[0].Number, "123");
}

// Values that need decoding, one property line (or folded group of lines) per case.
struct TValueCase {
    const char *Lines;
    const char *SurName;
    const char *FirstName;
    const char *Street;
};

void PrintTo(const TValueCase &c, std::ostream *os)
{
    *os << c.Lines;
}

class VCardValueTest : public ::testing::TestWithParam<TValueCase>
{
};

TEST_P(VCardValueTest, DecodesTheValue)
{
    const TValueCase &c = GetParam();
    TIdVCard card;
    card.ReadFromStrings(Lines((QByteArray("BEGIN:VCARD\r\n") + c.Lines + "END:VCARD\r\n").constData()));
    EXPECT_EQ(card.FullName.SurName, QString::fromUtf8(c.SurName));
    EXPECT_EQ(card.FullName.FirstName, QString::fromUtf8(c.FirstName));
    const QString street = card.Addresses.isEmpty() ? QString() : card.Addresses[0].StreetAddress;
    EXPECT_EQ(street, QString::fromUtf8(c.Street));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VCardValueTest,
    ::testing::Values(
        // folded lines: the blank or tab that starts the continuation goes
        TValueCase{"N:Bei\r\n spiel;An\r\n\tna\r\n", "Beispiel", "Anna", ""},
        // quoted-printable in UTF-8 with a soft line break
        TValueCase{"N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=BC=\r\nrgen\r\n", "Müller",
                   "Jürgen", ""},
        // version 2.1 bare parameter words and an ANSI character set
        TValueCase{"N;QUOTED-PRINTABLE;CHARSET=ISO-8859-1:Wei=DF;G=F6tz\r\n", "Weiß", "Götz", ""},
        TValueCase{"N;ENCODING=QUOTED-PRINTABLE;CHARSET=WINDOWS-1252:=80uro;Bob\r\n", "€uro", "Bob", ""},
        // escapes: a comma or semicolon inside a component, a line break in the street
        TValueCase{"N:Meier\\, M\\;ller;Anna\r\nADR:;;Hof 1\\nHinterhaus;Ort;;1;\r\n", "Meier, M;ller",
                   "Anna", "Hof 1\rHinterhaus"},
        // a group before the property name, lower-case names and a colon inside the value
        TValueCase{"item1.n:X:Beispiel;Anna\r\nitem2.ADR;type=HOME:;;Weg 2;Ort;;2;\r\n", "X:Beispiel", "Anna",
                   "Weg 2"},
        // only the first N counts; a quoted parameter may hold a colon
        TValueCase{"N;X-NOTE=\"a:b\":Erster;Eins\r\nN:Zweiter;Zwei\r\n", "Erster", "Eins", ""},
        // missing components read as empty
        TValueCase{"N:Solo\r\nADR:;;Nur Strasse\r\n", "Solo", "", "Nur Strasse"},
        // characters without width and text go, written as they are or quoted-printable
        TValueCase{"N:Mei\xEF\xBB\xBF"
                   "er;\xE2\x80\x8B"
                   "Anna\xE2\x80\x8D\r\nADR:;;Muster\xE2\x81\xA0weg 7;;;;\r\n",
                   "Meier", "Anna", "Musterweg 7"},
        TValueCase{"N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=EF=BB=BFMei=EF=BB=BFer;=E2=80=8CAnna\r\n",
                   "Meier", "Anna", ""},
        // a letter written unencoded in a quoted-printable value is taken as it is, whatever the
        // value's charset
        TValueCase{"N;ENCODING=QUOTED-PRINTABLE;CHARSET=ISO-8859-1:\xC5\x81=F3d\xC5\xBA;Anna\r\n", "Łódź",
                   "Anna", ""}));

TEST(VCardTest, TelephoneAndMailOfVersion4)
{
    TIdVCard card;
    card.ReadFromStrings(Lines("BEGIN:VCARD\nVERSION:4.0\nN:A;B;;;\n"
                               "TEL;VALUE=uri;TYPE=\"fax,work\":tel:+49-301-234568\n"
                               "EMAIL;PREF=1:b@a\nEND:VCARD\n"));
    ASSERT_EQ(card.Telephones.size(), 1);
    EXPECT_EQ(card.Telephones[0].Number, "+49-301-234568");
    EXPECT_THAT(card.Telephones[0].Types, ElementsAre("FAX", "WORK"));
    ASSERT_EQ(card.EMailAddresses.size(), 1);
    EXPECT_EQ(card.EMailAddresses[0].Address, "b@a");
}

TEST(VCardFileTest, EncodingBySignatureElseUtf8WhenValidElseAnsi)
{
    const QString text = QString::fromUtf8("Müller €");
    struct TCase {
        QByteArray Bytes;
        QString Expected;
    } cases[] = {
        {QByteArray("\xEF\xBB\xBF") + text.toUtf8(), text},
        {text.toUtf8(), text},
        {QByteArray("M\xFCller \x80"), text},
        {QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2),
         text},
        {QByteArray("\xFE\xFF\x00M\x00\xFC", 6), QString::fromUtf8("Mü")},
        {QByteArray(), QString()},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(DecodeTextFile(c.Bytes), c.Expected) << c.Bytes.toHex().constData();
}

TEST(VCardFileTest, LinesEndAtCrLfCrOrLf)
{
    EXPECT_THAT(SplitTextLines("a\r\nb\rc\nd\r\n"), ElementsAre("a", "b", "c", "d"));
    EXPECT_THAT(SplitTextLines("a\n\nb"), ElementsAre("a", "", "b"));
    EXPECT_TRUE(SplitTextLines("").isEmpty());
}

TEST(VCardFileTest, ReadsAFileAndFailsOnAMissingOne)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("karte.vcf");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("BEGIN:VCARD\r\nN:G\xF6tz;Anna\r\nEND:VCARD\r\n");
    f.close();
    TIdVCard card;
    card.ReadFromStrings(ReadTextFileLines(path));
    EXPECT_EQ(card.FullName.SurName, QString::fromUtf8("Götz"));
    EXPECT_THROW(ReadTextFileLines(dir.filePath("fehlt.vcf")), std::runtime_error);
}

TEST(VCardFileTest, AFileThatCannotBeReadSaysWhy)
{
    // A folder opens but refuses the read; the other two are refused at the opening.
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("ordner.vcf"));
    QFile plain(dir.filePath("datei"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const struct {
        QString Path;
        int Errnum;
    } cases[] = {
        {dir.filePath(QString::fromUtf8("Götz.vcf")), ENOENT},
        {dir.filePath("ordner.vcf"), EISDIR},
        {dir.filePath("datei/karte.vcf"), ENOTDIR},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Path.toStdString());
        try {
            ReadTextFileLines(c.Path);
            ADD_FAILURE() << "read without failure";
        } catch (const std::runtime_error &e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), "Die Datei " + c.Path + " kann nicht gelesen werden.\r" +
                                                       SystemErrorText(c.Errnum, c.Path, TFileAccess::Read));
        }
    }
}
} // namespace
