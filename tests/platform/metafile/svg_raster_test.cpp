// The SVG renderer under the metafile loader: the view box stretched onto
// the target, coverage as premultiplied alpha, bands that join without a
// seam, documents that do not parse, its reports kept quiet.

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "platform/metafile/svg_pieces.h"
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
                          [&](int32_t Y, int32_t Rows, const uint8_t* Pixels, int64_t Stride, bool Final) {
                              EXPECT_TRUE(Final);
                              EXPECT_EQ(Y, NextRow);
                              NextRow = Y + Rows;
                              ++P.Bands;
                              for (int32_t r = 0; r < Rows; ++r)
                                  std::copy(Pixels + r * Stride, Pixels + r * Stride + int64_t(W) * 4,
                                            P.Bgra.begin() + (int64_t(Y + r) * W * 4));
                          }) == TSvgDrawn::Drawn &&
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
    // 4096 pixels wide: a band holds 2048 rows, so 4500 rows take three.
    const std::string Disc = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">
<circle cx="50" cy="50" r="50" fill="#00ff00"/></svg>)";
    TPicture P;
    ASSERT_TRUE(Render(Disc, 0, 0, 100, 100, 4096, 4500, P));
    EXPECT_GE(P.Bands, 3);
    // The column through the centre is covered from top to bottom but at
    // the very ends, across both band joins.
    for (int32_t Y = 5; Y < 4495; ++Y)
        ASSERT_EQ(P.At(2048, Y)[3], 255) << "row " << Y;
    EXPECT_EQ(P.At(5, 5)[3], 0);
}

// An element marked with a raster operation is combined with the pixels
// below it, per pixel, wherever the document is cut and whichever band
// and part of a band it falls in; nothing below is the white of the
// device, and an operation that keeps the destination keeps nothing.
TEST(SvgRaster, RasterOperationsCombineWithThePixelsBelow)
{
    std::string Svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100"><g>)"
                      R"(<rect x="0" y="0" width="50" height="100" fill="#ff0000"/>)";
    for (int I = 0; I < 100; ++I) {
        if (I == 40) {
            Svg += R"(<rect x="0" y="0" width="80" height="88" fill="#ffffff" data-rop="66"/>)";
            Svg += R"(<rect x="80" y="0" width="10" height="88" fill="#00ff00" data-rop="aa"/>)";
        }
        Svg += "<rect x=\"" + std::to_string(90 + I % 9) + "\" y=\"95\" width=\"1\" height=\"1\" fill=\"#0000ff\"/>";
    }
    Svg += "</g></svg>";
    TPicture P;
    ASSERT_TRUE(Render(Svg, 0, 0, 100, 100, 4096, 4500, P));
    EXPECT_GE(P.Bands, 3);
    // Red turned cyan, white paper black, across every band and its parts.
    for (int32_t Y = 0; Y < 3960; Y += 7) {
        ASSERT_EQ(std::vector<uint8_t>(P.At(400, Y), P.At(400, Y) + 4), (std::vector<uint8_t>{255, 255, 0, 255}))
            << "row " << Y;
        ASSERT_EQ(std::vector<uint8_t>(P.At(2500, Y), P.At(2500, Y) + 4), (std::vector<uint8_t>{0, 0, 0, 255}))
            << "row " << Y;
        ASSERT_EQ(P.At(3500, Y)[3], 0) << "row " << Y;
    }
    EXPECT_EQ(std::vector<uint8_t>(P.At(400, 4200), P.At(400, 4200) + 4), (std::vector<uint8_t>{0, 0, 255, 255}));
    // The plain elements around the marked ones are drawn as ever.
    EXPECT_EQ(std::vector<uint8_t>(P.At(3707, 4297), P.At(3707, 4297) + 4), (std::vector<uint8_t>{255, 0, 0, 255}));
}

// An operation kept to a box changes the pixels whose middles lie in it:
// parts of one figure that overlap, given boxes that share a side, mix
// each pixel once, whatever the scale puts on that side; so does a marked
// group of shapes that overlap, mixed as one.
TEST(SvgRaster, AnOperationKeptToABoxMixesEachPixelOnce)
{
    std::string Svg =
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="30" height="20"><g>)"
        R"(<rect width="30" height="20" fill="#ff0000"/>)"
        R"(<rect x="0" y="0" width="30" height="10" fill="#00ff00" data-rop="66" data-rop-within="-inf -inf 13.3 inf"/>)"
        R"(<rect x="0" y="0" width="30" height="10" fill="#00ff00" data-rop="66" data-rop-within="13.3 -inf inf inf"/>)"
        R"(<rect x="0" y="12" width="30" height="6" fill="#00ff00" data-rop="66" data-rop-within="5 -inf 25 inf"/>)"
        R"(<g data-rop="66">)";
    // More shapes than a piece holds, each over its neighbours.
    for (int I = 0; I <= 200; ++I)
        Svg += "<rect x=\"" + std::to_string(I / 10.0) + R"(" y="19" width="10" height="1" fill="#0000ff"/>)";
    Svg += "</g></g></svg>";
    for (const int32_t Width : {30, 47, 91}) {
        SCOPED_TRACE(Width);
        TPicture P;
        const int32_t Height = Width * 2 / 3;
        ASSERT_TRUE(Render(Svg, 0, 0, 30, 20, Width, Height, P));
        const auto Colour = [&](int32_t X, int32_t Y) { return std::vector<uint8_t>(P.At(X, Y), P.At(X, Y) + 4); };
        const std::vector<uint8_t> Red{0, 0, 255, 255}, Yellow{0, 255, 255, 255}, Magenta{255, 0, 255, 255};
        for (int32_t X = 0; X < Width; ++X) {
            const double Middle = (X + 0.5) * 30 / Width;
            // Mixed once across the shared side, and only within the box.
            EXPECT_EQ(Colour(X, 0), Yellow) << X;
            EXPECT_EQ(Colour(X, Height * 3 / 4), Middle >= 5 && Middle < 25 ? Yellow : Red) << X;
            EXPECT_EQ(Colour(X, Height - 1), Magenta) << X;
        }
    }
}

// A pattern of many pixels takes part pixel by pixel: its tile's pixels
// are user units repeated from the origin given, wherever the view puts
// them and however large it draws them; its transparent pixels leave the
// destination.
TEST(SvgRaster, APatternOfPixelsIsFoundInUserUnits)
{
    // Four by two: blue, green, green, green above; red, red, red and a
    // transparent pixel below; as a PNG data address.
    const uint32_t Tile[8] = {0xFF0000FF, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00,
                              0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0};
    QImage Image(4, 2, QImage::Format_ARGB32);
    for (int Y = 0; Y < 2; ++Y)
        for (int X = 0; X < 4; ++X)
            Image.setPixel(X, Y, Tile[Y * 4 + X]);
    QByteArray Png;
    QBuffer Buffer(&Png);
    Buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(Image.save(&Buffer, "PNG"));
    std::string Svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10">)"
                      R"(<rect width="20" height="10" fill="#ffffff" data-rop="c0 3 2" data-rop-pattern=")";
    Svg += "data:image/png;base64," + Png.toBase64().toStdString();
    Svg += R"("/></svg>)";
    // The view from (1, 0), four pixels a unit.
    TPicture P;
    ASSERT_TRUE(Render(Svg, 1, 0, 16, 8, 64, 32, P));
    const uint8_t Blue[4] = {255, 0, 0, 255}, Green[4] = {0, 255, 0, 255}, Red[4] = {0, 0, 255, 255};
    for (int32_t Y = 0; Y < 32; ++Y)
        for (int32_t X = 0; X < 64; ++X) {
            // The unit under the pixel, from the origin (3, 2).
            const int32_t Column = ((1 + X / 4 - 3) % 4 + 4) % 4, Row = ((Y / 4 - 2) % 2 + 2) % 2;
            const uint8_t* Want = Row == 0 ? (Column == 0 ? Blue : Green) : Red;
            const std::vector<uint8_t> Got(P.At(X, Y), P.At(X, Y) + 4);
            if (Row == 1 && Column == 3)
                ASSERT_EQ(Got[3], 0) << X << ", " << Y;
            else
                ASSERT_EQ(Got, std::vector<uint8_t>(Want, Want + 4)) << X << ", " << Y;
        }
}

// The heap in use: the sanitizer's count where it keeps the heap, else
// the C library's.
extern "C" __attribute__((weak)) size_t __sanitizer_get_current_allocated_bytes();
int64_t HeapInUse()
{
    if (__sanitizer_get_current_allocated_bytes != nullptr)
        return int64_t(__sanitizer_get_current_allocated_bytes());
    const struct mallinfo2 M = mallinfo2();
    return int64_t(M.uordblks + M.hblkhd);
}

// What the pieces held parsed take stays within the pass's room however
// short their text: small boxes written in some forty bytes each take the
// renderer as much as longer ones.
TEST(SvgRaster, PiecesHeldParsedStayWithinThePass)
{
    std::string Svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="400" height="300"><g>)";
    char Line[120];
    for (int I = 0; I < 40000; ++I) {
        const int X = (I * 37) % 390, Y = (I * 53) % 290;
        std::snprintf(Line, sizeof Line, "<path d=\"M%d,%dH%dV%dH%dZ\" fill=\"#%06x\"/>\n", X, Y, X + 5, Y + 4, X,
                      (unsigned(I) * 2654435761u) & 0xFFFFFF);
        Svg += Line;
    }
    Svg += "</g></svg>";
    constexpr int64_t Pass = int64_t(8) << 20, Band = int64_t(1) << 20;
    TSvgDrawOptions Options;
    Options.PassBytes = Pass;
    Options.BandBytes = Band;
    Options.Reload = [](int32_t, int32_t, uint8_t*, int64_t) {};
    const int64_t Before = HeapInUse();
    int64_t Most = 0;
    ASSERT_EQ(RenderSvgBands(Svg.data(), Svg.size(), 0, 0, 400, 300, 400, 300,
                             [&](int32_t, int32_t, const uint8_t*, int64_t, bool) {
                                 Most = std::max(Most, HeapInUse() - Before);
                             },
                             Options),
              TSvgDrawn::Drawn);
    // The pieces and a band, and what the renderer keeps besides.
    EXPECT_LT(Most, Pass + Band + (int64_t(4) << 20));
}

// So do the pictures of the pieces and their raster operations' patterns,
// each held decoded with its piece: a picture of a million pixels of one
// colour is a few kilobytes of PNG and four megabytes of pixels. Pieces of
// many such pictures are cut into pieces of fewer, and all are drawn.
TEST(SvgRaster, PicturesHeldWithTheirPiecesStayWithinThePass)
{
    std::string Patterns, Pictures;
    for (int I = 0; I < 16; ++I) {
        // Each its own colour: the renderer keeps one picture of an
        // address for all its uses.
        QImage Image(1024, 1024, QImage::Format_RGB32);
        Image.fill(0xFF000000u | uint32_t(I * 15) << 8);
        QByteArray Png;
        QBuffer Buffer(&Png);
        Buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(Image.save(&Buffer, "PNG"));
        const std::string Address = "data:image/png;base64," + Png.toBase64().toStdString();
        const std::string X = std::to_string(I * 20);
        Patterns += "<rect x=\"" + X + R"(" y="10" width="10" height="10" fill="#ff0000")"
                    R"( data-rop="b8 0 0" data-rop-pattern=")" + Address + "\"/>\n";
        Pictures += "<image x=\"" + X + R"(" y="10" width="10" height="10" xlink:href=")" + Address + "\"/>\n";
    }
    for (const auto& [Name, Body] : {std::pair<const char*, const std::string&>{"patterns", Patterns},
                                     {"pictures", Pictures}}) {
        SCOPED_TRACE(Name);
        const std::string Svg = R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink")"
                                R"( width="400" height="300"><g>)" + Body + "</g></svg>";
        constexpr int64_t Pass = int64_t(16) << 20, Band = int64_t(1) << 20;
        TSvgDrawOptions Options;
        Options.PassBytes = Pass;
        Options.BandBytes = Band;
        Options.Reload = [](int32_t, int32_t, uint8_t*, int64_t) {};
        const int64_t Before = HeapInUse();
        int64_t Most = 0;
        int32_t Covered = 0;
        ASSERT_EQ(RenderSvgBands(Svg.data(), Svg.size(), 0, 0, 400, 300, 400, 300,
                                 [&](int32_t Y, int32_t Rows, const uint8_t* Pixels, int64_t Stride, bool Final) {
                                     Most = std::max(Most, HeapInUse() - Before);
                                     for (int32_t R = 0; Final && R < Rows; ++R)
                                         for (int I = 0; I < 16 && Y + R == 15; ++I)
                                             Covered += Pixels[R * Stride + (I * 20 + 5) * 4 + 3] == 255 ? 1 : 0;
                                 },
                                 Options),
                  TSvgDrawn::Drawn);
        EXPECT_LT(Most, Pass + Band + (int64_t(4) << 20));
        EXPECT_EQ(Covered, 16);
    }
}

// A document too large to be held parsed at once is drawn in passes, each
// band handed over and taken back between them: what it draws is, byte for
// byte, what one pass holding everything draws.
TEST(SvgRaster, PassesDrawWhatOnePassDraws)
{
    std::string Svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="400" height="300"><g>)";
    char Line[200];
    for (int I = 0; I < 70000; ++I) {
        const int X = (I * 37) % 380, Y = (I * 53) % 280;
        std::snprintf(Line, sizeof Line,
                      "<ellipse cx=\"%d\" cy=\"%d\" rx=\"%d\" ry=\"6\" fill=\"#%06x\" fill-opacity=\"0.6\"/>\n", X,
                      Y, 5 + I % 40, (unsigned(I) * 2654435761u) & 0xFFFFFF);
        Svg += Line;
    }
    Svg += "</g></svg>";
    ASSERT_GT(Svg.size(), size_t(5) << 20);
    constexpr int32_t W = 160, H = 120;
    TPicture One;
    ASSERT_TRUE(Render(Svg, 0, 0, 400, 300, W, H, One));

    std::vector<uint8_t> Kept(size_t(W) * H * 4, 0xAA);
    int Reloads = 0, NotFinal = 0;
    TSvgDrawOptions Options;
    Options.Reload = [&](int32_t Y, int32_t Rows, uint8_t* Pixels, int64_t Stride) {
        ++Reloads;
        for (int32_t r = 0; r < Rows; ++r)
            std::copy(Kept.begin() + int64_t(Y + r) * W * 4, Kept.begin() + int64_t(Y + r + 1) * W * 4,
                      Pixels + r * Stride);
    };
    ASSERT_EQ(RenderSvgBands(
                  Svg.data(), Svg.size(), 0, 0, 400, 300, W, H,
                  [&](int32_t Y, int32_t Rows, const uint8_t* Pixels, int64_t Stride, bool Final) {
                      NotFinal += Final ? 0 : 1;
                      for (int32_t r = 0; r < Rows; ++r)
                          std::copy(Pixels + r * Stride, Pixels + r * Stride + int64_t(W) * 4,
                                    Kept.begin() + int64_t(Y + r) * W * 4);
                  },
                  Options),
              TSvgDrawn::Drawn);
    EXPECT_GT(Reloads, 0);
    EXPECT_EQ(Reloads, NotFinal);
    EXPECT_TRUE(Kept == One.Bgra);
}

// A drawing that takes more processor time than it is allowed ends as
// over its limit, soon after.
TEST(SvgRaster, ADrawingPastItsLimitEndsThere)
{
    std::string Svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">)";
    for (int I = 0; I < 20000; ++I)
        Svg += "<ellipse cx=\"50\" cy=\"50\" rx=\"" + std::to_string(40 + I % 9) +
               "\" ry=\"45\" fill=\"#ff0000\" fill-opacity=\"0.5\"/>\n";
    Svg += "</svg>";
    timespec Before{}, After{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &Before);
    TSvgDrawOptions Options;
    Options.CpuLimitMs = 500;
    EXPECT_EQ(RenderSvgBands(Svg.data(), Svg.size(), 0, 0, 100, 100, 3000, 3000,
                             [](int32_t, int32_t, const uint8_t*, int64_t, bool) {}, Options),
              TSvgDrawn::OverLimit);
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &After);
    const double Spent = double(After.tv_sec - Before.tv_sec) + double(After.tv_nsec - Before.tv_nsec) / 1e9;
    // The limit and a piece of a few dozen shapes, with the sanitizers.
    EXPECT_LT(Spent, 0.5 + 3.0);
}

// A piece the renderer would hold beyond the room of a whole pass (a text
// of hundreds of thousands of glyphs, a path of as many points) is refused
// as over the limit before it is parsed or laid out: in moments, with
// nothing drawn.
TEST(SvgRaster, APieceBeyondAPassIsRefusedBeforeItIsParsed)
{
    const std::string Root = R"(<svg xmlns="http://www.w3.org/2000/svg" width="400" height="300">)";
    std::string Text = Root + R"(<rect width="10" height="10"/><text x="10" y="100" font-size="12"><![CDATA[)";
    for (int I = 0; I < 300000; ++I)
        Text += char('A' + I % 26);
    Text += "]]></text></svg>";
    std::string Path = Root + R"(<rect width="10" height="10"/><path fill="#00ff00" d="M0,0)";
    for (int I = 0; I < 500000; ++I)
        Path += " L" + std::to_string(I % 4000) + "," + std::to_string(I % 2 ? 2999 : 0);
    Path += R"(Z"/></svg>)";
    for (const auto& [Name, Svg] : {std::pair<const char*, const std::string&>{"a text", Text}, {"a path", Path}}) {
        SCOPED_TRACE(Name);
        timespec Before{}, After{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &Before);
        int Bands = 0;
        TSvgDrawOptions Options;
        Options.Reload = [](int32_t, int32_t, uint8_t*, int64_t) {};
        EXPECT_EQ(RenderSvgBands(Svg.data(), Svg.size(), 0, 0, 400, 300, 400, 300,
                                 [&](int32_t, int32_t, const uint8_t*, int64_t, bool) { ++Bands; }, Options),
                  TSvgDrawn::OverLimit);
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &After);
        EXPECT_EQ(Bands, 0);
        EXPECT_LT(double(After.tv_sec - Before.tv_sec) + double(After.tv_nsec - Before.tv_nsec) / 1e9, 3.0);
    }
    // A text of a line's length is drawn as ever.
    std::string Line = Root + R"(<text x="10" y="100" font-size="12" fill="#000000">)";
    for (int I = 0; I < 2000; ++I)
        Line += char('A' + I % 26);
    Line += "</text></svg>";
    TPicture P;
    ASSERT_TRUE(Render(Line, 0, 0, 400, 300, 400, 300, P));
    int Covered = 0;
    for (int32_t Y = 85; Y < 102; ++Y)
        for (int32_t X = 10; X < 60; ++X)
            Covered += P.At(X, Y)[3] > 0 ? 1 : 0;
    EXPECT_GT(Covered, 50);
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

TEST(SvgRaster, APieceThatDoesNotParseIsPassedBy)
{
    // Rows of one-pixel squares, a piece's worth and more, around an
    // element of a prefix the document never declares: the piece that
    // holds it is passed by, the pieces before and after it are drawn.
    std::string Svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="20">)";
    auto Row = [&](int Y) {
        for (int X = 0; X < 2 * SvgPieceElements; ++X)
            Svg += "<rect x=\"" + std::to_string(X) + "\" y=\"" + std::to_string(Y) +
                   "\" width=\"1\" height=\"1\" fill=\"#00ff00\"/>";
    };
    Row(2);
    Svg += R"(<image width="4" height="4" xlink:href="data:image/png;base64,AAAA"/>)";
    Row(10);
    Svg += "</svg>";
    TPicture P;
    ASSERT_TRUE(Render(Svg, 0, 0, 200, 20, 200, 20, P));
    EXPECT_EQ(P.At(0, 2)[1], 255);
    EXPECT_EQ(P.At(SvgPieceElements - 1, 2)[1], 255);
    EXPECT_EQ(P.At(2 * SvgPieceElements - 1, 10)[1], 255);
}

// Documents the renderer cannot wholly draw (a paint that names nothing,
// a picture that is no picture) print nothing on the standard error
// stream: the test runs itself again and reads what it printed.
TEST(SvgRaster, WhatItCannotDrawIsPassedByQuietly)
{
    const std::string Unresolved = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"
 xmlns:xlink="http://www.w3.org/1999/xlink"><rect width="5" height="5" fill="url(#nothing)"/>
<image width="4" height="4" xlink:href="data:image/png;base64,AAAA"/>
<rect x="5" y="5" width="5" height="5" fill="#00ff00"/></svg>)svg";
    if (std::getenv("QUIRE_SVG_LOG_CHILD") != nullptr) {
        TPicture P;
        ASSERT_TRUE(Render(Unresolved, 0, 0, 10, 10, 10, 10, P));
        EXPECT_EQ(P.At(7, 7)[1], 255);
        return;
    }
    int Status = -1;
    const std::string Out = peer::RunTool(
        // The child runs this one test whatever shard its parent is.
        std::string("env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX QUIRE_SVG_LOG_CHILD=1 /proc/") +
            std::to_string(getpid()) + "/exe --gtest_filter=SvgRaster.WhatItCannotDrawIsPassedByQuietly",
        &Status);
    EXPECT_EQ(Status, 0) << Out;
    EXPECT_NE(Out.find("[  PASSED  ] 1 test."), std::string::npos) << Out;
    for (const char* Word : {"rsvg", "WARNING", "CRITICAL", "cairo"})
        EXPECT_EQ(Out.find(Word), std::string::npos) << Word << "\n" << Out;
}

}  // namespace
