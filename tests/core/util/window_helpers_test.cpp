/*
 * Checks the helpers that find a component's window and place a dialog on the monitor, and the
 * answers of the DrawDib and clipboard calls. The placement tests share a fixture, because the
 * hook and the main form they set are process-wide and have to be cleared after each test.
 * Expected positions are computed from the work area of the machine at hand, so they hold for
 * different screen sizes.
 */
#include "core/util/platform_helpers.h"

#include <gtest/gtest.h>

#include "core/defaults/library_defaults.h"
#include "platform/windowing/loop/application.h"
#include "platform/windowing/forms/forms.h"
#include "platform/windowing/forms/window_placement.h"

namespace {

class Shape : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;
};

}  // namespace

TEST(WindowHelpers, OwnerWindowIsTheFirstWindowedControlUpTheOwnerChain)
{
    auto* form = new TForm(nullptr);
    auto* child = new TComponent(form);
    auto* grandChild = new TComponent(child);
    auto* graphic = new Shape(form);
    auto* panel = new TWinControl(form);
    TComponent loose(nullptr);
    auto* looseChild = new TComponent(&loose);

    struct Case {
        const char* what;
        TComponent* component;
        TWinControl* expected;
    };
    // The walk starts at the component itself, so the panel gives itself and not its owner form.
    // From grandChild it passes child, which has no window, and ends at the form; a chain that
    // runs out gives null.
    const Case cases[] = {
        {"owned by a form", child, form},
        {"owned by a component owned by a form", grandChild, form},
        {"a windowless control owned by a form", graphic, form},
        {"a windowed control is its own window", panel, panel},
        {"no windowed owner", looseChild, nullptr},
        {"no owner at all", &loose, nullptr},
        {"no component", nullptr, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetOwnerWindowHandle(c.component), c.expected) << c.what;
    delete form;
}

namespace {

// The hook receives nothing but the window, so what it saw is kept here for the test to read.
TWinControl* PlacedByHook = nullptr;
void RecordPlacement(TWinControl* Window)
{
    PlacedByHook = Window;
}

// Restores the process-wide placement settings a test changes.
class DialogPlacement : public testing::Test {
protected:
    void TearDown() override
    {
        DialogPlacementHook = nullptr;
        // The centring test ends with its local mainForm set, so the application must drop that
        // pointer.
        Application->SetMainForm(nullptr);
        PlacedByHook = nullptr;
    }
};

}  // namespace

TEST_F(DialogPlacement, CentresOnTheWorkAreaAtAThirdOfTheFreeHeight)
{
    const TRect area = MonitorWorkAreaOf(nullptr);
    ASSERT_GT(area.Width(), 0);
    ASSERT_GT(area.Height(), 0);

    struct Case {
        int32_t width, height;
        int32_t dx, dy;  // expected offset from the work area's top-left
    };
    const int32_t W = area.Width(), H = area.Height();
    // The offsets are (W - width) / 2 and (H - height) / 3. Free space of 201 by 92 gives 100 and
    // 30; a window too large by the same amounts gives -100 and -30, because integer division cuts
    // toward zero.
    const Case cases[] = {
        {W - 200, H - 90, 100, 30},
        {W - 201, H - 92, 100, 30},  // halves and thirds round down
        {W, H, 0, 0},
        {W + 201, H + 92, -100, -30},  // larger than the monitor: toward zero, as div does
    };
    TForm mainForm(nullptr);
    for (bool withMainForm : {false, true}) {
        Application->SetMainForm(withMainForm ? &mainForm : nullptr);
        for (const Case& c : cases) {
            TForm dialog(nullptr);
            // Starts away from the expected place, so a dialog that was not moved is noticed.
            dialog.SetBounds(5, 7, c.width, c.height);
            CenterWindowOnMonitor(&dialog);
            EXPECT_EQ(dialog.Left(), area.Left + c.dx) << c.width << " main form " << withMainForm;
            EXPECT_EQ(dialog.Top(), area.Top + c.dy) << c.height << " main form " << withMainForm;
            EXPECT_EQ(dialog.Width(), c.width);
            EXPECT_EQ(dialog.Height(), c.height);
            EXPECT_FALSE(dialog.Visible());
        }
    }
}

TEST_F(DialogPlacement, PlacementHookTakesOverEntirely)
{
    DialogPlacementHook = RecordPlacement;
    TForm dialog(nullptr);
    dialog.SetBounds(5, 7, 100, 50);
    CenterWindowOnMonitor(&dialog);
    EXPECT_EQ(PlacedByHook, &dialog);
    // With a hook set the bounds stay as given: the built-in centring must not run before or after
    // it.
    EXPECT_EQ(dialog.BoundsRect(), Bounds(5, 7, 100, 50));
}

TEST(WindowHelpers, DrawDibIsAbsent)
{
    // The open call gives a null handle, and the other calls must accept it and report failure, so
    // callers need no check of their own.
    const HDRAWDIB dib = DrawDibOpenProc();
    EXPECT_EQ(dib, nullptr);
    uint8_t header[40] = {};
    uint8_t bits[4] = {};
    EXPECT_FALSE(DrawDibDrawProc(dib, nullptr, 0, 0, 1, 1, header, bits, 0, 0, 1, 1, 0));
    EXPECT_EQ(DrawDibRealizeProc(dib, nullptr, false), 0u);
    EXPECT_FALSE(DrawDibCloseProc(dib));
}

TEST(WindowHelpers, ClipboardOpensAtOnce)
{
    EXPECT_TRUE(OpenClipboardRetry());
}
