// The whole road a person takes: pictures of several formats added through
// the open dialog, two dragged to the front, one removed from the context
// menu, G4 and letter chosen, a Chinese title and author typed, converted;
// the PDF is judged by the peer PDF readers.

#include <sstream>

#include "controls/buttons/RzBmpBtn.h"
#include "controls/combo/RzCmboBx.h"
#include "controls/edits/RzEdit.h"
#include "controls/panels/RzPanel.h"
#include "platform/windowing/loop/messages.h"
#include "tests/app/mainwindow/main_window_fixture.h"

namespace mainwindow {
namespace {

using namespace peer;

// Width x height of each page's image, in page order (pdfimages -list).
std::vector<std::string> PageImageSizes(const std::string& Pdf)
{
    std::istringstream lines(RunCapture("pdfimages -list '" + Pdf + "'"));
    std::vector<std::string> out;
    std::string line;
    int row = 0;
    while (std::getline(lines, line)) {
        if (row++ < 2)
            continue;  // the heading and its rule
        std::istringstream fields(line);
        std::string page, num, type, width, height;
        fields >> page >> num >> type >> width >> height;
        if (type == "image")
            out.push_back(page + ":" + width + "x" + height);
    }
    return out;
}

// The value of one "Name: value" line of pdfinfo.
std::string InfoField(const std::string& Info, const std::string& Name)
{
    std::istringstream lines(Info);
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind(Name + ":", 0) == 0) {
            const size_t start = line.find_first_not_of(' ', Name.size() + 1);
            return start == std::string::npos ? std::string() : line.substr(start);
        }
    return "<none>";
}

TEST_F(MainWindowTest, PicturesOfEveryKindBecomeOnePdfInTheListsOrder)
{
    REQUIRE_PEER_TOOL("convert", "pdfimages", "pdfinfo", "qpdf", "pdftoppm", "gs", "mutool");
    const std::string jpeg = Picture("one.jpg", 120, 90, 0x2040C0);
    const std::string png = Path("two.png");
    ASSERT_TRUE(RunQuiet("convert -size 64x48 xc:'rgba(200,40,40,0.5)' -fill 'rgba(0,128,0,1)' -draw 'rectangle 8,8 30,30' 'PNG32:" + png + "'"));
    const std::string gif = Path("three.gif");
    ASSERT_TRUE(RunQuiet("convert -size 50x40 gradient:yellow-blue -colors 16 '" + gif + "'"));
    const std::string bmp = Picture("four.bmp", 200, 100, 0x10A010);
    const std::string tiff = Path("five.tif");
    ASSERT_TRUE(RunQuiet("convert -size 200x150 xc:orange -size 100x100 xc:purple '" + tiff + "'"));
    const std::string whole = Picture("whole.jpg", 300, 200, 0x808080);
    const Bytes full = ReadFileBytes(whole);
    const std::string cut = Path("six.jpg");
    ASSERT_TRUE(WriteFileBytes(cut, full.data(), full.size() * 6 / 10));

    AddThroughDialog({jpeg, png, gif, bmp, tiff, cut});
    ASSERT_EQ(ListedPaths(), (std::vector<std::string>{jpeg, png, gif, bmp, tiff, cut}));
    EXPECT_EQ(Form->CurPath, Dir.string() + "/");
    EXPECT_FALSE(Form->PanelState->Visible());
    EXPECT_TRUE(Form->BtnConvert->Enabled());

    // The first drag only switches the mouse to selecting (nothing is
    // selected after adding, so it moves nothing).
    DragCell(3, CellPoint(0, 2, 10));
    ASSERT_EQ(ListedPaths().size(), 6u);
    ClickCell(3);
    ClickCell(4, TShiftState{ssCtrl});
    ASSERT_EQ(Grid().GetSelectedCount(), 2);
    DragCell(4, CellPoint(0, 2, 10));
    ASSERT_EQ(ListedPaths(), (std::vector<std::string>{bmp, tiff, jpeg, png, gif, cut}));

    // Right-clicking an unselected picture selects it alone; removing it.
    RightClickCell(3, [this](TPopupMenu&) { return Form->PM_Del; });
    ASSERT_EQ(ListedPaths(), (std::vector<std::string>{bmp, tiff, jpeg, gif, cut}));

    // G4 (one up from JPEG) and letter (four down from A4) by the keyboard.
    SimulateKeyDown(*Form->ComboBoxCop, VK_UP);
    for (int i = 0; i < 4; ++i)
        SimulateKeyDown(*Form->ComboBoxSize, VK_DOWN);
    ASSERT_EQ(Form->ComboBoxCop->ItemIndex(), 2);
    ASSERT_EQ(Form->ComboBoxSize->ItemIndex(), 8);
    Form->EditTitle->SetFocus();
    Type(*Form->EditTitle, U"相册 第一卷");
    Form->EditAuthor->SetFocus();
    Type(*Form->EditAuthor, U"张三");

    SaveAnswer = Path("book");
    SimulateClick(*Form->BtnConvert, 50, 40);
    Application->ProcessMessages();
    const std::string pdf = Path("book.pdf");
    ASSERT_TRUE(fs::exists(pdf));
    EXPECT_TRUE(Boxes.empty()) << Boxes.front().Text;
    EXPECT_TRUE(Form->SkippedFiles().empty());

    EXPECT_EQ(PageImageSizes(pdf),
              (std::vector<std::string>{"1:200x100", "2:200x150", "3:120x90", "4:50x40", "5:300x200"}));
    const std::string info = RunCapture("pdfinfo '" + pdf + "'");
    EXPECT_EQ(InfoField(info, "Title"), "相册 第一卷");
    EXPECT_EQ(InfoField(info, "Author"), "张三");
    EXPECT_EQ(InfoField(info, "Pages"), "5");
    EXPECT_EQ(InfoField(info, "Page size"), "612 x 792 pts (letter)");

    int status = -1;
    RunCapture("qpdf --check '" + pdf + "'", &status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(RunQuiet("pdftoppm -r 20 -png '" + pdf + "' '" + Path("page") + "'"));
    EXPECT_TRUE(RunQuiet("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=nullpage '" + pdf + "'"));
    const std::string mu = RunCapture("mutool info '" + pdf + "' 2>&1", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(mu.find("error"), std::string::npos) << mu;
    EXPECT_TRUE(Exceptions.empty());
}

}  // namespace
}  // namespace mainwindow
