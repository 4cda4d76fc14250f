/*
 * Checks TRzSpinEdit: its pair of buttons, the stepping by keys, wheel and held button, the
 * reading of its text and its painting. A step from any of these sources moves the value within
 * the range, and OnChanging may refuse it. Typing is a separate path that a new edit keeps closed
 * until AllowKeyEdit is set; typed text is brought into the range when the focus leaves, while the
 * integer reading is clamped at any time. The page size fixture opens that path on one shared
 * edit, and the other tests start from a new edit with the range 0 to 100.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/edits/RzSpnEdt.h"
#include "platform/windowing/input/clipboard_text.h"
#include "tests/controls/edits/edit_fixture.h"

namespace {

using RzSpinEdit = EditFixture;

// The main window's page width and height fields.
class RzSpinEditPageSize : public EditFixture {
protected:
    void SetUp() override
    {
        EditFixture::SetUp();
        Edit = Make<TRzSpinEdit>();
        Edit->SetMin(1);
        Edit->SetMax(1000000);
        Edit->SetAllowBlank(true);
        Edit->SetBlankValue(1);
        // Off in a new spin edit, where typed keys only beep; the tests of this fixture retype the
        // text.
        Edit->SetAllowKeyEdit(true);
        Edit->SetFlatButtons(true);
    }
    TRzSpinEdit* Edit = nullptr;
};

TEST_F(RzSpinEdit, NewEditHoldsItsButtonsInsideTheRightEdge)
{
    auto* E = Make<TRzSpinEdit>();
    EXPECT_EQ(E->Width(), 47);
    EXPECT_EQ(E->Text(), "0");
    EXPECT_EQ(E->Min(), 0);
    EXPECT_EQ(E->Max(), 100);
    TRzSpinButtons* B = E->SpinButtons();
    EXPECT_EQ(B->Width(), 17);
    // Inside the 2-pixel border: x = Width - 17 - 4 in the client area.
    EXPECT_EQ(B->Left(), 47 - 17 - 4 + 2);
    EXPECT_EQ(B->Top(), 2);
    EXPECT_EQ(B->Height(), E->Height() - 3);
    // The margin is the button width plus 2, which keeps the text off the buttons.
    EXPECT_EQ(E->RightMargin(), 19);
    EXPECT_EQ(E->LeftMargin(), 0);
    // The pair: up half, down half less one pixel.
    EXPECT_EQ(B->UpRightButton()->BoundsRect(), Rect(0, 0, 17, 9));
    // The up button takes rows 0 to 8 and this one rows 9 to 16, so they meet without overlapping
    // and the lower one is 8 high.
    EXPECT_EQ(B->DownLeftButton()->BoundsRect(), Rect(0, 9, 17, 17));
    EXPECT_EQ(B->UpRightButton()->Style(), cbsUp);
    EXPECT_EQ(B->DownLeftButton()->Style(), cbsDown);
}

TEST_F(RzSpinEditPageSize, TextIsCheckedWhenTheFocusLeaves)
{
    struct Case {
        const char* Typed;
        const char* Shown;
        int32_t Integer;
    };
    // A blank text stays blank but reads as the blank value 1. The others are clamped to 1 and
    // 1000000, and the large number is shown without thousands separators.
    for (const Case& C : std::vector<Case>{{"", "", 1}, {"0", "1", 1}, {"2000000", "1000000", 1000000},
                                           {"595", "595", 595}}) {
        Enter(*Edit);
        Retype(*Edit, C.Typed);
        Leave(*Edit);
        EXPECT_EQ(Edit->Text(), C.Shown) << C.Typed;
        EXPECT_EQ(Edit->GetValueAsInteger(), C.Integer) << C.Typed;
    }
    Enter(*Edit);
    ASSERT_TRUE(SetClipboardText("abc"));
    Edit->SelectAll();
    // The paste goes through the key handling this time. Letters get in this way and stay until
    // the focus leaves, when the number they already read as replaces them.
    SimulateKeyDown(*Edit, 'V', {ssCtrl});
    EXPECT_EQ(Edit->Text(), "abc");
    EXPECT_EQ(Edit->GetValueAsInteger(), 1);
    Leave(*Edit);
    EXPECT_EQ(Edit->Text(), "1");
}

TEST_F(RzSpinEditPageSize, IntegerValueStaysInTheRangeBeforeTheFocusLeaves)
{
    Enter(*Edit);
    Retype(*Edit, "99999999999");
    // No Leave has happened, so a caller reading the value in the middle of typing still gets one
    // inside 1 to 1000000. 99999999999 is clamped without wrapping at 32 bits, and -3 gives 1.
    EXPECT_EQ(Edit->GetValueAsInteger(), 1000000);
    Retype(*Edit, "-3");
    EXPECT_EQ(Edit->GetValueAsInteger(), 1);
}

TEST_F(RzSpinEdit, IntegerValueRoundsHalvesToEven)
{
    auto* E = Make<TRzSpinEdit>();
    E->SetIntegersOnly(false);
    // One decimal place lets the half show in the text, so 2.5 is not rounded before the integer
    // is read.
    E->SetDecimals(1);
    E->SetValue(2.5L);
    EXPECT_EQ(E->Text(), "2.5");
    EXPECT_EQ(E->GetValueAsInteger(), 2);
    E->SetValue(3.5L);
    EXPECT_EQ(E->GetValueAsInteger(), 4);
    // Without a range the value is kept as it is.
    auto* Free = Make<TRzSpinEdit>();
    // The minimum is 0 already, so this makes the bounds equal, which means no range.
    Free->SetMax(0);
    Free->SetValue(-5);
    EXPECT_EQ(Free->Text(), "-5");
    EXPECT_EQ(Free->Value(), -5);
}

TEST_F(RzSpinEdit, KeysAndWheelStepWithinTheRange)
{
    auto* E = Make<TRzSpinEdit>();
    std::vector<TSpinButtonType> Clicks;
    E->OnButtonClick = [&](TObject*, TSpinButtonType B) { Clicks.push_back(B); };
    E->SetValue(95);
    // Page Up steps by ten: 95 would become 105 and stops at the maximum 100.
    SimulateKeyDown(*E, VK_PRIOR);
    EXPECT_EQ(E->Text(), "100");
    SimulateKeyDown(*E, VK_UP);
    EXPECT_EQ(E->Text(), "100");
    // The step at the limit changed nothing but is reported as a click all the same.
    EXPECT_EQ(Clicks, (std::vector<TSpinButtonType>{sbUp, sbUp}));
    // Page Down takes 100 to 90, and Down then takes one more.
    SimulateKeyDown(*E, VK_NEXT);
    SimulateKeyDown(*E, VK_DOWN);
    EXPECT_EQ(E->Text(), "89");
    SimulateMouseWheel(*E, WHEEL_DELTA);
    EXPECT_EQ(E->Text(), "90");
    // One wheel notch steps by one; with Ctrl it steps by ten, from 90 down to 80.
    SimulateMouseWheel(*E, -WHEEL_DELTA, {ssCtrl});
    EXPECT_EQ(E->Text(), "80");
    // A handler can veto a step.
    E->OnChanging = [](TObject*, long double NewValue, bool& Allow) { Allow = NewValue <= 81; };
    SimulateKeyDown(*E, VK_UP);
    EXPECT_EQ(E->Text(), "81");
    // The handler is given the proposed 82, not the current 81, and refuses it.
    SimulateKeyDown(*E, VK_UP);
    EXPECT_EQ(E->Text(), "81");
}

TEST_F(RzSpinEdit, WithoutKeyEditingOnlyStepsChangeTheText)
{
    auto* E = Make<TRzSpinEdit>();
    E->SetValue(5);
    E->SetSelStart(1);
    EXPECT_EQ(BeepsDuring([&] { Type(*E, "7"); }), 1u);
    EXPECT_EQ(BeepsDuring([&] { SimulateKeyDown(*E, VK_DELETE); }), 1u);
    EXPECT_EQ(BeepsDuring([&] { SimulateKeyDown(*E, VK_BACK); }), 1u);
    ASSERT_TRUE(SetClipboardText("3"));
    // Pasting is closed as well, not just the keys.
    E->PasteFromClipboard();
    EXPECT_EQ(E->Text(), "5");
    // Stepping does not need AllowKeyEdit.
    SimulateKeyDown(*E, VK_UP);
    EXPECT_EQ(E->Text(), "6");
    // With key editing a sign goes only at the start of a signless text.
    E->SetAllowKeyEdit(true);
    // The range has to reach below zero for the -6 typed below to lie inside it.
    E->SetMin(-10);
    E->SetSelStart(1);
    EXPECT_EQ(BeepsDuring([&] { Type(*E, "-"); }), 1u);
    E->SetSelStart(0);
    Type(*E, "-");
    EXPECT_EQ(E->Text(), "-6");
    // A read-only edit beeps at a step and keeps its value.
    E->SetReadOnly(true);
    EXPECT_EQ(BeepsDuring([&] { SimulateKeyDown(*E, VK_UP); }), 1u);
    EXPECT_EQ(E->Text(), "-6");
    // The buttons disappear with read-only, and the margin that kept their place goes back to 0.
    EXPECT_FALSE(E->SpinButtons()->Visible());
    EXPECT_EQ(E->RightMargin(), 0);
}

TEST_F(RzSpinEdit, HeldButtonRepeatsWithTheButtonsTiming)
{
    auto* E = Make<TRzSpinEdit>();
    E->SetMax(1000);
    ShowAndSettle();
    TRzControlButton* Up = E->SpinButtonOf(sbUp);
    // The press alone does not step; the first step comes when the timer expires.
    SimulateMouseDown(*Up, mbLeft, 4, 4);
    ASSERT_TRUE(E->Focused()) << "a press focuses the edit";
    std::vector<std::string> Seen;
    uint32_t Now = 0;
    TTimer* T = Up->RepeatTimer();
    ASSERT_NE(T, nullptr);
    // A fake clock: each expiry advances time by the timer's interval.
    while (Now + T->Interval() <= 650) {
        Now += T->Interval();
        // Calling the handler directly keeps the test independent of real time.
        T->OnTimer()(T);
        Seen.push_back(std::to_string(Now) + ":" + E->Text());
    }
    EXPECT_EQ(Seen, (std::vector<std::string>{"400:1", "500:2", "600:3"}));
    SimulateMouseUp(*Up, mbLeft, 4, 4);
    // Releasing over the button counts as a click and adds one more step to the three repeats.
    EXPECT_EQ(E->Text(), "4");
    // A press released before the timer expires makes exactly one step.
    SimulateMouseDown(*E->SpinButtonOf(sbDown), mbLeft, 4, 4);
    SimulateMouseUp(*E->SpinButtonOf(sbDown), mbLeft, 4, 4);
    EXPECT_EQ(E->Text(), "3");
}

TEST_F(RzSpinEdit, ButtonsFollowOrientationAndTheFontsLineHeight)
{
    auto* E = Make<TRzSpinEdit>();
    E->SetOrientation(orHorizontal);
    // Side by side, the two buttons need twice the width of 17, with the down button on the left.
    EXPECT_EQ(E->SpinButtons()->Width(), 34);
    EXPECT_EQ(E->SpinButtons()->DownLeftButton()->Left(), 0);
    EXPECT_EQ(E->SpinButtons()->UpRightButton()->Left(), 17);
    // Only the arrows change with the direction: the up button now points right and the down
    // button left.
    E->SetDirection(sdLeftRight);
    EXPECT_EQ(E->SpinButtons()->UpRightButton()->Style(), cbsRight);
    EXPECT_EQ(E->SpinButtons()->DownLeftButton()->Style(), cbsLeft);
    E->SetButtonWidth(20);
    EXPECT_EQ(E->SpinButtons()->Width(), 40);
    // Two buttons of 20 plus the same 2 pixels as in the upright pair.
    EXPECT_EQ(E->RightMargin(), 42);

    // A height of 8 is too low for a line of text, so the edit takes the font's line height
    // instead.
    E->SetHeight(8);
    EXPECT_EQ(E->Height(), FontLineHeight(*E->Font()));
}

TEST_F(RzSpinEdit, CustomGlyphReplacesTheArrowUntilCleared)
{
    auto* E = Make<TRzSpinEdit>();
    TBitmap G;
    G.SetPixelFormat(pf24bit);
    // Twice as wide as high, the bitmap counts as two square glyphs side by side.
    G.SetSize(16, 8);
    E->SetButtonUpGlyph(&G);
    EXPECT_EQ(E->SpinButtonOf(sbUp)->Style(), cbsNone);
    EXPECT_EQ(E->ButtonUpNumGlyphs(), 2);
    E->SetButtonUpGlyph(nullptr);
    EXPECT_EQ(E->SpinButtonOf(sbUp)->Style(), cbsUp);
}

TEST_F(RzSpinEdit, RendersArrowsInTheButtonsAndTheTextBesideThem)
{
    auto* E = Make<TRzSpinEdit>();
    E->SetWidth(60);
    // Red text and black arrows can be measured separately in one picture.
    E->Font()->SetColor(clRed);
    E->SetValue(42);
    auto S = Render(*E);
    // Sunken edge of the edit, button frame at the buttons' place.
    EXPECT_EQ(S->At(0, 0), Rgb(clBtnShadow));
    const int32_t BX = E->SpinButtons()->Left();
    // The buttons start at row 2, so this is the upper left corner of their frame.
    EXPECT_EQ(S->At(BX, 2), Rgb(clBtnHighlight));
    const TRect Arrows = BoxOf(*S, clBlack);
    ASSERT_FALSE(IsRectEmpty(Arrows));
    EXPECT_GE(Arrows.Left, BX);
    const TRect Text = BoxOf(*S, clRed);
    ASSERT_FALSE(IsRectEmpty(Text));
    EXPECT_LE(Text.Right, BX - 2);  // the right margin keeps the text off the buttons
    E->SetEnabled(false);
    auto Disabled = Render(*E);
    // The disabled arrows are no longer drawn in black, and the edit's background turns to the
    // button face colour.
    EXPECT_TRUE(IsRectEmpty(BoxOf(*Disabled, clBlack)));
    EXPECT_EQ(Disabled->At(5, 10), Rgb(clBtnFace));
}

}  // namespace
