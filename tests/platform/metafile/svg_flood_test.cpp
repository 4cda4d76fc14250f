// Flood fills in the renderer: the marker read, the walk over the pixels
// drawn before it (4-connected, exact colours, within its area), and the
// fill done where it falls in the document, whatever passes it is drawn
// in, on one surface of the whole picture or not at all.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/metafile/svg_flood.h"
#include "platform/metafile/svg_raster.h"
#include "platform/metafile/svg_work.h"

namespace {

TEST(SvgFlood, TheMarkerIsReadWholeOrNotAtAll)
{
    struct TCase {
        const char* Value;
        bool Active, Surface;
        double X, Y;
    };
    const TCase Cases[] = {
        {"B #ff8000 10.5 -3", true, false, 10.5, -3},
        {"S #00FF00 0 0", true, true, 0, 0},
        {"X #ff8000 1 2", false, false, 0, 0},
        {"B #ff80 1 2", false, false, 0, 0},
        {"B #ff8000 1", false, false, 0, 0},
        {"B #ff8000 1 2 3", false, false, 0, 0},
        {"B #gg8000 1 2", false, false, 0, 0},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Value);
        const TSvgFlood F = SvgFloodFill(std::string("<path d=\"M0,0\" data-flood=\"") + C.Value + "\"/>");
        EXPECT_EQ(F.Active, C.Active);
        if (!C.Active)
            continue;
        EXPECT_EQ(F.Surface, C.Surface);
        EXPECT_EQ(F.X, C.X);
        EXPECT_EQ(F.Y, C.Y);
    }
    const TSvgFlood F = SvgFloodFill("<path data-flood=\"B #ff8000 1 2\"/>");
    EXPECT_EQ(F.Colour[0], 0xFF);
    EXPECT_EQ(F.Colour[1], 0x80);
    EXPECT_EQ(F.Colour[2], 0x00);
    // Only a whole attribute's name.
    EXPECT_FALSE(SvgFloodFill("<path xdata-flood=\"B #ff8000 1 2\"/>").Active);
    EXPECT_EQ(SvgFloodAreaPiece("<g fill=\"red\"><path d=\"M0,0\" fill=\"url(#p1)\" data-flood=\"B #000000 1 1\"/></g>"),
              "<g fill=\"red\"><path d=\"M0,0\" fill=\"#000000\" data-flood=\"B #000000 1 1\"/></g>");
}

// A picture of letters: '.' nothing drawn, 'w' white, 'r' red, 'g' green;
// the area everywhere but where 'x' stands (drawn nothing).
struct TGrid {
    int32_t Width = 0, Height = 0;
    std::vector<uint8_t> Pixels;
    TSvgPixelBits Inside;
    explicit TGrid(const std::vector<std::string>& Rows)
    {
        Height = int32_t(Rows.size());
        Width = int32_t(Rows[0].size());
        Inside.Reset(Width, Height);
        for (int32_t Y = 0; Y < Height; ++Y)
            for (int32_t X = 0; X < Width; ++X) {
                const char C = Rows[size_t(Y)][size_t(X)];
                // Blue, green, red, alpha, premultiplied.
                const std::vector<uint8_t> P = C == 'w'   ? std::vector<uint8_t>{255, 255, 255, 255}
                                               : C == 'r' ? std::vector<uint8_t>{0, 0, 255, 255}
                                               : C == 'g' ? std::vector<uint8_t>{0, 255, 0, 255}
                                                          : std::vector<uint8_t>{0, 0, 0, 0};
                Pixels.insert(Pixels.end(), P.begin(), P.end());
                if (C != 'x')
                    Inside.Set(X, Y);
            }
    }
    // The pixels the fill from (X, Y) takes, as '#' over the rows.
    std::vector<std::string> Fill(const char* Marker, int32_t X, int32_t Y) const
    {
        const TSvgFlood F = SvgFloodFill(std::string("<path data-flood=\"") + Marker + "\"/>");
        TSvgPixelBits Filled;
        int32_t First = 0, Last = 0;
        EXPECT_TRUE(SvgFloodWalk(F, Pixels.data(), int64_t(Width) * 4, Inside, X, Y, Filled, First, Last));
        std::vector<std::string> Out(size_t(Height), std::string(size_t(Width), '-'));
        for (int32_t R = 0; R < Height; ++R)
            for (int32_t C = 0; C < Width; ++C)
                if (Filled.Get(C, R)) {
                    Out[size_t(R)][size_t(C)] = '#';
                    EXPECT_TRUE(R >= First && R <= Last);
                }
        return Out;
    }
};

TEST(SvgFlood, TheWalkTakesTheFourConnectedAreaOfItsColours)
{
    const TGrid Grid({
        ".....rr...",
        ".rrrr..r..",
        ".r..r.r.r.",
        ".r.wr..r..",
        ".rrrr.gg..",
        "......gxg.",
    });
    // Up to red from inside the box: nothing drawn and white alike, no
    // way out through its corners.
    EXPECT_EQ(Grid.Fill("B #ff0000 0 0", 2, 2), (std::vector<std::string>{
                                                    "----------",
                                                    "----------",
                                                    "--##------",
                                                    "--##------",
                                                    "----------",
                                                    "----------",
                                                }));
    // Up to red from outside: round the box and the diamond, through the
    // green, not into what lies outside the area nor between red pixels
    // that touch at their corners only.
    EXPECT_EQ(Grid.Fill("B #ff0000 0 0", 0, 0), (std::vector<std::string>{
                                                    "#####--###",
                                                    "#----##-##",
                                                    "#----#---#",
                                                    "#----##-##",
                                                    "#----#####",
                                                    "#######-##",
                                                }));
    // Over white (nothing drawn counts as the device's white) from the
    // corner: the strip the green and the diamond leave on the right.
    EXPECT_EQ(Grid.Fill("S #ffffff 0 0", 9, 5), (std::vector<std::string>{
                                                    "-------###",
                                                    "--------##",
                                                    "---------#",
                                                    "--------##",
                                                    "--------##",
                                                    "---------#",
                                                }));
    // A seed of the border's colour, not of the surface's, or outside the
    // area takes nothing.
    const std::vector<std::string> None(6, "----------");
    EXPECT_EQ(Grid.Fill("B #ff0000 0 0", 1, 1), None);
    EXPECT_EQ(Grid.Fill("S #00ff00 0 0", 0, 0), None);
    EXPECT_EQ(Grid.Fill("S #ffffff 0 0", 7, 5), None);
}

// A walk that would hold more runs than its room (a row of thousands of
// pixels over a row of as many runs of one pixel) takes nothing and says
// so, rather than grow without bound.
TEST(SvgFlood, AWalkPastItsRoomTakesNothing)
{
    std::string Comb(10000, 'r');
    for (size_t I = 0; I < Comb.size(); I += 2)
        Comb[I] = '.';
    const TGrid Grid({std::string(10000, '.'), Comb});
    const TSvgFlood F = SvgFloodFill("<path data-flood=\"B #ff0000 0 0\"/>");
    TSvgPixelBits Filled;
    int32_t First = 0, Last = 0;
    EXPECT_FALSE(SvgFloodWalk(F, Grid.Pixels.data(), int64_t(Grid.Width) * 4, Grid.Inside, 5, 0, Filled, First, Last));
    EXPECT_GT(First, Last);
    for (const uint64_t Word : Filled.Words)
        ASSERT_EQ(Word, 0u);
    // Half as many runs are within it.
    const TGrid Half({std::string(10000, '.'), Comb.substr(0, 5000) + std::string(5000, 'r')});
    EXPECT_TRUE(SvgFloodWalk(F, Half.Pixels.data(), int64_t(Half.Width) * 4, Half.Inside, 5, 0, Filled, First, Last));
    EXPECT_EQ(Last, 1);
}

// Rows of a Width x Height drawing, handed over band by band.
struct TDrawing {
    int32_t Width, Height;
    std::vector<uint8_t> Bgra;
    int Reloads = 0;
    TSvgDrawn Draw(const std::string& Svg, double VX, double VY, double VW, double VH, TSvgDrawOptions Options = {})
    {
        Bgra.assign(size_t(Width) * size_t(Height) * 4, 0xAA);
        if (Options.PassBytes > 0)
            Options.Reload = [&](int32_t Y, int32_t Rows, uint8_t* Pixels, int64_t Stride) {
                ++Reloads;
                for (int32_t R = 0; R < Rows; ++R)
                    std::copy(Bgra.begin() + int64_t(Y + R) * Width * 4, Bgra.begin() + int64_t(Y + R + 1) * Width * 4,
                              Pixels + R * Stride);
            };
        return RenderSvgBands(
            Svg.data(), Svg.size(), VX, VY, VW, VH, Width, Height,
            [&](int32_t Y, int32_t Rows, const uint8_t* Pixels, int64_t Stride, bool) {
                for (int32_t R = 0; R < Rows; ++R)
                    std::copy(Pixels + R * Stride, Pixels + R * Stride + int64_t(Width) * 4,
                              Bgra.begin() + int64_t(Y + R) * Width * 4);
            },
            Options);
    }
    std::vector<uint8_t> At(int32_t X, int32_t Y) const
    {
        const auto P = Bgra.begin() + (int64_t(Y) * Width + X) * 4;
        return std::vector<uint8_t>(P, P + 4);
    }
};

// A frame of red round a square in user units 10-90 of a 100-unit
// picture moved by (-50, -50) in a group, many small shapes before the
// fill; the fill up to red from the seed at (40, 40) of the document's own
// user space, which the group's move puts inside the frame.
std::string FramedDocument(int Before)
{
    std::string Svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100" shape-rendering="crispEdges">)"
                      R"x(<g transform="translate(-50 -50)">)x"
                      R"(<path d="M60,60H140V140H60ZM62,62V138H138V62Z" fill="#ff0000"/>)";
    for (int I = 0; I < Before; ++I)
        Svg += "<rect x=\"" + std::to_string(50 + I % 9) + "\" y=\"145\" width=\"1\" height=\"1\" fill=\"#0000ff\"/>";
    Svg += R"(<path d="M0,0H200V200H0Z" fill="#00ff00" data-flood="B #ff0000 40 40"/>)";
    Svg += "</g></svg>";
    return Svg;
}

TEST(SvgFlood, TheFillIsDoneWhereItFallsOnTheWholePicture)
{
    const std::string Svg = FramedDocument(3000);
    auto Check = [](const TDrawing& D, int32_t Scale) {
        // Inside the frame green, the frame red, outside nothing.
        EXPECT_EQ(D.At(50 * Scale, 50 * Scale), (std::vector<uint8_t>{0, 255, 0, 255}));
        EXPECT_EQ(D.At(13 * Scale, 87 * Scale), (std::vector<uint8_t>{0, 255, 0, 255}));
        EXPECT_EQ(D.At(11 * Scale, 50 * Scale), (std::vector<uint8_t>{0, 0, 255, 255}));
        EXPECT_EQ(D.At(5 * Scale, 50 * Scale)[3], 0);
        EXPECT_EQ(D.At(95 * Scale, 95 * Scale)[3], 0);
    };
    TDrawing One{400, 400, {}, 0};
    ASSERT_EQ(One.Draw(Svg, 0, 0, 100, 100), TSvgDrawn::Drawn);
    Check(One, 4);
    // In passes, what was drawn before the fill handed over and taken
    // back: the same pixels.
    TDrawing Passes{400, 400, {}, 0};
    TSvgDrawOptions Options;
    Options.PassBytes = 200000;
    ASSERT_EQ(Passes.Draw(Svg, 0, 0, 100, 100, Options), TSvgDrawn::Drawn);
    EXPECT_GT(Passes.Reloads, 2);
    EXPECT_TRUE(Passes.Bgra == One.Bgra);
    // A band too small for the whole picture: refused, never cut.
    TDrawing Small{400, 400, {}, 0};
    Options = {};
    Options.BandBytes = SvgFloodBytes(400, 400) - 1;
    EXPECT_EQ(Small.Draw(Svg, 0, 0, 100, 100, Options), TSvgDrawn::OverLimit);
    Options.BandBytes = SvgFloodBytes(400, 400);
    ASSERT_EQ(Small.Draw(Svg, 0, 0, 100, 100, Options), TSvgDrawn::Drawn);
    Check(Small, 4);
}

TEST(SvgFlood, TheWorkOfAFillIsThatOfThePictureItIsDrawnOn)
{
    const std::string Piece = FramedDocument(0);
    const int64_t Small = SvgDrawWork(Piece, 1, 1, 1000 * 1000), Large = SvgDrawWork(Piece, 1, 1, 4000 * 4000);
    EXPECT_GT(Small, 100000);
    EXPECT_NEAR(double(Large - Small) / double(Small), 15.0, 1.0);
}

}  // namespace
