// A one-tile code stream cut into areas: each area's own code stream,
// decoded whole by OpenJPEG's own tool, holds the samples of the whole
// picture's decode in the window it was cut for (its margin kept around
// it), for code streams with precincts, layers, SOP and EPH markers,
// bypassed and terminated passes, both wavelets and one to three
// components; code streams the cut does not take are left to the library
// whole.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "codecs/jpeg2000/jpeg2000_area_stream.h"
#include "tests/codecs/jpeg2000/jpeg2000_test_support.h"
#include "tests/platform/system/scratch_dir.h"

namespace jpeg2000_area_stream_test {

using namespace j2ktest;

constexpr int32_t W = 300, H = 260;

std::vector<Plane> Planes(int32_t Count, int32_t Bits)
{
    std::vector<Plane> Out;
    for (int32_t C = 0; C < Count; ++C)
        Out.push_back(MakePlane(W, H, Bits, [C](int32_t X, int32_t Y) {
            return (X * (C + 3) + Y * (7 - C)) / 2 ^ ((X * Y + 5 * C) & 63) ^ (((X / 37 + Y / 23) & 1) << 6);
        }));
    return Out;
}

// Tool (opj_compress, or grk_compress for high-throughput code blocks) on
// the raw planes.
Bytes Compress(const ScratchDir& Dir, const std::vector<Plane>& In, int32_t Bits, const std::string& Options,
               const std::string& Tool = "opj_compress")
{
    const std::string Raw = Dir / "in.raw", Out = Dir / "out.j2k";
    EXPECT_TRUE(peer::WriteFileBytes(Raw, RawFile(In, Bits)));
    std::string Sampling;
    for (const Plane& P : In)
        Sampling += (Sampling.empty() ? "" : ":") + std::to_string(P.Dx) + "x" + std::to_string(P.Dy);
    const std::string Format = std::to_string(W) + "," + std::to_string(H) + "," + std::to_string(In.size()) + "," +
                               std::to_string(Bits) + ",u@" + Sampling;
    int Status = -1;
    const std::string Said =
        peer::RunTool(Tool + " -i '" + Raw + "' -o '" + Out + "' -F " + Format + " " + Options, &Status);
    EXPECT_EQ(Status, 0) << Said;
    return peer::ReadFileBytes(Out);
}

// OpenJPEG's tool on a code stream of Count components of Wide x High.
std::vector<Plane> Decompress(const ScratchDir& Dir, const Bytes& Stream, int32_t Count, int32_t Wide, int32_t High,
                              int32_t Bits)
{
    const std::string In = Dir / "area.j2k", Out = Dir / "area.raw";
    EXPECT_TRUE(peer::WriteFileBytes(In, Stream));
    int Status = -1;
    const std::string Said = peer::RunTool("opj_decompress -i '" + In + "' -o '" + Out + "'", &Status);
    EXPECT_EQ(Status, 0) << Said;
    Plane Size;
    Size.Width = Wide;
    Size.Height = High;
    return ReadRawPlanes(peer::ReadFileBytes(Out), std::vector<Plane>(size_t(Count), Size), Bits);
}

}  // namespace jpeg2000_area_stream_test

// Qualified: the folder's tests compile together, and their helpers share
// names.
namespace cut = jpeg2000_area_stream_test;

namespace jpeg2000_area_stream_test {

struct CutCase {
    const char* Name;
    int32_t Components, Bits;
    const char* Options;
    // The picture's offset on the reference grid.
    int64_t Ox = 0, Oy = 0;
};

// Each window's own code stream, decoded whole by OpenJPEG's tool, holds
// the samples of the whole picture's decode there.
void ExpectAreasHoldTheWholeDecode(const ScratchDir& Dir, const CutCase& C, const std::string& Tool,
                                   bool HighThroughput)
{
    SCOPED_TRACE(C.Name);
    // Windows inside, on the picture's edges, and the whole picture.
    const struct {
        int64_t X0, Y0, X1, Y1;
    } Windows[] = {{64, 64, 128, 128}, {37, 53, 141, 190}, {0, 0, 100, 64}, {200, 150, W, H}, {0, 0, W, H}};
    const std::vector<Plane> In = Planes(C.Components, C.Bits);
    const Bytes File = Compress(Dir, In, C.Bits, C.Options, Tool);
    ASSERT_FALSE(File.empty());
    const std::vector<Plane> Whole = Decompress(Dir, File, C.Components, W, H, C.Bits);
    ASSERT_EQ(Whole.size(), size_t(C.Components));
    TJ2kAreaStreams Cut;
    ASSERT_TRUE(Cut.Read(File.data(), File.size(), int64_t(16) << 20));
    EXPECT_EQ(Cut.HighThroughput(), HighThroughput);
    ASSERT_GT(Cut.Step(), 0);
    // The cuts must fall inside the picture for the case to test them.
    EXPECT_LE(Cut.Step() + Cut.Margin(), 128);
    for (const auto& Window : Windows) {
        SCOPED_TRACE("window " + std::to_string(Window.X0) + "," + std::to_string(Window.Y0));
        // On the reference grid, then on the picture's.
        const TJ2kAreaStreams::TArea On =
            Cut.Around(Window.X0 + C.Ox, Window.Y0 + C.Oy, Window.X1 + C.Ox, Window.Y1 + C.Oy);
        const int64_t X0 = On.X0 - C.Ox, Y0 = On.Y0 - C.Oy, X1 = On.X1 - C.Ox, Y1 = On.Y1 - C.Oy;
        std::vector<uint8_t> Area;
        ASSERT_TRUE(Cut.Write(On, Area));
        const std::vector<Plane> Got = Decompress(Dir, Bytes(Area.begin(), Area.end()), C.Components,
                                                  int32_t(X1 - X0), int32_t(Y1 - Y0), C.Bits);
        ASSERT_EQ(Got.size(), size_t(C.Components));
        for (int32_t K = 0; K < C.Components; ++K)
            for (int64_t Y = Window.Y0; Y < Window.Y1; ++Y)
                for (int64_t X = Window.X0; X < Window.X1; ++X)
                    ASSERT_EQ(Got[size_t(K)].Samples[size_t((Y - Y0) * (X1 - X0) + (X - X0))],
                              Whole[size_t(K)].Samples[size_t(Y * W + X)])
                        << "component " << K << " at " << X << "," << Y;
    }
    // An area off the code blocks' grid is refused.
    std::vector<uint8_t> Area;
    EXPECT_FALSE(Cut.Write({Cut.Step() + 1, C.Oy, W + C.Ox, H + C.Oy}, Area));
}

}  // namespace jpeg2000_area_stream_test

TEST(Jpeg2000AreaStream, AnAreasOwnCodeStreamHoldsTheWholeDecodesSamples)
{
    REQUIRE_PEER_TOOL("opj_compress", "opj_decompress");
    const ScratchDir Dir;
    const cut::CutCase Cases[] = {
        {"reversible, small code blocks", 3, 8, "-n 3 -b 16,16 -r 8"},
        {"irreversible", 3, 8, "-n 3 -b 16,16 -I -r 12"},
        {"precincts, layers, markers, RPCL", 3, 8,
         "-n 4 -b 8,8 -c [32,32],[32,32],[16,16],[16,16] -p RPCL -SOP -EPH -r 20,10,5"},
        {"bypass and terminated passes", 1, 12, "-n 3 -b 16,16 -M 5 -r 10,4"},
        {"oblong code blocks, CPRL, one level", 1, 8, "-n 2 -b 32,8 -p CPRL -r 30,10"},
        {"no wavelet", 1, 8, "-n 1 -b 16,16"},
        {"a picture off the grid's origin", 3, 8, "-n 3 -b 16,16 -I -r 12 -d 37,21", 37, 21},
    };
    for (const auto& C : Cases)
        cut::ExpectAreasHoldTheWholeDecode(Dir, C, "opj_compress", false);
}

// High-throughput code blocks: a cleanup segment, then the refinement
// passes' segment.
TEST(Jpeg2000AreaStream, AHighThroughputAreasOwnCodeStreamHoldsTheWholeDecodesSamples)
{
    REQUIRE_PEER_TOOL("grk_compress", "opj_decompress");
    const ScratchDir Dir;
    const cut::CutCase Cases[] = {
        {"grey, reversible", 1, 8, "-M 64 -n 3 -b 16,16"},
        {"colour, reversible", 3, 8, "-M 64 -n 3 -b 16,16"},
        {"colour, irreversible", 3, 8, "-M 64 -n 3 -b 16,16 -I -r 12"},
        {"12-bit grey, precincts, RPCL, markers", 1, 12,
         "-M 64 -n 4 -b 8,8 -c [32,32],[32,32],[16,16],[16,16] -p RPCL -S -E"},
        {"a picture off the grid's origin", 3, 8, "-M 64 -n 3 -b 16,16 -d 37,21", 37, 21},
    };
    for (const auto& C : Cases)
        cut::ExpectAreasHoldTheWholeDecode(Dir, C, "grk_compress", true);
}

TEST(Jpeg2000AreaStream, CodeStreamsTheCutDoesNotTakeAreLeftWhole)
{
    REQUIRE_PEER_TOOL("opj_compress");
    const ScratchDir Dir;
    std::vector<j2ktest::Plane> Subsampled = cut::Planes(3, 8);
    Subsampled[1] = j2ktest::MakePlane(
        cut::W / 2, cut::H / 2, 8, [](int32_t X, int32_t Y) { return X ^ Y; }, 2, 2);
    Subsampled[2] = Subsampled[1];
    const j2ktest::Bytes Simple = cut::Compress(Dir, cut::Planes(1, 8), 8, "-n 3 -b 16,16");
    const struct {
        const char* Name;
        j2ktest::Bytes File;
        int64_t MostBytes;
    } Cases[] = {
        {"tiles", cut::Compress(Dir, cut::Planes(1, 8), 8, "-t 128,128"), 16 << 20},
        {"subsampled components", cut::Compress(Dir, Subsampled, 8, "-n 3"), 16 << 20},
        {"data that end before the last packet", j2ktest::Bytes(Simple.begin(), Simple.begin() + Simple.size() * 2 / 3),
         16 << 20},
        {"an index beyond its bound", Simple, 1024},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        ASSERT_FALSE(C.File.empty());
        TJ2kAreaStreams Cut;
        EXPECT_FALSE(Cut.Read(C.File.data(), C.File.size(), C.MostBytes));
    }
    TJ2kAreaStreams Cut;
    EXPECT_TRUE(Cut.Read(Simple.data(), Simple.size(), 16 << 20));
}
