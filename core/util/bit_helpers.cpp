/*
 * Works on packed rows whose first pixel is the top bit of byte 0, and on byte, word and pixel
 * buffers that are copied or changed in place. The block copy fills each destination byte from an
 * eight-bit window of the source, so neither side needs to start on a byte boundary.
 * BitExpandTable is the one piece of shared state: it is all zero until BuildBitExpandTable has
 * run, so that call must come before any lookup.
 */
#include "core/util/bit_helpers.h"

#include <algorithm>

#include "core/util/numeric_routines.h"

void CopyBitsByBit(uint8_t* Dest, const uint8_t* Source, int32_t DestBit, int32_t SourceBit, int32_t Count)
{
    // No source length is known here, so the caller must keep both bit ranges inside their rows.
    for (int32_t i = 0; i < Count; ++i)
        PutBitAt(Dest, DestBit + i, GetBitAt(Source, SourceBit + i));
}

namespace {

// The eight bits starting at bit Pos of Source, first bit in bit 7; bytes at
// or beyond Limit read as 0.
uint8_t ReadEightBits(const uint8_t* Source, int64_t Pos, int64_t Limit)
{
    const int64_t index = Pos >> 3;
    const int shift = int(Pos & 7);
    const uint32_t hi = index < Limit ? Source[index] : 0;
    // With shift 0 the first byte supplies all eight bits. With shift 3 the result is the low five
    // bits of hi followed by the top three of lo.
    const uint32_t lo = (shift != 0 && index + 1 < Limit) ? Source[index + 1] : 0;
    return uint8_t((((hi << 8) | lo) << shift) >> 8);
}

}  // namespace

void CopyBits(uint8_t* Dest, const uint8_t* Source, int32_t DestBit, int32_t SourceBit, int32_t Count,
              int64_t SourceBytes)
{
    if (Count < 1 || DestBit < 0 || SourceBit < 0)
        return;
    const int64_t limit = std::max<int64_t>(SourceBytes, 0);
    // Positions are held in 64 bits because a start bit plus Count can pass the int32 range.
    int64_t d = DestBit;
    int64_t s = SourceBit;
    int64_t remaining = Count;
    // One destination byte (or the part of it in range) per step, in
    // ascending order, so an in-place shift towards the start reads each
    // source byte before it is overwritten.
    while (remaining > 0) {
        const int offset = int(d & 7);
        // Each step stops at a destination byte boundary. DestBit 5 with Count 10 takes 3 bits
        // under mask 0x07, then 7 bits under mask 0xFE.
        const int n = int(std::min<int64_t>(8 - offset, remaining));
        const uint8_t bits = uint8_t(ReadEightBits(Source, s, limit) >> (8 - n));
        const int shift = 8 - offset - n;
        const uint8_t mask = uint8_t(((1u << n) - 1) << shift);
        uint8_t& target = Dest[d >> 3];
        target = uint8_t((target & ~mask) | ((bits << shift) & mask));
        d += n;
        s += n;
        remaining -= n;
    }
}

uint8_t BitExpandTable[256][24];

void BuildBitExpandTable()
{
    for (int i = 0; i < 256; ++i)
        for (int bit = 0; bit < 8; ++bit) {
            // Entry 0xA0 gets 255 in bytes 0-2 and 6-8, and 0 elsewhere.
            const uint8_t v = (i & (0x80 >> bit)) ? 255 : 0;
            std::fill_n(&BitExpandTable[i][bit * 3], 3, v);
        }
}

void InvertBytes(void* Buffer, int64_t Len)
{
    uint8_t* p = static_cast<uint8_t*>(Buffer);
    for (int64_t i = 0; i < Len; ++i)
        p[i] = uint8_t(~p[i]);
}

uint16_t SwapWordIf(uint16_t Value, bool Swap)
{
    return Swap ? Swap16(Value) : Value;
}

uint32_t SwapLongIf(uint32_t Value, bool Swap)
{
    return Swap ? Swap32(Value) : Value;
}

void CopySwapRB24(void* Dest, const void* Source, int32_t Count)
{
    uint8_t* d = static_cast<uint8_t*>(Dest);
    const uint8_t* s = static_cast<const uint8_t*>(Source);
    for (int32_t i = 0; i < Count; ++i, d += 3, s += 3) {
        // The whole pixel is read before any byte is written, so Dest may be the same buffer as
        // Source.
        const uint8_t b0 = s[0];
        const uint8_t b1 = s[1];
        const uint8_t b2 = s[2];
        d[0] = b2;
        d[1] = b1;
        d[2] = b0;
    }
}

void SwapRBRow24(void* Buffer, int32_t Count)
{
    uint8_t* p = static_cast<uint8_t*>(Buffer);
    for (int32_t i = 0; i < Count; ++i, p += 3)
        std::swap(p[0], p[2]);
}

void SwapRBRow48(void* Buffer, int32_t Count)
{
    uint8_t* p = static_cast<uint8_t*>(Buffer);
    for (int32_t i = 0; i < Count; ++i, p += 6) {
        // Both bytes of a word move together, so the samples keep their byte order.
        std::swap(p[0], p[4]);
        std::swap(p[1], p[5]);
    }
}

void SwapRBPalette(TRGB* Palette, int32_t Count)
{
    for (int32_t i = 0; i < Count; ++i)
        std::swap(Palette[i].r, Palette[i].b);
}
