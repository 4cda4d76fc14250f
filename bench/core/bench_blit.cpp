// Copying a 1920 x 1080 region out of a generated 6000 x 4000 24-bit
// platform bitmap with BitBlt (SRCCOPY), as a view copies its back buffer to
// the surface it paints on: into a 32-bit bitmap (a window surface's own
// format) and into a 24-bit one (the navigator's scratch picture). Every
// copy of a paint counts: anything near 16 ms drops a frame at 60 Hz.
//
// The peer is Qt's own QPainter (platform/graphics/painter_peer.h): a
// drawImage at 1:1 of the same region's pixels, prepared beforehand in the
// format it draws fastest, into a target of the same format; the target is
// refilled before each draw, outside its timing. Ours and the peer alternate
// within every iteration; the report gives the medians and the median of the
// per-pair ratios (ours / QPainter).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "bench/bench_support.h"
#include "core/bitmap/iebitmap.h"
#include "imaging/startup/library_startup.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/painter_peer.h"
#include "platform/windowing/loop/application_instance.h"

namespace {

using bench::Clock;
using bench::Seconds;

constexpr int32_t SourceWidth = 6000;
constexpr int32_t SourceHeight = 4000;
constexpr int32_t RegionWidth = 1920;
constexpr int32_t RegionHeight = 1080;
constexpr int32_t RegionX = 2011;  // an odd place inside the picture
constexpr int32_t RegionY = 1403;
int Pairs = 30;

// The photo-like picture in a 24-bit platform bitmap.
TBitmap& Source()
{
    static TBitmap* B = [] {
        auto* Out = new TBitmap;
        Out->SetPixelFormat(pf24bit);
        Out->SetSize(SourceWidth, SourceHeight);
        TIEBitmap* P = bench::NewPhotoLike(SourceWidth, SourceHeight, 4242);
        for (int32_t Y = 0; Y < SourceHeight; ++Y)
            std::copy_n(P->GetScanline(Y), size_t(SourceWidth) * 3, Out->ScanLine(Y));
        delete P;
        return Out;
    }();
    return *B;
}

// Argument: destination bits per pixel (32 or 24).
void BM_BitBltRegion(benchmark::State& State)
{
    const bool Deep = State.range(0) == 32;
    TBitmap& Src = Source();
    TBitmap Dest;
    Dest.SetPixelFormat(Deep ? pf32bit : pf24bit);
    Dest.SetSize(RegionWidth, RegionHeight);

    TPainterPeer Peer(RegionWidth, RegionHeight, false);
    for (int32_t Y = 0; Y < RegionHeight; ++Y)
        Peer.SetSourceRow(Y, Src.ScanLine(RegionY + Y) + int64_t(RegionX) * 3, nullptr);

    bench::TPairTimes Sides;
    bench::RunPairs(
        State, Sides,
        [&] {
            const auto T0 = Clock::now();
            BitBlt(*Dest.Canvas(), 0, 0, RegionWidth, RegionHeight, Src.Canvas(), RegionX, RegionY, SRCCOPY);
            // The copied rows as the next reader sees them.
            benchmark::DoNotOptimize(Dest.ScanLine(RegionHeight / 2));
            const auto T1 = Clock::now();
            return 1000.0 * Seconds(T0, T1);
        },
        [&] {
            Peer.SetTarget(RegionWidth, RegionHeight, Deep ? TPainterPeer::ptRGB32 : TPainterPeer::ptBGR24, 0, 0, 0);
            const auto T0 = Clock::now();
            Peer.Draw(0, 0, RegionWidth, RegionHeight, false);
            const auto T1 = Clock::now();
            benchmark::DoNotOptimize(Peer.TargetPixel(RegionWidth / 2, RegionHeight / 2));
            return 1000.0 * Seconds(T0, T1);
        },
        "qpainter_ms");
    std::printf("BitBlt of %d x %d from %d x %d 24-bit into %d-bit: %.2f ms, QPainter drawImage %.2f ms",
                RegionWidth, RegionHeight, SourceWidth, SourceHeight, Deep ? 32 : 24, bench::Median(Sides.Ours),
                bench::Median(Sides.Peer));
    bench::PrintPairRatio(Sides, "QPainter");
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    CreateApplicationInstance(argc, argv);
    EnsureStaticInit();
    Pairs = bench::TakePairsOption(argc, argv, Pairs);
    for (int Bits : {32, 24})
        benchmark::RegisterBenchmark("BM_BitBltRegion", BM_BitBltRegion)
            ->Arg(Bits)
            ->ArgName("dest_bits")
            ->Iterations(Pairs)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ReleaseStaticInit();
    return 0;
}
