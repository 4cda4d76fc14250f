/*
 * Checks how a view's origin, scroll bars, mouse wheel and navigator work together. Tests that
 * read window scroll info or bar visibility put the view on a form through WindowedView; the
 * others mainly use OffscreenView, which needs no window. Input arrives as simulated actions,
 * window messages or direct calls, and the outcome is read back as origin, zoom or navigator mark.
 * Both helpers allocate the picture under an update lock, so the layout runs against the final
 * size and border once the lock is released.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/windowing/forms/forms.h"
#include "platform/windowing/input/input_simulation.h"
#include "platform/windowing/controls/scroll_bars.h"
#include "tests/views/imageview/view_test_probe.h"

namespace {

// A view of ClientW x ClientH on a form, frameless, with a W x H picture.
struct WindowedView {
    // The struct owns the form alone. View is a plain pointer to a control created with that form
    // as its owner, so it must not be used once the WindowedView is gone.
    std::unique_ptr<TForm> Form = std::make_unique<TForm>(nullptr);
    TViewProbe* View = nullptr;

    WindowedView(int32_t ClientW, int32_t ClientH, int32_t W, int32_t H)
    {
        // The form is 100 pixels larger than the view each way, so its own frame does not cut into
        // the area under test.
        Form->SetBounds(0, 0, ClientW + 100, ClientH + 100);
        View = new TViewProbe(Form.get());
        // Held until the parent, border, bounds and picture are all in place; without the lock a
        // layout could run against a half-configured view.
        View->LockUpdate();
        View->SetParent(Form.get());
        View->SetBorderStyle(bsNone);
        View->SetBounds(0, 0, ClientW, ClientH);
        View->GetIEBitmap()->Allocate(W, H, ie24RGB);
        View->UnlockUpdate();
    }
};

TEST(ViewScroll, LimitsScaleAndBarOfAThousandPixelsInFourHundred)
{
    WindowedView W(400, 400, 1000, 100);
    TViewProbe& View = *W.View;
    int32_t MaxX = 0, MaxY = 0;
    View.GetScrollLimits(MaxX, MaxY);
    EXPECT_EQ(MaxX, 601);  // one pixel more than the image
    EXPECT_EQ(MaxY, 0);
    // The bar has a fixed range of 65536 units for any image. One unit stands for (601 + 400) /
    // 65536 image pixels, the 1001 being the scroll limit plus the display width.
    EXPECT_DOUBLE_EQ(View.HorizontalScale(), 1001.0 / 65536.0);
    EXPECT_TRUE(View.HorizontalBarShown());
    EXPECT_FALSE(View.VerticalBarShown());
    SCROLLINFO Info;
    Info.fMask = SIF_ALL;
    ASSERT_TRUE(GetWindowScrollInfo(&View, SB_HORZ, Info));
    EXPECT_EQ(Info.nMin, 0);
    EXPECT_EQ(Info.nMax, 65535);
    // The page is the display width in bar units: 400 x 65536 / 1001 = 26188.2.
    EXPECT_EQ(Info.nPage, 26188u);
    View.SetViewXY(600, 0);
    ASSERT_TRUE(GetWindowScrollInfo(&View, SB_HORZ, Info));
    // The origin goes through the same scale: 600 x 65536 / 1001 = 39282.3, stored as 39282.
    EXPECT_EQ(Info.nPos, 39282);
    EXPECT_TRUE(WindowScrollBarVisible(&View, SB_HORZ));
}

TEST(ViewScroll, TheWindowsBarAndWheelReachTheView)
{
    WindowedView W(400, 400, 1000, 100);
    TViewProbe& View = *W.View;
    // At 100% a line is one pixel and a page is the display width, so the origin goes 0, 1, 401
    // and stays below the limit of 601.
    SimulateScrollBarAction(View, SB_HORZ, SB_LINEDOWN);
    EXPECT_EQ(View.ViewOriginX(), 1);
    SimulateScrollBarAction(View, SB_HORZ, SB_PAGEDOWN);
    EXPECT_EQ(View.ViewOriginX(), 401);
    // A notch toward the user zooms in by 8 % about the view centre.
    SimulateMouseWheel(View, 100, 50, -120);
    EXPECT_EQ(View.Zoom(), 108.0);
}

TEST(ViewScroll, ThumbTrackingCanBeIgnoredUntilTheThumbIsReleased)
{
    WindowedView W(400, 400, 1000, 100);
    TViewProbe& View = *W.View;
    View.HorizontalBarParams()->TrackThumb = false;
    // WM_HSCROLL carries the scroll code in the low word and the thumb position in the high word.
    // With TrackThumb off the drag message leaves the origin alone, and the release message that
    // follows applies the position.
    View.Perform(WM_HSCROLL, SB_THUMBTRACK | (20000 << 16));
    EXPECT_EQ(View.ViewOriginX(), 0);
    View.Perform(WM_HSCROLL, SB_THUMBPOSITION | (20000 << 16));
    EXPECT_EQ(View.ViewOriginX(), 305);  // Round(20000 x 1001 / 65536)
    View.HorizontalBarParams()->TrackThumb = true;
    View.Perform(WM_HSCROLL, SB_THUMBTRACK | (10000 << 16));
    // 10000 x 1001 / 65536 = 152.7, so this value tells rounding from truncation, which would give
    // 152.
    EXPECT_EQ(View.ViewOriginX(), 153);
}

TEST(ViewScroll, ScrollCodesMoveByLinesPagesAndToTheEnds)
{
    // An amount of -1 selects the default step: one image pixel for a line, the display size for a
    // page. Other amounts are multiplied by the zoom. Fractions are dropped: a line at 350% moves
    // 3, and 10 lines at 250% move 10 x 2 = 20, not 25. A page up from 100 would reach -200 and
    // stops at 0.
    struct Case {
        double Zoom;
        int32_t LineAmount, PageAmount, Code, Expected;
    };
    // Start at origin 100 in a 300 x 300 display over 2000 x 2000 pixels.
    for (const Case& C : {Case{350, -1, -1, SB_LINEDOWN, 103}, Case{350, -1, -1, SB_LINEUP, 97},
                          Case{100, -1, -1, SB_LINEDOWN, 101}, Case{250, 10, -1, SB_LINEDOWN, 120},
                          Case{100, -1, -1, SB_PAGEDOWN, 400}, Case{100, -1, -1, SB_PAGEUP, 0},
                          Case{200, -1, 50, SB_PAGEDOWN, 200}, Case{100, -1, -1, SB_TOP, 0},
                          Case{100, -1, -1, SB_ENDSCROLL, 100}}) {
        auto View = OffscreenView(300, 300, 2000, 2000);
        // The zoom comes first because it shifts the origin to hold the middle pixel; setting the
        // origin afterwards makes 100 the true starting point.
        View->SetZoom(C.Zoom);
        View->SetViewXY(0, 100);
        View->VerticalBarParams()->LineAmount = C.LineAmount;
        View->VerticalBarParams()->PageAmount = C.PageAmount;
        // The first argument picks the vertical axis, which is why the Y origin is the one
        // checked.
        View->ScrollBarMessage(true, C.Code, 0);
        EXPECT_EQ(View->ViewOriginY(), C.Expected) << C.Zoom << " code " << C.Code;
    }
    auto View = OffscreenView(300, 300, 2000, 2000);
    View->ScrollBarMessage(true, SB_BOTTOM, 0);
    int32_t MaxX = 0, MaxY = 0;
    View->GetScrollLimits(MaxX, MaxY);
    EXPECT_EQ(View->ViewOriginY(), MaxY);
    // The limit is the image height plus one, less the display height: 2000 + 1 - 300.
    EXPECT_EQ(MaxY, 1701);
}

TEST(ViewScroll, OriginsAreClampedToTheLimits)
{
    auto View = OffscreenView(300, 300, 2000, 1000);
    // One value lies below the range and one above it. The vertical limit here is 1000 + 1 - 300 =
    // 701.
    View->SetViewXY(-50, 99999);
    int32_t MaxX = 0, MaxY = 0;
    View->GetScrollLimits(MaxX, MaxY);
    EXPECT_EQ(View->ViewOriginX(), 0);
    EXPECT_EQ(View->ViewOriginY(), MaxY);
    // The largest 32-bit value must end at the limit too, so the clamp may not add to it in 32
    // bits before comparing.
    View->SetViewOriginX(INT32_MAX);
    EXPECT_EQ(View->ViewOriginX(), MaxX);
}

TEST(ViewScroll, ABarThatGoesAwayLaysTheViewOutOnceMore)
{
    WindowedView W(400, 400, 390, 1000);
    TViewProbe& View = *W.View;
    EXPECT_TRUE(View.VerticalBarShown());
    EXPECT_EQ(View.GetDisplayWidth(), 400 - WindowScrollBarSize);
    // At 390 x 300 the picture fits in both directions, so the vertical bar has no reason to stay.
    View.GetIEBitmap()->Allocate(390, 300, ie24RGB);
    const int64_t Before = View.UpdatePasses();
    View.Update();
    // A single Update call counts two passes: dropping the bar widens the display, and the layout
    // has to be worked out again for the new width.
    EXPECT_EQ(View.UpdatePasses(), Before + 2);
    EXPECT_FALSE(View.VerticalBarShown());
    EXPECT_EQ(View.GetDisplayWidth(), 400);
}

TEST(ViewWheel, StepsZoomAndScrollAsTheParametersSay)
{
    // StepKind 1 reads StepValue as a percentage of the current zoom, 0 as zoom points to add or
    // subtract. A positive delta zooms out unless ReverseWheel is set. At zoom 5 the 8% step would
    // be 0.4, but the result is 4, so a step is at least one point.
    struct Case {
        double Zoom;
        uint8_t StepKind;
        int32_t StepValue;
        int32_t Delta;
        bool Reverse;
        double Expected;
    };
    for (const Case& C : {Case{5, 1, 8, 120, false, 4}, Case{100, 1, 8, 120, false, 92},
                          Case{100, 1, 8, -120, false, 108}, Case{100, 0, 25, -120, false, 125},
                          Case{100, 1, 8, 120, true, 108}}) {
        auto View = OffscreenView(300, 300, 2000, 2000);
        View->SetZoom(C.Zoom);
        View->WheelParams()->StepKind = C.StepKind;
        View->WheelParams()->StepValue = C.StepValue;
        View->WheelParams()->ReverseWheel = C.Reverse;
        View->HandleWheel(C.Delta, 150, false, 150);
        EXPECT_DOUBLE_EQ(View->Zoom(), C.Expected) << C.Zoom << " " << C.Delta;
    }
    // The zoom events may change the step.
    auto View = OffscreenView(300, 300, 2000, 2000);
    // The handler receives the proposed zoom by reference, and what it leaves there is what the
    // view applies: 60 instead of 92.
    View->OnZoomOut = [](TObject*, double& Z) { Z = 60; };
    View->HandleWheel(120, 0, false, 0);
    EXPECT_EQ(View->Zoom(), 60.0);
    // Scrolling: the vertical axis, or the horizontal one with Ctrl.
    View->SetZoom(100);
    View->SetViewXY(100, 100);
    View->WheelParams()->WheelAction = 1;
    View->HandleWheel(-120, 0, false, 0);
    EXPECT_EQ(View->ViewOriginY(), 124);  // 8% of 300
    View->HandleWheel(-120, 0, true, 0);
    EXPECT_EQ(View->ViewOriginX(), 124);
    View->WheelParams()->StepKind = 0;
    View->SetZoom(300);
    // Read after SetZoom, since zooming moves the origin and the earlier value would no longer be
    // the starting point.
    const int32_t Y = View->ViewOriginY();
    View->HandleWheel(120, 0, false, 0);
    EXPECT_EQ(View->ViewOriginY(), Y - 24);  // 8 x 3
    // Nothing with AutoFit.
    View->SetAutoFit(true);
    const double Z = View->Zoom();
    View->WheelParams()->WheelAction = 2;
    View->HandleWheel(120, 0, false, 0);
    EXPECT_EQ(View->Zoom(), Z);
}

TEST(ViewNavigator, TheMarkFollowsTheViewAndMovesIt)
{
    auto Main = OffscreenView(200, 100, 1000, 800);
    auto Nav = OffscreenView(100, 100, 1, 1);
    // Attaching makes the navigator show the main view's own bitmap object, not a copy, and
    // switches it to AutoFit.
    Main->AttachNavigatorView(Nav.get(), 1);
    EXPECT_TRUE(Nav->IsNavigator());
    EXPECT_TRUE(Nav->AutoFit());
    EXPECT_EQ(Nav->GetIEBitmap(), Main->GetIEBitmap());
    EXPECT_EQ(Nav->ImageWidth(), 1000);
    EXPECT_EQ(Nav->NavigatorMark().Left, 0);
    Main->SetViewXY(300, 200);
    EXPECT_EQ(Nav->NavigatorMark().Left, 300);
    EXPECT_EQ(Nav->NavigatorMark().Top, 200);
    // The mark is as wide as the visible part of the main image: 300 + 200 at 100%.
    EXPECT_EQ(Nav->NavigatorMark().Right, 500);
    // Different zooms per axis: each axis scrolls with its own.
    Main->SetZoomPercentY(200);
    // The target is given in image pixels and multiplied by the zoom of its axis: 100 x 100% = 100
    // across, 150 x 200% = 300 down.
    Nav->MoveNavigatorMark(100, 150);
    EXPECT_EQ(Main->ViewOriginX(), 100);
    EXPECT_EQ(Main->ViewOriginY(), 300);
    // The wheel over the navigator zooms the main view.
    EXPECT_TRUE(Nav->NavigatorWheel(-120, TPoint{50, 50}));
    EXPECT_GT(Main->Zoom(), 100.0);
    // Detached, the navigator has a bitmap of its own again.
    Main->AttachNavigatorView(nullptr, 0);
    EXPECT_FALSE(Nav->IsNavigator());
    EXPECT_NE(Nav->GetIEBitmap(), Main->GetIEBitmap());
}

TEST(ViewNavigator, AFreedNavigatorIsForgotten)
{
    auto Main = OffscreenView(200, 100, 1000, 800);
    auto Nav = std::make_unique<TViewProbe>(nullptr);
    Main->AttachNavigatorView(Nav.get(), 0);
    // Destroying the navigator must clear the main view's pointer to it. The scroll below would
    // otherwise update the mark of a view that has been freed.
    Nav.reset();
    EXPECT_EQ(Main->NavigatorView(), nullptr);
    Main->SetViewXY(10, 10);
    EXPECT_EQ(Main->ViewOriginX(), 10);
}

}  // namespace
