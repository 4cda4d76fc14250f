// Our TIFF reader against ImageMagick (over libtiff) on files made by
// ImageMagick and rewritten by tiffcp in every compression, fill order,
// strip and tile layout and planar configuration.

#include <gtest/gtest.h>

#include "tests/codecs/tiff/tiff_test_support.h"

namespace {

using namespace tifftest;

// One row of the table below: the picture convert makes, the options tiffcp rewrites it with and
// the difference allowed. Name ends up in the name of the generated test, so it must be unique
// among the rows and hold letters, digits and underscores alone.
struct TPeerCase {
    const char* Name;
    // The source picture: "rgb", "grey", "mono" (bilevel), "palette",
    // "rgba", "cmyk", "grey4", "grey16", "rgb16"; with alpha "rgba",
    // "rgba16", "rgbaAssoc", "rgba16Assoc", "greyaAssoc" (colours
    // multiplied by the alpha), "greya", "greya16".
    const char* Source;
    const char* TiffcpOptions;  // empty: the ImageMagick file as it is
    // Upper bound for MaxDifference, applied to the colours and, where the source has alpha, to
    // the alpha as well; 0 demands equal samples.
    int32_t Tolerance;
    // The peer judges by the file before tiffcp rewrote it: ImageMagick 6
    // reads some layouts wrongly that libtiff reads right.
    bool JudgedByBase = false;
};

// The pictures are 45 x 37, so the small layouts leave cut pieces at the edges: tiles of 16 x 16
// make a 3 x 3 grid whose last column holds 13 pixels and last row 5, and strips of 7 rows make
// six strips, the last of 2 rows.
const TPeerCase PeerCases[] = {
    {"RgbNone", "rgb", "-c none", 0},
    {"RgbLzw", "rgb", "-c lzw", 0},
    {"RgbLzwPredictor", "rgb", "-c lzw:2", 0},
    {"RgbPackBits", "rgb", "-c packbits", 0},
    {"RgbDeflate", "rgb", "-c zip", 0},
    {"RgbDeflatePredictor", "rgb", "-c zip:2", 0},
    {"RgbFewRowsPerStrip", "rgb", "-c lzw -r 3", 0},
    {"RgbTiles", "rgb", "-c lzw -t -w 16 -l 16", 0},
    {"RgbTilesDeflate", "rgb", "-c zip:2 -t -w 32 -l 16", 0},
    {"RgbPlanar", "rgb", "-p separate", 0},
    {"RgbPlanarLzwPredictor", "rgb", "-p separate -c lzw:2 -r 5", 0},
    {"RgbPlanarTiles", "rgb", "-p separate -c zip -t -w 16 -l 16", 0},
    {"RgbLsbFirstNone", "rgb", "-f lsb2msb -c none", 0},
    {"RgbLsbFirstLzw", "rgb", "-f lsb2msb -c lzw", 0},
    {"RgbLsbFirstPackBits", "rgb", "-f lsb2msb -c packbits", 0},
    {"RgbLsbFirstDeflate", "rgb", "-f lsb2msb -c zip", 0},
    {"RgbJpeg", "rgb", "-c jpeg", 3},
    {"RgbJpegTiles", "rgb", "-c jpeg -t -w 16 -l 16", 3},
    // RGB samples coded as they are, without the YCbCr transform.
    {"RgbJpegRgb", "rgb", "-c jpeg:r", 3},
    {"RgbJpegRgbTiles", "rgb", "-c jpeg:r -t -w 16 -l 16", 3},
    {"GreyNone", "grey", "-c none", 0},
    {"GreyLzwPredictor", "grey", "-c lzw:2", 0},
    {"GreyJpeg", "grey", "-c jpeg", 3},
    {"Grey4", "grey4", "", 0},
    {"Grey4PackBits", "grey4", "-c packbits", 0},
    {"Grey16", "grey16", "-c lzw:2", 1},
    {"Rgb16", "rgb16", "-c zip:2", 1},
    {"MonoNone", "mono", "-c none", 0},
    {"MonoLsbFirst", "mono", "-f lsb2msb -c none", 0},
    {"MonoPackBits", "mono", "-c packbits", 0},
    {"MonoLzw", "mono", "-c lzw", 0},
    {"MonoG3", "mono", "-c g3", 0},
    {"MonoG3TwoD", "mono", "-c g3:2d", 0},
    {"MonoG3LsbFirst", "mono", "-c g3:2d -f lsb2msb", 0},
    {"MonoG4", "mono", "-c g4", 0},
    {"MonoG4Rows", "mono", "-c g4 -r 7", 0},
    {"MonoTiles", "mono", "-t -w 16 -l 16", 0},
    // 16-bit colour-map entries are cut to their high byte; the peer rounds.
    {"Palette", "palette", "", 1},
    {"PaletteLzw", "palette", "-c lzw", 1},
    {"Palette4", "palette4", "", 1},
    {"RgbaLzw", "rgba", "-c lzw", 0},
    {"RgbaPlanar", "rgba", "-p separate", 0},
    {"Rgba16", "rgba16", "-c zip:2", 1},
    // The peer divides the colours by the alpha and rounds; we truncate.
    {"RgbaAssociated", "rgbaAssoc", "-c lzw", 1},
    {"Rgba16Associated", "rgba16Assoc", "", 1},
    {"Rgba16AssociatedPredictor", "rgba16Assoc", "-c lzw:2", 1},
    {"GreyAlpha", "greya", "", 0},
    {"GreyAlphaLzwPredictor", "greya", "-c lzw:2", 0},
    // ImageMagick takes separate grey and alpha planes for grey alone;
    // libtiff's tiff2rgba reads them as the contiguous file.
    {"GreyAlphaPlanar", "greya", "-p separate", 0, true},
    {"GreyAlphaAssociated", "greyaAssoc", "", 1},
    {"GreyAlpha16", "greya16", "", 1},
    {"GreyAlpha16Deflate", "greya16", "-c zip:2", 1},
};

// Holds no state: each case makes its files in a scratch directory of its own, so cases can run
// alone or in any order.
class TiffPeer : public ::testing::TestWithParam<TPeerCase> {};

// Gives the middle of a convert command, the input and its options; the caller puts the program
// before it and the output after it. The files p.ppm, p.pgm and a.pgm must be in Dir by the time
// the command runs.
std::string SourceCommand(const std::string& Source, const ScratchDir& Dir)
{
    // The / operator binds tighter than +, so the path is joined first and the quotes then go
    // round the whole of it.
    const std::string Rgb = "'" + Dir / "p.ppm" + "'", Grey = "'" + Dir / "p.pgm" + "'";
    if (Source == "rgb")
        return Rgb + " -compress none";
    if (Source == "rgb16")
        return Rgb + " -depth 16 -compress none";
    if (Source == "grey")
        return Grey + " -compress none";
    if (Source == "grey4")
        return Grey + " -depth 4 -compress none";
    if (Source == "grey16")
        return Grey + " -depth 16 -compress none";
    if (Source == "mono")
        return Grey + " -threshold 50% -depth 1 -type bilevel -compress none";
    if (Source == "palette")
        return Rgb + " -colors 200 -type palette -compress none";
    if (Source == "palette4")
        return Rgb + " -colors 12 -type palette -depth 4 -compress none";
    // The bracketed grey picture becomes the second input, whose brightness copy_opacity takes as
    // the alpha of the first. The backslashes are for the shell, which would otherwise read the
    // brackets as a subshell.
    const std::string Alpha = " \\( '" + Dir / "a.pgm" + "' \\) -alpha off -compose copy_opacity -composite ";
    // The alpha here comes from p.pgm, not from a.pgm as in the sources below.
    if (Source == "rgba")
        return Rgb + " \\( " + Grey + " \\) -alpha off -compose copy_opacity -composite -compress none";
    if (Source == "rgba16")
        return Rgb + Alpha + "-depth 16 -compress none";
    if (Source == "rgbaAssoc")
        return Rgb + Alpha + "-define tiff:alpha=associated -compress none";
    if (Source == "rgba16Assoc")
        return Rgb + Alpha + "-depth 16 -define tiff:alpha=associated -compress none";
    if (Source == "greya")
        return Grey + Alpha + "-compress none";
    if (Source == "greyaAssoc")
        return Grey + Alpha + "-define tiff:alpha=associated -compress none";
    if (Source == "greya16")
        return Grey + Alpha + "-depth 16 -compress none";
    // An unknown source name leaves convert without a picture to read, so a misspelt row fails at
    // the first command of its test and is not passed over.
    return "";
}

bool SourceHasAlpha(const std::string& Source)
{
    // rfind with position 0 can match at the start alone, which makes this a prefix test:
    // "rgba16Assoc" and "greyaAssoc" pass, "rgb16" and "grey16" do not. A new source with alpha
    // needs one of the two prefixes or its alpha goes unchecked.
    return Source.rfind("rgba", 0) == 0 || Source.rfind("greya", 0) == 0;
}

TEST_P(TiffPeer, DecodesAsLibtiffDoes)
{
    REQUIRE_PEER_TOOL("convert", "tiffcp");
    const TPeerCase& Case = GetParam();
    ScratchDir Dir;
    WritePattern(Dir / "p.ppm", 45, 37, 3);
    WritePattern(Dir / "p.pgm", 45, 37, 1, 40);
    WritePattern(Dir / "a.pgm", 45, 37, 1, 90);
    const std::string Base = Dir / "base.tif", File = Dir / "case.tif";
    ASSERT_TRUE(peer::RunQuiet("convert " + SourceCommand(Case.Source, Dir) + " 'tiff:" + Base + "'"));
    // tiffcp would rewrite the file even without options, so an empty string takes a plain copy
    // and our reader gets ImageMagick's own bytes.
    if (std::string(Case.TiffcpOptions).empty())
        ASSERT_TRUE(peer::RunQuiet("cp '" + Base + "' '" + File + "'"));
    else
        ASSERT_TRUE(peer::RunQuiet(std::string("tiffcp ") + Case.TiffcpOptions + " '" + Base + "' '" + File + "'"));

    auto D = Decode(peer::ReadFileBytes(File));
    // These assertions end the test at once, because the loops below index 45 x 37 pixels and need
    // a bitmap of that size.
    ASSERT_FALSE(D->Aborting);
    ASSERT_EQ(D->Bitmap->GetWidth(), 45);
    ASSERT_EQ(D->Bitmap->GetHeight(), 37);
    // Our reader has decoded File in either case; the choice changes the peer's input alone.
    const std::string Judged = Case.JudgedByBase ? Base : File;
    EXPECT_LE(MaxDifference(RgbOf(*D->Bitmap), PeerSamples(Judged, "rgb")), Case.Tolerance);
    if (SourceHasAlpha(Case.Source)) {
        ASSERT_TRUE(D->Mask);
        Bytes Alpha;
        for (int32_t y = 0; y < 37; ++y)
            for (int32_t x = 0; x < 45; ++x)
                Alpha.push_back(D->Mask->GetScanline(y)[x]);
        Bytes PeerAlpha = PeerSamples(Judged, "rgba");
        Bytes OnlyAlpha;
        // The peer's samples come four to a pixel, so the alphas stand at 3, 7, 11 and so on: 6660
        // bytes for 45 x 37 pixels give 1665 alphas, in the same row order as those taken from the
        // mask.
        for (size_t i = 3; i < PeerAlpha.size(); i += 4)
            OnlyAlpha.push_back(PeerAlpha[i]);
        EXPECT_LE(MaxDifference(Alpha, OnlyAlpha), Case.Tolerance);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, TiffPeer, ::testing::ValuesIn(PeerCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// The bitmap holds CMYK as 255 minus the file's sample, and this has to be so for plain, predicted
// and planar data alike.
TEST(TiffPeerNative, CmykSamplesAreKeptInverted)
{
    REQUIRE_PEER_TOOL("convert", "tiffcp");
    ScratchDir Dir;
    WritePattern(Dir / "p.ppm", 21, 13, 3);
    for (const char* Options : {"-c none", "-c lzw:2", "-p separate"}) {
        SCOPED_TRACE(Options);
        ASSERT_TRUE(peer::RunQuiet("convert '" + Dir / "p.ppm" + "' -colorspace CMYK -compress none '" +
                                   Dir / "base.tif" + "'"));
        ASSERT_TRUE(peer::RunQuiet(std::string("tiffcp ") + Options + " '" + Dir / "base.tif" + "' '" +
                                   Dir / "c.tif" + "'"));
        // The last argument asks for the page's own pixel format; the format check below depends
        // on it.
        auto D = Decode(peer::ReadFileBytes(Dir / "c.tif"), 0, true);
        ASSERT_FALSE(D->Aborting);
        ASSERT_EQ(D->Bitmap->GetPixelFormat(), ieCMYK);
        Bytes Ours;
        // Turns the sample back before comparing: a file value of 200 is held as 55, and 255 - 55
        // gives 200 again. A row has 21 * 4 = 84 samples.
        for (int32_t y = 0; y < 13; ++y)
            for (int32_t x = 0; x < 21 * 4; ++x)
                Ours.push_back(uint8_t(255 - D->Bitmap->GetScanline(y)[x]));
        EXPECT_EQ(MaxDifference(Ours, PeerSamples(Dir / "c.tif", "cmyk")), 0);
    }
}

TEST(TiffPeerNative, NativeFormatsFollowThePage)
{
    REQUIRE_PEER_TOOL("convert", "tiffcp");
    ScratchDir Dir;
    WritePattern(Dir / "p.ppm", 9, 5, 3);
    WritePattern(Dir / "p.pgm", 9, 5, 1);
    // Command is the input with its options, and Expected the bitmap format that the resulting
    // file must decode to when no conversion is asked for.
    struct {
        std::string Command;
        TIEPixelFormat Expected;
    } Cases[] = {
        {"'" + Dir / "p.pgm" + "'", ie8g},
        {"'" + Dir / "p.pgm" + "' -depth 16", ie16g},
        {"'" + Dir / "p.ppm" + "' -depth 16", ieRGB48},
        {"'" + Dir / "p.ppm" + "' -colors 50 -type palette", ie8p},
        {"'" + Dir / "p.pgm" + "' -threshold 50% -depth 1 -type bilevel", ie1g},
        {"'" + Dir / "p.ppm" + "'", ie24RGB},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Command);
        ASSERT_TRUE(peer::RunQuiet("convert " + Case.Command + " -compress none '" + Dir / "n.tif" + "'"));
        auto D = Decode(peer::ReadFileBytes(Dir / "n.tif"), 0, true);
        ASSERT_FALSE(D->Aborting);
        EXPECT_EQ(D->Bitmap->GetPixelFormat(), Case.Expected);
        // One bound serves all the cases: the 16-bit and palette pages may differ from the peer by
        // one step of rounding, as in the table above.
        EXPECT_LE(MaxDifference(RgbOf(*D->Bitmap), PeerSamples(Dir / "n.tif", "rgb")), 1);
    }
}

TEST(TiffPeerPages, EveryPageOfAMultiPageFileIsReadByIndex)
{
    REQUIRE_PEER_TOOL("convert", "tiffcp");
    ScratchDir Dir;
    // The pages differ in size, channels and pattern, so reading the wrong page cannot pass for
    // the right one.
    WritePattern(Dir / "a.ppm", 30, 20, 3, 1);
    WritePattern(Dir / "b.pgm", 17, 40, 1, 2);
    WritePattern(Dir / "c.ppm", 8, 8, 3, 3);
    ASSERT_TRUE(peer::RunQuiet("convert '" + Dir / "a.ppm" + "' '" + Dir / "b.pgm" + "' '" + Dir / "c.ppm" +
                               "' -compress lzw '" + Dir / "m.tif" + "'"));
    const Bytes Data = peer::ReadFileBytes(Dir / "m.tif");
    TMemoryStream Stream;
    Stream.Write(Data.data(), int64_t(Data.size()));
    // Writing leaves the position at the end, and both probes start from the current position.
    // They must also put it back, which the check after them confirms.
    Stream.SetPosition(0);
    EXPECT_EQ(TiffPageCount(&Stream), 3);
    EXPECT_TRUE(TiffIsFormat(&Stream));
    EXPECT_EQ(Stream.GetPosition(), 0);
    for (int32_t Page = 0; Page < 3; ++Page) {
        SCOPED_TRACE(Page);
        auto D = Decode(Data, Page);
        ASSERT_FALSE(D->Aborting);
        EXPECT_EQ(D->PageCount, 3);
        EXPECT_EQ(D->Params->ImageCount(), 3);
        EXPECT_EQ(MaxDifference(RgbOf(*D->Bitmap), PeerSamples(Dir / "m.tif", "rgb", Page)), 0);
    }
    // Page indexes start at 0, so 3 is one past the last page. The read aborts but must still
    // report how many pages there are.
    auto Missing = Decode(Data, 3);
    EXPECT_TRUE(Missing->Aborting);
    EXPECT_EQ(Missing->PageCount, 3);
}

}  // namespace
