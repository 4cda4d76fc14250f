// GIF through the I/O component: the members with their frame composition
// (judged against ImageMagick's coalesced frames), the registry's answers
// for GIF files, and a GIF page on the application's PDF road.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/component/vevuzizio.h"
#include "io/registry/format_registry.h"
#include "tests/io/pdf/pdf_test_support.h"
#include "tests/codecs/codec_test_pixels.h"
#include "tests/peer_tools.h"

namespace {

using Bytes = std::vector<uint8_t>;
using pdftest::ScratchDir;

Bytes Rgba(TIEBitmap& B) { return codectest::RgbaBytesZeroedTransparent(B); }

// Colours hidden under zero alpha are cleared, so a comparison with Rgba can't fail on pixels
// nobody sees. The bound i + 3 leaves empty or short output alone instead of reading past its end.
Bytes MagickRgba(const std::string& Command)
{
    Bytes Out = peer::RunCaptureBytes(Command);
    for (size_t i = 0; i + 3 < Out.size(); i += 4)
        if (Out[i + 3] == 0)
            Out[i] = Out[i + 1] = Out[i + 2] = 0;
    return Out;
}

// Three frames: a full first one, one restored to the background after it,
// one drawn over what remains.
std::string MakeAnimation(const ScratchDir& Dir)
{
    const std::string Name = Dir / "anim.gif";
    // The screen is 30 x 20 from the first frame; the second covers x 4..12, y 3..9 and the third
    // x 2..13, y 12..16. EXPECT is used because ASSERT can't return from a function with a result,
    // so the name comes back even if convert fails.
    EXPECT_TRUE(peer::RunQuiet("cd '" + Dir.Path() +
                               "' && convert -size 30x20 gradient:orange-purple f0.ppm && convert -size 9x7 "
                               "xc:teal -fill white -draw 'line 0,0 8,6' f1.ppm && convert -size 12x5 xc:maroon f2.ppm "
                               "&& convert -dispose none -delay 7 f0.ppm -dispose background -page +4+3 f1.ppm "
                               "-dispose none -page +2+12 f2.ppm anim.gif"));
    return Name;
}

class VevuzIzIOGif : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_PEER_TOOL("convert");
    }
    ScratchDir Dir;
};

TEST_F(VevuzIzIOGif, EachFrameComposedAsMagickCoalescesIt)
{
    const std::string File = MakeAnimation(Dir);
    // Coalescing writes each frame as the full picture seen at that moment, numbered from 0 like
    // GifImageIndex.
    ASSERT_TRUE(peer::RunQuiet("convert '" + File + "' -coalesce '" + (Dir / "coalesced-%d.pam") + "'"));
    for (int32_t Frame = 0; Frame < 3; ++Frame) {
        // A new component for each frame, so that no result can lean on a frame composed before
        // it.
        TVevuzIzIO IO(nullptr);
        int32_t Finishes = 0;
        IO.OnFinishWork = [&](TObject*) { ++Finishes; };
        IO.Params->GifImageIndex = Frame;
        EXPECT_EQ(IO.LoadGifFromFile(File), 3);
        EXPECT_FALSE(IO.Aborting);
        EXPECT_EQ(Finishes, 1);
        EXPECT_EQ(IO.Params->FileType, 2);
        EXPECT_EQ(IO.Params->FileName, File);
        EXPECT_EQ(IO.Params->GifImageIndex, Frame);
        // The same for all three frames, though their disposals differ and two are offset in the
        // file: the values go with the composed picture, not with the stored frame.
        EXPECT_EQ(IO.Params->GifAction, 2);
        EXPECT_EQ(IO.Params->GifXPos, 0);
        ASSERT_EQ(IO.IEBitmap->GetWidth(), 30);
        ASSERT_EQ(IO.IEBitmap->GetHeight(), 20);
        const Bytes Expected = MagickRgba("convert '" + (Dir / ("coalesced-" + std::to_string(Frame) + ".pam")) +
                                          "' -depth 8 rgba:-");
        EXPECT_EQ(Rgba(*IO.IEBitmap), Expected) << "frame " << Frame;
    }

    // A frame past the last composes them all.
    TVevuzIzIO IO(nullptr);
    // The index asked for is not clamped: it is still 5 after the load, and the result is still
    // the file's frame count.
    IO.Params->GifImageIndex = 5;
    EXPECT_EQ(IO.LoadGifFromFile(File), 3);
    EXPECT_EQ(IO.Params->GifImageIndex, 5);
}

TEST_F(VevuzIzIOGif, OneFrameFileComesBackAsTheReaderDeliversIt)
{
    const std::string File = Dir / "one.gif";
    ASSERT_TRUE(peer::RunQuiet("convert -size 17x9 xc:white -fill black -draw 'line 0,0 16,8' -monochrome '" + File +
                               "'"));
    TVevuzIzIO IO(nullptr);
    EXPECT_EQ(IO.LoadGifFromFile(File), 1);
    EXPECT_FALSE(IO.Aborting);
    // One bit per pixel and no alpha: a lone frame is not widened into a canvas. The width of 17
    // also leaves the last byte of each packed row partly used.
    EXPECT_EQ(IO.IEBitmap->GetPixelFormat(), ie1g);
    EXPECT_FALSE(IO.IEBitmap->HasAlphaChannel());
    EXPECT_EQ(IO.IEBitmap->GetWidth(), 17);
}

TEST_F(VevuzIzIOGif, TheRegistryAndTheDispatchKnowGif)
{
    const std::string File = MakeAnimation(Dir);
    EXPECT_TRUE(IsKnownFileExtension("picture.GIF"));
    EXPECT_EQ(DetectFileFormat(File, true), 2);
    EXPECT_EQ(ImageCountOfFile(File), 3);
    // A file that can't be opened counts as zero frames.
    EXPECT_EQ(GifFrameCountOfFile(Dir / "missing.gif"), 0);

    TVevuzIzIO IO(nullptr);
    IO.ParamsFromFile(File);
    EXPECT_EQ(IO.Params->FileType, 2);
    EXPECT_EQ(IO.Params->Width, 30);
    EXPECT_EQ(IO.Params->GifImageCount, 3);

    IO.LoadFromFile(File);
    EXPECT_FALSE(IO.Aborting);
    EXPECT_EQ(IO.IEBitmap->GetWidth(), 30);

    // Saved by extension and loaded by content.
    IO.IEBitmap->RemoveAlphaChannel(false, 0);
    IO.Params->BitsPerSample = 8;
    // Taken after the alpha is removed, so it holds just what is saved. An exact match is possible
    // because the vertical gradient has at most one colour per row, 20 in all, well within a GIF's
    // 256.
    const Bytes Before = Rgba(*IO.IEBitmap);
    IO.SaveToFile(Dir / "again.gif");
    EXPECT_FALSE(IO.Aborting);
    TVevuzIzIO Back(nullptr);
    Back.LoadFromFileAuto(Dir / "again.gif");
    EXPECT_FALSE(Back.Aborting);
    EXPECT_EQ(Rgba(*Back.IEBitmap), Before);

    TMemoryStream Stream;
    IO.SaveGifToStream(&Stream);
    // Saving leaves the position behind the written data, so the load needs it set back.
    Stream.SetPosition(0);
    EXPECT_EQ(Back.LoadGifFromStream(&Stream), 1);
    // The loader must consume the whole GIF, trailer included.
    EXPECT_EQ(Stream.GetPosition(), Stream.GetSize());
}

TEST_F(VevuzIzIOGif, ABrokenFileKeepsTheRowsReadAndSetsTheFlag)
{
    const std::string File = Dir / "photo.gif";
    ASSERT_TRUE(peer::RunQuiet("convert -size 80x60 gradient:blue-yellow '" + File + "'"));
    Bytes Data = peer::ReadFileBytes(File);
    Data.resize(Data.size() * 2 / 3);
    ASSERT_TRUE(peer::WriteFileBytes(Dir / "cut.gif", Data));
    TVevuzIzIO IO(nullptr);
    IO.LoadFromFile(Dir / "cut.gif");
    EXPECT_TRUE(IO.Aborting);
    ASSERT_EQ(IO.IEBitmap->GetWidth(), 80);
    TVevuzIzIO Whole(nullptr);
    Whole.LoadFromFile(File);
    // Row 0 is decoded first, so it survives the cut and must equal the whole file's.
    EXPECT_EQ(IO.IEBitmap->GetPixelRGB(5, 0), Whole.IEBitmap->GetPixelRGB(5, 0));

    // A bare signature with no screen size. The same component is used again, so an empty bitmap
    // also shows that the cut picture was dropped.
    ASSERT_TRUE(peer::WriteFileBytes(Dir / "junk.gif", std::string("GIF89a")));
    IO.LoadFromFile(Dir / "junk.gif");
    EXPECT_TRUE(IO.Aborting);
    EXPECT_TRUE(IO.IEBitmap->IsEmpty());
}

TEST_F(VevuzIzIOGif, AForgedScreenSizeAsksForNoGigabytes)
{
    // Two 2 x 2 frames on a 65535 x 65535 screen: the canvas covers what the
    // frames reach, not the screen.
    const Bytes Frame = {0x2C, 1, 0, 1, 0, 2, 0, 2, 0, 0, 2, 2, 0x4C, 0x01, 0};
    Bytes File = {'G', 'I', 'F', '8', '9', 'a', 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0, 0, 255, 0, 0, 0, 0, 255};
    File.insert(File.end(), Frame.begin(), Frame.end());
    File.insert(File.end(), Frame.begin(), Frame.end());
    File.push_back(0x3B);
    TMemoryStream Stream;
    Stream.WriteBuffer(File.data(), int64_t(File.size()));
    Stream.SetPosition(0);
    TVevuzIzIO IO(nullptr);
    IO.Params->GifImageIndex = 1;
    EXPECT_EQ(IO.LoadGifFromStream(&Stream), 2);
    EXPECT_FALSE(IO.Aborting);
    // Each frame starts at 1,1 and is 2 wide and high, so the canvas ends at 1 + 2 = 3 both ways.
    EXPECT_EQ(IO.IEBitmap->GetWidth(), 3);
    EXPECT_EQ(IO.IEBitmap->GetHeight(), 3);
    // The bytes 4C 01 hold the 3-bit codes 4 (clear), 1 and 5 (end), so just the pixel at 1,1 is
    // coded. The pixel at 2,2 falls back to index 0, which is red; TRGB lists blue first.
    EXPECT_EQ(IO.IEBitmap->GetPixelRGB(2, 2), (TRGB{0, 0, 255}));

    // A wide first frame, then a tall one: the canvas may not grow to the
    // product of the two.
    auto Descriptor = [](int32_t W, int32_t H) {
        // Sizes are stored low byte first: 60000 is 0xEA60, written as 60 EA.
        return Bytes{0x2C, 0, 0, 0, 0, uint8_t(W), uint8_t(W >> 8), uint8_t(H), uint8_t(H >> 8), 0};
    };
    Bytes Grow = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 255, 0, 0, 0, 0, 255};
    for (auto [W, H] : {std::pair{60000, 1}, std::pair{1, 60000}}) {
        const Bytes D = Descriptor(W, H);
        Grow.insert(Grow.end(), D.begin(), D.end());
        Grow.insert(Grow.end(), {2, 2, 0x4C, 0x01, 0});
    }
    Grow.push_back(0x3B);
    Grow.resize(Grow.size() + 200, 0);  // enough bytes that the frames are not refused
    TMemoryStream GrowStream;
    GrowStream.WriteBuffer(Grow.data(), int64_t(Grow.size()));
    GrowStream.SetPosition(0);
    // GifImageIndex is still 1 from above, so both frames take part.
    EXPECT_EQ(IO.LoadGifFromStream(&GrowStream), 2);
    EXPECT_FALSE(IO.Aborting);
    EXPECT_EQ(IO.IEBitmap->GetWidth(), 60000);
    // The full product would be 3.6 thousand million pixels. At a width of 60000 the limit of
    // 16777216 allows at most 279 rows. The cast keeps the product from overflowing 32 bits.
    EXPECT_LE(int64_t(IO.IEBitmap->GetWidth()) * IO.IEBitmap->GetHeight(), int64_t(1) << 24);
}

TEST_F(VevuzIzIOGif, AGifPageOnThePdfRoad)
{
    REQUIRE_PEER_TOOL("qpdf", "pdftoppm");
    const std::string Gif = Dir / "page.gif";
    ASSERT_TRUE(peer::RunQuiet("convert -size 36x24 plasma:fractal -seed 5 -colors 64 '" + Gif + "'"));
    const std::string Pdf = Dir / "book.pdf";
    TVevuzIzIO IO(nullptr);
    // The paper has as many points as the picture has pixels, so one pixel fills one point.
    IO.Params->PdfPaperWidth = 36;
    IO.Params->PdfPaperHeight = 24;
    IO.CreatePdfFile(Pdf);
    IO.LoadFromFile(Gif);
    ASSERT_FALSE(IO.Aborting);
    IO.Params->PdfCompression = 0;
    IO.AddPdfPage();
    // The file must be closed before qpdf and pdftoppm read it.
    IO.ClosePdfFile();
    pdftest::ExpectQpdfAccepts(Pdf);

    // 288 dpi is 4 times 72, so each pixel becomes a 4 x 4 block and the page 144 x 96. The source
    // is enlarged by the same factor for an exact comparison.
    ASSERT_TRUE(peer::RunQuiet("pdftoppm -r 288 -singlefile '" + Pdf + "' '" + (Dir / "render") + "'"));
    const pdftest::Pnm Image = pdftest::ReadPnm(Dir / "render.ppm");
    ASSERT_EQ(Image.Width, 36 * 4);
    ASSERT_EQ(Image.Height, 24 * 4);
    const Bytes Source = peer::RunCaptureBytes("convert '" + Gif + "' -depth 8 rgb:-");
    EXPECT_TRUE(Image.Samples == pdftest::Enlarge(Source, 36, 3, 4));
}

}  // namespace
