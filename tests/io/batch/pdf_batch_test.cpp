// Pages coded away from their document and the batch that codes a list's
// pictures on the workers: the document is the same, byte for byte, as
// pages added one by one; the pictures come back in list order; the memory
// reserved for pictures under way stays within the budget.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "core/streams/iestreams.h"
#include "io/batch/pdf_batch.h"
#include "io/component/vevuzizio.h"
#include "io/pdf/pdf_page_image.h"
#include "tests/io/pdf/pdf_test_support.h"

namespace {

namespace fs = std::filesystem;

void Paint(TIEBitmap& B, uint32_t Seed)
{
    for (int32_t y = 0; y < B.GetHeight(); ++y) {
        uint8_t* Row = B.GetScanline(y);
        for (int32_t x = 0; x < B.GetWidth() * 3; ++x) {
            Seed = Seed * 1664525u + 1013904223u;
            Row[x] = uint8_t((x * 3 + y * 5) % 251 + (Seed >> 30));
        }
    }
}

struct PdfBatchTest : testing::Test {
    void SetUp() override
    {
        Dir = fs::temp_directory_path() /
              ("quire-batch-" + std::to_string(::getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(Dir);
    }
    void TearDown() override { fs::remove_all(Dir); }

    std::string Picture(const std::string& Name, int32_t W, int32_t H, uint32_t Seed)
    {
        TVevuzIzIO IO(nullptr);
        IO.IEBitmap->Allocate(W, H, ie24RGB);
        Paint(*IO.IEBitmap, Seed);
        const std::string Path = (Dir / Name).string();
        IO.SaveToFile(Path);
        return Path;
    }

    fs::path Dir;
    pdftest::FixedClockScope Clock;
};

TEST_F(PdfBatchTest, ACodedPageMakesTheBytesOfAPageAddedInPlace)
{
    TIEBitmap Colour(45, 31, ie24RGB), Bilevel(70, 20, ie1g);
    Paint(Colour, 3);
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 9; ++x)
            Bilevel.GetScanline(y)[x] = uint8_t(x * 37 + y * 11);
    for (uint8_t Code : {iepdfNone, iepdfRunLength, iepdfG4, iepdfG3, iepdfDct}) {
        SCOPED_TRACE(int(Code));
        TVevuzIzIO IO(nullptr);
        IO.Params->PdfPaperWidth = 595;
        IO.Params->PdfPaperHeight = 842;
        auto InPlace = PdfDocCreate(), Coded = PdfDocCreate();
        for (TIEBitmap* B : {&Colour, &Bilevel, &Colour}) {
            IO.Params->PdfCompression = Code;
            TIEProgressRecord Progress = IO.MakeProgressRecord();
            PdfDocAddImage(InPlace.get(), B, *IO.Params, Progress);
            IO.Params->PdfCompression = Code;
            TIEPdfCodedPage Page;
            PdfCodePage(Page, B, *IO.Params, Progress);
            PdfDocAddCodedPage(Coded.get(), Page, *IO.Params);
        }
        TMemoryStream A, B;
        PdfDocClose(InPlace, &A, *IO.Params);
        PdfDocClose(Coded, &B, *IO.Params);
        EXPECT_EQ(pdftest::ToString(A), pdftest::ToString(B));
    }
}

TEST_F(PdfBatchTest, PicturesComeBackInOrderWithinTheMemoryBudget)
{
    std::vector<std::string> Files;
    for (int i = 0; i < 16; ++i)
        Files.push_back(Picture("p" + std::to_string(i) + ".png", 200, 100 + i, uint32_t(i)));
    // Larger than the whole budget: it still gets its page.
    Files.insert(Files.begin() + 5, Picture("big.png", 600, 400, 99));
    Files.insert(Files.begin() + 2, (Dir / "missing.png").string());
    const int64_t OnePicture = 200 * 115 * 6;
    TVevuzIzIO IO(nullptr);
    IO.Params->PdfPaperWidth = 300;
    IO.Params->PdfPaperHeight = 300;
    for (int32_t Workers : {1, 4}) {
        SCOPED_TRACE(Workers);
        TPdfPictureBatch Batch(*IO.Params, iepdfRunLength, Files, Workers, 2 * OnePicture);
        std::vector<size_t> Order;
        TPdfBatchPicture Picture;
        while (!Batch.Done())
            if (Batch.Next(Picture, 50)) {
                Order.push_back(Picture.Index);
                EXPECT_EQ(Picture.FileName, Files[Picture.Index]);
                EXPECT_EQ(Picture.Outcome,
                          Picture.Index == 2 ? TPdfPictureOutcome::Absent : TPdfPictureOutcome::Page);
                if (Picture.Outcome == TPdfPictureOutcome::Page) {
                    EXPECT_GT(Picture.Page.Image->Size, 0);
                }
            }
        ASSERT_EQ(Order.size(), Files.size());
        for (size_t i = 0; i < Order.size(); ++i)
            EXPECT_EQ(Order[i], i);
        // Never more than the budget, but for the oldest picture, which
        // passes it alone.
        EXPECT_LE(Batch.PeakReserved(), 2 * OnePicture + 600 * 400 * 6);
    }
}

TEST_F(PdfBatchTest, AStoppedBatchWaitsForItsWorkersAndHandsOutNothingMore)
{
    std::vector<std::string> Files;
    const std::string One = Picture("one.jpg", 400, 300, 5);
    for (int i = 0; i < 200; ++i)
        Files.push_back(One);
    TVevuzIzIO IO(nullptr);
    IO.Params->PdfPaperWidth = 300;
    IO.Params->PdfPaperHeight = 300;
    TPdfPictureBatch Batch(*IO.Params, iepdfDct, Files);
    TPdfBatchPicture Picture;
    while (!Batch.Next(Picture, 50)) {
    }
    EXPECT_EQ(Picture.Index, 0u);
    Batch.Stop();
    EXPECT_TRUE(Batch.Done());
    EXPECT_FALSE(Batch.Next(Picture, 0));
}

}  // namespace
