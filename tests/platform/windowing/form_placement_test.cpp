// Where a form appears and how it moves: a centred form is placed inside its
// monitor's work area before it is mapped, and without a window manager a
// form still follows the mouse from its move band.

#include <gtest/gtest.h>

#include "platform/windowing/forms/forms.h"
#include "platform/windowing/forms/window_placement.h"
#include "platform/windowing/input/input_simulation.h"
#include "platform/windowing/loop/application.h"

namespace {

TEST(FormPlacement, ACentredFormIsInsideTheWorkAreaWhenItAppears)
{
    const TRect area = MonitorWorkAreaOf(nullptr);
    ASSERT_GT(area.Width(), 0);
    const struct {
        int32_t W, H;
    } sizes[] = {
        {362, 436},                                 // the properties dialog
        {area.Width() + 40, area.Height() + 120},  // larger than the screen
    };
    for (const TPosition position : {poScreenCenter, poMainFormCenter}) {
        for (const auto& size : sizes) {
            TForm form(nullptr);
            form.SetBorderStyle(bsDialog);
            form.SetPosition(position);
            form.SetBounds(0, 0, size.W, size.H);
            // Where the window is when it is mapped: a window moved only
            // afterwards appears first where it was designed, at 0,0.
            TRect atShow{-1, -1, -1, -1};
            form.OnShow = [&](TObject*) { atShow = form.BoundsRect(); };
            form.Show();
            Application->ProcessMessages();
            EXPECT_GE(atShow.Left, area.Left) << size.W;
            EXPECT_GE(atShow.Top, area.Top) << size.W;
            if (size.W <= area.Width()) {
                EXPECT_EQ(atShow.Left, area.Left + (area.Width() - size.W) / 2);
                EXPECT_EQ(atShow.Top, area.Top + (area.Height() - size.H) / 2);
                EXPECT_LE(atShow.Right, area.Right);
                EXPECT_LE(atShow.Bottom, area.Bottom);
            }
            EXPECT_EQ(form.BoundsRect(), atShow);
        }
    }
}

TEST(FormPlacement, WithoutAWindowManagerTheFormFollowsTheMouse)
{
    TForm form(nullptr);
    form.SetBorderStyle(bsNone);
    form.SetBounds(100, 80, 300, 200);
    form.Show();
    Application->ProcessMessages();
    // The offscreen platform, like X11 without a window manager, offers no
    // move of its own.
    ASSERT_FALSE(form.StartSystemMove());
    form.FollowMouse(form.ClientToScreen(TPoint{10, 10}));
    SimulateMouseMove(form, 40, 30, TShiftState{ssLeft});
    EXPECT_EQ(form.Left(), 130);
    EXPECT_EQ(form.Top(), 100);
    SimulateMouseUp(form, mbLeft, 40, 30);
    Application->ProcessMessages();
    // Released: further moves leave the window where it is.
    SimulateMouseMove(form, 80, 80);
    SimulateMouseMove(form, 90, 90, TShiftState{ssLeft});
    EXPECT_EQ(form.Left(), 130);
    EXPECT_EQ(form.Top(), 100);
}

}  // namespace
