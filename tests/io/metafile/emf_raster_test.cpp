// EMF raster operations and mixes drawn as the platform draws them, per
// pixel: blits and brush boxes combined with what lies below, over a
// drawing and over nothing (the white of the device), early in a small
// file and late in one whose SVG is cut into many pieces.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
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
    int Slack = 0;  // how far each colour may be from the one expected
};

// The file drawn at Side x Side pixels (-1: its own size, 300 x 300).
void ExpectPixels(const Bytes& File, const std::vector<TPixel>& Pixels, int Slack, int32_t Side = -1)
{
    TVevuzIzIO IO(nullptr);
    TMemoryStream S;
    S.WriteBuffer(File.data(), int64_t(File.size()));
    S.SetPosition(0);
    IO.LoadMetafileFromStream(&S, Side, Side, true);
    ASSERT_FALSE(IO.Aborting);
    TIEBitmap& B = *IO.IEBitmap;
    ASSERT_EQ(B.GetWidth(), Side < 0 ? 300 : Side);
    ASSERT_EQ(B.GetHeight(), Side < 0 ? 300 : Side);
    // The first few pixels that differ are told.
    int Wrong = 0;
    for (const TPixel& P : Pixels) {
        const int Alpha = B.GetAlpha(P.X, P.Y);
        const TRGB C = B.GetPixelAsRGB(P.X, P.Y);
        const int Want[3] = {int(P.Colour & 0xFF), int((P.Colour >> 8) & 0xFF), int(P.Colour >> 16)};
        const int Got[3] = {C.r, C.g, C.b};
        bool Right = Alpha == (P.Drawn ? 255 : 0);
        for (int I = 0; I < 3 && P.Drawn; ++I)
            Right = Right && std::abs(Got[I] - Want[I]) <= Slack;
        if (!Right && ++Wrong <= 5)
            ADD_FAILURE() << "at " << P.X << ", " << P.Y << ": alpha " << Alpha << ", colour " << Got[0] << " "
                          << Got[1] << " " << Got[2] << "; expected "
                          << (P.Drawn ? "drawn " + std::to_string(Want[0]) + " " + std::to_string(Want[1]) + " " +
                                            std::to_string(Want[2])
                                      : std::string("nothing"));
    }
    EXPECT_EQ(Wrong, 0);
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
        E.Brush(Red).Rectangle(0, 0, 100, 100);
        C.Write(E);
        ExpectPixels(E.File(300, 300), C.Pixels, C.Slack);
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

enum : uint32_t {
    EmrSelectPalette = 48,
    EmrCreatePalette = 49,
    EmrSetPaletteEntries = 50,
    EmrRealizePalette = 52,
    EmrMaskBlt = 78,
    EmrPlgBlt = 79,
    EmrStretchDiBits = 81,
    EmrAlphaBlend = 114,
    EmrTransparentBlt = 116,
    EmrGradientFill = 118,
};

// A DIB's header and colour table, and its bits.
struct TDib {
    Bytes Info, Bits;
    Bytes Packed() const
    {
        Bytes P = Info;
        P.insert(P.end(), Bits.begin(), Bits.end());
        return P;
    }
};

TDib Header(int32_t Depth, int32_t W, int32_t H, uint32_t Compression, const Bytes& Table, uint32_t Used = 0)
{
    TDib D;
    for (const int64_t V : {int64_t(40), int64_t(W), int64_t(H)})
        Put32(D.Info, V);
    Put16(D.Info, 1);
    Put16(D.Info, Depth);
    for (const int64_t V : {int64_t(Compression), int64_t(0), int64_t(0), int64_t(0), int64_t(Used), int64_t(0)})
        Put32(D.Info, V);
    D.Info.insert(D.Info.end(), Table.begin(), Table.end());
    return D;
}

// A DIB of W x H pixels, stored from the bottom, each Colour(X, Y) with Y
// from the top: 24 bits, or 32 with Alpha(X, Y) as the fourth byte (the
// colour then premultiplied by the test).
TDib Pixels(int32_t W, int32_t H, const std::function<uint32_t(int, int)>& Colour,
            const std::function<uint8_t(int, int)>& Alpha = nullptr)
{
    const int32_t Depth = Alpha ? 32 : 24;
    TDib D = Header(Depth, W, H, 0, {});
    const int32_t Stride = (W * Depth / 8 + 3) / 4 * 4;
    for (int32_t Y = H - 1; Y >= 0; --Y) {
        const size_t Start = D.Bits.size();
        for (int32_t X = 0; X < W; ++X) {
            const uint32_t C = Colour(X, Y);
            D.Bits.insert(D.Bits.end(), {uint8_t(C >> 16), uint8_t(C >> 8), uint8_t(C)});
            if (Alpha)
                D.Bits.push_back(Alpha(X, Y));
        }
        D.Bits.resize(Start + size_t(Stride), 0);
    }
    return D;
}

// A monochrome DIB of W x H, Y from the top, its bits Set(X, Y).
TDib Mono(int32_t W, int32_t H, const std::function<bool(int, int)>& Set)
{
    TDib D = Header(1, W, H, 0, {0, 0, 0, 0, 255, 255, 255, 0});
    const int32_t Stride = (W + 31) / 32 * 4;
    for (int32_t Y = H - 1; Y >= 0; --Y) {
        Bytes Row(size_t(Stride), 0);
        for (int32_t X = 0; X < W; ++X)
            if (Set(X, Y))
                Row[size_t(X / 8)] |= uint8_t(0x80 >> (X % 8));
        D.Bits.insert(D.Bits.end(), Row.begin(), Row.end());
    }
    return D;
}

Bytes Table(std::initializer_list<uint32_t> Colours)
{
    Bytes T;
    for (const uint32_t C : Colours)
        T.insert(T.end(), {uint8_t(C >> 16), uint8_t(C >> 8), uint8_t(C), 0});
    return T;
}

// The offsets and sizes of a DIB placed at At in a record, appended.
void PutDibPlace(Bytes& Body, int64_t At, const TDib& D)
{
    for (const int64_t V : {At, int64_t(D.Info.size()), At + int64_t(D.Info.size()), int64_t(D.Bits.size())})
        Put32(Body, V);
}

void Identity(Bytes& Body)
{
    for (const uint32_t F : {0x3F800000u, 0u, 0u, 0x3F800000u, 0u, 0u})
        Put32(Body, F);
}

// StretchDIBits of the whole DIB onto (X, Y, W, H).
void StretchDib(TEmf& E, int32_t X, int32_t Y, int32_t W, int32_t H, int32_t SrcW, int32_t SrcH, const TDib& D,
                uint32_t Usage = 0, uint32_t Rop = SrcCopy)
{
    Bytes Body(16, 0);
    for (const int64_t V : {X, Y, 0, 0, SrcW, SrcH})
        Put32(Body, V);
    PutDibPlace(Body, 80, D);
    for (const int64_t V : {int64_t(Usage), int64_t(Rop), int64_t(W), int64_t(H)})
        Put32(Body, V);
    const Bytes P = D.Packed();
    Body.insert(Body.end(), P.begin(), P.end());
    E.Raw(EmrStretchDiBits, Body);
}

// TransparentBlt or AlphaBlend (StretchBlt's layout, Value where its
// raster operation is) of the whole DIB onto (X, Y, W, H).
void StretchLike(TEmf& E, uint32_t Type, int32_t X, int32_t Y, int32_t W, int32_t H, uint32_t Value, const TDib& D,
                 int32_t SrcW, int32_t SrcH)
{
    Bytes Body(16, 0);
    for (const int64_t V : {int64_t(X), int64_t(Y), int64_t(W), int64_t(H), int64_t(Value), int64_t(0), int64_t(0)})
        Put32(Body, V);
    Identity(Body);
    Put32(Body, 0);
    Put32(Body, 0);
    PutDibPlace(Body, 108, D);
    Put32(Body, SrcW);
    Put32(Body, SrcH);
    const Bytes P = D.Packed();
    Body.insert(Body.end(), P.begin(), P.end());
    E.Raw(Type, Body);
}

// MaskBlt of a W x H source onto (X, Y) with its mask.
void MaskBlt(TEmf& E, int32_t X, int32_t Y, int32_t W, int32_t H, uint32_t Rop, const TDib& Source, const TDib& Mask)
{
    Bytes Body(16, 0);
    for (const int64_t V : {int64_t(X), int64_t(Y), int64_t(W), int64_t(H), int64_t(Rop), int64_t(0), int64_t(0)})
        Put32(Body, V);
    Identity(Body);
    Put32(Body, 0);
    Put32(Body, 0);
    const int64_t SourceAt = 128, MaskAt = SourceAt + int64_t(Source.Packed().size());
    PutDibPlace(Body, SourceAt, Source);
    for (const int64_t V : {0, 0, 0})
        Put32(Body, V);
    PutDibPlace(Body, MaskAt, Mask);
    for (const TDib* D : {&Source, &Mask}) {
        const Bytes P = D->Packed();
        Body.insert(Body.end(), P.begin(), P.end());
    }
    E.Raw(EmrMaskBlt, Body);
}

// PlgBlt of the whole W x H source onto the parallelogram of the points
// for its top left, top right and bottom left corners, with a mask when
// given.
void PlgBlt(TEmf& E, std::initializer_list<int32_t> Points, int32_t W, int32_t H, const TDib& Source,
            const TDib* Mask = nullptr)
{
    Bytes Body(16, 0);
    for (const int32_t V : Points)
        Put32(Body, V);
    for (const int64_t V : {0, 0, W, H})
        Put32(Body, V);
    Identity(Body);
    Put32(Body, 0);
    Put32(Body, 0);
    const int64_t SourceAt = 140, MaskAt = SourceAt + int64_t(Source.Packed().size());
    PutDibPlace(Body, SourceAt, Source);
    for (const int64_t V : {0, 0, 0})
        Put32(Body, V);
    if (Mask != nullptr)
        PutDibPlace(Body, MaskAt, *Mask);
    else
        for (int I = 0; I < 4; ++I)
            Put32(Body, 0);
    for (const TDib* D : {&Source, Mask}) {
        if (D == nullptr)
            continue;
        const Bytes P = D->Packed();
        Body.insert(Body.end(), P.begin(), P.end());
    }
    E.Raw(EmrPlgBlt, Body);
}

struct TVertex {
    int32_t X, Y;
    uint32_t Colour;
};

// GradientFill of the vertices by Mode, the objects' vertex indexes.
void Gradient(TEmf& E, uint32_t Mode, std::initializer_list<TVertex> Vertices,
              std::initializer_list<uint32_t> Indexes)
{
    Bytes Body(16, 0);
    const size_t Each = Mode == 2 ? 3 : 2;
    for (const int64_t V : {int64_t(Vertices.size()), int64_t(Indexes.size() / Each), int64_t(Mode)})
        Put32(Body, V);
    for (const TVertex& V : Vertices) {
        Put32(Body, V.X);
        Put32(Body, V.Y);
        for (const uint32_t Shift : {0u, 8u, 16u})
            Put16(Body, int32_t(((V.Colour >> Shift) & 0xFF) << 8));
        Put16(Body, 0);
    }
    for (const uint32_t I : Indexes)
        Put32(Body, I);
    E.Raw(EmrGradientFill, Body);
}

// The colour table of palette indexes (DIB_PAL_COLORS).
Bytes Indexes(std::initializer_list<uint16_t> List)
{
    Bytes T;
    for (const uint16_t I : List)
        Put16(T, I);
    return T;
}

// A 4 x 2 picture as RLE8 or RLE4 runs: the bottom row four pixels of
// index 1 in one run; the top row an absolute run of 1, 2, 1 and the
// bitmap ended there, its last pixel passed over.
TDib RunLengths(bool Four)
{
    const Bytes Palette = Table({Red, Blue, Green});
    TDib D = Header(Four ? 4 : 8, 4, 2, Four ? 2 : 1, Palette, 3);
    if (Four)
        D.Bits = {4, 0x11, 0, 0, 0, 3, 0x12, 0x10, 0, 1, 0, 0};
    else
        D.Bits = {4, 1, 0, 0, 0, 3, 1, 2, 1, 0, 0, 1};
    return D;
}

// Where a destination of (60, 20) to (140, 60) is two halves or four
// quarters across, its left half over the red square.
TEST(EmfRaster, BitmapRecordsDrawAsThePlatformDraws)
{
    const TCase Cases[] = {
        {"TransparentBlt: the key colour left out",
         [](TEmf& E) {
             const TDib D = Pixels(2, 1, [](int X, int) { return X == 0 ? White : Blue; });
             StretchLike(E, EmrTransparentBlt, 60, 20, 80, 40, White, D, 2, 1);
         },
         {{70, 30, true, Red}, {120, 30, true, Blue}, {130, 30, true, Blue}}},
        {"AlphaBlend of the source's alpha",
         [](TEmf& E) {
             StretchLike(E, EmrAlphaBlend, 60, 20, 80, 40, 0x01FF0000,
                         Pixels(2, 1, [](int X, int) { return X == 0 ? 0u : Blue; },
                                [](int X, int) { return uint8_t(X == 0 ? 0 : 255); }),
                         2, 1);
         },
         {{70, 30, true, Red}, {120, 30, true, Blue}, {150, 30, false, 0}}},
        {"AlphaBlend of half the source's alpha, and a constant half",
         [](TEmf& E) {
             StretchLike(E, EmrAlphaBlend, 60, 20, 80, 40, 0x01FF0000,
                         Pixels(2, 1, [](int, int) { return Rgb(0, 0, 128); }, [](int, int) { return uint8_t(128); }),
                         2, 1);
             StretchLike(E, EmrAlphaBlend, 60, 70, 80, 20, 0x00800000, Pixels(1, 1, [](int, int) { return Blue; }),
                         1, 1);
         },
         {{70, 30, true, Rgb(127, 0, 128)}, {70, 75, true, Rgb(127, 0, 128)}},
         2},
        {"AlphaBlend of no constant alpha draws nothing",
         [](TEmf& E) {
             StretchLike(E, EmrAlphaBlend, 60, 20, 80, 40, 0, Pixels(1, 1, [](int, int) { return Blue; }), 1, 1);
         },
         {{70, 30, true, Red}, {120, 30, false, 0}}},
        {"MaskBlt: the source where the mask is set, the destination kept elsewhere",
         [](TEmf& E) {
             MaskBlt(E, 60, 20, 80, 40, 0xAACC0020, Pixels(80, 40, [](int, int) { return Blue; }),
                     Mono(80, 40, [](int X, int) { return X < 20 || (X >= 40 && X < 60); }));
         },
         {{70, 30, true, Blue}, {90, 30, true, Red}, {110, 30, true, Blue}, {130, 30, false, 0}}},
        {"MaskBlt of SRCINVERT where set and BLACKNESS elsewhere",
         [](TEmf& E) {
             MaskBlt(E, 60, 20, 80, 40, 0x00660046, Pixels(80, 40, [](int, int) { return Blue; }),
                     Mono(80, 40, [](int X, int) { return X < 20 || (X >= 40 && X < 60); }));
         },
         {{70, 30, true, Magenta}, {90, 30, true, Black}, {110, 30, true, Yellow}, {130, 30, true, Black}}},
        {"PlgBlt onto a rectangle",
         [](TEmf& E) {
             PlgBlt(E, {60, 20, 140, 20, 60, 60}, 2, 1, Pixels(2, 1, [](int X, int) { return X == 0 ? Blue : Green; }));
         },
         {{70, 30, true, Blue}, {130, 50, true, Green}, {150, 30, false, 0}}},
        {"PlgBlt mirrored, with a mask",
         [](TEmf& E) {
             const TDib Mask = Mono(2, 1, [](int X, int) { return X == 0; });
             PlgBlt(E, {140, 20, 60, 20, 140, 60}, 2, 1, Pixels(2, 1, [](int X, int) { return X == 0 ? Blue : Green; }),
                    &Mask);
         },
         {{70, 30, true, Red}, {130, 50, true, Blue}}},
        {"PlgBlt onto a parallelogram",
         [](TEmf& E) { PlgBlt(E, {100, 150, 200, 150, 150, 250}, 1, 1, Pixels(1, 1, [](int, int) { return Blue; })); },
         {{150, 160, true, Blue}, {240, 240, true, Blue}, {110, 240, false, 0}, {190, 160, true, Blue}}},
        {"GradientFill of rectangles across and down",
         [](TEmf& E) {
             Gradient(E, 0, {{0, 150, Black}, {256, 200, Red}}, {0, 1});
             Gradient(E, 1, {{0, 200, Blue}, {100, 264, White}}, {0, 1});
         },
         {{0, 160, true, Black}, {128, 160, true, Rgb(127, 0, 0)}, {255, 199, true, Rgb(254, 0, 0)},
          {256, 160, false, 0}, {50, 200, true, Blue}, {50, 232, true, Rgb(127, 127, 255)}, {50, 264, false, 0}}},
        {"GradientFill at twice the scale, shaded at each device pixel",
         [](TEmf& E) {
             E.Record(35, {0x40000000, 0, 0, 0x40000000, 0, 0});  // SetWorldTransform: twice as large
             Gradient(E, 0, {{0, 75, Black}, {128, 100, Red}}, {0, 1});
         },
         {{131, 160, true, Rgb(130, 0, 0)}, {255, 199, true, Rgb(254, 0, 0)}, {256, 160, false, 0}}},
        {"GradientFill of rectangles given from their right or bottom corner: each colour at its vertex",
         [](TEmf& E) {
             Gradient(E, 0, {{256, 150, Black}, {0, 200, Red}}, {0, 1});
             Gradient(E, 1, {{100, 264, White}, {0, 200, Blue}}, {0, 1});
         },
         {{0, 160, true, Red}, {128, 160, true, Rgb(127, 0, 0)}, {255, 160, true, Black}, {50, 200, true, Blue},
          {50, 232, true, Rgb(127, 127, 255)}, {50, 263, true, Rgb(251, 251, 255)}, {50, 264, false, 0}}},
        {"GradientFill under a mapping mirrored left to right: each colour where its vertex lands",
         [](TEmf& E) {
             E.Record(17, {8}).Record(9, {1, 1}).Record(11, {-1, 1}).Record(12, {300, 0});  // x = 300 - x
             Gradient(E, 0, {{10, 150, Black}, {110, 200, Red}}, {0, 1});
         },
         {{189, 160, false, 0}, {190, 160, true, Red}, {289, 160, true, Rgb(2, 0, 0)}, {290, 160, false, 0}}},
        {"GradientFill of a rectangle under a quarter turn: shaded across the upright box between its corners",
         [](TEmf& E) {
             // SetWorldTransform: (x, y) to (200 - y, 100 + x).
             E.Record(35, {0, 0x3F800000, 0xBF800000, 0, 0x43480000, 0x42C80000});
             Gradient(E, 0, {{0, 0, Black}, {100, 50, Red}}, {0, 1});
         },
         {{150, 150, true, Red}, {175, 110, true, Rgb(127, 0, 0)}, {199, 190, true, Rgb(5, 0, 0)},
          {145, 150, false, 0}, {200, 150, false, 0}, {175, 95, false, 0}, {175, 200, false, 0}}},
        {"GradientFill of a triangle: each pixel's corner inside it, shaded as that corner lies",
         [](TEmf& E) { Gradient(E, 2, {{100, 150, Red}, {200, 150, Green}, {100, 250, Blue}}, {0, 1, 2}); },
         {{100, 150, true, Red}, {149, 199, true, Rgb(5, 124, 124)}, {100, 248, true, Rgb(5, 0, 249)},
          {150, 200, false, 0}, {160, 240, false, 0}, {99, 200, false, 0}}},
        {"RLE8: its runs, its last pixel passed over",
         [](TEmf& E) { StretchDib(E, 60, 20, 80, 40, 4, 2, RunLengths(false)); },
         {{65, 25, true, Blue}, {85, 25, true, Green}, {105, 25, true, Blue}, {125, 25, false, 0},
          {65, 45, true, Blue}, {125, 45, true, Blue}}},
        {"RLE4: its runs, its last pixel passed over",
         [](TEmf& E) { StretchDib(E, 60, 20, 80, 40, 4, 2, RunLengths(true)); },
         {{65, 25, true, Blue}, {85, 25, true, Green}, {105, 25, true, Blue}, {125, 25, false, 0},
          {65, 45, true, Blue}, {125, 45, true, Blue}}},
        {"DIB_PAL_COLORS: indexes into the palette selected",
         [](TEmf& E) {
             const int32_t Palette = E.NextObject();
             E.Record(EmrCreatePalette, {Palette, 0x300 | 2 << 16, Yellow, Cyan});
             E.Record(EmrSelectPalette, {Palette});
             TDib D = Header(1, 2, 1, 0, Indexes({1, 0}), 2);
             D.Bits = {0x40, 0, 0, 0};
             StretchDib(E, 60, 20, 80, 40, 2, 1, D, 1);
         },
         {{70, 30, true, Cyan}, {120, 30, true, Yellow}}},
        {"SetPaletteEntries of the palette selected, drawn once it is realized; a PALETTEINDEX colour",
         [](TEmf& E) {
             const int32_t Palette = E.NextObject(), Brush = E.NextObject();
             E.Record(EmrCreatePalette, {Palette, 0x300 | 2 << 16, Yellow, Cyan});
             E.Record(EmrSelectPalette, {Palette});
             E.Record(EmrSetPaletteEntries, {Palette, 0, 1, Magenta});
             TDib D = Header(1, 2, 1, 0, Indexes({1, 0}), 2);
             D.Bits = {0x40, 0, 0, 0};
             StretchDib(E, 60, 20, 80, 40, 2, 1, D, 1);
             E.Record(EmrRealizePalette, {});
             StretchDib(E, 60, 120, 80, 40, 2, 1, D, 1);
             E.Record(39, {Brush, 0, 0x01000001, 0}).Record(37, {Brush}).Record(37, {int64_t(0x80000008)});
             E.Rectangle(60, 200, 141, 241);
         },
         {{70, 30, true, Cyan}, {120, 30, true, Yellow}, {70, 130, true, Cyan}, {120, 130, true, Magenta},
          {100, 220, true, Cyan}}},
        {"DIB_PAL_COLORS in a pattern brush",
         [](TEmf& E) {
             const int32_t Palette = E.NextObject(), Brush = E.NextObject();
             E.Record(EmrCreatePalette, {Palette, 0x300 | 2 << 16, Yellow, Cyan});
             E.Record(EmrSelectPalette, {Palette});
             TDib D = Header(1, 8, 8, 0, Indexes({1, 0}), 2);
             for (int Row = 0; Row < 8; ++Row)
                 D.Bits.insert(D.Bits.end(), {0x0F, 0, 0, 0});
             Bytes Body;
             Put32(Body, Brush);
             Put32(Body, 1);  // DIB_PAL_COLORS
             PutDibPlace(Body, 32, D);
             const Bytes P = D.Packed();
             Body.insert(Body.end(), P.begin(), P.end());
             E.Raw(94, Body);  // CreateDIBPatternBrushPt
             E.Record(37, {Brush}).Record(37, {int64_t(0x80000008)}).Rectangle(60, 20, 141, 61);
         },
         {{64, 30, true, Cyan}, {68, 30, true, Yellow}, {120, 50, true, Cyan}, {125, 50, true, Yellow}}},
        {"DIB_PAL_COLORS without a palette selected: the default one",
         [](TEmf& E) {
             TDib D = Header(1, 2, 1, 0, Indexes({16, 19}), 2);
             D.Bits = {0x40, 0, 0, 0};
             StretchDib(E, 60, 20, 80, 40, 2, 1, D, 1);
         },
         {{70, 30, true, Blue}, {120, 30, true, White}}},
    };
    for (const TCase& C : Cases)
        Expect(C);
}

enum : uint32_t {
    EmrSetBrushOrgEx = 13,
    EmrSetBkMode = 18,
    EmrSetTextColor = 24,
    EmrSetBkColor = 25,
    EmrSelectObject = 37,
    EmrCreateBrushIndirect = 39,
    EmrCreateMonoBrush = 93,
    EmrCreateDibPatternBrushPt = 94,
};
enum : uint32_t { PatPaint = 0xFB0A09, Psdpxax = 0xB8074A, Dspdxax = 0xE20746 };
enum : int32_t { HsVertical = 1, HsCross = 4 };

// A hatched brush selected.
void Hatch(TEmf& E, int32_t Style, uint32_t Colour)
{
    const int32_t Brush = E.NextObject();
    E.Record(EmrCreateBrushIndirect, {Brush, 2, Colour, Style}).Record(EmrSelectObject, {Brush});
}

// A pattern brush of the DIB selected: CreateMonoBrush or
// CreateDIBPatternBrushPt.
void PatternBrush(TEmf& E, uint32_t Type, const TDib& D, uint32_t Usage = 0)
{
    const int32_t Brush = E.NextObject();
    Bytes Body;
    Put32(Body, Brush);
    Put32(Body, Usage);  // DIB_RGB_COLORS unless told
    PutDibPlace(Body, 32, D);
    const Bytes P = D.Packed();
    Body.insert(Body.end(), P.begin(), P.end());
    E.Raw(Type, Body).Record(EmrSelectObject, {Brush});
}

// An 8 x 8 tile whose bits are set in its left half.
TDib LeftHalf()
{
    return Mono(8, 8, [](int X, int) { return X < 4; });
}

// A colour tile of four squares: yellow where the row's and column's
// halves differ, cyan where they agree.
uint32_t Squares(int X, int Y)
{
    return ((X & 7) < 4) != ((Y & 7) < 4) ? Yellow : Cyan;
}

// A blit whose operation takes both its bitmap and the brush takes the
// brush's hatch or bitmap pixel by pixel, aligned to the device's pixels
// from the brush origin; a hatch's background colour, or nothing in the
// transparent mode. Each blit lands on (60, 20) to (140, 60), its left
// half over the red square; every pixel from (50, 15) to (150, 65) is
// checked against the picture the records make.
TEST(EmfRaster, BlitsOfABitmapAndABrushTakeTheBrushPixelByPixel)
{
    struct TBrushCase {
        const char* Name;
        void (*Write)(TEmf& E);
        // The blit's result at X, Y, given what lay below it (drawn or not,
        // and its colour).
        TPixel (*Result)(int X, int Y, bool Below, uint32_t Colour);
    };
    const TBrushCase Cases[] = {
        {"MERGECOPY of white and a vertical hatch: blue on the background colour",
         [](TEmf& E) {
             Hatch(E, HsVertical, Blue);
             E.Record(EmrSetBkColor, {Green});
             Blit(E, 60, 20, 80, 40, MergeCopy, RowDib({White, White}));
         },
         [](int X, int Y, bool, uint32_t) { return TPixel{X, Y, true, X % 8 == 4 ? Blue : Green}; }},
        {"MERGECOPY in the transparent mode: the hatch's background left",
         [](TEmf& E) {
             Hatch(E, HsVertical, Blue);
             E.Record(EmrSetBkMode, {1});
             Blit(E, 60, 20, 80, 40, MergeCopy, RowDib({White, White}));
         },
         [](int X, int Y, bool Below, uint32_t Colour) {
             return X % 8 == 4 ? TPixel{X, Y, true, Blue} : TPixel{X, Y, Below, Colour};
         }},
        {"a cross hatch from the brush origin (3, 5)",
         [](TEmf& E) {
             Hatch(E, HsCross, Blue);
             E.Record(EmrSetBkColor, {Green}).Record(EmrSetBrushOrgEx, {3, 5});
             Blit(E, 60, 20, 80, 40, MergeCopy, RowDib({White, White}));
         },
         [](int X, int Y, bool, uint32_t) { return TPixel{X, Y, true, X % 8 == 7 || Y % 8 == 0 ? Blue : Green}; }},
        {"PATPAINT of white and a monochrome brush: the text colour's bits",
         [](TEmf& E) {
             E.Record(EmrSetTextColor, {Blue}).Record(EmrSetBkColor, {Black});
             PatternBrush(E, EmrCreateMonoBrush, LeftHalf());
             StretchDib(E, 60, 20, 80, 40, 1, 1, Pixels(1, 1, [](int, int) { return White; }), 0, PatPaint);
         },
         [](int X, int Y, bool Below, uint32_t Colour) {
             // The background's bits (black) leave the destination; the
             // text colour's are added to it, over the device's white too.
             if (X % 8 < 4)
                 return TPixel{X, Y, Below, Colour};
             return TPixel{X, Y, true, Below ? (Colour | Blue) : White};
         }},
        {"PSDPxax: the brush's bitmap where the source is black, the destination where white",
         [](TEmf& E) {
             PatternBrush(E, EmrCreateDibPatternBrushPt, Pixels(8, 8, Squares));
             StretchDib(E, 60, 20, 80, 40, 2, 1, Pixels(2, 1, [](int X, int) { return X == 0 ? White : Black; }), 0,
                        Psdpxax);
         },
         [](int X, int Y, bool Below, uint32_t Colour) {
             return X < 100 ? TPixel{X, Y, Below, Colour} : TPixel{X, Y, true, Squares(X, Y)};
         }},
        {"DSPDxax: the monochrome brush where the source is white, the destination where black",
         [](TEmf& E) {
             E.Record(EmrSetTextColor, {Magenta}).Record(EmrSetBkColor, {Cyan});
             PatternBrush(E, EmrCreateMonoBrush, LeftHalf());
             StretchDib(E, 60, 20, 80, 40, 2, 1, Pixels(2, 1, [](int X, int) { return X == 0 ? White : Black; }), 0,
                        Dspdxax);
         },
         [](int X, int Y, bool Below, uint32_t Colour) {
             return X < 100 ? TPixel{X, Y, true, X % 8 < 4 ? Cyan : Magenta} : TPixel{X, Y, Below, Colour};
         }},
        {"PATINVERT of a hatch, no bitmap",
         [](TEmf& E) {
             Hatch(E, HsVertical, Blue);
             E.Record(EmrSetBkColor, {Green});
             Blit(E, 60, 20, 80, 40, PatInvert);
         },
         [](int X, int Y, bool Below, uint32_t Colour) {
             const uint32_t Under = Below ? Colour : White;
             return TPixel{X, Y, true, Under ^ (X % 8 == 4 ? Blue : Green)};
         }},
    };
    for (const TBrushCase& C : Cases) {
        std::vector<TPixel> Expected;
        for (int Y = 15; Y < 65; ++Y)
            for (int X = 50; X < 150; ++X) {
                const bool Red = X < 100;
                const bool Inside = X >= 60 && X < 140 && Y >= 20 && Y < 60;
                Expected.push_back(Inside ? C.Result(X, Y, Red, Red ? Rgb(255, 0, 0) : 0)
                                          : TPixel{X, Y, Red, Red ? Rgb(255, 0, 0) : 0});
            }
        Expect(TCase{C.Name, C.Write, Expected});
    }
}

// A pattern brush fills with its pattern's pixels laid on the device's
// pixels from the brush origin: a monochrome one in the text colour (its 0
// bits) and the background colour (its 1 bits), with or without a colour
// table; a DIB one in its own colours. A fill of the null pen over (60, 20)
// to (140, 60), every pixel of (70, 30) to (130, 50) checked, at the file's
// own size and at twice it: the pattern keeps its period in pixels, as a
// hatch keeps its 8.
TEST(EmfRaster, PatternAndHatchBrushesLieOnTheDevicesPixels)
{
    struct TBrushCase {
        const char* Name;
        void (*Write)(TEmf& E);
        // The fill's colour at device pixel (X, Y).
        uint32_t (*Colour)(int X, int Y);
    };
    const TBrushCase Cases[] = {
        {"CreateMonoBrush without a colour table (DIB_PAL_INDICES)",
         [](TEmf& E) {
             E.Record(EmrSetTextColor, {Blue}).Record(EmrSetBkColor, {Green});
             TDib D = Header(1, 8, 8, 0, {});
             D.Bits = Mono(8, 8, [](int X, int) { return X < 4; }).Bits;
             PatternBrush(E, EmrCreateMonoBrush, D, 2);
         },
         [](int X, int) { return X % 8 < 4 ? Green : Blue; }},
        {"CreateMonoBrush, its table unused, from the brush origin (3, 5)",
         [](TEmf& E) {
             E.Record(EmrSetTextColor, {Magenta}).Record(EmrSetBkColor, {Cyan}).Record(EmrSetBrushOrgEx, {3, 5});
             PatternBrush(E, EmrCreateMonoBrush, Mono(8, 8, [](int, int Y) { return Y < 2; }));
         },
         [](int, int Y) { return (Y - 5 + 16) % 8 < 2 ? Cyan : Magenta; }},
        {"a one-bit DIB pattern of red and black, from the brush origin (3, 5)",
         [](TEmf& E) {
             E.Record(EmrSetBrushOrgEx, {3, 5});
             TDib D = Header(1, 8, 8, 0, Table({Red, Black}), 2);
             D.Bits = Mono(8, 8, [](int X, int Y) { return X == Y; }).Bits;
             PatternBrush(E, EmrCreateDibPatternBrushPt, D);
         },
         [](int X, int Y) { return (X - 3 + 16) % 8 == (Y - 5 + 16) % 8 ? Black : Red; }},
        {"a 24-bit DIB pattern of 6 x 4, from the brush origin (3, 5)",
         [](TEmf& E) {
             E.Record(EmrSetBrushOrgEx, {3, 5});
             PatternBrush(E, EmrCreateDibPatternBrushPt,
                          Pixels(6, 4, [](int X, int Y) { return X < 3 ? (Y < 2 ? Yellow : Blue) : Magenta; }));
         },
         [](int X, int Y) { return (X - 3 + 18) % 6 < 3 ? ((Y - 5 + 16) % 4 < 2 ? Yellow : Blue) : Magenta; }},
        {"a vertical hatch on its background colour",
         [](TEmf& E) {
             Hatch(E, HsVertical, Blue);
             E.Record(EmrSetBkColor, {Green});
         },
         [](int X, int) { return X % 8 == 4 ? Blue : Green; }},
    };
    for (const TBrushCase& C : Cases)
        for (const int32_t Scale : {1, 2}) {
            SCOPED_TRACE(C.Name);
            SCOPED_TRACE(Scale == 1 ? "at the file's size" : "at twice the file's size");
            TEmf E;
            C.Write(E);
            E.Record(EmrSelectObject, {int64_t(0x80000008)}).Rectangle(60, 20, 141, 61);
            std::vector<TPixel> Expected;
            for (int Y = 30 * Scale; Y < 50 * Scale; ++Y)
                for (int X = 70 * Scale; X < 130 * Scale; ++X)
                    Expected.push_back({X, Y, true, C.Colour(X, Y)});
            ExpectPixels(E.File(300, 300), Expected, 0, Scale == 1 ? -1 : 300 * Scale);
        }
}

}  // namespace
}  // namespace emf_raster
