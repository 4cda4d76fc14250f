// RenderBitmap and its short forms: zoom by nearest neighbour, clipping of
// every rectangle a caller can give, transparency and alpha against a
// background, each source pixel format, display adjustments, the caches,
// and the destinations it refuses.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "core/bitmap/iebitmap_test_support.h"
#include "core/convert/conversion_formulas.h"
#include "platform/graphics/bitmap.h"
#include "tests/core/render/render_test_support.h"

namespace {

// The destination is twice the source both ways, so destination column 14 and column 15 both come
// from source column 7. Two corners of each 2 x 2 block are compared, top left and bottom right,
// which is enough to show a block that starts one pixel late or ends one pixel early.
TEST(RenderBitmap, DoublingRepeatsEverySourcePixelOverTwoByTwo)
{
    TIEBitmap Src(100, 100, ie24RGB);
    FillCoordinates(Src);
    TIEBitmap Dst;
    MakeDest(Dst, 200, 200);
    Render(Src, Dst, 0, 0, 200, 200, 0, 0, 100, 100);
    for (int32_t J = 0; J < 100; ++J)
        for (int32_t K = 0; K < 100; ++K) {
            const TRGB Want = Src.GetPixelRGB(K, J);
            ASSERT_EQ(Dst.GetPixelRGB(2 * K, 2 * J), Want) << K << "," << J;
            ASSERT_EQ(Dst.GetPixelRGB(2 * K + 1, 2 * J + 1), Want) << K << "," << J;
        }
}

// With 100 columns drawn into 25 the step is 4, and nearest neighbour takes the first pixel of
// each group: destination column 24 shows source column 96. An averaging or centred shrink would
// fail here, since the expected colour is that of exactly one source pixel.
TEST(RenderBitmap, QuarterTakesEveryFourthPixel)
{
    TIEBitmap Src(100, 80, ie24RGB);
    FillCoordinates(Src);
    TIEBitmap Dst;
    MakeDest(Dst, 25, 20);
    Render(Src, Dst, 0, 0, 25, 20, 0, 0, 100, 80);
    for (int32_t Y = 0; Y < 20; ++Y)
        for (int32_t X = 0; X < 25; ++X)
            ASSERT_EQ(Dst.GetPixelRGB(X, Y), Src.GetPixelRGB(4 * X, 4 * Y));
}

TEST(RenderBitmap, NegativeDestinationSkipsTheCutOffSourceColumns)
{
    TIEBitmap Src(100, 10, ie24RGB);
    FillCoordinates(Src);
    TIEBitmap Dst;
    MakeDest(Dst, 120, 10);
    // At 1:1 a rectangle starting at -10 and 100 wide covers destination columns -10 to 89. The
    // first visible column, 0, must therefore show source column 10, and column 89 shows source
    // column 99; starting again from source column 0 at the bitmap's edge would shift the whole
    // picture.
    Render(Src, Dst, -10, 0, 100, 10, 0, 0, 100, 10);
    for (int32_t X = 0; X < 90; ++X)
        ASSERT_EQ(Dst.GetPixelRGB(X, 3), Src.GetPixelRGB(X + 10, 3));
    // Columns 90 to 119 lie beyond the drawn rectangle, so they must still hold the colour
    // MakeDest left there.
    for (int32_t X = 90; X < 120; ++X)
        ASSERT_EQ(Dst.GetPixelRGB(X, 3), Sentinel);
}

TEST(RenderBitmap, TransparencyScalesAnOpaqueSourceOverBlack)
{
    TIEBitmap Src(16, 16, ie24RGB);
    FillCoordinates(Src);
    for (int32_t Zoom : {1, 2}) {
        TIEBitmap Dst;
        MakeDest(Dst, 32, 32, TRGB{0, 0, 0});
        Render(Src, Dst, 0, 0, 16 * Zoom, 16 * Zoom, 0, 0, 16, 16, {.Transparency = 128});
        for (int32_t Y = 0; Y < 16; ++Y)
            for (int32_t X = 0; X < 16; ++X) {
                const TRGB V = Src.GetPixelRGB(X, Y);
                // Over black the background adds nothing, so the result is the weighted source
                // alone, rounded down: a channel of 201 at weight 128 gives 128 x 201 / 256 = 100.
                // At zoom 2 only the top left pixel of each block is compared.
                const TRGB Want{uint8_t(128 * V.b / 256), uint8_t(128 * V.g / 256), uint8_t(128 * V.r / 256)};
                ASSERT_EQ(Dst.GetPixelRGB(X * Zoom, Y * Zoom), Want) << "zoom " << Zoom;
            }
    }
}

TEST(RenderBitmap, AlphaBlendsAgainstTheBackground)
{
    // One row of white over a mid-grey background, alpha rising along it.
    TIEBitmap Src(256, 2, ie24RGB);
    FillRGB(Src, TRGB{255, 255, 255});
    for (int32_t X = 0; X < 256; ++X)
        for (int32_t Y = 0; Y < 2; ++Y)
            Src.SetAlpha(X, Y, uint8_t(X));
    const uint8_t Bg = 100;
    for (int32_t Transparency : {255, 200}) {
        TIEBitmap Dst;
        MakeDest(Dst, 256, 2, TRGB{Bg, Bg, Bg});
        Render(Src, Dst, 0, 0, 256, 2, 0, 0, 256, 2, {.UseAlpha = true, .Transparency = Transparency});
        // The smaller of pixel alpha and transparency decides the opacity; they are not
        // multiplied. At X = 255 with transparency 200 the weight is 200 and the result 100 + (200
        // x 155 >> 8) = 221. With transparency 255 the weight is raised to 256 and gives 255; a
        // weight of 255 would stop at 254.
        for (int32_t X = 0; X < 256; ++X) {
            // Opacity 255 weighs 256: a fully opaque pixel is the source's.
            const int32_t A = std::min(X, Transparency);
            const int32_t W = A == 255 ? 256 : A;
            const uint8_t Want = uint8_t(Bg + ((W * (255 - Bg)) >> 8));
            ASSERT_EQ(Dst.GetPixelRGB(X, 1), (TRGB{Want, Want, Want})) << X;
        }
        // A fully transparent pixel leaves the background colour.
        EXPECT_EQ(Dst.GetPixelRGB(0, 0), (TRGB{Bg, Bg, Bg}));
    }
    // Without UseAlpha the alpha channel does not count.
    TIEBitmap Dst;
    MakeDest(Dst, 256, 2, TRGB{Bg, Bg, Bg});
    Render(Src, Dst, 0, 0, 256, 2, 0, 0, 256, 2);
    EXPECT_EQ(Dst.GetPixelRGB(0, 0), (TRGB{255, 255, 255}));
}

TEST(RenderBitmap, WhollyOpaqueAlphaDrawsAsWithoutAlpha)
{
    TIEBitmap Src(8, 8, ie24RGB);
    FillCoordinates(Src);
    Src.GetAlphaChannel()->Fill(0);  // transparent bytes...
    // The flag is set after the fill, so it stands whatever Fill does with it. If the zero bytes
    // were read in spite of it, the pixel at (5, 6) would keep the background and the comparison
    // would fail.
    Src.GetAlphaChannel()->Full = true;  // ...that the channel promises away
    TIEBitmap Dst;
    MakeDest(Dst, 8, 8);
    Render(Src, Dst, 0, 0, 8, 8, 0, 0, 8, 8, {.UseAlpha = true});
    EXPECT_EQ(Dst.GetPixelRGB(5, 6), Src.GetPixelRGB(5, 6));
}

// A 6 x 4 picture of the format with varied samples (and a palette).
void FillVaried(TIEBitmap& B)
{
    const TIEPixelFormat F = B.GetPixelFormat();
    for (int32_t Y = 0; Y < B.GetHeight(); ++Y) {
        uint8_t* Row = B.GetScanline(Y);
        if (F == ie32f) {
            // The samples run from 0.0 to 1.0 with both ends included: X = 4, Y = 0 gives 16 / 16
            // = 1.0, while X = 4, Y = 1 wraps round to 0. They stay inside the unit range on
            // purpose of the modulus, so no value needs holding.
            for (int32_t X = 0; X < B.GetWidth(); ++X)
                StoreFloat(Row + X * 4, float((X * 4 + Y) % 17) / 16.0f);
            continue;
        }
        // Rounding up to whole bytes matters for the 1-bit format, where six pixels take 6 bits
        // and would otherwise give a length of 0. Only the bytes that carry pixels are written,
        // not any padding at the row's end.
        const int64_t Bytes = (int64_t(B.GetWidth()) * B.GetBitCount() + 7) / 8;
        for (int64_t I = 0; I < Bytes; ++I)
            Row[I] = uint8_t(I * 37 + Y * 101 + 5);
    }
    if (F == ie8p)
        for (int32_t I = 0; I < 256; ++I)
            B.SetPaletteEntry(I, uint32_t(I * 0x010305 + 0x203040) & 0xFFFFFF);
}

TEST(RenderBitmap, EverySourceFormatDrawsItsColours)
{
    const TIEPixelFormat Formats[] = {ie1g, ie8p, ie8g, ie16g, ie24RGB, ie32f, ieCMYK, ieRGB48, ieCIELab, ie32RGB};
    for (TIEPixelFormat F : Formats) {
        SCOPED_TRACE("format " + std::to_string(int(F)));
        TIEBitmap Src(6, 4, F);
        FillVaried(Src);
        for (int32_t Zoom : {1, 3}) {
            TIEBitmap Opaque, Half;
            MakeDest(Opaque, 18, 12);
            MakeDest(Half, 18, 12, TRGB{0, 0, 0});
            Render(Src, Opaque, 0, 0, 6 * Zoom, 4 * Zoom, 0, 0, 6, 4);
            Render(Src, Half, 0, 0, 6 * Zoom, 4 * Zoom, 0, 0, 6, 4, {.Transparency = 128});
            for (int32_t Y = 0; Y < 4 * Zoom; ++Y)
                for (int32_t X = 0; X < 6 * Zoom; ++X) {
                    // The expected colour comes from the source bitmap's own conversion to RGB, so
                    // this test ties the drawing to GetPixelAsRGB and not to colours worked out by
                    // hand. Integer division finds the source pixel: at zoom 3, destination
                    // columns 3, 4 and 5 all map to column 1. At weight 128 over black each
                    // channel is simply halved, rounding down.
                    const TRGB V = Src.GetPixelAsRGB(X / Zoom, Y / Zoom);
                    ASSERT_EQ(Opaque.GetPixelRGB(X, Y), V) << X << "," << Y << " zoom " << Zoom;
                    ASSERT_EQ(Half.GetPixelRGB(X, Y), (TRGB{uint8_t(V.b >> 1), uint8_t(V.g >> 1), uint8_t(V.r >> 1)}))
                        << X << "," << Y << " zoom " << Zoom;
                }
        }
    }
}

TEST(RenderBitmap, DisplayRangeOfGreySources)
{
    // ie16g without a range draws the high byte; with 0x1000..0x2000 the
    // word is stretched over the bytes.
    TIEBitmap Src(3, 1, ie16g);
    Src.SetPixel16(0, 0, 0x1234);
    Src.SetPixel16(1, 0, 0x1800);
    Src.SetPixel16(2, 0, 0xF000);
    TIEBitmap Dst;
    MakeDest(Dst, 3, 1);
    Render(Src, Dst, 0, 0, 3, 1, 0, 0, 3, 1);
    EXPECT_EQ(Dst.GetPixelRGB(0, 0), (TRGB{0x12, 0x12, 0x12}));
    Src.DisplayRangeMin = 0x1000;
    Src.DisplayRangeMax = 0x2000;
    // Dst needs no resetting between the two draws, because an opaque draw overwrites all three
    // pixels. Only the range on the source has changed, so any difference from the first draw
    // comes from it.
    Render(Src, Dst, 0, 0, 3, 1, 0, 0, 3, 1);
    EXPECT_EQ(Dst.GetPixelRGB(0, 0).g, 35);   // 0x234 / 0x1000 x 255
    EXPECT_EQ(Dst.GetPixelRGB(1, 0).g, 127);  // half way
    EXPECT_EQ(Dst.GetPixelRGB(2, 0).g, 255);  // held at the top

    // A 24-bit source maps each channel through the range.
    TIEBitmap Rgb(1, 1, ie24RGB);
    Rgb.SetPixelRGB(0, 0, 0x96'64'32);  // red 150, green 100, blue 50
    Rgb.DisplayRangeMin = 50;
    Rgb.DisplayRangeMax = 150;
    Render(Rgb, Dst, 0, 0, 1, 1, 0, 0, 1, 1);
    // The range is 100 wide, so blue 50 sits at its bottom and gives 0, green 100 gives 50 x 255 /
    // 100 = 127 rounded down, and red 150 reaches 255. TRGB lists blue first, hence the order of
    // the expected values.
    EXPECT_EQ(Dst.GetPixelRGB(0, 0), (TRGB{0, 127, 255}));
}

TEST(RenderBitmap, ContrastAndOffsetsAdjustColourSources)
{
    for (TIEPixelFormat F : {ie24RGB, ie32RGB}) {
        TIEBitmap Src(2, 1, F);
        Src.Fill(0);
        uint8_t* Row = Src.GetScanline(0);
        const int32_t Stride = F == ie24RGB ? 3 : 4;
        // Three bytes are set per pixel and the stride steps to the next one, so in the 32-bit
        // format the fourth byte keeps the zero from Fill. The same expected colours then serve
        // both formats.
        std::memset(Row, 192, 3);
        std::memset(Row + Stride, 100, 3);
        Src.Contrast = 10;
        TIEBitmap Dst;
        MakeDest(Dst, 2, 1);
        Render(Src, Dst, 0, 0, 2, 1, 0, 0, 2, 1);
        // Contrast 10 doubles the distance from 128: 192 becomes 128 + 2 x 64 = 256, held at 255,
        // and 100 becomes 128 - 2 x 28 = 72. Contrast -100 makes the factor 0, so every level
        // lands on 128.
        EXPECT_EQ(Dst.GetPixelRGB(0, 0), (TRGB{255, 255, 255})) << int(F);
        EXPECT_EQ(Dst.GetPixelRGB(1, 0), (TRGB{72, 72, 72})) << int(F);
        Src.Contrast = -100;
        Render(Src, Dst, 0, 0, 2, 1, 0, 0, 2, 1);
        EXPECT_EQ(Dst.GetPixelRGB(1, 0), (TRGB{128, 128, 128})) << int(F);
        // Offsets are red, green, blue; they count once the adjustments are
        // switched on.
        Src.Contrast = 0;
        Src.AdjustFlag = true;
        Src.ChannelOffsets[0] = 10;
        Src.ChannelOffsets[2] = -200;
        Render(Src, Dst, 0, 0, 2, 1, 0, 0, 2, 1);
        // Red is 100 + 10 = 110, green has no offset and stays 100, and blue is 100 - 200, held at
        // 0 instead of wrapping round to 156. Contrast was put back to 0 first so that the offsets
        // act alone.
        EXPECT_EQ(Dst.GetPixelRGB(1, 0), (TRGB{0, 100, 110})) << int(F);
    }
    // 48-bit: words through the same factor.
    TIEBitmap Src48(1, 1, ieRGB48);
    Src48.SetPixelRGB48(0, 0, TRGB48{0xC000, 0x6400, 0x8000});
    Src48.Contrast = 10;
    TIEBitmap Dst;
    MakeDest(Dst, 1, 1);
    Render(Src48, Dst, 0, 0, 1, 1, 0, 0, 1, 1);
    // In words, 0xC000 lies 0x4000 above the middle, so doubling passes the top and red is held at
    // 255. 0x6400 becomes 0x4800, whose high byte is 72, and 0x8000 is the middle and stays 128.
    // The result also fixes the channel order: TRGB48 starts with red, TRGB with blue.
    EXPECT_EQ(Dst.GetPixelRGB(0, 0), (TRGB{128, 72, 255}));
}

TEST(RenderBitmap, BlendOperationsReachTheDestination)
{
    TIEBitmap Src(4, 4, ie24RGB);
    FillRGB(Src, TRGB{200, 200, 200});
    TIEBitmap Dst;
    MakeDest(Dst, 4, 4, TRGB{100, 100, 100});
    Render(Src, Dst, 0, 0, 4, 4, 0, 0, 4, 4, {.BlendOp = ieboAdd});
    EXPECT_EQ(Dst.GetPixelRGB(2, 2), (TRGB{255, 255, 255}));

    // Even rows only, also when rows repeat at a zoom and may be reused.
    for (bool Reuse : {false, true}) {
        MakeDest(Dst, 4, 8, TRGB{100, 100, 100});
        // Four source rows over eight destination rows means rows 0 and 1 share source row 0, yet
        // only row 0 may be drawn. A row blend depends on the destination row, so copying the
        // finished row 0 into row 1 would give 200 where 100 must stay.
        Render(Src, Dst, 0, 0, 4, 8, 0, 0, 4, 4, {.ReuseRows = Reuse, .BlendOp = ieboEvenRows});
        for (int32_t Y = 0; Y < 8; ++Y)
            EXPECT_EQ(Dst.GetPixelRGB(1, Y).g, Y % 2 == 0 ? 200 : 100) << "row " << Y << " reuse " << Reuse;
    }
    // Through the alpha painter the blend result is what gets composited.
    MakeDest(Dst, 4, 4, TRGB{100, 100, 100});
    Render(Src, Dst, 0, 0, 4, 4, 0, 0, 4, 4, {.Transparency = 128, .BlendOp = ieboAdd});
    // The add gives 200 + 100, held at 255, and that is then laid over the background 100 at
    // weight 128: 100 + (128 x 155 >> 8) = 177. Weighting the source before adding would give
    // another value.
    EXPECT_EQ(Dst.GetPixelRGB(0, 0).r, 100 + ((128 * 155) >> 8));
}

TEST(RenderBitmap, FullAlphaGivesTheSourceAndZeroAlphaTheDestination)
{
    // Source colours against destinations darker, lighter and equal, at 1:1
    // (source spans composited as they lie) and doubled (gathered rows),
    // through the alpha channel and through the layer's transparency.
    const uint8_t Levels[] = {0, 1, 127, 128, 254, 255};
    TIEBitmap Src(6, 1, ie24RGB);
    for (int32_t X = 0; X < 6; ++X) {
        uint8_t* P = Src.GetScanline(0) + 3 * X;
        P[0] = Levels[X];
        P[1] = uint8_t(255 - Levels[X]);
        // Each channel runs through the levels in its own way, so a swapped channel shows. Pixel
        // 1, for instance, has blue 1, green 254 and red 254. The levels sit at the ends and the
        // middle, where a rounding slip of one would turn up.
        P[2] = Levels[5 - X];
    }
    for (uint8_t Bg : Levels)
        for (int32_t Zoom : {1, 2})
            for (int32_t Alpha : {0, 255}) {
                Src.GetAlphaChannel()->Fill(Alpha);
                // The flag has to be off even when the fill is 255; otherwise the channel would
                // count as wholly opaque and its bytes need not be read, leaving the per-pixel
                // path untested.
                Src.GetAlphaChannel()->Full = false;
                for (bool ByTransparency : {false, true}) {
                    TIEBitmap Dst;
                    MakeDest(Dst, 6 * Zoom, Zoom, TRGB{Bg, Bg, Bg});
                    // Only one source of opacity is at work in each draw: either the alpha channel
                    // with transparency 255, or the transparency with the alpha channel ignored.
                    // The check reads row Zoom - 1, which at zoom 2 is the repeated row.
                    Render(Src, Dst, 0, 0, 6 * Zoom, Zoom, 0, 0, 6, 1,
                           {.UseAlpha = !ByTransparency, .Transparency = ByTransparency ? Alpha : 255});
                    for (int32_t X = 0; X < 6 * Zoom; ++X) {
                        const TRGB Want = Alpha == 255 ? Src.GetPixelRGB(X / Zoom, 0) : TRGB{Bg, Bg, Bg};
                        ASSERT_EQ(Dst.GetPixelRGB(X, Zoom - 1), Want)
                            << "background " << int(Bg) << " zoom " << Zoom << " alpha " << Alpha << " by transparency "
                            << ByTransparency << " at " << X;
                    }
                }
            }
}

// Every drawn pixel of a coordinates source names its source pixel; the
// drawn area and the mapping must obey the rectangles whatever they are.
struct TGeometryCase {
    const char* Name;
    int32_t SrcW, SrcH, DstW, DstH;
    // Destination and source rectangles are given as origin and size, while Clip holds corners
    // whose x2 and y2 are themselves inside the clip. Clip counts only when HasClip is true.
    int32_t DX, DY, DW, DH, SX, SY, SW, SH;
    bool HasClip;
    TIERectangle Clip;
};

void CheckGeometry(const TGeometryCase& C, TIEPixelFormat SourceFormat, bool Reuse)
{
    SCOPED_TRACE(std::string(C.Name) + " format " + std::to_string(int(SourceFormat)) + " reuse " +
                 std::to_string(Reuse));
    TIEBitmap Src(C.SrcW, C.SrcH, ie24RGB);
    FillCoordinates(Src);
    if (SourceFormat != ie24RGB) {
        // A failed assertion here returns from this function alone, so the calling loop still goes
        // on to the next case. The picture is filled as 24-bit first and converted afterwards, so
        // both formats carry the same coordinates.
        ASSERT_TRUE(Src.SetPixelFormat(SourceFormat));
    }
    TIEBitmap Dst;
    MakeDest(Dst, C.DstW, C.DstH);
    Render(Src, Dst, C.DX, C.DY, C.DW, C.DH, C.SX, C.SY, C.SW, C.SH,
           {.Clip = C.HasClip ? &C.Clip : nullptr, .ReuseRows = Reuse});
    // The area the drawing may touch: destination rectangle, clip, Dest.
    int64_t X1 = std::max<int64_t>(C.DX, 0), Y1 = std::max<int64_t>(C.DY, 0);
    int64_t X2 = std::min<int64_t>(int64_t(C.DX) + C.DW - 1, C.DstW - 1);
    int64_t Y2 = std::min<int64_t>(int64_t(C.DY) + C.DH - 1, C.DstH - 1);
    if (C.HasClip) {
        X1 = std::max<int64_t>(X1, C.Clip.x1);
        Y1 = std::max<int64_t>(Y1, C.Clip.y1);
        X2 = std::min<int64_t>(X2, C.Clip.x2);
        Y2 = std::min<int64_t>(Y2, C.Clip.y2);
    }
    int32_t PrevRowY = -1;
    for (int32_t Y = 0; Y < C.DstH; ++Y) {
        int32_t PrevX = -1, RowY = -1;
        for (int32_t X = 0; X < C.DstW; ++X) {
            const TRGB P = Dst.GetPixelRGB(X, Y);
            const bool Inside = X >= X1 && X <= X2 && Y >= Y1 && Y <= Y2;
            if (!Inside) {
                ASSERT_EQ(P, Sentinel) << "drawn outside at " << X << "," << Y;
                continue;
            }
            ASSERT_TRUE(Drawn(P)) << "not drawn at " << X << "," << Y;
            const int32_t SourceX = SourceColumn(P);
            ASSERT_LT(SourceX, C.SrcW);
            // The source row is read back from the green byte, so a new case with a source higher
            // than 256 rows could not tell its rows apart.
            ASSERT_LT(P.g, C.SrcH);
            // Equal neighbours are allowed because enlarging repeats pixels; only a step backwards
            // is wrong. The exact column is not fixed here, just that it exists in the source and
            // the order holds.
            ASSERT_GE(SourceX, PrevX) << "columns run backwards at " << X << "," << Y;
            PrevX = SourceX;
            if (RowY < 0)
                RowY = P.g;
            ASSERT_EQ(P.g, RowY) << "one destination row mixes source rows at " << X << "," << Y;
        }
        if (RowY >= 0) {
            ASSERT_GE(RowY, PrevRowY) << "rows run backwards at " << Y;
            PrevRowY = RowY;
        }
    }
}

// An empty expected area is a case as well: for "clip outside" X2 becomes -10 while X1 is 0, so
// every destination pixel must keep the sentinel. In "one pixel" the rectangle covers all 81
// destination pixels, and each must show the single source pixel.
const TGeometryCase GeometryCases[] = {
    {"odd sizes", 7, 5, 17, 9, 3, 2, 13, 11, 0, 0, 7, 5, false, {}},
    {"negative offsets", 10, 10, 30, 20, -20, -7, 50, 30, 0, 0, 10, 10, false, {}},
    {"past the right and bottom", 10, 10, 17, 13, 15, 9, 100, 100, 0, 0, 10, 10, false, {}},
    {"clip partly outside", 20, 20, 30, 30, 0, 0, 40, 40, 0, 0, 20, 20, true, {-5, -5, 8, 100}},
    {"clip inside", 20, 20, 30, 30, 2, 3, 25, 25, 3, 4, 10, 10, true, {5, 6, 12, 20}},
    {"clip outside", 20, 20, 30, 30, 0, 0, 30, 30, 0, 0, 20, 20, true, {-50, -50, -10, -10}},
    {"clip beyond", 20, 20, 30, 30, 0, 0, 30, 30, 0, 0, 20, 20, true, {40, 0, 60, 29}},
    {"one pixel", 1, 1, 9, 9, -500, -500, 1000, 1000, 0, 0, 1, 1, false, {}},
    {"huge zoom", 16, 16, 20, 20, -1000000000, -1000000000, 2000000000, 2000000000, 0, 0, 16, 16, false, {}},
    {"huge shrink", 256, 256, 3, 3, 1, 1, 1, 1, 0, 0, 256, 256, false, {}},
    {"source past its edge", 64, 32, 40, 40, 0, 0, 40, 40, 50, 20, 40, 40, false, {}},
    {"negative source origin", 64, 32, 40, 40, 0, 0, 40, 40, -50, -20, 40, 40, false, {}},
    {"extreme arguments", 8, 8, 10, 10, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX,
     INT32_MAX, INT32_MAX, false, {}},
    {"extreme clip", 8, 8, 10, 10, 0, 0, 10, 10, 0, 0, 8, 8, true, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}},
    // Steps of exactly 1:1 although the widths differ by one pixel, with a
    // source rectangle that runs past the source's right edge.
    {"one to one past a wide source", 16390, 1, 16389, 1, 0, 0, 16389, 1, 5, 0, 16390, 1, false, {}},
};

TEST(RenderBitmap, RectanglesNeverReachOutsideEitherBitmap)
{
    for (const TGeometryCase& C : GeometryCases)
        for (TIEPixelFormat F : {ie24RGB, ie32RGB})
            for (bool Reuse : {false, true})
                CheckGeometry(C, F, Reuse);
}

TEST(RenderBitmap, DegenerateRectanglesDrawNothing)
{
    TIEBitmap Src(8, 8, ie24RGB);
    FillCoordinates(Src);
    // Each row is the destination x, y, width and height, then the same for the source. The later
    // rows have proper sizes but miss the 8 x 8 destination by touching its edge: x = 8 is the
    // first column outside it, and x = -8 with width 8 ends at column -1.
    const int32_t Cases[][8] = {
        {0, 0, 0, 8, 0, 0, 8, 8},   {0, 0, 8, 0, 0, 0, 8, 8},    {0, 0, 8, 8, 0, 0, 0, 8},
        {0, 0, 8, 8, 0, 0, 8, -3},  {0, 0, -8, 8, 0, 0, 8, 8},   {8, 0, 8, 8, 0, 0, 8, 8},
        {0, 8, 8, 8, 0, 0, 8, 8},   {-8, 0, 8, 8, 0, 0, 8, 8},   {0, -20, 8, 8, 0, 0, 8, 8},
    };
    for (const auto& A : Cases) {
        TIEBitmap Dst;
        MakeDest(Dst, 8, 8);
        const auto Before = PixelBytesOf(Dst);
        Render(Src, Dst, A[0], A[1], A[2], A[3], A[4], A[5], A[6], A[7], {.Transparency = 100});
        EXPECT_EQ(PixelBytesOf(Dst), Before) << A[0] << " " << A[1] << " " << A[2] << " " << A[3];
    }
}

TEST(RenderBitmap, RefusesDestinationsItCannotWriteSafely)
{
    TIEBitmap Src(8, 8, ie24RGB);
    FillCoordinates(Src);
    // 32-bit rows, and rows in a temporary file that are not all there at
    // once: left as they are.
    TIEBitmap Wide(8, 8, ie32RGB);
    Wide.Fill(0);
    const auto WideBefore = PixelBytesOf(Wide);
    Render(Src, Wide, 0, 0, 8, 8, 0, 0, 8, 8);
    EXPECT_EQ(PixelBytesOf(Wide), WideBefore);

    TIEBitmap InFile;
    ASSERT_TRUE(AllocateIn(InFile, TStorage::File, 8, 8, ie24RGB));
    // The location is checked first, so that the refusal seen below belongs to a bitmap that
    // really lies in a file.
    ASSERT_EQ(InFile.GetLocation(), ieFile);
    FillRGB(InFile, Sentinel);
    Render(Src, InFile, 0, 0, 8, 8, 0, 0, 8, 8);
    EXPECT_EQ(InFile.GetPixelRGB(3, 3), Sentinel);

    // Onto itself: refused rather than read while written.
    const auto SrcBefore = PixelBytesOf(Src);
    // The offset of one pixel makes a wrong draw visible: at (0, 0) a copy onto itself would leave
    // the same bytes, and the refusal could not be told from it.
    Render(Src, Src, 1, 1, 8, 8, 0, 0, 8, 8);
    EXPECT_EQ(PixelBytesOf(Src), SrcBefore);
}

TEST(RenderBitmap, ReusedRowsEqualPaintedRows)
{
    // A varied background shows any row copied where it must be painted.
    TIEBitmap Src(10, 10, ie24RGB);
    FillCoordinates(Src);
    for (int32_t X = 0; X < 10; ++X)
        for (int32_t Y = 0; Y < 10; ++Y)
            Src.SetAlpha(X, Y, uint8_t(25 * X));
    const TIERectangle Clip{3, 2, 40, 40};
    for (TIEPixelFormat F : {ie24RGB, ie32RGB, ie1g}) {
        TIEBitmap Source;
        // Every format starts from a new copy of the 24-bit source, so one conversion's losses do
        // not carry over to the next.
        Source.Assign(&Src);
        if (F != ie24RGB) {
            ASSERT_TRUE(Source.SetPixelFormat(F));
        }
        for (int32_t Transparency : {255, 150})
            for (bool UseAlpha : {false, true}) {
            std::vector<uint8_t> Bytes[2];
            for (int32_t Reuse = 0; Reuse < 2; ++Reuse) {
                TIEBitmap Dst;
                MakeDest(Dst, 50, 50);
                // Green rises by 5 with each row, up to 245, so wherever the background shows
                // through, a row copied from its neighbour carries the wrong green. Rows do repeat
                // here, 47 destination rows coming from 10, and the clip starts at row 2, inside
                // the first run of repeats.
                for (int32_t Y = 0; Y < 50; ++Y)
                    for (int32_t X = 0; X < 50; ++X)
                        Dst.SetPixelRGB(X, Y, uint32_t(Y * 5) << 8 | uint32_t(X));
                Render(Source, Dst, 0, 0, 45, 47, 0, 0, 10, 10,
                       {.Clip = &Clip, .UseAlpha = UseAlpha, .ReuseRows = Reuse == 1, .Transparency = Transparency});
                Bytes[Reuse] = PixelBytesOf(Dst);
            }
            EXPECT_EQ(Bytes[0], Bytes[1]) << "format " << int(F) << " transparency " << Transparency << " alpha "
                                          << UseAlpha;
            }
    }
}

TEST(RenderBitmap, CachedTablesServeTheNextCallAndBadOnesAreRebuilt)
{
    TIEBitmap Src(30, 20, ie24RGB);
    FillCoordinates(Src);
    TIEBitmap Fresh;
    MakeDest(Fresh, 64, 48);
    Render(Src, Fresh, 2, 1, 60, 45, 0, 0, 30, 20);

    std::vector<uint8_t*> Rows;
    std::vector<int32_t> Columns, RowMap;
    TIEBitmap Dst;
    MakeDest(Dst, 64, 48);
    Src.RenderBitmap(&Dst, Rows, Columns, RowMap, nullptr, 2, 1, 60, 45, 0, 0, 30, 20, false, false, 255, rfNone,
                     false, ieboCopy);
    // Rows has one entry for each of the destination's 48 rows, not just the 45 the rectangle
    // covers.
    EXPECT_EQ(Rows.size(), 48u);
    EXPECT_FALSE(Columns.empty());
    EXPECT_FALSE(RowMap.empty());
    // Again through the caches, with a clip: the same pixels.
    const TIERectangle Clip{10, 10, 30, 30};
    MakeDest(Dst, 64, 48);
    Src.RenderBitmap(&Dst, Rows, Columns, RowMap, &Clip, 2, 1, 60, 45, 0, 0, 30, 20, false, false, 255, rfNone,
                     false, ieboCopy);
    for (int32_t Y = 10; Y <= 30; ++Y)
        for (int32_t X = 10; X <= 30; ++X)
            ASSERT_EQ(Dst.GetPixelRGB(X, Y), Fresh.GetPixelRGB(X, Y));
    EXPECT_EQ(Dst.GetPixelRGB(9, 9), Sentinel);

    // Tables that no longer fit the source (too short, out of range) and
    // row addresses of another bitmap are not trusted.
    Columns.assign(3, 1000);
    RowMap.assign(200, -7);
    TIEBitmap Other;
    MakeDest(Other, 64, 48);
    Rows.assign(48, Other.GetScanline(0));
    MakeDest(Dst, 64, 48);
    Src.RenderBitmap(&Dst, Rows, Columns, RowMap, nullptr, 2, 1, 60, 45, 0, 0, 30, 20, false, false, 255, rfNone,
                     true, ieboCopy);
    EXPECT_EQ(PixelBytesOf(Dst), PixelBytesOf(Fresh));
    EXPECT_EQ(Other.GetPixelRGB(0, 0), Sentinel);
}

TEST(RenderBitmap, MemoryAndTemporaryFileSourcesDrawAlike)
{
    std::vector<uint8_t> Drawn[2];
    const TStorage Storages[] = {TStorage::Block, TStorage::File};
    for (int I = 0; I < 2; ++I) {
        TIEBitmap Src;
        ASSERT_TRUE(AllocateIn(Src, Storages[I], 37, 23, ie24RGB));
        FillPattern(Src, 9);
        TIEBitmap* Alpha = Src.GetAlphaChannel();
        for (int32_t Y = 0; Y < 23; ++Y)
            for (int32_t X = 0; X < 37; ++X)
                Alpha->SetPixel8(X, Y, uint8_t(X * 7 + Y));
        Alpha->Full = false;
        // The storage is checked after the pixels and alpha are written, so the comparison at the
        // end is truly between a memory block and a file. No colours are worked out here; the two
        // results need only be the same.
        EXPECT_EQ(StorageOf(Src), Storages[I]);
        TIEBitmap Dst;
        MakeDest(Dst, 90, 70, TRGB{40, 80, 120});
        // This draw is enlarged, blended and cut at both sides, as it spans columns -5 to 94 of
        // 90. The next one is opaque at 1:1 on top of part of it, so both ways of reading the
        // source feed one result.
        Render(Src, Dst, -5, 3, 100, 61, 2, 1, 33, 20, {.UseAlpha = true, .Transparency = 230});
        Render(Src, Dst, 10, 10, 37, 23, 0, 0, 37, 23);
        Drawn[I] = PixelBytesOf(Dst);
    }
    EXPECT_EQ(Drawn[0], Drawn[1]);
}

TEST(RenderBitmap, DrawsIntoPlatformBitmaps)
{
    TIEBitmap Src(50, 40, ie24RGB);
    FillCoordinates(Src);
    TIEBitmap Reference;
    MakeDest(Reference, 75, 60);
    Render(Src, Reference, 0, 0, 75, 60, 0, 0, 50, 40);

    TBitmap Platform;
    Platform.SetPixelFormat(pf24bit);
    Platform.SetSize(75, 60);
    Src.DrawToTBitmap(&Platform, 0, 0, 75, 60, 0, 0, 50, 40, 255, rfNone);
    // Rows are compared one at a time and over 75 x 3 = 225 bytes only, so neither padding nor the
    // order in which the platform stores its rows affects the result.
    for (int32_t Y = 0; Y < 60; ++Y)
        ASSERT_EQ(std::memcmp(Platform.ScanLine(Y), Reference.GetScanline(Y), 75 * 3), 0) << "row " << Y;
    // The caller's bitmap stays the caller's, its size and format as they were.
    EXPECT_EQ(Platform.Width(), 75);
    EXPECT_EQ(Platform.PixelFormat(), pf24bit);

    // A 32-bit platform bitmap is not written.
    TBitmap Wide;
    Wide.SetPixelFormat(pf32bit);
    Wide.SetSize(10, 10);
    Src.DrawToTBitmap(&Wide, 0, 0, 10, 10, 0, 0, 10, 10, 255, rfNone);
    // Byte 4 is the first byte of the second pixel in row 5; the check takes it that a newly sized
    // platform bitmap starts as zeros.
    EXPECT_EQ(Wide.ScanLine(5)[4], 0);

    // Into a platform-bitmap location of a TIEBitmap.
    TIEBitmap InPlatform;
    ASSERT_TRUE(AllocateIn(InPlatform, TStorage::Platform, 75, 60, ie24RGB));
    ASSERT_EQ(InPlatform.GetLocation(), ieTBitmap);
    Src.DrawToTIEBitmap(&InPlatform, 0, 0, 75, 60, 0, 0, 50, 40, 255, rfNone);
    EXPECT_EQ(PixelBytesOf(InPlatform), PixelBytesOf(Reference));

    // A source held in a platform bitmap draws as the same in memory.
    TIEBitmap PlatformSource;
    ASSERT_TRUE(AllocateIn(PlatformSource, TStorage::Platform, 50, 40, ie24RGB));
    FillCoordinates(PlatformSource);
    TIEBitmap FromPlatform;
    MakeDest(FromPlatform, 75, 60);
    Render(PlatformSource, FromPlatform, 0, 0, 75, 60, 0, 0, 50, 40);
    EXPECT_EQ(PixelBytesOf(FromPlatform), PixelBytesOf(Reference));
}

}  // namespace
