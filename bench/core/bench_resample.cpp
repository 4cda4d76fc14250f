// Filtered resampling of a generated 6000 x 4000 ie24RGB photo-like picture
// down to 160 x 120 (a thumbnail) and up to 12000 x 8000, with the triangle
// and the Lanczos-3 kernel, on 1, 2 and all physical cores. The peer is
// libvips (vips_resize with the same kernel, linked into this program, from
// and to memory, its operation cache off), run on the same pixels with the
// same number of threads and interleaved with ours in every iteration; each
// benchmark reports both medians and the median of the per-pair ratios
// (ours / vips, below 1 means faster). ImageMagick's `convert -filter
// Triangle|Lanczos -resize WxH!` is timed on the same pixels as a PPM file,
// process start and file I/O included, with the same thread limit.
//
// libvips shrinks large reductions by whole-pixel boxes before its kernel
// (its default); ours applies the kernel over the full source support.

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
#include "tests/peer_tools.h"

#ifdef QUIRE_HAVE_VIPS
#include <vips/vips.h>
#endif

namespace {

using bench::Median;
using bench::Clock;
using bench::Seconds;

constexpr int32_t SourceWidth = 6000;
constexpr int32_t SourceHeight = 4000;

// Smooth gradients, a fine texture and sharp edges, so that no kernel has
// an easy picture.
TIEBitmap& Source()
{
    static TIEBitmap* B = bench::NewPhotoLike(SourceWidth, SourceHeight, 12345);
    return *B;
}

// The pixels as one block of rows, first row first (the peers' layout).
const std::vector<uint8_t>& SourcePixels()
{
    static const std::vector<uint8_t> Pixels = bench::PackedRows(Source());
    return Pixels;
}

const std::string& SourceFile()
{
    static const std::string Name = [] {
        std::string N = "/tmp/quire_bench_resample_" + std::to_string(getpid()) + ".ppm";
        peer::WritePnm(Source(), N);
        return N;
    }();
    return Name;
}

int32_t AllCores()
{
    return ProcessorCoreCount();
}

#ifdef QUIRE_HAVE_VIPS
// One vips_resize from memory to memory; false on failure.
bool VipsResize(int32_t W2, int32_t H2, bool Lanczos)
{
    const std::vector<uint8_t>& P = SourcePixels();
    VipsImage* In = vips_image_new_from_memory(P.data(), P.size(), SourceWidth, SourceHeight, 3, VIPS_FORMAT_UCHAR);
    if (!In)
        return false;
    VipsImage* Out = nullptr;
    const int Failed = vips_resize(In, &Out, double(W2) / SourceWidth, "vscale", double(H2) / SourceHeight, "kernel",
                                   Lanczos ? VIPS_KERNEL_LANCZOS3 : VIPS_KERNEL_LINEAR, nullptr);
    bool Done = false;
    if (!Failed) {
        size_t Length = 0;
        void* Buffer = vips_image_write_to_memory(Out, &Length);
        Done = Buffer && Length == size_t(W2) * H2 * 3;
        g_free(Buffer);
        g_object_unref(Out);
    }
    g_object_unref(In);
    return Done;
}
#endif

// Arguments: target width, target height, Lanczos (1) or triangle (0),
// workers (0 = all physical cores).
void BM_ResampleBesideVips(benchmark::State& State)
{
    const int32_t W2 = int32_t(State.range(0));
    const int32_t H2 = int32_t(State.range(1));
    const bool Lanczos = State.range(2) != 0;
    const int32_t Workers = State.range(3) > 0 ? int32_t(State.range(3)) : AllCores();
    Source();
    TIEBitmap Dest;
    Dest.MinFileSize = INT64_MAX;
    Dest.Allocate(W2, H2, ie24RGB);
#ifdef QUIRE_HAVE_VIPS
    vips_concurrency_set(Workers);
#endif
    std::vector<double> Ours, Theirs, Ratios;
    for (auto _ : State) {
        const auto T0 = Clock::now();
        if (!ResampleFiltered(&Source(), &Dest, Lanczos ? rfLanczos3 : rfTriangle, {}, nullptr, Workers)) {
            State.SkipWithError("out of memory");
            break;
        }
        const auto T1 = Clock::now();
        benchmark::DoNotOptimize(Dest.GetScanline(0));
        Ours.push_back(Seconds(T0, T1));
#ifdef QUIRE_HAVE_VIPS
        if (!VipsResize(W2, H2, Lanczos)) {
            State.SkipWithError("vips_resize failed");
            break;
        }
        const auto T2 = Clock::now();
        Theirs.push_back(Seconds(T1, T2));
        Ratios.push_back(Ours.back() / Theirs.back());
        State.SetIterationTime(Seconds(T0, T2));
#else
        State.SetIterationTime(Seconds(T0, T1));
#endif
    }
    State.counters["workers"] = Workers;
    State.counters["ours_ms"] = 1000.0 * Median(Ours);
    if (!Theirs.empty()) {
        State.counters["vips_ms"] = 1000.0 * Median(Theirs);
        State.counters["ours/vips"] = Median(Ratios);
    }
}

// ImageMagick on the PPM file, with as many threads as our workers.
void BM_ImageMagickResize(benchmark::State& State)
{
    const int32_t W2 = int32_t(State.range(0));
    const int32_t H2 = int32_t(State.range(1));
    const bool Lanczos = State.range(2) != 0;
    const int32_t Workers = State.range(3) > 0 ? int32_t(State.range(3)) : AllCores();
    if (!peer::HaveTool("convert")) {
        State.SkipWithError("ImageMagick missing");
        return;
    }
    const std::string Out = "/tmp/quire_bench_resample_out_" + std::to_string(getpid()) + ".ppm";
    const std::string Command = "convert -limit thread " + std::to_string(Workers) + " " + SourceFile() +
                                " -filter " + (Lanczos ? "Lanczos" : "Triangle") + " -resize " + std::to_string(W2) +
                                "x" + std::to_string(H2) + "! " + Out;
    std::vector<double> Times;
    for (auto _ : State) {
        const auto T0 = Clock::now();
        if (!peer::RunQuiet(Command)) {
            // Debian's resource policy caps ImageMagick's pixel cache (memory
            // 256 MiB, disk 1 GiB), which a 12000 x 8000 target exceeds.
            State.SkipWithError(int64_t(W2) * H2 > 16000000 ? "convert refused: pixel cache beyond the system policy"
                                                            : "convert failed");
            break;
        }
        Times.push_back(Seconds(T0, Clock::now()));
        State.SetIterationTime(Times.back());
    }
    std::remove(Out.c_str());
    State.counters["workers"] = Workers;
    State.counters["convert_ms"] = 1000.0 * Median(Times);
}

void Cases(benchmark::internal::Benchmark* B)
{
    for (auto [W2, H2] : {std::pair{160, 120}, std::pair{12000, 8000}})
        for (int Lanczos : {0, 1})
            for (int Workers : {1, 2, 0})
                B->Args({W2, H2, Lanczos, Workers});
}

}  // namespace

BENCHMARK(BM_ResampleBesideVips)->Apply(Cases)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageMagickResize)->Apply(Cases)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
#ifdef QUIRE_HAVE_VIPS
    if (VIPS_INIT(argv[0]))
        return 1;
    vips_cache_set_max(0);
#endif
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::remove(SourceFile().c_str());
#ifdef QUIRE_HAVE_VIPS
    vips_shutdown();
#endif
    return 0;
}
