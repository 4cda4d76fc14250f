// Scrolling a 6000 x 4000 picture at 400 % in a 1920 x 1080 single-image
// view, one step at a time: each step moves the view origin 64 zoomed
// pixels right and 36 down (wrapping back to the top-left corner at the
// limits) and draws what the view now shows into a 1920 x 1080 back
// buffer: the view's own work (origin, visible source rectangle,
// coordinate tables) followed by RenderBitmap of the visible source
// rectangle. The peer is Qt's QPainter::drawImage of the whole picture at
// 400 %, offset by the same origin and clipped to the same 1920 x 1080
// target (platform/graphics/painter_peer.h), which is what a plain Qt image
// view does for a scroll step. Ours and the peer alternate step by step;
// the report gives the medians per step and the median of the per-pair
// ratios (ours / Qt). A second benchmark takes the view's own road instead
// of RenderBitmap (its back buffer composed with background and
// decorations by DrawLayers, as its paint handler composes it), and a
// third times the view's
// part of a step alone. Steps above 16 ms would miss a 60 Hz frame.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "bench/bench_support.h"
#include "core/bitmap/iebitmap.h"
#include "imaging/startup/library_startup.h"
#include "platform/graphics/painter_peer.h"
#include "platform/windowing/loop/application_instance.h"
#include "views/imageview/vevuzizview.h"

namespace {

using bench::Clock;
using bench::Median;

constexpr int32_t SourceWidth = 6000;
constexpr int32_t SourceHeight = 4000;
constexpr int32_t ViewWidth = 1920;
constexpr int32_t ViewHeight = 1080;
constexpr double Zoom = 400.0;
constexpr int32_t StepX = 64;
constexpr int32_t StepY = 36;

TIEBitmap& Source()
{
    static TIEBitmap* B = bench::NewPhotoLike(SourceWidth, SourceHeight, 4242);
    return *B;
}

TPainterPeer& Peer()
{
    static TPainterPeer* P = [] {
        auto* Made = new TPainterPeer(SourceWidth, SourceHeight, false);
        for (int32_t Y = 0; Y < SourceHeight; ++Y)
            Made->SetSourceRow(Y, Source().GetScanline(Y), nullptr);
        Made->SetTarget(ViewWidth, ViewHeight, TPainterPeer::ptBGR24, 96, 96, 96);
        return Made;
    }();
    return *P;
}

// A hidden view of 1920 x 1080 showing the source at 400 %.
TVevuzIzView& View()
{
    static TVevuzIzView* V = [] {
        auto* Made = new TVevuzIzView(nullptr);
        Made->LockUpdate();
        Made->SetLegacyBitmap(false);
        Made->SetBorderStyle(bsNone);
        Made->SetBounds(0, 0, ViewWidth, ViewHeight);
        Made->SetOffscreenRendering(true);
        Made->GetIEBitmap()->MinFileSize = INT64_MAX;
        Made->GetIEBitmap()->Assign(&Source());
        Made->UnlockUpdate();
        Made->SetZoom(Zoom);
        Made->SetViewXY(0, 0);
        return Made;
    }();
    return *V;
}

// The next origin of the walk over the picture.
void NextOrigin(int32_t& X, int32_t& Y)
{
    int32_t MaxX = 0, MaxY = 0;
    View().GetScrollLimits(MaxX, MaxY);
    X += StepX;
    Y += StepY;
    if (X > MaxX || Y > MaxY)
        X = Y = 0;
}

void BM_ScrollStepBesideQPainter(benchmark::State& State)
{
    TVevuzIzView& V = View();
    TPainterPeer& Qt = Peer();
    TIEBitmap& Src = *V.GetIEBitmap();
    TIEBitmap Back;
    Back.MinFileSize = INT64_MAX;
    Back.Allocate(ViewWidth, ViewHeight, ie24RGB);
    std::vector<uint8_t*> Rows;
    std::vector<int32_t> Columns, RowTable;
    int32_t X = 0, Y = 0;
    bench::TPairTimes Sides;
    bench::RunPairs(
        State, Sides,
        [&] {
            const auto T0 = Clock::now();
            V.SetViewXY(X, Y);
            Src.RenderBitmap(&Back, Rows, Columns, RowTable, nullptr, V.ImageLeft(), V.ImageTop(),
                             V.VisibleScreenWidth(), V.VisibleScreenHeight(), V.VisibleLeft(), V.VisibleTop(),
                             V.VisibleColumns(), V.VisibleRows(), false, true, 255, rfNone, false, ieboCopy);
            benchmark::DoNotOptimize(Back.GetScanline(ViewHeight / 2));
            return bench::Seconds(T0, Clock::now()) * 1e3;
        },
        [&] {
            const auto T0 = Clock::now();
            Qt.Draw(-X, -Y, int32_t(SourceWidth * Zoom / 100), int32_t(SourceHeight * Zoom / 100), false);
            benchmark::DoNotOptimize(Qt.TargetPixel(ViewWidth / 2, ViewHeight / 2));
            const double Ms = bench::Seconds(T0, Clock::now()) * 1e3;
            NextOrigin(X, Y);
            return Ms;
        },
        "qt_ms");
    std::printf("scroll step at 400%%, 6000 x 4000 in 1920 x 1080: ours %.3f ms, Qt %.3f ms per step",
                Median(Sides.Ours), Median(Sides.Peer));
    bench::PrintPairRatio(Sides, "Qt");
}

// The view's own road for a step: the origin, then its back buffer composed
// (background, every layer, decorations) as its paint handler does it.
void BM_ScrollStepThroughTheBackBuffer(benchmark::State& State)
{
    TVevuzIzView& V = View();
    TPainterPeer& Qt = Peer();
    const TRect Whole = Rect(0, 0, ViewWidth - 1, ViewHeight - 1);
    // Sizes the back buffer to the display once.
    V.PaintBackBuffer(Rect(0, 0, ViewWidth, ViewHeight));
    std::vector<uint8_t*> Rows;
    int32_t X = 0, Y = 0;
    bench::TPairTimes Sides;
    bench::RunPairs(
        State, Sides,
        [&] {
            const auto T0 = Clock::now();
            V.SetViewXY(X, Y);
            V.DrawLayers(V.GetBackBuffer(), &Rows, true, true, &Whole);
            benchmark::DoNotOptimize(V.GetBackBuffer()->GetScanline(ViewHeight / 2));
            return bench::Seconds(T0, Clock::now()) * 1e3;
        },
        [&] {
            const auto T0 = Clock::now();
            Qt.Draw(-X, -Y, int32_t(SourceWidth * Zoom / 100), int32_t(SourceHeight * Zoom / 100), false);
            benchmark::DoNotOptimize(Qt.TargetPixel(ViewWidth / 2, ViewHeight / 2));
            const double Ms = bench::Seconds(T0, Clock::now()) * 1e3;
            NextOrigin(X, Y);
            return Ms;
        },
        "qt_ms");
    std::printf("scroll step composing the view's back buffer: ours %.3f ms, Qt %.3f ms per step",
                Median(Sides.Ours), Median(Sides.Peer));
    bench::PrintPairRatio(Sides, "Qt");
}

void BM_ScrollStepViewOnly(benchmark::State& State)
{
    TVevuzIzView& V = View();
    int32_t X = 0, Y = 0;
    std::vector<double> Times;
    for (auto _ : State) {
        const auto T0 = Clock::now();
        V.SetViewXY(X, Y);
        benchmark::DoNotOptimize(V.ScreenToBitmapX(ViewWidth / 2));
        const double Ms = bench::Seconds(T0, Clock::now()) * 1e3;
        Times.push_back(Ms);
        State.SetIterationTime(Ms / 1e3);
        NextOrigin(X, Y);
    }
    State.counters["ours_ms"] = Median(Times);
    std::printf("the view's part of a step (origin, extents, tables): %.4f ms\n", Median(Times));
}

BENCHMARK(BM_ScrollStepBesideQPainter)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(400);
BENCHMARK(BM_ScrollStepThroughTheBackBuffer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(400);
BENCHMARK(BM_ScrollStepViewOnly)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace

int main(int argc, char** argv)
{
    CreateApplicationInstance(argc, argv);
    EnsureStaticInit();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ReleaseStaticInit();
    return 0;
}
