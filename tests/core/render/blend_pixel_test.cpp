// Blend operations and the contrast factor, checked against values worked
// out by hand from the operations' definitions.

#include <gtest/gtest.h>

#include "core/render/blend_pixel.h"
#include "tests/core/render/render_test_support.h"

namespace {

struct TBlendCase {
    TIEBlendOperation Op;
    uint8_t S, D;  // source and destination, all three channels
    uint8_t Want;
};

TEST(RenderBlend, ChannelOperationsGiveTheirDefinedValues)
{
    const TBlendCase Cases[] = {
        {ieboCopy, 10, 200, 10},
        {ieboAdd, 200, 100, 255},
        {ieboAdd, 20, 100, 120},
        {ieboDifference, 30, 100, 70},
        {ieboDivide, 0, 100, 100},  // s raised to 1
        {ieboDivide, 3, 100, 33},
        {ieboMultiply, 128, 200, 100},
        {ieboOr, 0x0F, 0xF0, 0xFF},
        {ieboAnd, 0x3C, 0xF0, 0x30},
        {ieboXor, 0xFF, 0x0F, 0xF0},
        {ieboLighten, 10, 200, 200},
        {ieboDarken, 10, 200, 10},
        {ieboAverage, 11, 200, 105},
        {ieboScreen, 128, 128, 191},  // 255 - 127 x 127 / 255 = 191.75
        {ieboNegation, 200, 200, 110},
        {ieboExclusion, 255, 255, 2},
        {ieboOverlay, 100, 200, 189},  // 255 - (55 x 155 shr 7)
        {ieboOverlay, 100, 50, 39},    // 100 x 50 shr 7
        {ieboHardLight, 200, 100, 189},
        {ieboSoftLight, 200, 100, 133},  // 255 (0.627 x 0.569 + 0.784 x 0.216) = 133.9
        {ieboSoftLight, 100, 200, 190},  // 255 (0.615 x 0.216 + 0.615 x 0.784) = 190.3
        {ieboSoftLight, 0, 255, 255},
        {ieboSoftLightMix, 200, 100, 134},  // m 78, r 203: 78 + (100 x 125 shr 8)
        {ieboSoftLightMix, 0, 255, 254},    // m 0, r 255: 255 x 255 shr 8
        {ieboColorDodge, 255, 10, 255},
        {ieboColorDodge, 127, 100, 200},
        {ieboColorBurn, 0, 100, 0},
        {ieboColorBurn, 200, 100, 57},  // 255 - (155 shl 8) div 200
        {ieboReverseDodge, 10, 255, 255},
        {ieboReverseBurn, 100, 0, 0},
        {ieboSoftDodge, 100, 100, 82},   // 100 x 128 div 155
        {ieboSoftDodge, 200, 100, 185},  // 255 - (55 shl 7) div 100
        {ieboSoftBurn, 100, 100, 82},    // s x 128 div (255 - d)
        {ieboReflect, 255, 3, 255},
        {ieboReflect, 155, 100, 100},
        {ieboGlow, 100, 155, 100},
        {ieboFreeze, 0, 100, 0},
        {ieboFreeze, 200, 100, 135},  // 255 - 155^2 div 200
        {ieboHeat, 200, 100, 225},    // 255 - 55^2 div 100
        {ieboSubtractive, 200, 100, 44},
        {ieboSubtractive, 100, 100, 0},
        {ieboLinearLight, 200, 100, 244},
        {ieboLinearLight, 50, 100, 0},
        {ieboInterpolation, 0, 0, 0},
        {ieboInterpolation, 255, 255, 255},  // 128 + 128 held to 255
        {TIEBlendOperation(43), 10, 99, 99},
        {TIEBlendOperation(255), 10, 99, 99},
    };
    for (const TBlendCase& C : Cases) {
        TRGB D{C.D, C.D, C.D};
        BlendPixel(TRGB{C.S, C.S, C.S}, D, C.Op, 0);
        EXPECT_EQ(D, (TRGB{C.Want, C.Want, C.Want})) << "operation " << int(C.Op) << " s " << int(C.S) << " d "
                                                     << int(C.D);
    }
}

TEST(RenderBlend, ColourOperationsMixTheChannels)
{
    const TRGB S{10, 20, 30};  // blue, green, red
    const TRGB D{200, 150, 100};
    struct TCase {
        TIEBlendOperation Op;
        int32_t Row;
        TRGB Want;
    } Cases[] = {
        {ieboRedOnly, 0, {200, 150, 30}},
        {ieboGreenOnly, 0, {200, 20, 100}},
        {ieboBlueOnly, 0, {10, 150, 100}},
        {ieboAnaglyphColor, 0, {10, 20, 100}},
        {ieboEvenRows, 4, S},
        {ieboEvenRows, 5, D},
        {ieboOddRows, 4, D},
        {ieboOddRows, 7, S},
    };
    for (const TCase& C : Cases) {
        TRGB Out = D;
        BlendPixel(S, Out, C.Op, C.Row);
        EXPECT_EQ(Out, C.Want) << "operation " << int(C.Op);
    }
    // Anaglyph grey: red from the destination's grey, green and blue from
    // the source's.
    TRGB Out = TRGB{0, 0, 200};
    BlendPixel(TRGB{255, 255, 255}, Out, ieboAnaglyphGray, 0);
    EXPECT_EQ(Out.r, 42);  // 200 x 21 / 100
    EXPECT_EQ(Out.g, 255);
    EXPECT_EQ(Out.b, 255);
    // Dubois: each channel mixes both views and is held to a byte.
    Out = TRGB{128, 128, 128};
    BlendPixel(TRGB{255, 255, 255}, Out, ieboAnaglyphDubois, 0);
    EXPECT_EQ(Out.r, 111);  // 145.02 from the left view - 33.91 from the right
    EXPECT_EQ(Out.g, 255);  // 267 held
    EXPECT_EQ(Out.b, 255);  // 260 held
}

TEST(RenderBlend, HueOperationsKeepTheOtherComponents)
{
    // Pure red's hue on a grey of lightness 0.5 and saturation 0: the hue
    // has nothing to show, so the grey stays.
    TRGB Out{128, 128, 128};
    BlendPixel(TRGB{0, 0, 255}, Out, ieboHue, 0);
    EXPECT_EQ(Out, (TRGB{128, 128, 128}));
    // ieboColor takes hue and saturation of the red, lightness of the grey.
    Out = TRGB{128, 128, 128};
    BlendPixel(TRGB{0, 0, 255}, Out, ieboColor, 0);
    EXPECT_GT(Out.r, 250);
    EXPECT_LT(Out.g, 5);
    EXPECT_LT(Out.b, 5);

    // A green-leaning source on a dark-red destination, worked out from the
    // HSL definitions: the source has saturation 1, hue 0.375 and lightness
    // 0.392; the destination hue 0, saturation 0.72 and lightness 0.51.
    const TRGB S{50, 200, 0};  // blue, green, red
    const TRGB D{40, 40, 220};
    struct TCase {
        TIEBlendOperation Op;
        TRGB Want;
    } Cases[] = {
        {ieboSaturation, {5, 5, 255}},      // the destination, fully saturated
        {ieboHueLightness, {64, 172, 28}},  // the source's hue and lightness, less saturated
    };
    for (const TCase& C : Cases) {
        Out = D;
        BlendPixel(S, Out, C.Op, 0);
        EXPECT_EQ(Out, C.Want) << "operation " << int(C.Op);
    }
}

TEST(RenderBlend, ContrastFactorFollowsBothBranchesAndNeverWraps)
{
    EXPECT_EQ(ContrastFactor(0), 65536);
    EXPECT_EQ(ContrastFactor(10), 131072);
    EXPECT_EQ(ContrastFactor(-100), 0);
    EXPECT_EQ(ContrastFactor(-25), 32768);
    EXPECT_EQ(ContrastFactor(INT32_MAX), INT32_MAX);  // saturates
    EXPECT_LT(ContrastFactor(INT32_MIN), 0);
    // Contrast 10 doubles the distance from 128; -100 flattens to 128.
    EXPECT_EQ(AdjustChannel8(192, 0, ContrastFactor(10)), 255);
    EXPECT_EQ(AdjustChannel8(100, 0, ContrastFactor(10)), 72);
    EXPECT_EQ(AdjustChannel8(3, 0, ContrastFactor(-100)), 128);
    // Extreme factors and offsets stay within a byte.
    EXPECT_EQ(AdjustChannel8(255, INT32_MAX, INT32_MAX), 255);
    EXPECT_EQ(AdjustChannel8(0, INT32_MIN, INT32_MAX), 0);
}

TEST(RenderBlend, DisplayRangeMapsAndHoldsToAByte)
{
    const TDisplayRange R(100, 200);
    EXPECT_EQ(R.Map(50), 0);
    EXPECT_EQ(R.Map(150), 127);
    EXPECT_EQ(R.Map(250), 255);
    const TDisplayRange Reversed(200, 100);  // never leaves a byte either
    for (int64_t V : {0, 150, 300})
        EXPECT_LE(Reversed.Map(V), 255);
    const TDisplayRange F(0.25, 0.75);
    EXPECT_EQ(F.MapFloat(0.5f), 127);
    EXPECT_EQ(F.MapFloat(2.0f), 255);
    EXPECT_EQ(F.MapFloat(std::numeric_limits<float>::quiet_NaN()), 0);
}

}  // namespace
