// The PNG codec against the reference tools: every colour type, depth,
// transparency and interlacing ImageMagick writes decodes exactly as
// pngtopam decodes it, and what we write pngcheck accepts and ImageMagick
// reads back as the picture we wrote.

#include <gtest/gtest.h>

#include "tests/codecs/png/png_test_support.h"
#include "tests/platform/system/scratch_dir.h"

using namespace pngtest;

namespace {

// Runs the codec against command-line tools, passing pictures through files in a scratch
// directory. One test has ImageMagick write a PNG for each table row, confirms from the header
// that the file is of the kind wanted, then compares our decode pixel by pixel with pngtopam's.
// The other encodes a test picture in several layouts, has pngcheck judge the file and compares
// ImageMagick's raw pixels with our own decode. That second comparison leans on the first test,
// which ties our decoder to an independent one.
class PngPeer : public testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_PEER_TOOL("convert", "pngtopam", "pngcheck");
        // A fatal failure in SetUp keeps the test body from running, so no command is built on an
        // empty path.
        ASSERT_FALSE(Dir.Path().empty());
    }

    // pngtopam's decode of File, alpha included.
    Pam Reference(const std::string& File)
    {
        // Starts at a failing value, so a run that never sets it cannot pass for success. The
        // check below is an EXPECT because ASSERT returns without a value, which this function
        // cannot do.
        int Status = -1;
        const Bytes Out = peer::RunCaptureBytes("pngtopam -alphapam '" + File + "' 2>/dev/null", &Status);
        EXPECT_EQ(Status, 0);
        return ParsePam(Out);
    }

    ScratchDir Dir;
};

struct MagickCase {
    const char* Name;
    const char* Options;  // ImageMagick options after the source picture
    // Starts with C for the colour source, otherwise the grey one is used; an ImageMagick format
    // prefix may follow after a space.
    const char* Output;   // output prefix
    // ColorType is the number in the PNG header: 0 grey, 2 RGB, 3 palette, 4 grey with alpha, 6
    // RGBA.
    int ColorType, Depth;
    bool Interlaced, Transparency;
};

// Colour and grey sources; a third of the picture transparent where asked.
const char* const ColourSource = "-size 37x19 gradient:red-blue";
const char* const GreySource = "-size 37x19 gradient:black-white -colorspace gray";
// On or off only: at width 37 the limit is 12.33, so columns 0 to 12 are clear and the rest
// opaque.
const char* const CutAlpha = "-alpha set -channel A -fx 'i<w/3?0:1' +channel";
// Rises from 0 in the first column to 36/37 in the last, so partial alpha values are covered too.
const char* const RampAlpha = "-alpha set -channel A -fx 'i/w' +channel";

// The palette rows limit the colours to what the depth can index: 2, 4 and 16 for 1, 2 and 4 bits,
// while 200 needs 8 bits.
const MagickCase MagickCases[] = {
    {"grey 1", "-define png:bit-depth=1 -define png:color-type=0", "", 0, 1, false, false},
    {"grey 2", "-define png:bit-depth=2 -define png:color-type=0", "", 0, 2, false, false},
    {"grey 4", "-define png:bit-depth=4 -define png:color-type=0", "", 0, 4, false, false},
    {"grey 8", "-define png:bit-depth=8 -define png:color-type=0", "", 0, 8, false, false},
    {"grey 16", "-define png:bit-depth=16 -define png:color-type=0", "", 0, 16, false, false},
    {"grey 8 with tRNS", "-depth 8 CUT -define png:color-type=0 -define png:bit-depth=8", "", 0, 8, false, true},
    {"grey with alpha 8", "RAMP -define png:color-type=4 -define png:bit-depth=8", "", 4, 8, false, true},
    {"grey with alpha 16", "RAMP -define png:color-type=4 -define png:bit-depth=16", "", 4, 16, false, true},
    {"palette 1", "-colors 2 -define png:color-type=3 -define png:bit-depth=1", "C", 3, 1, false, false},
    {"palette 2", "-colors 4 -define png:color-type=3 -define png:bit-depth=2", "C", 3, 2, false, false},
    {"palette 4", "-colors 16 -define png:color-type=3 -define png:bit-depth=4", "C", 3, 4, false, false},
    {"palette 8", "-colors 200 -define png:color-type=3 -define png:bit-depth=8", "C", 3, 8, false, false},
    {"palette with tRNS", "CUT -colors 50", "C PNG8:", 3, 8, false, true},
    {"RGB 8", "-depth 8", "C PNG24:", 2, 8, false, false},
    {"RGB 16", "", "C PNG48:", 2, 16, false, false},
    {"RGBA 8", "RAMP -depth 8", "C PNG32:", 6, 8, false, true},
    {"RGBA 16", "RAMP", "C PNG64:", 6, 16, false, true},
    {"RGBA 8, Adam7", "RAMP -depth 8 -interlace PNG", "C PNG32:", 6, 8, true, true},
    {"palette 2, Adam7", "-colors 4 -interlace PNG -define png:color-type=3 -define png:bit-depth=2", "C", 3, 2,
     true, false},
    {"palette 1, Adam7", "-colors 2 -interlace PNG -define png:color-type=3 -define png:bit-depth=1", "C", 3, 1,
     true, false},
    {"grey 1, Adam7", "-interlace PNG -define png:bit-depth=1 -define png:color-type=0", "", 0, 1, true, false},
    {"grey 16, Adam7", "-interlace PNG -define png:bit-depth=16 -define png:color-type=0", "", 0, 16, true, false},
};

// Takes its own copy of the options and swaps the words CUT and RAMP for the long alpha recipes.
// Only the first occurrence of each is replaced, which is enough for the table.
std::string Expand(std::string Options)
{
    const auto Replace = [&](const std::string& Key, const std::string& Value) {
        const size_t At = Options.find(Key);
        if (At != std::string::npos)
            Options.replace(At, Key.size(), Value);
    };
    Replace("CUT", CutAlpha);
    Replace("RAMP", RampAlpha);
    return Options;
}

}  // namespace

TEST_F(PngPeer, DecodesImageMagickFilesAsPngtopamDoes)
{
    for (const MagickCase& C : MagickCases) {
        SCOPED_TRACE(C.Name);
        const std::string File = Dir / "m.png";
        const std::string Output = C.Output;
        const bool Colour = !Output.empty() && Output[0] == 'C';
        // "C PNG8:" gives "PNG8:", while a bare "C" has no space and gives an empty prefix,
        // leaving the format to the file's extension.
        const std::string Prefix = Colour ? Output.substr(Output.find(' ') == std::string::npos ? 1 : 2) : "";
        // Each case overwrites the same file, so a failed convert must stop the test before the
        // previous case's picture is taken for this one.
        ASSERT_TRUE(RunQuiet("convert " + std::string(Colour ? ColourSource : GreySource) + " " + Expand(C.Options) +
                             " -strip '" + Prefix + File + "'"));
        const Bytes Data = ReadFileBytes(File);
        const Header H = ReadIhdr(Data);
        ASSERT_EQ(H.ColorType, C.ColorType);  // ImageMagick made what the case names
        ASSERT_EQ(H.Depth, C.Depth);
        ASSERT_EQ(H.Interlace, C.Interlaced ? 1 : 0);
        // Types 4 and 6 carry alpha in their samples; the lower types can have transparency only
        // through a tRNS chunk.
        ASSERT_EQ(FindChunk(Chunks(Data), "tRNS") != nullptr || C.ColorType >= 4, C.Transparency);

        const Pam Expected = Reference(File);
        ASSERT_EQ(Expected.Width, 37);
        const Decoded D = Decode(Data);
        ASSERT_FALSE(D.Aborting);
        TIEBitmap& B = *D.Bitmap;
        ASSERT_EQ(B.GetWidth(), Expected.Width);
        ASSERT_EQ(B.GetHeight(), Expected.Height);
        // Native formats are not asked for here, so 1-bit grey alone keeps its own format and
        // deeper greys arrive as 24-bit RGB.
        const bool Grey1 = C.ColorType == 0 && C.Depth == 1;
        ASSERT_EQ(B.GetPixelFormat(), Grey1 ? ie1g : ie24RGB);
        ASSERT_EQ(B.HasAlphaChannel(), C.Transparency);
        // Depth in a PAM counts planes, not bits: up to 2 means grey with or without alpha, and
        // plane 0 then stands for all three colours.
        const bool GreyPam = Expected.Depth <= 2;
        // Counted rather than asserted per pixel, so a bad case gives one failure instead of up to
        // 703.
        int64_t Differing = 0;
        for (int32_t Y = 0; Y < Expected.Height; ++Y)
            for (int32_t X = 0; X < Expected.Width; ++X) {
                const TRGB P = B.GetPixelAsRGB(X, Y);
                const uint8_t R = Expected.At8(X, Y, 0);
                const uint8_t G = Expected.At8(X, Y, GreyPam ? 0 : 1);
                const uint8_t Bl = Expected.At8(X, Y, GreyPam ? 0 : 2);
                bool Same = P.r == R && P.g == G && P.b == Bl;
                // Alpha is the last plane, index 1 for grey and 3 for colour. The earlier
                // HasAlphaChannel check ensures there is a channel to read.
                if (C.Transparency)
                    Same = Same && B.GetAlphaChannel()->GetPixel8(X, Y) == Expected.At8(X, Y, Expected.Depth - 1);
                Differing += Same ? 0 : 1;
            }
        EXPECT_EQ(Differing, 0);
    }
}

// What we write in each layout: pngcheck finds nothing wrong, and
// ImageMagick reads the pixels and transparency we meant.
TEST_F(PngPeer, WhatWeWritePngcheckAcceptsAndImageMagickReadsBack)
{
    struct WriteCase {
        const char* Name;
        int32_t Samples, Bits;
        // Mask passes the alpha mask to Encode; Grey converts the source picture to ie8g first.
        bool Mask, Interlaced, Grey;
        uint8_t Filter;
    };
    const WriteCase Cases[] = {
        {"RGB", 3, 8, false, false, false, 5},
        {"RGB, Adam7, Paeth", 3, 8, false, true, false, 2},
        {"RGBA", 3, 8, true, false, false, 1},
        {"RGBA, Adam7", 3, 8, true, true, false, 0},
        {"palette", 1, 8, false, false, false, 5},
        {"palette with alpha, Adam7", 1, 8, true, true, false, 5},
        {"grey 8", 1, 8, false, false, true, 5},
        {"grey 16, Adam7", 1, 16, false, true, true, 5},
        {"bilevel", 1, 1, false, false, false, 5},
    };
    // The | 1 keeps every value from column 8 on above zero, so only the first eight columns are
    // wholly clear: at (36, 4), 256 % 256 is 0 and becomes 1.
    auto Mask = MakeMask(41, 27, [](int32_t X, int32_t Y) { return X < 8 ? 0 : (X * 7 + Y) % 256 | 1; });
    for (const WriteCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Made anew for each case, since the grey cases change its format in place.
        std::unique_ptr<TIEBitmap> Picture = TestPicture(41, 27);
        if (C.Grey)
            Picture->SetPixelFormat(ie8g);
        TIOParamsVals Params(nullptr);
        Params.SamplesPerPixel = C.Samples;
        Params.BitsPerSample = C.Bits;
        Params.PngInterlaced = C.Interlaced;
        Params.PngFilter = C.Filter;
        Params.PngTextKeys = {"Title", "Comment"};
        Params.PngTextValues = {"Written here", "two texts"};
        Params.SetDpiX(150);
        Params.SetDpiY(150);
        const std::string File = Dir / "w.png";
        ASSERT_TRUE(WriteFileBytes(File, Encode(*Picture, Params, C.Mask ? Mask.get() : nullptr)));

        int Status = -1;
        const std::string Verdict = RunTool("pngcheck -vv '" + File + "'", &Status);
        EXPECT_EQ(Status, 0) << Verdict;
        EXPECT_NE(Verdict.find("No errors detected"), std::string::npos) << Verdict;

        // ImageMagick's pixels against our own decode of the file, which
        // the tests above hold to pngtopam's.
        const std::string Raw = Dir / "w.rgba";
        ASSERT_TRUE(RunQuiet("convert '" + File + "' -depth 8 'rgba:" + Raw + "'"));
        const Bytes Magick = ReadFileBytes(Raw);
        // Raw RGBA has no header, so the size is the check that all 4428 bytes are there before
        // the loop indexes them, the last pixel starting at 4424.
        ASSERT_EQ(Magick.size(), size_t(41 * 27 * 4));
        const Decoded D = Decode(peer::ReadFileBytes(File));
        ASSERT_FALSE(D.Aborting);
        int64_t Differing = 0;
        for (int32_t Y = 0; Y < 27; ++Y)
            for (int32_t X = 0; X < 41; ++X) {
                const uint8_t* M = &Magick[(size_t(Y) * 41 + size_t(X)) * 4];
                const TRGB P = D.Bitmap->GetPixelAsRGB(X, Y);
                // A picture without an alpha channel counts as opaque, matching the 255
                // ImageMagick writes for it.
                const uint8_t A = D.Bitmap->HasAlphaChannel() ? D.Bitmap->GetAlphaChannel()->GetPixel8(X, Y) : 255;
                // A wholly transparent pixel's colour is nobody's business.
                const bool Same = A == M[3] && (A == 0 || (P.r == M[0] && P.g == M[1] && P.b == M[2]));
                Differing += Same ? 0 : 1;
            }
        EXPECT_EQ(Differing, 0);
        // And the picture is the one we gave, where the layout is lossless.
        if (C.Samples == 3) {
            // Unlike the loop above, this one also compares wholly transparent pixels, so in the
            // RGBA cases the colour under zero alpha has to survive the round trip.
            int64_t Changed = 0;
            for (int32_t Y = 0; Y < 27; ++Y)
                for (int32_t X = 0; X < 41; ++X)
                    Changed += D.Bitmap->GetPixelAsRGB(X, Y) == Picture->GetPixelAsRGB(X, Y) ? 0 : 1;
            EXPECT_EQ(Changed, 0);
        }
    }
}
