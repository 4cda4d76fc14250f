#include <gtest/gtest.h>

#include "platform/windowing/scroll_bars.h"

TEST(ScrollBars, NeitherStandardNorFlatBarsAreAvailableYet)
{
    const TScrollBarFunctions& Standard = StandardScrollBarFunctions();
    ASSERT_NE(Standard.SetScrollInfo, nullptr);
    SCROLLINFO Info;
    Info.cbSize = sizeof Info;
    Info.fMask = SIF_POS;
    Info.nPos = 5;
    EXPECT_EQ(Standard.SetScrollInfo(nullptr, SB_VERT, Info, true), 0);
    EXPECT_FALSE(Standard.EnableScrollBar(nullptr, SB_VERT, ESB_ENABLE_BOTH));
    EXPECT_FALSE(Standard.ShowScrollBar(nullptr, SB_VERT, true));
    const TScrollBarFunctions& Flat = FlatScrollBarFunctions();
    EXPECT_EQ(Flat.SetScrollInfo, nullptr);
    EXPECT_EQ(Flat.EnableScrollBar, nullptr);
    EXPECT_EQ(Flat.ShowScrollBar, nullptr);
}
