#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/windowing/input/input_simulation.h"
#include "platform/windowing/controls/scroll_bars.h"
#include "tests/views/grid/grid_layout_test_support.h"

using namespace gridview;

namespace {

SCROLLINFO BarInfo(TVevuzIzMView& Grid, int32_t Bar)
{
    SCROLLINFO Info;
    Info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    GetWindowScrollInfo(&Grid, Bar, Info);
    return Info;
}

}  // namespace

using GridLayout = GridFixture;

TEST_F(GridLayout, ColumnsAndCellPositions)
{
    struct Case {
        int32_t GridWidth;
        int32_t ClientWidth;
        int32_t Columns;
        std::vector<int32_t> Xs;  // of the first cells
        std::vector<int32_t> Rows;
    };
    const Case Cases[] = {
        {-1, 547, 6, {6, 92, 178, 264, 350, 436, 6}, {0, 0, 0, 0, 0, 0, 1}},
        // Narrower than one cell with its borders: one endless row.
        {-1, 91, 0, {6, 92, 178}, {0, 0, 0}},
        {-1, 92, 1, {6, 6, 6}, {0, 1, 2}},
        {0, 547, 0, {6, 92, 178, 264, 350, 436, 522}, {0, 0, 0, 0, 0, 0, 0}},
        // Negative widths other than -1 act as 0.
        {-7, 547, 0, {6, 92, 178}, {0, 0, 0}},
        {2, 547, 2, {6, 92, 6, 92}, {0, 0, 1, 1}},
    };
    AddImages(7);
    Grid->SetScrollBars(ssNone);
    Grid->SetThumbWidth(80);
    Grid->SetThumbHeight(80);
    Grid->SetHorizBorder(6);
    Grid->SetVertBorder(6);
    for (const Case& C : Cases) {
        Grid->SetBounds(0, 0, C.ClientWidth, 400);
        Grid->SetGridWidth(C.GridWidth);
        EXPECT_EQ(Grid->ColumnCount(), C.Columns) << C.GridWidth << " on " << C.ClientWidth;
        for (size_t I = 0; I < C.Xs.size(); ++I) {
            EXPECT_EQ(Grid->ImageRecord(int32_t(I))->X, C.Xs[I]) << C.GridWidth << " cell " << I;
            EXPECT_EQ(Grid->ImageRecord(int32_t(I))->Y, 6 + 86 * C.Rows[I]) << C.GridWidth << " cell " << I;
            EXPECT_EQ(Grid->GetImageRow(int32_t(I)), C.Rows[I]);
        }
    }
}

TEST_F(GridLayout, SettersRefuseNegativeBordersAndCellsBelowOnePixel)
{
    Grid->SetHorizBorder(-1);
    Grid->SetVertBorder(-3);
    EXPECT_EQ(Grid->HorizBorder(), 4);
    EXPECT_EQ(Grid->VertBorder(), 4);
    Grid->SetHorizBorder(0);
    EXPECT_EQ(Grid->HorizBorder(), 0);
    Grid->SetThumbWidth(0);
    Grid->SetThumbHeight(-5);
    EXPECT_GE(Grid->ThumbWidth(), 1);
    EXPECT_GE(Grid->ThumbHeight(), 1);
    AddImages(3);
    EXPECT_EQ(Grid->ImageAtPos(-10, -10), -1);
}

TEST_F(GridLayout, AVerticalBarThatAppearsNarrowsTheColumns)
{
    // 30 cells of 50 + 10 on a 190 x 190 grid: three columns need ten rows,
    // the vertical bar takes 16 pixels, two columns remain, fifteen rows.
    Grid->SetThumbWidth(50);
    Grid->SetThumbHeight(50);
    Grid->SetHorizBorder(10);
    Grid->SetVertBorder(10);
    Grid->SetGridWidth(-1);
    Grid->SetBounds(0, 0, 190, 190);
    AddImages(30);
    EXPECT_TRUE(WindowScrollBarVisible(Grid, SB_VERT));
    EXPECT_FALSE(WindowScrollBarVisible(Grid, SB_HORZ));
    EXPECT_EQ(Grid->ClientWidth(), 190 - WindowScrollBarSize);
    EXPECT_EQ(Grid->ColumnCount(), 2);
    EXPECT_EQ(Grid->ExtentY(), 14 * 60 + 10 + 60);
    EXPECT_EQ(Grid->MaxViewY(), 910 - 190);
    EXPECT_DOUBLE_EQ(Grid->VScrollScale(), (190.0 + 720.0 - 1.0) / 65536.0);
    const SCROLLINFO V = BarInfo(*Grid, SB_VERT);
    EXPECT_EQ(V.nMin, 0);
    EXPECT_EQ(V.nMax, 65535);
    EXPECT_EQ(V.nPage, uint32_t(190.0 / Grid->VScrollScale()));

    // Fewer images: the bar goes and three columns come back.
    Grid->LockPaint();
    while (Grid->GetImageCount() > 6)
        Grid->DeleteImage(Grid->GetImageCount() - 1);
    Grid->UnlockPaint();
    EXPECT_FALSE(WindowScrollBarVisible(Grid, SB_VERT));
    EXPECT_EQ(Grid->ColumnCount(), 3);
    EXPECT_EQ(Grid->MaxViewY(), 0);
}

TEST_F(GridLayout, AVerticalBarCanBringTheHorizontalOne)
{
    // Three fixed columns fill the 190 pixels exactly until the vertical
    // bar takes its width; then the horizontal bar is needed as well.
    Grid->SetThumbWidth(50);
    Grid->SetThumbHeight(50);
    Grid->SetHorizBorder(10);
    Grid->SetVertBorder(10);
    Grid->SetGridWidth(3);
    Grid->SetBounds(0, 0, 190, 190);
    AddImages(12);
    EXPECT_TRUE(WindowScrollBarVisible(Grid, SB_VERT));
    EXPECT_TRUE(WindowScrollBarVisible(Grid, SB_HORZ));
    EXPECT_EQ(Grid->MaxViewX(), 190 - (190 - WindowScrollBarSize));
    EXPECT_EQ(Grid->MaxViewY(), 4 * 60 + 10 - (190 - WindowScrollBarSize));

    // Only the vertical bar is allowed: the horizontal one stays away.
    Grid->SetScrollBars(ssVertical);
    EXPECT_FALSE(WindowScrollBarVisible(Grid, SB_HORZ));
    EXPECT_TRUE(WindowScrollBarVisible(Grid, SB_VERT));
}

TEST_F(GridLayout, OriginIsHeldToItsLimitsAndFollowsTheList)
{
    Grid->SetThumbWidth(50);
    Grid->SetThumbHeight(50);
    Grid->SetHorizBorder(10);
    Grid->SetVertBorder(10);
    Grid->SetGridWidth(2);
    Grid->SetBounds(0, 0, 200, 200);
    AddImages(20);
    const int32_t Limit = Grid->MaxViewY();
    ASSERT_GT(Limit, 0);
    Grid->SetViewY(-40);
    EXPECT_EQ(Grid->ViewY(), 0);
    Grid->SetViewY(Limit + 1000);
    EXPECT_EQ(Grid->ViewY(), Limit);
    const SCROLLINFO V = BarInfo(*Grid, SB_VERT);
    // The bar holds its thumb inside the range less the page.
    EXPECT_EQ(V.nPos, std::min(int32_t(Limit / Grid->VScrollScale()), 65536 - int32_t(V.nPage)));
    EXPECT_GT(V.nPos, 65536 - int32_t(V.nPage) - 200);
    // The list shrinks under a scrolled grid: the origin comes down.
    Grid->LockPaint();
    while (Grid->GetImageCount() > 4)
        Grid->DeleteImage(0);
    Grid->UnlockPaint();
    EXPECT_EQ(Grid->ViewY(), Grid->MaxViewY());
}

TEST_F(GridLayout, UnlockingAnUnlockedGridStillLaysOut)
{
    AddImages(2);
    int32_t Layouts = 0;
    // The grid outlives this body (the fixture owns it): the handler goes
    // before Layouts does.
    const auto Handle = Grid->RegisterBitmapChangeHandler([&](TComponent*, TIEView*, bool) { ++Layouts; }, nullptr);
    EXPECT_EQ(Grid->UnlockPaint(), 0);
    EXPECT_EQ(Layouts, 1);
    Grid->LockPaint();
    Grid->LockPaint();
    EXPECT_EQ(Grid->DecPaintLock(), 1);
    Grid->UpdateLayout();  // locked: nothing
    EXPECT_EQ(Layouts, 1);
    EXPECT_EQ(Grid->UnlockPaint(), 0);
    EXPECT_EQ(Layouts, 2);
    Grid->UnregisterBitmapChangeHandler(Handle);
}

TEST_F(GridLayout, ScrollBarCodesWheelAndTouchpadStepsMoveTheOrigin)
{
    Grid->SetThumbWidth(50);
    Grid->SetThumbHeight(50);
    Grid->SetHorizBorder(10);
    Grid->SetVertBorder(10);
    Grid->SetGridWidth(2);
    Grid->SetBounds(0, 0, 200, 200);
    AddImages(40);
    std::vector<int32_t> Changes;
    Grid->OnViewChange = [&](TObject*, int32_t Change) { Changes.push_back(Change); };
    const int32_t Limit = Grid->MaxViewY();
    struct Case {
        int32_t Code;
        int32_t Pos;
        int32_t From;
        int32_t Expected;
    };
    const Case Cases[] = {
        {SB_LINEDOWN, 0, 0, 60},
        {SB_LINEUP, 0, 100, 40},
        {SB_PAGEDOWN, 0, 0, 200},
        {SB_PAGEUP, 0, 30, 0},
        {SB_BOTTOM, 0, 0, Limit},
        {SB_TOP, 0, 300, 0},
        {SB_THUMBTRACK, 1000, 0, int32_t(1000 * Grid->VScrollScale())},
        {SB_THUMBPOSITION, 65535, 0, Limit},
        {SB_ENDSCROLL, 0, 77, 77},
    };
    for (const Case& C : Cases) {
        Grid->SetViewY(C.From);
        Grid->Perform(WM_VSCROLL, (intptr_t(C.Pos) << 16) | C.Code, 0);
        EXPECT_EQ(Grid->ViewY(), C.Expected) << "code " << C.Code;
    }
    EXPECT_EQ(Changes.size(), std::size(Cases));

    // The bar itself, clicked by the user.
    Grid->SetViewY(0);
    SimulateScrollBarAction(*Grid, SB_VERT, SB_LINEDOWN);
    EXPECT_EQ(Grid->ViewY(), 60);

    // Thumb tracking off: only the release moves the grid.
    Grid->VerticalScrollBarParams().TrackThumb = false;
    Grid->Perform(WM_VSCROLL, (intptr_t(2000) << 16) | SB_THUMBTRACK, 0);
    EXPECT_EQ(Grid->ViewY(), 60);

    // The wheel: a notch a row; touchpad steps add up to one.
    Grid->SetViewY(120);
    SimulateMouseWheel(*Grid, 10, 10, -120);
    EXPECT_EQ(Grid->ViewY(), 180);
    SimulateMouseWheel(*Grid, 10, 10, 120);
    EXPECT_EQ(Grid->ViewY(), 120);
    for (int32_t I = 0; I < 3; ++I)
        SimulateMouseWheel(*Grid, 10, 10, -40);
    EXPECT_EQ(Grid->ViewY(), 180);
    SimulateMouseWheel(*Grid, 10, 10, -60);
    SimulateMouseWheel(*Grid, 10, 10, 30);  // a turn back starts counting anew
    SimulateMouseWheel(*Grid, 10, 10, -60);
    EXPECT_EQ(Grid->ViewY(), 180);
}

TEST_F(GridLayout, ProgrammaticScrollingTellsNobody)
{
    AddImages(40);
    Grid->SetBounds(0, 0, 200, 200);
    int32_t Changes = 0;
    Grid->OnViewChange = [&](TObject*, int32_t) { ++Changes; };
    Grid->SetViewY(100);
    Grid->SetViewXY(0, 0);
    EXPECT_EQ(Changes, 0);
}
