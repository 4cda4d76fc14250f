// The selection mask's storage, pixel access, bounding box, full flag, runs
// and moves.

#include "core/mask/iemask.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#include "core/util/bit_helpers.h"
#include "core/util/numeric_routines.h"
#include "platform/system/exceptions.h"

namespace {

// The number of whole bytes and the leftover bits that hold Width 1-bit
// pixels.
struct TBitSpan {
    // Bytes filled completely by pixels; as an index it is also the byte that holds the leftover
    // bits.
    int64_t WholeBytes;
    // Pixels in the last, partly used byte, 0 to 7, starting at its most significant bit.
    int32_t RestBits;
};

// A width of 13 gives one whole byte and 5 leftover bits. Row padding is not counted.
TBitSpan BitSpanOf(int32_t Width)
{
    return {Width / 8, Width % 8};
}

}  // namespace

TIEMask::TIEMask() = default;

TIEMask::~TIEMask() = default;

// ---------------------------------------------------------------------------
// Storage

void TIEMask::Allocate(int32_t NewWidth, int32_t NewHeight, int32_t NewBitsPerPixel)
{
    FreeBits();
    // The bounds and Full are reset before any exit, so a size below 1 or a failed allocation
    // leaves a consistent 0 x 0 mask instead of statements about freed pixels.
    SetEmptyBox();
    Full = false;
    if (NewWidth < 1 || NewHeight < 1 || NewBitsPerPixel < 1)
        return;
    const int64_t Len = RowLength(NewWidth, NewBitsPerPixel, 32);
    const int64_t Size = Len * NewHeight;
    // The row length must fit RowLen, which is 32 bits wide.
    if (Len <= 0 || Len > std::numeric_limits<int32_t>::max() || Size / NewHeight != Len)
        throw EOutOfMemory();
    try {
        Bits.assign(size_t(Size), 0);
    } catch (const std::bad_alloc&) {
        // Both ways a vector can refuse the size, no memory or more than its maximum length, reach
        // the caller as one exception type.
        throw EOutOfMemory();
    } catch (const std::length_error&) {
        throw EOutOfMemory();
    }
    // The sizes are stored only once the block exists, so they never describe rows that could not
    // be allocated.
    Width = NewWidth;
    Height = NewHeight;
    BitsPerPixel = NewBitsPerPixel;
    RowLen = int32_t(Len);
}

void TIEMask::Resize(int32_t NewWidth, int32_t NewHeight)
{
    // An unchanged size returns before anything is freed, which keeps the pixels, box, Full and
    // display cache.
    if (NewWidth == Width && NewHeight == Height)
        return;
    const int32_t OldWidth = Width, OldHeight = Height, OldRowLen = RowLen, Depth = BitsPerPixel;
    const bool WasFull = Full;
    const int32_t BX1 = X1, BY1 = Y1, BX2 = X2, BY2 = Y2;
    std::vector<uint8_t> Old;
    // The old block is moved out first, because Allocate starts by freeing Bits. The old sizes and
    // box are saved above for the same reason.
    Old.swap(Bits);

    Allocate(NewWidth, NewHeight, Depth);
    if (Bits.empty())
        return;
    const int32_t Rows = std::min(OldHeight, Height);
    // Whole row bytes are copied, so pixels beyond the new width can come along. Going from 20 to
    // 10 pixels at 1 bit, both rows take 4 bytes and bits 10 to 19 are copied too; ClearPixelsFrom
    // then removes them.
    const size_t Bytes = size_t(std::min(OldRowLen, RowLen));
    const int32_t KeptWidth = std::min(OldWidth, Width);
    for (int32_t Y = 0; Y < Rows; ++Y) {
        uint8_t* Row = GetScanline(Y);
        std::memcpy(Row, Old.data() + int64_t(OldRowLen) * (OldHeight - Y - 1), Bytes);
        // Whatever lay beyond the kept pixels (cut pixels, row padding) must
        // not reappear as pixels of the new area.
        ClearPixelsFrom(Row, KeptWidth);
    }

    // Shrinking keeps a full mask full; new area is zero.
    Full = WasFull && Width <= OldWidth && Height <= OldHeight;
    // The box returns only if its top-left corner is still inside; otherwise the empty box set by
    // Allocate stands. A box over columns 5 to 30 becomes 5 to 19 at width 20. It is cut, not
    // recomputed, so it may be looser than the remaining pixels.
    if (BX1 != IEMaskEmptyBox && BX1 < Width && BY1 < Height) {
        X1 = BX1;
        Y1 = BY1;
        X2 = BX2;
        Y2 = BY2;
        ClampBoxToMask();
    }
}

void TIEMask::ClearPixelsFrom(uint8_t* Row, int32_t X)
{
    if (BitsPerPixel == 8) {
        std::memset(Row + X, 0, size_t(RowLen - X));
    } else if (BitsPerPixel == 1) {
        // With X = 10, Byte is 1 and the mask is 0xFF00 >> 2 cut to 0xC0, which keeps pixels 8 and
        // 9 of that byte; the bytes from 2 on are then zeroed. When X is a multiple of 8 no byte
        // is shared and only the memset runs.
        int64_t Byte = X / 8;
        if (X % 8 != 0)
            Row[Byte++] &= uint8_t(0xFF00 >> (X % 8));
        std::memset(Row + Byte, 0, size_t(RowLen - Byte));
    }
}

void TIEMask::FreeBits()
{
    // Swapping with a temporary gives the memory back, whereas clear() would keep the capacity.
    std::vector<uint8_t>().swap(Bits);
    std::vector<uint8_t>().swap(Cache);
    CacheSourceX.clear();
    CacheSourceY.clear();
    CacheWidth = 0;
    CacheHeight = 0;
    Width = 0;
    Height = 0;
    BitsPerPixel = 0;
    RowLen = 0;
}

uint8_t* TIEMask::GetScanline(int32_t Row)
{
    return Bits.data() + int64_t(RowLen) * (int64_t(Height) - Row - 1);
}

const uint8_t* TIEMask::GetScanline(int32_t Row) const
{
    return Bits.data() + int64_t(RowLen) * (int64_t(Height) - Row - 1);
}

// ---------------------------------------------------------------------------
// Pixels

int32_t TIEMask::GetPixel(int32_t X, int32_t Y) const
{
    if (X < 0 || Y < 0 || X >= Width || Y >= Height)
        return 0;
    const uint8_t* Row = GetScanline(Y);
    if (BitsPerPixel == 1)
        return GetBitAt(Row, X) ? 1 : 0;
    if (BitsPerPixel == 8)
        return Row[X];
    return 0;
}

void TIEMask::SetPixel(int32_t X, int32_t Y, int32_t Value)
{
    if (X < 0 || Y < 0 || X >= Width || Y >= Height)
        return;
    if (BitsPerPixel != 1 && BitsPerPixel != 8)
        return;
    // The box only grows here. Clearing a pixel on its edge leaves it too large until
    // SyncBoundingBox runs.
    if (Value != 0)
        GrowBox(X, Y, X, Y);
    uint8_t* Row = GetScanline(Y);
    if (BitsPerPixel == 1) {
        PutBitAt(Row, X, Value != 0);
        if (Value == 0)
            Full = false;
    } else {
        Row[X] = uint8_t(Value);
        if (uint8_t(Value) != 255)
            Full = false;
    }
}

void TIEMask::Fill(int32_t Value)
{
    // The byte is written as it is, padding included. On a 1-bit mask a Value of 1 would therefore
    // set only the last pixel of each group of eight.
    std::fill(Bits.begin(), Bits.end(), uint8_t(Value));
    Full = Value == 255;
}

void TIEMask::Clear()
{
    Fill(0);
    SetEmptyBox();
}

// ---------------------------------------------------------------------------
// Box and full flag

void TIEMask::SetEmptyBox()
{
    X1 = IEMaskEmptyBox;
    Y1 = IEMaskEmptyBox;
    X2 = 0;
    Y2 = 0;
}

void TIEMask::GrowBox(int64_t Left, int64_t Top, int64_t Right, int64_t Bottom)
{
    // The first rectangle replaces the empty box, later ones are merged. The max with 0 keeps the
    // upper limit from dropping below the lower one, which std::clamp does not allow.
    if (IsEmpty()) {
        X1 = int32_t(std::clamp<int64_t>(Left, 0, std::max(Width - 1, 0)));
        Y1 = int32_t(std::clamp<int64_t>(Top, 0, std::max(Height - 1, 0)));
        X2 = int32_t(std::clamp<int64_t>(Right, 0, std::max(Width - 1, 0)));
        Y2 = int32_t(std::clamp<int64_t>(Bottom, 0, std::max(Height - 1, 0)));
        return;
    }
    X1 = int32_t(std::min<int64_t>(X1, Left));
    Y1 = int32_t(std::min<int64_t>(Y1, Top));
    X2 = int32_t(std::max<int64_t>(X2, Right));
    Y2 = int32_t(std::max<int64_t>(Y2, Bottom));
    ClampBoxToMask();
}

void TIEMask::ClampBoxToMask()
{
    // Call this only with a non-empty box: clamping would turn the IEMaskEmptyBox marker into an
    // ordinary coordinate and IsEmpty would become false.
    const int32_t MaxX = std::max(Width - 1, 0), MaxY = std::max(Height - 1, 0);
    X1 = std::clamp(X1, 0, MaxX);
    Y1 = std::clamp(Y1, 0, MaxY);
    X2 = std::clamp(X2, 0, MaxX);
    Y2 = std::clamp(Y2, 0, MaxY);
}

void TIEMask::SyncBoundingBox()
{
    SetEmptyBox();
    if (BitsPerPixel != 1 && BitsPerPixel != 8)
        return;
    // Left starts past the last column and Right before the first, so the first row with a pixel
    // replaces both. Top stays -1 until such a row is found and doubles as the "nothing found"
    // sign.
    int32_t Left = Width, Right = -1, Top = -1, Bottom = -1;
    for (int32_t Y = 0; Y < Height; ++Y) {
        const uint8_t* Row = GetScanline(Y);
        int32_t First = -1, Last = -1;
        if (BitsPerPixel == 8) {
            for (int32_t X = 0; X < Width; ++X)
                if (Row[X]) {
                    First = X;
                    break;
                }
            if (First < 0)
                continue;
            // The backward scan may stop at First, which is known to be nonzero, so Last is set
            // for each row that gets here.
            for (int32_t X = Width - 1; X >= First; --X)
                if (Row[X]) {
                    Last = X;
                    break;
                }
        } else {
            // Whole zero bytes are skipped; only the bits inside the width
            // count.
            for (int32_t X = 0; X < Width; X += (X % 8 == 0 && Row[X / 8] == 0) ? 8 : 1)
                if (GetBitAt(Row, X)) {
                    First = X;
                    break;
                }
            if (First < 0)
                continue;
            for (int32_t X = Width - 1; X >= First; --X)
                if (GetBitAt(Row, X)) {
                    Last = X;
                    break;
                }
        }
        Left = std::min(Left, First);
        Right = std::max(Right, Last);
        if (Top < 0)
            Top = Y;
        Bottom = Y;
    }
    if (Top < 0)
        return;
    X1 = Left;
    Y1 = Top;
    X2 = Right;
    Y2 = Bottom;
}

void TIEMask::SyncFull()
{
    // The scans can only turn this to false, and they stop at the first row that is not full.
    Full = true;
    if (BitsPerPixel == 8) {
        for (int32_t Y = 0; Y < Height && Full; ++Y) {
            const uint8_t* Row = GetScanline(Y);
            Full = std::all_of(Row, Row + Width, [](uint8_t B) { return B == 255; });
        }
    } else if (BitsPerPixel == 1) {
        const TBitSpan Span = BitSpanOf(Width);
        // For a width of 13, RestBits is 5 and the mask is 0xF8, so padding bits do not affect the
        // result. With no leftover bits the byte after the whole ones is not read, as it may lie
        // past the row.
        const uint8_t RestMask = uint8_t(0xFF00 >> Span.RestBits);
        for (int32_t Y = 0; Y < Height && Full; ++Y) {
            const uint8_t* Row = GetScanline(Y);
            Full = std::all_of(Row, Row + Span.WholeBytes, [](uint8_t B) { return B == 255; }) &&
                   (Span.RestBits == 0 || (Row[Span.WholeBytes] & RestMask) == RestMask);
        }
    }
}

// ---------------------------------------------------------------------------
// Runs

int32_t TIEMask::DrawSpan(int32_t Value, int32_t SpanX1, int32_t Y, int32_t SpanX2)
{
    // The size test also protects the clamp of Y below, whose upper limit would be -1 without
    // rows.
    if ((BitsPerPixel != 1 && BitsPerPixel != 8) || Width < 1 || Height < 1)
        return 0;
    SpanX1 = std::max(SpanX1, 0);
    SpanX2 = std::min(SpanX2, Width - 1);
    Y = std::clamp(Y, 0, Height - 1);
    if (SpanX2 < SpanX1)
        return 0;
    uint8_t* Row = GetScanline(Y);
    if (BitsPerPixel == 8) {
        std::memset(Row + SpanX1, uint8_t(Value), size_t(SpanX2 - SpanX1 + 1));
        if (uint8_t(Value) != 255)
            Full = false;
    } else {
        const bool Set = Value == 1;
        // A run from 5 to 30 sets bits 5 to 7 singly, bytes 1 and 2 (pixels 8 to 23) at once, then
        // bits 24 to 30 singly. A run inside one byte never reaches the memset.
        int32_t X = SpanX1;
        for (; X <= SpanX2 && X % 8 != 0; ++X)
            PutBitAt(Row, X, Set);
        // Whole bytes in the middle at once.
        const int32_t WholeEnd = X + (SpanX2 - X + 1) / 8 * 8;
        if (WholeEnd > X) {
            std::memset(Row + X / 8, Set ? 0xFF : 0x00, size_t((WholeEnd - X) / 8));
            X = WholeEnd;
        }
        for (; X <= SpanX2; ++X)
            PutBitAt(Row, X, Set);
        // Setting pixels may complete the mask, but Full is not raised here; SyncFull has to find
        // that out.
        if (!Set)
            Full = false;
    }
    return SpanX2 - SpanX1 + 1;
}

// ---------------------------------------------------------------------------
// Moving the content

void TIEMask::Offset(int32_t& DX, int32_t& DY, bool Crop)
{
    if (IsEmpty())
        SyncBoundingBox();
    if (IsEmpty())
        return;
    // The box fields are public and may have been set beyond the mask; the row and column loops
    // below rely on them being inside.
    ClampBoxToMask();
    if (Crop) {
        if (DX == 0 && DY == 0)
            return;
        // What would leave the mask is cut off the box (and so lost).
        const int64_t Left = std::max<int64_t>(X1, -int64_t(DX));
        const int64_t Top = std::max<int64_t>(Y1, -int64_t(DY));
        // At width 100, a box over columns 10 to 50 moved by 60 is cut to 10 to 39, which lands on
        // 70 to 99. The 64-bit arithmetic keeps extreme shifts from overflowing.
        const int64_t Right = std::min<int64_t>(X2, int64_t(Width) - 1 - DX);
        const int64_t Bottom = std::min<int64_t>(Y2, int64_t(Height) - 1 - DY);
        if (Right < Left || Bottom < Top || (BitsPerPixel != 1 && BitsPerPixel != 8)) {
            // Everything left the mask.
            Clear();
            return;
        }
        X1 = int32_t(Left);
        Y1 = int32_t(Top);
        X2 = int32_t(Right);
        Y2 = int32_t(Bottom);
    } else {
        // In the same example a DX of 60 is reduced to 49 and a DX of -30 to -10. Both limits
        // enclose 0, so a shift can shrink to nothing but not change direction.
        DX = std::max(std::min(DX, Width - 1 - X2), -X1);
        DY = std::max(std::min(DY, Height - 1 - Y2), -Y1);
        if (DX == 0 && DY == 0)
            return;
        if (X2 < X1 || Y2 < Y1 || (BitsPerPixel != 1 && BitsPerPixel != 8)) {
            Clear();
            return;
        }
    }
    const int32_t BoxWidth = X2 - X1 + 1;
    if (BitsPerPixel == 1) {
        const int64_t ScratchLen = (int64_t(BoxWidth) + 7) / 8;
        // The box is saved first because its old and new places may overlap. Each scratch row
        // starts at bit 0, so X1 is the source position when saving and X1 + DX the target when
        // putting back.
        std::vector<uint8_t> Scratch(size_t(ScratchLen * (Y2 - Y1 + 1)), 0);
        for (int32_t Y = Y1; Y <= Y2; ++Y)
            CopyBits(Scratch.data() + ScratchLen * (Y - Y1), GetScanline(Y), 0, X1, BoxWidth, RowLen);
        // This clears the whole block, so pixels outside the box are dropped, not moved. A box
        // that is too small loses content here.
        std::fill(Bits.begin(), Bits.end(), 0);
        for (int32_t Y = Y1; Y <= Y2; ++Y)
            CopyBits(GetScanline(Y + DY), Scratch.data() + ScratchLen * (Y - Y1), X1 + DX, 0, BoxWidth, ScratchLen);
    } else {
        const std::vector<uint8_t> Copy = Bits;
        std::fill(Bits.begin(), Bits.end(), 0);
        for (int32_t Y = Y1; Y <= Y2; ++Y) {
            const int64_t ToY = int64_t(Y) + DY;
            if (ToY < 0 || ToY >= Height)
                continue;
            // Same bottom-up address as GetScanline, which cannot be used because it points into
            // Bits, already zeroed.
            const uint8_t* From = Copy.data() + int64_t(RowLen) * (Height - Y - 1);
            uint8_t* To = GetScanline(int32_t(ToY));
            for (int32_t X = X1; X <= X2; ++X) {
                const int64_t ToX = int64_t(X) + DX;
                if (ToX >= 0 && ToX < Width)
                    To[ToX] = From[X];
            }
        }
    }
    // A nonzero shift leaves at least one row or column without source pixels, and that stays
    // zero.
    Full = false;
    X1 = int32_t(std::clamp<int64_t>(int64_t(X1) + DX, 0, Width - 1));
    Y1 = int32_t(std::clamp<int64_t>(int64_t(Y1) + DY, 0, Height - 1));
    X2 = int32_t(std::clamp<int64_t>(int64_t(X2) + DX, 0, Width - 1));
    Y2 = int32_t(std::clamp<int64_t>(int64_t(Y2) + DY, 0, Height - 1));
}
