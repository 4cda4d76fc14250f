// A file dialog the system has no memory left for is never opened (the
// toolkit would end the program on an allocation refused inside it): the
// want of memory is told, the list and the target are left as they were,
// and with room the same dialogs open as before.

#include <filesystem>
#include <string>

#include "app/texts/interface_texts.h"
#include "platform/windowing/forms/dialog_room.h"
#include "tests/app/mainwindow/main_window_fixture.h"

namespace mainwindow {
namespace {

class DialogRoomTest : public MainWindowTest {
protected:
    void TearDown() override
    {
        SetFileDialogRoomSeam(nullptr);
        MainWindowTest::TearDown();
    }
};

TEST_F(DialogRoomTest, AFileDialogWithoutRoomIsToldAndChangesNothing)
{
    const std::string listed = Picture("listed.png", 20, 10);
    AddThroughDialog({listed});
    ASSERT_EQ(ListedPaths(), std::vector<std::string>{listed});
    const std::string other = Picture("other.png", 30, 10);
    const std::string target = Path("book.pdf");

    const struct {
        uint64_t Room;
        bool Opens;
    } Cases[] = {{0, false}, {FileDialogRoomBytes - 1, false}, {FileDialogRoomBytes, true}};
    for (const auto& c : Cases) {
        SCOPED_TRACE(testing::Message() << "room " << c.Room);
        SetFileDialogRoomSeam([&c] { return c.Room; });

        // The open dialog: the list stays as it was, nothing asked.
        Boxes.clear();
        BoxAnswers = {IDYES};  // append, where the dialog opened
        OpenAnswer = {other};
        SimulateClick(*Form->BtnOpenFiles, 50, 40);
        Application->ProcessMessages();
        EXPECT_EQ(ListedPaths().size(), c.Opens ? 2u : 1u);
        if (!c.Opens) {
            ASSERT_EQ(Boxes.size(), 1u);
            EXPECT_EQ(Boxes[0].Text, MessageTexts[MS_NoMemory]);
        }

        // The folder chooser.
        Boxes.clear();
        FolderTitle.clear();
        FolderAnswer.clear();
        Form->BtnOpenFolderClick(nullptr);
        EXPECT_EQ(!FolderTitle.empty(), c.Opens);
        if (!c.Opens) {
            ASSERT_EQ(Boxes.size(), 1u);
            EXPECT_EQ(Boxes[0].Text, MessageTexts[MS_NoMemory]);
        }

        // The save dialog: no document is made.
        SaveRequests.clear();
        std::filesystem::remove(target);
        Convert(target, 1);
        EXPECT_EQ(SaveRequests.size(), c.Opens ? 1u : 0u);
        EXPECT_EQ(std::filesystem::exists(target), c.Opens);
        if (!c.Opens) {
            ASSERT_EQ(Boxes.size(), 1u);
            EXPECT_EQ(Boxes[0].Text, MessageTexts[MS_NoMemory]);
        }
    }
    EXPECT_TRUE(Exceptions.empty());
}

}  // namespace
}  // namespace mainwindow
