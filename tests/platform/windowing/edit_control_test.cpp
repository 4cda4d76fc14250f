/*
 * Drives a single-line edit through simulated keys, clipboard, focus, wheel and painting, and
 * checks that queued calls run later from the message loop. The probe edit sits between input and
 * the real control: it notes characters as they pass through KeyPress and may drop them, and it
 * can block a paste. Typing goes through Type, which turns text into key-down events, so the tests
 * take the same path as a keyboard. Most checks depend on the caret and selection left by the
 * steps before them, so the order within a test matters.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/windowing/loop/application.h"
#include "platform/windowing/input/clipboard_text.h"
#include "platform/windowing/controls/edit_control.h"
#include "platform/windowing/forms/forms.h"
#include "platform/windowing/input/input_simulation.h"
#include "platform/windowing/loop/message_beep.h"
#include "platform/windowing/loop/queued_calls.h"

namespace {

// An edit that records what reaches its handlers and can refuse keys.
class TProbeEdit : public TCustomEdit {
public:
    using TCustomEdit::TCustomEdit;
    std::vector<char32_t> Pressed;
    // The default 0 refuses nothing, since clearing a key that is already 0 changes nothing.
    char32_t Refuse = 0;
    bool RefusePaste = false;
    int Changes = 0;

protected:
    void KeyPress(char32_t& Key) override
    {
        // Recorded before the refusal, so dropped characters show up in Pressed as well.
        Pressed.push_back(Key);
        if (Key == Refuse)
            Key = 0;
    }
    void WMPaste() override
    {
        if (!RefusePaste)
            TCustomEdit::WMPaste();
    }
    void Change() override
    {
        ++Changes;
        TCustomEdit::Change();
    }
};

class EditControl : public testing::Test {
protected:
    void SetUp() override
    {
        Form = std::make_unique<TForm>(nullptr);
        Edit = new TProbeEdit(Form.get());
        Edit->SetParent(Form.get());
    }
    void Type(const std::string& Text)
    {
        // Virtual key codes of letters are their capitals, so 'a' is sent as key 'A' with
        // character 'a'. Characters beyond ASCII have no such code and go with key 0, carrying
        // just the character.
        for (char32_t C : Utf8ToU32(Text))
            SimulateKeyDown(*Edit, C >= 'a' && C <= 'z' ? uint16_t(C - 'a' + 'A') : uint16_t(C < 128 ? C : 0), {}, C);
    }
    std::unique_ptr<TForm> Form;
    TProbeEdit* Edit = nullptr;
};

TEST_F(EditControl, TypingInsertsAtTheCaretAndReplacesTheSelection)
{
    Type("12a3");
    EXPECT_EQ(Edit->Text(), "12a3");
    EXPECT_EQ(Edit->CaretPos(), 4);
    SimulateKeyDown(*Edit, VK_LEFT);
    // From caret 4, Left moves to 3 and Shift+Left selects back to 2, which covers the "a"; typing
    // then replaces it.
    SimulateKeyDown(*Edit, VK_LEFT, {ssShift});
    EXPECT_EQ(Edit->SelText(), "a");
    Type("b");
    EXPECT_EQ(Edit->Text(), "12b3");
    SimulateKeyDown(*Edit, VK_BACK);
    EXPECT_EQ(Edit->Text(), "123");
    SimulateKeyDown(*Edit, VK_HOME);
    SimulateKeyDown(*Edit, VK_DELETE);
    EXPECT_EQ(Edit->Text(), "23");
    EXPECT_TRUE(Edit->Modified());
    // Non-Latin text counts in characters.
    Edit->SetText("");
    Type("页面");
    EXPECT_EQ(Edit->Text(), "页面");
    // Two characters take six bytes in UTF-8; the caret counts characters, not bytes.
    EXPECT_EQ(Edit->CaretPos(), 2);
}

TEST_F(EditControl, HandlersSeeEveryCharacterAndCanDropIt)
{
    Edit->Refuse = U'x';
    Type("axb");
    EXPECT_EQ(Edit->Text(), "ab");
    SimulateKeyDown(*Edit, VK_RETURN);
    SimulateKeyDown(*Edit, VK_ESCAPE);
    // Return and Escape were sent without a character, yet KeyPress gets 13 and 27 for them.
    EXPECT_EQ(Edit->Pressed, (std::vector<char32_t>{U'a', U'x', U'b', U'\r', 27}));
    EXPECT_EQ(Edit->Text(), "ab");  // control characters type nothing
    // Composed text of an input method takes the same road.
    Edit->Pressed.clear();
    // Refuse is still 'x', so the committed text loses its second character just as typed text
    // does.
    SimulateInputMethodCommit(*Edit, "号x");
    EXPECT_EQ(Edit->Pressed, (std::vector<char32_t>{U'号', U'x'}));
    EXPECT_EQ(Edit->Text(), "ab号");
}

TEST_F(EditControl, ClipboardKeysCopyCutAndPasteOneLine)
{
    Edit->SetText("hello");
    Edit->SelectAll();
    SimulateKeyDown(*Edit, 'C', {ssCtrl});
    EXPECT_EQ(ClipboardText(), "hello");
    SimulateKeyDown(*Edit, 'X', {ssCtrl});
    EXPECT_EQ(Edit->Text(), "");
    ASSERT_TRUE(SetClipboardText("12\n34"));
    SimulateKeyDown(*Edit, 'V', {ssCtrl});
    // Pasting stops at the line break, and the caret ends up behind the "12", so the next paste
    // appends.
    EXPECT_EQ(Edit->Text(), "12");
    SimulateKeyDown(*Edit, VK_INSERT, {ssShift});
    EXPECT_EQ(Edit->Text(), "1212");
    // The pasting itself can be refused by a descendant, and read-only
    // edits take nothing.
    Edit->RefusePaste = true;
    SimulateKeyDown(*Edit, 'V', {ssCtrl});
    EXPECT_EQ(Edit->Text(), "1212");
    Edit->RefusePaste = false;
    Edit->SetReadOnly(true);
    SimulateKeyDown(*Edit, 'V', {ssCtrl});
    Type("9");
    SimulateKeyDown(*Edit, VK_BACK);
    EXPECT_EQ(Edit->Text(), "1212");
}

TEST_F(EditControl, MaxLengthStopsTypingAndPastingWithABeep)
{
    Edit->SetMaxLength(3);
    // The count is compared as a difference because other tests may have beeped before.
    const uint64_t Beeps = MessageBeepCount();
    Type("1234");
    EXPECT_EQ(Edit->Text(), "123");
    EXPECT_EQ(MessageBeepCount(), Beeps + 1);
    Edit->SetSelStart(1);
    Edit->SetSelLength(1);
    ASSERT_TRUE(SetClipboardText("ab"));
    // With "2" selected, 3 - (3 - 1) = 1 character fits, so "ab" is cut to "a".
    Edit->PasteFromClipboard();
    EXPECT_EQ(Edit->Text(), "1a3");
}

TEST_F(EditControl, SettingTheTextResetsTheCaretAndTellsOfTheChange)
{
    Type("abc");
    const int Before = Edit->Changes;
    Edit->SetText("xy");
    EXPECT_EQ(Edit->Changes, Before + 1);
    EXPECT_EQ(Edit->SelStart(), 0);
    EXPECT_EQ(Edit->SelLength(), 0);
    Edit->SetSelStart(1);
    // With nothing selected this inserts at the caret and leaves it behind the new text, at 1 + 1
    // = 2.
    Edit->SetSelText("Z");
    EXPECT_EQ(Edit->Text(), "xZy");
    EXPECT_EQ(Edit->CaretPos(), 2);
}

TEST_F(EditControl, FocusArrivingSelectsAllUnlessByClick)
{
    Edit->SetText("42");
    SimulateFocusIn(*Edit);
    EXPECT_EQ(Edit->SelLength(), 2);
    SimulateFocusOut(*Edit);
    Edit->SetAutoSelect(false);
    // Drops the selection made by the first focus, so a length of 0 afterwards shows that the
    // second one selected nothing.
    Edit->SetSelStart(0);
    SimulateFocusIn(*Edit);
    EXPECT_EQ(Edit->SelLength(), 0);
}

TEST_F(EditControl, WheelReachesTheEventsWithItsDirection)
{
    int Ups = 0;
    int Downs = 0;
    Edit->OnMouseWheelUp = [&](TObject*, TShiftState, TPoint, bool& Handled) {
        ++Ups;
        Handled = true;
    };
    Edit->OnMouseWheelDown = [&](TObject*, TShiftState, TPoint, bool& Handled) {
        ++Downs;
        Handled = true;
    };
    SimulateMouseWheel(*Edit, WHEEL_DELTA);
    SimulateMouseWheel(*Edit, -WHEEL_DELTA);
    SimulateMouseWheel(*Edit, -WHEEL_DELTA);
    EXPECT_EQ(Ups, 1);
    EXPECT_EQ(Downs, 2);
}

TEST_F(EditControl, RendersTextInsideTheSunkenBorder)
{
    Edit->SetBounds(0, 0, 60, 21);
    Edit->SetText("8");
    Edit->Font()->SetColor(clRed);
    TBitmap B;
    B.SetPixelFormat(pf24bit);
    B.SetSize(60, 21);
    Edit->PaintTo(*B.Canvas(), 0, 0);
    EXPECT_EQ(B.Canvas()->Pixels(0, 0), ColorToRGB(clBtnShadow));
    EXPECT_EQ(B.Canvas()->Pixels(59, 20), ColorToRGB(clBtnHighlight));
    // Far enough right to miss the single digit, so this is plain background.
    EXPECT_EQ(B.Canvas()->Pixels(50, 10), ColorToRGB(clWindow));
    int Red = 0;
    // The ranges start at 2 to keep the border out. Just exact matches count, so blended glyph
    // edges do not, hence the low minimum.
    for (int y = 2; y < 19; ++y)
        for (int x = 2; x < 20; ++x)
            Red += B.Canvas()->Pixels(x, y) == ColorToRGB(clRed);
    EXPECT_GT(Red, 3);
}

TEST(QueuedCalls, RunAfterTheHandlerAndAreDroppedWithTheControl)
{
    TForm Form(nullptr);
    auto* A = new TCustomEdit(&Form);
    auto* B = new TCustomEdit(&Form);
    int Ran = 0;
    QueueCall(A, [&] { ++Ran; });
    // Adding 10 instead of 1 makes the total tell which call ran: 1 for A alone, 11 for both.
    QueueCall(B, [&] { Ran += 10; });
    EXPECT_EQ(Ran, 0);
    // B must go before the messages are processed, or its call would already have run.
    delete B;
    Application->ProcessMessages();
    EXPECT_EQ(Ran, 1);
}

TEST(QueuedCalls, PostedKeyArrivesLater)
{
    TForm Form(nullptr);
    auto* E = new TCustomEdit(&Form);
    E->SetParent(&Form);
    uint16_t Seen = 0;
    E->OnKeyDown = [&](TObject*, uint16_t& Key, TShiftState) { Seen = Key; };
    PostKeyDown(E, VK_RETURN);
    // Still 0 because posting only queues the key; the handler sees it once the loop runs.
    EXPECT_EQ(Seen, 0);
    Application->ProcessMessages();
    EXPECT_EQ(Seen, VK_RETURN);
}

}  // namespace
