// Gaussian blur of a generated 6000 x 4000 ie24RGB photo-like picture with
// radius (standard deviation) 2 and 10. The peer is libvips: vips_gaussblur
// (the operation behind `vips gaussblur`) linked into this program, from and
// to memory, its operation cache off, in integer precision with its kernel
// cut where ours ends (min_ampl), on the same pixels, interleaved with ours
// in every iteration; each benchmark reports both medians and the median of
// the per-pair ratios (ours / vips, below 1 means faster). Our blur splits
// its rows over the shared pool's workers (one per physical core), so the
// pair that compares like with like is libvips on all physical cores
// (vips_threads = the core count); libvips on one thread is timed too. The
// command-line `vips gaussblur` of libvips-tools is
// timed beside ours too, on the same picture in vips's own file format,
// process start and file I/O included.
//
// Each of our iterations blurs a fresh copy of the picture (the blur works
// in place); the copy is not timed.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/bench_support.h"
#include "core/resample/resample_filtered.h"
#include "processing/filters/filters.h"
#include "tests/peer_tools.h"

#ifdef QUIRE_HAVE_VIPS
#include <vips/vips.h>
#endif

namespace {

using bench::Median;
using bench::Clock;
using bench::Seconds;

constexpr int32_t Width = 6000;
constexpr int32_t Height = 4000;

TIEBitmap& Source()
{
    static TIEBitmap* B = bench::NewPhotoLike(Width, Height, 4711);
    return *B;
}

// The pixels as one block of rows, first row first (the peer's layout).
const std::vector<uint8_t>& SourcePixels()
{
    static const std::vector<uint8_t> Pixels = bench::PackedRows(Source());
    return Pixels;
}

void CopySource(TIEBitmap& Work)
{
    if (Work.GetWidth() != Width || Work.GetHeight() != Height) {
        Work.MinFileSize = INT64_MAX;
        Work.Allocate(Width, Height, ie24RGB);
    }
    for (int32_t Y = 0; Y < Height; ++Y)
        std::copy_n(Source().GetScanline(Y), size_t(Width) * 3, Work.GetScanline(Y));
}

// The amplitude, relative to the kernel's peak, below which our rounded
// taps are 0: vips cuts its kernel there too, as far as it can (it takes
// nothing below 0.001, which leaves its kernel a little shorter than ours:
// 4 sigma less a few tenths against about 4.3).
double MinAmplitude(double Sigma)
{
    double Sum = 0;
    for (int32_t i = -IEGaussMaxHalfWidth; i <= IEGaussMaxHalfWidth; ++i)
        Sum += std::exp(-(i / Sigma) * (i / Sigma) / 2);
    return std::max(0.5 * Sum / 65536, 0.001);
}

// The taps of the kernel vips builds for Sigma and MinAmplitude.
int32_t VipsKernelTaps(double Sigma)
{
    const double Reach = Sigma * std::sqrt(-2 * std::log(MinAmplitude(Sigma)));
    return 2 * int32_t(std::floor(Reach)) + 1;
}

// Ours on a fresh copy; the seconds it took.
double OurBlur(TIEBitmap& Work, double Sigma)
{
    CopySource(Work);
    const auto T0 = Clock::now();
    GaussianBlur(&Work, Sigma, nullptr, {});
    const auto T1 = Clock::now();
    benchmark::DoNotOptimize(Work.GetScanline(Height / 2));
    return Seconds(T0, T1);
}

#ifdef QUIRE_HAVE_VIPS
bool VipsBlur(double Sigma)
{
    const std::vector<uint8_t>& P = SourcePixels();
    VipsImage* In = vips_image_new_from_memory(P.data(), P.size(), Width, Height, 3, VIPS_FORMAT_UCHAR);
    if (!In)
        return false;
    VipsImage* Out = nullptr;
    const int Failed = vips_gaussblur(In, &Out, Sigma, "precision", VIPS_PRECISION_INTEGER, "min_ampl",
                                      MinAmplitude(Sigma), nullptr);
    bool Done = false;
    if (!Failed) {
        size_t Length = 0;
        void* Buffer = vips_image_write_to_memory(Out, &Length);
        Done = Buffer && Length == P.size();
        g_free(Buffer);
        g_object_unref(Out);
    }
    g_object_unref(In);
    return Done;
}
#endif

// Arguments: radius x 10, vips threads (0 = all physical cores).
void BM_GaussianBlurBesideVips(benchmark::State& State)
{
    const double Sigma = State.range(0) / 10.0;
    const int32_t Threads = State.range(1) > 0 ? int32_t(State.range(1)) : ProcessorCoreCount();
    Source();
    SourcePixels();
    TIEBitmap Work;
#ifdef QUIRE_HAVE_VIPS
    vips_concurrency_set(Threads);
#endif
    std::vector<double> Ours, Theirs, Ratios;
    for (auto _ : State) {
        Ours.push_back(OurBlur(Work, Sigma));
#ifdef QUIRE_HAVE_VIPS
        const auto T1 = Clock::now();
        if (!VipsBlur(Sigma)) {
            State.SkipWithError("vips_gaussblur failed");
            break;
        }
        Theirs.push_back(Seconds(T1, Clock::now()));
        Ratios.push_back(Ours.back() / Theirs.back());
        State.SetIterationTime(Ours.back() + Theirs.back());
#else
        State.SetIterationTime(Ours.back());
#endif
    }
    State.counters["ours_taps"] = 2 * IEGaussKernel(Sigma).Half + 1;
    State.counters["vips_taps"] = VipsKernelTaps(Sigma);
    State.counters["vips_threads"] = Threads;
    State.counters["ours_ms"] = 1000.0 * Median(Ours);
    if (!Theirs.empty()) {
        State.counters["vips_ms"] = 1000.0 * Median(Theirs);
        State.counters["ours/vips"] = Median(Ratios);
    }
}

// The command-line tool on the picture in vips's own format (.v), one
// thread, beside ours in the same iteration.
void BM_GaussianBlurBesideVipsTool(benchmark::State& State)
{
    const double Sigma = State.range(0) / 10.0;
    if (!peer::HaveTool("vips")) {
        State.SkipWithError("vips (package libvips-tools) missing");
        return;
    }
    const std::string Base = "/tmp/quire_bench_blur_" + std::to_string(getpid());
    static bool Written = false;
    if (!Written) {
        peer::WritePnm(Source(), Base + ".ppm");
        Written = peer::RunQuiet("vips copy " + Base + ".ppm " + Base + ".v");
        std::remove((Base + ".ppm").c_str());
    }
    if (!Written) {
        State.SkipWithError("vips could not write its input file");
        return;
    }
    char Command[512];
    std::snprintf(Command, sizeof Command,
                  "VIPS_CONCURRENCY=1 vips gaussblur %s.v %s_out.v %.3f --precision integer --min-ampl %.9g",
                  Base.c_str(), Base.c_str(), Sigma, MinAmplitude(Sigma));
    TIEBitmap Work;
    std::vector<double> Ours, Theirs, Ratios;
    for (auto _ : State) {
        Ours.push_back(OurBlur(Work, Sigma));
        const auto T1 = Clock::now();
        if (!peer::RunQuiet(Command)) {
            State.SkipWithError("vips gaussblur failed");
            break;
        }
        Theirs.push_back(Seconds(T1, Clock::now()));
        Ratios.push_back(Ours.back() / Theirs.back());
        State.SetIterationTime(Ours.back() + Theirs.back());
    }
    std::remove((Base + "_out.v").c_str());
    State.counters["ours_ms"] = 1000.0 * Median(Ours);
    if (!Theirs.empty()) {
        State.counters["vips_tool_ms"] = 1000.0 * Median(Theirs);
        State.counters["ours/vips_tool"] = Median(Ratios);
    }
}

}  // namespace

BENCHMARK(BM_GaussianBlurBesideVips)
    ->ArgNames({"radius_x10", "vips_threads"})
    ->Args({20, 1})
    ->Args({20, 0})
    ->Args({100, 1})
    ->Args({100, 0})
    ->UseManualTime()
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GaussianBlurBesideVipsTool)
    ->ArgNames({"radius_x10"})
    ->Arg(20)
    ->Arg(100)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

#ifdef QUIRE_HAVE_VIPS
int main(int argc, char** argv)
{
    if (VIPS_INIT(argv[0]))
        return 1;
    vips_cache_set_max(0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    vips_shutdown();
    return 0;
}
#else
BENCHMARK_MAIN();
#endif
