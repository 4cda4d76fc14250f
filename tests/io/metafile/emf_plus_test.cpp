// EMFs that carry EMF+ records in their comments, written as LibreOffice
// writes them: a dual header and GetDC in a comment, the device context
// saved and mapped, GDI drawing with a pen and a brush, the objects deleted
// and the state restored, and in some files EMF+ fills beside the GDI
// ones. The GDI records are what the platform's GDI player draws; a file
// of EMF+ records alone is drawn as well as libemf2svg can, and never
// refused for it.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "io/component/vevuzizio.h"
#include "platform/system/streams.h"
#include "tests/io/metafile/metafile_fixtures.h"

namespace emf_plus {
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
    EmrSetTextAlign = 22,
    EmrIntersectClipRect = 30,
    EmrSaveDc = 33,
    EmrRestoreDc = 34,
    EmrSelectObject = 37,
    EmrCreatePen = 38,
    EmrCreateBrush = 39,
    EmrDeleteObject = 40,
    EmrComment = 70,
};
enum : uint16_t {
    PlusHeader = 0x4001,
    PlusEndOfFile = 0x4002,
    PlusGetDc = 0x4004,
    PlusFillRects = 0x400A,
};
constexpr uint16_t PlusDual = 0x0001, PlusSolidColour = 0x8000;
constexpr int64_t MmAnisotropic = 8, Transparent = 1, Alternate = 1;
constexpr int64_t WhitePen = 0x80000006, WhiteBrush = 0x80000000;

// An EMF+ record: its type, flags and data.
Bytes PlusRecord(uint16_t Type, uint16_t Flags, const Bytes& Data)
{
    Bytes R;
    Put16(R, Type);
    Put16(R, Flags);
    Put32(R, int64_t(12 + Data.size()));
    Put32(R, int64_t(Data.size()));
    R.insert(R.end(), Data.begin(), Data.end());
    return R;
}

Bytes PlusHeaderRecord(bool Dual)
{
    Bytes Data;
    for (const int64_t V : {int64_t(0xDBC01002), int64_t(1), int64_t(96), int64_t(96)})
        Put32(Data, V);
    return PlusRecord(PlusHeader, Dual ? PlusDual : 0, Data);
}

// EMF+ FillRects of one colour (ARGB) over rectangles of float corners.
Bytes PlusFill(uint32_t Argb, float X, float Y, float W, float H)
{
    Bytes Data;
    Put32(Data, Argb);
    Put32(Data, 1);
    for (const float F : {X, Y, W, H}) {
        uint32_t V;
        std::memcpy(&V, &F, 4);
        Put32(Data, V);
    }
    return PlusRecord(PlusFillRects, PlusSolidColour, Data);
}

// A comment carrying EMF+ records.
void PlusComment(TEmf& E, std::initializer_list<Bytes> Records)
{
    Bytes Plus;
    for (const Bytes& R : Records)
        Plus.insert(Plus.end(), R.begin(), R.end());
    Bytes Body;
    Put32(Body, int64_t(4 + Plus.size()));
    Put32(Body, 0x2B464D45);  // "EMF+"
    Body.insert(Body.end(), Plus.begin(), Plus.end());
    while (Body.size() % 4 != 0)
        Body.push_back(0);
    E.Raw(EmrComment, Body);
}

// LibreOffice's opening: the EMF+ header and GetDC, then the state saved
// and a map of 3000 logical units onto the 300 pixels of the picture.
void Opening(TEmf& E, bool Dual = true)
{
    PlusComment(E, {PlusHeaderRecord(Dual), PlusRecord(PlusGetDc, 0, {})});
    E.Record(EmrSaveDc, {})
        .Record(EmrSetMapMode, {MmAnisotropic})
        .Record(EmrSetWindowOrg, {0, 0})
        .Record(EmrSetWindowExt, {3000, 3000})
        .Record(EmrSetViewportOrg, {0, 0})
        .Record(EmrSetViewportExt, {300, 300})
        .Record(EmrSetBkMode, {Transparent})
        .Record(EmrSetPolyFillMode, {Alternate})
        .Record(EmrSetTextAlign, {0});
}

// A square from 50 to 250 pixels filled with Fill and outlined by a pen 10
// pixels wide (100 logical units), its objects deleted after.
void Square(TEmf& E, uint32_t Fill, uint32_t Outline)
{
    const int32_t Pen = E.NextObject(), Brush = E.NextObject();
    E.Record(EmrCreatePen, {Pen, 0, 100, 0, Outline}).Record(EmrSelectObject, {Pen});
    E.Record(EmrCreateBrush, {Brush, 0, Fill, 0}).Record(EmrSelectObject, {Brush});
    E.Polygon({{500, 500}, {2500, 500}, {2500, 2500}, {500, 2500}});
    E.Record(EmrSelectObject, {WhitePen}).Record(EmrSelectObject, {WhiteBrush});
    E.Record(EmrDeleteObject, {Pen}).Record(EmrDeleteObject, {Brush});
}

void Closing(TEmf& E)
{
    E.Record(EmrRestoreDc, {-1});
    PlusComment(E, {PlusRecord(PlusEndOfFile, 0, {})});
}

TRGB AsRgb(uint32_t C)
{
    return TRGB{uint8_t(C >> 16), uint8_t(C >> 8), uint8_t(C)};
}

// The 300 x 300 picture with coverage as alpha; false when refused.
bool Load(TVevuzIzIO& IO, const Bytes& File)
{
    TMemoryStream S;
    S.WriteBuffer(File.data(), int64_t(File.size()));
    S.SetPosition(0);
    IO.LoadMetafileFromStream(&S, -1, -1, true);
    return !IO.Aborting && IO.IEBitmap->GetWidth() == 300 && IO.IEBitmap->GetHeight() == 300;
}

const uint32_t Blue = Rgb(0, 0, 255), Red = Rgb(255, 0, 0), Green = Rgb(0, 160, 0);

struct TPixel {
    int32_t X, Y;
    uint32_t Colour;  // COLORREF; Nothing for a pixel left transparent
};
constexpr uint32_t Nothing = 0xFFFFFFFF;

}  // namespace

// Each file's GDI records drawn, its EMF+ records not: the pen's width, the
// clip and the fill are GDI's, and an EMF+ fill of another colour beside
// them leaves no trace.
TEST(EmfPlus, DualFilesAreDrawnByTheirGdiRecords)
{
    struct TCase {
        const char* Name;
        void (*Write)(TEmf& E);
        std::vector<TPixel> Pixels;
    };
    // The square: its outline from 45 to 55 and 245 to 255, blue within.
    const std::vector<TPixel> SquarePixels = {
        {150, 150, Blue}, {47, 150, Red},     {53, 150, Red},    {150, 47, Red},    {252, 150, Red},
        {150, 253, Red},  {40, 150, Nothing}, {20, 20, Nothing}, {280, 280, Nothing}, {260, 150, Nothing},
    };
    const TCase Cases[] = {
        {"states and a square",
         [](TEmf& E) {
             Opening(E);
             Square(E, Blue, Red);
             Closing(E);
         },
         SquarePixels},
        {"EMF+ fills of another colour beside the GDI records",
         [](TEmf& E) {
             Opening(E);
             PlusComment(E, {PlusFill(0xFF00A000, 0, 0, 300, 300)});
             Square(E, Blue, Red);
             PlusComment(E, {PlusFill(0xFF00A000, 100, 100, 50, 50)});
             Closing(E);
         },
         SquarePixels},
        {"a clip among the states",
         [](TEmf& E) {
             Opening(E);
             E.Record(EmrIntersectClipRect, {0, 0, 1500, 3000});
             Square(E, Blue, Red);
             Closing(E);
         },
         {{100, 150, Blue}, {47, 150, Red}, {149, 150, Blue}, {151, 150, Nothing}, {252, 150, Nothing},
          {200, 47, Nothing}}},
        {"EMF+ records alone before GDI drawing of their own",
         [](TEmf& E) {
             Opening(E, false);
             PlusComment(E, {PlusFill(0xFF00A000, 0, 0, 300, 300)});
             Square(E, Green, Blue);
             Closing(E);
         },
         {{150, 150, Green}, {47, 150, Blue}, {20, 20, Nothing}}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TEmf E;
        C.Write(E);
        TVevuzIzIO IO(nullptr);
        ASSERT_TRUE(Load(IO, E.File(300, 300)));
        TIEBitmap& B = *IO.IEBitmap;
        for (const TPixel& P : C.Pixels) {
            if (P.Colour == Nothing) {
                EXPECT_EQ(B.GetAlpha(P.X, P.Y), 0) << P.X << ", " << P.Y;
                continue;
            }
            EXPECT_EQ(B.GetAlpha(P.X, P.Y), 255) << P.X << ", " << P.Y;
            EXPECT_EQ(B.GetPixelAsRGB(P.X, P.Y), AsRgb(P.Colour)) << P.X << ", " << P.Y;
        }
    }
}

}  // namespace emf_plus
