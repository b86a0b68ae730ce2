/*
 * Tests the styler functions and the link between one TAdvAppStyler and its TAdvFormStyler
 * objects. The free functions reduce any int to a style in 0..255 and give that style's colour and
 * name. Form stylers copy the application style when linked, and again on every real change, each
 * firing Change in the order they were linked. Destroying either side removes the link.
 */
#include "base/F_QVZFORM.h"
#include "platform/u_styler.h"

#include <QApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

TEST(Styler, StyleValuesAreTakenModulo256)
{
    // Results are non-negative remainders: -1 gives 255, -250 + 256 = 6, and 1000 - 3 * 256 = 232.
    const std::vector<std::pair<int, int>> cases = {{0, 0},   {9, 9},    {12, 12},  {255, 255}, {256, 0},
                                                    {262, 6}, {-1, 255}, {-250, 6}, {1000, 232}};
    for (const auto &[in, out] : cases)
        EXPECT_EQ(StyleFromInt(in), out) << in;
}

TEST(Styler, SchemeColoursByStyle)
{
    const std::vector<std::pair<int, QRgb>> cases = {
        {0, 0xA6CAF0},  {1, 0xBFBED0},   {2, 0xCFD9B0},   {4, 0xC6DEFF},   {5, 0xE2E5E7},
        {6, 0xF8F8F8},  {7, 0xDEDED2},   {8, 0xDEDED2},   {9, 0xD3D7E1},   {10, 0xBFC2CB},
        {12, 0xBFC2CB}, {255, 0xBFC2CB}, {262, 0xF8F8F8}, {256, 0xA6CAF0}, {-250, 0xF8F8F8}};
    // Only the low 24 bits are compared, since rgb() also carries the alpha byte. Inputs are
    // reduced as above first, so 262 and -250 get style 6's colour, and 12 and 255 get style 10's.
    for (const auto &[style, rgb] : cases)
        EXPECT_EQ(StyleColor(style).rgb() & 0xFFFFFF, rgb) << style;
    // Style 3 has no fixed colour and follows the active palette's button colour instead.
    EXPECT_EQ(StyleColor(3), QApplication::palette().color(QPalette::Active, QPalette::Button));
}

TEST(Styler, NamesOfTheTenStyles)
{
    EXPECT_EQ(StyleName(0), "Office 2003 Blue");
    EXPECT_EQ(StyleName(6), "WindowsXP");
    EXPECT_EQ(StyleName(9), "Office 2007 Silver");
    // Only 0 to 9 carry names; anything else, negatives included, gives an empty string.
    EXPECT_TRUE(StyleName(10).isEmpty());
    EXPECT_TRUE(StyleName(-1).isEmpty());
}

TEST(Styler, NewStyleReachesFormStylersInLinkOrderAndOnlyOnRealChange)
{
    TAdvAppStyler app;
    app.SetStyle(4);
    TAdvFormStyler a, b;
    std::vector<char> order;
    QObject::connect(&a, &TAdvFormStyler::Change, [&](TAdvFormStyler *s) {
        EXPECT_EQ(s, &a);
        order.push_back('a');
    });
    QObject::connect(&b, &TAdvFormStyler::Change, [&](TAdvFormStyler *) { order.push_back('b'); });

    // Both links change the style from 0 to 4, so each fires once, b first because it was linked
    // first.
    b.SetAppStyler(&app); // takes the application style at linking
    a.SetAppStyler(&app);
    EXPECT_EQ(b.Style(), 4);
    EXPECT_EQ(order, (std::vector<char>{'b', 'a'}));

    order.clear();
    app.SetStyle(4); // unchanged: nothing
    EXPECT_TRUE(order.empty());
    app.SetStyle(7);
    EXPECT_EQ(order, (std::vector<char>{'b', 'a'}));

    order.clear();
    a.SetStyle(7); // a form styler already holding the style fires nothing
    EXPECT_TRUE(order.empty());
}

TEST(Styler, LinkedStylerTakingTheSameStyleFiresNothing)
{
    TAdvAppStyler app; // style 0, same as a new form styler
    TAdvFormStyler f;
    QSignalSpy spy(&f, &TAdvFormStyler::Change);
    f.SetAppStyler(&app);
    EXPECT_EQ(spy.count(), 0);
}

TEST(Styler, DestroyedFormStylerIsUnlinked)
{
    TAdvAppStyler app;
    auto *gone = new TAdvFormStyler;
    TAdvFormStyler stays;
    gone->SetAppStyler(&app);
    stays.SetAppStyler(&app);
    delete gone;
    // Deleting a linked form styler drops it from the application styler's list, so later changes
    // reach only the one that stays.
    EXPECT_EQ(app.FormStylers(), (std::vector<TAdvFormStyler *>{&stays}));
    app.SetStyle(3);
    EXPECT_EQ(stays.Style(), 3);
}

TEST(Styler, FormStylerOutlivingTheApplicationStylerIsUnlinked)
{
    TAdvFormStyler f;
    {
        TAdvAppStyler app;
        f.SetAppStyler(&app);
    }
    EXPECT_EQ(f.AppStyler(), nullptr);
}
