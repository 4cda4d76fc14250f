// TIFF LZW decoding, one piece of output per call. The string table keeps
// each entry as its prefix code and last byte, so adding an entry never
// allocates; a string is written out by walking its prefixes from the end.

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "codecs/lzw/tiflzw.h"
#include "core/util/numeric_routines.h"

namespace {

constexpr int32_t ClearCode = 256;
constexpr int32_t EndCode = 257;
constexpr int32_t FirstFree = 258;
constexpr int32_t TableSize = 4098;
constexpr int32_t MaxString = TableSize;  // no string is longer than the table has entries

struct TLzwDecoder {
    const uint8_t* Data = nullptr;
    int64_t DataSize = 0;
    int64_t BitPos = 0;
    int32_t OutSize = 0;
    bool Reversed = false;  // FillOrder 2

    std::vector<uint8_t> Out;
    int64_t OutCount = 0;

    int32_t Width = 9;
    int32_t NextFree = FirstFree;
    int32_t Previous = -1;
    bool Failed = false;
    bool EndedEarly = false;

    std::array<uint16_t, TableSize> Prefix{};
    std::array<uint8_t, TableSize> Last{};
    std::array<uint8_t, TableSize> First{};
    std::array<uint16_t, TableSize> Length{};

    TLzwDecoder()
    {
        for (int32_t i = 0; i < 256; ++i) {
            Last[i] = First[i] = uint8_t(i);
            Length[i] = 1;
        }
        // Clear and end of information stand for no bytes.
    }
};

// The next code, or -1 when the data end before it. A code of up to 12 bits
// starting anywhere in a byte lies within three bytes; near the end of the
// data only the bytes that exist are looked at.
inline int32_t ReadCode(TLzwDecoder& D)
{
    if (D.BitPos + D.Width > D.DataSize * 8)
        return -1;
    const int64_t At = D.BitPos >> 3;
    const int Shift = int(D.BitPos & 7);
    const uint8_t* P = D.Data + At;
    uint32_t Word;
    if (At + 3 <= D.DataSize) {
        Word = uint32_t(P[0]) << 24 | uint32_t(P[1]) << 16 | uint32_t(P[2]) << 8;
        if (D.Reversed)
            Word = uint32_t(ReversedBitsTable[P[0]]) << 24 | uint32_t(ReversedBitsTable[P[1]]) << 16 |
                   uint32_t(ReversedBitsTable[P[2]]) << 8;
    } else {
        Word = 0;
        for (int i = 0; At + i < D.DataSize; ++i)
            Word |= uint32_t(D.Reversed ? ReversedBitsTable[P[i]] : P[i]) << (24 - 8 * i);
    }
    D.BitPos += D.Width;
    return int32_t((Word << Shift) >> (32 - D.Width));
}

void Reset(TLzwDecoder& D)
{
    D.NextFree = FirstFree;
    D.Width = 9;
}

// The string of Prev followed by the first byte of the string of Code.
// False when the table is full.
bool AddEntry(TLzwDecoder& D, int32_t Prev, int32_t Code)
{
    const int32_t E = D.NextFree;
    if (E >= TableSize)
        return false;
    D.Prefix[E] = uint16_t(Prev);
    D.Last[E] = D.First[Code];
    D.First[E] = D.Length[Prev] > 0 ? D.First[Prev] : D.First[Code];
    D.Length[E] = uint16_t(D.Length[Prev] + 1);
    ++D.NextFree;
    if (D.NextFree == 511)
        D.Width = 10;
    else if (D.NextFree == 1023)
        D.Width = 11;
    else if (D.NextFree == 2047)
        D.Width = 12;
    return D.NextFree <= 4096;
}

// The buffer keeps room for a table's longest string past OutSize, and
// decoding stops as soon as OutSize bytes are there, so a string normally
// fits; only lengths grown through stale entries of hostile data make it grow.
inline void Emit(TLzwDecoder& D, int32_t Code)
{
    if (Code < 256) {
        D.Out[size_t(D.OutCount++)] = uint8_t(Code);
        return;
    }
    const int64_t Len = D.Length[Code];
    if (D.OutCount + Len > int64_t(D.Out.size())) [[unlikely]]
        D.Out.resize(size_t((D.OutCount + Len + 1023) / 1024 * 1024), 0);
    uint8_t* const Start = D.Out.data() + D.OutCount;
    uint8_t* P = Start + Len;
    for (int32_t C = Code; P > Start;) {
        *--P = D.Last[C];
        C = D.Prefix[C];
    }
    D.OutCount += Len;
}

uint8_t* Decode(TLzwDecoder& D)
{
    if (D.Failed)
        return nullptr;
    const int64_t OutSize = D.OutSize;
    // Bytes the previous call decoded beyond its share come first.
    if (D.OutCount > OutSize) {
        std::memmove(D.Out.data(), D.Out.data() + OutSize, size_t(D.OutCount - OutSize));
        D.OutCount -= OutSize;
    } else {
        D.OutCount = 0;
    }
    while (D.OutCount < OutSize) {
        int32_t Code = ReadCode(D);
        if (Code < 0)
            break;
        if (D.Previous == -1)
            D.Previous = Code;
        if (Code == ClearCode) {
            Reset(D);
            Code = ReadCode(D);
            if (Code < 0 || Code == EndCode)
                break;
            if (Code >= FirstFree) {
                D.Failed = true;
                return nullptr;
            }
            Emit(D, Code);
            D.Previous = Code;
            continue;
        }
        if (Code == EndCode)
            break;
        if (Code >= D.NextFree) {
            if (Code > D.NextFree)
                break;
            // The code being defined right now: the previous string and its
            // own first byte.
            if (!AddEntry(D, D.Previous, D.Previous)) {
                D.Failed = true;
                return nullptr;
            }
            Emit(D, Code);
            D.Previous = Code;
            continue;
        }
        Emit(D, Code);
        if (!AddEntry(D, D.Previous, Code)) {
            D.Failed = true;
            return nullptr;
        }
        D.Previous = Code;
    }
    if (D.OutCount < OutSize)
        D.EndedEarly = true;
    return D.Out.data();
}

}  // namespace

uint8_t* TiffLzwDecode(const uint8_t* Data, int64_t DataSize, int32_t OutSize, void*& State, int32_t FillOrder)
{
    if (!Data) {
        delete static_cast<TLzwDecoder*>(State);
        State = nullptr;
        return nullptr;
    }
    if (!State) {
        auto* D = new TLzwDecoder;
        D->Data = Data;
        D->DataSize = std::max<int64_t>(DataSize, 0);
        D->Reversed = FillOrder == 2;
        D->OutSize = std::max(OutSize, 0);
        D->Out.assign(size_t(D->OutSize) + MaxString + 1, 0);
        State = D;
    }
    return Decode(*static_cast<TLzwDecoder*>(State));
}

bool TiffLzwEndedEarly(const void* State)
{
    return State && static_cast<const TLzwDecoder*>(State)->EndedEarly;
}
