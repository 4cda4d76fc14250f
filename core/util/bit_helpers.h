#pragma once

// Bits of packed 1-bit rows (most significant bit first), bit copies,
// the bit expansion table, byte inversion, byte-order swaps and red/blue
// channel swaps.

#include <cstdint>

#include "core/hyiedefs.h"

// Bit N of a 1-bit row (pixel N in bit 7 - N mod 8 of byte N div 8). Inline:
// the conversions call these once per pixel.
inline bool GetBitAt(const uint8_t* Row, int32_t N)
{
    return (Row[N >> 3] & (0x80 >> (N & 7))) != 0;
}

// Sets (Value true) or clears bit N.
inline void PutBitAt(uint8_t* Row, int32_t N, bool Value)
{
    const uint8_t Mask = uint8_t(0x80 >> (N & 7));
    if (Value)
        Row[N >> 3] |= Mask;
    else
        Row[N >> 3] &= uint8_t(~Mask);
}

// Copies Count bits one at a time from Source bit SourceBit to Dest bit
// DestBit.
void CopyBitsByBit(uint8_t* Dest, const uint8_t* Source, int32_t DestBit, int32_t SourceBit, int32_t Count);

// Copies Count bits from Source bit SourceBit to Dest bit DestBit, keeping
// the Dest bits before and after the range. Nothing happens when Count < 1
// or a bit position is negative. SourceBytes is the length of the Source row:
// no byte at or beyond it is read, and bits that would come from there are 0.
// Dest and Source may be the same row when DestBit <= SourceBit (a shift
// towards the row start).
void CopyBits(uint8_t* Dest, const uint8_t* Source, int32_t DestBit, int32_t SourceBit, int32_t Count,
              int64_t SourceBytes);

// Entry i: the eight pixels of the 1-bit byte i, most significant bit
// first, as three bytes each (255, 255, 255 for a set bit, 0, 0, 0 for a
// clear one). Filled by BuildBitExpandTable.
extern uint8_t BitExpandTable[256][24];
void BuildBitExpandTable();

// Not of each of Len bytes.
void InvertBytes(void* Buffer, int64_t Len);

// The byte-reversed value when Swap, else Value.
uint16_t SwapWordIf(uint16_t Value, bool Swap);
uint32_t SwapLongIf(uint32_t Value, bool Swap);

// Copies Count 3-byte pixels, exchanging bytes 0 and 2 of each.
void CopySwapRB24(void* Dest, const void* Source, int32_t Count);
// Exchanges bytes 0 and 2 of Count 3-byte pixels in place.
void SwapRBRow24(void* Buffer, int32_t Count);
// Exchanges 16-bit words 0 and 2 of Count 6-byte pixels in place.
void SwapRBRow48(void* Buffer, int32_t Count);
// Exchanges red and blue of Count palette entries.
void SwapRBPalette(TRGB* Palette, int32_t Count);
