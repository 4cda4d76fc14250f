#include <gtest/gtest.h>

#include "controls/common/RzCommon.h"

namespace {

struct THsl {
    int H, S, L;
};

THsl HslOf(TColor C)
{
    uint8_t H, S, L;
    ColorToHueSatLum(C, H, S, L);
    return {H, S, L};
}

}  // namespace

TEST(RzColorShades, HueSatLumOfKnownColours)
{
    struct Case {
        TColor Color;
        THsl Expected;
    } Cases[] = {
        {clRed, {0, 240, 120}},
        {clLime, {80, 240, 120}},
        {clBlue, {160, 240, 120}},
        {clWhite, {0, 0, 240}},
        {clBlack, {0, 0, 0}},
        {RGB(128, 128, 128), {0, 0, 120}},  // 120.47 rounds to 120
        {clWindow, {0, 0, 240}},            // system colours are resolved
    };
    for (const Case& C : Cases) {
        const THsl Got = HslOf(C.Color);
        EXPECT_EQ(Got.H, C.Expected.H) << std::hex << C.Color;
        EXPECT_EQ(Got.S, C.Expected.S) << std::hex << C.Color;
        EXPECT_EQ(Got.L, C.Expected.L) << std::hex << C.Color;
    }
    EXPECT_EQ(HueOfColor(clBlue), 160);
}

TEST(RzColorShades, HueSatLumToColour)
{
    EXPECT_EQ(HueSatLumToColor(77, 200, 0), clBlack);
    // No saturation: a grey of Lum / 240 x 255.
    EXPECT_EQ(HueSatLumToColor(33, 0, 120), RGB(128, 128, 128));  // 127.5 -> 128
    EXPECT_EQ(HueSatLumToColor(33, 0, 240), clWhite);
    EXPECT_EQ(HueSatLumToColor(0, 240, 120), clRed);
    // The hue is spread over 239: 120 lands just past the green-cyan border.
    EXPECT_EQ(HueSatLumToColor(120, 240, 120), RGB(0, 252, 255));
    // Hue 239 closes the circle at red; 240 runs past it into the sextant
    // painted like the first one.
    EXPECT_EQ(HueSatLumToColor(239, 240, 120), clRed);
    EXPECT_EQ(HueSatLumToColor(240, 240, 120), RGB(255, 6, 0));
    // Luminance past 240 is cut at white.
    EXPECT_EQ(HueSatLumToColor(0, 0, 255), clWhite);
}

TEST(RzColorShades, OppositeHue)
{
    EXPECT_EQ(OppositeHueColor(clRed, 120), RGB(0, 252, 255));
    // Hue 160 (blue) goes back by 120 to hue 40.
    EXPECT_EQ(HueOfColor(OppositeHueColor(clBlue, 120)), 40);
}

TEST(RzColorShades, DarkerAndLighter)
{
    EXPECT_EQ(ShadeLighter(clWhite, 100), clWhite);
    EXPECT_EQ(ShadeDarker(clBlack, 100), clBlack);
    EXPECT_EQ(ShadeDarker(clWhite, 240), clBlack);
    EXPECT_EQ(ShadeDarker(clRed, 60), HueSatLumToColor(0, 240, 60));
    EXPECT_EQ(ShadeLighter(clRed, 60), HueSatLumToColor(0, 240, 180));
    // Shades are plain RGB colours even from a system colour.
    EXPECT_GE(ShadeDarker(clBtnFace, 10), 0);
    EXPECT_NEAR(HslOf(ShadeDarker(clBtnFace, 10)).L, HslOf(clBtnFace).L - 10, 1);
}

TEST(RzColorShades, ShadeColorByAdjustment)
{
    EXPECT_EQ(ShadeColor(clBtnFace, 0), clBtnFace);  // stays a system colour
    EXPECT_EQ(ShadeColor(RGB(10, 120, 200), 0), RGB(10, 120, 200));
    EXPECT_EQ(ShadeColor(RGB(10, 120, 200), -30), ShadeDarker(RGB(10, 120, 200), 30));
    EXPECT_EQ(ShadeColor(RGB(10, 120, 200), 30), ShadeLighter(RGB(10, 120, 200), 30));
    // The amount is the low eight bits of the adjustment.
    EXPECT_EQ(ShadeColor(RGB(10, 120, 200), 256 + 30), ShadeLighter(RGB(10, 120, 200), 30));
    EXPECT_EQ(ShadeColor(RGB(10, 120, 200), -(256 + 30)), ShadeDarker(RGB(10, 120, 200), 30));
}

TEST(RzColorShades, MixColours)
{
    EXPECT_EQ(MixColors(clWhite, clBlack, 255), clWhite);
    EXPECT_EQ(MixColors(clWhite, clBlack, 0), clBlack);
    EXPECT_EQ(MixColors(clWhite, clBlack, 128), RGB(128, 128, 128));
    EXPECT_EQ(MixColors(clRed, clBlue, 51), RGB(51, 0, 204));
    EXPECT_EQ(MixColors(clWindow, clBlack, 255), clWhite);  // system colours resolved
}

TEST(RzColorShades, ColoursAlikeByHueAndLuminance)
{
    const TColor A = HueSatLumToColor(0, 240, 120);
    const TColor B20 = HueSatLumToColor(20, 240, 120);
    const TColor B19 = HueSatLumToColor(19, 240, 120);
    ASSERT_EQ(HueOfColor(B20) - HueOfColor(A), 20);
    ASSERT_EQ(HueOfColor(B19) - HueOfColor(A), 19);
    EXPECT_FALSE(ColorsAlike(A, B20));
    EXPECT_TRUE(ColorsAlike(A, B19));
    // Same hue, luminance 60 apart: not alike; 59 apart: alike.
    EXPECT_FALSE(ColorsAlike(HueSatLumToColor(0, 0, 60), HueSatLumToColor(0, 0, 120)));
    EXPECT_TRUE(ColorsAlike(HueSatLumToColor(0, 0, 61), HueSatLumToColor(0, 0, 120)));
}

TEST(RzPlatformLook, ClassicAnswersWithoutVisualStyles)
{
    for (int Kind = -1; Kind <= 7; ++Kind)
        EXPECT_EQ(GetThemedKitColor(Kind), clBtnFace) << Kind;
    for (TRzGradientColorStyle Style : {gcsSystem, gcsMSOffice}) {
        TColor Start = 0, Stop = 0;
        GetXPFrameColors(Style, Start, Stop);
        EXPECT_EQ(Start, clWindow);
        EXPECT_EQ(Stop, ShadeDarker(clBtnFace, 10));
    }
    EXPECT_TRUE(HasFullColorDisplay());
    for (int Code = -1; Code <= 7; ++Code)
        EXPECT_FALSE(IsWindowsRelease(Code));
    EXPECT_EQ(ReadXPColorScheme(), 0);
}

TEST(RzPlatformLook, ColourSchemeNames)
{
    EXPECT_EQ(XPColorSchemeFromName("HOMESTEAD"), 1);
    EXPECT_EQ(XPColorSchemeFromName("Homestead"), 1);
    EXPECT_EQ(XPColorSchemeFromName("metallic"), 2);
    EXPECT_EQ(XPColorSchemeFromName("NormalColor"), 0);
    EXPECT_EQ(XPColorSchemeFromName(""), 0);
}

TEST(RzHelpers, CenteredBoxAndCounts)
{
    EXPECT_EQ(CenteredBox(Rect(0, 0, 10, 10), 4, 4), Rect(3, 3, 7, 7));
    EXPECT_EQ(CenteredBox(Rect(0, 0, 10, 10), 5, 3), Rect(2, 3, 7, 6));
    // Division rounds toward zero, also for negative sums.
    EXPECT_EQ(CenteredBox(Rect(-11, -11, 0, 0), 0, 0), Rect(-5, -5, -5, -5));
    EXPECT_EQ(CountCharOccurrences('a', "banana"), 3);
    EXPECT_EQ(CountCharOccurrences('x', ""), 0);
    EXPECT_EQ(SmallerInt(-3, 2), -3);
    EXPECT_EQ(LargerInt(-3, 2), 2);
}
