// Rotation of a generated 6000 x 4000 ie24RGB picture by 30 degrees on
// every road (three shears with and without interpolation, bilinear,
// bicubic, nearest neighbour) and by a quarter turn. The peer is
// ImageMagick's `convert -rotate` on the same pixels as a PPM file, run in
// the same iteration as ours (interleaved pairs); each benchmark reports
// both medians and the median of the per-pair ratios (ours / convert, below
// 1 means faster). Our side is the rotation alone, on one thread, the
// picture in memory; convert's time includes its process start, reading and
// writing the PPM file, and its own threads (argument: convert's thread
// limit, 0 = its default).

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "processing/geometry/geometry_routines.h"
#include "tests/peer_tools.h"

namespace {

using bench::Median;
using bench::Clock;
using bench::Seconds;

constexpr int32_t SourceWidth = 6000;
constexpr int32_t SourceHeight = 4000;

// Gradients, a fine texture and sharp edges.
TIEBitmap& Source()
{
    static TIEBitmap* B = bench::NewPhotoLike(SourceWidth, SourceHeight, 12345);
    return *B;
}

const std::string& SourceFile()
{
    static const std::string Name = [] {
        std::string N = "/tmp/quire_bench_rotate_" + std::to_string(getpid()) + ".ppm";
        peer::WritePnm(Source(), N);
        return N;
    }();
    return Name;
}

enum TRoad { ShearsSmooth, ShearsPlain, Bilinear, Bicubic, Nearest, QuarterTurn };

bool TurnOurs(TIEBitmap* B, TRoad Road)
{
    switch (Road) {
    case ShearsSmooth:
        return RotateAnyAngle(B, true, nullptr, {}, 0, 30);
    case ShearsPlain:
        return RotateAnyAngle(B, false, nullptr, {}, 0, 30);
    case Bilinear:
        return RotateInterpolated(B, 30, 1, TRGB{0, 0, 0}, nullptr, {});
    case Bicubic:
        return RotateInterpolated(B, 30, 2, TRGB{0, 0, 0}, nullptr, {});
    case Nearest:
        return RotateNearest(B, 30, 0, nullptr, {});
    case QuarterTurn:
        return RotateAnyAngle(B, true, nullptr, {}, 0, 90);
    }
    return false;
}

// Arguments: the road, convert's thread limit (0 = its default).
void BM_RotateBesideImageMagick(benchmark::State& State)
{
    const TRoad Road = TRoad(State.range(0));
    const int64_t Threads = State.range(1);
    const bool HavePeer = peer::HaveTool("convert");
    const std::string Out = "/tmp/quire_bench_rotate_out_" + std::to_string(getpid()) + ".ppm";
    // ImageMagick turns clockwise for a positive angle.
    const std::string Command = "convert " + (Threads > 0 ? "-limit thread " + std::to_string(Threads) + " " : "") +
                                "-background black " + SourceFile() + " -rotate " +
                                (Road == QuarterTurn ? "270" : "-30") + " " + Out;
    TIEBitmap Work;
    Work.MinFileSize = INT64_MAX;
    std::vector<double> Ours, Theirs, Ratios;
    for (auto _ : State) {
        // A fresh copy of the picture for every turn, outside the timing.
        State.PauseTiming();
        Work.Assign(&Source());
        State.ResumeTiming();
        const auto T0 = Clock::now();
        if (!TurnOurs(&Work, Road)) {
            State.SkipWithError("rotation failed");
            break;
        }
        const auto T1 = Clock::now();
        benchmark::DoNotOptimize(Work.GetScanline(0));
        Ours.push_back(Seconds(T0, T1));
        if (HavePeer) {
            if (!peer::RunQuiet(Command)) {
                State.SkipWithError("convert failed");
                break;
            }
            const auto T2 = Clock::now();
            Theirs.push_back(Seconds(T1, T2));
            Ratios.push_back(Ours.back() / Theirs.back());
            State.SetIterationTime(Seconds(T0, T2));
        } else {
            State.SetIterationTime(Seconds(T0, T1));
        }
    }
    std::remove(Out.c_str());
    State.counters["out_w"] = Work.GetWidth();
    State.counters["out_h"] = Work.GetHeight();
    State.counters["ours_ms"] = 1000.0 * Median(Ours);
    if (!Theirs.empty()) {
        State.counters["convert_threads"] = double(Threads);
        State.counters["convert_ms"] = 1000.0 * Median(Theirs);
        State.counters["ours/convert"] = Median(Ratios);
    }
}

void Cases(benchmark::internal::Benchmark* B)
{
    B->ArgNames({"road", "convert_threads"});
    for (int Road = ShearsSmooth; Road <= QuarterTurn; ++Road)
        for (int Threads : {1, 0})
            B->Args({Road, Threads});
}

}  // namespace

BENCHMARK(BM_RotateBesideImageMagick)->Apply(Cases)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::remove(SourceFile().c_str());
    return 0;
}
