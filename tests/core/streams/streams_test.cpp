/*
 * Tests the stream classes and helpers around TStream: a stream that only counts, one over a
 * caller's memory, a growing byte array, range copying, length-prefixed strings, flagged writes
 * and file streams. Memory streams serve as source and target, usually filled with a computed
 * pattern and then compared byte by byte. FakeInflateStream supplies the other kind of source, one
 * that cannot tell in advance how much it will deliver. Several tests also pin down how a failure
 * is reported, whether by a short count, a flag or a particular exception class.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/streams/iestreams.h"
#include "platform/system/exceptions.h"
#include "platform/system/files.h"
#include "tests/platform/system/scratch_dir.h"

namespace {

// The second term adds one for each 256 bytes, so neighbouring blocks differ: byte 0 is 0, while
// byte 256 is 3328 + 1, stored as 1.
std::vector<uint8_t> Pattern(size_t Size)
{
    std::vector<uint8_t> Bytes(Size);
    for (size_t i = 0; i < Size; ++i)
        Bytes[i] = static_cast<uint8_t>(i * 13 + i / 256);
    return Bytes;
}

// Takes everything from the start of the memory, whatever the stream's current position.
std::vector<uint8_t> Contents(TMemoryStream& Stream)
{
    const auto* Data = static_cast<const uint8_t*>(Stream.Memory());
    return std::vector<uint8_t>(Data, Data + Stream.GetSize());
}

void Fill(TMemoryStream& Stream, const std::vector<uint8_t>& Bytes)
{
    Stream.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
    // Writing moved the position to the end, so it is reset for the code under test to read from
    // the first byte.
    Stream.SetPosition(0);
}

// Stands in for an inflate stream: it yields Available bytes of a pattern,
// while its position and size only count what it delivered so far.
class FakeInflateStream : public TIEZStreamBase {
public:
    explicit FakeInflateStream(int64_t Available) : FAvailable(Available) {}
    int64_t Read(void* Buffer, int64_t Count) override
    {
        // Cuts the request to what is left, so once everything is delivered N is 0 and the read
        // returns nothing.
        const int64_t N = std::min(Count, FAvailable - FDelivered);
        for (int64_t i = 0; i < N; ++i)
            static_cast<uint8_t*>(Buffer)[i] = static_cast<uint8_t>(FDelivered + i);
        FDelivered += N;
        return N;
    }
    int64_t Write(const void*, int64_t) override { return 0; }
    // Ignores its arguments. Asking for the end therefore gives the delivered count too, 0 before
    // the first read.
    int64_t Seek(int64_t, int) override { return FDelivered; }

private:
    int64_t FAvailable;
    int64_t FDelivered = 0;
};

// ------------------------------------------------------------------ TNulStream

TEST(NulStream, CountsWithoutStoring)
{
    TNulStream Stream;
    uint8_t Data[20] = {};
    EXPECT_EQ(Stream.Write(Data, 10), 10);
    EXPECT_EQ(Stream.Write(Data, 20), 20);
    EXPECT_EQ(Stream.GetSize(), 30);
    EXPECT_EQ(Stream.Seek(5, soFromBeginning), 5);
    // Overwrites positions 5 to 7. The size stays 30, because it grows only when the position
    // passes it.
    EXPECT_EQ(Stream.Write(Data, 3), 3);
    EXPECT_EQ(Stream.GetSize(), 30);
    EXPECT_EQ(Stream.GetPosition(), 8);

    uint8_t Untouched[4] = {9, 9, 9, 9};
    // Reports the full count and moves the position, but leaves the caller's buffer alone.
    EXPECT_EQ(Stream.Read(Untouched, 4), 4);
    EXPECT_EQ(Untouched[0], 9);
    EXPECT_EQ(Stream.GetPosition(), 12);

    EXPECT_EQ(Stream.Seek(-10, soFromEnd), 20);
    EXPECT_EQ(Stream.GetSize(), 30);
    // A seek past the end enlarges the size to the new position, with no write needed.
    EXPECT_EQ(Stream.Seek(45, soFromBeginning), 45);
    EXPECT_EQ(Stream.GetSize(), 45);
    EXPECT_EQ(Stream.Seek(5, soFromCurrent), 50);
    EXPECT_EQ(Stream.GetSize(), 50);
}

// ------------------------------------------------------------------ TIEMemStream

TEST(MemStream, ReadsTheCallersBlockAndWritesNothing)
{
    const std::vector<uint8_t> Block = Pattern(100);
    // Works on the block it is given, so Block has to outlive the stream.
    TIEMemStream Stream(Block.data(), 100);
    EXPECT_EQ(Stream.GetSize(), 100);
    Stream.Seek(90, soFromBeginning);
    uint8_t Out[20] = {};
    EXPECT_EQ(Stream.Read(Out, 20), 10);
    EXPECT_EQ(Out[9], Block[99]);

    Stream.SetPosition(0);
    // Refuses by returning 0, not by raising. SetSize below is ignored in the same quiet way.
    EXPECT_EQ(Stream.Write(Out, 5), 0);
    Stream.SetSize(10);
    EXPECT_EQ(Stream.GetSize(), 100);
    EXPECT_EQ(std::vector<uint8_t>(Block), Pattern(100));

    bool Failed = false;
    // Turns the quiet refusal into a visible one: 0 of 5 bytes written sets the flag.
    StreamWriteFlagged(&Stream, Failed, Out, 5);
    EXPECT_TRUE(Failed);
}

// ------------------------------------------------------------------ TIEByteArray

TEST(ByteArray, GrowsByBlocksAndShrinksOnlyWhenABlockIsFreed)
{
    struct Step {
        int32_t NewSize;
        int32_t Capacity;
    };
    // Block size 10; the array starts with capacity 10.
    const Step Steps[] = {
        {5, 10},  {10, 10}, {11, 21}, {21, 21}, {22, 32},
        {22, 32}, // cap - block = 22: keep
        {21, 31}, // below: reallocate to n + block
        {0, 10},  {40, 50},
    };
    TIEByteArray Array(10);
    EXPECT_EQ(Array.Size(), 0);
    EXPECT_EQ(Array.Capacity(), 10);
    // Remembers what the array should hold from the step before.
    std::vector<uint8_t> Model;
    for (const Step& S : Steps) {
        // Keep a known pattern in the kept bytes to see they survive.
        const size_t Keep = std::min<size_t>(Model.size(), static_cast<size_t>(S.NewSize));
        // The capacity changes to size + 10 in two cases. Size 11 exceeds 10 and gives 21; size 21
        // is below 32 - 10 = 22 and gives 31. Anything between, such as 22 at capacity 32, keeps
        // the memory as it is.
        Array.SetSize(S.NewSize);
        EXPECT_EQ(Array.Size(), S.NewSize);
        EXPECT_EQ(Array.Capacity(), S.Capacity) << "size " << S.NewSize;
        // Compares only the bytes common to the old and new size; what lies beyond them after
        // growing is not checked.
        EXPECT_EQ(std::vector<uint8_t>(Array.Data(), Array.Data() + Keep),
                  std::vector<uint8_t>(Model.begin(), Model.begin() + static_cast<std::ptrdiff_t>(Keep)));
        Model.resize(static_cast<size_t>(S.NewSize));
        // The values depend on the new size, so bytes left over from an earlier step would not
        // match by chance.
        for (size_t i = 0; i < Model.size(); ++i)
            Model[i] = Array.Data()[i] = static_cast<uint8_t>(i + S.NewSize);
    }
}

TEST(ByteArray, AddByteAppends)
{
    // A block of 4 makes the 50 appends reallocate again and again, so the check below also shows
    // that earlier bytes are carried over.
    TIEByteArray Array(4);
    for (int i = 0; i < 50; ++i)
        Array.AddByte(static_cast<uint8_t>(i * 3));
    ASSERT_EQ(Array.Size(), 50);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(Array.Data()[i], static_cast<uint8_t>(i * 3));
    // A negative size is reported as a memory error and not treated as zero.
    EXPECT_THROW(Array.SetSize(-1), EOutOfMemory);
}

TEST(ByteArray, AppendFromStreamTakesWhatArrives)
{
    TMemoryStream Source;
    Fill(Source, Pattern(100));
    TIEByteArray Array(16);
    // One byte is already present, so appended data must start at index 1 and leave index 0 alone.
    Array.AddByte(0xAB);
    EXPECT_EQ(Array.AppendFromStream(&Source, 60), 60);
    EXPECT_EQ(Array.AppendFromStream(&Source, 60), 40); // only 40 remain
    // 1 + 60 + 40 = 101: the size follows the bytes that arrived, not the 121 asked for.
    EXPECT_EQ(Array.Size(), 101);
    EXPECT_EQ(Array.AppendFromStream(&Source, 60), 0); // at the end
    EXPECT_EQ(Array.Size(), 101);
    EXPECT_EQ(Array.Data()[0], 0xAB);
    EXPECT_EQ(std::vector<uint8_t>(Array.Data() + 1, Array.Data() + 101), Pattern(100));
}

TEST(ByteArray, HugeCountFromACorruptHeaderAllocatesOnlyWhatArrives)
{
    TMemoryStream Source;
    Fill(Source, Pattern(10));
    TIEByteArray Array(16);
    EXPECT_EQ(Array.AppendFromStream(&Source, INT32_MAX - 100), 10);
    EXPECT_EQ(Array.Size(), 10);
    // The count is close to 2 GiB, so a capacity below 4 MiB shows that memory was not reserved
    // for it up front.
    EXPECT_LT(Array.Capacity(), 4 << 20);
}

// ------------------------------------------------------------------ CopyStreamRange

TEST(CopyStreamRange, CountsAndRanges)
{
    const std::vector<uint8_t> Bytes = Pattern(500000); // above one copy buffer
    // Start is the source position before the call, Count the argument, Copied the expected result
    // and From the source offset of the first byte copied.
    struct Case {
        int64_t Start;
        int64_t Count;
        int64_t Copied;
        int64_t From;
    };
    const Case Cases[] = {
        {1234, 0, 500000, 0},        // 0 = everything from the start
        {499900, 1000, 100, 499900}, // cut to what remains
        {10, 300000, 300000, 10},
        {500000, 10, 0, 500000},     // nothing remains
        {10, -5, 0, 10},
    };
    for (const Case& C : Cases) {
        TMemoryStream Source;
        Fill(Source, Bytes);
        // For a count of 0 this position is overridden: the copy goes back to the start and takes
        // all 500000 bytes. With 499900 and a count of 1000, only 100 bytes remain and that is
        // what is returned.
        Source.SetPosition(C.Start);
        TMemoryStream Dest;
        EXPECT_EQ(CopyStreamRange(&Dest, &Source, C.Count), C.Copied) << C.Start << " " << C.Count;
        EXPECT_EQ(Contents(Dest), std::vector<uint8_t>(Bytes.begin() + C.From, Bytes.begin() + C.From + C.Copied));
    }
}

TEST(CopyStreamRange, CopiesExactlyCountFromAnInflateStream)
{
    FakeInflateStream Source(1000);
    TMemoryStream Dest;
    // The source reports size 0 before the first read, so cutting the count to the reported size,
    // as happens for a memory stream, would copy nothing.
    EXPECT_EQ(CopyStreamRange(&Dest, &Source, 700), 700);
    EXPECT_EQ(Dest.GetSize(), 700);
    EXPECT_EQ(static_cast<const uint8_t*>(Dest.Memory())[699], static_cast<uint8_t>(699));
}

TEST(CopyStreamRange, ShortReadAndShortWriteRaise)
{
    FakeInflateStream Short(100);
    TMemoryStream Dest;
    // A source that runs dry midway raises, where the memory stream above simply had its count
    // cut, because here the shortage shows only while reading.
    EXPECT_THROW(CopyStreamRange(&Dest, &Short, 200), EReadError);

    TMemoryStream Source;
    Fill(Source, Pattern(50));
    const uint8_t Block[1] = {};
    TIEMemStream ReadOnly(Block, 1);
    // The target accepts 0 of the 50 bytes, and the copy reports that as an exception instead of a
    // smaller result.
    EXPECT_THROW(CopyStreamRange(&ReadOnly, &Source, 50), EWriteError);
}

// ------------------------------------------------------------------ strings

TEST(StreamStrings, RoundTrip)
{
    // The length 10 is passed explicitly because the text has a zero byte inside, where the plain
    // constructor would stop.
    const std::string Texts[] = {"", "a", "Grüße, 世界", std::string("nul\0inside", 10), std::string(300000, 'x')};
    TMemoryStream Stream;
    for (const std::string& Text : Texts)
        WriteStringToStream(&Stream, Text);
    Stream.SetPosition(0);
    for (const std::string& Text : Texts) {
        // Starts non-empty, so reading the empty text must actually clear it.
        std::string Back = "stale";
        ReadStringFromStream(&Stream, Back);
        EXPECT_EQ(Back, Text);
    }
}

TEST(StreamStrings, LayoutIsLittleEndianLengthThenBytes)
{
    TMemoryStream Stream;
    WriteStringToStream(&Stream, "");
    WriteStringToStream(&Stream, "abc");
    // The empty string is just a length of zero in four bytes. "abc" follows at once as 3, 0, 0, 0
    // and its letters, with no terminator or padding.
    EXPECT_EQ(Contents(Stream), (std::vector<uint8_t>{0, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 'c'}));
}

TEST(StreamStrings, CorruptLengthsRaiseAndLeaveTheString)
{
    const std::vector<std::vector<uint8_t>> Broken = {
        {0xFF, 0xFF, 0xFF, 0xFF},             // negative
        {0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b'},   // far more than the stream holds
        {5, 0, 0, 0, 'a', 'b'},               // a little more
        {1, 0},                               // truncated length
    };
    for (const auto& Bytes : Broken) {
        TMemoryStream Stream;
        Fill(Stream, Bytes);
        std::string S = "kept";
        EXPECT_THROW(ReadStringFromStream(&Stream, S), EReadError);
        // The string may be changed only once the length and all the bytes have proved good.
        EXPECT_EQ(S, "kept");
    }
}

// ------------------------------------------------------------------ StreamWriteFlagged

TEST(StreamWriteFlagged, SetsButNeverClearsTheFlag)
{
    TMemoryStream Good;
    const uint8_t Data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    bool Failed = false;
    StreamWriteFlagged(&Good, Failed, Data, 8);
    EXPECT_FALSE(Failed);

    TMemoryStream Source;
    // This stream raises on every write, so the helper has to catch the exception and set the flag
    // instead.
    TIEBufferedReadStream Raising(&Source, 16, false);
    EXPECT_NO_THROW(StreamWriteFlagged(&Raising, Failed, Data, 8));
    EXPECT_TRUE(Failed);

    StreamWriteFlagged(&Good, Failed, Data, 8);
    // The flag stays set after a later success, so a caller can make many writes and test it once
    // at the end. The size of 16 shows that the write itself still took place.
    EXPECT_TRUE(Failed);
    EXPECT_EQ(Good.GetSize(), 16);
}

// ------------------------------------------------------------------ TIEWideFileStream

TEST(WideFileStream, CreatesThenOpensForReading)
{
    ScratchDir Dir;
    const std::string Name = Dir / "bild-ü.raw";
    {
        // The scope closes the file before it is opened again below.
        TIEWideFileStream Out(Name, fmCreate);
        Out.WriteBuffer("picture", 7);
    }
    TIEWideFileStream In(Name, fmOpenRead | fmShareDenyWrite);
    EXPECT_EQ(In.GetSize(), 7);
    // One element more than the text, zero-initialised, so the result is terminated for the string
    // comparison.
    char Back[8] = {};
    In.ReadBuffer(Back, 7);
    EXPECT_STREQ(Back, "picture");
    EXPECT_EQ(In.Write("x", 1), 0); // opened for reading only
}

TEST(WideFileStream, MissingFileNamesTheFullPathAndTheReason)
{
    ScratchDir Dir;
    const std::filesystem::path Previous = std::filesystem::current_path();
    // The working directory belongs to the whole process, so it is put back before the check. The
    // relative name given below must come out as a full path in the message.
    std::filesystem::current_path(Dir.Path());
    std::string Message;
    try {
        TIEWideFileStream In("missing.png", 0x20);
    } catch (const EFOpenError& E) {
        Message = E.Message();
    }
    std::filesystem::current_path(Previous);
    EXPECT_EQ(Message, "Cannot open file \"" + Dir.Path() + "missing.png\". " + SysErrorMessage(ENOENT));
}

TEST(WideFileStream, FailuresRaiseTheirClasses)
{
    ScratchDir Dir;
    // The parent folder is absent, so creation fails with ENOENT, and as EFCreateError rather than
    // EFOpenError.
    const std::string Missing = Dir / "no-such-folder/out.pdf";
    try {
        TIEWideFileStream Out(Missing, fmCreate);
        FAIL() << "no exception";
    } catch (const EFCreateError& E) {
        EXPECT_EQ(E.Message(), "Cannot create file \"" + Missing + "\". " + SysErrorMessage(ENOENT));
    }

    const std::string Existing = Dir / "here.bin";
    { TIEWideFileStream Out(Existing, fmCreate); }
    // The file exists, so these failures can come only from the mode value. The last line shows
    // that access part 2 with share part 0x40 is still accepted.
    EXPECT_THROW(TIEWideFileStream(Existing, 0x0003), EFOpenError); // access part 3
    EXPECT_THROW(TIEWideFileStream(Existing, 0x0050), EFOpenError); // share part above 0x40
    EXPECT_NO_THROW(TIEWideFileStream(Existing, 0x0042));
}

}  // namespace
