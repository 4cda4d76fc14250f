// A long list mixing the formats decoded in the decoding program (HD
// Photo, WMF, EMF) with JPEG, converted again and again on every worker:
// every picture gets its page every time and the document is the same,
// byte for byte, as on one worker. Many decodes under way at once on
// threads that also run the in-process decoders is what once left decode
// children hanging on locks taken over from the threaded program, and
// pages missing at random. The list is 60 files converted on 1 worker and
// then 3 times on every worker: enough decodes at once on every worker to
// catch it, and under a minute in the sanitized build.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "core/streams/iestreams.h"
#include "io/batch/pdf_batch.h"
#include "io/component/vevuzizio.h"
#include "io/pdf/pdf_page_image.h"
#include "tests/io/metafile/metafile_fixtures.h"
#include "tests/io/pdf/pdf_test_support.h"
#include "tests/platform/system/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace metafile_fixture;

constexpr int FilesOfEachKind = 15;
constexpr int RunsOnEveryWorker = 3;

struct PdfBatchIsolatedTest : testing::Test {
    void SetUp() override
    {
        Dir = MakeScratchFolder("quire-batch-isolated");
        ASSERT_FALSE(Dir.empty());
    }
    void TearDown() override
    {
        if (!Dir.empty())
            fs::remove_all(Dir);
    }

    std::string Raster(const std::string& Name, int32_t W, int32_t H, uint32_t Seed)
    {
        TVevuzIzIO IO(nullptr);
        IO.IEBitmap->Allocate(W, H, ie24RGB);
        for (int32_t y = 0; y < H; ++y) {
            uint8_t* Row = IO.IEBitmap->GetScanline(y);
            for (int32_t x = 0; x < W * 3; ++x)
                Row[x] = uint8_t((x * (Seed % 7 + 1) + y * 3 + Seed * 17) % 251);
        }
        const std::string Path = (Dir / Name).string();
        IO.SaveToFile(Path);
        return Path;
    }

    std::string Write(const std::string& Name, const Bytes& Data)
    {
        const std::string Path = (Dir / Name).string();
        std::ofstream(Path, std::ios::binary).write(reinterpret_cast<const char*>(Data.data()), std::streamsize(Data.size()));
        return Path;
    }

    // One conversion of the list; every picture must give a page.
    std::string Convert(const std::vector<std::string>& Files, int32_t Workers)
    {
        TVevuzIzIO IO(nullptr);
        IO.Params->PdfPaperWidth = 300;
        IO.Params->PdfPaperHeight = 300;
        auto Doc = PdfDocCreate();
        TPdfPictureBatch Batch(*IO.Params, iepdfRunLength, Files, Workers);
        TPdfBatchPicture Picture;
        size_t Pages = 0;
        while (!Batch.Done())
            if (Batch.Next(Picture, 50)) {
                EXPECT_EQ(Picture.Outcome, TPdfPictureOutcome::Page) << Picture.FileName;
                if (Picture.Outcome != TPdfPictureOutcome::Page)
                    continue;
                PdfDocAddCodedPage(Doc.get(), Picture.Page, *IO.Params);
                ++Pages;
            }
        EXPECT_EQ(Pages, Files.size());
        TMemoryStream Out;
        PdfDocClose(Doc, &Out, *IO.Params);
        return pdftest::ToString(Out);
    }

    fs::path Dir;
    pdftest::FixedClockScope Clock;
};

TEST_F(PdfBatchIsolatedTest, EveryPageEveryTimeOnEveryWorker)
{
    std::vector<std::string> Files;
    for (int i = 0; i < FilesOfEachKind; ++i) {
        const std::string N = std::to_string(i);
        Files.push_back(Raster("h" + N + ".wdp", 40 + i * 3, 30 + i, uint32_t(i)));
        TWmf Wmf;
        Wmf.Window(0, 0, 200, 100).Brush(Rgb(uint8_t(i * 16), 40, 200)).Rectangle(10, 10, 120 + i, 80);
        Wmf.Ellipse(20, 20, 180, 90 - i);
        Files.push_back(Write("w" + N + ".wmf", Wmf.File(96, 200, 100)));
        TEmf Emf;
        Emf.Brush(Rgb(200, uint8_t(i * 16), 40)).Rectangle(5, 5, 60 + i, 50).Ellipse(10, 10, 70, 40 + i);
        Files.push_back(Write("e" + N + ".emf", Emf.File(80, 60)));
        Files.push_back(Raster("j" + N + ".jpg", 50 + i, 40 + i * 2, uint32_t(i + 100)));
    }
    const std::string OneWorker = Convert(Files, 1);
    ASSERT_FALSE(OneWorker.empty());
    for (int Run = 0; Run < RunsOnEveryWorker; ++Run) {
        SCOPED_TRACE(Run);
        EXPECT_EQ(Convert(Files, 0), OneWorker);
    }
}

}  // namespace
