// GIF against its peers: ImageMagick makes the files we read and reads the
// files we write; giflib's giftext and gifsicle judge what we write.

#include <gtest/gtest.h>

#include "tests/codecs/gif/gif_test_support.h"
#include "tests/peer_tools.h"
#include "tests/platform/system/scratch_dir.h"

namespace {

using namespace giftest;

// Decodes GIF files with the library and checks the result against other programs in both
// directions. Pictures are flattened to rows of red, green, blue, alpha bytes, by Rgba for our
// decode and by MagickFrame for ImageMagick's, so one vector comparison covers size, colour and
// transparency. Both zero the colour of fully transparent pixels, and that must stay alike in the
// two. The fixture makes a source picture first, and each test derives its files from it or draws
// its own in the scratch directory.
Bytes Rgba(Decoded& D)
{
    Bytes Out;
    TIEBitmap& B = *D.Bitmap;
    for (int32_t y = 0; y < B.GetHeight(); ++y)
        for (int32_t x = 0; x < B.GetWidth(); ++x) {
            const TRGB C = B.GetPixelAsRGB(x, y);
            const uint8_t A = B.HasAlphaChannel() ? B.GetAlpha(x, y) : 255;
            // Fully transparent pixels carry no colour worth comparing.
            if (A == 0)
                Out.insert(Out.end(), {0, 0, 0, 0});
            else
                Out.insert(Out.end(), {C.r, C.g, C.b, A});
        }
    return Out;
}

// ImageMagick's frame alone, transparent pixels zeroed as above.
Bytes MagickFrame(const std::string& File, int32_t Frame)
{
    // The bracketed number picks one frame, counted from 0, and +repage drops its place on the
    // canvas, so only the frame's own rectangle comes out, as four raw bytes a pixel.
    Bytes Out = peer::RunCaptureBytes("convert '" + File + "[" + std::to_string(Frame) + "]' +repage -depth 8 rgba:-");
    for (size_t i = 0; i + 3 < Out.size(); i += 4)
        if (Out[i + 3] == 0)
            Out[i] = Out[i + 1] = Out[i + 2] = 0;
    return Out;
}

class GifPeers : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tool check comes first because the source picture, and so every test here, depends
        // on convert. At 61x43 neither side is a multiple of 8, which leaves uneven row ends and
        // interlace passes.
        REQUIRE_PEER_TOOL("convert");
        // A photo-like source of many colours.
        ASSERT_TRUE(peer::RunQuiet("convert -size 61x43 gradient:red-blue -swirl 120 '" + (Dir / "src.ppm") + "'"));
    }
    std::string Make(const std::string& Name, const std::string& Options)
    {
        const std::string Out = Dir / Name;
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function
        // returning a string cannot do.
        EXPECT_TRUE(peer::RunQuiet("convert '" + (Dir / "src.ppm") + "' " + Options + " '" + Out + "'")) << Options;
        return Out;
    }
    // GoogleTest builds a new fixture object for each test, so file names need to differ only
    // within one test.
    ScratchDir Dir;
};

TEST_F(GifPeers, OurDecodeOfMagicksFilesEqualsItsOwn)
{
    const struct {
        const char* Name;
        const char* Options;
    } Cases[] = {
        {"plain.gif", ""},
        {"interlaced.gif", "-interlace GIF"},
        {"small.gif", "-colors 5"},
        {"two.gif", "-monochrome"},
        {"transparent.gif", "-fuzz 20% -transparent blue"},
        {"tiny.gif", "-resize 1x1!"},
    };
    for (const auto& Case : Cases) {
        const std::string File = Make(Case.Name, Case.Options);
        Decoded D = DecodeGif(peer::ReadFileBytes(File));
        EXPECT_FALSE(D.Aborting) << Case.Name;
        EXPECT_EQ(Rgba(D), MagickFrame(File, 0)) << Case.Name;
    }
}

TEST_F(GifPeers, EachFrameOfAnAnimationAsMagickReadsItAlone)
{
    const std::string File = Dir / "anim.gif";
    // The shell runs inside the scratch directory so the short names resolve there, and the &&
    // chain stops at the first convert that fails. The frames differ in size, offset and disposal:
    // 30x20 at the origin, 9x7 at 4,3 and 5x11 at 20,6.
    ASSERT_TRUE(peer::RunQuiet("cd '" + Dir.Path() +
                               "' && convert -size 30x20 gradient:yellow-navy f0.ppm && convert -size 9x7 "
                               "plasma:fractal -seed 3 f1.ppm && convert -size 5x11 xc:green -fill red -draw "
                               "'point 2,3' f2.ppm && convert -dispose none -delay 7 f0.ppm -dispose background "
                               "-page +4+3 f1.ppm -dispose previous -page +20+6 -interlace GIF f2.ppm anim.gif"));
    const Bytes Data = peer::ReadFileBytes(File);
    for (int32_t Frame = 0; Frame < 3; ++Frame) {
        Decoded D = DecodeGif(Data, Frame);
        EXPECT_FALSE(D.Aborting);
        EXPECT_EQ(D.FrameCount, 3);
        // Equality here means the decode returns the frame alone: no offset, disposal or earlier
        // frame may show in it.
        EXPECT_EQ(Rgba(D), MagickFrame(File, Frame)) << "frame " << Frame;
    }
}

TEST_F(GifPeers, WhatWeWriteIsAcceptedAndReadAlikeByThePeers)
{
    REQUIRE_PEER_TOOL("giftext", "gifsicle");
    TIEBitmap Source;
    {
        // Limiting the source to 200 colours lets it fit a palette of 256, which the exact
        // comparison at the end of the 8-bit case relies on.
        Decoded D = DecodeGif(peer::ReadFileBytes(Make("source.gif", "-colors 200")));
        Source.Assign(D.Bitmap.get());
    }
    const struct {
        int32_t Bits;
        bool Interlaced;
        bool Alpha;
    } Cases[] = {{8, false, false}, {8, true, true}, {4, false, false}, {1, true, false}, {3, false, true}};
    for (const auto& Case : Cases) {
        TIEBitmap B;
        B.Assign(&Source);
        // Clears one pixel in each column along a diagonal that wraps: column 42 clears row 42,
        // column 43 clears row 0 again.
        if (Case.Alpha)
            for (int32_t x = 0; x < B.GetWidth(); ++x)
                B.SetAlpha(x, x % B.GetHeight(), 0);
        TIOParamsVals P(nullptr);
        P.BitsPerSample = Case.Bits;
        P.GifInterlaced = Case.Interlaced;
        // A GIF sub-block holds at most 255 bytes, so the comment of 400 must be split, for
        // example into 255 and 145.
        P.GifComments = {"made by the writer", std::string(400, 'z')};
        TMemoryStream S;
        bool Aborting = false;
        TIEProgressRecord Progress;
        Progress.Aborting = &Aborting;
        GifEncodeStream(&S, &B, P, Progress);
        ASSERT_FALSE(Aborting);
        // The alpha suffix keeps the two 8-bit cases apart: ours-8.gif and ours-8a.gif.
        const std::string Name = Dir / ("ours-" + std::to_string(Case.Bits) + (Case.Alpha ? "a" : "") + ".gif");
        ASSERT_TRUE(peer::WriteFileBytes(Name, S.Memory(), size_t(S.GetSize())));
        const std::string Where = Name;

        {  // giftext
            int Status = -1;
            const std::string Text = peer::RunTool("giftext '" + Name + "'", &Status);
            EXPECT_EQ(Status, 0) << Where << "\n" << Text;
            // The printed text is searched as well as the exit status, so a complaint fails the
            // test even if the tool ends with 0.
            EXPECT_EQ(Text.find("GIF-LIB error"), std::string::npos) << Where << "\n" << Text;
        }
        {  // gifsicle
            int Status = -1;
            const std::string Info = peer::RunTool("gifsicle --info '" + Name + "'", &Status);
            EXPECT_EQ(Status, 0) << Where << "\n" << Info;
            EXPECT_EQ(Info.find("warning"), std::string::npos) << Where << "\n" << Info;
            EXPECT_NE(Info.find(Case.Interlaced ? "interlaced" : "1 image"), std::string::npos) << Info;
        }
        Decoded Back = DecodeGif(peer::ReadFileBytes(Name));
        // Both sides read the written file, not the source, so colours lost by writing at fewer
        // bits do not matter here.
        EXPECT_EQ(MagickFrame(Name, 0), Rgba(Back)) << Where;
        // Only here must the colours survive exactly: fewer bits shrink the palette, and the alpha
        // case has cleared pixels.
        if (Case.Bits >= 8 && !Case.Alpha) {
            EXPECT_EQ(RgbOf(*Back.Bitmap), RgbOf(Source)) << Where;
        }
    }
}

}  // namespace
