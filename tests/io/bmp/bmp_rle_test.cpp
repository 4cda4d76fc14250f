// Run-length coding of BMP rows: the bytes the encoders produce, and the
// decoders on good and broken blocks.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "io/bmp/bmp_rle.h"
#include "core/params/progress_record.h"

namespace {

std::vector<uint8_t> Encode(bool Nibbles, const std::vector<uint8_t>& Row)
{
    // The encoder gets a buffer of the worst-case size and returns the length it used. The 0xEE
    // filler makes a byte that was counted but not written visible in the comparison.
    std::vector<uint8_t> Out(size_t(BmpRleRowBound(int64_t(Row.size()))), 0xEE);
    const int32_t N = Nibbles ? BmpRle4EncodeRow(Row.data(), int32_t(Row.size()), Out.data())
                              : BmpRle8EncodeRow(Row.data(), int32_t(Row.size()), Out.data());
    Out.resize(size_t(N));
    return Out;
}

// Ok is the decoder's return value and Aborted the flag it raises through the progress record.
// They are kept apart so that tests can check both.
struct TDecoded {
    TIEBitmap Bitmap;
    bool Ok = false;
    bool Aborted = false;
};

// Decodes into an ie8p bitmap of Width x Height (bottom-up).
std::unique_ptr<TDecoded> Decode(bool Nibbles, const std::vector<uint8_t>& Data, int32_t Width, int32_t Height)
{
    auto D = std::make_unique<TDecoded>();
    // With ie8p and no palette the decoder stores bare indices, so tests can compare them directly
    // with the coded values.
    EXPECT_TRUE(D->Bitmap.Allocate(Width, Height, ie8p));
    TIEProgressRecord Progress;
    Progress.Aborting = &D->Aborted;
    IEProgressBegin(Progress, Height);
    D->Ok = Nibbles ? BmpRle4Decode(Data.data(), int64_t(Data.size()), &D->Bitmap, nullptr, false, Progress)
                    : BmpRle8Decode(Data.data(), int64_t(Data.size()), &D->Bitmap, nullptr, false, Progress);
    return D;
}

std::vector<uint8_t> Row(TIEBitmap& B, int32_t Y)
{
    // Copies Width bytes only, leaving out the row's padding, which one test checks separately.
    const uint8_t* P = B.GetScanline(Y);
    return std::vector<uint8_t>(P, P + B.GetWidth());
}

}  // namespace

TEST(BmpRle, EncodesRowsToTheExpectedBytes)
{
    // A count is one byte, so 300 equal pixels are split into runs of 255 and 45.
    const std::vector<uint8_t> Run300(300, 7);
    std::vector<uint8_t> Literal300(300);
    for (size_t i = 0; i < Literal300.size(); ++i)
        Literal300[i] = uint8_t(i % 2 ? 3 : 9);  // no two neighbours equal
    // 256 pending literals are flushed as a piece of 255 and a single pixel.
    std::vector<uint8_t> Literal300Rle8{0, 255};
    Literal300Rle8.insert(Literal300Rle8.end(), Literal300.begin(), Literal300.begin() + 255);
    // The first 0 pads the odd literal of 255. Then 1 and pixel 255 form a run of one, and 0, 44
    // opens a literal for pixels 256 to 299, which is even and needs no pad.
    Literal300Rle8.insert(Literal300Rle8.end(), {0, 1, Literal300[255], 0, 44});
    Literal300Rle8.insert(Literal300Rle8.end(), Literal300.begin() + 256, Literal300.end());
    Literal300Rle8.insert(Literal300Rle8.end(), {0, 0});

    // After a 0, the values 0, 1 and 2 are commands, so a literal must hold at least three pixels.
    // That is why RLE8 writes two different pixels as two runs of one, while RLE4 can put both in
    // the nibbles of a single run. Padding goes by bytes: three RLE4 pixels take two bytes and
    // need none, three RLE8 pixels take three and need one.
    struct {
        const char* Name;
        bool Nibbles;
        std::vector<uint8_t> Row;
        std::vector<uint8_t> Expected;
    } Cases[] = {
        {"RLE4 literal of 3: no pad", true, {1, 2, 3}, {0, 3, 0x12, 0x30, 0, 0}},
        {"RLE4 literal of 5: one pad", true, {1, 2, 3, 4, 5}, {0, 5, 0x12, 0x34, 0x50, 0, 0, 0}},
        {"RLE4 one pixel", true, {6}, {1, 0x60, 0, 0}},
        {"RLE4 two pixels", true, {6, 9}, {2, 0x69, 0, 0}},
        {"RLE4 run", true, {4, 4, 4, 1}, {3, 0x44, 1, 0x10, 0, 0}},
        {"RLE8 one pixel", false, {6}, {1, 6, 0, 0}},
        {"RLE8 two pixels", false, {6, 9}, {1, 6, 1, 9, 0, 0}},
        {"RLE8 literal of 3: one pad", false, {1, 2, 3}, {0, 3, 1, 2, 3, 0, 0, 0}},
        {"RLE8 literal of 4", false, {1, 2, 3, 4}, {0, 4, 1, 2, 3, 4, 0, 0}},
        {"RLE8 literal then run", false, {1, 2, 3, 5, 5}, {0, 3, 1, 2, 3, 0, 2, 5, 0, 0}},
        {"RLE8 run of 300", false, Run300, {255, 7, 45, 7, 0, 0}},
        {"RLE8 literal of 300", false, Literal300, Literal300Rle8},
        {"empty row", false, {}, {0, 0}},
    };
    for (auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(Encode(C.Nibbles, C.Row), C.Expected);
    }
}

TEST(BmpRle, DecodesWhatItEncodes)
{
    // The fixed seed gives the same rows on each run, so a failure can be repeated.
    std::mt19937 Random(5);
    for (bool Nibbles : {false, true}) {
        SCOPED_TRACE(Nibbles ? "RLE4" : "RLE8");
        // Wider than 255, so long runs and literals have to be split, and odd, so an RLE4 row ends
        // in half a byte.
        const int32_t W = 301, H = 9;
        std::vector<std::vector<uint8_t>> Rows(H, std::vector<uint8_t>(W));
        std::vector<uint8_t> Data;
        for (int32_t y = 0; y < H; ++y) {
            // Runs of random length between stretches of noise.
            for (int32_t x = 0; x < W;) {
                // The upper limit grows with the row: lengths of 1 or 2 in row 0, up to 322 in row
                // 8, which is more than the row holds.
                const int32_t Length = int32_t(Random() % (y * 40 + 2)) + 1;
                const uint8_t V = uint8_t(Random() % (Nibbles ? 16 : 256));
                // Rows 0, 3 and 6 take a new random value for each pixel; the others repeat V for
                // the whole stretch.
                for (int32_t i = 0; i < Length && x < W; ++i, ++x)
                    Rows[y][x] = (y % 3 == 0) ? uint8_t(Random() % (Nibbles ? 16 : 256)) : V;
            }
            const std::vector<uint8_t> Encoded = Encode(Nibbles, Rows[y]);
            Data.insert(Data.end(), Encoded.begin(), Encoded.end());
        }
        Data.insert(Data.end(), {0, 1});
        auto D = Decode(Nibbles, Data, W, H);
        EXPECT_TRUE(D->Ok);
        EXPECT_FALSE(D->Aborted);
        // The first encoded row is the bottom one, so data row y is found at H - 1 - y.
        for (int32_t y = 0; y < H; ++y)
            EXPECT_EQ(Row(D->Bitmap, H - 1 - y), Rows[y]) << "data row " << y;
    }
}

TEST(BmpRle, DeltaAndAbsoluteModes)
{
    // RLE8, 4 x 3: bottom row starts with literal 1 2 3; a delta moves one
    // row up; there a run of 9; end of bitmap leaves the top row.
    auto D = Decode(false, {0, 3, 1, 2, 3, 0, 0, 2, 0, 1, 1, 9, 0, 1}, 4, 3);
    EXPECT_TRUE(D->Ok);
    EXPECT_EQ(Row(D->Bitmap, 2), (std::vector<uint8_t>{1, 2, 3, 0}));
    EXPECT_EQ(Row(D->Bitmap, 1), (std::vector<uint8_t>{0, 0, 0, 9}));
    EXPECT_EQ(Row(D->Bitmap, 0), (std::vector<uint8_t>{0, 0, 0, 0}));

    // RLE4: a literal of 3 nibbles in two bytes (no pad), then a run.
    D = Decode(true, {0, 3, 0x12, 0x30, 2, 0xAB, 0, 0, 0, 1}, 5, 1);
    EXPECT_TRUE(D->Ok);
    EXPECT_EQ(Row(D->Bitmap, 0), (std::vector<uint8_t>{1, 2, 3, 0xA, 0xB}));
}

TEST(BmpRle, BrokenBlocksStopInsideTheBitmap)
{
    // 3 x 2 bitmaps; the guard bytes after each row must survive (ASan
    // would also see a write outside the block).
    struct {
        const char* Name;
        bool Nibbles;
        std::vector<uint8_t> Data;
        std::vector<uint8_t> Bottom;  // the bottom row afterwards
    } Cases[] = {
        {"RLE8 run past the padded row", false, {5, 7, 0, 1}, {7, 7, 7}},
        {"RLE8 literal past the padded row", false, {0, 5, 1, 2, 3, 4, 5, 0}, {1, 2, 3}},
        {"RLE4 run past the padded row", true, {9, 0x12, 0, 1}, {1, 2, 1}},
        {"delta below the last row", false, {1, 4, 0, 2, 0, 9, 1, 8}, {4, 0, 0}},
        {"delta past the row's end", false, {0, 2, 9, 0, 1, 4}, {0, 0, 0}},
        {"cut inside a command", false, {2, 6, 0}, {6, 6, 0}},
        {"cut inside a literal", false, {0, 3, 1, 2}, {0, 0, 0}},
        {"cut before the last row", false, {3, 5, 0, 0}, {5, 5, 5}},
        {"empty block", true, {}, {0, 0, 0}},
    };
    for (auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto D = Decode(C.Nibbles, C.Data, 3, 2);
        // Both signs of failure are required: the false result and the abort flag.
        EXPECT_FALSE(D->Ok);
        EXPECT_TRUE(D->Aborted);
        EXPECT_EQ(Row(D->Bitmap, 1), C.Bottom);
        // The padding of each 4-byte row is never written.
        EXPECT_EQ(D->Bitmap.GetScanline(1)[3], 0);
        EXPECT_EQ(D->Bitmap.GetScanline(0)[3], 0);
    }
}

TEST(BmpRle, RowsEncodedWithTheirPaddingDecode)
{
    // Width 3: RLE8 rows hold 4 stored pixels, RLE4 rows 8.
    auto D = Decode(false, {4, 5, 0, 0, 0, 4, 1, 2, 3, 9, 0, 0}, 3, 2);
    EXPECT_TRUE(D->Ok);
    EXPECT_EQ(Row(D->Bitmap, 1), (std::vector<uint8_t>{5, 5, 5}));
    EXPECT_EQ(Row(D->Bitmap, 0), (std::vector<uint8_t>{1, 2, 3}));
    // Eight alternating nibbles, of which 1, 2, 1 are visible. The second row has no data, but the
    // end of bitmap code makes that valid, unlike data that simply stop.
    D = Decode(true, {8, 0x12, 0, 0, 0, 1}, 3, 2);
    EXPECT_TRUE(D->Ok);
    EXPECT_EQ(Row(D->Bitmap, 1), (std::vector<uint8_t>{1, 2, 1}));
}

TEST(BmpRle, ExpandsThroughThePalette)
{
    TRGB Palette[256] = {};
    // The other entries are zero, so a wrong index would show as black.
    Palette[3] = TRGB{1, 2, 3};
    TIEBitmap B(2, 1, ie24RGB);
    TIEProgressRecord Progress;
    IEProgressBegin(Progress, 1);
    // A run of two pixels of index 3, then end of bitmap.
    const uint8_t Data[] = {2, 3, 0, 1};
    EXPECT_TRUE(BmpRle8Decode(Data, sizeof Data, &B, Palette, false, Progress));
    EXPECT_EQ(B.GetPixelRGB(0, 0), (TRGB{1, 2, 3}));
    EXPECT_EQ(B.GetPixelRGB(1, 0), (TRGB{1, 2, 3}));
}
