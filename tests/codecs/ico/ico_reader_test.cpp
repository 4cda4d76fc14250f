// The icon and cursor readers on hand-made files: the cases
// that peers do not write (bitmap files named .ico, 1-bit inverting pixels,
// zero size bytes, resources), the probes and the image count.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "codecs/png/pngfiltw.h"
#include "core/util/numeric_routines.h"
#include "io/bmp/bmpfilt.h"
#include "tests/codecs/ico/ico_test_support.h"

using namespace icotest;

namespace {

// A 4 x 2 picture of 24 bits, top row red, green, blue, white; bottom row
// black, grey, yellow, cyan; AND bits as given (top row first).
TDib Rgb24(uint8_t AndTop = 0, uint8_t AndBottom = 0)
{
    TDib D;
    D.Width = 4;
    D.Height = 2;
    D.Bits = 24;
    // Each pixel is stored blue, green, red, so 0, 0, 255 is red. Four pixels make 12 bytes,
    // already a multiple of 4, so StoredRows only turns the row order and adds no padding.
    D.Xor = StoredRows({{0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255},
                        {0, 0, 0, 128, 128, 128, 0, 255, 255, 255, 255, 0}});
    // One bit per pixel, the leftmost in the highest bit: at a width of 4 only the upper four bits
    // of each byte count.
    D.And = StoredRows({{AndTop}, {AndBottom}});
    return D;
}

// A 1-bit 8 x 1 picture, black then white colour table; XOR and AND bits.
TDib Bilevel(uint8_t Xor, uint8_t And)
{
    TDib D;
    D.Width = 8;
    D.Height = 1;
    D.Bits = 1;
    D.Table = {{0, 0, 0}, {255, 255, 255}};
    D.Xor = StoredRows({{Xor}});
    D.And = StoredRows({{And}});
    return D;
}

// Unpacks row Y into one 0 or 1 per pixel, left to right, to compare with a plain list. The
// scanline is read as packed bits, so the bitmap must be ie1g.
std::vector<uint8_t> Bits(TIEBitmap& B, int32_t Y)
{
    std::vector<uint8_t> Out;
    for (int32_t x = 0; x < B.GetWidth(); ++x)
        Out.push_back(GetPackedBit(B.GetScanline(Y), x) ? 1 : 0);
    return Out;
}

}  // namespace

TEST(IcoReader, TwentyFourBitsWithAndMask)
{
    // 0x80 marks column 0 of the top row (red) and 0x01 << 4 = 0x10 marks column 3 of the bottom
    // row (cyan). Both pixels come back with alpha 0 but keep their stored colours.
    auto L = Load(IconFile({DibImage(Rgb24(0x80, 0x01 << 4))}));
    ASSERT_FALSE(L->Aborted);
    ASSERT_EQ(L->Bitmap.GetPixelFormat(), ie24RGB);
    ASSERT_EQ(L->Bitmap.GetWidth(), 4);
    ASSERT_EQ(L->Bitmap.GetHeight(), 2);
    EXPECT_EQ(RgbaBytes(L->Bitmap, L->Mask.get()),
              (std::vector<uint8_t>{255, 0, 0, 0,     0, 255, 0, 255,   0, 0, 255, 255,     255, 255, 255, 255,
                                    0, 0, 0, 255,     128, 128, 128, 255, 255, 255, 0, 255, 0, 255, 255, 0}));
    EXPECT_EQ(L->Params.BitsPerSample, 8);
    EXPECT_EQ(L->Params.SamplesPerPixel, 3);
    EXPECT_EQ(L->Params.Width, 4);
    // The DIB header holds 4, twice the picture's height, because it counts the AND rows too; the
    // parameters must give the halved value.
    EXPECT_EQ(L->Params.OriginalHeight, 2);
    // No resolution in the header: the default.
    EXPECT_EQ(L->Params.DpiX(), 300);
}

TEST(IcoReader, WhollyOpaqueIconHasNoMask)
{
    auto L = Load(IconFile({DibImage(Rgb24())}));
    ASSERT_FALSE(L->Aborted);
    // Load builds a mask from the bitmap's alpha channel when the reader returns none, so null
    // here means that neither came back.
    EXPECT_EQ(L->Mask, nullptr);
}

TEST(IcoReader, ResolutionFromPixelsPerMetre)
{
    TDib D = Rgb24();
    // 3780 pixels per metre times 0.0254 metres per inch is 96.012, which must come out as a whole
    // 96.
    D.PelsPerMeter = 3780;  // 96 dpi
    auto L = Load(IconFile({DibImage(D)}));
    EXPECT_EQ(L->Params.DpiX(), 96);
    EXPECT_EQ(L->Params.DpiY(), 96);
}

TEST(IcoReader, ThirtyTwoBitAlpha)
{
    TDib D;
    D.Width = 2;
    D.Height = 1;
    D.Bits = 32;
    // Stored as blue, green, red, alpha: 1, 2, 3, 40 must read back as 3, 2, 1 with alpha 40. The
    // AND bit below marks column 1, whose alpha must still be 255.
    D.Xor = {1, 2, 3, 40, 4, 5, 6, 255};
    D.And = StoredRows({{0x40}});  // ignored: the fourth bytes carry alpha
    auto L = Load(IconFile({DibImage(D)}));
    ASSERT_FALSE(L->Aborted);
    ASSERT_NE(L->Mask, nullptr);
    EXPECT_EQ(RgbaBytes(L->Bitmap, L->Mask.get()), (std::vector<uint8_t>{3, 2, 1, 40, 6, 5, 4, 255}));
    EXPECT_EQ(L->Params.SamplesPerPixel, 4);
}

TEST(IcoReader, ThirtyTwoBitsWithAllAlphaZeroTakeTheAndRows)
{
    TDib D;
    D.Width = 2;
    D.Height = 1;
    D.Bits = 32;
    // With every fourth byte 0 the alpha would hide the whole picture, so the AND rows decide
    // instead: 0x40 sets the bit of column 1 only, giving mask values 255 and 0.
    D.Xor = {1, 2, 3, 0, 4, 5, 6, 0};
    D.And = StoredRows({{0x40}});
    auto L = Load(IconFile({DibImage(D)}));
    ASSERT_NE(L->Mask, nullptr);
    EXPECT_EQ(L->Mask->GetPixel(0, 0), 255);
    EXPECT_EQ(L->Mask->GetPixel(1, 0), 0);
}

TEST(IcoReader, ThirtyTwoBitsOpaqueWithEmptyAndRowsHaveNoMask)
{
    TDib D;
    D.Width = 2;
    D.Height = 1;
    D.Bits = 32;
    // Every alpha byte is 255 and no AND bit is set, so neither source of transparency has
    // anything to say and no mask may appear.
    D.Xor = {1, 2, 3, 255, 4, 5, 6, 255};
    D.And = StoredRows({{0}});
    auto L = Load(IconFile({DibImage(D)}));
    ASSERT_FALSE(L->Aborted);
    EXPECT_EQ(L->Mask, nullptr);
}

TEST(IcoReader, OneBitTransparentAndInvertingPixelsOnWhite)
{
    // Pixels: 0 black, 1 white, 2 transparent (XOR 0, AND 1), 3 inverting
    // (XOR 1, AND 1), the rest black.
    auto L = Load(IconFile({DibImage(Bilevel(0x50, 0x30))}));
    ASSERT_FALSE(L->Aborted);
    ASSERT_EQ(L->Bitmap.GetPixelFormat(), ie1g);
    // The default background is white. Column 2 shows it as it is (1), column 3 inverts it (0),
    // and both are transparent in the mask.
    EXPECT_EQ(Bits(L->Bitmap, 0), (std::vector<uint8_t>{0, 1, 1, 0, 0, 0, 0, 0}));
    ASSERT_NE(L->Mask, nullptr);
    EXPECT_EQ(L->Mask->GetPixel(2, 0), 0);
    EXPECT_EQ(L->Mask->GetPixel(3, 0), 0);
    EXPECT_EQ(L->Mask->GetPixel(1, 0), 255);
}

TEST(IcoReader, OneBitTransparentPixelsOnBlack)
{
    TLoadOptions O;
    // Over black the same two pixels swap: column 2 becomes 0 and the inverting column 3 becomes
    // 1.
    O.Background = TRGB{0, 0, 0};
    auto L = Load(IconFile({DibImage(Bilevel(0x50, 0x30))}), O);
    EXPECT_EQ(Bits(L->Bitmap, 0), (std::vector<uint8_t>{0, 1, 0, 1, 0, 0, 0, 0}));
    // Any colour but white counts as black.
    O.Background = TRGB{200, 10, 10};
    auto M = Load(IconFile({DibImage(Bilevel(0x50, 0x30))}), O);
    EXPECT_EQ(Bits(M->Bitmap, 0), (std::vector<uint8_t>{0, 1, 0, 1, 0, 0, 0, 0}));
}

TEST(IcoReader, OneBitWithAColourTableOfTwoColoursKeepsTheColours)
{
    // 0xC0 sets columns 0 and 1, so these take table entry 1 and the rest entry 0. A 1-bit bitmap
    // could not hold the two colours below, hence the expected ie24RGB.
    TDib D = Bilevel(0xC0, 0x00);
    D.Table = {{10, 20, 30}, {200, 100, 0}};  // blue, green, red
    auto L = Load(IconFile({DibImage(D)}));
    ASSERT_FALSE(L->Aborted);
    ASSERT_EQ(L->Bitmap.GetPixelFormat(), ie24RGB);
    EXPECT_EQ(L->Bitmap.GetPixelAsRGB(0, 0), (TRGB{200, 100, 0}));
    EXPECT_EQ(L->Bitmap.GetPixelAsRGB(2, 0), (TRGB{10, 20, 30}));
    // White first, black second: still 1 bit, the bits turned over.
    D.Table = {{255, 255, 255}, {0, 0, 0}};
    auto M = Load(IconFile({DibImage(D)}));
    // Index 1 is now black, so the set columns 0 and 1 read as 0 and all others as 1: a bit in
    // ie1g means white whatever the order of the file's table.
    ASSERT_EQ(M->Bitmap.GetPixelFormat(), ie1g);
    EXPECT_EQ(Bits(M->Bitmap, 0), (std::vector<uint8_t>{0, 0, 1, 1, 1, 1, 1, 1}));
}

TEST(IcoReader, FourAndEightBitsExpandedAndNative)
{
    TDib D;
    D.Width = 3;
    D.Height = 1;
    D.Bits = 4;
    D.Table.assign(16, TRGB{0, 0, 0});
    D.Table[1] = {0, 0, 255};
    D.Table[2] = {0, 255, 0};
    D.Table[15] = {255, 0, 0};
    // Two pixels per byte, the left one in the high half: indices 1, 2 and 15. The last half byte
    // is only filler, as the width is 3.
    D.Xor = StoredRows({{0x12, 0xF0}});
    D.And = StoredRows({{0x20}});  // the third pixel transparent
    auto L = Load(IconFile({DibImage(D)}));
    ASSERT_FALSE(L->Aborted);
    ASSERT_EQ(L->Bitmap.GetPixelFormat(), ie24RGB);
    // The third pixel's table colour is blue, but being transparent it comes back as the white
    // background with alpha 0.
    EXPECT_EQ(RgbaBytes(L->Bitmap, L->Mask.get()),
              (std::vector<uint8_t>{255, 0, 0, 255, 0, 255, 0, 255, 255, 255, 255, 0}));
    // The parameters describe the stored image, 4 bits with 16 colours, not the 24-bit bitmap it
    // was expanded to.
    EXPECT_EQ(L->Params.BitsPerSample, 4);
    EXPECT_EQ(L->Params.ColorMapCount, 16);

    TLoadOptions O;
    O.Native = true;
    auto N = Load(IconFile({DibImage(D)}), O);
    ASSERT_EQ(N->Bitmap.GetPixelFormat(), ie8p);
    const uint8_t* Row = N->Bitmap.GetScanline(0);
    // In native format each pixel keeps its table index in a byte of its own. The transparent
    // third pixel stays 15 instead of taking the background, so only the mask tells that it is
    // transparent.
    EXPECT_EQ((std::vector<uint8_t>{Row[0], Row[1], Row[2]}), (std::vector<uint8_t>{1, 2, 15}));
    EXPECT_EQ(N->Bitmap.GetPaletteEntry(15), (TRGB{255, 0, 0}));
    EXPECT_EQ(N->Bitmap.PaletteUsed, 16);
    EXPECT_EQ(N->Mask->GetPixel(2, 0), 0);
}

TEST(IcoReader, ColourTableShorterThanTheDepthByColorsUsed)
{
    // Eight bits with three colours stored: the pixels follow the three.
    TDib D;
    D.Width = 2;
    D.Height = 1;
    D.Bits = 8;
    // The stored table is 3 x 4 = 12 bytes. Taking it for the full 256 entries would look for the
    // pixels 1012 bytes too late.
    D.ColorsUsed = 3;
    D.Table = {{0, 0, 0}, {0, 0, 255}, {255, 0, 0}};
    D.Xor = StoredRows({{2, 1}});
    D.And = StoredRows({{0}});
    auto L = Load(IconFile({DibImage(D)}));
    ASSERT_FALSE(L->Aborted);
    EXPECT_EQ(L->Bitmap.GetPixelAsRGB(0, 0), (TRGB{255, 0, 0}));
    EXPECT_EQ(L->Bitmap.GetPixelAsRGB(1, 0), (TRGB{0, 0, 255}));
    // The count follows the depth (2 to the 8th), not the three entries in the file.
    EXPECT_EQ(L->Params.ColorMapCount, 256);
}

TEST(IcoReader, BitmapFileNamedIconLoadsAsBitmap)
{
    TIEBitmap B(3, 2, ie24RGB);
    B.SetPixelRGB(1, 1, 0x00FF8040);
    TIOParamsVals P(nullptr);
    TMemoryStream S;
    bool Aborted = false;
    TIEProgressRecord Progress;
    Progress.Aborting = &Aborted;
    BmpEncodeStream(&S, &B, P, Progress, false);
    const auto* Data = static_cast<const uint8_t*>(S.Memory());
    // The bytes are a whole bitmap file without an icon directory, yet Load still hands them to
    // the icon reader, which must notice this and read them as a bitmap.
    auto L = Load(std::vector<uint8_t>(Data, Data + S.GetSize()));
    ASSERT_FALSE(L->Aborted);
    ASSERT_EQ(L->Bitmap.GetWidth(), 3);
    EXPECT_EQ(L->Bitmap.GetPixelAsRGB(1, 1), (TRGB{0x40, 0x80, 0xFF}));
}

TEST(IcoReader, PngImageGoesThroughThePngReader)
{
    TIEBitmap B(5, 4, ie24RGB);
    // SetPixelRGB takes red in the high byte, while TRGB lists blue first: 0x123456 is expected
    // below as 0x56, 0x34, 0x12.
    B.SetPixelRGB(2, 3, 0x00123456);
    B.SetAlpha(1, 1, 77);
    TIOParamsVals P(nullptr);
    P.BitsPerSample = 8;
    P.SamplesPerPixel = 3;
    TMemoryStream S;
    bool Aborted = false;
    TIEProgressRecord Progress;
    Progress.Aborting = &Aborted;
    TIEMask Alpha;
    // PngEncodeStream takes the transparency as a separate mask, so the alpha channel is copied
    // out first.
    B.GetAlphaChannel()->CopyToMask(&Alpha);
    PngEncodeStream(&S, &B, P, Progress, &Alpha);
    ASSERT_FALSE(Aborted);
    TImage Png;
    const auto* Data = static_cast<const uint8_t*>(S.Memory());
    Png.Bytes.assign(Data, Data + S.GetSize());
    Png.Entry.BitCount = 32;
    Png.Entry.Planes = 1;  // both size bytes 0, as a PNG entry of 256 pixels or more has them
    auto L = Load(IconFile({Png, DibImage(Rgb24())}), TLoadOptions{false, 0});
    ASSERT_FALSE(L->Aborted);
    ASSERT_EQ(L->Bitmap.GetWidth(), 5);
    // The size comes from the PNG itself: the entry's zero bytes would mean 256 x 256.
    ASSERT_EQ(L->Bitmap.GetHeight(), 4);
    EXPECT_EQ(L->Bitmap.GetPixelAsRGB(2, 3), (TRGB{0x56, 0x34, 0x12}));
    ASSERT_TRUE(L->Bitmap.HasAlphaChannel());
    EXPECT_EQ(L->Bitmap.GetAlpha(1, 1), 77);
}

TEST(IcoReader, IndexAtAnEntryWithoutSizeBytesReadsThatEntry)
{
    // A size byte 0 stands for 256: the entry is read where it stands, at
    // the size its own header gives.
    // One 24-bit row of Width pixels, opaque.
    const auto OneRow = [](int32_t Width, std::vector<uint8_t> Xor) {
        TDib D;
        D.Width = Width;
        D.Height = 1;
        D.Bits = 24;
        D.Xor = std::move(Xor);
        D.And = StoredRows({{0}});
        return D;
    };
    // These rows skip StoredRows, so they carry their own padding: two pixels are 6 bytes plus 2,
    // and one pixel is 3 plus 1.
    TImage Unsized = DibImage(OneRow(2, {1, 2, 3, 4, 5, 6, 0, 0}));
    // Only the entry is changed; the DIB header still says 2 pixels wide.
    Unsized.Entry.Width = 0;
    // Images with size bytes stand on both sides. A reader that skipped the unsized entry while
    // counting would return the third image, 1 pixel wide, for index 1.
    auto L = Load(IconFile({DibImage(Rgb24()), Unsized, DibImage(OneRow(1, {9, 8, 7, 0}))}),
                  TLoadOptions{false, 1});
    ASSERT_FALSE(L->Aborted);
    EXPECT_EQ(L->Bitmap.GetWidth(), 2);
    EXPECT_EQ(L->Bitmap.GetPixelAsRGB(1, 0), (TRGB{4, 5, 6}));
    // IcoSizes lists the images with both size bytes, IcoBitCounts their depths.
    EXPECT_EQ(L->Params.IcoSizes[0].cx, 4);
    // The unsized entry keeps its slot with a 0, so the third image stays at position 2 and the
    // lists line up with the image index.
    EXPECT_EQ(L->Params.IcoSizes[1].cx, 0);
    EXPECT_EQ(L->Params.IcoSizes[2].cx, 1);
    EXPECT_EQ(L->Params.IcoBitCounts[2], 24);
}

TEST(IcoReader, IndexOutsideTheDirectoryLeavesEverythingAlone)
{
    // With one image only index 0 exists; 1 is the first value past the end. A wrong index is not
    // reported as an abort: the caller can tell it only by the bitmap staying empty.
    for (int32_t Index : {-1, 1, 5}) {
        TLoadOptions O;
        O.Index = Index;
        auto L = Load(IconFile({DibImage(Rgb24())}), O);
        EXPECT_FALSE(L->Aborted) << Index;
        EXPECT_TRUE(L->Bitmap.IsEmpty()) << Index;
    }
}

TEST(IcoReader, ParamsOnlyReadsNoPixels)
{
    TLoadOptions O;
    O.ParamsOnly = true;
    O.IgnoreAlpha = true;
    auto L = Load(IconFile({DibImage(Rgb24(0xF0, 0))}), O);
    EXPECT_FALSE(L->Aborted);
    EXPECT_TRUE(L->Bitmap.IsEmpty());
    EXPECT_EQ(L->Mask, nullptr);
    // The size is filled in although the bitmap stays empty, so a caller can learn it without
    // decoding.
    EXPECT_EQ(L->Params.Width, 4);
    EXPECT_EQ(L->Params.Height, 2);
}

TEST(IcoReader, HeaderOfIconSizeWinsOverTheEntry)
{
    TImage I = DibImage(Rgb24());
    // The entry now claims 16 x 16 while the DIB header still describes 4 x 2, and the header must
    // win.
    I.Entry.Width = 16;
    I.Entry.Height = 16;
    auto L = Load(IconFile({I}));
    ASSERT_FALSE(L->Aborted);
    EXPECT_EQ(L->Bitmap.GetWidth(), 4);
    EXPECT_EQ(L->Bitmap.GetHeight(), 2);
}

TEST(IcoReader, IconResourceIsTheDibAlone)
{
    TLoadOptions O;
    O.Resource = true;
    // A resource holds a single image without a directory. Index 3 would be out of range in a file
    // of one image; here it is ignored and set back to 0.
    O.Index = 3;
    auto L = Load(DibBytes(Rgb24()), O);
    ASSERT_FALSE(L->Aborted);
    EXPECT_EQ(L->Bitmap.GetWidth(), 4);
    EXPECT_EQ(L->Params.IcoImageIndex, 0);
    EXPECT_EQ(L->Params.IcoSizes[0].cx, 4);
    EXPECT_EQ(L->Params.IcoSizes[0].cy, 2);
}

TEST(CurReader, HotSpotFromTheEntryAndOneBitMaskKept)
{
    TImage I = DibImage(Bilevel(0x0F, 0x00));
    // In a cursor's entry these two fields hold the hot spot, x and then y, so they say nothing
    // about the depth, which must come from the DIB header.
    I.Entry.Planes = 5;
    I.Entry.BitCount = 7;
    TLoadOptions O;
    O.Cursor = true;
    auto L = Load(IconFile({I}, IcoTypeCursor), O);
    ASSERT_FALSE(L->Aborted);
    EXPECT_EQ(L->Params.CurXHotSpot, 5);
    EXPECT_EQ(L->Params.CurYHotSpot, 7);
    ASSERT_EQ(L->Bitmap.GetPixelFormat(), ie1g);
    EXPECT_EQ(Bits(L->Bitmap, 0), (std::vector<uint8_t>{0, 0, 0, 0, 1, 1, 1, 1}));
    // A cursor's mask comes back even when wholly opaque.
    ASSERT_NE(L->Mask, nullptr);
    EXPECT_EQ(L->Params.BitsPerSample, 1);
}

TEST(CurReader, FourBitTransparentPixelsTakeTheBackgroundInOddAndEvenColumns)
{
    TDib D;
    D.Width = 5;
    D.Height = 1;
    D.Bits = 4;
    D.Table.assign(16, TRGB{0, 0, 0});
    D.Table[3] = {0, 0, 200};
    // Five pixels, all of index 3; the sixth half byte is filler.
    D.Xor = StoredRows({{0x33, 0x33, 0x30}});
    D.And = StoredRows({{0xD8}});  // columns 0, 1, 3, 4 transparent
    TLoadOptions O;
    O.Cursor = true;
    O.Background = TRGB{10, 20, 30};
    auto L = Load(IconFile({DibImage(D)}, IcoTypeCursor), O);
    ASSERT_FALSE(L->Aborted);
    ASSERT_EQ(L->Bitmap.GetPixelFormat(), ie24RGB);
    for (int32_t x : {0, 1, 3, 4})
        EXPECT_EQ(L->Bitmap.GetPixelAsRGB(x, 0), (TRGB{10, 20, 30})) << x;
    // Column 2 shares its byte with the transparent column 3, so replacing one half of the byte
    // must leave the other alone.
    EXPECT_EQ(L->Bitmap.GetPixelAsRGB(2, 0), (TRGB{0, 0, 200}));
    EXPECT_EQ(L->Params.BitsPerSample, 4);
    EXPECT_EQ(L->Params.SamplesPerPixel, 1);
}

TEST(CurReader, PixelFormatFollowsTheDepthNotTheColourCount)
{
    // An 8-bit cursor whose entry claims two colours: still colour, and the
    // table holds 256 entries, black past the ones the file stores.
    TDib D;
    D.Width = 2;
    D.Height = 1;
    D.Bits = 8;
    D.ColorsUsed = 2;
    D.Table = {{0, 0, 0}, {255, 255, 255}};
    // The first pixel is index 1, white, and the second index 0, black. Choosing the format by the
    // entry's two colours would give a 1-bit bitmap.
    D.Xor = StoredRows({{1, 0}});
    D.And = StoredRows({{0}});
    TLoadOptions O;
    O.Cursor = true;
    auto L = Load(IconFile({DibImage(D, 2)}, IcoTypeCursor), O);
    ASSERT_FALSE(L->Aborted);
    EXPECT_EQ(L->Bitmap.GetPixelFormat(), ie24RGB);
    EXPECT_EQ(L->Params.ColorMapCount, 256);
    EXPECT_EQ(L->Params.ColorMap[1], (TRGB{255, 255, 255}));
    EXPECT_EQ(L->Params.ColorMap[200], (TRGB{0, 0, 0}));
    EXPECT_EQ(L->Bitmap.GetPixelAsRGB(0, 0), (TRGB{255, 255, 255}));
}

TEST(CurReader, SizeBytesOfZeroMean256)
{
    TImage I = DibImage(Rgb24());
    I.Entry.Width = 0;
    I.Entry.Height = 0;
    TLoadOptions O;
    O.Cursor = true;
    // When only parameters are read, a cursor's size comes from the entry: the DIB header here
    // still says 4 pixels wide.
    O.ParamsOnly = true;
    auto L = Load(IconFile({I}, IcoTypeCursor), O);
    EXPECT_EQ(L->Params.Width, 256);
    EXPECT_EQ(L->Params.Height, 256);
}

TEST(CurReader, ResourceReadsTheHotSpotFromItsFirstFourBytes)
{
    // Two 16-bit numbers, low byte first: x = 3 and y = 9. The DIB follows directly at byte 4.
    std::vector<uint8_t> Bytes = {3, 0, 9, 0};
    const std::vector<uint8_t> Dib = DibBytes(Rgb24());
    Bytes.insert(Bytes.end(), Dib.begin(), Dib.end());
    TLoadOptions O;
    O.Cursor = true;
    O.Resource = true;
    auto L = Load(Bytes, O);
    ASSERT_FALSE(L->Aborted);
    EXPECT_EQ(L->Params.CurXHotSpot, 3);
    EXPECT_EQ(L->Params.CurYHotSpot, 9);
    EXPECT_EQ(L->Bitmap.GetWidth(), 4);
    EXPECT_EQ(L->Bitmap.GetHeight(), 2);
}

TEST(IcoProbes, IconsAndCursorsByTheirDirectories)
{
    const std::vector<uint8_t> Icon = IconFile({DibImage(Rgb24())});
    const std::vector<uint8_t> Cursor = IconFile({DibImage(Rgb24())}, IcoTypeCursor);
    // Runs a probe on a fresh stream and also checks that it puts the position back to 0. EXPECT
    // is needed here, since ASSERT returns without a value and the lambda returns a bool.
    auto Probe = [](const std::vector<uint8_t>& Bytes, bool (*Test)(TStream*)) {
        TMemoryStream S;
        S.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
        S.SetPosition(0);
        const bool Result = Test(&S);
        EXPECT_EQ(S.GetPosition(), 0);
        return Result;
    };
    EXPECT_TRUE(Probe(Icon, IcoIsFormat));
    EXPECT_FALSE(Probe(Icon, CurIsFormat));
    EXPECT_TRUE(Probe(Cursor, CurIsFormat));
    EXPECT_FALSE(Probe(Cursor, IcoIsFormat));

    // Copies the valid icon and changes one byte, so each rejection below has a single cause. The
    // header takes bytes 0 to 5 and the only entry bytes 6 to 21.
    auto Edited = [&](size_t At, uint8_t Value) {
        std::vector<uint8_t> B = Icon;
        B[At] = Value;
        return B;
    };
    EXPECT_FALSE(Probe(Edited(0, 1), IcoIsFormat));   // reserved
    EXPECT_FALSE(Probe(Edited(2, 3), IcoIsFormat));   // type
    EXPECT_FALSE(Probe(Edited(4, 0), IcoIsFormat));   // count 0
    // 200 entries would need 6 + 200 x 16 = 3206 bytes, and the file has 94.
    EXPECT_FALSE(Probe(Edited(4, 200), IcoIsFormat));  // entries past the end of the file
    EXPECT_FALSE(Probe(Edited(9, 1), IcoIsFormat));   // entry's reserved byte
    EXPECT_FALSE(Probe(Edited(18, 5), IcoIsFormat));  // offset inside the directory
    std::vector<uint8_t> NoBytes = Icon;
    // Bytes 14 to 17 are the entry's byte count; an image of no bytes must be refused.
    NoBytes[14] = NoBytes[15] = NoBytes[16] = NoBytes[17] = 0;
    EXPECT_FALSE(Probe(NoBytes, IcoIsFormat));
    // The directory alone is intact, but its image should start at byte 22, where the data now
    // ends.
    EXPECT_FALSE(Probe(std::vector<uint8_t>(Icon.begin(), Icon.begin() + 22), IcoIsFormat));
}

TEST(IcoProbes, ImageCountRestoresThePosition)
{
    const std::vector<uint8_t> Icon = IconFile({DibImage(Rgb24()), DibImage(Rgb24()), DibImage(Rgb24())});
    TMemoryStream S;
    S.WriteBuffer(Icon.data(), int64_t(Icon.size()));
    S.SetPosition(0);
    EXPECT_EQ(IcoImageCount(&S), 3);
    EXPECT_EQ(S.GetPosition(), 0);
    TMemoryStream Empty;
    // A stream too short for a header counts as no images.
    EXPECT_EQ(IcoImageCount(&Empty), 0);
}
