// Frames of the transition engine at 1920 x 1080: the cross-fade (the
// engine's own blend, rows over every core), the random points near the
// end of a transition, and the region-clipped effects whose regions are
// the largest: the grids of expanding shapes, speckles, shreds, random
// shapes and boxes and the sweep. A frame has 16 ms at 60 frames a second.
// Reference: the same cross-fade as one plain loop on one core.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "bench/processing/bench_transition_pictures.h"
#include "platform/graphics/bitmap.h"
#include "processing/transitions/transition_clipped_effects.h"
#include "processing/transitions/transition_engine.h"
#include "processing/transitions/transition_regions.h"

namespace {

constexpr int32_t W = bench::TransitionWidth, H = bench::TransitionHeight;

struct TPictures {
    std::unique_ptr<TBitmap> From = bench::TransitionPicture(1), To = bench::TransitionPicture(2),
                             Frame = bench::TransitionPicture(1);
};

TPictures& Shared()
{
    static TPictures* P = new TPictures;
    return *P;
}

// One engine frame of Type at Step (random points: the points of the 17
// steps since the previous frame, as at 60 frames a second over 1 s).
void BM_EngineFrame(benchmark::State& State)
{
    const auto Type = TIETransitionType(State.range(0));
    const int32_t Step = int32_t(State.range(1));
    TPictures& P = Shared();
    TIETransitionEffects Engine(nullptr);
    Engine.RandomSeed = 3;
    Engine.Start(*P.From, *P.To, Type, 600000);
    const int32_t Before = Step - 17;
    const int32_t Drawn = int32_t(std::nearbyint(double(W) * Before * (Before / 180.0) / 1024.0));
    for (auto _ : State) {
        Engine.Step = Step;
        Engine.RandomCount = Drawn;
        Engine.ComposeFrame();
    }
    State.SetLabel(Type == iettCrossDissolve ? "cross fade" : "random points");
}
BENCHMARK(BM_EngineFrame)
    ->Args({iettCrossDissolve, 512})
    ->Args({iettRandomPoints, 1000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Reference: the cross-fade as one plain loop on the calling thread.
void BM_CrossFadeOneCore(benchmark::State& State)
{
    TPictures& P = Shared();
    for (auto _ : State)
        for (int32_t Y = 0; Y < H; ++Y) {
            const uint8_t* A = P.From->ScanLine(Y);
            const uint8_t* B = P.To->ScanLine(Y);
            uint8_t* O = P.Frame->ScanLine(Y);
            for (int32_t I = 0; I < 3 * W; ++I)
                O[I] = uint8_t((A[I] * 512u + B[I] * 512u) >> 10);
        }
}
BENCHMARK(BM_CrossFadeOneCore)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ClippedFrame(benchmark::State& State)
{
    const int32_t Entry = int32_t(State.range(0));
    const int32_t Percent = int32_t(State.range(1));
    TPictures& P = Shared();
    TTransitionRandom Random(1);
    const TTransitionCall Call{*P.Frame->Canvas(), *P.Frame, *P.From, *P.To, TRect{0, 0, W, H}, 1, Percent,
                               Random, 7};
    const TTransitionProc Proc = RegionClippedProc(Entry);
    for (auto _ : State)
        Proc(Call);
    State.SetLabel("entry " + std::to_string(Entry));
}
BENCHMARK(BM_ClippedFrame)
    ->Args({112, 60})   // expanding rectangles
    ->Args({114, 60})   // expanding circles
    ->Args({195, 60})   // expanding hearts
    ->Args({196, 60})   // expanding five-pointed stars
    ->Args({198, 60})   // expanding explosions
    ->Args({146, 60})   // speckles from the left
    ->Args({94, 60})    // shreds from the left
    ->Args({106, 60})   // shreds from the centre, both axes
    ->Args({192, 90})   // random five-pointed stars
    ->Args({184, 90})   // random big boxes
    ->Args({138, 90})   // sweep
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
