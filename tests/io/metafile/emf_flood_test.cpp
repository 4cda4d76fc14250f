// Flood fills, EMF's ExtFloodFill and WMF's FloodFill and ExtFloodFill,
// done where they fall over the pixels drawn before them, against
// pictures known by how the test wrote the file: up to a border colour
// and over a surface colour, with the brush in force, under the clip,
// across the whole picture however it is cut to be drawn.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tests/io/metafile/metafile_fixtures.h"
#include "tests/io/metafile/wmf_pictures.h"

namespace emf_flood {
namespace {

using namespace wmf_pictures;
using metafile_fixture::TEmf;

enum : uint32_t {
    EmrSetBkMode = 18,
    EmrIntersectClipRect = 30,
    EmrSelectObject = 37,
    EmrCreatePen = 38,
    EmrCreateBrush = 39,
    EmrExtFloodFill = 53,
};
constexpr uint16_t FloodFill = 0x0419, ExtFloodFill = 0x0548;
constexpr uint32_t Red = 0xFF0000, Green = 0x00FF00, Blue = 0x0000FF, Yellow = 0xFFFF00;
constexpr int32_t Border = 0, Surface = 1;
constexpr int32_t Size = 200;

bool In(int32_t X, int32_t Y, int32_t L, int32_t T, int32_t R, int32_t B)
{
    return X >= L && X < R && Y >= T && Y < B;
}

// The outline of a box in a red pen of one pixel: its pixels are columns
// and rows 30 and 169, an EMF's Rectangle(30, 30, 169, 169) (which keeps
// its right and bottom edges) or a WMF's Rectangle(30, 30, 170, 170).
bool OnOutline(int32_t X, int32_t Y)
{
    return In(X, Y, 30, 30, 170, 170) && !In(X, Y, 31, 31, 169, 169);
}

// EMF records of a picture Size pixels square.
void Outline(TEmf& E)
{
    const int32_t Pen = E.NextObject();
    E.Record(EmrCreatePen, {Pen, 0, 1, 0, Ref(Red)}).Record(EmrSelectObject, {Pen});
    E.Record(EmrSelectObject, {int64_t(0x80000005)});  // the null brush
    E.Rectangle(30, 30, 169, 169);
}
void SelectBrush(TEmf& E, uint32_t RRGGBB, int32_t Style = 0, int32_t Hatch = 0)
{
    const int32_t Brush = E.NextObject();
    E.Record(EmrCreateBrush, {Brush, Style, Ref(RRGGBB), Hatch}).Record(EmrSelectObject, {Brush});
}
void Flood(TEmf& E, int32_t X, int32_t Y, uint32_t RRGGBB, int32_t Mode)
{
    E.Record(EmrExtFloodFill, {X, Y, Ref(RRGGBB), Mode});
}

TEST(EmfFlood, ExtFloodFillFillsWhereItFalls)
{
    struct TCase {
        const char* Name;
        std::function<void(TEmf&)> Records;
        std::function<TPixel(int32_t, int32_t)> Expected;
    };
    const TCase Cases[] = {
        {"up to the border, inside it",
         [](TEmf& E) {
             Outline(E);
             SelectBrush(E, Blue);
             Flood(E, 100, 100, Red, Border);
         },
         [](int32_t X, int32_t Y) {
             return OnOutline(X, Y) ? Drawn(Red) : In(X, Y, 31, 31, 169, 169) ? Drawn(Blue) : TPixel{};
         }},
        {"up to the border, outside it over nothing, which is white",
         [](TEmf& E) {
             Outline(E);
             SelectBrush(E, Blue);
             Flood(E, 5, 195, Red, Border);
         },
         [](int32_t X, int32_t Y) {
             return OnOutline(X, Y) ? Drawn(Red) : In(X, Y, 31, 31, 169, 169) ? TPixel{} : Drawn(Blue);
         }},
        {"a seed of the border's colour fills nothing",
         [](TEmf& E) {
             Outline(E);
             SelectBrush(E, Blue);
             Flood(E, 30, 100, Red, Border);
         },
         [](int32_t X, int32_t Y) { return OnOutline(X, Y) ? Drawn(Red) : TPixel{}; }},
        {"over the surface's colour: the seed's area alone",
         [](TEmf& E) {
             SelectBrush(E, Green);
             E.Record(EmrSelectObject, {int64_t(0x80000008)});  // the null pen
             E.Rectangle(20, 20, 100, 100).Rectangle(100, 100, 180, 180).Rectangle(120, 20, 180, 80);
             SelectBrush(E, Yellow);
             Flood(E, 25, 25, Green, Surface);
             // A seed not of the surface's colour fills nothing.
             Flood(E, 5, 5, Green, Surface);
         },
         [](int32_t X, int32_t Y) {
             // The two squares meet at a corner only: not 4-connected.
             if (In(X, Y, 20, 20, 100, 100))
                 return Drawn(Yellow);
             return In(X, Y, 100, 100, 180, 180) || In(X, Y, 120, 20, 180, 80) ? Drawn(Green) : TPixel{};
         }},
        {"under the clip",
         [](TEmf& E) {
             Outline(E);
             SelectBrush(E, Blue);
             E.Record(EmrIntersectClipRect, {0, 0, 100, Size});
             Flood(E, 50, 100, Red, Border);
         },
         [](int32_t X, int32_t Y) {
             return OnOutline(X, Y) ? Drawn(Red) : In(X, Y, 31, 31, 100, 169) ? Drawn(Blue) : TPixel{};
         }},
        {"a seed outside the clip fills nothing",
         [](TEmf& E) {
             Outline(E);
             SelectBrush(E, Blue);
             E.Record(EmrIntersectClipRect, {0, 0, 100, Size});
             Flood(E, 150, 100, Red, Border);
         },
         [](int32_t X, int32_t Y) { return OnOutline(X, Y) ? Drawn(Red) : TPixel{}; }},
        {"a hatched brush over a transparent background leaves its gaps",
         [](TEmf& E) {
             Outline(E);
             E.Record(EmrSetBkMode, {1});
             SelectBrush(E, Blue, 2, 0);  // horizontal lines, the fourth row of eight
             Flood(E, 100, 100, Red, Border);
         },
         [](int32_t X, int32_t Y) {
             return OnOutline(X, Y) ? Drawn(Red) : In(X, Y, 31, 31, 169, 169) && Y % 8 == 3 ? Drawn(Blue) : TPixel{};
         }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TEmf E;
        C.Records(E);
        TVevuzIzIO IO(nullptr);
        ExpectPicture(Load(IO, E.File(Size, Size)), Size, Size, C.Expected);
    }
}

TEST(EmfFlood, ACurvedOutlineHoldsTheFill)
{
    // An ellipse's outline drawn as the platform draws, without
    // antialiasing, is red all round: the fill inside it stays inside.
    TEmf E;
    Outline(E);
    E.Ellipse(20, 40, 181, 161);
    SelectBrush(E, Blue);
    Flood(E, 100, 100, Red, Border);
    TVevuzIzIO IO(nullptr);
    TIEBitmap& B = Load(IO, E.File(Size, Size));
    int Inside = 0, Outside = 0;
    for (int32_t Y = 0; Y < Size; ++Y)
        for (int32_t X = 0; X < Size; ++X) {
            const TRGB C = B.GetPixelAsRGB(X, Y);
            if (B.GetAlpha(X, Y) != 255 || C.r != 0 || C.g != 0 || C.b != 255)
                continue;
            // Within the ellipse, give or take its pen's pixel.
            const double DX = (X + 0.5 - 100) / 81, DY = (Y + 0.5 - 100) / 61;
            (DX * DX + DY * DY < 1 ? Inside : Outside) += 1;
        }
    EXPECT_EQ(Outside, 0);
    EXPECT_NEAR(Inside, M_PI * 79 * 59, M_PI * 79 * 59 * 0.05);
}

TEST(EmfFlood, WmfFloodFillsAreDoneAsAnEmfsAreEvenLateInALargeFile)
{
    // FloodFill up to the border inside the outline, then ExtFloodFill
    // over its white outside (nothing drawn there yet) as a surface; then,
    // up to a border of a colour drawn nowhere, over the whole picture.
    // Late in a large file the records before them are cut into hundreds
    // of pieces.
    const uint32_t R = Ref(Red), White = Ref(0xFFFFFF);
    for (const bool Late : {false, true})
        for (const bool Whole : {false, true}) {
            SCOPED_TRACE(std::string(Late ? "late, in a large file" : "early") + (Whole ? ", all flooded" : ""));
            TWmf W = Picture(Size, Size);
            Pen(W, 1, Red);
            SelectNew(W, CreateBrush, {1, 0, 0, 0});
            W.Rectangle(30, 30, 170, 170);
            if (Late)
                Padding(W, LateRecords);
            SolidBrush(W, Blue);
            W.Record(FloodFill, {int32_t(R & 0xFFFF), int32_t(R >> 16), 100, 100});
            SolidBrush(W, Yellow);
            W.Record(ExtFloodFill, {Surface, int32_t(White & 0xFFFF), int32_t(White >> 16), 5, 5});
            if (Whole) {
                SolidBrush(W, Green);
                W.Record(ExtFloodFill, {Border, 0x1234, 0x56, 195, 195});
            }
            TVevuzIzIO IO(nullptr);
            ExpectPicture(Load(IO, W.File()), Size, Size, [&](int32_t X, int32_t Y) {
                if (Whole)
                    return Drawn(Green);
                return OnOutline(X, Y) ? Drawn(Red) : In(X, Y, 31, 31, 169, 169) ? Drawn(Blue) : Drawn(Yellow);
            });
        }
}

}  // namespace
}  // namespace emf_flood
