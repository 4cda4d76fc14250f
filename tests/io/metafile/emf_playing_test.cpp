// EMFs played as the platform plays them, against pictures known by how
// the test wrote the file, each early in a small file and late in a large
// one (after thousands of records that save, clip, transform and restore,
// so that the SVG is cut into many pieces between the states set and the
// drawing they govern).

#include <gtest/gtest.h>

#include <array>
#include <climits>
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
    EmrSetPolyFillMode = 19,
    EmrSetTextColor = 24,
    EmrSetBkColor = 25,
    EmrOffsetClipRgn = 26,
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
    EmrRoundRect = 44,
    EmrLineTo = 54,
    EmrSetArcDirection = 57,
    EmrBeginPath = 59,
    EmrEndPath = 60,
    EmrFillPath = 62,
    EmrStrokeAndFillPath = 63,
    EmrStrokePath = 64,
    EmrSelectClipPath = 67,
    EmrExtSelectClipRgn = 75,
    EmrExtCreatePen = 95,
    EmrStretchBlt = 77,
    EmrSetDiBitsToDevice = 80,
    EmrStretchDiBits = 81,
    EmrExtCreateFont = 82,
    EmrExtTextOutW = 84,
    EmrCreateMonoBrush = 93,
    EmrAlphaBlend = 114,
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
        {"SelectClipPath within an IntersectClipRect, then a hole cut",
         [](TEmf& E) {
             E.Brush(Blue).Record(EmrIntersectClipRect, {0, 0, 150, 300});
             E.Record(EmrBeginPath, {}).Ellipse(0, 0, 300, 300).Record(EmrEndPath, {});
             E.Record(EmrSelectClipPath, {1}).Record(EmrExcludeClipRect, {90, 140, 110, 160});
             E.Rectangle(0, 0, 301, 301);
         },
         {{60, 150, true, Blue}, {140, 20, true, Blue}, {200, 150, false, 0}, {20, 20, false, 0},
          {100, 150, false, 0}, {20, 280, false, 0}}},
        {"SelectClipPath replacing the clip",
         [](TEmf& E) {
             E.Brush(Blue).Record(EmrIntersectClipRect, {0, 0, 150, 300});
             E.Record(EmrBeginPath, {}).Ellipse(0, 0, 300, 300).Record(EmrEndPath, {});
             E.Record(EmrSelectClipPath, {5}).Rectangle(0, 0, 301, 301);
         },
         {{60, 150, true, Blue}, {200, 150, true, Blue}, {20, 20, false, 0}, {280, 280, false, 0}}},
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

// Holes cut one at a time, each followed by a small square drawn around
// it: hundreds of holes, each square missing its own pixel only. Written
// whole before each square, the region would take the square of the
// records and pass the room the file's size allows.
TEST(EmfPlaying, HolesCutBetweenSmallShapesEachClipTheirShape)
{
    TCase Case{"900 holes, a square after each",
               [](TEmf& E) {
                   E.Brush(Blue);
                   for (int I = 0; I < 900; ++I) {
                       const int X = 10 + 6 * (I % 45), Y = 10 + 6 * (I / 45);
                       E.Record(EmrExcludeClipRect, {X, Y, X + 1, Y + 1}).Rectangle(X - 2, Y - 2, X + 4, Y + 4);
                   }
               },
               {}};
    for (const int I : {0, 1, 44, 45, 450, 899}) {
        const int X = 10 + 6 * (I % 45), Y = 10 + 6 * (I / 45);
        Case.Pixels.push_back({X, Y, false, 0});
        Case.Pixels.push_back({X + 1, Y, true, Blue});
        Case.Pixels.push_back({X - 2, Y + 2, true, Blue});
        Case.Pixels.push_back({X, Y - 2, true, Blue});
    }
    Case.Pixels.push_back({150, 200, false, 0});
    ExpectEarlyAndLate(Case);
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

// Pens at their widths (in logical units, a width of 0 one pixel), their
// cosmetic dots of three pixels on and three off with the gaps in the
// background colour when it is opaque, and a null pen drawing nothing.
TEST(EmfPlaying, PensDrawAtTheirWidthsAndStyles)
{
    const TCase Cases[] = {
        {"CreatePen of 4 and 10",
         [](TEmf& E) {
             Pen(E, 0, 4, Red);
             E.Record(EmrMoveTo, {20, 100}).Record(EmrLineTo, {280, 100});
             Pen(E, 0, 10, Blue);
             E.Record(EmrMoveTo, {20, 200}).Record(EmrLineTo, {280, 200});
         },
         {{150, 97, false, 0}, {150, 98, true, Red}, {150, 101, true, Red}, {150, 102, false, 0},
          {150, 194, false, 0}, {150, 195, true, Blue}, {150, 204, true, Blue}, {150, 205, false, 0}}},
        {"ExtCreatePen, geometric, 6 wide with flat ends",
         [](TEmf& E) {
             const int32_t Pen = E.NextObject();
             E.Record(EmrExtCreatePen, {Pen, 0, 0, 0, 0, 0x10200, 6, 0, Green, 0, 0}).Record(EmrSelectObject, {Pen});
             E.Record(EmrMoveTo, {20, 150}).Record(EmrLineTo, {280, 150});
         },
         {{150, 146, false, 0}, {150, 147, true, Green}, {150, 152, true, Green}, {150, 153, false, 0},
          {19, 150, false, 0}, {20, 150, true, Green}, {279, 150, true, Green}, {280, 150, false, 0}}},
        {"PS_DOT over a transparent background",
         [](TEmf& E) {
             E.Record(EmrSetBkMode, {Transparent});
             Pen(E, 2, 0, Blue);
             E.Record(EmrMoveTo, {30, 50}).Record(EmrLineTo, {270, 50});
         },
         {{30, 50, true, Blue}, {32, 50, true, Blue}, {33, 50, false, 0}, {35, 50, false, 0}, {36, 50, true, Blue},
          {38, 50, true, Blue}, {39, 50, false, 0}, {31, 49, false, 0}, {31, 51, false, 0}}},
        {"PS_DOT over an opaque background",
         [](TEmf& E) {
             E.Record(EmrSetBkMode, {Opaque}).Record(EmrSetBkColor, {Green});
             Pen(E, 2, 1, Blue);
             E.Record(EmrMoveTo, {30, 50}).Record(EmrLineTo, {270, 50});
         },
         {{30, 50, true, Blue}, {32, 50, true, Blue}, {33, 50, true, Green}, {35, 50, true, Green},
          {36, 50, true, Blue}, {31, 49, false, 0}, {31, 51, false, 0}}},
        {"a null pen: a box of 3 fills 3 x 3",
         [](TEmf& E) { E.Brush(Blue).Rectangle(10, 10, 13, 13); },
         {{10, 10, true, Blue}, {12, 12, true, Blue}, {13, 12, false, 0}, {12, 13, false, 0}, {9, 10, false, 0},
          {10, 9, false, 0}}},
        {"a one-pixel pen: a box of 3 is 4 x 4, its outline in the pen's colour",
         [](TEmf& E) {
             E.Brush(Blue);
             Pen(E, 0, 1, Red);
             E.Rectangle(10, 10, 13, 13);
         },
         {{10, 10, true, Red}, {13, 13, true, Red}, {11, 11, true, Blue}, {12, 12, true, Blue}, {14, 11, false, 0},
          {11, 14, false, 0}, {9, 11, false, 0}}},
    };
    for (const TCase& C : Cases)
        ExpectEarlyAndLate(C);
}

// Wide pens as the platform draws them: an extended geometric pen of a
// style draws its dashes in widths of the pen, and a width of 2.7 pixels
// is drawn 3 wide with dashes of whole widths (a half rounded up), as is
// one of 2.4 pixels from an origin 0.3 pixels into a pixel (its ends
// rounded to pixels 0 and 3); an
// extended pen's own dashes are in logical units; the old kind of pen
// wider than a unit draws a style solid. Each line runs level from pixel
// 15 to 285 on row 150 of a picture whose units are 0.3 pixels; pixels
// are checked inside the dashes and gaps, away from their ends.
TEST(EmfPlaying, WidePensDrawTheirStylesAtWholePixelWidths)
{
    struct TStyleCase {
        const char* Name;
        bool Extended;
        uint32_t Style;
        std::vector<int32_t> Entries;  // in logical units
        std::vector<int32_t> Runs;     // pixels on, off, on...; none: solid
        int32_t Width = 9;             // in logical units, of 0.3 pixels
        int32_t Origin = 0;            // the window's origin, both ways
    };
    const TStyleCase Cases[] = {
        {"PS_DASH", true, 0x12201, {}, {9, 3}},
        {"PS_DOT", true, 0x12202, {}, {3, 3}},
        {"PS_DASHDOT", true, 0x12203, {}, {9, 3, 3, 3}},
        {"PS_DASHDOTDOT", true, 0x12204, {}, {9, 3, 3, 3, 3, 3}},
        {"PS_DASH with round joins", true, 0x10201, {}, {9, 3}},
        {"PS_USERSTYLE of 20 and 10 units", true, 0x12207, {20, 10}, {6, 3}},
        {"PS_USERSTYLE of 30, 10, 10, 10 units", true, 0x12207, {30, 10, 10, 10}, {9, 3, 3, 3}},
        {"PS_SOLID", true, 0x12200, {}, {}},
        {"PS_DASH 2.4 pixels wide from an origin 0.3 pixels in", true, 0x12201, {}, {9, 3}, 8, -1},
        {"CreatePen's PS_DASH 9 units wide", false, 1, {}, {}},
    };
    for (const TStyleCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TEmf E;
        E.Record(EmrSetMapMode, {8}).Record(EmrSetWindowExt, {10, 10}).Record(EmrSetViewportExt, {3, 3});
        E.Record(EmrSetWindowOrg, {C.Origin, C.Origin});
        const int32_t Pen = E.NextObject();
        if (C.Extended) {
            Bytes Body;
            for (const int64_t V : {int64_t(Pen), int64_t(0), int64_t(0), int64_t(0), int64_t(0), int64_t(C.Style),
                                    int64_t(C.Width), int64_t(0), int64_t(Blue), int64_t(0),
                                    int64_t(C.Entries.size())})
                Put32(Body, V);
            for (const int32_t D : C.Entries)
                Put32(Body, D);
            E.Raw(EmrExtCreatePen, Body);
        } else {
            E.Record(EmrCreatePen, {Pen, C.Style, C.Width, 0, Blue});
        }
        E.Record(EmrSelectObject, {Pen}).Record(EmrSetBkMode, {Transparent});
        E.Record(EmrMoveTo, {50, 500}).Record(EmrLineTo, {950, 500});
        // Across the first dash: 3 pixels, rows 149 to 151.
        std::vector<TPixel> Pixels{{17, 148, false, 0}, {17, 149, true, Blue}, {17, 151, true, Blue},
                                   {17, 152, false, 0}};
        if (C.Runs.empty()) {
            for (int32_t X = 16; X < 284; ++X)
                Pixels.push_back({X, 150, true, Blue});
        } else {
            int32_t X = 15;
            for (size_t I = 0; X < 200; I = (I + 1) % C.Runs.size()) {
                const int32_t End = X + C.Runs[I];
                const bool On = I % 2 == 0;
                for (int32_t P = X + 1; P < End - 1; ++P)
                    Pixels.push_back({P, 150, On, On ? Blue : 0});
                X = End;
            }
        }
        ExpectPixels(E.File(300, 300), 300, 300, Pixels);
    }
}

TEST(EmfPlaying, PensThinnerThanAPixelAreOnePixelAtTheSizeDrawn)
{
    // Inkscape's way: a reference device of 1200 pixels an inch, a
    // picture of 1200 x 1200 of them (96 pixels at its natural size), and
    // every outline a stroked path of a geometric pen one of them wide
    // (flat ends, mitred joins), a twelfth of a pixel. The platform draws
    // such a pen one pixel of the device wide at any size the picture is
    // played at: a level line and an upright one, at the natural size
    // and three times it.
    TEmf E;
    const int32_t Pen = E.NextObject();
    E.Record(EmrExtCreatePen, {Pen, 0, 0, 0, 0, 0x12200, 1, 0, Blue, 0, 0}).Record(EmrSelectObject, {Pen});
    E.Record(EmrBeginPath, {}).Record(EmrMoveTo, {100, 600}).Record(EmrLineTo, {1100, 600});
    E.Record(EmrEndPath, {}).Record(EmrStrokePath, {0, 0, 1200, 1200});
    E.Record(EmrBeginPath, {}).Record(EmrMoveTo, {300, 150}).Record(EmrLineTo, {300, 1050});
    E.Record(EmrEndPath, {}).Record(EmrStrokePath, {0, 0, 1200, 1200});
    const Bytes File = E.File(1200, 1200, 1200);
    for (const int32_t Scale : {1, 3}) {
        SCOPED_TRACE("drawn at " + std::to_string(Scale) + " times its size");
        const int32_t Size = 96 * Scale;
        TVevuzIzIO IO(nullptr);
        TMemoryStream S;
        S.WriteBuffer(File.data(), int64_t(File.size()));
        S.SetPosition(0);
        IO.LoadMetafileFromStream(&S, Size, Size, true);
        ASSERT_FALSE(IO.Aborting);
        TIEBitmap& B = *IO.IEBitmap;
        ASSERT_EQ(B.GetWidth(), Size);
        ASSERT_EQ(B.GetHeight(), Size);
        // Pixel U of 1200 at pixel U * Size / 1200.
        const auto At = [&](int32_t U) { return U * Size / 1200; };
        int Wrong = 0;
        for (int32_t Y = 0; Y < Size; ++Y)
            for (int32_t X = 0; X < Size; ++X) {
                const bool Level = Y == At(600) && X >= At(100) && X < At(1100);
                const bool Upright = X == At(300) && Y >= At(150) && Y < At(1050);
                const bool Right = Level || Upright ? B.GetAlpha(X, Y) == 255 && B.GetPixelAsRGB(X, Y) == AsRgb(Blue)
                                                    : B.GetAlpha(X, Y) == 0;
                if (!Right && ++Wrong <= 5)
                    ADD_FAILURE() << "at " << X << ", " << Y << ": alpha " << int(B.GetAlpha(X, Y));
            }
        EXPECT_EQ(Wrong, 0);
    }
}

// CreatePen's width is in logical units; only a width of 0 is one pixel
// whatever the transform. A picture of 100 x 100 units (100 pixels) with
// a level line from 10 to 90 and an upright one, drawn at half, its own
// and ten times its size: a solid pen one unit wide grows with the
// picture as wider pens do, round at its ends, while at a pixel or less
// it is the one-pixel line of a pen of width 0, ending where its points
// do; a dotted pen one unit wide stays a pixel across. Both an EMF's
// CreatePen and a WMF's CreatePenIndirect.
TEST(EmfPlaying, PensOneUnitWideGrowWithTheSizeDrawn)
{
    constexpr uint32_t Solid = 0, Dotted = 2, InsideFrame = 6;
    struct TCase {
        uint32_t Style;
        int32_t Width, Size;
        // The pixels across a line, and past the level line's end.
        int32_t Across, Beyond;
    };
    const TCase Cases[] = {
        {Solid, 0, 50, 1, 0},         {Solid, 0, 100, 1, 0},    {Solid, 0, 1000, 1, 0},
        {Solid, 1, 50, 1, 0},         {Solid, 1, 100, 1, 0},    {Solid, 1, 1000, 10, 5},
        {InsideFrame, 1, 1000, 10, 5}, {Solid, 2, 1000, 20, 10}, {Dotted, 1, 1000, 1, 0},
    };
    const auto Emf = [](const TCase& C) {
        TEmf E;
        Pen(E, C.Style, C.Width, Blue);
        E.Record(EmrMoveTo, {10, 30}).Record(EmrLineTo, {90, 30});
        E.Record(EmrMoveTo, {50, 40}).Record(EmrLineTo, {50, 90});
        return E.File(100, 100);
    };
    const auto Wmf = [](const TCase& C) {
        constexpr uint16_t CreatePenIndirect = 0x02FA, SelectObject = 0x012D, Polyline = 0x0325;
        metafile_fixture::TWmf W;
        W.MapMode(8).Window(0, 0, 100, 100);
        const int32_t Pen = W.NextObject();
        W.Record(CreatePenIndirect, {int32_t(C.Style), C.Width, 0, int32_t(Blue & 0xFFFF), int32_t(Blue >> 16)});
        W.Record(SelectObject, {Pen});
        W.Record(Polyline, {2, 10, 30, 90, 30}).Record(Polyline, {2, 50, 40, 50, 90});
        return W.File(96, 100, 100);
    };
    for (const bool IsWmf : {false, true})
        for (const TCase& C : Cases) {
            SCOPED_TRACE(std::string(IsWmf ? "WMF" : "EMF") + ", style " + std::to_string(C.Style) + ", width " +
                         std::to_string(C.Width) + ", drawn at " + std::to_string(C.Size));
            const Bytes File = IsWmf ? Wmf(C) : Emf(C);
            TVevuzIzIO IO(nullptr);
            TMemoryStream S;
            S.WriteBuffer(File.data(), int64_t(File.size()));
            S.SetPosition(0);
            IO.LoadMetafileFromStream(&S, C.Size, C.Size, true);
            ASSERT_FALSE(IO.Aborting);
            TIEBitmap& B = *IO.IEBitmap;
            ASSERT_EQ(B.GetWidth(), C.Size);
            ASSERT_EQ(B.GetHeight(), C.Size);
            const auto At = [&](int32_t U) { return U * C.Size / 100; };
            // Across the middle of each line (units 20 to 40 of the level
            // one, 60 to 80 of the upright one): the rows, or columns,
            // holding anything drawn; a solid line's are wholly drawn.
            for (const bool Level : {true, false}) {
                SCOPED_TRACE(Level ? "level" : "upright");
                int32_t Across = 0;
                bool Whole = true;
                for (int32_t I = 0; I < C.Size; ++I) {
                    bool Any = false, All = true;
                    for (int32_t J = At(Level ? 20 : 60); J < At(Level ? 40 : 80); ++J) {
                        const int32_t X = Level ? J : I, Y = Level ? I : J;
                        Any = Any || B.GetAlpha(X, Y) != 0;
                        All = All && B.GetAlpha(X, Y) == 255 && B.GetPixelAsRGB(X, Y) == AsRgb(Blue);
                    }
                    Across += Any ? 1 : 0;
                    Whole = Whole && (!Any || All);
                }
                EXPECT_EQ(Across, C.Across);
                if (C.Style != Dotted) {
                    EXPECT_TRUE(Whole);
                }
            }
            // The columns from the level line's end point on that hold
            // anything drawn.
            int32_t Beyond = 0;
            for (int32_t X = At(90); X < C.Size; ++X) {
                bool Any = false;
                for (int32_t Y = At(20); Y < At(40); ++Y)
                    Any = Any || B.GetAlpha(X, Y) != 0;
                Beyond += Any ? 1 : 0;
            }
            EXPECT_EQ(Beyond, C.Beyond);
        }
}

// The world transform set, changed and restored, and the page's mapping
// by each map mode.
TEST(EmfPlaying, TransformsAndMapModesPlaceTheDrawing)
{
    const TCase Cases[] = {
        {"RestoreDC brings back the world transform",
         [](TEmf& E) {
             E.Record(EmrSaveDc, {});
             Transform(E, EmrSetWorldTransform, 3, 0, 0, 3, 0, 0);
             E.Record(EmrRestoreDc, {-1}).Brush(Blue).Rectangle(10, 10, 40, 40);
         },
         {{10, 10, true, Blue}, {39, 39, true, Blue}, {40, 20, false, 0}, {60, 60, false, 0}}},
        {"SetWorldTransform scales and moves",
         [](TEmf& E) {
             Transform(E, EmrSetWorldTransform, 2, 0, 0, 2, 10, 20);
             E.Brush(Blue).Rectangle(0, 0, 50, 50);
         },
         {{10, 20, true, Blue}, {109, 119, true, Blue}, {9, 60, false, 0}, {110, 60, false, 0}, {60, 120, false, 0}}},
        {"ModifyWorldTransform turns, then scales (left multiply)",
         [](TEmf& E) {
             Transform(E, EmrModifyWorldTransform, 2, 0, 0, 2, 0, 0, 4);
             Transform(E, EmrModifyWorldTransform, 0, 1, -1, 0, 140, 10, 2);
             E.Brush(Blue).Rectangle(0, 0, 50, 30);
         },
         {{250, 70, true, Blue}, {210, 70, false, 0}, {250, 10, false, 0}, {250, 130, false, 0},
          {110, 70, false, 0}}},
        {"ModifyWorldTransform scales, then turns (right multiply)",
         [](TEmf& E) {
             Transform(E, EmrModifyWorldTransform, 2, 0, 0, 2, 0, 0, 4);
             Transform(E, EmrModifyWorldTransform, 0, 1, -1, 0, 140, 10, 3);
             E.Brush(Blue).Rectangle(0, 0, 50, 30);
         },
         {{110, 60, true, Blue}, {70, 60, false, 0}, {150, 60, false, 0}, {110, 115, false, 0},
          {250, 70, false, 0}}},
        {"MM_LOENGLISH runs y up from the viewport's origin",
         [](TEmf& E) {
             E.Record(EmrSetMapMode, {4}).Record(EmrSetViewportOrg, {0, 300});
             E.Brush(Blue).Rectangle(0, 100, 100, 0);
         },
         {{48, 250, true, Blue}, {2, 290, true, Blue}, {48, 190, false, 0}, {110, 250, false, 0}}},
        {"MM_ANISOTROPIC stretches each way by its own extents",
         [](TEmf& E) {
             E.Record(EmrSetMapMode, {8}).Record(EmrSetWindowExt, {100, 100}).Record(EmrSetViewportExt, {300, 150});
             E.Record(EmrSetWindowOrg, {-10, 0}).Brush(Blue).Rectangle(0, 0, 50, 50);
         },
         {{35, 40, true, Blue}, {25, 40, false, 0}, {175, 70, true, Blue}, {185, 40, false, 0}, {100, 80, false, 0}}},
        {"MM_ISOTROPIC keeps the smaller scale both ways",
         [](TEmf& E) {
             E.Record(EmrSetMapMode, {7}).Record(EmrSetWindowExt, {100, 100}).Record(EmrSetViewportExt, {300, 150});
             E.Brush(Blue).Rectangle(0, 0, 100, 100);
         },
         {{140, 140, true, Blue}, {160, 40, false, 0}, {40, 160, false, 0}}},
    };
    for (const TCase& C : Cases)
        ExpectEarlyAndLate(C);
}

// A hatched brush: one line of pixels in eight, from the brush's origin,
// over the background colour when the background is opaque.
TEST(EmfPlaying, HatchBrushesDrawTheirLines)
{
    const TCase Cases[] = {
        {"HS_CROSS over an opaque background",
         [](TEmf& E) {
             E.Record(EmrSetBkColor, {Green}).Record(EmrSelectObject, {NullPen});
             const int32_t Brush = E.NextObject();
             E.Record(EmrCreateBrush, {Brush, 2, Red, 4}).Record(EmrSelectObject, {Brush}).Rectangle(0, 0, 301, 301);
         },
         {{4, 1, true, Red}, {1, 3, true, Red}, {12, 5, true, Red}, {9, 11, true, Red}, {1, 1, true, Green},
          {10, 10, true, Green}, {5, 5, true, Green}}},
        {"HS_BDIAGONAL over a transparent background",
         [](TEmf& E) {
             E.Record(EmrSetBkMode, {Transparent}).Record(EmrSelectObject, {NullPen});
             const int32_t Brush = E.NextObject();
             E.Record(EmrCreateBrush, {Brush, 2, Red, 3}).Record(EmrSelectObject, {Brush}).Rectangle(0, 0, 301, 301);
         },
         {{7, 0, true, Red}, {6, 1, true, Red}, {4, 3, true, Red}, {0, 7, true, Red}, {15, 0, true, Red},
          {0, 0, false, 0}, {3, 3, false, 0}, {5, 3, false, 0}}},
    };
    for (const TCase& C : Cases)
        ExpectEarlyAndLate(C);
}

// A bitmap of 2 x 2 pixels stretched over 200 x 200: each pixel becomes a
// square of 100 x 100 of its own colour, edges sharp.
TEST(EmfPlaying, AStretchedBitmapTakesTheNearestPixel)
{
    const TCase Case{
        "StretchDIBits",
        [](TEmf& E) {
            Bytes Body;
            for (const int64_t V : {0, 0, 300, 300, 50, 50, 0, 0, 2, 2, 80, 40, 120, 16, 0, 0xCC0020, 200, 200})
                Put32(Body, V);
            for (const int64_t V : {40, 2, 2})
                Put32(Body, V);
            Put16(Body, 1);
            Put16(Body, 24);
            for (const int64_t V : {0, 16, 0, 0, 0, 0})
                Put32(Body, V);
            // Rows from the bottom, blue green red: green, white; red, blue.
            for (const uint8_t V : {0, 160, 0, 255, 255, 255, 0, 0, 0, 0, 255, 255, 0, 0, 0, 0})
                Body.push_back(V);
            E.Raw(EmrStretchDiBits, Body);
        },
        {{51, 51, true, Red}, {149, 60, true, Red}, {150, 60, true, Blue}, {248, 60, true, Blue},
         {60, 149, true, Red}, {60, 150, true, Green}, {149, 240, true, Green}, {150, 240, true, White},
         {249, 249, true, White}, {250, 100, false, 0}, {49, 100, false, 0}}};
    ExpectEarlyAndLate(Case);
}

// Source rectangles at the ends of the number range: the bitmap is left
// out, what comes after it drawn.
TEST(EmfPlaying, ABitmapOfOutlandishNumbersIsLeftOutAndTheRestDrawn)
{
    TEmf E;
    for (const int64_t Source : {int64_t(INT32_MIN), int64_t(INT32_MAX)}) {
        Bytes Body;
        for (const int64_t V : {int64_t(0), int64_t(0), int64_t(300), int64_t(300), int64_t(50), int64_t(50),
                                Source, Source, Source, Source, int64_t(80), int64_t(40), int64_t(120), int64_t(16),
                                int64_t(0), int64_t(0xCC0020), Source, Source})
            Put32(Body, V);
        for (const int64_t V : {40, 2, 2})
            Put32(Body, V);
        Put16(Body, 1);
        Put16(Body, 24);
        for (const int64_t V : {0, 16, 0, 0, 0, 0})
            Put32(Body, V);
        Body.insert(Body.end(), 16, 0x80);
        E.Raw(EmrStretchDiBits, Body);
    }
    E.Brush(Blue).Rectangle(10, 10, 21, 21);
    ExpectPixels(E.File(300, 300), 300, 300, {{15, 15, true, Blue}, {100, 100, false, 0}});
}

// Text whose characters are placed by the record's advances: the second
// of two letters a hundred pixels after the first, not where the font's
// own advance would put it.
TEST(EmfPlaying, TextTakesTheAdvancesItIsGiven)
{
    for (const bool Large : {false, true}) {
        SCOPED_TRACE(Large ? "late, in a large file" : "early");
        TEmf E = Large ? LargeFilePrefix() : TEmf();
        const int32_t Font = E.NextObject();
        Bytes Body;
        Put32(Body, Font);
        for (const int64_t V : {-40, 0, 0, 0, 400})
            Put32(Body, V);
        Body.insert(Body.end(), 8, 0);
        const std::u16string Face = u"Liberation Sans";
        for (int I = 0; I < 32; ++I)
            Put16(Body, I < int(Face.size()) ? Face[size_t(I)] : 0);
        E.Raw(EmrExtCreateFont, Body).Record(EmrSelectObject, {Font}).Record(EmrSetTextColor, {0});
        E.Record(EmrSetBkMode, {Transparent});
        Bytes Out;
        for (const int64_t V : {0, 0, 300, 60, 1, 0x3F800000, 0x3F800000})  // bounds, mode, scales
            Put32(Out, V);
        const int64_t StringAt = 8 + int64_t(Out.size()) + 40;
        for (const int64_t V : {int64_t(10), int64_t(10), int64_t(2), StringAt, int64_t(0), int64_t(0), int64_t(0),
                                int64_t(0), int64_t(0), StringAt + 4})
            Put32(Out, V);
        Put16(Out, 'H');
        Put16(Out, 'H');
        Put32(Out, 100);
        Put32(Out, 22);
        E.Raw(EmrExtTextOutW, Out);

        TVevuzIzIO IO(nullptr);
        TMemoryStream S;
        const Bytes File = E.File(300, 300);
        S.WriteBuffer(File.data(), int64_t(File.size()));
        S.SetPosition(0);
        IO.LoadMetafileFromStream(&S, -1, -1, true);
        ASSERT_FALSE(IO.Aborting);
        TIEBitmap& B = *IO.IEBitmap;
        // Ink in columns From to To of the text's rows.
        auto Ink = [&](int32_t From, int32_t To) {
            int Count = 0;
            for (int32_t Y = 10; Y < 60; ++Y)
                for (int32_t X = From; X < To; ++X)
                    Count += B.GetAlpha(X, Y) > 128 ? 1 : 0;
            return Count;
        };
        EXPECT_GT(Ink(5, 45), 100);
        EXPECT_EQ(Ink(45, 105), 0);
        EXPECT_GT(Ink(105, 150), 100);
    }
}


// An open figure along the top and down the right side of a square, drawn
// with a pen 10 wide and ended as Ending says: its closing edge would be
// the diagonal.
void OpenFigure(TEmf& E, uint32_t Ending)
{
    E.Brush(Blue);
    Pen(E, 0, 10, Red);
    E.Record(EmrBeginPath, {}).Record(EmrMoveTo, {50, 50}).Record(EmrLineTo, {250, 50});
    E.Record(EmrLineTo, {250, 250}).Record(EmrEndPath, {}).Record(Ending, {0, 0, 300, 300});
}

// A box and a shape inside it (Inner: the record of a rectangle, an
// ellipse or a rounded rectangle) in one path filled by the winding rule,
// the inner one drawn clockwise when Opposite.
void BoxAndShape(TEmf& E, uint32_t Inner, bool Opposite)
{
    E.Brush(Blue).Record(EmrSetPolyFillMode, {2}).Record(EmrBeginPath, {}).Rectangle(50, 50, 250, 250);
    if (Opposite)
        E.Record(EmrSetArcDirection, {2});
    if (Inner == EmrRoundRect)
        E.Record(EmrRoundRect, {100, 100, 200, 200, 20, 20});
    else
        E.Record(Inner, {100, 100, 200, 200});
    E.Record(EmrEndPath, {}).Record(EmrFillPath, {0, 0, 300, 300});
}

// Paths as the platform fills and strokes them: a fill, and the stroke
// drawn with it, close an open figure, a stroke alone does not; a
// rectangle, an ellipse or a rounded rectangle in a path runs as the arc
// direction says, so that under the winding rule two drawn opposite ways
// leave a hole and two drawn the same way do not.
TEST(EmfPlaying, PathsCloseAndRunTheirFiguresAsThePlatformDoes)
{
    constexpr uint32_t Rectangle = 43, Ellipse = 42;
    const std::vector<TPixel> Hole{{75, 75, true, Blue}, {150, 150, false, 0}, {240, 150, true, Blue}};
    const std::vector<TPixel> NoHole{{75, 75, true, Blue}, {150, 150, true, Blue}, {240, 150, true, Blue}};
    const TCase Cases[] = {
        {"StrokeAndFillPath strokes the closing edge", [](TEmf& E) { OpenFigure(E, EmrStrokeAndFillPath); },
         {{150, 100, true, Blue}, {150, 50, true, Red}, {250, 150, true, Red}, {150, 150, true, Red},
          {147, 153, true, Red}, {140, 160, false, 0}}},
        {"StrokePath leaves the figure open", [](TEmf& E) { OpenFigure(E, EmrStrokePath); },
         {{150, 50, true, Red}, {250, 150, true, Red}, {150, 150, false, 0}, {147, 153, false, 0},
          {150, 100, false, 0}}},
        {"rectangles drawn opposite ways", [](TEmf& E) { BoxAndShape(E, Rectangle, true); }, Hole},
        {"rectangles drawn the same way", [](TEmf& E) { BoxAndShape(E, Rectangle, false); }, NoHole},
        {"an ellipse drawn the other way", [](TEmf& E) { BoxAndShape(E, Ellipse, true); }, Hole},
        {"an ellipse drawn the same way", [](TEmf& E) { BoxAndShape(E, Ellipse, false); }, NoHole},
        {"a rounded rectangle drawn the other way", [](TEmf& E) { BoxAndShape(E, EmrRoundRect, true); }, Hole},
        {"a rounded rectangle drawn the same way", [](TEmf& E) { BoxAndShape(E, EmrRoundRect, false); }, NoHole},
    };
    for (const TCase& C : Cases)
        ExpectEarlyAndLate(C);
}

// A packed 24-bit DIB 8 pixels wide and 32 high (its rows stored from the
// top when TopDown) of four bands of 8 rows, from the top red, green, blue
// and white.
Bytes BandsDib(bool TopDown)
{
    const uint32_t Bands[] = {Red, Green, Blue, White};
    Bytes D;
    for (const int64_t V : {int64_t(40), int64_t(8), int64_t(TopDown ? -32 : 32)})
        Put32(D, V);
    Put16(D, 1);
    Put16(D, 24);
    for (const int64_t V : {0, 24 * 32, 0, 0, 0, 0})
        Put32(D, V);
    for (int32_t Stored = 0; Stored < 32; ++Stored) {
        const uint32_t C = Bands[(TopDown ? Stored : 31 - Stored) / 8];
        for (int32_t X = 0; X < 8; ++X)
            D.insert(D.end(), {uint8_t(C >> 16), uint8_t(C >> 8), uint8_t(C)});
    }
    return D;
}

// A blit of BandsDib's source rectangle onto (X, Y, W, H): StretchDIBits,
// SetDIBitsToDevice (unstretched; the DIB's bits hold only the Count scan
// lines from Start, counted from its first stored row), StretchBlt, or
// AlphaBlend of no transparency.
struct TBlit {
    uint32_t Type;
    bool TopDown;
    int32_t X, Y, W, H, SrcX, SrcY, SrcW, SrcH;
    uint32_t Start = 0, Count = 32;
};

void Blit(TEmf& E, const TBlit& B)
{
    Bytes Dib = BandsDib(B.TopDown);
    Dib = Bytes(Dib.begin(), Dib.begin() + 40 + 24 * int64_t(B.Start + B.Count));
    Dib.erase(Dib.begin() + 40, Dib.begin() + 40 + 24 * int64_t(B.Start));
    const int64_t Bits = int64_t(Dib.size() - 40);
    Bytes Body(16, 0);
    if (B.Type == EmrStretchDiBits || B.Type == EmrSetDiBitsToDevice) {
        const int64_t At = B.Type == EmrStretchDiBits ? 80 : 76;
        for (const int64_t V : {B.X, B.Y, B.SrcX, B.SrcY, B.SrcW, B.SrcH})
            Put32(Body, V);
        for (const int64_t V : {At, int64_t(40), At + 40, Bits, int64_t(0)})
            Put32(Body, V);
        if (B.Type == EmrStretchDiBits)
            for (const int64_t V : {int64_t(0xCC0020), int64_t(B.W), int64_t(B.H)})
                Put32(Body, V);
        else
            for (const int64_t V : {B.Start, B.Count})
                Put32(Body, V);
    } else {
        const int64_t Value = B.Type == EmrAlphaBlend ? 0x00FF0000 : 0xCC0020;
        for (const int64_t V : {int64_t(B.X), int64_t(B.Y), int64_t(B.W), int64_t(B.H), Value, int64_t(B.SrcX),
                                int64_t(B.SrcY)})
            Put32(Body, V);
        for (const uint32_t F : {0x3F800000u, 0u, 0u, 0x3F800000u, 0u, 0u})  // the source's identity transform
            Put32(Body, F);
        for (const int64_t V : {int64_t(0), int64_t(0), int64_t(108), int64_t(40), int64_t(148), Bits,
                                int64_t(B.SrcW), int64_t(B.SrcH)})
            Put32(Body, V);
    }
    Body.insert(Body.end(), Dib.begin(), Dib.end());
    E.Raw(B.Type, Body);
}

// StretchDIBits and SetDIBitsToDevice count a DIB's source rows from the
// picture's bottom, whichever way the DIB stores them, but for StretchDIBits
// copying a DIB stored from the top from its corner pixel for pixel on the
// device; StretchBlt counts from the top. SetDIBitsToDevice puts a source
// pixel on a device pixel whatever the transform, its scan lines in their
// places in the picture. A destination that runs right to left on the
// device covers its first corner's pixel and not its second's.
TEST(EmfPlaying, ABitmapsSourceRowsAndPixelsLandAsThePlatformPutsThem)
{
    const TCase Cases[] = {
        {"StretchDIBits, stored from the top, unstretched from its corner: from the top",
         [](TEmf& E) { Blit(E, {EmrStretchDiBits, true, 50, 50, 8, 16, 0, 0, 8, 16}); },
         {{54, 54, true, Red}, {54, 62, true, Green}, {54, 70, false, 0}}},
        {"StretchDIBits, stored from the top, stretched: from the bottom",
         [](TEmf& E) { Blit(E, {EmrStretchDiBits, true, 50, 50, 16, 32, 0, 0, 8, 16}); },
         {{58, 58, true, Blue}, {58, 74, true, White}, {58, 86, false, 0}}},
        {"StretchDIBits, stored from the top, unstretched from a lower row: from the bottom",
         [](TEmf& E) { Blit(E, {EmrStretchDiBits, true, 50, 50, 8, 16, 0, 4, 8, 16}); },
         {{54, 51, true, Green}, {54, 57, true, Blue}, {54, 64, true, White}}},
        {"StretchDIBits, stored from the top, unstretched from a later column: from the bottom",
         [](TEmf& E) { Blit(E, {EmrStretchDiBits, true, 50, 50, 6, 16, 2, 0, 6, 16}); },
         {{53, 54, true, Blue}, {53, 62, true, White}}},
        {"StretchDIBits, stored from the top, unstretched in logical units but twice as large: from the bottom",
         [](TEmf& E) {
             Transform(E, EmrSetWorldTransform, 2, 0, 0, 2, 0, 0);
             Blit(E, {EmrStretchDiBits, true, 25, 25, 8, 16, 0, 0, 8, 16});
         },
         {{58, 58, true, Blue}, {58, 74, true, White}}},
        {"StretchDIBits, stored from the bottom, unstretched from its corner: from the bottom",
         [](TEmf& E) { Blit(E, {EmrStretchDiBits, false, 50, 50, 8, 16, 0, 0, 8, 16}); },
         {{54, 54, true, Blue}, {54, 62, true, White}}},
        {"StretchDIBits, stored from the bottom, stretched: from the bottom",
         [](TEmf& E) { Blit(E, {EmrStretchDiBits, false, 50, 50, 16, 32, 0, 4, 8, 16}); },
         {{58, 54, true, Green}, {58, 66, true, Blue}, {58, 78, true, White}}},
        {"SetDIBitsToDevice, stored from the top: from the bottom",
         [](TEmf& E) { Blit(E, {EmrSetDiBitsToDevice, true, 50, 50, 8, 16, 0, 0, 8, 16}); },
         {{54, 54, true, Blue}, {54, 62, true, White}, {54, 70, false, 0}}},
        {"SetDIBitsToDevice under a transform twice as large: a device pixel a source pixel",
         [](TEmf& E) {
             Transform(E, EmrSetWorldTransform, 2, 0, 0, 2, 0, 0);
             Blit(E, {EmrSetDiBitsToDevice, false, 25, 25, 8, 16, 0, 0, 8, 16});
         },
         {{54, 54, true, Blue}, {54, 62, true, White}, {54, 70, false, 0}, {62, 54, false, 0}}},
        {"SetDIBitsToDevice of the middle scan lines of a DIB stored from the bottom",
         [](TEmf& E) { Blit(E, {EmrSetDiBitsToDevice, false, 50, 50, 8, 32, 0, 0, 8, 32, 8, 16}); },
         {{54, 54, false, 0}, {54, 62, true, Green}, {54, 70, true, Blue}, {54, 78, false, 0}}},
        {"SetDIBitsToDevice of the first scan lines of a DIB stored from the top",
         [](TEmf& E) { Blit(E, {EmrSetDiBitsToDevice, true, 50, 50, 8, 32, 0, 0, 8, 32, 0, 16}); },
         {{54, 54, false, 0}, {54, 62, false, 0}, {54, 70, true, Red}, {54, 78, true, Green}}},
        {"StretchBlt, stored from the top: from the top",
         [](TEmf& E) { Blit(E, {EmrStretchBlt, true, 50, 50, 16, 32, 0, 4, 8, 16}); },
         {{58, 54, true, Red}, {58, 64, true, Green}, {58, 78, true, Blue}}},
        {"StretchBlt, stored from the bottom: from the top",
         [](TEmf& E) { Blit(E, {EmrStretchBlt, false, 50, 50, 16, 32, 0, 4, 8, 16}); },
         {{58, 54, true, Red}, {58, 64, true, Green}, {58, 78, true, Blue}}},
        {"AlphaBlend, stored from the top: from the top",
         [](TEmf& E) { Blit(E, {EmrAlphaBlend, true, 50, 50, 16, 32, 0, 4, 8, 16}); },
         {{58, 54, true, Red}, {58, 64, true, Green}, {58, 78, true, Blue}}},
        {"AlphaBlend of a negative width draws nothing",
         [](TEmf& E) { Blit(E, {EmrAlphaBlend, false, 66, 50, -16, 32, 0, 0, 8, 16}); },
         {{58, 58, false, 0}}},
        {"StretchDIBits mirrored by the mapping: a pixel further right",
         [](TEmf& E) {
             E.Record(EmrSetMapMode, {8}).Record(EmrSetWindowExt, {1, 1}).Record(EmrSetViewportExt, {-1, 1});
             E.Record(EmrSetViewportOrg, {300, 0});
             Blit(E, {EmrStretchDiBits, false, 100, 50, 8, 16, 0, 16, 8, 16});
         },
         {{192, 55, false, 0}, {193, 55, true, Red}, {200, 62, true, Green}, {201, 55, false, 0}}},
    };
    for (const TCase& C : Cases)
        ExpectEarlyAndLate(C);
}

// A monochrome pattern brush (CreateMonoBrush) of four columns of 0 bits
// and four of 1 bits, its palette red and green: the 0 bits are drawn in
// the text colour and the 1 bits in the background colour in force at
// each fill, its palette unused.
TEST(EmfPlaying, AMonochromePatternTakesTheTextAndBackgroundColours)
{
    const TCase Case{
        "CreateMonoBrush",
        [](TEmf& E) {
            const int32_t Brush = E.NextObject();
            Bytes Body;
            for (const int64_t V : {int64_t(Brush), int64_t(0), int64_t(32), int64_t(48), int64_t(80), int64_t(32)})
                Put32(Body, V);
            for (const int64_t V : {40, 8, 8})
                Put32(Body, V);
            Put16(Body, 1);
            Put16(Body, 1);
            for (const int64_t V : {0, 32, 0, 0, 2, 0})
                Put32(Body, V);
            for (const uint32_t C : {Red, Green})
                Body.insert(Body.end(), {uint8_t(C >> 16), uint8_t(C >> 8), uint8_t(C), 0});
            for (int Row = 0; Row < 8; ++Row)
                Body.insert(Body.end(), {0x0F, 0, 0, 0});
            E.Raw(EmrCreateMonoBrush, Body).Record(EmrSelectObject, {Brush}).Record(EmrSelectObject, {NullPen});
            E.Record(EmrSetTextColor, {Blue}).Record(EmrSetBkColor, {White}).Rectangle(0, 0, 64, 64);
            E.Record(EmrSetTextColor, {Red}).Record(EmrSetBkColor, {Green}).Record(EmrSetBkMode, {Transparent});
            E.Rectangle(96, 0, 160, 64);
        },
        {{1, 10, true, Blue}, {5, 10, true, White}, {58, 40, true, Blue}, {62, 40, true, White},
         {98, 10, true, Red}, {102, 10, true, Green}, {154, 40, true, Red}, {158, 40, true, Green},
         {80, 10, false, 0}}};
    ExpectEarlyAndLate(Case);
}

// A clip moved by OffsetClipRgn past the range of coordinates again and
// again is gone from the picture; the clip restored, the drawing goes on.
TEST(EmfPlaying, AClipMovedPastTheRangeStaysOutOfThePicture)
{
    const TCase Case{
        "OffsetClipRgn, far and farther",
        [](TEmf& E) {
            E.Record(EmrSaveDc, {}).Record(EmrIntersectClipRect, {0, 0, 100, 100});
            for (int I = 0; I < 4; ++I)
                E.Record(EmrOffsetClipRgn, {2000000000, 2000000000});
            for (int I = 0; I < 2; ++I)
                E.Record(EmrOffsetClipRgn, {-2000000000, -2000000000});
            E.Brush(Blue).Rectangle(0, 0, 301, 301).Record(EmrRestoreDc, {-1});
            E.Brush(Green).Rectangle(0, 0, 50, 50);
        },
        {{25, 25, true, Green}, {75, 75, false, 0}, {200, 200, false, 0}}};
    ExpectEarlyAndLate(Case);
}

// A 40-pixel Liberation Sans font selected, black text.
void Font40(TEmf& E)
{
    const int32_t Font = E.NextObject();
    Bytes Body;
    Put32(Body, Font);
    for (const int64_t V : {-40, 0, 0, 0, 400})
        Put32(Body, V);
    Body.insert(Body.end(), 8, 0);
    const std::u16string Face = u"Liberation Sans";
    for (int I = 0; I < 32; ++I)
        Put16(Body, I < int(Face.size()) ? Face[size_t(I)] : 0);
    E.Raw(EmrExtCreateFont, Body).Record(EmrSelectObject, {Font}).Record(EmrSetTextColor, {0});
}

// "HH" at (10, 10), top left, its letters 100 apart, with the options and
// the rectangle given.
void TwoLetters(TEmf& E, uint32_t Options, std::array<int32_t, 4> Rect)
{
    Bytes Out;
    for (const int64_t V : {0, 0, 300, 60, 1, 0x3F800000, 0x3F800000})  // bounds, mode, scales
        Put32(Out, V);
    const int64_t StringAt = 8 + int64_t(Out.size()) + 40;
    for (const int64_t V : {int64_t(10), int64_t(10), int64_t(2), StringAt, int64_t(Options)})
        Put32(Out, V);
    for (const int32_t V : Rect)
        Put32(Out, V);
    Put32(Out, StringAt + 4);
    Put16(Out, 'H');
    Put16(Out, 'H');
    Put32(Out, 100);
    Put32(Out, 100);
    E.Raw(EmrExtTextOutW, Out);
}

// Text over an opaque background: the cells of its letters, along their
// advances and from the font's top to its bottom, in the background
// colour; clipped to its rectangle when the record says so, background
// and letters alike.
TEST(EmfPlaying, TextsBackgroundAndRectangleAreDrawnAsTheRecordSays)
{
    constexpr uint32_t Clipped = 4;
    const TCase Cases[] = {
        {"opaque background",
         [](TEmf& E) {
             Font40(E);
             E.Record(EmrSetBkColor, {Green});
             TwoLetters(E, 0, {0, 0, 0, 0});
         },
         {{60, 12, true, Green}, {60, 50, true, Green}, {200, 30, true, Green}, {60, 5, false, 0},
          {60, 60, false, 0}, {215, 30, false, 0}, {5, 30, false, 0}}},
        {"transparent background",
         [](TEmf& E) {
             Font40(E);
             E.Record(EmrSetBkColor, {Green}).Record(EmrSetBkMode, {Transparent});
             TwoLetters(E, 0, {0, 0, 0, 0});
         },
         {{60, 12, false, 0}, {200, 30, false, 0}}},
        {"opaque background clipped to the rectangle",
         [](TEmf& E) {
             Font40(E);
             E.Record(EmrSetBkColor, {Green});
             TwoLetters(E, Clipped, {0, 20, 100, 100});
         },
         {{60, 19, false, 0}, {60, 20, true, Green}, {99, 30, true, Green}, {100, 30, false, 0},
          {200, 30, false, 0}}},
    };
    for (const TCase& C : Cases)
        ExpectEarlyAndLate(C);

    // The letters themselves: the second, beyond the rectangle, is cut
    // away.
    for (const uint32_t Options : {0u, Clipped}) {
        SCOPED_TRACE(Options != 0 ? "clipped" : "not clipped");
        TEmf E;
        Font40(E);
        E.Record(EmrSetBkMode, {Transparent});
        TwoLetters(E, Options, {0, 0, 100, 100});
        TVevuzIzIO IO(nullptr);
        TMemoryStream S;
        const Bytes File = E.File(300, 300);
        S.WriteBuffer(File.data(), int64_t(File.size()));
        S.SetPosition(0);
        IO.LoadMetafileFromStream(&S, -1, -1, true);
        ASSERT_FALSE(IO.Aborting);
        TIEBitmap& B = *IO.IEBitmap;
        auto Ink = [&](int32_t From, int32_t To) {
            int Count = 0;
            for (int32_t Y = 10; Y < 60; ++Y)
                for (int32_t X = From; X < To; ++X)
                    Count += B.GetAlpha(X, Y) > 128 ? 1 : 0;
            return Count;
        };
        EXPECT_GT(Ink(5, 50), 100);
        if (Options != 0)
            EXPECT_EQ(Ink(100, 160), 0);
        else
            EXPECT_GT(Ink(105, 150), 100);
    }
}

}  // namespace
}  // namespace emf_playing
