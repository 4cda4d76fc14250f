// Nearest neighbour, fast linear interpolation, area-accumulating
// interpolation and the bilevel projections.

#include <gtest/gtest.h>

#include <vector>

#include "core/resample/resample_fast.h"
#include "tests/core/bitmap/iebitmap_test_support.h"
#include "tests/core/resample/resample_test_support.h"
#include "tests/peer_tools.h"

using namespace resample_test;

namespace {

// An ie1g picture of W x H, white, with the black pixels listed.
void BilevelWithBlack(TIEBitmap& B, int32_t W, int32_t H, std::initializer_list<std::pair<int32_t, int32_t>> Black)
{
    ASSERT_TRUE(B.Allocate(W, H, ie1g));
    B.Fill(1);
    for (auto [X, Y] : Black)
        B.GetScanline(Y)[X >> 3] &= uint8_t(~(0x80 >> (X & 7)));
}

bool White(TIEBitmap& B, int32_t X, int32_t Y)
{
    return (B.GetScanline(Y)[X >> 3] & (0x80 >> (X & 7))) != 0;
}

}  // namespace

TEST(ResampleNearest, PicksTheSourcePixelOfEveryFormat)
{
    for (TIEPixelFormat F : {ie1g, ie8p, ie8g, ie16g, ie24RGB, ie32f, ieCMYK, ieRGB48, ieCIELab, ie32RGB}) {
        TIEBitmap Source(4, 4, F);
        FillPattern(Source, 11);
        if (F == ie8p)
            Source.SetPaletteEntry(7, 0x123456);
        TIEBitmap Small(2, 2, F), Large(8, 8, F);
        StretchNearest(&Source, &Small);
        StretchNearest(&Source, &Large);
        for (int32_t Y = 0; Y < 8; ++Y)
            for (int32_t X = 0; X < 8; ++X) {
                if (X < 2 && Y < 2) {
                    EXPECT_EQ(TRGBToPacked(Small.GetPixelAsRGB(X, Y)),
                              TRGBToPacked(Source.GetPixelAsRGB(2 * X, 2 * Y)))
                        << int(F);
                }
                EXPECT_EQ(TRGBToPacked(Large.GetPixelAsRGB(X, Y)), TRGBToPacked(Source.GetPixelAsRGB(X / 2, Y / 2)))
                    << int(F);
            }
        if (F == ie8p) {
            EXPECT_EQ(TRGBToPacked(Small.GetPaletteEntry(7)), 0x123456u);
        }
    }
}

TEST(ResampleNearest, ImageMagickSampleAgreesOnWholeFactors)
{
    REQUIRE_PEER_TOOL("convert");
    TIEBitmap Source(23, 17, ie24RGB);
    FillPattern(Source, 4);
    const std::string In = TempName("in.ppm"), Out = TempName("out.ppm");
    ASSERT_TRUE(peer::WritePnm(Source, In));
    ASSERT_TRUE(peer::RunQuiet("convert " + In + " -sample 69x51! -depth 8 " + Out));
    TIEBitmap Theirs, Ours(69, 51, ie24RGB);
    ASSERT_TRUE(ReadPpm(Out, Theirs));
    StretchNearest(&Source, &Ours);
    EXPECT_EQ(PixelsOf(Ours), PixelsOf(Theirs));
    std::remove(In.c_str());
    std::remove(Out.c_str());
}

TEST(ResampleFastLinear, InterpolatesWithSeventeenBitFractions)
{
    // 200 to 100 at fraction one half, and at the smallest fraction.
    TIEBitmap Source(2, 1, ie24RGB);
    Source.SetPixelRGB(0, 0, 0xC8C8C8);
    Source.SetPixelRGB(1, 0, 0x646464);
    TIEBitmap Four(4, 1, ie24RGB);
    ASSERT_TRUE(ResampleFastLinear(&Source, &Four));
    EXPECT_EQ(Four.GetPixelRGB(1, 0), (TRGB{150, 150, 150}));
    TIEBitmap Fine(262144, 1, ie24RGB);
    ASSERT_TRUE(ResampleFastLinear(&Source, &Fine));
    EXPECT_EQ(Fine.GetPixelRGB(0, 0), (TRGB{200, 200, 200}));
    EXPECT_EQ(Fine.GetPixelRGB(1, 0), (TRGB{199, 199, 199}));
}

TEST(ResampleFastLinear, KeepsAnUnchangedDimensionAndAveragesWholeBlocks)
{
    TIEBitmap Source(6, 4, ie24RGB);
    FillPattern(Source, 2);
    // Same width, doubled height: columns stay, rows are interpolated.
    TIEBitmap Tall(6, 8, ie24RGB);
    ASSERT_TRUE(ResampleFastLinear(&Source, &Tall));
    for (int32_t X = 0; X < 6; ++X) {
        EXPECT_EQ(Tall.GetPixelRGB(X, 0), Source.GetPixelRGB(X, 0));
        const TRGB A = Source.GetPixelRGB(X, 1), B = Source.GetPixelRGB(X, 2);
        EXPECT_EQ(Tall.GetPixelRGB(X, 3).g, uint8_t(A.g + ((int64_t(B.g) - A.g) * 65536 >> 17))) << X;
    }
    // Half the width, same height: each target pixel is the mean of its pair
    // and of nothing else.
    TIEBitmap Narrow(3, 4, ie24RGB);
    ASSERT_TRUE(ResampleFastLinear(&Source, &Narrow));
    for (int32_t Y = 0; Y < 4; ++Y)
        for (int32_t X = 0; X < 3; ++X) {
            const TRGB A = Source.GetPixelRGB(2 * X, Y), B = Source.GetPixelRGB(2 * X + 1, Y);
            EXPECT_EQ(Narrow.GetPixelRGB(X, Y).r, (A.r + B.r) / 2) << X << "," << Y;
        }
}

// Shrinking averages blocks that follow one another and cover the whole
// line, the longer blocks last; an unchanged dimension is copied. Means are
// cut toward zero. (Ranges from Trunc(i / scale) to Trunc((i + 1) / scale),
// both ends included and the last capped at the last target pixel, would
// give 20 30 for the first row, never reading 40 and 50, and 20 40 50 for
// the column; an unchanged width would be averaged with the next pixel.)
TEST(ResampleFastLinear, BlocksCoverTheLineAndUnchangedAxesAreCopied)
{
    const struct {
        const char* Name;
        int32_t W, H;
        std::vector<int32_t> Source;  // grey levels, rows from the top
        int32_t W2, H2;
        std::vector<int32_t> Expected;
    } Cases[] = {
        {"row of five to two", 5, 1, {10, 20, 30, 40, 50}, 2, 1, {15, 40}},
        {"column of seven to three", 1, 7, {10, 20, 30, 40, 50, 60, 70}, 1, 3, {15, 35, 60}},
        {"mean cut toward zero", 2, 1, {10, 25}, 1, 1, {17}},
        {"width kept, height halved", 3, 4, {0, 90, 200, 10, 100, 210, 20, 110, 220, 30, 120, 230}, 3, 2,
         {5, 95, 205, 25, 115, 225}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TIEBitmap Source(C.W, C.H, ie24RGB);
        for (int32_t I = 0; I < C.W * C.H; ++I)
            Source.SetPixelRGB(I % C.W, I / C.W, uint32_t(C.Source[size_t(I)]) * 0x010101u);
        TIEBitmap Target(C.W2, C.H2, ie24RGB);
        ASSERT_TRUE(ResampleFastLinear(&Source, &Target));
        for (int32_t I = 0; I < C.W2 * C.H2; ++I) {
            const TRGB P = Target.GetPixelRGB(I % C.W2, I / C.W2);
            EXPECT_EQ(P.r, C.Expected[size_t(I)]) << I;
            EXPECT_EQ(P.g, P.r);
            EXPECT_EQ(P.b, P.r);
        }
    }
}

TEST(ResampleFastLinear, PlanesAndBilevelPictures)
{
    TIEBitmap Grey(4, 4, ie8g);
    FillBytes(Grey, 90);
    Grey.SetPixel8(3, 3, 250);
    TIEBitmap Grey2(2, 2, ie8g);
    ASSERT_TRUE(ResampleFastLinear8(&Grey, &Grey2));
    EXPECT_EQ(Grey2.GetPixel8(0, 0), 90);
    EXPECT_EQ(Grey2.GetPixel8(1, 1), (90 * 3 + 250) / 4);

    // Enlarging a bilevel picture interpolates its bits as 0 and 255.
    TIEBitmap Bits;
    BilevelWithBlack(Bits, 2, 2, {{1, 0}, {1, 1}});
    TIEBitmap Wide(4, 2, ie24RGB);
    ASSERT_TRUE(ResampleFastLinearBilevel(&Bits, &Wide));
    EXPECT_EQ(Wide.GetPixelFormat(), ie24RGB);
    EXPECT_EQ(Wide.GetPixelRGB(0, 0), (TRGB{255, 255, 255}));
    EXPECT_EQ(Wide.GetPixelRGB(1, 0), (TRGB{127, 127, 127}));
    EXPECT_EQ(Wide.GetPixelRGB(3, 1), (TRGB{0, 0, 0}));
}

TEST(ResampleProjection, KeepsThinLinesAnywhereInThePicture)
{
    struct Case {
        int32_t X, Y;          // the black source pixel in 8 x 8
        int32_t TX, TY;        // the target pixel it lands in (2 x 2)
    };
    // The first block and the last rows and columns count as much as the rest.
    const Case Cases[] = {{1, 1, 0, 0}, {7, 7, 1, 1}, {4, 0, 1, 0}, {3, 6, 0, 1}};
    for (const Case& C : Cases) {
        TIEBitmap Source;
        BilevelWithBlack(Source, 8, 8, {{C.X, C.Y}});
        TIEBitmap BW(2, 2, ie24RGB), WB(2, 2, ie1g);
        ASSERT_TRUE(ProjectBilevelToBilevel(&Source, &BW, false));
        ASSERT_TRUE(ProjectBilevelToBilevel(&Source, &WB, true));
        ASSERT_EQ(BW.GetPixelFormat(), ie1g);
        for (int32_t Y = 0; Y < 2; ++Y)
            for (int32_t X = 0; X < 2; ++X) {
                EXPECT_EQ(White(BW, X, Y), !(X == C.TX && Y == C.TY)) << C.X << "," << C.Y;
                EXPECT_TRUE(White(WB, X, Y));
            }
    }
}

TEST(ResampleProjection, MidGreyDecidesNothing)
{
    TIEBitmap Source(6, 6, ie24RGB);
    FillRGB(Source, TRGB{128, 128, 128});
    Source.SetPixelRGB(5, 5, 0x818181);  // white: all above 128
    TIEBitmap KeepWhite(3, 3, ie1g), KeepBlack(3, 3, ie1g);
    ASSERT_TRUE(ResampleProjectBilevel(&Source, &KeepWhite, true));
    ASSERT_TRUE(ResampleProjectBilevel(&Source, &KeepBlack, false));
    for (int32_t Y = 0; Y < 3; ++Y)
        for (int32_t X = 0; X < 3; ++X) {
            EXPECT_EQ(White(KeepWhite, X, Y), X == 2 && Y == 2);
            EXPECT_TRUE(White(KeepBlack, X, Y));
        }
}

TEST(ResampleProjection, RectangleIsReadInsideItselfAndTheSource)
{
    // Left half white, right half black.
    TIEBitmap Source(16, 16, ie1g);
    for (int32_t Y = 0; Y < 16; ++Y)
        Source.GetScanline(Y)[0] = 0xFF;
    struct Case {
        int32_t X1, Y1, X2, Y2;
        int32_t Grey;  // every target pixel
    };
    const Case Cases[] = {{0, 0, 7, 15, 255}, {8, 4, 15, 15, 0}, {8, 8, 40, 40, 0}, {-5, -5, 7, 7, 255}};
    for (const Case& C : Cases) {
        TIEBitmap Dest(3, 3, ie24RGB);
        ProjectBilevelRect(&Source, C.X1, C.Y1, C.X2, C.Y2, &Dest);
        for (int32_t Y = 0; Y < 3; ++Y)
            for (int32_t X = 0; X < 3; ++X)
                EXPECT_EQ(Dest.GetPixelRGB(X, Y).g, C.Grey) << C.X1 << "," << C.Y1 << " at " << X << "," << Y;
    }
    // The block of a target pixel is centred on its position: the second of
    // two columns reads source columns 4 to 12, four of them white.
    TIEBitmap Whole(2, 2, ie24RGB);
    ProjectBilevelRect(&Source, 0, 0, 15, 15, &Whole);
    EXPECT_EQ(Whole.GetPixelRGB(0, 0).g, 255);
    EXPECT_EQ(Whole.GetPixelRGB(1, 0).g, 255 * 4 / 9);
}

TEST(ResampleInterp, ShrinkingByTwoGivesTheRoundedBlockMean)
{
    for (TIEPixelFormat F : {ie8g, ie24RGB, ie16g, ieRGB48}) {
        TIEBitmap Source(6, 4, F);
        FillPattern(Source, 8);
        TIEBitmap Dest(3, 2, F);
        const bool Wide = F == ie16g || F == ieRGB48;
        ASSERT_TRUE(Wide ? ResampleInterp16(&Source, &Dest, false) : ResampleInterp8(&Source, &Dest, false));
        const int32_t Channels = F == ie24RGB || F == ieRGB48 ? 3 : 1;
        const int32_t Samples = 3 * Channels;
        for (int32_t Y = 0; Y < 2; ++Y)
            for (int32_t K = 0; K < Samples; ++K) {
                const int32_t X = K / Channels, C = K % Channels;
                double Sum = 0;
                for (int32_t DY = 0; DY < 2; ++DY)
                    for (int32_t DX = 0; DX < 2; ++DX) {
                        const uint8_t* Row = Source.GetScanline(2 * Y + DY);
                        const int64_t Index = int64_t(2 * X + DX) * Channels + C;
                        Sum += Wide ? double(reinterpret_cast<const uint16_t*>(Row)[Index]) : double(Row[Index]);
                    }
                const uint8_t* Out = Dest.GetScanline(Y);
                const double Got = Wide ? double(reinterpret_cast<const uint16_t*>(Out)[K]) : double(Out[K]);
                EXPECT_EQ(Got, std::nearbyint(Sum / 4)) << int(F) << " sample " << K << " row " << Y;
            }
    }
}

TEST(ResampleInterp, FlatPicturesStayFlatAndEdgesStayInRange)
{
    for (bool Bicubic : {false, true})
        for (auto [W2, H2] : {std::pair{13, 9}, std::pair{4, 11}, std::pair{17, 3}, std::pair{3, 2}}) {
            TIEBitmap Flat(7, 5, ie24RGB);
            FillRGB(Flat, TRGB{9, 140, 251});
            TIEBitmap Dest(W2, H2, ie24RGB);
            ASSERT_TRUE(ResampleInterp8(&Flat, &Dest, Bicubic));
            for (int32_t Y = 0; Y < H2; ++Y)
                for (int32_t X = 0; X < W2; ++X)
                    ASSERT_EQ(Dest.GetPixelRGB(X, Y), (TRGB{9, 140, 251})) << Bicubic << " " << W2 << "x" << H2;
        }
    // A hard edge enlarged by bicubic interpolation overshoots and is held to
    // the sample range instead of wrapping around.
    TIEBitmap Edge(8, 2, ie8g);
    for (int32_t Y = 0; Y < 2; ++Y)
        for (int32_t X = 0; X < 8; ++X)
            Edge.SetPixel8(X, Y, X < 4 ? 0 : 255);
    TIEBitmap Big(40, 4, ie8g);
    ASSERT_TRUE(ResampleInterp8(&Edge, &Big, true));
    for (int32_t X = 0; X < 40; ++X) {
        if (X >= 24) {
            EXPECT_GE(Big.GetPixel8(X, 1), 200) << X;
        }
        if (X < 12) {
            EXPECT_LE(Big.GetPixel8(X, 1), 55) << X;
        }
    }
    // Other formats are left alone.
    TIEBitmap Cmyk(4, 4, ieCMYK), CmykDest(2, 2, ieCMYK);
    FillPattern(CmykDest, 6);
    ASSERT_TRUE(ResampleInterp8(&Cmyk, &CmykDest, false));
    EXPECT_EQ(FirstRowOffPattern(CmykDest, 6), -1);
}

TEST(ResampleInterp, ImageMagickScaleAgreesOnHalving)
{
    REQUIRE_PEER_TOOL("convert");
    TIEBitmap Source(64, 48, ie24RGB);
    FillPattern(Source, 12);
    const std::string In = TempName("in.ppm"), Out = TempName("out.ppm");
    ASSERT_TRUE(peer::WritePnm(Source, In));
    ASSERT_TRUE(peer::RunQuiet("convert " + In + " -scale 32x24! -depth 8 " + Out));
    TIEBitmap Theirs, Ours(32, 24, ie24RGB);
    ASSERT_TRUE(ReadPpm(Out, Theirs));
    ASSERT_TRUE(ResampleInterp8(&Source, &Ours, false));
    const auto A = PixelsOf(Ours), B = PixelsOf(Theirs);
    ASSERT_EQ(A.size(), B.size());
    for (size_t K = 0; K < A.size(); ++K)
        ASSERT_NEAR(A[K], B[K], 1) << K;
    std::remove(In.c_str());
    std::remove(Out.c_str());
}
