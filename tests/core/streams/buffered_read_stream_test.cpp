/*
 * Checks TIEBufferedReadStream, a read-only wrapper that serves reads and seeks from a block
 * loaded out of another stream. The fixture's source holds 1000 patterned bytes and counts its
 * reads, so a test can compare the data and also see when the wrapper had to refill. The third
 * constructor argument decides whether position 0 is the source's position at construction or the
 * source's own start. The remaining tests cover the end flag, sources that are empty or deliver
 * too little, and the refusal to write.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "core/streams/iestreams.h"
#include "platform/system/exceptions.h"

namespace {

// The second term keeps the pattern from repeating every 256 bytes. Byte 300 is 2100 + 1 = 2101,
// stored modulo 256 as 53.
std::vector<uint8_t> Pattern(size_t Size)
{
    std::vector<uint8_t> Bytes(Size);
    for (size_t i = 0; i < Size; ++i)
        Bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
    return Bytes;
}

// A memory source that counts how often the wrapper reaches it.
class CountingSource : public TMemoryStream {
public:
    explicit CountingSource(const std::vector<uint8_t>& Bytes)
    {
        WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
        // Writing left the position at the end; without the rewind a wrapper would start there.
        SetPosition(0);
    }
    int64_t Read(void* Buffer, int64_t Count) override
    {
        // Counts calls, not bytes, so one refill of any length adds one.
        ++Reads;
        return TMemoryStream::Read(Buffer, Count);
    }
    int Reads = 0;
};

class BufferedReadStreamTest : public testing::Test {
protected:
    // Must stay declared before Source, which is initialised from it.
    std::vector<uint8_t> Bytes = Pattern(1000);
    CountingSource Source{Bytes};
};

TEST_F(BufferedReadStreamTest, ReadPastTheEndReturnsTheRemainderThenNothing)
{
    TIEBufferedReadStream Stream(&Source, 64, false);
    // Ten bytes remain after 990, so the request for 32 comes back short and sets the end flag.
    Stream.Seek(990, soFromBeginning);
    uint8_t Out[32] = {};
    EXPECT_EQ(Stream.Read(Out, 32), 10);
    EXPECT_TRUE(Stream.EndReached());
    EXPECT_EQ(std::vector<uint8_t>(Out, Out + 10), std::vector<uint8_t>(Bytes.begin() + 990, Bytes.end()));
    EXPECT_EQ(Stream.Read(Out, 32), 0);
    EXPECT_TRUE(Stream.EndReached());
    // Single-byte reads are checked separately from block reads, and the flag has to stay set
    // across repeated attempts.
    EXPECT_EQ(Stream.Read(Out, 1), 0);
    EXPECT_TRUE(Stream.EndReached());
}

TEST_F(BufferedReadStreamTest, SeeksLandWhereTheyShould)
{
    // Start is reached by a first absolute seek; Offset and Origin describe the seek under test,
    // and Position and End what it must give.
    struct Case {
        int64_t Start;
        int64_t Offset;
        int Origin;
        int64_t Position;
        bool End;
    };
    const Case Cases[] = {
        {500, -5, soFromBeginning, 0, false},    // negative target lands at 0
        {500, -600, soFromCurrent, 0, false},
        {0, 2000, soFromBeginning, 1000, true},  // past the end lands at the end
        {0, 1000, soFromBeginning, 1000, true},  // exactly the end sets the flag too
        {0, -26, soFromEnd, 974, false},
        {0, 5, soFromEnd, 1000, true},
        {300, 20, soFromCurrent, 320, false},
        {300, 20, 7, 300, false},                // unknown origin keeps the position
    };
    for (const Case& C : Cases) {
        // A new wrapper per case keeps the end flag of one case out of the next. Where earlier
        // cases left the source does not matter, since the first seek is absolute.
        TIEBufferedReadStream Stream(&Source, 64, false);
        Stream.Seek(C.Start, soFromBeginning);
        EXPECT_EQ(Stream.Seek(C.Offset, C.Origin), C.Position) << C.Start << " " << C.Offset << " " << C.Origin;
        EXPECT_EQ(Stream.EndReached(), C.End) << C.Start << " " << C.Offset << " " << C.Origin;
    }
}

TEST_F(BufferedReadStreamTest, SeekFromTheEndThenReadGivesTheLastBytes)
{
    TIEBufferedReadStream Stream(&Source, 8192, false);
    ASSERT_EQ(Stream.Seek(-26, soFromEnd), 974);
    std::vector<uint8_t> Out(26);
    EXPECT_EQ(Stream.Read(Out.data(), 26), 26);
    EXPECT_EQ(Out, std::vector<uint8_t>(Bytes.end() - 26, Bytes.end()));
    // Reading exactly up to the last byte does not set the flag. It takes a read that comes up
    // short or a seek to the end.
    EXPECT_FALSE(Stream.EndReached());
}

TEST_F(BufferedReadStreamTest, SeekInsideTheBufferDoesNotReachTheSource)
{
    TIEBufferedReadStream Stream(&Source, 100, false);
    Stream.Seek(200, soFromBeginning); // refills at 200
    // Taken after the refill, so the later comparisons count only what the following seeks cause.
    const int ReadsAfterRefill = Source.Reads;
    Stream.Seek(250, soFromBeginning);
    // Goes from 250 back to 220, still within the buffered range 200 to 299. The next seek picks
    // 299, its last byte.
    Stream.Seek(-30, soFromCurrent);
    Stream.Seek(299, soFromBeginning);
    uint8_t Byte = 0;
    EXPECT_EQ(Stream.Read(&Byte, 1), 1);
    EXPECT_EQ(Byte, Bytes[299]);
    EXPECT_EQ(Source.Reads, ReadsAfterRefill);
    Stream.Seek(199, soFromBeginning); // just before the buffer: refill
    // The count rises before any read, so the refill happens in Seek itself.
    EXPECT_EQ(Source.Reads, ReadsAfterRefill + 1);
    EXPECT_EQ(Stream.Read(&Byte, 1), 1);
    EXPECT_EQ(Byte, Bytes[199]);
}

// Random reads (byte-wise and in blocks) and seeks of every origin against
// direct reads of the same source.
TEST_F(BufferedReadStreamTest, RandomReadsAndSeeksMatchTheSource)
{
    // Covers buffers far smaller than the 1000 source bytes, one byte short of them, equal to them
    // and larger.
    for (int32_t BufferSize : {1, 3, 16, 999, 1000, 8192}) {
        // Without relative origin the wrapper starts at the source's position, which the previous
        // round moved, while Expected starts at 0.
        Source.SetPosition(0);
        TIEBufferedReadStream Stream(&Source, BufferSize, false);
        // A fixed seed per buffer size makes a failure repeatable.
        std::mt19937 Random(BufferSize);
        int64_t Expected = 0;
        for (int Step = 0; Step < 400; ++Step) {
            const int Kind = static_cast<int>(Random() % 4);
            if (Kind == 0) {
                const int Origin = static_cast<int>(Random() % 3);
                // Offsets run from -100 to 1099, so targets before the start and past the end both
                // occur and must be clamped to 0 and 1000.
                const int64_t Offset = static_cast<int64_t>(Random() % 1200) - 100;
                const int64_t Base = Origin == soFromBeginning ? 0 : Origin == soFromCurrent ? Expected : 1000;
                Expected = std::clamp<int64_t>(Base + Offset, 0, 1000);
                ASSERT_EQ(Stream.Seek(Offset, Origin), Expected);
            } else {
                const int64_t Count = Kind == 1 ? 1 : static_cast<int64_t>(Random() % 300);
                // The spare byte keeps the vector from being empty when Count is 0.
                std::vector<uint8_t> Out(static_cast<size_t>(Count) + 1, 0xEE);
                // With Expected at 900 and Count at 250, only 100 bytes can arrive.
                const int64_t Want = std::min<int64_t>(Count, 1000 - Expected);
                ASSERT_EQ(Stream.Read(Out.data(), Count), std::max<int64_t>(Want, 0)) << "buffer " << BufferSize;
                for (int64_t i = 0; i < Want; ++i)
                    ASSERT_EQ(Out[i], Bytes[Expected + i]) << "buffer " << BufferSize << " at " << Expected + i;
                Expected += std::max<int64_t>(Want, 0);
                ASSERT_EQ(Stream.GetPosition(), Expected);
            }
        }
    }
}

TEST_F(BufferedReadStreamTest, RelativeOriginCountsFromTheSourcePosition)
{
    Source.SetPosition(100);
    TIEBufferedReadStream Stream(&Source, 64, true);
    EXPECT_EQ(Stream.GetPosition(), 0);
    // The 100 bytes before the starting position are left out: 1000 - 100 = 900.
    EXPECT_EQ(Stream.GetSize(), 900);
    // The qualified call bypasses any override, so the base version must reach the same size
    // through Seek.
    EXPECT_EQ(Stream.TStream::GetSize(), 900); // the generic seek-to-end-and-back
    uint8_t Byte = 0;
    // Moves away first, so the seek to 0 has to come back to source offset 100 rather than simply
    // stay there.
    Stream.Seek(500, soFromBeginning);
    ASSERT_EQ(Stream.Seek(0, soFromBeginning), 0);
    ASSERT_EQ(Stream.Read(&Byte, 1), 1);
    EXPECT_EQ(Byte, Bytes[100]);
    EXPECT_EQ(Stream.Seek(-1, soFromEnd), 899);
}

TEST_F(BufferedReadStreamTest, AbsolutePositionsWithoutRelativeOrigin)
{
    Source.SetPosition(100);
    // Same source position as in the test above, but with false the wrapper reports 100 and the
    // full size of 1000.
    TIEBufferedReadStream Stream(&Source, 64, false);
    EXPECT_EQ(Stream.GetPosition(), 100);
    EXPECT_EQ(Stream.GetSize(), 1000);
    uint8_t Byte = 0;
    ASSERT_EQ(Stream.Read(&Byte, 1), 1);
    EXPECT_EQ(Byte, Bytes[100]);
}

TEST(BufferedReadStream, EmptySourceReadsNothing)
{
    TMemoryStream Empty;
    TIEBufferedReadStream Stream(&Empty, 8192, false);
    uint8_t Out[4] = {1, 2, 3, 4};
    EXPECT_EQ(Stream.Read(Out, 1), 0);
    EXPECT_EQ(Stream.Read(Out, 4), 0);
    EXPECT_TRUE(Stream.EndReached());
    // A read that returns 0 must leave the caller's buffer as it was.
    EXPECT_EQ(Out[0], 1);
    EXPECT_EQ(Stream.GetSize(), 0);
}

// A source that announces more than it delivers (a file cut short while
// being read): the missing bytes read as zeros, never as older buffer bytes.
TEST(BufferedReadStream, MissingSourceBytesReadAsZeros)
{
    class ShortSource : public TMemoryStream {
    public:
        int64_t GetSize() override { return 100; }
    };
    ShortSource Source;
    const std::vector<uint8_t> Bytes = Pattern(50);
    Source.WriteBuffer(Bytes.data(), 50);
    Source.SetPosition(0);
    // With 8, the real data ends inside the buffer holding 48 to 55; with 64, it ends inside the
    // very first one. Both have to blank the rest.
    for (int32_t BufferSize : {8, 64}) {
        TIEBufferedReadStream Stream(&Source, BufferSize, false);
        // The filler differs from 0, so the zeros in the second half must have been written by
        // Read.
        std::vector<uint8_t> Out(100, 0xEE);
        ASSERT_EQ(Stream.Read(Out.data(), 100), 100);
        EXPECT_EQ(std::vector<uint8_t>(Out.begin(), Out.begin() + 50), Bytes);
        EXPECT_EQ(std::vector<uint8_t>(Out.begin() + 50, Out.end()), std::vector<uint8_t>(50, 0));
        // Rewinds for the next wrapper, which starts at the source's position.
        Source.SetPosition(0);
    }
}

TEST(BufferedReadStream, WriteRaises)
{
    TMemoryStream Source;
    TIEBufferedReadStream Stream(&Source, 16, false);
    const uint8_t Byte = 0;
    try {
        // A write raises rather than returning 0, so a caller that ignores the count still
        // notices.
        Stream.Write(&Byte, 1);
        FAIL() << "no exception";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), "TIEBufferedReadStream cannot write!");
    }
}

}  // namespace
