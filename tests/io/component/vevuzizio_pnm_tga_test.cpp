// Targa, PNM and WBMP through the I/O component: its members, the dispatch
// by extension and by content, parameters-only reads, the pixel formats
// the savers convert to, saves that fail or cut, and pages of a PDF made
// the way the application makes them.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/streams/iestreams.h"
#include "io/component/vevuzizio.h"
#include "io/registry/format_registry.h"
#include "tests/io/pdf/pdf_test_support.h"
#include "tests/peer_tools.h"

namespace {

using pdftest::ScratchDir;

// These ids are written as numbers, so a changed id in the component shows up as a failing test
// instead of moving along with it.
constexpr int32_t TgaType = 11;
constexpr int32_t PnmType = 12;
constexpr int32_t WbmpType = 16;

// The sizes are compared before the samples, so a picture with the same run of samples but another
// width does not pass. The pixel format is not compared here; tests that care about it check it
// themselves.
bool SameRgb(TIEBitmap& A, TIEBitmap& B)
{
    return A.GetWidth() == B.GetWidth() && A.GetHeight() == B.GetHeight() &&
           pdftest::RgbSamples(A) == pdftest::RgbSamples(B);
}

// Netpbm's P6 of a picture, written by the test (not by our writer).
void WritePeerPpm(TIEBitmap& Picture, const std::string& Name)
{
    // A failed ASSERT returns from this helper only. It marks the test as failed, but the caller
    // goes on to its next line.
    ASSERT_TRUE(peer::WritePnm(Picture, Name));
}

}  // namespace

// Each row of the table drives one saver and its loader through member pointers. A second part
// then writes three pictures into one stream and reads them back in the same order.
TEST(VevuzIzIOPnmTga, MembersLoadAndSaveEachFormat)
{
    ScratchDir Dir;
    auto Picture = pdftest::ColourPicture(33, 21);
    const struct {
        const char* Name;
        void (TVevuzIzIO::*Save)(const std::string&);
        void (TVevuzIzIO::*Load)(const std::string&);
        int32_t Type;
    } Members[] = {
        {"a.tga", &TVevuzIzIO::SaveTgaToFile, &TVevuzIzIO::LoadTgaFromFile, TgaType},
        {"a.ppm", &TVevuzIzIO::SavePxmToFile, &TVevuzIzIO::LoadPxmFromFile, PnmType},
    };
    for (const auto& M : Members) {
        SCOPED_TRACE(M.Name);
        // A fresh component for each row keeps the parameters and the bitmap of one format from
        // satisfying the checks of the next.
        TVevuzIzIO IO(nullptr);
        IO.IEBitmap->Assign(Picture.get());
        (IO.*M.Save)(Dir / M.Name);
        ASSERT_FALSE(IO.Aborting);
        // Checked before the load, so the type can only have been set by the saver.
        EXPECT_EQ(IO.Params->FileType, M.Type);
        // The picture is dropped first, so what is compared below must have come from the file.
        IO.IEBitmap->FreeImage(true);
        int32_t Finishes = 0;
        // The handler is attached after the save, so the single notification expected below
        // belongs to the load alone.
        IO.OnFinishWork = [&](TObject*) { ++Finishes; };
        (IO.*M.Load)(Dir / M.Name);
        ASSERT_FALSE(IO.Aborting);
        EXPECT_EQ(Finishes, 1);
        EXPECT_EQ(IO.Params->FileName, Dir / M.Name);
        EXPECT_TRUE(SameRgb(*IO.IEBitmap, *Picture));
    }

    // Streams: the stream loaders leave the stream after the picture.
    TVevuzIzIO IO(nullptr);
    IO.IEBitmap->Assign(Picture.get());
    TMemoryStream Stream;
    IO.SaveTgaToStream(&Stream);
    IO.SavePxmToStream(&Stream);
    IO.SaveWbmpToStream(&Stream);
    ASSERT_FALSE(IO.Aborting);
    // Saving left the position at the end. From here on nobody seeks: each loader has to stop on
    // the first byte of the next picture, or the one after it fails.
    Stream.SetPosition(0);
    IO.LoadTgaFromStream(&Stream);
    ASSERT_FALSE(IO.Aborting);
    EXPECT_TRUE(SameRgb(*IO.IEBitmap, *Picture));
    IO.LoadPxmFromStream(&Stream);
    ASSERT_FALSE(IO.Aborting);
    EXPECT_TRUE(SameRgb(*IO.IEBitmap, *Picture));
    IO.LoadWbmpFromStream(&Stream);
    ASSERT_FALSE(IO.Aborting);
    EXPECT_EQ(IO.IEBitmap->GetPixelFormat(), ie1g);
    // The WBMP picture is the last one, so its loader must end exactly at the end of the stream.
    EXPECT_EQ(Stream.GetPosition(), Stream.GetSize());
}

TEST(VevuzIzIOPnmTga, TargaAlphaTravelsAsTheAlphaChannel)
{
    ScratchDir Dir;
    auto Picture = pdftest::ColourPicture(20, 10);
    TIEBitmap* Alpha = Picture->GetAlphaChannel();
    // The ramp runs from 0 in column 0 to 19 * 13 = 247 in column 19, so it fits a byte and no two
    // columns share a value.
    for (int32_t Y = 0; Y < 10; ++Y)
        for (int32_t X = 0; X < 20; ++X)
            Alpha->SetPixel8(X, Y, uint8_t(X * 13));
    Alpha->Full = false;
    TVevuzIzIO IO(nullptr);
    IO.IEBitmap->Assign(Picture.get());
    IO.SaveTgaToFile(Dir / "alpha.tga");
    ASSERT_FALSE(IO.Aborting);
    IO.IEBitmap->FreeImage(true);
    IO.LoadFromFile(Dir / "alpha.tga");
    ASSERT_FALSE(IO.Aborting);
    ASSERT_TRUE(IO.IEBitmap->HasAlphaChannel());
    // The alpha depends on X alone, so one row is enough to check the ramp.
    for (int32_t X = 0; X < 20; ++X)
        EXPECT_EQ(IO.IEBitmap->GetAlphaChannel()->GetPixel8(X, 4), X * 13);
    // Column 0 has alpha 0, and its colour must still come back unchanged: alpha is stored beside
    // the colour and not multiplied into it.
    EXPECT_TRUE(SameRgb(*IO.IEBitmap, *Picture));
}

TEST(VevuzIzIOPnmTga, SaversConvertTheBitmapAsTheirFormatNeeds)
{
    ScratchDir Dir;
    auto Picture = pdftest::ColourPicture(6, 4);
    TVevuzIzIO IO(nullptr);

    // A 48-bit picture stays 48-bit in a PNM file, and goes into a stream
    // as 24-bit.
    IO.IEBitmap->Assign(Picture.get());
    ASSERT_TRUE(IO.IEBitmap->SetPixelFormat(ieRGB48));
    IO.SavePxmToFile(Dir / "wide.ppm");
    ASSERT_FALSE(IO.Aborting);
    // The file saver must leave the component's own bitmap at 48 bits.
    EXPECT_EQ(IO.IEBitmap->GetPixelFormat(), ieRGB48);
    // 65535 is the maximum sample value in the header of a PNM file with 16-bit samples; an 8-bit
    // file would say 255.
    EXPECT_NE(pdftest::ReadFileText(Dir / "wide.ppm").find("65535"), std::string::npos);
    TMemoryStream Stream;
    IO.SavePxmToStream(&Stream);
    // The stream saver converts the component's bitmap itself, not a copy, so the caller sees the
    // narrower format afterwards.
    EXPECT_EQ(IO.IEBitmap->GetPixelFormat(), ie24RGB);
    // The header is one line with single spaces: 6 wide, 4 high, maximum 255. The length 11 is
    // given because binary samples follow it in memory.
    EXPECT_EQ(std::string(static_cast<const char*>(Stream.Memory()), 11), "P6 6 4 255\n");

    // A 16-bit grey picture becomes colour before a Targa or WBMP save.
    for (auto Save : {&TVevuzIzIO::SaveTgaToFile, &TVevuzIzIO::SaveWbmpToFile}) {
        // Assigned anew on each pass, since the save before it has already turned the bitmap into
        // 24-bit colour.
        IO.IEBitmap->Assign(Picture.get());
        ASSERT_TRUE(IO.IEBitmap->SetPixelFormat(ie16g));
        (IO.*Save)(Dir / "grey.out");
        EXPECT_FALSE(IO.Aborting);
        EXPECT_EQ(IO.IEBitmap->GetPixelFormat(), ie24RGB);
    }
}

// A 300 x 100 picture comes back as 255 x 85. The width is held to 255 and the height follows in
// proportion, 100 * 255 / 300 = 85, yet the pixels are cropped from the top left and not scaled,
// as the row comparison shows.
TEST(VevuzIzIOPnmTga, AWbmpSaveCutsLargePicturesAndSaysSo)
{
    ScratchDir Dir;
    auto Picture = pdftest::BilevelPicture(300, 100);
    TVevuzIzIO IO(nullptr);
    IO.IEBitmap->Assign(Picture.get());
    IO.SaveWbmpToFile(Dir / "big.wbmp");
    // Aborting here reports the cut, although a readable file has been written.
    EXPECT_TRUE(IO.Aborting);
    EXPECT_EQ(IO.IEBitmap->GetWidth(), 300);
    // The flag is still set from the save, so the load has to clear it.
    IO.LoadWbmpFromFile(Dir / "big.wbmp");
    ASSERT_FALSE(IO.Aborting);
    EXPECT_EQ(IO.IEBitmap->GetWidth(), 255);
    EXPECT_EQ(IO.IEBitmap->GetHeight(), 85);
    // 31 bytes hold 248 of the 255 pixels. The last 7 share a byte with a bit outside the picture,
    // so that byte is left out. The steps of 7 run from row 0 to the last row, 84.
    for (int32_t Y = 0; Y < 85; Y += 7)
        EXPECT_EQ(std::memcmp(IO.IEBitmap->GetScanline(Y), Picture->GetScanline(Y), 31), 0) << Y;
}

TEST(VevuzIzIOPnmTga, AFailedSaveLeavesTheOldFile)
{
    ScratchDir Dir;
    const std::string Name = Dir / "keep.tga";
    pdftest::WriteFileBytes(Name, std::string("the old file"));
    TVevuzIzIO IO(nullptr);
    // Wider than a Targa header can say.
    IO.IEBitmap->Allocate(70000, 1, ie24RGB);
    IO.SaveTgaToFile(Name);
    EXPECT_TRUE(IO.Aborting);
    EXPECT_EQ(pdftest::ReadFileText(Name), "the old file");
    // Exactly one entry means the failed save left no temporary file beside the old one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir.Path()), std::filesystem::directory_iterator()),
              1);
}

TEST(VevuzIzIOPnmTga, DispatchDetectionAndParamsCoverTheFormats)
{
    ScratchDir Dir;
    auto Picture = pdftest::ColourPicture(40, 30);
    {
        TVevuzIzIO Writer(nullptr);
        Writer.IEBitmap->Assign(Picture.get());
        Writer.SaveTgaToFile(Dir / "pic.tga");
        // These two ask for one 8-bit sample per pixel, as the table below expects of pic.pgm.
        // They are set after the Targa save, whose file is expected to have three samples.
        Writer.Params->BitsPerSample = 8;
        Writer.Params->SamplesPerPixel = 1;
        Writer.SavePxmToFile(Dir / "pic.pgm");
        Writer.SaveWbmpToFile(Dir / "pic.wbmp");
        ASSERT_FALSE(Writer.Aborting);
    }
    // This file comes from the peer writer, so the PNM reader is also tried on data the component
    // did not write.
    WritePeerPpm(*Picture, Dir / "pic.ppm");

    EXPECT_TRUE(IsKnownFileExtension("x.TGA"));
    EXPECT_TRUE(IsKnownFileExtension("x.pbm"));
    EXPECT_TRUE(IsKnownFileExtension("x.wbmp"));
    EXPECT_EQ(DetectFileFormat(Dir / "pic.tga", true), TgaType);
    EXPECT_EQ(DetectFileFormat(Dir / "pic.ppm", true), PnmType);
    EXPECT_EQ(DetectFileFormat(Dir / "pic.pgm", true), PnmType);
    EXPECT_EQ(DetectFileFormat(Dir / "pic.wbmp", true), WbmpType);

    // Bits and Samples are compared only with the parameters-only read further down; the full load
    // checks type and width.
    const struct {
        const char* Name;
        int32_t Type, Bits, Samples, Width;
    } Files[] = {
        {"pic.tga", TgaType, 8, 3, 40},
        {"pic.ppm", PnmType, 8, 3, 40},
        {"pic.pgm", PnmType, 8, 1, 40},
        {"pic.wbmp", WbmpType, 1, 1, 40},
    };
    for (const auto& F : Files) {
        SCOPED_TRACE(F.Name);
        TVevuzIzIO IO(nullptr);
        IO.LoadFromFile(Dir / F.Name);
        ASSERT_FALSE(IO.Aborting);
        EXPECT_EQ(IO.Params->FileType, F.Type);
        EXPECT_EQ(IO.IEBitmap->GetWidth(), F.Width);
        // Only the three-sample files can match the colour picture; the grey and bilevel ones have
        // lost its colours.
        if (F.Type != WbmpType && F.Samples == 3) {
            EXPECT_TRUE(SameRgb(*IO.IEBitmap, *Picture));
        }

        // By content, from a stream (a WBMP has no signature to go by).
        if (F.Type != WbmpType) {
            // The stream loader is given no file name, so the type has to come from the bytes.
            TIEWideFileStream File(Dir / F.Name, fmOpenRead | fmShareDenyWrite);
            TVevuzIzIO ByContent(nullptr);
            ByContent.LoadFromStream(&File);
            ASSERT_FALSE(ByContent.Aborting);
            EXPECT_EQ(ByContent.Params->FileType, F.Type);
        }

        // What the properties dialog reads: the parameters alone.
        TVevuzIzIO Info(nullptr);
        Info.ParamsFromFile(Dir / F.Name);
        EXPECT_FALSE(Info.Aborting);
        EXPECT_EQ(Info.Params->FileType, F.Type);
        EXPECT_EQ(Info.Params->Width, 40);
        EXPECT_EQ(Info.Params->Height, 30);
        EXPECT_EQ(Info.Params->BitsPerSample, F.Bits);
        EXPECT_EQ(Info.Params->SamplesPerPixel, F.Samples);
        // The size is known while the bitmap stays empty: no pixels were loaded.
        EXPECT_TRUE(Info.IEBitmap->IsEmpty());
    }
}

TEST(VevuzIzIOPnmTga, BrokenFilesFollowTheComponentsRule)
{
    ScratchDir Dir;
    auto Picture = pdftest::ColourPicture(60, 40);
    {
        TVevuzIzIO Writer(nullptr);
        Writer.IEBitmap->Assign(Picture.get());
        Writer.SaveTgaToFile(Dir / "whole.tga");
    }
    WritePeerPpm(*Picture, Dir / "whole.ppm");
    for (const char* Ext : {".tga", ".ppm"}) {
        SCOPED_TRACE(Ext);
        const std::string Whole = pdftest::ReadFileText(Dir / (std::string("whole") + Ext));
        pdftest::WriteFileBytes(Dir / (std::string("cut") + Ext), Whole.substr(0, Whole.size() / 2));
        // Ten bytes end inside either header: Targa's takes 18, and a P6 header for 60 x 40 with
        // maximum 255 needs at least 13.
        pdftest::WriteFileBytes(Dir / (std::string("head") + Ext), Whole.substr(0, 10));
        TVevuzIzIO IO(nullptr);
        // The component starts with the whole picture, so pixels left over from it would show up
        // in the checks below.
        IO.IEBitmap->Assign(Picture.get());
        // Read in part: the picture at its full size, the rest blank.
        IO.LoadFromFile(Dir / (std::string("cut") + Ext));
        EXPECT_TRUE(IO.Aborting);
        EXPECT_EQ(IO.IEBitmap->GetWidth(), 60);
        EXPECT_EQ(IO.IEBitmap->GetPixelAsRGB(59, 39).r, 0);
        // Nothing read: no picture.
        IO.LoadFromFile(Dir / (std::string("head") + Ext));
        EXPECT_TRUE(IO.Aborting);
        // The partly read picture of the load before must be gone too.
        EXPECT_TRUE(IO.IEBitmap->IsEmpty());
    }
}

// A PNM and a Targa picture (and a WBMP one) become pages of one PDF that
// qpdf accepts and poppler renders as the pictures.
TEST(VevuzIzIOPnmTga, PicturesBecomePdfPages)
{
    REQUIRE_PEER_TOOL("qpdf", "pdftoppm", "ppmtotga");
    ScratchDir Dir;
    auto Colour = pdftest::ColourPicture(48, 32);
    auto Bits = pdftest::BilevelPicture(48, 32);
    WritePeerPpm(*Colour, Dir / "page.ppm");
    // Netpbm's run-length coded Targa of it (bottom-up, as netpbm writes).
    ASSERT_TRUE(peer::RunQuiet("(ppmtotga -rgb '" + (Dir / "page.ppm") + "' > '" + (Dir / "page.tga") + "')"));
    {
        TVevuzIzIO Writer(nullptr);
        Writer.IEBitmap->Assign(Bits.get());
        Writer.SaveWbmpToFile(Dir / "page.wbmp");
        ASSERT_FALSE(Writer.Aborting);
    }

    const std::string Target = Dir / "book.pdf";
    {
        TVevuzIzIO IO(nullptr);
        // One point of paper for each pixel. Set once before the loop, because loading a picture
        // leaves the PDF parameters as they are.
        IO.Params->PdfPaperWidth = 48;
        IO.Params->PdfPaperHeight = 32;
        IO.CreatePdfFile(Target);
        for (const std::string Name : {"page.ppm", "page.tga", "page.wbmp"}) {
            IO.LoadFromFile(Dir / Name);
            ASSERT_FALSE(IO.Aborting) << Name;
            IO.Params->PdfCompression = 0;
            IO.AddPdfPage();
            ASSERT_FALSE(IO.Aborting) << Name;
        }
        // The document is closed before qpdf and poppler open the file.
        IO.ClosePdfFile();
    }
    pdftest::ExpectQpdfAccepts(Target);
    for (int32_t Page = 1; Page <= 3; ++Page) {
        SCOPED_TRACE(Page);
        // Four times the size: poppler draws each pixel as a 4 x 4 block.
        const bool Grey = Page == 3;
        const pdftest::Pnm Image = pdftest::RenderPage("pdftoppm", Target, Page, Grey, 288, Dir / "page");
        // 288 dpi over 72 points to the inch gives 4 pixels a point, so 48 points become 192
        // pixels.
        ASSERT_EQ(Image.Width, 48 * 4);
        ASSERT_EQ(Image.Height, 32 * 4);
        const std::vector<uint8_t> Expected =
            Grey ? pdftest::Enlarge(pdftest::GreySamples(*Bits), 48, 1, 4)
                 : pdftest::Enlarge(pdftest::RgbSamples(*Colour), 48, 3, 4);
        // Compared inside EXPECT_TRUE so that a mismatch does not print the samples, 192 * 128 * 3
        // = 73728 of them on a colour page.
        EXPECT_TRUE(Image.Samples == Expected);
    }
}
