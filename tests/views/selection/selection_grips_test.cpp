/*
 * Checks how a selection is changed by hand: grips hit and dragged, whole shapes moved, and
 * rectangles, polygons and lassos drawn through the mouse entry points. Each test builds its own
 * view, makes a selection, calls the same begin, step and end methods a mouse handler would, and
 * then reads the box, the mask bounds or the mask pixels. Boxes are half open while the mask's X2
 * and Y2 are the last selected column and row, so the expected values differ by one between the
 * two.
 */
#include <gtest/gtest.h>

#include "tests/views/selection/selection_fixture.h"

TEST(SelectionGrips, HitTestFindsCornersSidesAndNothingElse)
{
    auto V = SelView(100, 80);
    V->Select(20, 20, 60, 50, 0);
    // Grips 1 to 4 are the corners clockwise from the top left, 5 to 8 the left, right, top and
    // bottom sides, and 0 means no grip. The right and bottom grips centre on 60 and 50, the box's
    // exclusive edges. Point (26, 26) lies 6 pixels from the corner both ways, one beyond the half
    // size.
    struct Case {
        int32_t X, Y;
        TShiftState Shift;
        uint8_t Grip;
    } const Cases[] = {
        {20, 20, {}, 1}, {25, 15, {}, 1},  // half size 5, inclusive
        {60, 20, {}, 2}, {60, 50, {}, 3}, {20, 50, {}, 4},
        {21, 35, {}, 5}, {59, 35, {}, 6}, {40, 21, {}, 7}, {40, 49, {}, 8},
        {26, 26, {}, 0}, {40, 35, {}, 0}, {20, 20, TShiftState{ssShift}, 0},
    };
    for (const Case& K : Cases)
        EXPECT_EQ(V->GetSelectionGripAt(K.X, K.Y, K.Shift), K.Grip) << K.X << "," << K.Y;
    // Without iesoSizeable, or for a shape that is no rectangle, no grips.
    V->SetSelectionOptions(TIESelectionOptions{iesoAnimated, iesoMoveable});
    EXPECT_EQ(V->GetSelectionGripAt(20, 20), 0);
    // Sizing is switched on again first, so the 0 that follows comes from the ellipse and not from
    // the options.
    V->SetSelectionOptions(TIESelectionOptions{iesoAnimated, iesoSizeable, iesoMoveable});
    V->SelectEllipse(50, 40, 20, 10, 0);
    EXPECT_EQ(V->GetSelectionGripAt(30, 40), 0);
}

TEST(SelectionGrips, DraggingResizesFlipsAndKeepsTheAspect)
{
    // A dragged right or bottom edge lands one past the pointer's pixel: x = 79 gives Right = 80.
    // Dragged past the opposite edge, the box flips: grip 6 at x = 9 puts that edge at 10, the old
    // left edge 20 becomes Right, and the drag goes on as grip 5. With a ratio the width decides
    // and the pointer's y is ignored: 90 - 20 = 70 wide at 0.5 is 35 high, so Bottom is 55. Alt
    // takes 30 / 40 from the starting box, so 80 wide becomes 60 high.
    struct Case {
        const char* Name;
        double Aspect;
        TShiftState Shift;
        uint8_t Grip;
        int32_t X, Y;
        uint8_t GripAfter;
        TRect Box;
    } const Cases[] = {
        {"free corner", -1, {}, 3, 79, 69, 3, {20, 20, 80, 70}},
        {"right side past the left edge", -1, {}, 6, 9, 10, 5, {10, 20, 20, 50}},
        {"bottom side past the top edge", -1, {}, 8, 30, 4, 7, {20, 5, 60, 20}},
        {"fixed ratio one half", 0.5, {}, 3, 89, 0, 3, {20, 20, 90, 55}},
        {"Alt keeps the starting ratio", -1, TShiftState{ssAlt}, 3, 99, 0, 3, {20, 20, 100, 80}},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        auto V = SelView(120, 100);
        V->SetSelectionAspect(K.Aspect);
        V->Select(20, 20, 60, 50, 0);
        // The width of 40 at ratio 0.5 gives a height of 20, so Bottom is 40 and not the 50 passed
        // to Select.
        if (K.Aspect > 0) {  // the rectangle took the ratio too
            EXPECT_EQ(V->Box().Bottom, 40);
        }
        V->BeginSelectionGripDrag(K.Grip);
        EXPECT_EQ(V->DragSelectionGrip(K.X, K.Y, K.Shift), K.GripAfter);
        V->EndSelectionGripDrag();
        const TRect B = V->Box();
        EXPECT_EQ(B.Left, K.Box.Left);
        EXPECT_EQ(B.Top, K.Box.Top);
        EXPECT_EQ(B.Right, K.Box.Right);
        EXPECT_EQ(B.Bottom, K.Box.Bottom);
        // The mask follows the rectangle once the drag ends.
        EXPECT_EQ(V->SelectionMask()->X1, B.Left);
        EXPECT_EQ(V->SelectionMask()->X2, B.Right - 1);
        EXPECT_EQ(V->SelectionMask()->Y2, B.Bottom - 1);
        EXPECT_EQ(V->DraggedSelectionGrip(), 0);
    }
}

// Here the box ends at the pointer and does not include its column: 110 - 10 = 100 wide, 50 high
// at ratio 0.5, so the last selected column is 109 and the last row 59. The pointer's y of 80 has
// no effect.
TEST(SelectionGrips, MouseRectangleTakesTheFixedRatio)
{
    auto V = SelView(160, 120);
    V->SetSelectionAspect(0.5);
    V->StartShapeSelect(TVevuzIzView::iessRectangle, 10, 10, {});
    V->ExtendShapeSelect(110, 80, {});
    EXPECT_TRUE(V->RectSelecting());
    V->FinishShapeSelect({});
    EXPECT_FALSE(V->RectSelecting());
    EXPECT_EQ(V->SelectionLeft(), 10);
    EXPECT_EQ(V->SelectionRight(), 109);
    EXPECT_EQ(V->SelectionBottom(), 59);
}

TEST(SelectionMove, RectangleStopsAtTheEdgeOrHangsOutWithCutBorders)
{
    // The selection starts on columns 10 to 29. Without cut borders the move is shortened to keep
    // its width, so -50 ends at 0 to 19. With them, -15 would give -5 to 14 and the part below 0
    // is cut off; however long the move, one column stays on the picture.
    struct Case {
        const char* Name;
        bool Cut;
        int32_t DX;
        int32_t Left, Right;  // mask columns after the move
    } const Cases[] = {
        {"inside", false, 15, 25, 44},
        {"stops at column 0", false, -50, 0, 19},
        {"half out is cut", true, -15, 0, 14},
        {"never wholly out", true, -500, 0, 0},
        {"never wholly out on the right", true, 500, 99, 99},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        auto V = SelView(100, 80);
        if (K.Cut)
            V->SetSelectionOptions(TIESelectionOptions{iesoAnimated, iesoSizeable, iesoMoveable, iesoCutBorders});
        V->Select(10, 10, 30, 30, 0);
        V->MoveSelection(K.DX, 0);
        ASSERT_TRUE(V->Selected());
        EXPECT_EQ(V->SelectionMask()->X1, K.Left);
        EXPECT_EQ(V->SelectionMask()->X2, K.Right);
        EXPECT_EQ(V->SelectionMask()->Y1, 10);
    }
}

TEST(SelectionMove, AnEllipseMovesWithItsMaskAndTheMouse)
{
    auto V = SelView(100, 80);
    V->SelectEllipse(30, 30, 10, 8, 0);
    // M is taken once and read again after the moves, so it relies on the view keeping the same
    // mask object. The bounds are copied because the moves change them.
    const TIEMask& M = *V->SelectionMask();
    const int32_t X1 = M.X1, Y1 = M.Y1, X2 = M.X2, Y2 = M.Y2;
    EXPECT_EQ(V->IsInMovableSelection(30, 30, {}), 0);
    EXPECT_EQ(V->IsInMovableSelection(30, 30, TShiftState{ssShift}), -1);
    EXPECT_EQ(V->IsInMovableSelection(5, 5, {}), -1);
    V->BeginSelectionMove(30, 30);
    // Two steps show that positions are measured from the press and do not pile up: the net shift
    // is (35 - 30, 33 - 30) = (5, 3).
    V->SelectionMoveTo(33, 31);
    V->SelectionMoveTo(35, 33);
    V->EndSelectionMove();
    EXPECT_EQ(V->MoveState(), -1);
    EXPECT_EQ(M.X1, X1 + 5);
    EXPECT_EQ(M.X2, X2 + 5);
    EXPECT_EQ(M.Y1, Y1 + 3);
    EXPECT_EQ(M.Y2, Y2 + 3);
    // Against the left edge without cut borders: the shape is kept whole.
    const int32_t Width = M.X2 - M.X1;
    V->MoveSelection(-200, 0);
    EXPECT_EQ(M.X1, 0);
    EXPECT_EQ(M.X2 - M.X1, Width);
}

TEST(SelectionShapes, PolygonAndLassoFromTheMouseEntryPoints)
{
    auto V = SelView(100, 80);
    int32_t Changes = 0;
    V->OnSelectionChange = [&](TObject*) { ++Changes; };
    // A polygon: one press per corner, ended by a double click whose own
    // press point goes again.
    for (TPoint P : {TPoint{10, 10}, TPoint{40, 10}, TPoint{40, 40}, TPoint{10, 40}, TPoint{10, 40}})
        V->StartShapeSelect(TVevuzIzView::iessPolygon, P.X, P.Y, {});
    EXPECT_TRUE(V->PolySelecting());
    V->FinishShapeSelect({}, true);
    EXPECT_FALSE(V->PolySelecting());
    EXPECT_EQ(V->GetPolySelCount(), 4);
    EXPECT_TRUE(MaskIs(*V->SelectionMask(), [](int32_t X, int32_t Y) { return X >= 10 && X < 40 && Y >= 10 && Y < 40; }));
    // The whole gesture, five presses and the finish, reports a single change.
    EXPECT_EQ(Changes, 1);

    // A lasso released where it was pressed deselects.
    V->StartShapeSelect(TVevuzIzView::iessLasso, 50, 50, {});
    V->FinishShapeSelect({});
    EXPECT_FALSE(V->Selected());
    // A lasso added with Shift keeps what was there.
    V->Select(0, 0, 5, 5, 0);
    // Shift is passed on the press, the drag steps and the release. The release closes the outline
    // from (50, 70) back to the press point, which gives the 20 x 20 square.
    V->StartShapeSelect(TVevuzIzView::iessLasso, 50, 50, TShiftState{ssShift});
    for (TPoint P : {TPoint{70, 50}, TPoint{70, 70}, TPoint{50, 70}})
        V->ExtendShapeSelect(P.X, P.Y, TShiftState{ssShift});
    V->FinishShapeSelect(TShiftState{ssShift});
    EXPECT_TRUE(MaskIs(*V->SelectionMask(), [](int32_t X, int32_t Y) {
        return (X < 5 && Y < 5) || (X >= 50 && X < 70 && Y >= 50 && Y < 70);
    }));
}
