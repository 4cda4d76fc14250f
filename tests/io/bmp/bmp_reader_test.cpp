// The BMP reader on small hand-made files: colour tables, depths, bit
// fields, row order, alpha, header kinds and the parameters it fills.

#include <gtest/gtest.h>

#include <vector>

#include "core/util/numeric_routines.h"
#include "tests/core/bitmap/iebitmap_test_support.h"
#include "tests/io/bmp/bmp_test_support.h"
#include "core/defaults/view_defaults.h"

namespace {

// The initialisers give blue, green, red in that order: Red is {0, 0, 255}. RgbBytes returns red
// first, so the expected byte lists in these tests read the other way round.
const TRGB White{255, 255, 255}, Black{0, 0, 0}, Red{0, 0, 255}, Blue{255, 0, 0};

// A 3 x 2 1-bit file: top row 101, bottom row 010.
TBmpSpec Bilevel(std::vector<TRGB> Palette)
{
    // Three 1-bit pixels fit in one byte, high bit first: 0x40 is 0100 0000 and gives 010, 0xA0 is
    // 1010 0000 and gives 101. PaddedRows then fills each row to four bytes.
    TBmpSpec S = BmpSpec(3, 2, 1);
        S.Palette = std::move(Palette);
    S.Pixels = PaddedRows({{0x40}, {0xA0}});  // bottom row first
    return S;
}

std::vector<int> Bits(TIEBitmap& B)
{
    // Top row first, so a file from Bilevel yields six values with the top row's three in front.
    // The rows are read as packed bits, which is why the caller asserts ie1g before calling.
    std::vector<int> Out;
    for (int32_t y = 0; y < B.GetHeight(); ++y)
        for (int32_t x = 0; x < B.GetWidth(); ++x)
            Out.push_back(GetPackedBit(B.GetScanline(y), x) ? 1 : 0);
    return Out;
}

}  // namespace

// In an ie1g bitmap a set bit means white. With the table white, black the stored top row 101
// means black, white, black, so it has to arrive as 010. The other two tables keep the stored
// bits, and the real colours survive only in the colour map.
TEST(BmpReader, TwoColourFilesFollowTheSetBitIsWhiteRule)
{
    struct {
        const char* Name;
        std::vector<TRGB> Palette;
        std::vector<int> Expected;
    } Cases[] = {
        {"white, black: inverted", {White, Black}, {0, 1, 0, 1, 0, 1}},
        {"black, white: as stored", {Black, White}, {1, 0, 1, 0, 1, 0}},
        {"red, blue: as stored", {Red, Blue}, {1, 0, 1, 0, 1, 0}},
    };
    for (auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto L = LoadBmpBytes(BmpBytes(Bilevel(C.Palette)));
        EXPECT_FALSE(L->Aborted);
        ASSERT_EQ(L->Bitmap.GetPixelFormat(), ie1g);
        EXPECT_EQ(Bits(L->Bitmap), C.Expected);
        // Must be an ASSERT, because the next lines index the map. The entries keep the file's
        // order even in the inverted case.
        ASSERT_EQ(L->Params.ColorMapCount, 2);
        EXPECT_EQ(L->Params.ColorMap[0], C.Palette[0]);
        EXPECT_EQ(L->Params.ColorMap[1], C.Palette[1]);
        EXPECT_EQ(L->Params.BitsPerSample, 1);
        EXPECT_EQ(L->Params.SamplesPerPixel, 1);
    }
}

TEST(BmpReader, TopDownFilesPutTheirFirstRowOnTop)
{
    // A row of two 24-bit pixels is 6 bytes, padded to 8. The negative height marks the file as
    // top-down, yet Params.Height has to come out as the positive 3.
    TBmpSpec S = BmpSpec(2, -3);
        S.Pixels = PaddedRows({{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}, {13, 14, 15, 16, 17, 18}});
    auto L = LoadBmpBytes(BmpBytes(S));
    EXPECT_FALSE(L->Aborted);
    EXPECT_EQ(L->Params.Height, 3);
    EXPECT_EQ(RgbBytes(L->Bitmap), (std::vector<uint8_t>{3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10, 15, 14, 13, 18, 17, 16}));

    // Only the sign changes, so the first stored row, 1 to 6, moves from the top of the picture to
    // the bottom.
    S.Height = 3;  // the same data bottom-up
    L = LoadBmpBytes(BmpBytes(S));
    EXPECT_EQ(RgbBytes(L->Bitmap), (std::vector<uint8_t>{15, 14, 13, 18, 17, 16, 9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4}));
}

TEST(BmpReader, ThirtyTwoBitAlphaStaysOnItsPixels)
{
    // 2 x 2, top-down; alpha 10, 20 on the top row, 30, 40 below.
    TBmpSpec S = BmpSpec(2, -2, 32);
        // Four bytes per pixel in the order blue, green, red, alpha. Rows of 8 bytes need no
        // padding, so the list is written without PaddedRows.
        S.Pixels = {1, 2, 3, 10, 4, 5, 6, 20, 7, 8, 9, 30, 11, 12, 13, 40};
    auto L = LoadBmpBytes(BmpBytes(S));
    EXPECT_FALSE(L->Aborted);
    // The mask is null when the reader finds no alpha, so the test has to stop here before the
    // pointer is used. Four different values would reveal rows or columns that were swapped
    // between mask and bitmap.
    ASSERT_TRUE(L->Alpha);
    EXPECT_EQ(L->Alpha->GetBitsPerPixel(), 8);
    EXPECT_EQ(L->Alpha->GetPixel(0, 0), 10);
    EXPECT_EQ(L->Alpha->GetPixel(1, 0), 20);
    EXPECT_EQ(L->Alpha->GetPixel(0, 1), 30);
    EXPECT_EQ(L->Alpha->GetPixel(1, 1), 40);
    EXPECT_EQ(RgbBytes(L->Bitmap), (std::vector<uint8_t>{3, 2, 1, 6, 5, 4, 9, 8, 7, 13, 12, 11}));
    EXPECT_EQ(L->Params.SamplesPerPixel, 4);

    // The same bytes as above, so the missing mask can only come from the option.
    TBmpLoadOptions Ignore;
    Ignore.IgnoreAlpha = true;
    EXPECT_FALSE(LoadBmpBytes(BmpBytes(S), Ignore)->Alpha);

    // Fourth bytes all 0, or all 255, carry no transparency.
    for (uint8_t A : {0, 255}) {
        // Offsets 3, 7, 11 and 15 are the fourth bytes of the four pixels. A single differing
        // value would make the mask appear, as in the first load.
        for (int i = 3; i < 16; i += 4)
            S.Pixels[i] = A;
        auto Flat = LoadBmpBytes(BmpBytes(S));
        EXPECT_FALSE(Flat->Aborted);
        EXPECT_FALSE(Flat->Alpha) << int(A);
    }
}

// A channel is shifted up to 8 bits with zeros below it, not stretched to 255: five bits give 31 *
// 8 = 248, six give 63 * 4 = 252 and four give 15 * 16 = 240. The mixed pixel 0x8410 holds 16, 32
// and 16 in 5-6-5, and each becomes 128.
TEST(BmpReader, SixteenBitPixelsFollowTheirMasks)
{
    // One pixel of every channel at full value, then one mixed pixel.
    struct {
        const char* Name;
        uint32_t Compression;
        std::vector<uint32_t> Masks;
        uint32_t HeaderSize;
        std::vector<uint16_t> Pixels;
        std::vector<uint8_t> Expected;
    } Cases[] = {
        {"5-5-5 without bit fields", 0, {}, 40, {0x7C00, 0x03E0, 0x001F, 0x4210},
         {248, 0, 0, 0, 248, 0, 0, 0, 248, 128, 128, 128}},
        {"5-6-5 bit fields after the header", 3, {0xF800, 0x07E0, 0x001F}, 40, {0xF800, 0x07E0, 0x001F, 0x8410},
         {248, 0, 0, 0, 252, 0, 0, 0, 248, 128, 128, 128}},
        {"5-6-5 bit fields inside a V4 header", 3, {0xF800, 0x07E0, 0x001F, 0}, 108, {0xF800, 0x07E0, 0x001F, 0x8410},
         {248, 0, 0, 0, 252, 0, 0, 0, 248, 128, 128, 128}},
        {"4-4-4 blue on top", 3, {0x000F, 0x00F0, 0x0F00}, 40, {0x000F, 0x00F0, 0x0F00, 0x0888},
         {240, 0, 0, 0, 240, 0, 0, 0, 240, 128, 128, 128}},
    };
    for (auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TBmpSpec S;
        S.HeaderSize = C.HeaderSize;
        S.Width = 4;
        S.Height = 1;
        S.Bits = 16;
        S.Compression = C.Compression;
        S.Masks = C.Masks;
        // Low byte first, so 0x7C00 is stored as 00 7C. Four pixels make 8 bytes, already a
        // multiple of four.
        for (uint16_t P : C.Pixels)
            S.Pixels.insert(S.Pixels.end(), {uint8_t(P), uint8_t(P >> 8)});
        auto L = LoadBmpBytes(BmpBytes(S));
        EXPECT_FALSE(L->Aborted);
        EXPECT_EQ(RgbBytes(L->Bitmap), C.Expected);
        // Reported as 5 for all the cases, including 5-6-5 and 4-4-4, and the compression comes
        // out as 0 even where the header said 3.
        EXPECT_EQ(L->Params.BitsPerSample, 5);
        EXPECT_EQ(L->Params.SamplesPerPixel, 3);
        EXPECT_EQ(L->Params.BmpCompression, 0);
    }
}

TEST(BmpReader, IndexedPixelsExpandOrStayIndices)
{
    // 4-bit, 3 x 1: indices 1, 2, 5, with a table of three entries; index 5
    // lies past the table and reads as black.
    TBmpSpec S = BmpSpec(3, 1, 4);
        // Without this count a 4-bit file implies a table of 16 entries, and the pixel data would
        // not start where a three-entry table ends.
        S.ClrUsed = 3;
    S.Palette = {White, Red, Blue};
    // The high nibble is the left pixel: 0x12 holds indices 1 and 2, and 0x50 holds 5 and an
    // unused nibble.
    S.Pixels = PaddedRows({{0x12, 0x50}});
    auto L = LoadBmpBytes(BmpBytes(S));
    EXPECT_FALSE(L->Aborted);
    EXPECT_EQ(L->Bitmap.GetPixelFormat(), ie24RGB);
    EXPECT_EQ(RgbBytes(L->Bitmap), (std::vector<uint8_t>{255, 0, 0, 0, 0, 255, 0, 0, 0}));
    EXPECT_EQ(L->Params.ColorMapCount, 3);

    TBmpLoadOptions Native;
    // A native read keeps the indices, one per byte, in place of the colours. Index 5 stays 5
    // although the file has no entry for it, and PaletteUsed is the 16 of the depth, not the 3 of
    // the file.
    Native.Native = true;
    L = LoadBmpBytes(BmpBytes(S), Native);
    ASSERT_EQ(L->Bitmap.GetPixelFormat(), ie8p);
    const uint8_t* Row = L->Bitmap.GetScanline(0);
    EXPECT_EQ(std::vector<uint8_t>(Row, Row + 3), (std::vector<uint8_t>{1, 2, 5}));
    EXPECT_EQ(L->Bitmap.PaletteUsed, 16);
    EXPECT_EQ(L->Bitmap.GetPaletteEntry(2), Blue);

    // 8-bit through a core header's 3-byte table of 256 entries.
    TBmpSpec Core;
    Core.HeaderSize = 12;
    Core.Width = 2;
    Core.Height = 1;
    Core.Bits = 8;
    // A core header has no field for the number of colours, so all 256 entries must be written for
    // an 8-bit file. Only 7 and 200 differ from black, so a table read with the wrong entry size
    // would show up as wrong colours.
    Core.Palette.assign(256, Black);
    Core.Palette[7] = Red;
    Core.Palette[200] = Blue;
    Core.Pixels = PaddedRows({{200, 7}});
    L = LoadBmpBytes(BmpBytes(Core));
    EXPECT_FALSE(L->Aborted);
    EXPECT_EQ(RgbBytes(L->Bitmap), (std::vector<uint8_t>{0, 0, 255, 255, 0, 0}));
    EXPECT_EQ(L->Params.BmpVersion, 2);
    EXPECT_EQ(L->Params.ColorMapCount, 256);
}

TEST(BmpReader, LongerHeadersAreSkippedWhole)
{
    // The sizes lie above the plain 40 bytes. The bytes beyond the common fields stay zero here,
    // and the reader has to step over them to find the pixel.
    for (uint32_t Size : {108u, 124u, 64u, 52u}) {
        SCOPED_TRACE(Size);
        TBmpSpec S;
        S.HeaderSize = Size;
        S.Width = 1;
        S.Height = 1;
        S.Pixels = {10, 20, 30, 0};
        std::vector<uint8_t> Bytes = BmpBytes(S);
        // Offset 10 is the pixel offset field of the file header. With 0 in it the reader must
        // work out the start itself, from the header size.
        BmpPut32(&Bytes[10], 0);  // no pixel offset: the data follow the header
        auto L = LoadBmpBytes(Bytes);
        EXPECT_FALSE(L->Aborted);
        EXPECT_EQ(RgbBytes(L->Bitmap), (std::vector<uint8_t>{30, 20, 10}));
        EXPECT_EQ(L->Params.BmpVersion, Size == 64 ? 3 : 0);
    }
}

TEST(BmpReader, FillsParametersFromTheHeaders)
{
    // These defaults are globals shared with other tests, so they are restored at the end. The
    // test uses EXPECT and not ASSERT throughout, since an early return would skip the restoring.
    const int32_t SavedX = DefaultDpiX, SavedY = DefaultDpiY;
    DefaultDpiX = 72;
    DefaultDpiY = 96;
    TBmpSpec S = BmpSpec(5, 4);
        // 11811 pixels per metre * 0.0254 = 299.9994, which has to round to 300 and not be cut to
        // 299. The two defaults differ, so swapped axes would be noticed.
        S.PelsPerMeter = 11811;
    S.Pixels.assign(size_t(BmpRowBytes(5, 24) * 4), 0);
    auto L = LoadBmpBytes(BmpBytes(S));
    EXPECT_EQ(L->Params.Width, 5);
    EXPECT_EQ(L->Params.Height, 4);
    EXPECT_EQ(L->Params.OriginalWidth, 5);
    EXPECT_EQ(L->Params.OriginalHeight, 4);
    EXPECT_EQ(L->Params.DpiX(), 300);
    EXPECT_EQ(L->Params.DpiY(), 300);
    EXPECT_EQ(L->Params.ImageCount(), 1);
    EXPECT_EQ(L->Params.BmpVersion, 1);

    // No resolution: the defaults.
    S.PelsPerMeter = 0;
    L = LoadBmpBytes(BmpBytes(S));
    EXPECT_EQ(L->Params.DpiX(), 72);
    EXPECT_EQ(L->Params.DpiY(), 96);

    // A parameters-only read fills everything and reads no pixel.
    TBmpLoadOptions Only;
    // The bitmap must stay empty while the parameters still arrive. Aborted stays false, so a
    // caller cannot take this for a failed read.
    Only.ParamsOnly = true;
    L = LoadBmpBytes(BmpBytes(S), Only);
    EXPECT_FALSE(L->Aborted);
    EXPECT_TRUE(L->Bitmap.IsEmpty());
    EXPECT_EQ(L->Params.Width, 5);
    EXPECT_EQ(L->Params.SamplesPerPixel, 3);
    DefaultDpiX = SavedX;
    DefaultDpiY = SavedY;
}

TEST(BmpReader, EmptyPicturesAreParametersOnly)
{
    // A width of 0 leaves no pixel data. The reader treats it as success with an empty bitmap, and
    // the height from the header is still reported.
    TBmpSpec S = BmpSpec(0, 7);
        auto L = LoadBmpBytes(BmpBytes(S));
    EXPECT_FALSE(L->Aborted);
    EXPECT_TRUE(L->Bitmap.IsEmpty());
    EXPECT_EQ(L->Params.Height, 7);
}

TEST(BmpReader, ResourceImagesStartAtTheInfoHeader)
{
    TBmpSpec S = BmpSpec(1, 1);
        S.Pixels = {10, 20, 30, 0};
    const std::vector<uint8_t> File = BmpBytes(S);
    // Dropping the file header also drops the signature and the pixel offset, so the reader has to
    // place the pixel data from the info header alone.
    const std::vector<uint8_t> Resource(File.begin() + BmpFileHeaderSize, File.end());
    TBmpLoadOptions O;
    O.NoFileHeader = true;
    auto L = LoadBmpBytes(Resource, O);
    EXPECT_FALSE(L->Aborted);
    EXPECT_EQ(RgbBytes(L->Bitmap), (std::vector<uint8_t>{30, 20, 10}));
}

// Run-length data has no fixed size, so the reader needs a limit. The three loads show the order
// of choice: the caller's size, then the header's image size, then the rest of the stream.
TEST(BmpReader, RunLengthDataSizeComesFromTheHeadersWhenTheCallerHasNone)
{
    // RLE8, 2 x 2: bottom row 1 1, top row 2 2, then end of bitmap.
    TBmpSpec S = BmpSpec(2, 2, 8, 1);
        S.Palette = {Black, Red, Blue};
    S.ClrUsed = 3;
    // The pairs are a run of two 1s, end of line, a run of two 2s, end of line, end of bitmap.
    // Index 1 is red and 2 is blue, so the top row is blue.
    S.Pixels = {2, 1, 0, 0, 2, 2, 0, 0, 0, 1};
    const std::vector<uint8_t> Expected{0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 0, 0};

    // File size 0 and image size 0: the rest of the stream.
    S.ZeroSizes = true;
    auto L = LoadBmpBytes(BmpBytes(S));
    EXPECT_FALSE(L->Aborted);
    EXPECT_EQ(RgbBytes(L->Bitmap), Expected);

    // File size 0: the header's image size, which here covers one row only.
    std::vector<uint8_t> Bytes = BmpBytes(S);
    // Offset 34 is the image size, 14 + 20. Four bytes cover 2 1 0 0, so the bottom row decodes,
    // the data then end early, the load is aborted and the top row stays black.
    BmpPut32(&Bytes[34], 4);
    L = LoadBmpBytes(Bytes);
    EXPECT_TRUE(L->Aborted);
    EXPECT_EQ(RgbBytes(L->Bitmap), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0}));
    EXPECT_EQ(L->Params.BmpCompression, 1);

    // The caller's data size wins over the headers.
    TBmpLoadOptions O;
    // This counts the whole stream, headers included, and still overrides the 4 left in the image
    // size field.
    O.DataSize = int64_t(Bytes.size());
    L = LoadBmpBytes(Bytes, O);
    EXPECT_FALSE(L->Aborted);
    EXPECT_EQ(RgbBytes(L->Bitmap), Expected);
}

TEST(BmpReader, ReadsIntoEveryStorage)
{
    // Rows fetched one at a time must also work for a bitmap in a
    // temporary file, which keeps only the last row valid.
    TBmpSpec Rle = BmpSpec(3, 3, 8, 1);
        Rle.Palette = {Black, Red, Blue};
    Rle.ClrUsed = 3;
    // After the first end of line the position is the middle row, column 0. The delta 1, 1 moves
    // to the top row, column 1, where the run of two fills the row. The middle row is never
    // written, so its storage has to be cleared in a file as well.
    Rle.Pixels = {3, 1, 0, 0, 0, 2, 1, 1, 2, 2, 0, 0, 0, 1};  // delta over the middle row
    TBmpSpec Plain = BmpSpec(3, 3);
        Plain.Pixels = PaddedRows({{1, 2, 3, 4, 5, 6, 7, 8, 9}, {10, 11, 12, 13, 14, 15, 16, 17, 18},
                               {19, 20, 21, 22, 23, 24, 25, 26, 27}});
    for (const TBmpSpec* S : {&Rle, &Plain}) {
        std::vector<uint8_t> InMemory;
        {
            // The inner braces end this override before the next one is made, so the in-memory
            // result is finished first and serves as the reference.
            TMinFileSizeOverrideScope Memory(INT64_MAX);
            InMemory = RgbBytes(LoadBmpBytes(BmpBytes(*S))->Bitmap);
        }
        TMinFileSizeOverrideScope File(1);
        auto L = LoadBmpBytes(BmpBytes(*S));
        EXPECT_FALSE(L->Aborted);
        EXPECT_EQ(L->Bitmap.GetLocation(), ieFile);
        EXPECT_EQ(RgbBytes(L->Bitmap), InMemory);
    }
}

TEST(BmpReader, ReportsProgressAndStopsWhenAborted)
{
    TBmpSpec S = BmpSpec(2, 4);
        S.Pixels.assign(size_t(BmpRowBytes(2, 24) * 4), 0x55);
    auto L = LoadBmpBytes(BmpBytes(S));
    // The percentage is the number of finished rows out of four, reported ahead of each row, so
    // the list starts at 0 and does not reach 100.
    EXPECT_EQ(L->Percents, (std::vector<int32_t>{0, 25, 50, 75}));

    // A caller that asks to stop after the first row gets no more rows.
    TMemoryStream Stream;
    const std::vector<uint8_t> Bytes = BmpBytes(S);
    Stream.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
    Stream.SetPosition(0);
    TIEBitmap Bitmap;
    TIOParamsVals Params(nullptr);
    bool Abort = false;
    int32_t Calls = 0;
    TIEProgressRecord Progress;
    Progress.Aborting = &Abort;
    Progress.OnProgress = [&](TObject*, int32_t) {
        // The second report comes before the second row is stored, so a flag set here must leave
        // exactly one row read.
        if (++Calls == 2)
            Abort = true;
    };
    std::unique_ptr<TIEMask> Mask;
    BmpDecodeStream(&Stream, &Bitmap, 0, Params, Progress, false, false, Mask, false);
    EXPECT_EQ(Calls, 2);
    EXPECT_EQ(Bitmap.GetScanline(3)[0], 0x55);  // the bottom row was read
    // Holds because rows the reader never reached are still zero.
    EXPECT_EQ(Bitmap.GetScanline(2)[0], 0);     // the next one was not
}
