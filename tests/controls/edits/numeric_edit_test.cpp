/*
 * Checks how TRzNumericEdit turns typed or assigned text into a number, holds it to a range,
 * filters keys and paints itself. A test makes its edit through the fixture, drives it with Enter,
 * Retype and Leave or with single keys, and compares the text with the value read from it. While
 * the edit is entered its text stays as typed; the range check and the display format come when it
 * is left. Value and the integer reading can be asked for at either time, so several tests read
 * them before and after leaving.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/edits/RzEdit.h"
#include "platform/windowing/input/clipboard_text.h"
#include "tests/controls/edits/edit_fixture.h"

namespace {

using RzNumericEdit = EditFixture;


// One edit with the range 1 to 10000 that may be left blank. The blank value 100 differs from both
// bounds, so a blank reading cannot be mistaken for a clamped one.
class RzNumericEditScale : public EditFixture {
protected:
    void SetUp() override
    {
        // Make comes from the base fixture, so the base is set up before it is used.
        EditFixture::SetUp();
        Edit = Make<TRzNumericEdit>();
        // A new edit has both bounds at 0. Raising the minimum to 1 takes the maximum along to 1,
        // and the next call widens the range to 10000.
        Edit->SetMin(1);
        Edit->SetMax(10000);
        Edit->SetAllowBlank(true);
        Edit->SetBlankValue(100);
    }
    TRzNumericEdit* Edit = nullptr;
};

TEST_F(RzNumericEdit, NewEditShowsZeroRightAligned)
{
    auto* E = Make<TRzNumericEdit>();
    EXPECT_EQ(E->Width(), 65);
    EXPECT_EQ(E->Height(), 21);
    EXPECT_EQ(E->Text(), "0");
    EXPECT_EQ(E->Alignment(), taRightJustify);
    // The part after the semicolon formats negative numbers, in parentheses; zero and positive
    // numbers use the first part.
    EXPECT_EQ(E->DisplayFormat(), ",0;(,0)");
    EXPECT_TRUE(E->IntegersOnly());
}

TEST_F(RzNumericEdit, TypedNumbersShowInTheDisplayFormatOnExit)
{
    auto* E = Make<TRzNumericEdit>();
    struct Case {
        const char* Typed;
        const char* Shown;
        long double Value;
    };
    // -5 takes the negative half of the format and shows as (5). 99999999999 does not fit in 32
    // bits, so it shows that Value is not cut down to an int32_t.
    for (const Case& C : std::vector<Case>{{"1234", "1,234", 1234}, {"-5", "(5)", -5}, {"0", "0", 0},
                                           {"99999999999", "99,999,999,999", 99999999999.0L}}) {
        Enter(*E);
        Retype(*E, C.Typed);
        // The format waits for the exit: 1234 has no comma yet.
        EXPECT_EQ(E->Text(), C.Typed);
        Leave(*E);
        EXPECT_EQ(E->Text(), C.Shown) << C.Typed;
        EXPECT_EQ(E->Value(), C.Value) << C.Typed;
    }
    // Entering shows the number without anything typed away.
    E->SetText("(5)");
    Enter(*E);
    EXPECT_EQ(E->Text(), "(5)");
    // All three characters are selected on entry, so the next key typed replaces the number.
    EXPECT_EQ(E->SelLength(), 3);
}

TEST_F(RzNumericEdit, TextReadsAsTheNumberItsDigitsMake)
{
    auto* E = Make<TRzNumericEdit>();
    struct Case {
        const char* Text;
        long double Value;
    };
    // SetText does not pass the key filter, so these texts need not be ones a user could type.
    // Stray letters and commas are dropped (12a3 gives 123), parentheses or a trailing minus make
    // the number negative, and a text that makes no number, such as 1.2.3 or abc, gives 0. The
    // fraction in 2.5 survives although the edit takes integers only.
    for (const Case& C : std::vector<Case>{{"1.2.3", 0}, {"12a3", 123}, {"1,234", 1234}, {"(5)", -5},
                                           {"abc", 0}, {"7-", -7}, {"2.5", 2.5L}}) {
        E->SetText(C.Text);
        EXPECT_EQ(E->TextToValue(), C.Value) << C.Text;
    }
}

TEST_F(RzNumericEdit, IntegerValueRoundsHalvesToEvenAndStaysInTheRange)
{
    auto* E = Make<TRzNumericEdit>();
    E->SetIntegersOnly(false);
    struct Case {
        const char* Text;
        int32_t Integer;
    };
    // A half goes to the even neighbour: 2.5 to 2, 3.5 to 4, -2.5 to -2. Numbers beyond 32 bits
    // stop at the nearest int32_t limit instead of wrapping round.
    for (const Case& C : std::vector<Case>{{"2.5", 2}, {"3.5", 4}, {"-2.5", -2}, {"99999999999", INT32_MAX},
                                           {"-99999999999", INT32_MIN}}) {
        E->SetText(C.Text);
        EXPECT_EQ(E->GetValueAsInteger(), C.Integer) << C.Text;
    }
    // With a range, the integer never leaves it, checked or not.
    E->SetMin(1);
    E->SetMax(10000);
    Enter(*E);
    Retype(*E, "99999999999");
    // The edit is still entered, so nothing has corrected the text; the clamping is done by the
    // reading itself.
    EXPECT_EQ(E->GetValueAsInteger(), 10000);
    Retype(*E, "0");
    EXPECT_EQ(E->GetValueAsInteger(), 1);
    // The test stops here if the clipboard cannot be set, since the paste below would bring in
    // some other text.
    ASSERT_TRUE(SetClipboardText("123456789012"));
    E->SelectAll();
    E->PasteFromClipboard();
    // The pasted digits stay in the text although the range ends at 10000.
    EXPECT_EQ(E->Text(), "123456789012");
    EXPECT_EQ(E->GetValueAsInteger(), 10000);
    E->SetValueAsInteger(42);
    EXPECT_EQ(E->Text(), "42");
}

TEST_F(RzNumericEditScale, BlankAndOutOfRangeTextsOnExit)
{
    Enter(*Edit);
    Retype(*Edit, "");
    // A blank text reads as the blank value at once, before the focus leaves.
    EXPECT_EQ(Edit->Value(), 100);
    Leave(*Edit);
    // Leaving keeps the text blank; the 100 is not written into it.
    EXPECT_EQ(Edit->Text(), "");
    EXPECT_EQ(Edit->GetValueAsInteger(), 100);

    struct Case {
        const char* Typed;
        const char* Shown;
    };
    // 20000 is clamped to the upper bound and then formatted as 10,000, 0 is raised to 1, and 250
    // passes unchanged.
    for (const Case& C : std::vector<Case>{{"20000", "10,000"}, {"0", "1"}, {"250", "250"}}) {
        Enter(*Edit);
        Retype(*Edit, C.Typed);
        Leave(*Edit);
        EXPECT_EQ(Edit->Text(), C.Shown) << C.Typed;
    }
    // Assigned text is not checked against the range, so Value is -5 here. Entering and leaving,
    // even without typing, brings it to 1.
    Edit->SetText("(5)");
    EXPECT_EQ(Edit->Value(), -5);
    Enter(*Edit);
    Leave(*Edit);
    EXPECT_EQ(Edit->Text(), "1");
}

TEST_F(RzNumericEdit, EmptyTextWithoutBlankReadsAsTheMinimum)
{
    auto* E = Make<TRzNumericEdit>();
    E->SetMax(50);
    E->SetMin(7);
    // Blank is not allowed here, and no Enter or Leave follows, so the minimum takes the place of
    // the empty text without a focus change.
    E->SetText("");
    EXPECT_EQ(E->Value(), 7);
    EXPECT_EQ(E->Text(), "7");
}

TEST_F(RzNumericEdit, RangeBoundsCarryEachOther)
{
    auto* E = Make<TRzNumericEdit>();
    // The minimum never ends up above the maximum: 20 lifts the maximum from 0 to 20, and lowering
    // the maximum to 5 then pulls the minimum down to 5.
    E->SetMin(20);
    EXPECT_EQ(E->Max(), 20);
    E->SetMax(5);
    EXPECT_EQ(E->Min(), 5);
    // Equal bounds without CheckRange pass anything.
    auto* Free = Make<TRzNumericEdit>();
    Enter(*Free);
    Retype(*Free, "-123456");
    Leave(*Free);
    EXPECT_EQ(Free->Text(), "(123,456)");
    // With CheckRange on, the equal bounds 0 and 0 are a real range, and -123456 is clamped to 0
    // on the next exit.
    Free->SetCheckRange(true);
    Enter(*Free);
    Leave(*Free);
    EXPECT_EQ(Free->Text(), "0");
}

TEST_F(RzNumericEdit, RangeErrorHandlerCanKeepTheValueAndTheFocus)
{
    auto* E = Make<TRzNumericEdit>();
    auto* Other = Make<TRzNumericEdit>();
    Other->SetLeft(100);
    E->SetMin(1);
    E->SetMax(10);
    std::vector<long double> Reported;
    // The handler gets the number entered and the one it would be corrected to; clearing
    // AutoCorrect refuses the correction.
    E->OnRangeError = [&](TObject*, long double Entered, long double Adjusted, bool& AutoCorrect) {
        Reported = {Entered, Adjusted};
        AutoCorrect = false;
    };
    int Exits = 0;
    E->OnExit = [&](TObject*) { ++Exits; };
    // Real focus changes on a shown form are needed here, because the edit has to take the focus
    // back by itself. Settle lets each change finish before the checks.
    ShowAndSettle();
    E->SetFocus();
    Settle();
    ASSERT_TRUE(E->Focused());
    Retype(*E, "15");
    Other->SetFocus();
    Settle();
    EXPECT_EQ(Reported, (std::vector<long double>{15, 10}));
    EXPECT_EQ(E->Text(), "15");
    // A refused exit is not reported through OnExit.
    EXPECT_EQ(Exits, 0);
    EXPECT_TRUE(E->Focused());  // taken back once the focus change was over

    // Without a handler the value is corrected silently.
    E->OnRangeError = nullptr;
    // The text is still 15, so this second exit checks it again and now corrects it to 10.
    Other->SetFocus();
    Settle();
    EXPECT_EQ(E->Text(), "10");
    EXPECT_EQ(Exits, 1);
    EXPECT_TRUE(Other->Focused());
}

TEST_F(RzNumericEdit, KeyFilterLetsOnlyNumbersIn)
{
    auto* E = Make<TRzNumericEdit>();
    E->SetText("5");
    E->SetSelStart(0);
    EXPECT_EQ(BeepsDuring([&] { Type(*E, "-"); }), 0u);
    EXPECT_EQ(E->Text(), "-5");
    E->SetSelStart(0);
    EXPECT_EQ(BeepsDuring([&] { Type(*E, "7"); }), 1u);  // not before the sign
    EXPECT_EQ(E->Text(), "-5");
    E->SetSelStart(2);
    EXPECT_EQ(BeepsDuring([&] { Type(*E, "-"); }), 1u);  // one sign, at the start
    EXPECT_EQ(BeepsDuring([&] { Type(*E, "."); }), 1u);  // integers only
    EXPECT_EQ(BeepsDuring([&] { Type(*E, "x"); }), 1u);
    // Enter beeps as well and leaves the text as it is.
    EXPECT_EQ(BeepsDuring([&] { SimulateKeyDown(*E, VK_RETURN); }), 1u);
    EXPECT_EQ(E->Text(), "-5");
    E->SetIntegersOnly(false);
    // The caret still stands after -5, so the fraction is added at the end. The separator is
    // accepted now that fractions are allowed.
    Type(*E, ".5");
    EXPECT_EQ(E->Text(), "-5.5");
    EXPECT_EQ(BeepsDuring([&] { Type(*E, "."); }), 1u);  // a second separator
    // Replacing the whole text may start with a sign.
    E->SelectAll();
    Type(*E, "+");
    EXPECT_EQ(E->Text(), "+");
    // Backspace is not part of a number but must pass the filter, or typed text could not be
    // deleted.
    EXPECT_EQ(BeepsDuring([&] { SimulateKeyDown(*E, VK_BACK); }), 0u);
    EXPECT_EQ(E->Text(), "");
}

TEST_F(RzNumericEdit, LoadingFormatsTheTextWithoutChangeNotices)
{
    auto* E = Make<TRzNumericEdit>();
    int Changes = 0;
    E->OnChange = [&](TObject*) { ++Changes; };
    // Text set between these two calls is formatted when loading ends, and OnChange stays silent
    // throughout.
    Form->BeginLoading();
    E->SetText("1234567");
    Form->EndLoading();
    EXPECT_EQ(E->Text(), "1,234,567");
    EXPECT_EQ(Changes, 0);
    E->SetValue(5);
    EXPECT_EQ(Changes, 1);
    // A new format is applied to the shown value at once, without an exit.
    E->SetDisplayFormat("0.00");
    EXPECT_EQ(E->Text(), "5.00");
}

TEST_F(RzNumericEdit, ReadOnlyEditRefusesCutAndPaste)
{
    auto* E = Make<TRzNumericEdit>();
    E->SetText("12");
    E->SetReadOnly(true);
    ASSERT_TRUE(SetClipboardText("99"));
    // With everything selected, a working paste would give 99 and a working cut an empty text, so
    // 12 proves that both were refused.
    E->SelectAll();
    E->PasteFromClipboard();
    E->CutToClipboard();
    EXPECT_EQ(E->Text(), "12");
    // Read-only also changes the background colour, which the test did not set.
    EXPECT_EQ(E->Color(), clInfoBk);
}

TEST_F(RzNumericEdit, RendersTheNumberAtTheRightInsideItsFrame)
{
    auto* E = Make<TRzNumericEdit>();
    E->SetFrameVisible(true);
    E->SetFrameColor(clRed);
    E->Font()->SetColor(clBlue);
    E->SetValue(1234);
    auto S = Render(*E);
    EXPECT_EQ(S->At(0, 0), Rgb(clRed));
    // A new edit is 65 by 21, so this is its last pixel, the lower right corner of the frame.
    EXPECT_EQ(S->At(64, 20), Rgb(clRed));
    EXPECT_EQ(S->At(1, 1), Rgb(clWindow));
    // Blue is used for the text alone, so its box measures just the digits.
    const TRect Text = BoxOf(*S, clBlue);
    ASSERT_FALSE(IsRectEmpty(Text));
    EXPECT_GE(Text.Right, 60);  // right-aligned inside border and margin
    EXPECT_LE(Text.Right, 63);
    EXPECT_GT(Text.Left, 30);
}

}  // namespace
