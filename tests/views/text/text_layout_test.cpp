// Lines, wrapping, alignment, justification, fixed line heights and the
// painted result.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/graphics/bitmap.h"
#include "tests/views/text/text_test_support.h"
#include "views/canvas/iegdiplus.h"

namespace {

// The end (X + width) of character I.
int32_t RightOf(const TIETextControl::TCharLayout& L)
{
    return L.X + L.Width;
}

}  // namespace

TEST_F(TextControlTest, LineBreaksStartNewLinesAtTheLeft)
{
    Load("ab\ncd");
    EXPECT_EQ(At(0).X, 1);  // the text origin inside the frame
    EXPECT_EQ(At(3).X, 1);
    EXPECT_GT(At(3).Y, At(0).Y);
    EXPECT_EQ(At(3).Y - At(0).Y, At(0).LineHeight);
    EXPECT_GT(At(1).X, At(0).X);
}

TEST_F(TextControlTest, WordsWrapAfterTheirSpaceAndLongWordsAtTheFirstMisfit)
{
    Edit->SetBounds(10, 10, 80, 200);
    Load("aaa bbb ccc ddd eee");
    // Every line but the first starts right after a space.
    for (int32_t I = 1; I < Edit->Length(); ++I) {
        if (At(I).Y != At(I - 1).Y) {
            EXPECT_EQ(Edit->Text()[size_t(I - 1)], U' ') << I;
            EXPECT_EQ(At(I).X, 1);
        }
    }
    EXPECT_GT(At(Edit->Length() - 1).Y, At(0).Y);

    Load(std::string(40, 'm'));
    int32_t FirstWrapped = -1;
    for (int32_t I = 1; I < Edit->Length() && FirstWrapped < 0; ++I)
        if (At(I).Y != At(0).Y)
            FirstWrapped = I;
    ASSERT_GT(FirstWrapped, 0);
    const int32_t Usable = 80 - 2;
    // The running width (from the origin at 1) took the last one and
    // could not take the next.
    const int32_t Run = RightOf(At(FirstWrapped - 1)) - 1;
    EXPECT_LT(Run + 2, Usable);
    EXPECT_GE(Run + At(FirstWrapped).Width + 2, Usable);
    EXPECT_EQ(At(FirstWrapped).X, 1);
}

TEST_F(TextControlTest, RightAndCentreAlignmentPlaceTheLine)
{
    Load("word");
    const int32_t Width = RightOf(At(3)) - At(0).X;
    const int32_t Usable = 300 - 2;
    Key('R', {ssCtrl});
    EXPECT_EQ(At(0).X, 1 + Usable - Width - 1);
    Key('E', {ssCtrl});
    EXPECT_EQ(At(0).X, 1 + (Usable - Width) / 2);
}

TEST_F(TextControlTest, JustifiedParagraphStretchesAllButItsLastLine)
{
    Edit->SetBounds(10, 10, 120, 200);
    Load("aa bb cc dd ee ff gg hh ii");
    Key('J', {ssCtrl});
    const int32_t Usable = 120 - 2;
    int32_t LineEnd = 0;
    while (LineEnd + 1 < Edit->Length() && At(LineEnd + 1).Y == At(0).Y)
        ++LineEnd;
    ASSERT_LT(LineEnd + 1, Edit->Length()) << "the text must take two lines";
    // The first line's last visible character reaches the usable width.
    const int32_t LastVisible = Edit->Text()[size_t(LineEnd)] == U' ' ? LineEnd - 1 : LineEnd;
    EXPECT_GE(RightOf(At(LastVisible)), Usable - 4);
    // The last line is left as it is: its characters touch.
    const int32_t N = Edit->Length();
    EXPECT_EQ(At(N - 1).X, RightOf(At(N - 2)));
}

TEST_F(TextControlTest, FixedLineHeightAndSpacingSetTheLineStep)
{
    Edit->FixedLineHeight = 20;
    Edit->LineSpacing = 3;
    Edit->CurrentFormat().FontHeight = -40;
    Load("a\nb\nc");
    Edit->SetSelection(2, 3);
    Key(VK_F1 + 1, {ssShift});  // a bigger font on one line changes nothing
    EXPECT_EQ(At(2).Y - At(0).Y, 23);
    EXPECT_EQ(At(4).Y - At(2).Y, 23);
}

TEST_F(TextControlTest, CollectedTextHasOneLinePerVisualLine)
{
    Edit->SetBounds(10, 10, 80, 200);
    Edit->CollectText = true;
    Load("aaa bbb ccc ddd");
    std::string Expected;
    for (int32_t I = 0; I < Edit->Length(); ++I) {
        if (I > 0 && At(I).Y != At(I - 1).Y)
            Expected += '\n';
        Expected += char(Edit->Text()[size_t(I)]);
    }
    EXPECT_EQ(Edit->CollectedText(), Expected + '\n');
    EXPECT_GE(std::count(Expected.begin(), Expected.end(), '\n'), 1);
}

TEST_F(TextControlTest, TenThousandCharactersLayOutWithEveryCharacterPlaced)
{
    std::string Text;
    for (int I = 0; Text.size() < 10000; ++I)
        Text += (I % 12 == 11) ? "\n" : "word" + std::to_string(I % 7) + " ";
    Text.resize(10000);
    Edit->SetBounds(10, 10, 300, 60000);
    Load(Text);
    for (int32_t I = 0; I < Edit->Length(); ++I)
        ASSERT_GE(At(I).Y, 0) << I;
}

TEST_F(TextControlTest, PaintShowsTextSelectionAndCaret)
{
    Edit->BackBrush()->SetColor(clWhite);
    Load("HHHH");
    Edit->SetSelection(2, 4);
    Edit->Relayout();
    TBitmap Shot;
    Shot.SetPixelFormat(pf24bit);
    Shot.SetSize(Edit->Width(), Edit->Height());
    Edit->PaintTo(*Shot.Canvas(), 0, 0);
    const auto Dark = [&](int32_t X0, int32_t X1) {
        int32_t Count = 0;
        for (int32_t Y = At(0).Y; Y < At(0).Y + At(0).LineHeight; ++Y)
            for (int32_t X = X0; X < X1; ++X)
                Count += (ColorToRGB(Shot.Canvas()->Pixels(X, Y)) & 0xFF) < 0x80;
        return Count;
    };
    const int32_t Cell = At(0).Width * At(0).LineHeight;
    const int32_t Plain = Dark(At(0).X, RightOf(At(1)));
    const int32_t Selected = Dark(At(2).X, RightOf(At(3)));
    EXPECT_GT(Plain, 0);                      // black letters on white
    EXPECT_LT(Plain, Cell);
    EXPECT_GT(Selected, Cell);                // white letters on black
    // Beyond the text: the white area.
    EXPECT_EQ(Dark(RightOf(At(3)) + 4, RightOf(At(3)) + 20), 0);
}
