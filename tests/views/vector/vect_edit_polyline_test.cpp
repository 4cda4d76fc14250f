// Editing the points of the one selected polyline: a point dragged follows
// the pointer whatever the polyline's scale, Ctrl-click deletes a point
// (two always stay), a click on a segment inserts one there, and a
// polyline squashed to no width refuses an insertion.

#include "tests/views/vector/vect_mouse_fixture.h"

namespace {

class VectEditPolyline : public VectMouseTest {
protected:
    void SetUp() override
    {
        VectMouseTest::SetUp();
        View->SetVectorInteract(Modes({vmiEditPolyline}));
    }
    // A selected polyline through Points (bitmap pixels).
    int32_t AddPolyline(std::initializer_list<TPoint> Points)
    {
        TVectObject Obj = *View->GetObjRecord(hobjTemplate);
        Obj.Kind = vokPolyline;
        Obj.X1 = Obj.Y1 = 1000000;
        Obj.X2 = Obj.Y2 = -999999;
        Obj.PolyPoints.clear();
        const int32_t H = View->AddObjectFrom(Obj);
        for (const TPoint& P : Points)
            View->AddPolylinePoint(H, P.X, P.Y);
        View->SelectObj(H);
        return H;
    }
    // Where point I of polyline H lies in bitmap pixels.
    TPoint Mapped(int32_t H, int32_t I)
    {
        const TVectObject& O = *View->GetObjRecord(H);
        double SX = 1, SY = 1;
        PolylineScale(O, SX, SY);
        return PolylinePointToBitmap(O, O.PolyPoints[size_t(I)], SX, SY);
    }
};

}  // namespace

TEST_F(VectEditPolyline, ADraggedPointFollowsThePointerAtAnyScale)
{
    for (int32_t Stretch : {1, 2}) {
        Build();
        View->SetVectorInteract(Modes({vmiEditPolyline}));
        const int32_t H = AddPolyline({{20, 20}, {60, 20}, {60, 60}});
        // Stretched: the stored points keep their coordinates, the object's
        // rectangle doubles.
        TVectObject* O = View->GetObjRecord(H);
        O->X2 = O->X1 + 40 * Stretch;
        O->Y2 = O->Y1 + 40 * Stretch;
        const TPoint From = Mapped(H, 1);
        Drag({From, {From.X + 10, From.Y + 6}, {From.X + 30, From.Y + 20}});
        EXPECT_EQ(Mapped(H, 1), TPoint(From.X + 30, From.Y + 20)) << Stretch;
        EXPECT_EQ(O->PolyPoints[1], TPoint(60 + 30 / Stretch, 20 + 20 / Stretch)) << Stretch;
        // The others stay where they were.
        EXPECT_EQ(Mapped(H, 0), TPoint(20, 20));
    }
}

TEST_F(VectEditPolyline, CtrlClickDeletesAPointButTwoAlwaysStay)
{
    const int32_t H = AddPolyline({{20, 20}, {100, 20}, {100, 100}});
    int32_t Changes = 0;
    View->OnVectorialChanged = [&](TObject*) { ++Changes; };
    Click(100, 20, {ssCtrl});
    const TVectObject* O = View->GetObjRecord(H);
    ASSERT_EQ(O->PolyCount(), 2);
    EXPECT_EQ(O->PolyPoints[1], TPoint(100, 100));
    EXPECT_EQ(Corners(H), TRect(20, 20, 100, 100));
    EXPECT_EQ(Changes, 1);
    Click(100, 100, {ssCtrl});
    EXPECT_EQ(O->PolyCount(), 2);
    // Without Ctrl a click on a point deletes nothing.
    Click(20, 20);
    EXPECT_EQ(O->PolyCount(), 2);
}

TEST_F(VectEditPolyline, AClickOnASegmentInsertsAPointThere)
{
    const int32_t H = AddPolyline({{20, 20}, {100, 20}, {100, 100}});
    TVectObject* O = View->GetObjRecord(H);
    // Twice as large as its points: the new point is stored where it maps
    // onto the pointer.
    O->X2 = 180;
    O->Y2 = 180;
    Click(140, 20);
    ASSERT_EQ(O->PolyCount(), 4);
    EXPECT_EQ(O->PolyPoints[1], TPoint(80, 20));
    EXPECT_EQ(Mapped(H, 1), TPoint(140, 20));
    // The closing segment of a closed polyline counts too.
    O->PolyClosed = 1;
    Click(100, 100);  // the middle of the closing segment from (180, 180)
    ASSERT_EQ(O->PolyCount(), 5);
    EXPECT_EQ(O->PolyPoints[4], TPoint(60, 60));
}

TEST_F(VectEditPolyline, APolylineWithoutWidthRefusesAnInsertion)
{
    const int32_t H = AddPolyline({{20, 20}, {100, 60}});
    TVectObject* O = View->GetObjRecord(H);
    O->X2 = O->X1;  // every point drawn on x = 20
    Click(20, 40);
    EXPECT_EQ(O->PolyCount(), 2);
}

TEST_F(VectEditPolyline, OnlyTheOneSelectedPolylineIsEdited)
{
    const int32_t H = AddPolyline({{20, 20}, {100, 20}});
    const int32_t B = AddPolyline({{20, 100}, {100, 100}});
    ASSERT_EQ(View->SelectedObjectsCount(), 2);
    Click(60, 20);
    Click(20, 100, {ssCtrl});
    EXPECT_EQ(View->GetObjRecord(H)->PolyCount(), 2);
    EXPECT_EQ(View->GetObjRecord(B)->PolyCount(), 2);
    EXPECT_EQ(View->PolylinePointAt(20, 20), -1);
}
