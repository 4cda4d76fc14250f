/*
 * Drives the thumbnail grid with simulated mouse and key input and with direct calls, then checks
 * which pictures are selected, which one is current, how they are ordered and where the view
 * stands. The fixture gives each test a new grid with fixed cell sizes, so that pixel positions
 * map to known cells, and its event handlers record selection notices as text. A test adds its
 * images first, then acts, then compares the selection as an ordered list, because that order
 * decides how a moved block is arranged. The last test mixes all kinds of input and checks only
 * rules that must hold after any step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/windowing/input/input_simulation.h"
#include "tests/views/grid/grid_layout_test_support.h"

using namespace gridview;

namespace {

// Four columns of 40 x 40 cells with 10-pixel borders on a 210 x 160 grid
// (no bars), multi-selection on.
struct GridSelect : GridFixture {
    // Notices in the order they came: "+3" when image 3 is selected, "-3" when it is deselected.
    // They pile up over a test unless it clears them.
    std::vector<std::string> Notices;

    void SetUp() override
    {
        GridFixture::SetUp();
        Grid->SetScrollBars(ssNone);
        Grid->SetThumbWidth(40);
        Grid->SetThumbHeight(40);
        Grid->SetHorizBorder(10);
        Grid->SetVertBorder(10);
        Grid->SetGridWidth(4);
        // A cell and its border take 50 pixels, so columns start at x 10, 60, 110 and 160 and rows
        // at y 10, 60 and 110. The bounds are exactly 10 + 4 x 50 by 10 + 3 x 50: three full rows
        // show. The pixel values and page steps in the tests depend on this.
        Grid->SetBounds(0, 0, 210, 160);
        Grid->SetEnableMultiSelect(true);
        Grid->OnImageSelect = [this](TObject*, int32_t I) { Notices.push_back("+" + std::to_string(I)); };
        Grid->OnImageDeselect = [this](TObject*, int32_t I) { Notices.push_back("-" + std::to_string(I)); };
    }

    // Press and release share one point and one set of modifiers. Both are needed, as the grid
    // selects at the press or at the release depending on its options.
    void Click(int32_t Index, TShiftState Shift = {})
    {
        const TPoint P = CellPoint(Index);
        SimulateMouseDown(*Grid, mbLeft, P.X, P.Y, Shift);
        SimulateMouseUp(*Grid, mbLeft, P.X, P.Y, Shift);
    }
};

}  // namespace

TEST_F(GridSelect, ShiftBuildsARangeAndCtrlTakesOneOut)
{
    AddImages(12);
    // The plain click sets the anchor from which the Shift click extends the range.
    Click(2);
    Click(5, TShiftState{ssShift});
    EXPECT_EQ(Selection(), (std::vector<int32_t>{2, 3, 4, 5}));
    EXPECT_EQ(Grid->CurrentImage(), 5);
    Click(3, TShiftState{ssCtrl});
    EXPECT_EQ(Selection(), (std::vector<int32_t>{2, 4, 5}));
    EXPECT_EQ(Notices.back(), "-3");
    // A Shift range backwards from the anchor.
    Click(6);
    // The range is listed from the anchor to the clicked image, so it comes out as 6, 5, 4 and not
    // in ascending order.
    Click(4, TShiftState{ssShift});
    EXPECT_EQ(Selection(), (std::vector<int32_t>{6, 5, 4}));
    // A plain click on one of the selected keeps nothing but it.
    Click(5);
    EXPECT_EQ(Selection(), (std::vector<int32_t>{5}));
    EXPECT_EQ(Grid->CurrentImage(), 5);
}

TEST_F(GridSelect, LeaveOneSelectedKeepsTheLastOne)
{
    AddImages(4);
    Grid->SetMultiSelectionOptions(TIEMultiSelectionOptions{iemoLeaveOneSelected});
    Click(1);
    // Ctrl on the only selected image would normally take it out; the option refuses that. Once
    // the option is cleared, the same click below empties the selection and leaves no current
    // image.
    Click(1, TShiftState{ssCtrl});
    EXPECT_EQ(Selection(), (std::vector<int32_t>{1}));
    EXPECT_EQ(Grid->CurrentImage(), 1);
    Grid->SetMultiSelectionOptions({});
    Click(1, TShiftState{ssCtrl});
    EXPECT_TRUE(Selection().empty());
    EXPECT_EQ(Grid->CurrentImage(), -1);
}

TEST_F(GridSelect, RegionRangesTakeTheRectangleOfCells)
{
    AddImages(12);
    Grid->SetMultiSelectionOptions(TIEMultiSelectionOptions{iemoRegion});
    Click(1);
    Click(10, TShiftState{ssShift});
    // Image 1 is in row 0, column 1 and image 10 in row 2, column 2, so columns 1 and 2 of rows 0
    // to 2 are taken, row by row. Without the option the range would be all of 1 to 10.
    EXPECT_EQ(Selection(), (std::vector<int32_t>{1, 2, 5, 6, 9, 10}));
    EXPECT_EQ(Grid->CurrentImage(), 10);
}

TEST_F(GridSelect, DraggingWithTheButtonHeldSelectsARange)
{
    AddImages(12);
    const TPoint A = CellPoint(1);
    const TPoint B = CellPoint(3);
    SimulateMouseDown(*Grid, mbLeft, A.X, A.Y);
    // The pointer jumps from cell 1 to cell 3 in one step. Image 2 is selected all the same,
    // because the range runs from the pressed cell and does not depend on the cells crossed.
    SimulateMouseMove(*Grid, B.X, B.Y, TShiftState{ssLeft});
    SimulateMouseUp(*Grid, mbLeft, B.X, B.Y);
    EXPECT_EQ(Selection(), (std::vector<int32_t>{1, 2, 3}));
}

TEST_F(GridSelect, BatchesListWithoutNoticesAndEndOnTheLast)
{
    AddImages(6);
    // Inside a batch SetSelectedImage adds to the list instead of replacing it, and no image is
    // current until EndSelectImages.
    Grid->BeginSelectImages();
    Grid->SetSelectedImage(4);
    Grid->SetSelectedImage(2);
    Grid->SetSelectedImage(4);
    EXPECT_EQ(Grid->CurrentImage(), -1);
    Grid->EndSelectImages();
    EXPECT_EQ(Selection(), (std::vector<int32_t>{4, 2})) << "an index is listed once";
    // The current image is the last entry of the list, 2, and not the last index passed in, 4,
    // which was already listed.
    EXPECT_EQ(Grid->CurrentImage(), 2);
    EXPECT_TRUE(Notices.empty());
    EXPECT_TRUE(Grid->IsSelected(4));
    EXPECT_FALSE(Grid->IsSelected(3));
    EXPECT_EQ(Grid->GetSelectedImages(1), 2);
    // A position past the end of the selection reads -1.
    EXPECT_EQ(Grid->GetSelectedImages(2), -1);

    Grid->SelectAll();
    EXPECT_EQ(Selection(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(Grid->CurrentImage(), 5);
    Grid->DeselectAll();
    EXPECT_EQ(Grid->GetSelectedCount(), 0);
    EXPECT_EQ(Grid->CurrentImage(), -1);
    EXPECT_TRUE(Notices.empty()) << "programmatic selection is silent";
}

TEST_F(GridSelect, WithoutMouseInteractionAClickSelectsAtItsRelease)
{
    AddImages(6);
    // With no interaction set, the press does nothing and the release selects, with exactly one
    // notice.
    Grid->SetMouseInteract({});
    const TPoint P = CellPoint(2);
    SimulateMouseDown(*Grid, mbLeft, P.X, P.Y);
    EXPECT_FALSE(Grid->IsSelected(2));
    SimulateMouseUp(*Grid, mbLeft, P.X, P.Y);
    EXPECT_TRUE(Grid->IsSelected(2));
    EXPECT_EQ(Notices, (std::vector<std::string>{"+2"}));

    // Select on release with the option: a press selects nothing.
    Grid->SetMouseInteract(TIEMMouseInteract{mmiSelect});
    // Mouse selection is on again, but this option moves it to the release. The plain click then
    // replaces image 2 with 4.
    Grid->SetMultiSelectionOptions(TIEMultiSelectionOptions{iemoSelectOnMouseUp});
    const TPoint Q = CellPoint(4);
    SimulateMouseDown(*Grid, mbLeft, Q.X, Q.Y);
    EXPECT_FALSE(Grid->IsSelected(4));
    SimulateMouseUp(*Grid, mbLeft, Q.X, Q.Y);
    EXPECT_EQ(Selection(), (std::vector<int32_t>{4}));
}

TEST_F(GridSelect, HitTestsOfCellsGapsAndBeyond)
{
    AddImages(6);  // row 0: 0..3, row 1: 4, 5
    struct Case {
        int32_t X, Y;
        // Image is -1 where no cell is hit, while Insertion names a place between 0 and the image
        // count everywhere in the table. Inside a cell it is that cell's own index; right of row 0
        // it is 4, the start of the next row.
        int32_t Image;
        int32_t Insertion;
    };
    const Case Cases[] = {
        {15, 15, 0, 0},     // in cell 0
        {49, 49, 0, 0},     // its last pixel
        {55, 20, -1, 1},    // gap before cell 1
        {65, 20, 1, 1},     // in cell 1
        {205, 20, -1, 4},   // right of the last column
        {500, 20, -1, 4},   // far right
        {65, 70, 5, 5},     // row 1, cell 5
        {115, 70, -1, 6},   // row 1 past the last image
        {20, 150, -1, 6},   // below everything
        {-30, -30, -1, 0},  // above and left
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(Grid->ImageAtPos(C.X, C.Y), C.Image) << C.X << "," << C.Y;
        EXPECT_EQ(Grid->InsertionIndexAtPos(C.X, C.Y), C.Insertion) << C.X << "," << C.Y;
    }
}

// Taking {2, 0} to 2: picture 1 is the only unselected one before the target, then come 2 and 0,
// then 3. The block lands at positions 1 and 2, and the selection follows it there.
TEST_F(GridSelect, MovingTheSelectionCountsPositionsBeforeTheMove)
{
    struct Case {
        std::vector<int32_t> Selected;
        int32_t Target;
        std::vector<int32_t> Order;
        std::vector<int32_t> Selection;
        // After a move the first picture of the block is current, although the batch had made the
        // last one current. A refused move leaves the current image alone, hence 2 in the last
        // case.
        int32_t Current;
    };
    const Case Cases[] = {
        {{3, 1}, 0, {3, 1, 0, 2}, {0, 1}, 0},
        {{0, 2}, 4, {1, 3, 0, 2}, {2, 3}, 2},
        {{1}, 3, {0, 2, 1, 3}, {2}, 2},
        {{2, 0}, 2, {1, 2, 0, 3}, {1, 2}, 1},
        {{1, 2}, 5, {0, 1, 2, 3}, {1, 2}, 2},  // beyond the count: nothing
    };
    for (const Case& C : Cases) {
        // All cases share one grid, so it is emptied and refilled to bring back the starting
        // order.
        Grid->ClearImages();
        AddImages(4);
        Grid->BeginSelectImages();
        for (int32_t S : C.Selected)
            Grid->SetSelectedImage(S);
        Grid->EndSelectImages();
        Grid->MoveSelectedImagesTo(C.Target);
        EXPECT_EQ(IDs(), C.Order) << "to " << C.Target;
        EXPECT_EQ(Selection(), C.Selection) << "to " << C.Target;
        EXPECT_EQ(Grid->CurrentImage(), C.Current) << "to " << C.Target;
    }
    // Only a current image: it moves alone and stays current.
    Grid->ClearImages();
    AddImages(4);
    // With multi-selection off the selection list stays empty, and the move falls back on the
    // current image.
    Grid->SetEnableMultiSelect(false);
    Grid->SetSelectedImage(0);
    Grid->MoveSelectedImagesTo(4);
    EXPECT_EQ(IDs(), (std::vector<int32_t>{1, 2, 3, 0}));
    EXPECT_EQ(Grid->CurrentImage(), 3);
    EXPECT_TRUE(Selection().empty());
}

TEST_F(GridSelect, NavigationKeysMoveTheSelectionAndScrollItIntoView)
{
    AddImages(30);  // 8 rows of 4; three rows fit
    struct Case {
        int32_t From;
        uint16_t Key;
        int32_t To;
    };
    // Up and Down step by 4 and stay put if there is no image there: 28 + 4 is past 29. A page is
    // three rows, 12 images, and is cut to the ends: 27 + 12 gives 29 and 2 - 12 gives 0.
    const Case Cases[] = {
        {5, VK_RIGHT, 6},   {5, VK_LEFT, 4},    {5, VK_DOWN, 9},   {5, VK_UP, 1},
        {1, VK_UP, 1},      {28, VK_DOWN, 28},  {5, VK_HOME, 0},   {5, VK_END, 29},
        {5, VK_NEXT, 17},   {27, VK_NEXT, 29},  {17, VK_PRIOR, 5}, {2, VK_PRIOR, 0},
        {0, VK_LEFT, 0},
    };
    for (const Case& C : Cases) {
        Grid->SetSelectedImage(C.From);
        uint16_t Key = C.Key;
        SimulateKeyDown(*Grid, Key);
        EXPECT_EQ(Grid->CurrentImage(), C.To) << "from " << C.From << " key " << C.Key;
        const TVevuzIzMViewImage* R = Grid->ImageRecord(C.To);
        // Y is a position in the whole list of rows, so the scroll offset is taken off first. The
        // cell's top must not be above the view, nor its bottom, 40 pixels lower, below it.
        EXPECT_GE(R->Y - Grid->ViewY(), 0) << "the cell is in view";
        EXPECT_LE(R->Y - Grid->ViewY() + 40, Grid->ClientHeight()) << "the cell is in view";
    }
    // Home on a grid scrolled to its end.
    Grid->SetSelectedImage(29);
    Grid->SetViewY(Grid->MaxViewY());
    // The view has to start scrolled, or the zero offsets below would prove nothing about Home.
    ASSERT_GT(Grid->ViewY(), 0);
    SimulateKeyDown(*Grid, VK_HOME);
    EXPECT_EQ(Grid->CurrentImage(), 0);
    EXPECT_EQ(Grid->ViewX(), 0);
    // Home goes to the very top. Cell 0 begins at y 10, so an offset of 10 would already show it
    // whole, but the border has to be visible too.
    EXPECT_EQ(Grid->ViewY(), 0);

    // Shift adds to the selection.
    Grid->SetSelectedImage(8);
    SimulateKeyDown(*Grid, VK_RIGHT, TShiftState{ssShift});
    SimulateKeyDown(*Grid, VK_RIGHT, TShiftState{ssShift});
    EXPECT_EQ(Selection(), (std::vector<int32_t>{8, 9, 10}));

    // Without the key interaction nothing moves.
    Grid->SetKeyInteract({});
    SimulateKeyDown(*Grid, VK_RIGHT);
    EXPECT_EQ(Grid->CurrentImage(), 10);
}

TEST_F(GridSelect, DraggingTheSelectionReordersThePictures)
{
    // The program's way: no built-in mouse selection, a drag started from
    // the mouse handler, the drop moving the selection to the insertion
    // index, the end of the drag ending the grid's drag.
    AddImages(8);
    Grid->SetMouseInteract({});
    // The handler runs inside the first move with the button held, so the drag begins there and
    // not at the press.
    Grid->OnMouseMove = [this](TObject*, TShiftState Shift, int32_t, int32_t) {
        if (Shift.Contains(ssLeft)) {
            Grid->SetMouseInteract({});
            Grid->BeginImageDrag(true, 0);
        }
    };
    Grid->OnDragOver = [this](TObject*, TObject* Source, int32_t X, int32_t Y, TDragState, bool& Accept) {
        // A drop is accepted only from this grid, with something selected, and where the picture
        // at the insertion index is not itself selected.
        Accept = Source == Grid && Grid->GetSelectedCount() > 0 && !Grid->IsSelected(Grid->InsertionIndexAtPos(X, Y));
    };
    Grid->OnDragDrop = [this](TObject*, TObject*, int32_t X, int32_t Y) {
        Grid->MoveSelectedImagesTo(Grid->InsertionIndexAtPos(X, Y));
    };
    // This also brings mouse selection back, which the test uses below as evidence that the end
    // event came.
    Grid->OnEndDrag = [this](TObject*, TObject*, int32_t, int32_t) {
        Grid->EndImageDrag();
        Grid->SetMouseInteract(TIEMMouseInteract{mmiSelect});
    };
    Click(0);
    Click(1, TShiftState{ssCtrl});
    ASSERT_EQ(Selection(), (std::vector<int32_t>{0, 1}));
    // The set-up clicks left notices behind; without clearing them the check at the end could not
    // speak for the drag alone.
    Notices.clear();

    const TPoint From = CellPoint(1);
    const TPoint To = CellPoint(3, 45, 5);  // right of cell 3: after the row
    SimulateMouseDown(*Grid, mbLeft, From.X, From.Y);
    // The first short move starts the drag, the second carries it to the target and the release
    // drops it. The insertion index there is 4: pictures 2 and 3 stay in front, 0 and 1 follow,
    // and the block ends at positions 2 and 3.
    SimulateMouseMove(*Grid, From.X + 3, From.Y, TShiftState{ssLeft});
    EXPECT_TRUE(Grid->ImageDragging());
    SimulateMouseMove(*Grid, To.X, To.Y, TShiftState{ssLeft});
    SimulateMouseUp(*Grid, mbLeft, To.X, To.Y);
    EXPECT_FALSE(Grid->ImageDragging());
    EXPECT_EQ(IDs(), (std::vector<int32_t>{2, 3, 0, 1, 4, 5, 6, 7}));
    EXPECT_EQ(Selection(), (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(Grid->MouseInteract(), TIEMMouseInteract{mmiSelect});
    EXPECT_TRUE(Notices.empty()) << "the release of a drag selects nothing";

    // Dropping onto a selected picture is refused: nothing moves.
    const TPoint Onto = CellPoint(3);
    SimulateMouseDown(*Grid, mbLeft, Onto.X, Onto.Y);
    SimulateMouseMove(*Grid, Onto.X + 3, Onto.Y, TShiftState{ssLeft});
    SimulateMouseUp(*Grid, mbLeft, Onto.X + 3, Onto.Y);
    EXPECT_EQ(IDs(), (std::vector<int32_t>{2, 3, 0, 1, 4, 5, 6, 7}));
}

TEST_F(GridSelect, DraggingWithScrollInteractionMovesTheView)
{
    AddImages(40);
    Grid->SetMouseInteract(TIEMMouseInteract{mmiScroll});
    std::vector<int32_t> Changes;
    Grid->OnViewChange = [&](TObject*, int32_t Change) { Changes.push_back(Change); };
    SimulateMouseDown(*Grid, mbLeft, 100, 120);
    SimulateMouseMove(*Grid, 100, 60, TShiftState{ssLeft});
    // The offset follows the distance from the press point: 120 - 60 gives 60, and 120 - 300 is
    // negative and becomes 0. The release at 20 gives 120 - 20 = 100, whereas counting from the
    // previous position would give 280.
    EXPECT_EQ(Grid->ViewY(), 60);
    SimulateMouseMove(*Grid, 100, 300, TShiftState{ssLeft});
    EXPECT_EQ(Grid->ViewY(), 0) << "held to the limits";
    SimulateMouseUp(*Grid, mbLeft, 100, 20);
    EXPECT_EQ(Grid->ViewY(), 100);
    // The view stands at 60, 0 and 100 in turn, but exactly two notices are expected.
    EXPECT_EQ(Changes.size(), 2u);
}

TEST_F(GridSelect, ACancelledDragDoesNotStopLaterClicksFromSelecting)
{
    AddImages(4);
    Grid->SetMouseInteract({});
    Grid->OnMouseMove = [this](TObject*, TShiftState Shift, int32_t, int32_t) {
        if (Shift.Contains(ssLeft))
            Grid->BeginImageDrag(true, 0);
    };
    const TPoint P = CellPoint(1);
    SimulateMouseDown(*Grid, mbLeft, P.X, P.Y);
    SimulateMouseMove(*Grid, P.X + 2, P.Y, TShiftState{ssLeft});
    ASSERT_TRUE(Grid->ImageDragging());
    SimulateKeyDown(*Grid, VK_ESCAPE);  // cancelled; nobody calls EndImageDrag
    // With the handler gone the next click cannot start another drag. Mouse interaction is still
    // empty, so this click selects at its release, which state left over from the cancelled drag
    // must not suppress.
    Grid->OnMouseMove = nullptr;
    Click(2);
    EXPECT_TRUE(Grid->IsSelected(2));
    EXPECT_FALSE(Grid->ImageDragging());
}

TEST_F(GridSelect, RandomInputKeepsTheSelectionWellFormed)
{
    // Clicks with every modifier, drags, keys, moves and deletions in a
    // random order: the selection never lists an index twice or one
    // outside the list, the current image and the origin stay in range.
    AddImages(20);
    Grid->SetMultiSelectionOptions(TIEMultiSelectionOptions{iemoRegion});
    uint32_t Seed = 12345;
    // A small generator with a fixed seed makes every run take the same steps. Unsigned overflow
    // wraps by definition, and the shift drops the low bits, which repeat soonest in such a
    // generator. N must not be 0.
    const auto Next = [&Seed](uint32_t N) {
        Seed = Seed * 1664525u + 1013904223u;
        return (Seed >> 8) % N;
    };
    const TShiftState Shifts[] = {{}, TShiftState{ssShift}, TShiftState{ssCtrl}, TShiftState{ssShift, ssCtrl}};
    const uint16_t Keys[] = {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_HOME, VK_END, VK_PRIOR, VK_NEXT};
    for (int32_t Step = 0; Step < 600; ++Step) {
        const int32_t Count = Grid->GetImageCount();
        // The seven outcomes give mouse input two shares and the other five branches one each.
        switch (Next(7)) {
        case 0:
        case 1: {
            // The ranges, -5 to 214 and -5 to 164, reach a few pixels past each edge of the grid,
            // so presses outside the cells and outside the bounds occur too.
            const int32_t X = int32_t(Next(220)) - 5, Y = int32_t(Next(170)) - 5;
            const TShiftState S = Shifts[Next(4)];
            SimulateMouseDown(*Grid, mbLeft, X, Y, S);
            if (Next(2))
                SimulateMouseMove(*Grid, int32_t(Next(220)), int32_t(Next(170)), TShiftState{ssLeft});
            SimulateMouseUp(*Grid, mbLeft, X, Y, S);
            break;
        }
        case 2:
            SimulateKeyDown(*Grid, Keys[Next(8)], Shifts[Next(4)]);
            break;
        case 3:
            // Targets run up to Count + 1, one beyond the last valid position, so refused moves
            // are part of the mix.
            Grid->MoveSelectedImagesTo(int32_t(Next(uint32_t(Count + 2))));
            break;
        case 4:
            // The last image is never deleted, so the grid never becomes empty. Otherwise an index
            // up to Count is selected, which includes the one just past the end.
            if (Count > 1 && Next(4) == 0)
                Grid->DeleteImage(int32_t(Next(uint32_t(Count))));
            else
                Grid->SetSelectedImage(int32_t(Next(uint32_t(Count + 1))));
            break;
        case 5:
            // Offsets up to 399 exceed what 30 images can scroll, 8 rows x 50 + 10 - 160 = 250, so
            // the limit on the view is tested as well.
            if (Next(3) == 0)
                Grid->SelectAll();
            else
                Grid->SetViewY(int32_t(Next(400)));
            break;
        default:
            // Growth stops at 30 images, which also keeps the pairwise comparison below short.
            if (Count < 30)
                Grid->SetImageID(Grid->AppendImage(), 100 + Step);
            break;
        }
        const std::vector<int32_t> S = Selection();
        for (size_t I = 0; I < S.size(); ++I) {
            ASSERT_GE(S[I], 0) << "step " << Step;
            ASSERT_LT(S[I], Grid->GetImageCount()) << "step " << Step;
            // Each entry is compared with those after it, which finds any repeat whatever the
            // order of the list.
            for (size_t J = I + 1; J < S.size(); ++J)
                ASSERT_NE(S[I], S[J]) << "step " << Step;
        }
        // -1 stands for no current image and is allowed; an index equal to the count is not, even
        // right after a deletion.
        ASSERT_GE(Grid->CurrentImage(), -1) << "step " << Step;
        ASSERT_LT(Grid->CurrentImage(), Grid->GetImageCount()) << "step " << Step;
        ASSERT_GE(Grid->ViewY(), 0);
        ASSERT_LE(Grid->ViewY(), Grid->MaxViewY());
    }
}
