// Pages coded away from their document and the batch that codes a list's
// pictures on the workers: the document is the same, byte for byte, as
// pages added one by one; the pictures come back in list order; the memory
// reserved for pictures under way stays within the budget; a stop ends the
// reads under way.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <memory>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "core/streams/iestreams.h"
#include "io/batch/pdf_batch.h"
#include "io/batch/picture_cost.h"
#include "io/component/vevuzizio.h"
#include "io/pdf/pdf_page_image.h"
#include "platform/system/files.h"
#include "io/registry/format_registry.h"
#include "tests/io/pdf/pdf_test_support.h"
#include "tests/io/registry/slow_format.h"
#include "tests/platform/system/scratch_dir.h"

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
        Dir = MakeScratchFolder("quire-batch");
        ASSERT_FALSE(Dir.empty());
    }
    void TearDown() override
    {
        if (!Dir.empty())
            fs::remove_all(Dir);
    }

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
        // Every other page into one store, one after the other, as a
        // worker codes them; the rest into stores of their own.
        const auto Shared = std::make_shared<TIEPdfPageStore>();
        const TIEBitmap* Pages[] = {&Colour, &Bilevel, &Colour, &Bilevel, &Colour};
        for (size_t I = 0; I < std::size(Pages); ++I) {
            TIEBitmap* B = const_cast<TIEBitmap*>(Pages[I]);
            IO.Params->PdfCompression = Code;
            TIEProgressRecord Progress = IO.MakeProgressRecord();
            PdfDocAddImage(InPlace.get(), B, *IO.Params, Progress);
            IO.Params->PdfCompression = Code;
            TIEPdfCodedPage Page;
            if (I % 2 == 0)
                Page.Store = Shared;
            PdfCodePage(Page, B, *IO.Params, Progress);
            PdfDocAddCodedPage(Coded.get(), Page, *IO.Params);
            EXPECT_EQ(Page.Store, nullptr);
        }
        // Nothing was copied into the document: it keeps the stores, the
        // shared one once.
        EXPECT_EQ(Coded->PageData.Size(), 0);
        EXPECT_EQ(Coded->CodedPageData.size(), size_t(3));
        // Written to a file, the data go from file to file in the system;
        // the bytes are the same.
        TMemoryStream A;
        PdfDocClose(InPlace, &A, *IO.Params);
        const std::string File = (Dir / "coded.pdf").string();
        {
            TFileStream B(File, fmCreate);
            PdfDocClose(Coded, &B, *IO.Params);
        }
        EXPECT_TRUE(pdftest::ToString(A) == pdftest::ReadFileText(File));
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
    const int64_t OnePicture = PictureLoadBytes(TPictureShape{ioPNG, 200, 115, 8, 3, false});
    const int64_t Big = PictureLoadBytes(TPictureShape{ioPNG, 600, 400, 8, 3, false});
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
        EXPECT_LE(Batch.PeakReserved(), 2 * OnePicture + Big);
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

// Reads in this process and decodes in the decoding program alike: a stop
// ends them, and the batch says it was stopped, so that what it handed out
// is not taken for the whole list.
TEST_F(PdfBatchTest, AStopEndsTheReadsUnderWay)
{
    RegisterFileFormat(slow_format::Info());
    RegisterFileFormat(slow_format::IsolatedInfo());
    const struct {
        const char* Content;
        slow_format::TCounts& Reads;
    } kinds[] = {{"SLOW and then nothing", slow_format::Counts},
                 {"HANG and then nothing", slow_format::IsolatedCounts}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.Content);
        std::vector<std::string> Files;
        for (int i = 0; i < 6; ++i) {
            const std::string Path = (Dir / ("s" + std::to_string(i) + ".pic")).string();
            std::ofstream(Path, std::ios::binary) << kind.Content;
            Files.push_back(Path);
        }
        TVevuzIzIO IO(nullptr);
        IO.Params->PdfPaperWidth = 300;
        IO.Params->PdfPaperHeight = 300;
        const int Started = kind.Reads.Started.load();
        {
            TPdfPictureBatch Batch(*IO.Params, iepdfRunLength, Files, 2);
            ASSERT_TRUE(slow_format::WaitForReadsBeyond(kind.Reads, Started));
            // From another thread, as a close or a failure would stop it
            // while the driving thread waits.
            std::thread Stopper([&] { Batch.Stop(); });
            Stopper.join();
            EXPECT_TRUE(Batch.Done());
            EXPECT_TRUE(Batch.Stopped());
            EXPECT_EQ(kind.Reads.GuardExpired.load(), 0);
            EXPECT_EQ(kind.Reads.Ended.load(), kind.Reads.Started.load());
        }
    }
    UnregisterFileFormat(slow_format::FileType);
    UnregisterFileFormat(slow_format::IsolatedFileType);
}

// Done is asked from one thread while another takes the pictures: both see
// the counters under the batch's lock.
TEST_F(PdfBatchTest, DoneAndNextFromTwoThreadsAgree)
{
    std::vector<std::string> Files(12, Picture("d.png", 40, 30, 8));
    TVevuzIzIO IO(nullptr);
    IO.Params->PdfPaperWidth = 300;
    IO.Params->PdfPaperHeight = 300;
    TPdfPictureBatch Batch(*IO.Params, iepdfRunLength, Files, 4);
    std::atomic<bool> SawDone{false};
    std::thread Watcher([&] {
        const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!Batch.Done() && std::chrono::steady_clock::now() < Deadline)
            std::this_thread::yield();
        SawDone = Batch.Done();
    });
    size_t Taken = 0;
    TPdfBatchPicture Picture;
    while (Taken < Files.size())
        if (Batch.Next(Picture, 50))
            ++Taken;
    Watcher.join();
    EXPECT_TRUE(SawDone.load());
    // Done because every picture was handed out, not because it stopped.
    EXPECT_FALSE(Batch.Stopped());
}

}  // namespace
