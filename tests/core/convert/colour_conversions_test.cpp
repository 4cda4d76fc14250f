/*
 * Checks colour arithmetic for single pixels and for whole rows: CMYK by plain formulas and
 * through an ICC profile, CIE L*a*b*, HSL, and the row converter that picks its formula from two
 * colour space codes. Expected values are worked by hand, taken from a round trip, or asked of
 * lcms2's transicc for the same colours. Results depend on global state, namely ColorManagement
 * and the choice made by TUseCmykProfileScope, so a test sets what it needs before it converts.
 * ColorManagement is saved and put back by hand around the calls.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "core/bitmap/iebitmap.h"
#include "core/convert/iecmykprofile.h"
#include "core/convert/pixel_conversion.h"
#include "core/metadata/ieicc.h"
#include "core/params/ioparams.h"
#include "tests/core/convert/pixel_conversion_test_support.h"
#include "tests/core/metadata/icc_test_support.h"

namespace {

// CMYK as the four stored bytes, cyan in the low byte.
int32_t Cmyk(uint8_t C, uint8_t M, uint8_t Y, uint8_t K)
{
    // Each byte is widened to unsigned first, because a K of 128 or more shifted left by 24 does
    // not fit a signed int. Cmyk(255, 0, 0, 255) is 0xFF0000FF, which is negative as an int32_t.
    return int32_t(uint32_t(C) | (uint32_t(M) << 8) | (uint32_t(Y) << 16) | (uint32_t(K) << 24));
}

uint32_t Packed(uint8_t R, uint8_t G, uint8_t B)
{
    // TRGB lists blue first, so the braces reverse the arguments. Expected values further down
    // read the same way: TRGB{0, 0, 255} is pure red.
    return TRGBToPacked(TRGB{B, G, R});
}

// ---------------------------------------------------------------------------
// CMYK

TEST(CmykFormulas, PlainFormulasInvertEachOther)
{
    const TUseCmykProfileScope Plain(false);
    // Bytes are stored as 255 minus the ink. Red needs no cyan, full magenta and yellow and no
    // black, hence 255, 0, 0, 255.
    EXPECT_EQ(RgbToCmyk(Packed(255, 0, 0)), Cmyk(255, 0, 0, 255));
    EXPECT_EQ(CmykToRgb(Cmyk(255, 0, 0, 255)), (TRGB{0, 0, 255}));
    // K is otherwise the largest of the three channels, but black stores 1 instead of 0. The way
    // back still gives black, since 0 * 1 / 255 is 0.
    EXPECT_EQ(RgbToCmyk(Packed(0, 0, 0)), Cmyk(0, 0, 0, 1));
    // The largest channel, 40, becomes K and the others are scaled by it, rounding down: 10 * 255
    // / 40 is 63, 20 * 255 / 40 is 127, and 40 itself gives 255.
    EXPECT_EQ(RgbToCmyk(Packed(10, 20, 40)), Cmyk(63, 127, 255, 40));
    // Each channel is multiplied by K / 255: 128 * 200 / 255 is 100 for red, 64 gives 50 for green
    // and 255 gives 200 for blue.
    EXPECT_EQ(CmykToRgb(Cmyk(128, 64, 255, 200)), (TRGB{200, 50, 100}));
    // Back and forth loses at most one step of integer rounding.
    for (int R = 0; R < 256; R += 15)
        for (int G = 0; G < 256; G += 15)
            for (int B = 0; B < 256; B += 15) {
                // Both directions round down, which is where the one step goes: red 10 in (10, 20,
                // 40) is stored as 63 with K 40, and 63 * 40 / 255 comes back as 9.
                const TRGB Back = CmykToRgb(RgbToCmyk(Packed(uint8_t(R), uint8_t(G), uint8_t(B))));
                EXPECT_LE(std::abs(Back.r - R), 1);
                EXPECT_LE(std::abs(Back.g - G), 1);
                EXPECT_LE(std::abs(Back.b - B), 1);
            }
}

class CmykThroughProfile : public testing::Test {
protected:
    void SetUp() override
    {
        // The library names the file it uses itself, so transicc is given the same profile. With
        // another file the comparison would be between two profiles, not two implementations.
        FFile = BuiltinCmykProfileFile();
        REQUIRE_CMYK_PROFILE(FFile);
        REQUIRE_PEER_TOOL("transicc");
    }
    std::string FFile;
};

// lcms2's transicc, given the same profile, is the judge of our colours.
TEST_F(CmykThroughProfile, AgreesWithTransicc)
{
    const TUseCmykProfileScope Profile(true);
    const std::vector<std::array<uint8_t, 4>> Inks = {
        {0, 0, 0, 0}, {255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}, {0, 0, 0, 255}, {128, 64, 32, 16}, {40, 200, 90, 0},
    };
    std::vector<std::vector<double>> Percent;
    // transicc is given ink in percent: byte 255 becomes 100 and byte 128 about 50.2.
    for (const auto& Ink : Inks)
        Percent.push_back({Ink[0] / 2.55, Ink[1] / 2.55, Ink[2] / 2.55, Ink[3] / 2.55});
    const auto Rgb = RunTransicc("-i'" + FFile + "' -o'*sRGB'", Percent);
    // The loop indexes Rgb by ink number, so a short answer from the tool has to end the test
    // here.
    ASSERT_EQ(Rgb.size(), Inks.size());
    for (size_t i = 0; i < Inks.size(); ++i) {
        const auto& Ink = Inks[i];
        // Stored bytes are 255 minus the ink.
        const TRGB Ours = CmykToRgb(Cmyk(uint8_t(255 - Ink[0]), uint8_t(255 - Ink[1]), uint8_t(255 - Ink[2]),
                                         uint8_t(255 - Ink[3])));
        // transicc answers in 16-bit words, whose high byte is the 8-bit value. The tolerance of 1
        // absorbs the different rounding.
        EXPECT_NEAR(Ours.r, Rgb[i][0] >> 8, 1) << "ink " << i;
        EXPECT_NEAR(Ours.g, Rgb[i][1] >> 8, 1) << "ink " << i;
        EXPECT_NEAR(Ours.b, Rgb[i][2] >> 8, 1) << "ink " << i;
    }

    const std::vector<std::array<uint8_t, 3>> Colours = {
        {255, 255, 255}, {0, 0, 0}, {255, 0, 0}, {0, 128, 255}, {200, 180, 20}, {90, 90, 90},
    };
    std::vector<std::vector<double>> Input;
    for (const auto& C : Colours)
        Input.push_back({double(C[0]), double(C[1]), double(C[2])});
    const auto Ink = RunTransicc("-i'*sRGB' -o'" + FFile + "'", Input);
    ASSERT_EQ(Ink.size(), Colours.size());
    for (size_t i = 0; i < Colours.size(); ++i) {
        const uint32_t Ours = uint32_t(RgbToCmyk(Packed(Colours[i][0], Colours[i][1], Colours[i][2])));
        // Channel c sits at bit 8 * c, cyan first and black last. transicc reports ink, so its
        // high byte is taken from 255 before it is compared with the stored byte.
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(int((Ours >> (8 * c)) & 0xFF), 255 - (Ink[i][size_t(c)] >> 8), 1)
                << "colour " << i << " channel " << c;
    }
}

TEST_F(CmykThroughProfile, WholeRowsGiveWhatSinglePixelsGive)
{
    const TUseCmykProfileScope Profile(true);
    auto Source = RowPicture(ieCMYK, {{255, 255, 255, 255}, {0, 128, 255, 200}, {30, 60, 90, 120}, {255, 0, 255, 0}});
    TIEBitmap Dest(4, 1, ie24RGB);
    ConvertPixelFormat(&Dest, Source.get());
    // The single-pixel call is the reference for the row conversion. No tolerance is given: both
    // routes must produce the same bytes, or a picture would change with the way it is converted.
    for (int32_t X = 0; X < 4; ++X) {
        const TSamples S = GetSamples(*Source, X, 0);
        const TRGB One = CmykToRgb(Cmyk(uint8_t(S[0]), uint8_t(S[1]), uint8_t(S[2]), uint8_t(S[3])));
        EXPECT_EQ(GetSamples(Dest, X, 0), (TSamples{double(One.r), double(One.g), double(One.b)})) << X;
    }
    // Paper white stays white.
    EXPECT_GE(GetSamples(Dest, 0, 0)[0], 250);
}

TEST_F(CmykThroughProfile, ThreadsConvertingAtOnceAgree)
{
    const TUseCmykProfileScope Profile(true);
    FreeBuiltinCmykProfile();  // the first conversions race to load it
    // Sized before the threads start and not resized afterwards, so the references stay valid.
    // Each thread writes its own element, which needs no lock.
    std::vector<TRGB> Results(8);
    std::vector<std::thread> Threads;
    for (size_t i = 0; i < Results.size(); ++i)
        Threads.emplace_back([&Results, i] { Results[i] = CmykToRgb(Cmyk(20, 140, 250, 180)); });
    // Results may be read only after the joins, which order the threads' writes before the
    // comparisons.
    for (std::thread& T : Threads)
        T.join();
    for (const TRGB& R : Results)
        EXPECT_EQ(R, Results[0]);
    // Eight equal results would also come from the plain formulas if the profile had not been
    // used. Those give red 14, green 98 and blue 176 here, for example 20 * 180 / 255 = 14, so a
    // different colour shows that the profile took part.
    const TUseCmykProfileScope Plain(false);
    EXPECT_NE(Results[0], CmykToRgb(Cmyk(20, 140, 250, 180)));  // the profile was used
}

// ---------------------------------------------------------------------------
// CIE L*a*b*

TEST(CIELab, WhiteBlackAndTheScaleOfL)
{
    const TCIELab White = RGBToCIELab(Packed(255, 255, 255));
    // The L byte holds 2.5 times L*, so white's 100 is stored as 250. The a and b bytes are signed
    // and 0 for a neutral colour.
    EXPECT_EQ(White.l, 250);
    EXPECT_EQ(White.a, 0);
    EXPECT_EQ(White.b, 0);
    const TCIELab Black = RGBToCIELab(Packed(0, 0, 0));
    EXPECT_EQ(Black.l, 0);
    // L 250 reads back as 98.04, not as white.
    EXPECT_EQ(CIELabToRGB(White), (TRGB{249, 249, 249}));
    EXPECT_EQ(CIELabToRGB(TCIELab{0, 0, 0}), (TRGB{0, 0, 0}));
    // Colours beyond sRGB are clamped to the byte range.
    EXPECT_EQ(CIELabToRGB(TCIELab{255, -128, 127}).r, 0);
    EXPECT_EQ(CIELabToRGB(TCIELab{255, -128, 127}).g, 255);
}

// lcms2 works in a D50 connection space: transicc's XYZ, adapted back to
// D65 by Bradford (which undoes lcms2's own adaptation), gives the D65
// L*a*b* of our formulas.
const cmsCIEXYZ D65White = {0.95047, 1.0, 1.08883};

// The first loop judges RGBToCIELab and turns the bytes it gave into XYZ for transicc. The second
// judges CIELabToRGB on those same bytes, so the rounding of the first half is present on both
// sides and does not count against the second.
TEST(CIELab, AgreesWithLcmsBothWays)
{
    REQUIRE_PEER_TOOL("transicc");
    const std::vector<std::array<uint8_t, 3>> Colours = {
        {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 20, 30}, {200, 150, 100}, {128, 128, 128}, {250, 240, 10},
    };
    std::vector<std::vector<double>> Input;
    for (const auto& C : Colours)
        Input.push_back({double(C[0]), double(C[1]), double(C[2])});
    const auto Xyz = RunTransicc("-i'*sRGB' -o'*XYZ'", Input);
    ASSERT_EQ(Xyz.size(), Colours.size());
    std::vector<std::vector<double>> BackInput;
    for (size_t i = 0; i < Colours.size(); ++i) {
        // Encoded words: 32768 is 1.0.
        const cmsCIEXYZ D50 = {Xyz[i][0] / 32768.0, Xyz[i][1] / 32768.0, Xyz[i][2] / 32768.0};
        cmsCIEXYZ D65;
        // The arguments are the result, the white the value is relative to, the white wanted, and
        // the value. The way back further down swaps the two whites.
        cmsAdaptToIlluminant(&D65, cmsD50_XYZ(), &D65White, &D50);
        cmsCIELab Theirs;
        cmsXYZ2Lab(&D65White, &Theirs, &D65);
        const TCIELab Ours = RGBToCIELab(Packed(Colours[i][0], Colours[i][1], Colours[i][2]));
        // Bytes: L times 2.5 and a, b truncated.
        EXPECT_NEAR(Ours.l / 2.5, Theirs.L, 1.0) << "colour " << i;
        // Truncating a and b to whole numbers alone can cost nearly 1, so they get more room than
        // L, whose byte step is only 0.4.
        EXPECT_NEAR(Ours.a, Theirs.a, 1.5) << "colour " << i;
        EXPECT_NEAR(Ours.b, Theirs.b, 1.5) << "colour " << i;

        // The way back reads L as byte / 2.55.
        const cmsCIELab Read = {Ours.l / 2.55, double(Ours.a), double(Ours.b)};
        cmsCIEXYZ Back65, Back50;
        cmsLab2XYZ(&D65White, &Back65, &Read);
        cmsAdaptToIlluminant(&Back50, &D65White, cmsD50_XYZ(), &Back65);
        // transicc takes XYZ input on a scale where the Y of white is 100, while the values here
        // have white at 1.
        BackInput.push_back({Back50.X * 100, Back50.Y * 100, Back50.Z * 100});
    }
    const auto Rgb = RunTransicc("-i'*XYZ' -o'*sRGB'", BackInput);
    ASSERT_EQ(Rgb.size(), Colours.size());
    for (size_t i = 0; i < Colours.size(); ++i) {
        const TRGB Ours = CIELabToRGB(RGBToCIELab(Packed(Colours[i][0], Colours[i][1], Colours[i][2])));
        EXPECT_NEAR(Ours.r, Rgb[i][0] >> 8, 2) << "colour " << i;
        EXPECT_NEAR(Ours.g, Rgb[i][1] >> 8, 2) << "colour " << i;
        EXPECT_NEAR(Ours.b, Rgb[i][2] >> 8, 2) << "colour " << i;
    }
}

// ---------------------------------------------------------------------------
// HSL

TEST(HSL, KnownColoursAndTheWayBack)
{
    // Hue is a fraction of a full turn, so green is 1/3 and blue 2/3; greys have hue and
    // saturation 0. For (64, 128, 64) the extremes sum to 192 and differ by 64, giving saturation
    // 64 / 192 and lightness 96 / 255.
    struct {
        uint8_t R, G, B;
        double H, S, L;
    } const Cases[] = {
        {255, 0, 0, 0, 1, 0.5},         {0, 255, 0, 1.0 / 3, 1, 0.5},     {0, 0, 255, 2.0 / 3, 1, 0.5},
        {255, 0, 255, 5.0 / 6, 1, 0.5}, {128, 128, 128, 0, 0, 128 / 255.0}, {255, 255, 255, 0, 0, 1},
        {64, 128, 64, 1.0 / 3, 64 / 192.0, 96 / 255.0},
    };
    for (const auto& C : Cases) {
        double H, S, L;
        RGBToHSL(H, S, L, Packed(C.R, C.G, C.B));
        EXPECT_NEAR(H, C.H, 1e-9);
        EXPECT_NEAR(S, C.S, 1e-9);
        EXPECT_NEAR(L, C.L, 1e-9);
    }
    // Steps of 17 reach both 0 and 255 and give 16 levels a channel, 4096 colours in all. Each
    // must survive the round trip exactly, unlike CMYK above.
    for (int R = 0; R < 256; R += 17)
        for (int G = 0; G < 256; G += 17)
            for (int B = 0; B < 256; B += 17) {
                double H, S, L;
                RGBToHSL(H, S, L, Packed(uint8_t(R), uint8_t(G), uint8_t(B)));
                TRGB Back;
                HSLToRGB(Back, H, S, L);
                ASSERT_EQ(Back, (TRGB{uint8_t(B), uint8_t(G), uint8_t(R)})) << R << "," << G << "," << B;
            }
    // Hue wraps by one turn; saturation and lightness are clamped.
    TRGB A, B;
    HSLToRGB(A, 1.25, 1, 0.5);
    HSLToRGB(B, 0.25, 1, 0.5);
    EXPECT_EQ(A, B);
    HSLToRGB(A, 0, 7, 0.5);
    EXPECT_EQ(A, (TRGB{0, 0, 255}));
    HSLToRGB(A, 0, 0, -3);
    EXPECT_EQ(A, (TRGB{0, 0, 0}));
}

// ---------------------------------------------------------------------------
// Rows of the codecs' colour spaces

TEST(ConvertPixelRow, PlainConversionsByColourSpace)
{
    const TUseCmykProfileScope Plain(false);
    // In and Out are bytes of whole pixels. Red to grey is 255 * 21 / 100 = 53, rounded down. The
    // RGB48 rows keep the high byte of each word: 0x34, 0x12 is the little-endian word 0x1234 and
    // gives 0x12. The ink row {0, 255, 255, 0} is red, as ink runs opposite to the stored CMYK of
    // the row before it.
    struct {
        const char* Name;
        uint8_t From, To;
        std::vector<uint8_t> In, Out;
    } const Cases[] = {
        {"RGB to BGR", iecsRGB, iecsBGR, {1, 2, 3, 4, 5, 6}, {3, 2, 1, 6, 5, 4}},
        {"BGR copy", iecsBGR, iecsBGR, {1, 2, 3}, {1, 2, 3}},
        {"BGR to grey", iecsBGR, iecsGray, {0, 0, 255, 255, 255, 255}, {53, 255}},
        {"BGR to CMYK", iecsBGR, iecsCMYK, {0, 0, 255}, {255, 0, 0, 255}},
        {"BGR to Lab", iecsBGR, iecsCIELab, {255, 255, 255}, {250, 0, 0}},
        {"CMYK to BGR", iecsCMYK, iecsBGR, {255, 0, 0, 255}, {0, 0, 255}},
        {"ink CMYK to BGR", iecsCMYKInk, iecsBGR, {0, 255, 255, 0, 255, 255, 255, 255}, {0, 0, 255, 0, 0, 0}},
        {"Lab to BGR", iecsCIELab, iecsBGR, {250, 0, 0}, {249, 249, 249}},
        {"RGB48 to BGR", iecsRGB48, iecsBGR, {0x34, 0x12, 0xCD, 0xAB, 0xFF, 0x00}, {0x00, 0xAB, 0x12}},
        {"big-endian RGB48 to BGR", iecsRGB48Swap, iecsBGR, {0x12, 0x34, 0xAB, 0xCD, 0x00, 0xFF}, {0x00, 0xAB, 0x12}},
        {"YCbCr to BGR", iecsYCbCr, iecsBGR, {100, 128, 128, 76, 85, 255}, {100, 100, 100, 0, 0, 254}},
    };
    for (const auto& Case : Cases) {
        std::vector<uint8_t> In = Case.In;
        // No expected byte is 0xEE, so a target byte the converter fails to write shows up as a
        // mismatch.
        std::vector<uint8_t> Out(Case.Out.size(), 0xEE);
        // The count is in pixels and follows from the target: 1 byte a pixel for grey, 4 for CMYK
        // and 3 for the rest. The two bytes {53, 255} are therefore 2 pixels.
        const int32_t Count = int32_t(Case.Out.size() / (Case.To == iecsGray ? 1 : Case.To == iecsCMYK ? 4 : 3));
        // The call goes through the DefConvertPixelRow pointer, which the last check of this test
        // finds set to ConvertPixelRow. With null parameters there is no embedded profile to
        // apply.
        DefConvertPixelRow(In.data(), Case.From, Out.data(), Case.To, Count, nullptr);
        EXPECT_EQ(Out, Case.Out) << Case.Name;
        EXPECT_EQ(In, Case.In) << Case.Name << ": the source row stays as it was";
    }
    // A pair without a conversion leaves the target alone.
    uint8_t Grey[2] = {1, 2}, Out[6] = {9, 9, 9, 9, 9, 9};
    ConvertPixelRow(Grey, iecsGray, Out, iecsBGR, 2, nullptr);
    EXPECT_EQ(Out[0], 9);
    EXPECT_EQ(DefConvertPixelRow, &ConvertPixelRow);
}

TEST(ConvertPixelRow, ColourManagementUsesTheImagesProfileOnce)
{
    const TUseCmykProfileScope Plain(false);
    const bool Saved = ColorManagement;
    TIOParamsVals Params(nullptr);
    const std::vector<uint8_t> Wide = MakeWideRgbProfile("wide", "none");
    Params.GetInputIccProfile()->LoadFromBuffer(Wide.data(), int32_t(Wide.size()));
    const uint8_t Rgb[3] = {40, 180, 90};
    uint8_t Managed[3] = {}, Plain3[3] = {};

    ColorManagement = false;
    // The profile is present in Params but must be ignored while ColorManagement is off, so this
    // is a plain swap of channels: blue 90 comes first and red 40 last.
    ConvertPixelRow(Rgb, iecsRGB, Plain3, iecsBGR, 1, &Params);
    EXPECT_EQ(Plain3[0], 90);
    ColorManagement = true;
    ConvertPixelRow(Rgb, iecsRGB, Managed, iecsBGR, 1, &Params);
    ColorManagement = Saved;
    // The wide-gamut green becomes a more saturated sRGB green.
    EXPECT_NE(std::vector<uint8_t>(Managed, Managed + 3), std::vector<uint8_t>(Plain3, Plain3 + 3));
    // Index 2 is red in a BGR pixel. Less red beside the green is what makes the colour more
    // saturated.
    EXPECT_LT(Managed[2], Plain3[2]);
    EXPECT_EQ(Rgb[0], 40);

    // A profile already applied to the pixels is not applied again.
    Params.InputIccProfile->Applied = true;
    ColorManagement = true;
    // Managed still holds the bytes of the managed run, which differed from Plain3. The match
    // below therefore needs this call to write the unmanaged colour over them.
    ConvertPixelRow(Rgb, iecsRGB, Managed, iecsBGR, 1, &Params);
    ColorManagement = Saved;
    EXPECT_EQ(std::vector<uint8_t>(Managed, Managed + 3), std::vector<uint8_t>(Plain3, Plain3 + 3));
}

}  // namespace

namespace {

TEST(ConvertPixelRow, InkCmykRowsGoThroughAnEmbeddedCmykProfile)
{
    const std::string File = BuiltinCmykProfileFile();
    REQUIRE_CMYK_PROFILE(File);
    const std::vector<uint8_t> Bytes = peer::ReadFileBytes(File);
    TIOParamsVals Params(nullptr);
    Params.GetInputIccProfile()->LoadFromBuffer(Bytes.data(), int32_t(Bytes.size()));
    ASSERT_TRUE(Params.InputIccProfile->IsValid());

    // Rows of exactly their size, so that reading past them is caught.
    const int32_t Count = 1500;  // more than one slice
    std::vector<uint8_t> Ink(size_t(Count) * 4), Stored(Ink.size());
    for (size_t i = 0; i < Ink.size(); ++i) {
        // i / 4 is the pixel number, so it shifts the pattern from pixel to pixel. Stored is the
        // complement, which makes both rows describe the same colours in the two CMYK notations.
        Ink[i] = uint8_t(i * 37 + i / 4);
        Stored[i] = uint8_t(255 - Ink[i]);
    }
    const std::vector<uint8_t> InkBefore = Ink;
    std::vector<uint8_t> FromInk(size_t(Count) * 3), FromStored(FromInk.size()), Plain(FromInk.size());

    const bool Saved = ColorManagement;
    ColorManagement = true;
    ConvertPixelRow(Ink.data(), iecsCMYKInk, FromInk.data(), iecsBGR, Count, &Params);
    ConvertPixelRow(Stored.data(), iecsCMYK, FromStored.data(), iecsBGR, Count, &Params);
    ColorManagement = false;
    {
        // Two switches can bring in a profile: ColorManagement for the embedded one and this scope
        // for the built-in one. Both must be off for the plain row.
        const TUseCmykProfileScope PlainCmyk(false);
        ConvertPixelRow(Ink.data(), iecsCMYKInk, Plain.data(), iecsBGR, Count, &Params);
    }
    ColorManagement = Saved;

    EXPECT_EQ(FromInk, FromStored);
    EXPECT_NE(FromInk, Plain) << "the profile, not the plain formulas, converted";
    // Ink and stored CMYK are complements, so a converter may have to invert the row. It must not
    // do that in the caller's buffer.
    EXPECT_EQ(Ink, InkBefore);
}

}  // namespace
