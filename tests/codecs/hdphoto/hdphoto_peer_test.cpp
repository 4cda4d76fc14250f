// The HD Photo codec against libjxr's own tools: pictures JxrEncApp makes
// (grey, RGB from PNM and BMP, 48-bit, lossless and lossy) decode as
// JxrDecApp decodes them; what we write JxrDecApp reads back (exactly when
// lossless), and the tags we copy into it exiftool finds.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tests/codecs/hdphoto/hdphoto_test_support.h"
#include "tests/platform/system/scratch_dir.h"

using namespace hdptest;

namespace {

// Runs pictures computed by formula through the codec and the command-line tools, and compares the
// results sample by sample. On the read side, Source makes a PNM, JxrEncApp codes it, and Decode's
// bitmap is held against what Reference gets from JxrDecApp for the same bytes. On the write side,
// MakeBitmap fills a bitmap, Encode codes it, and Reference's picture is held against the bitmap.
// BitmapSample hides the byte order of the bitmap formats, so both sides compare red first.
// Neither 61 nor 37 is a multiple of 16, so the last macroblocks are partly filled in both
// directions.
constexpr int32_t W = 61, H = 37;

// Tests use fixed file names in Dir, and the loops write over them for each case, so results must
// be read before the next tool run that uses the same name.
class HdPhotoPeer : public testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_PEER_TOOL("JxrEncApp", "JxrDecApp");
        // A fatal failure in SetUp keeps the test body from running, so no test builds file names
        // on an empty directory.
        ASSERT_FALSE(Dir.Path().empty());
    }

    // JxrDecApp's decode of Data as PNM, with its output format option.
    Pnm Reference(const Bytes& Data, const std::string& Options = "")
    {
        const std::string In = Dir / "ref.jxr", Out = Dir / "ref.pnm";
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
        // method returns a Pnm. A failure here is recorded but the method goes on, so callers that
        // assert Width stop before they compare samples.
        EXPECT_TRUE(peer::WriteFileBytes(In, Data));
        // Starts as a failure, so only a status of 0 stored by the run passes.
        int Status = -1;
        const std::string Said = peer::RunTool("JxrDecApp -i '" + In + "' -o '" + Out + "' " + Options, &Status);
        EXPECT_EQ(Status, 0) << Said;
        return ParsePnm(peer::ReadFileBytes(Out));
    }

    ScratchDir Dir;
};

// T lies within -1 to 1, so the wave covers 5% to 95% of Largest. The XOR then changes only the
// low four bits, adding fine texture to the smooth wave. For Largest 255 the wave gives 12 to 242;
// the XOR keeps 12 within 0 to 15 and 242 within 240 to 255, so samples never leave the byte
// range.
int32_t Wave(int32_t X, int32_t Y, int32_t Seed, int32_t Largest)
{
    const double T = std::sin(X * 0.23 + Seed) * std::cos(Y * 0.19 - Seed);
    return int32_t((0.5 + 0.45 * T) * Largest) ^ ((X * 5 + Y * Seed) & 15);
}

// A PNM source of the given kind and depth.
Bytes Source(int Kind, int32_t MaxVal)
{
    Bytes S;
    // Kind 6 is colour with three interleaved samples a pixel; the other kind used here, 5, has
    // one. Each channel gets its own seed, so swapped channels show as differences.
    const int32_t Channels = Kind == 6 ? 3 : 1;
    for (int32_t Y = 0; Y < H; ++Y)
        for (int32_t X = 0; X < W; ++X)
            for (int32_t C = 0; C < Channels; ++C) {
                const int32_t V = Wave(X, Y, C + 1, MaxVal) & MaxVal;
                // The low byte goes first: a 16-bit sample 0x1234 is stored as 34 12, the reverse
                // of the order the PNM format itself lays down. Eight-bit samples are this one
                // byte.
                S.push_back(uint8_t(V));
                if (MaxVal > 255)
                    S.push_back(uint8_t(V >> 8));  // the tools' word order
            }
    return MakePnm(Kind, W, H, MaxVal, S);
}

// Native is handed to Decode: the cases with false expect 24-bit RGB whatever the file holds,
// those with true expect the file's own grey or 48-bit format.
struct ReadCase {
    const char* Name;
    int Kind;          // the PNM source: 5 grey, 6 RGB
    int32_t MaxVal;    // its depth
    const char* Encode;  // JxrEncApp's options
    bool Native;
    TIEPixelFormat Expected;
    const char* Decode;  // JxrDecApp's options for the same samples
    int32_t Shift;       // our samples are JxrDecApp's shifted right by this
};

// A Shift of 8 goes with 16-bit files read as 24-bit: the expected value is the high byte, cut and
// not rounded, so 0x12FF must come back as 0x12.
const ReadCase ReadCases[] = {
    {"RGB lossless", 6, 255, "-c 9", false, ie24RGB, "", 0},
    {"RGB lossy", 6, 255, "-c 9 -q 0.6", false, ie24RGB, "", 0},
    {"RGB lossy, 4:2:0, spatial order", 6, 255, "-c 9 -q 0.3 -d 1 -f", false, ie24RGB, "", 0},
    {"RGB tiled, no overlap", 6, 255, "-c 9 -U 2 2 -l 0 -q 0.8", false, ie24RGB, "", 0},
    {"grey as RGB", 5, 255, "-c 2", false, ie24RGB, "", 0},
    {"grey kept", 5, 255, "-c 2", true, ie8g, "", 0},
    {"grey lossy kept", 5, 255, "-c 2 -q 0.5", true, ie8g, "", 0},
    {"16-bit grey kept", 5, 65535, "-c 3", true, ie16g, "", 0},
    {"16-bit grey as RGB", 5, 65535, "-c 3", false, ie24RGB, "", 8},
    {"48-bit RGB kept", 6, 65535, "-c 10", true, ieRGB48, "", 0},
    {"48-bit RGB lossy kept", 6, 65535, "-c 10 -q 0.7", true, ieRGB48, "", 0},
    {"48-bit RGB as 24-bit", 6, 65535, "-c 10", false, ie24RGB, "", 8},
};

// The sample of bitmap pixel (X, Y), channel C in PNM order (red first).
int32_t BitmapSample(TIEBitmap& B, int32_t X, int32_t Y, int32_t C)
{
    const uint8_t* Row = B.GetScanline(Y);
    switch (B.GetPixelFormat()) {
    case ie8g:
        return Row[X];
    case ie16g:
        return reinterpret_cast<const uint16_t*>(Row)[X];
    case ieRGB48:
        return reinterpret_cast<const uint16_t*>(Row)[X * 3 + C];
    default:
        // 24-bit rows are stored blue, green, red, so the channel is counted backwards: red of
        // pixel 10 is byte 10 * 3 + 2 = 32. The 48-bit rows above are already red first.
        return Row[X * 3 + 2 - C];
    }
}

}  // namespace

TEST_F(HdPhotoPeer, DecodesAsJxrDecAppDecodes)
{
    for (const ReadCase& C : ReadCases) {
        SCOPED_TRACE(C.Name);
        const std::string In = Dir / (C.Kind == 6 ? "in.ppm" : "in.pgm"), Out = Dir / "in.jxr";
        ASSERT_TRUE(peer::WriteFileBytes(In, Source(C.Kind, C.MaxVal)));
        int Status = -1;
        const std::string Said = peer::RunTool("JxrEncApp -i '" + In + "' -o '" + Out + "' " + C.Encode, &Status);
        ASSERT_EQ(Status, 0) << Said;
        const Bytes File = peer::ReadFileBytes(Out);
        const Pnm Ref = Reference(File, C.Decode);
        ASSERT_EQ(Ref.Width, W);
        ASSERT_EQ(Ref.Height, H);

        DecodeResult R;
        Decode(File, R, C.Native);
        ASSERT_FALSE(R.Aborting);
        ASSERT_EQ(R.Bitmap.GetPixelFormat(), C.Expected);
        ASSERT_EQ(R.Bitmap.GetWidth(), W);
        ASSERT_EQ(R.Bitmap.GetHeight(), H);
        EXPECT_EQ(R.Width, W);
        EXPECT_EQ(R.OriginalHeight, H);
        // The reported values must describe the bitmap handed back, not the file: 16-bit grey read
        // as RGB has to report 3 samples of 8 bits.
        const int32_t Channels = R.Bitmap.GetChannelCount();
        EXPECT_EQ(R.SamplesPerPixel, Channels);
        EXPECT_EQ(R.BitsPerSample, R.Bitmap.GetBitCount() / Channels);
        int64_t Wrong = 0;
        // Grey read as RGB has three channels against one in the reference, so each of them is
        // compared with the reference's channel 0. The shift binds tighter than the comparison and
        // applies to the reference sample alone. Mismatches are counted, giving one failure per
        // case instead of thousands.
        for (int32_t Y = 0; Y < H; ++Y)
            for (int32_t X = 0; X < W; ++X)
                for (int32_t Ch = 0; Ch < Channels; ++Ch)
                    Wrong += BitmapSample(R.Bitmap, X, Y, Ch) !=
                             Ref.Sample(X, Y, Ref.Channels() == 1 ? 0 : Ch) >> C.Shift;
        EXPECT_EQ(Wrong, 0);
    }
}

TEST_F(HdPhotoPeer, BmpSourcesInBlueGreenRedOrderReadTheSame)
{
    REQUIRE_PEER_TOOL("convert");
    const std::string Bmp = Dir / "in.bmp", Out = Dir / "in.jxr";
    // The size is written out in the command and must stay equal to W and H, which bound the loops
    // below.
    ASSERT_TRUE(peer::RunQuiet("convert -size 61x37 gradient:red-blue -depth 8 -type truecolor BMP3:'" + Bmp + "'"));
    ASSERT_TRUE(peer::RunQuiet("JxrEncApp -i '" + Bmp + "' -o '" + Out + "' -c 0"));
    const Bytes File = peer::ReadFileBytes(Out);
    // The file is coded as blue, green, red (-c 0), so JxrDecApp is asked for RGB (-c 9) to match
    // BitmapSample's order.
    const Pnm Ref = Reference(File, "-c 9");
    DecodeResult R;
    Decode(File, R, true);
    ASSERT_FALSE(R.Aborting);
    ASSERT_EQ(R.Bitmap.GetPixelFormat(), ie24RGB);
    for (int32_t Y = 0; Y < H; ++Y)
        for (int32_t X = 0; X < W; ++X)
            for (int32_t C = 0; C < 3; ++C)
                ASSERT_EQ(BitmapSample(R.Bitmap, X, Y, C), Ref.Sample(X, Y, C)) << X << "," << Y;
    // Red on the top row, blue at the bottom.
    EXPECT_GT(R.Bitmap.GetScanline(0)[2], 200);
    // Raw bytes are read here, byte 0 being blue and byte 2 red, so a swap of the two that the
    // tool's decode shared would still be noticed.
    EXPECT_GT(R.Bitmap.GetScanline(H - 1)[0], 200);
}

// ---------------------------------------------------------------------------
// Writing

namespace {

void MakeBitmap(TIEBitmap& B, TIEPixelFormat Format)
{
    B.Allocate(W, H, Format);
    // The black-and-white case only sets bits, so the row has to start at zero. This also clears
    // the three spare bits after pixel 61, which a later test compares.
    B.Fill(0);
    for (int32_t Y = 0; Y < H; ++Y) {
        uint8_t* Row = B.GetScanline(Y);
        for (int32_t X = 0; X < W; ++X)
            switch (Format) {
            // A checkerboard of cells 4 wide and 3 high, leftmost pixel in the top bit. Pixel (4,
            // 0) gives 1 + 0, which is odd, so bit 0x80 >> 4 = 0x08 of byte 0 is set.
            case ie1g:
                if ((X / 4 + Y / 3) % 2)
                    Row[X >> 3] |= uint8_t(0x80 >> (X & 7));
                break;
            case ie8g:
                Row[X] = uint8_t(Wave(X, Y, 1, 255));
                break;
            case ie16g:
                reinterpret_cast<uint16_t*>(Row)[X] = uint16_t(Wave(X, Y, 1, 65535));
                break;
            case ieRGB48:
                for (int32_t C = 0; C < 3; ++C)
                    reinterpret_cast<uint16_t*>(Row)[X * 3 + C] = uint16_t(Wave(X, Y, C + 1, 65535));
                break;
            case ieCMYK:
                for (int32_t C = 0; C < 4; ++C)
                    Row[X * 4 + C] = uint8_t(Wave(X, Y, C + 1, 255));
                break;
            default:
                // C counts bytes in memory here, so seed 1 lands on blue. That does no harm,
                // because the tests read the expected values back from this same bitmap.
                for (int32_t C = 0; C < 3; ++C)
                    Row[X * 3 + C] = uint8_t(Wave(X, Y, C + 1, 255));
                break;
            }
    }
}

}  // namespace

TEST_F(HdPhotoPeer, WhatWeWriteLosslessJxrDecAppReadsBackExactly)
{
    for (TIEPixelFormat Format : {ie24RGB, ie8g, ie16g, ieRGB48}) {
        SCOPED_TRACE(int(Format));
        TIEBitmap B;
        MakeBitmap(B, Format);
        TIOParamsVals Params(nullptr);
        Params.HdpLossless = true;
        // Starts true, so the check after Encode passes only if the flag was really cleared.
        bool Aborting = true;
        const Bytes File = Encode(B, Params, Aborting);
        ASSERT_FALSE(Aborting);
        const Pnm Ref = Reference(File);
        ASSERT_EQ(Ref.Width, W);
        ASSERT_EQ(Ref.Height, H);
        const int32_t Channels = B.GetChannelCount();
        ASSERT_EQ(Ref.Channels(), Channels);
        int64_t Wrong = 0;
        for (int32_t Y = 0; Y < H; ++Y)
            for (int32_t X = 0; X < W; ++X)
                for (int32_t C = 0; C < Channels; ++C)
                    Wrong += BitmapSample(B, X, Y, C) != Ref.Sample(X, Y, C);
        EXPECT_EQ(Wrong, 0);
    }
}

TEST_F(HdPhotoPeer, BlackAndWhiteAndCmykComeBackAsTheyWere)
{
    REQUIRE_PEER_TOOL("convert");
    for (TIEPixelFormat Format : {ie1g, ieCMYK}) {
        SCOPED_TRACE(int(Format));
        TIEBitmap B;
        MakeBitmap(B, Format);
        TIOParamsVals Params(nullptr);
        Params.HdpLossless = true;
        bool Aborting = true;
        const Bytes File = Encode(B, Params, Aborting);
        ASSERT_FALSE(Aborting);
        DecodeResult R;
        Decode(File, R, true);
        ASSERT_FALSE(R.Aborting);
        ASSERT_EQ(R.Bitmap.GetPixelFormat(), Format);
        // Whole rows are compared: 8 bytes for black-and-white, with the three spare bits required
        // to be zero as well, and 244 for CMYK.
        for (int32_t Y = 0; Y < H; ++Y)
            ASSERT_EQ(std::memcmp(R.Bitmap.GetScanline(Y), B.GetScanline(Y),
                                  size_t(Format == ie1g ? (W + 7) / 8 : W * 4)),
                      0)
                << "row " << Y;
        if (Format == ie1g) {
            // JxrDecApp's TIFF (which states its photometric) agrees which
            // pixels are white. (Its own grey conversion of black-and-white
            // turns them over.)
            const std::string In = Dir / "bw.jxr", Tif = Dir / "bw.tif", Pgm = Dir / "bw.pgm";
            ASSERT_TRUE(peer::WriteFileBytes(In, File));
            ASSERT_TRUE(peer::RunQuiet("JxrDecApp -i '" + In + "' -o '" + Tif + "'"));
            ASSERT_TRUE(peer::RunQuiet("convert '" + Tif + "' -depth 8 '" + Pgm + "'"));
            const Pnm Ref = ParsePnm(peer::ReadFileBytes(Pgm));
            ASSERT_EQ(Ref.Width, W);
            // A set bit has to be a nonzero, white sample in the converted picture. The round trip
            // above could not show this, since a writer and reader that both inverted would still
            // agree.
            for (int32_t Y = 0; Y < H; ++Y)
                for (int32_t X = 0; X < W; ++X)
                    ASSERT_EQ(Ref.Sample(X, Y, 0) != 0, (B.GetScanline(Y)[X >> 3] & (0x80 >> (X & 7))) != 0)
                        << X << "," << Y;
        }
    }
}

TEST_F(HdPhotoPeer, QualityBelowOneIsLossyAndSmaller)
{
    TIEBitmap B;
    MakeBitmap(B, ie24RGB);
    // Larger than any file, so the first quality passes. The qualities must run downwards, as each
    // file has to be smaller than the one before.
    size_t Previous = SIZE_MAX;
    for (double Quality : {1.0, 0.9, 0.5}) {
        SCOPED_TRACE(Quality);
        TIOParamsVals Params(nullptr);
        Params.HdpImageQuality = Quality;
        bool Aborting = true;
        const Bytes File = Encode(B, Params, Aborting);
        ASSERT_FALSE(Aborting);
        EXPECT_LT(File.size(), Previous);
        Previous = File.size();
        const Pnm Ref = Reference(File);
        double Error = 0;
        for (int32_t Y = 0; Y < H; ++Y)
            for (int32_t X = 0; X < W; ++X)
                for (int32_t C = 0; C < 3; ++C)
                    Error += std::pow(BitmapSample(B, X, Y, C) - Ref.Sample(X, Y, C), 2);
        // Full quality must be exact. Below it the peak signal-to-noise ratio over 61 * 37 * 3 =
        // 6771 samples must exceed 24 dB, which means a mean squared error under about 259, or
        // roughly 16 steps of 255.
        if (Quality >= 1)
            EXPECT_EQ(Error, 0);
        else
            EXPECT_GT(10 * std::log10(255.0 * 255.0 / (Error / (W * H * 3))), 24);
    }
}

// Pixel formats the encoder has no place for go through an RGB copy.
TEST_F(HdPhotoPeer, OtherFormatsAreWrittenAsRgb)
{
    TIEBitmap B(W, H, ie32RGB);
    for (int32_t Y = 0; Y < H; ++Y)
        for (int32_t X = 0; X < W; ++X) {
            uint8_t* P = B.GetScanline(Y) + X * 4;
            // Blue, green and red get different values, so a wrong order shows: pixel (10, 7)
            // holds 40, 42 and 200, read back below as red 200, green 42, blue 40. The largest, 60
            // * 4 = 240 and 36 * 6 = 216, still fit a byte.
            P[0] = uint8_t(X * 4);
            P[1] = uint8_t(Y * 6);
            P[2] = 200;
        }
    TIOParamsVals Params(nullptr);
    Params.HdpLossless = true;
    bool Aborting = true;
    const Bytes File = Encode(B, Params, Aborting);
    ASSERT_FALSE(Aborting);
    // The caller's bitmap must keep its format, so the conversion may not happen in place.
    EXPECT_EQ(B.GetPixelFormat(), ie32RGB);
    const Pnm Ref = Reference(File);
    ASSERT_EQ(Ref.Kind, 6);
    EXPECT_EQ(Ref.Sample(10, 7, 0), 200);
    EXPECT_EQ(Ref.Sample(10, 7, 1), 42);
    EXPECT_EQ(Ref.Sample(10, 7, 2), 40);
}

TEST_F(HdPhotoPeer, CopiedTagsAreReadByExiftoolAndThePictureStays)
{
    REQUIRE_PEER_TOOL("exiftool");
    TIEBitmap B;
    MakeBitmap(B, ie24RGB);
    TIOParamsVals Params(nullptr);
    Params.HdpLossless = true;
    Params.ExifMake = "Quirebind Test Camera";
    Params.ExifSoftware = "quire-hdp";
    Params.HasExifData = true;
    bool Aborting = true;
    const Bytes File = Encode(B, Params, Aborting);
    ASSERT_FALSE(Aborting);
    const std::string Name = Dir / "tags.wdp";
    ASSERT_TRUE(peer::WriteFileBytes(Name, File));
    const std::string Said = peer::RunTool("exiftool -s -Make -Software '" + Name + "'");
    EXPECT_NE(Said.find("Quirebind Test Camera"), std::string::npos) << Said;
    EXPECT_NE(Said.find("quire-hdp"), std::string::npos) << Said;
    // JxrDecApp has to open the file with the tags in it. One green sample, byte 7 * 3 + 1 = 22 of
    // row 9, is then checked against the source, which lossless coding must keep exactly.
    const Pnm Ref = Reference(File);
    ASSERT_EQ(Ref.Width, W);
    EXPECT_EQ(Ref.Sample(7, 9, 1), BitmapSample(B, 7, 9, 1));
}
