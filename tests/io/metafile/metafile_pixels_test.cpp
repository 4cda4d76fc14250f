// Which pixels a metafile's fills and pens cover: those the platform's
// player covers, without antialiasing. Shapes that share an edge meet
// without a seam at any size the picture is drawn at, a pen of one pixel
// steps one solid pixel at a time, and each box record keeps the rule of
// its graphics mode (an EMF is played in the advanced one, a WMF in the
// compatible one).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "io/component/vevuzizio.h"
#include "platform/system/streams.h"
#include "tests/io/metafile/metafile_fixtures.h"

namespace metafile_pixels {
namespace {

using metafile_fixture::Bytes;
using metafile_fixture::Put16;
using metafile_fixture::Put32;
using metafile_fixture::Rgb;
using metafile_fixture::TEmf;
using metafile_fixture::TWmf;

constexpr uint32_t EmrMoveTo = 27, EmrLineTo = 54, EmrCreatePen = 38, EmrSelectObject = 37, EmrSetRop2 = 20,
                   EmrPolygon = 3, EmrRoundRect = 44;
constexpr uint16_t WmfCreatePen = 0x02FA, WmfSelectObject = 0x012D, WmfMoveTo = 0x0214, WmfLineTo = 0x0213,
                   WmfRoundRect = 0x061C;
const uint32_t Blue = Rgb(0, 0, 255), Red = Rgb(255, 0, 0);

// The same records written into an EMF (device pixels of a 96-per-inch
// reference, the picture W x H of them) or a WMF (an anisotropic window
// of W x H units on as many pixels, behind a placeable header).
class TPicture {
public:
    explicit TPicture(bool Wmf) : FWmf(Wmf) {}
    bool Wmf() const { return FWmf; }
    TPicture& Brush(uint32_t Colour)
    {
        if (FWmf)
            W.Brush(Colour);
        else
            E.Brush(Colour);
        return *this;
    }
    // A solid cosmetic pen of Colour.
    TPicture& Pen(uint32_t Colour)
    {
        if (FWmf) {
            const int32_t Pen = W.NextObject();
            W.Record(WmfCreatePen, {0, 0, 0, int32_t(Colour & 0xFFFF), int32_t(Colour >> 16)})
                .Record(WmfSelectObject, {Pen});
        } else {
            const int32_t Pen = E.NextObject();
            E.Record(EmrCreatePen, {Pen, 0, 0, 0, Colour}).Record(EmrSelectObject, {Pen});
        }
        return *this;
    }
    TPicture& Line(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1)
    {
        if (FWmf)
            W.Record(WmfMoveTo, {Y0, X0}).Record(WmfLineTo, {Y1, X1});
        else
            E.Record(EmrMoveTo, {X0, Y0}).Record(EmrLineTo, {X1, Y1});
        return *this;
    }
    // Kind 0 Rectangle, 1 Ellipse, 2 RoundRect with corners of 4 x 4.
    TPicture& Box(int Kind, int32_t L, int32_t T, int32_t R, int32_t B)
    {
        if (Kind == 0)
            FWmf ? (void)W.Rectangle(L, T, R, B) : (void)E.Rectangle(L, T, R, B);
        else if (Kind == 1)
            FWmf ? (void)W.Ellipse(L, T, R, B) : (void)E.Ellipse(L, T, R, B);
        else if (FWmf)
            W.Record(WmfRoundRect, {4, 4, B, R, T, L});
        else
            E.Record(EmrRoundRect, {L, T, R, B, 4, 4});
        return *this;
    }
    TPicture& Polygon(const std::vector<std::pair<int32_t, int32_t>>& Points)
    {
        if (FWmf) {
            Bytes Body;
            Put16(Body, int32_t(Points.size()));
            for (const auto& [X, Y] : Points) {
                Put16(Body, X);
                Put16(Body, Y);
            }
            W.Raw(0x0324, {}, Body);
        } else {
            Bytes Body;
            for (int I = 0; I < 4; ++I)
                Put32(Body, 0);
            Put32(Body, int64_t(Points.size()));
            for (const auto& [X, Y] : Points) {
                Put32(Body, X);
                Put32(Body, Y);
            }
            E.Raw(EmrPolygon, Body);
        }
        return *this;
    }
    TEmf E;
    TWmf W;
    Bytes File(int32_t Width, int32_t Height) const
    {
        return FWmf ? W.Placed(96, 0, 0, Width, Height) : E.File(Width, Height);
    }

private:
    bool FWmf;
};

// The picture drawn at Width x Height, coverage as alpha.
TIEBitmap& Load(TVevuzIzIO& IO, const Bytes& File, int32_t Width, int32_t Height)
{
    TMemoryStream S;
    S.WriteBuffer(File.data(), int64_t(File.size()));
    S.SetPosition(0);
    IO.LoadMetafileFromStream(&S, Width, Height, true);
    EXPECT_FALSE(IO.Aborting);
    return *IO.IEBitmap;
}

TRGB AsRgb(uint32_t ColorRef)
{
    return TRGB{uint8_t(ColorRef >> 16), uint8_t(ColorRef >> 8), uint8_t(ColorRef)};
}

// Every pixel of B either untouched or opaque in one of Colours; the first
// few others told. The count of pixels of each colour in Counts.
void ExpectOnly(TIEBitmap& B, const std::vector<uint32_t>& Colours, std::vector<int>* Counts = nullptr)
{
    int Wrong = 0;
    if (Counts != nullptr)
        Counts->assign(Colours.size(), 0);
    for (int32_t Y = 0; Y < B.GetHeight(); ++Y)
        for (int32_t X = 0; X < B.GetWidth(); ++X) {
            const int Alpha = B.GetAlpha(X, Y);
            if (Alpha == 0)
                continue;
            const TRGB C = B.GetPixelAsRGB(X, Y);
            size_t Found = Colours.size();
            for (size_t I = 0; I < Colours.size(); ++I)
                if (C == AsRgb(Colours[I]))
                    Found = I;
            if (Alpha == 255 && Found < Colours.size()) {
                if (Counts != nullptr)
                    ++(*Counts)[Found];
                continue;
            }
            if (++Wrong <= 5)
                ADD_FAILURE() << "at " << X << ", " << Y << ": alpha " << Alpha << ", colour " << int(C.r) << ' '
                              << int(C.g) << ' ' << int(C.b);
        }
    EXPECT_EQ(Wrong, 0);
}

// The pixels of B drawn (alpha above 0), as (X, Y).
std::set<std::pair<int32_t, int32_t>> DrawnPixels(TIEBitmap& B)
{
    std::set<std::pair<int32_t, int32_t>> Out;
    for (int32_t Y = 0; Y < B.GetHeight(); ++Y)
        for (int32_t X = 0; X < B.GetWidth(); ++X)
            if (B.GetAlpha(X, Y) != 0)
                Out.insert({X, Y});
    return Out;
}

// Squares of one colour side by side, as a gradient mesh or a wide
// stroke cut into quads is written, drawn at their own size and at sizes
// that put their shared edges between pixels: one solid block, no pixel
// of another colour or half covered, none missing.
TEST(MetafilePixels, AbuttingShapesMeetWithoutASeam)
{
    constexpr int32_t Side = 7, Count = 8, Picture = Side * Count + 8;
    for (const bool Wmf : {false, true})
        for (const int32_t Drawn : {Picture, 97, 41}) {
            SCOPED_TRACE(std::string(Wmf ? "WMF" : "EMF") + " drawn at " + std::to_string(Drawn));
            TPicture P(Wmf);
            P.Brush(Blue);
            for (int32_t Row = 0; Row < Count; ++Row)
                for (int32_t Column = 0; Column < Count; ++Column) {
                    const int32_t X = 4 + Column * Side, Y = 4 + Row * Side;
                    P.Polygon({{X, Y}, {X + Side, Y}, {X + Side, Y + Side}, {X, Y + Side}});
                }
            TVevuzIzIO IO(nullptr);
            TIEBitmap& B = Load(IO, P.File(Picture, Picture), Drawn, Drawn);
            ASSERT_EQ(B.GetWidth(), Drawn);
            std::vector<int> Counts;
            ExpectOnly(B, {Blue}, &Counts);
            // The block's rows and columns as the platform rounds its
            // corners onto the pixels.
            const double Scale = double(Drawn) / Picture;
            const int32_t From = int32_t(std::floor(4 * Scale + 0.5)),
                          To = int32_t(std::floor((4 + Side * Count) * Scale + 0.5));
            EXPECT_EQ(Counts[0], (To - From) * (To - From));
            EXPECT_EQ(B.GetAlpha(From, From), 255);
            EXPECT_EQ(B.GetAlpha(To - 1, To - 1), 255);
            EXPECT_EQ(B.GetAlpha(To, (From + To) / 2), 0);
        }
}

// A pen of one pixel: one solid pixel of its colour a step along the
// line's longer axis, from its first pixel to short of its last, the
// pixel nearest the line across it and the lesser of two as near; the
// same in both kinds of file.
TEST(MetafilePixels, OnePixelPensStepAsThePlatformSteps)
{
    struct TLine {
        int32_t X0, Y0, X1, Y1;
    };
    const TLine Lines[] = {
        {2, 2, 30, 2},    // level
        {2, 4, 2, 30},    // upright
        {6, 6, 20, 20},   // diagonal
        {40, 10, 56, 4},  // up and right, three in eight: ties half way
        {76, 10, 60, 4},  // up and left
        {40, 12, 56, 18}, // down and right
        {76, 12, 60, 18}, // down and left
        {30, 30, 36, 46}, // steep, ties half way
        {50, 46, 44, 30}, // steep, up and left
    };
    for (const bool Wmf : {false, true}) {
        SCOPED_TRACE(Wmf ? "WMF" : "EMF");
        TPicture P(Wmf);
        P.Pen(Red);
        std::set<std::pair<int32_t, int32_t>> Expected;
        for (const TLine& L : Lines) {
            P.Line(L.X0, L.Y0, L.X1, L.Y1);
            const int32_t DX = L.X1 - L.X0, DY = L.Y1 - L.Y0, Steps = std::max(std::abs(DX), std::abs(DY));
            for (int32_t S = 0; S < Steps; ++S) {
                // Along: one pixel a step; across: the nearest, the lesser
                // of two as near.
                const auto Across = [&](int32_t From, int32_t D) {
                    return int32_t(std::ceil(From + double(S) * D / Steps - 0.5));
                };
                if (std::abs(DX) >= std::abs(DY))
                    Expected.insert({L.X0 + (DX > 0 ? S : -S), Across(L.Y0, DY)});
                else
                    Expected.insert({Across(L.X0, DX), L.Y0 + (DY > 0 ? S : -S)});
            }
        }
        TVevuzIzIO IO(nullptr);
        TIEBitmap& B = Load(IO, P.File(80, 50), 80, 50);
        ExpectOnly(B, {Red});
        const auto Drawn = DrawnPixels(B);
        std::vector<std::pair<int32_t, int32_t>> Missing, Extra;
        for (const auto& Pixel : Expected)
            if (!Drawn.count(Pixel))
                Missing.push_back(Pixel);
        for (const auto& Pixel : Drawn)
            if (!Expected.count(Pixel))
                Extra.push_back(Pixel);
        EXPECT_TRUE(Missing.empty()) << Missing.size() << " missing, the first at " << Missing[0].first << ", "
                                     << Missing[0].second;
        EXPECT_TRUE(Extra.empty()) << Extra.size() << " more, the first at " << Extra[0].first << ", "
                                   << Extra[0].second;
    }
}

// The box records' pixels, as the platform plays each kind of file: an
// EMF's Rectangle keeps its right and bottom edges (its outline drawn
// through them, a fill without one stopping short of them), a WMF's leaves
// them out; the curved shapes end short of them in both.
TEST(MetafilePixels, BoxRecordsKeepTheirGraphicsModesRules)
{
    struct TCase {
        const char* Name;
        bool Wmf;
        int Kind;  // 0 Rectangle, 1 Ellipse, 2 RoundRect
        bool WithPen;
        int32_t L, T, R, B;
        // The pixels covered: columns and rows from the first to short of
        // the last; for a rectangle every pixel within, for a curved shape
        // the box of those drawn.
        int32_t FromX, FromY, ToX, ToY;
    };
    const TCase Cases[] = {
        {"EMF Rectangle(10, 10, 12, 12), no pen: 2 x 2", false, 0, false, 10, 10, 12, 12, 10, 10, 12, 12},
        {"WMF Rectangle(10, 10, 12, 12), no pen: 1 x 1", true, 0, false, 10, 10, 12, 12, 10, 10, 11, 11},
        {"EMF Rectangle(10, 10, 13, 13), a pen: 4 x 4", false, 0, true, 10, 10, 13, 13, 10, 10, 14, 14},
        {"WMF Rectangle(10, 10, 13, 13), a pen: 3 x 3", true, 0, true, 10, 10, 13, 13, 10, 10, 13, 13},
        {"EMF Ellipse, no pen", false, 1, false, 10, 10, 20, 16, 10, 10, 20, 16},
        {"WMF Ellipse, no pen", true, 1, false, 10, 10, 20, 16, 10, 10, 20, 16},
        {"EMF Ellipse, a pen", false, 1, true, 10, 10, 20, 16, 10, 10, 20, 16},
        {"WMF Ellipse, a pen", true, 1, true, 10, 10, 20, 16, 10, 10, 20, 16},
        {"EMF RoundRect, no pen", false, 2, false, 10, 10, 20, 20, 10, 10, 20, 20},
        {"WMF RoundRect, a pen", true, 2, true, 10, 10, 20, 20, 10, 10, 20, 20},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TPicture P(C.Wmf);
        P.Brush(Blue);
        if (C.WithPen)
            P.Pen(Red);
        P.Box(C.Kind, C.L, C.T, C.R, C.B);
        TVevuzIzIO IO(nullptr);
        TIEBitmap& B = Load(IO, P.File(40, 40), 40, 40);
        ExpectOnly(B, {Blue, Red});
        const auto Drawn = DrawnPixels(B);
        int32_t L = 40, T = 40, R = 0, Bottom = 0;
        for (const auto& [X, Y] : Drawn) {
            L = std::min(L, X);
            T = std::min(T, Y);
            R = std::max(R, X + 1);
            Bottom = std::max(Bottom, Y + 1);
        }
        EXPECT_EQ(L, C.FromX);
        EXPECT_EQ(T, C.FromY);
        EXPECT_EQ(R, C.ToX);
        EXPECT_EQ(Bottom, C.ToY);
        if (C.Kind == 0) {
            EXPECT_EQ(Drawn.size(), size_t((C.ToX - C.FromX) * (C.ToY - C.FromY)));
        }
        if (C.WithPen) {
            // The outline in the pen's colour round a fill of the brush's.
            EXPECT_EQ(B.GetPixelAsRGB(C.FromX, (C.FromY + C.ToY) / 2), AsRgb(Red));
            EXPECT_EQ(B.GetPixelAsRGB(C.ToX - 1, (C.FromY + C.ToY) / 2), AsRgb(Red));
            EXPECT_EQ(B.GetPixelAsRGB(C.FromX + 1, (C.FromY + C.ToY) / 2), AsRgb(Blue));
        }
    }
    // An ellipse's rows as the platform fills them, 10 x 6 pixels.
    const std::pair<int32_t, int32_t> Rows[] = {{4, 10}, {3, 11}, {2, 12}, {2, 12}, {3, 11}, {4, 10}};
    for (const bool Wmf : {false, true}) {
        SCOPED_TRACE(Wmf ? "an ellipse's rows, WMF" : "an ellipse's rows, EMF");
        TPicture P(Wmf);
        P.Brush(Blue).Box(1, 2, 10, 12, 16);
        TVevuzIzIO IO(nullptr);
        TIEBitmap& B = Load(IO, P.File(40, 40), 40, 40);
        for (int32_t Y = 9; Y <= 16; ++Y)
            for (int32_t X = 0; X < 14; ++X) {
                const bool In = Y >= 10 && Y < 16 && X >= Rows[Y - 10].first && X < Rows[Y - 10].second;
                EXPECT_EQ(B.GetAlpha(X, Y), In ? 255 : 0) << X << ", " << Y;
            }
    }
}

// A figure of thousands of edges is drawn in bands; a mix that inverts
// what is below inverts each pixel once, so that where two bands meet no
// pixel is inverted twice (back to its colour) and none is left out.
TEST(MetafilePixels, AFigureDrawnInBandsCoversEachPixelOnce)
{
    constexpr int32_t Size = 200, Edges = 3000;
    for (const bool Wmf : {false, true}) {
        SCOPED_TRACE(Wmf ? "WMF" : "EMF");
        TPicture P(Wmf);
        P.Brush(Blue).Box(0, 0, 0, Size + 1, Size + 1);
        if (Wmf)
            P.W.Record(0x0104, {6});  // SetROP2(R2_NOT)
        else
            P.E.Record(EmrSetRop2, {6});
        std::vector<std::pair<int32_t, int32_t>> Points;
        for (int32_t I = 0; I < Edges; ++I) {
            const double A = 2 * M_PI * I / Edges;
            Points.push_back({int32_t(std::lround(100 + 80 * std::cos(A))), int32_t(std::lround(100 + 80 * std::sin(A)))});
        }
        P.Polygon(Points);
        TVevuzIzIO IO(nullptr);
        TIEBitmap& B = Load(IO, P.File(Size, Size), Size, Size);
        const uint32_t Yellow = Rgb(255, 255, 0);
        ExpectOnly(B, {Blue, Yellow});
        int Wrong = 0;
        for (int32_t Y = 0; Y < Size; ++Y)
            for (int32_t X = 0; X < Size; ++X) {
                const double R = std::hypot(X + 0.5 - 100, Y + 0.5 - 100);
                if (std::abs(R - 80) < 2)
                    continue;
                const TRGB Want = AsRgb(R < 80 ? Yellow : Blue);
                if (!(B.GetPixelAsRGB(X, Y) == Want) && ++Wrong <= 3)
                    ADD_FAILURE() << "at " << X << ", " << Y;
            }
        EXPECT_EQ(Wrong, 0);
    }
}

}  // namespace
}  // namespace metafile_pixels
