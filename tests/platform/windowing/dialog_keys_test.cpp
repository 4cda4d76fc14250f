#include <gtest/gtest.h>

#include <vector>

#include "platform/windowing/loop/application.h"
#include "platform/windowing/forms/dialog_keys.h"
#include "platform/windowing/forms/forms.h"
#include "platform/windowing/input/input_simulation.h"

namespace {

// A focusable control that records the dialog keys and focus changes it
// hears, takes the dialog keys it is told to, and can want every key.
class TListener : public TCustomControl {
public:
    explicit TListener(TComponent* AOwner) : TCustomControl(AOwner)
    {
        SetTabStop(true);
        SetBounds(0, 0, 30, 20);
    }
    std::vector<intptr_t> DialogKeys;
    std::vector<TControl*> Focused;
    bool Takes = false;
    bool WantsAll = false;
    int KeysSeen = 0;

    void WndProc(TMessage& M) override
    {
        if (M.Msg == CM_DIALOGKEY) {
            DialogKeys.push_back(M.WParam);
            M.Result = Takes ? 1 : 0;
            return;
        }
        if (M.Msg == CM_FOCUSCHANGED) {
            Focused.push_back(reinterpret_cast<TControl*>(M.LParam));
            return;
        }
        if (M.Msg == WM_GETDLGCODE) {
            M.Result = WantsAll ? DLGC_WANTALLKEYS : 0;
            return;
        }
        TCustomControl::WndProc(M);
    }

protected:
    void KeyDown(uint16_t& Key, TShiftState Shift) override
    {
        ++KeysSeen;
        TCustomControl::KeyDown(Key, Shift);
    }
};

class DialogKeys : public testing::Test {
protected:
    void SetUp() override
    {
        EnableDialogKeys();
        Form = new TForm(nullptr);
        Panel = new TCustomControl(Form);
        Panel->SetParent(Form);
        First = new TListener(Form);
        First->SetParent(Form);
        Nested = new TListener(Form);
        Nested->SetParent(Panel);
        Form->Show();
        Application->ProcessMessages();
    }
    void TearDown() override { delete Form; }

    TForm* Form = nullptr;
    TCustomControl* Panel = nullptr;
    TListener* First = nullptr;
    TListener* Nested = nullptr;
};

TEST_F(DialogKeys, EnterAndEscapeGoToTheFormsControlsFirst)
{
    // Every control of the form hears it, depth-first (the panel's control
    // before the one made after the panel), until one takes it.
    Nested->Takes = true;
    SimulateKeyDown(*First, VK_RETURN, {}, U'\r');
    EXPECT_EQ(Nested->DialogKeys, std::vector<intptr_t>{VK_RETURN});
    EXPECT_TRUE(First->DialogKeys.empty());
    EXPECT_EQ(First->KeysSeen, 0);

    // Not taken: the key reaches the focused control as usual.
    Nested->Takes = false;
    SimulateKeyDown(*First, VK_ESCAPE, {}, U'\x1b');
    EXPECT_EQ(First->DialogKeys, std::vector<intptr_t>{VK_ESCAPE});
    EXPECT_EQ(First->KeysSeen, 1);

    // Other keys, and keys that the focused control wants, stay with it.
    SimulateKeyDown(*First, VK_SPACE, {}, U' ');
    First->WantsAll = true;
    Nested->Takes = true;
    SimulateKeyDown(*First, VK_RETURN, {}, U'\r');
    EXPECT_EQ(First->KeysSeen, 3);
    EXPECT_EQ(Nested->DialogKeys.size(), 2u);
}

TEST_F(DialogKeys, FocusChangesAreBroadcastOverTheForm)
{
    Nested->SetFocus();
    Application->ProcessMessages();
    ASSERT_FALSE(First->Focused.empty());
    EXPECT_EQ(First->Focused.back(), Nested);
    EXPECT_EQ(Nested->Focused.back(), Nested);
    EXPECT_EQ(FocusedControlOf(Form), Nested);

    First->SetFocus();
    Application->ProcessMessages();
    EXPECT_EQ(Nested->Focused.back(), First);
    EXPECT_EQ(FocusedControlOf(Form), First);
}

}  // namespace
