/*
 * Checks the one-shot inflate calls on whole, empty, truncated, corrupt and randomly damaged zlib
 * data. InflateBuffer hands back a block that the caller releases with std::free; the two helpers
 * wrap it, one turning success into a vector and the other turning failure into the error's text.
 * InflateBounded fills a buffer that the caller owns and returns the number of bytes written. The
 * two treat missing input differently: InflateBuffer raises, while InflateBounded returns what it
 * could decode. The last test runs both, and the decompression stream, on the same damaged bytes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "codecs/zlib/iezlib.h"
#include "tests/codecs/zlib/zlib_test_data.h"

namespace {

// Runs InflateBuffer and hands back the block as a vector, freeing it.
std::vector<uint8_t> Inflated(const std::vector<uint8_t>& Packed, int32_t Estimate,
                              int32_t Limit = std::numeric_limits<int32_t>::max())
{
    void* Block = reinterpret_cast<void*>(1);  // must be replaced
    int32_t Size = -1;
    InflateBuffer(Packed.data(), int32_t(Packed.size()), Block, Size, Estimate, Limit);
    const auto* P = static_cast<const uint8_t*>(Block);
    // An empty result is a null Block with Size 0; null plus zero is a valid empty range, so it
    // needs no case of its own.
    std::vector<uint8_t> Result(P, P + Size);
    std::free(Block);
    return Result;
}

// Returns the message of the EZDecompressionError, or "no error" on success, so that a missing
// failure shows up as a plain string mismatch.
std::string InflateError(const std::vector<uint8_t>& Packed, int32_t Estimate, int32_t Limit)
{
    void* Block = nullptr;
    int32_t Size = 0;
    try {
        InflateBuffer(Packed.data(), int32_t(Packed.size()), Block, Size, Estimate, Limit);
    } catch (const EZDecompressionError& E) {
        // Nothing is freed on this path, so a block left behind here would leak.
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
    // The small estimates only force growth if the data pack well: here 200000 bytes must shrink
    // to fewer than 40000.
    ASSERT_LT(Packed.size() * 5, Data.size());
    // Nothing, too little, the exact size and five times too much. The size returned must be
    // 200000 each time, since the vectors are compared whole.
    for (int32_t Estimate : {0, 1000, 200000, 1000000})
        EXPECT_EQ(Inflated(Packed, Estimate), Data) << "estimate " << Estimate;
}

TEST(InflateBuffer, AnEmptyStreamGivesNoBlock)
{
    // Both outputs start with junk, which proves that the call sets them itself even when there is
    // nothing to deliver.
    void* Block = reinterpret_cast<void*>(1);
    int32_t Size = -1;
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
    // Whether the damage breaks the deflate codes or only the checksum, zlib reports the same data
    // error.
    Corrupt[Good.size() / 2] ^= 0xFF;
    std::vector<uint8_t> Truncated(Good.begin(), Good.begin() + Good.size() / 2);
    std::vector<uint8_t> Gzip = Good;
    // Read as a zlib header, 0x1F8B is 8075, which is not a multiple of 31 as the format demands.
    Gzip[0] = 0x1F;  // not the zlib format
    Gzip[1] = 0x8B;

    EXPECT_EQ(InflateError(Corrupt, 0, INT32_MAX), "data error");
    EXPECT_EQ(InflateError(Truncated, 0, INT32_MAX), "buffer error");
    // The estimate is twice the real size, so the output has room to spare and the error can only
    // come from the missing input.
    EXPECT_EQ(InflateError(Truncated, 100000, INT32_MAX), "buffer error");
    EXPECT_EQ(InflateError(Gzip, 0, INT32_MAX), "data error");
    // No bytes at all is not an empty stream: even the header is missing, so this raises where
    // AnEmptyStreamGivesNoBlock succeeds.
    EXPECT_EQ(InflateError({}, 0, INT32_MAX), "buffer error");
}

TEST(InflateBuffer, NeverGrowsPastItsLimit)
{
    const std::vector<uint8_t> Data(1 << 20, 0);  // a megabyte of zeros packs into about 1 KB
    const std::vector<uint8_t> Packed = ZlibCompress(Data, 9);
    EXPECT_EQ(InflateError(Packed, 0, 100000), "output larger than expected");
    // The estimate of 2097152 is above the limit of 1048575, which is one byte short of the data.
    // A generous estimate must not lift the limit.
    EXPECT_EQ(InflateError(Packed, 1 << 21, (1 << 20) - 1), "output larger than expected");
    // The limit is inclusive: exactly 1048576 bytes still pass.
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
    // A full buffer is a normal end, not an error. With 50 bytes to spare the result is the data
    // size, so it counts bytes written and not the capacity.
    for (const Case C : {Case{1, 1}, Case{1000, 1000}, Case{int64_t(Data.size()), int64_t(Data.size())},
                         Case{int64_t(Data.size()) + 50, int64_t(Data.size())}}) {
        // Guard bytes behind the buffer catch any write past it.
        std::vector<uint8_t> Out(size_t(C.Capacity) + 16, 0xA5);
        EXPECT_EQ(InflateBounded(Packed.data(), int64_t(Packed.size()), Out.data(), C.Capacity), C.Expected);
        EXPECT_TRUE(std::equal(Out.begin(), Out.begin() + C.Expected, Data.begin()));
        // The check starts at Expected, not at Capacity, so in the last case the 50 unused bytes
        // must be untouched as well as the 16 guard bytes.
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
    // No input gives a count of 0 without an exception, unlike InflateBuffer.
    EXPECT_EQ(InflateBounded(Packed.data(), 0, Out.data(), int64_t(Out.size())), 0);
}

TEST(InflateBounded, CorruptDataRaise)
{
    std::vector<uint8_t> Packed = ZlibCompress(SampleBytes(100000));
    // Byte 30 lies behind the two-byte header, in the compressed data. If the changed bits still
    // decode, only the Adler-32 can show the damage.
    Packed[30] ^= 0xFF;
    std::vector<uint8_t> Out(100001);  // room past the end: the checksum is reached
    EXPECT_THROW(InflateBounded(Packed.data(), int64_t(Packed.size()), Out.data(), int64_t(Out.size())),
                 EZDecompressionError);
}

// ------------------------------------------------------------ damaged data

// Good zlib data damaged at random (bytes changed, cut short, or a run of
// the data pasted in again): every inflate either raises
// EZDecompressionError or delivers no more than it was allowed; the
// sanitizers watch the buffers.
TEST(Inflates, RandomDamageNeverFaultsNorPassesTheLimit)
{
    const std::vector<uint8_t> Data = SampleBytes(20000, 7);
    const std::vector<uint8_t> Good = ZlibCompress(Data);
    // Intact data fit with 100 bytes to spare, while damage that makes the output longer, such as
    // a repeated run, can hit the limit.
    const int32_t Limit = int32_t(Data.size()) + 100;
    // The fixed seed makes each round damage the data the same way on every run, so the round
    // number in the trace is enough to repeat a failure.
    std::mt19937 Random(1950);
    for (int Round = 0; Round < 300; ++Round) {
        std::vector<uint8_t> Bad = Good;
        switch (Round % 3) {
        case 0:
            // Changes one to six bytes. A byte may get its old value again, so a round can leave
            // the data good and success has to be accepted too.
            for (int k = 1 + int(Random() % 6); k > 0; --k)
                Bad[Random() % Bad.size()] = uint8_t(Random());
            break;
        case 1:
            // The new length is at most one less than the old, so something is always cut off,
            // possibly everything.
            Bad.resize(Random() % Bad.size());
            break;
        default: {
            const size_t From = Random() % Bad.size(), Length = Random() % 200;
            // The run is clipped at the end of the data and copied out first, because a vector
            // must not insert a range of its own elements.
            const std::vector<uint8_t> Run(Bad.begin() + std::ptrdiff_t(From),
                                           Bad.begin() + std::ptrdiff_t(std::min(Bad.size(), From + Length)));
            Bad.insert(Bad.begin() + std::ptrdiff_t(Random() % Bad.size()), Run.begin(), Run.end());
        }
        }
        SCOPED_TRACE(testing::Message() << "round " << Round);

        void* Block = nullptr;
        int32_t Size = 0;
        try {
            InflateBuffer(Bad.data(), int32_t(Bad.size()), Block, Size, 0, Limit);
            EXPECT_LE(Size, Limit);
        } catch (const EZDecompressionError&) {
            EXPECT_EQ(Block, nullptr);
        }
        // After an error Block is null, and freeing null does nothing, so one call serves both
        // outcomes.
        std::free(Block);

        // Half the real size, 10000 bytes, so that data which still decode well run into the end
        // of the buffer.
        std::vector<uint8_t> Out(Data.size() / 2);
        try {
            EXPECT_LE(InflateBounded(Bad.data(), int64_t(Bad.size()), Out.data(), int64_t(Out.size())),
                      int64_t(Out.size()));
        } catch (const EZDecompressionError&) {
        }

        TMemoryStream Source;
        Source.WriteBuffer(Bad.data(), int64_t(Bad.size()));
        Source.SetPosition(0);
        try {
            TZDecompressionStream Z(&Source);
            std::vector<uint8_t> All(Data.size() * 2);
            EXPECT_LE(Z.Read(All.data(), int64_t(All.size())), int64_t(All.size()));
        } catch (const EZDecompressionError&) {
        }
    }
}
