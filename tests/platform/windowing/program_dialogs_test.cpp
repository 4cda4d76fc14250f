// The services the program's main window asks of the platform: the save
// dialog's default extension, the folder chooser's starting folder, the
// context menu's disabled items and Qt's own translation.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/system/desktop_services.h"
#include "platform/system/file_info.h"
#include "platform/windowing/forms/folder_dialog.h"
#include "platform/windowing/forms/popup_menu.h"
#include "platform/windowing/forms/save_dialog.h"
#include "platform/windowing/loop/translations.h"

namespace {

TEST(SaveDialog, AddsTheDefaultExtensionToANameWithoutOne)
{
    const struct {
        const char* Typed;
        const char* DefaultExt;
        const char* Want;
    } cases[] = {
        {"/tmp/book", ".pdf", "/tmp/book.pdf"},
        {"/tmp/book", "pdf", "/tmp/book.pdf"},
        {"/tmp/book.PDF", ".pdf", "/tmp/book.PDF"},
        {"/tmp/v1.2/book", ".pdf", "/tmp/v1.2/book.pdf"},  // a dot in the folder is no extension
        {"/tmp/book", "", "/tmp/book"},
    };
    for (const auto& c : cases) {
        // The seam answers in place of the real dialog. It holds a reference to the current case,
        // so each round installs a new one.
        SetSaveDialogSeam([&](const TSaveFileRequest&, std::string& Name) {
            Name = c.Typed;
            return true;
        });
        TSaveFileRequest request;
        request.DefaultExt = c.DefaultExt;
        std::string name;
        ASSERT_TRUE(RunSaveFileDialog(request, name));
        EXPECT_EQ(name, c.Want) << c.Typed;
    }
    // Returning false plays the user cancelling, which the caller must be told.
    SetSaveDialogSeam([](const TSaveFileRequest&, std::string&) { return false; });
    std::string name = "kept";
    EXPECT_FALSE(RunSaveFileDialog(TSaveFileRequest{}, name));
    // The seam belongs to the whole process; left in place, it would answer for the dialogs of
    // later tests.
    SetSaveDialogSeam(nullptr);
}

TEST(FolderDialog, StartsFromAnExistingFolderOnly)
{
    // Records the starting folder the dialog is handed, as opposed to the one the caller passed
    // in.
    std::string seen;
    SetFolderDialogSeam([&](const std::string&, std::string& Folder) {
        seen = Folder;
        return false;
    });
    std::string folder = "/no/such/folder";
    EXPECT_FALSE(BrowseForFolderDialog("Select folder", folder));
    // A folder that does not exist is emptied before the dialog opens, and the caller's own string
    // stays empty even though the dialog was cancelled.
    EXPECT_EQ(seen, "");
    EXPECT_EQ(folder, "");
    folder = std::filesystem::temp_directory_path().string();
    BrowseForFolderDialog("Select folder", folder);
    EXPECT_EQ(seen, folder);
    SetFolderDialogSeam(nullptr);
}

TEST(PopupMenu, RunsTheChosenItemUnlessItIsDisabled)
{
    TPopupMenu menu(nullptr);
    int clicks = 0;
    TMenuItem* open = menu.Add("打开文件", [&](TObject*) { ++clicks; });
    menu.Add("-");
    // Counts 10 where the first item counts 1, so the total tells which handlers ran: 11 would
    // mean the disabled item was run as well.
    TMenuItem* off = menu.Add("文件属性", [&](TObject*) { clicks += 10; });
    off->Enabled = false;
    EXPECT_TRUE(menu.Items(1)->IsSeparator());
    TMenuItem* choice = open;
    // Reads choice by reference, so assigning it before each Popup decides what the user appears
    // to pick: the enabled item, the disabled one, then the separator.
    SetPopupMenuSeam([&](TPopupMenu&, int32_t, int32_t) { return choice; });
    menu.Popup(10, 10);
    choice = off;
    menu.Popup(10, 10);
    choice = menu.Items(1);
    menu.Popup(10, 10);
    EXPECT_EQ(clicks, 1);
    SetPopupMenuSeam(nullptr);
}

TEST(DesktopServices, HandlersStandInForTheSessionBus)
{
    std::string asked;
    // The first three handlers answer, in order, whether the chooser is available, the request to
    // show it, and whether file properties are available.
    SetDesktopServiceHandlers({[] { return true; }, [&](const std::string& P) { asked = P; return true; },
                               [] { return false; }, nullptr});
    EXPECT_TRUE(OpenWithChooserAvailable());
    EXPECT_TRUE(ShowOpenWithChooser("/tmp/a.jpg"));
    EXPECT_EQ(asked, "/tmp/a.jpg");
    EXPECT_FALSE(FilePropertiesAvailable());
    // An empty set takes out the handlers, one of which refers to the local variable asked.
    SetDesktopServiceHandlers({});
}

TEST(Translations, AMissingTranslationIsReportedAndInstallsNothing)
{
    // After a failed load a lookup must still give back its source text, so the interface stays
    // readable.
    EXPECT_FALSE(LoadPlatformTranslation("xx_NOPE"));
    EXPECT_EQ(PlatformTranslate("QPlatformTheme", "Cancel"), "Cancel");
}

// The program's Chinese: Qt's buttons and file dialog texts come from
// Debian's translation (qt6-translations-l10n), the folders of the file
// dialog's Type column included, and file type names follow; unloaded,
// the process is as before for the tests after.
TEST(Translations, ChineseGivesQtsOwnTextsInChinese)
{
    // Stops here if the translation cannot be loaded, since every Chinese text below depends on
    // it.
    ASSERT_TRUE(LoadPlatformTranslation("zh_CN"));
    EXPECT_EQ(PlatformTranslate("QPlatformTheme", "Cancel"), "取消");
    EXPECT_EQ(PlatformTranslate("QFileDialog", "Look in:"), "查找范围：");
    const std::string Folder = PlatformTranslate("QAbstractFileIconProvider", "Folder");
    // The same word is looked up under two contexts; both must agree, or one dialog would name a
    // folder in two ways.
    EXPECT_EQ(Folder, PlatformTranslate("QFileDialog", "Folder"));
    EXPECT_EQ(Folder, "文件夹");
    EXPECT_EQ(FileTypeName("scan.png"), "PNG 图像");
    UnloadPlatformTranslation();
    EXPECT_EQ(PlatformTranslate("QPlatformTheme", "Cancel"), "Cancel");
    EXPECT_EQ(PlatformTranslate("QAbstractFileIconProvider", "Folder"), "Folder");
    EXPECT_EQ(FileTypeName("scan.png"), "PNG image");
}

}  // namespace
