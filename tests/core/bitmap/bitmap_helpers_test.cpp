/*
 * Checks whole-bitmap helpers for averaging colours, reducing to two colours, flipping, comparing
 * and inverting. The tests build small bitmaps with MakeBitmap, write raw pixel bytes through
 * GetScanline or SetRGB, run one helper and compare results with values worked out by hand or by
 * the colour conversions. Several tests keep a bitmap in a temporary file as well as in memory,
 * since the helpers must give the same result for both.
 */
#include "core/bitmap/bitmap_helpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>

#include "core/bitmap/iebitmap.h"
#include "core/convert/pixel_conversion.h"
#include "core/convert/pixel_helpers.h"
#include "core/util/bit_helpers.h"

namespace {

// A bitmap kept in memory, or in a temporary file when InFile.
std::unique_ptr<TIEBitmap> MakeBitmap(int32_t w, int32_t h, TIEPixelFormat f, bool InFile = false)
{
    // The threshold has to be set before Allocate, which chooses the storage. 0 asks for a file,
    // and 2^40 bytes is far above the size of these pictures; the cast keeps that shift from
    // overflowing an int. EXPECT is used because ASSERT cannot return from a function that has a
    // result.
    auto b = std::make_unique<TIEBitmap>();
    b->MinFileSize = InFile ? 0 : (int64_t(1) << 40);
    EXPECT_TRUE(b->Allocate(w, h, f));
    return b;
}

void SetRGB(TIEBitmap& b, int32_t x, int32_t y, TRGB c)
{
    // Works for 24-bit bitmaps alone, as it steps 3 bytes per pixel, and it does not check the
    // coordinates. The bytes lie blue, green, red, so red is byte 2 of a pixel.
    std::memcpy(b.GetScanline(y) + x * 3, &c, 3);
}

}  // namespace

TEST(AverageColor, AveragesRowsThenTheColumnOfRowAverages)
{
    // Row averages use integer division: (0 + 0 + 2) / 3 = 0 and
    // (9 + 9 + 9) / 3 = 9; over the two rows 9 / 2 = 4.
    auto grey = MakeBitmap(3, 2, ie8g);
    const uint8_t rows[2][3] = {{0, 0, 2}, {9, 9, 9}};
    for (int y = 0; y < 2; ++y)
        std::memcpy(grey->GetScanline(y), rows[y], 3);
    // Starting at -1, which is no valid channel value, shows up an output that was never written.
    int32_t r = -1, g = -1, b = -1;
    EXPECT_TRUE(AverageColor(grey.get(), r, g, b));
    EXPECT_EQ(r, 4);
    EXPECT_EQ(g, 4);
    EXPECT_EQ(b, 4);

    auto rgb = MakeBitmap(2, 1, ie24RGB);
    SetRGB(*rgb, 0, 0, MakeRGB(200, 100, 0));
    SetRGB(*rgb, 1, 0, MakeRGB(100, 50, 10));
    EXPECT_TRUE(AverageColor(rgb.get(), r, g, b));
    EXPECT_EQ(r, 150);
    EXPECT_EQ(g, 75);
    EXPECT_EQ(b, 5);
}

TEST(AverageColor, ReadsEveryPixelFormat)
{
    int32_t r, g, b;

    auto bits = MakeBitmap(4, 1, ie1g);
    // The leftmost pixel is the highest bit, so 0xC0 is white, white, black, black: 2 * 255 / 4 =
    // 127 after integer division.
    bits->GetScanline(0)[0] = 0xC0;  // two of four white
    EXPECT_TRUE(AverageColor(bits.get(), r, g, b));
    EXPECT_EQ(r, 127);

    auto pal = MakeBitmap(1, 1, ie8p);
    // Palette entries hold red, green and blue from the higher to the lower byte. The average must
    // use the entry's colour and not the index 3.
    pal->SetPaletteEntry(3, 0x00102030);
    pal->GetScanline(0)[0] = 3;
    EXPECT_TRUE(AverageColor(pal.get(), r, g, b));
    EXPECT_EQ(r, 0x10);
    EXPECT_EQ(g, 0x20);
    EXPECT_EQ(b, 0x30);

    auto deep = MakeBitmap(1, 1, ie16g);
    // The grey word is reduced to its high byte, 0xAB = 171. Scaling it by 255 / 65535 would give
    // 170 and fail.
    const uint16_t word = 0xAB12;
    std::memcpy(deep->GetScanline(0), &word, 2);
    EXPECT_TRUE(AverageColor(deep.get(), r, g, b));
    EXPECT_EQ(r, 0xAB);

    auto flt = MakeBitmap(1, 1, ie32f);
    // 0.5 * 255 is 127.5, and the fraction is dropped.
    const float half = 0.5f;
    std::memcpy(flt->GetScanline(0), &half, 4);
    EXPECT_TRUE(AverageColor(flt.get(), r, g, b));
    EXPECT_EQ(r, 127);

    auto wide = MakeBitmap(1, 1, ieRGB48);
    // Here 32768 must give 127, which is 32768 * 255 / 65535 rounded down; the high byte alone
    // would be 128. This format is therefore expected to differ from the single grey word above.
    const uint16_t words[3] = {65535, 32768, 0};  // red, green, blue
    std::memcpy(wide->GetScanline(0), words, 6);
    EXPECT_TRUE(AverageColor(wide.get(), r, g, b));
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 127);
    EXPECT_EQ(b, 0);

    auto four = MakeBitmap(1, 1, ie32RGB);
    // The fourth byte takes no part in the result.
    const uint8_t bgra[4] = {1, 2, 3, 4};
    std::memcpy(four->GetScanline(0), bgra, 4);
    EXPECT_TRUE(AverageColor(four.get(), r, g, b));
    EXPECT_EQ(r, 3);
    EXPECT_EQ(g, 2);
    EXPECT_EQ(b, 1);
}

// CMYK and Lab pixels are read through the pixel-format conversion's
// colour formulas: the average of two pixels is that of their colours.
TEST(AverageColor, CmykAndLabPixelsGoThroughTheColourConversions)
{
    const int32_t inks[2] = {int32_t(PackBytes(255, 255, 255, 255)), int32_t(PackBytes(40, 200, 90, 230))};
    const TCIELab labs[2] = {RGBToCIELab(0xFFFFFF), RGBToCIELab(0x2060A0)};

    // One bitmap is in a file and the other in memory, so both kinds of storage are read here.
    auto cmyk = MakeBitmap(2, 1, ieCMYK, true);
    std::memcpy(cmyk->GetScanline(0), inks, sizeof(inks));
    auto lab = MakeBitmap(2, 1, ieCIELab);
    std::memcpy(lab->GetScanline(0), labs, sizeof(labs));

    // The expected colours come from the conversion functions and not from fixed numbers, so the
    // test checks that both paths agree, whatever the formulas yield.
    const TRGB fromInk[2] = {CmykToRgb(inks[0]), CmykToRgb(inks[1])};
    const TRGB fromLab[2] = {CIELabToRGB(labs[0]), CIELabToRGB(labs[1])};
    // Inside std::pair the arrays become pointers to their first element, which gives both pairs
    // the same type and lets one loop handle them.
    for (const auto& [bitmap, colours] : {std::pair{cmyk.get(), fromInk}, std::pair{lab.get(), fromLab}}) {
        SCOPED_TRACE(int(bitmap->GetPixelFormat()));
        int32_t r = 0, g = 0, b = 0;
        ASSERT_TRUE(AverageColor(bitmap, r, g, b));
        EXPECT_EQ(r, (colours[0].r + colours[1].r) / 2);
        EXPECT_EQ(g, (colours[0].g + colours[1].g) / 2);
        EXPECT_EQ(b, (colours[0].b + colours[1].b) / 2);
    }
    // The two colours differ, so the average is not one of them by chance.
    EXPECT_FALSE(SameRGB(fromInk[0], fromInk[1]));
    EXPECT_FALSE(SameRGB(fromLab[0], fromLab[1]));
}

TEST(AverageColor, FailsOnlyOnAnEmptyBitmap)
{
    int32_t r = 0, g = 0, b = 0;
    TIEBitmap empty;
    EXPECT_FALSE(AverageColor(&empty, r, g, b));
    // Failure still writes the outputs: 128, a middle grey, replaces the 0 they held before.
    EXPECT_EQ(r, 128);

    auto cmyk = MakeBitmap(1, 1, ieCMYK);
    EXPECT_TRUE(AverageColor(cmyk.get(), r, g, b));
    auto lab = MakeBitmap(1, 1, ieCIELab);
    EXPECT_TRUE(AverageColor(lab.get(), r, g, b));
}

TEST(FindTwoColors, BlackIsBitZeroWhicheverColourComesFirst)
{
    for (bool whiteFirst : {false, true}) {
        auto pic = MakeBitmap(3, 2, ie24RGB);
        const TRGB black = MakeRGB(0, 0, 0), white = MakeRGB(255, 255, 255);
        // The flag swaps the first two pixels of the top row and nothing else, so both colours
        // occur in either pass. The bit for black must stay 0 even when white is met first.
        const bool isWhite[2][3] = {{whiteFirst, !whiteFirst, true}, {false, false, true}};
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                SetRGB(*pic, x, y, isWhite[y][x] ? white : black);
        TRGB c1{}, c2{};
        auto two = FindTwoColors(pic.get(), c1, c2);
        ASSERT_NE(two, nullptr);
        EXPECT_EQ(two->GetPixelFormat(), ie1g);
        EXPECT_TRUE(SameRGB(c1, black));
        EXPECT_TRUE(SameRGB(c2, white));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(GetBitAt(two->GetScanline(y), x), isWhite[y][x]) << x << "," << y;
    }
}

TEST(FindTwoColors, OneOrThreeColoursGiveNothing)
{
    auto pic = MakeBitmap(2, 2, ie24RGB);
    TRGB c1{}, c2{};
    // Relies on a newly allocated bitmap being zero-filled, so it holds exactly one colour.
    EXPECT_EQ(FindTwoColors(pic.get(), c1, c2), nullptr);  // all black
    SetRGB(*pic, 0, 0, MakeRGB(255, 0, 0));
    // Red, green and the two pixels still black make three colours.
    SetRGB(*pic, 1, 1, MakeRGB(0, 255, 0));
    EXPECT_EQ(FindTwoColors(pic.get(), c1, c2), nullptr);

    // Two colours that are not black and white: the darker is Color1.
    auto pal = MakeBitmap(2, 1, ie8p);
    // The lighter colour has palette index 0 but must become bit 1, so the bits follow brightness
    // and not the index or the order of the pixels.
    pal->SetPaletteEntry(0, 0x00FFFF00);  // yellow, light
    pal->SetPaletteEntry(1, 0x000000FF);  // blue, dark
    pal->GetScanline(0)[0] = 0;
    pal->GetScanline(0)[1] = 1;
    auto two = FindTwoColors(pal.get(), c1, c2);
    ASSERT_NE(two, nullptr);
    EXPECT_TRUE(SameRGB(c1, MakeRGB(0, 0, 255)));
    EXPECT_TRUE(SameRGB(c2, MakeRGB(255, 255, 0)));
    EXPECT_TRUE(GetBitAt(two->GetScanline(0), 0));
    EXPECT_FALSE(GetBitAt(two->GetScanline(0), 1));
}

TEST(FlipBitmap, MirrorsBilevelRowsLeftToRight)
{
    for (bool inFile : {false, true}) {
        // Ten pixels fill one byte and two bits of the next, which leaves six unused bits.
        // Reversing the 16 bits C0 00 would give 00 03 and put the pixels in the unused part; the
        // right answer is that value moved six bits to the left, 00 C0.
        auto bits = MakeBitmap(10, 2, ie1g, inFile);
        uint8_t* row = bits->GetScanline(0);
        row[0] = 0xC0;  // pixels 0 and 1
        row[1] = 0x00;
        bits->GetScanline(1)[0] = 0x80;  // pixel 0
        FlipBitmap(bits.get(), 0);
        // The row pointer is fetched again after the flip, so the checks do not depend on the old
        // one still being valid.
        row = bits->GetScanline(0);
        EXPECT_EQ(row[0], 0x00) << inFile;
        EXPECT_EQ(row[1], 0xC0) << inFile;  // pixels 8 and 9, nothing after them
        row = bits->GetScanline(1);
        EXPECT_EQ(row[0], 0x00) << inFile;
        EXPECT_EQ(row[1], 0x40) << inFile;  // pixel 9
    }
}

TEST(FlipBitmap, KeepsMultiBytePixelsWhole)
{
    auto wide = MakeBitmap(3, 1, ieRGB48);
    uint8_t pixels[18];
    // Each byte has its own number, so a swap inside a pixel is noticed too. Pixel 0 must end up
    // as bytes 12 to 17, in that order.
    for (int i = 0; i < 18; ++i)
        pixels[i] = uint8_t(i);
    std::memcpy(wide->GetScanline(0), pixels, 18);
    FlipBitmap(wide.get(), 0);
    const uint8_t* row = wide->GetScanline(0);
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(std::memcmp(row + p * 6, pixels + (2 - p) * 6, 6), 0) << p;
}

TEST(FlipBitmap, TurnsRowsUpsideDownWithTheAlphaChannel)
{
    for (bool inFile : {false, true}) {
        auto pic = MakeBitmap(2, 3, ie24RGB, inFile);
        for (int y = 0; y < 3; ++y) {
            // Red holds the row number and alpha holds 10 plus it. After the flip, row 0 has red 2
            // and alpha 12, which shows that both moved together.
            SetRGB(*pic, 0, y, MakeRGB(uint8_t(y), 0, 0));
            pic->SetAlpha(1, y, uint8_t(10 + y));
        }
        FlipBitmap(pic.get(), 1);
        for (int y = 0; y < 3; ++y) {
            EXPECT_EQ(pic->GetScanline(y)[2], 2 - y) << inFile;
            EXPECT_EQ(pic->GetAlpha(1, y), 12 - y) << inFile;
        }
        // The second flip, now left to right, works on the result of the first. Red 2 moves from
        // column 0 to column 1, where it is byte 1 * 3 + 2 = 5, and alpha 12 moves from column 1
        // to column 0.
        FlipBitmap(pic.get(), 0);
        EXPECT_EQ(pic->GetScanline(0)[5], 2);
        EXPECT_EQ(pic->GetAlpha(0, 0), 12);
    }
}

TEST(SameBitmap, ComparesSizeFormatRowsAndAlpha)
{
    // One bitmap is in memory and the other in a file: where the pixels are kept must not count as
    // a difference.
    auto a = MakeBitmap(5, 3, ie24RGB);
    auto b = MakeBitmap(5, 3, ie24RGB, true);
    SetRGB(*a, 4, 2, MakeRGB(1, 2, 3));
    SetRGB(*b, 4, 2, MakeRGB(1, 2, 3));
    EXPECT_TRUE(SameBitmap(a.get(), b.get()));

    b->SetAlpha(0, 0, 255);  // an alpha channel, even a fully opaque one
    EXPECT_FALSE(SameBitmap(a.get(), b.get()));
    a->SetAlpha(0, 0, 255);
    EXPECT_TRUE(SameBitmap(a.get(), b.get()));
    a->SetAlpha(1, 1, 7);
    EXPECT_FALSE(SameBitmap(a.get(), b.get()));

    auto c = MakeBitmap(5, 3, ie24RGB);
    auto d = MakeBitmap(5, 3, ie24RGB);
    // A single blue level in the middle row is enough to make the bitmaps differ.
    SetRGB(*d, 0, 1, MakeRGB(0, 0, 1));
    EXPECT_FALSE(SameBitmap(c.get(), d.get()));

    // Same bytes, different meaning.
    auto grey = MakeBitmap(4, 1, ie8g);
    auto pal = MakeBitmap(4, 1, ie8p);
    EXPECT_FALSE(SameBitmap(grey.get(), pal.get()));
    auto pal2 = MakeBitmap(4, 1, ie8p);
    EXPECT_TRUE(SameBitmap(pal.get(), pal2.get()));
    // The pixel bytes stay equal; only the colour behind index 0 changes, and that must count.
    pal2->SetPaletteEntry(0, 0x00FFFFFF);
    EXPECT_FALSE(SameBitmap(pal.get(), pal2.get()));
}

TEST(InvertBitmapRows, InvertsEveryByteOfOddLengthRows)
{
    auto bits = std::make_unique<TIEBitmap>();
    // The alignment is in bits and must be set before Allocate, which works out the row length. 17
    // pixels then take exactly 3 bytes, a length that steps of 2 or 4 bytes cannot cover evenly.
    bits->SetRowAlignment(8);
    ASSERT_TRUE(bits->Allocate(17, 2, ie1g));  // rows of 3 bytes
    ASSERT_EQ(bits->GetRowLen(), 3);
    // This marks the last byte of the last row, where a loop ending too early would leave 0x0F.
    bits->GetScanline(1)[2] = 0x0F;
    InvertBitmapRows(bits.get());
    for (int y = 0; y < 2; ++y) {
        const uint8_t* row = bits->GetScanline(y);
        EXPECT_EQ(row[0], 0xFF);
        EXPECT_EQ(row[1], 0xFF);
        // Byte 2 holds one pixel and seven unused bits, and the expected 0xFF shows that the
        // unused bits are inverted as well.
        EXPECT_EQ(row[2], y == 0 ? 0xFF : 0xF0);
    }
}
