// What is drawn under a clip region of many rectangles (hundreds of runs,
// which the raster lays run by run): strokes, text, bitmaps, brushes,
// gradients, raster operations and flood fills, in EMF and WMF, come out
// as they do without the clip where the region holds, and leave the
// pixels below where it does not; and a rectangle outlined by the default
// pen under 40,000 holes is drawn.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "io/component/vevuzizio.h"
#include "platform/system/streams.h"
#include "tests/helper_process.h"
#include "tests/io/metafile/heavy_metafiles.h"
#include "tests/io/metafile/metafile_fixtures.h"

namespace emf_clip_region {
namespace {

using metafile_fixture::Bytes;
using metafile_fixture::Put16;
using metafile_fixture::Put32;
using metafile_fixture::Rgb;
using metafile_fixture::TEmf;
using metafile_fixture::TWmf;

constexpr int32_t Side = 300;
const uint32_t Below = Rgb(200, 200, 160), Red = Rgb(220, 20, 20), Blue = Rgb(20, 40, 220);

// 20 x 20 holes of 4 x 4 pixels, 15 apart: a region of some 440 runs.
bool InHole(int32_t X, int32_t Y)
{
    X -= 10;
    Y -= 10;
    return X >= 0 && Y >= 0 && X < 300 && Y < 300 && X % 15 < 4 && Y % 15 < 4;
}

template <typename F>
void EachHole(F&& Hole)
{
    for (int32_t I = 0; I < 20; ++I)
        for (int32_t J = 0; J < 20; ++J)
            Hole(10 + 15 * I, 10 + 15 * J);
}

struct TPicture {
    std::vector<TRGB> Colours;
    std::vector<int> Alpha;
};

TPicture Read(const Bytes& File)
{
    TVevuzIzIO IO(nullptr);
    TMemoryStream S;
    S.WriteBuffer(File.data(), int64_t(File.size()));
    S.SetPosition(0);
    IO.LoadMetafileFromStream(&S, -1, -1, true);
    TPicture P;
    EXPECT_FALSE(IO.Aborting);
    if (IO.Aborting)
        return P;
    TIEBitmap& B = *IO.IEBitmap;
    EXPECT_EQ(B.GetWidth(), Side);
    EXPECT_EQ(B.GetHeight(), Side);
    for (int32_t Y = 0; Y < Side; ++Y)
        for (int32_t X = 0; X < Side; ++X) {
            P.Colours.push_back(B.GetPixelAsRGB(X, Y));
            P.Alpha.push_back(B.GetAlpha(X, Y));
        }
    return P;
}

// EMF records.
enum : uint32_t {
    EmrSetTextColor = 24,
    EmrSetBkMode = 18,
    EmrSetRop2 = 20,
    EmrSelectObject = 37,
    EmrCreatePen = 38,
    EmrCreateBrushIndirect = 39,
    EmrExtFloodFill = 53,
    EmrStretchDibits = 81,
    EmrExtCreateFontIndirectW = 82,
    EmrExtTextOutW = 84,
    EmrPolyline16 = 87,
    EmrGradientFill = 118,
};
constexpr int64_t NullBrush = 0x80000005;

void Pen(TEmf& E, int32_t Width, uint32_t Colour)
{
    const int32_t Pen = E.NextObject();
    E.Record(EmrCreatePen, {Pen, 0, Width, 0, Colour}).Record(EmrSelectObject, {Pen});
}

void Polyline(TEmf& E, std::initializer_list<std::pair<int32_t, int32_t>> Points)
{
    Bytes Body(16, 0);
    Put32(Body, int64_t(Points.size()));
    for (const auto& [X, Y] : Points) {
        Put16(Body, X);
        Put16(Body, Y);
    }
    E.Raw(EmrPolyline16, Body);
}

void Text(TEmf& E, int32_t X, int32_t Y, const std::u16string& Chars)
{
    const int32_t Font = E.NextObject();
    Bytes Body;
    Put32(Body, Font);
    for (const int64_t V : {-110, 0, 0, 0, 700})  // height, width, angles, weight
        Put32(Body, V);
    Body.insert(Body.end(), 8, 0);
    for (size_t I = 0; I < 32; ++I)
        Put16(Body, I < 5 ? std::u16string(u"Arial")[I] : 0);
    E.Raw(EmrExtCreateFontIndirectW, Body).Record(EmrSelectObject, {Font});
    E.Record(EmrSetTextColor, {Red}).Record(EmrSetBkMode, {1});
    Bytes Text;
    for (const int64_t V : {0, 0, 0, 0, 1, 0x3F800000, 0x3F800000})  // bounds, mode, scales
        Put32(Text, V);
    const int64_t StringAt = 8 + 28 + 40;
    for (const int64_t V : {int64_t(X), int64_t(Y), int64_t(Chars.size()), StringAt, int64_t(0), int64_t(0),
                            int64_t(0), int64_t(-1), int64_t(-1), int64_t(0)})
        Put32(Text, V);
    for (const char16_t C : Chars)
        Put16(Text, C);
    while (Text.size() % 4 != 0)
        Text.push_back(0);
    E.Raw(EmrExtTextOutW, Text);
}

// A 2 x 2 DIB of four colours stretched over (X, Y, W, H).
void Bitmap(TEmf& E, int32_t X, int32_t Y, int32_t W, int32_t H)
{
    Bytes Info;
    for (const int64_t V : {40, 2, 2})
        Put32(Info, V);
    Put16(Info, 1);
    Put16(Info, 24);
    for (int I = 0; I < 6; ++I)
        Put32(Info, 0);
    // Rows from the bottom, each padded to four bytes.
    const Bytes Bits = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 0, 0, 255, 255, 0};
    Bytes Body(16, 0);
    const int64_t InfoAt = 8 + 72;
    for (const int64_t V : {int64_t(X), int64_t(Y), int64_t(0), int64_t(0), int64_t(2), int64_t(2), InfoAt,
                            int64_t(Info.size()), InfoAt + int64_t(Info.size()), int64_t(Bits.size()), int64_t(0),
                            int64_t(0xCC0020), int64_t(W), int64_t(H)})
        Put32(Body, V);
    Body.insert(Body.end(), Info.begin(), Info.end());
    Body.insert(Body.end(), Bits.begin(), Bits.end());
    E.Raw(EmrStretchDibits, Body);
}

void Gradient(TEmf& E)
{
    Bytes Body(16, 0);
    for (const int64_t V : {2, 1, 0})  // vertices, rectangles, horizontal
        Put32(Body, V);
    for (const auto& [X, Y, Colour] : {std::tuple<int32_t, int32_t, uint32_t>{20, 20, Red}, {280, 280, Blue}}) {
        Put32(Body, X);
        Put32(Body, Y);
        for (const uint32_t Shift : {0u, 8u, 16u})
            Put16(Body, int32_t(((Colour >> Shift) & 0xFF) << 8));
        Put16(Body, 0);
    }
    Put32(Body, 0);
    Put32(Body, 1);
    E.Raw(EmrGradientFill, Body);
}

struct TCase {
    const char* Name;
    std::function<void(TEmf&)> Emf;
    std::function<void(TWmf&)> Wmf;
};

// The picture below, the clip's holes when Clipped, then what the case
// draws.
Bytes Emf(const TCase& C, bool Clipped)
{
    TEmf E;
    E.Brush(Below).Rectangle(0, 0, Side + 1, Side + 1);
    if (Clipped)
        EachHole([&](int32_t X, int32_t Y) { E.Record(29, {X, Y, X + 4, Y + 4}); });
    C.Emf(E);
    return E.File(Side, Side);
}

Bytes Wmf(const TCase& C, bool Clipped)
{
    TWmf W;
    W.Brush(Below).Rectangle(0, 0, Side + 1, Side + 1);
    if (Clipped)
        EachHole([&](int32_t X, int32_t Y) { W.Record(0x0415, {Y + 4, X + 4, Y, X}); });
    C.Wmf(W);
    return W.File(96, Side, Side);
}

}  // namespace

TEST(EmfClipRegion, WhatIsDrawnUnderARegionOfManyRectanglesIsCutByItAlone)
{
    const TCase Cases[] = {
        {"a wide pen's outline and line",
         [](TEmf& E) {
             Pen(E, 9, Red);
             E.Record(EmrSelectObject, {NullBrush});
             E.Ellipse(30, 30, 270, 270);
             Polyline(E, {{10, 150}, {100, 20}, {200, 280}, {290, 150}});
         },
         [](TWmf& W) {
             W.Record(0x02FA, {0, 9, 0, int32_t(Red & 0xFFFF), int32_t(Red >> 16)});
             W.Record(0x012D, {W.NextObject()});
             W.Record(0x02FC, {1, 0, 0, 0});  // a hollow brush
             W.Record(0x012D, {W.NextObject()});
             W.Ellipse(30, 30, 270, 270);
         }},
        {"text", [](TEmf& E) { Text(E, 20, 60, u"WMW"); }, nullptr},
        {"a stretched bitmap", [](TEmf& E) { Bitmap(E, 30, 30, 240, 240); }, nullptr},
        {"a hatched brush",
         [](TEmf& E) {
             const int32_t Brush = E.NextObject();
             E.Record(EmrCreateBrushIndirect, {Brush, 2, Blue, 5}).Record(EmrSelectObject, {Brush});
             E.Rectangle(20, 20, 281, 281);
         },
         [](TWmf& W) {
             W.Record(0x02FC, {2, int32_t(Blue & 0xFFFF), int32_t(Blue >> 16), 5});
             W.Record(0x012D, {W.NextObject()});
             W.Rectangle(20, 20, 281, 281);
         }},
        {"a gradient", [](TEmf& E) { Gradient(E); }, nullptr},
        {"a shape inverting the pixels below",
         [](TEmf& E) {
             E.Record(EmrSetRop2, {6});  // R2_NOT
             E.Rectangle(40, 40, 261, 261);
         },
         nullptr},
        {"a flood fill of the colour below",
         [](TEmf& E) {
             E.Brush(Red);
             E.Record(EmrExtFloodFill, {2, 2, Below, 1});  // the surface of that colour
         },
         nullptr},
    };
    for (const TCase& C : Cases)
        for (const bool Wmf : {false, true}) {
            if (Wmf && !C.Wmf)
                continue;
            SCOPED_TRACE(std::string(C.Name) + (Wmf ? ", WMF" : ", EMF"));
            const TPicture Clipped = Read(Wmf ? emf_clip_region::Wmf(C, true) : Emf(C, true));
            const TPicture Whole = Read(Wmf ? emf_clip_region::Wmf(C, false) : Emf(C, false));
            ASSERT_EQ(Clipped.Colours.size(), size_t(Side) * Side);
            ASSERT_EQ(Whole.Colours.size(), size_t(Side) * Side);
            // Drawn at all: many pixels outside the holes changed.
            int Changed = 0, Wrong = 0;
            for (int32_t Y = 0; Y < Side; ++Y)
                for (int32_t X = 0; X < Side; ++X) {
                    const size_t I = size_t(Y) * Side + size_t(X);
                    const TRGB& Got = Clipped.Colours[I];
                    // In a hole the picture below; elsewhere what the
                    // whole drawing drew, to a step of rounding.
                    const TRGB Want = InHole(X, Y) ? TRGB{160, 200, 200} : Whole.Colours[I];  // Below
                    const bool Right = std::abs(Got.r - Want.r) <= 2 && std::abs(Got.g - Want.g) <= 2 &&
                                       std::abs(Got.b - Want.b) <= 2 && Clipped.Alpha[I] == 255;
                    if (!Right && ++Wrong <= 5)
                        ADD_FAILURE() << "at " << X << ", " << Y << (InHole(X, Y) ? " (a hole)" : "") << ": "
                                      << int(Got.r) << " " << int(Got.g) << " " << int(Got.b) << ", expected "
                                      << int(Want.r) << " " << int(Want.g) << " " << int(Want.b);
                    const TRGB Before{160, 200, 200};
                    Changed += !InHole(X, Y) && (std::abs(Got.r - Before.r) > 8 || std::abs(Got.b - Before.b) > 8);
                }
            EXPECT_EQ(Wrong, 0);
            EXPECT_GT(Changed, 2000);
        }
}

// Helper: reads the outlined rectangle under 40,000 holes and checks its
// pixels.
TEST(EmfClipRegion, DISABLED_OutlinedHolesHelper)
{
    const Bytes File = heavy_metafiles::ExcludedHoles(true);
    constexpr int32_t W = 4000, H = 3000;
    std::vector<uint8_t> Hole(size_t(W) * H, 0);
    for (int I = 0; I < 40000; ++I)
        for (int32_t Y = heavy_metafiles::HoleY(I); Y < heavy_metafiles::HoleY(I) + 6; ++Y)
            for (int32_t X = heavy_metafiles::HoleX(I); X < heavy_metafiles::HoleX(I) + 8; ++X)
                Hole[size_t(Y) * W + size_t(X)] = 1;
    TVevuzIzIO IO(nullptr);
    TMemoryStream S;
    S.WriteBuffer(File.data(), int64_t(File.size()));
    S.SetPosition(0);
    IO.LoadMetafileFromStream(&S, -1, -1, true);
    ASSERT_FALSE(IO.Aborting);
    TIEBitmap& B = *IO.IEBitmap;
    ASSERT_EQ(B.GetWidth(), W);
    ASSERT_EQ(B.GetHeight(), H);
    int Wrong = 0, Holes = 0;
    // Every pixel of the outline's top row and left column, and a lattice
    // inside (the right and bottom edges are another rule's).
    std::vector<std::pair<int32_t, int32_t>> Points;
    for (int32_t X = 0; X < W - 2; ++X)
        Points.emplace_back(X, 0);
    for (int32_t Y = 0; Y < H - 2; ++Y)
        Points.emplace_back(0, Y);
    for (int32_t Y = 1; Y < H - 2; Y += 7)
        for (int32_t X = 1; X < W - 2; X += 5)
            Points.emplace_back(X, Y);
    for (const auto& [X, Y] : Points) {
        const bool InHole = Hole[size_t(Y) * W + size_t(X)] != 0;
        const TRGB C = B.GetPixelAsRGB(X, Y);
        const bool Edge = X == 0 || Y == 0;
        bool Right = false;
        if (InHole)
            Right = B.GetAlpha(X, Y) == 0;
        else if (Edge)
            Right = B.GetAlpha(X, Y) == 255 && C.r == 0 && C.g == 0 && C.b == 0;
        else
            Right = B.GetAlpha(X, Y) == 255 && C.r == 20 && C.g == 90 && C.b == 200;
        Holes += InHole;
        if (!Right && ++Wrong <= 5)
            ADD_FAILURE() << "at " << X << ", " << Y << (InHole ? " (a hole)" : "") << ": alpha "
                          << B.GetAlpha(X, Y) << ", " << int(C.r) << " " << int(C.g) << " " << int(C.b);
    }
    EXPECT_EQ(Wrong, 0);
    EXPECT_GT(Holes, 10000);
}

// GDI draws this at once: the rectangle's fill and outline through the
// holes, each hole left as it was. The drawing stays within the limits of
// its work and memory (metafile_budget_test.cpp holds it to 256 MB).
TEST(EmfClipRegion, AnOutlinedRectangleUnderFortyThousandHolesIsDrawn)
{
    // The sanitizer holds freed blocks back (256 MB of them by default),
    // which the read would count as its own memory.
    const char* Asan = std::getenv("ASAN_OPTIONS");
    const std::string AsanOptions =
        std::string("ASAN_OPTIONS=") + (Asan && *Asan ? std::string(Asan) + ":" : "") + "quarantine_size_mb=8";
    EXPECT_EQ(helper_process::Run("EmfClipRegion.DISABLED_OutlinedHolesHelper", {AsanOptions}), 0);
}

}  // namespace emf_clip_region
