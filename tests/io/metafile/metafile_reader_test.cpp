// Metafiles: the size rules, the natural size the header tells, WMF and
// EMF drawn like their libraries' own tools draw them (libwmf's wmf2gd,
// libemf2svg's emf2svg-conv rendered by ImageMagick), alpha from what the
// drawing covers, the component's members and the dispatch, and broken
// files that must fail without taking the program down.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "io/component/vevuzizio.h"
#include "io/metafile/metafile_reader.h"
#include "io/registry/format_registry.h"
#include "io/registry/io_globals.h"
#include "tests/io/metafile/metafile_fixtures.h"
#include "tests/io/pdf/pdf_test_support.h"
#include "tests/peer_tools.h"

namespace {

using Bytes = std::vector<uint8_t>;
using metafile_fixture::Rgb;
using metafile_fixture::TEmf;
using metafile_fixture::TWmf;
using pdftest::ScratchDir;

// Red, green and blue shapes that reach every edge of a 200 x 100 window,
// so that a tool drawing only what is covered draws the same picture.
TWmf Shapes()
{
    TWmf W;
    W.Window(0, 0, 200, 100)
        .Brush(Rgb(255, 0, 0))
        .Rectangle(0, 0, 100, 50)
        .Brush(Rgb(0, 255, 0))
        .Ellipse(100, 50, 200, 100)
        .Brush(Rgb(0, 0, 255))
        .Polygon({{0, 100}, {50, 60}, {100, 100}});
    return W;
}

TEmf EmfShapes()
{
    TEmf E;
    E.Brush(Rgb(255, 0, 0))
        .Rectangle(0, 0, 100, 50)
        .Brush(Rgb(0, 255, 0))
        .Ellipse(100, 50, 199, 99)
        .Brush(Rgb(0, 0, 255))
        .Polygon({{0, 99}, {50, 60}, {100, 99}});
    return E;
}

Bytes Rgb24(TIEBitmap& B)
{
    Bytes Out;
    for (int32_t y = 0; y < B.GetHeight(); ++y)
        for (int32_t x = 0; x < B.GetWidth(); ++x) {
            const TRGB C = B.GetPixelAsRGB(x, y);
            Out.insert(Out.end(), {C.r, C.g, C.b});
        }
    return Out;
}

// The share of pixels of A (Width wide) that no pixel of B within one
// pixel matches to a quarter of the range: edges drawn a pixel apart or
// antialiased differently pass, a shape in the wrong place or colour (each
// covers over a tenth of the picture) not.
double ShareDiffering(const Bytes& A, const Bytes& B, int32_t Width)
{
    EXPECT_EQ(A.size(), B.size());
    if (A.size() != B.size() || A.empty())
        return 1.0;
    const int32_t Height = int32_t(A.size() / 3 / size_t(Width));
    size_t Off = 0;
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x) {
            bool Matched = false;
            for (int32_t dy = -1; dy <= 1 && !Matched; ++dy)
                for (int32_t dx = -1; dx <= 1 && !Matched; ++dx) {
                    const int32_t X = x + dx, Y = y + dy;
                    if (X < 0 || Y < 0 || X >= Width || Y >= Height)
                        continue;
                    const size_t I = (size_t(y) * size_t(Width) + size_t(x)) * 3;
                    const size_t J = (size_t(Y) * size_t(Width) + size_t(X)) * 3;
                    Matched = std::abs(int(A[I]) - int(B[J])) <= 64 && std::abs(int(A[I + 1]) - int(B[J + 1])) <= 64 &&
                              std::abs(int(A[I + 2]) - int(B[J + 2])) <= 64;
                }
            Off += Matched ? 0 : 1;
        }
    return double(Off) / double(size_t(Width) * size_t(Height));
}

TMemoryStream* StreamOf(TMemoryStream& S, const Bytes& Data)
{
    S.SetSize(0);
    S.WriteBuffer(Data.data(), int64_t(Data.size()));
    S.SetPosition(0);
    return &S;
}

TEST(MetafileSize, DrawingSizeRules)
{
    struct Case {
        int64_t NatW, NatH;
        int32_t W, H, Max;
        bool Ok;
        int32_t OutW, OutH;
    };
    const Case Cases[] = {
        {400, 100, -1, -1, 8000, true, 400, 100},
        {400, 100, 200, -1, 8000, true, 200, 50},
        {400, 100, -1, 50, 8000, true, 200, 50},
        {400, 100, 30, 70, 8000, true, 30, 70},
        {20000, 10000, -1, -1, 8000, true, 8000, 4000},
        {10000, 20000, -1, -1, 8000, true, 4000, 8000},
        {400, 100, 9000, 100, 8000, true, 8000, 88},
        {1000, 1, 10, -1, 8000, true, 10, 1},          // never below 1
        {1, 100000, -1, -1, 8000, true, 1, 8000},
        {2000000000, 2000000000, -1, 7000, 8000, true, 7000, 7000},  // 64-bit products
        {400, 100, 0, -1, 8000, false, 0, 0},
        {400, 100, -1, 0, 8000, false, 0, 0},
        {0, 100, -1, -1, 8000, false, 0, 0},
        {400, 0, -1, -1, 8000, false, 0, 0},
    };
    for (const Case& C : Cases) {
        int32_t W = 0, H = 0;
        EXPECT_EQ(MetafileDrawingSize(C.NatW, C.NatH, C.W, C.H, C.Max, W, H), C.Ok)
            << C.NatW << "x" << C.NatH << " asked " << C.W << "," << C.H;
        if (C.Ok) {
            EXPECT_EQ(W, C.OutW) << C.NatW << "x" << C.NatH << " asked " << C.W << "," << C.H;
            EXPECT_EQ(H, C.OutH) << C.NatW << "x" << C.NatH << " asked " << C.W << "," << C.H;
        }
    }
}

TEST(MetafileSize, NaturalSizeFromTheHeader)
{
    struct Case {
        const char* Name;
        Bytes File;
        bool Enhanced, Known;
        int64_t W, H;
    };
    const Case Cases[] = {
        {"placeable at 96 per inch", Shapes().File(96, 200, 100), false, true, 200, 100},
        {"placeable at 1440 per inch", Shapes().File(1440, 1440, 720), false, true, 96, 48},
        {"bare, window extent", Shapes().File(), false, true, 200, 100},
        {"bare, no extent", TWmf().Brush(0).Rectangle(5, 5, 50, 30).File(), false, false, 0, 0},
        {"bare, the extent in force when drawing starts",
         TWmf().Window(0, 0, 50, 50).Window(0, 0, 200, 100).Brush(0).Rectangle(5, 5, 50, 30).File(), false, true, 200,
         100},
        {"bare, an extent set only after drawing starts",
         TWmf().Brush(0).Rectangle(5, 5, 50, 30).Window(0, 0, 80, 40).Window(0, 0, 9, 9).File(), false, true, 80, 40},
        {"placeable of width 0", Shapes().File(96, 0, 100), false, true, 0, 100},
        {"placeable box right to left, bottom to top", Shapes().Placed(96, 200, 100, 0, 0), false, true, 200, 100},
        {"EMF frame", EmfShapes().File(200, 100), true, true, 200, 100},
    };
    for (const Case& C : Cases) {
        TIEMetafileHeader H;
        ASSERT_TRUE(MetafileReadHeader(C.File.data(), C.File.size(), H)) << C.Name;
        EXPECT_EQ(H.Enhanced, C.Enhanced) << C.Name;
        EXPECT_EQ(H.SizeFromHeader, C.Known) << C.Name;
        EXPECT_EQ(H.Width, C.W) << C.Name;
        EXPECT_EQ(H.Height, C.H) << C.Name;
    }
    const Bytes Junk(64, 0x41);
    TIEMetafileHeader H;
    EXPECT_FALSE(MetafileReadHeader(Junk.data(), Junk.size(), H));
}

// Whether the records stop short of their end record, for every place a
// file may be cut; a record of no sensible size leaves it to the library.
TEST(MetafileSize, AFileCutShortIsToldByItsRecords)
{
    const Bytes Wmf = Shapes().File(), Placeable = Shapes().File(96, 200, 100), Emf = EmfShapes().File(200, 100);
    auto Head = [](const Bytes& F, size_t N) { return Bytes(F.begin(), F.begin() + int64_t(N)); };
    auto Patched32 = [](Bytes F, size_t At, uint32_t V) {
        for (int i = 0; i < 4; ++i)
            F[At + size_t(i)] = uint8_t(V >> (8 * i));
        return F;
    };
    Bytes Trailing = Emf;
    Trailing.insert(Trailing.end(), 40, 0xAB);
    struct Case {
        const char* Name;
        Bytes File;
        bool Cut;
    };
    const Case Cases[] = {
        {"WMF whole", Wmf, false},
        {"placeable WMF whole", Placeable, false},
        {"EMF whole", Emf, false},
        {"EMF with bytes after its end record", Trailing, false},
        {"WMF cut in its first record", Head(Wmf, 18 + 4), true},
        {"WMF cut in a later record", Head(Wmf, Wmf.size() * 6 / 10), true},
        {"WMF without its end record", Head(Wmf, Wmf.size() - 6), true},
        {"placeable WMF cut in a record", Head(Placeable, Placeable.size() - 9), true},
        {"EMF cut in its header", Head(Emf, 100), true},
        {"EMF cut in a record", Head(Emf, Emf.size() * 6 / 10), true},
        {"EMF without its end record", Head(Emf, Emf.size() - 20), true},
        {"WMF record longer than the file", Patched32(Wmf, 18, 0x7FFFFFF0), true},
        {"EMF record longer than the file", Patched32(Emf, 108 + 4, 0x7FFFFFF0), true},
        {"WMF record of size 0", Patched32(Head(Wmf, Wmf.size() - 6), 18, 0), false},
        {"EMF record of size 4", Patched32(Head(Emf, Emf.size() - 20), 108 + 4, 4), false},
    };
    for (const Case& C : Cases) {
        TIEMetafileHeader Header;
        ASSERT_TRUE(MetafileReadHeader(C.File.data(), C.File.size(), Header)) << C.Name;
        EXPECT_EQ(MetafileCutShort(C.File.data(), C.File.size(), Header), C.Cut) << C.Name;
    }
}

class MetafileLoad : public ::testing::Test {
protected:
    ScratchDir Dir;
    std::string Write(const std::string& Name, const Bytes& Data)
    {
        EXPECT_TRUE(peer::WriteFileBytes(Dir / Name, Data));
        return Dir / Name;
    }
};

TEST_F(MetafileLoad, WmfDrawnAsLibwmfsOwnToolDrawsIt)
{
    REQUIRE_PEER_TOOL("wmf2svg", "convert");
    // wmf2svg names each colour by the nearest SVG colour name: the shapes
    // keep to colours that have exact names.
    const std::string File = Write("shapes.wmf", Shapes().File(96, 200, 100));
    ASSERT_TRUE(peer::RunQuiet("wmf2svg -o '" + (Dir / "peer.svg") + "' '" + File + "'"));
    const Bytes Peer = peer::RunCaptureBytes("convert -background white '" + (Dir / "peer.svg") +
                                             "' -flatten -depth 8 rgb:-");
    TVevuzIzIO IO(nullptr);
    IO.SetBackground(0xFFFFFF);
    IO.LoadMetafile(File, -1, -1, false);
    ASSERT_FALSE(IO.Aborting);
    ASSERT_EQ(IO.IEBitmap->GetWidth(), 200);
    ASSERT_EQ(IO.IEBitmap->GetHeight(), 100);
    peer::WritePnm(*IO.IEBitmap, Dir / "ours.ppm");  // kept with QUIRE_KEEP_SCRATCH=1
    EXPECT_LT(ShareDiffering(Rgb24(*IO.IEBitmap), Peer, 200), 0.02);
    // Inside each shape, its colour exactly.
    EXPECT_EQ(IO.IEBitmap->GetPixelAsRGB(40, 20), (TRGB{0, 0, 255}));
    EXPECT_EQ(IO.IEBitmap->GetPixelAsRGB(150, 75), (TRGB{0, 255, 0}));
    EXPECT_EQ(IO.IEBitmap->GetPixelAsRGB(50, 87), (TRGB{255, 0, 0}));
}

// Red, green and blue shapes that reach every edge of the logical box
// Left, Top, Right, Bottom: libwmf's tool stretches what is drawn over its
// picture, which is then the box.
TWmf& ShapesIn(TWmf& W, int32_t L, int32_t T, int32_t R, int32_t B)
{
    const int32_t Mx = (L + R) / 2, My = (T + B) / 2;
    return W.Brush(Rgb(255, 0, 0))
        .Rectangle(L, T, Mx, My)
        .Brush(Rgb(0, 255, 0))
        .Ellipse(Mx, My, R, B)
        .Brush(Rgb(0, 0, 255))
        .Polygon({{L, B}, {L + (R - L) / 4, My + (B - My) / 5}, {Mx, B}});
}

TEST_F(MetafileLoad, WmfMappingsDrawnAsLibwmfsOwnToolDrawsThem)
{
    REQUIRE_PEER_TOOL("wmf2svg", "convert");
    // Map modes: 1 text, 2 tenths of a millimetre, 7 isotropic, 8
    // anisotropic. The shapes fill the placeable box (Inch 0: none, and
    // the window is the picture). A fixed map mode's y runs up, as the
    // platform draws it: the picture is the tool's upside down.
    struct Case {
        const char* Name;
        int32_t Mode;
        int32_t WindowX, WindowY, WindowW, WindowH;
        bool Viewport;
        int32_t ViewX, ViewY, ViewW, ViewH;
        int32_t Inch, L, T, R, B;
        bool YUp = false;
    };
    const Case Cases[] = {
        {"anisotropic, the window the box", 8, 0, 0, 320, 240, false, 0, 0, 0, 0, 96, 0, 0, 320, 240},
        {"anisotropic, the window the box, 600 x 400", 8, 0, 0, 600, 400, false, 0, 0, 0, 0, 96, 0, 0, 600, 400},
        {"anisotropic, window moved, 1440 per inch", 8, 100, 50, 6400, 4800, false, 0, 0, 0, 0, 1440, 100, 50, 6500,
         4850},
        {"isotropic with a viewport", 7, 0, 0, 400, 300, true, 10, 20, 200, 150, 96, 0, 0, 400, 300},
        {"anisotropic, viewport larger than the window", 8, -50, -40, 300, 200, true, 5, 5, 900, 600, 120, -50, -40,
         250, 160},
        {"text mode, negative origin", 1, -200, -100, 400, 200, false, 0, 0, 0, 0, 72, -200, -100, 200, 100},
        {"tenths of a millimetre, window moved", 2, 50, 50, 400, 300, false, 0, 0, 0, 0, 254, 50, 50, 450, 350, true},
        {"bare anisotropic window", 8, 30, 20, 300, 200, false, 0, 0, 0, 0, 0, 30, 20, 330, 220},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TWmf W;
        W.MapMode(C.Mode).Window(C.WindowX, C.WindowY, C.WindowW, C.WindowH);
        if (C.Viewport)
            W.Viewport(C.ViewX, C.ViewY, C.ViewW, C.ViewH);
        ShapesIn(W, C.L, C.T, C.R, C.B);
        const std::string File = Write("mapped.wmf", W.Placed(C.Inch, C.L, C.T, C.R, C.B));
        ASSERT_TRUE(peer::RunQuiet("wmf2svg -o '" + (Dir / "peer.svg") + "' '" + File + "'"));
        const std::string Size =
            peer::RunCapture("convert '" + (Dir / "peer.svg") + "' -format '%w %h' info:");
        int32_t PeerW = 0, PeerH = 0;
        ASSERT_EQ(std::sscanf(Size.c_str(), "%d %d", &PeerW, &PeerH), 2) << Size;
        const Bytes Peer = peer::RunCaptureBytes("convert -background white '" + (Dir / "peer.svg") +
                                                 "' -flatten" + (C.YUp ? " -flip" : "") + " -depth 8 rgb:-");
        TVevuzIzIO IO(nullptr);
        IO.SetBackground(0xFFFFFF);
        IO.LoadMetafile(File, PeerW, PeerH, false);
        ASSERT_FALSE(IO.Aborting);
        ASSERT_EQ(IO.IEBitmap->GetWidth(), PeerW);
        ASSERT_EQ(IO.IEBitmap->GetHeight(), PeerH);
        peer::WritePnm(*IO.IEBitmap, Dir / "ours.ppm");
        EXPECT_LT(ShareDiffering(Rgb24(*IO.IEBitmap), Peer, PeerW), 0.02);
    }
}

TEST_F(MetafileLoad, WmfWindowUpsideDownIsTheMirrorImage)
{
    // libwmf's tool writes negative sizes for such a window, which no SVG
    // renderer draws, so the upright window with the shapes mirrored is
    // the reference: logical y turns into 300 - y.
    TWmf Down, Up;
    Down.MapMode(8).Window(0, 300, 400, -300);
    ShapesIn(Down, 0, 0, 400, 300);
    Up.MapMode(8).Window(0, 0, 400, 300);
    ShapesIn(Up, 0, 300, 400, 0);
    TVevuzIzIO IO(nullptr);
    IO.SetBackground(0xFFFFFF);
    IO.LoadMetafile(Write("up.wmf", Up.Placed(96, 0, 0, 400, 300)), -1, -1, false);
    ASSERT_FALSE(IO.Aborting);
    const Bytes Upright = Rgb24(*IO.IEBitmap);
    IO.LoadMetafile(Write("down.wmf", Down.Placed(96, 0, 0, 400, 300)), -1, -1, false);
    ASSERT_FALSE(IO.Aborting);
    ASSERT_EQ(IO.IEBitmap->GetWidth(), 400);
    EXPECT_LT(ShareDiffering(Rgb24(*IO.IEBitmap), Upright, 400), 0.02);
    EXPECT_EQ(IO.IEBitmap->GetPixelAsRGB(100, 260), (TRGB{0, 0, 255}));
    EXPECT_EQ(IO.IEBitmap->GetPixelAsRGB(300, 75), (TRGB{0, 255, 0}));
}

// Runs Load on a thread of its own and waits for it at most 120 s: far
// more than any of these loads needs even on a busy machine, so that a
// load whose work grows with the size a file claims fails the test instead
// of hanging it. A load that
// overstays is left running with what it owns.
template <typename TLoad>
bool FinishesInTime(TLoad Load)
{
    struct TState {
        std::mutex Lock;
        std::condition_variable Done;
        bool Finished = false;
    };
    auto State = std::make_shared<TState>();
    auto Job = std::make_shared<TLoad>(std::move(Load));
    std::thread([State, Job] {
        (*Job)();
        std::lock_guard<std::mutex> Guard(State->Lock);
        State->Finished = true;
        State->Done.notify_all();
    }).detach();
    std::unique_lock<std::mutex> Guard(State->Lock);
    return State->Done.wait_for(Guard, std::chrono::seconds(120), [&] { return State->Finished; });
}

TEST_F(MetafileLoad, ClaimedExtentsCostNoMoreThanTheirPicture)
{
    // Boxes at the ends of the 16-bit range: 32767 units at 1 per inch
    // (3145632 pixels, drawn at the size cap) and a box given right to left
    // and bottom to top over the whole range, which counts as the same box
    // the right way round. The shapes fill each box.
    struct Case {
        const char* Name;
        int32_t Inch, L, T, R, B;
        int32_t Width, Height;
    };
    const Case Cases[] = {
        {"32767 units at 1 per inch", 1, 0, 0, 32767, 32767, MetafileMaxSize, MetafileMaxSize},
        {"box inverted over the whole range", 1440, 32767, 32767, -32768, -32768, 4369, 4369},
        {"box inverted, window over the whole range", 96, 32767, -32768, -32768, 32767, MetafileMaxSize,
         MetafileMaxSize},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TWmf W;
        W.MapMode(8).Window(std::min(C.L, C.R), std::min(C.T, C.B), 32767, 32767);
        ShapesIn(W, std::min(C.L, C.R), std::min(C.T, C.B), std::max(C.L, C.R), std::max(C.T, C.B));
        auto IO = std::make_shared<TVevuzIzIO>(nullptr);
        IO->SetBackground(0xFFFFFF);
        const std::string File = Write(std::string("claims") + std::to_string(&C - Cases) + ".wmf",
                                       W.Placed(C.Inch, C.L, C.T, C.R, C.B));
        ASSERT_TRUE(FinishesInTime([IO, File] { IO->LoadMetafile(File, -1, -1, false); }));
        ASSERT_FALSE(IO->Aborting);
        TIEBitmap& B = *IO->IEBitmap;
        ASSERT_EQ(B.GetWidth(), C.Width);
        ASSERT_EQ(B.GetHeight(), C.Height);
        const int32_t X = B.GetWidth(), Y = B.GetHeight();
        EXPECT_EQ(B.GetPixelAsRGB(X / 4, Y / 4), (TRGB{0, 0, 255}));
        EXPECT_EQ(B.GetPixelAsRGB(X * 3 / 4, Y * 3 / 4), (TRGB{0, 255, 0}));
        EXPECT_EQ(B.GetPixelAsRGB(X / 4, Y * 19 / 20), (TRGB{255, 0, 0}));
    }
}

// The shapes as the platform plays an EMF with no pen: a rectangle or an
// ellipse from (L, T) to (R, B) covers the pixels L to R - 1 and T to
// B - 1, up to its box's right and bottom edges and not past them.
TEST_F(MetafileLoad, EmfDrawnAsThePlatformDrawsIt)
{
    const std::string File = Write("shapes.emf", EmfShapes().File(200, 100));
    TVevuzIzIO IO(nullptr);
    IO.SetBackground(0xFFFFFF);
    IO.LoadMetafile(File, 200, 100, false);
    ASSERT_FALSE(IO.Aborting);
    EXPECT_EQ(IO.Params->FileType, 10);
    ASSERT_EQ(IO.IEBitmap->GetWidth(), 200);
    ASSERT_EQ(IO.IEBitmap->GetHeight(), 100);
    const TRGB Red{0, 0, 255}, Green{0, 255, 0}, Blue{255, 0, 0}, White{255, 255, 255};
    const struct {
        int32_t X, Y;
        TRGB Colour;
    } Pixels[] = {{0, 0, Red},       {98, 48, Red},     {99, 20, Red},     {50, 49, Red},     {100, 20, White},
                  {50, 50, White},    {102, 74, Green},  {149, 51, Green},  {196, 74, Green},  {198, 74, Green},
                  {199, 74, White},   {149, 98, Green},  {149, 99, White},  {50, 90, Blue},    {50, 58, White},
                  {3, 97, Blue}};
    for (const auto& P : Pixels)
        EXPECT_EQ(IO.IEBitmap->GetPixelAsRGB(P.X, P.Y), P.Colour) << P.X << ", " << P.Y;
}

TEST_F(MetafileLoad, AlphaIsWhatTheDrawingCovers)
{
    // A rectangle of colour 1, 2, 3 in the middle of a window it does not
    // fill: the colour stays opaque, the rest is transparent and shows the
    // component's background.
    TWmf W;
    W.Window(0, 0, 40, 20).Brush(Rgb(1, 2, 3)).Rectangle(10, 5, 30, 15);
    const std::string File = Write("middle.wmf", W.File());
    TVevuzIzIO IO(nullptr);
    IO.SetBackground(Rgb(200, 100, 50));
    IO.LoadMetafile(File, -1, -1, true);
    ASSERT_FALSE(IO.Aborting);
    TIEBitmap& B = *IO.IEBitmap;
    ASSERT_EQ(B.GetWidth(), 40);
    ASSERT_TRUE(B.HasAlphaChannel());
    EXPECT_EQ(B.GetAlpha(20, 10), 255);
    EXPECT_EQ(B.GetPixelAsRGB(20, 10), (TRGB{3, 2, 1}));
    EXPECT_EQ(B.GetAlpha(2, 2), 0);
    EXPECT_EQ(B.GetPixelAsRGB(2, 2), (TRGB{50, 100, 200}));
    EXPECT_EQ(B.GetAlpha(38, 18), 0);

    IO.LoadMetafile(File, 80, -1, false);
    EXPECT_FALSE(IO.IEBitmap->HasAlphaChannel());
    EXPECT_EQ(IO.IEBitmap->GetHeight(), 40);
}

TEST_F(MetafileLoad, TheComponentsMembers)
{
    const std::string Wide = Write("wide.wmf", Shapes().File(24, 100, 25));  // 400 x 100
    TVevuzIzIO IO(nullptr);
    int32_t Finishes = 0;
    IO.OnFinishWork = [&](TObject*) { ++Finishes; };
    IO.LoadMetafile(Wide, 200, -1, false);
    EXPECT_FALSE(IO.Aborting);
    EXPECT_EQ(Finishes, 1);
    EXPECT_EQ(IO.IEBitmap->GetWidth(), 200);
    EXPECT_EQ(IO.IEBitmap->GetHeight(), 50);
    EXPECT_EQ(IO.IEBitmap->GetPixelFormat(), ie24RGB);
    EXPECT_EQ(IO.Params->FileType, 9);
    EXPECT_EQ(IO.Params->FileName, Wide);
    EXPECT_EQ(IO.Params->Width, 200);
    EXPECT_EQ(IO.Params->OriginalHeight, 50);
    EXPECT_EQ(IO.Params->BitsPerSample, 8);
    EXPECT_EQ(IO.Params->SamplesPerPixel, 3);

    // Width 0 asks for nothing: the picture, its parameters and the flag
    // stay.
    IO.LoadMetafile(Wide, 0, -1, true);
    EXPECT_FALSE(IO.Aborting);
    EXPECT_EQ(Finishes, 2);
    EXPECT_EQ(IO.IEBitmap->GetWidth(), 200);
    EXPECT_EQ(IO.Params->Width, 200);

    // The size cap: 21333 x 10667 drawn at 8000 x 4000, the corner the
    // shapes leave free transparent.
    TWmf Big;
    Big.Window(0, 0, 200, 100).Brush(Rgb(0, 0, 255)).Rectangle(0, 0, 100, 50);
    TMemoryStream S;
    IO.LoadMetafileFromStream(StreamOf(S, Big.File(9, 2000, 1000)), -1, -1, true);
    EXPECT_FALSE(IO.Aborting);
    EXPECT_EQ(IO.IEBitmap->GetWidth(), MetafileMaxSize);
    EXPECT_EQ(IO.IEBitmap->GetHeight(), 4000);
    EXPECT_EQ(IO.IEBitmap->GetAlpha(7990, 3990), 0);
    EXPECT_EQ(IO.IEBitmap->GetAlpha(100, 100), 255);
    EXPECT_TRUE(IO.Params->FileName.empty());

    // A metafile of width 0 fails and leaves no picture behind.
    IO.LoadMetafileFromStream(StreamOf(S, Shapes().File(96, 0, 100)), -1, -1, true);
    EXPECT_TRUE(IO.Aborting);
    EXPECT_TRUE(IO.IEBitmap->IsEmpty());

    // The parameters alone, at the picture's own size.
    IO.ReadMetafileParams(StreamOf(S, EmfShapes().File(120, 80)));
    EXPECT_FALSE(IO.Aborting);
    EXPECT_EQ(IO.Params->FileType, 10);
    EXPECT_EQ(IO.Params->Width, 120);
    EXPECT_EQ(IO.Params->Height, 80);
}

TEST_F(MetafileLoad, TheDispatchAndThePdfRoad)
{
    const std::string Wmf = Write("pic.wmf", Shapes().File(96, 200, 100));
    const std::string Emf = Write("pic.emf", EmfShapes().File(200, 100));
    EXPECT_EQ(DetectFileFormat(Wmf, true), 9);
    EXPECT_EQ(DetectFileFormat(Emf, true), 10);

    TVevuzIzIO IO(nullptr);
    IO.ParamsFromFile(Wmf);
    EXPECT_EQ(IO.Params->FileType, 9);
    EXPECT_EQ(IO.Params->Width, 200);
    IO.LoadFromFile(Emf);
    EXPECT_FALSE(IO.Aborting);
    EXPECT_EQ(IO.IEBitmap->GetWidth(), 200);
    EXPECT_TRUE(IO.IEBitmap->HasAlphaChannel());

    const Bytes Data = peer::ReadFileBytes(Wmf);
    IO.LoadFromBuffer(Data.data(), int64_t(Data.size()), 0);
    EXPECT_FALSE(IO.Aborting);
    EXPECT_EQ(IO.Params->FileType, 9);
    EXPECT_EQ(IO.IEBitmap->GetHeight(), 100);

    REQUIRE_PEER_TOOL("pdftoppm");
    // As the program converts a list: one page per picture, the metafile's
    // transparent parts white.
    const std::string Pdf = Dir / "book.pdf";
    TVevuzIzIO Writer(nullptr);
    Writer.Params->PdfPaperWidth = 200;
    Writer.Params->PdfPaperHeight = 100;
    Writer.CreatePdfFile(Pdf);
    Writer.LoadFromFile(Wmf);
    ASSERT_FALSE(Writer.Aborting);
    Writer.Params->PdfCompression = 0;
    Writer.AddPdfPage();
    Writer.ClosePdfFile();
    ASSERT_TRUE(peer::RunQuiet("pdftoppm -r 72 -singlefile '" + Pdf + "' '" + (Dir / "page") + "'"));
    const pdftest::Pnm Page = pdftest::ReadPnm(Dir / "page.ppm");
    ASSERT_EQ(Page.Width, 200);
    auto At = [&](int X, int Y) {
        const size_t I = (size_t(Y) * size_t(Page.Width) + size_t(X)) * 3;
        return std::vector<int>{Page.Samples[I], Page.Samples[I + 1], Page.Samples[I + 2]};
    };
    EXPECT_EQ(At(40, 20), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(At(190, 5), (std::vector<int>{255, 255, 255}));
}

// The user's stop reaches the conversion in the decoding program: a stop
// asked for fails the load, whichever road it comes by, and a stop taken
// back lets the same file load.
TEST_F(MetafileLoad, AStopFailsTheConversion)
{
    const std::pair<const char*, Bytes> Files[] = {{"WMF", Shapes().File(96, 200, 100)},
                                                   {"EMF", EmfShapes().File(200, 100)}};
    for (const auto& [Name, Data] : Files) {
        SCOPED_TRACE(Name);
        for (bool Stopped : {true, false}) {
            SCOPED_TRACE(Stopped ? "stopped" : "not stopped");
            const std::atomic<bool> Stop{Stopped};
            TMemoryStream S;
            TIOParamsVals Params(nullptr);
            TIEBitmap Bitmap;
            EXPECT_EQ(MetafileDecodeStream(StreamOf(S, Data), &Bitmap, Params, false, -1, -1, true, 0xFFFFFF, &Stop),
                      Stopped ? TIEMetafileRead::Failed : TIEMetafileRead::Done);

            TVevuzIzIO IO(nullptr);
            if (Stopped)
                IO.RequestStop();
            TMemoryStream T;
            IO.LoadMetafileFromStream(StreamOf(T, Data), -1, -1, true);
            EXPECT_EQ(IO.Aborting, Stopped);
        }
    }
}

TEST_F(MetafileLoad, BrokenFilesFailWithoutHarm)
{
    const Bytes Good = Shapes().File(96, 200, 100);
    const Bytes GoodEmf = EmfShapes().File(200, 100);
    std::vector<std::pair<std::string, Bytes>> Cases;
    for (size_t Cut : {size_t(10), size_t(30), size_t(45), Good.size() / 2, Good.size() - 7})
        Cases.push_back({"WMF cut at " + std::to_string(Cut), Bytes(Good.begin(), Good.begin() + int64_t(Cut))});
    for (size_t Cut : {size_t(60), size_t(120), GoodEmf.size() / 2, GoodEmf.size() - 4})
        Cases.push_back({"EMF cut at " + std::to_string(Cut), Bytes(GoodEmf.begin(), GoodEmf.begin() + int64_t(Cut))});
    // A record claiming more words than the file has, one of zero size,
    // an EMF record longer than the file, an EMF polygon of a billion points.
    Bytes Forged = Good;
    Forged[22 + 18] = 0xFF;
    Forged[22 + 19] = 0xFF;
    Forged[22 + 20] = 0xFF;
    Cases.push_back({"WMF record of huge size", Forged});
    Bytes ZeroRecord = Good;
    ZeroRecord[22 + 18] = ZeroRecord[22 + 19] = ZeroRecord[22 + 20] = ZeroRecord[22 + 21] = 0;
    Cases.push_back({"WMF record of size 0", ZeroRecord});
    Bytes LongEmf = GoodEmf;
    LongEmf[108 + 4] = 0xF0;
    LongEmf[108 + 7] = 0x7F;
    Cases.push_back({"EMF record longer than the file", LongEmf});
    TEmf ManyPoints;
    ManyPoints.Record(86, {0, 0, 10, 10, 1000000000, 0x00050005});
    Cases.push_back({"EMF polygon of a billion points", ManyPoints.File(50, 50)});

    for (const auto& [Name, Data] : Cases) {
        TVevuzIzIO IO(nullptr);
        TMemoryStream S;
        IO.LoadMetafileFromStream(StreamOf(S, Data), -1, -1, true);
        // Either a clean failure, or a picture of the size the header tells;
        // a file cut short is refused, as its library would.
        if (Name.find(" cut at ") != std::string::npos) {
            EXPECT_TRUE(IO.Aborting) << Name;
        }
        if (!IO.Aborting) {
            EXPECT_FALSE(IO.IEBitmap->IsEmpty()) << Name;
        } else {
            EXPECT_TRUE(IO.IEBitmap->IsEmpty()) << Name;
        }
    }
    // Too short for any header.
    TVevuzIzIO IO(nullptr);
    TMemoryStream S;
    IO.LoadMetafileFromStream(StreamOf(S, Bytes(Good.begin(), Good.begin() + 20)), -1, -1, true);
    EXPECT_TRUE(IO.Aborting);
}

}  // namespace
