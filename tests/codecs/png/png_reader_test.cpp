// The PNG reader on files made here: the pixel format each colour type and
// depth lands in, the samples it delivers, and the facts it hands to the
// parameters (size, depth, resolution, palette, background, texts,
// interlacing, progress).

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "codecs/common/isolated_decode.h"
#include "core/defaults/view_defaults.h"
#include "platform/system/exceptions.h"
#include "tests/codecs/png/png_test_support.h"
#include "tests/core/bitmap/iebitmap_test_support.h"

using namespace pngtest;

namespace {

// A sample of a colour type's channel at (X, Y) that spreads over the whole
// range of Depth bits.
uint32_t Sample(uint32_t X, uint32_t Y, int C, int Depth)
{
    const uint32_t Max = (1u << Depth) - 1u;
    const uint32_t Spread = Depth == 16 ? 1021u : 1u;
    return (X * 7u + Y * 13u + uint32_t(C) * 5u) * Spread % (Max + 1u);
}

int ChannelsOf(int ColorType)
{
    switch (ColorType) {
    case PNG_COLOR_TYPE_RGB:
        return 3;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return 4;
    default:
        return 1;
    }
}

// Sixteen palette entries of distinct colours.
std::vector<png_color> TestPalette(int Count)
{
    std::vector<png_color> P;
    for (int i = 0; i < Count; ++i)
        P.push_back(png_color{uint8_t(i * 37 + 3), uint8_t(255 - i * 11), uint8_t(i * 91 % 256)});
    return P;
}

PngSpec SpecOf(int ColorType, int Depth, bool Interlaced, uint32_t W = 13, uint32_t H = 9)
{
    PngSpec S;
    S.Width = W;
    S.Height = H;
    S.ColorType = ColorType;
    S.Depth = Depth;
    S.Interlaced = Interlaced;
    if (ColorType == PNG_COLOR_TYPE_PALETTE)
        S.Palette = TestPalette(1 << std::min(Depth, 4));
    const int Channels = ChannelsOf(ColorType);
    const int Entries = int(S.Palette.size());
    S.Rows = PackRows(W, H, Depth, Channels, [&](uint32_t X, uint32_t Y, int C) {
        return ColorType == PNG_COLOR_TYPE_PALETTE ? (X + Y) % uint32_t(Entries) : Sample(X, Y, C, Depth);
    });
    return S;
}

struct FormatCase {
    const char* Name;
    int ColorType;
    int Depth;
    bool Native;
    TIEPixelFormat Expected;
    bool Alpha;
    int32_t Samples;
};

const FormatCase FormatCases[] = {
    {"1-bit grey", PNG_COLOR_TYPE_GRAY, 1, false, ie1g, false, 1},
    {"1-bit grey, native asked", PNG_COLOR_TYPE_GRAY, 1, true, ie1g, false, 1},
    {"2-bit grey", PNG_COLOR_TYPE_GRAY, 2, false, ie24RGB, false, 1},
    {"4-bit grey", PNG_COLOR_TYPE_GRAY, 4, false, ie24RGB, false, 1},
    {"4-bit grey, native asked", PNG_COLOR_TYPE_GRAY, 4, true, ie24RGB, false, 1},
    {"8-bit grey", PNG_COLOR_TYPE_GRAY, 8, false, ie24RGB, false, 1},
    {"8-bit grey, native", PNG_COLOR_TYPE_GRAY, 8, true, ie8g, false, 1},
    {"16-bit grey", PNG_COLOR_TYPE_GRAY, 16, false, ie24RGB, false, 1},
    {"16-bit grey, native", PNG_COLOR_TYPE_GRAY, 16, true, ie16g, false, 1},
    {"1-bit palette", PNG_COLOR_TYPE_PALETTE, 1, false, ie24RGB, false, 1},
    {"2-bit palette", PNG_COLOR_TYPE_PALETTE, 2, false, ie24RGB, false, 1},
    {"4-bit palette", PNG_COLOR_TYPE_PALETTE, 4, false, ie24RGB, false, 1},
    {"8-bit palette", PNG_COLOR_TYPE_PALETTE, 8, false, ie24RGB, false, 1},
    {"8-bit palette, native", PNG_COLOR_TYPE_PALETTE, 8, true, ie8p, false, 1},
    {"8-bit RGB", PNG_COLOR_TYPE_RGB, 8, false, ie24RGB, false, 3},
    {"16-bit RGB, native asked", PNG_COLOR_TYPE_RGB, 16, true, ie24RGB, false, 3},
    {"8-bit grey with alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, ie24RGB, true, 2},
    {"16-bit grey with alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, ie24RGB, true, 2},
    {"8-bit RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, ie24RGB, true, 4},
    {"16-bit RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, ie24RGB, true, 4},
};

// The 8-bit value the reader makes of a sample of Depth bits: low depths
// spread over the range, 16 bits cut to the high byte.
uint8_t Expected8(uint32_t V, int Depth)
{
    return Depth == 16 ? uint8_t(V >> 8) : uint8_t(V * 255 / ((1u << Depth) - 1u));
}

// Checks every pixel of D against the samples of S.
void ExpectSamples(const Decoded& D, const PngSpec& S, const FormatCase& C)
{
    TIEBitmap& B = *D.Bitmap;
    for (uint32_t Y = 0; Y < S.Height; ++Y)
        for (uint32_t X = 0; X < S.Width; ++X) {
            SCOPED_TRACE(testing::Message() << "pixel " << X << "," << Y);
            const int32_t x = int32_t(X), y = int32_t(Y);
            if (C.ColorType == PNG_COLOR_TYPE_PALETTE) {
                const uint32_t Index = (X + Y) % uint32_t(S.Palette.size());
                if (C.Expected == ie8p) {
                    ASSERT_EQ(B.GetPixel8(x, y), Index);
                    continue;
                }
                const png_color E = S.Palette[Index];
                const TRGB P = B.GetPixelRGB(x, y);
                ASSERT_EQ(P.r, E.red);
                ASSERT_EQ(P.g, E.green);
                ASSERT_EQ(P.b, E.blue);
                continue;
            }
            switch (C.Expected) {
            case ie1g:
                ASSERT_EQ((B.GetScanline(y)[x / 8] >> (7 - x % 8)) & 1, int(Sample(X, Y, 0, 1)));
                break;
            case ie8g:
                ASSERT_EQ(B.GetPixel8(x, y), Sample(X, Y, 0, 8));
                break;
            case ie16g:
                ASSERT_EQ(B.GetPixel16(x, y), Sample(X, Y, 0, 16));
                break;
            default: {
                const TRGB P = B.GetPixelRGB(x, y);
                const bool Grey = C.ColorType == PNG_COLOR_TYPE_GRAY || C.ColorType == PNG_COLOR_TYPE_GRAY_ALPHA;
                ASSERT_EQ(P.r, Expected8(Sample(X, Y, 0, C.Depth), C.Depth));
                ASSERT_EQ(P.g, Expected8(Sample(X, Y, Grey ? 0 : 1, C.Depth), C.Depth));
                ASSERT_EQ(P.b, Expected8(Sample(X, Y, Grey ? 0 : 2, C.Depth), C.Depth));
                if (C.Alpha) {
                    const int AlphaChannel = ChannelsOf(C.ColorType) - 1;
                    ASSERT_EQ(B.GetAlphaChannel()->GetPixel8(x, y),
                              Expected8(Sample(X, Y, AlphaChannel, C.Depth), C.Depth));
                }
            }
            }
        }
}

}  // namespace

// Also into bitmaps kept in temporary files, whose rows are reached one at
// a time: the passes of an interlaced picture build on rows read back.
TEST(PngReader, EveryColourTypeAndDepthLandsInItsFormatWithItsSamples)
{
    for (bool InFile : {false, true})
        for (bool Interlaced : {false, true})
            for (const FormatCase& C : FormatCases) {
                SCOPED_TRACE(std::string(C.Name) + (Interlaced ? ", interlaced" : "") + (InFile ? ", in a file" : ""));
                const PngSpec S = SpecOf(C.ColorType, C.Depth, Interlaced);
                TMinFileSizeOverrideScope Location(InFile ? 0 : -1);
                const Decoded D = Decode(MakePng(S), C.Native);
                ASSERT_FALSE(D.Aborting);
                ASSERT_EQ(D.Bitmap->GetLocation(), InFile ? ieFile : ieMemory);
                ASSERT_EQ(D.Bitmap->GetPixelFormat(), C.Expected);
                ASSERT_EQ(D.Bitmap->GetWidth(), int32_t(S.Width));
                ASSERT_EQ(D.Bitmap->GetHeight(), int32_t(S.Height));
                EXPECT_EQ(D.Bitmap->HasAlphaChannel(), C.Alpha);
                if (C.Alpha) {
                    EXPECT_FALSE(D.Bitmap->GetAlphaChannel()->Full);
                }
                EXPECT_EQ(D.Params->BitsPerSample, C.Depth);
                EXPECT_EQ(D.Params->SamplesPerPixel, C.Samples);
                EXPECT_EQ(D.Params->PngInterlaced, Interlaced);
                ExpectSamples(D, S, C);
            }
}

// A palette's transparency becomes an alpha channel, except where the
// palette stays a palette; a grey picture's transparent level likewise.
TEST(PngReader, TransparencyChunksBecomeAlphaOutsideNativeMode)
{
    PngSpec S = SpecOf(PNG_COLOR_TYPE_PALETTE, 4, false);
    S.TransparentIndexes = {0, 128};  // entry 0 clear, entry 1 half, the rest opaque
    {
        const Decoded D = Decode(MakePng(S));
        ASSERT_FALSE(D.Aborting);
        ASSERT_EQ(D.Bitmap->GetPixelFormat(), ie24RGB);
        ASSERT_TRUE(D.Bitmap->HasAlphaChannel());
        EXPECT_EQ(D.Bitmap->GetAlphaChannel()->GetPixel8(0, 0), 0);    // index 0
        EXPECT_EQ(D.Bitmap->GetAlphaChannel()->GetPixel8(1, 0), 128);  // index 1
        EXPECT_EQ(D.Bitmap->GetAlphaChannel()->GetPixel8(2, 0), 255);  // index 2
    }
    S = SpecOf(PNG_COLOR_TYPE_PALETTE, 8, false);
    S.TransparentIndexes = {0};
    {
        const Decoded D = Decode(MakePng(S), true);
        ASSERT_FALSE(D.Aborting);
        EXPECT_EQ(D.Bitmap->GetPixelFormat(), ie8p);
        EXPECT_FALSE(D.Bitmap->HasAlphaChannel());
    }
    S = SpecOf(PNG_COLOR_TYPE_GRAY, 8, false);
    S.HasTransparentColor = true;
    S.TransparentColor.gray = Sample(3, 0, 0, 8);
    {
        const Decoded D = Decode(MakePng(S));
        ASSERT_TRUE(D.Bitmap->HasAlphaChannel());
        EXPECT_EQ(D.Bitmap->GetAlphaChannel()->GetPixel8(3, 0), 0);
        EXPECT_EQ(D.Bitmap->GetAlphaChannel()->GetPixel8(4, 0), 255);
    }
}

// The two entries of a 1-bit palette, also when the passes of an interlaced
// picture fill each row bit by bit (in a temporary file too).
TEST(PngReader, OneBitPaletteTakesItsTwoColours)
{
    for (bool InFile : {false, true})
        for (bool Interlaced : {false, true}) {
            SCOPED_TRACE(testing::Message() << (Interlaced ? "interlaced" : "plain") << (InFile ? ", in a file" : ""));
            TMinFileSizeOverrideScope Location(InFile ? 0 : -1);
            PngSpec S;
            S.Width = 21;
            S.Height = 11;
            S.ColorType = PNG_COLOR_TYPE_PALETTE;
            S.Depth = 1;
            S.Interlaced = Interlaced;
            S.Palette = {png_color{255, 0, 0}, png_color{0, 0, 255}};
            S.Rows = PackRows(21, 11, 1, 1, [](uint32_t X, uint32_t Y, int) { return (X * X + Y) % 3 == 0 ? 1u : 0u; });
            const Decoded D = Decode(MakePng(S));
            ASSERT_FALSE(D.Aborting);
            ASSERT_EQ(D.Bitmap->GetPixelFormat(), ie24RGB);
            for (int32_t Y = 0; Y < 11; ++Y)
                for (int32_t X = 0; X < 21; ++X) {
                    const TRGB P = D.Bitmap->GetPixelRGB(X, Y);
                    const bool Blue = (X * X + Y) % 3 == 0;
                    ASSERT_EQ(P.r, Blue ? 0 : 255) << X << "," << Y;
                    ASSERT_EQ(P.b, Blue ? 255 : 0) << X << "," << Y;
                    ASSERT_EQ(P.g, 0);
                }
        }
}

TEST(PngReader, ResolutionComesFromPhysInMetresOnly)
{
    struct Case {
        bool Phys;
        uint32_t X, Y;
        int Unit;
        int32_t DpiX, DpiY;
    };
    const Case Cases[] = {
        {true, 11811, 11811, PNG_RESOLUTION_METER, 300, 300},
        {true, 3780, 7559, PNG_RESOLUTION_METER, 96, 192},
        {true, 11811, 11811, PNG_RESOLUTION_UNKNOWN, DefaultDpiX, DefaultDpiY},
        {false, 0, 0, 0, DefaultDpiX, DefaultDpiY},
        {true, 10, 10, PNG_RESOLUTION_METER, DefaultDpiX, DefaultDpiY},  // rounds to 0
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.X << " " << C.Unit);
        PngSpec S = SpecOf(PNG_COLOR_TYPE_RGB, 8, false);
        S.HasPhys = C.Phys;
        S.PhysX = C.X;
        S.PhysY = C.Y;
        S.PhysUnit = C.Unit;
        const Decoded D = Decode(MakePng(S));
        ASSERT_FALSE(D.Aborting);
        EXPECT_EQ(D.Params->DpiX(), C.DpiX);
        EXPECT_EQ(D.Params->DpiY(), C.DpiY);
    }
}

// bKGD samples are at the picture's depth and come back on the 8-bit scale;
// a palette's is the entry's colour; a file without one keeps the value the
// caller set.
TEST(PngReader, BackgroundIsScaledFromThePicturesDepth)
{
    struct Case {
        const char* Name;
        int ColorType, Depth;
        png_color_16 Chunk;
        bool Present;
        TRGB Expected;  // b, g, r
    };
    const Case Cases[] = {
        {"8-bit RGB", PNG_COLOR_TYPE_RGB, 8, {0, 200, 100, 50, 0}, true, {50, 100, 200}},
        {"16-bit RGB", PNG_COLOR_TYPE_RGB, 16, {0, 0xC8C8, 0x6464, 0x3232, 0}, true, {50, 100, 200}},
        {"4-bit grey", PNG_COLOR_TYPE_GRAY, 4, {0, 0, 0, 0, 5}, true, {85, 85, 85}},
        {"16-bit grey", PNG_COLOR_TYPE_GRAY, 16, {0, 0, 0, 0, 0xFFFF}, true, {255, 255, 255}},
        {"palette", PNG_COLOR_TYPE_PALETTE, 4, {2, 0, 0, 0, 0}, true, {TestPalette(16)[2].blue, TestPalette(16)[2].green, TestPalette(16)[2].red}},
        {"none", PNG_COLOR_TYPE_RGB, 8, {}, false, {7, 8, 9}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        PngSpec S = SpecOf(C.ColorType, C.Depth, false);
        S.HasBackground = C.Present;
        S.Background = C.Chunk;
        const Decoded D = Decode(MakePng(S), false, [](TIOParamsVals& P) { P.PngBackground = TRGB{7, 8, 9}; });
        ASSERT_FALSE(D.Aborting);
        EXPECT_EQ(D.Params->PngBackground.r, C.Expected.r);
        EXPECT_EQ(D.Params->PngBackground.g, C.Expected.g);
        EXPECT_EQ(D.Params->PngBackground.b, C.Expected.b);
    }
}

// The texts before the image data, in file order; the lists of an earlier
// picture go.
TEST(PngReader, TextsBeforeTheImageDataAreKept)
{
    PngSpec S = SpecOf(PNG_COLOR_TYPE_RGB, 8, false);
    S.Texts = {{"Title", "A picture"}, {"Author", "Someone"}, {"Comment", ""}};
    S.TextsAfter = {{"Late", "after the pixels"}};
    const Decoded D = Decode(MakePng(S), false, [](TIOParamsVals& P) {
        P.PngTextKeys = {"Old"};
        P.PngTextValues = {"old"};
    });
    ASSERT_FALSE(D.Aborting);
    EXPECT_EQ(D.Params->PngTextKeys, (std::vector<std::string>{"Title", "Author", "Comment"}));
    EXPECT_EQ(D.Params->PngTextValues, (std::vector<std::string>{"A picture", "Someone", ""}));
}

// Headers only: every fact, the palette blue-green-red, no pixels.
TEST(PngReader, ParamsOnlyFillsTheFactsAndLeavesTheBitmap)
{
    PngSpec S = SpecOf(PNG_COLOR_TYPE_PALETTE, 4, true, 40, 30);
    S.HasPhys = true;
    S.PhysX = S.PhysY = 11811;
    const Decoded D = Decode(MakePng(S), true, [](TIOParamsVals&) {});
    ASSERT_FALSE(D.Aborting);
    EXPECT_TRUE(D.Bitmap->IsEmpty());
    EXPECT_EQ(D.Params->Width, 40);
    EXPECT_EQ(D.Params->Height, 30);
    EXPECT_EQ(D.Params->OriginalWidth, 40);
    EXPECT_EQ(D.Params->OriginalHeight, 30);
    EXPECT_EQ(D.Params->BitsPerSample, 4);
    EXPECT_EQ(D.Params->SamplesPerPixel, 1);
    EXPECT_EQ(D.Params->ImageCount(), 1);
    EXPECT_TRUE(D.Params->PngInterlaced);
    EXPECT_EQ(D.Params->DpiX(), 300);
    ASSERT_EQ(D.Params->ColorMapCount, 16);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(D.Params->ColorMap[i].r, S.Palette[size_t(i)].red);
        EXPECT_EQ(D.Params->ColorMap[i].g, S.Palette[size_t(i)].green);
        EXPECT_EQ(D.Params->ColorMap[i].b, S.Palette[size_t(i)].blue);
    }
    EXPECT_TRUE(D.Percents.empty());
}

// Progress runs over every row of every pass, only rising, and ends at 100.
TEST(PngReader, ProgressCoversEveryPass)
{
    for (bool Interlaced : {false, true}) {
        SCOPED_TRACE(Interlaced ? "Adam7" : "plain");
        const Decoded D = Decode(MakePng(SpecOf(PNG_COLOR_TYPE_RGB_ALPHA, 8, Interlaced, 20, 50)));
        ASSERT_FALSE(D.Aborting);
        ASSERT_FALSE(D.Percents.empty());
        EXPECT_EQ(D.Percents.back(), 100);
        for (size_t i = 1; i < D.Percents.size(); ++i)
            EXPECT_GT(D.Percents[i], D.Percents[i - 1]);
        // Seven passes of 50 rows each report a step below 1 percent.
        if (Interlaced) {
            EXPECT_LT(D.Percents.front(), 1 + 1);
        }
    }
}

TEST(PngReader, SignatureTestLooksAtTheFirstFourOfEightBytes)
{
    struct Case {
        Bytes Data;
        bool Expected;
    };
    const Case Cases[] = {
        {{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}, true},
        {{0x89, 0x50, 0x4E, 0x47, 0, 0, 0, 0, 1, 2}, true},  // whatever follows
        {{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A}, false},  // seven bytes
        {{0x89, 0x50, 0x4E, 0x46, 0x0D, 0x0A, 0x1A, 0x0A}, false},
        {{}, false},
    };
    for (const Case& C : Cases) {
        Bytes Data = {0xAA, 0xBB};  // the test starts at the position
        Data.insert(Data.end(), C.Data.begin(), C.Data.end());
        TIEMemStream S(Data.data(), int64_t(Data.size()));
        S.SetPosition(2);
        EXPECT_EQ(PngIsFormat(&S), C.Expected) << C.Data.size();
        EXPECT_EQ(S.GetPosition(), 2);
    }
}

// Memory that ran out, a temporary store or a decoding program that failed
// are the program's, not the file's: they reach the caller (with the flag
// set) rather than reading as a damaged picture. Anything else raised on
// the way still ends the read as bad data would.
TEST(PngReader, TheProgramsOwnFailuresGoOnToTheCaller)
{
    const struct {
        const char* Name;
        std::function<void()> Raise;
        bool Through;
    } Cases[] = {
        {"memory ran out", [] { throw std::bad_alloc(); }, true},
        {"program failure", [] { throw EProgramFailure("temporary folder full"); }, true},
        {"decoding program missing", [] { throw EDecoderUnavailable(); }, true},
        {"a bad length asked for", [] { throw std::bad_array_new_length(); }, false},
        {"anything else", [] { throw std::runtime_error("handler"); }, false},
    };
    const Bytes File = MakePng(SpecOf(PNG_COLOR_TYPE_RGB_ALPHA, 8, true, 40, 30));
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TIEBitmap Bitmap;
        TIOParamsVals Params(nullptr);
        TIEMemStream In(File.data(), int64_t(File.size()));
        bool Aborting = false;
        TIEProgressRecord Progress;
        Progress.Aborting = &Aborting;
        Progress.OnProgress = [&](TObject*, int32_t Percent) {
            if (Percent >= 50)
                Case.Raise();
        };
        std::exception_ptr Raised;
        try {
            PngDecodeStream(&In, &Bitmap, Params, Progress, false);
        } catch (...) {
            Raised = std::current_exception();
        }
        EXPECT_TRUE(Aborting);
        EXPECT_EQ(Raised != nullptr, Case.Through);
        EXPECT_EQ(IsProgramFailure(Raised), Case.Through);
    }
}
