// The selection's notifications while the pointer moves and while outlines
// are drawn, and the animation timer that adapts to the outline's cost.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/windowing/forms/forms.h"
#include "platform/windowing/input/input_simulation.h"
#include "tests/views/selection/selection_fixture.h"
#include "views/imageview/view_limits.h"

namespace {

TIEMouseInteract Only(TIEMouseInteractItem Item)
{
    TIEMouseInteract S;
    S.Include(Item);
    return S;
}

struct TDrawn {
    int32_t Polygon, Point, X, Y;
    bool operator==(const TDrawn& O) const
    {
        return Polygon == O.Polygon && Point == O.Point && X == O.X && Y == O.Y;
    }
};

std::vector<TDrawn> Paint(TVevuzIzView& V)
{
    std::vector<TDrawn> Seen;
    V.OnDrawPolygon = [&](TObject* Sender, int32_t Polygon, int32_t Point, TCanvas&, int32_t X, int32_t Y) {
        EXPECT_EQ(Sender, &V);
        Seen.push_back({Polygon, Point, X, Y});
    };
    TBitmap Bmp;
    Bmp.SetPixelFormat(pf24bit);
    Bmp.SetSize(V.Width(), V.Height());
    V.PaintTo(*Bmp.Canvas(), 0, 0);
    V.OnDrawPolygon = nullptr;
    return Seen;
}

}  // namespace

TEST(SelectionEvents, PointerOverTheSelectionAndOverItsGrips)
{
    auto V = SelView(100, 80);
    V->Select(20, 20, 60, 50, 0);
    std::vector<int32_t> Grips;
    int InSelection = 0;
    V->OnMouseInResizingGrip = [&](TObject*, int32_t G) { Grips.push_back(G); };
    V->OnMouseInSel = [&](TObject*) { ++InSelection; };

    // Without a selection mode no grip is asked for; the pixel test holds
    // whatever the mode.
    SimulateMouseMove(*V, 30, 30, {});
    EXPECT_TRUE(Grips.empty());
    EXPECT_EQ(InSelection, 1);

    V->SetMouseInteract(Only(miSelect));
    struct {
        int32_t X, Y, Grip;
        bool Inside;
    } const Moves[] = {
        {20, 20, 1, true}, {60, 20, 2, false}, {60, 50, 3, false}, {20, 50, 4, false},
        {20, 35, 5, true}, {60, 35, 6, false}, {40, 20, 7, true},  {40, 50, 8, false},
        {40, 35, 0, true}, {5, 5, 0, false},   {90, 70, 0, false},
    };
    for (const auto& M : Moves) {
        SCOPED_TRACE(std::to_string(M.X) + "," + std::to_string(M.Y));
        Grips.clear();
        InSelection = 0;
        SimulateMouseMove(*V, M.X, M.Y, {});
        ASSERT_EQ(Grips.size(), 1u);
        EXPECT_EQ(Grips[0], M.Grip);
        EXPECT_EQ(InSelection, M.Inside ? 1 : 0);
    }
    // Shift hides the grips.
    Grips.clear();
    SimulateMouseMove(*V, 20, 20, TShiftState{ssShift});
    ASSERT_EQ(Grips.size(), 1u);
    EXPECT_EQ(Grips[0], 0);

    // No selection: nothing is inside.
    V->Deselect();
    InSelection = 0;
    SimulateMouseMove(*V, 40, 35, {});
    EXPECT_EQ(InSelection, 0);
}

TEST(SelectionEvents, EachDrawnSegmentIsToldWithThePointItEndsAt)
{
    auto V = SelView(100, 80);
    // A polygon being drawn: its segments, the open end left out.
    V->StartShapeSelect(TVevuzIzView::iessPolygon, 10, 10, {});
    V->StartShapeSelect(TVevuzIzView::iessPolygon, 70, 10, {});
    V->StartShapeSelect(TVevuzIzView::iessPolygon, 70, 60, {});
    EXPECT_EQ(Paint(*V), (std::vector<TDrawn>{{0, 1, 70, 10}, {0, 2, 70, 60}}));
    V->FinishShapeSelect({}, false);
    // A settled selection shows the mask's outline: no segments.
    ASSERT_TRUE(V->Selected());
    EXPECT_TRUE(Paint(*V).empty());

    // A rectangle being dragged: its four sides, top first, right and
    // bottom one pixel in.
    V->Deselect();
    V->SetMouseInteract(Only(miSelect));
    SimulateMouseDown(*V, mbLeft, 20, 15, {});
    SimulateMouseMove(*V, 50, 45, TShiftState{ssLeft});
    EXPECT_EQ(Paint(*V),
              (std::vector<TDrawn>{{0, 1, 49, 15}, {0, 2, 49, 44}, {0, 3, 20, 44}, {0, 0, 20, 15}}));
    SimulateMouseUp(*V, mbLeft, 50, 45, {});
}

TEST(SelectionEvents, TheAnimationTimerAdaptsToTheOutlinesCost)
{
    struct {
        double Ms;
        uint32_t Interval;
    } const Cases[] = {{-3, 210}, {0, 210}, {42, 210}, {50, 250}, {1000, 5000}, {1e9, 60000}};
    for (const auto& C : Cases)
        EXPECT_EQ(AdaptiveOutlineInterval(C.Ms), C.Interval) << C.Ms;

    // A view on a form draws the outline of a settled selection and takes
    // the interval from it; a negative divisor is what switches it on.
    TForm Form(nullptr);
    Form.SetBounds(0, 0, 300, 300);
    auto* V = new TSelView(&Form);
    V->SetParent(&Form);
    V->SetBorderStyle(bsNone);
    V->SetBounds(0, 0, 200, 200);
    V->GetIEBitmap()->Allocate(200, 200, ie24RGB);
    V->Update();
    EXPECT_EQ(V->ViewTimerInterval(), 210u);
    V->MagicWandMode = 2;
    for (int32_t Y = 0; Y < 200; ++Y)
        for (int32_t X = 0; X < 200; ++X)
            V->GetIEBitmap()->SetPixelRGB(X, Y, ((X / 3 + Y / 5) & 1) != 0 ? 0xFFFFFF : 0);
    // Every white pixel: a long outline, drawn by the mask.
    V->SelectMagicWand(3, 0, false);
    ASSERT_TRUE(V->Selected());
    Paint(*V);
    EXPECT_GE(V->ViewTimerInterval(), 210u);
    // Without the divisor the interval stays as it was set.
    V->AdaptiveTimerDivisor = 0;
    V->Deselect();
    V->SelectMagicWand(3, 0, false);
    const uint32_t Kept = V->ViewTimerInterval();
    Paint(*V);
    EXPECT_EQ(V->ViewTimerInterval(), Kept);
}
