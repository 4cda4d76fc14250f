// The embedded thumbnail of HD Photo files: read instead of the frame when
// asked for and the frame has one, at a sixteenth of the frame's size and
// exactly as libjxr's own tool decodes it at that reduction, with the
// frame's size kept as the original; frames too small for one, and reads
// that do not ask, give the frame. And the frame count of a file on disk.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/codecs/hdphoto/hdphoto_test_support.h"
#include "tests/platform/system/scratch_dir.h"

using namespace hdptest;

namespace {

constexpr int32_t Block = 16;

// Channel C of the flat colour of block (BX, BY) in a picture of Format.
int32_t BlockValue(TIEPixelFormat Format, int32_t BX, int32_t BY, int32_t C)
{
    if (Format == ie1g)
        return (BX + BY) % 2;
    const int32_t V = (BX * 53 + BY * 97 + C * 71) % 200 + 20;
    return Format == ie16g ? V * 257 : V;
}

// Channel C of pixel (X, Y), in the bitmap's own layout.
int32_t Sample(TIEBitmap& B, int32_t X, int32_t Y, int32_t C)
{
    const uint8_t* Row = B.GetScanline(Y);
    switch (B.GetPixelFormat()) {
    case ie1g:
        return (Row[X >> 3] >> (7 - (X & 7))) & 1;
    case ie16g:
        return reinterpret_cast<const uint16_t*>(Row)[X];
    case ieRGB48:
        return reinterpret_cast<const uint16_t*>(Row)[X * 3 + C];
    default:
        return Row[X * ChannelsOf(B.GetPixelFormat()) + C];
    }
}

// A W x H picture of flat 16 x 16 blocks, each of its own colour, written
// lossless by our writer.
Bytes BlockFile(TIEPixelFormat Format, int32_t W, int32_t H)
{
    TIEBitmap B(W, H, Format);
    B.Fill(0);
    for (int32_t Y = 0; Y < H; ++Y) {
        uint8_t* Row = B.GetScanline(Y);
        for (int32_t X = 0; X < W; ++X)
            for (int32_t C = 0; C < ChannelsOf(Format); ++C) {
                const int32_t V = BlockValue(Format, X / Block, Y / Block, C);
                if (Format == ie1g)
                    Row[X >> 3] |= uint8_t(V << (7 - (X & 7)));
                else if (Format == ie16g)
                    reinterpret_cast<uint16_t*>(Row)[X] = uint16_t(V);
                else
                    Row[X * ChannelsOf(Format) + C] = uint8_t(V);
            }
    }
    TIOParamsVals Params(nullptr);
    Params.HdpLossless = true;
    bool Aborting = true;
    const Bytes File = Encode(B, Params, Aborting);
    EXPECT_FALSE(Aborting);
    return File;
}

}  // namespace

TEST(HdPhotoThumbnail, EachPixelIsOneBlockOfTheFrame)
{
    // 75 x 50: the last column and row of blocks are cut short.
    constexpr int32_t W = 75, H = 50, TW = 5, TH = 4;
    for (TIEPixelFormat Format : {ie24RGB, ie8g, ie16g, ie1g}) {
        SCOPED_TRACE(int(Format));
        DecodeResult R;
        Decode(BlockFile(Format, W, H), R, true, 0, true);
        ASSERT_FALSE(R.Aborting);
        ASSERT_EQ(R.Bitmap.GetPixelFormat(), Format);
        ASSERT_EQ(R.Bitmap.GetWidth(), TW);
        ASSERT_EQ(R.Bitmap.GetHeight(), TH);
        EXPECT_EQ(R.Width, TW);
        EXPECT_EQ(R.Height, TH);
        EXPECT_EQ(R.OriginalWidth, W);
        EXPECT_EQ(R.OriginalHeight, H);
        // The lowest band carries each block's mean, up to the rounding of
        // the colour transform and the overlap filter; neighbouring blocks
        // differ by far more.
        const int32_t Slack = Format == ie16g ? 8 * 257 : 8;
        for (int32_t Y = 0; Y < TH; ++Y)
            for (int32_t X = 0; X < TW; ++X)
                for (int32_t C = 0; C < ChannelsOf(Format); ++C)
                    ASSERT_NEAR(Sample(R.Bitmap, X, Y, C), BlockValue(Format, X, Y, C), Slack)
                        << X << "," << Y << " channel " << C;
    }
}

TEST(HdPhotoThumbnail, TheFrameIsReadWhenNoThumbnailIsAskedForOrOffered)
{
    struct Case {
        const char* Name;
        int32_t W, H;
        bool Thumbnail, ParamsOnly;
        int32_t ReadW, ReadH;
    } Cases[] = {
        {"not asked", 40, 30, false, false, 40, 30},
        {"one macroblock: none offered", 16, 16, true, false, 16, 16},
        {"one pixel more across", 17, 9, true, false, 2, 1},
        {"taller than a macroblock", 9, 40, true, false, 1, 3},
        {"parameters alone", 40, 33, true, true, 3, 3},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        DecodeResult R;
        Decode(BlockFile(ie24RGB, C.W, C.H), R, false, 0, C.Thumbnail, C.ParamsOnly);
        ASSERT_FALSE(R.Aborting);
        EXPECT_EQ(R.Width, C.ReadW);
        EXPECT_EQ(R.Height, C.ReadH);
        EXPECT_EQ(R.OriginalWidth, C.W);
        EXPECT_EQ(R.OriginalHeight, C.H);
        EXPECT_EQ(R.SamplesPerPixel, 3);
        EXPECT_EQ(R.BitsPerSample, 8);
        if (C.ParamsOnly) {
            EXPECT_TRUE(R.Bitmap.IsEmpty());
        } else {
            EXPECT_EQ(R.Bitmap.GetWidth(), C.ReadW);
            EXPECT_EQ(R.Bitmap.GetHeight(), C.ReadH);
        }
    }
    // CMYK frames offer none either: the library's reduced decode gets
    // their inks wrong.
    DecodeResult Cmyk;
    Decode(BlockFile(ieCMYK, 40, 30), Cmyk, true, 0, true);
    ASSERT_FALSE(Cmyk.Aborting);
    EXPECT_EQ(Cmyk.Bitmap.GetPixelFormat(), ieCMYK);
    EXPECT_EQ(Cmyk.Bitmap.GetWidth(), 40);
    EXPECT_EQ(Cmyk.Width, 40);
    EXPECT_EQ(Sample(Cmyk.Bitmap, 39, 29, 3), BlockValue(ieCMYK, 2, 1, 3));
}

// The thumbnail is asked of the decoder for one read only: the same reader
// gives the whole frame afterwards.
TEST(HdPhotoThumbnail, ReaderGivesTheFrameAgainAfterAThumbnail)
{
    const Bytes File = BlockFile(ie24RGB, 75, 50);
    TIEMemStream Stream(File.data(), int64_t(File.size()));
    TIEWICReader Reader;
    ASSERT_TRUE(Reader.Open(&Stream, 29));
    for (bool Thumbnail : {true, false, true}) {
        SCOPED_TRACE(Thumbnail);
        TIOParamsVals Params(nullptr);
        Params.HdpUseEmbeddedThumbnail = Thumbnail;
        TIEBitmap B;
        bool Aborting = false;
        Reader.ReadFrame(0, &B, &Params, Aborting);
        ASSERT_FALSE(Aborting);
        ASSERT_EQ(B.GetWidth(), Thumbnail ? 5 : 75);
        ASSERT_EQ(B.GetHeight(), Thumbnail ? 4 : 50);
        EXPECT_EQ(Reader.OriginalWidth(), 75);
        EXPECT_EQ(Reader.OriginalHeight(), 50);
        // Lossless, the frame's pixels are the blocks' own colours; the
        // thumbnail's are their means, rounded on the way.
        EXPECT_NEAR(Sample(B, 4, 3, 1), BlockValue(ie24RGB, Thumbnail ? 4 : 0, Thumbnail ? 3 : 0, 1),
                    Thumbnail ? 8 : 0);
        if (!Thumbnail) {
            EXPECT_EQ(Sample(B, 74, 49, 2), BlockValue(ie24RGB, 4, 3, 2));
        }
    }
}

// Files JxrEncApp makes in several layouts: our thumbnail is JxrDecApp's
// native 1/16 reduced decode, sample for sample.
TEST(HdPhotoThumbnail, MatchesJxrDecAppReducedDecode)
{
    REQUIRE_PEER_TOOL("JxrEncApp", "JxrDecApp");
    ScratchDir Dir;
    ASSERT_FALSE(Dir.Path().empty());
    // 290 rows: a thumbnail of 19 rows, more than one band of the decoder.
    constexpr int32_t W = 200, H = 290, TW = 13, TH = 19;
    struct Case {
        const char* Name;
        int Kind;        // PNM source: 5 grey, 6 RGB
        int32_t MaxVal;  // its depth
        const char* Encode;
        bool Native;
        TIEPixelFormat Expected;
    } Cases[] = {
        {"RGB lossless", 6, 255, "-c 9", false, ie24RGB},
        {"RGB lossy, 4:2:0, spatial order", 6, 255, "-c 9 -q 0.5 -d 1 -f", false, ie24RGB},
        {"RGB tiled, no overlap", 6, 255, "-c 9 -U 2 2 -l 0 -q 0.8", false, ie24RGB},
        {"RGB without its high-pass band", 6, 255, "-c 9 -s 2", false, ie24RGB},
        {"grey kept", 5, 255, "-c 2", true, ie8g},
        {"16-bit grey kept", 5, 65535, "-c 3 -q 0.7", true, ie16g},
        {"48-bit RGB kept", 6, 65535, "-c 10", true, ieRGB48},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const int32_t Channels = C.Kind == 6 ? 3 : 1;
        Bytes Samples;
        for (int32_t Y = 0; Y < H; ++Y)
            for (int32_t X = 0; X < W; ++X)
                for (int32_t Ch = 0; Ch < Channels; ++Ch) {
                    const int32_t V = ((X * (3 + Ch) + Y * (5 - Ch)) * 7 ^ (X * Y >> 4)) % (C.MaxVal + 1);
                    Samples.push_back(uint8_t(V));
                    if (C.MaxVal > 255)
                        Samples.push_back(uint8_t(V >> 8));  // the tools' word order
                }
        const std::string Source = Dir / (C.Kind == 6 ? "in.ppm" : "in.pgm"), Jxr = Dir / "in.jxr",
                          Reduced = Dir / "reduced.pnm";
        ASSERT_TRUE(peer::WriteFileBytes(Source, MakePnm(C.Kind, W, H, C.MaxVal, Samples)));
        int Status = -1;
        std::string Said = peer::RunTool("JxrEncApp -i '" + Source + "' -o '" + Jxr + "' " + C.Encode, &Status);
        ASSERT_EQ(Status, 0) << Said;
        Said = peer::RunTool("JxrDecApp -i '" + Jxr + "' -o '" + Reduced + "' -T 4", &Status);
        ASSERT_EQ(Status, 0) << Said;
        const Pnm Ref = ParsePnm(peer::ReadFileBytes(Reduced));
        ASSERT_EQ(Ref.Width, TW);
        ASSERT_EQ(Ref.Height, TH);

        DecodeResult R;
        Decode(peer::ReadFileBytes(Jxr), R, C.Native, 0, true);
        ASSERT_FALSE(R.Aborting);
        ASSERT_EQ(R.Bitmap.GetPixelFormat(), C.Expected);
        ASSERT_EQ(R.Bitmap.GetWidth(), TW);
        ASSERT_EQ(R.Bitmap.GetHeight(), TH);
        EXPECT_EQ(R.OriginalWidth, W);
        EXPECT_EQ(R.OriginalHeight, H);
        int64_t Wrong = 0;
        for (int32_t Y = 0; Y < TH; ++Y)
            for (int32_t X = 0; X < TW; ++X)
                for (int32_t Ch = 0; Ch < R.Bitmap.GetChannelCount(); ++Ch) {
                    // Our 24-bit rows run blue, green, red; the PNM's red first.
                    const int32_t Ours =
                        C.Expected == ie24RGB ? Sample(R.Bitmap, X, Y, 2 - Ch) : Sample(R.Bitmap, X, Y, Ch);
                    Wrong += Ours != Ref.Sample(X, Y, Ref.Channels() == 1 ? 0 : Ch);
                }
        EXPECT_EQ(Wrong, 0);
    }
}

TEST(HdPhotoFrameCount, CountsTheFramesOfAFileOnDisk)
{
    ScratchDir Dir;
    ASSERT_FALSE(Dir.Path().empty());
    const Bytes Good = BlockFile(ie8g, 40, 20);
    Bytes Cut(Good.begin(), Good.begin() + int64_t(Good.size() / 2));
    const Bytes Png = {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    struct Case {
        const char* Name;
        const Bytes* Data;  // nullptr: no such file
        int32_t Frames;
    } Cases[] = {
        {"written by us", &Good, 1},
        {"cut in half", &Cut, 0},
        {"another format", &Png, 0},
        {"no such file", nullptr, 0},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string Name = Dir / (std::string(C.Name) + ".wdp");
        if (C.Data != nullptr) {
            ASSERT_TRUE(peer::WriteFileBytes(Name, *C.Data));
        }
        EXPECT_EQ(HdPhotoFrameCount(Name), C.Frames);
    }
}
