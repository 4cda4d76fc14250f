// The parameters preview dialog's model: the pages a request shows, the
// lists and their values, numbers typed into edits, and above all that a
// page's trial save gives the very bytes a real save with the parameters
// it writes back gives, which the formats' own tools then read as asked.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "core/bitmap/iebitmap.h"
#include "core/streams/iestreams.h"
#include "dialogs/previews/previews_model.h"
#include "io/component/vevuzizio.h"
#include "core/params/ioparams.h"
#include "io/registry/format_registry.h"
#include "tests/peer_tools.h"
#include "tests/platform/system/scratch_dir.h"

namespace {

TEST(PreviewsPages, AutomaticPagesAndThePageToOpenWith)
{
    bool Any = false;
    // {2} for a BMP: the BMP page only; for a PNM: nothing to show.
    EXPECT_EQ(SelectPreviewsPages(PreviewsAuto, ioBMP, Any), PreviewsAuto | PreviewsBMP);
    EXPECT_TRUE(Any);
    EXPECT_EQ(SelectPreviewsPages(PreviewsAuto, ioPXM, Any), PreviewsAuto);
    EXPECT_FALSE(Any);
    SelectPreviewsPages(0, ioJPEG, Any);
    EXPECT_FALSE(Any);
    EXPECT_EQ(SelectPreviewsPages(PreviewsAuto, ioJ2K, Any), PreviewsAuto | PreviewsJ2K);

    // Full and simplified pages of one format never show together.
    EXPECT_TRUE(PreviewsPageShown(ppTIFF2, PreviewsTIFF, true));
    EXPECT_FALSE(PreviewsPageShown(ppTIFF1, PreviewsTIFF, true));
    EXPECT_TRUE(PreviewsPageShown(ppTIFF1, PreviewsAll, false));
    EXPECT_FALSE(PreviewsPageShown(ppGIF1, PreviewsTIFF, false));
    EXPECT_TRUE(PreviewsPageShown(ppPNG, PreviewsAll, true));

    EXPECT_EQ(PreviewsStartPage(PreviewsAll, false, ioGIF), ppGIF1);
    EXPECT_EQ(PreviewsStartPage(PreviewsAll, true, ioTIFF), ppTIFF2);
    EXPECT_EQ(PreviewsStartPage(PreviewsAll, true, ioPNG), ppPNG);
    // A type whose page is not shown: the first page shown.
    EXPECT_EQ(PreviewsStartPage(PreviewsBMP | PreviewsPCX, true, ioJPEG), ppBMP);
    // OK on the GIF page writes a GIF, whatever the file was.
    TIOParamsVals Params(nullptr);
    Params.FileType = ioTIFF;
    WritePreviewsCopy(ppGIF1, LoadPreviewsCopy(Params), Params);
    EXPECT_EQ(Params.FileType, ioGIF);
}

TEST(PreviewsLists, TiffCompressionWithAndWithoutLzw)
{
    EXPECT_EQ(TiffCompressionItems(false).size(), 8u);
    EXPECT_EQ(TiffCompressionItems(false)[7], "ZIP");
    EXPECT_EQ(TiffCompressionItems(true)[5], "LZW");
    struct TCase {
        uint8_t Value;
        bool Lzw;
        int32_t Index;
    };
    const TCase Cases[] = {{0, false, 0}, {4, false, 4}, {7, false, 5}, {8, false, 6}, {9, false, 7},
                           {5, true, 5},  {7, true, 6},  {9, true, 8},  {6, true, 0},  {10, false, 0}};
    for (const TCase& C : Cases) {
        EXPECT_EQ(TiffCompressionIndex(C.Value, C.Lzw), C.Index) << int(C.Value);
        if (C.Value != 6 && C.Value != 10) {
            EXPECT_EQ(TiffCompressionValue(C.Index, C.Lzw), C.Value);
        }
    }
    // A stored LZW without a compressor still shows as LZW, and goes back
    // unchanged (never as PackBits).
    TPreviewsCopy Copy;
    Copy.TiffLzwCompress = nullptr;
    Copy.TiffCompression = 5;
    ASSERT_TRUE(TiffLzwListed(Copy));
    const int32_t Shown = TiffCompressionIndex(Copy.TiffCompression, TiffLzwListed(Copy));
    EXPECT_EQ(TiffCompressionItems(true)[size_t(Shown)], "LZW");
    TIOParamsVals Params(nullptr);
    WritePreviewsCopy(ppTIFF1, Copy, Params);
    EXPECT_EQ(Params.TiffCompression, 5);
    Copy.TiffCompression = 0;
    EXPECT_FALSE(TiffLzwListed(Copy));
}

TEST(PreviewsLists, ColourChoicesBothWays)
{
    struct TCase {
        TPreviewsPage Page;
        int32_t Samples, Bits, Index;
    };
    const TCase Cases[] = {{ppTIFF1, 1, 1, 0}, {ppTIFF1, 1, 3, 1}, {ppTIFF1, 1, 6, 2}, {ppTIFF1, 1, 16, 3},
                           {ppTIFF1, 3, 8, 4}, {ppTIFF1, 4, 8, 4}, {ppTIFF2, 3, 8, 3}, {ppBMP, 3, 5, 3},
                           {ppPCX, 1, 4, 1},   {ppPNG, 1, 4, 1},   {ppTGA, 3, 8, 2},   {ppGIF1, 1, 5, 4}};
    for (const TCase& C : Cases)
        EXPECT_EQ(PreviewsColorIndex(C.Page, C.Samples, C.Bits), C.Index) << C.Page << " " << C.Bits;
    EXPECT_EQ(PreviewsColorValue(ppBMP, 4), (std::pair<int32_t, int32_t>{3, 8}));
    EXPECT_EQ(PreviewsColorValue(ppGIF2, 2), (std::pair<int32_t, int32_t>{1, 3}));
    EXPECT_EQ(PreviewsColorItems(ppTIFF2).back(), "16777216");
}

TEST(PreviewsLists, NumbersTypedIntoEdits)
{
    EXPECT_EQ(PreviewsNumber("75", 50), 75);
    EXPECT_EQ(PreviewsNumber(" 12 ", 0), 12);
    EXPECT_EQ(PreviewsNumber("abc", 50), 50);
    EXPECT_EQ(PreviewsNumber("", 1000), 1000);
    EXPECT_EQ(PreviewsNumber("12x", 0), 0);
    EXPECT_EQ(PreviewsNumber("99999999999", 7), 7);
}

// A 96 x 64 picture of gradients and a few hard edges.
void FillSource(TIEBitmap& Bitmap)
{
    Bitmap.Allocate(96, 64, ie24RGB);
    for (int32_t Y = 0; Y < 64; ++Y)
        for (int32_t X = 0; X < 96; ++X) {
            TRGB& P = *Bitmap.PixelRGBPtr(X, Y);
            P = TRGB{uint8_t(X * 2), uint8_t(Y * 4), uint8_t((X / 16 + Y / 16) % 2 ? 230 : 20)};
        }
}

std::string Slurp(const std::string& File)
{
    std::ifstream In(File, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), {});
}

TEST(PreviewsTrial, EveryPagesTrialIsTheBytesOfARealSaveThatThePeersRead)
{
    struct TCase {
        TPreviewsPage Page;
        const char* Ext;
        std::function<void(TPreviewsCopy&)> Choose;
        const char* Tool;      // run on the real file
        const char* Expected;  // in the tool's report
    };
    const TCase Cases[] = {
        {ppJPEG1, "jpg", [](TPreviewsCopy& C) { C.JpegQuality = 35; C.JpegProgressive = true; },
         "djpeg -verbose -verbose %s 2>&1 >/dev/null", "Start Of Frame 0xc2"},
        {ppJPEG2, "jpg", [](TPreviewsCopy& C) { C.JpegQuality = 95; }, "djpeg -verbose %s 2>&1 >/dev/null",
         "JFIF"},
        {ppTIFF1, "tif", [](TPreviewsCopy& C) { C.TiffCompression = 8; C.TiffPhotometric = 2; },
         "tiffinfo %s", "PackBits"},
        {ppTIFF2, "tif", [](TPreviewsCopy& C) {
             C.TiffCompression = 4; C.TiffSamples = 1; C.TiffBits = 1; C.TiffPhotometric = 1; },
         "tiffinfo %s", "CCITT Group 4"},
        {ppGIF1, "gif", [](TPreviewsCopy& C) { C.GifBits = 4; C.GifInterlaced = true; }, "giftext %s",
         "Image is Interlaced"},
        {ppGIF2, "gif", [](TPreviewsCopy& C) { C.GifBits = 3; }, "giftext %s", "BitsPerPixel = 3"},
        {ppBMP, "bmp", [](TPreviewsCopy& C) { C.Samples = 1; C.Bits = 8; C.BmpCompression = 1; },
         "identify -format '%%[compression] %%z %%k' %s", "RLE"},
        {ppPCX, "pcx", [](TPreviewsCopy& C) { C.Samples = 1; C.Bits = 4; }, "identify -format '%%w' %s",
         "96"},
        {ppPNG, "png", [](TPreviewsCopy& C) { C.Samples = 1; C.Bits = 8; C.PngInterlaced = true; },
         "pngcheck -v %s", "interlaced"},
        {ppTGA, "tga", [](TPreviewsCopy& C) { C.TgaCompressed = true; }, "identify -format '%%[compression]' %s",
         "RLE"},
        {ppJ2K, "j2k", [](TPreviewsCopy& C) { C.J2kRate = 0.2; C.J2kColorSpace = 1; }, "opj_dump -i %s",
         "numcomps=3"},
    };
    ScratchDir Dir;
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Ext);
        TIEBitmap Source;
        FillSource(Source);
        // The user's parameters, and the copy the page edits.
        TIOParamsVals Params(nullptr);
        TPreviewsCopy Copy = LoadPreviewsCopy(Params);
        Case.Choose(Copy);

        // The trial: the source's component starts from the parameters.
        auto Trial = TVevuzIzIO::CreateForBitmap(&Source);
        Trial->Params->Assign(&Params);
        TMemoryStream Stream;
        SavePreviewsTrial(Case.Page, Copy, *Trial, Stream);
        ASSERT_FALSE(Trial->Aborting);
        const std::string TrialBytes(static_cast<const char*>(Stream.Memory()), size_t(Stream.GetSize()));
        ASSERT_GT(TrialBytes.size(), 16u);

        // OK, then a real save with the parameters written back.
        WritePreviewsCopy(Case.Page, Copy, Params);
        TIEBitmap Again;
        FillSource(Again);
        auto Real = TVevuzIzIO::CreateForBitmap(&Again);
        Real->Params->Assign(&Params);
        const std::string File = Dir / (std::string("real.") + Case.Ext);
        Real->SaveToFile(File);
        ASSERT_FALSE(Real->Aborting);
        EXPECT_EQ(Slurp(File), TrialBytes);

        char Command[512];
        std::snprintf(Command, sizeof Command, Case.Tool, File.c_str());
        const std::string Tool = std::string(Case.Tool).substr(0, std::string(Case.Tool).find(' '));
        REQUIRE_PEER_TOOL(Tool);
        const std::string Report = peer::RunCapture(Command);
        EXPECT_NE(Report.find(Case.Expected), std::string::npos) << Command << "\n" << Report;
    }
}

}  // namespace
