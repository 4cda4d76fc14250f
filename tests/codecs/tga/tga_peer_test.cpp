// The Targa codec against ImageMagick and netpbm: every kind of file they
// write (every depth, with and without run-length coding, bottom-up and
// top-down, colour-mapped, grey, with alpha) we read pixel-equal to their
// own decode, and every kind of file we write they read back as the
// picture we saved.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/codecs/tga/tga_test_support.h"
#include "tests/peer_tools.h"
#include "tests/platform/system/scratch_dir.h"

namespace {

using namespace tgatest;

// Fixture for reading and writing Targa files beside the peer tools. SetUp leaves a 37 x 23 colour
// picture as picture.ppm in Dir. Make turns it into peer.tga with a tool's own command, and
// MagickDecode and NetpbmDecode give a file's pixels as plain bytes, row after row, in the layout
// that RgbBytes gives for our bitmaps, so two decodes compare byte for byte.
class TgaPeer : public testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_PEER_TOOL("convert");
        auto Picture = ColourPicture(37, 23);
        ASSERT_TRUE(peer::WritePnm(*Picture, Dir / "picture.ppm"));
    }

    // ImageMagick's decode of a file: rows top first, Map "rgb" or "rgba".
    // ImageMagick keeps a Targa's rows in file order and notes the origin
    // as the picture's orientation (it writes its own files the same way,
    // rows top first under a bottom-left origin); -auto-orient puts them
    // where the origin says, as tgatoppm does.
    Bytes MagickDecode(const std::string& File, const char* Map = "rgb")
    {
        // Starts at a failing value, so a run that leaves Status unset cannot pass the check
        // below.
        int Status = -1;
        // Depth 8 makes each sample one byte: 37 x 23 pixels give 2553 bytes as "rgb" and 3404 as
        // "rgba". Messages are dropped so that none can mix with the samples.
        auto Pixels = peer::RunCaptureBytes(
            "convert '" + File + "' -auto-orient -depth 8 " + Map + ":- 2>/dev/null", &Status);
        EXPECT_EQ(Status, 0) << "ImageMagick could not read " << File;
        return Pixels;
    }

    // Netpbm's decode of a Targa file as the bytes of a binary PPM raster.
    Bytes NetpbmDecode(const std::string& File)
    {
        int Status = -1;
        // pamdepth brings the samples to one byte each and ppmtoppm turns a grey map into RGB
        // triples, so grey files too come out with three bytes a pixel, as RgbBytes has them.
        const std::string Ppm = peer::RunCapture("tgatoppm '" + File + "' 2>/dev/null | pamdepth 255 | ppmtoppm", &Status);
        EXPECT_EQ(Status, 0) << "tgatoppm could not read " << File;
        // Netpbm's header: "P6\n<w> <h>\n255\n".
        size_t Pos = 0;
        // Each turn moves Pos just past the next line end: for "P6\n37 23\n255\n" it goes 3, 9,
        // 13, and the raster starts at 13.
        for (int Line = 0; Line < 3 && Pos != std::string::npos; ++Line)
            Pos = Ppm.find('\n', Pos) + 1;
        return Pos == std::string::npos || Pos > Ppm.size() ? Bytes() : Bytes(Ppm.begin() + std::ptrdiff_t(Pos), Ppm.end());
    }

    // Runs Command in a subshell inside Dir, so it can name picture.ppm without a path and the
    // test's own working directory stays as it is. Every call writes the same peer.tga, so a
    // caller must be done with one file before it makes the next.
    std::string Make(const std::string& Command)
    {
        const std::string Out = Dir / "peer.tga";
        // Without this, a command that never gets to write would leave the file of the previous
        // kind to be tested again.
        std::filesystem::remove(Out);
        const std::string Full = "(cd '" + Dir.Path() + "' && " + Command + " > '" + Out + "')";
        EXPECT_TRUE(peer::RunQuiet(Full)) << Full;
        return Out;
    }

    // Holds the source picture and each file made from it; gtest builds a new fixture, and so a
    // new directory, for each test.
    ScratchDir Dir;
};

// 5-bit channels: ImageMagick stretches them to 8 bits, we keep them in the
// top bits (x 8); only those are compared.
bool SameTopBits(const Bytes& Ours, const Bytes& Theirs)
{
    // Also keeps the loop below from reading past the end of Theirs.
    if (Ours.size() != Theirs.size())
        return false;
    // The exclusive or leaves the bits that differ and 0xF8 keeps the upper five. The 5-bit value
    // 17 is 136 with us and 140 when stretched: they differ by bit 2 alone, which counts as equal.
    for (size_t i = 0; i < Ours.size(); ++i)
        if ((Ours[i] ^ Theirs[i]) & 0xF8)
            return false;
    return true;
}

}  // namespace

TEST_F(TgaPeer, ReadsEveryKindImageMagickWritesAsItDoes)
{
    const struct {
        const char* Name;
        const char* Options;
        // The header bytes the file must carry; run-length coding adds 8 to the type, so 2 becomes
        // 10, 1 becomes 9 and 3 becomes 11.
        uint8_t Type, Depth;
        bool TopBits;
    } Kinds[] = {
        {"24-bit bottom-up", "-compress None", 2, 24, false},
        {"24-bit bottom-up RLE", "-compress RLE", 10, 24, false},
        {"24-bit top-down", "-orient TopLeft -compress None", 2, 24, false},
        {"24-bit top-down RLE", "-orient TopLeft -compress RLE", 10, 24, false},
        {"colour-mapped", "-type Palette -compress None", 1, 8, false},
        {"colour-mapped RLE", "-type Palette -compress RLE", 9, 8, false},
        {"colour-mapped, few colours, RLE", "-colors 6 -type Palette -compress RLE", 9, 8, false},
        {"grey", "-type Grayscale -compress None", 3, 8, false},
        {"grey RLE", "-type Grayscale -compress RLE", 11, 8, false},
        {"bilevel", "-monochrome -compress RLE", 11, 8, false},
        {"16-bit", "-depth 5 -compress None", 2, 16, true},
        {"16-bit RLE", "-depth 5 -compress RLE", 10, 16, true},
    };
    for (const auto& K : Kinds) {
        SCOPED_TRACE(K.Name);
        const std::string File = Make(std::string("convert picture.ppm ") + K.Options + " tga:-");
        const Bytes Data = peer::ReadFileBytes(File);
        // The header takes 18 bytes; the check is fatal because bytes 2 and 16 are read next.
        ASSERT_GT(Data.size(), 18u);
        // Type and depth prove that ImageMagick wrote the kind asked for; otherwise a row could
        // pass while testing some other kind.
        EXPECT_EQ(Data[2], K.Type);
        EXPECT_EQ(Data[16], K.Depth);
        auto Ours = Decode(Data);
        ASSERT_FALSE(Ours->Aborted);
        const Bytes Theirs = MagickDecode(File);
        if (K.TopBits)
            EXPECT_TRUE(SameTopBits(RgbBytes(Ours->Bitmap), Theirs));
        else
            EXPECT_TRUE(RgbBytes(Ours->Bitmap) == Theirs);
    }
}

TEST_F(TgaPeer, ReadsImageMagicksAlphaChannels)
{
    for (const char* Compress : {"None", "RLE"}) {
        for (const char* Orient : {"", "-orient TopLeft"}) {
            SCOPED_TRACE(std::string(Compress) + " " + Orient);
            // Alpha is column / width, so it runs from 0 at the left edge to 248 in column 36 and
            // a mirrored or shifted row would show.
            const std::string File = Make(std::string("convert picture.ppm -alpha set -channel A -fx 'i/w' +channel ") +
                                          Orient + " -compress " + Compress + " tga:-");
            const Bytes Data = peer::ReadFileBytes(File);
            ASSERT_GT(Data.size(), 18u);
            ASSERT_EQ(Data[16], 32);
            auto Ours = Decode(Data);
            ASSERT_FALSE(Ours->Aborted);
            // Decode fills Alpha from the bitmap's alpha channel and leaves it null without one;
            // it is dereferenced below.
            ASSERT_NE(Ours->Alpha, nullptr);
            const Bytes Theirs = MagickDecode(File, "rgba");
            Bytes Mine;
            const Bytes Rgb = RgbBytes(Ours->Bitmap), Alpha = AlphaBytes(*Ours->Alpha);
            // Weaves colour and alpha into ImageMagick's "rgba" order: pixel 2 takes Rgb[6] to
            // Rgb[8] and Alpha[2], and becomes bytes 8 to 11.
            for (size_t i = 0; i < Alpha.size(); ++i)
                Mine.insert(Mine.end(), {Rgb[i * 3], Rgb[i * 3 + 1], Rgb[i * 3 + 2], Alpha[i]});
            EXPECT_TRUE(Mine == Theirs);
        }
    }
}

TEST_F(TgaPeer, ReadsEveryKindNetpbmWritesAsItDoes)
{
    REQUIRE_PEER_TOOL("ppmtotga", "tgatoppm");
    const struct {
        const char* Name;
        const char* Command;
    } Kinds[] = {
        {"RGB", "ppmtotga -rgb -norle picture.ppm"},
        {"RGB RLE", "ppmtotga -rgb picture.ppm"},
        {"mapped RLE", "pnmquant 200 picture.ppm | ppmtotga -cmap"},
        {"mapped", "pnmquant 40 picture.ppm | ppmtotga -cmap -norle"},
        {"grey RLE", "ppmtotga -mono picture.ppm"},
    };
    for (const auto& K : Kinds) {
        SCOPED_TRACE(K.Name);
        const std::string File = Make(K.Command);
        auto Ours = Decode(peer::ReadFileBytes(File));
        ASSERT_FALSE(Ours->Aborted);
        // The reference is Netpbm's decode of the same file, not picture.ppm, because pnmquant has
        // already changed the colours of the mapped files.
        EXPECT_TRUE(RgbBytes(Ours->Bitmap) == NetpbmDecode(File));
    }
}

TEST_F(TgaPeer, WhatWeWriteThePeersReadBack)
{
    REQUIRE_PEER_TOOL("tgatoppm");
    auto Colour = ColourPicture(37, 23);
    // Sixteen colours are as many as four bits can number, so the 4-bit request must lose nothing
    // either.
    auto Sixteen = FewColours(37, 23, 16);
    TIEBitmap Grey(37, 23, ie8g);
    // The largest value is 36 * 6 + 22 = 238, so no grey level wraps.
    for (int32_t y = 0; y < 23; ++y)
        for (int32_t x = 0; x < 37; ++x)
            Grey.GetScanline(y)[x] = uint8_t(x * 6 + y);
    const struct {
        const char* Name;
        TIEBitmap* Bitmap;
        int32_t Bits, Samples;
        bool GreyLevel, Compressed;
    } Cases[] = {
        {"24-bit", Colour.get(), 8, 3, false, false},
        {"24-bit RLE", Colour.get(), 8, 3, false, true},
        {"colour-mapped", Sixteen.get(), 8, 1, false, false},
        {"colour-mapped RLE", Sixteen.get(), 8, 1, false, true},
        {"4-bit request", Sixteen.get(), 4, 1, false, false},
        {"grey RLE", &Grey, 8, 1, true, true},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Fresh for each case, so no setting carries over to the next.
        TIOParamsVals Params(nullptr);
        Params.BitsPerSample = C.Bits;
        Params.SamplesPerPixel = C.Samples;
        Params.TgaGrayLevel = C.GreyLevel;
        Params.TgaCompressed = C.Compressed;
        // In a Targa file the identification lies between header and pixels, so a reader must skip
        // it by its stated length.
        Params.TgaImageId = "written by the test";
        const std::string File = Dir / "ours.tga";
        ASSERT_TRUE(peer::WriteFileBytes(File, Encode(*C.Bitmap, Params)));
        int Status = -1;
        const std::string Info = peer::RunTool("identify -format '%w %h' '" + File + "'", &Status);
        EXPECT_EQ(Status, 0) << Info;
        EXPECT_EQ(Info, "37 23");
        // Taken from the bitmap that was saved, not from our own decode, so that matching mistakes
        // in our encoder and decoder cannot hide each other.
        const Bytes Expected = RgbBytes(*C.Bitmap);
        EXPECT_TRUE(MagickDecode(File) == Expected);
        EXPECT_TRUE(NetpbmDecode(File) == Expected);
    }

    // With alpha, 32-bit pixels.
    TIEMask Alpha;
    Alpha.Allocate(37, 23, 8);
    // The last column gets 36 * 7 = 252, which still fits the mask's eight bits.
    for (int32_t y = 0; y < 23; ++y)
        for (int32_t x = 0; x < 37; ++x)
            Alpha.SetPixel(x, y, x * 7);
    TIOParamsVals Params(nullptr);
    const std::string File = Dir / "alpha.tga";
    ASSERT_TRUE(peer::WriteFileBytes(File, Encode(*Colour, Params, &Alpha)));
    Bytes Expected;
    const Bytes Rgb = RgbBytes(*Colour), A = AlphaBytes(Alpha);
    for (size_t i = 0; i < A.size(); ++i)
        Expected.insert(Expected.end(), {Rgb[i * 3], Rgb[i * 3 + 1], Rgb[i * 3 + 2], A[i]});
    EXPECT_TRUE(MagickDecode(File, "rgba") == Expected);
}
