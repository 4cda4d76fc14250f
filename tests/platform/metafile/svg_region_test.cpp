// Clip regions of many rectangles: read out of a piece as runs of the
// target's pixels, their definitions kept from the renderer, and what a
// group clipped by one holds laid inside its runs alone, whatever it is
// drawn by, and never what lies outside the group.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/metafile/svg_raster.h"
#include "platform/metafile/svg_region.h"
#include "platform/metafile/svg_work.h"

namespace svg_region_test {
namespace {

// A region's definition of the rectangles given (left, top, right, bottom).
std::string Definition(const std::string& Id, const std::vector<std::vector<int>>& Boxes)
{
    std::string D;
    for (const auto& B : Boxes)
        D += "M" + std::to_string(B[0]) + "," + std::to_string(B[1]) + "H" + std::to_string(B[2]) + "V" +
             std::to_string(B[3]) + "H" + std::to_string(B[0]) + "Z";
    return "<defs><clipPath id=\"" + Id + "\" data-clip-region=\"rects\"><path d=\"" + D +
           "\"/></clipPath></defs>";
}

std::vector<int> Runs(const TSvgRegion& R, int32_t Y)
{
    size_t Count = 0;
    const int32_t* P = R.Row(Y, Count);
    return std::vector<int>(P, P + 2 * Count);
}

const std::string Root = R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20">)";

// The document drawn at its own size: each pixel's alpha and red.
struct TDrawn {
    std::vector<uint8_t> Alpha, Red;
    int At(int32_t X, int32_t Y) const { return Alpha[size_t(Y) * 40 + size_t(X)]; }
    int RedAt(int32_t X, int32_t Y) const { return Red[size_t(Y) * 40 + size_t(X)]; }
};

TDrawn Draw(const std::string& Svg)
{
    TDrawn D;
    D.Alpha.assign(40 * 20, 0);
    D.Red.assign(40 * 20, 0);
    EXPECT_EQ(RenderSvgBands(Svg.data(), Svg.size(), 0, 0, 40, 20, 40, 20,
                             [&](int32_t Y, int32_t Rows, const uint8_t* Pixels, int64_t Stride, bool) {
                                 for (int32_t R = 0; R < Rows; ++R)
                                     for (int32_t X = 0; X < 40; ++X) {
                                         D.Alpha[size_t(Y + R) * 40 + size_t(X)] = Pixels[R * Stride + X * 4 + 3];
                                         D.Red[size_t(Y + R) * 40 + size_t(X)] = Pixels[R * Stride + X * 4 + 2];
                                     }
                             }),
              TSvgDrawn::Drawn);
    return D;
}

}  // namespace

TEST(SvgRegion, ARegionIsReadAsRunsOfPixelsItsEdgesRoundedToTheNearest)
{
    const std::string Def = Definition("r", {{2, 0, 6, 2}, {10, 0, 12, 2}, {0, 4, 3, 5}});
    const std::string Use = "<g data-clip-region=\"url(#r)\"><path d=\"M0,0H9V9Z\"/></g>";
    struct TCase {
        const char* Name;
        double ViewX, ViewY, Scale;
        int32_t Row;
        std::vector<int> Want;
    };
    for (const TCase& C : {
             TCase{"at its own size", 0, 0, 1, 1, {2, 6, 10, 12}},
             TCase{"a row outside", 0, 0, 1, 3, {}},
             TCase{"the last band", 0, 0, 1, 4, {0, 3}},
             TCase{"twice as large", 0, 0, 2, 3, {4, 12, 20, 24}},
             TCase{"half as large", 0, 0, 0.5, 0, {1, 3, 5, 6}},
             // A quarter: the edges at 0.5, 1.5, 2.5 and 3 round to 1, 2,
             // 3 and 3, halves up as the platform rounds, the second run
             // gone.
             TCase{"a quarter as large", 0, 0, 0.25, 0, {1, 2}},
             TCase{"the view moved", 1, -1, 1, 2, {1, 5, 9, 11}},
         }) {
        SCOPED_TRACE(C.Name);
        std::string Piece = Root + Def + Use + "</svg>";
        TSvgRegionCache Cache;
        const auto Region = SvgTakeClipRegion(Piece, C.ViewX, C.ViewY, C.Scale, C.Scale, Cache);
        ASSERT_TRUE(Region);
        EXPECT_EQ(Runs(*Region, C.Row), C.Want);
        // The definition is the raster's alone.
        EXPECT_EQ(Piece, Root + "<defs></defs>" + Use + "</svg>");
    }
}

TEST(SvgRegion, WhatIsNotARegionOfRectanglesInBandsClipsEverything)
{
    const std::string Use = "<g data-clip-region=\"url(#r)\"><path d=\"M0,0H9V9Z\"/></g>";
    for (const std::string& Def : {
             Definition("r", {{2, 0, 6, 2}, {4, 0, 8, 2}}),                 // runs overlapping
             Definition("r", {{2, 2, 6, 4}, {2, 0, 6, 3}}),                 // bands out of order
             Definition("other", {{2, 0, 6, 2}}),                           // not the one named
             std::string("<defs><clipPath id=\"r\" data-clip-region=\"rects\"><path d=\"M0,0L5,5H0Z\"/>"
                         "</clipPath></defs>"),                             // not a rectangle
         }) {
        SCOPED_TRACE(Def);
        std::string Piece = Root + Def + Use + "</svg>";
        TSvgRegionCache Cache;
        const auto Region = SvgTakeClipRegion(Piece, 0, 0, 1, 1, Cache);
        ASSERT_TRUE(Region);
        EXPECT_TRUE(Region->Empty());
    }
    // A piece that names none has none, and still loses the definitions
    // it holds.
    std::string Piece = Root + Definition("r", {{0, 0, 4, 4}}) + "<path d=\"M0,0H9V9Z\"/></svg>";
    TSvgRegionCache Cache;
    EXPECT_FALSE(SvgTakeClipRegion(Piece, 0, 0, 1, 1, Cache));
    EXPECT_EQ(Piece.find("clipPath"), std::string::npos);
}

// Drawn: inside the runs as without the clip, outside nothing; a raster
// operation inside the runs only; and what follows the group, and what
// comes before it, whole, however many elements the group holds.
TEST(SvgRegion, AGroupClippedByARegionIsLaidInsideItsRuns)
{
    const std::string Def = Definition("r", {{2, 2, 6, 6}, {10, 2, 12, 6}, {0, 10, 40, 12}});
    std::string Many;
    for (int I = 0; I < 150; ++I)
        Many += "<path fill=\"#f00\" d=\"M0,0H40V20H0Z\"/>";
    const std::string Svg = Root + "<path fill=\"#00f\" d=\"M0,14H40V16H0Z\"/>" + Def +
                            "<g data-clip-region=\"url(#r)\">" + Many +
                            "<path fill=\"#fff\" data-rop=\"55\" d=\"M0,0H40V3H0Z\"/></g>"
                            "<path fill=\"#0f0\" d=\"M30,0H40V20H30Z\"/></svg>";
    const TDrawn D = Draw(Svg);
    // Inside the runs, red: but their top row, inverted from red to cyan.
    EXPECT_EQ(D.At(3, 4), 255);
    EXPECT_EQ(D.RedAt(3, 4), 255);
    EXPECT_EQ(D.At(11, 3), 255);
    EXPECT_EQ(D.RedAt(11, 2), 0);
    EXPECT_EQ(D.RedAt(20, 11), 255);
    // Outside them, nothing but what lies outside the group.
    for (const auto& [X, Y] : {std::pair{1, 4}, {7, 4}, {13, 5}, {20, 8}, {20, 1}, {5, 18}})
        EXPECT_EQ(D.At(X, Y), 0) << X << ", " << Y;
    EXPECT_EQ(D.At(5, 15), 255);
    EXPECT_EQ(D.RedAt(5, 15), 0);
    EXPECT_EQ(D.At(35, 1), 255);
    EXPECT_EQ(D.At(35, 18), 255);
}

// A region costs its piece a step for each rectangle read and each row of
// its runs, once for each group it clips: as a clip path, the renderer
// would fill every rectangle's edges for each.
TEST(SvgRegion, ARegionsWorkFollowsItsRectanglesAndRows)
{
    std::vector<std::vector<int>> Boxes;
    for (int Y = 0; Y < 1000; Y += 10)
        for (int X = 0; X < 1000; X += 10)
            Boxes.push_back({X, Y, X + 5, Y + 5});
    const std::string Def = Definition("r", Boxes);
    const std::string Group = "<g data-clip-region=\"url(#r)\"><path fill=\"#f00\" d=\"M0,0H999V999Z\"/></g>";
    const std::string Head = R"(<svg xmlns="http://www.w3.org/2000/svg" width="1000" height="1000">)";
    const int64_t Alone = SvgDrawWork(Head + Def + "</svg>", 1, 1);
    const int64_t Once = SvgDrawWork(Head + Def + Group + "</svg>", 1, 1) - Alone;
    const int64_t Twice = SvgDrawWork(Head + Def + Group + Group + "</svg>", 1, 1) - Alone;
    // 10,000 rectangles of 5 rows each.
    EXPECT_GT(Once, 10000 * 5 / 2);
    EXPECT_LT(Once, 10000 * 20);
    EXPECT_NEAR(double(Twice), 2.0 * double(Once), 8.0);
    // Drawn four times as large, its rows count four times, its
    // rectangles once.
    EXPECT_GT(SvgDrawWork(Head + Def + Group + "</svg>", 4, 4) - SvgDrawWork(Head + Def + "</svg>", 4, 4),
              Once * 3 / 2);
}

}  // namespace svg_region_test
