// Undo of mouse work: with ObjAutoUndo a press takes a snapshot of the
// objects, which a release that changed nothing withdraws; a change keeps
// it, and undoing through the processing component's list (shared mode)
// and redoing walk the objects back and forth.

#include "processing/component/vevuzizproc.h"
#include "tests/views/vector/vect_mouse_fixture.h"

namespace {

class VectMouseUndo : public VectMouseTest {
protected:
    void SetUp() override
    {
        VectMouseTest::SetUp();
        View->SetObjAutoUndo(true);
        View->SetVectorInteract(Modes({vmiEditObjects}));
        View->MaxHitDistance = 2;
    }
};

}  // namespace

TEST_F(VectMouseUndo, AReleaseThatChangedNothingWithdrawsTheSnapshot)
{
    const int32_t A = Add(vokBox, {20, 20, 60, 60});
    Click(150, 150);
    EXPECT_EQ(View->ObjUndoCount(), 0);
    // Selecting changes no object either.
    Click(40, 40);
    EXPECT_EQ(View->ObjUndoCount(), 0);
    ASSERT_TRUE(View->IsObjSelected(A));
    Drag({{40, 40}, {60, 50}});
    ASSERT_EQ(View->ObjUndoCount(), 1);
    // The snapshot holds the objects as they were at the press.
    TVectMouseProbe Other(nullptr);
    TMemoryStream* Snapshot = View->ObjUndoAt(0);
    Snapshot->SetPosition(0);
    ASSERT_TRUE(Other.ReadVectorBlock(*Snapshot));
    ASSERT_EQ(Other.ObjectsCount(), 1);
    EXPECT_EQ(Other.GetObjRecord(0)->X1, 20);
    EXPECT_EQ(Corners(A), TRect(40, 30, 80, 70));
}

TEST_F(VectMouseUndo, MakingAnObjectAndMovingAPolylinePointKeepTheirSnapshots)
{
    View->SetObjUndoLimit(5);
    View->SetVectorInteract(Modes({vmiPutBox}));
    Drag({{20, 20}, {80, 80}});
    EXPECT_EQ(View->ObjUndoCount(), 1);

    TVectObject Poly = *View->GetObjRecord(hobjTemplate);
    Poly.Kind = vokPolyline;
    Poly.PolyPoints.clear();
    Poly.X1 = Poly.Y1 = 1000000;
    Poly.X2 = Poly.Y2 = -999999;
    const int32_t P = View->AddObjectFrom(Poly);
    View->AddPolylinePoint(P, 100, 100);
    View->AddPolylinePoint(P, 150, 120);
    View->UnselectAll();
    View->SelectObj(P);
    View->SetVectorInteract(Modes({vmiEditPolyline}));
    Drag({{150, 120}, {160, 140}});
    EXPECT_EQ(View->ObjUndoCount(), 2);
    EXPECT_EQ(View->GetObjRecord(P)->PolyPoints[1], TPoint(160, 140));
}

TEST_F(VectMouseUndo, SharedSnapshotsUndoAndRedoThroughTheProcessingComponent)
{
    View->SetObjUndoMode(ieumShared);
    const int32_t A = Add(vokBox, {20, 20, 60, 60});
    View->SelectObj(A);
    TVevuzIzProc* Proc = View->GetProc();
    // A click that selects changes no object: its snapshot is withdrawn.
    Click(40, 40);
    EXPECT_EQ(Proc->UndoCount(), 0);
    Drag({{40, 40}, {100, 90}});
    ASSERT_EQ(Proc->UndoCount(), 1);
    EXPECT_EQ(Proc->UndoSourceAt(0), ieuObject);
    EXPECT_EQ(Corners(0), TRect(80, 70, 120, 110));

    Proc->Undo(true);
    EXPECT_EQ(Proc->RedoCount(), 1);
    ASSERT_EQ(View->ObjectsCount(), 1);
    EXPECT_EQ(Corners(0), TRect(20, 20, 60, 60));
    Proc->Redo();
    EXPECT_EQ(Corners(0), TRect(80, 70, 120, 110));
}
