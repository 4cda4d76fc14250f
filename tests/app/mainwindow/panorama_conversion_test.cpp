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
        ExpectPanoramaBetweenJpegPages(target, c.Width, c.Height, Path("page"));
        fs::remove(panorama);
        fs::remove(target);
    }
}

}  // namespace
}  // namespace mainwindow
