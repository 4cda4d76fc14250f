// GIF reader on hand-made files: which frame, which pixel format, which
// parameters, transparency, comments, parameters-only reads.

#include <gtest/gtest.h>

#include "tests/codecs/gif/gif_test_support.h"

namespace {

using namespace giftest;

// Builds small GIF files in memory with GifBuilder, decodes them with DecodeGif and checks pixels
// and parameters against the values the file was built from. Indices supplies the pixel pattern
// and RgbOfIndices turns the same pattern into the expected colours, so a decode is compared with
// its input and no picture is stored. Expected TRGB values are written blue first, while the Rgb
// palette entries are red first, so {0, 0, 255} here is TRGB{255, 0, 0} in a check.
const std::vector<Rgb> Four = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {250, 250, 10}};

// Steps the index by 7 a pixel plus 1 a row, and the modulo keeps it below Colors so it fits the
// frame's code size. With W 3, Colors 4 and Seed 1 the six pixels of a 3x2 frame are 1, 0, 3, 3,
// 2, 1.
Bytes Indices(int32_t W, int32_t H, int32_t Colors, int32_t Seed = 0)
{
    Bytes B(size_t(W) * H);
    for (size_t i = 0; i < B.size(); ++i)
        B[i] = uint8_t((i * 7 + i / W + Seed) % Colors);
    return B;
}

TEST(GifReader, ReadsTheWantedFrameOfThreeAndCountsThemAll)
{
    const Bytes F0 = Indices(5, 4, 4), F1 = Indices(3, 2, 4, 1), F2 = Indices(2, 2, 4, 2);
    // Each frame has its own size, position, delay and disposal, so a value taken from a
    // neighbouring frame shows up. The background is index 3, the last entry of the table.
    const Bytes File = GifBuilder(10, 8, Four, 3)
                           .Control(1, 10, false, 0)
                           .Frame(0, 0, 5, 4, F0, 2)
                           .Control(2, 25, false, 0)
                           .Frame(4, 3, 3, 2, F1, 2)
                           .Control(3, 40, false, 0)
                           .Frame(1, 1, 2, 2, F2, 2)
                           .Done();
    Decoded D = DecodeGif(File, 1);
    EXPECT_FALSE(D.Aborting);
    // The count covers the frame after the wanted one too, so the reader goes on through the file
    // once it has its picture.
    EXPECT_EQ(D.FrameCount, 3);
    EXPECT_EQ(D.Params->GifImageCount, 3);
    EXPECT_EQ(D.Params->ImageCount(), 3);
    EXPECT_EQ(D.Params->GifDelayTime, 25);
    EXPECT_EQ(D.Params->GifAction, 2);
    EXPECT_EQ(D.Params->GifXPos, 4);
    EXPECT_EQ(D.Params->GifYPos, 3);
    EXPECT_EQ(D.Params->GifWinWidth, 10);
    EXPECT_EQ(D.Params->GifWinHeight, 8);
    // Width and Height are the frame's 3x2; the 10x8 screen is reported apart, as GifWinWidth and
    // GifWinHeight.
    EXPECT_EQ(D.Params->Width, 3);
    EXPECT_EQ(D.Params->Height, 2);
    EXPECT_EQ(D.Params->BitsPerSample, 2);
    EXPECT_EQ(D.Params->SamplesPerPixel, 1);
    EXPECT_EQ(D.Params->ColorMapCount, 4);
    EXPECT_EQ(D.Params->GifBackground, (TRGB{10, 250, 250}));
    ASSERT_EQ(D.Bitmap->GetPixelFormat(), ie24RGB);
    EXPECT_EQ(RgbOf(*D.Bitmap), RgbOfIndices(F1, Four));

    // A frame past the last reads nothing and is no fault.
    Decoded Past = DecodeGif(File, 7);
    EXPECT_FALSE(Past.Aborting);
    EXPECT_EQ(Past.FrameCount, 3);
    EXPECT_TRUE(Past.Bitmap->IsEmpty());
}

TEST(GifReader, PixelFormatFollowsThePalette)
{
    // Only indices 0 and 1 occur, so the same pixels suit each palette below. Thirteen pixels end
    // inside a byte when a row is packed at one bit a pixel.
    const Bytes Pixels = Indices(13, 3, 2);
    const struct {
        std::vector<Rgb> Palette;
        bool Native;
        TIEPixelFormat Format;
    } Cases[] = {
        {{{0, 0, 0}, {255, 255, 255}}, false, ie1g},
        {{{0, 0, 0}, {255, 255, 255}}, true, ie1g},
        {{{255, 255, 255}, {0, 0, 0}}, false, ie24RGB},
        {{{255, 255, 255}, {0, 0, 0}}, true, ie8p},
        {Four, false, ie24RGB},
    };
    // The order of the entries matters: black then white gives ie1g either way, while white then
    // black gives ie24RGB, or ie8p when the native format is asked for. Four gives ie24RGB
    // although its pixels use just two entries.
    for (const auto& Case : Cases) {
        Decoded D = DecodeGif(GifBuilder(13, 3, Case.Palette).Frame(0, 0, 13, 3, Pixels, 2).Done(), 0, false,
                              Case.Native);
        ASSERT_EQ(D.Bitmap->GetPixelFormat(), Case.Format) << int(Case.Format);
        EXPECT_EQ(RgbOf(*D.Bitmap), RgbOfIndices(Pixels, Case.Palette));
        if (Case.Format == ie8p) {
            EXPECT_EQ(D.Bitmap->PaletteUsed, 2);
            // In ie8p the row holds the file's index itself, one byte a pixel, not a colour.
            EXPECT_EQ(D.Bitmap->GetScanline(0)[1], Pixels[1]);
        }
    }
}

TEST(GifReader, LocalTableAndInterlacedRows)
{
    const auto Local = DistinctPalette(16);
    const Bytes Pixels = Indices(9, 11, 16);
    // The local table of 16 must win over the global one: indices above 3 have no entry in Four,
    // and the 4 bits a sample come from the local size.
    const Bytes File = GifBuilder(9, 11, Four).Frame(0, 0, 9, 11, Pixels, 4, true, Local).Done();
    Decoded D = DecodeGif(File);
    EXPECT_FALSE(D.Aborting);
    EXPECT_TRUE(D.Params->GifInterlaced);
    EXPECT_EQ(D.Params->BitsPerSample, 4);
    EXPECT_EQ(RgbOf(*D.Bitmap), RgbOfIndices(Pixels, Local));
}

TEST(GifReader, TransparencyBecomesAnAlphaChannelOnlyWhenAPixelUsesIt)
{
    const Bytes Pixels = {0, 1, 2, 3, 2, 1};
    // Index 2 is the transparent one, so pixels 2 and 4 must get alpha 0: (2, 0) and (1, 1) in
    // this picture three wide.
    Decoded D = DecodeGif(GifBuilder(3, 2, Four).Control(0, 0, true, 2).Frame(0, 0, 3, 2, Pixels, 2).Done());
    EXPECT_TRUE(D.Params->GifFlagTranspColor);
    EXPECT_EQ(D.Params->GifTranspColor, (TRGB{255, 0, 0}));
    ASSERT_TRUE(D.Bitmap->HasAlphaChannel());
    // Transparency is delivered through the bitmap's alpha channel, and the separate mask stays
    // null.
    EXPECT_FALSE(D.Mask);
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(D.Bitmap->GetAlpha(i % 3, i / 3), Pixels[size_t(i)] == 2 ? 0 : 255) << i;

    // Index 3 is declared transparent but each pixel is 1: the parameters still report the flag,
    // yet no alpha channel is made.
    Decoded Unused = DecodeGif(GifBuilder(3, 2, Four).Control(0, 0, true, 3).Frame(0, 0, 3, 2, Bytes(6, 1), 2).Done());
    EXPECT_TRUE(Unused.Params->GifFlagTranspColor);
    EXPECT_FALSE(Unused.Bitmap->HasAlphaChannel());
}

TEST(GifReader, VersionCommentsAndOddExtensionsAreReadBySize)
{
    // In the six-byte control block 0x05 is disposal 1 with the transparent bit set, the delay is
    // 7 and the transparent index is 1. The two extra bytes must be passed over by the block's
    // stated length, or the frame behind them would be misread.
    const Bytes File = GifBuilder(2, 1, Four, 0, "GIF87a")
                           .Comment("first")
                           .Raw({0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0})
                           // A graphic control extension of six bytes: the first four count.
                           .Raw({0x21, 0xF9, 6, 0x05, 7, 0, 1, 0xAA, 0xBB, 0})
                           .Frame(0, 0, 2, 1, Bytes{1, 3}, 2)
                           .Comment(std::string(300, 'x'))
                           .Done();
    Decoded D = DecodeGif(File);
    EXPECT_FALSE(D.Aborting);
    EXPECT_EQ(D.Params->GifVersion, "GIF87a");
    EXPECT_EQ(D.Params->GifAction, 1);
    EXPECT_EQ(D.Params->GifDelayTime, 7);
    EXPECT_TRUE(D.Params->GifFlagTranspColor);
    ASSERT_TRUE(D.Bitmap->HasAlphaChannel());
    EXPECT_EQ(D.Bitmap->GetAlpha(0, 0), 0);
    // Each data sub-block becomes an entry of its own, so the 300 characters return as 255 and 45.
    // The comment after the frame is collected too.
    EXPECT_EQ(D.Params->GifComments, (TIEStringList{"first", std::string(255, 'x'), std::string(45, 'x')}));
}

TEST(GifReader, ParamsOnlyLeavesTheBitmapAlone)
{
    const Bytes File = GifBuilder(40, 30, Four).Frame(0, 0, 40, 30, Indices(40, 30, 4), 2).Done();
    Decoded D = DecodeGif(File, 0, true);
    EXPECT_FALSE(D.Aborting);
    EXPECT_TRUE(D.Bitmap->IsEmpty());
    EXPECT_EQ(D.Params->Width, 40);
    EXPECT_EQ(D.Params->Height, 30);
    // Frames are counted even when no pixels are wanted.
    EXPECT_EQ(D.FrameCount, 1);
}

}  // namespace
