// The magic wand's three modes on a 6000 x 4000 ie24RGB picture that is one
// flat region (every pixel close to the seed): the connected fill into a
// 1-bit mask, the global test, and the outline of the region. Peer: the
// same fill by OpenCV (cv2.floodFill, 4-connected, fixed range, mask
// only) run by python3 in a child process, timed inside the child, when
// python3-opencv is installed.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_support.h"
#include "core/bitmap/iebitmap.h"
#include "core/mask/iemask.h"
#include "processing/selection/magic_wand.h"

namespace {

constexpr int32_t W = 6000, H = 4000;

TIEBitmap& Picture()
{
    static TIEBitmap* B = [] {
        auto* P = new TIEBitmap();
        P->MinFileSize = INT64_MAX;
        P->Allocate(W, H, ie24RGB);
        // Flat with a faint texture inside the tolerance.
        for (int32_t Y = 0; Y < H; ++Y) {
            uint8_t* Row = P->GetScanline(Y);
            for (int32_t X = 0; X < 3 * W; ++X)
                Row[X] = uint8_t(120 + ((X ^ Y) & 3));
        }
        return P;
    }();
    return *B;
}

void BM_Fill(benchmark::State& State)
{
    TIEMask Mask;
    Mask.Allocate(W, H, 1);
    for (auto _ : State) {
        Mask.Clear();
        MagicWandFill(&Picture(), W / 2, H / 2, State.range(0) != 0, 8, &Mask, 1);
    }
}

void BM_Global(benchmark::State& State)
{
    TIEMask Mask;
    Mask.Allocate(W, H, 1);
    for (auto _ : State) {
        Mask.Clear();
        MagicWandGlobal(&Picture(), W / 2, H / 2, 8, &Mask, 1);
    }
}

void BM_Contour(benchmark::State& State)
{
    size_t Points = 0;
    for (auto _ : State)
        Points = MagicWandContour(&Picture(), W / 2, H / 2, false, 8).size();
    State.counters["points"] = double(Points);
}

// OpenCV's flood fill of the same picture, timed in the child.
void BM_OpenCvFillPeer(benchmark::State& State)
{
    const char* Script =
        "import time,numpy as np,cv2\n"
        "x,y=np.meshgrid(np.arange(18000),np.arange(4000))\n"
        "img=(120+((x//1)^y)%4).astype(np.uint8).reshape(4000,6000,3)\n"
        "ts=[]\n"
        "for i in range(5):\n"
        "  m=np.zeros((4002,6002),np.uint8);t=time.perf_counter()\n"
        "  cv2.floodFill(img,m,(3000,2000),0,(8,8,8),(8,8,8),4|cv2.FLOODFILL_FIXED_RANGE|cv2.FLOODFILL_MASK_ONLY|(255<<8))\n"
        "  ts.append(time.perf_counter()-t)\n"
        "print(sorted(ts)[2])\n";
    std::string Command = "/usr/bin/python3 -c '" + std::string(Script) + "' 2>/dev/null";
    for (auto _ : State) {
        FILE* P = popen(Command.c_str(), "r");
        double Seconds = -1;
        if (P == nullptr || std::fscanf(P, "%lf", &Seconds) != 1) {
            if (P)
                pclose(P);
            State.SkipWithError("python3-opencv not available");
            break;
        }
        pclose(P);
        State.SetIterationTime(Seconds);
    }
}

}  // namespace

BENCHMARK(BM_Fill)->ArgName("maxfilter")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Global)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Contour)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_OpenCvFillPeer)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
