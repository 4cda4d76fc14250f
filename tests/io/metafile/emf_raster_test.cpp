// EMF raster operations and mixes drawn as the platform draws them, per
// pixel: blits and brush boxes combined with what lies below, over a
// drawing and over nothing (the white of the device), early in a small
// file and late in one whose SVG is cut into many pieces.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "io/component/vevuzizio.h"
#include "platform/system/streams.h"
#include "tests/io/metafile/metafile_fixtures.h"

namespace emf_raster {
namespace {

using Bytes = std::vector<uint8_t>;
using metafile_fixture::Put16;
using metafile_fixture::Put32;
using metafile_fixture::Rgb;
using metafile_fixture::TEmf;

enum : uint32_t { EmrSetRop2 = 20, EmrBitBlt = 76, EmrStretchBlt = 77 };
enum : uint32_t {
    SrcCopy = 0xCC0020,
    SrcPaint = 0xEE0086,
    SrcAnd = 0x8800C6,
    SrcInvert = 0x660046,
    MergeCopy = 0xC000CA,
    PatCopy = 0xF00021,
    PatInvert = 0x5A0049,
    DstInvert = 0x550009,
    Blackness = 0x000042,
    Whiteness = 0xFF0062,
};
constexpr int32_t R2Not = 6, R2XorPen = 7, R2Nop = 11;

const uint32_t Red = Rgb(255, 0, 0), Green = Rgb(0, 255, 0), Blue = Rgb(0, 0, 255), White = Rgb(255, 255, 255),
               Black = 0, Cyan = Rgb(0, 255, 255), Magenta = Rgb(255, 0, 255), Yellow = Rgb(255, 255, 0);

// A packed 24-bit DIB, stored from the bottom, of one row of the colours
// given.
Bytes RowDib(const std::vector<uint32_t>& Colours)
{
    const int32_t Width = int32_t(Colours.size()), Stride = (Width * 3 + 3) / 4 * 4;
    Bytes D;
    for (const int64_t V : {int64_t(40), int64_t(Width), int64_t(1)})
        Put32(D, V);
    Put16(D, 1);
    Put16(D, 24);
    for (const int64_t V : {0, Stride, 0, 0, 0, 0})
        Put32(D, V);
    for (const uint32_t C : Colours)
        D.insert(D.end(), {uint8_t(C >> 16), uint8_t(C >> 8), uint8_t(C)});
    D.insert(D.end(), size_t(Stride - Width * 3), 0);
    return D;
}

// StretchBlt of the whole DIB (one row) onto (X, Y, W, H) by Rop; without
// a DIB, the brush's blit (PatBlt) as BitBlt records it.
void Blit(TEmf& E, int32_t X, int32_t Y, int32_t W, int32_t H, uint32_t Rop, const Bytes& Dib = {})
{
    Bytes Body;
    for (const int64_t V : {0, 0, 0, 0})
        Put32(Body, V);
    for (const int64_t V : {int64_t(X), int64_t(Y), int64_t(W), int64_t(H), int64_t(Rop), int64_t(0), int64_t(0)})
        Put32(Body, V);
    for (const uint32_t F : {0x3F800000u, 0u, 0u, 0x3F800000u, 0u, 0u})  // the source's identity transform
        Put32(Body, F);
    Put32(Body, 0);  // the source's background colour
    Put32(Body, 0);  // DIB_RGB_COLORS
    const int64_t Fixed = 8 + 100;
    const int64_t InfoBytes = Dib.empty() ? 0 : 40;
    for (const int64_t V : {Dib.empty() ? 0 : Fixed, InfoBytes, Dib.empty() ? 0 : Fixed + 40,
                            int64_t(Dib.empty() ? 0 : Dib.size() - 40)})
        Put32(Body, V);
    Put32(Body, Dib.empty() ? 0 : int64_t(Dib.size() - 40));  // the source's width
    Put32(Body, Dib.empty() ? 0 : 1);
    Body.insert(Body.end(), Dib.begin(), Dib.end());
    E.Raw(EmrStretchBlt, Body);
}

struct TPixel {
    int32_t X, Y;
    bool Drawn;
    uint32_t Colour;  // COLORREF, when drawn
};

struct TCase {
    const char* Name;
    void (*Write)(TEmf& E);
    std::vector<TPixel> Pixels;
};

void ExpectPixels(const Bytes& File, const std::vector<TPixel>& Pixels)
{
    TVevuzIzIO IO(nullptr);
    TMemoryStream S;
    S.WriteBuffer(File.data(), int64_t(File.size()));
    S.SetPosition(0);
    IO.LoadMetafileFromStream(&S, -1, -1, true);
    ASSERT_FALSE(IO.Aborting);
    TIEBitmap& B = *IO.IEBitmap;
    ASSERT_EQ(B.GetWidth(), 300);
    ASSERT_EQ(B.GetHeight(), 300);
    for (const TPixel& P : Pixels) {
        if (!P.Drawn) {
            EXPECT_EQ(B.GetAlpha(P.X, P.Y), 0) << P.X << ", " << P.Y;
            continue;
        }
        EXPECT_EQ(B.GetAlpha(P.X, P.Y), 255) << P.X << ", " << P.Y;
        const TRGB C = B.GetPixelAsRGB(P.X, P.Y);
        EXPECT_EQ((std::vector<int>{C.r, C.g, C.b}),
                  (std::vector<int>{int(P.Colour & 0xFF), int((P.Colour >> 8) & 0xFF), int(P.Colour >> 16)}))
            << P.X << ", " << P.Y;
    }
}

// Each case after a red square (0, 0) to (100, 100), drawn early, and late
// after hundreds of small shapes in the bottom right corner.
void Expect(const TCase& C)
{
    SCOPED_TRACE(C.Name);
    for (const bool Late : {false, true}) {
        SCOPED_TRACE(Late ? "late" : "early");
        TEmf E;
        if (Late)
            for (int I = 0; I < 600; ++I)
                E.Brush(Rgb(uint8_t(I), 0, 200)).Rectangle(280 + I % 15, 280 + I % 13, 290 + I % 7, 290 + I % 9);
        E.Brush(Red).Rectangle(0, 0, 101, 101);
        C.Write(E);
        ExpectPixels(E.File(300, 300), C.Pixels);
    }
}

// Each blit lands on (60, 20) to (140, 60): its left half over the red
// square, the right over nothing; its bitmap's two halves land on
// 60-99 and 100-139.
TEST(EmfRaster, BlitsCombineTheirSourceBrushAndDestination)
{
    const TCase Cases[] = {
        {"SRCAND of white and black",
         [](TEmf& E) { Blit(E, 60, 20, 80, 40, SrcAnd, RowDib({White, Black})); },
         {{70, 30, true, Red}, {120, 30, true, Black}, {50, 30, true, Red}}},
        {"SRCAND of black and white: white over nothing leaves it",
         [](TEmf& E) { Blit(E, 60, 20, 80, 40, SrcAnd, RowDib({Black, White})); },
         {{70, 30, true, Black}, {120, 30, false, 0}}},
        {"a mask by SRCPAINT, then its picture by SRCAND",
         [](TEmf& E) {
             Blit(E, 20, 20, 160, 40, SrcPaint, RowDib({White, Black, White, Black}));
             Blit(E, 20, 20, 160, 40, SrcAnd, RowDib({Blue, White, Green, White}));
         },
         {{30, 30, true, Blue}, {70, 30, true, Red}, {120, 30, true, Green}, {170, 30, false, 0},
          {10, 30, true, Red}}},
        {"SRCINVERT", [](TEmf& E) { Blit(E, 60, 20, 80, 40, SrcInvert, RowDib({White, White})); },
         {{70, 30, true, Cyan}, {120, 30, true, Black}}},
        {"SRCPAINT", [](TEmf& E) { Blit(E, 60, 20, 80, 40, SrcPaint, RowDib({Blue, Blue})); },
         {{70, 30, true, Magenta}, {120, 30, true, White}}},
        {"MERGECOPY: the brush and the source",
         [](TEmf& E) {
             E.Brush(Green);
             Blit(E, 60, 20, 80, 40, MergeCopy, RowDib({White, Cyan}));
         },
         {{70, 30, true, Green}, {120, 30, true, Green}, {50, 30, true, Red}}},
        {"SRCCOPY", [](TEmf& E) { Blit(E, 60, 20, 80, 40, SrcCopy, RowDib({Blue, Green})); },
         {{70, 30, true, Blue}, {120, 30, true, Green}}},
        {"PATCOPY", [](TEmf& E) { E.Brush(Green); Blit(E, 60, 20, 80, 40, PatCopy); },
         {{70, 30, true, Green}, {120, 30, true, Green}}},
        {"PATINVERT", [](TEmf& E) { E.Brush(Green); Blit(E, 60, 20, 80, 40, PatInvert); },
         {{70, 30, true, Yellow}, {120, 30, true, Magenta}, {50, 30, true, Red}}},
        {"DSTINVERT", [](TEmf& E) { Blit(E, 60, 20, 80, 40, DstInvert); },
         {{70, 30, true, Cyan}, {120, 30, true, Black}, {70, 70, true, Red}}},
        {"DSTINVERT twice", [](TEmf& E) { Blit(E, 60, 20, 80, 40, DstInvert); Blit(E, 60, 20, 80, 40, DstInvert); },
         {{70, 30, true, Red}, {120, 30, true, White}}},
        {"BLACKNESS", [](TEmf& E) { Blit(E, 60, 20, 80, 40, Blackness); },
         {{70, 30, true, Black}, {120, 30, true, Black}}},
        {"WHITENESS", [](TEmf& E) { Blit(E, 60, 20, 80, 40, Whiteness); },
         {{70, 30, true, White}, {120, 30, true, White}}},
    };
    for (const TCase& C : Cases)
        Expect(C);
}

// SetROP2's mixes: the fill and then the outline each combined with the
// pixels below; a mix set back to the pen's copy draws as before.
TEST(EmfRaster, MixesCombineShapesWithThePixelsBelow)
{
    const TCase Cases[] = {
        {"R2_XORPEN",
         [](TEmf& E) { E.Record(EmrSetRop2, {R2XorPen}).Brush(Blue).Rectangle(60, 20, 141, 61); },
         {{70, 30, true, Magenta}, {120, 30, true, Yellow}, {50, 30, true, Red}}},
        {"R2_XORPEN twice",
         [](TEmf& E) {
             E.Record(EmrSetRop2, {R2XorPen}).Brush(Blue).Rectangle(60, 20, 141, 61).Rectangle(60, 20, 141, 61);
         },
         {{70, 30, true, Red}, {120, 30, true, White}}},
        {"R2_NOT", [](TEmf& E) { E.Record(EmrSetRop2, {R2Not}).Brush(Blue).Rectangle(60, 20, 141, 61); },
         {{70, 30, true, Cyan}, {120, 30, true, Black}}},
        {"R2_NOP", [](TEmf& E) { E.Record(EmrSetRop2, {R2Nop}).Brush(Blue).Rectangle(60, 20, 141, 61); },
         {{70, 30, true, Red}, {120, 30, false, 0}}},
        {"R2_XORPEN, then R2_COPYPEN",
         [](TEmf& E) {
             E.Record(EmrSetRop2, {R2XorPen}).Brush(Blue).Rectangle(60, 20, 141, 61);
             E.Record(EmrSetRop2, {13}).Brush(Green).Rectangle(60, 40, 141, 61);
         },
         {{70, 30, true, Magenta}, {70, 50, true, Green}, {120, 50, true, Green}}},
    };
    for (const TCase& C : Cases)
        Expect(C);
}

}  // namespace
}  // namespace emf_raster
