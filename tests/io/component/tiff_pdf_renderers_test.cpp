// The program's road from TIFF files to a PDF, end to end: a three-page fax
// TIFF (Group 4, pages of different sizes) and an LZW colour TIFF with the
// horizontal predictor, both written by our TIFF writer, are loaded one
// page at a time through one component and added to one document. qpdf
// checks the document, poppler counts and measures its pages, and poppler,
// ghostscript and mupdf each render every page back to the picture it was
// made from, pixel for pixel.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "codecs/tiff/tiffilt.h"
#include "core/bitmap/iebitmap.h"
#include "io/component/vevuzizio.h"
#include "core/params/ioparams.h"
#include "core/params/progress_record.h"
#include "io/pdf/pdf_page_image.h"
#include "platform/system/streams.h"
#include "tests/io/pdf/pdf_test_support.h"

namespace {

// TIOParamsVals.TiffCompression codes.
constexpr uint8_t TiffG4 = 4, TiffLzw = 5;

// A scanned-letter look: a frame, a filled block, a disc, a diagonal and
// lines of "words" made of small glyph cells, all different for each Seed.
bool LetterInk(int32_t X, int32_t Y, int32_t W, int32_t H, uint32_t Seed)
{
    if (X < 2 || Y < 2 || X >= W - 2 || Y >= H - 2)
        return true;
    if (X >= W / 8 && X < W / 3 && Y >= H / 10 && Y < H / 4)
        return true;
    const int32_t Dx = X - 2 * W / 3, Dy = Y - H / 4, R = std::min(W, H) / 7;
    if (Dx * Dx + Dy * Dy <= R * R)
        return true;
    if (X == int32_t(int64_t(Y) * W / H))
        return true;
    // Text: lines 12 rows apart, glyphs 5 x 8 in cells of 6, a blank cell
    // now and then between words.
    if (X < W / 12 || X >= W - W / 12 || Y < H / 2 || Y >= H - H / 10)
        return false;
    const int32_t Line = (Y - H / 2) / 12, Row = (Y - H / 2) % 12, Cell = X / 6, Column = X % 6;
    if (Row >= 8 || Column == 5 || (uint32_t(Cell * 7 + Line * 3) + Seed) % 9 == 0)
        return false;
    uint64_t Glyph = (uint64_t(Cell) * 0x9E3779B97F4A7C15u) ^ (uint64_t(Line + 1) << 32) ^ Seed;
    Glyph ^= Glyph >> 29;
    Glyph *= 0xBF58476D1CE4E5B9u;
    Glyph ^= Glyph >> 32;
    return (Glyph >> (Row * 5 + Column)) & 1;
}

// A 1-bit page (set bits white, as the library keeps them).
std::unique_ptr<TIEBitmap> LetterPage(int32_t W, int32_t H, uint32_t Seed)
{
    auto B = std::make_unique<TIEBitmap>(W, H, ie1g);
    for (int32_t Y = 0; Y < H; ++Y) {
        uint8_t* Row = B->GetScanline(Y);
        for (int32_t X = 0; X < W; ++X) {
            const uint8_t Bit = uint8_t(0x80 >> (X % 8));
            Row[X / 8] = LetterInk(X, Y, W, H, Seed) ? uint8_t(Row[X / 8] & ~Bit) : uint8_t(Row[X / 8] | Bit);
        }
    }
    return B;
}

// Gradients in every channel (what the predictor is for), a flat band, a
// disc with a hard edge and a block of one-pixel checks.
std::unique_ptr<TIEBitmap> ColourPage(int32_t W, int32_t H)
{
    return pdftest::PictureOf(W, H, [=](int32_t X, int32_t Y) -> std::array<int32_t, 3> {
        if (X < W / 5)
            return {90, 30, 200};
        const int32_t Dx = X - W / 2, Dy = Y - H / 2;
        if (Dx * Dx + Dy * Dy <= H * H / 16)
            return {250, 240, 10};
        if (X >= W - 16 && Y >= H - 16)
            return (X + Y) % 2 ? std::array<int32_t, 3>{0, 0, 0} : std::array<int32_t, 3>{255, 255, 255};
        return {X * 255 / (W - 1), Y * 255 / (H - 1), ((X + Y) * 5) & 255};
    });
}

// Pages appended one by one by our TIFF writer into one file.
void WriteFaxTiff(const std::vector<TIEBitmap*>& Pages, const std::string& File)
{
    TMemoryStream Stream;
    for (size_t I = 0; I < Pages.size(); ++I) {
        TIOParamsVals Params(nullptr);
        Params.BitsPerSample = 1;
        Params.SamplesPerPixel = 1;
        Params.TiffCompression = TiffG4;
        Params.TiffImageIndex = int32_t(I);  // after the pages written so far
        bool Aborting = false;
        TIEProgressRecord Progress;
        Progress.Aborting = &Aborting;
        Stream.SetPosition(0);
        EXPECT_EQ(TiffEncodeStream(&Stream, I > 0, Pages[I], Params, Progress), int32_t(I + 1));
        ASSERT_FALSE(Aborting) << "page " << I;
    }
    ASSERT_TRUE(peer::WriteFileBytes(File, Stream.Memory(), size_t(Stream.GetSize())));
}

size_t Occurrences(const std::string& Text, const std::string& Part)
{
    size_t N = 0;
    for (size_t At = Text.find(Part); At != std::string::npos; At = Text.find(Part, At + 1))
        ++N;
    return N;
}

TEST(TiffPdfRenderers, FaxAndColourTiffPagesRenderAsTheirPictures)
{
    REQUIRE_PEER_TOOL("tiffinfo", "qpdf", "pdfinfo", "pdfimages", "pdftoppm", "gs", "mutool");
    pdftest::ScratchDir Dir;

    // Three fax pages of different sizes, widths not all whole bytes.
    std::vector<std::unique_ptr<TIEBitmap>> Fax;
    Fax.push_back(LetterPage(240, 180, 1));
    Fax.push_back(LetterPage(157, 223, 2));
    Fax.push_back(LetterPage(301, 101, 3));
    const std::string FaxFile = Dir / "letter.tif", ColourFile = Dir / "colour.tif";
    ASSERT_NO_FATAL_FAILURE(WriteFaxTiff({Fax[0].get(), Fax[1].get(), Fax[2].get()}, FaxFile));
    auto Colour = ColourPage(131, 87);
    {
        TVevuzIzIO IO(nullptr);
        IO.IEBitmap->Assign(Colour.get());
        IO.Params->TiffCompression = TiffLzw;
        IO.SaveToFile(ColourFile);
        ASSERT_FALSE(IO.Aborting);
    }
    // The files are what this test is about, in libtiff's words.
    const std::string FaxInfo = peer::RunTool("tiffinfo '" + FaxFile + "'");
    EXPECT_EQ(Occurrences(FaxInfo, "TIFF Directory at offset"), 3u) << FaxInfo;
    EXPECT_EQ(Occurrences(FaxInfo, "Compression Scheme: CCITT Group 4"), 3u) << FaxInfo;
    const std::string ColourInfo = peer::RunTool("tiffinfo '" + ColourFile + "'");
    EXPECT_NE(ColourInfo.find("Compression Scheme: LZW"), std::string::npos) << ColourInfo;
    EXPECT_NE(ColourInfo.find("Predictor: horizontal differencing"), std::string::npos) << ColourInfo;
    EXPECT_NE(ColourInfo.find("Samples/Pixel: 3"), std::string::npos) << ColourInfo;

    // The road: each page loaded by its index and added on a page of its
    // own size, so that 72 dpi shows one picture pixel per device pixel.
    struct TPage {
        std::string File;
        int32_t Index;
        TIEBitmap* Picture;
        uint8_t Compression;
    };
    const TPage Pages[] = {
        {FaxFile, 0, Fax[0].get(), iepdfG4},
        {FaxFile, 1, Fax[1].get(), iepdfG4},
        {FaxFile, 2, Fax[2].get(), iepdfG4},
        {ColourFile, 0, Colour.get(), iepdfLzw},
    };
    const std::string Pdf = Dir / "road.pdf";
    {
        TVevuzIzIO IO(nullptr);
        IO.CreatePdfFile(Pdf);
        for (const TPage& Page : Pages) {
            SCOPED_TRACE(Page.File + " page " + std::to_string(Page.Index));
            IO.Params->SetImageIndex(Page.Index);
            IO.LoadFromFile(Page.File);
            ASSERT_FALSE(IO.Aborting);
            ASSERT_EQ(IO.IEBitmap->GetWidth(), Page.Picture->GetWidth());
            ASSERT_EQ(IO.IEBitmap->GetHeight(), Page.Picture->GetHeight());
            IO.Params->PdfPaperWidth = Page.Picture->GetWidth();
            IO.Params->PdfPaperHeight = Page.Picture->GetHeight();
            IO.Params->PdfCompression = Page.Compression;
            IO.AddPdfPage();
            ASSERT_FALSE(IO.Aborting);
        }
        IO.ClosePdfFile();
        ASSERT_FALSE(IO.Aborting);
    }

    pdftest::ExpectQpdfAccepts(Pdf);
    const std::string Info = peer::RunTool("pdfinfo -f 1 -l 4 '" + Pdf + "'");
    EXPECT_NE(Info.find("Pages:           4\n"), std::string::npos) << Info;
    for (size_t I = 0; I < std::size(Pages); ++I) {
        const std::string Size = "Page    " + std::to_string(I + 1) +
                                 " size:  " + std::to_string(Pages[I].Picture->GetWidth()) + " x " +
                                 std::to_string(Pages[I].Picture->GetHeight()) + " pts";
        EXPECT_NE(Info.find(Size), std::string::npos) << Size << "\n" << Info;
    }
    // page num type width height color comp bpc enc (poppler names no LZW:
    // an LZW image is listed as "image", so the filter is looked up too)
    const std::string Images = peer::RunTool("pdfimages -list '" + Pdf + "'");
    EXPECT_NE(Images.find("   1     0 image     240   180  gray    1   1  ccitt"), std::string::npos) << Images;
    EXPECT_NE(Images.find("   2     1 image     157   223  gray    1   1  ccitt"), std::string::npos) << Images;
    EXPECT_NE(Images.find("   3     2 image     301   101  gray    1   1  ccitt"), std::string::npos) << Images;
    EXPECT_NE(Images.find("   4     3 image     131    87  rgb     3   8  image"), std::string::npos) << Images;
    EXPECT_EQ(Occurrences(peer::ReadFileText(Pdf), "/LZWDecode"), 1u);

    // Poppler smooths an image drawn at its own size (it interpolates unless
    // it enlarges four times or more), so it draws at 288 dpi and each
    // picture pixel must come out as an exact 4 x 4 block; ghostscript and
    // mupdf draw at 72 dpi, one device pixel per picture pixel.
    const struct {
        const char* Renderer;
        int32_t Scale;
    } Renderers[] = {{"pdftoppm", 4}, {"gs", 1}, {"mutool", 1}};
    for (const auto& R : Renderers) {
        for (size_t I = 0; I < std::size(Pages); ++I) {
            const std::string Where = std::string(R.Renderer) + " page " + std::to_string(I + 1);
            SCOPED_TRACE(Where);
            TIEBitmap& Picture = *Pages[I].Picture;
            const bool Grey = Picture.GetPixelFormat() == ie1g;
            const pdftest::Pnm Image = pdftest::RenderPage(R.Renderer, Pdf, int32_t(I + 1), Grey, 72 * R.Scale,
                                                           Dir / (std::string(R.Renderer) + std::to_string(I + 1)));
            ASSERT_EQ(Image.Magic, Grey ? "P5" : "P6");
            ASSERT_EQ(Image.Width, Picture.GetWidth() * R.Scale);
            ASSERT_EQ(Image.Height, Picture.GetHeight() * R.Scale);
            const std::vector<uint8_t> Expected =
                pdftest::Enlarge(Grey ? pdftest::GreySamples(Picture) : pdftest::RgbSamples(Picture),
                                 Picture.GetWidth(), Grey ? 1 : 3, R.Scale);
            ASSERT_EQ(Image.Samples.size(), Expected.size());
            size_t Wrong = 0;
            for (size_t K = 0; K < Expected.size(); ++K)
                Wrong += Image.Samples[K] != Expected[K];
            EXPECT_EQ(Wrong, 0u) << "samples that differ from the picture";
        }
    }
}

}  // namespace
