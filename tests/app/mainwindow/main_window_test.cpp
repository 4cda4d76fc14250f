// The main window's behaviours one at a time: the status line and the
// buttons, the append-or-replace question, adding in the dialog's order,
// the cells' captions and small pictures, the paper sizes, the failures of
// a conversion and the settings written on close.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/settings/options_file.h"
#include "app/shadow/form_shadow.h"
#include "app/texts/interface_texts.h"
#include "app/texts/reason_texts.h"
#include "controls/buttons/RzBmpBtn.h"
#include "controls/combo/RzCmboBx.h"
#include "controls/edits/RzEdit.h"
#include "controls/edits/RzSpnEdt.h"
#include "controls/labels/RzLabel.h"
#include "controls/panels/RzPanel.h"
#include "dialogs/open/ieopensavedlg.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/region.h"
#include "platform/system/files.h"
#include "platform/system/ini_file.h"
#include "platform/windowing/controls/label.h"
#include "platform/windowing/loop/queued_calls.h"
#include "platform/windowing/controls/string_list.h"
#include "tests/app/mainwindow/main_window_fixture.h"

namespace mainwindow {
namespace {

using namespace peer;

TEST_F(MainWindowTest, StatusLineAndButtonsFollowTheList)
{
    EXPECT_EQ(Form->Label12->Caption(), "列表中共有 0 个图片， " + MessageTexts[MS_Tip1]);
    EXPECT_FALSE(Form->BtnConvert->Enabled());
    EXPECT_FALSE(Form->BtnClearAll->Enabled());
    EXPECT_EQ(Form->Label8->Caption(), "版本: 1.5.5");

    AddThroughDialog({Picture("a.png", 30, 20)});
    EXPECT_EQ(Form->Label12->Caption(), "列表中共有 1 个图片， " + MessageTexts[MS_Tip2]);
    EXPECT_TRUE(Form->BtnConvert->Enabled());
    EXPECT_TRUE(Form->BtnClearAll->Enabled());
    EXPECT_TRUE(Form->BtnOpenFiles->Enabled());

    // Clearing asks first; No keeps the list, Yes empties it.
    BoxAnswers = {IDNO};
    SimulateClick(*Form->BtnClearAll, 10, 10);
    EXPECT_EQ(Grid().GetImageCount(), 1);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, MessageTexts[MS_Tip6]);
    EXPECT_EQ(Boxes[0].Flags, MB_YESNO | MB_ICONQUESTION);
    BoxAnswers = {IDYES};
    SimulateClick(*Form->BtnClearAll, 10, 10);
    EXPECT_EQ(Grid().GetImageCount(), 0);
    EXPECT_FALSE(Form->BtnConvert->Enabled());
}

TEST_F(MainWindowTest, WindowIsRoundedAndItsShadowFollowsShowAndHide)
{
    TRegion shape;
    ASSERT_TRUE(Form->GetWindowRegion(shape));
    EXPECT_TRUE(shape.Contains(TPoint{391, 258}));
    EXPECT_FALSE(shape.Contains(TPoint{0, 0}));      // outside the rounded corner
    EXPECT_FALSE(shape.Contains(TPoint{781, 515}));
    ASSERT_NE(Form->Shadow, nullptr);
    EXPECT_TRUE(Form->Shadow->ShadowVisible());
    Form->Hide();
    EXPECT_FALSE(Form->Shadow->ShadowVisible());
    Form->Show();
    EXPECT_TRUE(Form->Shadow->ShadowVisible());
}

TEST_F(MainWindowTest, AddingAsksToAppendOrReplaceAndKeepsTheDialogsOrder)
{
    const std::string one = Picture("one.jpg", 20, 20), two = Picture("two.jpg", 20, 20),
                      three = Picture("three.jpg", 20, 20), four = Picture("four.png", 20, 20);
    AddThroughDialog({one, two, three});
    EXPECT_TRUE(Boxes.empty());  // an empty list asks nothing
    ASSERT_EQ(ListedPaths(), (std::vector<std::string>{one, two, three}));

    const struct {
        int32_t Answer;
        std::vector<std::string> Want;
    } cases[] = {
        {IDCANCEL_ANSWER, {one, two, three}},
        {IDYES, {one, two, three, four}},
        {IDNO, {four}},
    };
    for (const auto& c : cases) {
        Boxes.clear();
        Form->CurPath = "/nowhere/";
        BoxAnswers = {c.Answer};
        AddThroughDialog({four});
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0].Flags, MB_YESNOCANCEL | MB_ICONQUESTION);
        EXPECT_NE(Boxes[0].Text.find("追加文件，点击“否”"), std::string::npos);
        EXPECT_NE(Boxes[0].Text.find("吗？\r\n点击"), std::string::npos);
        EXPECT_EQ(ListedPaths(), c.Want) << c.Answer;
        EXPECT_EQ(Form->CurPath, c.Answer == IDCANCEL_ANSWER ? "/nowhere/" : Dir.string() + "/");
    }
    // The same file twice gives two items.
    BoxAnswers = {IDYES};
    AddThroughDialog({four});
    EXPECT_EQ(ListedPaths(), (std::vector<std::string>{four, four}));
}

TEST_F(MainWindowTest, FolderAddsItsKnownFilesOnly)
{
    fs::create_directories(Dir / "pics" / "c.png");
    const std::string a = Picture("pics/a.jpg", 20, 20);
    WriteFileBytes(Path("pics/b.txt"), std::string("text"));
    FolderAnswer = (Dir / "pics").string();
    SimulateClick(*Form->BtnOpenFolder, 50, 40);
    EXPECT_EQ(FolderTitle, "选择文件夹");
    // The open dialog is worded in the interface's language too.
    EXPECT_EQ(Form->OpenVevuzIzDialog1->MsgLanguage, msChinese);
    EXPECT_EQ(ListedPaths(), (std::vector<std::string>{a}));
    EXPECT_EQ(Form->CurPath, FolderAnswer);
    // Cancelled: nothing changes.
    FolderAnswer.clear();
    SimulateClick(*Form->BtnOpenFolder, 50, 40);
    EXPECT_EQ(ListedPaths().size(), 1u);
}

TEST_F(MainWindowTest, FolderListsItsPicturesAsTheFileManagerDoes)
{
    // Made in a shuffled order, so that no file system returns them sorted
    // (readdir gives a hash order on ext4, the reverse of creation on tmpfs).
    const std::vector<std::string> made = {"scan_7.png", "scan_10.png", "Scan_3.png", "scan_1.png", "scan_12.png",
                                           "scan_2.png", "scan_9.png", "scan_11.png", "scan_4.png", "scan_8.png",
                                           "scan_6.png", "scan_5.png"};
    fs::create_directories(Dir / "scans");
    for (const std::string& name : made)
        Picture("scans/" + name, 4, 4);
    std::vector<std::string> expected, raw;
    for (int i = 1; i <= 12; ++i)
        expected.push_back(Path(std::string("scans/") + (i == 3 ? "Scan_" : "scan_") + std::to_string(i) + ".png"));
    for (const auto& entry : fs::directory_iterator(Dir / "scans"))
        raw.push_back(entry.path().string());
    ASSERT_NE(raw, expected) << "the folder must come back out of order for this test to tell anything";

    TStringList listed;
    ListFolder((Dir / "scans").string(), listed);
    std::vector<std::string> got;
    for (int32_t i = 0; i < listed.Count(); ++i)
        got.push_back(listed.Strings(i));
    EXPECT_EQ(got, expected);
    // The folder button puts them in the list, and so in the PDF, in that order.
    FolderAnswer = (Dir / "scans").string();
    SimulateClick(*Form->BtnOpenFolder, 50, 40);
    EXPECT_EQ(ListedPaths(), expected);
}

TEST_F(MainWindowTest, TheOpenDialogsPicturesHoldEveryExtensionTheLibraryReads)
{
    const std::string& filter = Form->OpenVevuzIzDialog1->Filter;
    ASSERT_EQ(filter.rfind("常用图形文件 (", 0), 0u) << filter;
    const size_t start = filter.find('|') + 1;
    const std::string pictures = ";" + filter.substr(start, filter.find('|', start) - start) + ";";
    for (const char* pattern : {"*.jpg", "*.jpeg", "*.jpe", "*.jif", "*.tif", "*.tiff", "*.bmp", "*.dib", "*.png",
                                "*.gif"})
        EXPECT_NE(pictures.find(std::string(";") + pattern + ";"), std::string::npos) << pattern;
    EXPECT_NE(filter.find("|所有文件 (*.*)|*.*|"), std::string::npos);
    EXPECT_NE(filter.find("|JPEG Bitmap (*.jpg;*.jpeg;*.jpe;*.jif)|*.jpg;*.jpeg;*.jpe;*.jif"), std::string::npos);
}

TEST(SmallPictureRect, CentresPicturesSmallerThanTheThumbnailArea)
{
    const struct {
        int32_t W, H;
        TRect Want;
    } cases[] = {
        {40, 30, {20, 15, 60, 45}},  // (80 - 40) / 2, (80 - 20 - 30) / 2
        {41, 31, {20, 14, 61, 45}},  // 19.5 and 14.5 go to the even neighbour
        {70, 60, {0, 0, 80, 60}},    // as tall as the area: the grid's placement kept
        {79, 59, {0, 0, 79, 59}},    // 0.5 and 0.5 go to 0
        {0, 0, {0, 0, 80, 60}},      // no size known: the area, for the cell's reason
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SmallPictureRect(TRect{0, 0, 80, 60}, c.W, c.H, 80, 80), c.Want) << c.W << "x" << c.H;
    }
}

TEST_F(MainWindowTest, CellsShowTheirFileNameAndSelectionFrame)
{
    AddThroughDialog({Picture("small.png", 40, 30, 0x0000FF)});
    ASSERT_EQ(Grid().GetImageCount(), 1);
    Grid().SetSelectedImage(0);
    TBitmap dest;
    dest.SetPixelFormat(pf24bit);
    dest.SetSize(120, 120);
    dest.Canvas()->Brush()->SetColor(clWhite);
    dest.Canvas()->FillRect(TRect{0, 0, 120, 120});
    TRect thumb{0, 0, 80, 80};
    Form->VevuzIzMViewBeforeImageDrawEx(&Grid(), 0, 10, 10, &dest, thumb);
    EXPECT_EQ(thumb, (TRect{20, 15, 60, 45}));
    // The frame in the selection colour just outside the thumbnail, the
    // caption's text somewhere in the band under it.
    EXPECT_EQ(dest.Canvas()->Pixels(10 - 1, 40), Grid().SelectionColor());
    bool ink = false;
    for (int32_t y = 10 + 80 - 18; y < 10 + 80 - 2; ++y)
        for (int32_t x = 12; x < 88; ++x)
            ink = ink || dest.Canvas()->Pixels(x, y) != clWhite;
    EXPECT_TRUE(ink);
    EXPECT_EQ(Grid().GetImageBottomText(0)->Caption(), "small.png");
}

TEST_F(MainWindowTest, PaperItemsGiveTheirPageSizes)
{
    const struct {
        int32_t Item;
        int32_t W, H;
    } cases[] = {{0, 2380, 3368}, {4, 595, 842}, {7, 501, 709}, {8, 612, 792}, {10, 1224, 792}, {11, 792, 1224}};
    for (const auto& c : cases) {
        Form->ComboBoxSize->SetItemIndex(c.Item);
        EXPECT_EQ(Form->PageSize(), (TSize{c.W, c.H})) << c.Item;
    }
    EXPECT_EQ(Form->ComboBoxSize->Items()->Strings(12), "第一副图片尺寸");
    EXPECT_EQ(Form->ComboBoxSize->Items()->Strings(13), "自定义");

    // The scale shows for the first picture's size, the custom size for 13.
    for (int32_t item : {4, 12, 13}) {
        Form->ComboBoxSize->SetItemIndex(item);
        Form->ComboBoxSizeChange(Form->ComboBoxSize);
        EXPECT_EQ(Form->EditScale->Visible(), item == 12);
        EXPECT_EQ(Form->Label10->Visible(), item == 12);
        EXPECT_EQ(Form->SpinEditWidth->Visible(), item == 13);
        EXPECT_EQ(Form->Label5->Visible(), item == 13);
    }
    Form->SpinEditWidth->SetValueAsInteger(640);
    Form->SpinEditHeight->SetValueAsInteger(480);
    EXPECT_EQ(Form->PageSize(), (TSize{640, 480}));

    // The first picture that still exists gives the size, scaled.
    Form->ComboBoxSize->SetItemIndex(12);
    EXPECT_EQ(Form->PageSize(), (TSize{0, 0}));  // no pictures
    const std::string gone = Picture("gone.png", 10, 10), first = Picture("first.png", 301, 201);
    AddThroughDialog({gone, first});
    fs::remove(gone);
    Form->EditScale->SetValueAsInteger(50);
    EXPECT_EQ(Form->PageSize(), (TSize{150, 100}));
    Form->EditScale->SetValueAsInteger(100);
    EXPECT_EQ(Form->PageSize(), (TSize{301, 201}));
    EXPECT_EQ(ScaledFirstPictureSize(301, 201, 50), (TSize{150, 100}));
    EXPECT_EQ(ScaledFirstPictureSize(3, 5, 50), (TSize{2, 2}));
}

TEST_F(MainWindowTest, ConversionFailuresAreReportedAndNeverTouchTheTarget)
{
    // An empty list: a notice and no dialog.
    SimulateClick(*Form->BtnConvert, 50, 40);  // disabled: nothing at all
    Form->BtnConvertClick(nullptr);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, MessageTexts[MS_Tip4]);
    EXPECT_EQ(Boxes[0].Flags, MB_ICONINFORMATION);
    EXPECT_TRUE(SaveRequests.empty());

    const std::string good = Picture("good.png", 301, 201);
    AddThroughDialog({good});
    const std::string target = Path("old.pdf");
    WriteFileBytes(target, std::string("old content"));
    SaveAnswer = target;

    // The save error names the target and why it failed.
    const auto saveError = [](const std::string& Target, const std::string& Reason) {
        return MessageTexts[MS_Tip5] + "\r\n" + ReplaceAll(MessageTexts[MS_SaveFile], "%1", Target) + "\r\n" +
               ReplaceAll(MessageTexts[MS_SaveReason], "%1", Reason);
    };

    // A page larger than PDF readers open (15050 x 10050 points): the error
    // box before anything is written, the old file kept.
    Form->ComboBoxSize->SetItemIndex(12);
    Form->EditScale->SetValueAsInteger(5000);
    Boxes.clear();
    SimulateClick(*Form->BtnConvert, 50, 40);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, saveError(target, MessageTexts[MS_PageSize]));
    EXPECT_EQ(Boxes[0].Caption, MessageTexts[Ms_Error]);
    EXPECT_EQ(Boxes[0].Flags, MB_ICONERROR);
    EXPECT_EQ(ReadFileText(target), "old content");
    EXPECT_TRUE(Form->BtnConvert->Enabled());
    EXPECT_TRUE(Form->BtnOpenFiles->Enabled());
    EXPECT_FALSE(Form->PanelState->Visible());
    Form->EditScale->SetValueAsInteger(100);

    // The first picture's size with no existing picture is 0 x 0: refused.
    Boxes.clear();
    Form->ComboBoxSize->SetItemIndex(12);
    fs::rename(good, Path("moved.png"));
    SimulateClick(*Form->BtnConvert, 50, 40);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, saveError(target, MessageTexts[MS_PageSize]));
    EXPECT_EQ(ReadFileText(target), "old content");

    // Folders that cannot take the file: the box says which file and the
    // system's reason. (Tests may run as root, whom permissions do not
    // stop: a missing folder and a file in place of a folder do.)
    fs::rename(Path("moved.png"), good);
    Form->ComboBoxSize->SetItemIndex(4);
    WriteFileBytes(Path("plain-file"), std::string("x"));
    const struct {
        std::string Target;
        int Errno;
    } refusing[] = {{Path("no-such-folder/out.pdf"), ENOENT}, {Path("plain-file/out.pdf"), ENOTDIR}};
    for (const auto& c : refusing) {
        Boxes.clear();
        SaveAnswer = c.Target;
        SimulateClick(*Form->BtnConvert, 50, 40);
        ASSERT_EQ(Boxes.size(), 1u) << c.Target;
        EXPECT_EQ(Boxes[0].Text, saveError(c.Target, SystemReasonText(c.Errno)));
        EXPECT_EQ(Boxes[0].Caption, MessageTexts[Ms_Error]);
    }
}

TEST_F(MainWindowTest, UnreadablePicturesAddNoPageAndAreNamedAfterwards)
{
    const std::string a = Picture("a.png", 40, 30, 0xFF0000), b = Picture("b.png", 50, 20, 0x00FF00);
    AddThroughDialog({a, b});
    ASSERT_EQ(Grid().GetImageCount(), 2);
    // b.png's bytes become garbage after it was listed; a.png disappears.
    WriteFileBytes(b, std::string(300, 'x'));
    const std::string c = Picture("c.png", 60, 10);
    BoxAnswers = {IDYES};
    AddThroughDialog({c});
    ASSERT_EQ(Grid().GetImageCount(), 3);
    fs::remove(a);
    Boxes.clear();
    SaveAnswer = Path("out.pdf");
    SimulateClick(*Form->BtnConvert, 50, 40);
    ASSERT_TRUE(fs::exists(Path("out.pdf")));
    EXPECT_EQ(RunCapture("pdfinfo '" + Path("out.pdf") + "' | grep Pages"), "Pages:           1\n");
    // A file gone since it was added is named among them, in list order.
    EXPECT_EQ(Form->SkippedFiles(), (std::vector<std::string>{a, b}));
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, MessageTexts[MS_Skipped] + "\r\n" + a + "\r\n" + b);
    EXPECT_EQ(SaveRequests.back().Title, MessageTexts[Ms_SaveAs]);

    // A JPEG cut short keeps its own page at its own size, after a larger
    // picture as after a smaller one.
    const std::string big = Picture("big.png", 640, 480), small = Picture("small.png", 20, 10);
    const Bytes whole = ReadFileBytes(Picture("whole.jpg", 300, 200));
    const std::string cut = Path("cut.jpg");
    WriteFileBytes(cut, whole.data(), whole.size() / 2);
    BoxAnswers = {IDNO};
    AddThroughDialog({big, cut, small, cut});
    ASSERT_EQ(Grid().GetImageCount(), 4);
    Boxes.clear();
    SaveAnswer = Path("cut.pdf");
    SimulateClick(*Form->BtnConvert, 50, 40);
    EXPECT_TRUE(Boxes.empty());
    const std::string list = RunCapture("pdfimages -list '" + Path("cut.pdf") + "'");
    EXPECT_NE(list.find("   2     1 image     300   200"), std::string::npos) << list;
    EXPECT_NE(list.find("   4     3 image     300   200"), std::string::npos) << list;
    EXPECT_EQ(SaveRequests.back().Filter, "Adobe PDF (*.pdf)|*.pdf");
}

// Puts a listening Unix socket at Path in place of a file: it exists, but
// open() refuses it (ENXIO) whoever runs the test, root included, whom
// permissions would not stop.
void ReplaceWithSocket(const std::string& Path)
{
    fs::remove(Path);
    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(Path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, Path.c_str(), Path.size() + 1);
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    close(s);
}

TEST_F(MainWindowTest, FilesThatCannotBeOpenedAreSkippedAndNamed)
{
    const std::string a = Picture("a.png", 40, 30), b = Picture("b.png", 50, 20), c = Picture("c.png", 60, 10);
    AddThroughDialog({a, b, c});
    ASSERT_EQ(Grid().GetImageCount(), 3);
    ReplaceWithSocket(b);
    ASSERT_TRUE(FileExists(b));
    Boxes.clear();
    SaveAnswer = Path("out.pdf");
    SimulateClick(*Form->BtnConvert, 50, 40);
    // The conversion goes on past it: a and c get their pages, b is named.
    const std::string list = RunCapture("pdfimages -list '" + Path("out.pdf") + "'");
    EXPECT_NE(list.find("   1     0 image      40    30"), std::string::npos) << list;
    EXPECT_NE(list.find("   2     1 image      60    10"), std::string::npos) << list;
    EXPECT_EQ(Form->SkippedFiles(), (std::vector<std::string>{b}));
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, MessageTexts[MS_Skipped] + "\r\n" + b);

    // First in the list, it does not make the pages' size either: the first
    // picture that gets a page does.
    const std::string first = Picture("first.png", 90, 90);
    BoxAnswers = {IDNO};
    AddThroughDialog({first, c});
    ASSERT_EQ(Grid().GetImageCount(), 2);
    ReplaceWithSocket(first);
    Form->ComboBoxSize->SetItemIndex(12);
    Boxes.clear();
    SaveAnswer = Path("first.pdf");
    SimulateClick(*Form->BtnConvert, 50, 40);
    const std::string info = RunCapture("pdfinfo '" + Path("first.pdf") + "'");
    EXPECT_NE(info.find(" 60 x 10 pts"), std::string::npos) << info;
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, MessageTexts[MS_Skipped] + "\r\n" + first);

    // Adding such a file goes on with the files after it.
    const std::string d = Picture("d.png", 8, 8);
    BoxAnswers = {IDNO};
    AddThroughDialog({b, d});
    EXPECT_EQ(ListedPaths().back(), d);
}

TEST_F(MainWindowTest, ContextMenuEnablesItsItemsByTheSelection)
{
    AddThroughDialog({Picture("a.png", 20, 20), Picture("b.png", 20, 20), Picture("c.png", 20, 20)});
    // Order of the items: open, open with, select all, invert, none, remove,
    // clear, picture properties, file properties. The desktop's services
    // do not answer here: their items stay disabled.
    RightClickCell(1, nullptr);
    EXPECT_EQ(MenuStates, (std::vector<bool>{true, false, true, true, true, true, true, true, false}));
    EXPECT_EQ(Grid().GetSelectedCount(), 1);
    EXPECT_TRUE(Grid().IsSelected(1));

    // Inverting, then opening with the desktop's program.
    RightClickCell(1, [this](TPopupMenu&) { return Form->PM_SelBack; });
    EXPECT_TRUE(Grid().IsSelected(0) && !Grid().IsSelected(1) && Grid().IsSelected(2));
    RightClickCell(0, nullptr);
    EXPECT_EQ(MenuStates, (std::vector<bool>{false, false, true, true, true, true, true, false, false}));

    SetDesktopServiceHandlers({[] { return true; }, nullptr, [] { return true; }, nullptr});
    const TPoint empty{Grid().Width() - 5, Grid().Height() - 5};
    MenuChoice = nullptr;
    SimulateMouseDown(Grid(), mbRight, empty.X, empty.Y);
    SimulateMouseUp(Grid(), mbRight, empty.X, empty.Y);
    EXPECT_EQ(Grid().GetSelectedCount(), 0);
    EXPECT_EQ(MenuStates, (std::vector<bool>{false, false, true, true, false, false, true, false, false}));

    std::vector<std::string> withChooser, properties;
    SetDesktopServiceHandlers({[] { return true; }, [&](const std::string& P) { withChooser.push_back(P); return true; },
                               [] { return true; }, [&](const std::string& P) { properties.push_back(P); return true; }});
    RightClickCell(2, [this](TPopupMenu&) { return Form->PM_Open; });
    RightClickCell(2, [this](TPopupMenu&) { return Form->PM_SelOpen; });
    RightClickCell(2, [this](TPopupMenu&) { return Form->PM_Pro; });
    EXPECT_EQ(MenuStates, (std::vector<bool>{true, true, true, true, true, true, true, true, true}));
    EXPECT_EQ(Opened, (std::vector<std::string>{Path("c.png")}));
    EXPECT_EQ(withChooser, (std::vector<std::string>{Path("c.png")}));
    EXPECT_EQ(properties, (std::vector<std::string>{Path("c.png")}));
}

TEST_F(MainWindowTest, ClosingWritesTheSettingsAndStopsWorkInProgress)
{
    AddThroughDialog({Picture("a.png", 20, 20)});
    Form->ComboBoxCop->SetItemIndex(1);
    Form->ComboBoxSize->SetItemIndex(13);
    Form->SpinEditWidth->SetValueAsInteger(700);

    // A close asked for while pictures are added waits for the adding to
    // stop; the adding stops at the next picture.
    TStringList many;
    for (int i = 0; i < 5; ++i)
        many.Add(Picture("p" + std::to_string(i) + ".png", 20, 20));
    bool closedDuring = false;
    QueueCall(Form.get(), [&] {
        Form->Close();
        closedDuring = Form->Busy();
    });
    Form->AddFiles(many, false);
    EXPECT_TRUE(closedDuring);
    EXPECT_LT(Grid().GetImageCount(), 6);
    EXPECT_FALSE(fs::exists(OptionsFileName()));
    Application->ProcessMessages();  // the deferred close
    ASSERT_TRUE(fs::exists(OptionsFileName()));
    const TAppOptions saved = LoadOptionsFile(OptionsFileName());
    EXPECT_EQ(saved.Cop, 1);
    EXPECT_EQ(saved.Size, 13);
    EXPECT_EQ(saved.Width, 700);
    EXPECT_EQ(saved.CurPath, Dir.string() + "/");
    TIniFile ini(OptionsFileName());
    EXPECT_EQ(ini.ReadInteger("LANGUAGE", "Default", 0), 5);

    // A close asked for during a conversion stops it: the document is
    // dropped unwritten, and the window closes once the work has left.
    TFrmSheafmaker converting(nullptr);
    converting.Show();
    TStringList three;
    for (int i = 0; i < 3; ++i)
        three.Add(many.Strings(i));
    converting.AddFiles(three, true);
    SaveAnswer = Path("closing.pdf");
    bool busyAtClose = false;
    QueueCall(&converting, [&] {
        converting.Close();
        busyAtClose = converting.Busy();
    });
    converting.BtnConvertClick(nullptr);
    EXPECT_TRUE(busyAtClose);
    EXPECT_TRUE(converting.Visible());
    EXPECT_FALSE(fs::exists(Path("closing.pdf")));
    Application->ProcessMessages();  // the deferred close
    EXPECT_FALSE(converting.Visible());
    EXPECT_EQ(converting.EngineView, nullptr);

    // The next window starts from them.
    TFrmSheafmaker next(nullptr);
    EXPECT_EQ(next.ComboBoxCop->ItemIndex(), 1);
    EXPECT_EQ(next.ComboBoxSize->ItemIndex(), 13);
    EXPECT_TRUE(next.SpinEditWidth->Visible());
    EXPECT_EQ(next.CurPath, Dir.string() + "/");
}

}  // namespace
}  // namespace mainwindow
