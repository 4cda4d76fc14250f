/*
 * Plays drags with simulated mouse and key input and compares the resulting events with an
 * expected list of lines. All input is sent to the source, in its coordinates, as if it held the
 * mouse; the drag code turns it into events for whichever control lies under the point. The
 * fixture's handlers append to one shared log, so the order between source and target is checked
 * too. A drag runs from mouse down through BeginDrag and moves to a release, Escape or EndDrag.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/windowing/controls/controls_base.h"
#include "platform/windowing/input/drag_emulation.h"
#include "platform/windowing/input/input_simulation.h"

namespace {

// A window holding a drag source on the left and a target on the right;
// each event is written down as one line.
struct DragWindow : ::testing::Test {
    TCustomControl Window{nullptr};
    TCustomControl* Source = new TCustomControl(nullptr);
    TCustomControl* Target = new TCustomControl(nullptr);
    std::vector<std::string> Log;
    bool TargetAccepts = true;

    void SetUp() override
    {
        Window.SetBounds(0, 0, 300, 100);
        Source->SetParent(&Window);
        Source->SetBounds(0, 0, 100, 100);
        Target->SetParent(&Window);
        Target->SetBounds(200, 0, 100, 100);
        Target->OnDragOver = [this](TObject* Sender, TObject* From, int32_t X, int32_t Y, TDragState State,
                                    bool& Accept) {
            EXPECT_EQ(Sender, Target);
            EXPECT_EQ(From, Source);
            // Indexed by the state's value, so the order must match TDragState: enter, leave,
            // move.
            static const char* Names[] = {"enter", "leave", "move"};
            Log.push_back(std::string("over ") + Names[State] + " " + std::to_string(X) + "," + std::to_string(Y));
            Accept = TargetAccepts;
        };
        Target->OnDragDrop = [this](TObject*, TObject* From, int32_t X, int32_t Y) {
            EXPECT_EQ(From, Source);
            Log.push_back("drop " + std::to_string(X) + "," + std::to_string(Y));
        };
        Source->OnEndDrag = [this](TObject*, TObject* To, int32_t, int32_t) {
            Log.push_back(To == Target ? "end on target" : "end on nothing");
        };
        // These two log lines exist to be absent: if mouse input leaked to the source during a
        // drag, the log would no longer match.
        Source->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { Log.push_back("up"); };
        Source->OnMouseMove = [this](TObject*, TShiftState, int32_t, int32_t) { Log.push_back("source move"); };
    }
    void TearDown() override
    {
        // DragActive and DragCursorNow take no control, so a drag left over from a failed test
        // could disturb the next one.
        if (Source->Dragging())
            Source->EndDrag(false);
    }
};

}  // namespace

TEST_F(DragWindow, AcceptedDropReachesTheTargetThenTheSourceHearsTheEnd)
{
    SimulateMouseDown(*Source, mbLeft, 10, 10);
    Source->BeginDrag(true);
    EXPECT_TRUE(Source->Dragging());
    EXPECT_TRUE(DragActive());
    // The target starts at x 200, so 250 in the source is 50 in the target.
    SimulateMouseMove(*Source, 250, 20, TShiftState{ssLeft});  // over the target, in source coordinates
    SimulateMouseMove(*Source, 260, 30, TShiftState{ssLeft});
    EXPECT_EQ(DragCursorNow(), crDrag);
    SimulateMouseUp(*Source, mbLeft, 260, 30);
    EXPECT_FALSE(Source->Dragging());
    EXPECT_EQ(Log, (std::vector<std::string>{"over enter 50,20", "over move 60,30", "drop 60,30", "end on target"}))
        << "the source saw none of the mouse while dragging";
    EXPECT_EQ(DragCursorNow(), crDefault);
}

TEST_F(DragWindow, RefusedOrCancelledDragsDropNothing)
{
    TargetAccepts = false;
    SimulateMouseDown(*Source, mbLeft, 10, 10);
    Source->BeginDrag(true);
    SimulateMouseMove(*Source, 250, 20, TShiftState{ssLeft});
    EXPECT_EQ(DragCursorNow(), crNoDrop);
    // The leave event still uses target coordinates: 20 - 200 = -180.
    SimulateMouseMove(*Source, 20, 20, TShiftState{ssLeft});  // back over the source, which takes no drags
    SimulateMouseUp(*Source, mbLeft, 20, 20);
    EXPECT_EQ(Log, (std::vector<std::string>{"over enter 50,20", "over leave -180,20", "end on nothing"}));

    Log.clear();
    TargetAccepts = true;
    SimulateMouseDown(*Source, mbLeft, 10, 10);
    Source->BeginDrag(true);
    SimulateMouseMove(*Source, 250, 20, TShiftState{ssLeft});
    // Escape ends the drag over the target without a drop, and no leave event comes before the
    // end.
    SimulateKeyDown(*Source, VK_ESCAPE);
    EXPECT_FALSE(Source->Dragging());
    EXPECT_EQ(Log, (std::vector<std::string>{"over enter 50,20", "end on nothing"}));
    Source->EndDrag(true);  // nothing left to end
    EXPECT_EQ(Log.size(), 2u);
}

TEST_F(DragWindow, DeferredDragStartsPastTheThresholdOrLeavesAPlainRelease)
{
    SimulateMouseDown(*Source, mbLeft, 10, 10);
    Source->BeginDrag(false, 5);
    SimulateMouseMove(*Source, 13, 12, TShiftState{ssLeft});
    // A move of 3 by 2 pixels stays within the threshold of 5. The source already counts as
    // dragging while no drag is active yet, and its move handler stays silent.
    EXPECT_TRUE(Source->Dragging());
    EXPECT_FALSE(DragActive());
    SimulateMouseUp(*Source, mbLeft, 13, 12);
    EXPECT_FALSE(Source->Dragging());
    EXPECT_EQ(Log, (std::vector<std::string>{"up"})) << "the release before the threshold is a plain one";

    Log.clear();
    SimulateMouseDown(*Source, mbLeft, 10, 10);
    Source->BeginDrag(false, 5);
    // This single move passes the threshold and lands on the target, so it both starts the drag
    // and produces the enter event.
    SimulateMouseMove(*Source, 250, 10, TShiftState{ssLeft});
    EXPECT_TRUE(DragActive());
    SimulateMouseUp(*Source, mbLeft, 250, 10);
    EXPECT_EQ(Log, (std::vector<std::string>{"over enter 50,10", "drop 50,10", "end on target"}));
}
