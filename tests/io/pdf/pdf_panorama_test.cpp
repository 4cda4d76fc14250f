// Panoramas on the library's page road (load a file, add its page, close)
// with JPEG pages chosen: a picture longer than a JPEG file can be gets its
// page all the same, stored as it is, between pages that stay JPEG, and
// PDF readers take the document and find the picture in it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/bitmap/bounded_storage.h"
#include "io/component/vevuzizio.h"
#include "tests/io/pdf/pdf_test_support.h"

using namespace pdftest;

namespace {

// Saves Picture by the library in the format of Name's extension.
std::string Save(TIEBitmap& Picture, const std::string& Name)
{
    TVevuzIzIO IO(nullptr);
    IO.IEBitmap->Assign(&Picture);
    IO.SaveToFile(Name);
    EXPECT_FALSE(IO.Aborting) << Name;
    return Name;
}

TEST(PdfPanorama, APanoramaBetweenJpegPagesIsStoredAsItIsAndReadBackWhole)
{
    REQUIRE_PEER_TOOL("qpdf", "pdfimages");
    FixedClockScope Clock;
    ScratchDir Dir;
    const std::string First = Save(*PhotoPicture(60, 40), Dir / "first.jpg");
    const std::string Last = Save(*PhotoPicture(40, 60), Dir / "last.png");
    const struct {
        const char* Name;
        int32_t Width, Height;
    } Cases[] = {{"wide.tga", 65535, 1000}, {"wide.png", 65535, 16}, {"tall.png", 16, 65535}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string Panorama = Save(*BlockPicture(C.Width, C.Height), Dir / C.Name);
        const std::string Target = Dir / "book.pdf";
        // A picture of more than the bounded memory lies in a temporary
        // file from its read on.
        const bool Large = int64_t(C.Width) * C.Height * 3 > IEBoundedMemoryBytes;
        TVevuzIzIO IO(nullptr);
        IO.CreatePdfFile(Target);
        for (const std::string& File : {First, Panorama, Last}) {
            IO.LoadFromFile(File);
            ASSERT_FALSE(IO.Aborting) << File;
            if (File == Panorama && Large) {
                EXPECT_EQ(IO.IEBitmap->GetLocation(), ieFile);
            }
            IO.Params->PdfCompression = 4;
            IO.AddPdfPage();
            ASSERT_FALSE(IO.Aborting) << File;
        }
        IO.ClosePdfFile();
        ExpectPanoramaBetweenJpegPages(Target, C.Width, C.Height, Dir / "page");
        std::filesystem::remove(Panorama);
        std::filesystem::remove(Target);
    }
}

}  // namespace
