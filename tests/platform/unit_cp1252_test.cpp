// Windows-1252, the encoding of the register's text columns and of old INI files: every letter it
// has goes in and out unchanged, also when written with a combining accent, anything else is
// refused and never becomes "?". Also the characters without width that are taken out of typed
// and imported text, and how a message names a letter that cannot be seen.
#include "platform/u_cp1252.h"
#include "platform/u_strings.h"

#include <gtest/gtest.h>

namespace
{
QString Ucs4(std::u32string_view text)
{
    // Built unit by unit: QString::fromUcs4 would drop a leading U+FEFF as a byte order mark.
    QString out;
    for (char32_t c : text)
        out += QStringView(QChar::fromUcs4(c)).toString();
    return out;
}
} // namespace

TEST(Cp1252, GermanTextAndTheEuroSign)
{
    const QString text = QStringLiteral("Geschäftsstelle Öl Übung ß € „x“ – …");
    const QByteArray bytes = ToCp1252(text);
    EXPECT_EQ(bytes, QByteArray("Gesch\xE4"
                                "ftsstelle \xD6l \xDC"
                                "bung \xDF \x80 \x84x\x93 \x96 \x85"));
    EXPECT_EQ(FromCp1252(bytes), text);
}

TEST(Cp1252, EveryByteSurvivesARoundTrip)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    EXPECT_EQ(ToCp1252(FromCp1252(all)), all);
    // The letters of the range 0x80..0x9F and the soft hyphen, which is easily lost.
    EXPECT_EQ(
        ToCp1252(QStringLiteral("€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ\u00AD")),
        QByteArray("\x80\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8E\x91\x92\x93\x94\x95\x96\x97\x98"
                   "\x99\x9A\x9B\x9C\x9E\x9F\xAD"));
}

TEST(Cp1252, ALetterItLacksIsRefusedAndNamedNeverWrittenAsQuestionMark)
{
    struct TCase {
        QString Text;
        QList<char32_t> Missing; // each once, in the order of first occurrence
    };
    const TCase cases[] = {
        {QStringLiteral("Иванова"), {U'И', U'в', U'а', U'н', U'о'}},
        {QStringLiteral("Łódź Dvořák"), {U'Ł', U'ź', U'ř'}},
        {Ucs4(U"x\U0001F600y\U0001F600"), {U'\U0001F600'}},
        // The zero-width no-break space at the start, in the middle and at the end: Qt reads a
        // leading one as a byte order mark wherever UCS-4 is made a QString.
        {Ucs4(U"\uFEFFMeier"), {0xFEFF}},
        {Ucs4(U"Mei\uFEFFer"), {0xFEFF}},
        {Ucs4(U"Meier\uFEFF"), {0xFEFF}},
        {Ucs4(U"\uFEFF\u200B"), {0xFEFF, 0x200B}},
        // An accent that no letter of Windows-1252 carries stays a character of its own; a letter
        // composed with its accent is named as it is seen.
        {QStringLiteral("Jacq\u0301ues"), {0x0301}},
        {QStringLiteral("Rene\u0301\u0301"), {0x0301}},
        {QStringLiteral("Dvor\u030Ca\u0301k"), {U'ř'}},
        {QStringLiteral("A\u200EB"), {0x200E}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        EXPECT_EQ(Cp1252Unmappable(c.Text), c.Missing);
        try {
            const QByteArray bytes = ToCp1252(c.Text);
            ADD_FAILURE() << "converted to " << bytes.toStdString();
        } catch (const ECp1252Error &e) {
            EXPECT_EQ(e.Characters(), c.Missing);
        }
    }
    const QString fits[] = {QStringLiteral("Müller € „Straße“ – ?"), QString(),
                            QStringLiteral("Œuvre Žilina")};
    for (const QString &text : fits)
        EXPECT_TRUE(Cp1252Unmappable(text).isEmpty()) << text.toStdString();
}

TEST(Cp1252, ALetterWrittenWithACombiningAccentGoesInAsTheOneLetter)
{
    struct TCase {
        QString Text;
        QByteArray Bytes;
    };
    const TCase cases[] = {
        {QStringLiteral("Rene\u0301"), QByteArray("Ren\xE9")},
        {QStringLiteral("Mu\u0308ller, Zoe\u0308, C\u0327, n\u0303"),
         QByteArray("M\xFCller, Zo\xEB, \xC7, \xF1")},
        // Letters of the range 0x80..0x9F.
        {QStringLiteral("S\u030Ckoda Z\u030C Y\u0308"), QByteArray("\x8Akoda \x8E \x9F")},
        {QStringLiteral("Louy\u0308s"), QByteArray("Lou\xFFs")},
        // The angstrom sign is the letter Å to Unicode.
        {QStringLiteral("\u212Bngstro\u0308m"), QByteArray("\xC5ngstr\xF6m")},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        EXPECT_TRUE(Cp1252Unmappable(c.Text).isEmpty());
        EXPECT_EQ(ToCp1252(c.Text), c.Bytes);
        EXPECT_EQ(ComposedForCp1252(c.Text), FromCp1252(c.Bytes));
    }
}

TEST(Cp1252, LettersThatCannotBeSeenAreNamedByTheirCode)
{
    struct TCase {
        char32_t Letter;
        QString Name;
    };
    const TCase cases[] = {
        {U'Ł', QStringLiteral("\"Ł\"")},
        {U'\U0001F600', Ucs4(U"\"\U0001F600\"")},
        {0x0301, QStringLiteral("U+0301")},   // combining acute accent
        {0x20DD, QStringLiteral("U+20DD")},   // combining enclosing circle
        {0xFEFF, QStringLiteral("U+FEFF")},   // zero-width no-break space
        {0x200E, QStringLiteral("U+200E")},   // left-to-right mark
        {0x2003, QStringLiteral("U+2003")},   // em space
        {0x2028, QStringLiteral("U+2028")},   // line separator
        {0x3164, QStringLiteral("U+3164")},   // Hangul filler
        {0xE000, QStringLiteral("U+E000")},   // private use
        {0x0085, QStringLiteral("U+0085")},   // a control character
        {0xE0041, QStringLiteral("U+E0041")}, // tag letter, outside the BMP
        // Pasted into a one-line field a line break shows as a blank: it is called what it is.
        {0x000A, QStringLiteral("Zeilenumbruch")},
        {0x000D, QStringLiteral("Zeilenumbruch")},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(CharacterName(c.Letter), c.Name) << c.Name.toStdString();
    EXPECT_EQ(CharacterNames({U'И', 0x0301, 0xFEFF}), QStringLiteral("\"И\", U+0301, U+FEFF"));
    // CR and LF of one CR LF are one line break.
    EXPECT_EQ(CharacterNames({0x000D, 0x000A, U'Ł'}), QStringLiteral("Zeilenumbruch, \"Ł\""));
}

TEST(ZeroWidth, CharactersWithoutWidthAndTextGoEverythingElseStays)
{
    struct TCase {
        QString Typed;
        QString Kept;
    };
    const TCase cases[] = {
        {Ucs4(U"Mei\uFEFFer"), QStringLiteral("Meier")},
        {Ucs4(U"\uFEFFMeier"), QStringLiteral("Meier")},
        {Ucs4(U"\u200BAnna\u200C \u200DMei\u2060er\u200B"), QStringLiteral("Anna Meier")},
        {Ucs4(U"\uFEFF\u200B"), QString()},
        // Letters of Windows-1252 and other characters that carry meaning stay as they are.
        {QStringLiteral("Mei\u00ADer\u00A0GmbH € „x“ Œ Ž ß"),
         QStringLiteral("Mei\u00ADer\u00A0GmbH € „x“ Œ Ž ß")},
        {QStringLiteral("Rene\u0301 A\u200EB"), QStringLiteral("Rene\u0301 A\u200EB")},
        {QString(), QString()},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(RemoveZeroWidthCharacters(c.Typed), c.Kept) << c.Typed.toStdString();
}
