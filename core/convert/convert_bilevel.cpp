// Reduction to one bit: ordered dither and the three threshold rules.

#include "core/convert/convert_bilevel.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/bitmap/bitmap_helpers.h"
#include "core/bitmap/iebitmap.h"
#include "core/bitmap/iebitmap_access_scope.h"
#include "core/convert/conversion_formulas.h"
#include "core/convert/convert_rows.h"
#include "core/convert/pixel_conversion.h"
#include "core/util/bit_helpers.h"

namespace {

bool SameSize(TIEBitmap* A, TIEBitmap* B)
{
    return A->GetWidth() == B->GetWidth() && A->GetHeight() == B->GetHeight();
}

// Progress in percent of rows, as the conversions to one bit count it.
void BeginRows(TIEProgressRecord* Progress, int32_t Height)
{
    // The extra half row keeps the last report below 100: two rows give 40 and 80.
    if (Progress)
        Progress->PerUnit = 100 / (Height + 0.5);
}

void RowDone(TIEProgressRecord* Progress, int32_t Y)
{
    if (Progress)
        IEProgressReport(*Progress, Trunc(Progress->PerUnit * (Y + 1)));
}

// When the entropy rule finds no maximum (a picture of one or two grey
// levels scores 0 at every split), the threshold halves the span between
// the darkest and the lightest grey; a single grey level is judged against
// mid-grey. Either way dark stays black and light stays white instead of
// the whole page turning white.
int32_t FallbackThreshold(const int32_t (&Counts)[256])
{
    int32_t Lo = 0, Hi = 255;
    while (Lo < 255 && Counts[Lo] == 0)
        ++Lo;
    while (Hi > 0 && Counts[Hi] == 0)
        --Hi;
    // Holds for a single grey level and also for an all-zero histogram, where the two scans run
    // past each other to 255 and 0.
    if (Lo >= Hi)
        return 128;
    // Rounding up keeps neighbouring levels apart, because a grey equal to the threshold turns
    // white. Levels 10 and 11 give 11; rounding down would give 10 and make both white.
    return (Lo + Hi + 1) / 2;
}

// Tries each split of the histogram into a dark and a light part and keeps the one where the
// entropies of the two parts, each normalised to its own share of the pixels, have the largest
// sum.
int32_t MaxEntropyThreshold(TIEBitmap* Source)
{
    int32_t Counts[256];
    GrayHistogram(Source, Counts);
    // Multiplied as doubles, so a large picture cannot overflow 32 bits.
    const double Total = double(Source->GetWidth()) * Source->GetHeight();
    if (Total <= 0)
        return 128;
    double P[256];
    double E = 0;
    for (int i = 0; i < 256; ++i) {
        P[i] = Counts[i] / Total;
        // An empty level adds nothing to the entropy, and log(0) would turn the sum into NaN.
        if (P[i] > 0)
            E -= P[i] * std::log(P[i]);
    }
    // Doubles as the mark for no maximum found, which the return statement checks.
    int32_t Threshold = ieThresholdMaxEntropy;
    double Best = 0, Value = 0, Below = 0, EBelow = 0;
    for (int t = 1; t < 256; ++t) {
        // Sums over the grey levels 0 .. t-1.
        Below += P[t - 1];
        if (P[t - 1] > 0)
            EBelow -= P[t - 1] * std::log(P[t - 1]);
        // The first term is log(Below) + log(1 - Below) in one call. While one side is empty the
        // divisions are skipped and Value keeps its last score, which cannot beat Best again.
        if (Below > 0 && Below < 1)
            Value = std::log(Below - Below * Below) + EBelow / Below + (E - EBelow) / (1 - Below);
        // The strict comparison keeps the lowest of equally good splits and demands a score above
        // 0.
        if (Value > Best) {
            Best = Value;
            Threshold = t;
        }
    }
    return Threshold == ieThresholdMaxEntropy ? FallbackThreshold(Counts) : Threshold;
}

// A fresh ie1g bitmap of Bitmap's size, or nullptr.
std::unique_ptr<TIEBitmap> NewBilevelLike(TIEBitmap* Bitmap)
{
    auto New = std::make_unique<TIEBitmap>();
    if (!New->Allocate(Bitmap->GetWidth(), Bitmap->GetHeight(), ie1g))
        return nullptr;
    return New;
}

// The threshold for Source by the rule or value given.
int32_t BilevelThreshold(TIEBitmap* Source, int32_t Threshold)
{
    // The channel averages are weighted into one grey, on the same 0..255 scale as the pixels it
    // is compared with.
    if (Threshold == ieThresholdAverage) {
        int32_t R, G, B;
        AverageColor(Source, R, G, B);
        return Grey8(R, G, B);
    }
    if (Threshold == ieThresholdMaxEntropy)
        return MaxEntropyThreshold(Source);
    // A plain number passes unchecked: 0 or less makes every pixel white, above 255 every pixel
    // black.
    return Threshold;
}

}  // namespace

void GrayHistogram(TIEBitmap* Bitmap, int32_t (&Counts)[256])
{
    // Cleared before the checks, so a null or empty bitmap yields all zeros, not leftover counts.
    std::memset(Counts, 0, sizeof Counts);
    if (!Bitmap || Bitmap->IsEmpty())
        return;
    const int32_t W = Bitmap->GetWidth(), H = Bitmap->GetHeight();
    const TRowSource S = RowSourceOf(Bitmap, Bitmap);
    std::vector<uint8_t> Grey(static_cast<size_t>(W));
    TAccessModeScope ReadOnly(Bitmap, ieaRead);
    for (int32_t y = 0; y < H; ++y) {
        RowToGrey(S, Bitmap->GetScanline(y), Grey.data(), W);
        // Grey holds exactly one entry per pixel, so row padding is never counted.
        for (uint8_t G : Grey)
            ++Counts[G];
    }
}

void ConvertToBilevel(TIEBitmap* Source, TIEBitmap* Dest, int32_t Threshold, TIEProgressRecord& Progress)
{
    if (!Source || !Dest || Source == Dest)
        return;
    // A source that is already one bit is assigned whole, whatever Dest's format or size; the
    // threshold plays no part.
    if (Source->GetPixelFormat() == ie1g) {
        Dest->AssignImage(Source);
        return;
    }
    // Past this point Dest must already be allocated as ie1g in Source's size; otherwise it is
    // left untouched.
    if (Dest->GetPixelFormat() != ie1g || !SameSize(Source, Dest) || Source->IsEmpty())
        return;
    const int32_t W = Source->GetWidth(), H = Source->GetHeight();
    BeginRows(&Progress, H);
    // The average and entropy rules need the whole picture, so the threshold is settled before the
    // first row is written.
    const int32_t T = BilevelThreshold(Source, Threshold);
    const TRowSource S = RowSourceOf(Source, Source);
    std::vector<uint8_t> Grey(static_cast<size_t>(W));
    TAccessModeScope ReadOnly(Source, ieaRead);
    TAccessModeScope WriteOnly(Dest, ieaWrite);
    const size_t RowBytes = size_t(Dest->GetRowLen());
    for (int32_t y = 0; y < H; ++y) {
        RowToGrey(S, Source->GetScanline(y), Grey.data(), W);
        uint8_t* Out = Dest->GetScanline(y);
        // Only white pixels are written below, so black ones and the padding bits depend on this
        // clearing.
        std::memset(Out, 0, RowBytes);
        for (int32_t x = 0; x < W; ++x)
            if (Grey[size_t(x)] >= T)
                PutBitAt(Out, x, true);
        RowDone(&Progress, y);
    }
}

// Source and Dest must not be null, as both are used without a check; only Progress may be null.
void OrderedDither(TIEBitmap* Source, TIEBitmap* Dest, bool KeepNearWhite, TIEProgressRecord* Progress)
{
    if (Dest->GetPixelFormat() != ie1g || !SameSize(Source, Dest) || Source->IsEmpty())
        return;
    const int32_t W = Source->GetWidth(), H = Source->GetHeight();
    BeginRows(Progress, H);
    const TRowSource S = RowSourceOf(Source, Source);
    // The near-white test reads raw three-byte pixels from the source row, which fits ie24RGB
    // alone.
    const bool NearWhite = KeepNearWhite && S.Format == ie24RGB;
    std::vector<uint8_t> Grey(static_cast<size_t>(W));
    TAccessModeScope ReadOnly(Source, ieaRead);
    TAccessModeScope WriteOnly(Dest, ieaWrite);
    const size_t RowBytes = size_t(Dest->GetRowLen());
    for (int32_t y = 0; y < H; ++y) {
        const uint8_t* In = Source->GetScanline(y);
        RowToGrey(S, In, Grey.data(), W);
        uint8_t* Out = Dest->GetScanline(y);
        std::memset(Out, 0, RowBytes);
        for (int32_t x = 0; x < W; ++x) {
            // Gives 0..63. Grey 128 becomes 32, so the cells 0..31 turn white, half of the matrix.
            int32_t V = Grey[size_t(x)] >> 2;
            // Even grey 255 gives only 63, which leaves the matrix cell 63 black, one pixel in 64.
            // The value 64 exceeds every cell and so keeps paper white free of specks.
            if (NearWhite && In[x * 3] >= 251 && In[x * 3 + 1] >= 251 && In[x * 3 + 2] >= 251)
                V = 64;
            if (BayerWhite(x, y, V))
                PutBitAt(Out, x, true);
        }
        RowDone(Progress, y);
    }
}

void DitherToBilevel(TIEBitmap* Bitmap, TIEProgressRecord& Progress)
{
    if (!Bitmap || Bitmap->GetPixelFormat() != ie24RGB || Bitmap->IsEmpty())
        return;
    // The result is built in a second bitmap because the source rows are still being read. If
    // allocation fails, Bitmap keeps its 24-bit picture.
    std::unique_ptr<TIEBitmap> New = NewBilevelLike(Bitmap);
    if (!New)
        return;
    OrderedDither(Bitmap, New.get(), true, &Progress);
    Bitmap->AssignImage(New.get());
}

void ThresholdToBilevel(TIEBitmap* Bitmap, int32_t Threshold, TIEProgressRecord& Progress)
{
    if (!Bitmap || Bitmap->GetPixelFormat() != ie24RGB || Bitmap->IsEmpty())
        return;
    std::unique_ptr<TIEBitmap> New = NewBilevelLike(Bitmap);
    if (!New)
        return;
    // New already has the format and size that ConvertToBilevel demands, so its early exits do not
    // apply and each row is filled before the assignment below.
    ConvertToBilevel(Bitmap, New.get(), Threshold, Progress);
    Bitmap->AssignImage(New.get());
}
