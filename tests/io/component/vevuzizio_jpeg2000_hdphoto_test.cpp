// The JPEG 2000 and HD Photo members of the component and the dispatch
// around them: saving and loading by extension, content detection,
// parameters without pixels, image counts, failed loads, and pages of a PDF
// that qpdf accepts and poppler renders as the pictures.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/streams/iestreams.h"
#include "io/component/vevuzizio.h"
#include "io/registry/format_registry.h"
#include "platform/system/exceptions.h"
#include "tests/io/pdf/pdf_test_support.h"

namespace {

using pdftest::ScratchDir;

struct FormatCase {
    const char* Name;
    const char* Extension;
    int32_t FileType;
};

const FormatCase Formats[] = {
    {"JP2", "jp2", 13},
    {"J2K", "j2k", 14},
    {"J2C code stream", "j2c", 14},
    {"HD Photo", "wdp", 29},
    {"HD Photo as HDP", "hdp", 29},
    {"JPEG XR", "jxr", 29},
};

bool SamePixels(TIEBitmap& A, TIEBitmap& B)
{
    if (A.GetWidth() != B.GetWidth() || A.GetHeight() != B.GetHeight())
        return false;
    for (int32_t Y = 0; Y < A.GetHeight(); ++Y)
        for (int32_t X = 0; X < A.GetWidth(); ++X)
            if (!(A.GetPixelAsRGB(X, Y) == B.GetPixelAsRGB(X, Y)))
                return false;
    return true;
}

// Lossless settings for both codecs.
void Lossless(TVevuzIzIO& IO)
{
    IO.Params->J2kRate = 1;
    IO.Params->HdpLossless = true;
}

}  // namespace

TEST(VevuzIzIOJpeg2000HdPhoto, HdPhotoIsRegisteredWithItsExtensions)
{
    const TIEFileFormatInfo* Hdp = FindFileFormat(29);
    ASSERT_NE(Hdp, nullptr);
    EXPECT_NE(Hdp->ReadFunction, nullptr);
    EXPECT_NE(Hdp->WriteFunction, nullptr);
    for (const char* Ext : {"x.wdp", "x.HDP", "x.jxr"})
        EXPECT_TRUE(IsKnownFileExtension(Ext)) << Ext;
    for (int32_t Type : {13, 14}) {
        const TIEFileFormatInfo* Entry = FindFileFormat(Type);
        ASSERT_NE(Entry, nullptr);
        EXPECT_NE(Entry->ReadFunction, nullptr);
        EXPECT_NE(Entry->WriteFunction, nullptr);
    }
}

// Save by extension, load by extension and by content, the parameters
// alone, the count: every form the two codecs have.
TEST(VevuzIzIOJpeg2000HdPhoto, DispatchDetectionParamsAndCountCoverBothFormats)
{
    ScratchDir Dir;
    auto Picture = pdftest::ColourPicture(45, 31);
    for (const FormatCase& F : Formats) {
        SCOPED_TRACE(F.Name);
        const std::string Name = Dir / (std::string("pic.") + F.Extension);
        TVevuzIzIO Writer(nullptr);
        Writer.IEBitmap->Assign(Picture.get());
        Lossless(Writer);
        Writer.SaveToFile(Name);
        ASSERT_FALSE(Writer.Aborting);
        EXPECT_EQ(Writer.Params->FileType, F.FileType);

        EXPECT_EQ(DetectFileFormat(Name, true), F.FileType);
        EXPECT_EQ(ImageCountOfFile(Name), 1);

        TVevuzIzIO IO(nullptr);
        IO.LoadFromFile(Name);
        ASSERT_FALSE(IO.Aborting);
        EXPECT_EQ(IO.Params->FileType, F.FileType);
        EXPECT_EQ(IO.Params->FileName, Name);
        EXPECT_TRUE(SamePixels(*IO.IEBitmap, *Picture));

        // A copy under a name that says nothing is found by its content.
        const std::string Plain = Dir / "content.bin";
        std::filesystem::copy_file(Name, Plain, std::filesystem::copy_options::overwrite_existing);
        IO.IEBitmap->FreeImage(true);
        IO.LoadFromFileAuto(Plain);
        ASSERT_FALSE(IO.Aborting);
        EXPECT_TRUE(SamePixels(*IO.IEBitmap, *Picture));

        TIEWideFileStream File(Name, fmOpenRead | fmShareDenyWrite);
        IO.IEBitmap->FreeImage(true);
        IO.LoadFromStream(&File);
        ASSERT_FALSE(IO.Aborting);
        EXPECT_TRUE(SamePixels(*IO.IEBitmap, *Picture));

        TVevuzIzIO Facts(nullptr);
        Facts.ParamsFromFile(Name);
        EXPECT_EQ(Facts.Params->FileType, F.FileType);
        EXPECT_EQ(Facts.Params->Width, 45);
        EXPECT_EQ(Facts.Params->Height, 31);
        EXPECT_EQ(Facts.Params->SamplesPerPixel, 3);
        EXPECT_EQ(Facts.Params->BitsPerSample, 8);
        EXPECT_TRUE(Facts.IEBitmap->IsEmpty());
    }
}

// The savers take a 16-bit grey picture: JPEG 2000 through ie24RGB (the
// component's bitmap changes), HD Photo as it is.
TEST(VevuzIzIOJpeg2000HdPhoto, SaversConvertWhatTheirCodecCannotTake)
{
    ScratchDir Dir;
    for (const FormatCase& F : {Formats[0], Formats[3]}) {
        SCOPED_TRACE(F.Name);
        TVevuzIzIO IO(nullptr);
        IO.IEBitmap->Allocate(20, 10, ie16g);
        IO.IEBitmap->Fill(0);
        IO.IEBitmap->SetPixel16(3, 4, 0x8000);
        Lossless(IO);
        const std::string Name = Dir / (std::string("grey.") + F.Extension);
        IO.SaveToFile(Name);
        ASSERT_FALSE(IO.Aborting);
        EXPECT_EQ(IO.IEBitmap->GetPixelFormat(), F.FileType == 29 ? ie16g : ie24RGB);
        TVevuzIzIO Back(nullptr);
        Back.Params->NativePixelFormat = true;
        Back.LoadFromFile(Name);
        ASSERT_FALSE(Back.Aborting);
        EXPECT_EQ(Back.IEBitmap->GetPixelAsRGB(3, 4).r, 0x80);
        EXPECT_EQ(Back.IEBitmap->GetPixelAsRGB(4, 4).r, 0);
    }
}

// A file that cannot be read leaves no picture and the flag set; a missing
// one raises after the flag is set; a failed save leaves the old file.
TEST(VevuzIzIOJpeg2000HdPhoto, FailedLoadsAndSavesFollowTheComponentsRule)
{
    ScratchDir Dir;
    auto Picture = pdftest::ColourPicture(40, 30);
    for (const FormatCase& F : {Formats[0], Formats[1], Formats[3]}) {
        SCOPED_TRACE(F.Name);
        const std::string Name = Dir / (std::string("whole.") + F.Extension);
        TVevuzIzIO IO(nullptr);
        IO.IEBitmap->Assign(Picture.get());
        IO.SaveToFile(Name);
        ASSERT_FALSE(IO.Aborting);
        const std::string Whole = pdftest::ReadFileText(Name);
        const std::string Head = Dir / (std::string("head.") + F.Extension);
        pdftest::WriteFileBytes(Head, Whole.substr(0, 20));

        IO.LoadFromFile(Name);
        ASSERT_FALSE(IO.Aborting);
        IO.LoadFromFile(Head);
        EXPECT_TRUE(IO.Aborting);
        EXPECT_TRUE(IO.IEBitmap->IsEmpty());

        IO.LoadFromFile(Name);
        ASSERT_FALSE(IO.Aborting);
        const std::string Missing = Dir / (std::string("missing.") + F.Extension);
        if (F.FileType == 29)
            EXPECT_THROW(IO.LoadHdpFromFile(Missing), EFOpenError);
        else
            EXPECT_THROW(IO.LoadJp2FromFile(Missing), EFOpenError);
        EXPECT_TRUE(IO.Aborting);
        EXPECT_TRUE(IO.IEBitmap->IsEmpty());

        // A rate of 0 makes no JPEG 2000; the file that was there stays.
        if (F.FileType != 29) {
            IO.IEBitmap->Assign(Picture.get());
            IO.Params->J2kRate = 0;
            IO.SaveToFile(Name);
            EXPECT_TRUE(IO.Aborting);
            EXPECT_EQ(pdftest::ReadFileText(Name), Whole);
        }
    }
}

// A page of each through the component into one PDF that qpdf accepts and
// poppler renders as the pictures.
TEST(VevuzIzIOJpeg2000HdPhoto, PicturesBecomePdfPages)
{
    REQUIRE_PEER_TOOL("qpdf", "pdftoppm");
    ScratchDir Dir;
    auto Picture = pdftest::ColourPicture(48, 32);
    const char* Names[] = {"page.jp2", "page.j2k", "page.wdp"};
    for (const char* Name : Names) {
        TVevuzIzIO IO(nullptr);
        IO.IEBitmap->Assign(Picture.get());
        Lossless(IO);
        IO.SaveToFile(Dir / Name);
        ASSERT_FALSE(IO.Aborting) << Name;
    }
    const std::string Target = Dir / "book.pdf";
    {
        TVevuzIzIO IO(nullptr);
        IO.Params->PdfPaperWidth = 48;
        IO.Params->PdfPaperHeight = 32;
        IO.CreatePdfFile(Target);
        for (const char* Name : Names) {
            IO.LoadFromFile(Dir / Name);
            ASSERT_FALSE(IO.Aborting) << Name;
            IO.Params->PdfCompression = 0;
            IO.AddPdfPage();
            ASSERT_FALSE(IO.Aborting) << Name;
        }
        IO.ClosePdfFile();
    }
    pdftest::ExpectQpdfAccepts(Target);
    for (int32_t Page = 1; Page <= 3; ++Page) {
        SCOPED_TRACE(Names[Page - 1]);
        const pdftest::Pnm Image =
            pdftest::RenderPage("pdftoppm", Target, Page, false, 288, Dir / ("page" + std::to_string(Page)));
        ASSERT_EQ(Image.Width, 48 * 4);
        ASSERT_EQ(Image.Height, 32 * 4);
        EXPECT_TRUE(Image.Samples == pdftest::Enlarge(pdftest::RgbSamples(*Picture), 48, 3, 4));
    }
}
