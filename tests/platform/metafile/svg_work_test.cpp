// The work a piece of SVG costs the renderer, told from its markup, and a
// stop that is never kept waiting by one piece slow to draw: such a piece
// is refused before it is drawn, while pieces of many short edges are drawn
// as ever.

#include <gtest/gtest.h>

#include <time.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>
#include <algorithm>

#include "platform/metafile/svg_raster.h"
#include "platform/metafile/svg_work.h"

namespace svg_work_test {

const std::string Root = R"(<svg xmlns="http://www.w3.org/2000/svg" width="4000" height="3000">)";

// A path of N points, from the left edge to the right and back, each edge
// Rise units down or up.
std::string ZigZag(int N, int Rise)
{
    std::string D = "M0,0";
    for (int I = 1; I < N; ++I)
        D += " L" + std::to_string(I % 2 ? 3999 : 0) + "," + std::to_string(I % 2 ? Rise : 0);
    return D + " Z";
}

// The same, upright: each edge crosses the whole height.
std::string Comb(int N)
{
    std::string D = "M0,0";
    for (int I = 1; I < N; ++I)
        D += " L" + std::to_string(I * 4000 / N) + "," + std::to_string(I % 2 ? 2999 : 0);
    return D + " Z";
}

// A data logger's plot: N points across the picture, wandering a few
// rows up and down about a slow wave.
std::string Plot(int N, int W, int H, int Noise)
{
    std::string D = "M0," + std::to_string(H / 2);
    unsigned Seed = 1;
    for (int I = 1; I < N; ++I) {
        Seed = Seed * 1103515245 + 12345;
        const double X = double(I) * W / N;
        const double Y = H / 2 + (H / 3) * std::sin(I * 12.0 / N) + int((Seed >> 16) % unsigned(2 * Noise + 1)) - Noise;
        D += " L" + std::to_string(X) + "," + std::to_string(Y);
    }
    return D;
}

// A star of N edges about the picture's middle, each edge crossing
// hundreds of rows: a clip path.
std::string Star(int N, int W, int H)
{
    std::string D;
    for (int I = 0; I < N; ++I) {
        const double A = I * 2 * M_PI / N * 7, R = I % 2 ? 0.45 * H : 0.1 * H;
        D += (I == 0 ? "M" : " L") + std::to_string(W / 2 + R * std::cos(A)) + "," +
             std::to_string(H / 2 + R * std::sin(A));
    }
    return D + " Z";
}

// Groups each clipped by the same clip path, a bar in each.
std::string ClippedBars(int Edges, int Bars, int W, int H)
{
    std::string Svg = "<defs><clipPath id=\"star\"><path d=\"" + Star(Edges, W, H) + "\"/></clipPath></defs>";
    for (int I = 0; I < Bars; ++I)
        Svg += "<g clip-path=\"url(#star)\"><path fill=\"#00f\" d=\"M" + std::to_string(I * W / Bars) + ",0 h" +
               std::to_string(W / Bars) + " v" + std::to_string(H) + " h-" + std::to_string(W / Bars) + " Z\"/></g>";
    return Svg;
}

// A group clipped by a region of Rows x Columns rectangles (svg_region.h),
// a small square in it: the region's own cost, for what it clips costs
// what its pixels cost.
std::string RegionGroup(int Rows, int Columns, int W, int H)
{
    std::string D;
    for (int R = 0; R < Rows; ++R)
        for (int C = 0; C < Columns; ++C) {
            const int X = C * W / Columns, Y = R * H / Rows;
            D += "M" + std::to_string(X) + "," + std::to_string(Y) + "H" + std::to_string(X + W / Columns / 2) +
                 "V" + std::to_string(Y + H / Rows / 2 + 1) + "H" + std::to_string(X) + "Z";
        }
    return "<defs><clipPath id=\"r\" data-clip-region=\"rects\"><path d=\"" + D +
           "\"/></clipPath></defs><g data-clip-region=\"url(#r)\"><path fill=\"#00f\" d=\"M0,0H10V10H0Z\"/></g>";
}

}  // namespace svg_work_test

using svg_work_test::ClippedBars;
using svg_work_test::Comb;
using svg_work_test::Plot;
using svg_work_test::RegionGroup;
using svg_work_test::Root;
using svg_work_test::ZigZag;

TEST(SvgWork, TheWorkFollowsTheRowsCrossedAndTheDashes)
{
    const auto Work = [](const std::string& Element, double Sx = 1, double Sy = 1) {
        return SvgDrawWork(Root + Element + "</svg>", Sx, Sy);
    };
    // Boxes are an edge each, however tall; the same shape leaning crosses
    // its rows, beyond what its edges cost whatever their length.
    EXPECT_LE(Work(R"(<path d="M0,0 H4000 V3000 H0 Z" fill="#000"/>)"), 8);
    EXPECT_NEAR(double(Work(R"(<path d="M0,0 L1,3000 L0,3000 Z" fill="#000"/>)") -
                       Work(R"(<path d="M0,0 L1,10 L0,10 Z" fill="#000"/>)")),
                5980, 10);
    // Relative commands, and a list of points, walk the same edges.
    EXPECT_EQ(Work(R"(<path d="M0,0 L1,3000 L0,3000 Z"/>)"), Work(R"(<path d="m0,0 l1,3000 l-1,0 z"/>)"));
    EXPECT_EQ(Work(R"(<polygon points="0,0 1,3000 0,3000"/>)"), Work(R"(<path d="M0,0 L1,3000 L0,3000 Z"/>)"));
    // Upright edges scale with the picture's height.
    const std::string Tall = R"(<path d="M0,0 L1,3000 L0,3000 Z" fill="#000"/>)";
    EXPECT_NEAR(double(Work(Tall, 1, 2) - Work(Tall)), 6000, 10);
    // A comb of 20,000 teeth across the picture is tens of millions of
    // steps; the zigzag of as many level-ish edges, some millions, their
    // edges' own cost.
    EXPECT_GT(Work("<path d=\"" + Comb(20000) + "\"/>"), 50000000);
    EXPECT_LT(Work("<path d=\"" + ZigZag(20000, 7) + "\"/>"), 10000000);
    // Not filled, not stroked: nothing to draw.
    EXPECT_EQ(Work("<path fill=\"none\" d=\"" + Comb(200) + "\"/>"), 0);
    // A line of 4000 pixels in dashes of a tenth of a pixel: forty thousand
    // of them; solid, a few dozen steps.
    const std::string Line = R"(<path d="M0,10 L4000,10" fill="none" stroke="#000" stroke-width="1")";
    EXPECT_NEAR(double(Work(Line + R"( stroke-dasharray="0.05 0.05"/>)")), 40000, 1000);
    EXPECT_LT(Work(Line + "/>"), 20);
    // What is no path costs nothing here: its pixels are bounded by the band.
    EXPECT_EQ(Work(R"(<rect width="4000" height="3000"/>)"), 0);
    // A text's layout slows with its length: the square of its characters,
    // those of its spans included, its tags and spaces left out.
    EXPECT_EQ(Work(R"(<text x="0" y="10">Hello world</text>)"), 10 * 10 * 5 / 4);
    EXPECT_EQ(Work(R"(<text x="0" y="10">ab <tspan fill="#f00">cd</tspan></text><text/>)"), 20);
    EXPECT_GT(Work("<text>" + std::string(10000, 'A') + "</text>"), 100000000);
}

// A stop is seen between the pieces drawn, never inside one: a single
// piece whose drawing alone would keep a stop waiting for seconds is
// refused before it is drawn. So the drawing of each, with a stop set by
// the first band handed, ends as over the limit with no band drawn at
// all: none of the piece's work was done, whatever the processor. Before,
// a stroke of 2,000 long segments in fine dashes was drawn, some ten
// seconds on its own, a text of 10,000 characters five.
TEST(SvgWork, AStopIsNotKeptWaitingByOneSlowPiece)
{
    std::string Dashed = "<path fill=\"none\" stroke=\"#1464c8\" stroke-dasharray=\"0.06 0.06\" d=\"M0,0";
    for (int I = 1; I < 2000; ++I)
        Dashed += " L" + std::to_string(I % 2 ? 3999 : 0) + "," + std::to_string((I * 7) % 3000);
    Dashed += "\"/>";
    const std::pair<const char*, std::string> Cases[] = {
        {"a stroke of fine dashes", Dashed},
        {"a fill of edges across the whole height", "<path fill=\"#1464c8\" d=\"" + Comb(40000) + "\"/>"},
        {"a thin stroke of the same", "<path fill=\"none\" stroke=\"#1464c8\" d=\"" + Comb(20000) + "\"/>"},
        {"a text of 12,000 characters", "<text x=\"0\" y=\"1500\" font-size=\"12\">" + std::string(12000, 'W') + "</text>"},
        {"a line of 200,000 points", "<path fill=\"none\" stroke=\"#000\" d=\"" + Plot(200000, 4000, 3000, 3) + "\"/>"},
        {"the same filled", "<path fill=\"#000\" d=\"" + Plot(200000, 4000, 3000, 3) + " Z\"/>"},
        {"a line of 100,000 points 12.5 wide",
         "<path fill=\"none\" stroke=\"#000\" stroke-width=\"12.5\" d=\"" + Plot(100000, 4000, 3000, 3) + "\"/>"},
    };
    for (const auto& [Name, Element] : Cases) {
        SCOPED_TRACE(Name);
        const std::string Svg = Root + "<rect width=\"10\" height=\"10\"/>" + Element + "</svg>";
        std::atomic<bool> Stop{false};
        int Bands = 0;
        TSvgDrawOptions Options;
        Options.Stop = &Stop;
        const TSvgDrawn Drawn = RenderSvgBands(
            Svg.data(), Svg.size(), 0, 0, 4000, 3000, 4000, 3000,
            [&](int32_t, int32_t, const uint8_t*, int64_t, bool) {
                ++Bands;
                Stop = true;
            },
            Options);
        EXPECT_EQ(Drawn, TSvgDrawn::OverLimit);
        EXPECT_EQ(Bands, 0);
    }
}

// A polygon of 20,000 points whose edges are short, as a coastline's are,
// and a stroke in dashes of a few pixels round the picture, are drawn.
TEST(SvgWork, PiecesOfManyShortEdgesAreDrawn)
{
    std::string Coast = "<path fill=\"#1464c8\" d=\"M2000,200";
    for (int I = 1; I < 20000; ++I) {
        const double A = 6.283185307 * I / 20000;
        const double R = 1200 + 60 * ((I * 7919) % 13) / 13.0;
        Coast += " L" + std::to_string(int(2000 + R * std::sin(A))) + "," + std::to_string(int(1500 - R * std::cos(A)));
    }
    Coast += " Z\"/>";
    const std::string Border =
        R"(<path d="M1,1 H3999 V2999 H1 Z" fill="none" stroke="#000" stroke-width="2" stroke-dasharray="3 2"/>)";
    for (const std::string& Element : {Coast, Border}) {
        const std::string Svg = Root + Element + "</svg>";
        int Bands = 0;
        EXPECT_EQ(RenderSvgBands(Svg.data(), Svg.size(), 0, 0, 4000, 3000, 4000, 3000,
                                 [&](int32_t, int32_t, const uint8_t*, int64_t, bool) { ++Bands; }),
                  TSvgDrawn::Drawn);
        EXPECT_GT(Bands, 0);
    }
}

// The work told of a piece follows the processor time its drawing takes:
// for lines and fills of many short edges, a wide stroke with round joins
// and a clip path used by several groups, the time for each unit of work
// is within a few times that of a fill of long edges, which the rows they
// cross tell. Before, the short edges' own cost and the clip's uses went
// uncounted: ten to twenty times the time for each unit. The renderer's
// work can only be timed here (it is the library's own), so each piece
// and the fill it is held against are drawn by turns, on the same thread,
// and each is taken at its least: what a busy machine adds to one run it
// adds to the runs beside it.
TEST(SvgWork, TheWorkFollowsTheTimeOfDrawing)
{
    constexpr int W = 2000, H = 1500;
    const std::string Small = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"2000\" height=\"1500\">";
    // The processor time of one drawing (one band), in microseconds.
    const auto Time = [&](const std::string& Svg) {
        timespec A{}, B{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &A);
        EXPECT_EQ(RenderSvgBands(Svg.data(), Svg.size(), 0, 0, W, H, W, H,
                                 [](int32_t, int32_t, const uint8_t*, int64_t, bool) {}),
                  TSvgDrawn::Drawn);
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &B);
        return double((B.tv_sec - A.tv_sec) * 1000000 + (B.tv_nsec - A.tv_nsec) / 1000);
    };
    const std::string Reference = Small + "<path fill=\"#1464c8\" d=\"" + Comb(1500) + "\"/></svg>";
    const double ReferenceWork = double(SvgDrawWork(Reference, 1, 1));
    ASSERT_GT(ReferenceWork, 0);
    const std::pair<const char*, std::string> Cases[] = {
        {"a line of 10,000 points", "<path fill=\"none\" stroke=\"#000\" d=\"" + Plot(10000, W, H, 3) + "\"/>"},
        {"the same filled", "<path fill=\"#000\" d=\"" + Plot(10000, W, H, 3) + " Z\"/>"},
        {"a line of 6,000 points 12.5 wide, round",
         "<path fill=\"none\" stroke=\"#000\" stroke-width=\"12.5\" stroke-linejoin=\"round\" "
         "stroke-linecap=\"round\" d=\"" +
             Plot(6000, W, H, 3) + "\"/>"},
        {"a clip of 2,000 edges for 3 groups", ClippedBars(2000, 3, W, H)},
        {"a region of 250,000 rectangles for a group", RegionGroup(500, 500, W, H)},
    };
    for (const auto& [Name, Body] : Cases) {
        SCOPED_TRACE(Name);
        const std::string Svg = Small + Body + "</svg>";
        const double Work = double(SvgDrawWork(Svg, 1, 1));
        double Least = HUGE_VAL, LeastReference = HUGE_VAL;
        for (int Run = 0; Run < 3; ++Run) {
            LeastReference = std::min(LeastReference, Time(Reference));
            Least = std::min(Least, Time(Svg));
        }
        EXPECT_LT(Least / Work, 5 * LeastReference / ReferenceWork)
            << Least << " us for " << Work << "; " << LeastReference << " us for " << ReferenceWork;
    }
}

// Pieces too slow to draw whole are cut again into pieces of fewer
// elements: 64 groups clipped by a clip of 2,000 edges are drawn, each bar
// where the clip lets it through.
TEST(SvgWork, APieceOfManyClippedGroupsIsDrawnInSmallerPieces)
{
    constexpr int W = 2000, H = 1500;
    const std::string Svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"2000\" height=\"1500\">" +
                            ClippedBars(2000, 64, W, H) + "</svg>";
    ASSERT_GT(SvgDrawWork(Svg, 1, 1), 6000000);
    std::vector<uint8_t> Alpha(size_t(W) * H);
    EXPECT_EQ(RenderSvgBands(Svg.data(), Svg.size(), 0, 0, W, H, W, H,
                             [&](int32_t Y, int32_t Rows, const uint8_t* Pixels, int64_t Stride, bool) {
                                 for (int32_t R = 0; R < Rows; ++R)
                                     for (int32_t X = 0; X < W; ++X)
                                         Alpha[size_t(Y + R) * W + size_t(X)] = Pixels[R * Stride + X * 4 + 3];
                             }),
              TSvgDrawn::Drawn);
    // The star's middle, on every bar near it; its outside, nowhere.
    for (const int X : {W / 2 - 100, W / 2 - 20, W / 2 + 20, W / 2 + 100})
        EXPECT_EQ(Alpha[size_t(H / 2) * W + size_t(X)], 255) << X;
    EXPECT_EQ(Alpha[size_t(5) * W + 5], 0);
    EXPECT_EQ(Alpha[size_t(H - 5) * W + size_t(W - 5)], 0);
}
