// The application's conversion road (CreatePdfFile, then LoadFromFile and
// AddPdfPage per picture, then ClosePdfFile) when some pictures are bad:
// the good ones keep their pages, a bad one never comes back as a copy of
// the picture loaded before it, and nothing raises.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/component/vevuzizio.h"
#include "tests/io/bmp/bmp_test_support.h"
#include "tests/io/pdf/pdf_test_support.h"

namespace {

using pdftest::ScratchDir;

std::string Bytes(const std::vector<uint8_t>& V) { return std::string(V.begin(), V.end()); }

// A W x H 24-bit BMP file of one colour.
std::string PlainBmp(int32_t W, int32_t H, uint8_t Blue)
{
    TBmpSpec S = BmpSpec(W, H);
    std::vector<std::vector<uint8_t>> Rows(static_cast<size_t>(H));
    for (auto& Row : Rows)
        for (int32_t X = 0; X < W; ++X)
            Row.insert(Row.end(), {Blue, 0, 0});
    S.Pixels = PaddedRows(Rows);
    return Bytes(BmpBytes(S));
}

// An 8 x 3 RLE8 file whose first row decodes and whose second runs past
// its row.
std::string BrokenAfterOneRowBmp()
{
    TBmpSpec S = BmpSpec(8, 3, 8, 1);
    S.Palette.assign(256, TRGB{40, 50, 60});
    S.Pixels = {8, 1, 0, 0, 200, 1, 0, 1};
    return Bytes(BmpBytes(S));
}

std::string CutJpeg(const ScratchDir& Dir, size_t Length)
{
    TVevuzIzIO IO(nullptr);
    IO.IEBitmap->Assign(pdftest::PhotoPicture(64, 48).get());
    IO.SaveJpegToFile(Dir / "whole.jpg");
    return pdftest::ReadFileText(Dir / "whole.jpg").substr(0, Length);
}

// The "/Width W\n/Height H" of each page image, in page order.
std::vector<std::string> ImageSizes(const std::string& Pdf)
{
    std::vector<std::string> Sizes;
    for (size_t At = Pdf.find("/Width "); At != std::string::npos; At = Pdf.find("/Width ", At + 1)) {
        const size_t End = Pdf.find(">>", At);
        std::string Size = Pdf.substr(At, End - At);
        for (char& C : Size)
            if (C == '\n')
                C = ' ';
        Sizes.push_back(Size);
    }
    return Sizes;
}

TEST(PdfRoadFailures, ABadPictureGetsNoPageAndTheOthersKeepTheirs)
{
    ScratchDir Dir;
    const std::string Good = PlainBmp(20, 10, 200);
    const struct {
        const char* Name;
        const char* Extension;
        std::string Bytes;
        bool LoadFails;
        std::vector<std::string> MiddlePage;  // its image size, when it has one
    } Cases[] = {
        {"text, not a BMP", ".bmp", "this is not a picture at all", true, {}},
        {"empty file", ".bmp", "", true, {}},
        {"no pixels", ".bmp", Bytes(BmpBytes(BmpSpec(0, 10))), false, {}},
        {"rows cut short", ".bmp", Good.substr(0, Good.size() / 2), true, {}},
        {"headers cut short", ".bmp", Good.substr(0, 30), true, {}},
        {"text, not a JPEG", ".jpg", "this is not a picture at all", true, {}},
        {"JPEG cut in its headers", ".jpg", CutJpeg(Dir, 200), true, {}},
        // A picture read in part keeps what was read.
        {"run-length data broken after a row", ".bmp", BrokenAfterOneRowBmp(), true, {"/Width 8 /Height 3 "}},
    };
    pdftest::WriteFileBytes(Dir / "first.bmp", PlainBmp(30, 15, 10));
    pdftest::WriteFileBytes(Dir / "last.bmp", PlainBmp(40, 20, 90));
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string Bad = Dir / (std::string("bad") + C.Extension);
        pdftest::WriteFileBytes(Bad, C.Bytes);
        const std::string Target = Dir / "book.pdf";
        {
            TVevuzIzIO IO(nullptr);
            IO.Params->PdfCompression = 0;
            IO.CreatePdfFile(Target);
            for (const std::string& Picture : {Dir / "first.bmp", Bad, Dir / "last.bmp"}) {
                IO.LoadFromFile(Picture);
                const bool LoadFailed = IO.Aborting;
                EXPECT_NO_THROW(IO.AddPdfPage());
                EXPECT_EQ(LoadFailed, Picture == Bad && C.LoadFails);
                // Aborting tells that no page was added.
                EXPECT_EQ(IO.Aborting, Picture == Bad && C.MiddlePage.empty());
            }
            IO.ClosePdfFile();
        }
        std::vector<std::string> Sizes = {"/Width 30 /Height 15 "};
        Sizes.insert(Sizes.end(), C.MiddlePage.begin(), C.MiddlePage.end());
        Sizes.push_back("/Width 40 /Height 20 ");
        const std::string Pdf = pdftest::ReadFileText(Target);
        EXPECT_EQ(ImageSizes(Pdf), Sizes);
        EXPECT_NE(Pdf.find("/Count " + std::to_string(Sizes.size())), std::string::npos);
        pdftest::ExpectQpdfAccepts(Target);
    }
}

}  // namespace
