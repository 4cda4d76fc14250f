// The PNG picture class against libpng: every colour type and depth, plain
// and interlaced, decodes to libpng's pixels; what the class writes
// pngcheck and pngfix accept and libpng reads back to the same pixels.

#include <gtest/gtest.h>

#include "png_test_support.h"
#include "tests/peer_tools.h"

using namespace pngtest;

namespace {

// Our picture's pixel (x, y) as red, green, blue and alpha (255 where the
// class keeps no alpha plane).
void OurPixel(TPNGObject& P, uint32_t x, uint32_t y, uint16_t Out[4])
{
    const TColor c = P.GetPixel(int32_t(x), int32_t(y));
    Out[0] = c & 0xFF, Out[1] = (c >> 8) & 0xFF, Out[2] = (c >> 16) & 0xFF;
    const uint8_t* Alpha = P.AlphaScanline(int32_t(y));
    Out[3] = Alpha ? Alpha[x] : 255;
}

// Compares colour everywhere, and alpha where the class keeps it (grey and
// colour pictures with an alpha channel).
void ExpectSamePixels(TPNGObject& P, const TPeerImage& Peer, const std::string& Name)
{
    ASSERT_TRUE(Peer.Ok) << Name;
    ASSERT_EQ(uint32_t(P.Width()), Peer.Width) << Name;
    ASSERT_EQ(uint32_t(P.Height()), Peer.Height) << Name;
    const bool HasAlpha = P.Header()->ColorType == 4 || P.Header()->ColorType == 6;
    int Differences = 0;
    for (uint32_t y = 0; y < Peer.Height; ++y)
        for (uint32_t x = 0; x < Peer.Width; ++x) {
            uint16_t Ours[4];
            OurPixel(P, x, y, Ours);
            const uint16_t* Theirs = Peer.At(x, y);
            const bool Same = Ours[0] == Theirs[0] && Ours[1] == Theirs[1] && Ours[2] == Theirs[2] &&
                              (!HasAlpha || Ours[3] == Theirs[3]);
            if (!Same && ++Differences <= 3)
                ADD_FAILURE() << Name << " differs at " << x << "," << y << ": ours " << Ours[0] << " " << Ours[1]
                              << " " << Ours[2] << " " << Ours[3] << ", libpng " << Theirs[0] << " " << Theirs[1] << " "
                              << Theirs[2] << " " << Theirs[3];
        }
    EXPECT_EQ(Differences, 0) << Name;
}

class PngPeer : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Scratch = new TScratch;
        // Odd sizes: partial bytes at the row ends; at 1 x 1 most Adam7
        // passes are empty.
        Made = true;
        for (const auto& s : Sizes) {
            std::filesystem::create_directory(Scratch->Dir + "/" + s.Folder);
            Made = Made && MakeFixtures(Scratch->Dir + "/" + s.Folder, s.Width, s.Height);
        }
    }
    static void TearDownTestSuite()
    {
        delete Scratch;
        Scratch = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(Made) << "make_png_fixtures.py could not write the fixtures"; }
    struct TSize {
        const char* Folder;
        int Width, Height;
    };
    static constexpr TSize Sizes[] = {{"odd", 37, 23}, {"single", 1, 1}};
    static std::string Path(const TSize& s, const TPair& p, int Interlace)
    {
        return Scratch->Dir + "/" + s.Folder + "/" + FixtureName(p, Interlace);
    }

    static inline TScratch* Scratch = nullptr;
    static inline bool Made = false;
};

TEST_F(PngPeer, EveryColourTypeAndDepthDecodesAsLibpngDoes)
{
    for (const TSize& s : Sizes)
        for (const TPair& p : LegalPairs)
            for (int Interlace : {0, 1}) {
                const std::string Name = std::string(s.Folder) + "/" + FixtureName(p, Interlace);
                const Bytes File = ReadFile(Path(s, p, Interlace));
                TPNGObject Picture;
                ASSERT_NO_THROW(Load(Picture, File)) << Name;
                EXPECT_EQ(Picture.Interlacing(), Interlace) << Name;
                ExpectSamePixels(Picture, DecodeWithLibpng(File), Name);
            }
}

TEST_F(PngPeer, WhatWeWriteCheckersAcceptAndLibpngReadsBackEqual)
{
    REQUIRE_PEER_TOOL("pngcheck", "pngfix");
    for (const TSize& s : Sizes)
        for (const TPair& p : LegalPairs)
            for (int Interlace : {0, 1}) {
                const std::string Name = std::string(s.Folder) + "/" + FixtureName(p, Interlace);
                TPNGObject Picture;
                Load(Picture, ReadFile(Path(s, p, Interlace)));
                // Every filter may be chosen, so the scoring and all five
                // filters are exercised on the way out.
                Picture.SetFilterSet({pfNone, pfSub, pfUp, pfAverage, pfPaeth});
                const Bytes Written = Save(Picture);
                const std::string Out = Scratch->Dir + "/" + s.Folder + "/out_" + FixtureName(p, Interlace);
                WriteFile(Out, Written);
                int Status = -1;
                std::string Report = peer::RunCapture("pngcheck -v '" + Out + "' 2>&1", &Status);
                EXPECT_EQ(Status, 0) << Name << "\n" << Report;
                Report = peer::RunCapture("pngfix '" + Out + "' 2>&1", &Status);
                EXPECT_EQ(Status, 0) << Name << "\n" << Report;
                // A 2-bit picture goes out as 4 bits, 16-bit ones keep 16.
                const auto Chunks = ChunksOf(Written);
                ASSERT_FALSE(Chunks.empty());
                EXPECT_EQ(Chunks[0].Payload[8], p.Depth == 2 ? 4 : p.Depth) << Name;
                EXPECT_EQ(Chunks[0].Payload[12], Interlace) << Name;
                ExpectSamePixels(Picture, DecodeWithLibpng(Written), "written " + Name);
            }
}

// 16-bit samples are kept as their high byte and written back as that byte
// followed by 0: a read-write cycle keeps 8 bits of each sample.
TEST_F(PngPeer, SixteenBitSamplesGoOutAsTheirHighByteAndZero)
{
    for (const TPair& p : LegalPairs) {
        if (p.Depth != 16)
            continue;
        const Bytes File = ReadFile(Path(Sizes[0], p, 0));
        TPNGObject Picture;
        Load(Picture, File);
        const TPeerImage Before = DecodeWithLibpng(File, true), After = DecodeWithLibpng(Save(Picture), true);
        ASSERT_TRUE(Before.Ok && After.Ok);
        const bool HasAlpha = p.ColorType == 4 || p.ColorType == 6;
        for (size_t i = 0; i < Before.Rgba.size(); ++i)
            if (HasAlpha || i % 4 != 3) { // libpng's own filler otherwise
                ASSERT_EQ(After.Rgba[i], Before.Rgba[i] & 0xFF00) << FixtureName(p, 0) << " sample " << i;
            }
    }
}

// A picture whose compressed data passes one chunk is split into full
// chunks of MaxChunkSize bytes and one with the rest.
TEST(PngWriter, ImageDataIsSplitIntoChunksOfMaxChunkSize)
{
    REQUIRE_PEER_TOOL("pngcheck");
    // Noise does not compress: 300 x 300 RGB gives about 270,000 bytes.
    const uint32_t W = 300, H = 300;
    Bytes Rows;
    uint32_t Seed = 12345;
    for (uint32_t y = 0; y < H; ++y) {
        Rows.push_back(0);
        for (uint32_t x = 0; x < W * 3; ++x) {
            Seed = Seed * 1103515245u + 12345u;
            Rows.push_back(uint8_t(Seed >> 16));
        }
    }
    const Bytes File = Cat({Signature, Ihdr(W, H, 8, 2), Chunk("IDAT", Deflate(Rows)), Chunk("IEND", {})});
    for (int32_t MaxChunk : {0, 65535, 100000}) {
        TPNGObject Picture;
        Load(Picture, File);
        Picture.SetMaxChunkSize(MaxChunk);
        const int32_t Size = Picture.MaxChunkSize();
        EXPECT_EQ(Size, MaxChunk < 65535 ? 65535 : MaxChunk);
        const Bytes Written = Save(Picture);
        std::vector<uint32_t> Lengths;
        for (const auto& c : ChunksOf(Written))
            if (c.Type == "IDAT")
                Lengths.push_back(uint32_t(c.Payload.size()));
        ASSERT_GE(Lengths.size(), 2u) << MaxChunk;
        uint64_t Total = 0;
        for (size_t i = 0; i < Lengths.size(); ++i) {
            Total += Lengths[i];
            if (i + 1 < Lengths.size())
                EXPECT_EQ(Lengths[i], uint32_t(Size)) << "chunk " << i;
            else
                EXPECT_LE(Lengths[i], uint32_t(Size));
        }
        {
            TScratch Scratch;
            WriteFile(Scratch.Dir + "/split.png", Written);
            int Status = -1;
            const std::string Report = peer::RunCapture("pngcheck -v " + Scratch.Dir + "/split.png", &Status);
            EXPECT_EQ(Status, 0) << Report;
            EXPECT_NE(Report.find("chunk IDAT at offset"), std::string::npos);
            if (Size == 65535) {
                EXPECT_NE(Report.find("length 65535"), std::string::npos) << Report;
            }
        }
        ExpectSamePixels(Picture, DecodeWithLibpng(Written), "split");
    }
}

} // namespace
