/*
 * Tests the compression and decompression streams against each other and against zlib's own calls.
 * A compression stream packs what is written to it into a destination and completes the data in
 * Finish or in its destructor. A decompression stream starts at its source's current position and
 * leaves the source just behind the data it used, so packed data can follow one another in one
 * stream. Small helpers run whole vectors through either direction; the tests then cover
 * positions, seeks, outside moves of the underlying stream, and failures. The last test checks how
 * zlib's result codes become exceptions.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "codecs/zlib/iezlib.h"
#include "platform/system/exceptions.h"
#include "tests/codecs/zlib/zlib_test_data.h"

namespace {

// Level is the stream's own scale, of which 0 to 3 are used here and 4 is refused; it is not
// zlib's 0 to 9.
std::vector<uint8_t> Deflate(const std::vector<uint8_t>& Data, uint8_t Level)
{
    TMemoryStream Out;
    {
        TZCompressionStream Z(&Out, Level);
        Z.WriteBuffer(Data.data(), int64_t(Data.size()));
        // Called by hand rather than left to the destructor, because Finish is where a failed
        // write to the destination is raised.
        Z.Finish();
    }
    return StreamBytes(Out);
}

// Inflates from the source's current position to the end of one zlib stream, and leaves the source
// there for the next reader.
std::vector<uint8_t> InflateAll(TStream& Source)
{
    TZDecompressionStream Z(&Source);
    std::vector<uint8_t> Result;
    uint8_t Chunk[10000];
    for (;;) {
        const int64_t Got = Z.Read(Chunk, sizeof Chunk);
        Result.insert(Result.end(), Chunk, Chunk + Got);
        // A short read marks the end of the data. When the size is a multiple of the chunk, one
        // more read is needed: 20000 bytes come as 10000, 10000 and 0.
        if (Got < int64_t(sizeof Chunk))
            break;
    }
    return Result;
}

// The caller owns the result and must keep it alive longer than any decompression stream that
// reads from it.
TMemoryStream* NewStreamOf(const std::vector<uint8_t>& Bytes)
{
    auto* S = new TMemoryStream;
    S->WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
    // Writing leaves the position at the end, where a reader would find nothing.
    S->SetPosition(0);
    return S;
}

// A destination that refuses every byte.
class FullDisk : public TStream {
public:
    int64_t Read(void*, int64_t) override { return 0; }
    // Reports that nothing was taken instead of throwing, so the exception has to come from the
    // code that checks the count.
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t, int) override { return 0; }
};

}  // namespace

// ------------------------------------------------------------ round trips

struct RoundTripCase {
    // Number of bytes before compression.
    size_t Size;
    uint8_t Level;
};

class ZStreamRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(ZStreamRoundTrip, WhatIsDeflatedInflatesToTheSameBytes)
{
    const RoundTripCase C = GetParam();
    const std::vector<uint8_t> Data = SampleBytes(C.Size, uint32_t(C.Size) + C.Level);
    const std::vector<uint8_t> Packed = Deflate(Data, C.Level);

    // A zlib stream: zlib's own uncompress agrees with ours.
    std::vector<uint8_t> ByZlib(Data.size() + 1);
    // Goes in as the room available and comes out as the length. The extra byte keeps the buffer
    // from being empty when Size is 0, and lets a result that is too long show itself.
    uLongf ZlibSize = uLongf(ByZlib.size());
    ASSERT_EQ(uncompress(ByZlib.data(), &ZlibSize, Packed.data(), uLong(Packed.size())), Z_OK);
    ByZlib.resize(ZlibSize);
    EXPECT_EQ(ByZlib, Data);

    std::unique_ptr<TMemoryStream> Source(NewStreamOf(Packed));
    EXPECT_EQ(InflateAll(*Source), Data);
}

// Sizes 65535 to 65537 lie around the 64 KB buffer, where a mistake of one byte would show. At
// level 0 the 300000 bytes fill that buffer more than four times. Sizes 0 and 1 give streams that
// are hardly more than header and checksum.
INSTANTIATE_TEST_SUITE_P(SizesAndLevels, ZStreamRoundTrip,
                         testing::Values(RoundTripCase{0, 0}, RoundTripCase{0, 2}, RoundTripCase{1, 0},
                                         RoundTripCase{1, 3}, RoundTripCase{65535, 1}, RoundTripCase{65536, 2},
                                         RoundTripCase{65537, 0}, RoundTripCase{65537, 3},
                                         RoundTripCase{300000, 0}, RoundTripCase{300000, 1},
                                         RoundTripCase{300000, 2}, RoundTripCase{300000, 3}));

TEST(ZCompressionStream, WritesACompleteStreamWithoutData)
{
    TMemoryStream Out;
    { TZCompressionStream Z(&Out, 2); }  // the destructor finishes the data
    const std::vector<uint8_t> Packed = StreamBytes(Out);
    // The least possible is 2 + 2 + 4 bytes for these three parts.
    ASSERT_GE(Packed.size(), 8u);  // header, empty block, Adler-32
    uint8_t Dummy[1];
    // There is room for one byte, so a stream that wrongly held data would not come back with size
    // 0.
    uLongf Size = 1;
    EXPECT_EQ(uncompress(Dummy, &Size, Packed.data(), uLong(Packed.size())), Z_OK);
    EXPECT_EQ(Size, 0u);
}

TEST(ZCompressionStream, LevelZeroStoresAndStillInflates)
{
    const std::vector<uint8_t> Data(100000, 'a');
    const std::vector<uint8_t> Stored = Deflate(Data, 0);
    // Stored blocks carry the bytes unchanged and add headers, so the result must be larger than
    // the input.
    EXPECT_GT(Stored.size(), Data.size());
    // At level 3 the same 100000 equal letters must take fewer than 1000 bytes, which shows that
    // the level really reaches the compressor.
    EXPECT_LT(Deflate(Data, 3).size(), Data.size() / 100);
    std::unique_ptr<TMemoryStream> Source(NewStreamOf(Stored));
    EXPECT_EQ(InflateAll(*Source), Data);
}

TEST(ZCompressionStream, PositionAndSizeCountUncompressedBytes)
{
    TMemoryStream Out;
    TZCompressionStream Z(&Out, 3);
    const std::vector<uint8_t> Data = SampleBytes(1000);
    Z.WriteBuffer(Data.data(), 1000);
    // Both numbers count what was written to Z, however little of it has reached Out so far.
    EXPECT_EQ(Z.GetPosition(), 1000);
    EXPECT_EQ(Z.GetSize(), 1000);
    Z.SetPosition(5);  // changes nothing
    EXPECT_EQ(Z.GetPosition(), 1000);
}

TEST(ZCompressionStream, KeepsItsPlaceWhenOthersMoveTheDestination)
{
    TMemoryStream Out;
    // Puts the start of the packed data at 4, so that output written at a wrong place near the
    // start would damage these letters.
    Out.WriteBuffer("HEAD", 4);
    const std::vector<uint8_t> Data = SampleBytes(400000);
    {
        TZCompressionStream Z(&Out, 1);
        Z.WriteBuffer(Data.data(), 200000);
        // If Z simply wrote wherever Out stands, the next buffer would land on top of HEAD and the
        // data already packed.
        Out.SetPosition(0);  // someone else looks at the start
        Z.WriteBuffer(Data.data() + 200000, 200000);
        // Moved once more, because Finish still has output to write and must find the right place
        // too.
        Out.SetPosition(1);
        Z.Finish();
    }
    std::vector<uint8_t> All = StreamBytes(Out);
    ASSERT_EQ(std::string(All.begin(), All.begin() + 4), "HEAD");
    Out.SetPosition(4);
    EXPECT_EQ(InflateAll(Out), Data);
}

TEST(ZCompressionStream, ReportsProgressPerFullBuffer)
{
    TMemoryStream Out;
    TZCompressionStream Z(&Out, 0);  // stored: output about as large as input
    std::vector<int64_t> WrittenAtCall;
    // Records how much the destination holds at each call, which shows whether a buffer is written
    // before or after it is reported.
    Z.OnProgress = [&](TCustomZStream* Sender) {
        EXPECT_EQ(Sender, &Z);
        WrittenAtCall.push_back(Out.GetSize());
    };
    // Four buffers' worth of input. Fewer than four calls may come before the stream is finished,
    // since the compressor can hold output back, so the test asks for only two.
    const std::vector<uint8_t> Data = SampleBytes(4 * 65536);
    Z.WriteBuffer(Data.data(), int64_t(Data.size()));
    // Called once per whole 64 KB buffer handed to the destination.
    ASSERT_GE(WrittenAtCall.size(), 2u);
    // The first call must see 65536 bytes and the second 131072: each buffer is in the destination
    // before it is reported.
    for (size_t i = 0; i < WrittenAtCall.size(); ++i)
        EXPECT_EQ(WrittenAtCall[i], int64_t(i + 1) * 65536);
}

TEST(ZCompressionStream, AWriteFailureOfTheDestinationIsRaisedByFinish)
{
    FullDisk Disk;
    auto Z = std::make_unique<TZCompressionStream>(&Disk, 2);
    const std::vector<uint8_t> Data = SampleBytes(1000);
    // This succeeds although the disk takes nothing: 1000 bytes fit in the stream's buffer, so the
    // failure first shows when Finish hands them on.
    Z->WriteBuffer(Data.data(), 1000);
    EXPECT_THROW(Z->Finish(), EWriteError);
    // After the failed Finish the stream takes no more data, not even one byte, and raises its own
    // error type rather than EWriteError.
    EXPECT_THROW(Z->WriteBuffer(Data.data(), 1), EZCompressionError);
    // An exception leaving a destructor would normally end the whole program, so the failure must
    // not be raised a second time here.
    Z.reset();  // and the destructor stays quiet
}

TEST(ZStreams, UnsupportedDirectionsRaise)
{
    TMemoryStream Out;
    TZCompressionStream C(&Out, 2);
    uint8_t Byte = 0;
    // The text is the same in both directions, so only the exception type tells which kind of
    // stream was misused.
    try {
        C.Read(&Byte, 1);
        FAIL() << "Read on a compression stream must raise";
    } catch (const EZCompressionError& E) {
        EXPECT_EQ(E.Message(), "Invalid ZStream operation!");
    }

    std::unique_ptr<TMemoryStream> Source(NewStreamOf(ZlibCompress(SampleBytes(10))));
    TZDecompressionStream D(Source.get());
    try {
        D.Write(&Byte, 1);
        FAIL() << "Write on a decompression stream must raise";
    } catch (const EZDecompressionError& E) {
        EXPECT_EQ(E.Message(), "Invalid ZStream operation!");
    }
}

TEST(ZCompressionStream, RejectsAnUnknownLevel)
{
    TMemoryStream Out;
    // The level is checked in the constructor, so no stream exists afterwards and nothing has to
    // be finished.
    EXPECT_THROW(TZCompressionStream(&Out, 4), EZCompressionError);
}

// ------------------------------------------------------------ decompression

TEST(ZDecompressionStream, LeavesTheSourceJustBehindItsData)
{
    const std::vector<uint8_t> First = SampleBytes(70000, 1);
    const std::vector<uint8_t> Second = SampleBytes(5000, 2);
    const std::vector<uint8_t> PackedFirst = Deflate(First, 2);
    // Holds two packed streams and four plain bytes, one behind the other with nothing in between.
    TMemoryStream Source;
    Source.WriteBuffer(PackedFirst.data(), int64_t(PackedFirst.size()));
    const std::vector<uint8_t> PackedSecond = Deflate(Second, 3);
    Source.WriteBuffer(PackedSecond.data(), int64_t(PackedSecond.size()));
    Source.WriteBuffer("TAIL", 4);
    Source.SetPosition(0);

    // Input is read in blocks, so the inflater may take bytes that belong to what follows; these
    // must be given back before the next stream is opened on the same source.
    EXPECT_EQ(InflateAll(Source), First);
    EXPECT_EQ(Source.GetPosition(), int64_t(PackedFirst.size()));
    EXPECT_EQ(InflateAll(Source), Second);
    // The fifth byte stays zero and ends the string for the comparison.
    char Tail[5] = {};
    Source.ReadBuffer(Tail, 4);
    EXPECT_STREQ(Tail, "TAIL");
}

TEST(ZDecompressionStream, ReadsAfterTheEndGiveNothingAndGiveBackTheInput)
{
    const std::vector<uint8_t> Data = SampleBytes(100);
    std::vector<uint8_t> Bytes = ZlibCompress(Data);
    const size_t End = Bytes.size();
    // A hundred foreign bytes behind the data, which must be neither decoded nor swallowed.
    Bytes.resize(End + 100, 0x55);
    std::unique_ptr<TMemoryStream> Source(NewStreamOf(Bytes));
    TZDecompressionStream Z(Source.get());
    std::vector<uint8_t> Out(200);
    EXPECT_EQ(Z.Read(Out.data(), 200), 100);
    // Reading at the end is not an error; it delivers 0 bytes as often as one asks.
    EXPECT_EQ(Z.Read(Out.data(), 200), 0);
    // Checked while Z is still alive: the source is already set back when the end is reached, not
    // only when the stream is destroyed.
    EXPECT_EQ(Source->GetPosition(), int64_t(End));
}

TEST(ZDecompressionStream, SeeksForwardOnlyAndCountsDeliveredBytes)
{
    const std::vector<uint8_t> Data = SampleBytes(50000);
    std::unique_ptr<TMemoryStream> Source(NewStreamOf(ZlibCompress(Data)));
    TZDecompressionStream Z(Source.get());

    uint8_t Buf[10];
    Z.ReadBuffer(Buf, 10);
    EXPECT_EQ(Z.Seek(0, soFromCurrent), 10);  // reads nothing
    // Going forward means inflating and dropping bytes: ten were read and ten are skipped, so the
    // next byte is number 20.
    EXPECT_EQ(Z.Seek(10, soFromCurrent), 20);
    Z.ReadBuffer(Buf, 1);
    EXPECT_EQ(Buf[0], Data[20]);
    EXPECT_EQ(Z.Seek(30000, soFromBeginning), 30000);
    Z.ReadBuffer(Buf, 1);
    EXPECT_EQ(Buf[0], Data[30000]);

    struct Refused {
        int64_t Offset;
        int Origin;
    };
    // The position is 30001 here, after the byte read at 30000. An absolute seek to that very
    // position is refused as well as one backward, although an offset of 0 from the current
    // position is accepted. From the end, both nonzero offsets are refused.
    for (const Refused R : {Refused{5, soFromBeginning}, Refused{30001, soFromBeginning}, Refused{-1, soFromCurrent},
                            Refused{10, soFromEnd}, Refused{-10, soFromEnd}}) {
        try {
            Z.Seek(R.Offset, R.Origin);
            ADD_FAILURE() << "seek " << R.Offset << " from " << R.Origin << " must raise";
        } catch (const EZDecompressionError& E) {
            EXPECT_EQ(E.Message(), "Invalid ZStream operation!");
        }
    }
    // Works after the five refusals, so a refused seek leaves the stream usable. It inflates the
    // rest and returns the full size.
    EXPECT_EQ(Z.Seek(0, soFromEnd), 50000);
    // The direction is allowed but the data run out while skipping, hence a read error and not the
    // invalid operation error.
    EXPECT_THROW(Z.Seek(10, soFromCurrent), EReadError);  // past the end of the data
}

TEST(ZDecompressionStream, RewindsToWhereItsDataBegin)
{
    const std::vector<uint8_t> Data = SampleBytes(20000);
    const std::vector<uint8_t> Packed = ZlibCompress(Data);
    TMemoryStream Source;
    Source.WriteBuffer("prefix", 6);
    Source.WriteBuffer(Packed.data(), int64_t(Packed.size()));
    // The stream takes the position it finds when it is made as the start of its data, so a rewind
    // must return to 6 and not to 0.
    Source.SetPosition(6);

    TZDecompressionStream Z(&Source);
    // The size at position 0 inflates to the end and rewinds.
    EXPECT_EQ(Z.GetSize(), 20000);
    EXPECT_EQ(Z.GetPosition(), 0);
    std::vector<uint8_t> Again(20000);
    // Reading everything again proves that the rewind also restarted the inflater, not just the
    // position count.
    Z.ReadBuffer(Again.data(), 20000);
    EXPECT_EQ(Again, Data);
    // At a later position the size cannot be read: the return seek is backward.
    EXPECT_THROW(Z.GetSize(), EZDecompressionError);
}

TEST(ZDecompressionStream, FollowsItsPlaceWhenOthersMoveTheSource)
{
    const std::vector<uint8_t> Data = SampleBytes(300000);
    std::unique_ptr<TMemoryStream> Source(NewStreamOf(ZlibCompress(Data, 1)));
    TZDecompressionStream Z(Source.get());
    std::vector<uint8_t> Out(Data.size());
    Z.ReadBuffer(Out.data(), 100000);
    // Z must return to its own place before it takes more input. Continuing from byte 3 would feed
    // it packed data it has already used.
    Source->SetPosition(3);
    Z.ReadBuffer(Out.data() + 100000, 200000);
    EXPECT_EQ(Out, Data);
}

TEST(ZDecompressionStream, TruncatedDataGiveFewerBytes)
{
    const std::vector<uint8_t> Data = SampleBytes(100000);
    std::vector<uint8_t> Packed = ZlibCompress(Data);
    Packed.resize(Packed.size() / 2);
    std::unique_ptr<TMemoryStream> Source(NewStreamOf(Packed));
    TZDecompressionStream Z(Source.get());
    std::vector<uint8_t> Out(Data.size());
    // Missing input gives a short count and no exception, unlike InflateBuffer, so a caller learns
    // of the cut only by comparing the count with the size it expects.
    const int64_t Got = Z.Read(Out.data(), int64_t(Out.size()));
    EXPECT_GT(Got, 0);
    EXPECT_LT(Got, int64_t(Data.size()));
    EXPECT_TRUE(std::equal(Out.begin(), Out.begin() + Got, Data.begin()));
    EXPECT_EQ(Z.Read(Out.data(), 10), 0);
}

TEST(ZDecompressionStream, CorruptDataRaiseDataError)
{
    const std::vector<uint8_t> Data = SampleBytes(100000);
    const std::vector<uint8_t> Good = ZlibCompress(Data);
    struct Damage {
        const char* What;
        size_t Offset;
        uint8_t Xor;
    };
    // One case for each part of the format. In the header, the flipped bit turns the method number
    // 8 into 9. The Adler-32 is the last four bytes, so Good.size() - 2 is its third byte.
    for (const Damage D : {Damage{"header", 0, 0x01}, Damage{"deflate data", 40, 0xFF},
                           Damage{"Adler-32", Good.size() - 2, 0x10}}) {
        std::vector<uint8_t> Bad = Good;
        Bad[D.Offset] ^= D.Xor;
        std::unique_ptr<TMemoryStream> Source(NewStreamOf(Bad));
        TZDecompressionStream Z(Source.get());
        // One byte more than the data, so that Read has to go on past the last of them and meets
        // the checksum.
        std::vector<uint8_t> Out(Data.size() + 1);
        try {
            Z.Read(Out.data(), int64_t(Out.size()));
            ADD_FAILURE() << D.What << ": no error";
        } catch (const EZDecompressionError& E) {
            EXPECT_EQ(E.Message(), "data error") << D.What;
        }
    }
}

TEST(ZDecompressionStream, RefusesAStreamThatNeedsAPresetDictionary)
{
    // zlib format with the dictionary flag: we never write one, and inflate
    // would make no progress on it.
    z_stream Z{};
    // zlib is driven by hand because the dictionary has to be set between deflateInit and the
    // first deflate, where the helpers offer no way in.
    ASSERT_EQ(deflateInit(&Z, 6), Z_OK);
    const char Dictionary[] = "dictionary";
    ASSERT_EQ(deflateSetDictionary(&Z, reinterpret_cast<const Bytef*>(Dictionary), sizeof Dictionary), Z_OK);
    const std::vector<uint8_t> Data = SampleBytes(1000);
    // Twice the input is more than deflate can need, so a single call with Z_FINISH gets to the
    // end.
    std::vector<uint8_t> Packed(2000);
    Z.next_in = const_cast<Bytef*>(Data.data());
    Z.avail_in = uInt(Data.size());
    Z.next_out = Packed.data();
    Z.avail_out = uInt(Packed.size());
    ASSERT_EQ(deflate(&Z, Z_FINISH), Z_STREAM_END);
    Packed.resize(Z.total_out);
    deflateEnd(&Z);

    std::unique_ptr<TMemoryStream> Source(NewStreamOf(Packed));
    TZDecompressionStream D(Source.get());
    std::vector<uint8_t> Out(1000);
    // zlib answers such data with Z_NEED_DICT, a positive code that DCheck lets through, so DCheck
    // alone does not raise here. All three ways of inflating must turn it into an error.
    EXPECT_THROW(D.Read(Out.data(), 1000), EZDecompressionError);

    void* Block = nullptr;
    int32_t Size = 0;
    EXPECT_THROW(InflateBuffer(Packed.data(), int32_t(Packed.size()), Block, Size, 0), EZDecompressionError);
    EXPECT_EQ(Block, nullptr);
    EXPECT_THROW(InflateBounded(Packed.data(), int64_t(Packed.size()), Out.data(), 1000), EZDecompressionError);
}

// ------------------------------------------------------------ result checks

TEST(ZCheck, NegativeResultsRaiseWithZlibsTextsAndMemoryFailuresAsOutOfMemory)
{
    struct Case {
        int Code;
        const char* Text;
    };
    for (const Case C : {Case{Z_ERRNO, "file error"}, Case{Z_STREAM_ERROR, "stream error"},
                         Case{Z_DATA_ERROR, "data error"}, Case{Z_BUF_ERROR, "buffer error"},
                         Case{Z_VERSION_ERROR, "incompatible version"}}) {
        // Each code goes through both checks: the text must be the same, and only the exception
        // type tells compression from decompression.
        try {
            CCheck(C.Code);
            ADD_FAILURE() << C.Code;
        } catch (const EZCompressionError& E) {
            EXPECT_EQ(E.Message(), C.Text);
        }
        try {
            DCheck(C.Code);
            ADD_FAILURE() << C.Code;
        } catch (const EZDecompressionError& E) {
            EXPECT_EQ(E.Message(), C.Text);
        }
    }
    // Kept out of the table because this code gives the same exception type in both directions,
    // and not one of the zlib errors.
    EXPECT_THROW(CCheck(Z_MEM_ERROR), EOutOfMemory);
    EXPECT_THROW(DCheck(Z_MEM_ERROR), EOutOfMemory);
    // Codes that are not negative are returned unchanged, so a caller can still tell Z_OK (0),
    // Z_STREAM_END (1) and Z_NEED_DICT (2) apart.
    EXPECT_EQ(CCheck(Z_OK), Z_OK);
    EXPECT_EQ(DCheck(Z_STREAM_END), Z_STREAM_END);
    EXPECT_EQ(DCheck(Z_NEED_DICT), Z_NEED_DICT);
}
