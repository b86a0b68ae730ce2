/*
 * Tests of SplitSearchText. When the whole entry reads as a 32-bit integer, in decimal or hex, it
 * goes to the number. Otherwise the text before the first comma becomes the name and the rest the
 * first name. Both are upper-cased in ASCII only, trimmed only when a comma is present, and the
 * first name is limited to 255 characters.
 */
#include "base/F_QVZAuswahl.h"

#include <gtest/gtest.h>

TEST(SearchText, SplitIntoNumberNameAndFirstName)
{
    struct TCase {
        QString text, number, name, firstName;
    };
    const std::vector<TCase> cases = {
        {"1234", "1234", "", ""},
        {"-7", "-7", "", ""},
        {"$1f", "$1F", "", ""},
        {"x1f", "X1F", "", ""},
        {"0x1f", "0X1F", "", ""},
        {"007", "007", "", ""},
        {"  12", "  12", "", ""},
        {"12 ", "", "12 ", ""},
        {"12a", "", "12A", ""},
        {"2147483648", "", "2147483648", ""},
        {"-2147483648", "-2147483648", "", ""},
        {"Meier", "", "MEIER", ""},
        {" Meier ", "", " MEIER ", ""},
        {QString::fromUtf8("Müller, hans"), "", QString::fromUtf8("MüLLER"), "HANS"},
        {QString::fromUtf8("straße,ß"), "", QString::fromUtf8("STRAßE"), QString::fromUtf8("ß")},
        {"Meier*,An*", "", "MEIER*", "AN*"},
        {"Schmidt,Anna,Maria", "", "SCHMIDT", "ANNA,MARIA"},
        {",Peter", "", "", "PETER"},
        {"Meier,", "", "MEIER", ""},
        {" Meier \t, Anna\r", "", "MEIER", "ANNA"},
        {"", "", "", ""},
    };
    for (const auto &c : cases) {
        // The outputs are preset to x, so each case proves that every output is overwritten, also
        // with an empty value.
        QString number = "x", name = "x", firstName = "x";
        SplitSearchText(c.text, number, name, firstName);
        EXPECT_EQ(number, c.number) << c.text.toStdString();
        EXPECT_EQ(name, c.name) << c.text.toStdString();
        EXPECT_EQ(firstName, c.firstName) << c.text.toStdString();
    }
}

TEST(SearchText, FirstNameTakesAtMost255CharactersAfterTheComma)
{
    QString number, name, firstName;
    // 254 a's plus bc make 256 characters after the comma, so the final c is cut and 255 remain.
    SplitSearchText("Meier," + QString(254, 'a') + "bc", number, name, firstName);
    EXPECT_EQ(firstName, QString(254, 'A') + "B");
    // 250 a's, 5 spaces and b make 256 characters, so the cut drops b and trimming then removes
    // the spaces.
    SplitSearchText("Meier," + QString(250, 'a') + QString(5, ' ') + "b", number, name, firstName);
    EXPECT_EQ(firstName, QString(250, 'A')); // cut first, then trimmed
}
