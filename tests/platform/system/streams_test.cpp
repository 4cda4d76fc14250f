/*
 * Holds the stream classes to one contract for seeking, reading, writing, sizing, copying and
 * failing. The parameterized tests run against a table of factories that serve the same ten bytes
 * from a file, a bare descriptor, an owned memory block and a borrowed one, so a new kind of
 * stream joins by adding a row. The other tests drive one class at a time, some through small
 * local streams that override just enough to reach the base class's defaults. Files live in a
 * scratch folder made for the test, and the helpers write and read them through TFileStream
 * itself, so a fault there shows in many tests at once.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/system/exceptions.h"
#include "platform/system/streams.h"
#include "tests/platform/system/scratch_dir.h"

namespace {

// Each byte is its own offset written as a digit, so an expected result can be read off the
// position: three bytes from offset 4 are "456".
const std::string Digits = "0123456789";

// The string is sized from the stream and filled by ReadBuffer, so a short read raises instead of
// returning a string with zero bytes at its tail.
std::string ReadAll(const std::string& FileName)
{
    TFileStream File(FileName, fmOpenRead);
    std::string Data(static_cast<size_t>(File.GetSize()), '\0');
    File.ReadBuffer(Data.data(), static_cast<int64_t>(Data.size()));
    return Data;
}

// Replaces whatever the file held, as fmCreate truncates. The stream is gone when this returns, so
// a caller can open the file again without meeting it.
void WriteFile(const std::string& FileName, const std::string& Data)
{
    TFileStream File(FileName, fmCreate);
    File.WriteBuffer(Data.data(), static_cast<int64_t>(Data.size()));
}

// A read-only view of a caller's block, the way the library wraps buffers.
class TBlockStream : public TCustomMemoryStream {
public:
    // The cast only satisfies SetPointer's parameter type. Write below leaves the block alone, so
    // constant data such as a string literal can be wrapped.
    TBlockStream(const void* Block, int64_t Size) { SetPointer(const_cast<void*>(Block), Size); }
    // Reporting 0 bytes is what makes WriteBuffer fail in WriteBufferRaisesOnAShortWrite.
    int64_t Write(const void*, int64_t) override { return 0; }
};

// Overrides only the 32-bit seek slot; the 64-bit one must reach it.
class TCounterStream : public TStream {
public:
    // Neither transfer touches the caller's buffer; both just count and report full success.
    int64_t Read(void*, int64_t Count) override { return Advance(Count); }
    int64_t Write(const void*, int64_t Count) override { return Advance(Count); }
    // An origin that is none of the three leaves the position alone and returns it. Seeking does
    // not change the size, even beyond the end.
    int32_t Seek32(int32_t Offset, int Origin) override
    {
        if (Origin == soFromBeginning)
            FPos = Offset;
        else if (Origin == soFromCurrent)
            FPos += Offset;
        else if (Origin == soFromEnd)
            FPos = FSize + Offset;
        return FPos;
    }

private:
    // The size is the furthest position reached: writes of 10 and then 20 bytes put the position
    // at 10 and then 30, and the size follows to 30.
    int64_t Advance(int64_t Count)
    {
        FPos += static_cast<int32_t>(Count);
        FSize = std::max(FSize, FPos);
        return Count;
    }
    int32_t FPos = 0;
    int32_t FSize = 0;
};

// Overrides neither seek slot.
class TNoSeekStream : public TStream {
public:
    int64_t Read(void*, int64_t) override { return 0; }
    int64_t Write(const void*, int64_t) override { return 0; }
};

// ---------------------------------------------------------------- one table for every stream kind

struct StreamKind {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits or underscores, as GoogleTest demands.
    const char* Name;
    // Makes a stream holding Digits, positioned at 0.
    std::function<std::unique_ptr<TStream>(ScratchDir&)> Make;
};

// GoogleTest builds a new fixture for each test, so the rows can share the file name "digits". The
// folder outlives the stream, which is a local of the test body.
class EveryStream : public testing::TestWithParam<StreamKind> {
protected:
    ScratchDir Dir;
};

// THandleStream leaves its descriptor open, as LeavesTheHandleOpen shows, so a factory that opens
// one needs a stream that closes it.
struct OwnedFdStream : THandleStream {
    explicit OwnedFdStream(int Fd) : THandleStream(Fd) {}
    ~OwnedFdStream() override { close(FHandle); }
};

const StreamKind Kinds[] = {
    {"FileStream",
     [](ScratchDir& Dir) -> std::unique_ptr<TStream> {
         WriteFile(Dir / "digits", Digits);
         return std::make_unique<TFileStream>(Dir / "digits", fmOpenRead | fmShareDenyWrite);
     }},
    {"HandleStream",
     [](ScratchDir& Dir) -> std::unique_ptr<TStream> {
         WriteFile(Dir / "digits", Digits);
         return std::make_unique<OwnedFdStream>(open((Dir / "digits").c_str(), O_RDONLY | O_CLOEXEC));
     }},
    {"MemoryStream",
     [](ScratchDir&) -> std::unique_ptr<TStream> {
         auto S = std::make_unique<TMemoryStream>();
         S->WriteBuffer(Digits.data(), 10);
         // Writing left the position at 10, and the tests expect a stream that stands at 0.
         S->SetPosition(0);
         return S;
     }},
    {"CustomMemoryStream",
     [](ScratchDir&) -> std::unique_ptr<TStream> { return std::make_unique<TBlockStream>(Digits.data(), 10); }},
};

// One stream serves the whole table, which works because no row seeks relative to the current
// position. Each row checks where the seek lands, which bytes come back and that the position
// moved by just that many. For the third row, -3 from the end of ten bytes lands on 7, and asking
// for 10 bytes gives "789" and leaves the position at 10.
TEST_P(EveryStream, SeeksAndReadsAsTheTableSays)
{
    const struct {
        int64_t Offset;
        int Origin;
        int64_t ExpectedPosition;
        int64_t ReadCount;
        std::string ExpectedBytes;
    } Cases[] = {
        {0, soFromBeginning, 0, 4, "0123"},
        {4, soFromBeginning, 4, 3, "456"},
        {-3, soFromEnd, 7, 10, "789"},     // a read past the end returns the rest
        {0, soFromEnd, 10, 1, ""},         // at the end: nothing
        {25, soFromBeginning, 25, 4, ""},  // beyond the end is a valid position
        {9, soFromBeginning, 9, 0, ""},    // count 0 reads nothing
    };
    auto S = GetParam().Make(Dir);
    ASSERT_NE(S, nullptr);
    for (const auto& C : Cases) {
        EXPECT_EQ(S->Seek(C.Offset, C.Origin), C.ExpectedPosition);
        char Buffer[16] = {};
        const int64_t N = S->Read(Buffer, C.ReadCount);
        EXPECT_EQ(std::string(Buffer, static_cast<size_t>(N)), C.ExpectedBytes) << "at " << C.ExpectedPosition;
        EXPECT_EQ(S->GetPosition(), C.ExpectedPosition + N);
    }
    // Relative seeks, and the 32-bit slot reaching the same place.
    S->SetPosition(2);
    // From 2, three forward is 5 and one back is 4; two before the end of ten bytes is 8.
    EXPECT_EQ(S->Seek(3, soFromCurrent), 5);
    EXPECT_EQ(S->Seek32(-1, soFromCurrent), 4);
    EXPECT_EQ(S->Seek32(-2, soFromEnd), 8);
}

// TStream can find a size by seeking alone, as TCounterStream relies on, so the query has to put
// the position back afterwards.
TEST_P(EveryStream, SizeQueryKeepsThePosition)
{
    auto S = GetParam().Make(Dir);
    S->SetPosition(6);
    EXPECT_EQ(S->GetSize(), 10);
    EXPECT_EQ(S->GetPosition(), 6);
}

TEST_P(EveryStream, ReadBufferRaisesOnAShortRead)
{
    auto S = GetParam().Make(Dir);
    char Buffer[16];
    S->SetPosition(7);
    S->ReadBuffer(Buffer, 3);  // exactly what remains: fine
    // The read above ended at 10, so the position is set again: this time 4 bytes are asked for
    // where 3 remain.
    S->SetPosition(7);
    try {
        S->ReadBuffer(Buffer, 4);
        FAIL() << "no exception";
    } catch (const EReadError& E) {
        EXPECT_EQ(E.Message(), "Stream read error");
        EXPECT_STREQ(E.what(), "Stream read error");
    }
}

// The name generator gives tests such as Streams/EveryStream.SizeQueryKeepsThePosition/FileStream
// instead of a bare index.
INSTANTIATE_TEST_SUITE_P(Streams, EveryStream, testing::ValuesIn(Kinds),
                         [](const testing::TestParamInfo<StreamKind>& Info) { return Info.param.Name; });

// ---------------------------------------------------------------- TStream defaults

TEST(Stream, SixtyFourBitSeekFallsBackOnTheThirtyTwoBitSlot)
{
    TCounterStream S;
    char Buffer[30] = {};
    S.WriteBuffer(Buffer, 10);
    S.WriteBuffer(Buffer, 20);
    EXPECT_EQ(S.GetSize(), 30);
    EXPECT_EQ(S.Seek(5, soFromBeginning), 5);
    EXPECT_EQ(S.GetPosition(), 5);
    // The low 32 bits of 2^40 are all zero, so an offset that was merely cut down would pass for a
    // successful seek to the start. It has to be refused instead.
    EXPECT_THROW(S.Seek(int64_t(1) << 40, soFromBeginning), EStreamError);
}

// If the 64-bit seek fell back on the 32-bit one and that one on the 64-bit again, a stream with
// neither would go round until the stack ran out. GetPosition must raise as well, since it has no
// other way to learn the position.
TEST(Stream, ASeeklessStreamRaisesInsteadOfRecursing)
{
    TNoSeekStream S;
    EXPECT_THROW(S.Seek(0, soFromCurrent), EStreamError);
    EXPECT_THROW(S.Seek32(0, soFromCurrent), EStreamError);
    EXPECT_THROW(S.GetPosition(), EStreamError);
}

TEST(Stream, WriteBufferRaisesOnAShortWrite)
{
    TBlockStream S(Digits.data(), 10);
    try {
        S.WriteBuffer("x", 1);
        FAIL() << "no exception";
    } catch (const EStreamError& E) {
        // The handler catches the base class, and the cast then checks that the object thrown is
        // the more specific EWriteError, so callers may catch either.
        EXPECT_NE(dynamic_cast<const EWriteError*>(&E), nullptr);
        EXPECT_EQ(E.Message(), "Stream write error");
    }
    S.WriteBuffer("x", 0);  // nothing to write is no failure
}

TEST(Stream, CopyFromTakesTheWholeSourceForCountZero)
{
    TBlockStream Source(Digits.data(), 10);
    TMemoryStream Dest;

    Source.SetPosition(6);
    EXPECT_EQ(Dest.CopyFrom(&Source, 0), 10);  // from the start, wherever the source stood
    EXPECT_EQ(std::string(static_cast<char*>(Dest.Memory()), 10), Digits);

    // Clear also takes the position back to 0, so the next copy lands at the start of the memory
    // and not behind the first ten bytes.
    Dest.Clear();
    Source.SetPosition(3);
    EXPECT_EQ(Dest.CopyFrom(&Source, 4), 4);
    EXPECT_EQ(std::string(static_cast<char*>(Dest.Memory()), 4), "3456");

    EXPECT_THROW(Dest.CopyFrom(&Source, 4), EReadError);  // only 3 remain
}

TEST(Stream, CopyFromMovesMoreThanOneBufferFull)
{
    // The odd 17 bytes make the last piece a partial one for a buffer of any usual size. I * 7
    // alone would repeat every 256 bytes; adding I / 251 breaks that, so a piece copied twice or
    // out of order is noticed. Byte 0 is 0, for example, while byte 256 is 1793 cut to 1.
    std::vector<uint8_t> Big(3 * 1024 * 1024 + 17);
    for (size_t I = 0; I < Big.size(); ++I)
        Big[I] = static_cast<uint8_t>(I * 7 + I / 251);
    TBlockStream Source(Big.data(), static_cast<int64_t>(Big.size()));
    TMemoryStream Dest;
    EXPECT_EQ(Dest.CopyFrom(&Source, 0), static_cast<int64_t>(Big.size()));
    ASSERT_EQ(Dest.GetSize(), static_cast<int64_t>(Big.size()));
    EXPECT_EQ(std::memcmp(Dest.Memory(), Big.data(), Big.size()), 0);
}

// ---------------------------------------------------------------- file streams

TEST(FileStream, OpenAndCreateFailuresNameTheFullPathAndTheReason)
{
    // The first row shows that "sub/.." is folded away in the message although no folder "sub"
    // exists. Creating and opening have exception classes of their own, and each handler checks
    // the row's Create flag, so the wrong class fails even with the right text.
    ScratchDir Dir;
    ASSERT_FALSE(Dir.Path().empty());
    const struct {
        std::string Name;
        uint16_t Mode;
        bool Create;
        std::string ExpectedPath;
        std::string Reason;
    } Cases[] = {
        {Dir / "sub/../missing.bin", fmOpenRead | fmShareDenyWrite, false, Dir / "missing.bin", "No such file or directory"},
        {Dir / "nodir/new.bin", fmCreate, true, Dir / "nodir/new.bin", "No such file or directory"},
        {Dir.Path(), fmCreate, true, Dir.Path(), "Is a directory"},
        {Dir.Path(), fmOpenRead, false, Dir.Path(), "Is a directory"},
        {Dir / "present", 3, false, Dir / "present", "Invalid argument"},              // access part 3
        {Dir / "present", fmOpenRead | 0x50, false, Dir / "present", "Invalid argument"},  // share part above 0x40
    };
    // The file has to exist before the loop, so that the last two rows fail for their mode and not
    // for a missing file.
    WriteFile(Dir / "present", "x");
    for (const auto& C : Cases) {
        const std::string Expected = std::string(C.Create ? "Cannot create file \"" : "Cannot open file \"") +
                                     C.ExpectedPath + "\". " + C.Reason;
        try {
            TFileStream S(C.Name, C.Mode);
            ADD_FAILURE() << "no exception for " << C.Name;
        } catch (const EFCreateError& E) {
            EXPECT_TRUE(C.Create);
            EXPECT_EQ(E.Message(), Expected);
        } catch (const EFOpenError& E) {
            EXPECT_FALSE(C.Create);
            EXPECT_EQ(E.Message(), Expected);
        }
    }
}

TEST(FileStream, RelativeNamesAreExpandedInTheMessage)
{
    try {
        TFileStream S("quire-surely-missing.bin", fmOpenRead);
        FAIL() << "no exception";
    } catch (const EStreamError& E) {
        EXPECT_EQ(E.Message(), "Cannot open file \"" + ExpandFileName("quire-surely-missing.bin") +
                                   "\". No such file or directory");
        // rfind with position 0 can match only at the very start, which makes it a prefix test.
        EXPECT_EQ(E.Message().rfind("Cannot open file \"/", 0), 0u);  // an absolute path
    }
}

// Each block closes its stream before the next opens the same file, which the exclusive mode
// needs. The contents go from "hello world" to nothing, to "abcdef", and to "abXYef" once two
// bytes are written at offset 2. The last check also shows that opening with fmOpenWrite does not
// truncate.
TEST(FileStream, ModesGiveTheirAccess)
{
    ScratchDir Dir;
    const std::string Name = Dir / "f.bin";
    WriteFile(Name, "hello world");

    {
        TFileStream S(Name, fmCreate);  // truncates
        EXPECT_EQ(S.GetSize(), 0);
        S.WriteBuffer("abcdef", 6);
    }
    {
        TFileStream S(Name, fmOpenRead | fmShareDenyNone);
        EXPECT_THROW(S.WriteBuffer("z", 1), EWriteError);
    }
    {
        TFileStream S(Name, fmOpenReadWrite | fmShareExclusive);
        S.SetPosition(2);
        S.WriteBuffer("XY", 2);
    }
    {
        TFileStream S(Name, fmOpenWrite);
        char C;
        EXPECT_EQ(S.Read(&C, 1), 0);  // write-only: a read delivers nothing
    }
    EXPECT_EQ(ReadAll(Name), "abXYef");
}

// A file stream's position follows the new end both when growing and when shrinking. A memory
// stream differs: growing leaves its position where it was, as SetSizeAndClear expects.
TEST(FileStream, SetSizeGrowsWithZerosShrinksAndMovesThePosition)
{
    ScratchDir Dir;
    const std::string Name = Dir / "sized.bin";
    TFileStream S(Name, fmCreate);
    S.WriteBuffer("abc", 3);
    S.SetSize(4096);
    EXPECT_EQ(S.GetSize(), 4096);
    EXPECT_EQ(S.GetPosition(), 4096);
    EXPECT_EQ(FileSizeOf(Name), 4096);
    S.SetPosition(0);
    std::vector<char> Data(4096);
    S.ReadBuffer(Data.data(), 4096);
    EXPECT_EQ(std::string(Data.data(), 3), "abc");
    // 4096 bytes less the three of "abc".
    EXPECT_EQ(std::count(Data.begin() + 3, Data.end(), '\0'), 4093);

    S.SetSize(2);
    EXPECT_EQ(S.GetSize(), 2);
    EXPECT_EQ(S.GetPosition(), 2);
    EXPECT_THROW(S.SetSize(-1), EInOutError);
}

TEST(HandleStream, LeavesTheHandleOpen)
{
    ScratchDir Dir;
    WriteFile(Dir / "h", Digits);
    const int Fd = open((Dir / "h").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(Fd, 0);
    {
        THandleStream S(Fd);
        EXPECT_EQ(S.Handle(), Fd);
        S.SetPosition(10);
        S.WriteBuffer("AB", 2);
    }
    // The stream is destroyed by now. F_GETFD fails with -1 on a closed descriptor, so any other
    // answer means it is still open.
    EXPECT_NE(fcntl(Fd, F_GETFD), -1);
    close(Fd);
    EXPECT_EQ(ReadAll(Dir / "h"), Digits + "AB");
}

// A full disk (/dev/full refuses every write with ENOSPC) is told in the
// system's words, after the file's name when the stream has one; a write
// that fails without a reason keeps the generic text.
TEST(HandleStream, AFullDiskSaysSoAndNamesTheFile)
{
    const std::string Full = std::string(strerror(ENOSPC));
    const std::string Block(100000, 'x');  // more than one write call's worth
    // Returns the exception's text, or a fixed sentence when nothing was thrown, so a missing
    // exception shows up as a message that differs.
    auto MessageOf = [&](TStream& S) {
        try {
            S.WriteBuffer(Block.data(), int64_t(Block.size()));
        } catch (const EWriteError& E) {
            return E.Message();
        }
        return std::string("no EWriteError");
    };
    {
        // A regular file (streams open nothing else) whose descriptor then
        // leads to a device that is always full.
        ScratchDir Dir;
        const std::string Name = Dir.Path() + "picture.pdf";
        TFileStream Named(Name, fmCreate);
        const int Device = open("/dev/full", O_WRONLY | O_CLOEXEC);
        ASSERT_GE(Device, 0);
        // dup2 puts the device behind the descriptor number the stream already holds. The stream
        // keeps its name while its writes go to the device, and the extra descriptor can be closed
        // at once.
        ASSERT_GE(dup2(Device, Named.Handle()), 0);
        close(Device);
        EXPECT_EQ(MessageOf(Named), "Cannot write file \"" + Name + "\". " + Full);
    }
    const int Fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(Fd, 0);
    {
        THandleStream Bare(Fd);
        EXPECT_EQ(MessageOf(Bare), Full);
    }
    close(Fd);
}

TEST(HandleStream, ReadsAllOfAPipeThatArrivesInPieces)
{
    int Pipe[2];
    ASSERT_EQ(pipe(Pipe), 0);
    ASSERT_EQ(write(Pipe[1], "abc", 3), 3);
    ASSERT_EQ(write(Pipe[1], "defg", 4), 4);
    // With the writing end closed, a read for 16 bytes meets the end of the data after 7. Were it
    // open, a reader that goes on until its count is met would block.
    close(Pipe[1]);
    THandleStream S(Pipe[0]);
    char Buffer[16] = {};
    EXPECT_EQ(S.Read(Buffer, sizeof Buffer), 7);
    EXPECT_STREQ(Buffer, "abcdefg");
    EXPECT_EQ(S.Seek(0, soFromBeginning), -1);  // a pipe cannot seek
    close(Pipe[0]);
}

// ---------------------------------------------------------------- memory streams

TEST(MemoryStream, AppendingGrowsCapacityGeometrically)
{
    TMemoryStream S;
    // A set keeps distinct values, so its size tells how many capacities the stream went through.
    // Doubling from 8 KB, for example, would reach 1 MB with 8 of them.
    std::set<int64_t> Capacities;
    constexpr int Total = 1 << 20;
    for (int I = 0; I < Total; ++I) {
        const uint8_t B = static_cast<uint8_t>(I % 251);
        ASSERT_EQ(S.Write(&B, 1), 1);
        Capacities.insert(S.Capacity());
    }
    EXPECT_EQ(S.GetSize(), Total);
    // A fixed growth step would reallocate 128 times for 1 MB in 8 KB steps.
    EXPECT_LT(Capacities.size(), 20u);
    const auto* Data = static_cast<const uint8_t*>(S.Memory());
    for (int I = 0; I < Total; I += 4099)
        ASSERT_EQ(Data[I], I % 251);
}

TEST(MemoryStream, WritePastTheEndZeroFillsTheGap)
{
    TMemoryStream S;
    S.WriteBuffer("ab", 2);
    // A position beyond the end is accepted and the size grows only with the write. Offsets 2 to
    // 99 are the gap, 98 bytes.
    S.SetPosition(100);
    S.WriteBuffer("z", 1);
    ASSERT_EQ(S.GetSize(), 101);
    const auto* Data = static_cast<const char*>(S.Memory());
    EXPECT_EQ(std::string(Data, 2), "ab");
    EXPECT_EQ(std::count(Data + 2, Data + 100, '\0'), 98);
    EXPECT_EQ(Data[100], 'z');
    S.SetPosition(-1);
    EXPECT_EQ(S.Write("q", 1), 0);  // a negative position writes nothing
}

TEST(MemoryStream, SetSizeAndClear)
{
    TMemoryStream S;
    S.WriteBuffer(Digits.data(), 10);
    S.SetSize(20000);
    EXPECT_EQ(S.GetSize(), 20000);
    EXPECT_EQ(S.GetPosition(), 10);  // the position stays inside
    EXPECT_GE(S.Capacity(), 20000);
    // Fetched after SetSize, since growing may move the block.
    const auto* Data = static_cast<const char*>(S.Memory());
    EXPECT_EQ(std::count(Data + 10, Data + 20000, '\0'), 19990);

    S.SetSize(4);
    EXPECT_EQ(S.GetPosition(), 4);  // pulled back to the new end
    EXPECT_EQ(std::string(static_cast<const char*>(S.Memory()), 4), "0123");

    EXPECT_THROW(S.SetSize(INT64_MAX), EOutOfMemory);
    EXPECT_EQ(S.GetSize(), 4);  // unchanged by the refusal

    S.Clear();
    EXPECT_EQ(S.GetSize(), 0);
    EXPECT_EQ(S.GetPosition(), 0);
    EXPECT_EQ(S.Capacity(), 0);
    EXPECT_EQ(S.Memory(), nullptr);
}

TEST(MemoryStream, LoadsAndSavesFilesAndStreams)
{
    ScratchDir Dir;
    TMemoryStream S;
    S.WriteBuffer(Digits.data(), 10);
    S.SaveToFile(Dir / "m.bin");
    EXPECT_EQ(ReadAll(Dir / "m.bin"), Digits);

    TMemoryStream Loaded;
    // Longer than the file, so leftovers would show in the size: loading must replace the 28
    // bytes, not overlay the first ten.
    Loaded.WriteBuffer("old contents that are longer", 28);
    Loaded.LoadFromFile(Dir / "m.bin");
    EXPECT_EQ(Loaded.GetSize(), 10);
    EXPECT_EQ(std::string(static_cast<const char*>(Loaded.Memory()), 10), Digits);

    TBlockStream Source("xyz", 3);
    Source.SetPosition(2);
    Loaded.LoadFromStream(&Source);  // whole source, from its start
    EXPECT_EQ(std::string(static_cast<const char*>(Loaded.Memory()), 3), "xyz");

    EXPECT_THROW(Loaded.LoadFromFile(Dir / "absent"), EFOpenError);
}

}  // namespace
