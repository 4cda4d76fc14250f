// WMFs as their producers write them, played as the platform plays them,
// against pictures known by how the test wrote the file: LibreOffice's
// objects deleted while a saved state holds them and their slots reused,
// Inkscape's geometric pens, arcs, chords and pies from either radial
// point, text along a turned baseline at given advances and over its
// background, dashed pens and mirrored bitmaps.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "tests/io/metafile/wmf_pictures.h"

namespace wmf_playing {
namespace {

using namespace wmf_pictures;

constexpr uint16_t DeleteObject = 0x01F0, SetMapMode = 0x0103, SetWindowOrg = 0x020B, SetWindowExt = 0x020C,
                   Polyline = 0x0325, Arc = 0x0817, Chord = 0x0830, Pie = 0x081A, ExtTextOut = 0x0A32;
constexpr uint32_t Red = 0xFF0000, Green = 0x00FF00, Blue = 0x0000FF, Yellow = 0xFFFF00, Black = 0x000000;

// A WMF's object table as the platform keeps it: each object made takes
// the lowest free slot, and DeleteObject frees it.
class TSlots {
public:
    int32_t Make()
    {
        int32_t Slot = 0;
        while (FUsed.count(Slot) != 0)
            ++Slot;
        FUsed[Slot] = true;
        return Slot;
    }
    void Free(int32_t Slot) { FUsed.erase(Slot); }

private:
    std::map<int32_t, bool> FUsed;
};

// Each object made is counted in the header's number of objects too.
int32_t MakeBrush(TWmf& W, TSlots& Slots, uint32_t RRGGBB)
{
    W.NextObject();
    const uint32_t C = Ref(RRGGBB);
    W.Record(CreateBrush, {0, int32_t(C & 0xFFFF), int32_t(C >> 16), 0});
    return Slots.Make();
}

int32_t MakePen(TWmf& W, TSlots& Slots, int32_t Style, int32_t Width, uint32_t RRGGBB)
{
    W.NextObject();
    const uint32_t C = Ref(RRGGBB);
    W.Record(CreatePen, {Style, Width, 0, int32_t(C & 0xFFFF), int32_t(C >> 16)});
    return Slots.Make();
}

TEST(WmfPlaying, ObjectsDeletedWhileASavedStateHoldsThemStayInUse)
{
    // LibreOffice's way: each shape between SaveDC and RestoreDC, its pen
    // and brush made, selected, drawn with and deleted before the restore;
    // and an object deleted while only a saved state holds it, its slot
    // then taken by the next object made. Six stripes of 50 x 300 pixels:
    // red from the outer brush, green and blue of shapes of their own,
    // red again once restored, yellow in the slot the red brush left,
    // and red once more.
    for (const bool Late : {false, true}) {
        SCOPED_TRACE(Late ? "late, in a large file" : "early");
        TWmf W = Picture(300, 300);
        TSlots Slots;
        const int32_t Null = MakePen(W, Slots, 5, 0, 0);
        W.Record(SelectObject, {Null});
        const int32_t Outer = MakeBrush(W, Slots, Red);
        W.Record(SelectObject, {Outer}).Rectangle(0, 0, 51, 301);
        if (Late)
            Padding(W, LateRecords);
        auto Shape = [&](uint32_t Colour, int32_t Left) {
            W.Record(SaveDc, {});
            const int32_t Pen = MakePen(W, Slots, 5, 0, 0);
            W.Record(SelectObject, {Pen});
            const int32_t Brush = MakeBrush(W, Slots, Colour);
            W.Record(SelectObject, {Brush}).Rectangle(Left, 0, Left + 51, 301);
            W.Record(DeleteObject, {Pen}).Record(DeleteObject, {Brush});
            Slots.Free(Pen);
            Slots.Free(Brush);
            W.Record(RestoreDc, {-1});
        };
        Shape(Green, 50);
        Shape(Blue, 100);
        W.Rectangle(150, 0, 201, 301);
        // The outer brush deleted while a saved state holds it; its slot
        // taken by a yellow brush drawn with, then deleted in turn.
        W.Record(SaveDc, {});
        W.Record(DeleteObject, {Outer});
        Slots.Free(Outer);
        const int32_t Taken = MakeBrush(W, Slots, Yellow);
        ASSERT_EQ(Taken, Outer);
        W.Record(SelectObject, {Taken}).Rectangle(200, 0, 251, 301);
        W.Record(DeleteObject, {Taken});
        Slots.Free(Taken);
        W.Record(RestoreDc, {-1});
        W.Rectangle(250, 0, 301, 301);
        TVevuzIzIO IO(nullptr);
        ExpectPicture(Load(IO, W.File()), 300, 300, [](int32_t X, int32_t) {
            static const uint32_t Stripes[] = {Red, Green, Blue, Red, Yellow, Red};
            return Drawn(Stripes[X / 50]);
        });
    }
}

TEST(WmfPlaying, RecordsThatNameNoObjectLeaveTheRestOfThePicture)
{
    // Selections and deletions of slots that hold nothing, and a polygon
    // whose count runs past its record: each does nothing, and what was
    // drawn before and after stays.
    TWmf W = Picture(200, 100);
    NullPen(W);
    SolidBrush(W, Blue).Rectangle(0, 0, 101, 101);
    W.Record(SelectObject, {40}).Record(DeleteObject, {41}).Record(SelectObject, {7});
    W.Record(0x0324, {500, 10, 10, 90, 10});
    SolidBrush(W, Green).Rectangle(100, 0, 201, 101);
    TVevuzIzIO IO(nullptr);
    ExpectPicture(Load(IO, W.File()), 200, 100, [](int32_t X, int32_t) { return Drawn(X < 100 ? Blue : Green); });
}

// A WMF's raster operations and mixes are the EMF player's: a PatBlt that
// inverts what lies under it, and a shape drawn in the R2_NOT mix.
TEST(WmfPlaying, RasterOperationsAndMixesChangeWhatLiesUnder)
{
    constexpr uint16_t PatBlt = 0x061D, SetRop2 = 0x0104;
    constexpr int32_t DstInvertLow = 0x0009, DstInvertHigh = 0x0055, R2Not = 6;
    TWmf W = Picture(200, 100);
    NullPen(W);
    SolidBrush(W, Red).Rectangle(0, 0, 201, 101);
    W.Record(PatBlt, {DstInvertLow, DstInvertHigh, 100, 100, 0, 0});
    W.Record(SetRop2, {R2Not});
    W.Rectangle(150, 0, 201, 101);
    TVevuzIzIO IO(nullptr);
    constexpr uint32_t Cyan = 0x00FFFF;
    ExpectPicture(Load(IO, W.File()), 200, 100,
                  [](int32_t X, int32_t) { return Drawn(X < 100 || X >= 150 ? Cyan : Red); });
}

// A blit whose operation takes its bitmap and the brush takes the brush's
// hatch or bitmap pixel by pixel, from the device's origin: MERGECOPY of
// white and a vertical hatch is the hatch on its background colour;
// PSDPxax is the brush's bitmap where the source is black and the
// destination where it is white.
TEST(WmfPlaying, BlitsOfABitmapAndABrushTakeTheBrushPixelByPixel)
{
    auto Squares = [](int32_t X, int32_t Y) { return ((X & 7) < 4) != ((Y & 7) < 4) ? Yellow : 0x00FFFFu; };
    TWmf W = Picture(200, 100);
    NullPen(W);
    SolidBrush(W, Red).Rectangle(0, 0, 101, 101);
    const uint32_t Hatch = Ref(Blue);
    SelectNew(W, CreateBrush, {2, int32_t(Hatch & 0xFFFF), int32_t(Hatch >> 16), 1});
    BkColor(W, Green);
    W.Raw(StretchDib, {0x00CA, 0x00C0, 0, 1, 1, 0, 0, 30, 80, 10, 60}, Dib(1, 1, [](int32_t, int32_t) {
              return 0xFFFFFFu;
          }));
    const int32_t Pattern = W.NextObject();
    W.Raw(DibCreatePatternBrush, {5, 0}, Dib(8, 8, Squares)).Record(SelectObject, {Pattern});
    W.Raw(StretchDib, {0x074A, 0x00B8, 0, 1, 2, 0, 0, 40, 80, 50, 60},
          Dib(2, 1, [](int32_t X, int32_t) { return X == 0 ? 0xFFFFFFu : Black; }));
    TVevuzIzIO IO(nullptr);
    ExpectPicture(Load(IO, W.File()), 200, 100, [&](int32_t X, int32_t Y) {
        const bool Across = X >= 60 && X < 140;
        if (Across && Y >= 10 && Y < 40)
            return Drawn(X % 8 == 4 ? Blue : Green);
        if (Across && Y >= 50 && Y < 90 && X >= 100)
            return Drawn(Squares(X, Y));
        return X < 100 ? Drawn(Red) : TPixel{};
    });
}

TEST(WmfPlaying, InkscapesGeometricPensAreAsWideAsTheyAsk)
{
    // Inkscape's way: a placeable picture of 1920 units at 960 an inch
    // (192 pixels), its window set before the map mode, and a pen of flat
    // ends and mitred joins (style 0x2200) 200 units wide: 20 pixels. An
    // L of two strokes is drawn exactly: no end beyond its points, the
    // corner square.
    TWmf W;
    W.Record(SetWindowOrg, {0, 0}).Record(SetWindowExt, {1920, 1920}).Record(SetMapMode, {8});
    const uint32_t C = Ref(Blue);
    const int32_t Pen = W.NextObject();
    W.Record(CreatePen, {0x2200, 200, 0, int32_t(C & 0xFFFF), int32_t(C >> 16)}).Record(SelectObject, {Pen});
    // Polyline: the count, then x, y: (200, 300) to (1600, 300) to (1600, 1700).
    W.Record(Polyline, {3, 200, 300, 1600, 300, 1600, 1700});
    TVevuzIzIO IO(nullptr);
    ExpectPicture(Load(IO, W.Placed(960, 0, 0, 1920, 1920)), 192, 192, [](int32_t X, int32_t Y) {
        const bool Across = X >= 20 && X < 170 && Y >= 20 && Y < 40;
        const bool Down = X >= 150 && X < 170 && Y >= 20 && Y < 170;
        return Across || Down ? Drawn(Blue) : TPixel{};
    });
}

TEST(WmfPlaying, PensThinnerThanAPixelAreOnePixelAtTheSizeDrawn)
{
    // Inkscape's way: a placeable picture of 1200 units at 1200 an inch
    // (96 pixels), its window set before the map mode, and every outline
    // drawn with a pen of style 0x2200 one unit wide, far under a pixel.
    // The platform draws such a pen one pixel of the device wide at any
    // size the picture is played at: a level line and an upright one,
    // at the natural size and three times it.
    TWmf W;
    W.Record(SetWindowOrg, {0, 0}).Record(SetWindowExt, {1200, 1200}).Record(SetMapMode, {8});
    const uint32_t C = Ref(Blue);
    const int32_t Pen = W.NextObject();
    W.Record(CreatePen, {0x2200, 1, 0, int32_t(C & 0xFFFF), int32_t(C >> 16)}).Record(SelectObject, {Pen});
    W.Record(Polyline, {2, 100, 600, 1100, 600}).Record(Polyline, {2, 300, 150, 300, 1050});
    const Bytes File = W.Placed(1200, 0, 0, 1200, 1200);
    for (const int32_t Scale : {1, 3}) {
        SCOPED_TRACE("drawn at " + std::to_string(Scale) + " times its size");
        const int32_t Size = 96 * Scale;
        TMemoryStream S;
        S.WriteBuffer(File.data(), int64_t(File.size()));
        S.SetPosition(0);
        TVevuzIzIO IO(nullptr);
        IO.LoadMetafileFromStream(&S, Size, Size, true);
        // Unit U of 1200 at pixel U * Size / 1200.
        const auto At = [&](int32_t U) { return U * Size / 1200; };
        ExpectPicture(*IO.IEBitmap, Size, Size, [&](int32_t X, int32_t Y) {
            const bool Level = Y == At(600) && X >= At(100) && X < At(1100);
            const bool Upright = X == At(300) && Y >= At(150) && Y < At(1050);
            return Level || Upright ? Drawn(Blue) : TPixel{};
        });
    }
}

TEST(WmfPlaying, BoxesLeaveOutAPixelOfTheSizeDrawn)
{
    // A picture of 100 x 100 units (100 pixels) drawn at three times its
    // size. The platform maps each box to the device first, then leaves
    // out its right column and bottom row there, one pixel of the device;
    // a box without outline has its fill one pixel less again, and a pen
    // of width 0, one pixel of the device wide, runs on the box's edge
    // pixels.
    TWmf W = Picture(100, 100);
    SolidBrush(W, Blue);
    NullPen(W);
    W.Rectangle(10, 10, 50, 50);
    Pen(W, 0, Red);
    W.Rectangle(60, 60, 90, 90);
    const Bytes File = W.Placed(96, 0, 0, 100, 100);
    TMemoryStream S;
    S.WriteBuffer(File.data(), int64_t(File.size()));
    S.SetPosition(0);
    TVevuzIzIO IO(nullptr);
    IO.LoadMetafileFromStream(&S, 300, 300, true);
    ExpectPicture(*IO.IEBitmap, 300, 300, [](int32_t X, int32_t Y) {
        if (X >= 30 && X < 149 && Y >= 30 && Y < 149)
            return Drawn(Blue);
        if (X >= 180 && X < 270 && Y >= 180 && Y < 270)
            return Drawn(X == 180 || X == 269 || Y == 180 || Y == 269 ? Red : Blue);
        return TPixel{};
    });
}

TEST(WmfPlaying, ArcsChordsAndPiesRunFromTheirStartCounterClockwise)
{
    // A circle of radius 100 about (150, 150); the radial points east
    // (250, 150) and north (150, 50), in either order. From east to north
    // is the top right quarter; from north to east the other three.
    struct TCase {
        const char* Name;
        uint16_t Function;
        bool EastFirst;
        std::vector<std::pair<int32_t, int32_t>> In, Out;
    };
    // Near the circle at 45 degrees in each quarter, and near the centre.
    const std::pair<int32_t, int32_t> TopRight{218, 82}, TopLeft{82, 82}, BottomLeft{82, 218},
        BottomRight{218, 218}, InsideTopRight{170, 130}, InsideBottomLeft{130, 170};
    const TCase Cases[] = {
        {"pie, east to north", Pie, true, {TopRight, InsideTopRight},
         {TopLeft, BottomLeft, BottomRight, InsideBottomLeft}},
        {"pie, north to east", Pie, false, {TopLeft, BottomLeft, BottomRight, InsideBottomLeft},
         {TopRight, InsideTopRight}},
        {"chord, east to north", Chord, true, {TopRight}, {TopLeft, BottomLeft, BottomRight, InsideTopRight}},
        {"chord, north to east", Chord, false, {TopLeft, BottomLeft, BottomRight, InsideTopRight}, {TopRight}},
        {"arc, east to north", Arc, true, {TopRight}, {TopLeft, BottomLeft, BottomRight, InsideTopRight}},
        {"arc, north to east", Arc, false, {TopLeft, BottomLeft, BottomRight}, {TopRight, InsideTopRight}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TWmf W = Picture(300, 300);
        if (Case.Function == Arc)
            Pen(W, 12, Red);
        else
            NullPen(W);
        SolidBrush(W, Red);
        // End y, x, start y, x, then bottom, right, top, left.
        if (Case.EastFirst)
            W.Record(Case.Function, {50, 150, 150, 250, 250, 250, 50, 50});
        else
            W.Record(Case.Function, {150, 250, 50, 150, 250, 250, 50, 50});
        TVevuzIzIO IO(nullptr);
        TIEBitmap& B = Load(IO, W.File());
        ASSERT_EQ(B.GetWidth(), 300);
        for (const auto& [X, Y] : Case.In) {
            EXPECT_EQ(B.GetAlpha(X, Y), 255) << X << ", " << Y;
            EXPECT_EQ(B.GetPixelAsRGB(X, Y), Drawn(Red).Colour) << X << ", " << Y;
        }
        for (const auto& [X, Y] : Case.Out)
            EXPECT_EQ(B.GetAlpha(X, Y), 0) << X << ", " << Y;
    }
}

// The ink of B's text, in clusters along the direction (DX, DY) from
// (X0, Y0): for each cluster, its centre's distance along that direction
// and across it. Clusters are apart by more than Gap along it.
std::vector<std::pair<double, double>> InkAlong(TIEBitmap& B, double X0, double Y0, double DX, double DY, double Gap)
{
    struct TPoint {
        double Along, Across;
    };
    std::vector<TPoint> Ink;
    for (int32_t Y = 0; Y < B.GetHeight(); ++Y)
        for (int32_t X = 0; X < B.GetWidth(); ++X)
            if (B.GetAlpha(X, Y) >= 128) {
                const double PX = X + 0.5 - X0, PY = Y + 0.5 - Y0;
                Ink.push_back({PX * DX + PY * DY, PY * DX - PX * DY});
            }
    std::sort(Ink.begin(), Ink.end(), [](const TPoint& A, const TPoint& B) { return A.Along < B.Along; });
    std::vector<std::pair<double, double>> Centres;
    double SumAlong = 0, SumAcross = 0;
    size_t Count = 0;
    for (size_t I = 0; I <= Ink.size(); ++I) {
        if (Count > 0 && (I == Ink.size() || Ink[I].Along - Ink[I - 1].Along > Gap)) {
            Centres.emplace_back(SumAlong / double(Count), SumAcross / double(Count));
            SumAlong = SumAcross = 0;
            Count = 0;
        }
        if (I < Ink.size()) {
            SumAlong += Ink[I].Along;
            SumAcross += Ink[I].Across;
            ++Count;
        }
    }
    return Centres;
}

TEST(WmfPlaying, TextAtGivenAdvancesFollowsItsTurnedBaseline)
{
    // Four full stops 30 pixels apart along a baseline turned by -45
    // degrees (down to the right on the screen), in a 640 x 400 picture
    // of a unit a pixel and in a placeable one of two units a pixel.
    struct TCase {
        const char* Name;
        int32_t Scale;  // units a pixel
    };
    for (const TCase& Case : {TCase{"a unit a pixel", 1}, TCase{"two units a pixel", 2}}) {
        SCOPED_TRACE(Case.Name);
        const int32_t S = Case.Scale;
        TWmf W = Picture(640 * S, 400 * S);
        Bytes Face(32, 0);
        const std::string Name = "Liberation Sans";
        std::copy(Name.begin(), Name.end(), Face.begin());
        const int32_t Font = W.NextObject();
        W.Raw(CreateFont, {-60 * S, 0, -450, -450, 400, 0, 0, 0, 0}, Face).Record(SelectObject, {Font});
        W.Record(SetTextColor, {0, 0}).Record(SetBkMode, {Transparent});
        // ExtTextOut: y, x, count, options, the string, the advances.
        Bytes Body;
        for (const int32_t V : {100 * S, 100 * S, 4, 0})
            Put16(Body, V);
        Body.insert(Body.end(), {'.', '.', '.', '.'});
        for (int I = 0; I < 4; ++I)
            Put16(Body, 30 * S);
        W.Raw(ExtTextOut, {}, Body);
        TVevuzIzIO IO(nullptr);
        TIEBitmap& B = Load(IO, S == 1 ? W.File() : W.Placed(192, 0, 0, 1280, 800));
        ASSERT_EQ(B.GetWidth(), 640);
        const double D = std::sqrt(0.5);
        const auto Dots = InkAlong(B, 100, 100, D, D, 8);
        ASSERT_EQ(Dots.size(), 4u);
        for (size_t I = 1; I < Dots.size(); ++I) {
            EXPECT_NEAR(Dots[I].first - Dots[I - 1].first, 30, 1) << I;
            EXPECT_NEAR(Dots[I].second, Dots[0].second, 1) << I;
        }
    }
}

TEST(WmfPlaying, TextInTheOpaqueModeFillsItsCellsWithTheBackground)
{
    // Three spaces 30 pixels apart from (20, 30), a 40-pixel font hung
    // from its top: in the opaque mode their cells, 90 pixels along and
    // about 1.1 ems (44 pixels) down, are yellow; the same text in the
    // transparent mode below draws nothing.
    TWmf W = Picture(200, 200);
    Bytes Face(32, 0);
    const std::string Name = "Liberation Sans";
    std::copy(Name.begin(), Name.end(), Face.begin());
    const int32_t Font = W.NextObject();
    W.Raw(CreateFont, {-40, 0, 0, 0, 400, 0, 0, 0, 0}, Face).Record(SelectObject, {Font});
    BkColor(W, Yellow);
    auto Spaces = [&](int32_t Mode, int32_t Y) {
        W.Record(SetBkMode, {Mode});
        Bytes Body;
        for (const int32_t V : {Y, 20, 3, 0})
            Put16(Body, V);
        Body.insert(Body.end(), {' ', ' ', ' ', 0});
        for (int I = 0; I < 3; ++I)
            Put16(Body, 30);
        W.Raw(ExtTextOut, {}, Body);
    };
    Spaces(Opaque, 30);
    Spaces(Transparent, 120);
    TVevuzIzIO IO(nullptr);
    TIEBitmap& B = Load(IO, W.File());
    ASSERT_EQ(B.GetWidth(), 200);
    int Wrong = 0;
    for (int32_t Y = 0; Y < 200; ++Y)
        for (int32_t X = 0; X < 200; ++X) {
            // The cell's bottom edge, a pixel or two either way, is the
            // font's own.
            if (Y >= 72 && Y < 77)
                continue;
            const bool Cell = X >= 20 && X < 110 && Y >= 30 && Y < 72;
            const bool Right = Cell ? B.GetAlpha(X, Y) == 255 && B.GetPixelAsRGB(X, Y) == Drawn(Yellow).Colour
                                    : B.GetAlpha(X, Y) == 0;
            if (!Right && ++Wrong <= 5)
                ADD_FAILURE() << "at " << X << ", " << Y << ": alpha " << int(B.GetAlpha(X, Y));
        }
    EXPECT_EQ(Wrong, 0);
}

TEST(WmfPlaying, CosmeticPensDrawTheirDashesAndGaps)
{
    // Lines of a pixel along row 20 (dashes of 18 pixels and gaps of 6),
    // row 50 (dots of 3 and gaps of 3) and row 80 (dashes and the gaps in
    // the background colour, opaque), from x 10 to 202; pens of width 0
    // and 1 alike.
    for (const int32_t Width : {0, 1}) {
        SCOPED_TRACE("width " + std::to_string(Width));
        TWmf W = Picture(256, 100);
        W.Record(SetBkMode, {Transparent});
        BkColor(W, Yellow);
        auto Line = [&](int32_t Style, int32_t Y) {
            const uint32_t C = Ref(Blue);
            SelectNew(W, CreatePen, {Style, Width, 0, int32_t(C & 0xFFFF), int32_t(C >> 16)});
            W.Record(MoveTo, {Y, 10}).Record(LineTo, {Y, 202});
        };
        Line(1, 20);
        Line(2, 50);
        W.Record(SetBkMode, {Opaque});
        Line(1, 80);
        TVevuzIzIO IO(nullptr);
        ExpectPicture(Load(IO, W.File()), 256, 100, [](int32_t X, int32_t Y) {
            if (X < 10 || X >= 202 || (Y != 20 && Y != 50 && Y != 80))
                return TPixel{};
            if (Y == 50)
                return (X - 10) % 6 < 3 ? Drawn(Blue) : TPixel{};
            if ((X - 10) % 24 < 18)
                return Drawn(Blue);
            return Y == 80 ? Drawn(Yellow) : TPixel{};
        });
    }
}

TEST(WmfPlaying, BitmapsOfNegativeDestinationSizesAreMirrored)
{
    // The 4 x 3 bitmap at 8 pixels a source pixel: mirrored left to right
    // by StretchDIBits of a negative width, upside down by one of a
    // negative height, and both by DIBStretchBlt of both negative. Each
    // covers its pixels from its first corner on, up to its second: a
    // pixel further right, or down, than the same box given the other way.
    const Bytes Bits = Dib(4, 3, BitmapColour);
    TWmf W = Picture(128, 128);
    // StretchDIBits: operation, usage, source height, width, y, x, then
    // the destination's height, width, y, x.
    W.Raw(StretchDib, {0x0020, 0x00CC, 0, 3, 4, 0, 0, 24, -32, 10, 40}, Bits);
    W.Raw(StretchDib, {0x0020, 0x00CC, 0, 3, 4, 0, 0, -24, 32, 70, 8}, Bits);
    // DIBStretchBlt: operation, source height, width, y, x, destination's.
    W.Raw(DibStretchBlt, {0x0020, 0x00CC, 3, 4, 0, 0, -24, -32, 120, 100}, Bits);
    TVevuzIzIO IO(nullptr);
    ExpectPicture(Load(IO, W.File()), 128, 128, [](int32_t X, int32_t Y) {
        if (X >= 9 && X < 41 && Y >= 10 && Y < 34)
            return Drawn(BitmapColour(3 - (X - 9) / 8, (Y - 10) / 8));
        if (X >= 8 && X < 40 && Y >= 47 && Y < 71)
            return Drawn(BitmapColour((X - 8) / 8, 2 - (Y - 47) / 8));
        if (X >= 69 && X < 101 && Y >= 97 && Y < 121)
            return Drawn(BitmapColour(3 - (X - 69) / 8, 2 - (Y - 97) / 8));
        return TPixel{};
    });
}

}  // namespace
}  // namespace wmf_playing
