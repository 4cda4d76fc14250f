// One frame of the block-transfer transition effects at 1920 x 1080, the
// way the engine asks for it through the effect table: the largest
// stretches (a part magnified over three times the frame, the frame
// squeezed into itself, the whole picture shrunk both ways), a two-piece
// shrink, a page flip, an unroll and a slide.
// Peer: the same largest stretch drawn by the platform canvas's StretchBlt
// (the whole destination converted and scaled before it is cut to the
// frame), the road the row-wise blits replace. CPU time is the whole
// process's (the workers' share of a split stretch included): about what
// one core would take.

#include <benchmark/benchmark.h>

#include <memory>

#include "bench/processing/bench_transition_pictures.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "processing/transitions/transition_effects.h"
#include "processing/transitions/transition_effects_blocks.h"
#include "processing/transitions/transition_regions.h"

namespace {

constexpr int32_t W = bench::TransitionWidth, H = bench::TransitionHeight;

struct TPictures {
    std::unique_ptr<TBitmap> From = bench::TransitionPicture(1), To = bench::TransitionPicture(2),
                             Frame = bench::TransitionPicture(1);
    TTransitionRandom Random{1};
};

TPictures& Shared()
{
    static TPictures* P = new TPictures;
    return *P;
}

void BM_TableEffectFrame(benchmark::State& State)
{
    const int32_t Entry = int32_t(State.range(0));
    const int32_t Percent = int32_t(State.range(1));
    TPictures& P = Shared();
    const TTransitionCall Call{*P.Frame->Canvas(), *P.Frame, *P.From, *P.To, Rect(0, 0, W, H), 1, Percent,
                               P.Random, 7};
    for (auto _ : State)
        DrawTableEffect(Entry, Call);
    State.SetLabel(std::string(TransitionEffectTable()[size_t(Entry)].Name));
}
BENCHMARK(BM_TableEffectFrame)
    ->Args({EffectEntryOf(iettShrinkToCenter), 20})
    ->Args({EffectEntryOf(iettExpandInToVerticalCenter), 20})
    ->Args({EffectEntryOf(iettPushAndSqueezeLeft), 10})
    ->Args({EffectEntryOf(iettExpandFromTopLeft), 75})
    ->Args({EffectEntryOf(iettExpandInFromSides), 50})
    ->Args({EffectEntryOf(iettPageFlipEffect2), 30})
    ->Args({EffectEntryOf(iettSlideInFromLeft), 50})
    ->Args({EffectEntryOf(iettUnrollFromTop), 50})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// Peer: "Shrink to Center" at 20 percent through the canvas.
void BM_PeerShrinkToCenterByCanvas(benchmark::State& State)
{
    TPictures& P = Shared();
    const TPercentSize S = PercentSize(Rect(0, 0, W, H), 20);
    const int32_t w = S.ScaledWidth, h = S.ScaledHeight;
    for (auto _ : State)
        StretchBlt(*P.Frame->Canvas(), w - W, h - H, 3 * W - 2 * w, 3 * H - 2 * h, P.To->Canvas(), (W - w) / 2,
                   (H - h) / 2, w, h, SRCCOPY);
}
BENCHMARK(BM_PeerShrinkToCenterByCanvas)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
