// Typing, deleting, formats and their counts, and the key table's caret
// moves and selection.
#include <gtest/gtest.h>

#include "tests/views/text/text_test_support.h"

// Drives the editor with keys, typed characters and mouse presses, then checks its text, caret,
// selection and format records. Characters refer to shared records by index, and a record's
// RefCount is the number of characters using it, so edits must keep the counts in step. Offsets
// count characters, and a line break is one of them. A style key acts on the selection if there is
// one, and otherwise on the current format, which the next typed character takes.
TEST_F(TextControlTest, TypedLinesShareOneFormatRecord)
{
    Type("ab\nc");
    EXPECT_EQ(Edit->Text(), U"ab\nc");
    ASSERT_EQ(Edit->Formats().size(), 1u);
    EXPECT_EQ(Edit->Formats()[0].RefCount, 4);
    EXPECT_EQ(Edit->FormatIndices(), (std::vector<int32_t>{0, 0, 0, 0}));
    EXPECT_EQ(Edit->CaretPos(), 4);
}

TEST_F(TextControlTest, ControlCharactersAndDeleteAreNotTyped)
{
    Type("a");
    // The codes go straight to KeyPress, with no key-down before them. Code 8 must neither be
    // inserted nor delete the "a"; removing text is the work of VK_BACK.
    for (char32_t C : {U'\t', char32_t(127), char32_t(8)})
        Edit->KeyPress(C);
    EXPECT_EQ(Text(), "a");
}

TEST_F(TextControlTest, BackspaceDeleteAndOverwrite)
{
    Type("abcd");
    // The caret goes from 4 to 3, so Backspace takes the character at 2.
    Key(VK_LEFT);
    Key(VK_BACK);  // removes c
    EXPECT_EQ(Text(), "abd");
    Key(VK_HOME, {ssCtrl});
    Key(VK_DELETE);  // removes a
    EXPECT_EQ(Text(), "bd");
    Key(VK_INSERT);
    EXPECT_FALSE(Edit->InsertMode());
    Type("X");  // overwrites b
    EXPECT_EQ(Text(), "Xd");
    // Overwriting drops one character from the count and adds one, so two characters still give 2.
    EXPECT_EQ(Edit->Formats()[0].RefCount, 2);
    Key(VK_INSERT);
    Type("Y");
    EXPECT_EQ(Text(), "XYd");
}

TEST_F(TextControlTest, TypingReplacesTheSelection)
{
    Load("hello world");
    Key(VK_END, {ssCtrl});
    // Five steps left from 11 reach 6. The anchor stays at 11, so the caret is at the lower end of
    // the selection.
    for (int I = 0; I < 5; ++I)
        Key(VK_LEFT, {ssShift});
    EXPECT_EQ(Edit->SelStart(), 6);
    EXPECT_EQ(Edit->SelEnd(), 11);
    Type("there");
    EXPECT_EQ(Text(), "hello there");
    EXPECT_FALSE(Edit->HasSelection());
    // 11 characters, less the 5 replaced, plus the 5 typed.
    EXPECT_EQ(Edit->Formats()[0].RefCount, 11);
}

TEST_F(TextControlTest, CaretMovesStayInsideTheText)
{
    Load("one two  three");
    struct Step {
        uint16_t Key;
        TShiftState Shift;
        int32_t Caret;
    };
    // The steps build on each other. The words span 0 to 3, 4 to 7 and 9 to 14: Ctrl+Right stops
    // at word ends, Ctrl+Left at word starts, and the double space at 7 and 8 is crossed in one
    // move. Left at 0 and Right at 14 stay put.
    const Step Steps[] = {
        {VK_LEFT, {}, 0},         {VK_RIGHT, {ssCtrl}, 3},  {VK_RIGHT, {ssCtrl}, 7},
        {VK_RIGHT, {ssCtrl}, 14}, {VK_RIGHT, {}, 14},       {VK_LEFT, {ssCtrl}, 9},
        {VK_LEFT, {ssCtrl}, 4},   {VK_END, {ssCtrl}, 14},   {VK_HOME, {ssCtrl}, 0},
    };
    for (const Step& S : Steps) {
        Key(S.Key, S.Shift);
        EXPECT_EQ(Edit->CaretPos(), S.Caret) << "key " << S.Key;
    }
}

TEST_F(TextControlTest, ShiftMovesGrowShrinkAndCrossTheSelection)
{
    Load("abcdef");
    Key(VK_RIGHT);
    Key(VK_RIGHT);
    Key(VK_RIGHT, {ssShift});
    Key(VK_RIGHT, {ssShift});
    EXPECT_EQ(Edit->SelStart(), 2);
    EXPECT_EQ(Edit->SelEnd(), 4);
    Key(VK_LEFT, {ssShift});
    EXPECT_EQ(Edit->SelEnd(), 3);
    // The anchor is 2 and the caret 3: the first press empties the selection at 2, and the second
    // takes the caret to 1, giving 1 to 2.
    Key(VK_LEFT, {ssShift});
    Key(VK_LEFT, {ssShift});  // crosses the anchor
    EXPECT_EQ(Edit->SelStart(), 1);
    EXPECT_EQ(Edit->SelEnd(), 2);
    Key(VK_RIGHT);
    EXPECT_FALSE(Edit->HasSelection());
}

TEST_F(TextControlTest, LineKeysFollowTheVisualLines)
{
    // The lines start at 0, 11 and 18, with their breaks at 10 and 17.
    Load("first line\nsecond\nthird one");
    Key(VK_RIGHT);
    Key(VK_RIGHT);
    Key(VK_END);
    EXPECT_EQ(Edit->CaretPos(), 10);  // before the line break
    Key(VK_DOWN);
    EXPECT_EQ(Edit->CaretPos(), 17);  // "second" is shorter: its end
    Key(VK_HOME);
    EXPECT_EQ(Edit->CaretPos(), 11);
    Key(VK_DOWN);
    EXPECT_EQ(Edit->CaretPos(), 18);
    Key(VK_UP);
    Key(VK_UP);
    EXPECT_EQ(Edit->CaretPos(), 0);
    // Already on the first line, so Up has nowhere to go.
    Key(VK_UP);
    EXPECT_EQ(Edit->CaretPos(), 0);
}

TEST_F(TextControlTest, BoldOnADoubleClickedWordOnly)
{
    Load("plain bold plain");
    Edit->SetCaretPos(8);
    Edit->SelectWord();
    EXPECT_EQ(Edit->SelStart(), 6);
    EXPECT_EQ(Edit->SelEnd(), 10);
    Key('B', {ssCtrl});
    // One record serves the twelve plain characters and the other the four bold ones.
    ASSERT_EQ(Edit->Formats().size(), 2u);
    for (int32_t I = 0; I < Edit->Length(); ++I)
        EXPECT_EQ((Edit->CharFormat(I).FontStyle & 1) != 0, I >= 6 && I < 10) << I;
    Key('B', {ssCtrl});  // the first character was bold: all lose it
    // All 16 characters are plain again; compacting comes before the count so that equal or unused
    // records do not disturb it.
    Edit->CompactFormats();
    ASSERT_EQ(Edit->Formats().size(), 1u);
    EXPECT_EQ(Edit->Formats()[0].RefCount, 16);
}

TEST_F(TextControlTest, StyleKeysWithoutSelectionChangeWhatIsTypedNext)
{
    Type("a");
    Key('I', {ssCtrl});
    Key('U', {ssCtrl});
    Type("b");
    Key('U', {ssCtrl});
    Type("c");
    EXPECT_EQ(Edit->CharFormat(0).FontStyle, 0);
    // 0x06 is italic (2) plus underline (4). The second Ctrl+U takes the 4 away, which leaves 0x02
    // for "c".
    EXPECT_EQ(Edit->CharFormat(1).FontStyle, 0x06);
    EXPECT_EQ(Edit->CharFormat(2).FontStyle, 0x02);
    EXPECT_EQ(Edit->Formats().size(), 3u);
}

TEST_F(TextControlTest, FontStepsKeepTheSignAndNeverReachZero)
{
    // Shift+F1 makes the size one smaller and the next function key one bigger, whatever the sign:
    // -12 grows to -13. A step from 1 or -1 would reach 0, and both end at 1 instead. The last
    // case leaves -11, which the check after the loop relies on.
    const struct {
        int32_t Height;
        uint16_t Key;
        int32_t After;
    } Cases[] = {{1, VK_F1, 1}, {-1, VK_F1, 1}, {-12, VK_F1 + 1, -13}, {12, VK_F1 + 1, 13}, {12, VK_F1, 11},
                 {-12, VK_F1, -11}};
    for (const auto& C : Cases) {
        Edit->CurrentFormat().FontHeight = C.Height;
        Key(C.Key, {ssShift});
        EXPECT_EQ(Edit->CurrentFormat().FontHeight, C.After) << C.Height;
    }
    Key(VK_F1);  // without Shift nothing
    EXPECT_EQ(Edit->CurrentFormat().FontHeight, -11);
}

TEST_F(TextControlTest, AlignmentKeysSetTheWholeParagraph)
{
    Load("one\ntwo words\nthree");
    Edit->SetCaretPos(6);
    const struct {
        uint16_t Key;
        uint8_t Align;
    } Cases[] = {{'R', ietaRight}, {'E', ietaCenter}, {'J', ietaJustify}, {'L', ietaLeft}};
    // Left comes last because the text starts out left-aligned; here it has to undo the
    // justification. The paragraph covers 4 to 13, its own line break included.
    for (const auto& C : Cases) {
        Key(C.Key, {ssCtrl});
        for (int32_t I = 0; I < Edit->Length(); ++I)
            EXPECT_EQ(Edit->CharFormat(I).Alignment, I >= 4 && I < 14 ? C.Align : ietaLeft) << I;
        EXPECT_EQ(Edit->CurrentFormat().Alignment, C.Align);
    }
}

TEST_F(TextControlTest, FontAndColourDialogsApplyOnlyWhenAccepted)
{
    Load("abc");
    Edit->SetSelection(1, 2);
    // Both lambdas capture this by reference, so setting it to true later changes their answer
    // without installing them again.
    bool Accept = false;
    Edit->FontDialog = [&](TFont& F) {
        F.SetName("Liberation Serif");
        F.SetHeight(-20);
        return Accept;
    };
    Edit->ColorDialog = [&](TColor& C) {
        C = 0x00FF00;
        return Accept;
    };
    Key('F', {ssCtrl});
    Key('G', {ssCtrl});
    EXPECT_EQ(Edit->Formats().size(), 1u);
    Accept = true;
    Key('F', {ssCtrl});
    Key('G', {ssCtrl});
    EXPECT_EQ(Edit->CharFormat(1).FontName, "Liberation Serif");
    EXPECT_EQ(Edit->CharFormat(1).FontHeight, -20);
    EXPECT_EQ(Edit->CharFormat(1).BackColor, TColor(0x00FF00));
    EXPECT_EQ(Edit->CharFormat(0).FontHeight, -14);
    // Accept is still true here, so only the uniform format can keep character 0 at -14.
    Edit->SetUniformFormat(true);
    Edit->SetSelection(0, 1);
    Key('F', {ssCtrl});
    EXPECT_EQ(Edit->CharFormat(0).FontHeight, -14);
}

TEST_F(TextControlTest, MouseSelectsWithShiftAndDoubleClick)
{
    Load("alpha beta gamma");
    Form->Show();
    Application->ProcessMessages();
    Edit->Relayout();
    // Left of a character's middle puts the caret before it.
    // (Positions are read now: every press clears the layout cache.)
    std::vector<int32_t> Xs;
    for (int32_t I = 0; I < Edit->Length(); ++I)
        Xs.push_back(At(I).X);
    // One pixel right of the left edge falls in the character's left half, so the caret lands
    // before it.
    const auto Before = [&](int32_t I) { return Xs[size_t(I)] + 1; };
    const int32_t Y = At(0).Y + 3;
    SimulateMouseDown(*Edit, mbLeft, Before(6), Y);
    SimulateMouseUp(*Edit, mbLeft, Before(6), Y);
    EXPECT_EQ(Edit->CaretPos(), 6);
    // The plain click left the caret at 6, and the shifted press extends from there to 10.
    SimulateMouseDown(*Edit, mbLeft, Before(10), Y, {ssShift});
    SimulateMouseUp(*Edit, mbLeft, Before(10), Y);
    EXPECT_EQ(Edit->SelStart(), 6);
    EXPECT_EQ(Edit->SelEnd(), 10);
    // Offset 13 is inside "gamma", which spans 11 to 16.
    SimulateDblClick(*Edit, Before(13), Y);
    EXPECT_EQ(Edit->SelStart(), 11);
    EXPECT_EQ(Edit->SelEnd(), 16);
}
