/*
 * Pins the colour encoding down with literal values: how RGB packs three channels into one
 * integer, and how ColorToRGB turns a system colour into such an integer while leaving other
 * values alone.
 */
#include <gtest/gtest.h>

#include "platform/graphics/colors.h"

TEST(Colors, RgbPacksRedInTheLowByte)
{
    // Three different bytes expose any swapped channel: 0x12 stays in bits 0-7, 0x34 moves up 8
    // bits and 0x56 up 16.
    EXPECT_EQ(RGB(0x12, 0x34, 0x56), 0x563412);
    EXPECT_EQ(GetRValue(0x563412), 0x12);
    EXPECT_EQ(GetGValue(0x563412), 0x34);
    EXPECT_EQ(GetBValue(0x563412), 0x56);
    // So clRed is 0x0000FF and clBlue 0xFF0000, the reverse of the web's RRGGBB order.
    EXPECT_EQ(clRed, RGB(255, 0, 0));
    EXPECT_EQ(clBlue, RGB(0, 0, 255));
}

TEST(Colors, SystemColoursResolveFromTheClassicTable)
{
    struct Case {
        TColor system;
        TColor rgb;
    };
    const Case cases[] = {
        {clBtnFace, RGB(212, 208, 200)},     {clBtnShadow, RGB(128, 128, 128)},
        {clBtnHighlight, RGB(255, 255, 255)}, {cl3DDkShadow, RGB(64, 64, 64)},
        {cl3DLight, RGB(212, 208, 200)},     {clWindow, RGB(255, 255, 255)},
        {clWindowText, RGB(0, 0, 0)},         {clHighlight, RGB(10, 36, 106)},
        {clHotLight, RGB(0, 0, 128)},         {clInfoBk, RGB(255, 255, 225)},
        {clGrayText, RGB(128, 128, 128)},     {clMenuBar, RGB(212, 208, 200)},
    };
    // Hex output lets a failure show the system colour's index in its last two digits.
    for (const Case& c : cases)
        EXPECT_EQ(ColorToRGB(c.system), c.rgb) << std::hex << c.system;
}

TEST(Colors, SystemColoursAreTheIndexUnderTheSystemFlag)
{
    EXPECT_EQ(static_cast<uint32_t>(clBtnFace), 0xFF00000Fu);
    EXPECT_EQ(static_cast<uint32_t>(clHighlight), 0xFF00000Du);
    EXPECT_EQ(static_cast<uint32_t>(clMenuBar), 0xFF00001Eu);
    // Any value with the sign bit names a system colour by its low byte.
    EXPECT_EQ(ColorToRGB(static_cast<TColor>(0x8000000F)), ColorToRGB(clBtnFace));
}

TEST(Colors, PlainColoursAndMarkersPassThrough)
{
    EXPECT_EQ(ColorToRGB(0x123456), 0x123456);
    EXPECT_EQ(ColorToRGB(clNone), clNone);
    EXPECT_EQ(ColorToRGB(clDefault), clDefault);
    // An index with no system colour behind it yields black, not an error.
    EXPECT_EQ(GetSysColor(99), clBlack);
}
