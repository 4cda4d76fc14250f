#include "core/resample/resample_filtered.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <new>
#include <system_error>

#include "core/bitmap/iebitmap_access_scope.h"
#include "core/dib/work_bitmap.h"
#include "core/resample/resample_fast.h"
#include "core/resample/resample_rows.h"

TIEResampleInPlaceProc IEResampleInPlace = nullptr;

namespace {

// What one pixel of a pass is made of.
enum class TPlane { Bilevel, Grey, RGB };

bool InTemporaryFile(TIEBaseBitmap* Bitmap)
{
    auto* B = dynamic_cast<TIEBitmap*>(Bitmap);
    return B && B->GetLocation() == ieFile;
}

// Rows of a bitmap for the workers. A temporary-file bitmap maps one row at
// a time, so it is reached through GetScanline on one thread only; every
// other storage keeps its rows in place, and their addresses are taken once
// on the calling thread.
class TRowAccess {
public:
    explicit TRowAccess(TIEBaseBitmap* Bitmap) : FBitmap(Bitmap)
    {
        if (InTemporaryFile(Bitmap))
            return;
        const int32_t Height = Bitmap->GetHeight();
        FRows.resize(size_t(Height));
        for (int32_t Y = 0; Y < Height; ++Y)
            FRows[size_t(Y)] = Bitmap->GetScanline(Y);
    }
    bool Shared() const { return !FRows.empty(); }
    uint8_t* Row(int32_t Y) { return FRows.empty() ? FBitmap->GetScanline(Y) : FRows[size_t(Y)]; }

private:
    TIEBaseBitmap* FBitmap;
    std::vector<uint8_t*> FRows;
};

// Progress of both passes: every worker counts its rows; only the calling
// thread (worker 0) reports, from the common count, so that the callback
// never runs on another thread. A value is reported once and only when it
// rises.
class TPassProgress {
public:
    TPassProgress(const TIEProgressEvent& Event, TObject* Sender, double Factor)
        : FEvent(Event), FSender(Sender), FFactor(Factor)
    {
    }
    void Begin(int64_t Base)
    {
        FBase = Base;
        FDone.store(0, std::memory_order_relaxed);
    }
    void Step(int32_t Worker)
    {
        const int64_t Done = FDone.fetch_add(1, std::memory_order_relaxed) + 1;
        if (Worker == 0)
            Report(Done);
    }
    // From the calling thread while the other workers finish their shares.
    void Poll() { Report(FDone.load(std::memory_order_relaxed)); }
    bool Wanted() const { return bool(FEvent); }

private:
    void Report(int64_t Done)
    {
        if (!FEvent)
            return;
        const int32_t Percent = int32_t(double(FBase + Done) * FFactor);
        if (Percent > FLast) {
            FLast = Percent;
            FEvent(FSender, Percent);
        }
    }
    const TIEProgressEvent& FEvent;
    TObject* FSender;
    double FFactor;
    int64_t FBase = 0;
    int32_t FLast = -1;
    std::atomic<int64_t> FDone{0};
};

// Runs Rows rows in Workers consecutive shares, as even as can be; the first
// share runs on the calling thread. A share whose thread cannot be started
// runs on the calling thread too. Every worker has ended when this returns;
// what one of them threw is rethrown then.
void RunShares(int32_t Rows, int32_t Workers, const TResampleHorizThread::TWork& Work,
               const std::function<void()>& WhileWaiting)
{
    if (Rows <= 0)
        return;
    Workers = std::clamp(Workers, 1, Rows);
    const int32_t Base = Rows / Workers;
    const int32_t Extra = Rows % Workers;
    auto FirstOf = [&](int32_t K) { return K * Base + std::min(K, Extra); };
    auto CountOf = [&](int32_t K) { return Base + (K < Extra ? 1 : 0); };
    std::vector<std::unique_ptr<TResampleHorizThread>> Inline;
    Inline.reserve(size_t(Workers));
    Inline.push_back(std::make_unique<TResampleHorizThread>(FirstOf(0), CountOf(0), Work, 0));
    TIEThreadPool Pool;
    for (int32_t K = 1; K < Workers; ++K) {
        auto Thread = std::make_unique<TResampleHorizThread>(FirstOf(K), CountOf(K), Work, K);
        try {
            Pool.Add(std::move(Thread));
        } catch (...) {
            // No thread to be had (or no memory to list it): the share is
            // this thread's.
            Inline.push_back(std::make_unique<TResampleHorizThread>(FirstOf(K), CountOf(K), Work, K));
        }
    }
    for (auto& Thread : Inline)
        Thread->Execute();
    if (WhileWaiting)
        while (!Pool.AllFinished()) {
            WhileWaiting();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    Pool.WaitAll();
    for (auto& Thread : Inline)
        if (Thread->Failure())
            std::rethrow_exception(Thread->Failure());
}

int32_t WorkerCount(int32_t Workers)
{
    return Workers > 0 ? Workers : ProcessorCoreCount();
}

// The two passes of the filter from Source (read as Kind) into Dest (three
// bytes per pixel when DestRGB, grey repeated for a one-byte plane, else one
// byte). False when memory cannot be had.
//
// The target rows are shared out among the workers in bands. Each worker
// keeps the horizontally filtered source rows its band needs in a ring of
// work rows (as many as the longest vertical list), filtering each source
// row when it is first needed, so no picture-sized intermediate is ever
// allocated or faulted in and both passes run on every core. A source row
// filtered by two workers at a band's edge comes out the same in both, so
// the result does not depend on the number of workers.
bool TwoPass(TIEBaseBitmap* Source, TPlane Kind, TIEBaseBitmap* Dest, bool DestRGB, const TResampleKernel& Kernel,
             int32_t Workers, const TIEProgressEvent& OnProgress, TObject* Sender)
{
    const int32_t W = Source->GetWidth();
    const int32_t H = Source->GetHeight();
    const int32_t W2 = Dest->GetWidth();
    const int32_t H2 = Dest->GetHeight();
    const int32_t Channels = Kind == TPlane::RGB ? 3 : 1;
    const bool Repeat = DestRGB && Channels == 1;
    TAccessModeScope SourceMode(Source, ieaRead);
    TAccessModeScope DestMode(Dest, ieaWrite);

    TContributors Across, Down;
    if (!BuildContributors(Across, W, W2, CornerScale(W, W2), Kernel, Channels == 3) ||
        !BuildContributors(Down, H, H2, CornerScale(H, H2), Kernel, false))
        return false;
    TRowAccess SourceRows(Source);
    TRowAccess DestRows(Dest);
    // Rows of a temporary file are mapped one at a time: one worker.
    const int32_t Bands =
        SourceRows.Shared() && DestRows.Shared() ? std::clamp(WorkerCount(Workers), 1, H2) : 1;
    const int32_t Ring = std::max(1, Down.MaxCount);

    struct TWorkerState {
        TIEWorkBitmap Rows;
        std::vector<int32_t> Tags;
        std::vector<float> Floats;
        std::vector<uint8_t> Bytes;
        std::vector<uint8_t> Grey;
        std::vector<const uint8_t*> Pointers;
    };
    std::vector<TWorkerState> States(static_cast<size_t>(Bands));
    for (TWorkerState& S : States) {
        if (!S.Rows.Allocate(W2, Ring, 8 * Channels))
            return false;
        S.Tags.assign(size_t(Ring), -1);
        S.Floats.resize(size_t(W) * size_t(Channels == 3 ? 4 : 1));
        if (Kind == TPlane::Bilevel)
            S.Bytes.resize(size_t(W));
        if (Repeat)
            S.Grey.resize(size_t(W2));
        S.Pointers.resize(size_t(Ring));
    }
    TPassProgress Progress(OnProgress, Sender, 100.0 / (double(H2) + 0.5));
    std::function<void()> Poll;
    if (Progress.Wanted())
        Poll = [&Progress] { Progress.Poll(); };
    Progress.Begin(0);
    RunShares(
        H2, Bands,
        [&](int32_t First, int32_t Count, int32_t Worker) {
            TWorkerState& S = States[size_t(Worker)];
            for (int32_t K = First; K < First + Count; ++K) {
                const int32_t Start = Down.Start[size_t(K)];
                const int32_t N = Down.Count[size_t(K)];
                for (int32_t T = 0; T < N; ++T) {
                    const int32_t R = Start + T;
                    const int32_t Slot = R % Ring;
                    uint8_t* Filtered = S.Rows.GetScanline(Slot);
                    if (S.Tags[size_t(Slot)] != R) {
                        const uint8_t* Row = SourceRows.Row(R);
                        if (Kind == TPlane::Bilevel) {
                            ExpandBits(Row, W, S.Bytes.data());
                            Row = S.Bytes.data();
                        }
                        if (Channels == 3)
                            FilterRow3(Row, W, Across, S.Floats.data(), Filtered);
                        else
                            FilterRow1(Row, W, Across, S.Floats.data(), Filtered);
                        S.Tags[size_t(Slot)] = R;
                    }
                    S.Pointers[size_t(T)] = Filtered;
                }
                const float* Weights = Down.Weights.data() + Down.Offset[size_t(K)];
                uint8_t* Out = DestRows.Row(K);
                if (Repeat) {
                    FilterColumns(S.Pointers.data(), Weights, N, W2, S.Grey.data());
                    for (int32_t X = 0; X < W2; ++X)
                        Out[3 * X] = Out[3 * X + 1] = Out[3 * X + 2] = S.Grey[size_t(X)];
                } else {
                    FilterColumns(S.Pointers.data(), Weights, N, int64_t(W2) * Channels, Out);
                }
                Progress.Step(Worker);
            }
        },
        Poll);
    Progress.Poll();
    return true;
}

void EmptyTarget(TIEBaseBitmap* Dest)
{
    if (auto* B = dynamic_cast<TIEBitmap*>(Dest))
        B->FreeImage(true);
    else
        Dest->Allocate(0, 0, ieEmptyFormat);  // a DIB refuses and stays as it was
}

// Runs a pass; lack of memory, wherever it comes from, leaves Dest empty and
// answers False; any other failure also leaves Dest empty and goes on to
// the caller, so that no half-computed picture passes for a result.
template <typename F>
bool Guarded(TIEBaseBitmap* Dest, F&& Pass)
{
    try {
        if (Pass())
            return true;
    } catch (const std::bad_alloc&) {
    } catch (...) {
        EmptyTarget(Dest);
        throw;
    }
    EmptyTarget(Dest);
    return false;
}

bool HasTooFewPixels(TIEBaseBitmap* Source)
{
    const int32_t W = Source->GetWidth();
    const int32_t H = Source->GetHeight();
    return W <= 0 || H <= 0 || (W < 2 && H < 2);
}

bool EnsureFormat(TIEBitmap* Bitmap, TIEPixelFormat Format)
{
    return Bitmap->GetPixelFormat() == Format || Bitmap->SetPixelFormat(Format);
}

bool ResamplePlane8Workers(TIEBitmap* Source, TIEBitmap* Dest, TResampleFilter Filter, int32_t Workers)
{
    if (HasTooFewPixels(Source) || Dest->GetWidth() <= 0 || Dest->GetHeight() <= 0)
        return true;
    if (Filter == rfNone) {
        StretchNearest(Source, Dest);
        return true;
    }
    if (!IsKernelFilter(Filter))
        return ResampleFastLinear8(Source, Dest);
    if (Source->GetBitCount() != 8 || (Dest->GetBitCount() != 8 && !EnsureFormat(Dest, ie8g)))
        return Dest->GetBitCount() == 8;
    return Guarded(Dest, [&] {
        return TwoPass(Source, TPlane::Grey, Dest, false, ResampleFilterTable[Filter], Workers, {}, nullptr);
    });
}

bool ResampleBilevelWorkers(TIEBitmap* Source, TIEBitmap* Dest, TResampleFilter Filter, int32_t Workers)
{
    if (Source->GetPixelFormat() != ie1g || HasTooFewPixels(Source) || Dest->GetWidth() <= 0 ||
        Dest->GetHeight() <= 0)
        return true;
    switch (Filter) {
    case rfNone:
        if (!EnsureFormat(Dest, ie1g))
            return false;
        StretchNearest(Source, Dest);
        return true;
    case rfProjectBW:
    case rfProjectWB:
        return ProjectBilevelToBilevel(Source, Dest, Filter == rfProjectWB);
    case rfFastLinear:
    case rfBilinear:
    case rfBicubic:
        return ResampleFastLinearBilevel(Source, Dest);
    default:
        break;
    }
    if (!IsKernelFilter(Filter))
        return true;
    if (!EnsureFormat(Dest, ie24RGB)) {
        Dest->FreeImage(true);
        return false;
    }
    return Guarded(Dest, [&] {
        return TwoPass(Source, TPlane::Bilevel, Dest, true, ResampleFilterTable[Filter], Workers, {}, nullptr);
    });
}

}  // namespace

bool ResamplePlane8(TIEBitmap* Source, TIEBitmap* Dest, TResampleFilter Filter)
{
    if (!Source || !Dest)
        return true;
    return ResamplePlane8Workers(Source, Dest, Filter, 1);
}

bool ResampleBilevel(TIEBitmap* Source, TIEBitmap* Dest, TResampleFilter Filter)
{
    if (!Source || !Dest)
        return true;
    return ResampleBilevelWorkers(Source, Dest, Filter, 1);
}

bool ResampleFiltered(TIEBaseBitmap* Source, TIEBaseBitmap* Dest, TResampleFilter Filter,
                      const TIEProgressEvent& OnProgress, TObject* Sender, int32_t Workers)
{
    if (!Source || !Dest || HasTooFewPixels(Source) || Dest->GetWidth() <= 0 || Dest->GetHeight() <= 0)
        return true;
    if (Filter == rfNone || Filter > rfProjectWB)
        return true;
    auto* SourceBitmap = dynamic_cast<TIEBitmap*>(Source);
    auto* DestBitmap = dynamic_cast<TIEBitmap*>(Dest);
    const TIEPixelFormat Format = Source->GetPixelFormat();

    if (Filter == rfBilinear || Filter == rfBicubic) {
        const bool Bicubic = Filter == rfBicubic;
        if (SourceBitmap && DestBitmap) {
            if (Format == ie24RGB || Format == ie8g) {
                if (!EnsureFormat(DestBitmap, Format))
                    return false;
                return ResampleInterp8(SourceBitmap, DestBitmap, Bicubic, OnProgress, Sender);
            }
            if (Format == ie16g || Format == ieRGB48) {
                if (!EnsureFormat(DestBitmap, Format))
                    return false;
                return ResampleInterp16(SourceBitmap, DestBitmap, Bicubic, OnProgress, Sender);
            }
        }
        Filter = rfTriangle;
    }
    if (Format == ie1g) {
        if (!SourceBitmap || !DestBitmap)
            return true;
        return ResampleBilevelWorkers(SourceBitmap, DestBitmap, Filter, Workers);
    }
    if (Format == ie8g) {
        if (!SourceBitmap || !DestBitmap)
            return true;
        return ResamplePlane8Workers(SourceBitmap, DestBitmap, Filter, Workers);
    }

    // Everything else is resampled as 24-bit colour.
    std::unique_ptr<TIEBitmap> Converted;
    TIEBaseBitmap* Work = Source;
    if (Format != ie24RGB) {
        if (!SourceBitmap || !DestBitmap)
            return true;
        try {
            Converted = std::make_unique<TIEBitmap>();
        } catch (const std::bad_alloc&) {
            DestBitmap->FreeImage(true);
            return false;
        }
        if (!Converted->Allocate(Source->GetWidth(), Source->GetHeight(), ie24RGB)) {
            DestBitmap->FreeImage(true);
            return false;
        }
        Converted->ConvertPixelFormat(SourceBitmap);
        Work = Converted.get();
    }
    if (Dest->GetPixelFormat() != ie24RGB && Filter != rfProjectBW && Filter != rfProjectWB) {
        // A target of another format would be overrun by 24-bit rows.
        if (!DestBitmap)
            return true;
        if (!EnsureFormat(DestBitmap, ie24RGB)) {
            DestBitmap->FreeImage(true);
            return false;
        }
    }
    switch (Filter) {
    case rfFastLinear:
        return ResampleFastLinear(Work, Dest, OnProgress, Sender);
    case rfProjectBW:
    case rfProjectWB:
        if (!DestBitmap)
            return true;
        return ResampleProjectBilevel(Work, DestBitmap, Filter == rfProjectWB, OnProgress, Sender);
    default:
        break;
    }
    return Guarded(Dest, [&] {
        return TwoPass(Work, TPlane::RGB, Dest, true, ResampleFilterTable[Filter], Workers, OnProgress, Sender);
    });
}

bool ResampleBitmap(TIEBitmap* Source, TIEBitmap* Dest, TResampleFilter Filter, const TIEProgressEvent& OnProgress,
                    TObject* Sender, int32_t Workers)
{
    if (!Source || !Dest || Source == Dest)
        return true;
    if (Source->GetWidth() == Dest->GetWidth() && Source->GetHeight() == Dest->GetHeight()) {
        Dest->Assign(Source);
        return Source->IsEmpty() || !Dest->IsEmpty();
    }
    bool Done = true;
    if (Filter == rfNone) {
        StretchNearest(Source, Dest, OnProgress, Sender);
        Done = Dest->GetWidth() > 0;
    } else if (Source->GetPixelFormat() == ie1g) {
        const bool Project = Filter == rfProjectBW || Filter == rfProjectWB;
        if (!EnsureFormat(Dest, Project ? ie1g : ie24RGB)) {
            Dest->FreeImage(true);
            return false;
        }
        Done = ResampleBilevelWorkers(Source, Dest, Filter, Workers);
    } else {
        Done = ResampleFiltered(Source, Dest, Filter, OnProgress, Sender, Workers);
    }
    if (!Done)
        return false;
    if (Source->HasAlphaChannel() && !Dest->IsEmpty()) {
        TIEBitmap* SourceAlpha = Source->GetAlphaChannel();
        TIEBitmap* DestAlpha = Dest->GetAlphaChannel();
        if (!DestAlpha || DestAlpha->IsEmpty()) {
            Dest->FreeImage(true);
            return false;
        }
        if (Filter == rfNone)
            StretchNearest(SourceAlpha, DestAlpha);
        else if (!ResamplePlane8(SourceAlpha, DestAlpha, Filter)) {
            Dest->FreeImage(true);
            return false;
        }
        DestAlpha->Full = SourceAlpha->Full;
    }
    return true;
}

void FillZeroAlphaPixels(TIEBitmap* Bitmap, TRGB Color)
{
    if (!Bitmap || Bitmap->GetPixelFormat() != ie24RGB || !Bitmap->HasAlphaChannel())
        return;
    TIEBitmap* Alpha = Bitmap->GetAlphaChannel();
    const int32_t W = std::min(Bitmap->GetWidth(), Alpha->GetWidth());
    const int32_t H = std::min(Bitmap->GetHeight(), Alpha->GetHeight());
    for (int32_t Y = 0; Y < H; ++Y) {
        // Both may lie in temporary files: map the two rows side by side.
        const uint8_t* A = Alpha->MapRow(Y);
        uint8_t* P = Bitmap->MapRow(Y);
        for (int32_t X = 0; X < W; ++X)
            if (A[X] == 0) {
                P[3 * X] = Color.b;
                P[3 * X + 1] = Color.g;
                P[3 * X + 2] = Color.r;
            }
        Bitmap->UnmapRow(Y);
        Alpha->UnmapRow(Y);
    }
}
