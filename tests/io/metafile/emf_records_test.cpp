// EMF records that draw lines of typed points, the rim of a region and
// several texts at once, against pictures known by how the test wrote
// the file.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "io/component/vevuzizio.h"
#include "io/metafile/metafile_reader.h"
#include "platform/system/streams.h"
#include "tests/io/metafile/metafile_fixtures.h"
#include "tests/io/metafile/wmf_pictures.h"

namespace emf_records {
namespace {

using Bytes = std::vector<uint8_t>;
using metafile_fixture::Put16;
using metafile_fixture::Put32;
using metafile_fixture::Rgb;
using metafile_fixture::TEmf;
using metafile_fixture::TWmf;

enum : uint32_t {
    EmrSetBkMode = 18,
    EmrMoveTo = 27,
    EmrSelectObject = 37,
    EmrCreatePen = 38,
    EmrCreateBrush = 39,
    EmrPolyDraw = 56,
    EmrBeginPath = 59,
    EmrEndPath = 60,
    EmrFillPath = 62,
    EmrFrameRgn = 72,
    EmrInvertRgn = 73,
    EmrExtCreateFont = 82,
    EmrPolyDraw16 = 92,
    EmrPolyTextOutW = 97,
    EmrSetWorldTransform = 35,
    EmrPolygon16 = 86,
    EmrPolyline16 = 87,
    EmrPolyPolyline16 = 90,
};
constexpr uint8_t Close = 1, Line = 2, Bezier = 4, Move = 6;
const uint32_t Blue = Rgb(0, 0, 255), Red = Rgb(255, 0, 0);

struct TPixel {
    int32_t X, Y;
    bool Drawn;
    uint32_t Colour;
};

std::unique_ptr<TVevuzIzIO> Load(const Bytes& File)
{
    auto IO = std::make_unique<TVevuzIzIO>(nullptr);
    TMemoryStream S;
    S.WriteBuffer(File.data(), int64_t(File.size()));
    S.SetPosition(0);
    IO->LoadMetafileFromStream(&S, -1, -1, true);
    return IO;
}

void ExpectPixels(const TEmf& E, const std::vector<TPixel>& Pixels)
{
    const auto IO = Load(E.File(300, 300));
    ASSERT_FALSE(IO->Aborting);
    TIEBitmap& B = *IO->IEBitmap;
    ASSERT_EQ(B.GetWidth(), 300);
    for (const TPixel& P : Pixels) {
        if (!P.Drawn) {
            EXPECT_EQ(B.GetAlpha(P.X, P.Y), 0) << P.X << ", " << P.Y;
            continue;
        }
        EXPECT_EQ(B.GetAlpha(P.X, P.Y), 255) << P.X << ", " << P.Y;
        const uint32_t C = P.Colour;
        EXPECT_EQ(B.GetPixelAsRGB(P.X, P.Y), (TRGB{uint8_t(C >> 16), uint8_t(C >> 8), uint8_t(C)}))
            << P.X << ", " << P.Y;
    }
}

void RedPen10(TEmf& E)
{
    const int32_t Pen = E.NextObject();
    E.Record(EmrCreatePen, {Pen, 0, 10, 0, Red}).Record(EmrSelectObject, {Pen});
}

// PolyDraw of the points and types, 32-bit or 16-bit.
void PolyDraw(TEmf& E, bool Short, const std::vector<std::pair<std::pair<int32_t, int32_t>, uint8_t>>& Points)
{
    Bytes Body;
    for (int I = 0; I < 4; ++I)
        Put32(Body, 0);
    Put32(Body, int64_t(Points.size()));
    for (const auto& [P, Type] : Points) {
        if (Short) {
            Put16(Body, P.first);
            Put16(Body, P.second);
        } else {
            Put32(Body, P.first);
            Put32(Body, P.second);
        }
    }
    for (const auto& Point : Points)
        Body.push_back(Point.second);
    while (Body.size() % 4 != 0)
        Body.push_back(0);
    E.Raw(Short ? EmrPolyDraw16 : EmrPolyDraw, Body);
}

// PolyDraw: a figure closed back to its move, a line on from the current
// position, a curve; points of a malformed curve draw nothing at all.
TEST(EmfRecords, PolyDrawDrawsItsTypedPoints)
{
    for (const bool Short : {false, true}) {
        SCOPED_TRACE(Short ? "16-bit" : "32-bit");
        TEmf E;
        RedPen10(E);
        E.Record(EmrMoveTo, {20, 150});
        PolyDraw(E, Short,
                 {{{20, 200}, Line},
                  {{50, 50}, Move},
                  {{250, 50}, Line},
                  {{250, 250}, Line | Close},
                  {{50, 280}, Move},
                  {{120, 280}, Bezier},
                  {{180, 280}, Bezier},
                  {{250, 280}, Bezier}});
        // Of a lone curve point, nothing is drawn, its line included.
        PolyDraw(E, Short, {{{150, 10}, Move}, {{150, 120}, Line}, {{100, 120}, Bezier}});
        ExpectPixels(E, {{20, 175, true, Red},   // from the current position
                         {150, 50, true, Red},   // the figure's lines
                         {250, 150, true, Red},
                         {150, 150, true, Red},  // and its closing edge
                         {120, 120, true, Red},
                         {200, 100, false, 0},   // nothing filled
                         {150, 280, true, Red},  // the curve
                         {150, 20, false, 0}});
    }
    // In a path, the figures are the path's.
    TEmf E;
    E.Brush(Blue).Record(EmrBeginPath, {});
    PolyDraw(E, false, {{{50, 50}, Move}, {{250, 50}, Line}, {{250, 250}, Line | Close}});
    E.Record(EmrEndPath, {}).Record(EmrFillPath, {0, 0, 300, 300});
    ExpectPixels(E, {{200, 100, true, Blue}, {100, 200, false, 0}});
}

// FrameRgn: the rim of the region as a whole (an L of two rectangles),
// 3 pixels across and 5 down, in the brush the record names; the edge
// the two rectangles share is inside, not rim.
TEST(EmfRecords, FrameRgnDrawsTheRimOfTheRegion)
{
    TEmf E;
    const int32_t Brush = E.NextObject();
    E.Record(EmrCreateBrush, {Brush, 0, Blue, 0});
    Bytes Body;
    for (const int64_t V : {int64_t(0), int64_t(0), int64_t(300), int64_t(300), int64_t(32 + 2 * 16), int64_t(Brush), int64_t(3), int64_t(5)})
        Put32(Body, V);
    for (const int64_t V : {32, 1, 2, 32, 50, 50, 250, 150, 50, 50, 150, 150, 150, 100, 250, 150})
        Put32(Body, V);
    E.Raw(EmrFrameRgn, Body);
    ExpectPixels(E, {{50, 100, true, Blue},  {52, 100, true, Blue},  {53, 100, false, 0}, {49, 100, false, 0},
                     {100, 54, true, Blue},  {100, 55, false, 0},    {100, 149, true, Blue},
                     {100, 144, false, 0},   {100, 150, false, 0},   {147, 90, true, Blue},
                     {146, 90, false, 0},    {200, 104, true, Blue}, {200, 105, false, 0},
                     {150, 120, false, 0},   {249, 120, true, Blue}, {200, 80, false, 0}});
}

// InvertRgn: each pixel of the region (two rectangles) inverted, over
// what was drawn and over nothing, which is the device's white; the rest
// left as it was.
TEST(EmfRecords, InvertRgnInvertsThePixelsOfTheRegion)
{
    TEmf E;
    E.Brush(Blue).Rectangle(0, 0, 100, 200);
    Bytes Body;
    for (const int64_t V : {0, 0, 200, 200, 32 + 2 * 16})
        Put32(Body, V);
    for (const int64_t V : {32, 1, 2, 32, 50, 40, 150, 120, 50, 40, 150, 80, 20, 80, 150, 120})
        Put32(Body, V);
    E.Raw(EmrInvertRgn, Body);
    const auto IO = Load(E.File(200, 200));
    ASSERT_FALSE(IO->Aborting);
    wmf_pictures::ExpectPicture(*IO->IEBitmap, 200, 200, [](int32_t X, int32_t Y) {
        const bool InBlue = X < 100, InRegion = (Y >= 40 && Y < 80 && X >= 50 && X < 150) ||
                                                (Y >= 80 && Y < 120 && X >= 20 && X < 150);
        if (!InRegion)
            return InBlue ? wmf_pictures::Drawn(0x0000FF) : wmf_pictures::TPixel{};
        return wmf_pictures::Drawn(InBlue ? 0xFFFF00 : 0x000000);
    });
}

// PolyTextOutW: each of its texts drawn where its reference point says.
TEST(EmfRecords, PolyTextOutDrawsEachOfItsTexts)
{
    TEmf E;
    const int32_t Font = E.NextObject();
    Bytes FontBody;
    Put32(FontBody, Font);
    for (const int64_t V : {-40, 0, 0, 0, 400})
        Put32(FontBody, V);
    FontBody.insert(FontBody.end(), 8, 0);
    const std::u16string Face = u"Liberation Sans";
    for (int I = 0; I < 32; ++I)
        Put16(FontBody, I < int(Face.size()) ? Face[size_t(I)] : 0);
    E.Raw(EmrExtCreateFont, FontBody).Record(EmrSelectObject, {Font}).Record(EmrSetBkMode, {1});

    const std::pair<int32_t, int32_t> At[] = {{10, 10}, {200, 200}};
    Bytes Body;
    for (const int64_t V : {0, 0, 300, 300, 1, 0x3F800000, 0x3F800000, 2})  // bounds, mode, scales, count
        Put32(Body, V);
    const int64_t Strings = 8 + int64_t(Body.size()) + 2 * 40;
    for (int I = 0; I < 2; ++I) {
        for (const int64_t V : {int64_t(At[I].first), int64_t(At[I].second), int64_t(2), Strings + 4 * I})
            Put32(Body, V);
        for (int J = 0; J < 6; ++J)  // options, rectangle, no advances
            Put32(Body, 0);
    }
    for (int I = 0; I < 2; ++I) {
        Put16(Body, 'H');
        Put16(Body, 'H');
    }
    E.Raw(EmrPolyTextOutW, Body);

    const auto IO = Load(E.File(300, 300));
    ASSERT_FALSE(IO->Aborting);
    TIEBitmap& B = *IO->IEBitmap;
    auto Ink = [&](int32_t X0, int32_t Y0) {
        int Count = 0;
        for (int32_t Y = Y0; Y < Y0 + 45; ++Y)
            for (int32_t X = X0; X < X0 + 60; ++X)
                Count += B.GetAlpha(X, Y) > 128 ? 1 : 0;
        return Count;
    };
    EXPECT_GT(Ink(10, 10), 200);
    EXPECT_GT(Ink(200, 200), 200);
    EXPECT_EQ(Ink(100, 100), 0);
}

// A world transform scaling both axes by S.
void Scale(TEmf& E, float S)
{
    uint32_t Bits;
    std::memcpy(&Bits, &S, 4);
    E.Record(EmrSetWorldTransform, {Bits, 0, 0, Bits, 0, 0});
}

// Polyline16 or Polygon16 of Count points round the circle of Radius
// about (150, 150), Laps times; in logical units Fine times smaller than
// pixels, so that its edges lean as they would on the device.
void Circle(TEmf& E, uint32_t Type, int32_t Count, double Radius, int Laps, int Fine = 1)
{
    if (Fine != 1)
        Scale(E, 1.0f / float(Fine));
    Bytes Body;
    for (int I = 0; I < 4; ++I)
        Put32(Body, 0);
    Put32(Body, Count);
    for (int32_t I = 0; I < Count; ++I) {
        const double A = 2 * M_PI * Laps * I / Count;
        Put16(Body, int32_t(std::lround((150 + Radius * std::cos(A)) * Fine)));
        Put16(Body, int32_t(std::lround((150 + Radius * std::sin(A)) * Fine)));
    }
    E.Raw(Type, Body);
}

// A data logger's plot of Count points across (10, 270) to (290, 270),
// each a few pixels from the wave about row 100 and none on its
// neighbour's column or row, filled to its axis: every edge leans. In
// hundredths of pixels.
void Plot(TEmf& E, int32_t Count)
{
    Scale(E, 0.01f);
    Bytes Body;
    for (int I = 0; I < 4; ++I)
        Put32(Body, 0);
    Put32(Body, Count + 2);
    for (int32_t I = 0; I < Count; ++I) {
        Put16(Body, 1000 + int32_t(int64_t(I) * 28000 / Count) + I % 2);
        Put16(Body, 10000 + int32_t(std::lround(2000 * std::sin(I * 6e-5))) + (I * 7919) % 700 - 350);
    }
    for (const int32_t V : {29000, 27000, 1000, 27000})
        Put16(Body, V);
    E.Raw(EmrPolygon16, Body);
}

// A data logger's line of 200,000 points, a line of 100,000 points 13
// wide, a shape of 60,000 leaning edges filled and a plot of 200,000
// filled to its axis: each would keep a stop waiting drawn whole, and is
// drawn in parts that together cover what the whole covers, with no seam
// between them; a file of a few records whose paths take seconds is given
// the time they ask.
TEST(EmfRecords, FiguresOfHundredsOfThousandsOfPointsAreDrawn)
{
    {
        SCOPED_TRACE("a line of 200,000 points");
        TEmf E;
        RedPen10(E);
        Circle(E, EmrPolyline16, 200000, 100, 100);
        ExpectPixels(E, {{250, 150, true, Red}, {150, 50, true, Red}, {50, 150, true, Red}, {150, 250, true, Red},
                         {150, 150, false, 0}, {20, 20, false, 0}});
    }
    {
        SCOPED_TRACE("a line of 100,000 points 13 wide");
        TEmf E;
        const int32_t Pen = E.NextObject();
        E.Record(EmrCreatePen, {Pen, 0, 13, 0, Red}).Record(EmrSelectObject, {Pen});
        Circle(E, EmrPolyline16, 100000, 100, 50);
        ExpectPixels(E, {{250, 150, true, Red}, {150, 55, true, Red}, {150, 150, false, 0}, {20, 20, false, 0}});
    }
    {
        // The first fills a part exactly as it ends.
        SCOPED_TRACE("lines of a thousand edges each in one record");
        TEmf E;
        RedPen10(E);
        Bytes Body(16, 0);
        constexpr int32_t Points = 1001;
        Put32(Body, 2);
        Put32(Body, 2 * Points);
        Put32(Body, Points);
        Put32(Body, Points);
        for (const int32_t Y : {100, 200})
            for (int32_t I = 0; I < Points; ++I) {
                Put16(Body, 20 + I * 260 / (Points - 1));
                Put16(Body, Y + I % 2);
            }
        E.Raw(EmrPolyPolyline16, Body);
        ExpectPixels(E, {{150, 100, true, Red}, {30, 200, true, Red}, {270, 200, true, Red}, {150, 150, false, 0}});
    }
    {
        SCOPED_TRACE("a shape of 60,000 points filled");
        TEmf E;
        E.Brush(Blue);
        Circle(E, EmrPolygon16, 60000, 120, 1, 100);
        std::vector<TPixel> Pixels{{150, 20, false, 0}, {20, 150, false, 0}, {280, 280, false, 0}};
        for (int32_t Y = 40; Y < 260; ++Y)
            Pixels.push_back({150, Y, true, Blue});
        for (int32_t X = 40; X < 260; X += 7)
            Pixels.push_back({X, 150, true, Blue});
        ExpectPixels(E, Pixels);
    }
    {
        SCOPED_TRACE("a plot of 200,000 points filled to its axis");
        TEmf E;
        E.Brush(Blue);
        Plot(E, 200000);
        std::vector<TPixel> Pixels{{150, 20, false, 0}, {5, 150, false, 0}, {150, 290, false, 0}};
        for (int32_t X = 20; X < 280; X += 3)
            Pixels.push_back({X, 200, true, Blue});
        for (int32_t Y = 130; Y < 270; ++Y)
            Pixels.push_back({150, Y, true, Blue});
        ExpectPixels(E, Pixels);
    }
}

// The drawing's processor time is counted by records, each a shape of a
// few edges: a record of many points counts for its edges, four points a
// record, in EMF and WMF alike, and the plot above is given the time of
// 50,000 rectangles.
TEST(EmfRecords, ARecordOfManyPointsCountsForItsEdges)
{
    auto Count = [](const Bytes& File) {
        TIEMetafileHeader Header;
        EXPECT_TRUE(MetafileReadHeader(File.data(), File.size(), Header));
        return MetafileRecordCount(File.data(), File.size(), Header);
    };
    TEmf Plain;
    Plain.Brush(Blue).Rectangle(0, 0, 10, 10);
    const int64_t Few = Count(Plain.File(300, 300));
    TEmf E;
    E.Brush(Blue).Rectangle(0, 0, 10, 10);
    Plot(E, 200000);
    EXPECT_GE(Count(E.File(300, 300)), Few + 50000);

    // WMF Polygon and PolyPolygon of 20,000 points each.
    Bytes Points;
    for (int32_t I = 0; I < 20000; ++I) {
        Put16(Points, I % 300);
        Put16(Points, (I * 7) % 300);
    }
    TWmf Bare;
    const int64_t None = Count(Bare.File());
    for (const bool Poly : {false, true}) {
        TWmf M;
        if (Poly)
            M.Raw(0x0538, {2, 10000, 10000}, Points);
        else
            M.Raw(0x0324, {20000}, Points);
        EXPECT_GE(Count(M.File()), None + 4990) << (Poly ? "PolyPolygon" : "Polygon");
    }
}

// A box is written in a few dozen bytes of SVG, so that a million of them
// leave the drawing its room; a figure that crosses itself keeps its fill
// rule: a five-pointed star's middle is a hole under the alternate rule
// and filled under the winding one, a bow tie of four points is filled
// alike under both.
TEST(EmfRecords, BoxesAreWrittenShortAndFiguresKeepTheirFillRule)
{
    {
        TEmf E;
        E.Brush(Blue).Record(30, {10, 10, 990, 990});  // IntersectClipRect
        for (int I = 0; I < 10000; ++I) {
            const int X = (I * 37) % 980, Y = (I * 53) % 980;
            E.Rectangle(X, Y, X + 4 + I % 9, Y + 4 + I % 7);
        }
        const Bytes File = E.File(1000, 1000);
        TIEMetafileHeader Header;
        ASSERT_TRUE(MetafileReadHeader(File.data(), File.size(), Header));
        TIEMetafileSvg Svg;
        ASSERT_TRUE(MetafileToSvg(File, Header, Svg));
        EXPECT_LT(Svg.Svg.size(), size_t(10000) * 60);
    }
    for (const int32_t Mode : {1, 2}) {  // ALTERNATE, WINDING
        SCOPED_TRACE(Mode == 1 ? "alternate" : "winding");
        TEmf E;
        E.Brush(Blue).Record(19, {Mode});  // SetPolyFillMode
        E.Polygon({{150, 20}, {226, 254}, {27, 110}, {273, 110}, {74, 254}});
        E.Polygon({{20, 260}, {120, 290}, {120, 260}, {20, 290}});
        ExpectPixels(E, {{150, 160, Mode == 2, Blue}, {150, 40, true, Blue}, {50, 115, true, Blue},
                         {30, 275, true, Blue}, {110, 275, true, Blue}, {70, 265, false, 0}});
    }
}

}  // namespace
}  // namespace emf_records
