// Ten undoable operations on a generated 6000 x 4000 ie24RGB picture (24
// megapixels, 72 MB in memory) through the processing component, with
// UndoLimit 1 (each save replaces the previous snapshot) and 10 (every
// snapshot kept). Each undo snapshot is a copy of the picture written to a
// temporary file.
//
// The operation is a plain fill in the component's operation pattern
// (BeginOperation, every row written, EndOperation), so that the time left
// over is the undo store's. Peer: the same ten operations with AutoUndo off,
// the floor that undo is added to. Ours and the floor alternate within every
// iteration; the benchmark reports the medians and the median of the
// per-pair ratios (with undo / without, 1 would mean undo costs nothing).
// The undo lists are emptied between iterations, outside the timing.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "bench/bench_support.h"
#include "core/bitmap/iebitmap.h"
#include "processing/component/vevuzizproc.h"

namespace {

using bench::Median;
using bench::Clock;
using bench::Seconds;

constexpr int32_t PictureWidth = 6000;
constexpr int32_t PictureHeight = 4000;
constexpr int OperationCount = 10;

void MakePicture(TIEBitmap& B)
{
    B.MinFileSize = INT64_MAX;  // the picture itself stays in memory
    B.Allocate(PictureWidth, PictureHeight, ie24RGB);
    const int32_t Bytes = PictureWidth * 3;
    for (int32_t Y = 0; Y < PictureHeight; ++Y) {
        uint8_t* Row = B.GetScanline(Y);
        for (int32_t X = 0; X < Bytes; ++X)
            Row[X] = uint8_t(X * 7 + Y * 13);
    }
}

// One operation in the pattern: every byte of the picture becomes Value.
void FillOperation(TVevuzIzProc& P, uint8_t Value)
{
    if (!P.BeginOperation({}, "Fill"))
        return;
    TIEBitmap* B = P.WorkBitmap();
    const size_t Bytes = size_t(B->GetWidth()) * 3;
    for (int32_t Y = 0; Y < B->GetHeight(); ++Y)
        std::memset(B->GetScanline(Y), Value, Bytes);
    P.EndOperation();
}

double TenOperations(TVevuzIzProc& P)
{
    const auto T0 = Clock::now();
    for (int I = 0; I < OperationCount; ++I)
        FillOperation(P, uint8_t(I * 17));
    const auto T1 = Clock::now();
    benchmark::DoNotOptimize(P.WorkBitmap()->GetScanline(PictureHeight / 2));
    return Seconds(T0, T1);
}

// Argument: UndoLimit.
void BM_TenOperationsWithUndo(benchmark::State& State)
{
    TIEBitmap Picture;
    MakePicture(Picture);
    auto WithUndo = TVevuzIzProc::CreateFromBitmap(&Picture);
    WithUndo->AutoUndo = true;
    WithUndo->UndoLimit = int32_t(State.range(0));
    auto Floor = TVevuzIzProc::CreateFromBitmap(&Picture);
    Floor->AutoUndo = false;

    std::vector<double> Ours, Peer, Ratio;
    for (auto _ : State) {
        WithUndo->ClearAllUndo();
        const double A = TenOperations(*WithUndo);
        const double B = TenOperations(*Floor);
        if (WithUndo->UndoCount() != std::min<int64_t>(State.range(0), OperationCount)) {
            State.SkipWithError("undo list not as long as expected");
            return;
        }
        Ours.push_back(A);
        Peer.push_back(B);
        Ratio.push_back(A / B);
        State.SetIterationTime(A + B);
    }
    WithUndo->ClearAllUndo();
    State.counters["undo_ms"] = 1000.0 * Median(Ours);
    State.counters["floor_ms"] = 1000.0 * Median(Peer);
    State.counters["undo_per_op_ms"] = 1000.0 * (Median(Ours) - Median(Peer)) / OperationCount;
    State.counters["undo/floor"] = Median(Ratio);
}

}  // namespace

BENCHMARK(BM_TenOperationsWithUndo)
    ->ArgName("limit")
    ->Arg(1)
    ->Arg(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7);

BENCHMARK_MAIN();
