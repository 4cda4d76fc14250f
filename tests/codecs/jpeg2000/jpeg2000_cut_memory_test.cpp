// The memory the index of a one-tile code stream takes while it is made,
// for the areas cut from it: a code stream of one layer and 32 x 32
// precincts (tens of thousands of them, a code block or so in each of
// their bands) is walked within what the area plan gives the index and the
// walk's state beside it, measured in a process of its own; one of three
// layers is walked within a small share in every progression order, the
// layer-major one holding every precinct's state between its layers, and
// code blocks with data in every layer are indexed within a small share.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "codecs/jpeg2000/jpeg2000_area_stream.h"
#include "codecs/jpeg2000/jpeg2000_isolated.h"
#include "tests/codecs/jpeg2000/jpeg2000_test_support.h"
#include "tests/helper_process.h"
#include "tests/io/claims/claim_probe.h"
#include "tests/platform/system/scratch_dir.h"

namespace jpeg2000_cut_memory_test {

using namespace j2ktest;


// A budget scaled down as the tests' others are: the index may take a
// quarter of its room (8 MB), the walk's state half as much again.
constexpr TJpeg2000PlaneBudget Scaled{0, 1 << 20, 32 << 20, 64};

// A colour picture of Side x Side, by opj_compress with Options.
Bytes Compressed(const ScratchDir& Dir, int32_t Side, const std::string& Options)
{
    std::vector<Plane> In;
    for (int32_t C = 0; C < 3; ++C)
        In.push_back(MakePlane(Side, Side, 8, [C](int32_t X, int32_t Y) {
            return (X * (C + 3) + Y * (7 - C)) / 2 ^ ((X * Y + 5 * C) & 63) ^ (((X / 37 + Y / 23) & 1) << 6);
        }));
    const std::string Raw = Dir / "in.raw", Out = Dir / "out.j2k";
    EXPECT_TRUE(peer::WriteFileBytes(Raw, RawFile(In, 8)));
    int Status = -1;
    const std::string Said = peer::RunTool("opj_compress -i '" + Raw + "' -o '" + Out + "' -F " +
                                               std::to_string(Side) + "," + std::to_string(Side) +
                                               ",3,8,u@1x1:1x1:1x1 " + Options,
                                           &Status);
    EXPECT_EQ(Status, 0) << Said;
    return peer::ReadFileBytes(Out);
}

}  // namespace jpeg2000_cut_memory_test

namespace cutmem = jpeg2000_cut_memory_test;

// Run by the test below in a process of its own: the file's index made,
// and how far the resident memory rose over it written to the report.
TEST(Jpeg2000CutMemory, DISABLED_Helper)
{
    const char* File = std::getenv("QUIRE_CUT_FILE");
    const char* ReportFile = std::getenv("QUIRE_CUT_REPORT");
    ASSERT_TRUE(File && ReportFile);
    const std::vector<uint8_t> Bytes = peer::ReadFileBytes(File);
    TJ2kAreaStreams Cut;
    claim_probe::ResetPeak();
    const int64_t Base = claim_probe::StatusKb("self", "VmRSS");
    const bool Read = Cut.Read(Bytes.data(), Bytes.size(), Jpeg2000CutIndexBytes(cutmem::Scaled));
    const int64_t Growth = claim_probe::StatusKb("self", "VmHWM") - Base;
    std::ofstream Out(ReportFile);
    Out << (Read ? 1 : 0) << ' ' << Growth << ' ' << Cut.Bytes() << '\n';
}

TEST(Jpeg2000CutMemory, SmallPrecinctsOfOneLayerAreIndexedWithinThePlansShare)
{
    REQUIRE_PEER_TOOL("opj_compress");
    const ScratchDir Dir;
    const j2ktest::Bytes File = cutmem::Compressed(Dir, 1024, "-c [32,32]");
    ASSERT_FALSE(File.empty());
    const std::string Path = Dir / "small-precincts.j2k", Report = Dir / "report.txt";
    ASSERT_TRUE(peer::WriteFileBytes(Path, File));
    // The sanitizer holds freed blocks back (256 MB of them by default),
    // which would count as the walk's own.
    const char* Asan = std::getenv("ASAN_OPTIONS");
    const std::string AsanOptions =
        std::string("ASAN_OPTIONS=") + (Asan && *Asan ? std::string(Asan) + ":" : "") + "quarantine_size_mb=1";
    ASSERT_EQ(helper_process::Run("Jpeg2000CutMemory.DISABLED_Helper",
                                  {"QUIRE_CUT_FILE=" + Path, "QUIRE_CUT_REPORT=" + Report, AsanOptions}),
              0);
    std::ifstream In(Report);
    int Read = 0;
    int64_t GrowthKb = -1, IndexBytes = 0;
    ASSERT_TRUE(In >> Read >> GrowthKb >> IndexBytes);
    // Cut, not left to the library whole.
    EXPECT_EQ(Read, 1);
    // The index and the walk's state beside it, the allocator's and the
    // sanitizer's pages with them (some 9 MB under the sanitizer, 3 without;
    // 37 MB where every precinct's state was kept to the end).
    const int64_t Allowed = Jpeg2000CutIndexBytes(cutmem::Scaled) * 3 / 2;
    testing::Test::RecordProperty("growth_kb", std::to_string(GrowthKb));
    testing::Test::RecordProperty("index_kb", std::to_string(IndexBytes >> 10));
    EXPECT_LT(GrowthKb, Allowed / 1024) << "index " << (IndexBytes >> 10) << " kB";
}

TEST(Jpeg2000CutMemory, SmallPrecinctsOfThreeLayersAreIndexedWithinASmallShareInEveryOrder)
{
    REQUIRE_PEER_TOOL("opj_compress");
    const ScratchDir Dir;
    // An index share of 1 MB, the walk's state within half as much: the
    // 2,592 precincts of a 384 x 384 picture took 3.5 MB where each had
    // allocations of its own, those of one resolution 590 kB.
    constexpr TJpeg2000PlaneBudget Small{0, 1 << 20, 4 << 20, 64};
    for (const char* Order : {"LRCP", "RLCP", "RPCL", "PCRL", "CPRL"}) {
        SCOPED_TRACE(Order);
        const j2ktest::Bytes File = cutmem::Compressed(Dir, 384, std::string("-c [32,32] -r 20,10,1 -p ") + Order);
        ASSERT_FALSE(File.empty());
        TJ2kAreaStreams Cut;
        // Cut, not left to the library whole.
        EXPECT_TRUE(Cut.Read(File.data(), File.size(), Jpeg2000CutIndexBytes(Small)));
    }
}

TEST(Jpeg2000CutMemory, CodeBlocksWithDataInEveryLayerAreIndexedWithinASmallShare)
{
    REQUIRE_PEER_TOOL("opj_compress");
    const ScratchDir Dir;
    // 3,072 code blocks of 16 x 16, nearly each with data in all three
    // layers: their index takes some 230 kB, where each block's data in a
    // packet took 32 bytes 320 kB. An index share of 256 kB.
    constexpr TJpeg2000PlaneBudget Small{0, 1 << 20, 1 << 20, 64};
    const j2ktest::Bytes File = cutmem::Compressed(Dir, 512, "-b 16,16 -r 4,2,1");
    ASSERT_FALSE(File.empty());
    TJ2kAreaStreams Cut;
    EXPECT_TRUE(Cut.Read(File.data(), File.size(), Jpeg2000CutIndexBytes(Small)));
}
