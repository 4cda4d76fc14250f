/*
 * Drives a combo box through typing, wheel, focus and setter calls, then checks selection, text,
 * events, beeps and rendered pixels. MakeCombo builds a filled combo whose events feed the
 * fixture's two counters. Keys go to the combo itself for csDropDownList, but to its inner edit
 * for csDropDown, which is what Edit and TypeText are for. Incremental search depends on the time
 * between keys, so the fixture puts a hand-moved clock in place of the real one for as long as
 * each test runs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/buttons/RzButton.h"
#include "controls/combo/RzCmboBx.h"
#include "platform/windowing/controls/edit_control.h"
#include "platform/windowing/input/input_simulation.h"
#include "platform/windowing/loop/message_beep.h"
#include "tests/controls/common/control_fixture.h"

namespace {

// A clock the test moves by hand.
class ManualClock {
public:
    // The installed function reads Now through this object's address, so the object has to stay
    // where it is until the destructor puts the previous clock back.
    ManualClock() { Previous = SetSearchClock([this] { return Now; }); }
    // Without this, the next search after the test would call into a destroyed object. As a
    // fixture member, the clock outlives the form, which TearDown deletes earlier.
    ~ManualClock() { SetSearchClock(Previous); }
    // Milliseconds; time stands still unless a test adds to it.
    uint64_t Now = 5000000;

private:
    TSearchClock Previous;
};

// Sends one typed character. Backspace and Escape also carry their virtual key codes; other
// characters go with key code 0, so only the character itself can have an effect.
void Type(TControl& C, char32_t Ch)
{
    SimulateKeyDown(C, Ch == U'\b' ? VK_BACK : Ch == U'\x1b' ? VK_ESCAPE : 0, {}, Ch);
}

class RzComboBoxTest : public ControlFixture {
protected:
    TRzComboBox* MakeCombo(TComboBoxStyle Style, const std::vector<std::string>& Lines)
    {
        auto* C = Make<TRzComboBox>();
        C->SetBounds(10, 10, 150, 21);
        C->SetStyle(Style);
        for (const std::string& S : Lines)
            C->Items()->Add(S);
        // The handlers are attached after the style and items are set, so the counters start with
        // what the test does next. Two combos made in one test share them.
        C->OnChange = [this](TObject*) { ++Changes; };
        C->OnClick = [this](TObject*) { ++Clicks; };
        return C;
    }
    // Needs a combo that has an inner edit; the tests call it for csDropDown only.
    TCustomEdit& Edit(TRzComboBox& C) { return *C.EditControl(); }
    void TypeText(TRzComboBox& C, const std::u32string& S)
    {
        for (char32_t Ch : S)
            Type(Edit(C), Ch);
    }

    ManualClock Clock;
    int Changes = 0, Clicks = 0;
};

// Order matters to the tests: "a" finds A0 at index 0 first, A5 is at 5, and B5 at 7 is the only
// entry with "b".
const std::vector<std::string> kPageSizes = {"A0", "A1", "A2", "A3", "A4", "A5", "A6", "B5", "Letter", "Legal"};

TEST_F(RzComboBoxTest, TypingSearchesWithinOneAndAHalfSeconds)
{
    auto* C = MakeCombo(csDropDownList, kPageSizes);
    ShowAndSettle();
    Type(*C, U'a');
    EXPECT_EQ(C->ItemIndex(), 0);
    // 1000 ms is still within the limit, so "5" is added to "a" and the search is for "a5".
    Clock.Now += 1000;
    Type(*C, U'5');
    EXPECT_EQ(C->ItemIndex(), 5);
    EXPECT_EQ(C->Text(), "A5");
    EXPECT_EQ(C->SearchString(), "a5");
    EXPECT_EQ(Changes, 2);
    EXPECT_EQ(Clicks, 2);

    // Exactly 1500 ms already ends the search. Had "b" been added to "a5", no item would match;
    // instead it starts a new search and finds B5.
    Clock.Now += 1500;
    Type(*C, U'b');
    EXPECT_EQ(C->ItemIndex(), 7);
    EXPECT_EQ(C->SearchString(), "b");

    // No item starts with it: a beep, the search and selection stay.
    const uint64_t Beeps = MessageBeepCount();
    // The clock has not moved since "b", so this key would extend that search to "bz". The refused
    // character is not kept in the search string.
    Type(*C, U'z');
    // The beep count belongs to the whole process, so it is compared with a value read just before
    // and not with zero.
    EXPECT_EQ(MessageBeepCount(), Beeps + 1);
    EXPECT_EQ(C->ItemIndex(), 7);
    EXPECT_EQ(C->SearchString(), "b");
    C->SetBeepOnInvalidKey(false);
    Type(*C, U'z');
    EXPECT_EQ(MessageBeepCount(), Beeps + 1);
}

TEST_F(RzComboBoxTest, EscapeOnAClosedListSelectsTheFirstItem)
{
    auto* C = MakeCombo(csDropDownList, kPageSizes);
    ShowAndSettle();
    // Selecting from code raises no OnChange, so the single change counted below comes from
    // Escape.
    C->SetItemIndex(4);
    Type(*C, U'\x1b');
    EXPECT_EQ(C->ItemIndex(), 0);
    EXPECT_EQ(Changes, 1);

    // Escape that closes the list only closes it.
    C->SetItemIndex(4);
    C->SetDroppedDown(true);
    Type(*C, U'\x1b');
    EXPECT_FALSE(C->DroppedDown());
    EXPECT_EQ(C->ItemIndex(), 4);
}

TEST_F(RzComboBoxTest, BackspaceAndInputMethodWorkOnWholeCharacters)
{
    auto* C = MakeCombo(csDropDownList, {"中文", "中国", "English"});
    ShowAndSettle();
    // Each of these characters takes three bytes in UTF-8, and the commit delivers both at once.
    // Backspace has to remove all three bytes of the last one; removing a single byte would leave
    // broken text that matches nothing.
    SimulateInputMethodCommit(*C, "中国");
    EXPECT_EQ(C->ItemIndex(), 1);
    EXPECT_EQ(C->SearchString(), "中国");
    Type(*C, U'\b');
    EXPECT_EQ(C->SearchString(), "中");
    // The shortened search starts from the top again: both Chinese items begin with the remaining
    // character, and the first one wins.
    EXPECT_EQ(C->ItemIndex(), 0);
    Type(*C, U'\b');
    EXPECT_EQ(C->SearchString(), "");
    EXPECT_EQ(C->ItemIndex(), 0);
    // Backspace with nothing typed beeps and goes to the first item.
    C->SetItemIndex(2);
    const uint64_t Beeps = MessageBeepCount();
    Type(*C, U'\b');
    EXPECT_EQ(MessageBeepCount(), Beeps + 1);
    EXPECT_EQ(C->ItemIndex(), 0);
}

TEST_F(RzComboBoxTest, EditableComboCompletesWhatIsTyped)
{
    auto* C = MakeCombo(csDropDown, {"Banana", "Blueberry", "Cherry"});
    int Matches = 0;
    C->OnMatch = [&](TObject*) { ++Matches; };
    ShowAndSettle();
    // Typed keys go to the inner edit, so that is the control to focus.
    Edit(*C).SetFocus();
    Settle();
    TypeText(*C, U"b");
    EXPECT_EQ(C->Text(), "Banana");
    // The completed part is selected: one letter typed and the other five of "Banana" marked. The
    // next key replaces the selection, so "l" gives "Bl", which completes to "Blueberry".
    EXPECT_EQ(C->SelStart(), 1);
    EXPECT_EQ(C->SelLength(), 5);
    EXPECT_EQ(C->ItemIndex(), 0);
    EXPECT_EQ(Matches, 1);
    TypeText(*C, U"l");
    EXPECT_EQ(C->Text(), "Blueberry");
    EXPECT_EQ(C->SelText(), "ueberry");

    // Text that no item starts with is accepted as typed (after the part
    // the item completed, in the item's letters).
    TypeText(*C, U"x");
    EXPECT_EQ(C->Text(), "Blx");
    EXPECT_EQ(C->ItemIndex(), -1);

    // Leaving with text that is no item tells OnNotInList.
    int NotInList = 0;
    C->OnNotInList = [&](TObject*) { ++NotInList; };
    // The text is still "Blx" with no item selected, which is the state OnNotInList reports when
    // the focus leaves.
    SimulateFocusOut(Edit(*C));
    EXPECT_EQ(NotInList, 1);
}

TEST_F(RzComboBoxTest, WithoutAllowEditOnlyPrefixesOfItemsCanBeTyped)
{
    auto* C = MakeCombo(csDropDown, {"Banana", "Cherry"});
    C->SetAllowEdit(false);
    ShowAndSettle();
    Edit(*C).SetFocus();
    Settle();
    const uint64_t Beeps = MessageBeepCount();
    TypeText(*C, U"x");
    EXPECT_EQ(C->Text(), "");
    EXPECT_EQ(MessageBeepCount(), Beeps + 1);
    TypeText(*C, U"ba");
    EXPECT_EQ(C->Text(), "Banana");
    EXPECT_EQ(C->SelStart(), 2);

    // Delete works only on the whole text.
    C->SetSelStart(1);
    // Deleting these two letters would leave "Bana", which is itself a prefix of the item, and yet
    // Delete is refused.
    C->SetSelLength(2);
    SimulateKeyDown(Edit(*C), VK_DELETE);
    EXPECT_EQ(C->Text(), "Banana");
    C->SelectAll();
    SimulateKeyDown(Edit(*C), VK_DELETE);
    EXPECT_EQ(C->Text(), "");
}

TEST_F(RzComboBoxTest, WheelStopsAtTheEndsWithoutEvents)
{
    auto* C = MakeCombo(csDropDownList, {"One", "Two", "Three"});
    ShowAndSettle();
    C->SetItemIndex(2);
    // One wheel notch is 120, negative for down. The last item is already selected, so nothing
    // moves and neither event is raised.
    SimulateMouseWheel(*C, -120);
    EXPECT_EQ(C->ItemIndex(), 2);
    EXPECT_EQ(Changes + Clicks, 0);
    SimulateMouseWheel(*C, 120);
    EXPECT_EQ(C->ItemIndex(), 1);
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(Clicks, 1);
    SimulateMouseWheel(*C, 120);
    // The first of these two notches goes from 1 to 0 and the second finds the end, so Changes
    // rises by one only.
    SimulateMouseWheel(*C, 120);
    EXPECT_EQ(C->ItemIndex(), 0);
    EXPECT_EQ(Changes, 2);

    // Read-only: the wheel does nothing.
    C->SetReadOnly(true);
    SimulateMouseWheel(*C, -120);
    EXPECT_EQ(C->ItemIndex(), 0);
    // Without read-only, "t" would select "Two".
    Type(*C, U't');
    EXPECT_EQ(C->ItemIndex(), 0);
}

TEST_F(RzComboBoxTest, StateColoursFollowEnablingFocusAndReadOnly)
{
    auto* C = MakeCombo(csDropDownList, {"One"});
    C->SetColor(clAqua);
    C->SetDisabledColor(clGray);
    C->SetEnabled(false);
    EXPECT_EQ(C->Color(), clGray);
    C->SetEnabled(true);
    EXPECT_EQ(C->Color(), clAqua);
    C->SetReadOnly(true);
    EXPECT_EQ(C->Color(), clInfoBk);
    // With the focus, the focus colour wins over the read-only colour until ReadOnlyColorOnFocus
    // reverses that.
    SimulateFocusIn(*C);
    EXPECT_TRUE(C->IsFocused());
    EXPECT_EQ(C->Color(), clAqua);  // the focus colour followed the user's colour
    C->SetReadOnlyColorOnFocus(true);
    EXPECT_EQ(C->Color(), clInfoBk);
    SimulateFocusOut(*C);
    C->SetReadOnly(false);
    EXPECT_EQ(C->Color(), clAqua);
}

TEST_F(RzComboBoxTest, ValuesStandInForItemsWhereGiven)
{
    auto* C = MakeCombo(csDropDownList, {"x", "y", "z"});
    // Three lines, the middle one empty. An empty value falls back to the item's text, so index 1
    // gives "y", while index 3 is past the end and gives an empty string.
    C->Values()->SetText("1\n\n3");
    EXPECT_EQ(C->GetItemValue(0), "1");
    EXPECT_EQ(C->GetItemValue(1), "y");
    EXPECT_EQ(C->GetItemValue(2), "3");
    EXPECT_EQ(C->GetItemValue(3), "");
    C->SetValue("3");
    EXPECT_EQ(C->ItemIndex(), 2);
    EXPECT_EQ(C->Value(), "3");
    // SetValue moves the selection without raising OnChange.
    EXPECT_EQ(Changes, 0);
    C->SetValue("nothing");
    EXPECT_EQ(C->ItemIndex(), -1);

    auto* E = MakeCombo(csDropDown, {"x", "y"});
    // One value for two items: the text "x" is translated to it, and text that matches no item is
    // returned as it stands.
    E->Values()->SetText("1");
    E->SetText("x");
    EXPECT_EQ(E->Value(), "1");
    E->SetText("free text");
    EXPECT_EQ(E->Value(), "free text");
}

TEST_F(RzComboBoxTest, DeletingAnItemWithDataTellsOnDeleteItem)
{
    auto* C = MakeCombo(csDropDownList, {});
    std::vector<intptr_t> Deleted;
    C->OnDeleteItem = [&](TObject*, intptr_t Data) { Deleted.push_back(Data); };
    C->Items()->AddObject("with", 42);
    C->Items()->Add("without");
    // Deletes from the end, so that index 0 is still the item with data. The handler refers to a
    // local vector that is gone before TearDown deletes the combo, and by then both items have
    // been removed.
    C->Items()->Delete(1);
    C->Items()->Delete(0);
    EXPECT_EQ(Deleted, std::vector<intptr_t>{42});
}

TEST_F(RzComboBoxTest, EnterGoesToTheDefaultButtonUnlessTheListIsOpen)
{
    auto* C = MakeCombo(csDropDownList, kPageSizes);
    auto* Ok = Make<TRzButton>();
    Ok->SetBounds(10, 60, 75, 25);
    Ok->SetDefault(true);
    int OkClicks = 0;
    Ok->OnClick = [&](TObject*) { ++OkClicks; };
    ShowAndSettle();
    C->SetFocus();
    Settle();
    SimulateKeyDown(*C, VK_RETURN, {}, U'\r');
    EXPECT_EQ(OkClicks, 1);

    C->SetDroppedDown(true);
    // Nothing is selected yet, so Down goes to the first item; Enter then closes the list and
    // keeps that item, and the default button gets no click.
    SimulateKeyDown(*C, VK_DOWN);
    SimulateKeyDown(*C, VK_RETURN, {}, U'\r');
    EXPECT_EQ(OkClicks, 1);
    EXPECT_FALSE(C->DroppedDown());
    EXPECT_EQ(C->ItemIndex(), 0);
}

// ---- Drawing ------------------------------------------------------------

TEST_F(RzComboBoxTest, CustomFrameAndFlatButtonAreDrawnOverTheFace)
{
    auto* C = MakeCombo(csDropDownList, {"One"});
    C->SetItemIndex(0);
    auto Plain = Render(*C);
    EXPECT_EQ(Plain->At(0, 0), Rgb(clBtnShadow));
    const TRect B = C->ButtonRect();
    // The combo is 150 by 21 with a border of 2 and a button 16 wide, so the button spans x from
    // 132 up to 148 and y from 2 up to 19, the far edges not included.
    EXPECT_EQ(B, Rect(150 - 2 - 16, 2, 150 - 2, 21 - 2));
    EXPECT_EQ(Plain->At(B.Left + 1, B.Top + 1), Rgb(clBtnHighlight));  // the raised button

    C->SetFrameVisible(true);
    C->SetFrameColor(clRed);
    auto Framed = Render(*C);
    EXPECT_EQ(Framed->At(0, 0), Rgb(clRed));
    EXPECT_EQ(Framed->At(1, 1), Rgb(clWindow));  // the 3-D border is hidden

    // A flat button away from the pointer and focus: the glyph on Color.
    C->SetFlatButtons(true);
    auto Flat = Render(*C);
    EXPECT_EQ(Flat->At(B.Left, B.Top), Rgb(clWindow));
    EXPECT_FALSE(IsRectEmpty(BoxOf(*Flat, clBlack)));
    // Under the pointer: a raised ring round the button.
    SimulateMouseEnter(*C);
    auto Hot = Render(*C);
    // Sampled three rows below the top to stay clear of the corners: light on the left edge, dark
    // on the right, as for a raised edge.
    EXPECT_EQ(Hot->At(B.Left, B.Top + 3), Rgb(clBtnHighlight));
    EXPECT_EQ(Hot->At(B.Right - 1, B.Top + 3), Rgb(clBtnShadow));
    SimulateMouseLeave(*C);

    // Read-only hides the button.
    C->SetReadOnly(true);
    auto ReadOnly = Render(*C);
    const TRect Inner = Rect(B.Left + 1, B.Top + 1, B.Right - 1, B.Bottom - 1);
    // Samples x = 133, 136, 139, 142 and 145 on row 10, across the middle where the button's glyph
    // would be. The background colour at these points shows that no button is drawn.
    for (int32_t X = Inner.Left; X < Inner.Right; X += 3)
        EXPECT_EQ(ReadOnly->At(X, (B.Top + B.Bottom) / 2), Rgb(clInfoBk));
}

TEST_F(RzComboBoxTest, HotTrackedFrameUsesTheHotStyle)
{
    auto* C = MakeCombo(csDropDown, {"One"});
    // Hot tracking also makes the frame visible, without a call to SetFrameVisible.
    C->SetFrameHotTrack(true);
    EXPECT_TRUE(C->FrameVisible());
    C->SetFrameColor(clRed);
    C->SetFrameHotColor(clBlue);
    auto Cold = Render(*C);
    // Row 10 is halfway down, away from the corners, so x = 0 and x = 1 are the first and second
    // ring of the left edge. Cold, only the first is coloured.
    EXPECT_EQ(Cold->At(0, 10), Rgb(clRed));
    EXPECT_EQ(Cold->At(1, 10), Rgb(clWindow));
    SimulateMouseEnter(*C);
    auto Hot = Render(*C);
    EXPECT_EQ(Hot->At(0, 10), Rgb(clBlue));
    EXPECT_EQ(Hot->At(1, 10), Rgb(clBlue));  // fsFlatBold: two rings
}

}  // namespace
