/*
 * Checks the small colour helpers on hand-picked values: byte packing, luminance, system colours
 * and palette search. The luminance test changes the library-wide weights and puts them back
 * itself.
 */
#include "core/convert/pixel_helpers.h"

#include <gtest/gtest.h>

#include "core/defaults/library_defaults.h"

TEST(PixelHelpers, PackingAndRecordOrder)
{
    EXPECT_EQ(PackBytes(0x11, 0x22, 0x33, 0x44), 0x44332211u);
    const TRGB c = MakeRGB(10, 20, 30);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&c);
    EXPECT_EQ(bytes[0], 30);  // blue first in memory
    EXPECT_EQ(bytes[1], 20);
    EXPECT_EQ(bytes[2], 10);
    // 10, 20, 30 are 0x0A, 0x14, 0x1E: red goes into the highest of the three bytes and the fourth
    // stays 0.
    EXPECT_EQ(TRGBToPacked(c), 0x000A141Eu);
    EXPECT_TRUE(SameRGB(PackedToTRGB(0x000A141E), c));
    EXPECT_FALSE(SameRGB(MakeRGB(10, 20, 31), c));
    EXPECT_EQ(SwapColorRB(c), TColor(0x1E140A));
}

TEST(PixelHelpers, LuminanceUsesTheGreyWeights)
{
    EXPECT_EQ(LuminanceOf(MakeRGB(255, 0, 0)), 53);
    EXPECT_EQ(LuminanceOf(MakeRGB(0, 255, 0)), 181);
    EXPECT_EQ(LuminanceOf(MakeRGB(0, 0, 255)), 20);
    EXPECT_EQ(LuminanceOf(MakeRGB(255, 255, 255)), 255);

    // The weights are globals, so they are restored below. EXPECT carries on after a failure,
    // where ASSERT would return before the restore.
    const int32_t saved[3] = {GrayWeightRed, GrayWeightGreen, GrayWeightBlue};
    GrayWeightRed = 30;
    GrayWeightGreen = 59;
    GrayWeightBlue = 11;
    EXPECT_EQ(LuminanceOf(MakeRGB(100, 0, 0)), 30);
    GrayWeightRed = saved[0];
    GrayWeightGreen = saved[1];
    GrayWeightBlue = saved[2];
}

TEST(PixelHelpers, TColorConversionsResolveSystemColours)
{
    const TRGB red = TColorToTRGB(clRed);
    EXPECT_TRUE(SameRGB(red, MakeRGB(255, 0, 0)));
    EXPECT_TRUE(SameRGB(TColorToTRGB(RGB(1, 2, 3)), MakeRGB(1, 2, 3)));

    // The button face colour depends on the system settings, so the expected value is read at run
    // time.
    const TColor face = ColorToRGB(clBtnFace);
    const TRGB resolved = TColorToTRGB(clBtnFace);
    EXPECT_EQ(resolved.r, GetRValue(face));
    EXPECT_EQ(resolved.g, GetGValue(face));
    EXPECT_EQ(resolved.b, GetBValue(face));

    EXPECT_EQ(ColorToBGRA(RGB(0x11, 0x22, 0x33), 0x80), 0x80112233u);
}

TEST(PixelHelpers, NearestPaletteIndex)
{
    const TRGB palette[] = {MakeRGB(0, 0, 0), MakeRGB(100, 100, 100), MakeRGB(110, 90, 100), MakeRGB(255, 255, 255)};
    EXPECT_EQ(NearestPaletteIndex(palette, 4, 0x00FFFFF0), 3);
    EXPECT_EQ(NearestPaletteIndex(palette, 4, 0x00101010), 0);
    // 105,95,100 is 10 away from entries 1 and 2: the first wins.
    EXPECT_EQ(NearestPaletteIndex(palette, 4, 0x00695F64), 1);
    // An empty palette gives 0, which a caller can't tell from a hit on entry 0.
    EXPECT_EQ(NearestPaletteIndex(palette, 0, 0x00FFFFFF), 0);
}
