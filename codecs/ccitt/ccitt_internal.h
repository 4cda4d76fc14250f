#pragma once

// Shared plumbing of the fax decoders and encoders: bit peeking, the code
// lookup tables, and the searches and fills on packed 1-bit rows.

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

// ---- Code lookup tables (built at compile time in ccitt_tables.cpp) --------

// Run codes whose first 8 bits are not all zero are at most 13 bits long, so
// the next 13 bits pick the code directly. Entry: CcittRunCodes index << 4 |
// code length.
inline constexpr int CcittRunLookupBits = 13;
extern const std::array<std::array<uint16_t, 1u << CcittRunLookupBits>, 2> CcittRunLookup;

// The mode codes are at most 12 bits long. Entry: mode << 4 | code length;
// bit strings that match no mode code give mode 0 with length 12.
inline constexpr int CcittModeLookupBits = 12;
extern const std::array<uint8_t, 1u << CcittModeLookupBits> CcittModeLookup;

// Results of CcittLookupRun beside the table indexes.
inline constexpr int32_t CcittRunEndOfData = 127;  // reads as a 32-bit end of line
inline constexpr int32_t CcittRunNoCode = 128;     // 32 zero bits

// ---- Reading bits -----------------------------------------------------------

// The 32 bits at bit BitPos, next bit in the most significant place. Only the
// four bytes at BitPos / 8 are looked at (the low BitPos % 8 bits of the
// result are 0); bytes at or beyond Size read as 0. Msb: FillOrder 1.
inline uint32_t CcittPeek32(const uint8_t* Data, int64_t Size, int64_t BitPos, bool Msb)
{
    const int64_t At = BitPos >> 3;
    uint32_t Word = 0;
    if (At >= 0 && At + 4 <= Size) {
        std::memcpy(&Word, Data + At, 4);
        if constexpr (std::endian::native == std::endian::little)
            Word = __builtin_bswap32(Word);
    } else {
        for (int64_t i = 0; i < 4; ++i)
            if (At + i >= 0 && At + i < Size)
                Word |= uint32_t(Data[At + i]) << (24 - 8 * i);
    }
    if (!Msb) {
        // FillOrder 2: the bits of every byte in reverse order.
        Word = ((Word >> 1) & 0x55555555u) | ((Word & 0x55555555u) << 1);
        Word = ((Word >> 2) & 0x33333333u) | ((Word & 0x33333333u) << 2);
        Word = ((Word >> 4) & 0x0F0F0F0Fu) | ((Word & 0x0F0F0F0Fu) << 4);
    }
    return Word << (BitPos & 7);
}

struct TCcittCode {
    int32_t Index;   // CcittRunCodes index, CcittRunEndOfData or CcittRunNoCode
    int32_t Length;  // bits the code takes (0 for CcittRunNoCode)
};

// The run code at BitPos in the table of Colour (0 white, 1 black).
inline TCcittCode CcittLookupRun(const uint8_t* Data, int64_t Size, int64_t BitPos, bool Msb, int Colour)
{
    if ((BitPos >> 3) >= Size)
        return {CcittRunEndOfData, 32};
    const uint32_t Bits = CcittPeek32(Data, Size, BitPos, Msb);
    if (Bits >> 24) {
        const uint16_t Entry = CcittRunLookup[Colour][Bits >> (32 - CcittRunLookupBits)];
        return {Entry >> 4, Entry & 15};
    }
    if (Bits == 0)
        return {CcittRunNoCode, 0};
    // Eight or more 0 bits and a 1: an invalid code (8 to 10 zeros), an end
    // of line (11), or an end of line after fill bits (12 to 31).
    const int Zeros = __builtin_clz(Bits);
    if (Zeros <= 10)
        return {105 + (Zeros - 8), Zeros + 1};
    if (Zeros == 11)
        return {104, 12};
    return {108 + (Zeros - 12), Zeros + 1};
}

struct TCcittMode {
    int32_t Mode;
    int32_t Length;
};

inline TCcittMode CcittLookupMode(const uint8_t* Data, int64_t Size, int64_t BitPos, bool Msb)
{
    const uint8_t Entry = CcittModeLookup[CcittPeek32(Data, Size, BitPos, Msb) >> (32 - CcittModeLookupBits)];
    return {Entry >> 4, Entry & 15};
}

// ---- Packed 1-bit rows ------------------------------------------------------

// The eight bytes at byte At as a big-endian number (pixel At * 8 in the most
// significant bit); bytes at or beyond Size read as 0.
inline uint64_t CcittLoad64(const uint8_t* Row, int64_t At, int64_t Size)
{
    uint64_t Word = 0;
    if (At + 8 <= Size) {
        std::memcpy(&Word, Row + At, 8);
        return std::endian::native == std::endian::little ? __builtin_bswap64(Word) : Word;
    }
    for (int64_t i = 0; i < 8 && At + i < Size; ++i)
        Word |= uint64_t(Row[At + i]) << (56 - 8 * i);
    return Word;
}

// The first position at or after byte At (At * 8) whose pixel equals Bit, or
// Width when there is none. Whole runs of the other value are skipped eight
// bytes at a time.
int32_t CcittFindBitFromByte(const uint8_t* Row, int64_t At, int32_t Width, int Bit);

// The first position p in [max(X, 0), Width) whose pixel equals Bit, or Width
// when there is none. Reads only the ceil(Width / 8) bytes of Row. Most
// changes lie in the byte of X: that case stays inline.
inline int32_t CcittFindBit(const uint8_t* Row, int64_t X, int32_t Width, int Bit)
{
    if (X < 0)
        X = 0;
    if (X >= Width)
        return Width;
    const int64_t At = X >> 3;
    const uint32_t First = uint8_t(Row[At] ^ (Bit ? 0x00 : 0xFF)) & (0xFFu >> (X & 7));
    if (First) {
        const int64_t P = At * 8 + __builtin_clz(First) - 24;
        return P < Width ? int32_t(P) : Width;
    }
    return CcittFindBitFromByte(Row, At + 1, Width, Bit);
}

// Clears Count bits from position X (X >= 0), but none at or beyond Width.
inline void CcittPaintBlack(uint8_t* Row, int64_t X, int64_t Count, int32_t Width)
{
    if (X < 0 || X >= Width)
        return;
    Count = Count < Width - X ? Count : Width - X;
    if (Count <= 0)
        return;
    const int64_t End = X + Count;  // exclusive
    const int64_t At = X >> 3;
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

// b1 and b2 of two-dimensional coding. The reference row is read once into
// the list of its changes: the positions whose pixel differs from the one
// before (the imaginary pixel before the row is white), ascending, then
// Width three times; even entries open black runs, odd ones white runs.
// Each search then moves a cursor a step or two along the list instead of
// searching the row's bits twice for every code. A row of more changes than
// the list takes is searched in its bits instead.
class TCcittReferenceChanges {
public:
    // Row: Width pixels, in which WhiteBit (1 in decoded rows, 0 in rows for
    // the encoders) is white; it must not change while the object lives.
    // The list is made by the first search: rows that need none cost
    // nothing.
    TCcittReferenceChanges(const uint8_t* Row, int32_t Width, int WhiteBit)
        : FRow(Row), FWidth(Width > 0 ? Width : 0), FWhiteBit(WhiteBit)
    {
    }
    // A row whose changes are known: Count positions ascending, then room
    // for three closing entries, which this fills.
    TCcittReferenceChanges(const uint8_t* Row, int32_t Width, int WhiteBit, int32_t* Changes, int64_t Count)
        : FRow(Row), FWidth(Width > 0 ? Width : 0), FWhiteBit(WhiteBit), FMade(true), FChanges(Changes), FCount(Count)
    {
        for (int i = 0; i < 3; ++i)
            Changes[Count + i] = FWidth;
    }
    TCcittReferenceChanges(const TCcittReferenceChanges&) = delete;
    TCcittReferenceChanges& operator=(const TCcittReferenceChanges&) = delete;

    // B1: the first change of the reference row after A0 to the colour
    // opposite the current one, where an A0 below 0 stands before the row
    // (in black, for pixel 0); B2: the first change after B1. Width where
    // there is none.
    void Find(int64_t A0, bool IsBlack, int64_t& B1, int64_t& B2)
    {
        if (!FMade)
            MakeList();
        if (!FChanges) {
            FindInBits(A0, IsBlack, B1, B2);
            return;
        }
        // The pixel whose colour decides: A0, or before the row the
        // imaginary white pixel (white A0) or pixel 0 (black A0).
        const int64_t X = A0 >= 0 ? A0 : IsBlack ? 0 : -1;
        // FK: the number of changes at or before X. a0 moves back two pixels
        // at most per code, so the cursor goes back as little and forward no
        // further than a0 does.
        while (FK > 0 && FChanges[FK - 1] > X)
            --FK;
        while (FK < FCount && FChanges[FK] <= X)
            ++FK;
        // Changes to black stand at even places, changes to white at odd.
        const int64_t J = FK + (int64_t(FK & 1) != int64_t(IsBlack));
        B1 = FChanges[J];
        B2 = FChanges[J + 1];
    }

private:
    static constexpr int64_t LocalCapacity = 1024;
    // Rows of more changes than this are searched in their bits.
    static constexpr int64_t MaxListed = int64_t(1) << 16;

    void MakeList();
    void FindInBits(int64_t A0, bool IsBlack, int64_t& B1, int64_t& B2) const;

    const uint8_t* FRow;
    int32_t FWidth;
    int FWhiteBit;
    bool FMade = false;
    int32_t* FChanges = nullptr;  // nullptr once made: too many to list
    int64_t FCount = 0;
    int64_t FK = 0;  // where the last search ended
    int32_t FLocal[LocalCapacity];
    std::vector<int32_t> FHeap;  // for rows of more changes than FLocal takes
};

// Bytes of a row of Width pixels.
inline int64_t CcittRowBytes(int32_t Width)
{
    return Width > 0 ? (int64_t(Width) + 7) / 8 : 0;
}
