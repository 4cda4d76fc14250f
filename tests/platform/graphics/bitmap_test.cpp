/*
 * Pins down how TBitmap stores pixels and how drawing through its canvas meets bytes reached
 * through ScanLine. Both routes lead to the same picture, so the tests write by one and check by
 * the other: row bytes must show up as Pixels colours, and drawn colours as row bytes. The usual
 * order is format, size, palette or row contents, then drawing. The later tests guard what drawing
 * must leave alone: row addresses, palette indexes, alpha bytes and pixels outside a clip.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"

namespace {
// One expected layout; a paletteSize of 0 stands for the formats that hold colours directly in the
// pixel.
struct FormatCase {
    TPixelFormat format;
    int bitsPerPixel;
    int paletteSize;
};
}  // namespace

TEST(Bitmap, FormatsHaveWindowsRowLayout)
{
    const FormatCase cases[] = {
        {pf1bit, 1, 2}, {pf8bit, 8, 256}, {pf15bit, 16, 0}, {pf16bit, 16, 0}, {pf24bit, 24, 0}, {pf32bit, 32, 0},
    };
    for (const FormatCase& c : cases) {
        TBitmap b;
        b.SetPixelFormat(c.format);
        b.SetSize(13, 3);
        EXPECT_EQ(b.GetPixelFormat(), c.format);
        // Rows are padded to whole 32-bit words. With 13 pixels, 1 bit each gives (13 + 31) / 32 *
        // 4 = 4 bytes, and 24 bits each gives (312 + 31) / 32 * 4 = 40 bytes, of which 39 hold
        // pixels.
        EXPECT_EQ(b.BytesPerLine(), (13 * c.bitsPerPixel + 31) / 32 * 4) << c.format;
        EXPECT_EQ(b.PaletteSize(), c.paletteSize);
        ASSERT_NE(b.ScanLine(0), nullptr);
        EXPECT_EQ(b.ScanLine(1) - b.ScanLine(0), b.BytesPerLine()) << "row 1 follows row 0 downwards";
        // Three rows mean valid indexes 0 to 2; the first index past either end yields null
        // instead of an address.
        EXPECT_EQ(b.ScanLine(3), nullptr);
        EXPECT_EQ(b.ScanLine(-1), nullptr);
    }
}

TEST(Bitmap, NewPixelsAndPaletteAreZero)
{
    TBitmap b;
    b.SetPixelFormat(pf8bit);
    b.SetSize(7, 5);
    // The loop runs over BytesPerLine, not the width, so the padding is checked too: 7 pixels of 8
    // bits take a row of 8 bytes.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < b.BytesPerLine(); ++x)
            EXPECT_EQ(b.ScanLine(y)[x], 0);
    TPaletteEntry pal[256];
    ASSERT_EQ(b.GetPaletteEntries(0, 256, pal), 256);
    for (const TPaletteEntry& e : pal)
        EXPECT_EQ(e, (TPaletteEntry{0, 0, 0, 0}));
}

TEST(Bitmap, OneBitPaletteIsBlackThenWhite)
{
    TBitmap b;
    b.SetPixelFormat(pf1bit);
    b.SetSize(9, 2);
    TPaletteEntry pal[2];
    ASSERT_EQ(b.GetPaletteEntries(0, 2, pal), 2);
    EXPECT_EQ(pal[0], (TPaletteEntry{0, 0, 0, 0}));
    EXPECT_EQ(pal[1], (TPaletteEntry{255, 255, 255, 0}));
    EXPECT_TRUE(b.Monochrome());
    // Most significant bit first: pixel 0 is bit 7 of byte 0.
    b.ScanLine(0)[0] = 0x80;
    EXPECT_EQ(b.Canvas()->Pixels(0, 0), clWhite);
    EXPECT_EQ(b.Canvas()->Pixels(1, 0), clBlack);
}

TEST(Bitmap, PixelBytesAreBlueGreenRed)
{
    TBitmap b24;
    b24.SetPixelFormat(pf24bit);
    b24.SetSize(2, 1);
    b24.Canvas()->SetPixels(1, 0, RGB(0x11, 0x22, 0x33));
    const uint8_t* row = b24.ScanLine(0);
    // Pixel 1 starts at byte 3, and its lowest byte is blue, so 0x33 comes first.
    EXPECT_EQ(row[3], 0x33);
    EXPECT_EQ(row[4], 0x22);
    EXPECT_EQ(row[5], 0x11);

    TBitmap b32;
    b32.SetPixelFormat(pf32bit);
    b32.SetSize(1, 1);
    uint8_t* p = b32.ScanLine(0);
    p[0] = 0x33;
    p[1] = 0x22;
    p[2] = 0x11;
    EXPECT_EQ(b32.Canvas()->Pixels(0, 0), RGB(0x11, 0x22, 0x33));
}

TEST(Bitmap, PaletteEntriesAreClippedToTheTable)
{
    TBitmap b;
    b.SetPixelFormat(pf8bit);
    b.SetSize(1, 1);
    const TPaletteEntry e[3] = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}};
    // Entries 254 and 255 are the last two of 256, so the third colour is dropped and the result
    // counts only those stored.
    EXPECT_EQ(b.SetPaletteEntries(254, 3, e), 2);
    TPaletteEntry out[2];
    // The buffer holds two entries although five are requested: the call must clip the count to
    // the table before writing, or it would run past the array.
    EXPECT_EQ(b.GetPaletteEntries(254, 5, out), 2);
    EXPECT_EQ(out[1], (TPaletteEntry{4, 5, 6, 0}));
    EXPECT_EQ(b.GetPaletteEntries(256, 1, out), 0);
    // Index 1 shows the colour of its palette entry.
    b.ScanLine(0)[0] = 255;
    EXPECT_EQ(b.Canvas()->Pixels(0, 0), RGB(4, 5, 6));
}

TEST(Bitmap, ResizeKeepsTheCommonArea)
{
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(4, 4);
    b.Canvas()->SetPixels(1, 1, clRed);
    b.Canvas()->SetPixels(3, 3, clBlue);
    // Narrower and taller at once: (1, 1) lies in both sizes and survives, (3, 3) is cut off, and
    // rows 4 and 5 are new and must be black.
    b.SetSize(2, 6);
    EXPECT_EQ(b.Width(), 2);
    EXPECT_EQ(b.Height(), 6);
    EXPECT_EQ(b.Canvas()->Pixels(1, 1), clRed);
    EXPECT_EQ(b.Canvas()->Pixels(1, 5), clBlack);

    TBitmap mono;
    mono.SetPixelFormat(pf1bit);
    mono.SetSize(12, 1);
    mono.ScanLine(0)[0] = 0xFF;
    mono.ScanLine(0)[1] = 0xFF;
    // Widths 12, 10 and 16 all need the same 4-byte row, so stale bits could easily survive in
    // place. Shrinking to 10 leaves pixels 8 and 9 in byte 1, the top two bits, hence 0xC0 after
    // widening.
    mono.SetSize(10, 1);
    mono.SetSize(16, 1);
    // Bits past the narrower width are not carried back in.
    EXPECT_EQ(mono.ScanLine(0)[1], 0xC0);
}

TEST(Bitmap, EmptyBitmapHasNoRows)
{
    TBitmap b;
    EXPECT_TRUE(b.Empty());
    b.SetSize(0, 5);
    EXPECT_TRUE(b.Empty());
    // A bitmap without width is empty, yet it remembers the height it was given.
    EXPECT_EQ(b.Height(), 5);
    EXPECT_EQ(b.ScanLine(0), nullptr);
    b.Canvas()->FillRect(Rect(0, 0, 5, 5));  // nothing to draw on, no crash
}

TEST(Bitmap, AssignCopiesDeeply)
{
    TBitmap a;
    a.SetPixelFormat(pf8bit);
    a.SetSize(3, 2);
    const TPaletteEntry e{10, 20, 30, 0};
    a.SetPaletteEntries(7, 1, &e);
    a.ScanLine(1)[2] = 7;
    a.SetTransparent(true);
    a.SetTransparentColor(clLime);
    TBitmap b;
    b.Assign(a);
    EXPECT_EQ(b.GetPixelFormat(), pf8bit);
    EXPECT_EQ(b.Width(), 3);
    EXPECT_EQ(b.ScanLine(1)[2], 7);
    EXPECT_TRUE(b.Transparent());
    EXPECT_EQ(b.TransparentColor(), clLime);
    EXPECT_NE(a.ScanLine(0), b.ScanLine(0));
    // Writing to the copy must leave the source's byte at 7, which fails if the two share pixel
    // memory.
    b.ScanLine(1)[2] = 9;
    EXPECT_EQ(a.ScanLine(1)[2], 7);
    EXPECT_EQ(b.Canvas()->Pixels(2, 0), clBlack);
}

TEST(Bitmap, DrawingOnAnIndexedBitmapKeepsUntouchedIndexes)
{
    // Entries 0 and 5 are both black: drawing elsewhere must not turn a 5
    // into a 0.
    TBitmap b;
    b.SetPixelFormat(pf8bit);
    b.SetSize(4, 1);
    const TPaletteEntry red{255, 0, 0, 0};
    b.SetPaletteEntries(9, 1, &red);
    b.ScanLine(0)[0] = 5;
    // Entry 9 is the only red one, so the drawn pixel must be stored as index 9, while pixel 0
    // must keep index 5 although entry 0 has the same colour.
    b.Canvas()->SetPixels(3, 0, clRed);
    EXPECT_EQ(b.ScanLine(0)[0], 5);
    EXPECT_EQ(b.ScanLine(0)[3], 9);
}

TEST(Bitmap, DrawingKeepsTheBytesOfUntouchedPixelsInEveryFormat)
{
    struct Case {
        const char* name;
        TPixelFormat format;
        TAlphaFormat alpha;
        std::vector<uint8_t> pixels;  // the first two pixels, as stored
    };
    // The values are chosen to suffer from a careless round trip. Straight alpha is the hardest:
    // 201 at alpha 10 premultiplies to about 8 and comes back as 204, and at alpha 0 the colour
    // would vanish altogether.
    const Case cases[] = {
        {"pf15bit", pf15bit, afIgnored, {0x34, 0x12, 0x0F, 0x70}},
        {"pf16bit", pf16bit, afIgnored, {0x34, 0x92, 0xFF, 0x07}},
        {"pf24bit", pf24bit, afIgnored, {50, 100, 200, 1, 2, 3}},
        {"pf32bit", pf32bit, afIgnored, {50, 100, 200, 7, 1, 2, 3, 0}},
        // Straight alpha: a see-through pixel keeps its colour, a faint one
        // keeps its exact bytes.
        {"pf32bit straight alpha", pf32bit, afDefined, {50, 100, 200, 0, 51, 101, 201, 10}},
        {"pf32bit premultiplied", pf32bit, afPremultiplied, {5, 6, 7, 10, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap b;
        b.SetPixelFormat(c.format);
        b.SetAlphaFormat(c.alpha);
        b.SetSize(4, 1);
        std::memcpy(b.ScanLine(0), c.pixels.data(), c.pixels.size());
        b.Canvas()->Brush()->SetColor(clRed);
        // Only pixel 3 is painted, so the stored bytes of pixels 0 and 1 have no reason to change.
        b.Canvas()->FillRect(Rect(3, 0, 4, 1));
        const uint8_t* row = b.ScanLine(0);
        EXPECT_EQ(std::vector<uint8_t>(row, row + c.pixels.size()), c.pixels);
        EXPECT_EQ(b.Canvas()->Pixels(3, 0), clRed);
    }
}

TEST(Bitmap, DrawingOnA24BitBitmapWritesBackIntoTheSameRows)
{
    // Callers keep row addresses between drawings: after the canvas drew,
    // the rows are where they were and hold what was drawn, padding zero.
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(3, 2);
    // The addresses are taken before drawing and used afterwards without asking again, as a caller
    // holding on to rows would do.
    uint8_t* const rows[2] = {b.ScanLine(0), b.ScanLine(1)};
    rows[0][0] = 9;
    b.Canvas()->Brush()->SetColor(RGB(10, 20, 30));
    b.Canvas()->FillRect(Rect(1, 1, 3, 2));
    ASSERT_EQ(b.ScanLine(0), rows[0]);
    ASSERT_EQ(b.ScanLine(1), rows[1]);
    // Three pixels use 9 bytes and the row is 12 long. Pixel 0 is outside the fill, pixels 1 and 2
    // hold 30, 20, 10 (blue, green, red), and three padding bytes follow.
    EXPECT_EQ(std::vector<uint8_t>(rows[1], rows[1] + 12),
              (std::vector<uint8_t>{0, 0, 0, 30, 20, 10, 30, 20, 10, 0, 0, 0}));
    EXPECT_EQ(rows[0][0], 9);
}

TEST(Bitmap, DrawingUnderAClipAndThenBeyondItSeesTheWholePicture)
{
    // A 24-bit picture written by rows; drawing first held to two rows,
    // then (in the same drawing) inverting everything: every pixel must
    // come out as the inverse of what it was, the clipped fill included.
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(5, 7);
    // Red depends on the column and green on the row without wrapping, so every pixel has its own
    // colour and a shifted or missing row shows up.
    auto was = [](int x, int y) { return RGB(uint8_t(40 * x + 3), uint8_t(30 * y + 1), uint8_t(x * y)); };
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 5; ++x) {
            const TColor c = was(x, y);
            uint8_t* p = b.ScanLine(y) + 3 * x;
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
    TCanvas& c = *b.Canvas();
    const int32_t saved = c.SaveDC();
    c.IntersectClipRect(Rect(1, 3, 4, 5));
    c.Brush()->SetColor(RGB(200, 100, 50));
    c.FillRect(Rect(0, 0, 5, 7));
    c.RestoreDC(saved);
    // The clip went away with RestoreDC, so this inversion reads pixels that the clipped fill
    // never needed; they must hold the picture written through the rows, not blanks.
    ASSERT_TRUE(PatBlt(c, 0, 0, 5, 7, DSTINVERT));
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 5; ++x) {
            const TColor before = x >= 1 && x < 4 && y >= 3 && y < 5 ? RGB(200, 100, 50) : was(x, y);
            // The mask drops the top byte that the complement sets. RGB(200, 100, 50), for
            // example, becomes RGB(55, 155, 205).
            ASSERT_EQ(c.Pixels(x, y), TColor(~before & 0xFFFFFF)) << x << "," << y;
        }
}

TEST(Bitmap, DrawingUnderClipsInSeveralPlacesKeepsEveryOtherPixel)
{
    // Two fills in one drawing, each held to its own clip, the second one
    // beside, above, below or across the first: both fills arrive, and
    // every pixel around and between them keeps its bytes.
    struct Case {
        const char* name;
        TRect first, second;
    };
    const Case cases[] = {
        {"right of it", Rect(1, 2, 3, 4), Rect(6, 3, 8, 5)},
        {"left of it", Rect(6, 3, 8, 5), Rect(1, 2, 3, 4)},
        {"above it", Rect(3, 6, 5, 8), Rect(4, 1, 7, 2)},
        {"below and left", Rect(5, 1, 8, 3), Rect(0, 6, 2, 9)},
        {"across it", Rect(2, 2, 5, 5), Rect(0, 3, 9, 4)},
    };
    auto was = [](int x, int y) { return RGB(uint8_t(25 * x + 3), uint8_t(20 * y + 1), uint8_t(x * y + 7)); };
    auto inside = [](const TRect& r, int x, int y) { return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom; };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TBitmap b;
        b.SetPixelFormat(pf24bit);
        b.SetSize(9, 10);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 9; ++x) {
                uint8_t* p = b.ScanLine(y) + 3 * x;
                p[0] = GetBValue(was(x, y));
                p[1] = GetGValue(was(x, y));
                p[2] = GetRValue(was(x, y));
            }
        TCanvas& c = *b.Canvas();
        const TColor fills[2] = {RGB(200, 100, 50), RGB(10, 220, 140)};
        const TRect clips[2] = {k.first, k.second};
        for (int i = 0; i < 2; ++i) {
            const int32_t saved = c.SaveDC();
            c.IntersectClipRect(clips[i]);
            c.Brush()->SetColor(fills[i]);
            // The fill asks for the whole surface each time, so only the clip confines it.
            c.FillRect(Rect(0, 0, 9, 10));
            c.RestoreDC(saved);
        }
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 9; ++x) {
                // The second clip is tested first because its fill was painted last. In "across
                // it" the two overlap in row 3, columns 2 to 4, where the second colour must win.
                const TColor want = inside(k.second, x, y) ? fills[1] : inside(k.first, x, y) ? fills[0] : was(x, y);
                ASSERT_EQ(c.Pixels(x, y), want) << x << "," << y;
            }
    }
}

TEST(Bitmap, FormatChangeConvertsPixels)
{
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(2, 1);
    b.Canvas()->SetPixels(0, 0, clWhite);
    b.SetPixelFormat(pf1bit);
    // The mask keeps just the bits of the two pixels: white sets bit 7, black leaves bit 6 clear.
    EXPECT_EQ(b.ScanLine(0)[0] & 0xC0, 0x80);
    b.SetPixelFormat(pf32bit);
    EXPECT_EQ(b.Canvas()->Pixels(0, 0), clWhite);
    EXPECT_EQ(b.Canvas()->Pixels(1, 0), clBlack);
}

TEST(Bitmap, TransparentColourDefaultsToTheBottomLeftPixel)
{
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(3, 3);
    // With three rows, y = 2 is the bottom one. The default is read from the picture until
    // SetTransparentColor replaces it.
    b.Canvas()->SetPixels(0, 2, clOlive);
    EXPECT_EQ(b.TransparentColor(), clOlive);
    b.SetTransparentColor(clRed);
    EXPECT_EQ(b.TransparentColor(), clRed);
}

TEST(Bitmap, ChangesFireOnChange)
{
    TBitmap b;
    int changes = 0;
    b.OnChange = [&](TObject*) { ++changes; };
    b.SetSize(2, 2);
    // Setting the size it already has is no change, so the count must stay at 1.
    b.SetSize(2, 2);
    EXPECT_EQ(changes, 1);
    b.SetPixelFormat(pf24bit);
    EXPECT_EQ(changes, 2);
}
