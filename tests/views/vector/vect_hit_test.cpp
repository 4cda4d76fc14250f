// Hit-testing, selection and grips of the vector-object view.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "geometry_peer.h"
#include "vect_draw_support.h"

using namespace vect_draw_test;

namespace {

// 200 x 200 picture shown at 100% in a 200 x 200 view: screen and bitmap
// pixels coincide.
std::unique_ptr<TVectProbe> SquareView()
{
    return OffscreenVect(200, 200, 200, 200);
}

// The object comes in by value, so the caller's copy keeps its clear brush. A solid brush makes
// the inside of a closed shape count as hit, which the distance then reports as 0.
TVectObject Filled(TVectObject O)
{
    O.BrushStyle = bsSolid;
    return O;
}

}  // namespace

TEST(VectHit, DistanceByKind)
{
    auto View = SquareView();
    // The line ends at x = 50, so the probe at (70, 10) is 20 pixels past it. It still has to give
    // 0, because it lies inside the label box.
    TVectObject Label = MakeObj(vokLabelLine, 10, 10, 50, 10);
    Label.Text = U"L";
    Label.LabelBox = TRect{60, 0, 80, 20};
    TVectObject Angle = MakeObj(vokAngle, 0, 0, 100, 100);
    Angle.AnglePoints[0] = {100, 0};
    Angle.AnglePoints[1] = {0, 0};
    Angle.AnglePoints[2] = {0, 100};
    TVectObject HalfAngle = Angle;
    // An unset X alone marks the third point as missing. Only the arm along y = 0 then counts, so
    // (3, 60) is 60 away instead of 3.
    HalfAngle.AnglePoints[2] = {AnglePointUnset, 0};
    TVectObject Unknown = MakeObj(40, 0, 0, 10, 10);
    TVectObject Text = MakeObj(vokText, 10, 10, 50, 30);
    // The last argument is the pen width. Half of 6 comes off the distance, so 7 becomes 4, and 2
    // would become -1 but is held at 0.
    TVectObject Wide = MakeObj(vokLine, 0, 0, 100, 0, 6);
    // Rows hold copies of the objects, so each one must be complete before the table is built. The
    // point past the line's end measures to the end itself: 3 across and 4 down give 5. A kind the
    // view doesn't know answers -1, which is no distance at all.
    struct Case {
        const char* Name;
        TVectObject Obj;
        int32_t X, Y;
        double Distance;
    } Cases[] = {
        {"line", MakeObj(vokLine, 0, 0, 100, 0), 50, 7, 7},
        {"line beyond its end", MakeObj(vokLine, 0, 0, 100, 0), 103, 4, 5},
        {"wide line takes half its pen", Wide, 50, 7, 4},
        {"inside a wide line", Wide, 50, 2, 0},
        {"labelled line at its label", Label, 70, 10, 0},
        {"clear box inside", MakeObj(vokBox, 10, 10, 50, 50), 20, 30, 10},
        {"filled box inside", Filled(MakeObj(vokBox, 10, 10, 50, 50)), 20, 30, 0},
        {"filled ellipse centre", Filled(MakeObj(vokEllipse, 0, 0, 100, 60)), 50, 30, 0},
        {"text box is solid", Text, 20, 20, 0},
        {"ruler", MakeObj(vokRuler, 0, 0, 0, 100), 3, 50, 3},
        {"angle arms", Angle, 40, 4, 4},
        {"angle arms from the vertex", Angle, 3, 60, 3},
        {"half-made angle has one arm", HalfAngle, 3, 60, 60},
        {"unknown kind", Unknown, 500, 500, -1},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        EXPECT_NEAR(View->ObjectDistance(C.Obj, C.X, C.Y), C.Distance, 1e-9);
    }
    // Switched on only after the table, whose clear box row needs it off. The same point that was
    // 10 from the nearest side now counts as a hit.
    View->HitClearBoxInterior = true;
    EXPECT_EQ(View->ObjectDistance(MakeObj(vokBox, 10, 10, 50, 50), 20, 30), 0);
}

TEST(VectHit, TransparentPixelsOfPicturesAreNotHit)
{
    auto View = SquareView();
    TIEBitmap Picture(10, 10, ie24RGB);
    for (int32_t Y = 0; Y < 10; ++Y)
        for (int32_t X = 0; X < 10; ++X)
            Picture.SetAlpha(X, Y, X < 5 ? 0 : 255);
    // The 10 x 10 picture is stretched over 100 x 100 pixels, so each of its columns covers ten.
    // The probe at x = 20 falls in column 2, which is transparent, and x = 80 in column 8, which
    // is opaque.
    const int32_t H = View->AddObjectFrom(MakeObj(vokBitmap, 0, 0, 99, 99));
    View->SetObjBitmap(H, &Picture);
    const TVectObject& Obj = *View->GetObjRecord(H);
    // A transparent pixel answers a fixed far distance, not the way to the nearest opaque one.
    EXPECT_EQ(View->ObjectDistance(Obj, 20, 50), 1000);
    EXPECT_EQ(View->ObjectDistance(Obj, 80, 50), 0);
    View->HitBitmapAlpha = false;
    EXPECT_EQ(View->ObjectDistance(Obj, 20, 50), 0);
}

TEST(VectHit, NearestObjectPrefersTheTopmostAndHonoursItsLimits)
{
    auto View = SquareView();
    const int32_t Lower = View->AddObjectFrom(MakeObj(vokLine, 0, 50, 100, 50));
    const int32_t Upper = View->AddObjectFrom(MakeObj(vokLine, 0, 60, 100, 60));
    // This filled box covers the whole picture and is drawn above both lines. If invisible objects
    // were not skipped, it would win every search below at distance 0.
    TVectObject Hidden = Filled(MakeObj(vokBox, 0, 0, 199, 199));
    Hidden.Style = ievsDefault & ~ievsVisible;
    View->AddObjectFrom(Hidden);
    TVectObject Fixed = MakeObj(vokLine, 0, 90, 100, 90);
    Fixed.Style = ievsDefault & ~ievsSelectable;
    const int32_t NotSelectable = View->AddObjectFrom(Fixed);
    double D = 0;
    EXPECT_EQ(View->FindObjectAt(50, 55, false, D), Upper) << "equal distances: the one drawn later";
    EXPECT_EQ(D, 5);
    EXPECT_EQ(View->FindObjectAt(50, 52, false, D), Lower);
    // The fixed line lies exactly under the point, but with the third argument true it is passed
    // over, and the upper line wins from 30 pixels away.
    EXPECT_EQ(View->FindObjectAt(50, 90, true, D), Upper) << "only selectable objects when asked";
    EXPECT_EQ(View->FindObjectAt(50, 90, false, D), NotSelectable);
    // The limit itself still counts as a hit: with 0, a point on the line is found and one 2
    // pixels off is not. A failed search returns hobjAll.
    View->MaxHitDistance = 0;
    EXPECT_EQ(View->FindObjectAt(50, 52, false, D), hobjAll);
    EXPECT_EQ(View->FindObjectAt(50, 50, false, D), Lower);
    View->MaxHitDistance = 4;
    View->SetZoom(200);
    EXPECT_EQ(View->FindObjectAt(50, 52, false, D), Lower) << "4 screen pixels are 2 picture pixels at 200%";
    EXPECT_EQ(View->FindObjectAt(50, 53, false, D), hobjAll);
}

TEST(VectHit, FindingOnTheScreenFollowsZoomAndScroll)
{
    auto View = OffscreenVect(100, 100, 400, 400);
    View->SetZoom(200);
    View->SetViewXY(100, 60);
    const int32_t H = View->AddObjectFrom(Filled(MakeObj(vokBox, 80, 50, 90, 60)));
    double D = 0;
    // The view converts the centre of the box to screen coordinates itself, so the test checks
    // that the search undoes zoom and scroll in the same way. The box reaches 5 pixels to each
    // side, enough to absorb rounding and keep the distance at 0.
    const int32_t SX = View->BitmapToScreenX(85), SY = View->BitmapToScreenY(55);
    EXPECT_EQ(View->FindObjectAtScreen(SX, SY, D), H);
    EXPECT_EQ(D, 0);
}

TEST(VectHit, SelectionKeepsItsOrderAndFiresOnlyOnChanges)
{
    auto View = SquareView();
    const int32_t A = View->AddObjectFrom(MakeObj(vokBox, 10, 10, 20, 20));
    TVectObject Fixed = MakeObj(vokBox, 30, 30, 40, 40);
    Fixed.Style = ievsDefault & ~ievsSelectable;
    const int32_t B = View->AddObjectFrom(Fixed);
    // Its ends run from bottom right to top left, and it is added last so that hobjLast means this
    // line.
    const int32_t C = View->AddObjectFrom(MakeObj(vokLine, 150, 120, 60, 70));
    int32_t Events = 0;
    View->OnSelectObject = [&](TObject*) { ++Events; };
    TRect Bounds;
    View->GetSelectedObjectsBounds(Bounds);
    EXPECT_EQ(Bounds, (TRect{200, 200, 0, 0})) << "an empty selection gives the inverted picture box";
    View->AddToSelection(B);
    EXPECT_FALSE(View->IsObjSelected(B)) << "not selectable";
    View->SelectObj(hobjLast);
    View->AddToSelection(A);
    // Handles are listed in the order they were selected, not in the order they were added.
    EXPECT_EQ(View->Selection(), (std::vector<int32_t>{C, A}));
    EXPECT_EQ(Events, 1);
    View->GetSelectedObjectsBounds(Bounds);
    // The union takes in the reversed line correctly: its first end supplies the right and bottom
    // sides, 150 and 120, while the box supplies 10 and 10.
    EXPECT_EQ(Bounds, (TRect{10, 10, 150, 120}));
    View->UnselectObj(B);
    EXPECT_EQ(Events, 1) << "removing what is not selected fires nothing";
    View->UnselectObj(C);
    EXPECT_EQ(Events, 2);
    View->ClearSelection();
    EXPECT_TRUE(View->Selection().empty());
    EXPECT_EQ(Events, 3);
    // A line is inside when both its ends are, whichever comes first.
    View->SelectInRect(hobjAll, 50, 60, 160, 130);
    EXPECT_EQ(View->Selection(), (std::vector<int32_t>{C}));
    // A rectangle adds to what is already selected. The line therefore keeps its first place
    // although the box has the lower handle.
    View->SelectInRect(hobjAll, 0, 0, 199, 199);
    EXPECT_EQ(View->Selection(), (std::vector<int32_t>{C, A})) << "no second entry, no unselectable one";
    EXPECT_EQ(Events, 3) << "rectangle selection is silent";
}

TEST(VectHit, GripsOfSelectedObjects)
{
    auto View = SquareView();
    const int32_t Box = View->AddObjectFrom(MakeObj(vokBox, 40, 40, 120, 100));
    // The middle of each side has its own grip, at x = 80 or y = 70 here. Elsewhere on the
    // outline, as at (60, 100), the answer is 3, which moves the object. The inside of a clear box
    // answers 0. Several rows lie 2 to 4 pixels off their grip and must still catch it.
    struct Case {
        int32_t X, Y, Grip;
    } BoxCases[] = {
        {40, 40, 1}, {122, 98, 2}, {120, 40, 4}, {40, 100, 5}, {36, 70, 6}, {120, 70, 7},
        {80, 44, 8}, {80, 100, 9}, {60, 100, 3}, {80, 70, 0}, {10, 10, 0},
    };
    View->SelectObj(Box);
    for (const Case& C : BoxCases) {
        SCOPED_TRACE(std::to_string(C.X) + "," + std::to_string(C.Y));
        // Starting from -1 shows that a miss writes 0 as well, rather than leaving the variable
        // alone.
        int32_t Grip = -1;
        const int32_t Index = View->GripAt(C.X, C.Y, Grip);
        EXPECT_EQ(Grip, C.Grip);
        EXPECT_EQ(Index, C.Grip == 0 ? hobjNone : 0);
    }
    // Without the sizeable bit every grip moves.
    View->GetObjRecord(Box)->Style = ievsDefault & ~ievsSizeable;
    int32_t Grip = 0;
    View->GripAt(40, 40, Grip);
    EXPECT_EQ(Grip, 3);
    View->ClearSelection();

    // A line has its two ends and its body, no corners or sides.
    const int32_t Line = View->AddObjectFrom(MakeObj(vokLine, 20, 150, 180, 150));
    View->SelectObj(Line);
    View->GripAt(100, 150, Grip);
    EXPECT_EQ(Grip, 3);
    View->GripAt(180, 150, Grip);
    EXPECT_EQ(Grip, 2);
    View->GripAt(100, 140, Grip);
    EXPECT_EQ(Grip, 0);
    View->ClearSelection();

    // An angle answers its three points, and moves from anywhere else.
    TVectObject A = MakeObj(vokAngle, 0, 0, 100, 100);
    A.AnglePoints[0] = {100, 20};
    A.AnglePoints[1] = {20, 20};
    A.AnglePoints[2] = {20, 100};
    View->SelectObj(View->AddObjectFrom(A));
    // The points answer 10 plus their index, with the vertex in the middle. The last probe is
    // outside the object's rectangle and far from both arms, yet still moves the angle, unlike a
    // box.
    for (const Case& C : std::vector<Case>{{100, 20, 10}, {21, 19, 11}, {20, 100, 12}, {150, 170, 3}}) {
        View->GripAt(C.X, C.Y, Grip);
        EXPECT_EQ(Grip, C.Grip);
    }
}

TEST(VectHit, CentreGripMovesInsteadOfTheBody)
{
    auto View = SquareView();
    View->CenterMoveGrip = true;
    View->SelectObj(View->AddObjectFrom(MakeObj(vokBox, 40, 40, 120, 100)));
    int32_t Grip = -1;
    // The centre is (80, 70), so the probe is one pixel off in each direction.
    View->GripAt(81, 71, Grip);
    EXPECT_EQ(Grip, 3);
    View->GripAt(60, 100, Grip);
    EXPECT_EQ(Grip, 0) << "the outline no longer moves";
}

TEST(VectHit, LabelOfALabelledLineIsItsEndGrip)
{
    auto View = SquareView();
    TVectObject L = MakeObj(vokLabelLine, 20, 20, 100, 100);
    L.Text = U"label";
    L.LabelBox = TRect{100, 100, 140, 116};
    View->SelectObj(View->AddObjectFrom(L));
    int32_t Grip = 0;
    // The probe is 30 pixels right of the line's end and 10 below it, so only the label box can
    // explain the answer.
    View->GripAt(130, 110, Grip);
    EXPECT_EQ(Grip, 2);
}

TEST(VectHit, DistancesAgreeWithShapely)
{
    REQUIRE_PEER_TOOL("python3:shapely.geometry");
    auto View = SquareView();
    // The fixed seed repeats the same shapes on each run with the same library, so a failing index
    // can be looked up again. Braced initialisers draw their numbers from left to right, which
    // keeps X and Y in order.
    std::mt19937 Rng(4242);
    std::uniform_int_distribution<int> Coord(-3000, 3000), Count(3, 7), Kind(0, 3);
    std::vector<TVectObject> Objects;
    std::vector<TPoint> Points;
    std::ostringstream Text;
    for (int I = 0; I < 300; ++I) {
        const TPoint P{Coord(Rng), Coord(Rng)};
        const int K = Kind(Rng);
        TVectObject O;
        if (K <= 1) {
            // Boxes, outline or filled.
            int32_t X1 = Coord(Rng), X2 = Coord(Rng), Y1 = Coord(Rng), Y2 = Coord(Rng);
            O = MakeObj(vokBox, std::min(X1, X2), std::min(Y1, Y2), std::max(X1, X2), std::max(Y1, Y2));
            if (K == 1)
                O.BrushStyle = bsSolid;
            // Each object becomes one line: a rule, the probe, then the corners in order round the
            // shape. With "ring" only the outline counts, while "poly" and "evenodd" give 0
            // inside.
            Text << (K == 1 ? "poly" : "ring") << ' ' << P.X << ' ' << P.Y << ' ' << O.X1 << ' ' << O.Y1 << ' '
                 << O.X2 << ' ' << O.Y1 << ' ' << O.X2 << ' ' << O.Y2 << ' ' << O.X1 << ' ' << O.Y2 << '\n';
        } else {
            // Closed polygons, filled or not, with their points as stored.
            O = MakeObj(vokPolyline, 0, 0, 0, 0);
            const int N = Count(Rng);
            for (int J = 0; J < N; ++J)
                O.PolyPoints.push_back({Coord(Rng), Coord(Rng)});
            // Seeded from the first point, since a zero rectangle would pull the origin into the
            // bounds.
            TRect B{O.PolyPoints[0].X, O.PolyPoints[0].Y, O.PolyPoints[0].X, O.PolyPoints[0].Y};
            for (const TPoint& Q : O.PolyPoints) {
                B.Left = std::min(B.Left, Q.X);
                B.Top = std::min(B.Top, Q.Y);
                B.Right = std::max(B.Right, Q.X);
                B.Bottom = std::max(B.Bottom, Q.Y);
            }
            // Equal base and object rectangles give a scale of 1 with no shift, so the view
            // measures the same points that are sent to the script.
            O.PolyBase = B;
            O.X1 = B.Left;
            O.Y1 = B.Top;
            O.X2 = B.Right;
            O.Y2 = B.Bottom;
            // Closing adds the edge from the last point back to the first, as the script does by
            // appending its first point.
            O.PolyClosed = 1;
            if (K == 3)
                O.BrushStyle = bsSolid;
            Text << (K == 3 ? "evenodd" : "ring") << ' ' << P.X << ' ' << P.Y;
            for (const TPoint& Q : O.PolyPoints)
                Text << ' ' << Q.X << ' ' << Q.Y;
            Text << '\n';
        }
        Objects.push_back(O);
        Points.push_back(P);
    }
    // Random polygons often cross themselves, so filled ones are tested by counting crossings. The
    // half-open test on y counts a shared corner once and skips level edges, which also keeps the
    // division from meeting zero.
    const std::string Script = R"(import sys
from shapely.geometry import Point, Polygon, LinearRing, LineString
for line in sys.stdin:
    t = line.split()
    v = [int(x) for x in t[1:]]
    p = Point(v[0], v[1])
    pts = list(zip(v[2::2], v[3::2]))
    ring = LineString(pts + [pts[0]])
    d = ring.distance(p)
    if t[0] == 'poly' and Polygon(pts).buffer(0).covers(p):
        d = 0.0
    if t[0] == 'evenodd':
        # Even-odd inside: crossings of a ray to the right.
        inside = False
        for i in range(len(pts)):
            (x1, y1), (x2, y2) = pts[i], pts[i - 1]
            if (y1 <= v[1] < y2 or y2 <= v[1] < y1) and v[0] < x1 + (v[1] - y1) * (x2 - x1) / (y2 - y1):
                inside = not inside
        if inside:
            d = 0.0
    print(repr(d))
)";
    const std::vector<std::string> Answers = peer::AskShapely(Script, Text.str());
    ASSERT_EQ(Answers.size(), Objects.size());
    for (size_t I = 0; I < Objects.size(); ++I) {
        const double Expected = std::stod(Answers[I]);
        // The tolerance grows with the distance, to about 0.003 at 3000, and stays at 1e-6 when
        // the expected value is 0.
        EXPECT_NEAR(View->ObjectDistance(Objects[I], Points[I].X, Points[I].Y), Expected, 1e-6 * (1 + Expected))
            << I;
    }
}
