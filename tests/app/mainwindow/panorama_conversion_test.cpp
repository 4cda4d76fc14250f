// A panorama longer than a JPEG file can be, in a list converted with JPEG
// pages: the document is made with every page, the panorama's page holds
// the picture as it is, and the pages around it stay JPEG.

#include <string>
#include <vector>

#include "controls/combo/RzCmboBx.h"
#include "tests/app/mainwindow/main_window_fixture.h"
#include "tests/io/pdf/pdf_test_support.h"

namespace mainwindow {
namespace {

using namespace pdftest;

class PanoramaConversionTest : public MainWindowTest {
protected:
    // Picture saved by the library in the format of Name's extension.
    std::string Save(TIEBitmap& Picture, const std::string& Name)
    {
        TVevuzIzIO io(nullptr);
        io.IEBitmap->Assign(&Picture);
        const std::string path = Path(Name);
        io.SaveToFile(path);
        EXPECT_FALSE(io.Aborting) << Name;
        return path;
    }
};

TEST_F(PanoramaConversionTest, APanoramaWithJpegPagesGetsItsPageAndTheOthersStayJpeg)
{
    REQUIRE_PEER_TOOL("qpdf", "pdfimages");
    const std::string first = Save(*PhotoPicture(60, 40), "first.jpg");
    const std::string last = Save(*PhotoPicture(40, 60), "last.png");
    Form->ComboBoxCop->SetItemIndex(3);  // JPEG pages
    Form->ComboBoxSize->SetItemIndex(4);
    const struct {
        const char* Name;
        int32_t Width, Height;
    } cases[] = {{"wide.tga", 65535, 1000}, {"wide.png", 65535, 16}, {"tall.png", 16, 65535}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string panorama = Save(*BlockPicture(c.Width, c.Height), c.Name);
        BoxAnswers = {IDNO};  // a new list
        AddThroughDialog({first, panorama, last});
        ASSERT_EQ(ListedPaths(), (std::vector<std::string>{first, panorama, last}));
        const std::string target = Path("book.pdf");
        Convert(target, ManyWorkers());
        EXPECT_TRUE(Boxes.empty()) << Boxes.front().Text;
        EXPECT_TRUE(Form->SkippedFiles().empty());
        ExpectQpdfAccepts(target);

        const std::vector<ListedImage> images = ListImages(target);
        ASSERT_EQ(images.size(), 3u);
        for (int32_t page = 1; page <= 3; ++page)
            EXPECT_EQ(images[size_t(page - 1)].Page, page);
        EXPECT_EQ(images[0].Encoding, "jpeg");
        EXPECT_EQ(images[2].Encoding, "jpeg");
        EXPECT_EQ(images[1].Encoding, "image");
        EXPECT_EQ(images[1].Width, c.Width);
        EXPECT_EQ(images[1].Height, c.Height);

        const auto points = TellingPoints(c.Width, c.Height);
        const PpmPoints read = ExtractedImagePoints(target, 2, Path("page"), points);
        ASSERT_EQ(read.Width, c.Width);
        ASSERT_EQ(read.Height, c.Height);
        for (size_t i = 0; i < points.size(); ++i)
            EXPECT_EQ(read.Pixels[i], BlockColour(points[i][0], points[i][1]))
                << "at " << points[i][0] << ", " << points[i][1];
        fs::remove(panorama);
        fs::remove(target);
    }
}

}  // namespace
}  // namespace mainwindow
