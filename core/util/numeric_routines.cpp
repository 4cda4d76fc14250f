/*
 * Works out bitmap row sizes, reads and writes single bits, measures colour masks, reverses bits
 * and bytes, and raises numbers to powers. Nothing is kept between calls; the in-place routines
 * change the caller's buffer or reference. Both power functions send integral exponents within the
 * int32 range to multiplication and the rest through base-2 logarithms.
 */
#include "core/util/numeric_routines.h"

#include <cmath>

#include "core/util/bit_helpers.h"

int64_t RowLength(int32_t Width, int32_t BitsPerPixel, int32_t AlignBits)
{
    if (Width < 0 || BitsPerPixel < 0 || AlignBits < 8)
        return 0;
    const int64_t bits = int64_t(Width) * BitsPerPixel;
    // Rounds up to whole 32-bit units of 4 bytes: 10 pixels of 24 bits are 240 bits, (240 + 31) >>
    // 5 = 8 units, so 32 bytes.
    if (AlignBits == 32)
        return ((bits + 31) >> 5) << 2;
    return (bits + AlignBits - 1) / AlignBits * (AlignBits / 8);
}

int32_t GetPackedBit(const void* Row, int32_t X)
{
    return static_cast<const uint8_t*>(Row)[X >> 3] & (0x80 >> (X & 7));
}

void SetPackedBit(void* Row, int32_t X, int32_t Value)
{
    PutBitAt(static_cast<uint8_t*>(Row), X, Value != 0);
}

int32_t MaskBitWidth(int32_t Mask)
{
    uint32_t m = uint32_t(Mask);
    if (m == 0)
        return 0;
    // Ends because m is not 0 here. The unsigned copy shifts in zeros, so the counting loop below
    // ends even for a full mask; 0x07E0 drops 5 zeros and counts 6.
    while ((m & 1) == 0)
        m >>= 1;
    int32_t width = 0;
    while (m & 1) {
        ++width;
        m >>= 1;
    }
    return width;
}

int32_t MaskTopBit(int32_t Mask)
{
    const uint32_t m = uint32_t(Mask);
    int32_t result = -1;
    bool first = true;
    for (int32_t i = 0; i < 32; ++i) {
        if (m & (uint32_t(1) << i)) {
            // The lowest set bit gives its own index, a higher one its index plus 1: 0x14 gives 2,
            // then 5.
            result = first ? i : i + 1;
            first = false;
        }
    }
    return result;
}

void ReverseBits8(uint8_t& B)
{
    B = ReversedBitsTable[B];
}

void ReverseBits32(uint32_t& W)
{
    // Reversing the bytes first leaves only the bits inside each byte, swapped below as
    // neighbours, pairs and nibbles: 1 becomes 0x01000000, 0x02000000, 0x08000000, then
    // 0x80000000.
    uint32_t v = Swap32(W);
    v = ((v >> 1) & 0x55555555u) | ((v & 0x55555555u) << 1);
    v = ((v >> 2) & 0x33333333u) | ((v & 0x33333333u) << 2);
    v = ((v >> 4) & 0x0F0F0F0Fu) | ((v & 0x0F0F0F0Fu) << 4);
    W = v;
}

uint16_t Swap16(uint16_t W)
{
    return uint16_t((W >> 8) | (W << 8));
}

void SwapWords(void* Data, int32_t Count)
{
    uint8_t* p = static_cast<uint8_t*>(Data);
    for (int32_t i = 0; i < Count; ++i, p += 2) {
        const uint8_t t = p[0];
        p[0] = p[1];
        p[1] = t;
    }
}

uint32_t Swap32(uint32_t D)
{
    return (D >> 24) | ((D >> 8) & 0x0000FF00u) | ((D << 8) & 0x00FF0000u) | (D << 24);
}

long double IntPowerFloat(int32_t Exponent, long double X)
{
    // The magnitude in 64 bits, so that the most negative exponent is safe.
    uint64_t n = Exponent < 0 ? uint64_t(-int64_t(Exponent)) : uint64_t(Exponent);
    long double result = 1.0L;
    long double base = X;
    // Base runs through X, X^2, X^4 and so on, and each set bit of n multiplies its power in: 5 is
    // binary 101, so X * X^4.
    while (n != 0) {
        if (n & 1)
            result *= base;
        base *= base;
        n >>= 1;
    }
    return Exponent < 0 ? 1.0L / result : result;
}

namespace {

bool IsIntegral(long double v)
{
    // An infinity equals its own trunc, so it has to be excluded separately.
    return std::isfinite(v) && std::trunc(v) == v;
}

long double PowerThroughLog2(long double Base, long double Exponent)
{
    return std::exp2(Exponent * std::log2(Base));
}

}  // namespace

long double FloatPower(long double Base, long double Exponent)
{
    if (Exponent == 0.0L)
        return 1.0L;
    if (Base == 0.0L && Exponent > 0.0L)
        return 0.0L;
    // The bound keeps the cast to int32_t in range.
    if (IsIntegral(Exponent) && std::fabs(Exponent) <= 2147483647.0L)
        return IntPowerFloat(int32_t(Exponent), Base);
    return PowerThroughLog2(Base, Exponent);
}

long double DoublePower(double Base, double Exponent)
{
    if (IsIntegral(Exponent) && std::fabs(Exponent) < 2147483647.0) {
        const int32_t n = int32_t(Exponent);
        if (n == 0)
            return 1.0L;
        if (Base == 0.0)
            // A negative power of zero is infinite, not zero.
            return n > 0 ? 0.0L : HUGE_VALL;
        const long double x = Base;
        switch (n) {
        case 1:
            return x;
        case 2:
            return x * x;
        case -1:
            return 1.0L / x;
        case -2:
            return 1.0L / (x * x);
        default:
            return IntPowerFloat(n, x);
        }
    }
    return PowerThroughLog2(Base, Exponent);
}
