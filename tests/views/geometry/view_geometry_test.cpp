/*
 * Checks the geometry helpers with cases worked out by hand, with coordinates at the ends of the
 * 32-bit range, and with random polylines compared against Shapely. Rectangle tests come first,
 * then distances from a point to lines, segments and polylines, then snapping to angles.
 * SegmentDistance also serves as the yardstick for wide pens in PolylineDistance, so an error in
 * it can make that test fail as well.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <vector>

#include "geometry_peer.h"
#include "views/geometry/view_geometry.h"

namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

TEST(ViewGeometryRects, PointAndRectangleTests)
{
    // Edges belong to the rectangle. PointInRect needs the smaller corner first and so finds
    // nothing in (5, 5, 0, 0), while PointInRectAnyOrder accepts the corners either way round.
    EXPECT_TRUE(PointInRect(5, 5, 0, 0, 5, 5));
    EXPECT_FALSE(PointInRect(5, 5, 5, 5, 0, 0));
    EXPECT_TRUE(PointInRectAnyOrder(5, 5, 5, 5, 0, 0));
    EXPECT_TRUE(PointInRectAnyOrder(0, 5, 5, 0, 0, 5));
    EXPECT_FALSE(PointInRectAnyOrder(6, 5, 5, 5, 0, 0));

    EXPECT_TRUE(RectsIntersect(10, 10, 0, 0, 10, 10, 20, 20));  // the corner touches
    EXPECT_FALSE(RectsIntersect(9, 9, 0, 0, 10, 10, 20, 20));
    // The first rectangle has its Y values reversed, 15 before 12, and must still count as
    // crossing.
    EXPECT_TRUE(RectsIntersect(-5, 15, 30, 12, 10, 10, 20, 20));
    EXPECT_FALSE(RectsIntersect(21, 0, 30, 30, 10, 10, 20, 20));
    EXPECT_FALSE(RectsIntersect(0, 21, 30, 30, 10, 10, 20, 20));
}

TEST(ViewGeometryRects, RectRelation)
{
    struct Case {
        int32_t X1, Y1, X2, Y2, Expected;
    };
    // The result is 2 when the second rectangle lies wholly in the first, edges included, 1 when
    // one of its corners does and 0 when none does. So (2, -5, 8, 20), which crosses from top to
    // bottom with no corner inside, gives 0.
    const Case Cases[] = {
        {2, 2, 8, 8, 2}, {8, 8, 2, 2, 2}, {5, 5, 20, 20, 1}, {-5, -5, 20, 20, 0}, {2, -5, 8, 20, 0},
        {20, 20, 30, 30, 0}, {0, 0, 10, 10, 2}, {5, -5, 20, 5, 1}, {-5, 5, 5, 20, 1},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(RectRelation(0, 0, 10, 10, C.X1, C.Y1, C.X2, C.Y2), C.Expected)
            << C.X1 << "," << C.Y1 << "," << C.X2 << "," << C.Y2;
}

TEST(ViewGeometryDistances, PointsLinesAndSegments)
{
    EXPECT_DOUBLE_EQ(PointDistance(0, 0, 3, 4), 5);
    EXPECT_DOUBLE_EQ(PointToLineDistance(0, 5, 0, 0, 10, 0), 5);
    EXPECT_DOUBLE_EQ(PointToLineDistance(100, 5, 0, 0, 10, 0), 5);  // the line, not the segment
    EXPECT_DOUBLE_EQ(PointToLineDistance(3, 4, 0, 0, 0, 0), 5);     // equal points: the point
    struct Case {
        int32_t X, Y, X1, Y1, X2, Y2;
        double Expected;
    };
    // Past an end the distance is to that end: (15, 0) is 5 from (10, 0). At 45000 beyond the end
    // the true distance still comes back, while at nearly 60000 the result is kOutOfReach. The
    // last segment lies on X + Y = -1, which passes the origin at sqrt(0.5).
    const Case Cases[] = {
        {0, 5, 0, 0, 10, 0, 5},           {15, 0, 0, 0, 10, 0, 5},      {3, 4, 0, 0, 0, 0, 5},
        {60000, 0, 0, 0, 10, 0, kOutOfReach}, {-60000, 0, 0, 0, 10, 0, kOutOfReach},
        {45010, 0, 0, 0, 10, 0, 45000},   {-3, -4, 0, 0, 10, 0, 5},    {5, -7, 10, 0, 0, 0, 7},
        {kMax, kMax, kMin, kMin, kMax - 1, kMax - 1, std::sqrt(2.0)},  // near the end: no overflow
        {0, 0, kMin, kMax, kMax, kMin, std::sqrt(0.5)},
    };
    for (const Case& C : Cases)
        EXPECT_NEAR(SegmentDistance(C.X, C.Y, C.X1, C.Y1, C.X2, C.Y2), C.Expected, 1e-6)
            << C.X << "," << C.Y << " to " << C.X1 << "," << C.Y1 << "-" << C.X2 << "," << C.Y2;
}

TEST(ViewGeometryDistances, PolylineMapsItsPointsAndClosesWhenAsked)
{
    const std::vector<TPoint> Pts = {{0, 0}, {10, 0}, {10, 10}};
    auto D = [&](int32_t X, int32_t Y, int32_t Count, bool Closed, int32_t Width = 1) {
        return PolylineDistance(X, Y, Pts, Count, 0, 0, 0, 0, 1.0, 1.0, Width, Closed);
    };
    EXPECT_EQ(D(0, 0, 0, true), kOutOfReach);
    EXPECT_EQ(D(0, 0, 1, false), kOutOfReach);
    EXPECT_DOUBLE_EQ(D(3, 4, 1, true), 5);  // one point, closed: the point itself
    EXPECT_DOUBLE_EQ(D(5, 3, 3, false), 3);
    EXPECT_DOUBLE_EQ(D(2, 5, 3, false), 5);
    // The closing side runs from (10, 10) to (0, 0). It is |2 - 5| / sqrt(2), about 2.12, from (2,
    // 5), nearer than the 5 to the open line.
    EXPECT_NEAR(D(2, 5, 3, true), 3 / std::sqrt(2.0), 1e-12);  // the closing diagonal
    EXPECT_DOUBLE_EQ(D(5, 3, 99, false), 3);                   // a count past the array stops at its end
    // Mapping: origin (10, 10), scale 2 and 0.5, then offset (100, 50).
    const std::vector<TPoint> Line = {{10, 10}, {20, 10}};
    // X maps to (10 - 10) * 2 + 100 = 100 and (20 - 10) * 2 + 100 = 120, and Y to 50. The line is
    // then (100, 50) to (120, 50), 4 from the first point and 5 from the second.
    EXPECT_DOUBLE_EQ(PolylineDistance(110, 46, Line, 2, 10, 10, 100, 50, 2.0, 0.5, 1, false), 4);
    EXPECT_DOUBLE_EQ(PolylineDistance(125, 50, Line, 2, 10, 10, 100, 50, 2.0, 0.5, 1, false), 5);
    // Rounding halves to even: 2.5 maps to 2.
    const std::vector<TPoint> Half = {{5, 0}, {5, 10}};
    EXPECT_DOUBLE_EQ(PolylineDistance(0, 5, Half, 2, 0, 0, 0, 0, 0.5, 1.0, 1, false), 2);
}

TEST(ViewGeometryDistances, AWidePenCoversBothSidesOfTheLine)
{
    const std::vector<TPoint> Line = {{0, 0}, {100, 0}};
    auto D = [&](int32_t X, int32_t Y, int32_t Width) {
        return PolylineDistance(X, Y, Line, 2, 0, 0, 0, 0, 1.0, 1.0, Width, false);
    };
    EXPECT_DOUBLE_EQ(D(50, 3, 1), 3);
    // A pen reaches half its width, rounded down, to either side: width 5 takes 2 off the distance
    // 3, width 3 takes 1, and width 1001 takes 500 off 600. Under the pen the result is 0.
    EXPECT_DOUBLE_EQ(D(50, 3, 5), 1);
    EXPECT_DOUBLE_EQ(D(50, -3, 5), 1);   // above as below
    EXPECT_DOUBLE_EQ(D(-3, 0, 5), 1);    // and past the ends
    EXPECT_DOUBLE_EQ(D(50, 2, 5), 0);
    EXPECT_DOUBLE_EQ(D(50, 3, 3), 2);
    // Pens too wide to walk pixel by pixel: the pen's square.
    EXPECT_DOUBLE_EQ(D(50, 600, 1001), 100);
    EXPECT_DOUBLE_EQ(D(50, -600, 1001), 100);
    EXPECT_DOUBLE_EQ(D(50, 400, 1001), 0);
    EXPECT_DOUBLE_EQ(D(50, 400, kMax), 0);
    // The pen's square against every pixel shift of the same pen: never
    // farther, and nearer by less than the half diagonal of a pixel.
    const std::vector<TPoint> Slant = {{0, 0}, {37, 91}};
    // The pen passed below is 2 * H = 66 wide, so its reach of 33 matches the shifts from -33 to
    // 33.
    const int32_t H = 33;
    for (int32_t X = -80; X <= 120; X += 13)
        for (int32_t Y = -80; Y <= 170; Y += 11) {
            double Walked = kOutOfReach;
            for (int32_t SX = -H; SX <= H; ++SX)
                for (int32_t SY = -H; SY <= H; ++SY)
                    Walked = std::min(Walked, SegmentDistance(X, Y, SX, SY, 37 + SX, 91 + SY));
            const double Square = PolylineDistance(X, Y, Slant, 2, 0, 0, 0, 0, 1.0, 1.0, 2 * H, false);
            // The square contains the whole-pixel shifts, so it cannot be farther than they are.
            // Its nearest point is at most half a pixel from a shift on both axes, hence
            // sqrt(0.5); 1e-9 absorbs rounding.
            EXPECT_LE(Square, Walked + 1e-9);
            EXPECT_GE(Square, Walked - std::sqrt(0.5) - 1e-9);
        }
}

TEST(ViewGeometryDistances, AgreesWithShapely)
{
    REQUIRE_PEER_TOOL("python3:shapely.geometry");
    // The fixed seed lets a failing case number be reproduced with the same standard library.
    std::mt19937 Rng(31337);
    std::uniform_int_distribution<int> Coord(-20000, 20000), Count(1, 6);
    struct Case {
        TPoint P;
        std::vector<TPoint> Pts;
        bool Closed;
    };
    std::vector<Case> Cases;
    std::ostringstream Text;
    for (int I = 0; I < 300; ++I) {
        Case C{{Coord(Rng), Coord(Rng)}, {}, I % 3 == 0};
        // Gives 2 to 7 points, as a LineString needs at least two.
        const int N = Count(Rng) + 1;
        for (int K = 0; K < N; ++K)
            C.Pts.push_back({Coord(Rng), Coord(Rng)});
        Text << C.P.X << ' ' << C.P.Y;
        for (const TPoint& V : C.Pts)
            Text << ' ' << V.X << ' ' << V.Y;
        // Shapely gets a closed line as one that repeats its first point, whereas C.Pts stays
        // without the repeat and relies on the Closed argument.
        if (C.Closed)
            Text << ' ' << C.Pts[0].X << ' ' << C.Pts[0].Y;
        Text << '\n';
        Cases.push_back(std::move(C));
    }
    // An input line holds the point's X and Y, then the coordinate pairs of the polyline. repr
    // prints enough digits for the double to be read back unchanged.
    const std::string Script = R"(import sys
from shapely.geometry import Point, LineString
for line in sys.stdin:
    v = [int(t) for t in line.split()]
    print(repr(LineString(list(zip(v[2::2], v[3::2]))).distance(Point(v[0], v[1]))))
)";
    const std::vector<std::string> Answers = peer::AskShapely(Script, Text.str());
    // The loop below indexes both lists together, so a missing answer must stop the test here.
    ASSERT_EQ(Answers.size(), Cases.size());
    for (size_t I = 0; I < Cases.size(); ++I) {
        const Case& C = Cases[I];
        const double Expected = std::stod(Answers[I]);
        // Coordinates stay within 45000 of each other: no end is out of reach.
        EXPECT_NEAR(PolylineDistance(C.P.X, C.P.Y, C.Pts, int32_t(C.Pts.size()), 0, 0, 0, 0, 1, 1, 1, C.Closed),
                    Expected, 1e-6 * (1 + Expected))
            << I;
        // With two points, closing adds the same segment backwards, so SegmentDistance must agree
        // whether or not the case is closed.
        if (C.Pts.size() == 2) {
            EXPECT_NEAR(SegmentDistance(C.P.X, C.P.Y, C.Pts[0].X, C.Pts[0].Y, C.Pts[1].X, C.Pts[1].Y), Expected,
                        1e-6 * (1 + Expected));
        }
    }
}

TEST(ViewGeometrySnap, SnapsToTheNearestOfEightDirections)
{
    struct Case {
        int32_t X, Y, ExpectedX, ExpectedY;
    };
    // Steep or flat offsets go to an axis: (10, 50) becomes (0, 50). Those nearer a diagonal get
    // equal lengths, but which length is kept depends on the quadrant: (20, 10) becomes (20, 20),
    // while (-20, -10) becomes (-10, -10).
    const Case Cases[] = {
        {10, 50, 0, 50},   {50, 10, 50, 0},    {20, 10, 20, 20},    {-20, -10, -10, -10}, {0, 20, 0, 20},
        {10, 20, 20, 20},  {-10, -20, -10, -10}, {-20, 10, -20, 20}, {-10, 20, -20, 20},   {20, -10, 20, -20},
        {10, -20, 20, -20}, {-20, 0, -20, 20},  {20, 0, 20, 0},      {0, 0, 0, 0},         {0, -20, 20, -20},
        {-31, 0, -31, 0},
    };
    for (const Case& C : Cases) {
        int32_t X = C.X, Y = C.Y;
        SnapToAngle(0, 0, X, Y);
        EXPECT_EQ(X, C.ExpectedX) << C.X << "," << C.Y;
        EXPECT_EQ(Y, C.ExpectedY) << C.X << "," << C.Y;
    }
    // Every snapped point lies on one of the eight directions or is unchanged
    // on the few cells the rule leaves alone.
    for (int32_t X = -40; X <= 40; ++X)
        for (int32_t Y = -40; Y <= 40; ++Y) {
            // An origin of (1000, 1000) checks that the rule works on differences from the first
            // point, not on bare coordinates.
            int32_t SX = X + 1000, SY = Y + 1000;
            SnapToAngle(1000, 1000, SX, SY);
            const int32_t DX = SX - 1000, DY = SY - 1000;
            EXPECT_TRUE(DX == 0 || DY == 0 || std::abs(DX) == std::abs(DY)) << X << "," << Y;
        }
    // The X difference from kMin is 2^32 - 1, beyond a 32-bit int. Snapping to the diagonal raises
    // Y by 5 to kMax, the largest value it can hold.
    int32_t X = kMax, Y = kMax - 5;
    SnapToAngle(kMin, kMin, X, Y);  // held inside the integer range
    EXPECT_EQ(X, kMax);
    EXPECT_EQ(Y, kMax);
}

}  // namespace
