/*
 * Checks the conversion of whole bitmaps between pixel formats, along with the grey, dither and
 * threshold rules behind it. Tests build small pictures from sample values, convert them and read
 * the samples back, so they do not depend on how a format packs its bytes. A table covers the
 * format pairs, for pictures in memory and in a file; later tests look at clamping, alpha,
 * mismatched sizes and the change in place. CMYK results assume the plain formulas, and the grey
 * weights are globals that one test changes and puts back.
 */
#include "core/convert/pixel_conversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>

#include "core/bitmap/bitmap_helpers.h"
#include "core/bitmap/iebitmap.h"
#include "core/defaults/library_defaults.h"
#include "tests/core/bitmap/iebitmap_test_support.h"
#include "tests/core/convert/pixel_conversion_test_support.h"

namespace {

// ---------------------------------------------------------------------------
// Every pair of pixel formats

// Two chosen pixels per source format. The ie8p picture uses palette entry
// 1 (red 0, green 128, blue 255) and entry 0 (red 200, green 100, blue 50).
const std::map<TIEPixelFormat, std::vector<TSamples>> SourcePixels = {
    {ie1g, {{0}, {1}}},
    {ie8p, {{1}, {0}}},
    {ie8g, {{200}, {17}}},
    {ie16g, {{51400}, {4660}}},
    {ie24RGB, {{255, 0, 0}, {10, 20, 30}}},
    {ie32f, {{0.25}, {1.0}}},
    {ieCMYK, {{255, 128, 0, 200}, {255, 255, 255, 255}}},
    {ieRGB48, {{0xFF00, 0x8080, 0x0102}, {0, 65535, 0x7FFF}}},
    {ieCIELab, {{128, 20, -30}, {250, 0, 0}}},
    {ie32RGB, {{30, 20, 10, 0}, {0, 255, 255, 7}}},
};

std::unique_ptr<TIEBitmap> SourcePicture(TIEPixelFormat Format, TStorage Storage)
{
    const std::vector<TSamples>& Pixels = SourcePixels.at(Format);
    auto B = std::make_unique<TIEBitmap>();
    // EXPECT instead of ASSERT: a fatal assertion returns without a value, which a function with a
    // result does not allow.
    EXPECT_TRUE(AllocateIn(*B, Storage, int32_t(Pixels.size()), 1, Format));
    // Two ie1g pixels use only two bits of their byte. Clearing the row first gives the other bits
    // and the alignment padding known values.
    std::memset(B->GetScanline(0), 0, size_t(B->GetRowLen()));
    for (size_t i = 0; i < Pixels.size(); ++i)
        PutSamples(*B, int32_t(i), 0, Pixels[i]);
    if (Format == ie8p) {
        // Entries read as 0xRRGGBB: 0xC86432 is red 200, green 100, blue 50.
        B->SetPaletteEntry(0, 0xC86432);
        B->SetPaletteEntry(1, 0x0080FF);
    }
    return B;
}

// Expected holds one entry for each of the two source pixels, with as many samples as the pixel
// has when it is read back from the target.
struct TPairCase {
    TIEPixelFormat From;
    TIEPixelFormat To;
    std::vector<TSamples> Expected;
};

// What each pair gives on the two pixels, with the start-up grey weights,
// the plain CMYK formulas and the automatic threshold (grey of the average
// colour) for ie1g targets. ie8p targets are read back through their
// palette.
const TPairCase PairCases[] = {
    {ie1g, ie8p, {{0, 0, 0}, {255, 255, 255}}},
    {ie1g, ie8g, {{0}, {255}}},
    {ie1g, ie16g, {{0}, {65535}}},
    {ie1g, ie24RGB, {{0, 0, 0}, {255, 255, 255}}},
    {ie1g, ie32f, {{0.0}, {1.0}}},
    {ie1g, ieCMYK, {{0, 0, 0, 1}, {255, 255, 255, 255}}},
    {ie1g, ieRGB48, {{0, 0, 0}, {65535, 65535, 65535}}},
    {ie1g, ieCIELab, {{0, 0, 0}, {250, 0, 0}}},
    {ie1g, ie32RGB, {{0, 0, 0, 255}, {255, 255, 255, 255}}},
    {ie8p, ie1g, {{0}, {1}}},
    {ie8p, ie8g, {{111}, {117}}},
    {ie8p, ie16g, {{28369}, {30184}}},
    {ie8p, ie24RGB, {{0, 128, 255}, {200, 100, 50}}},
    {ie8p, ie32f, {{0.43120235204696655}, {0.4613725543022156}}},
    {ie8p, ieCMYK, {{0, 128, 255, 255}, {255, 127, 63, 200}}},
    {ie8p, ieRGB48, {{0, 32896, 65535}, {51400, 25700, 12850}}},
    {ie8p, ieCIELab, {{136, 18, -70}, {134, 36, 45}}},
    {ie8p, ie32RGB, {{0, 128, 255, 255}, {200, 100, 50, 255}}},
    {ie8g, ie1g, {{1}, {0}}},
    {ie8g, ie8p, {{200, 200, 200}, {17, 17, 17}}},
    {ie8g, ie16g, {{51400}, {4369}}},
    {ie8g, ie24RGB, {{200, 200, 200}, {17, 17, 17}}},
    {ie8g, ie32f, {{0.7843137383460999}, {0.06666667014360428}}},
    {ie8g, ieCMYK, {{255, 255, 255, 200}, {255, 255, 255, 17}}},
    {ie8g, ieRGB48, {{51400, 51400, 51400}, {4369, 4369, 4369}}},
    {ie8g, ieCIELab, {{201, 0, 0}, {12, 0, 0}}},
    {ie8g, ie32RGB, {{200, 200, 200, 255}, {17, 17, 17, 255}}},
    {ie16g, ie1g, {{1}, {0}}},
    {ie16g, ie8p, {{200, 200, 200}, {18, 18, 18}}},
    {ie16g, ie8g, {{200}, {18}}},
    {ie16g, ie24RGB, {{200, 200, 200}, {18, 18, 18}}},
    {ie16g, ie32f, {{0.7843137383460999}, {0.07110704481601715}}},
    {ie16g, ieCMYK, {{255, 255, 255, 200}, {255, 255, 255, 18}}},
    {ie16g, ieRGB48, {{51400, 51400, 51400}, {4660, 4660, 4660}}},
    {ie16g, ieCIELab, {{201, 0, 0}, {13, 0, 0}}},
    {ie16g, ie32RGB, {{200, 200, 200, 255}, {18, 18, 18, 255}}},
    {ie24RGB, ie1g, {{1}, {0}}},
    {ie24RGB, ie8p, {{255, 0, 0}, {10, 20, 30}}},
    {ie24RGB, ie8g, {{53}, {18}}},
    {ie24RGB, ie16g, {{13893}, {4787}}},
    {ie24RGB, ie32f, {{0.2125999927520752}, {0.07292549312114716}}},
    {ie24RGB, ieCMYK, {{255, 0, 0, 255}, {85, 170, 255, 30}}},
    {ie24RGB, ieRGB48, {{65535, 0, 0}, {2570, 5140, 7710}}},
    {ie24RGB, ieCIELab, {{133, 80, 67}, {14, 0, -8}}},
    {ie24RGB, ie32RGB, {{255, 0, 0, 255}, {10, 20, 30, 255}}},
    {ie32f, ie1g, {{0}, {1}}},
    {ie32f, ie8p, {{63, 63, 63}, {255, 255, 255}}},
    {ie32f, ie8g, {{63}, {255}}},
    {ie32f, ie16g, {{16383}, {65535}}},
    {ie32f, ie24RGB, {{63, 63, 63}, {255, 255, 255}}},
    {ie32f, ieCMYK, {{255, 255, 255, 63}, {255, 255, 255, 255}}},
    {ie32f, ieRGB48, {{16383, 16383, 16383}, {65535, 65535, 65535}}},
    {ie32f, ieCIELab, {{66, 0, 0}, {250, 0, 0}}},
    {ie32f, ie32RGB, {{63, 63, 63, 255}, {255, 255, 255, 255}}},
    {ieCMYK, ie1g, {{0}, {1}}},
    {ieCMYK, ie8p, {{200, 100, 0}, {255, 255, 255}}},
    {ieCMYK, ie8g, {{113}, {255}}},
    {ieCMYK, ie16g, {{29220}, {65535}}},
    {ieCMYK, ie24RGB, {{200, 100, 0}, {255, 255, 255}}},
    {ieCMYK, ie32f, {{0.4472156763076782}, {1.0}}},
    {ieCMYK, ieRGB48, {{51400, 25700, 0}, {65535, 65535, 65535}}},
    {ieCMYK, ieCIELab, {{133, 35, 61}, {250, 0, 0}}},
    {ieCMYK, ie32RGB, {{200, 100, 0, 255}, {255, 255, 255, 255}}},
    {ieRGB48, ie1g, {{0}, {1}}},
    {ieRGB48, ie8p, {{255, 128, 1}, {0, 255, 127}}},
    {ieRGB48, ie8g, {{144}, {191}}},
    {ieRGB48, ie16g, {{37313}, {49183}}},
    {ieRGB48, ie24RGB, {{255, 128, 1}, {0, 255, 127}}},
    {ieRGB48, ie32f, {{0.5732900500297546}, {0.7542341947555542}}},
    {ieRGB48, ieCMYK, {{255, 128, 1, 255}, {0, 255, 127, 255}}},
    {ieRGB48, ieCIELab, {{167, 42, 73}, {221, -76, 47}}},
    {ieRGB48, ie32RGB, {{255, 128, 1, 255}, {0, 255, 127, 255}}},
    {ieCIELab, ie1g, {{0}, {1}}},
    {ieCIELab, ie8p, {{127, 110, 171}, {249, 249, 249}}},
    {ieCIELab, ie8g, {{118}, {249}}},
    {ieCIELab, ie16g, {{30372}, {63993}}},
    {ieCIELab, ie24RGB, {{127, 110, 171}, {249, 249, 249}}},
    {ieCIELab, ie32f, {{0.4628172516822815}, {0.9764705896377563}}},
    {ieCIELab, ieCMYK, {{189, 164, 255, 171}, {255, 255, 255, 249}}},
    {ieCIELab, ieRGB48, {{32639, 28270, 43947}, {63993, 63993, 63993}}},
    {ieCIELab, ie32RGB, {{127, 110, 171, 255}, {249, 249, 249, 255}}},
    {ie32RGB, ie1g, {{0}, {1}}},
    {ie32RGB, ie8p, {{30, 20, 10}, {0, 255, 255}}},
    {ie32RGB, ie8g, {{21}, {201}}},
    {ie32RGB, ie16g, {{5492}, {51641}}},
    {ie32RGB, ie24RGB, {{30, 20, 10}, {0, 255, 255}}},
    {ie32RGB, ie32f, {{0.08393725752830505}, {0.7874000072479248}}},
    {ie32RGB, ieCMYK, {{255, 170, 85, 30}, {0, 255, 255, 255}}},
    {ie32RGB, ieRGB48, {{7710, 5140, 2570}, {0, 65535, 65535}}},
    {ie32RGB, ieCIELab, {{18, 3, 6}, {227, -48, -14}}},
};

std::string FormatName(TIEPixelFormat F)
{
    // Indexed by the value of the enum, so the names must stay in the order of TIEPixelFormat. A
    // format added there needs its name at the same place here.
    static const char* const Names[] = {"ieEmptyFormat", "ie1g",    "ie8p",   "ie8g",     "ie16g", "ie24RGB",
                                        "ie32f",         "ieCMYK",  "ieRGB48", "ieCIELab", "ie32RGB"};
    return Names[F];
}

class PixelFormatPairs : public testing::TestWithParam<TStorage> {};

// Some rules behind the table: a byte widens to a word by 257, so 17 becomes 4369; a word narrows
// to its high byte, so 4660 (0x1234) becomes 18; a float is scaled and cut, so 0.25 becomes 63 as
// a byte and 16383 as a word. For ie1g targets the greys 200 and 17 average 108, which makes them
// 1 and 0.
TEST_P(PixelFormatPairs, EveryPairGivesItsRuleOnChosenPixels)
{
    const TUseCmykProfileScope PlainCmyk(false);
    for (const TPairCase& Case : PairCases) {
        SCOPED_TRACE(FormatName(Case.From) + " to " + FormatName(Case.To));
        // Source and target are made anew for each pair, so nothing left by one conversion can
        // reach the next. Both lie in the storage under test.
        std::unique_ptr<TIEBitmap> Source = SourcePicture(Case.From, GetParam());
        TIEBitmap Dest;
        ASSERT_TRUE(AllocateIn(Dest, GetParam(), 2, 1, Case.To));
        ConvertPixelFormat(&Dest, Source.get());
        for (int32_t X = 0; X < 2; ++X) {
            const TSamples Got = GetSamples(Dest, X, 0);
            const TSamples& Want = Case.Expected[size_t(X)];
            // The sample counts must agree before the loop below indexes Got by the size of Want.
            ASSERT_EQ(Got.size(), Want.size()) << "pixel " << X;
            for (size_t c = 0; c < Want.size(); ++c)
                EXPECT_NEAR(Got[c], Want[c], 1e-6) << "pixel " << X << " sample " << c;
        }
    }
}

// Both kinds of storage must give the same table, since only the way rows are reached differs. The
// lambda puts the storage name into the test name.
INSTANTIATE_TEST_SUITE_P(Storage, PixelFormatPairs, testing::Values(TStorage::Block, TStorage::File),
                         [](const testing::TestParamInfo<TStorage>& Info) { return StorageName(Info.param); });


// ---------------------------------------------------------------------------
// Grey values

TEST(GreyConversion, FollowsTheLibraryWeightsRoundingDown)
{
    // The weights are 21, 71 and 8 out of 100: 255 * 71 / 100 gives 181 and 4 * 21 / 100 gives 0.
    // The pixel (1, 1, 1) shows that the weighted sum is divided once; rounding each channel down
    // separately would give 0 instead of 1.
    struct {
        TSamples Rgb;
        double Grey;
    } const Cases[] = {
        {{255, 0, 0}, 53}, {{0, 255, 0}, 181}, {{0, 0, 255}, 20}, {{255, 255, 255}, 255}, {{1, 1, 1}, 1}, {{4, 0, 0}, 0},
    };
    for (const auto& Case : Cases) {
        auto Source = RowPicture(ie24RGB, {Case.Rgb});
        TIEBitmap Dest(1, 1, ie8g);
        ConvertPixelFormat(&Dest, Source.get());
        EXPECT_EQ(GetSamples(Dest, 0, 0)[0], Case.Grey) << Case.Rgb[0] << "," << Case.Rgb[1] << "," << Case.Rgb[2];
    }
    // The weights are globals shared with the other tests, so they are put back as soon as the
    // conversion is done.
    const int32_t Saved[3] = {GrayWeightRed, GrayWeightGreen, GrayWeightBlue};
    GrayWeightRed = 30;
    GrayWeightGreen = 59;
    GrayWeightBlue = 11;
    auto Source = RowPicture(ie24RGB, {{100, 0, 0}});
    TIEBitmap Dest(1, 1, ie8g);
    ConvertPixelFormat(&Dest, Source.get());
    GrayWeightRed = Saved[0];
    GrayWeightGreen = Saved[1];
    GrayWeightBlue = Saved[2];
    // 100 * 30 / 100 is 30; with the start-up weight of 21 it would be 21, so the conversion reads
    // the weights at the time of the call.
    EXPECT_EQ(GetSamples(Dest, 0, 0)[0], 30);
}

TEST(GreyConversion, SixteenBitDisplayRangeStretchesOntoBytes)
{
    auto Source = RowPicture(ie16g, {{500}, {1000}, {1500}, {2000}, {3000}});
    TIEBitmap Dest(5, 1, ie24RGB);
    // The range belongs to the target, not the source. From 1000 to 2000, the value 1500 becomes
    // 500 * 255 / 1000 = 127, rounded down; 500 falls to 0 and 3000 stops at 255.
    Dest.DisplayRangeMin = 1000;
    Dest.DisplayRangeMax = 2000;
    ConvertPixelFormat(&Dest, Source.get());
    const double Want[] = {0, 0, 127, 255, 255};
    for (int32_t X = 0; X < 5; ++X)
        EXPECT_EQ(GetSamples(Dest, X, 0), (TSamples{Want[X], Want[X], Want[X]})) << X;

    // A reversed range stays inside the byte.
    Dest.DisplayRangeMin = 2000;
    Dest.DisplayRangeMax = 1000;
    ConvertPixelFormat(&Dest, Source.get());
    for (int32_t X = 0; X < 5; ++X)
        for (double V : GetSamples(Dest, X, 0)) {
            EXPECT_GE(V, 0);
            EXPECT_LE(V, 255);
        }
}

TEST(FloatGrey, ValuesOutsideTheFormatAreClampedBeforeUse)
{
    // NaN compares false with any number, so a clamp made of plain comparisons can let it through.
    // Converting NaN, an infinity or a value out of range to an integer is undefined in C++, so
    // the clamp has to come before the cast.
    const float NaN = std::numeric_limits<float>::quiet_NaN();
    const float Inf = std::numeric_limits<float>::infinity();
    const std::vector<TSamples> Pixels = {{NaN}, {-0.5}, {1.5}, {Inf}, {-Inf}, {0.5}};
    // The samples are cut, not rounded: 0.5 * 255 = 127.5 gives 127, and 0.5 * 65535 gives 32767
    // in the words below.
    const double Bytes[] = {0, 0, 255, 255, 0, 127};
    const double Words[] = {0, 0, 65535, 65535, 0, 32767};
    auto Source = RowPicture(ie32f, Pixels);
    struct {
        TIEPixelFormat To;
        // Points at the byte or the word expectations, whichever suits the depth of the target.
        const double* Want;
    } const Targets[] = {{ie8g, Bytes}, {ie16g, Words}, {ieRGB48, Words}, {ie24RGB, Bytes}, {ie8p, Bytes}};
    for (const auto& T : Targets) {
        TIEBitmap Dest(int32_t(Pixels.size()), 1, T.To);
        ConvertPixelFormat(&Dest, Source.get());
        for (int32_t X = 0; X < int32_t(Pixels.size()); ++X)
            EXPECT_EQ(GetSamples(Dest, X, 0)[0], T.Want[X]) << "format " << int(T.To) << " pixel " << X;
    }
    int32_t Counts[256];
    GrayHistogram(Source.get(), Counts);
    // Level 0 collects NaN, -0.5 and minus infinity, level 255 collects 1.5 and infinity, and 0.5
    // lands on 127. Together that is all six pixels, so none is dropped.
    EXPECT_EQ(Counts[0], 3);
    EXPECT_EQ(Counts[255], 2);
    EXPECT_EQ(Counts[127], 1);
    TIEBitmap Bilevel(int32_t(Pixels.size()), 1, ie1g);
    TIEProgressRecord Progress;
    ConvertToBilevel(Source.get(), &Bilevel, ieThresholdMaxEntropy, Progress);
    EXPECT_EQ(GetSamples(Bilevel, 0, 0)[0], 0);  // NaN reads as black
    EXPECT_EQ(GetSamples(Bilevel, 2, 0)[0], 1);
}

// ---------------------------------------------------------------------------
// What a conversion leaves alone and what it carries along

TEST(ConvertPixelFormat, NeverChangesTheSource)
{
    // Pairs that go through a 24-bit picture.
    const std::pair<TIEPixelFormat, TIEPixelFormat> Pairs[] = {
        {ieCMYK, ie8g},    {ieRGB48, ie8p}, {ieCIELab, ie1g}, {ie32RGB, ieCMYK}, {ie1g, ieCIELab},
        {ie16g, ieCIELab}, {ie8p, ieCMYK},  {ieRGB48, ie1g},  {ieCMYK, ie8p},    {ie32f, ieCMYK},
    };
    for (auto [From, To] : Pairs) {
        SCOPED_TRACE(FormatName(From) + " to " + FormatName(To));
        std::unique_ptr<TIEBitmap> Source = SourcePicture(From, TStorage::Block);
        TIEBitmap Before;
        // The copy is taken before the conversion. It is what the source is compared with
        // afterwards, pixels included, as an unchanged format alone would not show an overwritten
        // row.
        Before.Assign(Source.get());
        TIEBitmap Dest(2, 1, To);
        ConvertPixelFormat(&Dest, Source.get());
        EXPECT_EQ(Source->GetPixelFormat(), From);
        EXPECT_TRUE(SameBitmap(Source.get(), &Before));
    }
}

TEST(ConvertPixelFormat, CopiesTheAlphaChannel)
{
    auto Source = RowPicture(ie24RGB, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    // Setting an alpha value gives the source an alpha channel. The target starts without one,
    // which is asserted below, so the conversion has to create it.
    Source->SetAlpha(0, 0, 0);
    Source->SetAlpha(1, 0, 128);
    TIEBitmap Dest(3, 1, ie8g);
    ASSERT_FALSE(Dest.HasAlphaChannel());
    ConvertPixelFormat(&Dest, Source.get());
    ASSERT_TRUE(Dest.HasAlphaChannel());
    EXPECT_TRUE(SameBitmap(Dest.GetAlphaChannel(), Source->GetAlphaChannel()));
}

TEST(ConvertPixelFormat, IgnoresSizeMismatchAndEmptySource)
{
    auto Source = RowPicture(ie24RGB, {{255, 255, 255}, {255, 255, 255}});
    TIEBitmap Dest(3, 1, ie8g);
    // The 7 marks the target. White source pixels would turn it into 255, so a 7 afterwards shows
    // that a width of 2 against 3 stopped the conversion before the first pixel.
    Dest.Fill(7);
    ConvertPixelFormat(&Dest, Source.get());
    EXPECT_EQ(GetSamples(Dest, 0, 0)[0], 7);
    TIEBitmap Empty;
    TIEBitmap Small(1, 1, ie8g);
    Small.Fill(7);
    // An empty source has no rows to read, so the call must return and leave the marked pixel as
    // it is.
    ConvertPixelFormat(&Small, &Empty);
    EXPECT_EQ(GetSamples(Small, 0, 0)[0], 7);
}

// ---------------------------------------------------------------------------
// Ordered dither

// The matrix, as [column mod 8][row mod 8].
constexpr int Bayer[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},   {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},   {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21},
};

// With the same colour at each position, the dithered result shows nothing but the matrix.
std::unique_ptr<TIEBitmap> FlatPicture(TIEPixelFormat Format, int32_t W, int32_t H, const TSamples& Pixel)
{
    auto B = std::make_unique<TIEBitmap>(W, H, Format);
    for (int32_t Y = 0; Y < H; ++Y)
        for (int32_t X = 0; X < W; ++X)
            PutSamples(*B, X, Y, Pixel);
    return B;
}

// Grey is divided by 4 for the dither, so 255 becomes 63, and a pixel turns white where the matrix
// value is below that. The cell in column 7, row 0 holds 63 itself and stays black, once in each 8
// by 8 tile. DitherToBilevel treats white differently and leaves no such dots.
TEST(OrderedDither, WhiteLosesTheMatrixCornerButDitherToBilevelKeepsItWhite)
{
    auto White = FlatPicture(ie24RGB, 16, 16, {255, 255, 255});
    TIEBitmap Dest(16, 16, ie1g);
    Dest.BilevelMode = 0;
    ConvertPixelFormat(&Dest, White.get());
    for (int32_t Y = 0; Y < 16; ++Y)
        for (int32_t X = 0; X < 16; ++X)
            EXPECT_EQ(GetSamples(Dest, X, Y)[0], (X % 8 == 7 && Y % 8 == 0) ? 0 : 1) << X << "," << Y;

    TIEProgressRecord Progress;
    // Works in place: White itself becomes ie1g, so the conversion above, which needs it as 24-bit
    // colour, has to come first.
    DitherToBilevel(White.get(), Progress);
    ASSERT_EQ(White->GetPixelFormat(), ie1g);
    for (int32_t Y = 0; Y < 16; ++Y)
        for (int32_t X = 0; X < 16; ++X)
            EXPECT_EQ(GetSamples(*White, X, Y)[0], 1) << X << "," << Y;
}

TEST(OrderedDither, EveryFormatDithersItsGreyByTheMatrix)
{
    const TUseCmykProfileScope PlainCmyk(false);
    // Grey 128 (dither value 32) in each source format.
    const std::pair<TIEPixelFormat, TSamples> Sources[] = {
        {ie8g, {128}},           {ie16g, {0x80FF}},        {ie24RGB, {128, 128, 128}}, {ie32f, {128.5 / 255}},
        {ieRGB48, {0x8000, 0x8000, 0x8000}}, {ieCMYK, {128, 128, 128, 255}}, {ie32RGB, {128, 128, 128, 0}},
        {ie8p, {3}},
    };
    // The samples are chosen to land on 128 in each format. 0x80FF has the high byte 0x80, and
    // 128.5 / 255 lies half a step up, so float rounding cannot pull it down to 127. The dither
    // value 128 / 4 = 32 then turns the 32 cells holding 0 to 31 white, half the tile.
    for (const auto& [Format, Pixel] : Sources) {
        auto Source = FlatPicture(Format, 8, 8, Pixel);
        // The ie8p pixels hold index 3, which means nothing until the palette gives that entry a
        // grey of 128.
        if (Format == ie8p)
            Source->SetPaletteEntry(3, 0x808080);
        TIEBitmap Dest(8, 8, ie1g);
        Dest.BilevelMode = 0;
        ConvertPixelFormat(&Dest, Source.get());
        for (int32_t Y = 0; Y < 8; ++Y)
            for (int32_t X = 0; X < 8; ++X)
                EXPECT_EQ(GetSamples(Dest, X, Y)[0], Bayer[X][Y] < 32 ? 1 : 0)
                    << FormatName(Format) << " at " << X << "," << Y;
    }
}

TEST(OrderedDither, ReportsProgressPerRow)
{
    auto Picture = FlatPicture(ie24RGB, 3, 4, {10, 20, 30});
    std::vector<int32_t> Reported;
    TIEProgressRecord Progress;
    Progress.OnProgress = [&](TObject*, int32_t Percent) { Reported.push_back(Percent); };
    DitherToBilevel(Picture.get(), Progress);
    // The step is about 22.22 and each multiple is cut to a whole percent, so 66.67 is reported as
    // 66. The last row reports 88, and no 100 follows.
    EXPECT_EQ(Reported, (std::vector<int32_t>{22, 44, 66, 88}));  // 100 / 4.5 per row
}

// ---------------------------------------------------------------------------
// Thresholds

// Greys of one row as an ie8g picture and the bits ConvertToBilevel gives.
std::vector<int> BilevelOf(const std::vector<int>& Greys, int32_t Threshold)
{
    std::vector<TSamples> Pixels;
    for (int G : Greys)
        Pixels.push_back({double(G)});
    auto Source = RowPicture(ie8g, Pixels);
    // The target must have the width of the source, because the library ignores pictures of
    // different size.
    TIEBitmap Dest(int32_t(Greys.size()), 1, ie1g);
    TIEProgressRecord Progress;
    ConvertToBilevel(Source.get(), &Dest, Threshold, Progress);
    std::vector<int> Bits;
    for (int32_t X = 0; X < int32_t(Greys.size()); ++X)
        Bits.push_back(int(GetSamples(Dest, X, 0)[0]));
    return Bits;
}

TEST(ConvertToBilevel, ThresholdRules)
{
    // A grey equal to the threshold is white: 128 passes at 128, 0 passes at 0, and 100 passes the
    // average of 0, 100 and 200. The entropy rule picks its limit from the histogram. In its first
    // case that limit falls above 20 and at or below 100, which separates the four dark pixels
    // from the four light ones.
    struct {
        const char* Name;
        std::vector<int> Greys;
        int32_t Threshold;
        std::vector<int> Bits;
    } const Cases[] = {
        {"fixed 128", {127, 128, 0, 255}, 128, {0, 1, 0, 1}},
        {"fixed 0", {0, 1, 255}, 0, {1, 1, 1}},
        {"average of 0, 100, 200 is 100", {0, 100, 200}, ieThresholdAverage, {0, 1, 1}},
        {"maximum entropy between 20 and 100",
         {10, 10, 10, 20, 100, 100, 200, 200},
         ieThresholdMaxEntropy,
         {0, 0, 0, 0, 1, 1, 1, 1}},
        // No maximum: the two levels of a text page keep apart.
        {"entropy, two levels", {0, 255, 255, 255, 255, 255, 255, 255, 255, 0}, ieThresholdMaxEntropy,
         {0, 1, 1, 1, 1, 1, 1, 1, 1, 0}},
        {"entropy, two close levels", {60, 61, 61, 60}, ieThresholdMaxEntropy, {0, 1, 1, 0}},
        // No maximum on a single level: judged against mid-grey.
        {"entropy, one dark level", {50, 50, 50}, ieThresholdMaxEntropy, {0, 0, 0}},
        {"entropy, one light level", {200, 200}, ieThresholdMaxEntropy, {1, 1}},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(BilevelOf(Case.Greys, Case.Threshold), Case.Bits) << Case.Name;
}

TEST(ConvertToBilevel, BilevelSourceIsCopiedAndOtherCallsLeaveFormatsAlone)
{
    auto Source = RowPicture(ie1g, {{1}, {0}, {1}});
    TIEBitmap Dest(3, 1, ie1g);
    TIEProgressRecord Progress;
    // A bilevel source has nothing left to judge, so the threshold of 128 plays no part and the
    // bits must arrive unchanged.
    ConvertToBilevel(Source.get(), &Dest, 128, Progress);
    EXPECT_TRUE(SameBitmap(Source.get(), &Dest));

    auto Grey = RowPicture(ie8g, {{1}, {2}});
    // Both functions change the bitmap they are given, and an ie8g picture passes through them
    // untouched. The 24-bit picture below is one they do convert.
    DitherToBilevel(Grey.get(), Progress);
    ThresholdToBilevel(Grey.get(), 128, Progress);
    EXPECT_EQ(Grey->GetPixelFormat(), ie8g);

    auto Colour = RowPicture(ie24RGB, {{0, 0, 0}, {200, 200, 200}});
    ThresholdToBilevel(Colour.get(), 100, Progress);
    ASSERT_EQ(Colour->GetPixelFormat(), ie1g);
    // Grey 0 is below the threshold of 100 and becomes 0, while 200 is above it and becomes 1.
    EXPECT_EQ(GetSamples(*Colour, 0, 0)[0], 0);
    EXPECT_EQ(GetSamples(*Colour, 1, 0)[0], 1);
}

TEST(GrayHistogram, CountsEachFormatsGrey)
{
    const TUseCmykProfileScope PlainCmyk(false);
    const std::pair<TIEPixelFormat, TSamples> Cases[] = {
        {ie24RGB, {255, 0, 0}},                // 53
        {ie32RGB, {255, 0, 0, 9}},             // 53
        {ieRGB48, {0xFFFF, 0x0100, 0}},        // (255 * 21 + 1 * 71) div 100
        {ie16g, {0x35FF}},                     // high byte
        {ieCMYK, {255, 0, 0, 255}},            // red
        {ie32f, {53.9 / 255}},
    };
    // The RGB48 case works on the high bytes 255, 1 and 0: 5355 + 71 = 5426, divided by 100 gives
    // 54. The float case shows cutting again, as 53.9 counts as 53.
    const int Want[] = {53, 53, 54, 53, 53, 53};
    for (size_t i = 0; i < std::size(Cases); ++i) {
        auto Picture = RowPicture(Cases[i].first, {Cases[i].second, Cases[i].second});
        // The array is not initialised here. GrayHistogram has to clear the counts itself, or the
        // exact 2 below would not hold.
        int32_t Counts[256];
        GrayHistogram(Picture.get(), Counts);
        EXPECT_EQ(Counts[Want[i]], 2) << FormatName(Cases[i].first);
    }
}

// ---------------------------------------------------------------------------
// The in-place change

class ChangePixelFormatIn : public testing::TestWithParam<TStorage> {};

TEST_P(ChangePixelFormatIn, ConvertsKeepingAlphaAndSettings)
{
    TIEBitmap B;
    ASSERT_TRUE(AllocateIn(B, GetParam(), 2, 1, ie24RGB));
    PutSamples(B, 0, 0, {255, 0, 0});
    PutSamples(B, 1, 0, {10, 20, 30});
    B.SetAlpha(1, 0, 77);
    // Neither setting matters for a grey target. They are set to show that a change in place
    // replaces the pixels but keeps the bitmap's own settings.
    B.PaletteUsed = 16;
    B.BilevelMode = 0;
    ASSERT_TRUE(ChangeBitmapPixelFormat(&B, ie8g));
    EXPECT_EQ(B.GetPixelFormat(), ie8g);
    EXPECT_EQ(GetSamples(B, 0, 0)[0], 53);
    // (10 * 21 + 20 * 71 + 30 * 8) / 100 is 18.7, cut to 18.
    EXPECT_EQ(GetSamples(B, 1, 0)[0], 18);
    EXPECT_EQ(B.GetAlpha(1, 0), 77);
    EXPECT_EQ(B.PaletteUsed, 16);
    EXPECT_EQ(B.BilevelMode, 0);
}

INSTANTIATE_TEST_SUITE_P(Storage, ChangePixelFormatIn, testing::Values(TStorage::Block, TStorage::File),
                         [](const testing::TestParamInfo<TStorage>& Info) { return StorageName(Info.param); });

// A bitmap held by the platform takes a different route. The test chains 24-bit to bilevel, back
// to 24-bit and on to grey, each step working on the result of the one before.
TEST(ChangePixelFormatOnPlatformBitmap, MakesOnlyItsThreeChanges)
{
    TIEBitmap B;
    ASSERT_TRUE(AllocateIn(B, TStorage::Platform, 16, 16, ie24RGB));
    for (int32_t Y = 0; Y < 16; ++Y)
        for (int32_t X = 0; X < 16; ++X)
            PutSamples(B, X, Y, {255, 255, 255});
    // In the ordered dither test above, mode 0 gave white one black dot in each 8 by 8 tile, which
    // would be four dots here. The platform route must leave none.
    B.BilevelMode = 0;
    // Near-white stays white through the platform bitmap's dither.
    ASSERT_TRUE(ChangeBitmapPixelFormat(&B, ie1g));
    EXPECT_EQ(B.GetLocation(), ieTBitmap);
    ASSERT_EQ(B.GetPixelFormat(), ie1g);
    for (int32_t Y = 0; Y < 16; ++Y)
        for (int32_t X = 0; X < 16; ++X)
            ASSERT_EQ(GetSamples(B, X, Y)[0], 1) << X << "," << Y;

    ASSERT_TRUE(ChangeBitmapPixelFormat(&B, ie24RGB));
    ASSERT_EQ(B.GetPixelFormat(), ie24RGB);
    // Column 7, row 0 is the cell where the matrix would have left a dot, so it is the pixel to
    // look at.
    EXPECT_EQ(GetSamples(B, 7, 0), (TSamples{255, 255, 255}));
    // One red pixel makes the next step show the grey weights, 255 * 21 / 100 = 53; plain white
    // would be 255 under any weights that add up to 100.
    PutSamples(B, 0, 0, {255, 0, 0});

    ASSERT_TRUE(ChangeBitmapPixelFormat(&B, ie8g));
    ASSERT_EQ(B.GetPixelFormat(), ie8g);
    EXPECT_EQ(GetSamples(B, 0, 0)[0], 53);

    // Nothing else is made of a platform bitmap.
    EXPECT_FALSE(ChangeBitmapPixelFormat(&B, ie8p));
    EXPECT_FALSE(ChangeBitmapPixelFormat(&B, ie16g));
    // A refused change must have no effect: format and pixels are still those of the last change
    // that succeeded.
    EXPECT_EQ(B.GetPixelFormat(), ie8g);
    EXPECT_EQ(GetSamples(B, 0, 0)[0], 53);
}

}  // namespace
