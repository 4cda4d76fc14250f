// Searches and fills on packed 1-bit rows, shared by the fax decoders and
// encoders.

#include <algorithm>
#include <cstring>

#include "codecs/ccitt_internal.h"

int32_t CcittFindBitFromByte(const uint8_t* Row, int64_t At, int32_t Width, int Bit)
{
    // Look for a set bit in the row as it is (Bit 1) or inverted (Bit 0).
    const uint8_t Flip = Bit ? 0x00 : 0xFF;
    const int64_t Bytes = CcittRowBytes(Width);
    for (; At + 8 <= Bytes; At += 8) {
        uint64_t Word;
        std::memcpy(&Word, Row + At, 8);
        if (Word != (Bit ? 0 : ~uint64_t(0))) {
            for (;; ++At) {
                const uint32_t Byte = uint8_t(Row[At] ^ Flip);
                if (Byte)
                    return int32_t(std::min<int64_t>(At * 8 + __builtin_clz(Byte) - 24, Width));
            }
        }
    }
    for (; At < Bytes; ++At) {
        const uint32_t Byte = uint8_t(Row[At] ^ Flip);
        if (Byte)
            return int32_t(std::min<int64_t>(At * 8 + __builtin_clz(Byte) - 24, Width));
    }
    return Width;
}

void CcittPaintBlack(uint8_t* Row, int64_t X, int64_t Count, int32_t Width)
{
    if (X < 0 || X >= Width)
        return;
    Count = std::min<int64_t>(Count, Width - X);
    if (Count <= 0)
        return;
    int64_t End = X + Count;  // exclusive
    int64_t At = X >> 3;
    const int64_t Last = (End - 1) >> 3;
    const uint8_t Head = uint8_t(0xFFu >> (X & 7));
    const uint8_t Tail = uint8_t(0xFFu << (7 - ((End - 1) & 7)));
    if (At == Last) {
        Row[At] &= uint8_t(~(Head & Tail));
        return;
    }
    Row[At] &= uint8_t(~Head);
    if (Last - At > 1)
        std::memset(Row + At + 1, 0, size_t(Last - At - 1));
    Row[Last] &= uint8_t(~Tail);
}
