// The base view: its list of bitmap-change handlers (also while handlers
// change it), resolution, frame styles and the components attached to it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "io/component/vevuzizio.h"
#include "platform/windowing/controls/image_control.h"
#include "processing/component/vevuzizproc.h"
#include "views/base/ieview.h"

namespace {

// The smallest view that can be created: the alpha and paint-lock calls do nothing, the bitmap is
// whatever Current points to, and ImageChange just counts. It has no destructor of its own, so the
// walk made on destruction runs in a base class, when Own and Current are already gone. A handler
// called with Destroying set must therefore not reach for this view's bitmap.
class TTestView : public TIEView {
public:
    explicit TTestView(TComponent* AOwner = nullptr) : TIEView(AOwner) {}
    TIEBitmap* GetIEBitmap() override { return Current; }
    TIEBitmap* GetAlphaChannel() override { return nullptr; }
    bool HasAlphaChannel() override { return false; }
    void RemoveAlphaChannel(bool) override {}
    void LockPaint() override {}
    int32_t UnlockPaint() override { return 0; }
    int32_t DecPaintLock() override { return 0; }
    // Makes the inherited FrameWidth public for the frame test.
    void ImageChange() override { ++ImageChanges; }
    using TIEView::FrameWidth;

    TIEBitmap Own;
    // Pointing Current at another bitmap imitates a view that replaces its picture; it tells
    // nobody until CallBitmapChangeHandlers runs.
    TIEBitmap* Current = &Own;
    int32_t ImageChanges = 0;
};

// Records every call as "<name>:<destroying>".
struct TCallLog {
    std::vector<std::string> Calls;
    TIEBitmapChangeHandler Handler(const std::string& Name)
    {
        // Name is copied because the caller's string may be a temporary, but the log itself is
        // held by pointer. The log must therefore outlive the views it is registered with, as
        // destroying a view still writes to it.
        return [this, Name](TComponent*, TIEView*, bool Destroying) {
            Calls.push_back(Name + (Destroying ? ":end" : ":change"));
        };
    }
};

}  // namespace

// ---------------------------------------------------------------------------
// Handler list

TEST(IEViewHandlers, EveryHandlerIsCalledInOrderWithItsOwnerAndTheView)
{
    TCallLog Log;
    TComponent Owner(nullptr);
    TComponent* SeenOwner = nullptr;
    TIEView* SeenView = nullptr;
    // On the heap, so that the test can destroy the view first and read the log afterwards.
    auto* View = new TTestView;
    View->RegisterBitmapChangeHandler(Log.Handler("a"), nullptr);
    View->RegisterBitmapChangeHandler(
        [&](TComponent* O, TIEView* V, bool) {
            SeenOwner = O;
            SeenView = V;
        },
        &Owner);
    View->RegisterBitmapChangeHandler(Log.Handler("b"), nullptr);
    View->CallBitmapChangeHandlers();
    EXPECT_EQ(SeenOwner, &Owner);
    EXPECT_EQ(SeenView, View);
    delete View;
    // The middle handler writes no entry. The other two appear in the order they were registered,
    // once for the call and once more for the destruction.
    EXPECT_EQ(Log.Calls, (std::vector<std::string>{"a:change", "b:change", "a:end", "b:end"}));
}

TEST(IEViewHandlers, UnregisteringTwiceOrAStrangersHandleDoesNothing)
{
    TCallLog Log;
    TTestView View;
    TTestView Other;
    const TIEBitmapChangeHandle A = View.RegisterBitmapChangeHandler(Log.Handler("a"), nullptr);
    const TIEBitmapChangeHandle B = View.RegisterBitmapChangeHandler(Log.Handler("b"), nullptr);
    const TIEBitmapChangeHandle O = Other.RegisterBitmapChangeHandler(Log.Handler("o"), nullptr);
    EXPECT_NE(A, B);
    View.UnregisterBitmapChangeHandler(A);
    // The handle was already removed by the line before, so this call must leave "b" alone; so
    // must 0, which stands for no handler.
    View.UnregisterBitmapChangeHandler(A);
    View.UnregisterBitmapChangeHandler(0);
    View.UnregisterBitmapChangeHandler(O);  // belongs to the other view
    // Both lists are counted, since a stranger's handle must remove nothing from this view nor
    // from the one it came from.
    EXPECT_EQ(View.BitmapChangeHandlerCount(), 1);
    EXPECT_EQ(Other.BitmapChangeHandlerCount(), 1);
    View.CallBitmapChangeHandlers();
    EXPECT_EQ(Log.Calls, std::vector<std::string>{"b:change"});
}

// How a handler changes the list while the view walks it.
struct TChangeCase {
    // Printed with a failed comparison, as all cases share the same checks.
    const char* Name;
    bool Destroying;  // the destructor's walk, else CallBitmapChangeHandlers
    int Action;       // 0 removes itself, 1 removes the next, 2 adds one, 3 removes itself and the next
    // The calls of the first walk, in order. A handler added during that walk is not among them.
    std::vector<std::string> Expected;
};

TEST(IEViewHandlers, TheListSurvivesHandlersThatChangeItDuringTheWalk)
{
    // In "self" the first entry disappears while it is running; if the rest simply moved up and
    // the walk went on to the next index, "second" would be skipped. In "next" the entry about to
    // be called is gone, so "third" has to follow "first" directly.
    const TChangeCase Cases[] = {
        {"self", false, 0, {"first:change", "second:change", "third:change"}},
        {"next", false, 1, {"first:change", "third:change"}},
        {"add", false, 2, {"first:change", "second:change", "third:change"}},
        {"self and next", false, 3, {"first:change", "third:change"}},
        {"self at the end", true, 0, {"first:end", "second:end", "third:end"}},
        {"next at the end", true, 1, {"first:end", "third:end"}},
        {"self and next at the end", true, 3, {"first:end", "third:end"}},
    };
    for (const TChangeCase& C : Cases) {
        TCallLog Log;
        auto* View = new TTestView;
        // The first handler captures both by reference, because neither number is known when the
        // lambda is made: First is assigned when its registration returns, and Second later still.
        // By the time a walk runs, both are set.
        TIEBitmapChangeHandle First = 0, Second = 0;
        First = View->RegisterBitmapChangeHandler(
            [&, Action = C.Action](TComponent*, TIEView* V, bool Destroying) {
                Log.Calls.push_back(std::string("first") + (Destroying ? ":end" : ":change"));
                if (Action == 0 || Action == 3)
                    V->UnregisterBitmapChangeHandler(First);
                if (Action == 1 || Action == 3)
                    V->UnregisterBitmapChangeHandler(Second);
                // The list grows while it is being walked, so the walk must neither lose its place
                // nor call the newcomer yet.
                if (Action == 2)
                    V->RegisterBitmapChangeHandler(Log.Handler("late"), nullptr);
            },
            nullptr);
        Second = View->RegisterBitmapChangeHandler(Log.Handler("second"), nullptr);
        View->RegisterBitmapChangeHandler(Log.Handler("third"), nullptr);
        if (C.Destroying) {
            // The delete is itself the walk under test, and the log is compared after the branch.
            delete View;
        } else {
            View->CallBitmapChangeHandlers();
            Log.Calls.erase(std::remove_if(Log.Calls.begin(), Log.Calls.end(),
                                           [](const std::string& S) { return S.ends_with(":end"); }),
                            Log.Calls.end());
            EXPECT_EQ(Log.Calls, C.Expected) << C.Name;
            // Emptied so that the second walk is judged by its own calls.
            Log.Calls.clear();
            // The late handler joins the next walk.
            View->CallBitmapChangeHandlers();
            // In the second walk "first" adds yet another late handler, which again has to wait.
            // The calls are first, second, third and the late one from the first walk, so that one
            // is the last entry.
            if (C.Action == 2) {
                EXPECT_EQ(Log.Calls.back(), "late:change") << C.Name;
            }
            // Still calls the remaining handlers, into a log that is alive but no longer compared;
            // the continue passes over the check for the destroying cases.
            delete View;
            continue;
        }
        EXPECT_EQ(Log.Calls, C.Expected) << C.Name;
    }
}

// ---------------------------------------------------------------------------
// Resolution and frame

TEST(IEViewProperties, ZeroNeverOverwritesAResolution)
{
    TTestView View;
    // The two directions are handled apart: X keeps its initial 0, while Y takes 300.
    View.SetDpi(0, 300);
    EXPECT_EQ(View.DpiX(), 0);
    EXPECT_EQ(View.DpiY(), 300);
    // The other way round: X takes 150, and the 0 leaves Y at 300 instead of clearing it.
    View.SetDpi(150, 0);
    EXPECT_EQ(View.DpiX(), 150);
    EXPECT_EQ(View.DpiY(), 300);
    // The rest are the values a new view starts with, which setting a resolution doesn't touch.
    EXPECT_EQ(View.Background(), clBtnFace);
    EXPECT_EQ(View.BorderStyle(), bsSingle);
    EXPECT_TRUE(View.Ctl3D());
    EXPECT_TRUE(View.ControlStyle().Contains(csOpaque));
    EXPECT_TRUE(View.ControlStyle().Contains(csAcceptsControls));
}

TEST(IEViewProperties, TheFrameFollowsBorderStyleAndCtl3DAndChangesOnlyOnAChange)
{
    TTestView View;
    // With bsSingle and Ctl3D, the starting state, the frame is a sunken client edge 2 pixels wide
    // and not a plain border.
    EXPECT_TRUE(View.WindowParams().ClientEdge);
    EXPECT_FALSE(View.WindowParams().Border);
    EXPECT_FALSE(View.WindowParams().HRedraw);
    EXPECT_FALSE(View.WindowParams().VRedraw);
    EXPECT_EQ(View.FrameWidth(), 2);

    // Both values are the ones already in force, so the window must not be recreated.
    View.SetCtl3D(true);
    View.SetBorderStyle(bsSingle);
    EXPECT_EQ(View.RecreateCount(), 0);

    // Without the 3D look the same border style gives a plain border of 1 pixel, and the window is
    // recreated once.
    View.SetCtl3D(false);
    EXPECT_EQ(View.RecreateCount(), 1);
    EXPECT_FALSE(View.WindowParams().ClientEdge);
    EXPECT_TRUE(View.WindowParams().Border);
    EXPECT_EQ(View.FrameWidth(), 1);

    // RecreateCount adds up over the test, so this second real change brings it to 2. With no
    // border the width is 0.
    View.SetBorderStyle(bsNone);
    EXPECT_EQ(View.RecreateCount(), 2);
    EXPECT_FALSE(View.WindowParams().ClientEdge);
    EXPECT_FALSE(View.WindowParams().Border);
    EXPECT_FALSE(View.WindowParams().HRedraw);
    EXPECT_EQ(View.FrameWidth(), 0);
}

// ---------------------------------------------------------------------------
// Components attached to a view

TEST(IEViewComponents, DestroyingAViewTellsBothComponentsWhichThenHoldNothingOfIt)
{
    auto* View = new TTestView;
    // The view's bitmap has a size, so that the IsEmpty check at the end can tell a fresh bitmap
    // from this one.
    View->Own.Allocate(6, 4, ie24RGB);
    TVevuzIzIO IO(nullptr);
    TVevuzIzProc Proc(nullptr);
    IO.SetAttachedVevuzIz(View);
    Proc.SetAttachedVevuzIz(View);
    EXPECT_EQ(IO.IEBitmap, &View->Own);
    EXPECT_EQ(Proc.WorkBitmap(), &View->Own);
    // Each component registers one handler when it is attached; through it they learn that the
    // view is going.
    EXPECT_EQ(View->BitmapChangeHandlerCount(), 2);
    delete View;
    EXPECT_EQ(IO.AttachedVevuzIz(), nullptr);
    EXPECT_EQ(Proc.AttachedVevuzIz(), nullptr);
    // An assertion that stops the test, because the emptiness check below follows the pointer.
    // After the view is gone both components must have fallen back to a bitmap of their own and
    // not keep the address of the destroyed one.
    ASSERT_NE(IO.IEBitmap, nullptr);
    EXPECT_TRUE(IO.OwnsBitmap());
    EXPECT_TRUE(IO.IEBitmap->IsEmpty());
    EXPECT_TRUE(Proc.OwnsWorkBitmap());
}

TEST(IEViewComponents, TheIOComponentFollowsTheViewsBitmapAndResolution)
{
    TTestView View;
    View.Own.Allocate(2, 2, ie24RGB);
    // Set before attaching, to show that the component takes the background from the view.
    View.SetBackground(clAqua);
    TVevuzIzIO IO(nullptr);
    IO.SetAttachedVevuzIz(&View);
    EXPECT_EQ(IO.GetBackground(), clAqua);

    TIEBitmap Next(3, 3, ie8g);
    // Another size and pixel format than Own. Neither this nor SetDpi is checked in the component
    // until the handlers are called, which must bring over the new bitmap and both resolutions
    // together.
    View.Current = &Next;
    View.SetDpi(200, 100);
    View.CallBitmapChangeHandlers();
    EXPECT_EQ(IO.IEBitmap, &Next);
    EXPECT_EQ(IO.Params->DpiX(), 200);
    EXPECT_EQ(IO.Params->DpiY(), 100);

    IO.UpdateView();
    // One call in the whole test: attaching and the handler walk must not report an image change
    // back to the view.
    EXPECT_EQ(View.ImageChanges, 1);

    // Neither a nil bitmap nor a nil image control may drop the view and
    // leave its bitmap behind, or empty it.
    IO.SetAttachedBitmap(nullptr);
    // A nil bitmap is ignored and the view stays attached, whereas the nil image control below
    // does detach it.
    EXPECT_EQ(IO.AttachedVevuzIz(), &View);
    IO.SetAttachedTImage(nullptr);
    EXPECT_EQ(IO.AttachedVevuzIz(), nullptr);
    EXPECT_EQ(View.BitmapChangeHandlerCount(), 0);
    // Next still has its width of 3, so detaching has not emptied a bitmap that belongs to the
    // view, and the component has moved to another one.
    EXPECT_EQ(Next.GetWidth(), 3);
    EXPECT_NE(IO.IEBitmap, &Next);

    // Attached again to test the direct way out: a nil view must also take the handler off the
    // list and leave the component with its own bitmap.
    IO.SetAttachedVevuzIz(&View);
    IO.SetAttachedVevuzIz(nullptr);
    EXPECT_EQ(View.BitmapChangeHandlerCount(), 0);
    EXPECT_TRUE(IO.OwnsBitmap());
}

TEST(IEViewComponents, AComponentDestroyedFirstLeavesTheViewsList)
{
    TTestView View;
    View.Own.Allocate(2, 2, ie24RGB);
    {
        // The inner block destroys both components while the view lives on, the reverse of the
        // order tested above.
        TVevuzIzIO IO(nullptr);
        TVevuzIzProc Proc(nullptr);
        IO.SetAttachedVevuzIz(&View);
        Proc.SetAttachedVevuzIz(&View);
    }
    EXPECT_EQ(View.BitmapChangeHandlerCount(), 0);
    // There is nothing to compare here: a handler left behind would call into a destroyed
    // component, so the walk has to find an empty list.
    View.CallBitmapChangeHandlers();
}
