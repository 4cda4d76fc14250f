// The packet walk that counts what a code stream's packets carry, against
// OpenJPEG's own files: in every progression order, with precincts, SOP
// and EPH markers, layers, tiles and tile-parts, code-block styles, and
// with the packet headers moved into PPT and PPM segments, the walk reads
// every packet header and ends on the last byte of each tile's data,
// counting less than the data (the headers are not carried data); bytes
// after the last packet are left uncounted.

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "codecs/jpeg2000/jpeg2000_carried.h"
#include "tests/codecs/jpeg2000/jpeg2000_made_codestream.h"
#include "tests/codecs/jpeg2000/jpeg2000_test_support.h"
#include "tests/platform/system/scratch_dir.h"

using namespace j2ktest;

namespace {

TJ2kCarried Walk(const Bytes& File, int64_t Enough = INT64_MAX)
{
    TIEMemStream Stream(File.data(), int64_t(File.size()));
    TJ2kCodestream C;
    EXPECT_TRUE(J2kLocateCodestream(&Stream, Jp2IsFormat(&Stream), C));
    EXPECT_TRUE(C.SizFound);
    return J2kCarriedBytes(&Stream, C, Enough);
}

uint32_t Be16At(const Bytes& B, size_t At)
{
    return uint32_t(B[At]) << 8 | B[At + 1];
}

uint32_t Be32At(const Bytes& B, size_t At)
{
    return Be16At(B, At) << 16 | Be16At(B, At + 2);
}

void AppendBe(Bytes& B, uint64_t V, int Count)
{
    for (int I = Count - 1; I >= 0; --I)
        B.push_back(uint8_t(V >> (8 * I)));
}

// A code stream's parts: the main header, and each tile-part's SOT segment,
// the rest of its header and its data.
struct TilePart {
    Bytes Sot, Header, Data;
};
struct Parts {
    Bytes Main;
    std::vector<TilePart> TileParts;
};

Parts Split(const Bytes& File)
{
    Parts P;
    size_t At = 2;
    while (Be16At(File, At) != 0xFF90)
        At += 2 + Be16At(File, At + 2);
    P.Main.assign(File.begin(), File.begin() + std::ptrdiff_t(At));
    while (At + 12 <= File.size() && Be16At(File, At) == 0xFF90) {
        const size_t End = At + Be32At(File, At + 6);
        TilePart T;
        T.Sot.assign(File.begin() + std::ptrdiff_t(At), File.begin() + std::ptrdiff_t(At + 12));
        size_t H = At + 12;
        while (Be16At(File, H) != 0xFF93)
            H += 2 + Be16At(File, H + 2);
        T.Header.assign(File.begin() + std::ptrdiff_t(At + 12), File.begin() + std::ptrdiff_t(H + 2));
        T.Data.assign(File.begin() + std::ptrdiff_t(H + 2), File.begin() + std::ptrdiff_t(End));
        P.TileParts.push_back(std::move(T));
        At = End;
    }
    return P;
}

// Packet headers taken out of a tile-part's data, where every packet is
// an SOP segment, a header ended by an EPH marker, and a body: the data
// keeps SOP segments and bodies.
Bytes TakeHeaders(Bytes& Data)
{
    Bytes Headers, Kept;
    size_t At = 0;
    while (At < Data.size()) {
        EXPECT_EQ(Be16At(Data, At), 0xFF91u);
        Kept.insert(Kept.end(), Data.begin() + std::ptrdiff_t(At), Data.begin() + std::ptrdiff_t(At + 6));
        size_t Eph = At + 6;
        while (Be16At(Data, Eph) != 0xFF92)
            ++Eph;
        Headers.insert(Headers.end(), Data.begin() + std::ptrdiff_t(At + 6), Data.begin() + std::ptrdiff_t(Eph + 2));
        size_t Next = Eph + 2;
        while (Next + 1 < Data.size() && Be16At(Data, Next) != 0xFF91)
            ++Next;
        if (Next + 1 >= Data.size())
            Next = Data.size();
        Kept.insert(Kept.end(), Data.begin() + std::ptrdiff_t(Eph + 2), Data.begin() + std::ptrdiff_t(Next));
        At = Next;
    }
    Data = Kept;
    return Headers;
}

// Marker segments of Marker holding Bytes, an index byte first (from
// Index on, which follows them), in pieces a segment's length allows.
Bytes Packed(uint32_t Marker, const Bytes& Contents, size_t& Index)
{
    Bytes Out;
    constexpr size_t Piece = 60000;
    for (size_t At = 0, First = Index; At < Contents.size() || Index == First; At += Piece, ++Index) {
        const size_t N = std::min(Piece, Contents.size() - At);
        AppendBe(Out, Marker, 2);
        AppendBe(Out, 3 + N, 2);
        Out.push_back(uint8_t(Index));
        Out.insert(Out.end(), Contents.begin() + std::ptrdiff_t(At), Contents.begin() + std::ptrdiff_t(At + N));
    }
    return Out;
}

// The code stream (made with SOP and EPH markers) with its packet headers
// in each tile-part's PPT segments, or in the main header's PPM segments.
Bytes HeadersPacked(const Bytes& File, bool Ppm)
{
    Parts P = Split(File);
    Bytes Chunks;
    // Each tile's PPT segments are numbered across its tile-parts.
    std::map<uint32_t, size_t> Indices;
    for (TilePart& T : P.TileParts) {
        const Bytes Headers = TakeHeaders(T.Data);
        if (Ppm) {
            AppendBe(Chunks, Headers.size(), 4);
            Chunks.insert(Chunks.end(), Headers.begin(), Headers.end());
        } else {
            const Bytes Ppt = Packed(0xFF61, Headers, Indices[Be16At(T.Sot, 4)]);
            T.Header.insert(T.Header.end() - 2, Ppt.begin(), Ppt.end());
        }
    }
    Bytes Out = P.Main;
    if (Ppm) {
        size_t Index = 0;
        const Bytes Segments = Packed(0xFF60, Chunks, Index);
        Out.insert(Out.end(), Segments.begin(), Segments.end());
    }
    for (const TilePart& T : P.TileParts) {
        Bytes Sot = T.Sot;
        const uint64_t Length = Sot.size() + T.Header.size() + T.Data.size();
        for (int I = 0; I < 4; ++I)
            Sot[6 + size_t(I)] = uint8_t(Length >> (24 - 8 * I));
        Out.insert(Out.end(), Sot.begin(), Sot.end());
        Out.insert(Out.end(), T.Header.begin(), T.Header.end());
        Out.insert(Out.end(), T.Data.begin(), T.Data.end());
    }
    AppendBe(Out, 0xFFD9, 2);
    return Out;
}

// The bytes of all tile-parts' data.
size_t DataBytes(const Bytes& File)
{
    size_t Total = 0;
    for (const TilePart& T : Split(File).TileParts)
        Total += T.Data.size();
    return Total;
}

class Jpeg2000Packets : public testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_PEER_TOOL("opj_compress", "opj_decompress");
        ASSERT_FALSE(Dir.Path().empty());
    }

    // opj_compress of a textured picture of Width x Height, Components
    // components sampled by Sampling ("1x1:2x2:2x2"); its bytes.
    Bytes Compress(const std::string& Options, int32_t Components, const std::string& Sampling, int32_t Width = 203,
                   int32_t Height = 157, const std::string& Ext = ".j2k")
    {
        std::vector<Plane> Planes;
        for (int32_t C = 0; C < Components; ++C) {
            const int32_t Step = Sampling.empty() || C == 0 ? 1 : 2;
            Planes.push_back(MakePlane((Width + Step - 1) / Step, (Height + Step - 1) / Step, 8,
                                       [&](int32_t X, int32_t Y) {
                                           return int32_t(127 + 90 * std::sin(X * 0.07 + C) * std::cos(Y * 0.05)) ^
                                                  ((X * 7 + Y * 3 + C) & 15);
                                       }));
        }
        const std::string Raw = Dir / "in.raw", Out = Dir / ("out" + Ext);
        EXPECT_TRUE(peer::WriteFileBytes(Raw, RawFile(Planes, 8)));
        std::string Steps;
        for (int32_t C = 0; C < Components; ++C)
            Steps += std::string(C ? ":" : "") + (Sampling.empty() || C == 0 ? "1x1" : "2x2");
        int Status = -1;
        const std::string Said =
            peer::RunTool("opj_compress -i '" + Raw + "' -o '" + Out + "' -F " + std::to_string(Width) + "," +
                              std::to_string(Height) + "," + std::to_string(Components) + ",8,u@" + Steps + " " +
                              Options,
                          &Status);
        EXPECT_EQ(Status, 0) << Said;
        return peer::ReadFileBytes(Out);
    }

    // opj_decompress's planes of File, as raw bytes.
    Bytes Decompressed(const Bytes& File)
    {
        const std::string In = Dir / "ref.j2k", Out = Dir / "ref.raw";
        EXPECT_TRUE(peer::WriteFileBytes(In, File));
        int Status = -1;
        const std::string Said = peer::RunTool("opj_decompress -i '" + In + "' -o '" + Out + "'", &Status);
        EXPECT_EQ(Status, 0) << Said;
        return peer::ReadFileBytes(Out);
    }

    ScratchDir Dir;
};

struct WalkCase {
    const char* Name;
    const char* Options;
    int32_t Components;
    bool Subsampled;
};

const WalkCase WalkCases[] = {
    {"lossless LRCP", "", 3, false},
    {"lossy, -r 20", "-r 20", 3, false},
    {"layers", "-r 80,20,5", 3, false},
    {"RLCP, precincts", "-p RLCP -c [32,32],[16,16]", 3, false},
    {"RPCL, precincts, layers", "-p RPCL -c [64,64],[32,32],[16,16] -r 30,10", 3, false},
    {"PCRL, precincts", "-p PCRL -c [32,32]", 3, false},
    {"CPRL, precincts, layers", "-p CPRL -c [64,64],[32,32] -r 40,10", 3, false},
    {"PCRL, precincts, subsampled", "-p PCRL -c [32,32],[16,16]", 3, true},
    {"RPCL, precincts, offset on the grid", "-p RPCL -c [32,32] -d 5,3", 3, false},
    {"SOP and EPH", "-SOP -EPH -r 10,2", 3, false},
    {"tiles", "-t 64,48 -r 15", 3, false},
    {"tiles, tile-parts by resolution", "-t 100,80 -TP R -p RPCL -c [32,32]", 3, false},
    {"tiles with an offset", "-t 64,64 -T 13,9 -d 20,11", 1, false},
    {"one level, small code blocks", "-n 2 -b 8,8", 1, false},
    {"eight levels", "-n 8", 1, false},
    {"long code blocks, bypass and termination", "-b 128,16 -M 5 -r 30,6", 3, false},
    {"every code-block style", "-M 63 -r 12", 3, false},
    {"progression changes", "-n 5 -POC T1=0,0,2,3,3,CPRL/T1=3,0,2,5,3,LRCP -r 20,4", 3, false},
};

}  // namespace

TEST_F(Jpeg2000Packets, EveryPacketOfOpenJpegsFilesIsWalked)
{
    for (const WalkCase& C : WalkCases) {
        SCOPED_TRACE(C.Name);
        const Bytes File = Compress(C.Options, C.Components, C.Subsampled ? "2x2" : "");
        ASSERT_FALSE(File.empty());
        const TJ2kCarried Carried = Walk(File);
        EXPECT_FALSE(Carried.Whole);
        EXPECT_EQ(Carried.Unwalked, 0);
        EXPECT_EQ(Carried.Unused, 0);
        EXPECT_GT(Carried.Bytes, int64_t(DataBytes(File)) * 3 / 4);
        EXPECT_LT(Carried.Bytes, int64_t(DataBytes(File)));
        // The count stops once it has enough.
        EXPECT_GE(Walk(File, 100).Bytes, 100);
        EXPECT_LT(Walk(File, 100).Bytes, Carried.Bytes);
    }
}

TEST_F(Jpeg2000Packets, PackedHeadersAreWalked)
{
    for (const char* Options : {"-SOP -EPH -r 20,5", "-SOP -EPH -t 64,64 -TP R -p RPCL -c [32,32] -r 30,8"}) {
        SCOPED_TRACE(Options);
        const Bytes File = Compress(Options, 3, "");
        ASSERT_FALSE(File.empty());
        const int64_t InStream = Walk(File).Bytes;
        for (const bool Ppm : {false, true}) {
            SCOPED_TRACE(Ppm ? "PPM" : "PPT");
            const Bytes Moved = HeadersPacked(File, Ppm);
            // OpenJPEG decodes the moved headers as it decodes the file.
            EXPECT_EQ(Decompressed(Moved), Decompressed(File));
            const TJ2kCarried Carried = Walk(Moved);
            EXPECT_FALSE(Carried.Whole);
            EXPECT_EQ(Carried.Unwalked, 0);
            EXPECT_EQ(Carried.Unused, 0);
            EXPECT_EQ(Carried.Bytes, InStream);
        }
    }
}

TEST_F(Jpeg2000Packets, MadeCodestreamsAreWalkedAndDecoded)
{
    // The made stream is one OpenJPEG decodes, and the walk counts exactly
    // the code-block data it holds.
    MadeCodestream M;
    M.Width = 700;
    M.Height = 300;
    M.Components = 3;
    M.Levels = 3;
    M.Every = 3;
    M.BlockBytes = 40;
    const Bytes File = MakeCodestream(M);
    const Bytes Planes = Decompressed(File);
    ASSERT_EQ(Planes.size(), size_t(700) * 300 * 3);
    const auto [Least, Most] = std::minmax_element(Planes.begin(), Planes.end());
    EXPECT_GE(*Least, 120);
    EXPECT_LE(*Most, 136);
    const TJ2kCarried Carried = Walk(File);
    EXPECT_EQ(Carried.Unused, 0);
    int64_t Blocks = 0;
    {
        TJ2kSiz Siz;
        Siz.X = Siz.TileWidth = 700;
        Siz.Y = Siz.TileHeight = 300;
        Siz.Dx.assign(3, 1);
        Siz.Dy.assign(3, 1);
        TJ2kCodingStyle Style = J2kEmptyStyle(3);
        const uint8_t Cod[] = {0, 0, 0, 1, 0, 3, 4, 4, 0, 1};
        ASSERT_TRUE(J2kApplyCod(Cod, sizeof Cod, Style));
        TJ2kTile Tile;
        ASSERT_TRUE(J2kTileGeometry(Siz, Style, 0, Tile));
        Blocks = J2kCountTile(Tile).Blocks;
    }
    EXPECT_EQ(Carried.Bytes, (Blocks + 2) / 3 * 40);
}
