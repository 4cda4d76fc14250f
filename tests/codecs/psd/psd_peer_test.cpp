// The PSD codec against ImageMagick and exiftool: layered documents
// ImageMagick writes (offsets past the canvas, grey, RGB, CMYK, 16 bits,
// with and without alpha, raw and PackBits) read as ImageMagick reads
// them, and what we write ImageMagick and exiftool read back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "core/metadata/ieicc.h"
#include "core/metadata/ieiptc.h"
#include "tests/codecs/psd/psd_test_support.h"

namespace {

using namespace psdtest;

// Drives the codec and the command line tools over the same files. Each test has one side write a
// PSD into Dir, lets both sides read it, and compares raw sample bytes and frame geometry. gtest
// builds a fresh fixture for each test, so file names need to differ only within one test.
class PsdPeer : public testing::Test {
protected:
    void SetUp() override
    {
        // gtest runs SetUp before the test body, so the tools are checked before any command is
        // put together.
        REQUIRE_PEER_TOOL("convert", "identify", "exiftool");
    }
    // Single quotes keep the shell from splitting or expanding the path, which holds as long as
    // the path has no single quote of its own.
    std::string Q(const std::string& Name) { return "'" + (Dir / Name) + "'"; }
    // ImageMagick's raw samples of one frame (Format: rgb, rgba, gray, cmyk...).
    Bytes Magick(const std::string& Frame, const std::string& Format, int32_t Depth = 8,
                 const std::string& Options = "")
    {
        // Options stand after the input name, so they act on the frame already read: "-alpha
        // extract" with the format gray yields the alpha as grey samples. "-endian MSB" puts the
        // high byte of a 16-bit sample first, the order Samples is compared in. Error text is
        // dropped because standard output must hold nothing but pixels.
        int Status = 0;
        const Bytes Out = peer::RunCaptureBytes("convert '" + Frame + "' " + Options + " -depth " +
                                                    std::to_string(Depth) + " -endian MSB " + Format + ":- 2>/dev/null",
                                                &Status);
        // EXPECT and not ASSERT: the ASSERT macros return without a value, which a method
        // returning Bytes can't do. The output is still handed back, so the caller's comparison
        // reports as well.
        EXPECT_EQ(Status, 0) << Frame;
        return Out;
    }
    // Width, height and offsets of every frame, as identify lists them.
    std::vector<std::vector<int>> Geometry(const std::string& File)
    {
        // The doubled backslash leaves \n for identify to expand, giving one line per frame. %X
        // and %Y print their sign, as in +5 or -3, and reading into an int accepts both.
        std::istringstream Lines(peer::RunCapture("identify -format '%w %h %X %Y\\n' '" + File + "'"));
        std::vector<std::vector<int>> Out;
        int Wd, Ht, X, Y;
        // The loop ends at the first incomplete group of four, so a failed command gives an empty
        // list. Callers therefore assert the number of frames before they index it.
        while (Lines >> Wd >> Ht >> X >> Y)
            Out.push_back({Wd, Ht, X, Y});
        return Out;
    }
    ScratchDir Dir;
};

// Our samples in ImageMagick's raw layouts, 8 bits (16 for 16-bit formats).
Bytes Samples(TIEBitmap& B, bool Alpha)
{
    Bytes Out;
    // The format decides the layout for the whole picture: the cases below take samples straight
    // from the scanline, keeping 16-bit values whole, while the other formats go through
    // GetPixelAsRGB.
    const TIEPixelFormat F = B.GetPixelFormat();
    for (int32_t y = 0; y < B.GetHeight(); ++y)
        for (int32_t x = 0; x < B.GetWidth(); ++x) {
            const uint8_t* P = B.GetScanline(y);
            switch (F) {
            case ie8g:
                Out.push_back(P[x]);
                break;
            case ie16g:
                // The scanline holds 16-bit samples in the machine's order. Reading them as words
                // and writing them with Put16 gives the byte order asked of ImageMagick.
                Put16(Out, reinterpret_cast<const uint16_t*>(P)[x]);
                break;
            case ieRGB48:
                for (int c = 0; c < 3; ++c)
                    Put16(Out, reinterpret_cast<const uint16_t*>(P)[3 * x + c]);
                break;
            case ieCMYK:
                // ImageMagick's raw CMYK is ink; ours is 255 minus the ink.
                for (int c = 0; c < 4; ++c)
                    Out.push_back(uint8_t(255 - P[4 * x + c]));
                break;
            default: {
                // ie24RGB lands here. Its rows hold blue first, while the raw rgb layout wants red
                // first, so the colour is taken apart by component instead of being copied.
                const TRGB C = B.GetPixelAsRGB(x, y);
                Out.insert(Out.end(), {C.r, C.g, C.b});
            }
            }
            if (Alpha) {
                // A bitmap without an alpha channel counts as opaque. For 16-bit formats,
                // multiplying by 257 repeats the byte in both halves: 255 becomes 65535 and 128
                // becomes 0x8080.
                const uint8_t A = B.HasAlphaChannel() ? B.GetAlpha(x, y) : 255;
                if (F == ie16g || F == ieRGB48)
                    Put16(Out, A * 257u);
                else
                    Out.push_back(A);
            }
        }
    return Out;
}

// Our alpha against ImageMagick's 8-bit alpha: equal for 8-bit documents;
// a 16-bit one keeps our high byte where ImageMagick rounds, so within 1.
void ExpectAlphaNear(TIEBitmap& B, const Bytes& Peer, int Tolerance)
{
    // The loop below indexes Peer by pixel, so a wrong size has to end the function here. The
    // assertion leaves only this function, not the calling test.
    ASSERT_EQ(Peer.size(), size_t(B.GetWidth()) * size_t(B.GetHeight()));
    // Keeping the largest difference gives one failure with one number instead of a message for
    // each pixel.
    int Worst = 0;
    for (int32_t y = 0; y < B.GetHeight(); ++y)
        for (int32_t x = 0; x < B.GetWidth(); ++x) {
            const int A = B.HasAlphaChannel() ? B.GetAlpha(x, y) : 255;
            Worst = std::max(Worst, std::abs(A - int(Peer[size_t(y) * size_t(B.GetWidth()) + size_t(x)])));
        }
    EXPECT_LE(Worst, Tolerance);
}

// ImageMagick writes the file, then both sides read it twice over: the merged picture against
// frame 0, and each layer against the frame one higher. Colours and alpha are compared apart,
// because colours must match exactly while 16-bit alpha is allowed a tolerance.
TEST_F(PsdPeer, ReadsLayeredDocumentsAsImageMagickDoes)
{
    // Layers: an opaque canvas, a square at (5, 5), a translucent one that
    // starts outside the canvas at (-3, -2); the first frame is their
    // composition.
    const std::string Layers =
        "-size 40x30 gradient:red-yellow \\( -size 10x10 plasma:fractal -seed 3 -repage +5+5 \\) "
        "\\( -size 8x9 gradient:white-blue -alpha set -channel A -fx 'i/w' +channel -repage -3-2 \\) "
        "\\( -clone 0--1 -background none -flatten \\) -insert 0 ";
    const struct {
        const char* Name;
        // Appended after the layers on the command line, so the depth, colour space and
        // compression apply to the composition and to the layers alike.
        std::string Options;
        std::string Raw;  // ImageMagick's raw layout of the colours
        int32_t Depth;
        TIEPixelFormat Format;
        bool Alpha;
    } Cases[] = {
        {"RGB", "-depth 8", "rgb", 8, ie24RGB, true},
        {"RGB PackBits", "-depth 8 -compress RLE", "rgb", 8, ie24RGB, true},
        {"RGB 16 bits", "-depth 16", "rgb", 16, ieRGB48, true},
        {"grey", "-colorspace gray -depth 8", "gray", 8, ie8g, true},
        {"grey 16 bits", "-colorspace gray -depth 16 -compress RLE", "gray", 16, ie16g, true},
        {"CMYK", "-colorspace cmyk -depth 8 -alpha off", "cmyk", 8, ieCMYK, false},
        {"RGB without alpha", "-alpha off -depth 8", "rgb", 8, ie24RGB, false},
    };
    int n = 0;
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string File = Dir / ("m" + std::to_string(n++) + ".psd");
        ASSERT_TRUE(peer::RunQuiet("convert " + Layers + C.Options + " '" + File + "'"));
        const Bytes Psd = peer::ReadFileBytes(File);

        // The native format is needed here: without it the reader converts to 24-bit RGB, and
        // neither the 16-bit samples nor the CMYK inks could be compared. The tolerance below is
        // Depth / 16 in whole numbers: 8 / 16 gives 0, 16 / 16 gives 1.
        auto Merged = LoadPsd(Psd, {.Native = true});
        EXPECT_FALSE(Merged->Aborted);
        ASSERT_EQ(Merged->Bitmap.GetPixelFormat(), C.Format);
        EXPECT_EQ(Samples(Merged->Bitmap, false), Magick(File + "[0]", C.Raw, C.Depth));
        EXPECT_EQ(Merged->Bitmap.HasAlphaChannel(), C.Alpha);
        if (C.Alpha)
            ExpectAlphaNear(Merged->Bitmap, Magick(File + "[0]", "gray", 8, "-alpha extract"), C.Depth / 16);

        auto L = LoadPsd(Psd, {.LoadLayers = true, .Native = true});
        EXPECT_FALSE(L->Aborted);
        const auto Frames = Geometry(File);
        // The extra frame is the composition that "-insert 0" put first. Layer i is thus frame i +
        // 1, and this assertion keeps that index in range.
        ASSERT_EQ(L->Layers.size() + 1, Frames.size());
        for (size_t i = 0; i < L->Layers.size(); ++i) {
            SCOPED_TRACE("layer " + std::to_string(i));
            TIELayer& Layer = *L->Layers[i];
            EXPECT_EQ((std::vector<int>{Layer.Bitmap->GetWidth(), Layer.Bitmap->GetHeight(), Layer.PosX, Layer.PosY}),
                      Frames[i + 1]);
            const std::string Frame = File + "[" + std::to_string(i + 1) + "]";
            EXPECT_EQ(Samples(*Layer.Bitmap, false), Magick(Frame, C.Raw, C.Depth));
            if (C.Alpha)
                ExpectAlphaNear(*Layer.Bitmap, Magick(Frame, "gray", 8, "-alpha extract"), C.Depth / 16);
        }
    }
}

// The merged picture is a copy of the lower layer, not a composition of both. That is enough,
// since frame 0 is compared with Merged itself and the layers are compared on their own.
TEST_F(PsdPeer, ImageMagickReadsWhatWeWrite)
{
    auto Base = MakeLayer(0, 0, 33, 21, [](int32_t x, int32_t y) { return (x * 7) << 16 | (y * 11) << 8 | (x ^ y); });
    auto Over = MakeLayer(-4, 6, 12, 9, [](int32_t x, int32_t y) { return x * y * 0x030507; });
    // Alpha runs from 0 to 11 * 20 + 8 = 228, so it fits a byte, and because y stays below 20 no
    // two pixels share a value. A swapped or shifted row would show.
    for (int32_t y = 0; y < 9; ++y)
        for (int32_t x = 0; x < 12; ++x)
            Over->Bitmap->SetAlpha(x, y, uint8_t(x * 20 + y));
    const std::vector<TIELayer*> Layers = {Base.get(), Over.get()};
    for (TIEPixelFormat Format : {ie24RGB, ieRGB48, ie8g, ieCMYK}) {
        SCOPED_TRACE(int(Format));
        TIEBitmap Merged;
        // Each format starts from a new copy of the layer's bitmap, so the loss of one conversion,
        // grey for instance, doesn't carry over into the next.
        Merged.Assign(Base->Bitmap);
        Merged.SetPixelFormat(Format);
        TIOParamsVals P(nullptr);
        bool Aborted = false;
        const std::string File = Dir / ("ours" + std::to_string(int(Format)) + ".psd");
        ASSERT_TRUE(peer::WriteFileBytes(File, SavePsd(&Merged, Layers, P, Aborted)));
        ASSERT_FALSE(Aborted);
        const int32_t Depth = Format == ieRGB48 ? 16 : 8;
        const std::string Raw = Format == ie8g ? "gray" : Format == ieCMYK ? "cmyk" : "rgb";
        EXPECT_EQ(Samples(Merged, false), Magick(File + "[0]", Raw, Depth));
        const auto Frames = Geometry(File);
        ASSERT_EQ(Frames.size(), 3u);
        // The first layer covers the canvas at 0, 0. The second must keep its negative left offset
        // through the file.
        EXPECT_EQ(Frames[1], (std::vector<int>{33, 21, 0, 0}));
        EXPECT_EQ(Frames[2], (std::vector<int>{12, 9, -4, 6}));
        // The translucent layer as ImageMagick takes it apart.
        TIEBitmap Expected;
        // SavePsd gets the layers in their own format whatever Format is, so the expected samples
        // come from converting a copy the same way Merged was converted.
        Expected.Assign(Over->Bitmap);
        Expected.SetPixelFormat(Format);
        if (Format != ieCMYK)
            EXPECT_EQ(Samples(Expected, true), Magick(File + "[2]", Raw + "a", Depth));
        else
            EXPECT_EQ(Samples(Expected, false), Magick(File + "[2]", Raw, Depth));
    }
}

// One file carries resolution, caption, XMP, profile and thumbnail together, so a wrong length in
// one resource would also disturb the reading of those after it.
TEST_F(PsdPeer, ExiftoolReadsTheResourcesWeWrite)
{
    TIOParamsVals P(nullptr);
    P.SetDpiX(300);
    P.SetDpiY(200);
    const std::string Caption = "A caption";
    P.IptcInfo.AddItem(2, 120, Caption.data(), int32_t(Caption.size()));
    P.XmpInfo = "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
                "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description "
                "xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:title><rdf:Alt><rdf:li xml:lang='x-default'>"
                "Quire title</rdf:li></rdf:Alt></dc:title></rdf:Description></rdf:RDF></x:xmpmeta>"
                "<?xpacket end='w'?>";
    // The profile is taken from the system if it is there. When the read gives no bytes, none is
    // set, and the expected output further down leaves out its line.
    const Bytes Icc = peer::ReadFileBytes("/usr/share/color/icc/ghostscript/srgb.icc");
    if (!Icc.empty())
        P.GetInputIccProfile()->LoadFromBuffer(Icc.data(), int32_t(Icc.size()));
    P.ExifThumbnail = std::make_unique<TIEBitmap>(24, 16, ie24RGB);
    P.ExifThumbnail->Fill(double(0x336699));
    TIEBitmap Picture(10, 8, ie24RGB);
    bool Aborted = false;
    ASSERT_TRUE(peer::WriteFileBytes(Dir / "meta.psd", SavePsd(&Picture, {}, P, Aborted)));
    ASSERT_FALSE(Aborted);
    // Three -s options print bare values, one to a line and in the order asked. The whole output
    // can then be compared as one string, where a missing tag shows up as a missing line. The last
    // value, 10, is the width of Picture and not the 24 of the thumbnail.
    const std::string Out = peer::RunCapture(
        "exiftool -s -s -s -XResolution -YResolution -Caption-Abstract -XMP-dc:Title -ProfileClass "
        "-ImageWidth " + Q("meta.psd"));
    EXPECT_EQ(Out, std::string("300\n200\nA caption\nQuire title\n") +
                       (Icc.empty() ? "" : "Display Device Profile\n") + "10\n");
    // The thumbnail is a JPEG of its size.
    ASSERT_TRUE(peer::RunQuiet("(exiftool -b -PhotoshopThumbnail " + Q("meta.psd") + " > " + Q("thumb.jpg") + ")"));
    EXPECT_EQ(peer::RunCapture("identify -format '%m %w %h' " + Q("thumb.jpg")), "JPEG 24 16");
}

}  // namespace
