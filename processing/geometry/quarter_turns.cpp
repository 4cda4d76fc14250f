// Quarter and half turns, and flips: exact pixel moves in every format.

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/bitmap/iebitmap_access_scope.h"
#include "core/util/bit_helpers.h"
#include "core/util/numeric_routines.h"
#include "processing/geometry/geometry_routines.h"
#include "processing/geometry/geometry_support.h"

using namespace geometry;

namespace {

// Target rows written per sweep over the source: each source row gives a
// short contiguous run to every row of the band, so reads stay sequential
// and the band's rows stay in cache.
constexpr int32_t BandRows = 32;

// N is a compile-time constant, so each copy has a fixed size, and memcpy puts no alignment demand
// on 3-byte or 6-byte pixels.
template <int N>
inline void CopyPixel(uint8_t* To, const uint8_t* From)
{
    std::memcpy(To, From, N);
}

// Fills target rows R0..R0+Count-1 of a quarter turn. Ccw: target (c, r) =
// source (W - 1 - r, c); otherwise source (r, H - 1 - c).
template <int N>
void TurnBand(const TRowsView& Source, int32_t SourceHeight, int32_t SourceWidth, uint8_t* const* Rows, int32_t R0,
              int32_t Count, bool Ccw)
{
    for (int32_t Y = 0; Y < SourceHeight; ++Y) {
        const uint8_t* From = Source[Y];
        // Source row Y becomes one target column. For a 4 x 3 source turned Ccw, pixel (3, 0) has
        // C = 0 and is met at X = 4 - 1 - 0 = 3, so it lands in row 0, column 0. Turned the other
        // way, pixel (0, 0) gets C = 3 - 1 - 0 = 2 and lands in row 0, column 2. The 64-bit type
        // keeps C * N from overflowing.
        const int64_t C = Ccw ? Y : SourceHeight - 1 - Y;
        for (int32_t I = 0; I < Count; ++I) {
            const int64_t X = Ccw ? SourceWidth - 1 - (R0 + I) : R0 + I;
            CopyPixel<N>(Rows[I] + C * N, From + X * N);
        }
    }
}

// The mapping is that of TurnBand, applied to single bits. Only set bits are written, so the
// target rows must be all zero on entry.
void TurnBandBits(const TRowsView& Source, int32_t SourceHeight, int32_t SourceWidth, uint8_t* const* Rows,
                  int32_t R0, int32_t Count, bool Ccw)
{
    for (int32_t Y = 0; Y < SourceHeight; ++Y) {
        const uint8_t* From = Source[Y];
        const int32_t C = Ccw ? Y : SourceHeight - 1 - Y;
        for (int32_t I = 0; I < Count; ++I) {
            const int32_t X = Ccw ? SourceWidth - 1 - (R0 + I) : R0 + I;
            if (GetBitAt(From, X))
                PutBitAt(Rows[I], C, true);
        }
    }
}

// Row To receives row From of Width pixels in reverse order (To != From).
void ReverseRow(uint8_t* To, const uint8_t* From, int32_t Width, TIEPixelFormat Format)
{
    if (Format == ie1g) {
        const int32_t Bytes = (Width + 7) / 8;
        // Reversed whole bytes put the last pixel at bit Pad; the row is then
        // moved left by Pad bits.
        const int32_t Pad = Bytes * 8 - Width;
        // With Width 10, Bytes is 2 and Pad is 6. After this loop To[0] holds six padding bits,
        // then pixels 9 and 8, and To[1] holds pixels 7 to 0. The shift below moves pixels 7 to 2
        // up into To[0] and leaves pixels 1 and 0 at the top of To[1].
        for (int32_t I = 0; I < Bytes; ++I) {
            uint8_t B = From[Bytes - 1 - I];
            ReverseBits8(B);
            To[I] = B;
        }
        if (Pad > 0) {
            for (int32_t I = 0; I < Bytes; ++I) {
                // Going left to right, To[I + 1] is still unshifted when it is read. The last byte
                // takes in zeros, which clears the row's padding.
                const uint8_t Next = I + 1 < Bytes ? To[I + 1] : 0;
                To[I] = uint8_t((To[I] << Pad) | (Next >> (8 - Pad)));
            }
        }
        return;
    }
    const int64_t N = BytesPerPixel(Format);
    for (int64_t X = 0; X < Width; ++X)
        std::memcpy(To + X * N, From + (Width - 1 - X) * N, size_t(N));
}

bool QuarterTurnInto(TIEBitmap* Source, TIEBitmap* Target, bool Ccw)
{
    const int32_t W = Source->GetWidth(), H = Source->GetHeight();
    const TIEPixelFormat F = Source->GetPixelFormat();
    // Height and width change places: the target has W rows of H pixels, which is why the band
    // loop runs to W.
    if (!AllocateLike(*Target, Source, H, W, F))
        return false;
    TRowsView From(Source, ieaRead);
    TAccessModeScope WriteOnly(Target, ieaWrite);  // fresh rows start zeroed
    std::vector<uint8_t*> Rows(BandRows);
    // A source 70 pixels wide gives bands of 32, 32 and 6 rows.
    for (int32_t R0 = 0; R0 < W; R0 += BandRows) {
        const int32_t Count = std::min(BandRows, W - R0);
        // All rows of the band are mapped before the sweep, because every source row writes into
        // each of them. The pointers serve until UnmapAllRows at the end of the band.
        for (int32_t I = 0; I < Count; ++I)
            Rows[size_t(I)] = Target->MapRow(R0 + I);
        // Picks the pixel size once per band, outside the inner loops. Formats with no whole-byte
        // size would also fall into case 0, but Usable has already refused them in TurnInto.
        switch (F == ie1g ? 0 : BytesPerPixel(F)) {
        case 0:
            TurnBandBits(From, H, W, Rows.data(), R0, Count, Ccw);
            break;
        case 1:
            TurnBand<1>(From, H, W, Rows.data(), R0, Count, Ccw);
            break;
        case 2:
            TurnBand<2>(From, H, W, Rows.data(), R0, Count, Ccw);
            break;
        case 3:
            TurnBand<3>(From, H, W, Rows.data(), R0, Count, Ccw);
            break;
        case 4:
            TurnBand<4>(From, H, W, Rows.data(), R0, Count, Ccw);
            break;
        case 6:
            TurnBand<6>(From, H, W, Rows.data(), R0, Count, Ccw);
            break;
        // Target has been reallocated by now, so after a false return its former contents are
        // gone.
        default:
            return false;
        }
        Target->UnmapAllRows();
    }
    return true;
}

// A half turn is both flips at once: rows are taken from the bottom up and each is reversed. In a
// 4 x 3 picture, pixel (0, 0) ends at (3, 2).
bool HalfTurnInto(TIEBitmap* Source, TIEBitmap* Target)
{
    const int32_t W = Source->GetWidth(), H = Source->GetHeight();
    const TIEPixelFormat F = Source->GetPixelFormat();
    if (!AllocateLike(*Target, Source, W, H, F))
        return false;
    TAccessModeScope ReadOnly(Source, ieaRead);
    TAccessModeScope WriteOnly(Target, ieaWrite);
    for (int32_t Y = 0; Y < H; ++Y) {
        const uint8_t* From = Source->GetScanline(H - 1 - Y);
        ReverseRow(Target->GetScanline(Y), From, W, F);
    }
    return true;
}

bool CopyInto(TIEBitmap* Source, TIEBitmap* Target)
{
    const int32_t W = Source->GetWidth(), H = Source->GetHeight();
    const TIEPixelFormat F = Source->GetPixelFormat();
    if (!AllocateLike(*Target, Source, W, H, F))
        return false;
    // Rounds up to whole bytes, so a 1-bit row of 10 pixels copies 2. The product is formed in 64
    // bits to avoid overflow.
    const size_t Bytes = size_t((int64_t(W) * BitCountOf(F) + 7) / 8);
    TAccessModeScope ReadOnly(Source, ieaRead);
    TAccessModeScope WriteOnly(Target, ieaWrite);
    for (int32_t Y = 0; Y < H; ++Y) {
        const uint8_t* From = Source->GetScanline(Y);
        std::memcpy(Target->GetScanline(Y), From, Bytes);
    }
    return true;
}

// ie1g is tested apart because its pixels are smaller than a byte.
bool Usable(TIEBitmap* B)
{
    return B && !B->IsEmpty() && B->GetWidth() > 0 && B->GetHeight() > 0 &&
           (B->GetPixelFormat() == ie1g || BytesPerPixel(B->GetPixelFormat()) > 0);
}

}  // namespace

// Positive Turns count quarter turns counter-clockwise. Source and Target must differ, since
// Target is reallocated before any source pixel is read.
bool TurnInto(TIEBitmap* Source, TIEBitmap* Target, int32_t Turns)
{
    if (!Usable(Source) || !Target || Target == Source)
        return false;
    try {
        // The % operator keeps the sign of Turns, so 4 is added before the second reduction: -1
        // becomes 3, 5 becomes 1 and -4 becomes 0.
        switch (((Turns % 4) + 4) % 4) {
        case 1:
            return QuarterTurnInto(Source, Target, true);
        case 2:
            return HalfTurnInto(Source, Target);
        case 3:
            return QuarterTurnInto(Source, Target, false);
        default:
            return CopyInto(Source, Target);
        }
    } catch (...) {
        return false;
    }
}

bool TurnBitmap(TIEBitmap* Bitmap, int32_t Turns)
{
    if (!Usable(Bitmap))
        return false;
    // Whole turns change nothing, so they succeed without a second bitmap.
    if (((Turns % 4) + 4) % 4 == 0)
        return true;
    std::unique_ptr<TIEBitmap> Result = NewBitmapLike(Bitmap);
    // ReplacePixels runs only after a complete turn, so a failed one leaves Bitmap's pixels as
    // they were.
    return TurnInto(Bitmap, Result.get(), Turns) && ReplacePixels(Bitmap, Result.get());
}

bool FlipHorizontal(TIEBitmap* Bitmap)
{
    if (!Usable(Bitmap))
        return false;
    const int32_t W = Bitmap->GetWidth(), H = Bitmap->GetHeight();
    const TIEPixelFormat F = Bitmap->GetPixelFormat();
    try {
        std::vector<uint8_t> Row(size_t(Bitmap->GetRowLen()));
        TAccessModeScope Both(Bitmap, ieaRead | ieaWrite);
        for (int32_t Y = 0; Y < H; ++Y) {
            uint8_t* P = Bitmap->GetScanline(Y);
            // ReverseRow can't work in place, so it reads from this copy and writes back over the
            // scanline.
            std::memcpy(Row.data(), P, Row.size());
            ReverseRow(P, Row.data(), W, F);
        }
    } catch (...) {
        return false;
    }
    // The alpha channel is a bitmap of its own and must be mirrored too, or it would no longer
    // match the pixels. The recursion ends at a bitmap without alpha.
    if (Bitmap->HasAlphaChannel())
        return FlipHorizontal(Bitmap->GetAlphaChannel());
    return true;
}

bool FlipVertical(TIEBitmap* Bitmap)
{
    if (!Usable(Bitmap))
        return false;
    const int32_t H = Bitmap->GetHeight();
    try {
        const size_t Len = size_t(Bitmap->GetRowLen());
        std::vector<uint8_t> Top(Len), Bottom(Len);
        TAccessModeScope Both(Bitmap, ieaRead | ieaWrite);
        // Stopping at H / 2 swaps each pair once. With H = 5, rows 0 and 4 and rows 1 and 3 change
        // places while row 2 stays; running to H would swap everything back.
        for (int32_t Y = 0; Y < H / 2; ++Y) {
            // With both rows buffered, no step relies on two scanline pointers being valid
            // together. Whole rows are moved, so the pixel format doesn't matter.
            std::memcpy(Top.data(), Bitmap->GetScanline(Y), Len);
            std::memcpy(Bottom.data(), Bitmap->GetScanline(H - 1 - Y), Len);
            std::memcpy(Bitmap->GetScanline(Y), Bottom.data(), Len);
            std::memcpy(Bitmap->GetScanline(H - 1 - Y), Top.data(), Len);
        }
    } catch (...) {
        return false;
    }
    if (Bitmap->HasAlphaChannel())
        return FlipVertical(Bitmap->GetAlphaChannel());
    return true;
}
