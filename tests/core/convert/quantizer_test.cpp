/*
 * Builds small synthetic pictures and checks the palettes made from them and the index each colour
 * is then looked up to. The pictures go either to TIEQuantizer, which chooses a strategy by
 * picture and palette size, or straight to the split or NeuQuant builder; each fills the caller's
 * palette and leaves an object that answers lookups. The last test takes the whole path through
 * ConvertPixelFormat. Method and quality are library-wide globals, so tests that depend on a
 * certain choice set them through a scope object.
 */
#include "core/convert/quantizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <set>

#include "core/bitmap/iebitmap.h"
#include "core/convert/neuquant.h"
#include "core/convert/split_quantizer.h"
#include "tests/core/convert/pixel_conversion_test_support.h"

namespace {

// The library-wide quantizer settings for one test.
class TQuantizerSettingsScope {
public:
    // The initialisers save the old settings before the body overwrites them. Scopes may be
    // nested, since destructors run in reverse order and each puts back what it found.
    TQuantizerSettingsScope(int32_t Method, int32_t Quality)
        : FMethod(QuantizerMethod), FQuality(NeuQuantQuality)
    {
        QuantizerMethod = Method;
        NeuQuantQuality = Quality;
    }
    ~TQuantizerSettingsScope()
    {
        QuantizerMethod = FMethod;
        NeuQuantQuality = FQuality;
    }

private:
    int32_t FMethod, FQuality;
};

TRGB Rgb(uint8_t R, uint8_t G, uint8_t B)
{
    // The fields of TRGB lie blue first, so the braces take the channels in reverse.
    return TRGB{B, G, R};
}

// A W x H ie24RGB picture whose pixel (X, Y) is Colour(X, Y).
template <class F>
std::unique_ptr<TIEBitmap> Picture(int32_t W, int32_t H, F Colour)
{
    auto B = std::make_unique<TIEBitmap>(W, H, ie24RGB);
    for (int32_t Y = 0; Y < H; ++Y) {
        // Treating the row as TRGB works because ie24RGB stores three bytes per pixel in the same
        // blue, green, red order.
        TRGB* Row = reinterpret_cast<TRGB*>(B->GetScanline(Y));
        for (int32_t X = 0; X < W; ++X)
            Row[X] = Colour(X, Y);
    }
    return B;
}

// A picture of N distinct colours (N up to 4096), one per pixel in a row.
std::unique_ptr<TIEBitmap> DistinctColours(int32_t N)
{
    // X is split into three base-16 digits, one per channel: X = 300 has digits 12, 2, 1 and gives
    // (195, 37, 23). From 4096 on the blue byte would wrap and colours would repeat.
    return Picture(N, 1, [](int32_t X, int32_t) {
        return Rgb(uint8_t((X % 16) * 16 + 3), uint8_t(((X / 16) % 16) * 16 + 5), uint8_t((X / 256) * 16 + 7));
    });
}

int32_t Distance(TRGB A, TRGB B)
{
    // The bytes are promoted to int before subtracting, so a negative difference doesn't wrap.
    return std::abs(A.r - B.r) + std::abs(A.g - B.g) + std::abs(A.b - B.b);
}

// Prefilled into palettes to show which entries a build left alone.
const TRGB Sentinel = Rgb(1, 2, 3);

// ---------------------------------------------------------------------------
// The choice of palette

TEST(Quantizer, FewColoursKeepTheirOwnPaletteInOrderOfAppearance)
{
    const TRGB Colours[] = {Rgb(200, 10, 10), Rgb(10, 200, 10), Rgb(10, 10, 200), Rgb(90, 80, 70)};
    // Twelve pixels cycle through the four colours, so they first appear in the order of the
    // array.
    auto B = Picture(6, 2, [&](int32_t X, int32_t Y) { return Colours[(X + Y * 6) % 4]; });
    TRGB Palette[8];
    std::fill(std::begin(Palette), std::end(Palette), Sentinel);
    // Four colours in a palette of four: the limit is inclusive, and an exact fit needs no
    // quantizing.
    const TIEQuantizer Q(B.get(), Palette, 4);
    ASSERT_TRUE(Q.HasExactPalette());
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Palette[i], Colours[i]) << i;
        EXPECT_EQ(Q.ColorIndex(Colours[i]), i);
    }
    EXPECT_EQ(Palette[4], Sentinel);
    // With an exact palette a colour that isn't in the picture gives -1, not the nearest entry.
    EXPECT_EQ(Q.ColorIndex(Rgb(1, 1, 1)), -1);

    // Three colours in a palette of eight: the rest stays untouched.
    auto Three = Picture(3, 1, [&](int32_t X, int32_t) { return Colours[X]; });
    const TIEQuantizer Q3(Three.get(), Palette, 8);
    EXPECT_EQ(Palette[2], Colours[2]);
    EXPECT_EQ(Palette[3], Colours[3]);  // from the first call
}

TEST(Quantizer, GreyPicturesGetAGreyRamp)
{
    // 256 greys are too many for 16 entries, so the palette becomes an even ramp in steps of 16.
    // It ends at 240, not 255.
    auto B = Picture(256, 1, [](int32_t X, int32_t) { return Rgb(uint8_t(X), uint8_t(X), uint8_t(X)); });
    TRGB Palette[16];
    const TIEQuantizer Q(B.get(), Palette, 16);
    EXPECT_TRUE(Q.IsGray());
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(Palette[i], Rgb(uint8_t(i * 16), uint8_t(i * 16), uint8_t(i * 16)));
    EXPECT_EQ(Q.ColorIndex(Rgb(255, 255, 255)), 15);
    // 31 / 16 is 1 when rounded down.
    EXPECT_EQ(Q.ColorIndex(Rgb(31, 0, 0)), 1);  // only red counts
    EXPECT_EQ(Q.ColorIndex(Rgb(0, 255, 255)), 0);
}

TEST(Quantizer, PalettePicturesKeepTheirPalette)
{
    TIEBitmap B(2, 1, ie8p);
    // All entries are set to black first, so that the other 253 hold a known colour that none of
    // the lookups below ask for.
    for (int i = 0; i < 256; ++i)
        B.SetPaletteEntry(i, 0x000000);
    B.SetPaletteEntry(0, 0x102030);
    B.SetPaletteEntry(1, 0xFF0000);
    B.SetPaletteEntry(2, 0x102030);  // the same colour again
    TRGB Palette[4];
    const TIEQuantizer Q(&B, Palette, 4);
    EXPECT_EQ(Palette[0], Rgb(0x10, 0x20, 0x30));
    EXPECT_EQ(Palette[1], Rgb(0xFF, 0, 0));
    // Duplicates are kept, so indices still match the source palette; the lookup returns the first
    // of them.
    EXPECT_EQ(Palette[2], Rgb(0x10, 0x20, 0x30));
    EXPECT_EQ(Q.ColorIndex(Rgb(0x10, 0x20, 0x30)), 0);
    EXPECT_EQ(Q.ColorIndex(Rgb(0xFF, 0, 0)), 1);
    // 256 doesn't fit a byte index and would be cut to 0, so it has to be tested before it is
    // stored. An exact palette reports a miss as -1 instead.
    EXPECT_EQ(Q.ColorIndex(Rgb(7, 7, 7)), 256);  // not in the palette: its entry count
}

TEST(Quantizer, GreyPalettePicturesAreLookedUpInTheirOwnPalette)
{
    // A grey palette that is not a ramp: white first, black last.
    TIEBitmap B(2, 1, ie8p);
    // Multiplying by 0x010101 repeats the byte in all three channels: entry 0 is 0xFFFFFF, entry
    // 255 is 0.
    for (int i = 0; i < 256; ++i)
        B.SetPaletteEntry(i, uint32_t(255 - i) * 0x010101);
    TRGB Palette[256];
    const TIEQuantizer Q(&B, Palette, 256);
    EXPECT_TRUE(Q.IsGray());
    EXPECT_EQ(Palette[0], Rgb(255, 255, 255));
    // A ramp lookup by red would give 255 here and 0 for black, so these two lines tell both kinds
    // of lookup apart.
    EXPECT_EQ(Q.ColorIndex(Rgb(255, 255, 255)), 0);
    EXPECT_EQ(Q.ColorIndex(Rgb(0, 0, 0)), 255);
}

TEST(Quantizer, AutomaticChoiceSwitchesAt128Colours)
{
    const TQuantizerSettingsScope Automatic(-1, -1);
    // 300 colours exceed even a full palette of 256, so the exact palette can't step in before the
    // method is chosen.
    auto B = DistinctColours(300);
    TRGB Palette[256];
    const TIEQuantizer Split(B.get(), Palette, 127);
    EXPECT_TRUE(Split.HasSplitQuantizer());
    EXPECT_EQ(Split.Method, 1);
    const TIEQuantizer Neu(B.get(), Palette, 128);
    EXPECT_TRUE(Neu.HasNeuQuant());
    EXPECT_EQ(Neu.Method, 0);

    const TQuantizerSettingsScope Other(7, -1);  // unknown methods behave as NeuQuant
    const TIEQuantizer Q(B.get(), Palette, 16);
    EXPECT_TRUE(Q.HasNeuQuant());
}

TEST(Quantizer, NoColoursAskedBuildsNothing)
{
    auto B = DistinctColours(10);
    TRGB Palette[1] = {Sentinel};
    const TIEQuantizer Q(B.get(), Palette, 0);
    EXPECT_EQ(Palette[0], Sentinel);
    // This is the picture's first pixel, yet the answer is 0 as for an empty palette, not a miss
    // of -1.
    EXPECT_EQ(Q.ColorIndex(Rgb(3, 5, 7)), 0);
}

// ---------------------------------------------------------------------------
// The split quantizer

TEST(SplitQuantizer, TwoClustersBecomeTwoBoxesAtTheirCellMeans)
{
    // Two colours share the cell (1, 2, 3); the third lies in (25, 12, 6).
    auto B = Picture(4, 1, [](int32_t X, int32_t) {
        // A cell is a channel's upper five bits: 8, 16, 24 and 9, 17, 25 both shift down by 3 to
        // (1, 2, 3).
        return X == 3 ? Rgb(200, 100, 50) : X == 0 ? Rgb(8, 16, 24) : Rgb(9, 17, 25);
    });
    TRGB Palette[2];
    auto Q = SplitQuantizerBuild(B.get(), Palette, 2);
    ASSERT_TRUE(Q);
    ASSERT_EQ(Q->Boxes.size(), 2u);
    EXPECT_EQ(Palette[0], Rgb(8, 16, 24));   // the lower half keeps the first place
    EXPECT_EQ(Palette[1], Rgb(200, 96, 48));  // cell means shifted back by 3 bits
    EXPECT_EQ(SplitQuantizerColorIndex(*Q, Rgb(9, 17, 25)), 0);
    // This colour isn't in the picture, but 203, 101, 54 also fall into cell (25, 12, 6), and the
    // lookup goes by cell.
    EXPECT_EQ(SplitQuantizerColorIndex(*Q, Rgb(203, 101, 54)), 1);
}

TEST(SplitQuantizer, NeverMakesMoreBoxesThanOccupiedCells)
{
    // Twelve colours in three cells of the 5-bit cube.
    auto B = Picture(12, 1, [](int32_t X, int32_t) {
        // Adding 0 to 3 never leaves a cell here: 40 to 43 all give 5, 200 to 203 give 25, and 249
        // to 252 give 31.
        const uint8_t Low = uint8_t(X % 4);
        switch (X / 4) {
        case 0:
            return Rgb(Low, 40 + Low, 80);
        case 1:
            return Rgb(120, Low, 200 + Low);
        default:
            return Rgb(250, uint8_t(252 - Low), 0);
        }
    });
    TRGB Palette[16];
    std::fill(std::begin(Palette), std::end(Palette), Sentinel);
    auto Q = SplitQuantizerBuild(B.get(), Palette, 16);
    ASSERT_TRUE(Q);
    EXPECT_EQ(Q->Boxes.size(), 3u);
    std::set<int32_t> Used;
    for (int32_t X = 0; X < 12; ++X) {
        const TRGB C = reinterpret_cast<TRGB*>(B->GetScanline(0))[X];
        const int32_t I = SplitQuantizerColorIndex(*Q, C);
        Used.insert(I);
        // A box of one cell loses only the low three bits, at most 7 per channel, so 24 in sum is
        // never exceeded.
        EXPECT_LE(Distance(Palette[I], C), 3 * 8) << X;
    }
    EXPECT_EQ(Used.size(), 3u);
    for (int i = 3; i < 16; ++i)
        EXPECT_EQ(Palette[i], Sentinel) << i;
}

TEST(SplitQuantizer, ManyColoursFillThePaletteWithDistinctBoxes)
{
    // No channel wraps, the largest value being 252. Red and green alone occupy 32 x 32 cells, far
    // more than the 32 boxes asked for.
    auto B = Picture(64, 64, [](int32_t X, int32_t Y) {
        return Rgb(uint8_t(X * 4), uint8_t(Y * 4), uint8_t((X + Y) * 2));
    });
    TRGB Palette[32];
    auto Q = SplitQuantizerBuild(B.get(), Palette, 32);
    ASSERT_TRUE(Q);
    EXPECT_EQ(Q->Boxes.size(), 32u);
    int64_t Pixels = 0;
    for (const TSplitBox& Box : Q->Boxes)
        Pixels += Box.Count;
    // The box counts must add up to the whole picture: no pixel is dropped or counted twice when a
    // box is split.
    EXPECT_EQ(Pixels, 64 * 64);
    // Every pixel maps to a box whose colour is near it.
    for (int32_t Y = 0; Y < 64; Y += 3)
        for (int32_t X = 0; X < 64; X += 3) {
            const TRGB C = reinterpret_cast<TRGB*>(B->GetScanline(Y))[X];
            EXPECT_LE(Distance(Palette[SplitQuantizerColorIndex(*Q, C)], C), 100) << X << "," << Y;
        }
}

// ---------------------------------------------------------------------------
// NeuQuant

TEST(NeuQuant, SamplingFactor)
{
    // The first three rows keep the size and vary the quality. Quality -1 derives the factor from
    // the pixel count instead: 1600 pixels give 1, 2000 give 2, 20000 give 4.
    struct {
        int32_t W, H, Quality, Factor;
    } const Cases[] = {
        {100, 100, 100, 1}, {100, 100, 0, 30}, {100, 100, 50, 15}, {40, 40, -1, 1},
        {50, 40, -1, 2},    {200, 100, -1, 4}, {1000, 1000, -1, 30},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(NeuQuantSamplingFactor(C.W, C.H, C.Quality), C.Factor) << C.W << "x" << C.H << " q" << C.Quality;
}

TEST(NeuQuant, QualityDecidesHowManyPixelsItLearnsFrom)
{
    auto B = DistinctColours(4096);  // 4096 x 1
    TRGB Palette[64];
    EXPECT_EQ(NeuQuantBuild(B.get(), Palette, 100, 64)->SampleCount, 4096);
    // Quality 0 means a sampling factor of 30, so 4096 pixels leave 136 samples.
    EXPECT_EQ(NeuQuantBuild(B.get(), Palette, 0, 64)->SampleCount, 4096 / 30);
}

// A picture of four flat colours with a little noise, more colours than the
// palette holds.
std::unique_ptr<TIEBitmap> FourClusters()
{
    const TRGB Centres[] = {Rgb(220, 30, 30), Rgb(30, 200, 40), Rgb(20, 40, 210), Rgb(240, 240, 230)};
    return Picture(64, 64, [&](int32_t X, int32_t Y) {
        // Each quadrant has its own centre: X = 40, Y = 10 picks 1, and X = 10, Y = 40 picks 2.
        const TRGB C = Centres[(X / 32) + 2 * (Y / 32)];
        // N runs from 0 to 4 and is added to all channels, giving 20 colours in total. The
        // brightest value is 244, so nothing wraps.
        const int N = (X * 7 + Y * 13) % 5;
        return Rgb(uint8_t(C.r + N), uint8_t(C.g + N), uint8_t(C.b + N));
    });
}

TEST(NeuQuant, LearnsThePicturesColours)
{
    auto B = FourClusters();
    TRGB Palette[16];
    auto Net = NeuQuantBuild(B.get(), Palette, 100, 16);
    ASSERT_TRUE(Net);
    // Each probe is a centre plus 2, the middle of its noise range.
    for (TRGB C : {Rgb(222, 32, 32), Rgb(32, 202, 42), Rgb(22, 42, 212), Rgb(242, 242, 232)}) {
        const int32_t I = NeuQuantColorIndex(*Net, C);
        ASSERT_GE(I, 0);
        EXPECT_LE(Distance(Palette[I], C), 12) << int(C.r) << "," << int(C.g) << "," << int(C.b);
    }
}

TEST(NeuQuant, LookupFindsTheNearestPaletteEntry)
{
    auto B = Picture(128, 64, [](int32_t X, int32_t Y) {
        return Rgb(uint8_t(X * 2), uint8_t(Y * 4), uint8_t(255 - X - Y));
    });
    TRGB Palette[64];
    auto Net = NeuQuantBuild(B.get(), Palette, -1, 64);
    ASSERT_TRUE(Net);
    // The network is sorted by green, and each green's search starts inside.
    for (int32_t i = 1; i < Net->NetSize; ++i)
        EXPECT_LE(Net->Network[size_t(i - 1)][1], Net->Network[size_t(i)][1]);
    // The fixed seed gives the same number sequence on every run, so a failure can be repeated.
    std::mt19937 Random(5);
    for (int k = 0; k < 2000; ++k) {
        const TRGB C = Rgb(uint8_t(Random()), uint8_t(Random()), uint8_t(Random()));
        const int32_t I = NeuQuantColorIndex(*Net, C);
        ASSERT_GE(I, 0);
        int32_t Best = 1 << 30;
        for (int32_t j = 0; j < 64; ++j)
            Best = std::min(Best, Distance(Palette[j], C));
        // Distances are compared, not indices, because several entries can be equally near and any
        // of them is right.
        ASSERT_EQ(Distance(Palette[I], C), Best);
    }
}

TEST(NeuQuant, SameInputSamePalette)
{
    auto B = FourClusters();
    TRGB A[32], C[32];
    // Both builds run in one process, so this would also catch training that carries state over
    // from the first call.
    NeuQuantBuild(B.get(), A, -1, 32);
    NeuQuantBuild(B.get(), C, -1, 32);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(A[i], C[i]);
}

// ---------------------------------------------------------------------------
// Through the pixel-format conversion

TEST(QuantizeToPalette, ConversionUsesPaletteUsedColours)
{
    for (int32_t Method : {0, 1}) {
        // Made anew in each round, so the old settings come back even when an ASSERT below leaves
        // the test early.
        const TQuantizerSettingsScope Settings(Method, -1);
        auto B = FourClusters();
        TIEBitmap Dest(64, 64, ie8p);
        // Has to be set before the conversion, which takes the number of colours from it. With 20
        // colours in the picture, 8 force real quantizing.
        Dest.PaletteUsed = 8;
        ConvertPixelFormat(&Dest, B.get());
        std::set<int> Indices;
        for (int32_t Y = 0; Y < 64; ++Y)
            for (int32_t X = 0; X < 64; ++X) {
                const uint8_t I = Dest.GetScanline(Y)[X];
                Indices.insert(I);
                const TRGB Want = reinterpret_cast<TRGB*>(B->GetScanline(Y))[X];
                ASSERT_LE(Distance(Dest.GetPaletteEntry(I), Want), 30) << "method " << Method << " at " << X << "," << Y;
            }
        EXPECT_LE(Indices.size(), 8u) << "method " << Method;
        // The clusters lie over 400 apart, so no entry can be within 30 of two of them, and at
        // least four are needed.
        EXPECT_GE(Indices.size(), 4u) << "method " << Method;
    }
}

}  // namespace
