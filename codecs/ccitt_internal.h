#pragma once

// Shared plumbing of the fax decoders and encoders: bit peeking, the code
// lookup tables, and the searches and fills on packed 1-bit rows.

#include <array>
#include <cstdint>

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
    uint32_t B[4] = {0, 0, 0, 0};
    if (At >= 0 && At + 4 <= Size) {
        for (int i = 0; i < 4; ++i)
            B[i] = Data[At + i];
    } else {
        for (int64_t i = 0; i < 4; ++i)
            if (At + i >= 0 && At + i < Size)
                B[i] = Data[At + i];
    }
    uint32_t Word = (B[0] << 24) | (B[1] << 16) | (B[2] << 8) | B[3];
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
void CcittPaintBlack(uint8_t* Row, int64_t X, int64_t Count, int32_t Width);

// Bytes of a row of Width pixels.
inline int64_t CcittRowBytes(int32_t Width)
{
    return Width > 0 ? (int64_t(Width) + 7) / 8 : 0;
}
