/*
 * Pins the bit copy, bit access and channel swap routines with worked values and with random rows.
 * Bit 0 is the most significant bit of byte 0, and a range may start and end inside a byte.
 * CopyBits is held against CopyBitsByBit, the plain reference, over the same data. The generators
 * have fixed seeds, so a failing case comes back on the next run. BuildBitExpandTable has to run
 * before BitExpandTable is read.
 */
#include "core/util/bit_helpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

TEST(BitAccess, GetAndPutMostSignificantFirst)
{
    uint8_t row[2] = {0x00, 0xFF};
    // Bits 7 and 8 lie on the two sides of the byte border: the first is the lowest bit of row[0],
    // the second the highest of row[1].
    PutBitAt(row, 7, true);
    PutBitAt(row, 8, false);
    EXPECT_EQ(row[0], 0x01);
    EXPECT_EQ(row[1], 0x7F);
    EXPECT_TRUE(GetBitAt(row, 7));
    EXPECT_FALSE(GetBitAt(row, 6));
    EXPECT_FALSE(GetBitAt(row, 8));
    EXPECT_TRUE(GetBitAt(row, 9));
}

TEST(CopyBits, MatchesABitByBitCopyAtEveryAlignment)
{
    std::mt19937 rng(11);
    const int sourceBytes = 9;
    std::vector<uint8_t> source(sourceBytes);
    for (auto& b : source)
        b = uint8_t(rng());
    // Offsets 0 to 15 pair every alignment of source and destination, with and without a whole
    // byte skipped. The largest case ends at bit 15 + 40 = 55, inside the 64 bits of the
    // destination.
    for (int sourceBit = 0; sourceBit < 16; ++sourceBit)
        for (int destBit = 0; destBit < 16; ++destBit)
            for (int count = 1; sourceBit + count <= sourceBytes * 8 && count <= 40; count += 3) {
                std::vector<uint8_t> expected(8), actual(8);
                // Both buffers start from the same random bytes, so comparing them whole also
                // catches a changed bit outside the copied range.
                for (size_t i = 0; i < expected.size(); ++i)
                    expected[i] = actual[i] = uint8_t(rng());
                CopyBitsByBit(expected.data(), source.data(), destBit, sourceBit, count);
                CopyBits(actual.data(), source.data(), destBit, sourceBit, count, sourceBytes);
                ASSERT_EQ(actual, expected) << "source bit " << sourceBit << ", dest bit " << destBit << ", count "
                                            << count;
            }
}

TEST(CopyBits, NeverReadsAtOrBeyondSourceBytes)
{
    // The source is the last bytes of a heap block: a read past them is an
    // AddressSanitizer report. Bits from beyond SourceBytes come back as 0.
    auto block = std::make_unique<uint8_t[]>(2);
    block[0] = 0xFF;
    block[1] = 0xFF;
    uint8_t dest[3] = {0xAA, 0xAA, 0xAA};
    CopyBits(dest, block.get(), 0, 4, 20, 2);  // 12 bits exist, 8 are missing
    EXPECT_EQ(dest[0], 0xFF);
    // Bits 8 to 11 are the last four source ones; bits 12 to 15 are the first missing ones, hence
    // 0xF0.
    EXPECT_EQ(dest[1], 0xF0);
    EXPECT_EQ(dest[2], 0x0A);  // bits after the range kept

    // A shorter limit than the block: byte 1 is not taken.
    uint8_t out = 0x00;
    CopyBits(&out, block.get(), 0, 0, 8, 0);
    EXPECT_EQ(out, 0x00);
    // Source bits 4 to 7 give four ones; bits 8 to 11 lie past the limit of one byte and come back
    // as 0.
    CopyBits(&out, block.get(), 0, 4, 8, 1);
    EXPECT_EQ(out, 0xF0);
}

TEST(CopyBits, KeepsNeighbourBitsAndIgnoresBadArguments)
{
    const uint8_t source[2] = {0x00, 0x00};
    uint8_t dest[2] = {0xFF, 0xFF};
    CopyBits(dest, source, 3, 0, 6, 2);  // clears bits 3..8
    EXPECT_EQ(dest[0], 0xE0);
    EXPECT_EQ(dest[1], 0x7F);

    uint8_t untouched[2] = {0x5A, 0xA5};
    // The source is all zeros, so a write by one of these calls would clear set bits of 0x5A.
    CopyBits(untouched, source, 0, 0, 0, 2);
    CopyBits(untouched, source, -1, 0, 4, 2);
    CopyBits(untouched, source, 0, -1, 4, 2);
    EXPECT_EQ(untouched[0], 0x5A);
    EXPECT_EQ(untouched[1], 0xA5);
}

TEST(CopyBits, ShiftsARowInPlaceTowardsItsStart)
{
    // 10 pixels reversed inside 16 bits end in the low 10 bits; shifting left
    // by 6 brings pixel 0 back to the first bit.
    uint8_t row[2] = {0x00, 0x03};  // bits 14 and 15 set
    CopyBits(row, row, 0, 6, 10, 2);
    EXPECT_EQ(row[0] & 0xFF, 0x00);
    // The copy ends at bit 9, so the mask leaves the rest of the byte out of the check.
    EXPECT_EQ(row[1] & 0xC0, 0xC0);  // bits 8, 9 = old bits 14, 15

    std::mt19937 rng(5);
    for (int shift = 1; shift < 8; ++shift) {
        uint8_t data[6];
        for (auto& b : data)
            b = uint8_t(rng());
        uint8_t expected[6];
        std::memcpy(expected, data, 6);
        uint8_t copy[6];
        std::memcpy(copy, data, 6);
        // The reference reads from a separate copy and so cannot meet its own output, while
        // CopyBits gets one buffer for both sides. The last shift bits are outside the range and
        // must stay.
        CopyBitsByBit(expected, copy, 0, shift, 48 - shift);
        CopyBits(data, data, 0, shift, 48 - shift, 6);
        EXPECT_EQ(std::memcmp(data, expected, 6), 0) << shift;
    }
}

TEST(BitExpandTable, EightPixelsOfThreeBytes)
{
    BuildBitExpandTable();
    for (int i : {0x00, 0xFF, 0xA5, 0x01}) {
        for (int bit = 0; bit < 8; ++bit) {
            // The top bit is the leftmost pixel: 0xA5 gives 255, 0, 255, 0, 0, 255, 0, 255, each
            // value three times.
            const uint8_t v = (i & (0x80 >> bit)) ? 255 : 0;
            EXPECT_EQ(BitExpandTable[i][bit * 3 + 0], v);
            EXPECT_EQ(BitExpandTable[i][bit * 3 + 1], v);
            EXPECT_EQ(BitExpandTable[i][bit * 3 + 2], v);
        }
    }
}

TEST(ByteAndChannelSwaps, SwapsAndInversions)
{
    EXPECT_EQ(SwapWordIf(0x1234, true), 0x3412);
    EXPECT_EQ(SwapWordIf(0x1234, false), 0x1234);
    EXPECT_EQ(SwapLongIf(0x11223344u, true), 0x44332211u);
    EXPECT_EQ(SwapLongIf(0x11223344u, false), 0x11223344u);

    uint8_t bytes[3] = {0x00, 0x0F, 0xFF};
    InvertBytes(bytes, 3);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xF0);
    EXPECT_EQ(bytes[2], 0x00);

    const uint8_t pixels[6] = {1, 2, 3, 4, 5, 6};
    uint8_t copied[6];
    // The count is in pixels, so 2 covers all six bytes.
    CopySwapRB24(copied, pixels, 2);
    const uint8_t swapped[6] = {3, 2, 1, 6, 5, 4};
    EXPECT_EQ(std::memcmp(copied, swapped, 6), 0);
    uint8_t inPlace[6] = {1, 2, 3, 4, 5, 6};
    SwapRBRow24(inPlace, 2);
    EXPECT_EQ(std::memcmp(inPlace, swapped, 6), 0);

    uint8_t wide[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // A channel is two bytes here and moves as a pair, keeping its inner byte order.
    SwapRBRow48(wide, 2);
    const uint8_t wideSwapped[12] = {5, 6, 3, 4, 1, 2, 11, 12, 9, 10, 7, 8};
    EXPECT_EQ(std::memcmp(wide, wideSwapped, 12), 0);

    TRGB palette[2] = {{1, 2, 3}, {4, 5, 6}};
    SwapRBPalette(palette, 2);
    EXPECT_EQ(palette[0].b, 3);
    EXPECT_EQ(palette[0].r, 1);
    EXPECT_EQ(palette[1].b, 6);
    EXPECT_EQ(palette[1].g, 5);
}
