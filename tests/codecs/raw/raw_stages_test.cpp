// The camera-raw reader's own stages on pictures made in memory: the white
// point and gamma table of the output stage, the un-rotation of 45-degree
// sensors and the histogram match.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <vector>

#include "codecs/raw/ieraw.h"
#include "codecs/raw/raw_internal.h"
#include "core/bitmap/iebitmap.h"
#include "core/params/ioparams.h"

namespace {

using Quad = std::array<uint16_t, 4>;

// A grey picture in the four-samples-a-pixel layout the stages read, the fourth sample 0. Set
// checks no bounds: X and Y must lie inside the picture.
struct TLinear {
    std::vector<Quad> Pixels;
    int32_t Width, Height;
    TLinear(int32_t W, int32_t H, uint16_t Grey) : Pixels(size_t(W) * H, Quad{Grey, Grey, Grey, 0}), Width(W), Height(H) {}
    void Set(int32_t X, int32_t Y, uint16_t Grey) { Pixels[size_t(Y) * Width + X] = Quad{Grey, Grey, Grey, 0}; }
    ieraw::TLinearImage View()
    {
        // The view borrows Pixels and is good only while this object lives. A temporary TLinear
        // lasts to the end of the full expression, long enough for a call that takes the view
        // directly.
        ieraw::TLinearImage I;
        I.Pixels = reinterpret_cast<uint16_t(*)[4]>(Pixels.data());
        I.Width = Width;
        I.Height = Height;
        return I;
    }
};

TEST(CameraRawOutputStage, WhitePointSitsAtTheMakersPercentile)
{
    // 10000 dark pixels, 150 bright ones, 60 brighter still: the 99th
    // percentile falls among the bright ones, the 99.5th among the
    // brighter.
    TLinear Image(100, 100, 1000);
    // These fill row 0 and half of row 1, the next loop part of row 50, so Pixels[0] is a bright
    // sample and Pixels[5000] a brighter one. Of 10000 pixels the top 1% is 100 and the top 0.5%
    // is 50: the 60 brighter ones cover 50 but not 100, which takes the 150 bright ones as well.
    for (int32_t I = 0; I < 150; ++I)
        Image.Set(I % 100, I / 100, 20000);
    for (int32_t I = 0; I < 60; ++I)
        Image.Set(I, 50, 40000);
    // The shift puts eight magnitudes into one bin, and 16 times the bin is twice its lower edge.
    // Grey 20000 has a magnitude of about 17320, so bin 2165 and a white point of 34640.
    const int32_t Bright = int32_t(ieraw::RawMagnitude(Image.Pixels[0].data()) >> 3) * 16;
    const int32_t Brighter = int32_t(ieraw::RawMagnitude(Image.Pixels[5000].data()) >> 3) * 16;
    EXPECT_EQ(ieraw::RawWhitePoint(Image.View(), 0, false), Bright);
    EXPECT_EQ(ieraw::RawWhitePoint(Image.View(), 0, true), Brighter);
    // Black: no bin above 0 holds anything.
    EXPECT_EQ(ieraw::RawWhitePoint(TLinear(10, 10, 0).View(), 0, false), 0);
    // 56754 is half the length of the vector (65535, 65535, 65535), 113509.9 / 2, with the
    // fraction dropped. So even the largest grey fits in 16 bits.
    EXPECT_EQ(ieraw::RawMagnitude(Quad{65535, 65535, 65535, 0}.data()), 56754u);
}

TEST(CameraRawOutputStage, GammaTableValuesAndLayout)
{
    // A grey field at 20000 (its own white point: 2M / white = 1) with a
    // darker pixel at 10000 (2M / white = 1/2, lifted by 0.5^(0.6 - 1)).
    TLinear Image(12, 10, 20000);
    Image.Set(5, 4, 10000);
    // For the dark pixel 1/2 times the lift gives 0.5^0.6, about 0.66: 168 of 255 at full
    // brightness and 84 at half. The field at half brightness is 127.5, cut to 127.
    const struct {
        const char* Name;
        bool Native;
        double Brightness;
        uint32_t Field, Dark;
    } Cases[] = {
        {"8-bit", false, 1.0, 255, 168},
        {"8-bit, half bright", false, 0.5, 127, 84},
        {"16-bit, half bright", true, 0.5, 32792, 21635},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        ieraw::TOutputSettings S;
        S.Native = Case.Native;
        S.Brightness = Case.Brightness;
        S.Border = 1;
        S.XMag = 2;
        TIEBitmap Out;
        TIOParamsVals Params(nullptr);
        bool Abort = false;
        TIEProgressRecord Progress;
        Progress.Aborting = &Abort;
        ASSERT_TRUE(ieraw::RawOutputStage(Image.View(), S, &Out, Params, Progress));
        // The border comes off before the columns are doubled: 12 - 2 = 10 columns become 20. Rows
        // are not doubled, so 10 - 2 = 8 remain.
        ASSERT_EQ(Out.GetWidth(), (12 - 2) * 2);
        ASSERT_EQ(Out.GetHeight(), 10 - 2);
        EXPECT_EQ(Out.GetPixelFormat(), Case.Native ? ieRGB48 : ie24RGB);
        EXPECT_EQ(Params.BitsPerSample, Case.Native ? 16 : 8);
        // Reads the first stored channel alone, which is enough because the source is grey; a
        // 16-bit sample is copied out of the byte row.
        const auto At = [&](int32_t X, int32_t Y) -> uint32_t {
            const uint8_t* Row = Out.GetScanline(Y);
            if (!Case.Native)
                return Row[3 * X];
            uint16_t V;
            std::memcpy(&V, Row + 6 * X, 2);
            return V;
        };
        EXPECT_EQ(At(0, 0), Case.Field);
        // Source (5, 4) lands at row 3, repeated into columns 8 and 9.
        EXPECT_EQ(At(8, 3), Case.Dark);
        EXPECT_EQ(At(9, 3), Case.Dark);
        // Column 10 comes from source column 6, so this shows that the dark pixel covers exactly
        // two columns and does not spill into the next.
        EXPECT_EQ(At(10, 3), Case.Field);
    }
}

TEST(CameraRawOutputStage, NothingLeftInsideTheBorderIsAnAbort)
{
    // A border of 1 on each side takes 2 - 2 = 0 pixels in both directions. The stage must then
    // return false, raise the abort flag and leave Out without a picture.
    TLinear Image(2, 2, 100);
    ieraw::TOutputSettings S;
    S.Border = 1;
    TIEBitmap Out;
    TIOParamsVals Params(nullptr);
    bool Abort = false;
    TIEProgressRecord Progress;
    Progress.Aborting = &Abort;
    EXPECT_FALSE(ieraw::RawOutputStage(Image.View(), S, &Out, Params, Progress));
    EXPECT_TRUE(Abort);
    EXPECT_TRUE(Out.IsEmpty());
}

// A 45-degree picture: W x H, the first row black for Lead pixels and
// after Last, every other pixel coloured by its position.
void FortyFive(TIEBitmap& B, TIEPixelFormat Format, int32_t W, int32_t H, int32_t Lead, int32_t Last)
{
    ASSERT_TRUE(B.Allocate(W, H, Format));
    const int32_t Bytes = Format == ieRGB48 ? 6 : 3;
    for (int32_t Y = 0; Y < H; ++Y) {
        uint8_t* Row = B.GetScanline(Y);
        // Lit bytes are at least 10, and in the largest picture here, 14 x 9 with six bytes, at
        // most 10 + 13 + 24 + 5 = 52. Nothing wraps round to 0, so black appears only where Lead
        // and Last ask for it.
        for (int32_t X = 0; X < W; ++X)
            for (int32_t I = 0; I < Bytes; ++I)
                Row[X * Bytes + I] = (Y == 0 && (X < Lead || X > Last)) ? 0 : uint8_t(10 + X + 3 * Y + I);
    }
}

TEST(CameraRawUnrotate, SizeFollowsTheFirstRowAndTheFirstColumnStaysBlack)
{
    for (const TIEPixelFormat Format : {ie24RGB, ieRGB48}) {
        SCOPED_TRACE(Format);
        TIEBitmap B;
        FortyFive(B, Format, 14, 9, 3, 10);
        bool Abort = false;
        TIEProgressRecord Progress;
        Progress.Aborting = &Abort;
        ASSERT_TRUE(ieraw::RawUnrotate45(&B, Progress));
        EXPECT_FALSE(Abort);
        EXPECT_EQ(B.GetPixelFormat(), Format);
        // The new size comes from the lit run of the first row, columns 3 to 10, and the old
        // width: twice the last lit column is 20, and twice the 11 columns from the first lit one
        // to the right edge, less 5, is 17. The old height of 9 does not enter.
        EXPECT_EQ(B.GetWidth(), 2 * 10);
        EXPECT_EQ(B.GetHeight(), 2 * (14 - 3) - 5);
        const int32_t Bytes = Format == ieRGB48 ? 6 : 3;
        // Without this check a result that is black all over would pass the test of the first
        // column.
        bool AnyLit = false;
        for (int32_t Y = 0; Y < B.GetHeight(); ++Y) {
            const uint8_t* Row = B.GetScanline(Y);
            for (int32_t I = 0; I < Bytes; ++I)
                EXPECT_EQ(Row[I], 0) << "row " << Y;
            for (int32_t I = Bytes; I < B.GetWidth() * Bytes; ++I)
                AnyLit = AnyLit || Row[I] != 0;
        }
        EXPECT_TRUE(AnyLit);
    }
}

TEST(CameraRawUnrotate, FirstRowThatCannotDefineItLeavesThePicture)
{
    // By the size rule of the test above, a lit run of column 0 alone gives a width of 2 * 0 = 0,
    // and width 3 with only column 2 lit gives a height of 2 * (3 - 2) - 5 = -3. With Last at -1
    // no pixel of the row is lit.
    const struct {
        const char* Name;
        int32_t W, Lead, Last;
    } Cases[] = {
        {"all black", 10, 10, -1},
        {"only the first pixel lit", 10, 0, 0},
        {"too short a lit run", 3, 2, 2},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TIEBitmap B;
        FortyFive(B, ie24RGB, Case.W, 4, Case.Lead, Case.Last);
        bool Abort = false;
        TIEProgressRecord Progress;
        Progress.Aborting = &Abort;
        // False without the abort flag means that there was nothing to un-rotate, not that the
        // load failed; the picture keeps its size.
        EXPECT_FALSE(ieraw::RawUnrotate45(&B, Progress));
        EXPECT_FALSE(Abort);
        EXPECT_EQ(B.GetWidth(), Case.W);
        EXPECT_EQ(B.GetHeight(), 4);
    }
}

// An ie24RGB ramp: pixel X of every row holds Value(X) in all channels.
void Ramp(TIEBitmap& B, int32_t W, int32_t H, const std::function<uint8_t(int32_t)>& Value)
{
    B.Allocate(W, H, ie24RGB);
    for (int32_t Y = 0; Y < H; ++Y)
        for (int32_t X = 0; X < W; ++X)
            std::memset(B.GetScanline(Y) + 3 * X, Value(X), 3);
}

TEST(CameraRawHistogramMatch, TargetTakesTheReferencesDistribution)
{
    TIEBitmap Reference, Target;
    // The reference spreads over 100..227, the target over 0..255.
    Ramp(Reference, 128, 4, [](int32_t X) { return uint8_t(100 + X); });
    Ramp(Target, 256, 3, [](int32_t X) { return uint8_t(X); });
    MatchHistogram(&Reference, &Target);
    // (Values below the reference's first level go to 0: nothing there to match.)
    for (int32_t X = 15; X < 256; X += 15) {
        SCOPED_TRACE(X);
        const uint8_t V = Target.GetScanline(1)[3 * X];
        // The match goes by shares of the pixels, not by counts, so the bitmaps may differ in
        // size. A reference level holds 1/128 of its pixels and a target level 1/256, so two
        // target levels fall on one reference level: X = 150 becomes about 175.
        EXPECT_NEAR(V, 100 + X / 2, 2);
        EXPECT_EQ(Target.GetScanline(1)[3 * X + 2], V);
    }
    // A 16-bit target maps by its high bytes, into whole 8-bit steps.
    TIEBitmap Wide;
    Wide.Allocate(256, 2, ieRGB48);
    for (int32_t Y = 0; Y < 2; ++Y)
        for (int32_t X = 0; X < 256; ++X)
            for (int32_t C = 0; C < 3; ++C) {
                // Multiplying by 257 puts X in both bytes, so 0..255 spreads over 0..65535 and the
                // high byte is X: 200 becomes 51400.
                const uint16_t V = uint16_t(X * 257);
                std::memcpy(Wide.GetScanline(Y) + 6 * X + 2 * C, &V, 2);
            }
    MatchHistogram(&Reference, &Wide);
    uint16_t V;
    std::memcpy(&V, Wide.GetScanline(0) + 6 * 200, 2);
    // A multiple of 257 has two equal bytes, an 8-bit level widened. Level 200 maps to 100 + 200 /
    // 2, which is 200 again.
    EXPECT_EQ(V % 257, 0);
    EXPECT_NEAR(V / 257, 200, 2);
}

TEST(CameraRawHistogramMatch, OnlyAnRgbReferenceActs)
{
    TIEBitmap Reference, Target, Before;
    Reference.Allocate(8, 8, ie8g);
    Ramp(Target, 64, 2, [](int32_t X) { return uint8_t(X * 4); });
    // Before keeps the picture as it was ahead of both calls. Neither a grey nor an empty
    // reference may change a byte of the target's row.
    Before.Assign(&Target);
    MatchHistogram(&Reference, &Target);
    EXPECT_EQ(std::memcmp(Target.GetScanline(1), Before.GetScanline(1), 64 * 3), 0);
    TIEBitmap Empty;
    MatchHistogram(&Empty, &Target);
    EXPECT_EQ(std::memcmp(Target.GetScanline(1), Before.GetScanline(1), 64 * 3), 0);
}

}  // namespace
