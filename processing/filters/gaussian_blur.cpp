// The separable Gaussian blur: a horizontal pass and a vertical pass in
// 16.16 fixed point over integer taps, each rounded to 8 bits.
//
// Both passes run in one sweep down the picture: a row is read once,
// filtered across into a ring of the 2 x Half + 1 rows the vertical pass
// needs, and each output row is written once as soon as the rows below it
// are in the ring. The result is the same as that of two whole passes (the
// vertical pass reads the rounded output of the horizontal one), without
// walking the picture by columns, and a picture in a temporary file is read
// and written one row at a time.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "core/parallel/work_pool.h"
#include "core/util/cpu_clones.h"
#include "platform/system/rounding.h"
#include "processing/filters/filters.h"
#include "processing/filters/row_access.h"

TIEGaussKernel IEGaussKernel(double Radius)
{
    TIEGaussKernel K;
    constexpr int32_t A = IEGaussMaxHalfWidth;
    double Weights[2 * A + 1];
    double Sum = 0;
    for (int32_t i = -A; i <= A; ++i) {
        const double Q = i / Radius;
        Weights[i + A] = std::exp(-Q * Q / 2);
        Sum += Weights[i + A];
    }
    int64_t Total = 0;
    for (int32_t i = 0; i <= 2 * A; ++i) {
        K.Taps[i] = Round(Weights[i] * 65536.0 / Sum);
        Total += K.Taps[i];
    }
    // The rounded taps must still sum to one exactly, or a flat picture
    // would drift: the centre tap, the largest, takes the difference.
    K.Taps[A] += int32_t(65536 - Total);
    K.Half = 1;
    for (int32_t d = A; d >= 1; --d)
        if (K.Taps[A + d] != 0 || K.Taps[A - d] != 0) {
            K.Half = d;
            break;
        }
    return K;
}

namespace {

// The sums are eight 32-bit lanes wide on processors that have them (one
// build for them, one for the rest, chosen when the program loads).
#define IE_VECTOR_CLONES QUIRE_CPU_CLONES

// Bytes of a row summed at a time: the sums fit the first-level cache.
constexpr size_t SumBlock = 2048;

// The taps of a kernel, centre first: Tap[d] weighs the pixels at -d and +d.
struct TSymmetricTaps {
    int32_t Half;
    std::vector<int32_t> Tap;
};

TSymmetricTaps Symmetric(const TIEGaussKernel& K)
{
    TSymmetricTaps S{K.Half, std::vector<int32_t>(size_t(K.Half) + 1)};
    for (int32_t d = 0; d <= K.Half; ++d)
        S.Tap[size_t(d)] = K.Taps[IEGaussMaxHalfWidth + d];
    return S;
}

// Filters Count pixels of Channels bytes at Source across into Dest, the
// end pixels repeated beyond the ends. Padded and Sums are work buffers.
IE_VECTOR_CLONES
void FilterAcross(const uint8_t* Source, uint8_t* Dest, int32_t Count, int32_t Channels, const TSymmetricTaps& K,
                  std::vector<uint16_t>& Padded, std::vector<int32_t>& Sums)
{
    const size_t C = size_t(Channels);
    const size_t A = size_t(K.Half);
    const size_t Bytes = size_t(Count) * C;
    uint16_t* P = Padded.data();
    for (size_t i = 0; i < A; ++i)
        for (size_t c = 0; c < C; ++c) {
            P[i * C + c] = Source[c];
            P[(A + size_t(Count) + i) * C + c] = Source[Bytes - C + c];
        }
    for (size_t i = 0; i < Bytes; ++i)
        P[A * C + i] = Source[i];
    const uint16_t* Centre = P + A * C;
    const int32_t T0 = K.Tap[0];
    // Piece by piece, so that the sums stay in the first-level cache while
    // every tap passes over them.
    for (size_t First = 0; First < Bytes; First += SumBlock) {
        const size_t N = std::min(SumBlock, Bytes - First);
        int32_t* S = Sums.data();
        const uint16_t* Mid = Centre + First;
        for (size_t i = 0; i < N; ++i)
            S[i] = T0 * Mid[i] + 32768;
        for (size_t d = 1; d <= A; ++d) {
            const int32_t T = K.Tap[d];
            if (T == 0)
                continue;
            const uint16_t* Left = Mid - d * C;
            const uint16_t* Right = Mid + d * C;
            for (size_t i = 0; i < N; ++i)
                S[i] += T * (Left[i] + Right[i]);
        }
        for (size_t i = 0; i < N; ++i)
            Dest[First + i] = uint8_t(S[i] >> 16);
    }
}

// One output row from the ring rows Up[d] (d above) and Down[d] (d below).
IE_VECTOR_CLONES
void FilterDown(const uint8_t* const* Up, const uint8_t* const* Down, uint8_t* Dest, size_t Bytes,
                const TSymmetricTaps& K, std::vector<int32_t>& Sums)
{
    const int32_t T0 = K.Tap[0];
    for (size_t First = 0; First < Bytes; First += SumBlock) {
        const size_t N = std::min(SumBlock, Bytes - First);
        int32_t* S = Sums.data();
        const uint8_t* Mid = Up[0] + First;
        for (size_t i = 0; i < N; ++i)
            S[i] = T0 * Mid[i] + 32768;
        for (int32_t d = 1; d <= K.Half; ++d) {
            const int32_t T = K.Tap[size_t(d)];
            if (T == 0)
                continue;
            const uint8_t* U = Up[d] + First;
            const uint8_t* W = Down[d] + First;
            for (size_t i = 0; i < N; ++i)
                S[i] += T * (U[i] + W[i]);
        }
        for (size_t i = 0; i < N; ++i)
            Dest[First + i] = uint8_t(S[i] >> 16);
    }
}

// Blurs columns X1..X2-1 and rows Y1..Y2-1 of Bitmap (Channels bytes per
// pixel), the region's edge pixels repeated beyond it. Progress, when set,
// hears of every row written.
void BlurRegion(TIEBitmap* Bitmap, int32_t Channels, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                const TIEGaussKernel& Kernel, TObject* Sender, const TIEProgressEvent& OnProgress)
{
    const int32_t Count = X2 - X1;
    const int32_t Rows = Y2 - Y1;
    if (Count < 1 || Rows < 1)
        return;
    const TSymmetricTaps K = Symmetric(Kernel);
    const size_t C = size_t(Channels);
    const size_t Bytes = size_t(Count) * C;
    const size_t Offset = size_t(X1) * C;
    const int32_t A = K.Half;
    const int32_t RingRows = std::min(2 * A + 1, Rows);
    // Rows in the ring by (row - Y1) mod RingRows: a window of at most
    // RingRows consecutive rows never shares a slot.
    std::vector<uint8_t> Ring(Bytes * size_t(RingRows));
    std::vector<uint16_t> Padded((size_t(Count) + 2 * size_t(A)) * C);
    std::vector<int32_t> Sums(std::min(Bytes, SumBlock));
    // The ring rows above (Up[d]) and below (Down[d]) of the output row.
    std::vector<const uint8_t*> Up(size_t(A) + 1), Down(size_t(A) + 1);
    auto Slot = [&](int32_t Row) {
        Row = std::clamp(Row, Y1, Y2 - 1);
        return Ring.data() + size_t((Row - Y1) % RingRows) * Bytes;
    };
    // A row written whole need not be read first.
    const bool WholeRow = X1 == 0 && Count == Bitmap->GetWidth();
    const uint8_t WriteAccess = WholeRow ? ieaWrite : ieaRead | ieaWrite;
    int32_t Loaded = Y1;
    for (int32_t y = Y1; y < Y2; ++y) {
        const int32_t Needed = std::min(y + A, Y2 - 1);
        for (; Loaded <= Needed; ++Loaded) {
            TRowView In(Bitmap, Loaded, ieaRead);
            FilterAcross(In.Data() + Offset, Slot(Loaded), Count, Channels, K, Padded, Sums);
            In.Release();
        }
        for (int32_t d = 0; d <= A; ++d) {
            Up[size_t(d)] = Slot(y - d);
            Down[size_t(d)] = Slot(y + d);
        }
        TRowView Out(Bitmap, y, WriteAccess);
        FilterDown(Up.data(), Down.data(), Out.Data() + Offset, Bytes, K, Sums);
        Out.Release();
        if (OnProgress)
            OnProgress(Sender, int32_t(int64_t(y - Y1 + 1) * 100 / Rows));
    }
}

// Rows a band of the parallel blur has at least: below this the halo rows
// every band filters twice cost more than the workers save.
constexpr int32_t MinBandRows = 64;

// The blur split over the shared pool's workers by bands of rows, with the
// same result as BlurRegion: first the rows just outside each band (its
// halo) are filtered across from the untouched picture into the band's own
// buffers, then, every halo read, each band runs BlurRegion's sweep over its
// own rows, in place, taking the rows beyond its ends from its halo. Only
// for pictures in memory, whose rows are plain pointers taken once here.
// False (nothing done) when the picture is too small to be worth it.
bool BlurRegionParallel(TIEBitmap* Bitmap, int32_t Channels, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2,
                        const TIEGaussKernel& Kernel, TObject* Sender, const TIEProgressEvent& OnProgress)
{
    const TIELocation Location = Bitmap->GetLocation();
    if (Location != ieMemory && Location != ieTBitmap)
        return false;
    const int32_t Count = X2 - X1;
    const int32_t Rows = Y2 - Y1;
    const TSymmetricTaps K = Symmetric(Kernel);
    const int32_t A = K.Half;
    TIEWorkPool& Pool = TIEWorkPool::Shared();
    const int32_t Bands =
        std::min<int32_t>(Pool.WorkerCount() + 1, Rows / std::max(MinBandRows, 4 * A));
    if (Bands < 2 || Count < 1)
        return false;
    const size_t C = size_t(Channels);
    const size_t Bytes = size_t(Count) * C;
    const size_t Offset = size_t(X1) * C;
    std::vector<uint8_t*> RowData(static_cast<size_t>(Rows));
    for (int32_t y = Y1; y < Y2; ++y)
        RowData[size_t(y - Y1)] = Bitmap->GetScanline(y);

    struct TBand {
        int32_t First = 0, Last = 0;          // its rows, First .. Last - 1
        int32_t AboveFirst = 0, BelowLast = 0;  // its halo: AboveFirst .. First - 1, Last .. BelowLast - 1
        std::vector<uint8_t> Halo;
        uint8_t* HaloRow(int32_t Row, size_t Bytes)
        {
            const size_t Index = Row < First ? size_t(Row - AboveFirst) : size_t(First - AboveFirst + Row - Last);
            return Halo.data() + Index * Bytes;
        }
    };
    std::vector<TBand> Band(static_cast<size_t>(Bands));
    for (int32_t b = 0; b < Bands; ++b) {
        TBand& B = Band[size_t(b)];
        B.First = Y1 + int32_t(int64_t(Rows) * b / Bands);
        B.Last = Y1 + int32_t(int64_t(Rows) * (b + 1) / Bands);
        B.AboveFirst = std::max(Y1, B.First - A);
        B.BelowLast = std::min(Y2, B.Last + A);
    }
    auto In = [&](int32_t Row) { return RowData[size_t(Row - Y1)] + Offset; };

    // The halos, from the picture as it was.
    Pool.ParallelFor(Bands, 1, [&](int64_t First, int64_t Last) {
        std::vector<uint16_t> Padded((size_t(Count) + 2 * size_t(A)) * C);
        std::vector<int32_t> Sums(std::min(Bytes, SumBlock));
        for (int64_t b = First; b < Last; ++b) {
            TBand& B = Band[size_t(b)];
            const int32_t HaloRows = (B.First - B.AboveFirst) + (B.BelowLast - B.Last);
            B.Halo.resize(size_t(HaloRows) * Bytes);
            for (int32_t Row = B.AboveFirst; Row < B.First; ++Row)
                FilterAcross(In(Row), B.HaloRow(Row, Bytes), Count, Channels, K, Padded, Sums);
            for (int32_t Row = B.Last; Row < B.BelowLast; ++Row)
                FilterAcross(In(Row), B.HaloRow(Row, Bytes), Count, Channels, K, Padded, Sums);
        }
    });

    // The bands, each in place over its own rows. Progress is told from
    // the calling thread only, as rows of any band are done.
    const std::thread::id Caller = std::this_thread::get_id();
    std::atomic<int64_t> Done{0};
    int32_t Told = 0;
    Pool.ParallelFor(Bands, 1, [&](int64_t First, int64_t Last) {
        std::vector<uint16_t> Padded((size_t(Count) + 2 * size_t(A)) * C);
        std::vector<int32_t> Sums(std::min(Bytes, SumBlock));
        std::vector<const uint8_t*> Up(size_t(A) + 1), Down(size_t(A) + 1);
        for (int64_t b = First; b < Last; ++b) {
            TBand& B = Band[size_t(b)];
            const int32_t RingRows = std::min(2 * A + 1, B.Last - B.First);
            std::vector<uint8_t> Ring(Bytes * size_t(RingRows));
            auto Slot = [&](int32_t Row) { return Ring.data() + size_t((Row - B.First) % RingRows) * Bytes; };
            auto Source = [&](int32_t Row) -> const uint8_t* {
                Row = std::clamp(Row, Y1, Y2 - 1);
                if (Row < B.First || Row >= B.Last)
                    return B.HaloRow(Row, Bytes);
                return Slot(Row);
            };
            int32_t Loaded = B.First;
            for (int32_t y = B.First; y < B.Last; ++y) {
                const int32_t Needed = std::min(y + A, B.Last - 1);
                for (; Loaded <= Needed; ++Loaded)
                    FilterAcross(In(Loaded), Slot(Loaded), Count, Channels, K, Padded, Sums);
                for (int32_t d = 0; d <= A; ++d) {
                    Up[size_t(d)] = Source(y - d);
                    Down[size_t(d)] = Source(y + d);
                }
                FilterDown(Up.data(), Down.data(), In(y), Bytes, K, Sums);
                const int64_t Now = Done.fetch_add(1, std::memory_order_relaxed) + 1;
                if (OnProgress && std::this_thread::get_id() == Caller) {
                    const int32_t Percent = int32_t(Now * 100 / Rows);
                    if (Percent > Told) {
                        Told = Percent;
                        OnProgress(Sender, Percent);
                    }
                }
            }
        }
    });
    if (OnProgress && Told < 100)
        OnProgress(Sender, 100);
    return true;
}

bool UsableRadius(double Radius)
{
    return Radius > 0;  // false for NaN too
}

}  // namespace

void GaussianBlur(TIEBitmap* Bitmap, double Radius, TObject* Sender, const TIEProgressEvent& OnProgress)
{
    if (Bitmap == nullptr || !UsableRadius(Radius) || Bitmap->IsEmpty())
        return;
    const TIEPixelFormat Format = Bitmap->GetPixelFormat();
    if (Format != ie8g && Format != ie24RGB)
        return;
    const int32_t Channels = Format == ie8g ? 1 : 3;
    const TIEGaussKernel Kernel = IEGaussKernel(Radius);
    if (!BlurRegionParallel(Bitmap, Channels, 0, 0, Bitmap->GetWidth(), Bitmap->GetHeight(), Kernel, Sender,
                            OnProgress))
        BlurRegion(Bitmap, Channels, 0, 0, Bitmap->GetWidth(), Bitmap->GetHeight(), Kernel, Sender, OnProgress);
}

void GaussianBlurRect8(TIEBitmap* Plane, int32_t x1, int32_t y1, int32_t x2, int32_t y2, double Radius)
{
    if (Plane == nullptr || !UsableRadius(Radius) || Plane->IsEmpty() || Plane->GetPixelFormat() != ie8g)
        return;
    const int32_t W = Plane->GetWidth(), H = Plane->GetHeight();
    // The part of the rectangle inside the plane: one wholly outside blurs
    // nothing (rather than the edge it would be pushed onto).
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, W - 1);
    y2 = std::min(y2, H - 1);
    if (x1 > x2 || y1 > y2)
        return;
    const TIEGaussKernel Kernel = IEGaussKernel(Radius);
    if (!BlurRegionParallel(Plane, 1, x1, y1, x2 + 1, y2 + 1, Kernel, nullptr, {}))
        BlurRegion(Plane, 1, x1, y1, x2 + 1, y2 + 1, Kernel, nullptr, {});
}
