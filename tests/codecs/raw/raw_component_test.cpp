// Camera raw through the I/O component, as the program uses it: loads by
// extension, by content and by type, the parameters read alone, and a raw
// page in a PDF that the PDF peers accept.

#include <gtest/gtest.h>

#include "io/component/vevuzizio.h"
#include "io/registry/format_registry.h"
#include "tests/codecs/raw/raw_test_support.h"

namespace {

using namespace rawtest;

TEST(CameraRawComponent, LoadsByExtensionContentAndTypeAndReadsParameters)
{
    ScratchDir Dir;
    const Bytes Dng = MakeDng(TDngSpec{});
    // A TIFF-structured raw under a camera's raw extension.
    const std::string Nef = Dir / "shot.nef", Plain = Dir / "shot.dng";
    ASSERT_TRUE(peer::WriteFileBytes(Nef, Dng));
    ASSERT_TRUE(peer::WriteFileBytes(Plain, Dng));

    TVevuzIzIO IO(nullptr);
    int32_t Finished = 0;
    std::vector<int32_t> Percents;
    IO.OnFinishWork = [&](TObject*) { ++Finished; };
    IO.OnProgress = [&](TObject*, int32_t Percent) { Percents.push_back(Percent); };
    IO.LoadFromFile(Nef);
    EXPECT_FALSE(IO.Aborting);
    EXPECT_EQ(Finished, 1);
    // The decoder's stages, the output stage, the reader's end, the
    // component's finish.
    EXPECT_EQ(Percents, (std::vector<int32_t>{70, 85, 90, 100, 100}));
    IO.OnProgress = nullptr;
    EXPECT_EQ(IO.Params->FileType, ioRAW);
    EXPECT_EQ(IO.Params->FileName, Nef);
    EXPECT_EQ(IO.IEBitmap->GetWidth(), 94);
    EXPECT_EQ(IO.IEBitmap->GetPixelFormat(), ie24RGB);

    IO.IEBitmap->FreeImage(true);
    IO.LoadFromFileAuto(Plain);
    EXPECT_FALSE(IO.Aborting);
    EXPECT_EQ(IO.IEBitmap->GetHeight(), 62);

    TMemoryStream Stream;
    Stream.Write(Dng.data(), int64_t(Dng.size()));
    Stream.SetPosition(0);
    IO.IEBitmap->FreeImage(true);
    IO.LoadFromStream(&Stream);
    EXPECT_FALSE(IO.Aborting);
    EXPECT_EQ(IO.Params->FileType, ioRAW);
    EXPECT_EQ(IO.IEBitmap->GetWidth(), 94);

    TVevuzIzIO Facts(nullptr);
    Facts.ParamsFromFile(Nef);
    EXPECT_EQ(Facts.Params->FileType, ioRAW);
    EXPECT_EQ(Facts.Params->Width, 94);
    EXPECT_EQ(Facts.Params->RawCameraInfo.rfind("Quirecam Q1", 0), 0u);
    EXPECT_TRUE(Facts.IEBitmap->IsEmpty());

    // Something that is no raw under a raw extension fails as a load.
    ASSERT_TRUE(peer::WriteFileBytes(Dir / "bad.nef", Bytes(Dng.begin(), Dng.begin() + 40)));
    IO.LoadFromFile(Dir / "bad.nef");
    EXPECT_TRUE(IO.Aborting);
    EXPECT_TRUE(IO.IEBitmap->IsEmpty());
}

TEST(CameraRawComponent, RawPageInAPdf)
{
    REQUIRE_PEER_TOOL("qpdf", "pdfimages");
    ScratchDir Dir;
    const std::string Nef = Dir / "page.nef";
    ASSERT_TRUE(peer::WriteFileBytes(Nef, MakeDng(TDngSpec{})));
    const std::string Target = Dir / "book.pdf";
    TIEBitmap Loaded;
    {
        TVevuzIzIO IO(nullptr);
        IO.CreatePdfFile(Target);
        IO.LoadFromFile(Nef);
        ASSERT_FALSE(IO.Aborting);
        Loaded.Assign(IO.IEBitmap);
        IO.AddPdfPage();
        ASSERT_FALSE(IO.Aborting);
        IO.ClosePdfFile();
    }
    EXPECT_TRUE(peer::RunQuiet("qpdf --check '" + Target + "'"));
    ASSERT_TRUE(peer::RunQuiet("pdfimages '" + Target + "' '" + Dir / "img" + "'"));
    const TPpm Page = ReadPpm(peer::ReadFileBytes(Dir / "img-000.ppm"));
    ASSERT_EQ(Page.Width, Loaded.GetWidth());
    ASSERT_EQ(Page.Height, Loaded.GetHeight());
    int32_t Worst = 0;
    for (int32_t Y = 0; Y < Page.Height; ++Y)
        for (int32_t X = 0; X < Page.Width; ++X)
            for (int32_t C = 0; C < 3; ++C)
                Worst = std::max(Worst, std::abs(int32_t(Page.Samples[size_t(Y * Page.Width + X) * 3 + C]) -
                                                 int32_t(Loaded.GetScanline(Y)[3 * X + 2 - C])));
    EXPECT_EQ(Worst, 0);
}

}  // namespace
