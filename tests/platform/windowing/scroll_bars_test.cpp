/*
 * Drives window scroll bars through the table of standard functions and through simulated user
 * actions. Setting a bar changes its stored state directly, while a user action only sends
 * messages to the window, which must set the new position itself. ScrollingWindow plays such a
 * window: it records what it hears and answers some of the codes. Showing a bar also shrinks the
 * client area, and positions are clamped to the range less the page.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/windowing/controls/controls_base.h"
#include "platform/windowing/input/input_simulation.h"
#include "platform/windowing/controls/scroll_bars.h"

namespace {

// A window that answers its scroll messages by moving the bar, as a view does.
struct ScrollingWindow : TCustomControl {
    explicit ScrollingWindow() : TCustomControl(nullptr) { SetBounds(0, 0, 200, 100); }
    struct Heard {
        uint32_t Msg;
        int32_t Code;
        int32_t Pos;
    };
    std::vector<Heard> Messages;
    void WndProc(TMessage& M) override
    {
        if (M.Msg == WM_VSCROLL || M.Msg == WM_HSCROLL) {
            const int32_t Code = static_cast<int32_t>(M.WParam & 0xFFFF);
            // The code sits in the low 16 bits of WParam and the position in the next 16, so a
            // thumb message can carry positions only from 0 to 65535.
            const int32_t Pos = static_cast<int32_t>((M.WParam >> 16) & 0xFFFF);
            Messages.push_back({M.Msg, Code, Pos});
            if (Code == SB_THUMBTRACK || Code == SB_LINEDOWN) {
                SCROLLINFO Info;
                // Setting the position alone leaves the bar's range and page as they were.
                Info.fMask = SIF_POS;
                // A line down goes to 7, not to the next position: from 3 a bar stepping by itself
                // would reach 4, so 7 proves that the window's answer was used.
                Info.nPos = Code == SB_LINEDOWN ? 7 : Pos;
                StandardScrollBarFunctions().SetScrollInfo(this, M.Msg == WM_VSCROLL ? SB_VERT : SB_HORZ, Info, true);
            }
            return;
        }
        TCustomControl::WndProc(M);
    }
};

SCROLLINFO RangeInfo(int32_t Min, int32_t Max, uint32_t Page, int32_t Pos)
{
    SCROLLINFO Info;
    Info.cbSize = sizeof Info;
    Info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    Info.nMin = Min;
    Info.nMax = Max;
    Info.nPage = Page;
    Info.nPos = Pos;
    return Info;
}

int32_t PosOf(ScrollingWindow& W, int32_t Bar)
{
    SCROLLINFO Info;
    Info.fMask = SIF_POS;
    EXPECT_TRUE(GetWindowScrollInfo(&W, Bar, Info));
    return Info.nPos;
}

}  // namespace

TEST(ScrollBars, NoWindowNoBarAndNoFlatBars)
{
    const TScrollBarFunctions& Standard = StandardScrollBarFunctions();
    SCROLLINFO Info = RangeInfo(0, 10, 0, 5);
    // With no window there is nothing to hold the position, so the result is 0 and not the 5 asked
    // for.
    EXPECT_EQ(Standard.SetScrollInfo(nullptr, SB_VERT, Info, true), 0);
    EXPECT_FALSE(Standard.EnableScrollBar(nullptr, SB_VERT, ESB_ENABLE_BOTH));
    EXPECT_FALSE(Standard.ShowScrollBar(nullptr, SB_VERT, true));
    const TScrollBarFunctions& Flat = FlatScrollBarFunctions();
    // The flat table exists but its entries are null, so a caller has to test an entry before
    // calling through it.
    EXPECT_EQ(Flat.SetScrollInfo, nullptr);
    EXPECT_EQ(Flat.EnableScrollBar, nullptr);
    EXPECT_EQ(Flat.ShowScrollBar, nullptr);
}

TEST(ScrollBars, ShownBarsTakeTheirWidthFromTheClientArea)
{
    ScrollingWindow W;
    const TScrollBarFunctions& S = StandardScrollBarFunctions();
    EXPECT_EQ(W.ClientWidth(), 200);
    ASSERT_TRUE(S.ShowScrollBar(&W, SB_VERT, true));
    EXPECT_EQ(W.ClientWidth(), 200 - WindowScrollBarSize);
    EXPECT_EQ(W.ClientHeight(), 100);
    EXPECT_TRUE(WindowScrollBarVisible(&W, SB_VERT));
    // The vertical bar is already showing; asking for both adds the horizontal one, which takes
    // its thickness from the height.
    ASSERT_TRUE(S.ShowScrollBar(&W, SB_BOTH, true));
    EXPECT_EQ(W.ClientHeight(), 100 - WindowScrollBarSize);
    ASSERT_TRUE(S.ShowScrollBar(&W, SB_BOTH, false));
    EXPECT_EQ(W.ClientWidth(), 200);
    EXPECT_EQ(W.ClientHeight(), 100);
}

TEST(ScrollBars, PositionIsHeldInsideRangeLessPage)
{
    ScrollingWindow W;
    const TScrollBarFunctions& S = StandardScrollBarFunctions();
    struct Case {
        int32_t Min, Max;
        uint32_t Page;
        int32_t Pos, Expected;
    };
    // The highest position is Max - Page + 1 when a page is set: 65535 - 100 + 1 = 65436. A page
    // of 0 allows Max itself. With a page larger than the range, as in 5 to 10 with page 100, the
    // minimum wins and the position is 5.
    for (const Case& C : {Case{0, 65535, 100, 70000, 65436}, Case{0, 65535, 0, 70000, 65535},
                          Case{0, 10, 4, -3, 0}, Case{5, 10, 100, 8, 5}, Case{0, 100, 10, 42, 42}}) {
        EXPECT_EQ(S.SetScrollInfo(&W, SB_HORZ, RangeInfo(C.Min, C.Max, C.Page, C.Pos), true), C.Expected)
            << C.Max << " page " << C.Page << " pos " << C.Pos;
        EXPECT_EQ(PosOf(W, SB_HORZ), C.Expected);
    }
}

TEST(ScrollBars, ClicksBecomeMessagesAndTheBarMovesOnlyWhenTheWindowSaysSo)
{
    ScrollingWindow W;
    const TScrollBarFunctions& S = StandardScrollBarFunctions();
    S.ShowScrollBar(&W, SB_VERT, true);
    S.SetScrollInfo(&W, SB_VERT, RangeInfo(0, 100, 10, 3), true);

    SimulateScrollBarAction(W, SB_VERT, SB_PAGEDOWN);
    // A page down produces its own message and then the end of scrolling. The window ignores both,
    // so the position stays at 3.
    ASSERT_EQ(W.Messages.size(), 2u);
    EXPECT_EQ(W.Messages[0].Msg, WM_VSCROLL);
    EXPECT_EQ(W.Messages[0].Code, SB_PAGEDOWN);
    EXPECT_EQ(W.Messages[1].Code, SB_ENDSCROLL);
    EXPECT_EQ(PosOf(W, SB_VERT), 3) << "the window did not move the bar";

    SimulateScrollBarAction(W, SB_VERT, SB_LINEDOWN);
    EXPECT_EQ(PosOf(W, SB_VERT), 7) << "the window's answer moves it";

    // Drops what the earlier actions recorded, so the indices below start at the drag.
    W.Messages.clear();
    SimulateScrollBarAction(W, SB_VERT, SB_THUMBTRACK, 40);
    SimulateScrollBarAction(W, SB_VERT, SB_THUMBPOSITION, 40);
    // Tracking sends one message with no end, since the drag is still going on; releasing the
    // thumb sends the final position and then the end. The window moves the bar on the tracking
    // message only.
    ASSERT_EQ(W.Messages.size(), 3u);
    EXPECT_EQ(W.Messages[0].Code, SB_THUMBTRACK);
    EXPECT_EQ(W.Messages[0].Pos, 40);
    EXPECT_EQ(W.Messages[1].Code, SB_THUMBPOSITION);
    EXPECT_EQ(W.Messages[1].Pos, 40);
    EXPECT_EQ(W.Messages[2].Code, SB_ENDSCROLL);
    EXPECT_EQ(PosOf(W, SB_VERT), 40);
}
