/*
 * Checks InflateBuffer, which allocates its own output block, and InflateBounded, which fills a
 * buffer of the caller's, against streams packed by zlib itself. The two helpers free the block
 * and turn the outcome into plain values, one the bytes and the other the error message. A
 * truncated stream separates the two calls: InflateBuffer raises, while InflateBounded returns the
 * number of bytes it could still decode.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "codecs/iezlib.h"
#include "tests/codecs/zlib_test_data.h"

namespace {

// Runs InflateBuffer and hands back the block as a vector, freeing it.
std::vector<uint8_t> Inflated(const std::vector<uint8_t>& Packed, int32_t Estimate,
                              int32_t Limit = std::numeric_limits<int32_t>::max())
{
    void* Block = reinterpret_cast<void*>(1);  // must be replaced
    int32_t Size = -1;
    InflateBuffer(Packed.data(), int32_t(Packed.size()), Block, Size, Estimate, Limit);
    const auto* P = static_cast<const uint8_t*>(Block);
    std::vector<uint8_t> Result(P, P + Size);
    // The block passes to the caller and goes back through free, not delete. An empty result is a
    // null block, which free accepts.
    std::free(Block);
    return Result;
}

std::string InflateError(const std::vector<uint8_t>& Packed, int32_t Estimate, int32_t Limit)
{
    void* Block = nullptr;
    int32_t Size = 0;
    try {
        InflateBuffer(Packed.data(), int32_t(Packed.size()), Block, Size, Estimate, Limit);
    } catch (const EZDecompressionError& E) {
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which this function
        // cannot do.
        EXPECT_EQ(Block, nullptr);
        return E.Message();
    }
    std::free(Block);
    return "no error";
}

}  // namespace

TEST(InflateBuffer, GivesTheExactBlockWhateverTheEstimate)
{
    // Expands about ten times, so a zero estimate has to grow several times.
    std::vector<uint8_t> Data = SampleBytes(200000);
    for (size_t i = 0; i < Data.size(); i += 7)
        Data[i] = 'x';
    const std::vector<uint8_t> Packed = ZlibCompress(Data, 9);
    ASSERT_LT(Packed.size() * 5, Data.size());
    // Nothing, too little, the exact size and five times too much: the result must hold exactly
    // 200000 bytes each time.
    for (int32_t Estimate : {0, 1000, 200000, 1000000})
        EXPECT_EQ(Inflated(Packed, Estimate), Data) << "estimate " << Estimate;
}

TEST(InflateBuffer, AnEmptyStreamGivesNoBlock)
{
    void* Block = reinterpret_cast<void*>(1);
    int32_t Size = -1;
    // Packing no bytes still gives a zlib header and checksum, so this is a complete stream that
    // holds nothing, unlike an input of zero length, which is a buffer error.
    const std::vector<uint8_t> Packed = ZlibCompress({});
    InflateBuffer(Packed.data(), int32_t(Packed.size()), Block, Size, 0);
    EXPECT_EQ(Block, nullptr);
    EXPECT_EQ(Size, 0);
}

TEST(InflateBuffer, BadDataRaiseAndLeaveNoBlock)
{
    const std::vector<uint8_t> Data = SampleBytes(50000);
    const std::vector<uint8_t> Good = ZlibCompress(Data);
    std::vector<uint8_t> Corrupt = Good;
    Corrupt[Good.size() / 2] ^= 0xFF;
    std::vector<uint8_t> Truncated(Good.begin(), Good.begin() + Good.size() / 2);
    std::vector<uint8_t> Gzip = Good;
    Gzip[0] = 0x1F;  // not the zlib format
    Gzip[1] = 0x8B;

    EXPECT_EQ(InflateError(Corrupt, 0, INT32_MAX), "data error");
    EXPECT_EQ(InflateError(Truncated, 0, INT32_MAX), "buffer error");
    // Room for 100000 bytes covers all 50000, so what runs out here is the input, not the output.
    EXPECT_EQ(InflateError(Truncated, 100000, INT32_MAX), "buffer error");
    EXPECT_EQ(InflateError(Gzip, 0, INT32_MAX), "data error");
    EXPECT_EQ(InflateError({}, 0, INT32_MAX), "buffer error");
}

TEST(InflateBuffer, NeverGrowsPastItsLimit)
{
    const std::vector<uint8_t> Data(1 << 20, 0);  // a megabyte of zeros packs into about 1 KB
    const std::vector<uint8_t> Packed = ZlibCompress(Data, 9);
    EXPECT_EQ(InflateError(Packed, 0, 100000), "output larger than expected");
    // The estimate of 2097152 does not lift the limit, which is one byte short of the 1048576
    // needed. A limit of exactly that size is enough.
    EXPECT_EQ(InflateError(Packed, 1 << 21, (1 << 20) - 1), "output larger than expected");
    EXPECT_EQ(Inflated(Packed, 0, 1 << 20), Data);
}

// ------------------------------------------------------------ bounded inflate

TEST(InflateBounded, StopsWhenTheCallersBufferIsFull)
{
    const std::vector<uint8_t> Data = SampleBytes(4 << 20);
    const std::vector<uint8_t> Packed = ZlibCompress(Data);
    struct Case {
        int64_t Capacity;
        int64_t Expected;
    };
    for (const Case C : {Case{1, 1}, Case{1000, 1000}, Case{int64_t(Data.size()), int64_t(Data.size())},
                         Case{int64_t(Data.size()) + 50, int64_t(Data.size())}}) {
        // Guard bytes behind the buffer catch any write past it.
        std::vector<uint8_t> Out(size_t(C.Capacity) + 16, 0xA5);
        EXPECT_EQ(InflateBounded(Packed.data(), int64_t(Packed.size()), Out.data(), C.Capacity), C.Expected);
        EXPECT_TRUE(std::equal(Out.begin(), Out.begin() + C.Expected, Data.begin()));
        // Starts at the bytes returned, not at the capacity: with 50 bytes to spare, those 50 and
        // the 16 guards must all keep 0xA5.
        for (size_t i = size_t(C.Expected); i < Out.size(); ++i)
            ASSERT_EQ(Out[i], 0xA5) << "byte " << i << " of capacity " << C.Capacity;
    }
}

TEST(InflateBounded, TruncatedDataGiveWhatTheyHold)
{
    const std::vector<uint8_t> Data = SampleBytes(100000);
    const std::vector<uint8_t> Packed = ZlibCompress(Data);
    std::vector<uint8_t> Out(Data.size());
    const int64_t Got = InflateBounded(Packed.data(), int64_t(Packed.size() / 2), Out.data(), int64_t(Out.size()));
    EXPECT_GT(Got, 0);
    EXPECT_LT(Got, int64_t(Data.size()));
    EXPECT_TRUE(std::equal(Out.begin(), Out.begin() + Got, Data.begin()));
    EXPECT_EQ(InflateBounded(Packed.data(), 0, Out.data(), int64_t(Out.size())), 0);
}

TEST(InflateBounded, CorruptDataRaise)
{
    std::vector<uint8_t> Packed = ZlibCompress(SampleBytes(100000));
    // Byte 30 lies behind the two header bytes, in the packed data. A changed byte there can still
    // decode, to wrong output, and then the checksum at the end reveals it.
    Packed[30] ^= 0xFF;
    std::vector<uint8_t> Out(100001);  // room past the end: the checksum is reached
    EXPECT_THROW(InflateBounded(Packed.data(), int64_t(Packed.size()), Out.data(), int64_t(Out.size())),
                 EZDecompressionError);
}
