// The transitions' striped regions on a 1920 x 1080 frame at half way:
// bars (both axes), shreds and speckles built as one rectangle list and
// turned into a coverage mask in one pass, and shapes fitted into the frame.
// Peer: the toolkit's own region (QRegion behind TRegion) built from the
// same rectangles by one union per rectangle, the way the rectangle list
// is meant to avoid.

#include <benchmark/benchmark.h>

#include "platform/graphics/region.h"
#include "processing/transitions/transition_regions.h"
#include "processing/transitions/transition_shapes.h"

namespace {

constexpr int32_t W = 1920, H = 1080;

const TPercentSize& Half()
{
    static const TPercentSize S = PercentSize(Rect(0, 0, W, H), 50);
    return S;
}

void BM_BarsRegion(benchmark::State& State)
{
    for (auto _ : State)
        benchmark::DoNotOptimize(BarsRegion(2 * Half().ScaledWidth, 2 * Half().ScaledHeight, W, H, 4, 5));
}
BENCHMARK(BM_BarsRegion)->Unit(benchmark::kMillisecond);

void BM_ShredsRegion(benchmark::State& State)
{
    TTransitionRandom Rng(1);
    for (auto _ : State)
        benchmark::DoNotOptimize(ShredsRegion(Half().ScaledWidth, Half().ScaledHeight, W, H, 3, 3, Rng));
}
BENCHMARK(BM_ShredsRegion)->Unit(benchmark::kMillisecond);

void BM_SpecklesRegion(benchmark::State& State)
{
    TTransitionRandom Rng(1);
    for (auto _ : State)
        benchmark::DoNotOptimize(SpecklesRegion(Half().ScaledWidth, Half().ScaledHeight, W, H, 1, 2, Rng));
}
BENCHMARK(BM_SpecklesRegion)->Unit(benchmark::kMillisecond);

void BM_ShapeRegion(benchmark::State& State)
{
    const int32_t Code = static_cast<int32_t>(State.range(0));
    for (auto _ : State)
        benchmark::DoNotOptimize(ShapeRegion(Code, 0, 0, W, H));
}
BENCHMARK(BM_ShapeRegion)->Arg(tsStar5)->Arg(tsExplosion)->Arg(tsHeart)->Unit(benchmark::kMillisecond);

// Peer: the same speckled area (as the runs of its rows) united one
// rectangle at a time into a platform region.
void BM_PeerSpecklesByUnions(benchmark::State& State)
{
    TTransitionRandom Rng(1);
    const TTransitionRegion Mask = SpecklesRegion(Half().ScaledWidth, Half().ScaledHeight, W, H, 1, 2, Rng);
    std::vector<TRect> Runs;
    for (int32_t y = 0; y < H; ++y) {
        const uint8_t* Row = Mask.Row(y);
        if (!Row)
            continue;
        const TRect B = Mask.Bounds();
        for (int32_t x = 0; x < B.Width();) {
            while (x < B.Width() && !Row[x])
                ++x;
            const int32_t S = x;
            while (x < B.Width() && Row[x])
                ++x;
            if (x > S)
                Runs.push_back({B.Left + S, y, B.Left + x, y + 1});
        }
    }
    for (auto _ : State) {
        TRegion R;
        for (const TRect& Rc : Runs)
            R.Combine(R, TRegion(Rc), RGN_OR);
        benchmark::DoNotOptimize(R);
    }
    State.counters["rects"] = static_cast<double>(Runs.size());
}
BENCHMARK(BM_PeerSpecklesByUnions)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
