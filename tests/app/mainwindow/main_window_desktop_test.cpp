// The main window as the desktop sees it: keys after the long work, its
// size as the window manager is told it, and its shadow.

#include "controls/buttons/RzBmpBtn.h"
#include "platform/windowing/forms/dialog_keys.h"
#include "tests/app/mainwindow/main_window_fixture.h"

namespace mainwindow {
namespace {

TEST_F(MainWindowTest, EnterAfterAConversionOrAnAddLeavesTheWindowAsItIs)
{
    Picture("a.png", 40, 30);
    SaveAnswer = Path("book.pdf");
    // As the program runs it: the minimise button minimises the main form.
    Application->SetMainForm(Form.get());
    // The button pressed is disabled while its work runs; Enter afterwards,
    // once or again, must neither minimise the window nor start anything.
    for (TRzBmpButton* pressed : {Form->BtnOpenFolder, Form->BtnConvert}) {
        FolderAnswer = Dir.string();
        SimulateClick(*pressed, 50, 40);
        Application->ProcessMessages();
        ASSERT_EQ(Grid().GetImageCount(), 1);
        for (int i = 0; i < 2; ++i) {
            TWinControl* focused = FocusedControlOf(Form.get());
            ASSERT_NE(focused, nullptr);
            SimulateKeyDown(*focused, VK_RETURN);
            Application->ProcessMessages();
            EXPECT_NE(Form->WindowState(), wsMinimized) << focused->Name();
            EXPECT_TRUE(Form->Visible());
        }
    }
    EXPECT_TRUE(fs::exists(Path("book.pdf")));
    EXPECT_EQ(SaveRequests.size(), 1u);
    Application->SetMainForm(nullptr);
}

}  // namespace
}  // namespace mainwindow
