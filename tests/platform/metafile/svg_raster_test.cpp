// The SVG renderer under the metafile loader: the view box stretched onto
// the target, coverage as premultiplied alpha, bands that join without a
// seam, documents that do not parse, its reports kept quiet.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/metafile/svg_raster.h"
#include "tests/peer_tools.h"

namespace {

struct TPicture {
    int32_t Width = 0, Height = 0;
    std::vector<uint8_t> Bgra;
    int32_t Bands = 0;
    const uint8_t* At(int32_t X, int32_t Y) const { return &Bgra[(size_t(Y) * size_t(Width) + size_t(X)) * 4]; }
};

bool Render(const std::string& Svg, double VX, double VY, double VW, double VH, int32_t W, int32_t H, TPicture& P)
{
    P = TPicture{W, H, std::vector<uint8_t>(size_t(W) * size_t(H) * 4, 0xAA), 0};
    int32_t NextRow = 0;
    return RenderSvgBands(Svg.data(), Svg.size(), VX, VY, VW, VH, W, H,
                          [&](int32_t Y, int32_t Rows, const uint8_t* Pixels, int64_t Stride) {
                              EXPECT_EQ(Y, NextRow);
                              NextRow = Y + Rows;
                              ++P.Bands;
                              for (int32_t r = 0; r < Rows; ++r)
                                  std::copy(Pixels + r * Stride, Pixels + r * Stride + int64_t(W) * 4,
                                            P.Bgra.begin() + (int64_t(Y + r) * W * 4));
                          }) &&
           NextRow == H;
}

const std::string Doc = R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10">
<rect x="0" y="0" width="10" height="5" fill="#ff0000"/>
<rect x="10" y="5" width="10" height="5" fill="#0000ff" fill-opacity="0.5"/>
</svg>)";

TEST(SvgRaster, TheViewFillsTheTargetAndCoverageIsAlpha)
{
    TPicture P;
    ASSERT_TRUE(Render(Doc, 0, 0, 20, 10, 40, 40, P));
    // Opaque red top-left, half-covered blue bottom-right (premultiplied),
    // nothing elsewhere.
    EXPECT_EQ(std::vector<uint8_t>(P.At(5, 5), P.At(5, 5) + 4), (std::vector<uint8_t>{0, 0, 255, 255}));
    const uint8_t* Blue = P.At(30, 30);
    EXPECT_NEAR(Blue[0], 128, 1);
    EXPECT_EQ(Blue[2], 0);
    EXPECT_NEAR(Blue[3], 128, 1);
    EXPECT_EQ(std::vector<uint8_t>(P.At(30, 5), P.At(30, 5) + 4), (std::vector<uint8_t>(4, 0)));

    // Another view: only the blue half, stretched over everything.
    ASSERT_TRUE(Render(Doc, 10, 5, 10, 5, 8, 8, P));
    EXPECT_NEAR(P.At(0, 0)[3], 128, 1);
    EXPECT_NEAR(P.At(7, 7)[3], 128, 1);
}

TEST(SvgRaster, BandsJoinWithoutASeam)
{
    // 4096 pixels wide: a band holds 1024 rows, so 2500 rows take three.
    const std::string Disc = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">
<circle cx="50" cy="50" r="50" fill="#00ff00"/></svg>)";
    TPicture P;
    ASSERT_TRUE(Render(Disc, 0, 0, 100, 100, 4096, 2500, P));
    EXPECT_GE(P.Bands, 3);
    // The column through the centre is covered from top to bottom but at
    // the very ends, across both band joins.
    for (int32_t Y = 5; Y < 2495; ++Y)
        ASSERT_EQ(P.At(2048, Y)[3], 255) << "row " << Y;
    EXPECT_EQ(P.At(5, 5)[3], 0);
}

TEST(SvgRaster, WhatDoesNotDrawIsRefused)
{
    TPicture P;
    EXPECT_FALSE(Render("not svg at all", 0, 0, 10, 10, 10, 10, P));
    EXPECT_FALSE(Render(Doc, 0, 0, 0, 10, 10, 10, P));
    EXPECT_FALSE(Render(Doc, 0, 0, 10, 10, 0, 10, P));
    EXPECT_EQ(P.Bands, 0);

    double X = 0, Y = 0, W = 0, H = 0;
    ASSERT_TRUE(SvgViewBox(Doc.data(), Doc.size(), X, Y, W, H));
    EXPECT_EQ(W, 20);
    EXPECT_EQ(H, 10);
}

// The renderer's reports stay off the standard error stream unless the
// user's logging rules ask for them. Qt reads the rules once per process,
// so the test runs itself again with and without such a rule.
TEST(SvgRaster, ItsReportsAreQuietUnlessTheUserAsks)
{
    // A document the renderer reports on: a fill that names nothing.
    const std::string Unresolved = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">
<rect width="5" height="5" fill="url(#nothing)"/></svg>)svg";
    if (std::getenv("QUIRE_SVG_LOG_CHILD") != nullptr) {
        TPicture P;
        EXPECT_TRUE(Render(Unresolved, 0, 0, 10, 10, 10, 10, P));
        EXPECT_TRUE(Render(Unresolved, 0, 0, 10, 10, 10, 10, P));
        return;
    }
    for (const bool Asked : {false, true}) {
        SCOPED_TRACE(Asked ? "rule asks for them" : "no rule");
        int Status = -1;
        const std::string Out = peer::RunTool(
            // The child runs this one test whatever shard its parent is.
            std::string("env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX ") +
                (Asked ? "QT_LOGGING_RULES='qt.svg.warning=true' " : "-u QT_LOGGING_RULES ") +
                "QUIRE_SVG_LOG_CHILD=1 /proc/" + std::to_string(getpid()) +
                "/exe --gtest_filter=SvgRaster.ItsReportsAreQuietUnlessTheUserAsks",
            &Status);
        EXPECT_EQ(Status, 0) << Out;
        EXPECT_NE(Out.find("[  PASSED  ] 1 test."), std::string::npos) << Out;
        EXPECT_EQ(Out.find("Could not resolve") != std::string::npos, Asked) << Out;
    }
}

}  // namespace
