// Files made by ImageMagick and tiffcp, then damaged where libtiff finds
// fault: fax strips with bad code words, JPEG data cut short, directories
// cut short. Each load is the abort flag with the rows decoded before the
// damage kept; a page of which nothing could be decoded is no picture,
// and the I/O component leaves its bitmap empty (no page in a PDF).

#include <gtest/gtest.h>

#include "io/component/vevuzizio.h"
#include "tests/codecs/tiff/tiff_test_support.h"

namespace {

using namespace tifftest;

uint32_t LE16(const Bytes& D, size_t At)
{
    return uint32_t(D[At] | D[At + 1] << 8);
}

uint32_t LE32(const Bytes& D, size_t At)
{
    return LE16(D, At) | LE16(D, At + 2) << 16;
}

// The first directory of a little-endian file: where it lies, and where
// each entry lies by tag.
struct TDirectory {
    size_t Offset = 0;
    std::vector<std::pair<uint16_t, size_t>> Entries;

    size_t EntryOf(uint16_t Tag) const
    {
        for (const auto& [T, At] : Entries)
            if (T == Tag)
                return At;
        return 0;
    }
};

TDirectory FirstDirectory(const Bytes& D)
{
    TDirectory Dir;
    EXPECT_EQ(D[0], 'I');
    Dir.Offset = LE32(D, 4);
    for (size_t i = 0; i < LE16(D, Dir.Offset); ++i) {
        const size_t E = Dir.Offset + 2 + 12 * i;
        Dir.Entries.push_back({uint16_t(LE16(D, E)), E});
    }
    return Dir;
}

// Value K of a SHORT or LONG table entry.
uint32_t TableValue(const Bytes& D, size_t Entry, uint32_t K)
{
    const uint32_t Type = LE16(D, Entry + 2), Count = LE32(D, Entry + 4);
    const size_t Size = Type == 3 ? 2 : 4;
    const size_t At = Count * Size <= 4 ? Entry + 8 : LE32(D, Entry + 8);
    return Size == 2 ? LE16(D, At + Size * K) : LE32(D, At + Size * K);
}

// What libtiff says while it decodes every strip of File (Status: its
// exit status).
std::string LibtiffSays(const ScratchDir& Dir, const std::string& File, int* Status = nullptr)
{
    return peer::RunTool("tiffcp -c none '" + File + "' '" + Dir / "decoded.tif" + "'", Status);
}

// Fax strips of eight rows; a few bytes in the middle of strip 3 set to 0
// (twelve 0 bits are no code of Group 4, and make an end of line inside a
// Group 3 row).
TEST(TiffDamagedData, BadFaxCodesAbortAndKeepTheRowsBefore)
{
    REQUIRE_PEER_TOOL("convert", "tiffcp");
    ScratchDir Dir;
    WritePattern(Dir / "p.pgm", 64, 64, 1, 5);
    ASSERT_TRUE(peer::RunQuiet("convert '" + Dir / "p.pgm" +
                               "' -threshold 50% -depth 1 -type bilevel -compress none '" + Dir / "mono.tif" + "'"));
    for (const char* Options : {"-c g4", "-c g3", "-c g3:2d", "-c g4 -f lsb2msb"}) {
        SCOPED_TRACE(Options);
        const std::string Good = Dir / "good.tif", Bad = Dir / "bad.tif";
        ASSERT_TRUE(peer::RunQuiet(std::string("tiffcp -r 8 ") + Options + " '" + Dir / "mono.tif" + "' '" + Good +
                                   "'"));
        const Bytes Data = peer::ReadFileBytes(Good);
        const TDirectory Directory = FirstDirectory(Data);
        const uint32_t Offset = TableValue(Data, Directory.EntryOf(273), 3);
        const uint32_t Count = TableValue(Data, Directory.EntryOf(279), 3);
        ASSERT_GT(Count, 8u);
        Bytes Damaged = Data;
        for (uint32_t i = Count / 2; i < Count / 2 + 3; ++i)
            Damaged[Offset + i] = 0;
        peer::WriteFileBytes(Bad, Damaged);
        const std::string Said = LibtiffSays(Dir, Bad);
        ASSERT_TRUE(Said.find("Bad code word") != std::string::npos ||
                    Said.find("Line length mismatch") != std::string::npos ||
                    Said.find("Premature EOL") != std::string::npos)
            << Said;

        auto Whole = Decode(Data);
        ASSERT_FALSE(Whole->Aborting);
        auto D = Decode(Damaged);
        EXPECT_TRUE(D->Aborting);
        ASSERT_EQ(D->Bitmap->GetHeight(), 64);
        // The three strips before the damage, as they are.
        const Bytes Before = RgbOf(*Whole->Bitmap), After = RgbOf(*D->Bitmap);
        const size_t Rows24 = size_t(64 * 24 * 3);
        EXPECT_TRUE(std::equal(Before.begin(), Before.begin() + long(Rows24), After.begin()));
    }
}

// A JPEG strip cut short: the rows decoded before the cut stay.
TEST(TiffDamagedData, ACutJpegStripKeepsTheRowsBeforeTheCut)
{
    REQUIRE_PEER_TOOL("convert", "tiffcp");
    ScratchDir Dir;
    WritePattern(Dir / "p.ppm", 64, 64, 3);
    ASSERT_TRUE(peer::RunQuiet("convert '" + Dir / "p.ppm" + "' -compress none '" + Dir / "base.tif" + "'"));
    ASSERT_TRUE(peer::RunQuiet("tiffcp -c jpeg -r 64 '" + Dir / "base.tif" + "' '" + Dir / "j.tif" + "'"));
    const Bytes Data = peer::ReadFileBytes(Dir / "j.tif");
    const TDirectory Directory = FirstDirectory(Data);
    const uint32_t Offset = TableValue(Data, Directory.EntryOf(273), 0);
    const uint32_t Count = TableValue(Data, Directory.EntryOf(279), 0);
    // The second half of the strip's data gone.
    Bytes Cut = Data;
    for (uint32_t i = Count / 2; i < Count; ++i)
        Cut[Offset + i] = 0;
    auto Whole = Decode(Data);
    ASSERT_FALSE(Whole->Aborting);
    auto D = Decode(Cut);
    EXPECT_TRUE(D->Aborting);
    ASSERT_EQ(D->Bitmap->GetHeight(), 64);
    // The first eight rows (one row of 16-pixel blocks at 2 x 2 chroma
    // sampling) lie in the first half of the data.
    const Bytes Before = RgbOf(*Whole->Bitmap), After = RgbOf(*D->Bitmap);
    EXPECT_TRUE(std::equal(Before.begin(), Before.begin() + 64 * 8 * 3, After.begin()));
}

// A tiled JPEG page cut inside its directory: without its tile table, or
// without its JPEG tables, no tile can be decoded.
TEST(TiffDamagedData, ATiledJpegPageCutInsideItsDirectoryIsNoPicture)
{
    REQUIRE_PEER_TOOL("convert", "tiffcp");
    ScratchDir Dir;
    WritePattern(Dir / "p.ppm", 45, 37, 3);
    ASSERT_TRUE(peer::RunQuiet("convert '" + Dir / "p.ppm" + "' -compress none '" + Dir / "base.tif" + "'"));
    ASSERT_TRUE(peer::RunQuiet("tiffcp -c jpeg -t -w 16 -l 16 '" + Dir / "base.tif" + "' '" + Dir / "t.tif" + "'"));
    const Bytes Data = peer::ReadFileBytes(Dir / "t.tif");
    const TDirectory Directory = FirstDirectory(Data);
    for (uint16_t Tag : {uint16_t(324), uint16_t(347)}) {
        SCOPED_TRACE(Tag);
        const size_t Cut = Directory.EntryOf(Tag);
        ASSERT_GT(Cut, Directory.Offset);
        const Bytes Data2(Data.begin(), Data.begin() + long(Cut));
        auto D = Decode(Data2);
        EXPECT_TRUE(D->Aborting);
        EXPECT_TRUE(D->Bitmap->IsEmpty());

        // The program's road: the I/O component keeps no picture either.
        const std::string File = Dir / "cut.tif";
        peer::WriteFileBytes(File, Data2);
        TVevuzIzIO IO(nullptr);
        IO.LoadFromFile(File);
        EXPECT_TRUE(IO.Aborting);
        EXPECT_TRUE(IO.IEBitmap->IsEmpty());
    }
}

}  // namespace

namespace {

using namespace tifftest;

// A directory that lost its last entry to the end of the file: the page
// is read as far as its entries allow, and it is not whole.
TEST(TiffDamagedData, ADirectoryCutShortReadsWhatItHoldsAndAborts)
{
    REQUIRE_PEER_TOOL("convert", "tiffcp");
    ScratchDir Dir;
    WritePattern(Dir / "p.pgm", 45, 37, 1);
    ASSERT_TRUE(peer::RunQuiet("convert '" + Dir / "p.pgm" + "' -compress none '" + Dir / "g.tif" + "'"));
    const Bytes Data = peer::ReadFileBytes(Dir / "g.tif");
    const TDirectory Directory = FirstDirectory(Data);
    ASSERT_GT(Directory.Entries.size(), 10u);
    // The directory comes last; the pixels lie before it.
    ASSERT_EQ(Directory.Offset + 2 + 12 * Directory.Entries.size() + 4, Data.size());
    const Bytes Cut(Data.begin(), Data.begin() + long(Directory.Entries.back().second + 6));
    peer::WriteFileBytes(Dir / "cut.tif", Cut);
    int Status = 0;
    LibtiffSays(Dir, Dir / "cut.tif", &Status);
    EXPECT_NE(Status, 0);

    auto Whole = Decode(Data);
    ASSERT_FALSE(Whole->Aborting);
    auto D = Decode(Cut);
    EXPECT_TRUE(D->Aborting);
    EXPECT_EQ(RgbOf(*D->Bitmap), RgbOf(*Whole->Bitmap));
}

}  // namespace
