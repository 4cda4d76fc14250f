#pragma once

// Filtered resampling: every resize goes through ResampleBitmap. The main
// road is a separable two-pass filter (horizontal pass into rows of a work
// bitmap, then vertical pass) whose target rows are shared out in bands over
// worker threads, one per physical processor core, each worker running both
// passes for its band. The output does not depend on the number of workers.
//
// Weights are floats normalised per target pixel, so any shrink, however
// large, keeps the brightness of the picture; samples are rounded to the
// nearest value. Target pixels are placed corner to corner: the first and
// last target pixels sit on the first and last source pixels.
//
// Every function that allocates answers False when memory cannot be had;
// the target is then left empty (no half-done picture). Nothing raises for
// lack of memory.

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "core/resample/resample_filters.h"

// Resizes Source to the size that Dest already has, alpha channel included.
// Same size: Dest becomes a copy of Source. rfNone: StretchNearest. An ie1g
// source: Dest becomes ie1g for the projections, else ie24RGB, and
// ResampleBilevel runs. Otherwise ResampleFiltered. A source alpha channel is
// resampled into Dest's alpha channel with the same filter (nearest
// neighbour for rfNone) and Dest's alpha takes its Full flag.
// Workers: 0 = one per physical core (ProcessorCoreCount).
// Resamples a bitmap in place to NewWidth x NewHeight with the image
// processor's rules (its alpha channel resampled with it); set by the
// processing start-up, empty before it. Writers that must store a picture at
// a given size call it; a bitmap it cannot resample keeps its size.
using TIEResampleInPlaceProc = void (*)(TIEBitmap* Bitmap, int32_t NewWidth, int32_t NewHeight,
                                        TResampleFilter Filter);
extern TIEResampleInPlaceProc IEResampleInPlace;

bool ResampleBitmap(TIEBitmap* Source, TIEBitmap* Dest, TResampleFilter Filter,
                    const TIEProgressEvent& OnProgress = {}, TObject* Sender = nullptr, int32_t Workers = 0);

// The same contract for any source that is not ie1g; Source and Dest may be
// TIEBitmap or TIEDibbitmap objects. Nothing happens for a source with a zero
// dimension or of 1 x 1 pixels. rfBilinear and rfBicubic go to the
// interpolators for ie24RGB/ie8g (ResampleInterp8) and ie16g/ieRGB48
// (ResampleInterp16), and act as rfTriangle on other formats. An ie8g source
// goes to ResamplePlane8 (Dest must then be a TIEBitmap of 8 bits). Another
// source than ie24RGB is converted to ie24RGB first and Dest set to ie24RGB
// (both must then be TIEBitmap objects, else nothing happens); an ie24RGB
// source needs an ie24RGB Dest. rfFastLinear, rfProjectBW and rfProjectWB go
// to their resamplers; rfNone is not accepted here (nothing happens).
// Progress: percentages rising from 0, each reported once, below 100, all on
// the calling thread. A source in a temporary file, or a target there, is
// worked on by the calling thread alone.
bool ResampleFiltered(TIEBaseBitmap* Source, TIEBaseBitmap* Dest, TResampleFilter Filter,
                      const TIEProgressEvent& OnProgress = {}, TObject* Sender = nullptr, int32_t Workers = 0);

// An 8-bit plane (ie8g or an alpha channel) into Dest, which must be 8-bit
// and sized. rfFastLinear, rfBilinear, rfBicubic and the projections go to
// ResampleFastLinear8. Single-threaded, no progress.
bool ResamplePlane8(TIEBitmap* Source, TIEBitmap* Dest, TResampleFilter Filter);

// An ie1g picture into Dest: rfFastLinear, rfBilinear and rfBicubic go to
// ResampleFastLinearBilevel, the projections to ProjectBilevelToBilevel
// (Dest ie1g); the kernel filters read each bit as 0 or 255 and write grey
// into an ie24RGB Dest. Single-threaded, no progress.
bool ResampleBilevel(TIEBitmap* Source, TIEBitmap* Dest, TResampleFilter Filter);

// For an ie24RGB bitmap with an alpha channel: every pixel whose alpha is 0
// becomes Color. Other bitmaps are left alone.
void FillZeroAlphaPixels(TIEBitmap* Bitmap, TRGB Color);

// Physical processor cores (hyper-threads of one core count once), no more
// than the processors this process may use (its affinity mask, its control
// group's quota), measured once per process into ProcessorCoreCountCache;
// at least 1.
int32_t ProcessorCoreCount();

// One worker of a resampling pass: a thread that runs a share of rows.
// Created idle; Start runs it; what it throws is kept and handed to the
// pool's WaitAll, which rethrows it on the caller's thread after every
// worker has ended.
class TResampleHorizThread {
public:
    // Rows FirstRow .. FirstRow + RowCount - 1 of a pass, run by Work(FirstRow,
    // RowCount, WorkerIndex).
    using TWork = std::function<void(int32_t FirstRow, int32_t RowCount, int32_t WorkerIndex)>;
    TResampleHorizThread(int32_t FirstRow, int32_t RowCount, TWork Work, int32_t WorkerIndex);
    ~TResampleHorizThread();
    TResampleHorizThread(const TResampleHorizThread&) = delete;
    TResampleHorizThread& operator=(const TResampleHorizThread&) = delete;

    // Runs the share on a new thread.
    void Start();
    // Runs the share on the calling thread (exceptions are kept likewise).
    void Execute();
    // Waits for the thread when it was started.
    void Join();
    // What the share threw, or null.
    std::exception_ptr Failure() const { return FFailure; }
    // True once the share has ended (run or failed).
    bool Finished() const { return FFinished.load(std::memory_order_acquire); }

private:
    int32_t FFirstRow;
    int32_t FRowCount;
    int32_t FWorkerIndex;
    TWork FWork;
    std::exception_ptr FFailure;
    std::atomic<bool> FFinished{false};
    std::thread FThread;
};

// The workers of one pass.
class TIEThreadPool {
public:
    TIEThreadPool() = default;
    // Waits for the workers still running; nothing escapes.
    ~TIEThreadPool();
    TIEThreadPool(const TIEThreadPool&) = delete;
    TIEThreadPool& operator=(const TIEThreadPool&) = delete;

    // Takes Thread and starts it; one that cannot be started is dropped
    // (the caller runs its share) and the failure raised.
    void Add(std::unique_ptr<TResampleHorizThread> Thread);
    // Joins every worker in the order they were added and frees them; then
    // rethrows the first failure, if any.
    void WaitAll();
    // True once every worker's share has ended.
    bool AllFinished() const;

private:
    std::vector<std::unique_ptr<TResampleHorizThread>> FThreads;
};
