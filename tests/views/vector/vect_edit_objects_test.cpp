// Editing objects with the mouse: selecting by click and by rectangle,
// moving by the body, sizing by each grip with and without the object's
// proportions, the move handler's say over the offsets, the cursors over
// grips, and the move the platform reports after a double click.

#include <string>

#include "platform/windowing/controls/controls_base.h"
#include "tests/views/vector/vect_mouse_fixture.h"

namespace {

// A user object that writes down what it hears.
class TListeningUserObject : public TIEVUserObject {
public:
    // The list is borrowed: it belongs to the test and must outlive the calls made on this object
    // and on its clones.
    explicit TListeningUserObject(std::vector<std::string>* Heard) : Heard(Heard) {}
    // A clone is given the same list, so what a copy hears lands beside what the original heard,
    // in order of arrival.
    std::unique_ptr<TIEVUserObject> Clone() const override { return std::make_unique<TListeningUserObject>(Heard); }
    void MouseDown(TMouseButton, TShiftState, int32_t X, int32_t Y) override { Note("down", X, Y); }
    void MouseUp(TMouseButton, TShiftState, int32_t X, int32_t Y) override { Note("up", X, Y); }
    void MouseMove(TShiftState, int32_t X, int32_t Y) override { Note("move", X, Y); }
    void MouseEnter() override { Heard->push_back("enter"); }
    void MouseLeave() override { Heard->push_back("leave"); }
    void KeyDown(uint16_t Key, TShiftState) override { Heard->push_back("key " + std::to_string(Key)); }

private:
    // The tests compare these strings exactly: a press at (100, 100) must read "down 100,100".
    void Note(const char* What, int32_t X, int32_t Y)
    {
        Heard->push_back(std::string(What) + " " + std::to_string(X) + "," + std::to_string(Y));
    }
    std::vector<std::string>* Heard;
};

// Starts each test in object editing with a small hit distance. A test that calls Build() again
// has to set both again, as the looping tests below do.
class VectEdit : public VectMouseTest {
protected:
    void SetUp() override
    {
        VectMouseTest::SetUp();
        View->SetVectorInteract(Modes({vmiEditObjects}));
        // Clicks farther than this from every object hit nothing (without a
        // limit the nearest object is always found).
        View->MaxHitDistance = 2;
    }
};

}  // namespace

TEST_F(VectEdit, ClicksSelectShiftTogglesAndEmptySpaceDeselects)
{
    const int32_t A = Add(vokBox, {20, 20, 60, 60});
    const int32_t B = Add(vokBox, {100, 100, 150, 150});
    std::vector<int32_t> Selected, Deselected;
    View->OnUserSelectObject = [&](TObject*, int32_t H) { Selected.push_back(H); };
    View->OnUserDeselectObject = [&](TObject*, int32_t H) { Deselected.push_back(H); };

    Click(40, 40);
    // Each check compares a whole list, so the order in which objects were selected counts as well
    // as which ones.
    EXPECT_EQ(View->Selection(), std::vector<int32_t>({A}));
    Click(120, 120, {ssShift});
    EXPECT_EQ(View->Selection(), std::vector<int32_t>({A, B}));
    // A click on a selected object keeps only that one.
    Click(130, 130);
    // B was selected already, so the plain click drops A and reports no new selection of B.
    EXPECT_EQ(View->Selection(), std::vector<int32_t>({B}));
    Click(40, 40, {ssShift});
    Click(120, 120, {ssShift});
    EXPECT_EQ(View->Selection(), std::vector<int32_t>({A}));
    // More than 2 pixels from both boxes, so the click hits nothing and clears what is left of the
    // selection.
    Click(180, 30);
    EXPECT_TRUE(View->Selection().empty());
    // Selected in turn: A by the first click, B with Shift, A again with Shift. Deselected: A by
    // the plain click on B, B by the Shift toggle, A by the click on empty space.
    EXPECT_EQ(Selected, std::vector<int32_t>({A, B, A}));
    EXPECT_EQ(Deselected, std::vector<int32_t>({A, B, A}));
}

TEST_F(VectEdit, ARectangleDraggedOnEmptySpaceSelectsWhatLiesInside)
{
    const int32_t A = Add(vokBox, {20, 20, 60, 60});
    // The end points run backwards, from (140, 140) to (100, 100), so the test for lying inside
    // has to cope with corners that are not in order.
    const int32_t B = Add(vokLine, {140, 140, 100, 100});
    const int32_t C = Add(vokBox, {160, 20, 190, 50});
    // The rectangle ends at x = 155, short of C, which starts at 160.
    Drag({{10, 10}, {80, 80}, {155, 155}});
    EXPECT_EQ(View->Selection(), std::vector<int32_t>({A, B}));
    // Shift adds what the next rectangle holds.
    Drag({{155, 10}, {195, 60}}, {ssShift});
    EXPECT_EQ(View->Selection(), std::vector<int32_t>({A, B, C}));
    for (int32_t H : {A, B, C})
        EXPECT_EQ(View->GetObjRecord(H)->Kind, H == B ? vokLine : vokBox);
}

TEST_F(VectEdit, DraggingTheBodyMovesEverySelectedObject)
{
    const int32_t A = Add(vokBox, {20, 20, 60, 60});
    const int32_t B = Add(vokEllipse, {100, 100, 150, 150});
    View->SelectObj(A);
    View->SelectObj(B);
    int32_t Changes = 0;
    View->OnVectorialChanged = [&](TObject*) { ++Changes; };
    // The offset is taken from the press, not added up move by move: (70 - 40, 55 - 40) = (30,
    // 15), which brings A from (20, 20) to (50, 35).
    Drag({{40, 40}, {50, 45}, {70, 55}});
    EXPECT_EQ(Corners(A), TRect(50, 35, 90, 75));
    EXPECT_EQ(Corners(B), TRect(130, 115, 180, 165));
    EXPECT_EQ(View->Selection(), std::vector<int32_t>({A, B}));
    // How often a drag reports a change is left open; it has to do so at least once.
    EXPECT_GE(Changes, 1);
}

TEST_F(VectEdit, MovingOutOfThePictureNeedsMoveOutside)
{
    for (bool Outside : {false, true}) {
        Build();
        View->SetVectorInteract(Modes({vmiEditObjects}));
        View->MaxHitDistance = 2;
        View->MoveOutside = Outside;
        const int32_t A = Add(vokBox, {20, 20, 60, 60});
        View->SelectObj(A);
        Drag({{40, 40}, {10, 40}});
        // The drag asks for 30 pixels to the left, which would put the left side at -10. Without
        // MoveOutside the move is refused as a whole: the box stays at 20 and is not pushed up
        // against the edge at 0.
        EXPECT_EQ(Corners(A), Outside ? TRect(-10, 20, 30, 60) : TRect(20, 20, 60, 60)) << Outside;
    }
}

// The box is 100 x 80. With Alt one axis leads and the other follows in that ratio: grip 1 moved
// 20 left raises the top by 20 * 80 / 100 = 16, to 34, whatever the pointer's Y; grip 8 moved 20
// up shifts the left edge by 20 * 100 / 80 = 25. Without Alt a side grip ignores movement along
// its side, as the rows for 7, 8 and 9 show by dragging diagonally.
TEST_F(VectEdit, EachGripSizesItsCornersOrSidesWithOrWithoutProportions)
{
    struct Case {
        TPoint From, To;
        TShiftState Shift;
        TRect Expected;
    } const Cases[] = {
        {{50, 50}, {30, 40}, {}, TRect(30, 40, 150, 130)},          // 1: corner X1, Y1
        {{150, 130}, {170, 160}, {}, TRect(50, 50, 170, 160)},      // 2: corner X2, Y2
        {{150, 50}, {160, 20}, {}, TRect(50, 20, 160, 130)},        // 4: corner X2, Y1
        {{50, 130}, {40, 140}, {}, TRect(40, 50, 150, 140)},        // 5: corner X1, Y2
        {{50, 90}, {30, 70}, {}, TRect(30, 50, 150, 130)},          // 6: left side
        {{150, 90}, {190, 10}, {}, TRect(50, 50, 190, 130)},        // 7: right side
        {{100, 50}, {80, 30}, {}, TRect(50, 30, 150, 130)},         // 8: top side
        {{100, 130}, {10, 190}, {}, TRect(50, 50, 150, 190)},       // 9: bottom side
        {{50, 50}, {30, 40}, {ssAlt}, TRect(30, 34, 150, 130)},     // 1: the height follows
        {{150, 90}, {190, 90}, {ssAlt}, TRect(50, 50, 190, 162)},   // 7: the height follows
        {{100, 50}, {100, 30}, {ssAlt}, TRect(25, 30, 150, 130)},   // 8: the left edge follows
        {{100, 130}, {100, 170}, {ssAlt}, TRect(50, 50, 200, 170)}, // 9: the right edge follows
        {{50, 90}, {180, 90}, {}, TRect(150, 50, 180, 130)},        // 6 past the other side: ordered
    };
    for (const Case& C : Cases) {
        // Each case starts from a new set-up, so no size or selection carries over from the case
        // before.
        Build();
        View->SetVectorInteract(Modes({vmiEditObjects}));
        View->MaxHitDistance = 2;
        const int32_t A = Add(vokBox, {50, 50, 150, 130});
        View->SelectObj(A);
        Drag({C.From, C.To}, C.Shift);
        EXPECT_EQ(Corners(A), C.Expected) << "from " << C.From.X << "," << C.From.Y;
    }
}

TEST_F(VectEdit, KeepAspectOfTheObjectKeepsItsProportionsWithoutAlt)
{
    const int32_t A = Add(vokBox, {50, 50, 150, 130});
    View->GetObjRecord(A)->KeepAspect = 1;
    View->SelectObj(A);
    // The same drag as the Alt case of grip 7: 40 wider gives 40 * 80 / 100 = 32 more height, so
    // the bottom goes from 130 to 162.
    Drag({{150, 90}, {190, 90}});
    EXPECT_EQ(Corners(A), TRect(50, 50, 190, 162));
}

TEST_F(VectEdit, ProportionsAreWorkedOutBeyondThirtyTwoBits)
{
    const int32_t A = Add(vokBox, {0, 0, 100000, 50000});
    TVectObject* O = View->GetObjRecord(A);
    // The proportions come from DownRect, set by hand here because no mouse press comes before the
    // direct call.
    O->DownRect = TRect(0, 0, 100000, 50000);
    // 200000 x 50000 does not fit 32 bits.
    View->ResizeObject(A, 0, 0, 100000, 0, 7, true);
    EXPECT_EQ(Corners(A), TRect(0, 0, 200000, 100000));
    // Sizes of 0 leave the plain deltas.
    O->DownRect = TRect(5, 5, 5, 40);
    // A DownRect of no width gives no ratio, so the height stays. The 10 is added to the object's
    // present right side, 200000, not to that of DownRect.
    View->ResizeObject(A, 0, 0, 10, 0, 7, true);
    EXPECT_EQ(Corners(A), TRect(0, 0, 200010, 100000));
}

TEST_F(VectEdit, TheMoveHandlerCanChangeTheOffsets)
{
    const int32_t A = Add(vokBox, {20, 20, 60, 60});
    View->SelectObj(A);
    std::vector<int32_t> Grips;
    // The offsets arrive by reference and are applied as the handler leaves them. With DY
    // untouched the box would end at (40, 70) instead of (40, 20).
    View->OnObjectMoveResize = [&](TObject*, int32_t H, int32_t Grip, int32_t& DX, int32_t& DY) {
        EXPECT_EQ(H, A);
        Grips.push_back(Grip);
        DY = 0;  // horizontal moves only
        (void)DX;
    };
    Drag({{40, 40}, {50, 70}, {60, 90}});
    EXPECT_EQ(Corners(A), TRect(40, 20, 80, 60));
    // One call for each of the two moves after the press; 3 is the number passed when the body is
    // dragged rather than a sizing grip.
    EXPECT_EQ(Grips, std::vector<int32_t>({3, 3}));
}

TEST_F(VectEdit, LineEndsSnapWithCtrl)
{
    const int32_t L = Add(vokLine, {20, 100, 100, 100});
    View->SelectObj(L);
    // The end point dragged near the horizontal lands on it.
    Drag({{100, 100}, {150, 110}}, {ssCtrl});
    EXPECT_EQ(Corners(L), TRect(20, 100, 150, 100));
}

TEST_F(VectEdit, TheCursorTellsWhatADragWouldDo)
{
    // The box is not filled, so the move cursor is looked for on its outline: (75, 50) lies on the
    // top side, 25 pixels from the nearest grips.
    const int32_t A = Add(vokBox, {50, 50, 150, 130}, bsClear);
    View->SelectObj(A);
    struct Case {
        TPoint At;
        TCursor Cursor;
    } const Cases[] = {
        {{50, 50}, TVevuzIzView::crIESizeNWSE},  {{150, 130}, TVevuzIzView::crIESizeNWSE},
        {{150, 50}, TVevuzIzView::crIESizeNESW}, {{50, 130}, TVevuzIzView::crIESizeNESW},
        {{50, 90}, TVevuzIzView::crIESizeWE},    {{150, 90}, TVevuzIzView::crIESizeWE},
        {{100, 50}, TVevuzIzView::crIESizeNS},   {{100, 130}, TVevuzIzView::crIESizeNS},
        {{75, 50}, TVevuzIzView::crIEMove},      {{10, 10}, View->DefaultCursor()},
    };
    for (const Case& C : Cases) {
        SimulateMouseMove(*View, C.At.X, C.At.Y);
        EXPECT_EQ(View->CurrentCursor(), C.Cursor) << C.At.X << "," << C.At.Y;
    }
}

TEST_F(VectEdit, TheMoveAfterADoubleClickIsIgnored)
{
    Add(vokBox, {20, 20, 60, 60});
    int32_t Over = 0;
    View->OnObjectOver = [&](TObject*, int32_t) { ++Over; };
    // The double click falls on empty space, so the object is first reached by the move that
    // follows.
    SimulateDblClick(*View, 150, 150);
    SimulateMouseMove(*View, 40, 40);
    EXPECT_EQ(Over, 0);
    // Just one move is swallowed; the next one over the box is reported as usual.
    SimulateMouseMove(*View, 41, 40);
    EXPECT_EQ(Over, 1);
}

TEST_F(VectEdit, AUserObjectHearsThePointerAndTheKeys)
{
    std::vector<std::string> Heard;
    const int32_t U = Add(vokUser, {60, 60, 120, 120});
    const int32_t Other = Add(vokBox, {150, 20, 190, 50});
    View->GetObjRecord(U)->UserObject = std::make_shared<TListeningUserObject>(&Heard);
    SimulateMouseMove(*View, 10, 10);
    // Coming in from outside gives "enter" before the move itself. The later move to (150, 150) is
    // off the object and gives "leave" without a "move".
    SimulateMouseMove(*View, 80, 80);
    SimulateMouseMove(*View, 90, 80);
    SimulateMouseMove(*View, 150, 150);
    // Besides being heard as a press and a release, the click selects the user object, which is
    // what lets the key 'A' (65) reach it.
    Click(100, 100);
    SimulateKeyDown(*View, 'A');
    // With another object selected too, keys are the view's alone.
    View->SelectObj(Other);
    SimulateKeyDown(*View, 'B');
    EXPECT_EQ(Heard, std::vector<std::string>({"enter", "move 80,80", "move 90,80", "leave", "down 100,100",
                                               "up 100,100", "key 65"}));
}
