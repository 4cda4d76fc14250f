#pragma once

// Small numeric and bit routines shared by the bitmap container, the codecs
// and processing: the row-length rule, single bits of packed 1-bit rows,
// colour-mask arithmetic, bit reversal, byte swaps and powers.

#include <array>
#include <cstdint>

// Bytes per row of Width pixels of BitsPerPixel bits, rows padded to a
// multiple of AlignBits bits. Computed in 64 bits, so no width and depth the
// caller can pass overflows. Negative arguments or an alignment below 8 bits
// give 0.
int64_t RowLength(int32_t Width, int32_t BitsPerPixel, int32_t AlignBits);

// Packed 1-bit rows: pixel X is in byte X shr 3 under mask 0x80 shr (X and 7).
// GetPackedBit returns the masked bit (non-zero when set).
int32_t GetPackedBit(const void* Row, int32_t X);
// Sets the bit when Value is not 0, clears it otherwise.
void SetPackedBit(void* Row, int32_t X, int32_t Value);

// Number of consecutive set bits starting at the lowest set bit; 0 for 0 and
// 32 for a mask with every bit set.
int32_t MaskBitWidth(int32_t Mask);
// Bits needed to index the values 0 .. Mask - 1: -1 for 0, the bit index for
// a power of two, otherwise the index of the highest set bit plus 1.
int32_t MaskTopBit(int32_t Mask);

constexpr std::array<uint8_t, 256> MakeReversedBitsTable()
{
    std::array<uint8_t, 256> t{};
    for (int n = 0; n < 256; ++n)
        for (int i = 0; i < 8; ++i)
            if (n & (1 << i))
                t[n] |= uint8_t(0x80 >> i);
    return t;
}

// Entry n holds the bits of n in reverse order.
inline constexpr std::array<uint8_t, 256> ReversedBitsTable = MakeReversedBitsTable();
void ReverseBits8(uint8_t& B);
void ReverseBits32(uint32_t& W);

uint16_t Swap16(uint16_t W);
// Swaps the bytes of Count consecutive 16-bit words in place (any alignment).
void SwapWords(void* Data, int32_t Count);
uint32_t Swap32(uint32_t D);

// X to an integer power by repeated squaring; negative powers give the
// reciprocal.
long double IntPowerFloat(int32_t Exponent, long double X);
// Base to any power: integral exponents through IntPowerFloat, others as
// 2^(Exponent * log2 Base).
long double FloatPower(long double Base, long double Exponent);
// Like FloatPower, with the small integral powers computed directly.
long double DoublePower(double Base, double Exponent);
