// Address block of a person and the reading of address text into a new person's columns.
#include "register/u_personimport.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;

namespace
{
QString U(const char *text)
{
    return QString::fromUtf8(text);
}

TEST(AddressBlockTest, LinesJoinedByCrInnerEmptyLinesStayOuterOnesGo)
{
    struct TCase {
        const char *Salut, *First, *Name, *Street, *Zip, *City, *Expected;
    } cases[] = {
        {"Frau", "Anna", "Beispiel", "Lindenweg 3", "12345", "Musterstadt",
         "Frau\rAnna Beispiel\rLindenweg 3\r12345 Musterstadt"},
        {"", "Anna", "Beispiel", "", "12345", "Musterstadt", "Anna Beispiel\r\r12345 Musterstadt"},
        {"", "", "Muster Bau GmbH", "  Hof 1 ", "", "Köln", "Muster Bau GmbH\rHof 1\rKöln"},
        {"Herr", "", "", "", "", "", "Herr"},
        {"", "", "", "", "", "", ""},
        {"", "", "", "Weg 1", "", "", "Weg 1"},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(AddressBlock(U(c.Salut), U(c.First), U(c.Name), U(c.Street), U(c.Zip), U(c.City)),
                  U(c.Expected))
            << c.Expected;
}

TEST(AddressTextTest, PhoneCharsAndMailWords)
{
    EXPECT_EQ(FilterPhoneChars("Telefon: 0301 234567"), " 0301 234567");
    EXPECT_EQ(FilterPhoneChars("Privat Tel.: +49 (301) 234567-0"), "  +49 (301) 234567-0");
    EXPECT_EQ(FilterPhoneChars("Telefon:"), "");
    EXPECT_EQ(FilterPhoneChars("0301/23\t45"), "0301/2345");

    struct TCase {
        const char *Text, *Mail;
    } mails[] = {
        {"E-Mail: anna@beispiel", "anna@beispiel"},
        {"E-Mail:anna@beispiel", "E-Mail:anna@beispiel"},
        {"E-Mail: <anna@beispiel>", "<anna@beispiel>"},
        {"Mail an anna@beispiel, Büro", "anna@beispiel"},
        {"x,y@z,w", "y@z"},
        {"Kontakt: \"Anna, B. <a@b>\" sonst", "Anna, B. <a@b>"},
        {"\"say \"\"hi\"\" @\"", "say \"hi\" @"},
        {"keine Adresse", ""},
        {"", ""},
    };
    for (const TCase &c : mails)
        EXPECT_EQ(ExtractEmail(U(c.Text)), U(c.Mail)) << c.Text;
}

TEST(AddressTextTest, LineKinds)
{
    struct TCase {
        const char *Line;
        bool Tel, Fax, Mobile;
    } cases[] = {
        {"Telefon: 0301", true, false, false},
        {"Mobiltelefon 0171 2345678", true, false, false},
        {"Telefonzentrale 0301 2345", true, false, false},
        {"Tel. 0301", true, false, false},
        {"tel:0301", true, false, false},
        {"Büro Tel 0301", true, false, false},
        {"Tel", true, false, false},
        {"Hotel: Seeblick", false, false, false},
        {"Telex 123", false, false, false},
        {"Fax: 0301", false, true, false},
        {"Fax 0301", false, true, false},
        {"Telefax 0301", false, false, false},
        {"Mobil 0171 2345678", false, false, true},
        {"Privat Mobil: 0171", false, false, false},
        {"Mobil", false, false, false},
        {"Privat Handy: 0171", false, false, true},
        {"Handy", false, false, true},
    };
    for (const TCase &c : cases) {
        EXPECT_EQ(IsTelephoneLine(U(c.Line)), c.Tel) << c.Line;
        EXPECT_EQ(IsFaxLine(U(c.Line)), c.Fax) << c.Line;
        EXPECT_EQ(IsMobileLine(U(c.Line)), c.Mobile) << c.Line;
    }
}

TEST(AddressTextTest, SplitAtCrWithQuotedLines)
{
    EXPECT_THAT(SplitAddressText("a\r\rb"), ElementsAre("a", "", "b"));
    EXPECT_THAT(SplitAddressText("\"Beispiel & Co.\" GmbH\rMusterweg 7\r12345 Musterstadt"),
                ElementsAre("Beispiel & Co.", " GmbH", "Musterweg 7", "12345 Musterstadt"));
    EXPECT_THAT(SplitAddressText("\"A\rB\"\rC"), ElementsAre("A\rB", "C"));
    EXPECT_THAT(SplitAddressText("\"Sag \"\"Hallo\"\"\"x"), ElementsAre("Sag \"Hallo\"", "x"));
    EXPECT_THAT(SplitAddressText("x\"y\"\rz"), ElementsAre("x\"y\"", "z"));
    EXPECT_THAT(SplitAddressText("\"offen\rbis zum Ende"), ElementsAre("offen\rbis zum Ende"));
    EXPECT_EQ(ClipboardLineBreaks("a\r\nb\nc\rd"), "a\rb\rc\rd");
}

// Expected columns; nullptr: the column is not written.
struct TParseCase {
    const char *Text;
    const char *Phone, *Email, *FirstName, *Name, *Street, *Zip, *City;
};

void PrintTo(const TParseCase &c, std::ostream *os)
{
    *os << c.Text;
}

class ParseAddressTextTest : public ::testing::TestWithParam<TParseCase>
{
};

void ExpectColumn(const std::optional<QString> &actual, const char *expected, const char *column)
{
    if (!expected)
        EXPECT_FALSE(actual.has_value()) << column << " written: " << actual.value_or("").toStdString();
    else
        EXPECT_EQ(actual.value_or("<not written>"), U(expected)) << column;
}

TEST_P(ParseAddressTextTest, Columns)
{
    const TParseCase &c = GetParam();
    const std::optional<TAddressImport> r = ParseAddressText(U(c.Text));
    ASSERT_TRUE(r.has_value());
    ExpectColumn(r->Phone, c.Phone, "PHONE");
    ExpectColumn(r->Email, c.Email, "EMAIL");
    ExpectColumn(r->FirstName, c.FirstName, "FIRSTNAME");
    ExpectColumn(r->Name, c.Name, "NAME");
    ExpectColumn(r->Street, c.Street, "STREET");
    ExpectColumn(r->Zip, c.Zip, "ZIP");
    ExpectColumn(r->City, c.City, "CITY");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseAddressTextTest,
    ::testing::Values(
        // CR LF from another program, an empty line, telephone and mail
        TParseCase{
            "Anna Beispiel\r\nMusterweg 7\r\n\r\n12345 Musterstadt\r\nTelefon: 0301 / 234567\r\nE-Mail: "
            "anna@beispiel\r\n",
            " 0301 / 234567", "anna@beispiel", "Anna", "Beispiel", "Musterweg 7", "12345", "Musterstadt"},
        // a telephone line holding a fax number is removed once; the Handy line stays unused
        TParseCase{"Dr. Anna Beispiel\rTel. 0301 234567, Fax 0301 234568\rAm Musterweg 7\rD-12345 Bad "
                   "Musterstadt\rHandy 0171 2345678",
                   " 0301 234567  0301 234568", nullptr, "Dr.", "Anna Beispiel", "Am Musterweg 7", "D-12345",
                   "Bad Musterstadt"},
        // the mobile line gives the phone when no telephone line did
        TParseCase{"Anna Beispiel\rMobil 0171 2345678\rMusterweg 7\r12345 Musterstadt", " 0171 2345678",
                   nullptr, "Anna", "Beispiel", "Musterweg 7", "12345", "Musterstadt"},
        // Linux clipboards give LF only: each LF breaks a line, and TEL at a line's start counts
        TParseCase{"Anna Beispiel\nTel: 030 1\nMusterweg 7\n12345 Musterstadt\n", " 030 1", nullptr, "Anna",
                   "Beispiel", "Musterweg 7", "12345", "Musterstadt"},
        TParseCase{"Hallo", nullptr, nullptr, "", "Hallo", nullptr, nullptr, nullptr},
        TParseCase{"Anna Maria Beispiel\rWeg 1", nullptr, nullptr, "Anna", "Maria Beispiel", "Weg 1", nullptr,
                   nullptr},
        TParseCase{"Beispiel\r\r\r\rWeg 1\rMusterstadt", nullptr, nullptr, "", "Beispiel", "Weg 1", "",
                   "Musterstadt"},
        // the last telephone and the last mail line win; a fax line with "@" writes no mail
        TParseCase{"A B\rTel: 1\rTelefon 2\ra@x\rb@y\rFax: 3 c@z", " 2", "b@y", "A", "B", nullptr, nullptr,
                   nullptr},
        // a telephone line with nothing to keep writes the empty text, so the mobile line still counts
        TParseCase{"A B\rTelefon:\rPrivat Handy: 0171 1\rHandy 0172 2", "  0171 1", nullptr, "A", "B",
                   "Handy 0172 2", nullptr, nullptr},
        TParseCase{"A B\rPrivat Mobil: 0171 1", nullptr, nullptr, "A", "B", "Privat Mobil: 0171 1", nullptr,
                   nullptr},
        // quoted first line with text after its closing quote
        TParseCase{"\"Beispiel & Co.\" GmbH\rMusterweg 7\r12345 Musterstadt", nullptr, nullptr, "Beispiel",
                   "& Co.", "GmbH", "Musterweg", "7"},
        // the address block of a person with salutation
        TParseCase{"Frau\rAnna Beispiel\rLindenweg 3\r12345 Musterstadt", nullptr, nullptr, "", "Frau",
                   "Anna Beispiel", "Lindenweg", "3"},
        // nothing left for the name: only what the passes gave
        TParseCase{"anna@beispiel", nullptr, "anna@beispiel", nullptr, nullptr, nullptr, nullptr, nullptr},
        // a tab does not cut the name
        TParseCase{"Anna\tBeispiel", nullptr, nullptr, "", "Anna\tBeispiel", nullptr, nullptr, nullptr},
        // characters without width and text, as copied from web pages, go before anything else: a
        // line of nothing else is a blank line
        TParseCase{"\xEF\xBB\xBF"
                   "Anna Mei\xE2\x80\x8B"
                   "er\r\n\xE2\x81\xA0\r\nMuster\xEF\xBB\xBF"
                   "weg 7\r\n12345\xE2\x80\x8C Musterstadt\xE2\x80\x8D",
                   nullptr, nullptr, "Anna", "Meier", "Musterweg 7", "12345", "Musterstadt"}));

TEST(AddressTextTest, BlankTextGivesNothing)
{
    EXPECT_FALSE(ParseAddressText(" \r\n\t \n").has_value());
    EXPECT_FALSE(ParseAddressText("").has_value());
    EXPECT_FALSE(ParseAddressText(U("\xEF\xBB\xBF\r\n\xE2\x80\x8B ")).has_value());
}
} // namespace
