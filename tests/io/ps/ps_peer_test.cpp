// What the PostScript readers of the world make of our documents:
// Ghostscript renders every page, which must equal the picture (within
// JPEG's error for DCT pages), and ps2pdf turns the document into a PDF
// from which poppler's pdfimages takes the pictures back.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/streams/safe_file_stream.h"
#include "io/ps/ps_writer.h"
#include "tests/io/ps/ps_test_support.h"

using namespace pstest;

namespace {

struct TestPage {
    std::unique_ptr<TIEBitmap> Picture;
    uint8_t Compression;
};

class PsPeers : public testing::Test {
protected:
    // One page per picture, the paper exactly the pictures' size (they all
    // have the same), so that a render at 72 dpi shows them pixel for pixel.
    std::string WriteDocument(const std::string& Name, std::vector<TestPage>& Pages)
    {
        const std::string File = Dir / Name;
        TIESafeFileStream Stream(File);
        Params.PsPaperWidth = Pages[0].Picture->GetWidth();
        Params.PsPaperHeight = Pages[0].Picture->GetHeight();
        auto Doc = PsWriteHeader(&Stream, Params);
        for (TestPage& Page : Pages) {
            Params.PsCompression = Page.Compression;
            PsAddPage(Doc.get(), &Stream, Page.Picture.get(), Progress, Params);
        }
        PsWriteTrailer(Doc, &Stream);
        Stream.Commit();
        return File;
    }

    // Every page rendered equal to its picture: exactly when MaxMeanError
    // is 0, else with a mean sample difference of at most MaxMeanError.
    void ExpectRendersEqual(const std::string& File, std::vector<TestPage>& Pages, double MaxMeanError = 0)
    {
        TIEBitmap& First = *Pages[0].Picture;
        const bool Grey = First.GetPixelFormat() == ie1g;
        const std::vector<Pnm> Renders =
            RenderPostScript(File, First.GetWidth(), First.GetHeight(), Grey, Dir / "page");
        ASSERT_EQ(Renders.size(), Pages.size());
        for (size_t I = 0; I < Pages.size(); ++I)
            ExpectSamples(Renders[I], *Pages[I].Picture, MaxMeanError,
                          "page " + std::to_string(I + 1) + " code " + std::to_string(Pages[I].Compression));
    }

    static void ExpectSamples(const Pnm& Image, TIEBitmap& Picture, double MaxMeanError, const std::string& Where)
    {
        const bool Grey = Picture.GetPixelFormat() == ie1g;
        ASSERT_EQ(Image.Width, Picture.GetWidth()) << Where;
        ASSERT_EQ(Image.Height, Picture.GetHeight()) << Where;
        std::vector<uint8_t> Got = Image.Samples;
        if (Image.Magic == "P4")  // PBM: 1 black
            for (uint8_t& S : Got)
                S = S ? 0 : 255;
        const std::vector<uint8_t> Expected = Grey ? GreySamples(Picture) : RgbSamples(Picture);
        ASSERT_EQ(Got.size(), Expected.size()) << Where;
        if (MaxMeanError == 0) {
            size_t Differ = 0;
            for (size_t K = 0; K < Expected.size(); ++K)
                Differ += Got[K] != Expected[K];
            EXPECT_EQ(Differ, 0u) << Where;
            return;
        }
        double Sum = 0;
        for (size_t K = 0; K < Expected.size(); ++K)
            Sum += std::abs(int(Got[K]) - int(Expected[K]));
        EXPECT_LE(Sum / double(Expected.size()), MaxMeanError) << Where;
    }

    FixedPsClockScope Clock;
    ScratchDir Dir;
    TIOParamsVals Params{nullptr};
    TIEProgressRecord Progress;
};

// Noise: every run-length code a literal, the worst case for the coder and
// for a reader's buffers.
std::unique_ptr<TIEBitmap> NoisePicture(int32_t W, int32_t H)
{
    uint32_t Seed = 11;
    return PictureOf(W, H, [&Seed](int32_t, int32_t) -> std::array<int32_t, 3> {
        Seed = Seed * 1664525u + 1013904223u;
        return {int32_t(Seed >> 24), int32_t(Seed >> 16) & 255, int32_t(Seed >> 8) & 255};
    });
}

}  // namespace

TEST_F(PsPeers, GhostscriptRendersBilevelPagesAsThePictures)
{
    REQUIRE_PEER_TOOL("gs");
    std::vector<TestPage> Pages;
    Pages.push_back({BilevelPicture(203, 97), iepsRunLength});
    Pages.push_back({BilevelPicture(203, 97), iepsG4});
    Pages.push_back({BilevelPicture(203, 97), iepsG3});
    const std::string File = WriteDocument("bilevel.ps", Pages);
    ExpectRendersEqual(File, Pages);
}

TEST_F(PsPeers, GhostscriptRendersRunLengthColourPagesAsThePictures)
{
    REQUIRE_PEER_TOOL("gs");
    // Plane rows from a few bytes to far more than a reader buffers at once.
    for (const int32_t Width : {1, 45, 3000, 20000}) {
        std::vector<TestPage> Pages;
        Pages.push_back({ColourPicture(Width, 7), iepsRunLength});
        Pages.push_back({NoisePicture(Width, 7), iepsRunLength});
        const std::string File = WriteDocument("colour" + std::to_string(Width) + ".ps", Pages);
        SCOPED_TRACE("width " + std::to_string(Width));
        ExpectRendersEqual(File, Pages);
    }
}

TEST_F(PsPeers, GhostscriptRendersDctPagesWithinJpegError)
{
    REQUIRE_PEER_TOOL("gs");
    std::vector<TestPage> Pages;
    Pages.push_back({PhotoPicture(64, 48), iepsDct});
    Pages.push_back({PhotoPicture(64, 48), iepsDct});
    // What the last JPEG read left: RGB before the first page, grey before
    // the second.
    const uint8_t Left[] = {0, 1};
    const std::string File = Dir / "dct.ps";
    {
        TIESafeFileStream Stream(File);
        Params.PsPaperWidth = 64;
        Params.PsPaperHeight = 48;
        Params.PsCompression = iepsDct;
        auto Doc = PsWriteHeader(&Stream, Params);
        for (size_t I = 0; I < Pages.size(); ++I) {
            Params.JpegColorSpace = Left[I];
            PsAddPage(Doc.get(), &Stream, Pages[I].Picture.get(), Progress, Params);
        }
        PsWriteTrailer(Doc, &Stream);
        Stream.Commit();
    }
    ExpectRendersEqual(File, Pages, 3.0);
}

TEST_F(PsPeers, Ps2pdfAndPdfimagesTakeThePicturesBack)
{
    REQUIRE_PEER_TOOL("ps2pdf", "pdfimages");
    std::vector<TestPage> Pages;
    Pages.push_back({BilevelPicture(120, 90), iepsG4});
    Pages.push_back({ColourPicture(120, 90), iepsRunLength});
    Pages.push_back({PhotoPicture(120, 90), iepsDct});
    Pages.push_back({BilevelPicture(120, 90), iepsRunLength});
    const std::string File = WriteDocument("book.ps", Pages);
    const std::string Pdf = Dir / "book.pdf";
    // Lossless filters for what was lossless, the JPEG passed through.
    int Status = -1;
    const std::string Log = RunTool("ps2pdf -dAutoFilterColorImages=false -dColorImageFilter=/FlateEncode "
                                    "-dAutoFilterGrayImages=false -dGrayImageFilter=/FlateEncode "
                                    "-dDownsampleColorImages=false -dDownsampleGrayImages=false "
                                    "-dDownsampleMonoImages=false '" + File + "' '" + Pdf + "'",
                                    &Status);
    ASSERT_EQ(Status, 0) << Log;

    const std::string List = RunTool("pdfimages -list '" + Pdf + "'");
    EXPECT_NE(List.find("   1     0 image     120    90  gray    1   1"), std::string::npos) << List;
    EXPECT_NE(List.find("   2     1 image     120    90  rgb     3   8"), std::string::npos) << List;
    EXPECT_NE(List.find("   3     2 image     120    90  rgb     3   8  jpeg"), std::string::npos) << List;
    EXPECT_NE(List.find("   4     3 image     120    90  gray    1   1"), std::string::npos) << List;

    ASSERT_EQ(RunTool("pdfimages '" + Pdf + "' '" + (Dir / "img") + "'", &Status), "");
    ASSERT_EQ(Status, 0);
    const char* const Names[] = {"img-000.pbm", "img-001.ppm", "img-002.ppm", "img-003.pbm"};
    for (size_t I = 0; I < Pages.size(); ++I)
        ExpectSamples(ReadPnm(Dir / Names[I]), *Pages[I].Picture, Pages[I].Compression == iepsDct ? 3.0 : 0,
                      Names[I]);
}

TEST_F(PsPeers, TransparentPixelsShowTheWhitePaper)
{
    REQUIRE_PEER_TOOL("gs");
    // Alpha 0, 128 and 255 in three bands; the caller's picture keeps its
    // alpha.
    std::vector<TestPage> Pages;
    Pages.push_back({ColourPicture(30, 12), iepsRunLength});
    TIEBitmap& Picture = *Pages[0].Picture;
    TIEBitmap* Alpha = Picture.GetAlphaChannel();
    for (int32_t Y = 0; Y < 12; ++Y)
        for (int32_t X = 0; X < 30; ++X)
            Alpha->GetScanline(Y)[X] = uint8_t(X < 10 ? 0 : X < 20 ? 128 : 255);
    const std::string File = WriteDocument("alpha.ps", Pages);
    EXPECT_TRUE(Picture.HasAlphaChannel());
    const std::vector<Pnm> Renders = RenderPostScript(File, 30, 12, false, Dir / "alpha");
    ASSERT_EQ(Renders.size(), 1u);
    ExpectSamples(Renders[0], *OnWhitePaper(Picture), 0, "alpha");
}

// The header's bounding box against Ghostscript's bbox device, which
// measures where each page puts ink: black pictures are ink all over, so
// a picture of the paper's shape covers the paper (the box the header
// declares), a wide one the paper's width from the top and a tall one its
// height from the left (300 x 200 points: 60 x 20 becomes 300 x 100, 10 x
// 40 becomes 50 x 200).
TEST_F(PsPeers, TheDeclaredBoundingBoxIsWhereGhostscriptFindsInk)
{
    REQUIRE_PEER_TOOL("gs");
    const std::string File = Dir / "box.ps";
    {
        TIESafeFileStream Stream(File);
        Params.PsPaperWidth = 300;
        Params.PsPaperHeight = 200;
        Params.PsCompression = iepsRunLength;
        auto Doc = PsWriteHeader(&Stream, Params);
        for (auto [W, H] : {std::pair{30, 20}, std::pair{60, 20}, std::pair{10, 40}}) {
            auto Black = PictureOf(W, H, [](int32_t, int32_t) { return std::array<int32_t, 3>{0, 0, 0}; });
            PsAddPage(Doc.get(), &Stream, Black.get(), Progress, Params);
        }
        PsWriteTrailer(Doc, &Stream);
        Stream.Commit();
    }
    int Status = -1;
    const std::string Log = RunTool("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=bbox '" + File + "'", &Status);
    ASSERT_EQ(Status, 0) << Log;
    // Its whole-point boxes round outwards past the ink's edge by a
    // hair; the precise ones are rounded to the nearest point.
    std::vector<std::string> Boxes;
    const std::string Key = "%%HiResBoundingBox: ";
    for (size_t At = Log.find(Key); At != std::string::npos; At = Log.find(Key, At + 1)) {
        double V[4] = {};
        std::sscanf(Log.c_str() + At + Key.size(), "%lf %lf %lf %lf", &V[0], &V[1], &V[2], &V[3]);
        std::string Box;
        for (double X : V)
            Box += (Box.empty() ? "" : " ") + std::to_string(std::lround(X));
        Boxes.push_back(Box);
    }
    EXPECT_EQ(Boxes, (std::vector<std::string>{"0 0 300 200", "0 100 300 200", "0 0 50 200"})) << Log;
    const std::string Header = ReadFileText(File);
    EXPECT_NE(Header.find("\r\n%%BoundingBox: 0 0 300 200\r\n"), std::string::npos) << Header.substr(0, 300);
}
