// JPEG 2000 pictures with high-throughput code blocks, whose areas the
// library does not decode (it returns success and leaves them blank): one
// tile and tiled, grey and colour, read whole and past the budget of a
// whole decode (a one-tile picture cut into areas whose own code streams
// are decoded whole, a tiled one by rows of whole tiles) equal
// opj_decompress's decode; where no road keeps such a decode within the
// budget, the read fails with the program's reason, never with a blank
// picture.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "codecs/common/isolated_decode.h"
#include "codecs/jpeg2000/jpeg2000_isolated.h"
#include "tests/codecs/jpeg2000/jpeg2000_test_support.h"
#include "tests/platform/system/scratch_dir.h"

namespace jpeg2000_high_throughput_test {

using namespace j2ktest;

constexpr int32_t W = 300, H = 260;

// Component C's samples (Step: its sampling step on the grid).
Plane Component(int32_t C, int32_t Step = 1)
{
    return MakePlane((W + Step - 1) / Step, (H + Step - 1) / Step, 8,
                     [C](int32_t X, int32_t Y) {
                         return (X * (C + 3) + Y * (7 - C)) / 2 ^ ((X * Y + 5 * C) & 63) ^ (((X / 37 + Y / 23) & 1) << 6);
                     },
                     Step, Step);
}

// grk_compress on the planes, high-throughput code blocks and Options; a
// JP2 file where Ext says so.
Bytes Compress(const ScratchDir& Dir, const std::vector<Plane>& In, const std::string& Options,
               const std::string& Ext = ".j2k")
{
    const std::string Raw = Dir / "in.raw", Out = Dir / ("out" + Ext);
    EXPECT_TRUE(peer::WriteFileBytes(Raw, RawFile(In, 8)));
    std::string Sampling;
    for (const Plane& P : In)
        Sampling += (Sampling.empty() ? "" : ":") + std::to_string(P.Dx) + "x" + std::to_string(P.Dy);
    const std::string Format =
        std::to_string(W) + "," + std::to_string(H) + "," + std::to_string(In.size()) + ",8,u@" + Sampling;
    int Status = -1;
    const std::string Said =
        peer::RunTool("grk_compress -i '" + Raw + "' -o '" + Out + "' -F " + Format + " -M 64 " + Options, &Status);
    EXPECT_EQ(Status, 0) << Said;
    return peer::ReadFileBytes(Out);
}

// A grey JP2 file with a channel-definition box in its header (the first
// component the colour), which the library applies after each decode.
Bytes WithChannelDefinitions(const Bytes& File)
{
    const uint8_t Type[4] = {'j', 'p', '2', 'h'};
    const auto At = std::search(File.begin(), File.end(), Type, Type + 4);
    if (At == File.end() || At - File.begin() < 4)
        return {};
    const size_t Box = size_t(At - File.begin()) - 4;
    const uint32_t Length = uint32_t(File[Box]) << 24 | uint32_t(File[Box + 1]) << 16 | uint32_t(File[Box + 2]) << 8 |
                            File[Box + 3];
    const Bytes Cdef = {0, 0, 0, 16, 'c', 'd', 'e', 'f', 0, 1, 0, 0, 0, 0, 0, 1};
    Bytes Out(File.begin(), File.begin() + std::ptrdiff_t(Box + Length));
    Out.insert(Out.end(), Cdef.begin(), Cdef.end());
    Out.insert(Out.end(), File.begin() + std::ptrdiff_t(Box + Length), File.end());
    const uint32_t Grown = Length + uint32_t(Cdef.size());
    for (int I = 0; I < 4; ++I)
        Out[Box + size_t(I)] = uint8_t(Grown >> (24 - 8 * I));
    return Out;
}

// A code stream whose main quantization segment has one guard bit, the
// bit taken away and every step size's exponent one more: the same bit
// planes with half the steps, a picture of half the values without a
// guard bit. Empty when the segment is not so.
Bytes WithoutGuardBits(const Bytes& File)
{
    Bytes Out = File;
    for (size_t At = 2; At + 4 <= Out.size();) {
        const uint32_t Marker = uint32_t(Out[At]) << 8 | Out[At + 1];
        const size_t Length = size_t(Out[At + 2]) << 8 | Out[At + 3];
        if (Marker == 0xFF90 || Length < 2)
            return {};
        if (Marker == 0xFF5C) {
            uint8_t& Style = Out[At + 4];
            if (Style >> 5 != 1 || (Style & 0x1F) != 2)
                return {};
            Style &= 0x1F;
            for (size_t I = At + 5; I + 1 < At + 2 + Length; I += 2)
                Out[I] = uint8_t(Out[I] + 8);
            return Out;
        }
        At += 2 + Length;
    }
    return {};
}

// opj_decompress's decode of the whole file: Count planes of W x H.
std::vector<Plane> Reference(const ScratchDir& Dir, const Bytes& File, int32_t Count)
{
    const std::string In = Dir / "ref.j2k", Out = Dir / "ref.raw";
    EXPECT_TRUE(peer::WriteFileBytes(In, File));
    int Status = -1;
    const std::string Said = peer::RunTool("opj_decompress -i '" + In + "' -o '" + Out + "'", &Status);
    EXPECT_EQ(Status, 0) << Said;
    Plane Size;
    Size.Width = W;
    Size.Height = H;
    return ReadRawPlanes(peer::ReadFileBytes(Out), std::vector<Plane>(size_t(Count), Size), 8);
}

// The bitmap against opj_decompress's planes, grey or RGB.
void ExpectSamePixels(TIEBitmap& Bitmap, const std::vector<Plane>& Truth)
{
    ASSERT_EQ(Bitmap.GetWidth(), W);
    ASSERT_EQ(Bitmap.GetHeight(), H);
    ASSERT_FALSE(Truth.empty());
    for (int32_t Y = 0; Y < H; ++Y)
        for (int32_t X = 0; X < W; ++X) {
            const TRGB P = Bitmap.GetPixelAsRGB(X, Y);
            const size_t I = size_t(Y) * W + size_t(X);
            const int32_t R = Truth[0].Samples[I];
            const int32_t G = Truth.size() > 1 ? Truth[1].Samples[I] : R;
            const int32_t B = Truth.size() > 2 ? Truth[2].Samples[I] : R;
            ASSERT_TRUE(P.r == R && P.g == G && P.b == B) << "at " << X << "," << Y;
        }
}

// A decode in one call; past that budget, a one-tile picture cut into
// areas whose code streams are decoded whole, two or more rows of its
// steps high, or windows where a band's does not fit the room; a tiled
// one by bands of a row of tiles, also where a band of the budget's planes
// would be thinner than a row of tiles, or by windows of whole tiles where
// a row of them does not fit the room.
constexpr TJpeg2000PlaneBudget Unbounded{IEMaxBitmapBytes, IEMaxBitmapBytes};
constexpr TJpeg2000PlaneBudget Bands{0, 48 << 10, 8 << 20, 4};
constexpr TJpeg2000PlaneBudget Windows{0, 48 << 10, 1536 << 10, 4};
constexpr TJpeg2000PlaneBudget TileRows{0, 1 << 20, 8 << 20, 4};
// Rooms for one tile of 160 x 160 (grey: some 270 KB with its planes and
// work, a row some 360 KB; colour: some 800 KB, a row 1.1 MB), and for two
// colour tiles of 64 x 64, not the four of the next power of two (190 and
// 290 KB).
constexpr TJpeg2000PlaneBudget GreyTile{0, 48 << 10, 300 << 10, 4};
constexpr TJpeg2000PlaneBudget ColourTile{0, 48 << 10, 900 << 10, 4};
constexpr TJpeg2000PlaneBudget TwoColourTiles{0, 48 << 10, 240 << 10, 4};
// A room that holds one component's plane of an area's code stream beside
// the area's samples of each, not the three planes: the components are
// decoded one at a time (the irreversible transform's each twice), the
// colour transform applied after.
constexpr TJpeg2000PlaneBudget OneComponent{0, 48 << 10, 1024 << 10, 4};
// Smaller: room for one component's data (twice: the stream and the
// library's copy) beside that plane, not for every component's: each is
// decoded from a code stream of its own data.
constexpr TJpeg2000PlaneBudget OneComponentData{0, 48 << 10, 690 << 10, 4};

}  // namespace jpeg2000_high_throughput_test

namespace ht = jpeg2000_high_throughput_test;

TEST(Jpeg2000HighThroughput, PicturesReadAsOpenJpegDecodesThemWhole)
{
    REQUIRE_PEER_TOOL("grk_compress", "opj_decompress");
    const ScratchDir Dir;
    const std::vector<j2ktest::Plane> Grey = {ht::Component(0)};
    const std::vector<j2ktest::Plane> Colour = {ht::Component(0), ht::Component(1), ht::Component(2)};
    const std::vector<j2ktest::Plane> Colour4 = {ht::Component(0), ht::Component(1), ht::Component(2),
                                                 ht::Component(3)};
    const struct {
        const char* Name;
        std::vector<j2ktest::Plane> Planes;
        const char* Options;
        std::vector<std::pair<const char*, TJpeg2000PlaneBudget>> Budgets;
        // What becomes of grk_compress's file (none: nothing).
        j2ktest::Bytes (*Changed)(const j2ktest::Bytes&) = nullptr;
    } Cases[] = {
        {"one tile, grey", Grey, "-n 3 -b 16,16",
         {{"whole", ht::Unbounded}, {"by bands", ht::Bands}, {"by windows", ht::Windows}}},
        {"one tile, colour", Colour, "-n 3 -b 16,16",
         {{"whole", ht::Unbounded},
          {"by bands", ht::Bands},
          {"by windows", ht::Windows},
          {"a component at a time", ht::OneComponent},
          {"a component's data at a time", ht::OneComponentData}}},
        {"one tile, colour, four components", Colour4, "-n 3 -b 16,16",
         {{"whole", ht::Unbounded}, {"a component at a time", ht::OneComponent}}},
        {"one tile, colour, irreversible", Colour, "-n 3 -b 16,16 -I -r 10",
         {{"whole", ht::Unbounded},
          {"by bands", ht::Bands},
          {"by windows", ht::Windows},
          {"a component at a time", ht::OneComponent},
          {"a component's data at a time", ht::OneComponentData}}},
        {"one tile, colour, four components, irreversible", Colour4, "-n 3 -b 16,16 -I -r 10",
         {{"whole", ht::Unbounded}, {"a component at a time", ht::OneComponent}}},
        {"one tile, colour, irreversible, no guard bit", Colour, "-n 3 -b 16,16 -I -r 10",
         {{"whole", ht::Unbounded}, {"a component at a time", ht::OneComponent}}, ht::WithoutGuardBits},
        {"one tile, grey, precincts, RPCL", Grey, "-n 4 -b 8,8 -c [32,32],[32,32],[16,16],[16,16] -p RPCL",
         {{"whole", ht::Unbounded}, {"by bands", ht::Bands}, {"by windows", ht::Windows}}},
        {"tiles, grey", Grey, "-t 128,96 -n 3", {{"whole", ht::Unbounded}, {"by rows of tiles", ht::TileRows}}},
        {"tiles, colour", Colour, "-t 128,96 -n 3", {{"whole", ht::Unbounded}, {"by rows of tiles", ht::TileRows}}},
        {"tiles taller than a band, grey", Grey, "-t 160,160 -n 3",
         {{"by rows of tiles", ht::Bands}, {"a tile at a time", ht::GreyTile}}},
        {"tiles taller than a band, colour", Colour, "-t 160,160 -n 3",
         {{"by rows of tiles", ht::Bands}, {"a tile at a time", ht::ColourTile}}},
        {"small tiles taller than a band, colour", Colour, "-t 64,64 -n 3",
         {{"two tiles at a time", ht::TwoColourTiles}}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        j2ktest::Bytes File = ht::Compress(Dir, C.Planes, C.Options);
        if (C.Changed != nullptr)
            File = C.Changed(File);
        ASSERT_FALSE(File.empty());
        const std::vector<j2ktest::Plane> Truth = ht::Reference(Dir, File, int32_t(C.Planes.size()));
        for (const auto& [Way, Plan] : C.Budgets) {
            SCOPED_TRACE(Way);
            const ht::Budget Set(Plan);
            ht::TBoundedRead R;
            ht::ReadBounded(File, R);
            EXPECT_FALSE(R.TooLarge);
            EXPECT_FALSE(R.Aborting);
            ht::ExpectSamePixels(R.Bitmap, Truth);
        }
    }
}

TEST(Jpeg2000HighThroughput, WhereNoDecodeFitsTheBudgetTheReasonIsTheProgramsNeverABlankPicture)
{
    REQUIRE_PEER_TOOL("grk_compress");
    const ScratchDir Dir;
    const std::vector<j2ktest::Plane> Grey = {ht::Component(0)};
    const j2ktest::Bytes Jp2 = ht::Compress(Dir, Grey, "-n 3 -b 16,16", ".jp2");
    const struct {
        const char* Name;
        j2ktest::Bytes File;
        TJpeg2000PlaneBudget Plan;
    } Cases[] = {
        // Not cut (the library changes the components after each decode):
        // the library's areas alone.
        {"one tile, channel definitions", ht::WithChannelDefinitions(Jp2), ht::Bands},
        {"a tile whose decode passes the room", ht::Compress(Dir, Grey, "-t 160,160 -n 3"),
         {0, 48 << 10, 200 << 10, 4}},
        {"areas whose decode passes the room", ht::Compress(Dir, Grey, "-n 3 -b 16,16"), {0, 48 << 10, 160 << 10, 4}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        const j2ktest::Bytes& File = C.File;
        ASSERT_FALSE(File.empty());
        const ht::Budget Set(C.Plan);
        ht::TBoundedRead R;
        ht::ReadBounded(File, R);
        EXPECT_TRUE(R.TooLarge);
        EXPECT_TRUE(R.Bitmap.IsEmpty());
    }
}
