// A modal run keeps the other windows from the mouse and the keys while it
// lasts and gives them back however it ends: a window still blocked after
// its dialog has gone leaves the program frozen.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/windowing/forms/file_dialogs.h"
#include "platform/windowing/forms/forms.h"
#include "platform/windowing/loop/queued_calls.h"

namespace {

TEST(ModalRun, TheOtherWindowsTakeInputAgainHoweverTheDialogEnds)
{
    const struct {
        const char* Name;
        std::function<void(TForm&)> End;
        TModalResult Want;
        bool FreedAfter;
    } cases[] = {
        {"modal result", [](TForm& F) { F.SetModalResult(mrOk); }, mrOk, false},
        {"title bar close", [](TForm& F) { F.Close(); }, mrCancel, false},
        {"hidden", [](TForm& F) { F.Hide(); }, mrCancel, false},
        // The properties dialog: freed at once after its run.
        {"freed after the run", [](TForm& F) { F.SetModalResult(mrOk); }, mrOk, true},
    };
    TForm owner(nullptr);
    owner.Show();
    for (const auto& c : cases) {
        auto dialog = std::make_unique<TForm>(nullptr);
        bool blockedDuring = false;
        TForm& d = *dialog;
        QueueCall(&d, [&] {
            blockedDuring = owner.InputBlocked();
            c.End(d);
        });
        EXPECT_EQ(d.ShowModal(), c.Want) << c.Name;
        EXPECT_FALSE(d.Visible()) << c.Name;
        if (c.FreedAfter)
            dialog.reset();
        EXPECT_TRUE(blockedDuring) << c.Name;
        EXPECT_FALSE(owner.InputBlocked()) << c.Name;
        // A second run blocks and unblocks as the first did.
        if (dialog) {
            QueueCall(&d, [&] { d.SetModalResult(mrOk); });
            d.ShowModal();
            EXPECT_FALSE(owner.InputBlocked()) << c.Name;
        }
    }
}

TEST(ModalRun, TheOpenDialogGivesTheInputBackWhenCancelled)
{
    static TWinControl* DialogWindow = nullptr;
    TForm owner(nullptr);
    owner.Show();
    TOpenFileName ofn;
    ofn.Filter = std::string("All\0*.*\0", 8);
    ofn.Flags = OFN_EXPLORER | OFN_ENABLEHOOK;
    ofn.Hook = [](TWinControl* Window, uint32_t Msg, intptr_t, intptr_t) -> intptr_t {
        if (Msg == WM_INITDIALOG)
            DialogWindow = Window;
        return 0;
    };
    bool blockedDuring = false;
    // The first message the running dialog handles cancels it, as Escape does.
    QueueCall(&owner, [&] {
        blockedDuring = owner.InputBlocked();
        FileDialogCommand(DialogWindow, IDCANCEL);
    });
    EXPECT_FALSE(GetOpenFileName(ofn));
    EXPECT_TRUE(blockedDuring);
    EXPECT_FALSE(owner.InputBlocked());
    DialogWindow = nullptr;
}

}  // namespace
