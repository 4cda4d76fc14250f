#pragma once

// The main window in the offscreen platform with every dialog answered by
// its seam: the open and save dialogs, the folder chooser, the message
// boxes, the context menu and the desktop's services.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/mainwindow/unit_sheafmaker.h"
#include "controls/buttons/RzBmpBtn.h"
#include "core/bitmap/iebitmap.h"
#include "core/parallel/work_pool.h"
#include "io/component/vevuzizio.h"
#include "io/pdf/pdf_document.h"
#include "platform/system/desktop_services.h"
#include "platform/system/shell.h"
#include "platform/windowing/loop/application.h"
#include "platform/windowing/forms/file_dialogs.h"
#include "platform/windowing/forms/folder_dialog.h"
#include "platform/windowing/input/input_simulation.h"
#include "platform/windowing/forms/message_box.h"
#include "platform/windowing/forms/popup_menu.h"
#include "platform/windowing/forms/save_dialog.h"
#include "tests/peer_tools.h"
#include "tests/platform/system/scratch_dir.h"
#include "views/grid/iemview.h"

namespace mainwindow {

namespace fs = std::filesystem;

// A clock for the documents' dates, so that two runs give the same bytes.
inline TIEPdfDateTime FixedPdfClock()
{
    return {2026, 12, 13, 4, 5, 6};
}

// More than one worker, whatever the machine.
inline int32_t ManyWorkers()
{
    return std::max(2, TIEWorkPool::Shared().WorkerCount());
}

struct TShownBox {
    std::string Text, Caption;
    uint32_t Flags = 0;
};

class MainWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        Dir = MakeScratchFolder("quire-main");
        ASSERT_FALSE(Dir.empty());
        // The program's options go to a folder of this test's own. Qt keeps
        // the path of its own settings (the file dialogs' state, written
        // when a dialog goes) from their first use to the process's end:
        // so the folder lies in the test program's configuration folder,
        // which goes when the program ends, not in Dir.
        if (const char* Config = std::getenv("XDG_CONFIG_HOME"))
            SavedConfig = Config;
        ConfigDir = SavedConfig.empty() ? Dir / "config" : fs::path(SavedConfig) / Dir.filename();
        fs::create_directories(ConfigDir);
        setenv("XDG_CONFIG_HOME", ConfigDir.c_str(), 1);
        SetApplicationExceptionHandler([this](const std::string& M) { Exceptions.push_back(M); });
        SetMessageBoxSeam([this](const std::string& Text, const std::string& Caption, uint32_t Flags) {
            Boxes.push_back({Text, Caption, Flags});
            if (BoxAnswers.empty())
                return IDOK_ANSWER;
            const int32_t a = BoxAnswers.front();
            BoxAnswers.pop_front();
            return a;
        });
        SetFileDialogSeam([this](TWinControl*, const TOpenFileName&) {
            TFileDialogAnswer a;
            a.Accept = !OpenAnswer.empty();
            a.Files = OpenAnswer;
            return a;
        });
        SetSaveDialogSeam([this](const TSaveFileRequest& R, std::string& Name) {
            SaveRequests.push_back(R);
            Name = SaveAnswer;
            return !SaveAnswer.empty();
        });
        SetFolderDialogSeam([this](const std::string& Title, std::string& Folder) {
            FolderTitle = Title;
            if (FolderAnswer.empty())
                return false;
            Folder = FolderAnswer;
            return true;
        });
        SetPopupMenuSeam([this](TPopupMenu& Menu, int32_t, int32_t) -> TMenuItem* {
            MenuStates.clear();
            for (int32_t i = 0; i < Menu.Count(); ++i)
                if (!Menu.Items(i)->IsSeparator())
                    MenuStates.push_back(Menu.Items(i)->Enabled);
            return MenuChoice ? MenuChoice(Menu) : nullptr;
        });
        SetShellOpenHandler([this](const std::string& P) {
            Opened.push_back(P);
            return true;
        });
        SetDesktopServiceHandlers({[] { return false; }, nullptr, [] { return false; }, nullptr});
        Form = std::make_unique<TFrmSheafmaker>(nullptr);
        Form->Show();
        Application->ProcessMessages();
    }

    void TearDown() override
    {
        Form.reset();
        SetMessageBoxSeam(nullptr);
        SetFileDialogSeam(nullptr);
        SetSaveDialogSeam(nullptr);
        SetFolderDialogSeam(nullptr);
        SetPopupMenuSeam(nullptr);
        SetShellOpenHandler(nullptr);
        SetDesktopServiceHandlers({});
        SetApplicationExceptionHandler(nullptr);
        if (SavedConfig.empty())
            unsetenv("XDG_CONFIG_HOME");
        else
            setenv("XDG_CONFIG_HOME", SavedConfig.c_str(), 1);
        if (!ConfigDir.empty())
            fs::remove_all(ConfigDir);
        if (!Dir.empty())
            fs::remove_all(Dir);
    }

    // A picture of W x H in one colour, saved by the library in the format
    // of Name's extension.
    std::string Picture(const std::string& Name, int32_t W, int32_t H, TColor Colour = 0x3366CC)
    {
        TVevuzIzIO io(nullptr);
        io.IEBitmap->Allocate(W, H, ie24RGB);
        io.IEBitmap->Fill(Colour);
        const std::string path = (Dir / Name).string();
        io.SaveToFile(path);
        return path;
    }

    std::string Path(const std::string& Name) const { return (Dir / Name).string(); }

    // The names in Folder.
    std::set<std::string> Listing(const std::string& Folder) const
    {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(Folder))
            names.insert(e.path().filename().string());
        return names;
    }

    // Chooses Files in the open dialog (in the order the dialog shows them).
    void AddThroughDialog(const std::vector<std::string>& Files)
    {
        OpenAnswer = Files;
        SimulateClick(*Form->BtnOpenFiles, 50, 40);
        Application->ProcessMessages();
    }

    // Converts the list into Target on Workers workers, as the convert
    // button with Target chosen in the save dialog.
    void Convert(const std::string& Target, int32_t Workers)
    {
        Form->ConvertWorkers = Workers;
        SaveAnswer = Target;
        Boxes.clear();
        Form->BtnConvertClick(nullptr);
    }

    std::vector<std::string> ListedPaths() const
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < Grid().GetImageCount(); ++i)
            out.push_back(Grid().GetImageInfoText(i)->Caption());
        return out;
    }

    TVevuzIzMView& Grid() const { return *Form->VevuzIzMView; }

    TPoint CellPoint(int32_t Index, int32_t DX = 10, int32_t DY = 10) const
    {
        const TVevuzIzMViewImage* r = Grid().ImageRecord(Index);
        return {r->X - Grid().ViewX() + DX, r->Y - Grid().ViewY() + DY};
    }

    void ClickCell(int32_t Index, TShiftState Shift = {})
    {
        const TPoint p = CellPoint(Index);
        SimulateMouseDown(Grid(), mbLeft, p.X, p.Y, Shift);
        SimulateMouseUp(Grid(), mbLeft, p.X, p.Y, Shift);
    }

    // Presses on cell From, drags and releases at client point To.
    void DragCell(int32_t From, TPoint To)
    {
        const TPoint p = CellPoint(From);
        SimulateMouseDown(Grid(), mbLeft, p.X, p.Y);
        SimulateMouseMove(Grid(), p.X + 3, p.Y, TShiftState{ssLeft});
        SimulateMouseMove(Grid(), To.X, To.Y, TShiftState{ssLeft});
        SimulateMouseUp(Grid(), mbLeft, To.X, To.Y);
        Application->ProcessMessages();
    }

    void RightClickCell(int32_t Index, std::function<TMenuItem*(TPopupMenu&)> Choice)
    {
        MenuChoice = std::move(Choice);
        const TPoint p = CellPoint(Index);
        SimulateMouseDown(Grid(), mbRight, p.X, p.Y);
        SimulateMouseUp(Grid(), mbRight, p.X, p.Y);
        MenuChoice = nullptr;
        Application->ProcessMessages();
    }

    static void Type(TControl& Control, const std::u32string& Text)
    {
        for (char32_t c : Text)
            SimulateKeyDown(Control, 0, {}, c);
    }

    fs::path Dir;
    std::string SavedConfig;
    fs::path ConfigDir;
    std::unique_ptr<TFrmSheafmaker> Form;
    std::vector<std::string> Exceptions;
    std::vector<TShownBox> Boxes;
    std::deque<int32_t> BoxAnswers;
    std::vector<std::string> OpenAnswer;
    std::string SaveAnswer;
    std::vector<TSaveFileRequest> SaveRequests;
    std::string FolderAnswer;
    std::string FolderTitle;  // of the last folder chooser
    std::vector<bool> MenuStates;
    std::function<TMenuItem*(TPopupMenu&)> MenuChoice;
    std::vector<std::string> Opened;
};

}  // namespace mainwindow
