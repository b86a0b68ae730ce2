#include "platform/u_cp1252.h"

#include <gtest/gtest.h>

TEST(Cp1252, GermanTextAndTheEuroSign)
{
    const QString text = QStringLiteral("Geschäftsstelle Öl Übung ß € „x“ – …");
    const QByteArray bytes = ToCp1252(text);
    EXPECT_EQ(bytes, QByteArray("Gesch\xE4"
                                "ftsstelle \xD6l \xDC"
                                "bung \xDF \x80 \x84x\x93 \x96 \x85"));
    EXPECT_EQ(FromCp1252(bytes), text);
}

TEST(Cp1252, CharactersOutsideBecomeOneQuestionMarkEach)
{
    EXPECT_EQ(ToCp1252(QStringLiteral("a\u0410b\u4E2Dc")), QByteArray("a?b?c"));
    // A character outside the BMP is one character, not two.
    EXPECT_EQ(ToCp1252(QString::fromUcs4(U"x\U0001F600y")), QByteArray("x?y"));
}

TEST(Cp1252, EveryByteSurvivesARoundTrip)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    EXPECT_EQ(ToCp1252(FromCp1252(all)), all);
}

TEST(Cp1252, UnmappableCharactersEachOnceInTheirOrder)
{
    struct TCase {
        QString Text;
        QString Missing;
    };
    const TCase cases[] = {
        {QStringLiteral("Müller € „Straße“ – ?"), QString()}, // a typed "?" is no lost letter
        {QStringLiteral("Иванова"), QStringLiteral("Ивано")},
        {QStringLiteral("Łódź Dvořák"), QStringLiteral("Łźř")},
        {QString::fromUcs4(U"x\U0001F600y\U0001F600"), QString::fromUcs4(U"\U0001F600")},
        {QString(), QString()},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(Cp1252Unmappable(c.Text), c.Missing) << c.Text.toStdString();
}
