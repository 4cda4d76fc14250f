// What the PDF readers of the world make of our documents: qpdf checks the
// structure, poppler reports pages, sizes, strings and images, and poppler,
// ghostscript and mupdf render the pages, which must equal the pictures.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "core/streams/safe_file_stream.h"
#include "io/component/vevuzizio.h"
#include "io/pdf/pdf_document.h"
#include "tests/io/pdf/pdf_test_support.h"

using namespace pdftest;

namespace {

struct TestPage {
    std::unique_ptr<TIEBitmap> Picture;
    uint8_t Compression;
    // Mean sample difference the page may show (its coding is lossy).
    double MaxMeanError = 0;
};

class PdfPeers : public testing::Test {
protected:
    // Writes one page per picture, each page exactly the picture's size so
    // that a render at 72 dpi shows it pixel for pixel.
    std::string WriteDocument(const std::string& Name, std::vector<TestPage>& Pages)
    {
        const std::string File = Dir / Name;
        TIESafeFileStream Stream(File);
        auto Doc = PdfDocCreate();
        for (TestPage& Page : Pages) {
            Params.PdfPaperWidth = Page.Picture->GetWidth();
            Params.PdfPaperHeight = Page.Picture->GetHeight();
            Params.PdfCompression = Page.Compression;
            PdfDocAddImage(Doc.get(), Page.Picture.get(), Params, Progress);
        }
        PdfDocClose(Doc, &Stream, Params);
        Stream.Commit();
        return File;
    }

    // Renders page N at 72 x Scale dpi with the named renderer, as PNM (grey
    // for a 1-bit picture, else colour). Empty Magic when the renderer is
    // missing or failed.
    Pnm Render(const std::string& Renderer, const std::string& File, int32_t N, bool Grey, int32_t Scale)
    {
        return RenderPage(Renderer, File, N, Grey, 72 * Scale, Dir / (Renderer + "-" + std::to_string(N)));
    }

    // Every page must show its picture: pixel for pixel when MaxMeanError is
    // 0, else with a mean sample difference of at most MaxMeanError (lossy
    // pages). Poppler smooths an image drawn at its own size (it interpolates
    // unless it enlarges four times or more), so its pages are rendered four
    // times larger and each pixel must come out as a 4 x 4 block.
    void ExpectRendersEqual(const std::string& File, std::vector<TestPage>& Pages,
                            const std::vector<std::string>& Renderers, double MaxMeanError = 0)
    {
        for (const std::string& Renderer : Renderers) {
            const int32_t Scale = Renderer == "pdftoppm" ? 4 : 1;
            for (size_t I = 0; I < Pages.size(); ++I) {
                TIEBitmap& Picture = *Pages[I].Picture;
                const bool Grey = Picture.GetPixelFormat() == ie1g;
                const Pnm Image = Render(Renderer, File, int32_t(I + 1), Grey, Scale);
                const std::string Where =
                    Renderer + " page " + std::to_string(I + 1) + " compression " + std::to_string(Pages[I].Compression);
                ASSERT_FALSE(Image.Magic.empty()) << Where;
                ASSERT_EQ(Image.Width, Picture.GetWidth() * Scale) << Where;
                ASSERT_EQ(Image.Height, Picture.GetHeight() * Scale) << Where;
                const std::vector<uint8_t> Expected =
                    Enlarge(Grey ? GreySamples(Picture) : RgbSamples(Picture), Picture.GetWidth(), Grey ? 1 : 3, Scale);
                ASSERT_EQ(Image.Samples.size(), Expected.size()) << Where;
                const double Allowed = std::max(MaxMeanError, Pages[I].MaxMeanError);
                if (Allowed == 0) {
                    EXPECT_TRUE(Image.Samples == Expected) << Where;
                    continue;
                }
                double Sum = 0;
                for (size_t K = 0; K < Expected.size(); ++K)
                    Sum += std::abs(int(Image.Samples[K]) - int(Expected[K]));
                EXPECT_LE(Sum / double(Expected.size()), Allowed) << Where;
            }
        }
    }

    FixedClockScope Clock;
    ScratchDir Dir;
    TIOParamsVals Params{nullptr};
    TIEProgressRecord Progress;
};

}  // namespace

TEST_F(PdfPeers, UncompressedAndRunLengthPagesRenderAsThePictures)
{
    REQUIRE_PEER_TOOL("pdftoppm", "gs", "mutool", "qpdf");
    std::vector<TestPage> Pages;
    Pages.push_back({BilevelPicture(37, 23), 0});
    Pages.push_back({BilevelPicture(70, 41), 1});
    Pages.push_back({ColourPicture(29, 17), 0});
    Pages.push_back({ColourPicture(40, 30), 1});  // colour RunLength is stored as it is
    const std::string File = WriteDocument("pages.pdf", Pages);
    ExpectQpdfAccepts(File);
    ExpectRendersEqual(File, Pages, {"pdftoppm", "gs", "mutool"});
}

TEST_F(PdfPeers, PopplerReportsPagesSizesAndStrings)
{
    REQUIRE_PEER_TOOL("pdfinfo", "pdfimages", "qpdf");
    Params.PdfTitle = "季度报告 2024";
    Params.PdfAuthor = "Zoë (QA)";
    Params.PdfSubject = "Scans";
    Params.PdfCreator = "Quirebind";
    std::vector<TestPage> Pages;
    Pages.push_back({BilevelPicture(300, 200), 1});
    Pages.push_back({ColourPicture(120, 160), 0});
    const std::string File = WriteDocument("info.pdf", Pages);
    ExpectQpdfAccepts(File);

    const std::string Info = RunTool("pdfinfo -f 1 -l 2 '" + File + "'");
    EXPECT_NE(Info.find("Title:           季度报告 2024\n"), std::string::npos) << Info;
    EXPECT_NE(Info.find("Author:          Zoë (QA)\n"), std::string::npos) << Info;
    EXPECT_NE(Info.find("Subject:         Scans\n"), std::string::npos) << Info;
    EXPECT_NE(Info.find("Creator:         Quirebind\n"), std::string::npos) << Info;
    EXPECT_NE(Info.find("Pages:           2\n"), std::string::npos) << Info;
    EXPECT_NE(Info.find("PDF version:     1.4\n"), std::string::npos) << Info;
    EXPECT_NE(Info.find("Page    1 size:  300 x 200 pts"), std::string::npos) << Info;
    EXPECT_NE(Info.find("Page    2 size:  120 x 160 pts"), std::string::npos) << Info;
    EXPECT_NE(Info.find("CreationDate:"), std::string::npos) << Info;

    // page num type width height color comp bpc enc ...
    const std::string Images = RunTool("pdfimages -list '" + File + "'");
    EXPECT_NE(Images.find("   1     0 image     300   200  gray    1   1  image"), std::string::npos) << Images;
    EXPECT_NE(Images.find("   2     1 image     120   160  rgb     3   8  image"), std::string::npos) << Images;
}

TEST_F(PdfPeers, EmptyDocumentIsValid)
{
    REQUIRE_PEER_TOOL("qpdf");
    std::vector<TestPage> None;
    const std::string File = WriteDocument("empty.pdf", None);
    // (poppler refuses a document without pages; qpdf and the format accept it)
    ExpectQpdfAccepts(File);
}

TEST_F(PdfPeers, FaxAndLzwPagesRenderAsThePictures)
{
    REQUIRE_PEER_TOOL("pdftoppm", "gs", "mutool", "qpdf", "pdfimages");
    std::vector<TestPage> Pages;
    Pages.push_back({BilevelPicture(37, 23), 2});
    Pages.push_back({BilevelPicture(203, 97), 2});
    Pages.push_back({BilevelPicture(37, 23), 3});
    Pages.push_back({BilevelPicture(203, 97), 3});
    Pages.push_back({BilevelPicture(70, 41), 5});
    Pages.push_back({ColourPicture(45, 31), 5});
    const std::string File = WriteDocument("fax.pdf", Pages);
    ExpectQpdfAccepts(File);
    ExpectRendersEqual(File, Pages, {"pdftoppm", "gs", "mutool"});
    {
        const std::string Images = RunTool("pdfimages -list '" + File + "'");
        EXPECT_NE(Images.find("   1     0 image      37    23  gray    1   1  ccitt"), std::string::npos) << Images;
        EXPECT_NE(Images.find("   3     2 image      37    23  gray    1   1  ccitt"), std::string::npos) << Images;
        EXPECT_NE(Images.find("   6     5 image      45    31  rgb     3   8  image"), std::string::npos) << Images;
    }
}

TEST_F(PdfPeers, JpegPagesMatchTheColourSpaceTheyDeclare)
{
    REQUIRE_PEER_TOOL("pdftoppm", "gs", "mutool", "qpdf", "pdfimages");
    // A grey picture held as 24-bit colour, as the I/O component hands it on.
    auto GreyPicture = PhotoPicture(48, 32);
    for (int32_t Y = 0; Y < 32; ++Y) {
        uint8_t* Row = GreyPicture->GetScanline(Y);
        for (int32_t X = 0; X < 48; ++X)
            Row[X * 3] = Row[X * 3 + 1] = Row[X * 3 + 2];
    }
    std::vector<TestPage> Pages;
    Pages.push_back({PhotoPicture(64, 48), 4});
    Pages.push_back({PhotoPicture(64, 48), 4});
    Pages.push_back({std::move(GreyPicture), 4});
    Pages.push_back({PhotoPicture(64, 48), 4});
    Pages.push_back({BilevelPicture(64, 48), 4});  // a 1-bit page is never DCT: Group 3

    // What the last JPEG read into the parameters left: grey before pages 2
    // and 3, CMYK before page 4, RGB (no colour transform) before page 1.
    // Only the grey picture may become grey.
    const uint8_t Left[] = {0, 1, 1, 3, 2};
    const std::string File = Dir / "jpeg.pdf";
    {
        TIESafeFileStream Stream(File);
        auto Doc = PdfDocCreate();
        for (size_t I = 0; I < Pages.size(); ++I) {
            Params.PdfPaperWidth = Pages[I].Picture->GetWidth();
            Params.PdfPaperHeight = Pages[I].Picture->GetHeight();
            Params.PdfCompression = 4;
            Params.JpegColorSpace = Left[I];
            PdfDocAddImage(Doc.get(), Pages[I].Picture.get(), Params, Progress);
            EXPECT_EQ(Params.JpegColorSpace, Left[I]);  // the caller's value stays
        }
        PdfDocClose(Doc, &Stream, Params);
        Stream.Commit();
    }
    ExpectQpdfAccepts(File);
    {
        const std::string Images = RunTool("pdfimages -list '" + File + "'");
        EXPECT_NE(Images.find("   1     0 image      64    48  rgb     3   8  jpeg"), std::string::npos) << Images;
        EXPECT_NE(Images.find("   2     1 image      64    48  rgb     3   8  jpeg"), std::string::npos) << Images;
        EXPECT_NE(Images.find("   3     2 image      48    32  gray    1   8  jpeg"), std::string::npos) << Images;
        EXPECT_NE(Images.find("   4     3 image      64    48  rgb     3   8  jpeg"), std::string::npos) << Images;
        EXPECT_NE(Images.find("   5     4 image      64    48  gray    1   1  ccitt"), std::string::npos) << Images;
    }
    std::vector<TestPage> Lossy;
    for (size_t I = 0; I < 4; ++I)
        Lossy.push_back(std::move(Pages[I]));
    ExpectRendersEqual(File, Lossy, {"pdftoppm", "gs", "mutool"}, 2.0);
}

TEST_F(PdfPeers, FourPagesOfTheProgramsCompressions)
{
    REQUIRE_PEER_TOOL("pdftoppm", "gs", "mutool", "qpdf", "pdfimages");
    // One document of the program's four compressions: 1-bit pages with G4
    // and G3, a colour page with JPEG and a colour page with the run-length
    // code (which colour pages store uncompressed).
    std::vector<TestPage> Pages;
    Pages.push_back({BilevelPicture(120, 90), 2});
    Pages.push_back({BilevelPicture(97, 131), 3});
    Pages.push_back({PhotoPicture(120, 90), 4, 2.0});
    Pages.push_back({ColourPicture(75, 50), 1});
    const std::string File = WriteDocument("four.pdf", Pages);
    ExpectQpdfAccepts(File);
    {
        const std::string Images = RunTool("pdfimages -list '" + File + "'");
        EXPECT_NE(Images.find("   1     0 image     120    90  gray    1   1  ccitt"), std::string::npos) << Images;
        EXPECT_NE(Images.find("   2     1 image      97   131  gray    1   1  ccitt"), std::string::npos) << Images;
        EXPECT_NE(Images.find("   3     2 image     120    90  rgb     3   8  jpeg"), std::string::npos) << Images;
        EXPECT_NE(Images.find("   4     3 image      75    50  rgb     3   8  image"), std::string::npos) << Images;
    }
    ExpectRendersEqual(File, Pages, {"pdftoppm", "gs", "mutool"});
}

// PNG and GIF pictures that ImageMagick made go the program's road (load,
// add a page, close) and every renderer shows each page as the picture the
// component loaded, pixel for pixel.
TEST_F(PdfPeers, PngAndGifPagesRenderAsTheLoadedPictures)
{
    REQUIRE_PEER_TOOL("convert", "qpdf");
    auto Source = ColourPicture(41, 27);
    ASSERT_TRUE(peer::WritePnm(*Source, Dir / "source.ppm"));
    const struct {
        const char* Name;
        const char* Options;
    } Files[] = {
        {"rgba.png", "-alpha set -channel A -fx 'i/w' +channel -define png:color-type=6"},
        {"palette.png", "-colors 16 -define png:color-type=3"},
        {"frame.gif", "-colors 32"},
    };
    std::vector<TestPage> Pages;
    TVevuzIzIO IO(nullptr);
    IO.Params->PdfCompression = 0;
    IO.CreatePdfFile(Dir / "pictures.pdf");
    for (const auto& F : Files) {
        SCOPED_TRACE(F.Name);
        ASSERT_TRUE(peer::RunQuiet(std::string("convert '") + (Dir / "source.ppm") + "' " + F.Options + " '" +
                             (Dir / F.Name) + "'"));
        IO.LoadFromFile(Dir / F.Name);
        ASSERT_FALSE(IO.Aborting);
        IO.Params->PdfPaperWidth = IO.IEBitmap->GetWidth();
        IO.Params->PdfPaperHeight = IO.IEBitmap->GetHeight();
        IO.AddPdfPage();
        ASSERT_FALSE(IO.Aborting);
        // The page holds the picture as the writer took it: 24-bit colour,
        // any transparency over white paper.
        auto Page = std::make_unique<TIEBitmap>();
        Page->Assign(IO.IEBitmap);
        ASSERT_TRUE(Page->SetPixelFormat(ie24RGB));
        if (Page->HasAlphaChannel()) {
            TIEBitmap& Alpha = *Page->GetAlphaChannel();
            for (int32_t Y = 0; Y < Page->GetHeight(); ++Y)
                for (int32_t X = 0; X < Page->GetWidth(); ++X) {
                    uint8_t* P = Page->GetScanline(Y) + X * 3;
                    const int A = Alpha.GetScanline(Y)[X];
                    for (int C = 0; C < 3; ++C)
                        P[C] = uint8_t((P[C] * A + 255 * (255 - A) + 127) / 255);
                }
        }
        Page->RemoveAlphaChannel(false, 0);
        ASSERT_TRUE(Page->SetPixelFormat(ie24RGB));
        Pages.push_back({std::move(Page), 0});
    }
    IO.ClosePdfFile();
    ExpectQpdfAccepts(Dir / "pictures.pdf");
    ExpectRendersEqual(Dir / "pictures.pdf", Pages, {"pdftoppm", "gs", "mutool"});
}

// A transparent pixel shows the white paper under it, not the colour a PNG
// or a GIF keeps hidden there; half-transparent ones are mixed with white.
// Each zone of the pictures is checked at its centre in poppler's render.
TEST_F(PdfPeers, TransparentPixelsShowTheWhitePaper)
{
    REQUIRE_PEER_TOOL("convert", "pdftoppm");
    struct Zone {
        int32_t X;                 // a column inside the zone
        std::array<int, 3> Rgb;    // as the page must show it
    };
    const struct {
        const char* Name;
        const char* Making;
        std::vector<Zone> Zones;
    } Pictures[] = {
        // Hidden red under alpha 0, blue at half alpha, opaque green.
        {"rgba.png",
         "-size 21x10 xc:'rgba(255,0,0,0)' -fill 'rgba(0,0,255,0.5)' -draw 'rectangle 7,0 13,9' "
         "-fill 'rgb(0,128,0)' -draw 'rectangle 14,0 20,9' -define png:color-type=6",
         {{3, {255, 255, 255}}, {10, {128, 128, 255}}, {17, {0, 128, 0}}}},
        // A palette whose transparent index is red.
        {"index.gif", "-size 20x10 xc:red -fill blue -draw 'rectangle 10,0 19,9' -transparent red",
         {{4, {255, 255, 255}}, {15, {0, 0, 255}}}},
    };
    for (const auto& Picture : Pictures) {
        SCOPED_TRACE(Picture.Name);
        const std::string Source = Dir / Picture.Name;
        ASSERT_TRUE(peer::RunQuiet(std::string("convert ") + Picture.Making + " '" + Source + "'"));
        // The program's road: load, one page of the picture's size, close.
        TVevuzIzIO IO(nullptr);
        IO.LoadFromFile(Source);
        ASSERT_FALSE(IO.Aborting);
        ASSERT_TRUE(IO.IEBitmap->HasAlphaChannel());
        const std::string File = Dir / (std::string(Picture.Name) + ".pdf");
        IO.Params->PdfPaperWidth = IO.IEBitmap->GetWidth();
        IO.Params->PdfPaperHeight = IO.IEBitmap->GetHeight();
        IO.CreatePdfFile(File);
        for (const uint8_t Compression : {uint8_t(0), uint8_t(4)}) {
            IO.Params->PdfCompression = Compression;
            IO.AddPdfPage();
            ASSERT_FALSE(IO.Aborting);
        }
        IO.ClosePdfFile();
        // The component's picture keeps its transparency.
        EXPECT_TRUE(IO.IEBitmap->HasAlphaChannel());
        for (int32_t PageNo = 1; PageNo <= 2; ++PageNo) {
            SCOPED_TRACE(PageNo == 1 ? "raw page" : "JPEG page");
            const Pnm Image = RenderPage("pdftoppm", File, PageNo, false, 72, Dir / "render");
            ASSERT_EQ(Image.Magic, "P6");
            ASSERT_EQ(Image.Width, IO.IEBitmap->GetWidth());
            // The JPEG page may stray by its coding's error.
            const int Allowed = PageNo == 1 ? 2 : 12;
            for (const Zone& Z : Picture.Zones) {
                const size_t At = (size_t(Image.Height / 2) * size_t(Image.Width) + size_t(Z.X)) * 3;
                for (int C = 0; C < 3; ++C)
                    EXPECT_NEAR(Image.Samples[At + C], Z.Rgb[C], Allowed) << "column " << Z.X << " channel " << C;
            }
        }
    }
}
