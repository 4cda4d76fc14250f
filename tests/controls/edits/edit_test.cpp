/*
 * Drives edit controls with simulated keys, mouse input and focus changes, then checks their
 * properties, their events and the pixels they paint. Controls live on the fixture's form, and
 * Settle processes pending messages before results that depend on real focus are read. Colour and
 * frame tests use Enter and Leave instead, which report a focus change without showing the form.
 * Most tests reuse one edit from step to step, so each step starts from the state the previous one
 * left.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/edits/RzEdit.h"
#include "platform/windowing/forms/message_box.h"
#include "tests/controls/edits/edit_fixture.h"

namespace {

using RzEdit = EditFixture;

TEST_F(RzEdit, ColourFollowsTheState)
{
    auto* E = Make<TRzEdit>();
    E->SetFocusColor(clYellow);
    E->SetDisabledColor(clGray);
    E->SetReadOnlyColor(clAqua);
    EXPECT_EQ(E->Color(), clWindow);
    Enter(*E);
    EXPECT_EQ(E->Color(), clYellow);
    E->SetReadOnly(true);
    // Becoming read-only does not displace the focus colour while ReadOnlyColorOnFocus is off.
    EXPECT_EQ(E->Color(), clYellow);
    E->SetReadOnlyColorOnFocus(true);
    // Read-only is switched off and on again so that the colour is chosen afresh with the new
    // setting in force.
    E->SetReadOnly(false);
    E->SetReadOnly(true);
    EXPECT_EQ(E->Color(), clAqua);
    Leave(*E);
    // Without the focus a read-only edit shows its read-only colour as well, so leaving changes
    // nothing.
    EXPECT_EQ(E->Color(), clAqua);
    E->SetReadOnly(false);
    EXPECT_EQ(E->Color(), clWindow);
    E->SetEnabled(false);
    EXPECT_EQ(E->Color(), clGray);
    E->SetEnabled(true);
    EXPECT_EQ(E->Color(), clWindow);
}

TEST_F(RzEdit, ColourSetFromOutsideBecomesTheNormalColour)
{
    auto* E = Make<TRzEdit>();
    E->SetColor(clLime);
    EXPECT_EQ(E->NormalColor(), clLime);
    EXPECT_EQ(E->FocusColor(), clLime);  // it was the normal colour: it follows
    E->SetFocusColor(clYellow);
    // The focus colour now differs from the normal one, so it no longer follows a change of Color.
    E->SetColor(clSilver);
    EXPECT_EQ(E->FocusColor(), clYellow);
    // A round trip through the focus colour has to end on the new normal colour, silver, and not
    // on the lime set first.
    Enter(*E);
    Leave(*E);
    EXPECT_EQ(E->Color(), clSilver);
}

TEST_F(RzEdit, FramePaintedInItsStyleAndHotWhileFocused)
{
    auto* E = Make<TRzEdit>();
    E->SetBounds(0, 0, 80, 21);
    auto Plain = Render(*E);
    EXPECT_EQ(Plain->At(0, 0), Rgb(clBtnShadow));  // the sunken edge
    EXPECT_EQ(Plain->At(1, 1), Rgb(cl3DDkShadow));

    E->SetFrameHotTrack(true);
    // Hot tracking makes the frame visible by itself; SetFrameVisible is not called here.
    EXPECT_TRUE(E->FrameVisible());
    E->SetFrameColor(clRed);
    E->SetFrameHotColor(clBlue);
    auto Idle = Render(*E);
    EXPECT_EQ(Idle->At(0, 0), Rgb(clRed));
    // The last pixel of an 80 x 21 control, so the ring is seen to reach the far corner too.
    EXPECT_EQ(Idle->At(79, 20), Rgb(clRed));
    EXPECT_EQ(Idle->At(1, 1), Rgb(clWindow));  // one flat ring, then the colour
    Enter(*E);
    auto Hot = Render(*E);
    EXPECT_EQ(Hot->At(0, 0), Rgb(clBlue));
    EXPECT_EQ(Hot->At(1, 1), Rgb(clBlue));  // fsFlatBold: two rings
    EXPECT_EQ(Hot->At(2, 2), Rgb(clWindow));
    Leave(*E);
    E->SetFrameSides(TSides{sdBottom});
    auto Bottom = Render(*E);
    EXPECT_EQ(Bottom->At(40, 20), Rgb(clRed));
    // With the bottom side alone selected, the top row shows the edit's own colour.
    EXPECT_EQ(Bottom->At(40, 0), Rgb(clWindow));
}

TEST_F(RzEdit, FrameControllerSettingsReachTheEdit)
{
    TRzFrameController FC(Form);
    auto* E = Make<TRzEdit>();
    E->SetFrameController(&FC);
    FC.SetFrameVisible(true);
    FC.SetFrameStyle(fsGroove);
    FC.SetFocusColor(clYellow);
    EXPECT_TRUE(E->FrameVisible());
    EXPECT_EQ(E->FrameStyle(), fsGroove);
    EXPECT_EQ(E->FocusColor(), clYellow);
    // From here the edit listens for the frame colour alone, so the change to fsFlat passes it by
    // and it keeps fsGroove, while maroon still arrives.
    E->SetFrameControllerNotifications(TRzFrameControllerNotifications{fcpFrameColor});
    FC.SetFrameStyle(fsFlat);
    FC.SetFrameColor(clMaroon);
    EXPECT_EQ(E->FrameStyle(), fsGroove);
    EXPECT_EQ(E->FrameColor(), clMaroon);
    // The controller is a local that is destroyed when the test ends, before the form and its
    // edit, so the edit is detached first.
    E->SetFrameController(nullptr);
}

TEST_F(RzEdit, EnterMovesOnWithTabOnEnter)
{
    auto* First = Make<TRzEdit>();
    auto* Second = Make<TRzEdit>();
    Second->SetTop(30);
    First->SetTabOnEnter(true);
    ShowAndSettle();
    First->SetFocus();
    Settle();
    // Without the focus here, the later checks would say nothing about what Enter does, so the
    // test stops.
    ASSERT_TRUE(First->Focused());
    Type(*First, "ab");
    SimulateKeyDown(*First, VK_RETURN);
    // Enter must add no character. The move of the focus is checked after Settle has let it
    // happen.
    EXPECT_EQ(First->Text(), "ab");
    Settle();
    EXPECT_TRUE(Second->Focused());
    // Without it, Enter stays in the edit.
    SimulateKeyDown(*Second, VK_RETURN);
    Settle();
    EXPECT_TRUE(Second->Focused());
}


// A descendant that shows the drop-down button.
class TDropEdit : public TRzCustomEdit {
public:
    using TRzCustomEdit::GetTextArea;
    using TRzCustomEdit::SetDropButtonVisible;
    using TRzCustomEdit::TRzCustomEdit;
};

TEST_F(RzEdit, DropButtonRunsTheDropDownAndCloseUpWhileDown)
{
    auto* E = Make<TDropEdit>();
    auto* Other = Make<TRzEdit>();
    Other->SetTop(30);
    E->SetBounds(0, 0, 100, 21);
    // Measured before the button appears, to show how much room the button takes from the text.
    const TRect Text = E->GetTextArea();
    E->SetDropButtonVisible(true);
    // The strip inside the 2-pixel border at the right, a scroll bar wide,
    // and the text keeps out of it.
    EXPECT_EQ(E->DropButtonRect(), Rect(82, 2, 98, 19));
    // The edit is 100 wide: less the 2-pixel border the strip ends at 98, and being 16 wide it
    // starts at 82. The text gives up the same 16 pixels.
    EXPECT_EQ(E->GetTextArea().Right, Text.Right - 16);
    ShowAndSettle();
    Other->SetFocus();
    Settle();

    std::vector<std::string> Seen;
    // Both handlers record the button state at the moment they run, because it is back to 0 by the
    // time the loop can look at it.
    E->OnDropDown = [&](TObject* Sender) {
        EXPECT_EQ(Sender, E);
        Seen.push_back("drop " + std::to_string(E->DropButtonState()) + (E->DroppedDown() ? " dropped" : ""));
    };
    E->OnCloseUp = [&](TObject*) { Seen.push_back("close " + std::to_string(E->DropButtonState())); };
    const struct {
        const char* Name;
        std::function<void()> Act;
        // The number of drop-down and close-up pairs expected. A double click counts as two
        // presses; a right press, a press on the text and Down without Alt count as none.
        size_t Presses;
    } Cases[] = {
        {"left press", [&] { SimulateMouseDown(*E, mbLeft, 90, 10); }, 1},
        {"right press", [&] { SimulateMouseDown(*E, mbRight, 90, 10); }, 0},
        {"press on the text", [&] { SimulateMouseDown(*E, mbLeft, 20, 10); }, 0},
        {"double click", [&] { SimulateDblClick(*E, 90, 10); }, 2},
        {"Alt+Down", [&] { SimulateKeyDown(*E, VK_DOWN, TShiftState{ssAlt}); }, 1},
        {"Down alone", [&] { SimulateKeyDown(*E, VK_DOWN); }, 0},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Seen.clear();
        C.Act();
        // A release follows every case, the keyboard ones included, so that no case begins with
        // the button held down.
        SimulateMouseUp(*E, mbLeft, 90, 10);
        Settle();
        // Fatal on purpose: the loop below reads entries in pairs and would run past the end of an
        // odd-sized list.
        ASSERT_EQ(Seen.size(), 2 * C.Presses);
        for (size_t I = 0; I < Seen.size(); I += 2) {
            EXPECT_EQ(Seen[I], "drop 2 dropped");
            EXPECT_EQ(Seen[I + 1], "close 2");
        }
        EXPECT_EQ(E->DropButtonState(), 0);
        EXPECT_FALSE(E->DroppedDown());
    }
    // A press focuses the edit first.
    Other->SetFocus();
    Settle();
    SimulateMouseDown(*E, mbLeft, 90, 10);
    Settle();
    EXPECT_TRUE(E->Focused());
}

TEST_F(RzEdit, DropButtonTakesAnArrowAndDrawsInItsStyle)
{
    auto* E = Make<TDropEdit>();
    E->SetBounds(0, 0, 100, 21);
    E->SetDropButtonVisible(true);
    // Kept in a variable because DropButtonRect is empty once the button is hidden, and the last
    // check still needs the old position.
    const TRect B = E->DropButtonRect();
    // Classic: the raised combo-box button with its glyph.
    auto Raised = Render(*E);
    EXPECT_EQ(Raised->At(B.Left, B.Top), Rgb(clBtnHighlight));
    EXPECT_EQ(Raised->At(B.Right - 1, B.Bottom - 1), Rgb(cl3DDkShadow));
    EXPECT_EQ(Raised->At(B.Left + 3, B.Top + 3), Rgb(clBtnFace));
    int32_t Glyph = 0;
    // The scan leaves out two pixels on each side, where the button's edges are. The count is a
    // loose lower bound, so the test does not fix the exact shape of the glyph.
    for (int32_t Y = B.Top + 2; Y < B.Bottom - 2; ++Y)
        for (int32_t X = B.Left + 2; X < B.Right - 2; ++X)
            Glyph += Raised->At(X, Y) == Rgb(clBtnText);
    EXPECT_GT(Glyph, 5);

    // Flat and idle: the edit's own colour; flat under the mouse: one ring.
    E->SetFlatButtons(true);
    auto Idle = Render(*E);
    EXPECT_EQ(Idle->At(B.Left, B.Top), Rgb(clWindow));
    EXPECT_EQ(Idle->At(B.Right - 1, B.Bottom - 1), Rgb(clWindow));
    SimulateMouseEnter(*E);
    // Column 90 lies inside the strip from 82 to 98 and column 20 in the text, so the two moves
    // switch both the hover state and the cursor.
    SimulateMouseMove(*E, 90, 10);
    EXPECT_TRUE(E->MouseOverDropButton());
    EXPECT_EQ(E->Cursor(), crDefault);
    auto Hot = Render(*E);
    EXPECT_EQ(Hot->At(B.Left, B.Top), Rgb(clBtnHighlight));
    EXPECT_EQ(Hot->At(B.Right - 1, B.Bottom - 1), Rgb(clBtnShadow));
    EXPECT_EQ(Hot->At(B.Left + 1, B.Top + 1), Rgb(clBtnFace));
    SimulateMouseMove(*E, 20, 10);
    EXPECT_FALSE(E->MouseOverDropButton());
    EXPECT_EQ(E->Cursor(), crIBeam);

    // Hidden again: the text has its room back and nothing is drawn there.
    E->SetDropButtonVisible(false);
    EXPECT_TRUE(IsRectEmpty(E->DropButtonRect()));
    auto Plain = Render(*E);
    EXPECT_EQ(Plain->At(B.Left + 3, B.Top + 3), Rgb(clWindow));
}

TEST(RzEditMask, TextAgainstTheMask)
{
    // For a text that fits, FailAt is the number of places in the mask, not the length of the
    // text: "123-" fits "000-99" and gives 6. The signs > and ! and the escaping backslash take no
    // place, so ">LL\\0" gives 3. Otherwise it is the index of the first place that fails, as in
    // "12a-45", where the letter stands at 2. Places count characters and not bytes, as the two
    // Chinese letters show.
    const struct {
        const char* Mask;
        const char* Text;
        bool Fills;
        int32_t FailAt;
    } Cases[] = {
        {"000-00;1;_", "123-45", true, 6},
        {"000-00;1;_", "123-4", false, 5},   // a required digit is missing
        {"000-00;1;_", "123-4_", false, 5},  // the blank character holds it
        {"000-00;1;_", "12a-45", false, 2},
        {"000-00;1;_", "123+45", false, 3},  // the literal stands where it is
        {"000-99;1;_", "123-", true, 6},     // optional places may be left out
        {"000-99;1;*", "123-* ", true, 6},
        {"000-99;1;_", "123-456", false, 6}, // longer than the mask
        {"#9", "-", true, 2},
        {"LlAaCc", "x 1 ?", true, 6},
        {"LlAaCc", "1", false, 0},
        {">LL\\0", "ab0", true, 3},          // escaped: a literal zero
        {"!00:00", "12:3", false, 4},
        {"LL", "中文", true, 2},
    };
    for (const auto& C : Cases) {
        // No row expects -1, so a call that leaves the position unset fails.
        int32_t At = -1;
        EXPECT_EQ(RzTextFillsEditMask(C.Mask, C.Text, At), C.Fills) << C.Mask << " " << C.Text;
        EXPECT_EQ(At, C.FailAt) << C.Mask << " " << C.Text;
    }
}

TEST_F(RzEdit, MaskErrorIsWordedByTheHandlerAndKeepsTheFocus)
{
    auto* E = Make<TRzEdit>();
    auto* Other = Make<TRzEdit>();
    Other->SetTop(30);
    E->SetEditMask("000;1;_");
    std::string Shown;
    // Stands in for the message box, so the test does not wait for a user: it keeps the text and
    // answers at once.
    SetMessageBoxSeam([&](const std::string& Text, const std::string&, uint32_t) {
        Shown = Text;
        return IDOK_ANSWER;
    });
    ShowAndSettle();

    // The edit's own message without a handler, and with one that says
    // nothing; the handler's words when it has some.
    const struct {
        const char* Name;
        TRzValidateErrorEvent Handler;
        std::string Expected;
    } Cases[] = {
        {"no handler", nullptr, RzEditMaskErrorText},
        {"silent handler", [](TRzCustomEdit*) { return std::string(); }, RzEditMaskErrorText},
        {"worded", [&](TRzCustomEdit* Edit) { return std::string(Edit == E ? "Three digits, please" : "?"); },
         "Three digits, please"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        // A handler that returns an empty string counts as having no words of its own, so the
        // first two cases expect the same message.
        E->OnValidateError = C.Handler;
        E->SetFocus();
        Settle();
        Retype(*E, "12");
        Shown.clear();
        const uint64_t Beeps = BeepsDuring([&] {
            EXPECT_THROW(
                {
                    try {
                        // The inner catch compares the wording and throws again, so that
                        // EXPECT_THROW still sees the exception.
                        E->ValidateEdit();
                    } catch (const EEditError& Error) {
                        EXPECT_EQ(Error.Message(), C.Expected);
                        throw;
                    }
                },
                EEditError);
        });
        EXPECT_EQ(Beeps, 1u);
        // "12" fills two of the three places in "000", so the first one missing is at index 2.
        EXPECT_EQ(E->SelStart(), 2);  // the caret where the text falls short
        // Leaving the edit shows the message and brings the focus back.
        Other->SetFocus();
        // The refusal takes effect while messages are processed, so both the message and the
        // returned focus are read after this.
        Settle();
        EXPECT_EQ(Shown, C.Expected);
        EXPECT_TRUE(E->Focused());
    }
    // Escape gives up the changes made since the focus first came; a filled
    // mask lets the focus go.
    E->OnValidateError = nullptr;
    SimulateKeyDown(*E, VK_ESCAPE);
    // The edit was empty when the focus first came, so that is what Escape restores, whatever the
    // three rounds typed since.
    EXPECT_EQ(E->Text(), "");
    EXPECT_FALSE(E->Modified());
    Retype(*E, "123");
    Shown.clear();
    Other->SetFocus();
    Settle();
    EXPECT_TRUE(Shown.empty());
    EXPECT_TRUE(Other->Focused());
    // Unmasked edits are never checked.
    E->SetEditMask("");
    E->SetFocus();
    Settle();
    Retype(*E, "x");
    EXPECT_NO_THROW(E->ValidateEdit());
    SetMessageBoxSeam(nullptr);
}

}  // namespace
