/*
 * Checks a separator line whose gradient is derived from its orientation, colour, highlight colour
 * and highlight location. Some tests read the derived direction and end colours after the setters
 * have run; others render the line and compare pixels, with a small tolerance where blending
 * rounds. Loading is a special case: the size is then left as stored, and the gradient is derived
 * when loading ends.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "controls/separator/RzBckgnd.h"
#include "tests/controls/common/control_fixture.h"

namespace {

using RzSeparatorTest = ControlFixture;

int MaxChannelDistance(TColor A, TColor B)
{
    // Taking the largest of the three differences means one tolerance bounds red, green and blue
    // alike; 0 means equal colours.
    return std::max({std::abs(GetRValue(A) - GetRValue(B)), std::abs(GetGValue(A) - GetGValue(B)),
                     std::abs(GetBValue(A) - GetBValue(B))});
}

}  // namespace

TEST_F(RzSeparatorTest, NewSeparator)
{
    auto* S = Make<TRzSeparator>();
    EXPECT_EQ(S->Width(), 200);
    EXPECT_EQ(S->Height(), 2);
    EXPECT_EQ(S->Color(), clBtnFace);
    EXPECT_EQ(S->HighlightColor(), clHighlight);
    EXPECT_EQ(S->HighlightLocation(), hlCenter);
    EXPECT_EQ(S->Orientation(), orHorizontal);
    EXPECT_TRUE(S->ShowGradient());
}

TEST_F(RzSeparatorTest, DerivedGradient)
{
    // HighlightFirst says which end of the gradient takes the highlight colour. For a centred
    // highlight it is false: the line's own colour is the start and the highlight is the stop,
    // reached in the middle.
    struct Case {
        TOrientation Orientation;
        TRzHighlightLocation Location;
        TGradientDirection Direction;
        bool HighlightFirst;
    } Cases[] = {
        {orHorizontal, hlCenter, gdVerticalCenter, false},  {orHorizontal, hlUpperLeft, gdVerticalEnd, true},
        {orHorizontal, hlLowerRight, gdVerticalEnd, false}, {orVertical, hlCenter, gdHorizontalCenter, false},
        {orVertical, hlUpperLeft, gdHorizontalEnd, true},   {orVertical, hlLowerRight, gdHorizontalEnd, false},
    };
    for (const Case& C : Cases) {
        auto* S = Make<TRzSeparator>();
        // The colours are set before orientation and location, so the later setters must derive
        // the gradient again from colours already stored.
        S->SetColor(clTeal);
        S->SetHighlightColor(clYellow);
        S->SetOrientation(C.Orientation);
        S->SetHighlightLocation(C.Location);
        EXPECT_EQ(S->GradientDirection(), C.Direction) << C.Orientation << " " << C.Location;
        EXPECT_EQ(S->GradientStartColor(), C.HighlightFirst ? clYellow : clTeal);
        EXPECT_EQ(S->GradientStopColor(), C.HighlightFirst ? clTeal : clYellow);
    }
}

TEST_F(RzSeparatorTest, TurningSwapsTheSizeExceptWhileLoading)
{
    auto* S = Make<TRzSeparator>();
    S->SetOrientation(orVertical);
    EXPECT_EQ(S->Width(), 2);
    EXPECT_EQ(S->Height(), 200);
    EXPECT_EQ(S->GradientDirection(), gdHorizontalCenter);

    auto* L = Make<TRzSeparator>();
    // During loading the size may already belong to the new orientation, and swapping would spoil
    // it. The line therefore stays 200 by 2 although it is vertical, even after loading ends.
    L->BeginLoading();
    L->SetOrientation(orVertical);
    EXPECT_EQ(L->Width(), 200);
    EXPECT_EQ(L->Height(), 2);
    L->EndLoading();
    EXPECT_EQ(L->Width(), 200);
    EXPECT_EQ(L->GradientDirection(), gdHorizontalCenter);  // derived after loading
}

TEST_F(RzSeparatorTest, PaintsTheGradientAlongTheLine)
{
    auto* S = Make<TRzSeparator>();
    S->SetColor(clBlack);
    S->SetHighlightColor(clWhite);
    auto Image = Render(*S);
    // The middle must be exactly the highlight colour in both rows, while the ends may be up to 3
    // levels away from black.
    EXPECT_EQ(Image->At(100, 0), clWhite);
    EXPECT_EQ(Image->At(100, 1), clWhite);
    EXPECT_LE(MaxChannelDistance(Image->At(0, 0), clBlack), 3);
    EXPECT_LE(MaxChannelDistance(Image->At(199, 1), clBlack), 3);

    // The two end locations are mirror images.
    S->SetHighlightLocation(hlUpperLeft);
    auto Left = Render(*S);
    S->SetHighlightLocation(hlLowerRight);
    auto Right = Render(*S);
    EXPECT_EQ(Left->At(0, 0), clWhite);
    EXPECT_EQ(Right->At(0, 0), clBlack);
    // Column x of one image is compared with column 199 - x of the other, for example 7 with 192.
    // The tolerance of 2 leaves room for rounding in opposite directions.
    for (int x = 0; x < 200; x += 7)
        EXPECT_LE(MaxChannelDistance(Left->At(x, 0), Right->At(199 - x, 0)), 2) << x;
}

TEST_F(RzSeparatorTest, PlainLines)
{
    auto* S = Make<TRzSeparator>();
    // Equal end colours leave nothing to blend, and each pixel must match exactly, without
    // rounding errors.
    S->SetColor(clMaroon);
    S->SetHighlightColor(clMaroon);
    auto Same = Render(*S);
    for (int x = 0; x < 200; ++x)
        ASSERT_EQ(Same->At(x, 1), clMaroon) << x;

    // The highlight now differs from the line's colour, so a gradient drawn despite the switch
    // would show up as pixels that are not maroon.
    S->SetHighlightColor(clWhite);
    S->SetShowGradient(false);
    auto Plain = Render(*S);
    for (int x = 0; x < 200; ++x)
        ASSERT_EQ(Plain->At(x, 0), clMaroon) << x;
}

TEST_F(RzSeparatorTest, SettersRepaintOnlyOnChange)
{
    // Each entry pairs a value the separator already has when new with a different one. The first
    // must not repaint and the second must, so the first values have to follow the defaults
    // checked in NewSeparator.
    ExpectRepaintsOnlyOnNewValues<TRzSeparator>({
        {"HighlightColor", [](TRzSeparator& S) { S.SetHighlightColor(clHighlight); },
         [](TRzSeparator& S) { S.SetHighlightColor(clRed); }},
        {"HighlightLocation", [](TRzSeparator& S) { S.SetHighlightLocation(hlCenter); },
         [](TRzSeparator& S) { S.SetHighlightLocation(hlLowerRight); }},
        {"ShowGradient", [](TRzSeparator& S) { S.SetShowGradient(true); },
         [](TRzSeparator& S) { S.SetShowGradient(false); }},
        {"Orientation", [](TRzSeparator& S) { S.SetOrientation(orHorizontal); },
         [](TRzSeparator& S) { S.SetOrientation(orVertical); }},
        {"Color", [](TRzSeparator& S) { S.SetColor(clBtnFace); }, [](TRzSeparator& S) { S.SetColor(clLime); }},
    });
}

TEST_F(RzSeparatorTest, ColourChangeRederivesTheGradient)
{
    auto* S = Make<TRzSeparator>();
    S->SetColor(clRed);
    EXPECT_EQ(S->GradientStartColor(), clRed);
    // Sets the property by its published name instead of its setter, and the gradient must still
    // be derived again: the highlight moves to the start and red to the stop.
    EXPECT_TRUE(S->SetPublishedOrdinal("HighlightLocation", hlUpperLeft));
    EXPECT_EQ(S->GradientStartColor(), clHighlight);
    EXPECT_EQ(S->GradientStopColor(), clRed);
}
