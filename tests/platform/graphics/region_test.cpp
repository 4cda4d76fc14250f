#include <gtest/gtest.h>

#include "platform/graphics/region.h"

namespace {

TEST(RegionRoundRect, CutsTheFourCornersAlike)
{
    // The main window's shape: (1,1)-(782,516) with 9 x 9 corners.
    const TRegion r = TRegion::RoundRect(Rect(1, 1, 782, 516), 9, 9);
    EXPECT_EQ(r.Box(), Rect(1, 1, 782, 516));
    EXPECT_TRUE(r.Complex());
    const struct { int x, y; bool in; } cases[] = {
        {1, 1, false}, {781, 1, false}, {1, 515, false}, {781, 515, false},  // corner pixels
        {5, 1, true}, {777, 1, true}, {5, 515, true}, {777, 515, true},      // edges past the curve
        {1, 5, true}, {781, 5, true}, {400, 250, true},
        {0, 250, false}, {782, 250, false}, {400, 516, false}};
    for (const auto& c : cases)
        EXPECT_EQ(r.Contains({c.x, c.y}), c.in) << c.x << "," << c.y;
}

TEST(RegionRoundRect, DegenerateCornersAndEmptyBounds)
{
    EXPECT_FALSE(TRegion::RoundRect(Rect(0, 0, 10, 10), 0, 0).Complex());
    EXPECT_EQ(TRegion::RoundRect(Rect(0, 0, 10, 10), 0, 0).Box(), Rect(0, 0, 10, 10));
    EXPECT_TRUE(TRegion::RoundRect(Rect(5, 5, 5, 9), 9, 9).Empty());
    // Corners larger than the rectangle give an ellipse-like shape inside it.
    const TRegion big = TRegion::RoundRect(Rect(0, 0, 20, 10), 100, 100);
    EXPECT_TRUE(big.Contains({10, 5}));
    EXPECT_FALSE(big.Contains({0, 0}));
}

}  // namespace
