/*
 * Runs a search timeout on a clock the test moves by hand, and shows and hides a hint window.
 * Expiry is noticed only when the timeout is polled.
 */
#include <gtest/gtest.h>

#include "platform/windowing/loop/application.h"
#include "platform/windowing/controls/hint_window.h"
#include "platform/windowing/loop/search_timeout.h"

namespace {

TEST(SearchTimeout, RunsOutByTheReplacedClockOnce)
{
    uint64_t Now = 5000;
    const TSearchClock Previous = SetSearchClock([&] { return Now; });
    TSearchTimeout T(1500);
    int Expired = 0;
    T.OnExpired = [&](TObject*) { ++Expired; };
    T.Restart();
    // One short of the 1500 span; the next step reaches it exactly, which already counts as
    // expired.
    Now += 1499;
    T.Poll();
    EXPECT_EQ(Expired, 0);
    EXPECT_TRUE(T.Running());
    Now += 1;
    T.Poll();
    T.Poll();
    EXPECT_EQ(Expired, 1);
    EXPECT_FALSE(T.Running());
    // A restart begins a new span from now.
    T.Restart();
    Now += 1000;
    T.Poll();
    EXPECT_EQ(Expired, 1);
    // Stopped 1000 into the new span, so even a much later poll must not fire.
    T.Stop();
    Now += 5000;
    T.Poll();
    EXPECT_EQ(Expired, 1);
    // The clock is shared and refers to the local Now, so the earlier one goes back.
    SetSearchClock(Previous);
}

TEST(HintWindow, ShowsTextWhereAskedAndHides)
{
    THintWindow Hint(nullptr);
    const TRect Size = Hint.CalcHintRect(1000, "Some hint");
    EXPECT_GT(Size.Width(), 20);
    EXPECT_GT(Size.Height(), 8);
    TRect At = Size;
    OffsetRect(At, 40, 50);
    Hint.ActivateHint(At, "Some hint");
    EXPECT_TRUE(Hint.Visible());
    EXPECT_EQ(Hint.BoundsRect(), At);
    EXPECT_EQ(Hint.Caption(), "Some hint");
    Hint.ReleaseHandle();
    EXPECT_FALSE(Hint.Visible());
}

}  // namespace
