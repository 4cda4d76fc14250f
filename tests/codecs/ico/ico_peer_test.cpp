// The icon and cursor codecs against their peers. Icons and cursors made by
// ImageMagick and icoutils (1, 4, 8, 24 and 32 bits, PNG-stored 256-pixel
// images, hot spots) are read pixel-equal, transparency included, to
// icotool's and ImageMagick's own decodes; the icons we write icotool
// lists as we wrote them and extracts pixel-equal to what we read.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/codecs/ico/ico_test_support.h"
#include "tests/peer_tools.h"
#include "tests/platform/system/scratch_dir.h"

using namespace icotest;

namespace {

constexpr int32_t SourceWidth = 61;
// ImageMagick's options that leave only wholly opaque and wholly
// transparent pixels.
const std::string BinaryAlpha = "-channel A -threshold 50% +channel";
constexpr int32_t SourceHeight = 47;

// A picture as a PAM with alpha: colour sweeps, a few pure colours, and an
// alpha ramp with a fully transparent corner and a fully opaque band.
std::vector<uint8_t> SourcePam()
{
    const std::string Head = "P7\nWIDTH " + std::to_string(SourceWidth) + "\nHEIGHT " + std::to_string(SourceHeight) +
                             "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    std::vector<uint8_t> Out(Head.begin(), Head.end());
    for (int32_t y = 0; y < SourceHeight; ++y)
        for (int32_t x = 0; x < SourceWidth; ++x) {
            uint8_t A = uint8_t(std::min(255, x * 6));
            if (y > SourceHeight - 8)
                A = 255;
            if (x < 6 && y < 6)
                A = 0;
            if ((x + y) % 13 == 0)
                Out.insert(Out.end(), {255, 255, 255, A});
            else
                Out.insert(Out.end(), {uint8_t(x * 4), uint8_t(y * 5), uint8_t(255 - x * 2 - y), A});
        }
    return Out;
}

class IcoPeer : public testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_PEER_TOOL("icotool", "convert", "identify");
        ASSERT_TRUE(peer::WriteFileBytes(Dir / "source.pam", SourcePam()));
    }

    // ImageMagick's command on the test's files; a failure fails the test.
    void Convert(const std::string& Arguments)
    {
        const std::string Command = "convert " + Arguments;
        int Status = -1;
        const std::string Log = peer::RunTool(Command, &Status);
        ASSERT_EQ(Status, 0) << Command << "\n" << Log;
    }

    // A PNG of the source at W x H, reduced as Options says.
    std::string Png(int32_t W, int32_t H, const std::string& Options, const std::string& Name)
    {
        const std::string Out = Dir / (Name + ".png");
        Convert("'" + (Dir / "source.pam") + "' -resize " + std::to_string(W) + "x" + std::to_string(H) + "! " +
                Options + " 'png32:" + Out + "'");
        return Out;
    }

    // RGBA bytes of File (a PNG or an image of an icon file, "file[i]")
    // as ImageMagick decodes it.
    std::vector<uint8_t> MagickRgba(const std::string& File)
    {
        int Status = -1;
        auto Pixels = peer::RunCaptureBytes("convert '" + File + "' -depth 8 rgba:- 2>/dev/null", &Status);
        EXPECT_EQ(Status, 0) << "ImageMagick could not read " << File;
        return Pixels;
    }

    // icotool's decode of image Index (from 1) of File.
    std::vector<uint8_t> IcotoolRgba(const std::string& File, int32_t Index)
    {
        const std::string Out = Dir / ("extracted" + std::to_string(Index) + ".png");
        std::filesystem::remove(Out);
        const std::string Command = "icotool -x -i " + std::to_string(Index) + " -o '" + Out + "' '" + File + "'";
        int Status = -1;
        const std::string Log = peer::RunTool(Command, &Status);
        EXPECT_EQ(Status, 0) << Command << "\n" << Log;
        return MagickRgba(Out);
    }

    std::unique_ptr<TLoaded> LoadFile(const std::string& File, int32_t Index, bool Cursor = false)
    {
        TLoadOptions O;
        O.Index = Index;
        O.Cursor = Cursor;
        return Load(peer::ReadFileBytes(File), O);
    }

    std::string Run(const std::string& Command)
    {
        int Status = -1;
        const std::string Log = peer::RunTool(Command, &Status);
        EXPECT_EQ(Status, 0) << Command << "\n" << Log;
        return Log;
    }

    ScratchDir Dir;
};

// The lines of "icotool -l".
std::vector<std::string> Lines(const std::string& Text)
{
    std::vector<std::string> Out;
    size_t Start = 0;
    for (size_t End; (End = Text.find('\n', Start)) != std::string::npos; Start = End + 1)
        Out.push_back(Text.substr(Start, End - Start));
    if (Start < Text.size())
        Out.push_back(Text.substr(Start));
    return Out;
}

}  // namespace

TEST_F(IcoPeer, ReadsIcotoolIconsOfEveryDepth)
{
    // 1, 4 and 8 bits from pictures of 2, 14 and 200 colours (icotool
    // keeps variable transparency from lowering the depth, so theirs is
    // cut at half); 24 and 32 bits; and a 256-pixel image stored as PNG.
    const std::string P1 = Png(16, 16, BinaryAlpha + " -colors 2", "p1");
    const std::string P4 = Png(17, 16, BinaryAlpha + " -colors 14", "p4");
    const std::string P8 = Png(32, 31, BinaryAlpha + " -colors 200", "p8");
    const std::string P24 = Png(32, 32, "", "p24");
    const std::string P32 = Png(48, 48, "", "p32");
    const std::string P256 = Png(256, 256, "", "p256");
    const std::string Icon = Dir / "icotool.ico";
    Run("icotool -c -o '" + Icon + "' -b 1 '" + P1 + "' -b 4 '" + P4 + "' -b 8 '" + P8 + "' -b 24 '" + P24 +
        "' -b 32 '" + P32 + "' -r '" + P256 + "'");
    const std::vector<std::string> Listed = Lines(Run("icotool -l '" + Icon + "'"));
    ASSERT_EQ(Listed.size(), 6u);
    EXPECT_NE(Listed[0].find("--bit-depth=1 "), std::string::npos) << Listed[0];
    EXPECT_NE(Listed[1].find("--bit-depth=4 "), std::string::npos) << Listed[1];
    EXPECT_NE(Listed[2].find("--bit-depth=8 "), std::string::npos) << Listed[2];
    EXPECT_NE(Listed[3].find("--bit-depth=24 "), std::string::npos) << Listed[3];
    EXPECT_NE(Listed[4].find("--bit-depth=32 "), std::string::npos) << Listed[4];

    const int32_t Depths[] = {1, 4, 8, 24, 32, 32};
    const int32_t Widths[] = {16, 17, 32, 32, 48, 256};
    for (int32_t i = 0; i < 6; ++i) {
        SCOPED_TRACE("image " + std::to_string(i + 1));
        auto L = LoadFile(Icon, i);
        ASSERT_FALSE(L->Aborted);
        ASSERT_EQ(L->Bitmap.GetWidth(), Widths[i]);
        if (i < 5) {
            EXPECT_EQ(L->Params.BitsPerSample, Depths[i] <= 8 ? Depths[i] : 8);
        }
        const std::vector<uint8_t> Ours = RgbaBytes(L->Bitmap, L->Mask.get());
        EXPECT_EQ(RgbaDifferences(Ours, IcotoolRgba(Icon, i + 1)), 0u) << "against icotool";
        EXPECT_EQ(RgbaDifferences(Ours, MagickRgba(Icon + "[" + std::to_string(i) + "]")), 0u)
            << "against ImageMagick";
        if (i == 0) {
            EXPECT_EQ(L->Bitmap.GetPixelFormat(), ie24RGB);  // ImageMagick's two colours are not black and white
        }
    }
    // The directory as the reader reports it: images with both size bytes.
    auto L = LoadFile(Icon, 0);
    EXPECT_EQ(L->Params.IcoSizes[2].cx, 32);
    EXPECT_EQ(L->Params.IcoSizes[2].cy, 31);
    EXPECT_EQ(L->Params.IcoBitCounts[1], 4);
    EXPECT_EQ(L->Params.IcoSizes[5].cx, 0);
}

TEST_F(IcoPeer, ReadsTwentyFourBitRowsOfOddWidths)
{
    // icotool 0.32 extracts 24-bit images whose rows need padding without
    // the padding (each row one byte further off), so ImageMagick and the
    // picture itself judge these.
    const std::string P = Png(33, 21, "", "odd");
    const std::string Icon = Dir / "odd.ico";
    Run("icotool -c -o '" + Icon + "' -b 24 '" + P + "'");
    auto L = LoadFile(Icon, 0);
    ASSERT_FALSE(L->Aborted);
    ASSERT_EQ(L->Bitmap.GetWidth(), 33);
    const std::vector<uint8_t> Ours = RgbaBytes(L->Bitmap, L->Mask.get());
    EXPECT_EQ(RgbaDifferences(Ours, MagickRgba(Icon + "[0]")), 0u) << "against ImageMagick";
    // The picture, its alpha cut where icotool cuts it (127 and below
    // transparent).
    std::vector<uint8_t> Source = MagickRgba(P);
    for (size_t i = 3; i < Source.size(); i += 4)
        Source[i] = Source[i] <= 127 ? 0 : 255;
    EXPECT_EQ(RgbaDifferences(Ours, Source), 0u) << "against the picture";
}

TEST_F(IcoPeer, ReadsBlackAndWhiteIconsAsOneBitPictures)
{
    const std::string P1 = Png(24, 24, "-threshold 50% -type bilevel", "bw");
    const std::string Icon = Dir / "bw.ico";
    Run("icotool -c -o '" + Icon + "' -b 1 '" + P1 + "'");
    auto L = LoadFile(Icon, 0);
    ASSERT_FALSE(L->Aborted);
    EXPECT_EQ(L->Bitmap.GetPixelFormat(), ie1g);
    EXPECT_EQ(RgbaDifferences(RgbaBytes(L->Bitmap, L->Mask.get()), IcotoolRgba(Icon, 1)), 0u);
}

TEST_F(IcoPeer, ReadsImageMagickMultiSizeIcons)
{
    const std::string Icon = Dir / "magick.ico";
    Convert("'" + (Dir / "source.pam") + "' -define icon:auto-resize=16,32,48,256 '" + Icon + "'");
    const std::vector<std::string> Listed = Lines(Run("icotool -l '" + Icon + "'"));
    ASSERT_EQ(Listed.size(), 4u);
    for (int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE("image " + std::to_string(i + 1));
        auto L = LoadFile(Icon, i);
        ASSERT_FALSE(L->Aborted);
        const std::vector<uint8_t> Ours = RgbaBytes(L->Bitmap, L->Mask.get());
        EXPECT_EQ(RgbaDifferences(Ours, MagickRgba(Icon + "[" + std::to_string(i) + "]")), 0u)
            << "against ImageMagick";
        EXPECT_EQ(RgbaDifferences(Ours, IcotoolRgba(Icon, i + 1)), 0u) << "against icotool";
    }
}

TEST_F(IcoPeer, ReachesA256PixelImageWhereverItStands)
{
    // The 256-pixel image, kept as PNG with both size bytes 0, first in
    // the directory: each index reads its own entry, as the peers do.
    const std::string P256 = Png(256, 256, "", "big");
    const std::string P32 = Png(32, 32, "", "small");
    const std::string Icotool = Dir / "first_icotool.ico";
    Run("icotool -c -o '" + Icotool + "' -r '" + P256 + "' -b 32 '" + P32 + "'");
    const std::string Magick = Dir / "first_magick.ico";
    Convert("'" + (Dir / "source.pam") + "' -define icon:auto-resize=256,48,32,16 '" + Magick + "'");
    struct TCase {
        std::string File;
        int32_t Index, Width;
        bool Icotool;
    };
    // icotool 0.32 refuses to extract the second image of its own file here
    // ("incorrect total size of bitmap"): ImageMagick judges that one.
    const TCase Cases[] = {
        {Icotool, 0, 256, true}, {Icotool, 1, 32, false}, {Magick, 0, 256, false}, {Magick, 3, 16, false}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.File + " image " + std::to_string(C.Index));
        auto L = LoadFile(C.File, C.Index);
        ASSERT_FALSE(L->Aborted);
        ASSERT_EQ(L->Bitmap.GetWidth(), C.Width);
        ASSERT_EQ(L->Bitmap.GetHeight(), C.Width);
        const std::vector<uint8_t> Ours = RgbaBytes(L->Bitmap, L->Mask.get());
        EXPECT_EQ(RgbaDifferences(Ours, MagickRgba(C.File + "[" + std::to_string(C.Index) + "]")), 0u)
            << "against ImageMagick";
        if (C.Icotool) {
            EXPECT_EQ(RgbaDifferences(Ours, IcotoolRgba(C.File, C.Index + 1)), 0u) << "against icotool";
        }
    }
}

TEST_F(IcoPeer, ReadsIcotoolCursorsWithTheirHotSpots)
{
    const std::string P1 = Png(32, 32, BinaryAlpha + " -colors 2", "c1");
    const std::string P8 = Png(32, 32, BinaryAlpha + " -colors 100", "c8");
    const std::string P32 = Png(48, 48, "", "c32");
    const std::string Cursor = Dir / "icotool.cur";
    Run("icotool -c --cursor -o '" + Cursor + "' -X 3 -Y 5 -b 1 '" + P1 + "' -X 30 -Y 1 -b 8 '" + P8 +
        "' -X 0 -Y 47 -b 32 '" + P32 + "'");
    const std::vector<std::string> Listed = Lines(Run("icotool -l '" + Cursor + "'"));
    ASSERT_EQ(Listed.size(), 3u);
    EXPECT_NE(Listed[1].find("--hotspot-x=30 --hotspot-y=1"), std::string::npos) << Listed[1];
    const int32_t HotX[] = {3, 30, 0}, HotY[] = {5, 1, 47}, Bits[] = {1, 8, 32};
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE("cursor image " + std::to_string(i + 1));
        auto L = LoadFile(Cursor, i, true);
        ASSERT_FALSE(L->Aborted);
        EXPECT_EQ(L->Params.CurXHotSpot, HotX[i]);
        EXPECT_EQ(L->Params.CurYHotSpot, HotY[i]);
        EXPECT_EQ(L->Params.BitsPerSample, Bits[i]);
        const std::vector<uint8_t> Ours = RgbaBytes(L->Bitmap, L->Mask.get());
        EXPECT_EQ(RgbaDifferences(Ours, IcotoolRgba(Cursor, i + 1)), 0u) << "against icotool";
        EXPECT_EQ(RgbaDifferences(Ours, MagickRgba(Cursor + "[" + std::to_string(i) + "]")), 0u)
            << "against ImageMagick";
    }
    // The probes tell a cursor from an icon.
    TMemoryStream S;
    const std::vector<uint8_t> Bytes = peer::ReadFileBytes(Cursor);
    S.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
    S.SetPosition(0);
    EXPECT_TRUE(CurIsFormat(&S));
    EXPECT_FALSE(IcoIsFormat(&S));
    EXPECT_EQ(IcoImageCount(&S), 3);
}

TEST_F(IcoPeer, IcotoolListsAndExtractsWhatWeWrite)
{
    // The source with its alpha, its samples put into the bitmap here (no
    // reader of ours in between).
    const std::vector<uint8_t> Pam = SourcePam();
    const size_t Header = Pam.size() - size_t(SourceWidth) * SourceHeight * 4;
    TIEBitmap Source(SourceWidth, SourceHeight, ie24RGB);
    for (int32_t y = 0; y < SourceHeight; ++y)
        for (int32_t x = 0; x < SourceWidth; ++x) {
            const uint8_t* P = Pam.data() + Header + (size_t(y) * SourceWidth + size_t(x)) * 4;
            Source.SetPixelRGB(x, y, uint32_t(P[0]) << 16 | uint32_t(P[1]) << 8 | P[2]);
            Source.SetAlpha(x, y, P[3]);
        }
    const std::vector<TSize> Sizes{{16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}, {300, 300}};
    const std::vector<int32_t> BitCounts{1, 4, 8, 24, 32, 32};
    bool Aborted = false;
    const std::vector<uint8_t> File = Save(Source, Sizes, BitCounts, &Aborted);
    ASSERT_FALSE(Aborted);
    const std::string Icon = Dir / "ours.ico";
    ASSERT_TRUE(peer::WriteFileBytes(Icon, File));

    const std::vector<std::string> Listed = Lines(Run("icotool -l '" + Icon + "'"));
    ASSERT_EQ(Listed.size(), Sizes.size());
    const char* Expected[] = {
        "--icon --index=1 --width=16 --height=16 --bit-depth=1 --palette-size=2",
        "--icon --index=2 --width=24 --height=24 --bit-depth=4 --palette-size=16",
        "--icon --index=3 --width=32 --height=32 --bit-depth=8 --palette-size=256",
        "--icon --index=4 --width=48 --height=48 --bit-depth=24 --palette-size=0",
        "--icon --index=5 --width=64 --height=64 --bit-depth=32 --palette-size=0",
        "--icon --index=6 --width=256 --height=256 --bit-depth=32 --palette-size=0",
    };
    for (size_t i = 0; i < Sizes.size(); ++i)
        EXPECT_EQ(Listed[i], Expected[i]);

    for (int32_t i = 0; i < int32_t(Sizes.size()); ++i) {
        SCOPED_TRACE("image " + std::to_string(i + 1));
        auto L = LoadFile(Icon, i);
        ASSERT_FALSE(L->Aborted);
        const std::vector<uint8_t> Ours = RgbaBytes(L->Bitmap, L->Mask.get());
        EXPECT_EQ(RgbaDifferences(Ours, IcotoolRgba(Icon, i + 1)), 0u) << "icotool's extraction";
        EXPECT_EQ(RgbaDifferences(Ours, MagickRgba(Icon + "[" + std::to_string(i) + "]")), 0u) << "ImageMagick";
    }
    // The 32-bit image at the source's size holds the source exactly.
    const std::vector<uint8_t> Exact = Save(Source, {TSize{SourceWidth, SourceHeight}}, {32});
    ASSERT_TRUE(peer::WriteFileBytes(Dir / "exact.ico", Exact));
    EXPECT_EQ(IcotoolRgba(Dir / "exact.ico", 1), RgbaBytes(Source));
}
