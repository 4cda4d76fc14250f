// Drawing a generated 6000 x 4000 ie24RGB picture into a 1920 x 1080 view
// (RenderBitmap into a 24-bit TIEBitmap), centred, at 100 %, 25 % and 400 %,
// opaque and with an alpha channel over the view's background, by nearest
// pixel and smoothed. The peer is Qt's own QPainter::drawImage with the same
// scaling (SmoothPixmapTransform off and on) into a QImage of the same size,
// reached through platform/graphics/painter_peer.h (only platform/ includes
// Qt): once into a 24-bit target with our bytes (Format_BGR888) and once into
// Qt's native opaque target (Format_RGB32), from the source format it draws
// fastest (RGB32, or premultiplied ARGB32 with alpha), prepared beforehand.
// Ours and the two peer runs alternate within every iteration; each
// benchmark reports the medians and the median of the per-pair ratios (ours /
// Qt, below 1 means faster).
//
// "Smoothed" is, for us, the fixed-point linear resampler (rfFastLinear:
// averages of the covered pixels when shrinking, linear interpolation when
// enlarging) run on the visible part before drawing 1:1; for Qt, bilinear
// sampling. At 100 % neither side filters. Both run on one thread.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "bench/bench_support.h"
#include "core/bitmap/iebitmap.h"
#include "platform/graphics/painter_peer.h"

namespace {

using bench::Median;
using bench::Clock;
using bench::Seconds;

constexpr int32_t SourceWidth = 6000;
constexpr int32_t SourceHeight = 4000;
constexpr int32_t ViewWidth = 1920;
constexpr int32_t ViewHeight = 1080;
constexpr uint8_t Background = 96;  // grey of the view behind the picture

// Gradients, texture and sharp edges; the alpha channel a soft vignette
// with a hard-edged transparent hole, so that every alpha value occurs.
TIEBitmap& Source()
{
    static TIEBitmap* B = [] {
        TIEBitmap* P = bench::NewPhotoLike(SourceWidth, SourceHeight, 12345);
        TIEBitmap* Alpha = P->GetAlphaChannel();
        for (int32_t Y = 0; Y < SourceHeight; ++Y) {
            uint8_t* Row = Alpha->GetScanline(Y);
            for (int32_t X = 0; X < SourceWidth; ++X) {
                const double DX = (X - SourceWidth / 2.0) / SourceWidth;
                const double DY = (Y - SourceHeight / 2.0) / SourceHeight;
                const double D = std::sqrt(DX * DX + DY * DY);
                Row[X] = D < 0.05 ? 0 : uint8_t(std::clamp(300.0 - 500.0 * D, 0.0, 255.0));
            }
        }
        Alpha->Full = false;
        return P;
    }();
    return *B;
}

// The same pixels for the painter, opaque or with the alpha channel.
TPainterPeer& Peer(bool Alpha)
{
    auto Make = [](bool WithAlpha) {
        auto* P = new TPainterPeer(SourceWidth, SourceHeight, WithAlpha);
        TIEBitmap* A = Source().GetAlphaChannel();
        for (int32_t Y = 0; Y < SourceHeight; ++Y)
            P->SetSourceRow(Y, Source().GetScanline(Y), WithAlpha ? A->GetScanline(Y) : nullptr);
        return P;
    };
    static TPainterPeer* Opaque = Make(false);
    static TPainterPeer* WithAlpha = Make(true);
    return Alpha ? *WithAlpha : *Opaque;
}

// Arguments: zoom in percent, alpha (1) or opaque (0), smoothed (1) or
// nearest pixel (0).
void BM_RenderBesideQPainter(benchmark::State& State)
{
    const int32_t Zoom = int32_t(State.range(0));
    const bool Alpha = State.range(1) != 0;
    const bool Smooth = State.range(2) != 0;
    const int32_t W = int32_t(int64_t(SourceWidth) * Zoom / 100);
    const int32_t H = int32_t(int64_t(SourceHeight) * Zoom / 100);
    const int32_t X = (ViewWidth - W) / 2;
    const int32_t Y = (ViewHeight - H) / 2;

    TIEBitmap& Src = Source();
    TPainterPeer& Qt = Peer(Alpha);
    TIEBitmap View;
    View.MinFileSize = INT64_MAX;
    View.Allocate(ViewWidth, ViewHeight, ie24RGB);
    View.Fill(Background * 0x010101);
    // The caches a view keeps between paints.
    std::vector<uint8_t*> Rows;
    std::vector<int32_t> Columns, RowTable;

    std::vector<double> Ours, Qt24, Qt32, Ratio24, Ratio32;
    for (auto _ : State) {
        const auto T0 = Clock::now();
        Src.RenderBitmap(&View, Rows, Columns, RowTable, nullptr, X, Y, W, H, 0, 0, SourceWidth, SourceHeight, Alpha,
                         true, 255, Smooth ? rfFastLinear : rfNone, false, ieboCopy);
        const auto T1 = Clock::now();
        benchmark::DoNotOptimize(View.GetScanline(ViewHeight / 2));
        Qt.SetTarget(ViewWidth, ViewHeight, TPainterPeer::ptBGR24, Background, Background, Background);
        const auto T2 = Clock::now();
        Qt.Draw(X, Y, W, H, Smooth);
        const auto T3 = Clock::now();
        benchmark::DoNotOptimize(Qt.TargetPixel(ViewWidth / 2, ViewHeight / 2));
        Qt.SetTarget(ViewWidth, ViewHeight, TPainterPeer::ptRGB32, Background, Background, Background);
        const auto T4 = Clock::now();
        Qt.Draw(X, Y, W, H, Smooth);
        const auto T5 = Clock::now();
        benchmark::DoNotOptimize(Qt.TargetPixel(ViewWidth / 2, ViewHeight / 2));

        Ours.push_back(Seconds(T0, T1));
        Qt24.push_back(Seconds(T2, T3));
        Qt32.push_back(Seconds(T4, T5));
        Ratio24.push_back(Ours.back() / Qt24.back());
        Ratio32.push_back(Ours.back() / Qt32.back());
        State.SetIterationTime(Ours.back() + Qt24.back() + Qt32.back());
    }
    State.counters["ours_ms"] = 1000.0 * Median(Ours);
    State.counters["qt24_ms"] = 1000.0 * Median(Qt24);
    State.counters["qt32_ms"] = 1000.0 * Median(Qt32);
    State.counters["ours/qt24"] = Median(Ratio24);
    State.counters["ours/qt32"] = Median(Ratio32);
}

void Cases(benchmark::internal::Benchmark* B)
{
    B->ArgNames({"zoom", "alpha", "smooth"});
    for (int Zoom : {100, 25, 400})
        for (int Alpha : {0, 1})
            for (int Smooth : {0, 1})
                B->Args({Zoom, Alpha, Smooth});
}

}  // namespace

BENCHMARK(BM_RenderBesideQPainter)->Apply(Cases)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

BENCHMARK_MAIN();
