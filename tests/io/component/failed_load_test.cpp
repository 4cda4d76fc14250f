// A load that fails never leaves the previous picture in the bitmap, and a
// picture read in part looks the same whatever picture came before it: the
// conversion road adds a page for what could be read and none for a file
// of which nothing could be read.

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "core/streams/iestreams.h"
#include "io/component/vevuzizio.h"
#include "io/registry/format_registry.h"
#include "tests/io/pdf/pdf_test_support.h"

namespace {

using pdftest::ScratchDir;

// The bytes of every row, so that two bitmaps can be compared whole.
std::string PixelsOf(TIEBitmap& Bitmap)
{
    std::string Pixels;
    const size_t RowBytes = size_t(Bitmap.GetWidth()) * 3;
    for (int32_t Y = 0; Y < Bitmap.GetHeight(); ++Y) {
        const auto* Row = reinterpret_cast<const char*>(Bitmap.GetScanline(Y));
        Pixels.append(Row, RowBytes);
    }
    return Pixels;
}

std::string JpegOf(const ScratchDir& Dir, int32_t W, int32_t H)
{
    TVevuzIzIO IO(nullptr);
    IO.IEBitmap->Assign(pdftest::PhotoPicture(W, H).get());
    IO.SaveJpegToFile(Dir / "made.jpg");
    return pdftest::ReadFileText(Dir / "made.jpg");
}

// Offset of the first byte after the SOS segment of a JPEG.
size_t ScanDataStart(const std::string& Jpeg)
{
    size_t P = 2;
    while (P + 4 <= Jpeg.size() && uint8_t(Jpeg[P]) == 0xFF) {
        const uint8_t Code = uint8_t(Jpeg[P + 1]);
        const size_t Length = (size_t(uint8_t(Jpeg[P + 2])) << 8) | uint8_t(Jpeg[P + 3]);
        P += 2 + Length;
        if (Code == 0xDA)
            return P;
    }
    ADD_FAILURE() << "no scan in the JPEG";
    return Jpeg.size();
}

class FailedLoad : public testing::Test {
protected:
    void SetUp() override
    {
        pdftest::WriteFileBytes(Dir / "same.jpg", JpegOf(Dir, 64, 48));
        pdftest::WriteFileBytes(Dir / "other.jpg", JpegOf(Dir, 30, 70));
    }

    // Loads Before, then File; the page count of a conversion of both
    // tells whether File got a page.
    bool AddsPage(const std::string& Before, const std::string& File)
    {
        IO.LoadFromFile(Before);
        EXPECT_FALSE(IO.Aborting);
        EXPECT_FALSE(IO.IEBitmap->IsEmpty());
        try {
            IO.LoadFromFile(File);
        } catch (const std::exception&) {
            EXPECT_TRUE(IO.Aborting);
        }
        IO.Params->PdfCompression = 0;
        IO.CreatePdfFile(Dir / "book.pdf");
        IO.AddPdfPage();
        const bool Added = !IO.Aborting;
        IO.ClosePdfFile();
        const std::string Pdf = pdftest::ReadFileText(Dir / "book.pdf");
        EXPECT_NE(Pdf.find(Added ? "/Count 1" : "/Count 0"), std::string::npos);
        return Added;
    }

    ScratchDir Dir;
    TVevuzIzIO IO{nullptr};
};

TEST_F(FailedLoad, AFileThatCannotBeOpenedLeavesTheBitmapEmpty)
{
    symlink((Dir / "nowhere.jpg").c_str(), (Dir / "dangling.jpg").c_str());
    pdftest::WriteFileBytes(Dir / "picture.tif", "II*\0");
    const struct {
        const char* Name;
        std::string File;
        bool Raises;
    } Cases[] = {
        {"a file that vanished", Dir / "vanished.jpg", true},
        {"a link to nothing", Dir / "dangling.jpg", true},
        {"a BMP that vanished", Dir / "vanished.bmp", true},
        {"an extension nobody reads", Dir / "notes.xyz", false},
        {"a format without its reader yet", Dir / "picture.tif", false},
        {"no name", "", false},
    };
    for (const auto& C : Cases)
        for (const char* Before : {"same.jpg", "other.jpg"}) {
            SCOPED_TRACE(std::string(C.Name) + " after " + Before);
            IO.LoadFromFile(Dir / Before);
            ASSERT_FALSE(IO.IEBitmap->IsEmpty());
            bool Raised = false;
            try {
                IO.LoadFromFile(C.File);
            } catch (const EFOpenError&) {
                Raised = true;
            }
            EXPECT_EQ(Raised, C.Raises);
            EXPECT_TRUE(IO.Aborting);
            EXPECT_TRUE(IO.IEBitmap->IsEmpty());
            EXPECT_FALSE(AddsPage(Dir / Before, C.File));
        }
}

TEST_F(FailedLoad, LoadsThatCannotStartReportFailureAndLeaveNothing)
{
    const std::string Good = pdftest::ReadFileText(Dir / "same.jpg");
    const std::string Text(40, 'x');
    const auto Check = [&](const char* Name, const std::function<void()>& Load) {
        SCOPED_TRACE(Name);
        IO.LoadFromBuffer(Good.data(), int64_t(Good.size()), 0);
        ASSERT_FALSE(IO.Aborting);
        ASSERT_FALSE(IO.IEBitmap->IsEmpty());
        Load();
        EXPECT_TRUE(IO.Aborting);
        EXPECT_TRUE(IO.IEBitmap->IsEmpty());
    };
    Check("content nobody recognises", [&] { IO.LoadFromBuffer(Text.data(), int64_t(Text.size()), 0); });
    Check("no buffer", [&] { IO.LoadFromBuffer(nullptr, 10, 0); });
    Check("an unregistered type", [&] { IO.LoadFromFileFormat(Dir / "same.jpg", 4242); });
    Check("a type that does not load from streams", [&] {
        TIEMemStream Stream(Good.data(), int64_t(Good.size()));
        IO.LoadFromStreamFormat(&Stream, ioWMF);
    });
}

// One rule whatever came before: a picture cut inside its scan keeps the
// rows that could be read and gets a page; one cut before any row gets
// none.
TEST_F(FailedLoad, APartlyReadPictureIsTheSameAfterAnyPicture)
{
    const std::string Whole = pdftest::ReadFileText(Dir / "same.jpg");
    const size_t Scan = ScanDataStart(Whole);
    pdftest::WriteFileBytes(Dir / "cut.jpg", Whole.substr(0, Scan + (Whole.size() - Scan) * 2 / 3));
    pdftest::WriteFileBytes(Dir / "headers.jpg", Whole.substr(0, Scan));

    std::string Seen;
    for (const char* Before : {"same.jpg", "other.jpg"}) {
        SCOPED_TRACE(std::string("after ") + Before);
        IO.LoadFromFile(Dir / Before);
        IO.LoadFromFile(Dir / "cut.jpg");
        EXPECT_TRUE(IO.Aborting);
        ASSERT_EQ(IO.IEBitmap->GetWidth(), 64);
        ASSERT_EQ(IO.IEBitmap->GetHeight(), 48);
        const std::string Pixels = PixelsOf(*IO.IEBitmap);
        if (Seen.empty())
            Seen = Pixels;
        EXPECT_EQ(Pixels, Seen) << "the partly read picture depends on the one before it";
        EXPECT_TRUE(AddsPage(Dir / Before, Dir / "cut.jpg"));
        EXPECT_FALSE(AddsPage(Dir / Before, Dir / "headers.jpg"));
    }
}

}  // namespace
