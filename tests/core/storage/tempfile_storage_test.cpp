/*
 * Exercises the temporary store behind TIEFileBuffer in both of its forms, a file on disk or a
 * block of memory, picked by the second argument of AllocateFile. The fixture points the global
 * IETempDirectory at a scratch folder, so counting that folder's entries shows whether a file was
 * left behind. Data moves through views: Map hands out a block, the test reads or edits it, and
 * Unmap gives it back and stores it if write access was asked for. Later tests cover copying
 * between two stores, the generated file names and the memory size query.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/storage/tempfile_storage.h"
#include "platform/system/exceptions.h"
#include "platform/system/files.h"
#include "tests/platform/system/scratch_dir.h"

namespace {

// Counts only direct entries, without descending into subfolders. The folder must exist, because
// directory_iterator throws otherwise.
int EntriesIn(const std::string& Dir)
{
    int Count = 0;
    for ([[maybe_unused]] const auto& Entry : std::filesystem::directory_iterator(Dir))
        ++Count;
    return Count;
}

// The bytes are copied out before Unmap, since the view belongs to the buffer and must not be used
// once it is given back.
std::vector<uint8_t> ReadStore(TIEFileBuffer& Buffer, int64_t Position, int64_t Size)
{
    uint8_t* View = Buffer.Map(ieaRead, Position, Size);
    std::vector<uint8_t> Bytes(View, View + Size);
    Buffer.Unmap(View);
    return Bytes;
}

// Maps for writing only, so the old contents of the range are not asked for. The memcpy therefore
// has to fill the whole view, and the store is up to date only after Unmap.
void WriteStore(TIEFileBuffer& Buffer, int64_t Position, const std::vector<uint8_t>& Bytes)
{
    uint8_t* View = Buffer.Map(ieaWrite, Position, static_cast<int64_t>(Bytes.size()));
    std::memcpy(View, Bytes.data(), Bytes.size());
    Buffer.Unmap(View);
}

// Points the stores at a scratch folder, so what they leave there is seen.
class TempStorageTest : public testing::Test {
protected:
    // Must run before any AllocateFile call, because the folder is taken from this global and not
    // passed as an argument.
    void SetUp() override { IETempDirectory = Dir.Path(); }
    // The global outlives the fixture, so it is reset to keep later tests from using this test's
    // folder.
    void TearDown() override { IETempDirectory.clear(); }
    ScratchDir Dir;
};

// ------------------------------------------------------------------ allocation

TEST_F(TempStorageTest, FileStoreLeavesNoFileInTheFolder)
{
    {
        TIEFileBuffer Buffer;
        ASSERT_TRUE(Buffer.AllocateFile("IMG", true, 4096));
        EXPECT_TRUE(Buffer.IsAllocated());
        // The name is still reported although the folder holds no such entry.
        EXPECT_TRUE(IsTempFileName(Buffer.FileName(), Dir.Path(), "IMG"));
        EXPECT_EQ(EntriesIn(Dir.Path()), 0); // unlinked while open
        WriteStore(Buffer, 100, {1, 2, 3});
        // Reads one byte to either side of the three written at 100 to 102: the zeros at 99 and
        // 103 show that a fresh store is blank and that the write did not spill over.
        EXPECT_EQ(ReadStore(Buffer, 99, 5), (std::vector<uint8_t>{0, 1, 2, 3, 0}));
        Buffer.Close();
        EXPECT_FALSE(Buffer.IsAllocated());
    }
    {
        TIEFileBuffer Destroyed; // freed without Close
        ASSERT_TRUE(Destroyed.AllocateFile("IMG", true, 4096));
        // Leaves a writable view open on purpose, so the destructor has to deal with both the view
        // and the file.
        Destroyed.Map(ieaRead | ieaWrite, 0, 10);
    }
    EXPECT_EQ(EntriesIn(Dir.Path()), 0);
}

TEST_F(TempStorageTest, MemoryStoreCreatesNoFile)
{
    TIEFileBuffer Buffer;
    ASSERT_TRUE(Buffer.AllocateFile("THM", false, 1000));
    EXPECT_TRUE(IsTempFileName(Buffer.FileName(), Dir.Path(), "THM"));
    EXPECT_EQ(EntriesIn(Dir.Path()), 0);
    // Covers 990 to 999, the last ten bytes of the 1000, and expects them to be zero without any
    // earlier write.
    EXPECT_EQ(ReadStore(Buffer, 990, 10), std::vector<uint8_t>(10, 0));
}

TEST_F(TempStorageTest, MissingFolderFailsForAFileOnly)
{
    // Replaces the folder set by SetUp with one that was never created.
    IETempDirectory = Dir / "missing";
    TIEFileBuffer Buffer;
    EXPECT_FALSE(Buffer.AllocateFile("IMG", true, 100));
    EXPECT_FALSE(Buffer.IsAllocated());
    EXPECT_FALSE(Buffer.FileName().empty()); // the name stays recorded
    // The same buffer recovers after the failed attempt, because a memory store needs no folder.
    EXPECT_TRUE(Buffer.AllocateFile("IMG", false, 100));
}

TEST_F(TempStorageTest, ReservationThatCannotBeHadFailsCleanly)
{
    TIEFileBuffer Buffer;
    // Starts from a working store, so the failing call below also has to give up the old one:
    // IsAllocated is false afterwards, not still true for the 100 bytes.
    ASSERT_TRUE(Buffer.AllocateFile("IMG", true, 100));
    EXPECT_FALSE(Buffer.AllocateFile("IMG", true, int64_t(1) << 62)); // no disk holds 4 EiB
    EXPECT_FALSE(Buffer.IsAllocated());
    EXPECT_FALSE(Buffer.AllocateFile("IMG", true, -1));
    EXPECT_FALSE(Buffer.IsAllocated());
    EXPECT_EQ(EntriesIn(Dir.Path()), 0);
    // Resizing needs a store; without one it raises instead of silently allocating.
    EXPECT_THROW(Buffer.SetSize(10), EInvalidOperation);
    // The buffer is usable again afterwards.
    EXPECT_TRUE(Buffer.AllocateFile("IMG", true, 100));
}

TEST_F(TempStorageTest, TemporaryFileStreamNeverOpensAnExistingFile)
{
    const std::string Taken = Dir / "IMG-00000001.tmp";
    {
        // The inner scope closes Keep, so its four bytes are in the file before the next open is
        // tried.
        TFileStream Keep(Taken, fmCreate);
        Keep.WriteBuffer("mine", 4);
    }
    try {
        TIETemporaryFileStream Stream(Taken);
        FAIL() << "no exception";
    } catch (const EInOutError& E) {
        EXPECT_EQ(E.Message(), "Unable to create " + Taken);
    }
    // Still four bytes: the refused open neither truncated nor replaced the file.
    EXPECT_EQ(FileSizeOf(Taken), 4);

    TIETemporaryFileStream Fresh(Dir / "IMG-00000002.tmp");
    // The name is already gone while the stream is open, yet writing and sizing below work through
    // the open handle.
    EXPECT_FALSE(FileExists(Dir / "IMG-00000002.tmp"));
    Fresh.WriteBuffer("abc", 3);
    EXPECT_EQ(Fresh.GetSize(), 3);
}

// ------------------------------------------------------------------ views

class TempStorageViewTest : public TempStorageTest, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        // The base SetUp goes first, as AllocateFile needs the scratch folder in place when the
        // parameter asks for a file.
        TempStorageTest::SetUp();
        ASSERT_TRUE(Buffer.AllocateFile("IMG", GetParam(), 256));
        std::vector<uint8_t> Start(256);
        // Every byte equals its own offset, so the expected values in the tests below can be read
        // as positions: offset 21 holds 21.
        for (int i = 0; i < 256; ++i)
            Start[i] = static_cast<uint8_t>(i);
        WriteStore(Buffer, 0, Start);
    }
    // Declared in the derived class, so it is destroyed before the base's Dir and has let go of
    // its file by then.
    TIEFileBuffer Buffer;
};

TEST_P(TempStorageViewTest, AccessDecidesWhatIsReadAndWrittenBack)
{
    uint8_t* ReadOnly = Buffer.Map(ieaRead, 10, 4);
    EXPECT_EQ(std::vector<uint8_t>(ReadOnly, ReadOnly + 4), (std::vector<uint8_t>{10, 11, 12, 13}));
    // Changes only the view. Without ieaWrite the edit is dropped at Unmap, and offset 10 still
    // reads 10.
    ReadOnly[0] = 0xFF;
    Buffer.Unmap(ReadOnly);
    EXPECT_EQ(ReadStore(Buffer, 10, 1)[0], 10);

    uint8_t* Both = Buffer.Map(ieaRead | ieaWrite, 20, 4);
    EXPECT_EQ(Both[1], 21);
    Both[1] = 0xEE;
    // With both flags the view is loaded first and stored on release, so the three untouched bytes
    // 20, 22 and 23 survive.
    Buffer.Unmap(Both);
    EXPECT_EQ(ReadStore(Buffer, 20, 4), (std::vector<uint8_t>{20, 0xEE, 22, 23}));

    uint8_t* WriteOnly = Buffer.Map(ieaWrite, 30, 3);
    // Sets the full length, because a view mapped without ieaRead gives no promise about what it
    // holds at first.
    std::memset(WriteOnly, 0x55, 3);
    Buffer.Unmap(WriteOnly);
    EXPECT_EQ(ReadStore(Buffer, 29, 5), (std::vector<uint8_t>{29, 0x55, 0x55, 0x55, 33}));
}

TEST_P(TempStorageViewTest, ViewsStayValidWhileOthersComeAndGo)
{
    uint8_t* Kept = Buffer.Map(ieaRead | ieaWrite, 0, 8);
    for (int Row = 1; Row < 20; ++Row) {
        uint8_t* Other = Buffer.Map(ieaRead | ieaWrite, Row * 8, 8);
        // Kept[0] is 0, so row 1 stores 1 at offset 8, row 2 stores 2 at offset 16, and so on.
        // Reading it in each round checks that Kept did not move or change.
        Other[0] = static_cast<uint8_t>(Kept[0] + Row);
        Buffer.Unmap(Other);
    }
    Kept[7] = 0x77;
    EXPECT_EQ(Buffer.ViewCount(), 1);
    Buffer.Unmap(Kept);
    // Reads one byte beyond Kept: offset 7 has its late edit and offset 8 has the 1 stored by row
    // 1.
    EXPECT_EQ(ReadStore(Buffer, 0, 9), (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 0x77, 1}));
    EXPECT_EQ(Buffer.ViewCount(), 0);
}

TEST_P(TempStorageViewTest, UnmapAllReleasesTheLastTakenFirst)
{
    // The views cover 50 to 51 and 51 to 52, so offset 51 belongs to both. Releasing in the order
    // taken would leave A, B, B instead.
    uint8_t* First = Buffer.Map(ieaWrite, 50, 2);
    uint8_t* Second = Buffer.Map(ieaWrite, 51, 2);
    First[0] = First[1] = 'A';
    Second[0] = Second[1] = 'B';
    Buffer.UnmapAll();
    EXPECT_EQ(Buffer.ViewCount(), 0);
    // Second went first; First, released last, wins the overlap.
    EXPECT_EQ(ReadStore(Buffer, 50, 3), (std::vector<uint8_t>{'A', 'A', 'B'}));
}

TEST_P(TempStorageViewTest, ReadPastTheEndGivesZeros)
{
    // The store ends at 256, so a view of 254 to 257 has two real bytes and two beyond the end.
    EXPECT_EQ(ReadStore(Buffer, 254, 4), (std::vector<uint8_t>{254, 255, 0, 0}));
}

TEST_P(TempStorageViewTest, UnmappingAForeignBlockRaises)
{
    uint8_t Foreign[4];
    EXPECT_THROW(Buffer.Unmap(Foreign), EListError);
    uint8_t* View = Buffer.Map(ieaRead, 0, 4);
    Buffer.Unmap(View);
    // The first Unmap took the view off the buffer's list, so the same pointer is now as unknown
    // as Foreign.
    EXPECT_THROW(Buffer.Unmap(View), EListError);
}

// Runs each view test twice, with false for the memory store and true for the file, and puts that
// word in the test name.
INSTANTIATE_TEST_SUITE_P(FileAndMemory, TempStorageViewTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& Info) { return Info.param ? "File" : "Memory"; });

TEST_F(TempStorageTest, ViewsWithoutAStoreAreBlankBlocks)
{
    TIEFileBuffer Buffer;
    // With no store there is no size to check the position against, so 1000 is accepted. Releasing
    // the view has nowhere to write and must not raise.
    uint8_t* View = Buffer.Map(ieaRead | ieaWrite, 1000, 16);
    EXPECT_EQ(std::vector<uint8_t>(View, View + 16), std::vector<uint8_t>(16, 0));
    Buffer.Unmap(View);
}

TEST_F(TempStorageTest, ClosingDropsEveryViewEvenWithoutAStore)
{
    // A view taken before any store must not live on into the next store,
    // where releasing it would write its stale bytes.
    TIEFileBuffer Buffer;
    Buffer.Map(ieaRead | ieaWrite, 0, 16);
    Buffer.Close();
    EXPECT_EQ(Buffer.ViewCount(), 0);

    Buffer.Map(ieaWrite, 0, 16)[0] = 0xAB;
    ASSERT_TRUE(Buffer.AllocateFile("TST", true, 64));
    EXPECT_EQ(Buffer.ViewCount(), 0);
    // Would write 0xAB into the new store if the earlier view were still listed.
    Buffer.UnmapAll();
    EXPECT_EQ(ReadStore(Buffer, 0, 1)[0], 0);
}

// ------------------------------------------------------------------ CopyTo

TEST_F(TempStorageTest, CopyToCarriesTheRangeInWholeAndPartialChunks)
{
    const int64_t Size = (int64_t(1) << 20) * 2 + 17; // two full chunks and a remainder
    TIEFileBuffer Source;
    TIEFileBuffer Dest;
    ASSERT_TRUE(Source.AllocateFile("IMG", true, Size + 100));
    ASSERT_TRUE(Dest.AllocateFile("IMG", false, Size + 100));
    std::vector<uint8_t> Bytes(static_cast<size_t>(Size + 100));
    // The first term alone repeats every 256 bytes; the second shifts the pattern slowly so that
    // distant parts differ too.
    for (size_t i = 0; i < Bytes.size(); ++i)
        Bytes[i] = static_cast<uint8_t>(i * 31 + i / 4093);
    WriteStore(Source, 0, Bytes);
    // Fills the target with a known value, so bytes outside the copied range can be recognised as
    // untouched.
    WriteStore(Dest, 0, std::vector<uint8_t>(Bytes.size(), 0xCC));

    // A pending write-back view of each side is released (and written) first.
    uint8_t* Pending = Source.Map(ieaRead | ieaWrite, 60, 1);
    *Pending = 0x99;
    Bytes[60] = 0x99;
    Dest.Map(ieaRead | ieaWrite, 0, 1);

    Source.CopyTo(&Dest, 50, 0);
    EXPECT_EQ(Source.ViewCount(), 0);
    EXPECT_EQ(Dest.ViewCount(), 0);
    EXPECT_EQ(ReadStore(Dest, 50, 20), std::vector<uint8_t>(20, 0xCC)); // Size 0 copies nothing

    // The range starts at 50 in both stores and ends at Size + 50, leaving 50 bytes of 0xCC on
    // either side. Offset 60 lies inside it, so the comparison also proves that the pending 0x99
    // was stored before copying.
    Source.CopyTo(&Dest, 50, Size);
    const std::vector<uint8_t> Copied = ReadStore(Dest, 0, Size + 100);
    EXPECT_EQ(std::vector<uint8_t>(Copied.begin(), Copied.begin() + 50), std::vector<uint8_t>(50, 0xCC));
    EXPECT_TRUE(std::equal(Copied.begin() + 50, Copied.begin() + 50 + Size, Bytes.begin() + 50));
    EXPECT_EQ(std::vector<uint8_t>(Copied.begin() + 50 + Size, Copied.end()), std::vector<uint8_t>(50, 0xCC));
}

TEST_F(TempStorageTest, CopyToWithoutBothStoresDoesNothing)
{
    TIEFileBuffer Source;
    TIEFileBuffer Empty;
    ASSERT_TRUE(Source.AllocateFile("IMG", true, 10));
    // Left open as a marker: it would be gone if CopyTo released views before checking that both
    // stores exist.
    Source.Map(ieaWrite, 0, 1);
    Source.CopyTo(&Empty, 0, 10);
    EXPECT_EQ(Source.ViewCount(), 1); // not even the views are released
}

// ------------------------------------------------------------------ names and memory

TEST_F(TempStorageTest, MakeTempFileNameSkipsNamesThatExist)
{
    SeedTempFileNames(1234);
    std::string First;
    std::string Second;
    MakeTempFileName("IMG", Dir.Path(), First);
    // No file was created under First, yet the next name differs, so the sequence moves on with
    // each call.
    MakeTempFileName("IMG", Dir.Path(), Second);
    EXPECT_TRUE(IsTempFileName(First, Dir.Path(), "IMG"));
    EXPECT_NE(First, Second);

    { TFileStream Taken(First, fmCreate); }
    // The same seed would produce First again. As that file now exists, the generator passes over
    // it and arrives at Second.
    SeedTempFileNames(1234);
    std::string Name;
    MakeTempFileName("IMG", Dir.Path(), Name);
    EXPECT_EQ(Name, Second);
}

TEST(PhysicalMemorySize, ReportsTotalAndAvailable)
{
    // The argument selects the figure: false for the total, true for what is available.
    const int64_t Total = PhysicalMemorySize(false);
    const int64_t Available = PhysicalMemorySize(true);
    EXPECT_GT(Total, 0);
    EXPECT_GT(Available, 0);
    EXPECT_LE(Available, Total);
}

}  // namespace
