/*
 * Keeps at most one block of rows, replacing it through FreeBits when the size or depth changes;
 * the fields are set only once the new block is there, so a null Bits goes with zero sizes.
 */
#include "core/dib/work_bitmap.h"

#include "core/util/memory_helpers.h"
#include "core/util/numeric_routines.h"

TIEWorkBitmap::TIEWorkBitmap(int32_t Width, int32_t Height, int32_t BitsPerPixel)
{
    if (Width > 0 && Height > 0)
        Allocate(Width, Height, BitsPerPixel);
}

TIEWorkBitmap::~TIEWorkBitmap()
{
    FreeBits();
}

bool TIEWorkBitmap::Allocate(int32_t NewWidth, int32_t NewHeight, int32_t NewBitsPerPixel)
{
    if (Bits && NewWidth == Width && NewHeight == Height && NewBitsPerPixel == BitsPerPixel)
        return true;
    // Freed before the checks, so a refused size or failed request leaves the bitmap empty.
    FreeBits();
    if (NewWidth < 1 || NewHeight < 1 || NewBitsPerPixel < 1 || NewBitsPerPixel > 64)
        return false;
    const int64_t Row = RowLength(NewWidth, NewBitsPerPixel, 32);
    const int64_t Size = Row * NewHeight;
    // The row length must also fit the int32 RowLen field.
    if (Row <= 0 || Row > INT32_MAX || Size > MaxMemoryBlockSize())
        return false;
    Bits = static_cast<uint8_t*>(SmallOrGlobalAlloc(Size));
    if (!Bits)
        return false;
    Width = NewWidth;
    Height = NewHeight;
    BitsPerPixel = NewBitsPerPixel;
    RowLen = int32_t(Row);
    return true;
}

void TIEWorkBitmap::FreeBits()
{
    void* Block = Bits;
    SmallOrGlobalFree(Block);
    Bits = nullptr;
    Width = Height = BitsPerPixel = RowLen = 0;
}
