/*
 * Resizes bitmaps by nearest pixel, by fixed-point linear steps, or by projecting blocks of source
 * pixels onto target pixels. The caller gives Dest its size beforehand, and the functions settle
 * its format before they write pixels. On the linear path, BuildAxis turns each dimension into a
 * table, and FastLinearCore sends the source rows through LinearRow into a work bitmap and then
 * combines work rows into target rows, reaching both bitmaps through callbacks. The projections to
 * 1-bit share ProjectCore and the blocks of BlockOf, while ProjectBilevelRect makes grey from
 * counts of white bits. Nothing is kept between calls.
 */
#include "core/resample/resample_fast.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "core/bitmap/iebitmap_access_scope.h"
#include "core/dib/work_bitmap.h"
#include "core/resample/resample_progress.h"
#include "platform/system/rounding.h"

namespace {

// Answers 0 for formats outside the list, among them ie1g, whose pixels are smaller than a byte
// and must be handled bit by bit by the caller.
int32_t BytesPerPixel(TIEPixelFormat Format)
{
    switch (Format) {
    case ie8p:
    case ie8g:
        return 1;
    case ie16g:
        return 2;
    case ie24RGB:
    case ieCIELab:
        return 3;
    case ie32f:
    case ieCMYK:
    case ie32RGB:
        return 4;
    case ieRGB48:
        return 6;
    default:
        return 0;
    }
}

// Only a TIEBitmap can be emptied here; another kind of TIEBaseBitmap fails the cast and is left
// as it was.
void EmptyTarget(TIEBaseBitmap* Dest)
{
    if (auto* B = dynamic_cast<TIEBitmap*>(Dest))
        B->FreeImage(true);
}

// A bitmap already in Format passes whatever its class. A conversion needs a TIEBitmap, so for
// other classes a different format is a failure.
bool EnsureFormat(TIEBaseBitmap* Bitmap, TIEPixelFormat Format)
{
    if (Bitmap->GetPixelFormat() == Format)
        return true;
    auto* B = dynamic_cast<TIEBitmap*>(Bitmap);
    return B && B->SetPixelFormat(Format);
}

// One dimension of the fast linear resampler, as a table per target index:
// interpolation between source Low and High with a 17-bit fraction
// (enlarging), the mean of Low .. High (shrinking), or source Low alone
// (unchanged size).
struct TLinearAxis {
    enum TMode { Copy, Interpolate, Average } Mode = Copy;
    // Each vector has one entry per target index. Low and High are inclusive and stay within the
    // source; Fraction is nonzero only under Interpolate.
    std::vector<int32_t> Low, High, Fraction;
};

constexpr int64_t FractionOne = 131072;  // 1.0 in 17-bit fixed point

// Block I of Target blocks over Source pixels: the blocks cover the source
// one after another, each at least one pixel.
inline void BlockOf(int32_t I, int32_t Source, int32_t Target, int32_t& Low, int32_t& High)
{
    // The product is taken in 64 bits because index times size can exceed 32 bits. With Source 5
    // and Target 2 the blocks are 0..1 and 2..4.
    Low = std::min(int32_t(int64_t(I) * Source / Target), Source - 1);
    // One less than the start of the next block, so neighbours do not overlap when shrinking. When
    // enlarging, that can fall below Low and is raised to it: Source 2 and Target 3 give the
    // blocks 0..0, 0..0 and 1..1.
    High = std::clamp(int32_t(int64_t(I + 1) * Source / Target) - 1, Low, Source - 1);
}

// Both sizes must be positive, since they are divided by here and in BlockOf; the callers return
// early for a zero dimension. Throws std::bad_alloc when the tables cannot be had, which
// FastLinearCore catches.
void BuildAxis(TLinearAxis& Axis, int32_t Source, int32_t Target)
{
    const double Scale = double(Target) / double(Source);
    Axis.Low.resize(size_t(Target));
    Axis.High.resize(size_t(Target));
    Axis.Fraction.assign(size_t(Target), 0);
    if (Source == Target) {
        // An unchanged dimension stays as it is while the other one changes.
        // (Averaging source Trunc(i) to Trunc(i + 1), both included, would
        // blur it by half a pixel and shift it, and leave the last pixel on
        // its own.)
        Axis.Mode = TLinearAxis::Copy;
        for (int32_t I = 0; I < Target; ++I)
            Axis.Low[size_t(I)] = Axis.High[size_t(I)] = I;
    } else if (Scale > 1.0) {
        // From 2 pixels to 4, index 1 lies at position 0.5: Low 0, High 1, Fraction 65536.
        Axis.Mode = TLinearAxis::Interpolate;
        for (int32_t I = 0; I < Target; ++I) {
            const double Position = double(I) / Scale;
            const int32_t Left = std::min(Trunc(Position), Source - 1);
            Axis.Low[size_t(I)] = Left;
            // The last source pixel has no right neighbour, so it is paired with itself and the
            // fraction has no effect there. From 2 to 4, index 3 lies at 1.5 and gets Low 1 and
            // High 1.
            Axis.High[size_t(I)] = std::min(Left + 1, Source - 1);
            Axis.Fraction[size_t(I)] = Trunc((Position - Left) * double(FractionOne));
        }
    } else {
        // Each target pixel averages the source pixels it covers, and only
        // those: the blocks follow one another without overlap and cover the
        // whole line. (Ranges from Trunc(i / scale) to Trunc((i + 1) / scale)
        // with both ends included would share a pixel between neighbours, and
        // the last target pixel, capped at W' - 1, would take one pixel and
        // leave the rest of the line unread: 4 to 2 never reads pixel 3.)
        Axis.Mode = TLinearAxis::Average;
        for (int32_t I = 0; I < Target; ++I)
            BlockOf(I, Source, Target, Axis.Low[size_t(I)], Axis.High[size_t(I)]);
    }
}

// Fraction lies from 0 to just under FractionOne, so the result stays between A and B and fits a
// byte. With Fraction 65536, 10 and 20 give 15, while 20 and 15 give 17 because -2.5 is shifted
// down to -3.
inline uint8_t Lerp(int32_t A, int32_t B, int32_t Fraction)
{
    // Arithmetic shift: rounds toward minus infinity.
    return uint8_t(A + int32_t((int64_t(B - A) * Fraction) >> 17));
}

// One row of Channels-byte pixels through an axis.
void LinearRow(const uint8_t* Source, const TLinearAxis& Axis, int32_t Channels, uint8_t* Target)
{
    // The target width is taken from the table, so Target must have room for that many pixels of
    // Channels bytes.
    const int32_t Targets = int32_t(Axis.Low.size());
    for (int32_t I = 0; I < Targets; ++I) {
        const int32_t L = Axis.Low[size_t(I)];
        const int32_t H = Axis.High[size_t(I)];
        uint8_t* Out = Target + int64_t(I) * Channels;
        switch (Axis.Mode) {
        case TLinearAxis::Copy:
            std::memcpy(Out, Source + int64_t(L) * Channels, size_t(Channels));
            break;
        case TLinearAxis::Interpolate:
            // Low and High are pixel indices, so both are scaled by Channels and each channel is
            // mixed only with its own counterpart.
            for (int32_t C = 0; C < Channels; ++C)
                Out[C] = Lerp(Source[int64_t(L) * Channels + C], Source[int64_t(H) * Channels + C],
                              Axis.Fraction[size_t(I)]);
            break;
        case TLinearAxis::Average:
            for (int32_t C = 0; C < Channels; ++C) {
                int64_t Sum = 0;
                for (int32_t X = L; X <= H; ++X)
                    Sum += Source[int64_t(X) * Channels + C];
                // High is never below Low, so the divisor is at least 1. The division drops the
                // remainder: 10 and 11 average to 10.
                Out[C] = uint8_t(Sum / (H - L + 1));
            }
            break;
        }
    }
}

// The fast linear resampler on rows of Channels bytes. Read(Y) gives source
// row Y as bytes (valid until the next call); Write(Y, Row) stores target row
// Y. The horizontal pass goes into a work bitmap of TargetWidth x
// SourceHeight, the vertical one from it.
template <typename TRead, typename TWrite>
bool FastLinearCore(int32_t W, int32_t H, int32_t W2, int32_t H2, int32_t Channels, TRead&& Read, TWrite&& Write,
                    const TIEProgressEvent& OnProgress, TObject* Sender)
{
    // Across serves the horizontal pass and Down the vertical one. Their modes are chosen
    // independently, so one dimension may shrink while the other grows.
    TLinearAxis Across, Down;
    std::vector<uint8_t> Row;
    TIEWorkBitmap Work;
    // The tables and the row buffer are obtained before any target row is written, and a shortage
    // becomes False for the caller to act on.
    try {
        BuildAxis(Across, W, W2);
        BuildAxis(Down, H, H2);
        Row.resize(size_t(W2) * size_t(Channels));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The width is already the target's but the height is still the source's, because only the
    // horizontal pass fills this bitmap.
    if (!Work.Allocate(W2, H, 8 * Channels))
        return false;
    TProgressSteps Progress(OnProgress, Sender);
    // Both passes share one scale of H + H2 rows, and the extra half keeps it below 100. With H 4
    // and H2 2, F is about 15.38 and the last row reports 76.
    const double F = 100.0 / (double(H) + double(H2) + 0.5);
    for (int32_t Y = 0; Y < H; ++Y) {
        // The row from Read is used up before the next call, so a reader may hand out the same
        // buffer each time. All reads end before the first Write.
        LinearRow(Read(Y), Across, Channels, Work.GetScanline(Y));
        Progress.Report(Trunc(F * Y));
    }
    // The vertical pass treats a row as a flat run of bytes: bytes at the same offset belong to
    // the same channel in every work row, so no channel loop is needed.
    const int64_t Bytes = int64_t(W2) * Channels;
    for (int32_t K = 0; K < H2; ++K) {
        const int32_t L = Down.Low[size_t(K)];
        const int32_t Hi = Down.High[size_t(K)];
        switch (Down.Mode) {
        case TLinearAxis::Copy:
            std::memcpy(Row.data(), Work.GetScanline(L), size_t(Bytes));
            break;
        case TLinearAxis::Interpolate: {
            const uint8_t* A = Work.GetScanline(L);
            const uint8_t* B = Work.GetScanline(Hi);
            const int32_t Fraction = Down.Fraction[size_t(K)];
            for (int64_t C = 0; C < Bytes; ++C)
                Row[size_t(C)] = Lerp(A[C], B[C], Fraction);
            break;
        }
        // The mean is taken down each byte column over work rows L to Hi inclusive, again dropping
        // the remainder.
        case TLinearAxis::Average:
            for (int64_t C = 0; C < Bytes; ++C) {
                int64_t Sum = 0;
                for (int32_t Y = L; Y <= Hi; ++Y)
                    Sum += Work.GetScanline(Y)[C];
                Row[size_t(C)] = uint8_t(Sum / (Hi - L + 1));
            }
            break;
        }
        // The finished row is passed on from a buffer rather than built in the target, which lets
        // the writer change its layout, as the 1-bit source does when it spreads grey over three
        // bytes.
        Write(K, Row.data());
        Progress.Report(Trunc(F * (H + K)));
    }
    return true;
}

// Copies the pixel bytes of every row (same size, same bytes per pixel).
void CopyRows(TIEBaseBitmap* Source, TIEBaseBitmap* Dest, int64_t Bytes)
{
    for (int32_t Y = 0; Y < Source->GetHeight(); ++Y) {
        const uint8_t* S = Source->GetScanline(Y);
        uint8_t* D = Dest->GetScanline(Y);
        // A row is copied only when both addresses are there. memmove permits the two ranges to
        // overlap, which memcpy does not.
        if (S && D)
            std::memmove(D, S, size_t(Bytes));
    }
}

// Source and Dest must both hold Channels bytes per pixel already; the callers check or convert
// the formats first. Zero dimensions answer True with nothing done.
bool FastLinearBytes(TIEBaseBitmap* Source, TIEBaseBitmap* Dest, int32_t Channels,
                     const TIEProgressEvent& OnProgress, TObject* Sender)
{
    const int32_t W = Source->GetWidth();
    const int32_t H = Source->GetHeight();
    const int32_t W2 = Dest->GetWidth();
    const int32_t H2 = Dest->GetHeight();
    if (W <= 0 || H <= 0 || W2 <= 0 || H2 <= 0)
        return true;
    TAccessModeScope SourceMode(Source, ieaRead);
    TAccessModeScope DestMode(Dest, ieaWrite);
    const int64_t Bytes = int64_t(W2) * Channels;
    // Equal sizes need no resampling. A call with the same bitmap as Source and Dest always ends
    // here, so the passes below work on two different objects.
    if (W == W2 && H == H2) {
        if (Source != Dest)
            CopyRows(Source, Dest, Bytes);
        return true;
    }
    // Source and Dest may share a temporary file's single mapped row, so a
    // source row is copied out before the target row is reached.
    std::vector<uint8_t> SourceRow;
    try {
        SourceRow.resize(size_t(W) * size_t(Channels));
    } catch (const std::bad_alloc&) {
        EmptyTarget(Dest);
        return false;
    }
    const bool Done = FastLinearCore(
        W, H, W2, H2, Channels,
        [&](int32_t Y) {
            std::memcpy(SourceRow.data(), Source->GetScanline(Y), SourceRow.size());
            return SourceRow.data();
        },
        [&](int32_t Y, const uint8_t* Row) { std::memcpy(Dest->GetScanline(Y), Row, size_t(Bytes)); }, OnProgress,
        Sender);
    // A failure in the core comes before any target row is written; Dest is emptied so that its
    // old pixels are not taken for a result.
    if (!Done)
        EmptyTarget(Dest);
    return Done;
}

// The leftmost pixel of a byte is its highest bit: X 10 is tested in byte 1 with mask 0x20.
inline bool BitAt(const uint8_t* Row, int32_t X)
{
    return (Row[X >> 3] & (0x80 >> (X & 7))) != 0;
}

// Changes one bit and keeps the other seven, so pixels of a byte can be set in any order.
inline void SetBit(uint8_t* Row, int32_t X, bool Value)
{
    if (Value)
        Row[X >> 3] |= uint8_t(0x80 >> (X & 7));
    else
        Row[X >> 3] &= uint8_t(~(0x80 >> (X & 7)));
}

// The projection shared by the 24-bit and 1-bit sources: Decides(Row, X)
// tells whether source pixel X of Row settles its target pixel (white under
// KeepWhite, black otherwise).
template <typename TDecides>
bool ProjectCore(TIEBaseBitmap* Source, TIEBitmap* Dest, bool KeepWhite, TDecides&& Decides,
                 const TIEProgressEvent& OnProgress, TObject* Sender)
{
    // The sizes are read before Dest may be reallocated, and the same W2 and H2 are then asked for
    // again in the new format.
    const int32_t W = Source->GetWidth();
    const int32_t H = Source->GetHeight();
    const int32_t W2 = Dest->GetWidth();
    const int32_t H2 = Dest->GetHeight();
    if (W <= 0 || H <= 0 || W2 <= 0 || H2 <= 0)
        return true;
    if (Dest->GetPixelFormat() != ie1g && !Dest->Allocate(W2, H2, ie1g))
        return false;
    TAccessModeScope SourceMode(Source, ieaRead);
    TAccessModeScope DestMode(Dest, ieaWrite);
    std::vector<int32_t> ColumnLow, ColumnHigh;
    std::vector<uint8_t> Settled, Out;
    try {
        ColumnLow.resize(size_t(W2));
        ColumnHigh.resize(size_t(W2));
        Settled.resize(size_t(W2));
        // Sized to the full stored row of Dest, so this must come after the reallocation to ie1g.
        Out.resize(size_t(Dest->GetRowLen()));
    } catch (const std::bad_alloc&) {
        Dest->FreeImage(true);
        return false;
    }
    // Column blocks are the same for every target row, so they are worked out once.
    for (int32_t K = 0; K < W2; ++K)
        BlockOf(K, W, W2, ColumnLow[size_t(K)], ColumnHigh[size_t(K)]);
    TProgressSteps Progress(OnProgress, Sender);
    for (int32_t J = 0; J < H2; ++J) {
        int32_t RowLow, RowHigh;
        BlockOf(J, H, H2, RowLow, RowHigh);
        std::fill(Settled.begin(), Settled.end(), 0);
        // Counts the target pixels of this row still undecided. At zero the remaining source rows
        // of the block cannot change anything and are skipped.
        int32_t Open = W2;
        for (int32_t Y = RowLow; Y <= RowHigh && Open > 0; ++Y) {
            const uint8_t* Row = Source->GetScanline(Y);
            for (int32_t K = 0; K < W2; ++K) {
                if (Settled[size_t(K)])
                    continue;
                // One deciding pixel anywhere in the block is enough. With KeepWhite and the row 0
                // 0 1 0 shrunk from 4 to 2, block 0..1 stays open and ends black, while block 2..3
                // settles at pixel 2 and ends white.
                for (int32_t X = ColumnLow[size_t(K)]; X <= ColumnHigh[size_t(K)]; ++X)
                    if (Decides(Row, X)) {
                        Settled[size_t(K)] = 1;
                        --Open;
                        break;
                    }
            }
        }
        // Keep white: black unless settled; keep black: white unless settled.
        std::fill(Out.begin(), Out.end(), uint8_t(KeepWhite ? 0x00 : 0xFF));
        for (int32_t K = 0; K < W2; ++K)
            if (Settled[size_t(K)])
                SetBit(Out.data(), K, KeepWhite);
        // The target row is reached only after the block's source rows have been read, and it is
        // replaced whole, including the bits beyond the last pixel.
        std::memcpy(Dest->GetScanline(J), Out.data(), Out.size());
        Progress.Report(Trunc(J * 100.0 / (H2 + 0.5)));
    }
    return true;
}

}  // namespace

// Copies whole pixels without mixing values, which is why palette indices survive. Unusable
// arguments and a failed allocation return without a message, so a caller has to look at Dest to
// learn the outcome.
void StretchNearest(TIEBitmap* Source, TIEBitmap* Dest, const TIEProgressEvent& OnProgress, TObject* Sender)
{
    if (!Source || !Dest || Source == Dest)
        return;
    const int32_t W = Source->GetWidth();
    const int32_t H = Source->GetHeight();
    const int32_t W2 = Dest->GetWidth();
    const int32_t H2 = Dest->GetHeight();
    const TIEPixelFormat Format = Source->GetPixelFormat();
    if (W <= 0 || H <= 0 || W2 <= 0 || H2 <= 0 || Format == ieEmptyFormat)
        return;
    // Pixels of another size would overrun the target's rows.
    if (Dest->GetPixelFormat() != Format && !Dest->Allocate(W2, H2, Format))
        return;
    std::vector<int32_t> Columns;
    std::vector<uint8_t> SourceRow;
    try {
        Columns.resize(size_t(W2));
        // Holds a private copy of the current source row, so the row stays readable while the
        // target row is being reached.
        SourceRow.resize(size_t(Source->GetRowLen()));
    } catch (const std::bad_alloc&) {
        Dest->FreeImage(true);
        return;
    }
    const double RatioX = double(W) / double(W2);
    const double RatioY = double(H) / double(H2);
    // The column lookup is computed once for all rows. From 5 columns to 3 it holds 0, 1 and 3;
    // the cap keeps rounding from reaching column W.
    for (int32_t I = 0; I < W2; ++I)
        Columns[size_t(I)] = std::min(Trunc(RatioX * I), W - 1);
    const int32_t Bytes = BytesPerPixel(Format);
    TAccessModeScope SourceMode(Source, ieaRead);
    TAccessModeScope DestMode(Dest, ieaWrite);
    TProgressSteps Progress(OnProgress, Sender);
    int32_t LastSourceRow = -1;
    for (int32_t J = 0; J < H2; ++J) {
        const int32_t SY = std::min(Trunc(RatioY * J), H - 1);
        // When enlarging, successive target rows often share a source row, which is then fetched
        // only once. The starting value -1 matches no row, so the first one is always loaded.
        if (SY != LastSourceRow) {
            std::memcpy(SourceRow.data(), Source->GetScanline(SY), SourceRow.size());
            LastSourceRow = SY;
        }
        const uint8_t* S = SourceRow.data();
        uint8_t* D = Dest->GetScanline(J);
        // Pixels of ie1g do not start on byte boundaries, so they go through the bit helpers
        // instead of memcpy.
        if (Format == ie1g) {
            for (int32_t I = 0; I < W2; ++I)
                SetBit(D, I, BitAt(S, Columns[size_t(I)]));
        } else {
            for (int32_t I = 0; I < W2; ++I)
                std::memcpy(D + int64_t(I) * Bytes, S + int64_t(Columns[size_t(I)]) * Bytes, size_t(Bytes));
        }
        Progress.Report(Trunc(J * 100.0 / (H2 + 0.5)));
    }
    // The copied bytes are palette indices and keep their colours only with the source's palette.
    if (Format == ie8p)
        Source->CopyPaletteTo(Dest);
}

bool ResampleFastLinear(TIEBaseBitmap* Source, TIEBaseBitmap* Dest, const TIEProgressEvent& OnProgress,
                        TObject* Sender)
{
    // True means that memory did not run out, not that Dest was written: a missing bitmap or
    // another source format also answers True.
    if (!Source || !Dest || Source->GetPixelFormat() != ie24RGB)
        return true;
    if (Dest->GetWidth() <= 0 || Dest->GetHeight() <= 0)
        return true;
    if (!EnsureFormat(Dest, ie24RGB)) {
        EmptyTarget(Dest);
        return false;
    }
    return FastLinearBytes(Source, Dest, 3, OnProgress, Sender);
}

// Goes by bit count rather than format, so a Dest that already has 8 bits keeps its format and any
// other is turned into ie8g. The plane then runs through the core as one channel.
bool ResampleFastLinear8(TIEBitmap* Source, TIEBitmap* Dest, const TIEProgressEvent& OnProgress, TObject* Sender)
{
    if (!Source || !Dest || Source->GetBitCount() != 8 || Dest->GetWidth() <= 0 || Dest->GetHeight() <= 0)
        return true;
    if (Dest->GetBitCount() != 8 && !EnsureFormat(Dest, ie8g)) {
        Dest->FreeImage(true);
        return false;
    }
    return FastLinearBytes(Source, Dest, 1, OnProgress, Sender);
}

bool ResampleFastLinearBilevel(TIEBitmap* Source, TIEBitmap* Dest, const TIEProgressEvent& OnProgress,
                               TObject* Sender)
{
    if (!Source || !Dest || Source->GetPixelFormat() != ie1g)
        return true;
    const int32_t W = Source->GetWidth();
    const int32_t H = Source->GetHeight();
    const int32_t W2 = Dest->GetWidth();
    const int32_t H2 = Dest->GetHeight();
    if (W <= 0 || H <= 0 || W2 <= 0 || H2 <= 0)
        return true;
    // Handled before Dest is converted to 24 bits. An empty Dest after Assign is taken as failure.
    if (W == W2 && H == H2) {
        Dest->Assign(Source);
        return !Dest->IsEmpty();
    }
    if (!EnsureFormat(Dest, ie24RGB)) {
        Dest->FreeImage(true);
        return false;
    }
    // Only a shrink in both directions goes to the projection, which takes no progress event, so
    // nothing is reported on this path. If either dimension grows or stays the same, the linear
    // core does the work.
    if (W2 < W && H2 < H) {
        ProjectBilevelRect(Source, 0, 0, W - 1, H - 1, Dest);
        return true;
    }
    TAccessModeScope SourceMode(Source, ieaRead);
    TAccessModeScope DestMode(Dest, ieaWrite);
    std::vector<uint8_t> Grey;
    try {
        Grey.resize(size_t(W));
    } catch (const std::bad_alloc&) {
        Dest->FreeImage(true);
        return false;
    }
    // Runs as a single channel, so the work bitmap needs one byte per pixel; the grey value is
    // repeated into three bytes only when a target row is stored.
    const bool Done = FastLinearCore(
        W, H, W2, H2, 1,
        [&](int32_t Y) {
            const uint8_t* Bits = Source->GetScanline(Y);
            // Bits become 0 or 255 so that the core can form greys: midway between a black and a
            // white pixel, Lerp gives 127.
            for (int32_t X = 0; X < W; ++X)
                Grey[size_t(X)] = BitAt(Bits, X) ? 255 : 0;
            return Grey.data();
        },
        [&](int32_t Y, const uint8_t* Row) {
            uint8_t* Out = Dest->GetScanline(Y);
            for (int32_t X = 0; X < W2; ++X)
                Out[3 * X] = Out[3 * X + 1] = Out[3 * X + 2] = Row[X];
        },
        OnProgress, Sender);
    if (!Done)
        Dest->FreeImage(true);
    return Done;
}

bool ResampleProjectBilevel(TIEBaseBitmap* Source, TIEBitmap* Dest, bool KeepWhite,
                            const TIEProgressEvent& OnProgress, TObject* Sender)
{
    // The same bitmap cannot serve as both, because ProjectCore would reallocate it as ie1g before
    // reading its 24-bit rows.
    if (!Source || !Dest || Source->GetPixelFormat() != ie24RGB || Source == Dest)
        return true;
    // A 24-bit pixel is white when all three samples are above 128, black
    // when all three are below; anything else decides nothing.
    if (KeepWhite)
        return ProjectCore(
            Source, Dest, true,
            [](const uint8_t* Row, int32_t X) { return Row[3 * X] > 128 && Row[3 * X + 1] > 128 && Row[3 * X + 2] > 128; },
            OnProgress, Sender);
    // Mid-tones settle no pixel in either mode, so a block holding nothing else takes the
    // background: white here, black under KeepWhite.
    return ProjectCore(
        Source, Dest, false,
        [](const uint8_t* Row, int32_t X) { return Row[3 * X] < 128 && Row[3 * X + 1] < 128 && Row[3 * X + 2] < 128; },
        OnProgress, Sender);
}

bool ProjectBilevelToBilevel(TIEBitmap* Source, TIEBitmap* Dest, bool KeepWhite, const TIEProgressEvent& OnProgress,
                             TObject* Sender)
{
    if (!Source || !Dest || Source->GetPixelFormat() != ie1g || Source == Dest)
        return true;
    // One comparison covers both modes: it looks for set bits when white is kept and for clear
    // bits when black is kept.
    return ProjectCore(
        Source, Dest, KeepWhite, [KeepWhite](const uint8_t* Row, int32_t X) { return BitAt(Row, X) == KeepWhite; },
        OnProgress, Sender);
}

void ProjectBilevelRect(TIEBitmap* Source, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TIEBitmap* Dest)
{
    if (!Source || !Dest || Source == Dest || Source->GetPixelFormat() != ie1g)
        return;
    const int32_t W = Source->GetWidth();
    const int32_t H = Source->GetHeight();
    const int32_t W2 = Dest->GetWidth();
    const int32_t H2 = Dest->GetHeight();
    if (W <= 0 || H <= 0 || W2 <= 0 || H2 <= 0)
        return;
    // The blocks are read inside the rectangle, and the rectangle inside the
    // source: a rectangle reaching past the source reads nothing beyond it.
    X1 = std::max(X1, 0);
    Y1 = std::max(Y1, 0);
    X2 = std::min(X2, W - 1);
    Y2 = std::min(Y2, H - 1);
    // Tested after clipping and before the format change, so a rectangle wholly outside the source
    // leaves Dest untouched.
    if (X1 > X2 || Y1 > Y2)
        return;
    if (!EnsureFormat(Dest, ie24RGB))
        return;
    const int32_t RectWidth = X2 - X1 + 1;
    const int32_t RectHeight = Y2 - Y1 + 1;
    const double FX = double(RectWidth) / W2;
    const double FY = double(RectHeight) / H2;
    std::vector<int32_t> ColumnLow, ColumnHigh;
    std::vector<int64_t> Prefix;  // white bits of the block rows, summed along the columns
    std::vector<uint8_t> Row;
    std::vector<int64_t> Column;
    try {
        ColumnLow.resize(size_t(W2));
        ColumnHigh.resize(size_t(W2));
        Column.resize(size_t(RectWidth));
        Prefix.resize(size_t(RectWidth) + 1);
        Row.resize(size_t(Source->GetRowLen()));
    } catch (const std::bad_alloc&) {
        return;
    }
    for (int32_t J = 0; J < W2; ++J) {
        // Blocks are centred on the target pixel's position, unlike those of BlockOf, and
        // neighbours can overlap. For 8 columns into 4, FX is 2 and the blocks are 0..1, 1..3,
        // 3..5 and 5..7; the first would start at -1 and is clamped.
        ColumnLow[size_t(J)] = std::clamp(Trunc(FX * J - FX / 2), 0, RectWidth - 1);
        ColumnHigh[size_t(J)] = std::clamp(Trunc(FX * J + FX / 2), ColumnLow[size_t(J)], RectWidth - 1);
    }
    TAccessModeScope SourceMode(Source, ieaRead);
    TAccessModeScope DestMode(Dest, ieaWrite);
    for (int32_t I = 0; I < H2; ++I) {
        const int32_t Low = std::clamp(Trunc(FY * I - FY / 2), 0, RectHeight - 1);
        const int32_t High = std::clamp(Trunc(FY * I + Trunc(FY) / 2.0), Low, RectHeight - 1);
        // The counts belong to one target row and must start from zero for each.
        std::fill(Column.begin(), Column.end(), 0);
        for (int32_t Y = Low; Y <= High; ++Y) {
            std::memcpy(Row.data(), Source->GetScanline(Y1 + Y), Row.size());
            for (int32_t X = 0; X < RectWidth; ++X)
                Column[size_t(X)] += BitAt(Row.data(), X1 + X);
        }
        // Prefix has one entry more than the rectangle has columns, and its first stays 0. Column
        // counts 1, 0, 2 give 0, 1, 1, 3, so columns 1..2 hold 3 - 1 = 2 white bits, found without
        // walking the block again.
        for (int32_t X = 0; X < RectWidth; ++X)
            Prefix[size_t(X) + 1] = Prefix[size_t(X)] + Column[size_t(X)];
        // High is clamped to at least Low, as R is to L, so the block area used as divisor below
        // is never zero.
        const int64_t Rows = High - Low + 1;
        uint8_t* Out = Dest->GetScanline(I);
        for (int32_t J = 0; J < W2; ++J) {
            const int32_t L = ColumnLow[size_t(J)];
            const int32_t R = ColumnHigh[size_t(J)];
            const int64_t White = Prefix[size_t(R) + 1] - Prefix[size_t(L)];
            // White cannot exceed the block area, so the result fits a byte. Four white bits in a
            // block of 3 by 3 give 1020 / 9, stored as 113.
            const uint8_t Grey = uint8_t(255 * White / (Rows * (R - L + 1)));
            Out[3 * J] = Out[3 * J + 1] = Out[3 * J + 2] = Grey;
        }
    }
}
