// Searches on packed 1-bit rows, shared by the fax decoders and encoders:
// pixels of one value, and the changes of a reference row.

#include <algorithm>
#include <cstring>
#include <new>

#include "codecs/ccitt/ccitt_internal.h"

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

void TCcittReferenceChanges::MakeList()
{
    FMade = true;
    // Locals, not members: the stores into the list must not make the
    // compiler reload them.
    const uint8_t* Row = FRow;
    const int64_t W = FWidth;
    const int64_t Bytes = CcittRowBytes(FWidth);
    int32_t* Changes = FLocal;
    int64_t Room = LocalCapacity;
    int64_t Count = 0;
    // The pixel bits with white as 0 (so the pixel before the row is 0);
    // a change is a bit that differs from the one before it.
    const uint64_t Flip = FWhiteBit ? ~uint64_t(0) : 0;
    uint64_t Before = 0;
    for (int64_t At = 0; At < Bytes; At += 8) {
        // Room for the 64 changes a word can hold and the closing entries.
        if (Count + 67 > Room) {
            const int64_t Largest = std::min<int64_t>(W, MaxListed) + 67;
            if (Room >= Largest)
                return;  // too many changes: searched in the bits
            try {
                FHeap.resize(size_t(Largest));
            } catch (const std::bad_alloc&) {
                return;  // the coders never raise: searched in the bits
            }
            std::memcpy(FHeap.data(), Changes, size_t(Count) * sizeof(int32_t));
            Changes = FHeap.data();
            Room = Largest;
        }
        const uint64_t Word = CcittLoad64(Row, At, Bytes) ^ Flip;
        uint64_t Found = Word ^ ((Word >> 1) | (Before << 63));
        Before = Word & 1;
        const int64_t First = At * 8;
        if (W - First < 64)
            Found &= ~uint64_t(0) << (64 - (W - First));  // pixels past the row
        while (Found) {
            const int Zeros = __builtin_clzll(Found);
            Changes[Count++] = int32_t(First + Zeros);
            Found ^= (uint64_t(1) << 63) >> Zeros;
        }
    }
    for (int i = 0; i < 3; ++i)
        Changes[Count + i] = FWidth;
    FChanges = Changes;
    FCount = Count;
}

void TCcittReferenceChanges::FindInBits(int64_t A0, bool IsBlack, int64_t& B1, int64_t& B2) const
{
    const int Colour = IsBlack ? 1 - FWhiteBit : FWhiteBit;
    // The first pixel at or after A0 of the current colour (A0 itself before
    // the row, where it is white), then the first of the other colour.
    const int64_t P = A0 < 0 && !IsBlack ? A0 : CcittFindBit(FRow, A0, FWidth, Colour);
    B1 = CcittFindBit(FRow, P, FWidth, 1 - Colour);
    B2 = CcittFindBit(FRow, B1, FWidth, Colour);
}
