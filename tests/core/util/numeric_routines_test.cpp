/*
 * Pins the arithmetic under image rows and colour masks: row sizes, packed bits, mask widths, bit
 * and byte reversal, and powers. The cases are worked values plus the borders where 32-bit
 * arithmetic, sign bits or a zero argument would matter. Results that are exact in binary are
 * compared for equality, roots with a small tolerance.
 */
#include "core/util/numeric_routines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

TEST(RowLength, FollowsTheAlignmentRule)
{
    struct Case {
        int32_t width, bits, align;
        int64_t expected;
    };
    // The bits of a row are rounded up to a multiple of the alignment, which is also in bits, and
    // returned as bytes. Three pixels of 48 bits are 144 bits, so five units of 32, or 20 bytes.
    const Case cases[] = {
        {1, 1, 32, 4},    {32, 1, 32, 4},  {33, 1, 32, 8},  {3, 24, 8, 9},   {5, 4, 16, 4},
        {1, 8, 32, 4},    {4, 8, 32, 4},   {5, 8, 32, 8},   {1, 24, 32, 4},  {3, 24, 32, 12},
        {1, 16, 32, 4},   {3, 48, 32, 20}, {7, 32, 32, 28}, {1, 1, 8, 1},    {9, 1, 8, 2},
        {3, 24, 16, 10},  {1, 48, 64, 8},  {0, 24, 32, 0},  {10, 0, 32, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RowLength(c.width, c.bits, c.align), c.expected)
            << c.width << " x " << c.bits << " bits, align " << c.align;
}

TEST(RowLength, IsComputedIn64Bits)
{
    // 2^31 - 1 pixels of 48 bits do not fit 32-bit arithmetic.
    const int32_t w = std::numeric_limits<int32_t>::max();
    // The result is 12884901884 bytes, about six times what int32_t can hold.
    EXPECT_EQ(RowLength(w, 48, 32), ((int64_t(w) * 48 + 31) / 32) * 4);
    EXPECT_GT(RowLength(w, 48, 32), int64_t(std::numeric_limits<int32_t>::max()));
}

TEST(RowLength, RejectsNonsenseArguments)
{
    EXPECT_EQ(RowLength(-1, 24, 32), 0);
    EXPECT_EQ(RowLength(10, -8, 32), 0);
    // An alignment of 0 must be caught before it is used as a divisor.
    EXPECT_EQ(RowLength(10, 24, 0), 0);
    EXPECT_EQ(RowLength(10, 24, -32), 0);
}

TEST(PackedBit, SetsAndReadsMostSignificantFirst)
{
    uint8_t row[2] = {0, 0};
    SetPackedBit(row, 0, 1);
    SetPackedBit(row, 9, 0x100);  // any non-zero value sets, not only the low byte
    EXPECT_EQ(row[0], 0x80);
    EXPECT_EQ(row[1], 0x40);
    EXPECT_NE(GetPackedBit(row, 0), 0);
    EXPECT_EQ(GetPackedBit(row, 1), 0);
    EXPECT_NE(GetPackedBit(row, 9), 0);
    // Clearing bit 0 must leave bit 9, set earlier in the next byte, as it is.
    SetPackedBit(row, 0, 0);
    EXPECT_EQ(row[0], 0x00);
    EXPECT_EQ(row[1], 0x40);
}

TEST(MaskArithmetic, TopBitAndBitWidth)
{
    // A power of two gives its exponent; 3 lies between 2^1 and 2^2 and gives the upper one, 2.
    EXPECT_EQ(MaskTopBit(16), 4);
    EXPECT_EQ(MaskTopBit(3), 2);
    EXPECT_EQ(MaskTopBit(256), 8);
    EXPECT_EQ(MaskTopBit(1), 0);
    EXPECT_EQ(MaskTopBit(0), -1);
    EXPECT_EQ(MaskTopBit(int32_t(0x80000000u)), 31);

    // The count starts at the lowest set bit, so 0xF800 gives 5 although its run begins at bit 11.
    EXPECT_EQ(MaskBitWidth(0xF800), 5);
    EXPECT_EQ(MaskBitWidth(0x07E0), 6);
    EXPECT_EQ(MaskBitWidth(0x001F), 5);
    EXPECT_EQ(MaskBitWidth(0), 0);
    // This mask is negative as int32_t, and a shift that copies the sign bit would count beyond
    // the eight set bits.
    EXPECT_EQ(MaskBitWidth(int32_t(0xFF000000u)), 8);
    EXPECT_EQ(MaskBitWidth(-1), 32);
    EXPECT_EQ(MaskBitWidth(0x0F0F), 4);  // stops at the first clear bit
}

TEST(BitReversal, BytesAndWords)
{
    uint8_t b = 0x01;
    ReverseBits8(b);
    EXPECT_EQ(b, 0x80);
    b = 0xB1;  // 1011 0001
    ReverseBits8(b);
    EXPECT_EQ(b, 0x8D);  // 1000 1101
    // Reversing twice must give back each of the 256 byte values.
    for (int i = 0; i < 256; ++i) {
        uint8_t v = uint8_t(i);
        ReverseBits8(v);
        ReverseBits8(v);
        EXPECT_EQ(v, i);
    }

    uint32_t w = 1;
    ReverseBits32(w);
    EXPECT_EQ(w, 0x80000000u);
    // The last byte, 0x78 or 0111 1000, comes out first as 0001 1110, or 0x1E.
    w = 0x12345678u;
    ReverseBits32(w);
    EXPECT_EQ(w, 0x1E6A2C48u);
}

TEST(ByteSwaps, WordsAndLongsInMemoryOrder)
{
    EXPECT_EQ(Swap16(0x1234), 0x3412);
    const uint8_t bytes[4] = {0x11, 0x22, 0x33, 0x44};
    uint32_t v;
    // Going through memory on both sides keeps the expected bytes independent of the machine's
    // byte order.
    std::memcpy(&v, bytes, 4);
    v = Swap32(v);
    uint8_t out[4];
    std::memcpy(out, &v, 4);
    EXPECT_EQ(out[0], 0x44);
    EXPECT_EQ(out[1], 0x33);
    EXPECT_EQ(out[2], 0x22);
    EXPECT_EQ(out[3], 0x11);

    // Odd start address: the swap works on bytes, not aligned words.
    uint8_t data[7] = {0xEE, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
    // The count is in 16-bit words, so 3 covers six bytes, and the 0xEE in front must stay.
    SwapWords(data + 1, 3);
    const uint8_t expected[7] = {0xEE, 0x02, 0x01, 0x04, 0x03, 0x06, 0x05};
    EXPECT_EQ(std::memcmp(data, expected, 7), 0);
}

TEST(Powers, IntegerAndRealExponents)
{
    EXPECT_EQ(FloatPower(2, 10), 1024.0L);
    EXPECT_EQ(FloatPower(0, 3), 0.0L);
    EXPECT_EQ(FloatPower(5, 0), 1.0L);
    EXPECT_EQ(FloatPower(2, -2), 0.25L);
    EXPECT_NEAR(double(FloatPower(9, 0.5)), 3.0, 1e-15);
    EXPECT_NEAR(double(FloatPower(2, 0.5)), std::sqrt(2.0), 1e-15);

    // The exponent comes first and the base second: (3, -2) is -2 cubed, and (-3, 2) is 1/8.
    EXPECT_EQ(IntPowerFloat(0, 7.0L), 1.0L);
    EXPECT_EQ(IntPowerFloat(3, -2.0L), -8.0L);
    EXPECT_EQ(IntPowerFloat(-3, 2.0L), 0.125L);
    // The smallest int32_t has no positive counterpart in 32 bits, so a negative exponent cannot
    // simply be negated in that type.
    EXPECT_EQ(IntPowerFloat(std::numeric_limits<int32_t>::min(), 1.0L), 1.0L);

    // Here the base comes first. Zero to the power 0 is 1, and a negative power of zero is
    // infinite.
    EXPECT_EQ(DoublePower(0, 0), 1.0L);
    EXPECT_EQ(DoublePower(0, 5), 0.0L);
    EXPECT_TRUE(std::isinf(DoublePower(0, -1)));
    EXPECT_EQ(DoublePower(3, 1), 3.0L);
    EXPECT_EQ(DoublePower(3, 2), 9.0L);
    EXPECT_EQ(DoublePower(4, -1), 0.25L);
    EXPECT_EQ(DoublePower(4, -2), 0.0625L);
    EXPECT_EQ(DoublePower(2, 20), 1048576.0L);
    EXPECT_EQ(DoublePower(2, -3), 0.125L);
    EXPECT_NEAR(double(DoublePower(2.2, 1.0 / 2.2)), std::pow(2.2, 1.0 / 2.2), 1e-14);
}
