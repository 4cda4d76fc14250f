// The BMP codec against ImageMagick: every kind of file ImageMagick writes
// we read pixel-equal to ImageMagick's own decode, and every kind of file
// we write ImageMagick reads pixel-equal to the picture we saved.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/util/numeric_routines.h"
#include "io/bmp/bmp_layout.h"
#include "tests/io/bmp/bmp_test_support.h"
#include "tests/peer_tools.h"

namespace {

using peer::ReadFileBytes;
using peer::WriteFileBytes;

constexpr int32_t PictureWidth = 37;  // odd, so that every depth pads its rows
constexpr int32_t PictureHeight = 23;

// A test picture as a binary PPM: hue sweeps across, brightness down, and a
// few pure colours, so that every channel takes many values.
std::vector<uint8_t> PicturePpm()
{
    const std::string Head = "P6\n" + std::to_string(PictureWidth) + " " + std::to_string(PictureHeight) + "\n255\n";
    std::vector<uint8_t> Out(Head.begin(), Head.end());
    for (int32_t y = 0; y < PictureHeight; ++y)
        for (int32_t x = 0; x < PictureWidth; ++x) {
            if ((x + y) % 11 == 0) {
                Out.insert(Out.end(), {255, 255, 255});
                continue;
            }
            Out.insert(Out.end(), {uint8_t(x * 7), uint8_t(y * 11), uint8_t(255 - x * 3 - y * 4)});
        }
    return Out;
}

class BmpPeer : public testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_PEER_TOOL("convert");
        WriteFileBytes((Dir / "picture.ppm"), PicturePpm());
    }

    // ImageMagick's decode of a file: rows top first, "rgb" or "rgba".
    std::vector<uint8_t> PeerDecode(const std::string& File, const char* Map = "rgb")
    {
        int Status = -1;
        auto Pixels = peer::RunCaptureBytes("convert '" + File + "' -depth 8 " + Map + ":- 2>/dev/null", &Status);
        EXPECT_EQ(Status, 0) << "ImageMagick could not read " << File;
        return Pixels;
    }

    std::vector<uint8_t> PeerWrite(const std::string& Options)
    {
        const std::string Out = (Dir / "peer.bmp");
        const std::string Command = "convert '" + (Dir / "picture.ppm") + "' " + Options + "'" + Out + "'";
        std::filesystem::remove(Out);
        EXPECT_TRUE(peer::RunQuiet(Command)) << Command;
        return ReadFileBytes(Out);
    }

    ScratchDir Dir;
};

struct TPeerFile {
    const char* Name;
    const char* Options;  // ImageMagick options ending in the output prefix
    uint32_t HeaderSize;
    uint16_t Bits;
    uint32_t Compression;
};

const TPeerFile PeerFiles[] = {
    {"core 24-bit", "bmp2:", 12, 24, 0},
    {"info 24-bit", "-type truecolor bmp3:", 40, 24, 0},
    {"V5 24-bit", "-type truecolor bmp:", 124, 24, 0},
    {"core 1-bit (white, black)", "-monochrome bmp2:", 12, 1, 0},
    {"info 1-bit", "-monochrome bmp3:", 40, 1, 0},
    {"V4 1-bit", "-monochrome bmp:", 108, 1, 0},
    {"core 4-bit", "-compress None -colors 12 bmp2:", 12, 4, 0},
    {"info 4-bit", "-compress None -colors 12 bmp3:", 40, 4, 0},
    {"core 8-bit", "-compress None -colors 200 bmp2:", 12, 8, 0},
    {"info 8-bit", "-compress None -colors 200 bmp3:", 40, 8, 0},
    {"V5 8-bit", "-compress None -colors 200 bmp:", 124, 8, 0},
    {"info 8-bit RLE", "-colors 200 -compress RLE bmp3:", 40, 8, 1},
    {"info 8-bit RLE, few colours", "-colors 5 -type palette -compress RLE bmp3:", 40, 8, 1},
    {"V5 8-bit RLE", "-colors 40 -compress RLE bmp:", 124, 8, 1},
    // (With a 40-byte header ImageMagick announces bit fields but leaves the
    // masks out, and decodes such a file wrongly itself.)
    {"V5 16-bit 5-6-5", "-define bmp:subtype=RGB565 bmp:", 124, 16, 3},
    {"V5 16-bit 5-5-5", "-define bmp:subtype=RGB555 bmp:", 124, 16, 3},
    {"info 32-bit", "-alpha set -define bmp3:alpha=true bmp3:", 40, 32, 0},
};

// Our 16-bit decode keeps each channel's top bits and leaves the low bits 0;
// ImageMagick fills them. Only the top bits are compared.
bool SameTopBits(const std::vector<uint8_t>& Ours, const std::vector<uint8_t>& Peer, const uint8_t Keep[3])
{
    if (Ours.size() != Peer.size())
        return false;
    for (size_t i = 0; i < Ours.size(); ++i)
        if ((Ours[i] ^ Peer[i]) & Keep[i % 3])
            return false;
    return true;
}

}  // namespace

TEST_F(BmpPeer, ReadsEveryKindImageMagickWrites)
{
    for (const TPeerFile& F : PeerFiles) {
        SCOPED_TRACE(F.Name);
        const std::vector<uint8_t> Bytes = PeerWrite(F.Options);
        ASSERT_GE(Bytes.size(), 54u);
        // The peer wrote the kind of file the case is about.
        ASSERT_EQ(BmpGet32(&Bytes[14]), F.HeaderSize);
        const int BitsAt = F.HeaderSize == 12 ? 24 : 28;
        ASSERT_EQ(BmpGet16(&Bytes[BitsAt]), F.Bits);
        if (F.HeaderSize != 12) {
            ASSERT_EQ(BmpGet32(&Bytes[30]), F.Compression);
        }

        const std::vector<uint8_t> Peer = PeerDecode((Dir / "peer.bmp"));
        for (bool Native : {false, true}) {
            TBmpLoadOptions O;
            O.Native = Native;
            auto L = LoadBmpBytes(Bytes, O);
            EXPECT_FALSE(L->Aborted);
            ASSERT_EQ(L->Bitmap.GetWidth(), PictureWidth);
            ASSERT_EQ(L->Bitmap.GetHeight(), PictureHeight);
            if (F.Bits == 16) {
                const uint8_t Keep565[3] = {0xF8, 0xFC, 0xF8}, Keep555[3] = {0xF8, 0xF8, 0xF8};
                EXPECT_TRUE(SameTopBits(RgbBytes(L->Bitmap), Peer, BmpGet32(&Bytes[58]) == 0x07E0 ? Keep565 : Keep555));
                EXPECT_EQ(L->Params.BitsPerSample, 5);
            } else {
                EXPECT_EQ(RgbBytes(L->Bitmap), Peer) << (Native ? "native" : "expanded");
            }
            EXPECT_EQ(L->Params.BmpCompression, F.Compression == 1 ? 1 : 0);
            const uint8_t Version = F.HeaderSize == 12 ? 2 : F.HeaderSize == 40 ? 1 : 0;
            EXPECT_EQ(L->Params.BmpVersion, Version);
        }
    }
}

TEST_F(BmpPeer, ReadsTopDownFilesAsImageMagickDoes)
{
    // ImageMagick writes bottom-up only; the sign of the height is turned
    // here, which makes the first stored row the top one.
    for (const char* Options : {"-type truecolor bmp3:", "-compress None -colors 200 bmp3:",
                                "-compress None -colors 12 bmp:", "-monochrome bmp3:",
                                "-alpha set -define bmp3:alpha=true bmp3:"}) {
        SCOPED_TRACE(Options);
        std::vector<uint8_t> Bytes = PeerWrite(Options);
        ASSERT_GE(Bytes.size(), 54u);
        BmpPut32(&Bytes[22], uint32_t(-int32_t(BmpGet32(&Bytes[22]))));
        WriteFileBytes((Dir / "topdown.bmp"), Bytes);
        const std::vector<uint8_t> Peer = PeerDecode((Dir / "topdown.bmp"));
        auto L = LoadBmpBytes(Bytes);
        EXPECT_FALSE(L->Aborted);
        EXPECT_EQ(RgbBytes(L->Bitmap), Peer);
    }
}

TEST_F(BmpPeer, ReadsV4FilesAsImageMagickDoes)
{
    // ImageMagick writes the 108-byte header only for a few kinds (1-bit,
    // above); its V5 files of the others are made V4 here by dropping the
    // header's last 16 bytes (rendering intent and profile fields), which
    // keeps the masks and the colour space where V4 has them.
    for (const char* Options : {"-type truecolor bmp:", "-compress None -colors 200 bmp:",
                                "-colors 40 -compress RLE bmp:", "-define bmp:subtype=RGB565 bmp:",
                                "-alpha set -channel A -fx 'j/h' +channel bmp:"}) {
        SCOPED_TRACE(Options);
        std::vector<uint8_t> Bytes = PeerWrite(Options);
        ASSERT_GE(Bytes.size(), 14u + 124u);
        ASSERT_EQ(BmpGet32(&Bytes[14]), 124u);
        Bytes.erase(Bytes.begin() + 14 + 108, Bytes.begin() + 14 + 124);
        BmpPut32(&Bytes[14], 108);
        BmpPut32(&Bytes[2], BmpGet32(&Bytes[2]) - 16);
        BmpPut32(&Bytes[10], BmpGet32(&Bytes[10]) - 16);
        WriteFileBytes((Dir / "v4.bmp"), Bytes);
        const bool Alpha = BmpGet16(&Bytes[28]) == 32;
        const std::vector<uint8_t> Peer = PeerDecode((Dir / "v4.bmp"), Alpha ? "rgba" : "rgb");
        auto L = LoadBmpBytes(Bytes);
        EXPECT_FALSE(L->Aborted);
        EXPECT_EQ(L->Params.BmpVersion, 0);
        ASSERT_EQ(L->Bitmap.GetWidth(), PictureWidth);
        ASSERT_EQ(L->Bitmap.GetHeight(), PictureHeight);
        std::vector<uint8_t> Ours;
        for (int32_t y = 0; y < PictureHeight; ++y)
            for (int32_t x = 0; x < PictureWidth; ++x) {
                const TRGB C = L->Bitmap.GetPixelRGB(x, y);
                Ours.insert(Ours.end(), {C.r, C.g, C.b});
                if (Alpha)
                    Ours.push_back(L->Alpha ? uint8_t(L->Alpha->GetPixel(x, y)) : 255);
            }
        if (BmpGet16(&Bytes[28]) == 16) {
            const uint8_t Keep565[3] = {0xF8, 0xFC, 0xF8};
            EXPECT_TRUE(SameTopBits(Ours, Peer, Keep565));
        } else {
            EXPECT_EQ(Ours, Peer);
        }
    }
}

TEST_F(BmpPeer, ReadsAlphaOfV5FilesAsImageMagickDoes)
{
    const std::vector<uint8_t> Bytes = PeerWrite("-alpha set -channel A -fx 'i/w' +channel bmp:");
    ASSERT_GE(Bytes.size(), 54u);
    ASSERT_EQ(BmpGet16(&Bytes[28]), 32);
    const std::vector<uint8_t> Peer = PeerDecode((Dir / "peer.bmp"), "rgba");
    auto L = LoadBmpBytes(Bytes);
    EXPECT_FALSE(L->Aborted);
    ASSERT_TRUE(L->Alpha);
    std::vector<uint8_t> Ours;
    for (int32_t y = 0; y < PictureHeight; ++y)
        for (int32_t x = 0; x < PictureWidth; ++x) {
            const TRGB C = L->Bitmap.GetPixelRGB(x, y);
            Ours.insert(Ours.end(), {C.r, C.g, C.b, uint8_t(L->Alpha->GetPixel(x, y))});
        }
    EXPECT_EQ(Ours, Peer);
}

// ---------------------------------------------------------------------------
// What we write

namespace {

// A picture of at most Colors distinct colours (all when Colors is 0).
void FillPicture(TIEBitmap& B, int32_t Colors)
{
    ASSERT_TRUE(B.Allocate(PictureWidth, PictureHeight, ie24RGB));
    for (int32_t y = 0; y < PictureHeight; ++y)
        for (int32_t x = 0; x < PictureWidth; ++x) {
            const int32_t N = Colors ? (x * 3 + y * 5) % Colors : x + y * PictureWidth;
            B.SetPixelRGB(x, y, uint32_t((N * 53 % 256) << 16 | (N * 97 % 256) << 8 | (N * 151 % 256)));
        }
}

struct TWriteCase {
    const char* Name;
    int32_t BitsPerSample;
    int32_t SamplesPerPixel;
    uint8_t Version;
    uint8_t Compression;
    int32_t Colors;  // of the source picture; 0 many
};

const TWriteCase WriteCases[] = {
    {"info 24-bit", 8, 3, 1, 0, 0},
    {"core 24-bit", 8, 3, 2, 0, 0},
    {"OS/2 24-bit", 8, 3, 3, 0, 0},
    {"info 8-bit", 8, 1, 1, 0, 200},
    {"info 8-bit RLE", 8, 1, 1, 1, 200},
    {"info 8-bit RLE, long runs", 8, 1, 1, 1, 1},
    {"core 8-bit", 8, 1, 2, 0, 200},
    {"info 4-bit", 4, 1, 1, 0, 16},
    {"info 4-bit RLE", 4, 1, 1, 1, 16},
    {"info 4-bit RLE, few colours", 4, 1, 1, 1, 3},
    {"core 4-bit", 4, 1, 2, 0, 16},
    {"info 1-bit, two colours", 1, 1, 1, 0, 2},
    {"core 1-bit, two colours", 1, 1, 2, 0, 2},
};

}  // namespace

TEST_F(BmpPeer, ImageMagickReadsWhatWeWrite)
{
    for (const TWriteCase& C : WriteCases) {
        SCOPED_TRACE(C.Name);
        TIEBitmap Picture;
        FillPicture(Picture, C.Colors);
        TIOParamsVals Params(nullptr);
        Params.BitsPerSample = C.BitsPerSample;
        Params.SamplesPerPixel = C.SamplesPerPixel;
        Params.BmpVersion = C.Version;
        Params.BmpCompression = C.Compression;
        Params.SetDpiX(150);
        Params.SetDpiY(150);
        bool Aborted = true;
        const std::vector<uint8_t> Bytes = SaveBmpBytes(Picture, Params, false, &Aborted);
        ASSERT_FALSE(Aborted);
        WriteFileBytes((Dir / "ours.bmp"), Bytes);
        EXPECT_EQ(PeerDecode((Dir / "ours.bmp")), RgbBytes(Picture));
    }
}

TEST_F(BmpPeer, ImageMagickReadsOurAlphaAndBilevelFiles)
{
    TIEBitmap Picture;
    FillPicture(Picture, 0);
    for (int32_t y = 0; y < PictureHeight; ++y)
        for (int32_t x = 0; x < PictureWidth; ++x)
            Picture.SetAlpha(x, y, uint8_t(x * 7 + y));
    TIOParamsVals Params(nullptr);
    const std::vector<uint8_t> Bytes = SaveBmpBytes(Picture, Params, true);
    ASSERT_EQ(BmpGet16(&Bytes[28]), 32);
    WriteFileBytes((Dir / "alpha.bmp"), Bytes);
    std::vector<uint8_t> Expected;
    for (int32_t y = 0; y < PictureHeight; ++y)
        for (int32_t x = 0; x < PictureWidth; ++x) {
            const TRGB C = Picture.GetPixelRGB(x, y);
            Expected.insert(Expected.end(), {C.r, C.g, C.b, Picture.GetAlpha(x, y)});
        }
    EXPECT_EQ(PeerDecode((Dir / "alpha.bmp"), "rgba"), Expected);

    // An ie1g picture keeps its bits and its colour table black, white.
    TIEBitmap Bilevel(PictureWidth, PictureHeight, ie1g);
    for (int32_t y = 0; y < PictureHeight; ++y)
        for (int32_t x = 0; x < PictureWidth; ++x)
            if ((x * y) % 3 == 1)
                SetPackedBit(Bilevel.GetScanline(y), x, 1);
    TIOParamsVals BilevelParams(nullptr);
    BilevelParams.BitsPerSample = 1;
    BilevelParams.SamplesPerPixel = 1;
    WriteFileBytes((Dir / "bilevel.bmp"), SaveBmpBytes(Bilevel, BilevelParams, false));
    EXPECT_EQ(PeerDecode((Dir / "bilevel.bmp")), RgbBytes(Bilevel));
}
