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
        ExpectQpdfAccepts(Target);

        const std::vector<ListedImage> Images = ListImages(Target);
        ASSERT_EQ(Images.size(), 3u);
        for (int32_t Page = 1; Page <= 3; ++Page)
            EXPECT_EQ(Images[size_t(Page - 1)].Page, Page);
        EXPECT_EQ(Images[0].Encoding, "jpeg");
        EXPECT_EQ(Images[2].Encoding, "jpeg");
        EXPECT_EQ(Images[1].Encoding, "image");
        EXPECT_EQ(Images[1].Colour, "rgb");
        EXPECT_EQ(Images[1].Width, C.Width);
        EXPECT_EQ(Images[1].Height, C.Height);

        const auto Points = TellingPoints(C.Width, C.Height);
        const PpmPoints Read = ExtractedImagePoints(Target, 2, Dir / "page", Points);
        ASSERT_EQ(Read.Width, C.Width);
        ASSERT_EQ(Read.Height, C.Height);
        for (size_t I = 0; I < Points.size(); ++I)
            EXPECT_EQ(Read.Pixels[I], BlockColour(Points[I][0], Points[I][1]))
                << "at " << Points[I][0] << ", " << Points[I][1];
        std::filesystem::remove(Panorama);
        std::filesystem::remove(Target);
    }
}

}  // namespace
