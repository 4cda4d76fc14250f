// A large SVG drawn piece by piece: the pieces draw exactly what the whole
// document draws, a document that is not well formed is refused, and a
// stop set by another thread ends the parse or the drawing of a huge
// document at once.

#include <gtest/gtest.h>

#include <pthread.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/metafile/svg_pieces.h"
#include "platform/metafile/svg_raster.h"

namespace {

using Clock = std::chrono::steady_clock;

// The processor time a thread's clock has counted, in milliseconds.
int64_t CpuMs(clockid_t Clock)
{
    timespec T{};
    clock_gettime(Clock, &T);
    return int64_t(T.tv_sec) * 1000 + T.tv_nsec / 1000000;
}

bool PieceDrawing(const std::string& Svg, double VX, double VY, double VW, double VH, int W, int H,
                  std::vector<uint8_t>& Out, const std::atomic<bool>* Stop = nullptr)
{
    Out.assign(size_t(W) * size_t(H) * 4, 0xAA);
    TSvgDrawOptions Options;
    Options.Stop = Stop;
    return RenderSvgBands(
               Svg.data(), Svg.size(), VX, VY, VW, VH, W, H,
               [&](int32_t Y, int32_t Rows, const uint8_t* Pixels, int64_t Stride, bool) {
                   for (int32_t R = 0; R < Rows; ++R)
                       std::copy(Pixels + R * Stride, Pixels + R * Stride + int64_t(W) * 4,
                                 Out.begin() + int64_t(Y + R) * W * 4);
               },
               Options) == TSvgDrawn::Drawn;
}

std::vector<std::string> Pieces(const std::string& Svg, bool& Ok)
{
    std::vector<std::string> Out;
    Ok = SplitSvgDocument(Svg.data(), Svg.size(), nullptr, [&](const std::string& P) {
        Out.push_back(P);
        return true;
    });
    return Out;
}

// N shapes of changing colour and kind, overlapping, spread over a 400 x
// 300 user space.
std::string Shapes(int N)
{
    std::string Out;
    char Line[256];
    for (int I = 0; I < N; ++I) {
        const int X = (I * 37) % 380, Y = (I * 53) % 280;
        const unsigned Colour = (unsigned(I) * 2654435761u) & 0xFFFFFF;
        if (I % 3 == 0)
            std::snprintf(Line, sizeof Line, "<rect x=\"%d\" y=\"%d\" width=\"30\" height=\"14\" fill=\"#%06x\"/>\n", X, Y,
                          Colour);
        else if (I % 3 == 1)
            std::snprintf(Line, sizeof Line, "<ellipse cx=\"%d\" cy=\"%d\" rx=\"9\" ry=\"6\" fill=\"#%06x\" "
                          "fill-opacity=\"0.6\"/>\n", X, Y, Colour);
        else
            std::snprintf(Line, sizeof Line, "<path d=\"M%d,%d L%d,%d L%d,%d Z\" stroke=\"#%06x\" fill=\"none\"/>\n",
                          X, Y, X + 20, Y + 5, X + 4, Y + 18, Colour);
        Out += Line;
    }
    return Out;
}

// Each document is drawn in pieces, and whole: the same content inside a
// switch, which is never cut, so that the renderer reads it in one piece.
TEST(SvgPieces, PiecesDrawWhatTheWholeDraws)
{
    const std::string Root = R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )"
                             R"(width="400" height="300">)";
    struct Case {
        const char* Name;
        std::string Head, Body;
        size_t LeastPieces;
    };
    const Case Cases[] = {
        {"flat, as libwmf writes", "<?xml version=\"1.0\"?>\n" + Root, Shapes(1000), 10},
        {"in a moved group, as libemf2svg writes", Root, "<g transform=\"translate(-10, 5)\">\n" + Shapes(700) + "</g>\n",
         8},
        {"nested groups closed and opened between the cuts", Root,
         "<g transform=\"scale(0.5)\"><g fill-opacity=\"0.5\">" + Shapes(150) + "</g>" + Shapes(150) +
             "<g transform=\"translate(30,30)\" opacity=\"0.7\">" + Shapes(200) + "</g></g>" + Shapes(100),
         6},
        {"a gradient defined once and used in later pieces, a style, comments and text", "<!-- by hand -->\n" + Root,
         R"(<defs><linearGradient id="ramp" x1="0" y1="0" x2="1" y2="0">)"
         R"(<stop offset="0" stop-color="#ff0000"/><stop offset="1" stop-color="#0000ff"/></linearGradient></defs>)"
         R"(<style type="text/css"><![CDATA[ .thick { stroke-width: 5 } ]]></style>)" +
             Shapes(300) + "<!-- a > in a comment -->" +
             R"svg(<rect x="10" y="200" width="380" height="80" fill="url(#ramp)" class="thick" stroke="#00ff00"/>)svg"
             R"(<text x="20" y="40" font-size="30" fill="#123456" data-note="a &gt; b &amp; &quot;c&quot;">A &amp; B</text>)"
             R"(<switch><rect x="0" y="0" width="50" height="50" fill="#ff00ff"/><rect width="9" height="9"/></switch>)",
         4},
        {"a single element", Root, R"(<rect x="10" y="10" width="100" height="50" fill="#00ff00"/>)", 1},
        {"nothing drawn", Root, "", 1},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string Svg = C.Head + C.Body + "</svg>";
        const std::string Whole = C.Head + "<switch><g>" + C.Body + "</g></switch></svg>";
        bool Ok = false;
        const std::vector<std::string> Parts = Pieces(Svg, Ok);
        ASSERT_TRUE(Ok);
        EXPECT_GE(Parts.size(), C.LeastPieces);
        EXPECT_EQ(Pieces(Whole, Ok).size(), 1u);
        std::vector<uint8_t> Drawn, Reference;
        for (const std::string& P : Parts)
            EXPECT_TRUE(PieceDrawing(P, 0, 0, 400, 300, 40, 30, Drawn)) << P.substr(0, 400);
        for (const auto& [VX, VY, VW, VH, W, H] : {std::tuple{0.0, 0.0, 400.0, 300.0, 400, 300},
                                                   std::tuple{50.0, 20.0, 200.0, 100.0, 333, 777}}) {
            ASSERT_TRUE(PieceDrawing(Svg, VX, VY, VW, VH, W, H, Drawn));
            ASSERT_TRUE(PieceDrawing(Whole, VX, VY, VW, VH, W, H, Reference));
            EXPECT_TRUE(Drawn == Reference) << W << " x " << H;
            EXPECT_EQ(C.Body.empty(), Drawn == std::vector<uint8_t>(Drawn.size(), 0)) << W << " x " << H;
        }
    }
    // A root closed at once draws nothing.
    const std::string Empty = R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="3"/>)";
    std::vector<uint8_t> Drawn;
    ASSERT_TRUE(PieceDrawing(Empty, 0, 0, 4, 3, 4, 3, Drawn));
    EXPECT_EQ(Drawn, std::vector<uint8_t>(48, 0));
}

// A long run of definitions, as libemf2svg writes a clip path for every
// clip record, is cut like a run of shapes, and the pieces of definitions
// alone are never handed over: the shapes' pieces carry what they name, so
// that what they draw is what the whole draws.
TEST(SvgPieces, ARunOfDefinitionsIsCutAndNotHandedOverAlone)
{
    const std::string Root = R"(<svg xmlns="http://www.w3.org/2000/svg" width="400" height="300">)";
    std::string Body;
    char Line[256];
    for (int I = 0; I < 6000; ++I) {
        std::snprintf(Line, sizeof Line,
                      "<defs><clipPath id=\"c%d\"><path d=\"M %d,%d L %d,%d L %d,%d Z\"/></clipPath></defs>\n", I,
                      I % 350, I % 250, I % 350 + 50, I % 250, I % 350, I % 250 + 50);
        Body += Line;
    }
    Body += R"svg(<rect width="400" height="300" fill="#ff0000" clip-path="url(#c5999)"/>)svg";
    Body += R"svg(<rect width="400" height="300" fill="#0000ff" fill-opacity="0.5" clip-path="url(#c17)"/>)svg";
    const std::string Svg = Root + Body + "</svg>";
    ASSERT_GT(Svg.size(), size_t(500) << 10);
    bool Ok = false;
    const std::vector<std::string> Parts = Pieces(Svg, Ok);
    ASSERT_TRUE(Ok);
    ASSERT_EQ(Parts.size(), 1u);
    EXPECT_LT(Parts[0].size(), SvgPieceBytes * 2);
    std::vector<uint8_t> Drawn, Reference;
    ASSERT_TRUE(PieceDrawing(Svg, 0, 0, 400, 300, 400, 300, Drawn));
    ASSERT_TRUE(PieceDrawing(Root + "<switch><g>" + Body + "</g></switch></svg>", 0, 0, 400, 300, 400, 300, Reference));
    EXPECT_TRUE(Drawn == Reference);
    EXPECT_NE(Drawn, std::vector<uint8_t>(Drawn.size(), 0));
}

TEST(SvgPieces, WhatIsNotWellFormedIsRefused)
{
    const std::string Root = R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="30">)";
    const std::string Rect = R"(<rect width="5" height="5"/>)";
    const std::pair<const char*, std::string> Cases[] = {
        {"no root", ""},
        {"another root", R"(<html width="4"><rect/></html>)"},
        {"never closed", Root + Rect + Rect},
        {"closed by another name", Root + "<g>" + Rect + "</a></svg>"},
        {"a tag cut short", Root + R"(<rect width="5)"},
        {"a comment never closed", Root + "<!-- " + Rect + "</svg>"},
        {"an element after the root", Root + "</svg>" + Rect},
        {"text after the root", Root + "</svg> and more"},
        {"an end tag first", "</svg>" + Root + "</svg>"},
        {"an attribute without quotes", Root + "<rect width=5/></svg>"},
    };
    for (const auto& [Name, Svg] : Cases) {
        SCOPED_TRACE(Name);
        std::vector<uint8_t> Drawn;
        EXPECT_FALSE(PieceDrawing(Svg, 0, 0, 40, 30, 40, 30, Drawn));
    }
}

// A document whose parse or drawing would run for minutes is stopped from
// another thread: the call returns false, with no band delivered after the
// stop, having spent little more of its processor time than one piece
// takes. Processor time, not the clock: a busy machine stretches the one
// but not the other.
TEST(SvgPieces, AStopEndsTheParseOrTheDrawingAtOnce)
{
    const std::string Root = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">)";
    // Many small shapes: the parse is the long part. Many shapes that each
    // cover the lower half of a large picture: its first two bands are
    // drawn at once, each later one takes minutes.
    std::string ManySmall = Root + "<g>", ManyLarge = Root;
    ManySmall += Shapes(300000);
    ManySmall += "</g></svg>";
    for (int I = 0; I < 20000; ++I)
        ManyLarge += "<ellipse cx=\"50\" cy=\"75\" rx=\"" + std::to_string(60 + I % 7) + "\" ry=\"20\" fill=\"#" +
                     (I % 2 ? "ff0000" : "00ff00") + "\" fill-opacity=\"0.5\"/>\n";
    ManyLarge += "</svg>";
    struct Case {
        const char* Name;
        const std::string& Svg;
        int W, H;
        int BandsFirst;  // delivered before the stop is set
    };
    const Case Cases[] = {{"during the parse", ManySmall, 200, 200, 0}, {"during a band", ManyLarge, 4000, 8000, 2}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::atomic<bool> Stop{false};
        std::atomic<int> Bands{0}, BandsAfterStop{0};
        // The processor time of this thread, the one that draws, read by
        // the stopper as it stops.
        clockid_t Drawing{};
        ASSERT_EQ(pthread_getcpuclockid(pthread_self(), &Drawing), 0);
        std::atomic<int64_t> CpuAtStop{-1};
        std::thread Stopper([&] {
            // Only a watchdog: the whole work takes far longer.
            const Clock::time_point GiveUp = Clock::now() + std::chrono::seconds(600);
            while (Bands.load() < C.BandsFirst && Clock::now() < GiveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            CpuAtStop = CpuMs(Drawing);
            Stop = true;
        });
        TSvgDrawOptions Options;
        Options.Stop = &Stop;
        const TSvgDrawn Drawn = RenderSvgBands(
            C.Svg.data(), C.Svg.size(), 0, 0, 100, 100, C.W, C.H,
            [&](int32_t, int32_t, const uint8_t*, int64_t, bool) {
                BandsAfterStop += Stop.load() ? 1 : 0;
                ++Bands;
            },
            Options);
        const int64_t CpuAtReturn = CpuMs(Drawing);
        Stopper.join();
        EXPECT_EQ(Drawn, TSvgDrawn::Stopped);
        EXPECT_EQ(Bands.load(), C.BandsFirst);
        EXPECT_EQ(BandsAfterStop.load(), 0);
        // A piece of a few dozen shapes on one band, with the sanitizers.
        EXPECT_LT(CpuAtReturn - CpuAtStop.load(), 3000);
    }
    // A stop set before the call: nothing is parsed or drawn.
    const std::atomic<bool> Set{true};
    int Bands = 0;
    TSvgDrawOptions Options;
    Options.Stop = &Set;
    EXPECT_EQ(RenderSvgBands(ManyLarge.data(), ManyLarge.size(), 0, 0, 100, 100, 100, 100,
                             [&](int32_t, int32_t, const uint8_t*, int64_t, bool) { ++Bands; }, Options),
              TSvgDrawn::Stopped);
    EXPECT_EQ(Bands, 0);
}

}  // namespace
