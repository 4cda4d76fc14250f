// SetROP2's mixes on figures of more than a thousand edges, which are drawn
// in parts quick to draw: every pixel the figure covers is mixed once with
// what lies below, as the figure drawn whole mixes it, where the parts
// overlap too (a stroke's runs share their joins, a fill's bands a row);
// and the regions of hundreds of rectangles that InvertRgn, PaintRgn,
// FillRgn and FrameRgn paint. Each figure is drawn over a known picture,
// cut (its edges subdivided into many collinear ones) and whole, and held
// against the mix of its colour with that picture, pixel by pixel, away
// from its edges.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "io/component/vevuzizio.h"
#include "platform/system/streams.h"
#include "tests/io/metafile/metafile_fixtures.h"

namespace emf_mix_cut {
namespace {

using metafile_fixture::Bytes;
using metafile_fixture::Put16;
using metafile_fixture::Put32;
using metafile_fixture::Rgb;
using metafile_fixture::TEmf;
using metafile_fixture::TWmf;

// Points in pixels of the 300 x 300 picture.
struct TPoint {
    double X, Y;
};
using TPoints = std::vector<TPoint>;

// The pen's and the brush's colours, and those of the picture below.
const uint32_t PenColour = Rgb(0x3C, 0xA5, 0x5A), BrushColour = Rgb(0xF0, 0x1E, 0x99);

// A figure's points are written in logical units, a hundred to the pixel,
// so that an edge between whole pixels is cut into a hundred collinear
// edges on whole units.
constexpr int32_t Units = 100;

// Each edge of the closed (or open) figure cut into Pieces.
TPoints Subdivided(const TPoints& P, int Pieces, bool Closed)
{
    TPoints Out;
    const size_t Edges = Closed ? P.size() : P.size() - 1;
    for (size_t I = 0; I < Edges; ++I) {
        const TPoint A = P[I], B = P[(I + 1) % P.size()];
        for (int J = 0; J < Pieces; ++J)
            Out.push_back({A.X + (B.X - A.X) * J / Pieces, A.Y + (B.Y - A.Y) * J / Pieces});
    }
    if (!Closed)
        Out.push_back(P.back());
    return Out;
}

// A star of Points points about (CX, CY), on whole pixels.
TPoints Star(double CX, double CY, int Points, double Outer, double Inner)
{
    TPoints Out;
    for (int I = 0; I < 2 * Points; ++I) {
        const double R = I % 2 == 0 ? Outer : Inner, A = M_PI * I / Points;
        Out.push_back({std::round(CX + R * std::cos(A)), std::round(CY + R * std::sin(A))});
    }
    return Out;
}

double SegmentDistance(TPoint P, TPoint A, TPoint B)
{
    const double DX = B.X - A.X, DY = B.Y - A.Y, L = DX * DX + DY * DY;
    const double T = L > 0 ? std::clamp(((P.X - A.X) * DX + (P.Y - A.Y) * DY) / L, 0.0, 1.0) : 0;
    return std::hypot(P.X - A.X - T * DX, P.Y - A.Y - T * DY);
}

double Distance(TPoint P, const TPoints& Line, bool Closed)
{
    double D = INFINITY;
    for (size_t I = 0; I + (Closed ? 0 : 1) < Line.size(); ++I)
        D = std::min(D, SegmentDistance(P, Line[I], Line[(I + 1) % Line.size()]));
    return D;
}

bool Inside(TPoint P, const TPoints& Polygon)
{
    bool In = false;
    for (size_t I = 0, J = Polygon.size() - 1; I < Polygon.size(); J = I++) {
        const TPoint A = Polygon[I], B = Polygon[J];
        if ((A.Y > P.Y) != (B.Y > P.Y) && P.X < A.X + (B.X - A.X) * (P.Y - A.Y) / (B.Y - A.Y))
            In = !In;
    }
    return In;
}

// What a pixel of the picture must be: the picture below (Below), the mix
// of the pen's or the brush's colour with it, inverted, or anything (a
// pixel near an edge, which the renderer may round either way).
enum class TWant { Below, Pen, Brush, Inverted, Any };

// Records in either format.
struct TWriter {
    virtual ~TWriter() = default;
    virtual void Pen(int32_t Width) = 0;  // in pixels; 0 a cosmetic pen
    virtual void Brush() = 0;
    virtual void NoPen() = 0;
    virtual void NoBrush() = 0;
    virtual void Mix(int32_t Mix) = 0;
    virtual void Polygon(const TPoints& P) = 0;
    virtual void Polyline(const TPoints& P) = 0;
    virtual void PolyPolygon(const std::vector<TPoints>& Polygons) = 0;
};

Bytes Points16(const TPoints& P)
{
    Bytes B;
    for (const TPoint& Q : P) {
        Put16(B, int32_t(std::lround(Q.X * Units)));
        Put16(B, int32_t(std::lround(Q.Y * Units)));
    }
    return B;
}

struct TEmfWriter : TWriter {
    TEmf E;
    void Select(int64_t Object) { E.Record(37, {Object}); }
    void Pen(int32_t Width) override
    {
        const int32_t Pen = E.NextObject();
        E.Record(38, {Pen, 0, Width * Units, 0, PenColour});
        Select(Pen);
    }
    void Brush() override
    {
        const int32_t Brush = E.NextObject();
        E.Record(39, {Brush, 0, BrushColour, 0});
        Select(Brush);
    }
    void NoPen() override { Select(0x80000008); }
    void NoBrush() override { Select(0x80000005); }
    void Mix(int32_t Mix) override { E.Record(20, {Mix}); }
    void Poly(uint32_t Type, const TPoints& P)
    {
        Bytes Body(16, 0);
        Put32(Body, int64_t(P.size()));
        const Bytes Points = Points16(P);
        Body.insert(Body.end(), Points.begin(), Points.end());
        E.Raw(Type, Body);
    }
    void Polygon(const TPoints& P) override { Poly(86, P); }
    void Polyline(const TPoints& P) override { Poly(87, P); }
    void PolyPolygon(const std::vector<TPoints>& Polygons) override
    {
        Bytes Body(16, 0);
        size_t Total = 0;
        for (const TPoints& P : Polygons)
            Total += P.size();
        Put32(Body, int64_t(Polygons.size()));
        Put32(Body, int64_t(Total));
        for (const TPoints& P : Polygons)
            Put32(Body, int64_t(P.size()));
        for (const TPoints& P : Polygons) {
            const Bytes Points = Points16(P);
            Body.insert(Body.end(), Points.begin(), Points.end());
        }
        E.Raw(91, Body);
    }
    // Logical units a hundred to the pixel.
    void Scaled()
    {
        E.Record(17, {8});                        // SetMapMode: MM_ANISOTROPIC
        E.Record(9, {300 * Units, 300 * Units});  // SetWindowExtEx
        E.Record(11, {300, 300});                 // SetViewportExtEx
    }
};

struct TWmfWriter : TWriter {
    TWmf W;
    int32_t Objects = 0;
    void Select(int32_t Object) { W.Record(0x012D, {Object}); }
    void Pen(int32_t Width) override
    {
        W.Record(0x02FA, {0, Width * Units, 0, int32_t(PenColour & 0xFFFF), int32_t(PenColour >> 16)});
        Select(W.NextObject());
    }
    void Brush() override
    {
        W.Record(0x02FC, {0, int32_t(BrushColour & 0xFFFF), int32_t(BrushColour >> 16), 0});
        Select(W.NextObject());
    }
    void NoPen() override
    {
        W.Record(0x02FA, {5, 0, 0, 0, 0});
        Select(W.NextObject());
    }
    void NoBrush() override
    {
        W.Record(0x02FC, {1, 0, 0, 0});
        Select(W.NextObject());
    }
    void Mix(int32_t Mix) override { W.Record(0x0104, {Mix}); }
    void Polygon(const TPoints& P) override { W.Raw(0x0324, {int32_t(P.size())}, Points16(P)); }
    void Polyline(const TPoints& P) override { W.Raw(0x0325, {int32_t(P.size())}, Points16(P)); }
    void PolyPolygon(const std::vector<TPoints>& Polygons) override
    {
        Bytes Tail;
        for (const TPoints& P : Polygons)
            Put16(Tail, int32_t(P.size()));
        for (const TPoints& P : Polygons) {
            const Bytes Points = Points16(P);
            Tail.insert(Tail.end(), Points.begin(), Points.end());
        }
        W.Raw(0x0538, {int32_t(Polygons.size())}, Tail);
    }
};

// The picture below: four blocks of colour.
void Below(TEmf& E)
{
    E.Brush(Rgb(255, 0, 0)).Rectangle(0, 0, 151, 151);
    E.Brush(Rgb(255, 255, 255)).Rectangle(150, 0, 301, 151);
    E.Brush(Rgb(40, 90, 200)).Rectangle(0, 150, 151, 301);
    E.Brush(Rgb(200, 200, 40)).Rectangle(150, 150, 301, 301);
}

void Below(TWmf& W)
{
    W.Brush(Rgb(255, 0, 0)).Rectangle(0, 0, 151 * Units, 151 * Units);
    W.Brush(Rgb(255, 255, 255)).Rectangle(150 * Units, 0, 301 * Units, 151 * Units);
    W.Brush(Rgb(40, 90, 200)).Rectangle(0, 150 * Units, 151 * Units, 301 * Units);
    W.Brush(Rgb(200, 200, 40)).Rectangle(150 * Units, 150 * Units, 301 * Units, 301 * Units);
}

struct TPicture {
    int32_t Width = 0, Height = 0;
    std::vector<uint32_t> Pixels;  // red, green, blue as a COLORREF
    std::vector<uint8_t> Alpha;
    uint32_t At(int32_t X, int32_t Y) const { return Pixels[size_t(Y) * size_t(Width) + size_t(X)]; }
};

TPicture Draw(const Bytes& File)
{
    TVevuzIzIO IO(nullptr);
    TMemoryStream S;
    S.WriteBuffer(File.data(), int64_t(File.size()));
    S.SetPosition(0);
    IO.LoadMetafileFromStream(&S, -1, -1, true);
    EXPECT_FALSE(IO.Aborting);
    TIEBitmap& B = *IO.IEBitmap;
    TPicture P;
    P.Width = B.GetWidth();
    P.Height = B.GetHeight();
    for (int32_t Y = 0; Y < P.Height; ++Y)
        for (int32_t X = 0; X < P.Width; ++X) {
            const TRGB C = B.GetPixelAsRGB(X, Y);
            P.Pixels.push_back(Rgb(C.r, C.g, C.b));
            P.Alpha.push_back(uint8_t(B.GetAlpha(X, Y)));
        }
    return P;
}

Bytes EmfFile(const std::function<void(TEmfWriter&)>& Write, bool Scaled)
{
    TEmfWriter W;
    Below(W.E);
    if (Scaled)
        W.Scaled();
    Write(W);
    return W.E.File(300, 300);
}

Bytes WmfFile(const std::function<void(TWmfWriter&)>& Write)
{
    TWmfWriter W;
    W.W.MapMode(8);
    Below(W.W);
    Write(W);
    return W.W.Placed(96 * Units, 0, 0, 300 * Units, 300 * Units);
}

struct TMix {
    const char* Name;
    int32_t Code;
    uint32_t (*Of)(uint32_t Colour, uint32_t Below);
};

const TMix Mixes[] = {
    {"R2_NOT", 6, [](uint32_t, uint32_t D) { return ~D & 0xFFFFFF; }},
    {"R2_XORPEN", 7, [](uint32_t P, uint32_t D) { return P ^ D; }},
    {"R2_MERGEPEN", 15, [](uint32_t P, uint32_t D) { return P | D; }},
    {"R2_MASKPEN", 9, [](uint32_t P, uint32_t D) { return P & D; }},
    {"R2_NOTXORPEN", 10, [](uint32_t P, uint32_t D) { return ~(P ^ D) & 0xFFFFFF; }},
};

// What each pixel of the picture must be, by its middle.
std::vector<TWant> Wants(const std::function<TWant(TPoint)>& Want)
{
    std::vector<TWant> Out;
    for (int32_t Y = 0; Y < 300; ++Y)
        for (int32_t X = 0; X < 300; ++X)
            Out.push_back(Want({X + 0.5, Y + 0.5}));
    return Out;
}

// Every pixel of Drawn against what Want asks of it over the picture
// Under; the first few that differ are told.
void ExpectMixed(const TPicture& Drawn, const TPicture& Under, const TMix& Mix, const std::vector<TWant>& Want)
{
    ASSERT_EQ(Drawn.Width, 300);
    ASSERT_EQ(Drawn.Height, 300);
    ASSERT_EQ(Under.Width, 300);
    int Wrong = 0, Checked = 0;
    for (int32_t Y = 0; Y < 300; ++Y)
        for (int32_t X = 0; X < 300; ++X) {
            const TWant W = Want[size_t(Y) * 300 + size_t(X)];
            if (W == TWant::Any)
                continue;
            const uint32_t D = Under.At(X, Y);
            const uint32_t Expected = W == TWant::Below      ? D
                                      : W == TWant::Inverted ? ~D & 0xFFFFFF
                                                             : Mix.Of(W == TWant::Pen ? PenColour : BrushColour, D);
            ++Checked;
            if (Drawn.At(X, Y) != Expected || Drawn.Alpha[size_t(Y) * 300 + size_t(X)] != 255) {
                if (++Wrong <= 5)
                    ADD_FAILURE() << "pixel " << X << ", " << Y << ": " << std::hex << Drawn.At(X, Y) << " not "
                                  << Expected << " (below " << D << ")";
            }
        }
    EXPECT_EQ(Wrong, 0) << "of " << Checked << " pixels checked";
    EXPECT_GT(Checked, 300 * 300 / 4);
}

// Away from the boundary of a shape by Margin pixels: inside or outside.
TWant Apart(double FromEdge, bool In, TWant Within, double Margin = 2)
{
    if (FromEdge < Margin)
        return TWant::Any;
    return In ? Within : TWant::Below;
}

// A figure: written cut (more than a thousand edges) or whole (the same
// shape in few), and the pixels it covers.
struct TFigure {
    const char* Name;
    std::function<void(TWriter&, bool Cut)> Write;
    std::function<TWant(TPoint)> Want;
    bool Wmf = true;    // written in WMF too
    bool Whole = true;  // written whole too
};

const TPoints Star12 = Star(150, 150, 6, 120, 50);
const TPoints Zigzag = [] {
    TPoints P;
    for (int I = 0; I <= 12; ++I)
        P.push_back({18.0 + 22 * I, I % 2 == 0 ? 40.0 : 260.0});
    return P;
}();
// A meander of level and upright lines on whole pixels, drawn with a pen
// of one pixel: each line lights the row (or column) it lies on.
const TPoints Meander = [] {
    TPoints P;
    for (int I = 0; I < 26; ++I) {
        const double X = 20 + 10 * I, From = I % 2 == 0 ? 20 : 280, To = 300 - From;
        P.push_back({X, From});
        P.push_back({X, To});
    }
    return P;
}();
const TPoints LeftStar = Star(80, 150, 6, 60, 25), RightStar = Star(220, 150, 6, 60, 25);

std::vector<TFigure> Figures()
{
    return {
        {"a star of 1,200 edges filled",
         [](TWriter& W, bool Cut) {
             W.NoPen();
             W.Brush();
             W.Polygon(Cut ? Subdivided(Star12, 100, true) : Star12);
         },
         [](TPoint P) { return Apart(Distance(P, Star12, true), Inside(P, Star12), TWant::Brush); }},
        {"a circle of 1,200 points filled",
         [](TWriter& W, bool) {
             W.NoPen();
             W.Brush();
             TPoints Circle;
             for (int I = 0; I < 1200; ++I)
                 Circle.push_back({150 + 120 * std::cos(I * M_PI / 600), 150 + 120 * std::sin(I * M_PI / 600)});
             W.Polygon(Circle);
         },
         [](TPoint P) {
             const double R = std::hypot(P.X - 150, P.Y - 150);
             return Apart(std::abs(R - 120), R < 120, TWant::Brush);
         },
         true, false},
        {"a line of 1,200 segments 9 pixels wide",
         [](TWriter& W, bool Cut) {
             W.Pen(9);
             W.Polyline(Cut ? Subdivided(Zigzag, 100, false) : Zigzag);
         },
         [](TPoint P) {
             const double D = Distance(P, Zigzag, false);
             return Apart(std::abs(D - 4.5), D < 4.5, TWant::Pen);
         }},
        {"a line of 1,602 segments a pixel wide",
         [](TWriter& W, bool Cut) {
             W.Pen(0);
             // The uprights in 52 segments, the steps across in 10.
             TPoints Cuts;
             for (size_t I = 0; I + 1 < Meander.size(); ++I) {
                 const TPoints Edge = Subdivided({Meander[I], Meander[I + 1]}, I % 2 == 0 ? 52 : 10, false);
                 Cuts.insert(Cuts.end(), Edge.begin(), Edge.end() - 1);
             }
             Cuts.push_back(Meander.back());
             W.Polyline(Cut ? Cuts : Meander);
         },
         [](TPoint P) {
             // The pixel's corner on a line, two pixels from its ends; or
             // two pixels from every line.
             const TPoint Corner{P.X - 0.5, P.Y - 0.5};
             if (Distance(Corner, Meander, false) >= 2)
                 return TWant::Below;
             for (size_t I = 0; I + 1 < Meander.size(); ++I)
                 if (SegmentDistance(Corner, Meander[I], Meander[I + 1]) == 0 &&
                     std::hypot(Corner.X - Meander[I].X, Corner.Y - Meander[I].Y) >= 2 &&
                     std::hypot(Corner.X - Meander[I + 1].X, Corner.Y - Meander[I + 1].Y) >= 2)
                     return TWant::Pen;
             return TWant::Any;
         }},
        {"two stars of 600 edges in one PolyPolygon",
         [](TWriter& W, bool Cut) {
             W.NoPen();
             W.Brush();
             if (Cut)
                 W.PolyPolygon({Subdivided(LeftStar, 50, true), Subdivided(RightStar, 50, true)});
             else
                 W.PolyPolygon({LeftStar, RightStar});
         },
         [](TPoint P) {
             const double D = std::min(Distance(P, LeftStar, true), Distance(P, RightStar, true));
             return Apart(D, Inside(P, LeftStar) || Inside(P, RightStar), TWant::Brush);
         }},
        {"a star of 1,200 edges filled and outlined 7 pixels wide, in a path",
         [](TWriter& W, bool Cut) {
             auto& E = static_cast<TEmfWriter&>(W).E;
             W.Pen(7);
             W.Brush();
             E.Record(59, {});  // BeginPath
             W.Polygon(Cut ? Subdivided(Star12, 100, true) : Star12);
             E.Record(60, {});              // EndPath
             E.Record(63, {0, 0, 0, 0});    // StrokeAndFillPath
         },
         // The outline's pixels take the pen alone, the fill's the brush.
         [](TPoint P) {
             const double D = Distance(P, Star12, true);
             if (std::abs(D - 3.5) < 2)
                 return TWant::Any;
             return D < 3.5 ? TWant::Pen : Inside(P, Star12) ? TWant::Brush : TWant::Below;
         },
         false, true},
    };
}

}  // namespace

TEST(EmfMixCut, AFigureCutIntoPartsIsMixedOnceAsTheWholeIs)
{
    const TPicture EmfBelow = Draw(EmfFile([](TEmfWriter&) {}, true));
    const TPicture WmfBelow = Draw(WmfFile([](TWmfWriter&) {}));
    for (const TFigure& F : Figures()) {
        const std::vector<TWant> Want = Wants(F.Want);
        for (const TMix& Mix : Mixes)
            for (const bool Cut : {true, false})
                for (const bool Wmf : {false, true}) {
                    if ((Wmf && !F.Wmf) || (!Cut && !F.Whole))
                        continue;
                    SCOPED_TRACE(std::string(F.Name) + (Cut ? ", cut" : ", whole") + ", " + Mix.Name +
                                 (Wmf ? ", WMF" : ", EMF"));
                    const auto Write = [&](TWriter& W) {
                        W.Mix(Mix.Code);
                        F.Write(W, Cut);
                    };
                    const TPicture Drawn = Wmf ? Draw(WmfFile(Write)) : Draw(EmfFile(Write, true));
                    ExpectMixed(Drawn, Wmf ? WmfBelow : EmfBelow, Mix, Want);
                }
    }
}

// A region of 300 rectangles (and its rim, for FrameRgn) painted as one
// of three is: InvertRgn inverting whatever the mix, the others mixing
// their brush; never painted solid.
TEST(EmfMixCut, ARegionOfHundredsOfRectanglesKeepsItsMix)
{
    struct TRect {
        int32_t L, T, R, B;
    };
    std::vector<TRect> Rects;
    for (int32_t Row = 0; Row < 15; ++Row)
        for (int32_t Column = 0; Column < 20; ++Column)
            Rects.push_back({10 + 14 * Column, 10 + 19 * Row, 22 + 14 * Column, 26 + 19 * Row});
    // The region's data: its header, then its rectangles.
    Bytes Region;
    for (const int64_t V : {int64_t(32), int64_t(1), int64_t(Rects.size()), int64_t(Rects.size() * 16)})
        Put32(Region, V);
    for (const int64_t V : {10, 10, 290, 292})
        Put32(Region, V);
    for (const TRect& R : Rects)
        for (const int64_t V : {R.L, R.T, R.R, R.B})
            Put32(Region, V);
    constexpr int32_t Rim = 4;
    // How far each pixel's middle lies within a rectangle, negative
    // outside (and beyond two pixels from any, -INFINITY).
    std::vector<double> Within(300 * 300, -INFINITY);
    for (const TRect& R : Rects)
        for (int32_t Y = R.T - 2; Y < R.B + 2; ++Y)
            for (int32_t X = R.L - 2; X < R.R + 2; ++X) {
                const TPoint P{X + 0.5, Y + 0.5};
                double& Best = Within[size_t(Y) * 300 + size_t(X)];
                Best = std::max(Best, std::min({P.X - R.L, R.R - P.X, P.Y - R.T, R.B - P.Y}));
            }
    struct TCase {
        const char* Name;
        uint32_t Type;
        bool Brush;  // a brush named by the record
        std::function<TWant(double Within)> Want;
    };
    const TCase Cases[] = {
        {"InvertRgn", 73, false,
         [](double In) { return std::abs(In) < 1 ? TWant::Any : In > 0 ? TWant::Inverted : TWant::Below; }},
        {"PaintRgn", 74, false,
         [](double In) { return std::abs(In) < 1 ? TWant::Any : In > 0 ? TWant::Brush : TWant::Below; }},
        {"FillRgn", 71, true,
         [](double In) { return std::abs(In) < 1 ? TWant::Any : In > 0 ? TWant::Brush : TWant::Below; }},
        {"FrameRgn", 72, true,
         [](double In) {
             if (std::abs(In) < 1 || std::abs(In - Rim) < 1)
                 return TWant::Any;
             return In > 0 && In < Rim ? TWant::Brush : TWant::Below;
         }},
    };
    const TPicture Under = Draw(EmfFile([](TEmfWriter&) {}, false));
    for (const TCase& C : Cases) {
        std::vector<TWant> Want;
        for (const double In : Within)
            Want.push_back(C.Want(In));
        for (const TMix& Mix : Mixes) {
            SCOPED_TRACE(std::string(C.Name) + ", " + Mix.Name);
            const TPicture Drawn = Draw(EmfFile(
                [&](TEmfWriter& W) {
                    W.Mix(Mix.Code);
                    const int32_t Brush = W.E.NextObject();
                    W.E.Record(39, {Brush, 0, BrushColour, 0});
                    if (!C.Brush)
                        W.Select(Brush);
                    Bytes Body(16, 0);
                    Put32(Body, int64_t(Region.size()));
                    if (C.Brush)
                        Put32(Body, Brush);
                    if (C.Type == 72) {
                        Put32(Body, Rim);
                        Put32(Body, Rim);
                    }
                    Body.insert(Body.end(), Region.begin(), Region.end());
                    W.E.Raw(C.Type, Body);
                },
                false));
            ExpectMixed(Drawn, Under, Mix, Want);
        }
    }
}

// A dashed line in the opaque background mode, drawn as its gaps in the
// background colour under its dashes: each pixel of it mixed once, with
// the pen on a dash and with the background colour in a gap, never both.
TEST(EmfMixCut, ADashedLineInTheOpaqueModeMixesEachPixelOnce)
{
    const uint32_t Gap = Rgb(0xFF, 0xFF, 0x00);
    const TPicture Under = Draw(EmfFile([](TEmfWriter&) {}, true));
    for (const TMix& Mix : Mixes) {
        SCOPED_TRACE(Mix.Name);
        const TPicture Drawn = Draw(EmfFile(
            [&](TEmfWriter& W) {
                const int32_t Pen = W.E.NextObject();
                W.E.Record(38, {Pen, 1, 0, 0, PenColour});  // PS_DASH, cosmetic
                W.Select(Pen);
                W.E.Record(18, {2});  // SetBkMode: OPAQUE
                W.E.Record(25, {Gap});
                W.Mix(Mix.Code);
                W.Polyline({{10, 100}, {290, 100}});
            },
            true));
        ASSERT_EQ(Drawn.Width, 300);
        int Dashes = 0, Gaps = 0;
        for (int32_t X = 0; X < 300; ++X)
            for (int32_t Y = 95; Y < 106; ++Y) {
                const uint32_t D = Under.At(X, Y), Got = Drawn.At(X, Y);
                if (Y != 100) {
                    EXPECT_EQ(Got, D) << X << ", " << Y;
                    continue;
                }
                // The line's ends may be rounded either way.
                if (X < 12 || X >= 288)
                    continue;
                const bool Dash = Got == Mix.Of(PenColour, D), InGap = Got == Mix.Of(Gap, D);
                EXPECT_TRUE(Dash || InGap) << "pixel " << X << ": " << std::hex << Got << " below " << D;
                Dashes += Dash ? 1 : 0;
                Gaps += InGap && !Dash ? 1 : 0;
            }
        EXPECT_GT(Dashes, 100);
        // R2_NOT mixes either colour alike.
        if (Mix.Of(PenColour, 0) != Mix.Of(Gap, 0)) {
            EXPECT_GT(Gaps, 30);
        }
    }
}

}  // namespace emf_mix_cut
