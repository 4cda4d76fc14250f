#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/duverozur.h"
#include "geometry_peer.h"

namespace {

constexpr long double kPi = std::numbers::pi_v<long double>;
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

TEST(GeometryAngles, DirectionAngleCountsCounterClockwiseWithYDown)
{
    struct Case {
        int32_t X2, Y2;
        long double Expected;
    };
    const Case Cases[] = {
        {10, 0, 0}, {0, -10, kPi / 2}, {-10, 0, kPi}, {0, 10, 3 * kPi / 2},
        {10, -10, kPi / 4}, {10, 10, 7 * kPi / 4}, {0, 0, 0},
    };
    for (const Case& C : Cases)
        EXPECT_NEAR(double(DirectionAngle(0, 0, C.X2, C.Y2)), double(C.Expected), 1e-12) << C.X2 << "," << C.Y2;
    // Just below the x axis stays below 2 pi.
    const long double A = DirectionAngle(kMin, 0, kMax, 1);
    EXPECT_LT(A, 2 * kPi);
    EXPECT_GT(A, 3 * kPi / 2);
}

TEST(GeometryAngles, AngleAtVertexTurnsByTheSideOfTheThirdPoint)
{
    struct Case {
        TPoint P, Q, R;
        long double Expected;
        int32_t Side;
    };
    const Case Cases[] = {
        {{10, 0}, {0, 0}, {0, 10}, 3 * kPi / 2, -1},
        {{0, 10}, {0, 0}, {10, 0}, kPi / 2, 1},
        {{0, 0}, {5, 0}, {10, 0}, 0, 1},            // straight on: cosine exactly -1
        {{0, 0}, {0, 0}, {3, 4}, kPi / 2, 1},      // a side of length 0 counts as 1
        {{0, 0}, {10, 0}, {0, 0}, 0, 0},           // back to the start: cosine 1
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(TurnSide(C.P, C.Q, C.R), C.Side);
        EXPECT_NEAR(double(AngleAtVertex(C.P, C.Q, C.R)), double(C.Expected), 1e-12);
    }
}

TEST(GeometryAngles, CollinearPointsAtUnevenDistancesGiveADefinedAngle)
{
    // Rounding pushes the cosine past -1 for these: the angle is still a
    // number, the straight line's 0.
    for (int32_t K = 1; K < 2000; K += 7) {
        const TPoint P{0, 0}, Q{3 * K, K}, R{3 * (2 * K + 1), 2 * K + 1};
        const long double A = AngleAtVertex(P, Q, R);
        ASSERT_FALSE(std::isnan(A)) << K;
        EXPECT_NEAR(double(A), 0.0, 1e-6) << K;
    }
}

TEST(GeometryAngles, GuardedArcCosAndAngleBetween)
{
    EXPECT_EQ(ArcCosGuarded(-1), 0);
    EXPECT_EQ(ArcCosGuarded(1), 0);
    EXPECT_EQ(ArcCosGuarded(-1.5L), 0);
    EXPECT_NEAR(double(ArcCosGuarded(0)), double(kPi / 2), 1e-15);
    EXPECT_NEAR(double(ArcCosGuarded(0.5L)), double(kPi / 3), 1e-15);
    EXPECT_NEAR(double(ArcTan2(-1, -1)), double(-3 * kPi / 4), 1e-15);

    EXPECT_NEAR(double(AngleBetween({0, 0}, {10, 0}, {10, 10})), double(kPi / 2), 1e-15);
    EXPECT_NEAR(double(AngleBetween({0, 0}, {10, 0}, {0, 0})), 0.0, 1e-15);  // turning back: cosine -1
    EXPECT_EQ(AngleBetween({0, 0}, {0, 0}, {5, 5}), 0);
    EXPECT_EQ(AngleBetween({kMin, kMin}, {kMax, kMax}, {kMax, kMax}), 0);
}

TEST(GeometryAngles, TurnSideIsExactAtTheEndsOfTheIntegerRange)
{
    // Collinear points spanning the whole range: 64-bit products overflow here.
    EXPECT_EQ(TurnSide({kMin, kMin}, {0, 0}, {kMax - 1, kMax - 1}), 1);
    EXPECT_EQ(TurnSide({kMin, kMin}, {kMax - 1, kMax - 1}, {0, 0}), 0);
    EXPECT_EQ(TurnSide({0, 0}, {kMax - 1, kMax - 1}, {kMin, kMin}), -1);
    // One unit off the line.
    EXPECT_EQ(TurnSide({kMin, kMin}, {kMax, kMax - 1}, {kMax, kMax}), 1);
    EXPECT_EQ(TurnSide({kMin, kMin}, {kMax - 1, kMax}, {kMax, kMax}), -1);
}

TEST(GeometryPoints, GrowBoundsRotateAndFontStyles)
{
    TRect R{5, 5, 5, 5};
    GrowBounds(R, 2, 9);
    EXPECT_EQ(GrowBounds(R, 7, 1), (TRect{2, 1, 7, 9}));

    std::vector<TPoint> Pts = {{20, 10}, {10, 0}, {0, 10}, {99, 99}};
    RotatePointsDeg(Pts, 2, 10, 10, 90);  // a quarter turn counter-clockwise on the screen
    EXPECT_EQ(Pts[0], (TPoint{10, 0}));
    EXPECT_EQ(Pts[1], (TPoint{0, 10}));
    EXPECT_EQ(Pts[2], (TPoint{10, 20}));
    EXPECT_EQ(Pts[3], (TPoint{99, 99}));  // beyond the last index
    std::vector<TPoint> Cut = {{10, 0}};
    RotatePointsDeg(Cut, 0, 0, 0, 30);  // offsets cut toward zero: 8.66, -5
    EXPECT_EQ(Cut[0], (TPoint{8, -5}));
    RotatePointsDeg(Cut, 5, 0, 0, std::nan(""));  // nothing sensible to do: left alone
    EXPECT_EQ(Cut[0], (TPoint{8, -5}));

    EXPECT_TRUE(LogFontStyles(nullptr).Empty());
    LOGFONTA F;
    F.lfWeight = 699;
    EXPECT_TRUE(LogFontStyles(&F).Empty());
    F.lfWeight = 700;
    F.lfItalic = 1;
    F.lfStrikeOut = 255;
    EXPECT_EQ(LogFontStyles(&F), (TFontStyles{fsBold, fsItalic, fsStrikeOut}));
    F.lfUnderline = 1;
    F.lfWeight = 900;
    EXPECT_EQ(LogFontStyles(&F), (TFontStyles{fsBold, fsItalic, fsUnderline, fsStrikeOut}));

    EXPECT_FALSE(PrimaryButtonDown());  // nobody holds the mouse in a test
}

// A U shape: the notch between x 4 and 6 is open at the top.
const std::vector<TPoint> kU = {{0, 0}, {4, 0}, {4, 6}, {6, 6}, {6, 0}, {10, 0}, {10, 10}, {0, 10}};

TEST(GeometryPolygon, EvenOddTestWithHalfOpenEdges)
{
    struct Case {
        int32_t X, Y;
        bool Inside;
    };
    const Case Cases[] = {
        {2, 5, true}, {5, 3, false}, {5, 8, true}, {8, 1, true}, {11, 5, false}, {-1, 5, false},
        {0, 0, true},     // the top-left corner: the edge's half-open range counts its start
        {10, 5, false},   // the right edge: not left of it
        {2, 10, false},   // the bottom edge's y is outside every half-open range
    };
    for (const Case& C : Cases)
        EXPECT_EQ(PointInPolygon(C.X, C.Y, kU, int32_t(kU.size()) - 1), C.Inside) << C.X << "," << C.Y;
    EXPECT_FALSE(PointInPolygon(0, 0, {}, -1));
    EXPECT_FALSE(PointInPolygon(2, 5, kU, -1));
    // A last index past the array stops at its end.
    EXPECT_TRUE(PointInPolygon(2, 5, kU, 1000));
    // Huge coordinates compare exactly.
    const std::vector<TPoint> Wide = {{kMin, kMin}, {kMax, kMin}, {kMax, kMax}, {kMin, kMax}};
    EXPECT_TRUE(PointInPolygon(kMax - 1, kMax - 1, Wide, 3));
    const std::vector<TPoint> Sliver = {{kMin, kMin}, {kMax, kMax}, {kMax, kMax - 1}};
    EXPECT_FALSE(PointInPolygon(0, 1, Sliver, 2));
    EXPECT_TRUE(PointInPolygon(0, 0, Sliver, 2) || PointInPolygon(1, 0, Sliver, 2));
}

TEST(GeometryPolygon, ScaledPolygonMapsEveryPointFirst)
{
    // kU scaled by 2 and 3 about its point (0, 0), placed at (100, 200).
    auto In = [](int32_t X, int32_t Y) {
        return PointInScaledPolygon(X, Y, kU, int32_t(kU.size()), 2.0, 3.0, 100, 200, 0, 0);
    };
    EXPECT_TRUE(In(104, 215));
    EXPECT_FALSE(In(110, 209));  // the notch: x 108..112, y up to 218
    EXPECT_TRUE(In(110, 225));
    EXPECT_FALSE(In(121, 215));
    // A base origin moves the points before scaling.
    EXPECT_TRUE(PointInScaledPolygon(1, 1, kU, 8, 1.0, 1.0, 0, 0, -1, -1) == PointInPolygon(0, 0, kU, 7));
    EXPECT_FALSE(PointInScaledPolygon(0, 0, {}, 0, 1, 1, 0, 0, 0, 0));
    EXPECT_FALSE(PointInScaledPolygon(2, 5, kU, 0, 1, 1, 0, 0, 0, 0));
}

// Star-shaped, so simple: vertices at growing angles round a centre.
std::vector<TPoint> RandomSimplePolygon(std::mt19937& Rng)
{
    std::uniform_int_distribution<int> Count(3, 12), Radius(5, 60);
    const int N = Count(Rng);
    std::vector<double> Angles(N);
    std::uniform_real_distribution<double> A(0, 2 * std::numbers::pi);
    for (double& X : Angles)
        X = A(Rng);
    std::sort(Angles.begin(), Angles.end());
    std::vector<TPoint> Pts;
    for (double Ang : Angles) {
        const int R = Radius(Rng);
        Pts.push_back({int32_t(std::lround(R * std::cos(Ang))), int32_t(std::lround(R * std::sin(Ang)))});
    }
    return Pts;
}

TEST(GeometryPolygon, AgreesWithShapelyOffTheBoundary)
{
    REQUIRE_PEER_TOOL("python3:shapely.geometry");
    std::mt19937 Rng(20240611);
    std::uniform_int_distribution<int> Coord(-70, 70);
    struct Case {
        std::vector<TPoint> Poly;
        TPoint P;
    };
    std::vector<Case> Cases;
    std::ostringstream Text;
    for (int I = 0; I < 400; ++I) {
        Case C{RandomSimplePolygon(Rng), {Coord(Rng), Coord(Rng)}};
        Text << C.P.X << ' ' << C.P.Y;
        for (const TPoint& V : C.Poly)
            Text << ' ' << V.X << ' ' << V.Y;
        Text << '\n';
        Cases.push_back(std::move(C));
    }
    const std::string Script = R"(import sys
from shapely.geometry import Point, Polygon
for line in sys.stdin:
    v = [int(t) for t in line.split()]
    p = Point(v[0], v[1])
    poly = Polygon(list(zip(v[2::2], v[3::2])))
    if not poly.is_valid or poly.boundary.distance(p) < 1e-9:
        print('skip')
    else:
        print(1 if poly.contains(p) else 0)
)";
    const std::vector<std::string> Answers = peer::AskShapely(Script, Text.str());
    ASSERT_EQ(Answers.size(), Cases.size());
    int Compared = 0;
    for (size_t I = 0; I < Cases.size(); ++I) {
        if (Answers[I] == "skip")
            continue;
        ++Compared;
        const Case& C = Cases[I];
        EXPECT_EQ(PointInPolygon(C.P.X, C.P.Y, C.Poly, int32_t(C.Poly.size()) - 1), Answers[I] == "1") << "case " << I;
        EXPECT_EQ(PointInScaledPolygon(C.P.X, C.P.Y, C.Poly, int32_t(C.Poly.size()), 1, 1, 0, 0, 0, 0),
                  Answers[I] == "1")
            << "case " << I;
    }
    EXPECT_GT(Compared, 300);
}

TEST(GeometryBoxDistance, FilledInsideIsZeroOutlineIsTheNearestEdge)
{
    struct Case {
        int32_t X, Y, X1, Y1, X2, Y2;
        bool Filled;
        int32_t Pen;
        double Expected;
    };
    const Case Cases[] = {
        {5, 4, 0, 0, 10, 10, true, 1, 0},
        {5, 4, 10, 10, 0, 0, true, 1, 0},      // corners in any order
        {5, 4, 0, 0, 10, 10, false, 1, 4},
        {5, 4, 0, 0, 10, 10, false, 0, 4},
        {13, 14, 0, 0, 10, 10, false, 1, 5},   // past a corner
        {13, 14, 0, 0, 10, 10, true, 1, 5},
        {13, 14, 0, 0, 10, 10, true, 6, 1},    // shifted by 3 it ends a row short
        {13, 14, 0, 0, 10, 10, true, 8, 0},    // shifted by 4 it holds the point
        {5, 4, 0, 0, 10, 10, false, 5, 2},     // shifted by 2 the top edge is 2 away
        {-2, 5, 0, 0, 10, 10, false, 5, 0},    // shifted by -2 the left edge passes through it
        {5, 4, 0, 0, 10, 10, false, -1, 4},    // -1 div 2 is 0: one pass
        {5, 4, 0, 0, 10, 10, false, -2, 2147483647.0},
    };
    for (const Case& C : Cases)
        EXPECT_DOUBLE_EQ(BoxDistance(C.X, C.Y, C.X1, C.Y1, C.X2, C.Y2, C.Filled, C.Pen), C.Expected)
            << C.X << "," << C.Y << " pen " << C.Pen;
}

// The pen's offsets one by one, each rectangle's four edges.
double BoxDistanceOffsetByOffset(int32_t X, int32_t Y, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, bool Filled,
                                 int32_t Pen)
{
    double Best = 2147483647.0;
    for (int K = -(Pen / 2); K <= Pen / 2; ++K) {
        const double L = std::min(X1, X2) + K, R = std::max(X1, X2) + K;
        const double T = std::min(Y1, Y2) + K, B = std::max(Y1, Y2) + K;
        if (Filled && X >= L && X <= R && Y >= T && Y <= B)
            return 0;
        const double Pts[5][2] = {{L, T}, {R, T}, {R, B}, {L, B}, {L, T}};
        for (int E = 0; E < 4; ++E) {
            const double AX = Pts[E][0], AY = Pts[E][1], BX = Pts[E + 1][0], BY = Pts[E + 1][1];
            const double DX = BX - AX, DY = BY - AY, L2 = DX * DX + DY * DY;
            const double S = L2 == 0 ? 0 : std::clamp(((X - AX) * DX + (Y - AY) * DY) / L2, 0.0, 1.0);
            Best = std::min(Best, std::hypot(X - AX - S * DX, Y - AY - S * DY));
        }
    }
    return Best;
}

TEST(GeometryBoxDistance, WidePensMatchEveryOffsetTriedInTurn)
{
    std::mt19937 Rng(7);
    std::uniform_int_distribution<int> Coord(-40, 40), Pen(0, 31);
    for (int I = 0; I < 3000; ++I) {
        const int X = Coord(Rng), Y = Coord(Rng), X1 = Coord(Rng), Y1 = Coord(Rng), X2 = Coord(Rng),
                  Y2 = Coord(Rng), P = Pen(Rng);
        const bool Filled = I % 2;
        ASSERT_NEAR(BoxDistance(X, Y, X1, Y1, X2, Y2, Filled, P),
                    BoxDistanceOffsetByOffset(X, Y, X1, Y1, X2, Y2, Filled, P), 1e-9)
            << I;
    }
}

TEST(GeometryBoxDistance, AnyPenWidthAndCoordinateIsAnsweredAtOnce)
{
    // Offsets up to a billion: the point is reached by the shift of 995.
    EXPECT_DOUBLE_EQ(BoxDistance(1000, 1000, 0, 0, 10, 10, false, 2000000000), 0);
    EXPECT_DOUBLE_EQ(BoxDistance(1000, 1000, 0, 0, 10, 10, true, kMax), 0);
    // The diagonal shifts never leave the diagonal band: (0, 1000) stays away.
    EXPECT_NEAR(BoxDistance(0, 1000, 0, 0, 10, 10, false, kMax), 990 / std::sqrt(2.0), 1e-6);
    // Farther than the starting value: that value stands.
    EXPECT_EQ(BoxDistance(kMax, kMax, kMin, kMin, kMin, kMin, false, 1), 2147483647.0);
    EXPECT_NEAR(BoxDistance(kMax, kMax, kMin, kMin, kMin + 10, kMin, false, 1), 2147483647.0, 1e-6);
    EXPECT_NEAR(BoxDistance(0, kMax, kMin, kMin, kMax, kMin, false, 1), 2147483647.0, 1e-6);
    EXPECT_EQ(BoxDistance(0, 1000, kMin, kMin, kMax, kMax, false, 1), 2147482647.0);  // the bottom edge
}

TEST(GeometryBoxDistance, AgreesWithShapely)
{
    REQUIRE_PEER_TOOL("python3:shapely.geometry");
    std::mt19937 Rng(99);
    std::uniform_int_distribution<int> Coord(-1000, 1000);
    std::vector<std::array<int, 6>> Cases;
    std::ostringstream Text;
    for (int I = 0; I < 300; ++I) {
        std::array<int, 6> C;
        for (int& V : C)
            V = Coord(Rng);
        if (I % 10 == 0)
            C[4] = C[2];  // a box of no width
        Cases.push_back(C);
        for (int V : C)
            Text << V << ' ';
        Text << '\n';
    }
    const std::string Script = R"(import sys
from shapely.geometry import Point, LineString, Polygon
for line in sys.stdin:
    x, y, x1, y1, x2, y2 = [int(t) for t in line.split()]
    ring = [(x1, y1), (x2, y1), (x2, y2), (x1, y2), (x1, y1)]
    p = Point(x, y)
    outline = LineString(ring).distance(p)
    area = Polygon(ring).distance(p) if x1 != x2 and y1 != y2 else outline
    print(repr(outline), repr(area))
)";
    const std::vector<std::string> Answers = peer::AskShapely(Script, Text.str());
    ASSERT_EQ(Answers.size(), Cases.size());
    for (size_t I = 0; I < Cases.size(); ++I) {
        const auto& C = Cases[I];
        double Outline = 0, Area = 0;
        ASSERT_EQ(std::sscanf(Answers[I].c_str(), "%lf %lf", &Outline, &Area), 2);
        EXPECT_NEAR(BoxDistance(C[0], C[1], C[2], C[3], C[4], C[5], false, 1), Outline, 1e-9) << I;
        EXPECT_NEAR(BoxDistance(C[0], C[1], C[2], C[3], C[4], C[5], true, 1), Area, 1e-9) << I;
    }
}

TEST(GeometryEllipseDistance, MeasuresTheDrawnPolygon)
{
    // The centre of a filled ellipse lies on every spoke.
    EXPECT_DOUBLE_EQ(EllipseDistance(50, 40, 0, 0, 100, 80, true, 1), 0);
    EXPECT_DOUBLE_EQ(EllipseDistance(50, 40, 100, 80, 0, 0, true, 1), 0);
    // Inside a filled one the spokes lie less than a pixel apart.
    EXPECT_DOUBLE_EQ(EllipseDistance(80, 45, 0, 0, 100, 80, true, 1), 0);
    // Outside: distances cut to whole pixels (the spokes' ends are cut
    // toward the centre, so the nearest lies a little over 30 away).
    const double Out = EllipseDistance(130, 40, 0, 0, 100, 80, true, 1);
    EXPECT_EQ(Out, std::trunc(Out));
    EXPECT_GE(Out, 30);
    EXPECT_LE(Out, 31);
    // An outline's centre is about the smaller radius away.
    EXPECT_NEAR(EllipseDistance(50, 40, 0, 0, 100, 80, false, 1), 40, 1.5);
    // Closing the outline: (8, -4) lies next to the chord from the last point
    // (6, -7) back to the first (10, 0) of a circle of radius 10.
    EXPECT_LT(EllipseDistance(8, -4, -10, -10, 10, 10, false, 1), 0.5);
    EXPECT_EQ(EllipseDistance(8, -4, -10, -10, 10, 10, false, -2), 2147483647.0);
}

TEST(GeometryEllipseDistance, CirclesOfAnySizeAndPen)
{
    struct Case {
        int32_t R, Pen;
        bool Filled;
        double Along;  // distance of the point from the centre, in radii
        double Ring;   // radius of the nearest ring of the pen; 0: on the pen
        double Tolerance;
    };
    // Small circles are walked point by point (whose coordinates are cut
    // toward the centre, so up to 1.5 pixels inward), large ones measured whole.
    const Case Cases[] = {
        {200, 1, false, 1.2, 200, 1.5},
        {200, 1, false, 0.5, 200, 1.5},
        {200, 21, false, 1.04, 0, 1.0},
        {200, 21, false, 1.2, 210, 1.5},
        {200, 21, false, 0.8, 190, 1.5},
        {200, 1, true, 0.9, 0, 0},
        {200, 1, true, 1.3, 200, 2.0},
        {100000000, 1, false, 1.0000005, 100000000, 1e-3},
        {100000000, 1, false, 0.9999995, 100000000, 1e-3},
        {100000000, 1, true, 0.5, 0, 0},
        {100000000, 1, true, 1.0000005, 100000000, 1.0},
        {100000000, 2000000, false, 1.0000005, 0, 1.0},
        {100000000, 2000000, false, 1.02, 101000000, 1e-3},
        {100000000, 2000000, false, 0.98, 99000000, 1e-3},
        {1000, kMax, false, 3.0, 0, 1.0},
        {1000, kMax, true, 3.0, 0, 0},
    };
    for (const Case& C : Cases) {
        const double D = C.R * C.Along;
        for (double Angle : {0.3, 1.9, 4.0}) {
            const int32_t X = int32_t(std::lround(D * std::cos(Angle))), Y = int32_t(std::lround(D * std::sin(Angle)));
            const double Expected = C.Ring == 0 ? 0 : std::fabs(std::hypot(double(X), double(Y)) - C.Ring);
            EXPECT_NEAR(EllipseDistance(X, Y, -C.R, -C.R, C.R, C.R, C.Filled, C.Pen), Expected, C.Tolerance)
                << "radius " << C.R << " pen " << C.Pen << " at " << C.Along << " angle " << Angle;
        }
    }
}

}  // namespace
