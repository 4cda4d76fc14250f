/*
 * Drives a combo box on a shown form with simulated keys, wheel steps and input-method commits,
 * then checks the selected index, the text and the number of change events. The fixture fills in
 * four items but leaves the style alone, so tests of the list style switch to it first. The change
 * counter is not reset within a test, so its expected values add up from step to step.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/windowing/loop/application.h"
#include "platform/windowing/controls/combo_box.h"
#include "platform/windowing/forms/dialog_keys.h"
#include "platform/windowing/controls/edit_control.h"
#include "platform/windowing/input/input_simulation.h"

namespace {

class ComboBoxTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The form is the combo's owner as well as its parent, so deleting the form in TearDown
        // frees the combo too.
        Form = new TForm(nullptr);
        Combo = new TComboBox(Form);
        Combo->SetParent(Form);
        for (const char* S : {"Apple", "Banana", "Blueberry", "Cherry"})
            Combo->Items()->Add(S);
        Combo->OnChange = [this](TObject*) { ++Changes; };
        Form->Show();
        Application->ProcessMessages();
    }
    void TearDown() override { delete Form; }

    TForm* Form = nullptr;
    TComboBox* Combo = nullptr;
    int Changes = 0;
};

TEST_F(ComboBoxTest, ListStyleSelectsByKeysLettersWheelAndInputMethod)
{
    Combo->SetStyle(csDropDownList);
    EXPECT_EQ(Combo->EditControl(), nullptr);
    Combo->SetItemIndex(0);
    EXPECT_EQ(Combo->Text(), "Apple");
    EXPECT_EQ(Changes, 0);  // the program's selection fires nothing
    SimulateKeyDown(*Combo, VK_DOWN);
    EXPECT_EQ(Combo->ItemIndex(), 1);
    EXPECT_EQ(Changes, 1);
    // The letter search starts after the current item: from Banana at 1, b reaches Blueberry at 2
    // instead of staying put.
    SimulateKeyDown(*Combo, 'B', {}, U'b');
    EXPECT_EQ(Combo->ItemIndex(), 2);  // the next one that starts with b
    SimulateMouseWheel(*Combo, -120);
    EXPECT_EQ(Combo->ItemIndex(), 3);
    SimulateMouseWheel(*Combo, 120);
    EXPECT_EQ(Combo->ItemIndex(), 2);
    std::vector<char32_t> Typed;
    Combo->OnKeyPress = [&](TObject*, char32_t& K) { Typed.push_back(K); };
    // The commit arrives as one key press per character, not per byte. No item starts with 中; the
    // a then wraps from index 2 back to Apple at 0.
    SimulateInputMethodCommit(*Combo, "中a");
    EXPECT_EQ(Typed, (std::vector<char32_t>{U'中', U'a'}));
    EXPECT_EQ(Combo->ItemIndex(), 0);
}

TEST_F(ComboBoxTest, DroppedListChoosesWithEnterAndCancelsWithEscape)
{
    Combo->SetStyle(csDropDownList);
    int Drops = 0, Closes = 0;
    Combo->OnDropDown = [&](TObject*) { ++Drops; };
    Combo->OnCloseUp = [&](TObject*) { ++Closes; };
    // VK_F1 + 3 is the F4 key, which drops the list.
    SimulateKeyDown(*Combo, VK_F1 + 3);
    ASSERT_TRUE(Combo->DroppedDown());
    EXPECT_EQ(Combo->Perform(WM_GETDLGCODE) & DLGC_WANTALLKEYS, DLGC_WANTALLKEYS);
    EXPECT_EQ(Combo->DroppedRect().Top, Combo->ClientToScreen(TPoint{0, Combo->Height()}).Y);
    // Nothing is selected yet, so the first Down highlights index 0 and the second index 1, which
    // Enter then makes the selection.
    SimulateKeyDown(*Combo, VK_DOWN);
    SimulateKeyDown(*Combo, VK_DOWN);
    EXPECT_EQ(Combo->ItemIndex(), -1);  // only the highlight moves
    SimulateKeyDown(*Combo, VK_RETURN, {}, U'\r');
    EXPECT_FALSE(Combo->DroppedDown());
    EXPECT_EQ(Combo->ItemIndex(), 1);
    EXPECT_EQ(Changes, 1);

    Combo->SetDroppedDown(true);
    SimulateKeyDown(*Combo, VK_DOWN);
    SimulateKeyDown(*Combo, VK_ESCAPE, {}, U'\x1b');
    EXPECT_FALSE(Combo->DroppedDown());
    EXPECT_EQ(Combo->ItemIndex(), 1);
    EXPECT_EQ(Drops, 2);
    EXPECT_EQ(Closes, 2);
}

TEST_F(ComboBoxTest, EditableStyleKeepsTextAndEditTogether)
{
    ASSERT_NE(Combo->EditControl(), nullptr);
    Combo->SetText("Cherry");
    EXPECT_EQ(Combo->EditControl()->Text(), "Cherry");
    EXPECT_EQ(Combo->ItemIndex(), 3);
    EXPECT_EQ(Changes, 0);
    Combo->EditControl()->SetFocus();
    Application->ProcessMessages();
    Combo->EditControl()->SelectAll();
    SimulateKeyDown(*Combo->EditControl(), 'X', {}, U'x');
    EXPECT_EQ(Combo->Text(), "x");
    EXPECT_EQ(Changes, 1);
    // The text x matches no item, so Down begins at the first one.
    SimulateKeyDown(*Combo->EditControl(), VK_DOWN);
    EXPECT_EQ(Combo->Text(), "Apple");
    EXPECT_EQ(Combo->SelText(), "Apple");  // a chosen item comes selected
    Combo->SetSelStart(5);
    SimulateInputMethodCommit(*Combo->EditControl(), "中");
    EXPECT_EQ(Combo->Text(), "Apple中");
}

}  // namespace
