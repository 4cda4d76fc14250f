// One-tile JPEG 2000 code streams damaged where the library refuses them,
// read past the budget of a whole decode (the tile cut into areas with
// code streams of their own, which carry neither the markers nor the
// tile-parts of the file) as in one call: the read fails as the file's,
// never an "ok" picture, nor "too large" for high-throughput code blocks
// the cut could not take. Bytes after the last tile-part other than the
// end marker are the library's to judge: the cut leaves such a stream
// whole (too large, then, for high-throughput blocks past the budget of a
// whole decode). Code-block data the library decodes with a warning that
// they are corrupt mark the read damaged, its picture kept, on both roads.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "codecs/common/isolated_decode.h"
#include "codecs/jpeg2000/jpeg2000_isolated.h"
#include "tests/codecs/jpeg2000/jpeg2000_test_support.h"
#include "tests/platform/system/scratch_dir.h"

namespace jpeg2000_damaged_cut_test {

using namespace j2ktest;

constexpr int32_t W = 160, H = 120;

constexpr TJpeg2000PlaneBudget Whole{IEMaxBitmapBytes, IEMaxBitmapBytes};
constexpr TJpeg2000PlaneBudget Cut{0, 16 << 10, 8 << 20, 4};

// A grey picture through Tool with SOP and EPH markers (Options name them
// as the tool does).
Bytes Compress(const ScratchDir& Dir, const std::string& Tool, const std::string& Options)
{
    const Plane P = MakePlane(W, H, 8, [](int32_t X, int32_t Y) { return (X * 3 + Y * 5) ^ (X * Y & 63); });
    const std::string Raw = Dir / "in.raw", Out = Dir / "out.j2k";
    EXPECT_TRUE(peer::WriteFileBytes(Raw, RawFile({P}, 8)));
    int Status = -1;
    const std::string Said = peer::RunTool(Tool + " -i '" + Raw + "' -o '" + Out + "' -F " + std::to_string(W) + "," +
                                               std::to_string(H) + ",1,8,u -n 3 -b 16,16 " + Options,
                                           &Status);
    EXPECT_EQ(Status, 0) << Said;
    return peer::ReadFileBytes(Out);
}

size_t Find(const Bytes& File, uint8_t First, uint8_t Second)
{
    const uint8_t Marker[2] = {First, Second};
    return size_t(std::search(File.begin(), File.end(), Marker, Marker + 2) - File.begin());
}

// The first packet header's end marker taken away.
Bytes WithoutAnEndMarker(Bytes File)
{
    const size_t At = Find(File, 0xFF, 0x92);
    if (At >= File.size())
        return {};
    File[At] = 0;
    return File;
}

// The one tile-part numbered as a second one.
Bytes NumberedOutOfTurn(Bytes File)
{
    const size_t At = Find(File, 0xFF, 0x90);
    if (At + 12 > File.size())
        return {};
    File[At + 10] = 1;
    return File;
}

// The code stream's end marker gone: the tile-part ends the file.
Bytes WithoutItsEnd(Bytes File)
{
    File.resize(File.size() - 2);
    return File;
}

// A comment segment after the tile-part, the end marker after it: the
// library expects another tile-part there.
Bytes CommentAfterTheTilePart(Bytes File)
{
    const Bytes Comment = {0xFF, 0x64, 0x00, 0x06, 0x00, 0x01, 'a', 'b'};
    File.insert(File.end() - 2, Comment.begin(), Comment.end());
    return File;
}

// The tile-part cut short.
Bytes CutShort(Bytes File)
{
    File.resize(File.size() * 3 / 4);
    return File;
}

}  // namespace jpeg2000_damaged_cut_test

namespace damaged = jpeg2000_damaged_cut_test;

TEST(Jpeg2000DamagedCut, DamageTheLibraryRefusesFailsTheReadOnTheCutRoadToo)
{
    REQUIRE_PEER_TOOL("opj_compress", "grk_compress");
    const ScratchDir Dir;
    const struct {
        const char* Name;
        j2ktest::Bytes File;
    } Sources[] = {
        {"plain code blocks", damaged::Compress(Dir, "opj_compress", "-SOP -EPH")},
        {"high-throughput code blocks", damaged::Compress(Dir, "grk_compress", "-M 64 -S -E")},
    };
    const struct {
        const char* Name;
        j2ktest::Bytes (*Damage)(j2ktest::Bytes);
        // The cut finds the damage itself (else it leaves the stream whole).
        bool FoundByTheCut = true;
    } Damages[] = {
        {"a packet header without its end marker", damaged::WithoutAnEndMarker},
        {"a tile-part numbered out of turn", damaged::NumberedOutOfTurn},
        {"no end marker after the tile-part", damaged::WithoutItsEnd},
        {"a tile-part cut short", damaged::CutShort},
        {"a comment segment after the tile-part", damaged::CommentAfterTheTilePart, false},
    };
    for (const auto& S : Sources) {
        SCOPED_TRACE(S.Name);
        ASSERT_FALSE(S.File.empty());
        // The file itself is read whole on the cut road.
        {
            const damaged::Budget Set(damaged::Cut);
            damaged::TBoundedRead R;
            damaged::ReadBounded(S.File, R);
            EXPECT_FALSE(R.Aborting);
            EXPECT_FALSE(R.TooLarge);
            EXPECT_EQ(R.Bitmap.GetWidth(), damaged::W);
        }
        for (const auto& D : Damages) {
            SCOPED_TRACE(D.Name);
            const j2ktest::Bytes File = D.Damage(S.File);
            ASSERT_FALSE(File.empty());
            for (const auto& [Road, Plan] : {std::pair{"whole", damaged::Whole}, std::pair{"cut", damaged::Cut}}) {
                SCOPED_TRACE(Road);
                const damaged::Budget Set(Plan);
                damaged::TBoundedRead R;
                damaged::ReadBounded(File, R);
                EXPECT_TRUE(R.Bitmap.IsEmpty());
                if (D.FoundByTheCut) {
                    EXPECT_TRUE(R.Aborting);
                    EXPECT_FALSE(R.TooLarge);
                } else {
                    EXPECT_TRUE(R.Aborting || R.TooLarge);
                }
            }
        }
    }
}

TEST(Jpeg2000DamagedCut, CodeBlockDataTheLibraryFindsCorruptMarkTheReadDamaged)
{
    REQUIRE_PEER_TOOL("opj_compress", "opj_decompress");
    const ScratchDir Dir;
    // Predictable termination, which the library checks at each block's end.
    const j2ktest::Bytes File = damaged::Compress(Dir, "opj_compress", "-M 16");
    ASSERT_FALSE(File.empty());
    const size_t Data = damaged::Find(File, 0xFF, 0x93) + 2;
    ASSERT_LT(Data, File.size());
    // A byte of the data the library's check finds corrupt and decodes.
    j2ktest::Bytes Damaged;
    for (size_t At = (Data + File.size()) / 2; At + 2 < File.size() && Damaged.empty(); At += 97) {
        j2ktest::Bytes Flipped = File;
        Flipped[At] ^= 0x24;
        if (Flipped[At] == 0xFF || File[At] == 0xFF || Flipped[At - 1] == 0xFF)
            continue;
        const std::string In = Dir / "flipped.j2k", Out = Dir / "flipped.raw";
        ASSERT_TRUE(peer::WriteFileBytes(In, Flipped));
        int Status = -1;
        const std::string Said = peer::RunTool("opj_decompress -i '" + In + "' -o '" + Out + "' 2>&1", &Status);
        if (Status == 0 && Said.find("PTERM check failure") != std::string::npos)
            Damaged = Flipped;
    }
    ASSERT_FALSE(Damaged.empty());
    for (const auto& [Road, Plan] : {std::pair{"whole", damaged::Whole}, std::pair{"cut", damaged::Cut}}) {
        SCOPED_TRACE(Road);
        const damaged::Budget Set(Plan);
        damaged::TBoundedRead Good;
        damaged::ReadBounded(File, Good);
        EXPECT_FALSE(Good.Aborting);
        damaged::TBoundedRead R;
        damaged::ReadBounded(Damaged, R);
        EXPECT_TRUE(R.Aborting);
        EXPECT_EQ(R.Bitmap.GetWidth(), damaged::W);
        EXPECT_EQ(R.Bitmap.GetHeight(), damaged::H);
    }
}
