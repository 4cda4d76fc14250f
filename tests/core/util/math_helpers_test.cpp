#include "core/util/math_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(MathHelpers, CeilAndFloor)
{
    EXPECT_EQ(CeilToInt(2.0L), 2);
    EXPECT_EQ(CeilToInt(2.1L), 3);
    EXPECT_EQ(CeilToInt(-2.1L), -2);
    EXPECT_EQ(CeilToInt(-0.5L), 0);
    EXPECT_EQ(FloorToInt(-2.1L), -3);
    EXPECT_EQ(FloorToInt(2.9L), 2);
    EXPECT_EQ(FloorToInt(-2.0L), -2);
    // Out of range and NaN stay defined.
    EXPECT_EQ(CeilToInt(1e30L), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(FloorToInt(-1e30L), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(CeilToInt(std::numeric_limits<long double>::quiet_NaN()), 0);
}

TEST(MathHelpers, SelectionAndClamping)
{
    EXPECT_EQ(ClampRange(5, 10, 20), 10);
    EXPECT_EQ(ClampRange(25, 10, 20), 20);
    EXPECT_EQ(ClampRange(15, 10, 20), 15);
    EXPECT_EQ(ClampByte(-1), 0);
    EXPECT_EQ(ClampByte(256), 255);
    EXPECT_EQ(ClampByte(77), 77);
    EXPECT_EQ(MinOf(3, -3), -3);
    EXPECT_EQ(MaxOf(3, -3), 3);
    EXPECT_EQ(MinFloat(1.0, 2.0), 1.0);
    // B when equal: +0 and -0 compare equal, so the sign tells which came back.
    EXPECT_TRUE(std::signbit(MinFloat(0.0, -0.0)));
    EXPECT_TRUE(std::signbit(MaxFloat(0.0, -0.0)));

    int32_t x1 = 5, y1 = 1, x2 = 2, y2 = 9;
    OrderCorners(x1, y1, x2, y2);
    EXPECT_EQ(x1, 2);
    EXPECT_EQ(x2, 5);
    EXPECT_EQ(y1, 1);
    EXPECT_EQ(y2, 9);

    EXPECT_EQ(IfThenInt(false, 1, 2), 2);
    EXPECT_EQ(IfThenChar(true, 'a', 'b'), 'a');

    const unsigned char g1[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    unsigned char g2[16];
    std::copy(g1, g1 + 16, g2);
    EXPECT_TRUE(SameGuid(g1, g2));
    g2[15] = 0;
    EXPECT_FALSE(SameGuid(g1, g2));
}

TEST(FitKeepingAspect, PageFitsAndLimits)
{
    struct Case {
        int32_t w, h, maxW, maxH, outW, outH;
    };
    const Case cases[] = {
        {2480, 3508, 595, 842, 595, 841},  // A4 scan on an A4 page
        // The binding side is the box's side exactly: 595/1000 and 842/2000
        // as doubles lie just below the true scale.
        {1000, 1000, 595, 842, 595, 595},
        {10, 2000, 595, 842, 4, 842},
        {300, 200, 80, 80, 80, 53},  // a photo in a thumbnail cell
        {30, 15, 80, 80, 80, 40},
        {300, 150, 80, 80, 80, 40},  // the other side exact too
        {400, 200, 100, 100, 100, 50},
        {1, 1000, 100, 100, 1, 100},  // the width is at least 1
        {100, 50, 400, 400, 400, 200},  // enlarging works the same way
        // Pictures of exactly the page's shape fill it, although the double
        // quotient of some lies just below the exact scale.
        {2550, 3300, 612, 792, 612, 792},  // 300 dpi letter on letter
        {5100, 6600, 612, 792, 612, 792},  // 600 dpi letter
        {1275, 1650, 612, 792, 612, 792},  // 150 dpi letter
        {1700, 2200, 612, 792, 612, 792},  // 200 dpi letter
        {1190, 1684, 595, 842, 595, 842},  // A4 at twice the page's points
        {2380, 3368, 595, 842, 595, 842},
        {612, 792, 612, 792, 612, 792},
    };
    for (const Case& c : cases) {
        int32_t ow = -7, oh = -7;
        FitKeepingAspect(c.w, c.h, c.maxW, c.maxH, ow, oh);
        EXPECT_EQ(ow, c.outW) << c.w << "x" << c.h << " in " << c.maxW << "x" << c.maxH;
        EXPECT_EQ(oh, c.outH) << c.w << "x" << c.h << " in " << c.maxW << "x" << c.maxH;
    }
}

TEST(FitKeepingAspect, ZeroSizeLeavesTheOutputsAlone)
{
    int32_t ow = 11, oh = 12;
    FitKeepingAspect(0, 100, 50, 50, ow, oh);
    FitKeepingAspect(100, 0, 50, 50, ow, oh);
    EXPECT_EQ(ow, 11);
    EXPECT_EQ(oh, 12);
}
