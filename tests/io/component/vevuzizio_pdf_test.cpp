// PDF output through the I/O component, the way the application converts
// a list of pictures: CreatePdfFile, then LoadFromFile and AddPdfPage for
// each picture, then ClosePdfFile. Judged by qpdf and poppler.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "io/component/vevuzizio.h"
#include "io/pdf/pdf_document.h"
#include "platform/system/exceptions.h"
#include "tests/io/pdf/pdf_test_support.h"

namespace {

using pdftest::ScratchDir;

// Saves Picture as a BMP file through a component of its own, 1-bit
// pictures as 1-bit files.
void WriteBmp(TIEBitmap& Picture, const std::string& Name)
{
    TVevuzIzIO IO(nullptr);
    IO.IEBitmap->Assign(&Picture);
    // The writer is told the depth through Params, so a bilevel picture needs both values set to 1
    // before the save.
    if (Picture.GetPixelFormat() == ie1g) {
        IO.Params->BitsPerSample = 1;
        IO.Params->SamplesPerPixel = 1;
    }
    IO.SaveBmpToFile(Name);
    // A fatal assertion ends only the function it stands in, here the helper, which therefore has
    // to return void. The calling test carries on and would meet the missing picture later, when
    // it loads it.
    ASSERT_FALSE(IO.Aborting);
}

void WriteJpeg(TIEBitmap& Picture, const std::string& Name)
{
    TVevuzIzIO IO(nullptr);
    IO.IEBitmap->Assign(&Picture);
    IO.SaveJpegToFile(Name);
    ASSERT_FALSE(IO.Aborting);
}

// Options go before the quoted file name, so a name must not contain a single quote. Status starts
// at -1 so that a run that never sets it counts as failed. The check is non-fatal, and the caller
// still gets the text to print.
std::string PdfInfo(const std::string& Name, const std::string& Options = "")
{
    int Status = -1;
    const std::string Info = pdftest::RunTool("pdfinfo " + Options + " '" + Name + "'", &Status);
    EXPECT_EQ(Status, 0) << Info;
    return Info;
}

TEST(VevuzIzIOPdf, PicturesBecomeTheDocumentsPagesAsTheApplicationMakesThem)
{
    REQUIRE_PEER_TOOL("qpdf", "pdfinfo", "pdfimages");
    ScratchDir Dir;
    // The three sizes differ, so each row of the pdfimages listing can be tied to its picture.
    auto Colour = pdftest::ColourPicture(80, 60);
    auto Bilevel = pdftest::BilevelPicture(50, 70);
    auto Tall = pdftest::ColourPicture(30, 90);
    // The program's four compressions: RunLength, G4 fax, JPEG and G3 fax.
    const std::vector<std::pair<std::string, uint8_t>> Pictures = {
        {Dir / "one.bmp", 1}, {Dir / "two.bmp", 2}, {Dir / "three.jpg", 4}, {Dir / "two.bmp", 3}};
    // Three writes serve four entries: the last entry names two.bmp again, so one bilevel file is
    // embedded with both fax codings.
    WriteBmp(*Colour, Pictures[0].first);
    WriteBmp(*Bilevel, Pictures[1].first);
    WriteJpeg(*Tall, Pictures[2].first);

    const std::string Target = Dir / "book.pdf";
    {
        TVevuzIzIO IO(nullptr);
        IO.Params->PdfPaperWidth = 595;
        IO.Params->PdfPaperHeight = 842;
        IO.Params->PdfTitle = "季度报告 of four";
        IO.Params->PdfAuthor = "Tester";
        IO.Params->PdfCreator = "Quirebind";
        IO.CreatePdfFile(Target);
        for (const auto& [Picture, Compression] : Pictures) {
            IO.LoadFromFile(Picture);
            ASSERT_FALSE(IO.Aborting) << Picture;
            // Set anew before each AddPdfPage, which lets one document mix codings from page to
            // page.
            IO.Params->PdfCompression = Compression;
            IO.AddPdfPage();
        }
        // Nothing reaches the target before the document is closed.
        EXPECT_EQ(pdftest::ReadFileText(Target), "");
        IO.ClosePdfFile();
        EXPECT_FALSE(IO.PdfFileOpen());
    }
    // A temporary file left behind by the component would raise this count to five.
    EXPECT_EQ(Dir.Files().size(), 4u);  // the three pictures and the PDF
    pdftest::ExpectQpdfAccepts(Target);
    const std::string Info = PdfInfo(Target);
    // The run of spaces is pdfinfo's own column padding and has to match exactly.
    EXPECT_NE(Info.find("Pages:           4"), std::string::npos) << Info;
    EXPECT_NE(Info.find("Title:           季度报告 of four"), std::string::npos) << Info;
    EXPECT_NE(Info.find("Author:          Tester"), std::string::npos) << Info;
    // With a page range pdfinfo prints a size line for each page instead of a single one.
    const std::string Sizes = PdfInfo(Target, "-f 1 -l 4");
    EXPECT_NE(Sizes.find("Page    4 size:  595 x 842 pts"), std::string::npos) << Sizes;

    {
        // No status is taken here; if the tool fails, its rows are missing and the checks below
        // report it. Pages count from 1 and images from 0, so page 4 holds image 3. The enc column
        // says "ccitt" for G3 and G4 alike, and "image" for data in none of the special picture
        // codings, run-length included.
        const std::string Images = pdftest::RunTool("pdfimages -list '" + Target + "'");
        // page num type width height color comp bpc enc
        EXPECT_NE(Images.find("   1     0 image      80    60  rgb     3   8  image"), std::string::npos) << Images;
        EXPECT_NE(Images.find("   2     1 image      50    70  gray    1   1  ccitt"), std::string::npos) << Images;
        EXPECT_NE(Images.find("   3     2 image      30    90  rgb     3   8  jpeg"), std::string::npos) << Images;
        EXPECT_NE(Images.find("   4     3 image      50    70  gray    1   1  ccitt"), std::string::npos) << Images;
    }
}

TEST(VevuzIzIOPdf, APaletteOrGreyPictureIsTurnedIntoColourFirst)
{
    ScratchDir Dir;
    TVevuzIzIO IO(nullptr);
    IO.IEBitmap->Allocate(10, 10, ie8g);
    IO.CreatePdfFile(Dir / "grey.pdf");
    IO.AddPdfPage();
    // The conversion happens in the component's own bitmap, so after adding a page the caller no
    // longer holds the grey picture, and Params follows with three samples.
    EXPECT_EQ(IO.IEBitmap->GetPixelFormat(), ie24RGB);
    EXPECT_EQ(IO.Params->SamplesPerPixel, 3);
    IO.ClosePdfFile();
    pdftest::ExpectQpdfAccepts(Dir / "grey.pdf");
}

TEST(VevuzIzIOPdf, AddingAPageNeedsAnOpenDocument)
{
    TVevuzIzIO IO(nullptr);
    // With a picture in place, the missing document is the only reason left for the throw.
    IO.IEBitmap->Allocate(4, 4, ie24RGB);
    EXPECT_THROW(IO.AddPdfPage(), EIEPdfError);
    // Closing with nothing open is harmless.
    EXPECT_NO_THROW(IO.ClosePdfFile());
}

TEST(VevuzIzIOPdf, ATargetThatCannotBeWrittenOpensNoDocument)
{
    ScratchDir Dir;
    std::filesystem::create_directory(Dir / "taken");
    // One target lies in a folder that does not exist, the other is a name already held by a
    // directory. Both must fail in CreatePdfFile itself, before any page is added.
    for (const std::string& Target : {std::string("/nonexistent/quire/book.pdf"), Dir / "taken"}) {
        SCOPED_TRACE(Target);
        TVevuzIzIO IO(nullptr);
        EXPECT_THROW(IO.CreatePdfFile(Target), EFCreateError);
        EXPECT_FALSE(IO.PdfFileOpen());
    }
    EXPECT_EQ(Dir.Files(), std::vector<std::string>{"taken"});
}

TEST(VevuzIzIOPdf, DestroyingTheComponentWritesAnOpenDocument)
{
    ScratchDir Dir;
    {
        TVevuzIzIO IO(nullptr);
        IO.IEBitmap->Allocate(20, 10, ie24RGB);
        IO.CreatePdfFile(Dir / "left-open.pdf");
        IO.AddPdfPage();
    }
    // Read after the inner scope, because the component's destructor is what finishes the file.
    const std::string Bytes = pdftest::ReadFileText(Dir / "left-open.pdf");
    EXPECT_EQ(Bytes.substr(0, 8), "%PDF-1.4");
    EXPECT_NE(Bytes.find("/Count 1"), std::string::npos);
    pdftest::ExpectQpdfAccepts(Dir / "left-open.pdf");
}

TEST(VevuzIzIOPdf, OpeningASecondDocumentWritesTheFirst)
{
    ScratchDir Dir;
    TVevuzIzIO IO(nullptr);
    IO.IEBitmap->Allocate(4, 4, ie24RGB);
    IO.CreatePdfFile(Dir / "first.pdf");
    IO.AddPdfPage();
    IO.CreatePdfFile(Dir / "second.pdf");
    // Checked before ClosePdfFile, so only the second CreatePdfFile can have written the first
    // document.
    EXPECT_NE(pdftest::ReadFileText(Dir / "first.pdf").find("/Count 1"), std::string::npos);
    IO.ClosePdfFile();
    // No page was added after the switch: the bitmap still in the component is not carried over,
    // and a document without pages is written too.
    EXPECT_NE(pdftest::ReadFileText(Dir / "second.pdf").find("/Count 0"), std::string::npos);
    pdftest::ExpectQpdfAccepts(Dir / "first.pdf");
    pdftest::ExpectQpdfAccepts(Dir / "second.pdf");
}

TEST(VevuzIzIOPdf, AOnePageSaveSendsOneFinishAndRecordsTheFile)
{
    REQUIRE_PEER_TOOL("qpdf", "pdfinfo");
    ScratchDir Dir;
    TVevuzIzIO IO(nullptr);
    int32_t Finishes = 0;
    IO.OnFinishWork = [&](TObject*) { ++Finishes; };
    // The temporary picture is gone at the end of this statement, so the test relies on Assign
    // keeping pixels of its own.
    IO.IEBitmap->Assign(pdftest::BilevelPicture(16, 16).get());
    IO.Params->PdfCompression = 0;
    IO.SavePdfToFile(Dir / "single.pdf");
    EXPECT_FALSE(IO.Aborting);
    EXPECT_EQ(Finishes, 1);
    EXPECT_EQ(IO.Params->FileType, 18);
    EXPECT_EQ(IO.Params->FileName, Dir / "single.pdf");
    pdftest::ExpectQpdfAccepts(Dir / "single.pdf");
    EXPECT_NE(PdfInfo(Dir / "single.pdf").find("Pages:           1"), std::string::npos);

    TMemoryStream Stream;
    IO.SavePdfToStream(&Stream);
    // The counter runs on from the file save: one finish there and one here make 2.
    EXPECT_EQ(Finishes, 2);
    EXPECT_EQ(pdftest::ToString(Stream).substr(0, 8), "%PDF-1.4");
    pdftest::ExpectQpdfAcceptsBytes(pdftest::ToString(Stream));
}

}  // namespace
