// EMFs played as the platform plays them, against pictures known by how
// the test wrote the file, each early in a small file and late in a large
// one (after thousands of records that save, clip, transform and restore,
// so that the SVG is cut into many pieces between the states set and the
// drawing they govern).

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "io/component/vevuzizio.h"
#include "platform/system/streams.h"
#include "tests/io/metafile/metafile_fixtures.h"

namespace emf_playing {
namespace {

using Bytes = std::vector<uint8_t>;
using metafile_fixture::Put16;
using metafile_fixture::Put32;
using metafile_fixture::Rgb;
using metafile_fixture::TEmf;

enum : uint32_t {
    EmrSetWindowExt = 9,
    EmrSetWindowOrg = 10,
    EmrSetViewportExt = 11,
    EmrSetViewportOrg = 12,
    EmrSetMapMode = 17,
    EmrSetBkMode = 18,
    EmrSetTextColor = 24,
    EmrSetBkColor = 25,
    EmrMoveTo = 27,
    EmrExcludeClipRect = 29,
    EmrIntersectClipRect = 30,
    EmrSaveDc = 33,
    EmrRestoreDc = 34,
    EmrSetWorldTransform = 35,
    EmrModifyWorldTransform = 36,
    EmrSelectObject = 37,
    EmrCreatePen = 38,
    EmrCreateBrush = 39,
    EmrLineTo = 54,
    EmrExtSelectClipRgn = 75,
    EmrStretchDiBits = 81,
    EmrExtCreateFont = 82,
    EmrExtTextOutW = 84,
};
constexpr int64_t NullPen = 0x80000008;
constexpr int32_t Transparent = 1, Opaque = 2;

int64_t FloatBits(float F)
{
    uint32_t V;
    std::memcpy(&V, &F, 4);
    return V;
}

// A pen made and selected.
void Pen(TEmf& E, uint32_t Style, int32_t Width, uint32_t Colour)
{
    const int32_t Pen = E.NextObject();
    E.Record(EmrCreatePen, {Pen, Style, Width, 0, Colour}).Record(EmrSelectObject, {Pen});
}

void Transform(TEmf& E, uint32_t Type, float M11, float M12, float M21, float M22, float Dx, float Dy,
               int64_t Mode = -1)
{
    if (Mode < 0)
        E.Record(Type, {FloatBits(M11), FloatBits(M12), FloatBits(M21), FloatBits(M22), FloatBits(Dx), FloatBits(Dy)});
    else
        E.Record(Type, {FloatBits(M11), FloatBits(M12), FloatBits(M21), FloatBits(M22), FloatBits(Dx), FloatBits(Dy),
                        Mode});
}

// ExtSelectClipRgn of the rectangles (device pixels) by Mode.
void SelectRegion(TEmf& E, uint32_t Mode, std::initializer_list<std::array<int32_t, 4>> Rects)
{
    Bytes Region;
    for (const int64_t V : {int64_t(32), int64_t(1), int64_t(Rects.size()), int64_t(Rects.size() * 16)})
        Put32(Region, V);
    for (const int64_t V : {0, 0, 1000, 1000})
        Put32(Region, V);
    for (const auto& R : Rects)
        for (const int32_t V : R)
            Put32(Region, V);
    Bytes Body;
    Put32(Body, int64_t(Region.size()));
    Put32(Body, Mode);
    Body.insert(Body.end(), Region.begin(), Region.end());
    E.Raw(EmrExtSelectClipRgn, Body);
}

// Thousands of records that leave the state as they found it: saves,
// clips, transforms, pens and brushes, and small shapes in the picture's
// bottom right corner (beyond 290, 290), which no check looks at.
TEmf LargeFilePrefix()
{
    TEmf E;
    for (int I = 0; I < 1500; ++I) {
        E.Record(EmrSaveDc, {});
        Transform(E, EmrSetWorldTransform, 1, 0, 0, 1, float(I % 5), 0);
        E.Record(EmrIntersectClipRect, {290, 290, 300, 300});
        E.Record(EmrExcludeClipRect, {295, 295, 296, 296});
        E.Brush(Rgb(uint8_t(I), 200, 0));
        Pen(E, 0, 3, Rgb(0, 0, uint8_t(I)));
        E.Rectangle(290, 290, 298, 298);
        E.Record(EmrRestoreDc, {-1});
    }
    return E;
}

// A pixel expected: its colour, or transparent.
struct TPixel {
    int32_t X, Y;
    bool Drawn;
    uint32_t Colour;  // COLORREF, when drawn
};

TRGB AsRgb(uint32_t C)
{
    return TRGB{uint8_t(C >> 16), uint8_t(C >> 8), uint8_t(C)};
}

// Loads the file through the library at its own size, with coverage as
// alpha, and checks each pixel.
void ExpectPixels(const Bytes& File, int32_t W, int32_t H, const std::vector<TPixel>& Pixels)
{
    TVevuzIzIO IO(nullptr);
    TMemoryStream S;
    S.WriteBuffer(File.data(), int64_t(File.size()));
    S.SetPosition(0);
    IO.LoadMetafileFromStream(&S, -1, -1, true);
    ASSERT_FALSE(IO.Aborting);
    TIEBitmap& B = *IO.IEBitmap;
    ASSERT_EQ(B.GetWidth(), W);
    ASSERT_EQ(B.GetHeight(), H);
    for (const TPixel& P : Pixels) {
        if (!P.Drawn) {
            EXPECT_EQ(B.GetAlpha(P.X, P.Y), 0) << P.X << ", " << P.Y;
            continue;
        }
        EXPECT_EQ(B.GetAlpha(P.X, P.Y), 255) << P.X << ", " << P.Y;
        EXPECT_EQ(B.GetPixelAsRGB(P.X, P.Y), AsRgb(P.Colour)) << P.X << ", " << P.Y;
    }
}

// Each case's records written after Prefix, as a 300 x 300 picture.
struct TCase {
    const char* Name;
    void (*Write)(TEmf& E);
    std::vector<TPixel> Pixels;
};

void ExpectEarlyAndLate(const TCase& C)
{
    SCOPED_TRACE(C.Name);
    TEmf Early;
    C.Write(Early);
    {
        SCOPED_TRACE("early");
        ExpectPixels(Early.File(300, 300), 300, 300, C.Pixels);
    }
    TEmf Late = LargeFilePrefix();
    C.Write(Late);
    {
        SCOPED_TRACE("late, in a large file");
        ExpectPixels(Late.File(300, 300), 300, 300, C.Pixels);
    }
}

const uint32_t Blue = Rgb(0, 0, 255), Red = Rgb(255, 0, 0), Green = Rgb(0, 160, 0), White = Rgb(255, 255, 255);

TEST(EmfPlaying, ClipRegionsCombineAsTheirOperationsSay)
{
    const TCase Cases[] = {
        {"ExcludeClipRect cuts a hole",
         [](TEmf& E) { E.Brush(Blue).Record(EmrExcludeClipRect, {100, 100, 200, 200}).Rectangle(0, 0, 301, 301); },
         {{50, 50, true, Blue}, {150, 150, false, 0}, {199, 150, false, 0}, {200, 150, true, Blue}, {250, 250, true, Blue}}},
        {"IntersectClipRect then ExcludeClipRect",
         [](TEmf& E) {
             E.Brush(Blue).Record(EmrIntersectClipRect, {0, 0, 150, 300}).Record(EmrExcludeClipRect, {50, 50, 100, 100});
             E.Rectangle(0, 0, 301, 301);
         },
         {{20, 20, true, Blue}, {75, 75, false, 0}, {120, 200, true, Blue}, {200, 200, false, 0}}},
        {"RGN_COPY replaces the clip",
         [](TEmf& E) {
             E.Brush(Blue).Record(EmrIntersectClipRect, {0, 0, 100, 100});
             SelectRegion(E, 5, {{200, 200, 300, 300}});
             E.Rectangle(0, 0, 301, 301);
         },
         {{50, 50, false, 0}, {250, 250, true, Blue}, {150, 150, false, 0}}},
        {"RGN_COPY without a region takes the clip away",
         [](TEmf& E) {
             E.Brush(Blue).Record(EmrIntersectClipRect, {0, 0, 100, 100});
             E.Raw(EmrExtSelectClipRgn, {0, 0, 0, 0, 5, 0, 0, 0});
             E.Rectangle(0, 0, 301, 301);
         },
         {{50, 50, true, Blue}, {250, 250, true, Blue}}},
        {"RGN_OR keeps every rectangle",
         [](TEmf& E) {
             E.Brush(Blue);
             SelectRegion(E, 5, {{0, 0, 50, 50}});
             SelectRegion(E, 2, {{100, 100, 150, 150}, {200, 0, 250, 50}});
             E.Rectangle(0, 0, 301, 301);
         },
         {{25, 25, true, Blue}, {125, 125, true, Blue}, {225, 25, true, Blue}, {75, 75, false, 0}, {225, 125, false, 0}}},
        {"RGN_DIFF cuts a hole",
         [](TEmf& E) {
             E.Brush(Blue).Record(EmrIntersectClipRect, {0, 0, 300, 150});
             SelectRegion(E, 4, {{100, 0, 200, 300}});
             E.Rectangle(0, 0, 301, 301);
         },
         {{50, 50, true, Blue}, {150, 50, false, 0}, {250, 50, true, Blue}, {50, 200, false, 0}}},
        {"RGN_XOR",
         [](TEmf& E) {
             E.Brush(Blue).Record(EmrIntersectClipRect, {0, 0, 200, 200});
             SelectRegion(E, 3, {{100, 100, 300, 300}});
             E.Rectangle(0, 0, 301, 301);
         },
         {{50, 50, true, Blue}, {150, 150, false, 0}, {250, 250, true, Blue}, {250, 50, false, 0}}},
    };
    for (const TCase& C : Cases)
        ExpectEarlyAndLate(C);
}

// Nested saves: the inner clip is the outer one cut again, and each
// restore brings back the clip saved, up to none at all.
TEST(EmfPlaying, NestedSavesAndRestoresKeepTheirClips)
{
    const TCase Cases[] = {
        {"nested",
         [](TEmf& E) {
             E.Brush(Blue).Record(EmrSaveDc, {}).Record(EmrIntersectClipRect, {0, 0, 200, 300});
             E.Record(EmrSaveDc, {}).Record(EmrIntersectClipRect, {100, 0, 300, 300}).Rectangle(0, 0, 301, 100);
             E.Record(EmrRestoreDc, {-1}).Brush(Red).Rectangle(0, 100, 301, 200);
             E.Record(EmrRestoreDc, {-1}).Brush(Green).Rectangle(0, 200, 301, 301);
         },
         {{50, 50, false, 0}, {150, 50, true, Blue}, {250, 50, false, 0},
          {50, 150, true, Red}, {150, 150, true, Red}, {250, 150, false, 0},
          {50, 250, true, Green}, {150, 250, true, Green}, {250, 250, true, Green}}},
        {"restored two levels at once",
         [](TEmf& E) {
             E.Brush(Blue).Record(EmrSaveDc, {}).Record(EmrIntersectClipRect, {0, 0, 100, 300});
             E.Record(EmrSaveDc, {}).Record(EmrIntersectClipRect, {0, 0, 50, 300});
             E.Record(EmrRestoreDc, {-2}).Rectangle(0, 0, 301, 301);
         },
         {{25, 25, true, Blue}, {250, 250, true, Blue}}},
    };
    for (const TCase& C : Cases)
        ExpectEarlyAndLate(C);
}

}  // namespace
}  // namespace emf_playing
