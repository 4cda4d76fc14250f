/*
 * Checks the work area of a monitor, moves by screen coordinates and the lookup of the active
 * form, using real forms and the application's message loop.
 */
#include "platform/windowing/forms/window_placement.h"

#include <gtest/gtest.h>

#include "platform/windowing/loop/application.h"
#include "platform/windowing/forms/forms.h"

TEST(WindowPlacement, FirstMonitorHasAWorkArea)
{
    const TRect area = MonitorWorkAreaOf(nullptr);
    EXPECT_GT(area.Width(), 0);
    EXPECT_GT(area.Height(), 0);
    // The work area leaves out space taken by panels, so it may be smaller than the screen.
    EXPECT_LE(area.Width(), Screen->Width());
    EXPECT_LE(area.Height(), Screen->Height());

    TForm form(nullptr);
    EXPECT_EQ(MonitorWorkAreaOf(&form), area);  // the only monitor
}

TEST(WindowPlacement, MovesInScreenCoordinatesKeepingTheSize)
{
    TForm form(nullptr);
    form.SetBounds(40, 30, 300, 200);
    auto* child = new TWinControl(&form);
    child->SetParent(&form);
    child->SetBounds(10, 10, 50, 20);

    MoveWindowOnScreen(&form, 60, 70);
    EXPECT_EQ(form.BoundsRect(), Bounds(60, 70, 300, 200));

    MoveWindowOnScreen(child, 100, 90);  // 40, 20 inside the form
    EXPECT_EQ(child->BoundsRect(), Bounds(40, 20, 50, 20));
    EXPECT_EQ(child->ClientToScreen({0, 0}), (TPoint{100, 90}));
    // A move must not show a form that was hidden before it.
    EXPECT_FALSE(form.Visible());

    MoveWindowOnScreen(nullptr, 1, 1);  // nothing to move
}

TEST(WindowPlacement, ActiveFormIsTheShownForm)
{
    TForm form(nullptr);
    form.Show();
    // Showing a form posts messages; they are handled here before the active form is asked for.
    Application->ProcessMessages();
    EXPECT_EQ(ActiveForm(), &form);
    form.Hide();
    Application->ProcessMessages();
    EXPECT_NE(ActiveForm(), &form);
}
