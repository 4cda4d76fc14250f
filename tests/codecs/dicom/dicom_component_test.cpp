// DICOM through the I/O component and the program's road: loads by
// extension and by content, the parameters-only read, frame counts, a
// broken file, and a multi-frame file becoming one PDF page per frame.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "io/component/vevuzizio.h"
#include "io/registry/format_registry.h"
#include "tests/codecs/dicom/dicom_test_support.h"

namespace {

using namespace dicomtest;

// Three 8-bit frames of 6 x 5 pixels, each frame a different ramp.
TPicture ThreeFrames()
{
    TPicture P;
    P.Width = 6;
    P.Height = 5;
    P.Frames = 3;
    FillPattern(P);
    return P;
}

TEST(DicomComponent, LoadsByExtensionAndByContentWithFrameCounts)
{
    ScratchDir Dir;
    const Bytes File = PictureFile(ThreeFrames());
    for (const char* Name : {"a.dcm", "a.dic", "a.dicom", "a.v2", "dicom.bin"})
        ASSERT_TRUE(peer::WriteFileBytes(Dir / Name, File));
    EXPECT_EQ(DetectFileFormat(Dir / "dicom.bin", false), ioDICOM);
    EXPECT_EQ(ImageCountOfFile(Dir / "a.dcm"), 3);
    EXPECT_EQ(ImageCountOfFile(Dir / "a.v2"), 3);

    TVevuzIzIO IO(nullptr);
    for (const char* Name : {"a.dcm", "a.dicom", "dicom.bin"}) {
        SCOPED_TRACE(Name);
        IO.Params->SetImageIndex(1);
        // A name without a DICOM extension is recognised by its content.
        if (std::string(Name) == "dicom.bin")
            IO.LoadFromFileAuto(Dir / Name);
        else
            IO.LoadFromFile(Dir / Name);
        ASSERT_FALSE(IO.Aborting);
        EXPECT_EQ(IO.Params->FileType, ioDICOM);
        EXPECT_EQ(IO.IEBitmap->GetWidth(), 6);
        EXPECT_EQ(IO.IEBitmap->GetHeight(), 5);
        EXPECT_EQ(IO.IEBitmap->GetPixelFormat(), ie8g);
        EXPECT_EQ(IO.Params->ImageCount(), 3);
        EXPECT_GT(IO.Params->DicomTags.Count(), 10);
    }
    auto Direct = ReadDicom(File, 1);
    EXPECT_EQ(Samples(*IO.IEBitmap), Samples(Direct->Bitmap));

    // From a stream, by content.
    TMemoryStream Stream;
    Stream.WriteBuffer(File.data(), int64_t(File.size()));
    Stream.SetPosition(0);
    IO.Params->SetImageIndex(2);
    IO.LoadFromStream(&Stream);
    EXPECT_FALSE(IO.Aborting);
    EXPECT_EQ(IO.Params->FileType, ioDICOM);
    EXPECT_EQ(IO.Params->ImageIndex(), 2);

    // The parameters the properties dialog and the page size read.
    TVevuzIzIO Fresh(nullptr);
    Fresh.ParamsFromFile(Dir / "a.dcm");
    EXPECT_FALSE(Fresh.Aborting);
    EXPECT_EQ(Fresh.Params->FileType, ioDICOM);
    EXPECT_EQ(Fresh.Params->Width, 6);
    EXPECT_EQ(Fresh.Params->Height, 5);
    EXPECT_EQ(Fresh.Params->BitsPerSample, 8);
    EXPECT_EQ(Fresh.Params->ImageCount(), 3);
}

TEST(DicomComponent, ABrokenFileLeavesNoPicture)
{
    ScratchDir Dir;
    Bytes File = PictureFile(ThreeFrames());
    // Cut inside the first frame's samples.
    File.resize(File.size() - 3 * 30 + 10);
    ASSERT_TRUE(peer::WriteFileBytes(Dir / "cut.dcm", File));
    TVevuzIzIO IO(nullptr);
    IO.IEBitmap->Allocate(4, 4, ie24RGB);
    IO.Params->SetImageIndex(2);
    IO.LoadFromFile(Dir / "cut.dcm");
    EXPECT_TRUE(IO.Aborting);
    EXPECT_TRUE(IO.IEBitmap->IsEmpty());
    EXPECT_EQ(ImageCountOfFile(Dir / "cut.dcm"), 1);
    // A file that is not there.
    EXPECT_ANY_THROW(IO.LoadDicomFromFile(Dir / "none.dcm"));
    EXPECT_TRUE(IO.Aborting);
}

TEST(DicomComponent, EveryFrameBecomesAPdfPage)
{
    REQUIRE_PEER_TOOL("qpdf", "pdfimages");
    ScratchDir Dir;
    const std::string Source = Dir / "series.dcm";
    ASSERT_TRUE(peer::WriteFileBytes(Source, PictureFile(ThreeFrames())));
    const std::string Target = Dir / "series.pdf";
    std::vector<std::vector<uint32_t>> Frames;
    {
        TVevuzIzIO IO(nullptr);
        IO.CreatePdfFile(Target);
        const int32_t Pages = ImageCountOfFile(Source);
        ASSERT_EQ(Pages, 3);
        for (int32_t Page = 0; Page < Pages; ++Page) {
            IO.Params->SetImageIndex(Page);
            IO.LoadFromFile(Source);
            ASSERT_FALSE(IO.Aborting) << Page;
            Frames.push_back(Samples(*IO.IEBitmap));
            IO.AddPdfPage();
            ASSERT_FALSE(IO.Aborting);
        }
        IO.ClosePdfFile();
    }
    EXPECT_NE(Frames[0], Frames[1]);
    EXPECT_TRUE(peer::RunQuiet("qpdf --check '" + Target + "'"));
    const std::string Info = peer::RunTool("pdfinfo '" + Target + "'");
    std::istringstream Lines(Info);
    std::string Line;
    int32_t Pages = 0;
    while (std::getline(Lines, Line))
        if (Line.rfind("Pages:", 0) == 0)
            Pages = std::stoi(Line.substr(6));
    EXPECT_EQ(Pages, 3) << Info;
    ASSERT_TRUE(peer::RunQuiet("pdfimages '" + Target + "' '" + Dir / "img" + "'"));
    for (int32_t Page = 0; Page < 3; ++Page) {
        SCOPED_TRACE(Page);
        int32_t W = 0, H = 0;
        const std::vector<uint32_t> Image =
            PnmSamples(peer::ReadFileText(Dir / ("img-00" + std::to_string(Page) + ".ppm")), W, H);
        ASSERT_EQ(W, 6);
        ASSERT_EQ(H, 5);
        // Grey pages become RGB pages: every channel carries the grey.
        for (size_t I = 0; I < Frames[size_t(Page)].size(); ++I)
            ASSERT_EQ(Image[I * 3], Frames[size_t(Page)][I]) << I;
    }
}

}  // namespace
