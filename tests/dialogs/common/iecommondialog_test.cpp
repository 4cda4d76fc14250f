/*
 * Checks what the open dialog does around its run: disabling and restoring the application's
 * windows, answering help requests, placing itself, keeping its handle and surviving exceptions.
 * In place of a real dialog a seam supplies the answer, and DuringSeam lets a test look at the
 * state in the middle of Execute. Events and hooks write into logs that are compared after Execute
 * has returned. The fixture resets the seam and the hooks after each test.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "dialogs/open/ieopensavedlg.h"
#include "platform/windowing/loop/application.h"
#include "platform/windowing/forms/forms.h"
#include "tests/dialogs/dialog_fixture.h"

namespace {

using HookedDialogTest = FileDialogTest;

// The placement hook and the OnShow handler write to the same log, so their order can be read from
// it.
std::vector<std::string> PlacementLog;
TWinControl* Placed = nullptr;
void RecordPlacement(TWinControl* Window)
{
    PlacementLog.push_back("placed");
    Placed = Window;
}

TEST_F(HookedDialogTest, WindowsAreDisabledWhileItRunsAndRestoredAfter)
{
    TForm Main(nullptr);
    TForm Other(nullptr);
    TForm AlreadyDisabled(nullptr);
    TForm Hidden(nullptr);
    Main.Show();
    Other.Show();
    AlreadyDisabled.Show();
    AlreadyDisabled.SetEnabled(false);
    ActivateWindow(&Main);
    TCustomForm* const ActiveBefore = SaveActiveWindow();

    std::vector<bool> EnabledDuring;
    DuringSeam = [&](TWinControl*) {
        // Runs while Execute is still inside the seam, the only time the disabled state can be
        // seen.
        EnabledDuring = {Main.Enabled(), Other.Enabled(), AlreadyDisabled.Enabled(), Hidden.Enabled()};
    };
    Answer({Cancel()});
    TOpenVevuzIzDialog Dialog(nullptr);
    EXPECT_FALSE(Dialog.Execute());

    // Hidden stays enabled: only windows on show are disabled.
    EXPECT_EQ(EnabledDuring, (std::vector<bool>{false, false, false, true}));
    EXPECT_TRUE(Main.Enabled());
    EXPECT_TRUE(Other.Enabled());
    // A window that was disabled before the run must stay so, which means the dialog may enable
    // only what it disabled itself.
    EXPECT_FALSE(AlreadyDisabled.Enabled());
    EXPECT_TRUE(Hidden.Enabled());
    EXPECT_EQ(SaveActiveWindow(), ActiveBefore);
}

TEST_F(HookedDialogTest, AFailingDialogStillRestoresTheWindowsAndLetsGoOfItsHandle)
{
    TForm Main(nullptr);
    Main.Show();
    // Set directly and not through Answer, because this seam has to throw instead of returning an
    // answer.
    SetFileDialogSeam([](TWinControl*, const TOpenFileName&) -> TFileDialogAnswer {
        throw std::runtime_error("no dialog");
    });
    TOpenVevuzIzDialog Dialog(nullptr);
    std::vector<std::string> Events;
    Dialog.OnShow = [&](TObject*) { Events.push_back("show"); };
    Dialog.OnClose = [&](TObject*) { Events.push_back("close"); };
    EXPECT_THROW(Dialog.Execute(), std::runtime_error);
    EXPECT_TRUE(Main.Enabled());
    EXPECT_EQ(Dialog.Handle(), nullptr);
    // OnClose is paired with OnShow even when an exception ends the run, so handlers can release
    // there what they took in OnShow.
    EXPECT_EQ(Events, (std::vector<std::string>{"show", "close"}));
    TMessage Help{CommDlgHelpMessage(), 0, 0, 0};
    // With a context of 0 the request would be declined anyway; 7 makes the false below show that
    // the hook is gone.
    Dialog.HelpContext = 7;
    EXPECT_FALSE(SendToMainWindowHooks(Help));
}

TEST_F(HookedDialogTest, HelpRequestsShowTheHelpContextOrAreLeftToTheSystem)
{
    std::vector<int32_t> Shown;
    SetApplicationHelpHandler([&](int32_t Context) { Shown.push_back(Context); });
    std::vector<bool> Handled;
    DuringSeam = [&](TWinControl*) {
        TMessage Help{CommDlgHelpMessage(), 0, 0, 0};
        Handled.push_back(SendToMainWindowHooks(Help));
        TMessage Other{WM_USER + 1, 0, 0, 0};
        Handled.push_back(SendToMainWindowHooks(Other));
    };
    Answer({Cancel()});
    TOpenVevuzIzDialog Dialog(nullptr);
    Dialog.Execute();  // HelpContext 0
    Dialog.HelpContext = 42;
    Dialog.Execute();
    // Two entries for each run. With context 0 both messages are left unhandled; with 42 the help
    // message is taken and the unrelated one still passes.
    EXPECT_EQ(Handled, (std::vector<bool>{false, false, true, false}));
    EXPECT_EQ(Shown, (std::vector<int32_t>{42}));
    // The hook is gone with the dialog.
    TMessage Help{CommDlgHelpMessage(), 0, 0, 0};
    EXPECT_FALSE(SendToMainWindowHooks(Help));
}

TEST_F(HookedDialogTest, OldStyleDialogsArePlacedAtInitAndExplorerOnesWhenInitIsDone)
{
    DialogPlacementHook = &RecordPlacement;
    Answer({Cancel()});
    for (const bool OldStyle : {true, false}) {
        // The log and the pointer are globals that outlive a round, so they are cleared before
        // each style.
        PlacementLog.clear();
        Placed = nullptr;
        TOpenVevuzIzDialog Dialog(nullptr);
        if (OldStyle)
            Dialog.Options.Include(ofOldStyleDialog);
        TWinControl* AtShow = nullptr;
        TWinControl* ParentAtShow = nullptr;
        Dialog.OnShow = [&](TObject*) {
            PlacementLog.push_back("shown");
            AtShow = Dialog.Handle();
            // An explorer-style handle is a child inside the system dialog, so its parent is the
            // window that gets placed; an old-style handle is the dialog itself and has none.
            ParentAtShow = AtShow ? AtShow->Parent() : nullptr;
        };
        Dialog.Execute();
        ASSERT_NE(AtShow, nullptr);
        if (OldStyle) {
            EXPECT_EQ(PlacementLog, (std::vector<std::string>{"placed", "shown"}));
            EXPECT_EQ(Placed, AtShow);  // the dialog window itself
            EXPECT_EQ(ParentAtShow, nullptr);
        } else {
            EXPECT_EQ(PlacementLog, (std::vector<std::string>{"shown", "placed"}));
            ASSERT_NE(ParentAtShow, nullptr);
            EXPECT_EQ(Placed, ParentAtShow);  // the system dialog around the hooked child
        }
    }
}

TEST_F(HookedDialogTest, TheHandleLivesWithTheWindowAndTheDialogRunsAgain)
{
    const std::string File = Make("a.png");
    Answer({Choose({File})});
    TOpenVevuzIzDialog Dialog(nullptr);
    std::vector<bool> HandleAtEvents;
    Dialog.OnShow = [&](TObject*) { HandleAtEvents.push_back(Dialog.Handle() != nullptr); };
    Dialog.OnClose = [&](TObject*) { HandleAtEvents.push_back(Dialog.Handle() != nullptr); };
    EXPECT_EQ(Dialog.Handle(), nullptr);
    EXPECT_TRUE(Dialog.Execute());
    EXPECT_EQ(Dialog.Handle(), nullptr);
    EXPECT_TRUE(Dialog.Execute());
    EXPECT_EQ(HandleAtEvents, (std::vector<bool>{true, true, true, true}));
    // The second run gets the same answer again. One file, not two, shows that the list is rebuilt
    // for each run and not added to.
    EXPECT_EQ(Dialog.Files.Count(), 1);
}

TEST_F(HookedDialogTest, AnExceptionInAHandlerIsReportedAndTheDialogGoesOn)
{
    const std::string File = Make("a.png");
    std::vector<std::string> Reported;
    SetApplicationExceptionHandler([&](const std::string& Message) { Reported.push_back(Message); });
    Answer({Choose({File})});
    TOpenVevuzIzDialog Dialog(nullptr);
    // The exception must be caught around the handler and reported. If it left Execute, the user's
    // choice would be lost because a preview failed.
    Dialog.OnSelectionChange = [](TObject*) { throw std::runtime_error("preview failed"); };
    EXPECT_TRUE(Dialog.Execute());
    EXPECT_EQ(Reported, (std::vector<std::string>{"preview failed"}));
    // Stops the test here if the list is empty, before its first entry is read.
    ASSERT_EQ(Dialog.Files.Count(), 1);
    EXPECT_EQ(Dialog.Files.Strings(0), File);
}

}  // namespace
