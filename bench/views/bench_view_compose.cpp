// Composing a single-image view's 1920 x 1080 back buffer from a generated
// 6000 x 4000 picture with a PNG-like alpha channel (a soft vignette with a
// hard transparent hole), at the fitting zoom, at 100 % and at 400 %: over
// the chessboard background, and opaque over the soft-shadow background.
// One frame is what a paint after a change costs: background, layers and
// decorations into the back buffer, then the copy to the surface painted on
// (the view paints off screen into a 32-bit bitmap of the frame's size,
// the format of a window's surface);
// the composition alone is reported beside it. Anything above 16 ms is a
// dropped frame at 60 Hz.
//
// The peer is Qt's own QPainter (platform/graphics/painter_peer.h: a flat
// fill of the target and drawImage of the same pixels at the same scale and
// place, by nearest pixel), run in the same iteration, the order
// alternating. It paints neither a chessboard nor a shadow, so the ratio is
// what the view's background and compositing cost over a bare scaled draw.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/bench_support.h"
#include "core/bitmap/iebitmap.h"
#include "imaging/startup/library_startup.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/painter_peer.h"
#include "platform/windowing/loop/application_instance.h"
#include "views/imageview/vevuzizview.h"

namespace {

using bench::Clock;
using bench::Seconds;

constexpr int32_t SourceWidth = 6000;
constexpr int32_t SourceHeight = 4000;
constexpr int32_t ViewWidth = 1920;
constexpr int32_t ViewHeight = 1080;
int Pairs = 30;

TIEBitmap* MakeSource(bool Alpha)
{
    TIEBitmap* P = bench::NewPhotoLike(SourceWidth, SourceHeight, 777);
    if (!Alpha)
        return P;
    TIEBitmap* A = P->GetAlphaChannel();
    for (int32_t Y = 0; Y < SourceHeight; ++Y) {
        uint8_t* Row = A->GetScanline(Y);
        for (int32_t X = 0; X < SourceWidth; ++X) {
            const double DX = (X - SourceWidth / 2.0) / SourceWidth;
            const double DY = (Y - SourceHeight / 2.0) / SourceHeight;
            const double D = std::sqrt(DX * DX + DY * DY);
            Row[X] = D < 0.05 ? 0 : uint8_t(std::clamp(300.0 - 500.0 * D, 0.0, 255.0));
        }
    }
    A->Full = false;
    return P;
}

// A hidden view drawn off screen at the frame's size.
class TBenchView : public TVevuzIzView {
public:
    using TVevuzIzView::TVevuzIzView;
    // One frame after a change: the paint composes the back buffer and
    // copies it to the surface painted on (Frame, as the window's).
    double FrameMs(TBitmap& Frame)
    {
        const auto T0 = Clock::now();
        FBackBufferDirty = true;
        FRepaintAll = true;
        PaintTo(*Frame.Canvas(), 0, 0);
        const auto T1 = Clock::now();
        benchmark::DoNotOptimize(Frame.ScanLine(ViewHeight / 2));
        return 1000.0 * Seconds(T0, T1);
    }
    // The composition alone.
    double ComposeMs()
    {
        const TRect R = Rect(0, 0, ViewWidth, ViewHeight);
        const auto T0 = Clock::now();
        DrawLayers(FBackBuffer.get(), &FBackBufferRows, true, true, &R);
        const auto T1 = Clock::now();
        benchmark::DoNotOptimize(FBackBuffer->GetScanline(ViewHeight / 2));
        return 1000.0 * Seconds(T0, T1);
    }
};

// Arguments: zoom in percent (0: fit), background (0 chessboard under the
// transparent picture, 1 soft shadow round the opaque one).
void BM_ComposeBackBuffer(benchmark::State& State)
{
    const bool Shadow = State.range(1) != 0;
    static TIEBitmap* WithAlpha = MakeSource(true);
    static TIEBitmap* Opaque = MakeSource(false);
    TIEBitmap* Src = Shadow ? Opaque : WithAlpha;

    TBenchView View(nullptr);
    View.LockUpdate();
    View.SetBorderStyle(bsNone);
    View.SetBounds(0, 0, ViewWidth, ViewHeight);
    View.SetOffscreenRendering(true);
    View.SetLegacyBitmap(false);
    View.GetIEBitmap()->Assign(Src);
    View.SetBackground(Shadow ? clWhite : clSilver);
    View.SetBackgroundStyle(Shadow ? iebsSoftShadow : iebsChessboard);
    View.UnlockUpdate();
    const double Zoom = State.range(0) == 0 ? View.GetFitZoom() : double(State.range(0));
    View.SetZoom(Zoom);
    View.SetViewXY(View.ZoomedWidth() / 2 - ViewWidth / 2, View.ZoomedHeight() / 2 - ViewHeight / 2);
    View.Update();
    TBitmap Frame;
    Frame.SetPixelFormat(pf32bit);  // the window surface's own format
    Frame.SetSize(ViewWidth, ViewHeight);
    View.FrameMs(Frame);  // the back buffer at its size

    // The same placement for the peer: the whole picture scaled, placed so
    // that the same part is on screen.
    const int32_t W = View.ZoomedWidth(), H = View.ZoomedHeight();
    const int32_t X = View.ImageLeft() - View.ViewOriginX(), Y = View.ImageTop() - View.ViewOriginY();
    static std::unique_ptr<TPainterPeer> PeerAlpha, PeerOpaque;
    std::unique_ptr<TPainterPeer>& Peer = Shadow ? PeerOpaque : PeerAlpha;
    if (!Peer) {
        Peer = std::make_unique<TPainterPeer>(SourceWidth, SourceHeight, !Shadow);
        TIEBitmap* A = Src->HasAlphaChannel() ? Src->GetAlphaChannel() : nullptr;
        for (int32_t R = 0; R < SourceHeight; ++R)
            Peer->SetSourceRow(R, Src->GetScanline(R), A ? A->GetScanline(R) : nullptr);
    }

    bench::TPairTimes Sides;
    std::vector<double> Composing;
    bench::RunPairs(
        State, Sides,
        [&] {
            Composing.push_back(View.ComposeMs());
            return View.FrameMs(Frame);
        },
        [&] {
            const auto T0 = Clock::now();
            Peer->SetTarget(ViewWidth, ViewHeight, TPainterPeer::ptBGR24, 192, 192, 192);
            Peer->Draw(X, Y, W, H, false);
            const auto T1 = Clock::now();
            benchmark::DoNotOptimize(Peer->TargetPixel(ViewWidth / 2, ViewHeight / 2));
            return 1000.0 * Seconds(T0, T1);
        },
        "qpainter_ms");
    State.counters["zoom"] = Zoom;
    State.counters["compose_ms"] = bench::Median(Composing);
    std::printf("%s at %.1f %%: frame %.2f ms (composing %.2f ms), QPainter fill + drawImage %.2f ms",
                Shadow ? "soft shadow, opaque" : "chessboard, transparent", Zoom, bench::Median(Sides.Ours),
                bench::Median(Composing), bench::Median(Sides.Peer));
    bench::PrintPairRatio(Sides, "QPainter");
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    CreateApplicationInstance(argc, argv);
    EnsureStaticInit();
    Pairs = bench::TakePairsOption(argc, argv, Pairs);
    for (int Shadow : {0, 1})
        for (int Zoom : {0, 100, 400})
            benchmark::RegisterBenchmark("BM_ComposeBackBuffer", BM_ComposeBackBuffer)
                ->Args({Zoom, Shadow})
                ->ArgNames({"zoom", "shadow"})
                ->Iterations(Pairs)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ReleaseStaticInit();
    return 0;
}
