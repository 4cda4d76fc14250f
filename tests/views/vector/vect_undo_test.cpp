#include <gtest/gtest.h>

#include "core/streams/iestreams.h"
#include "processing/component/vevuzizproc.h"
#include "vect_test_support.h"

using namespace vect_test;

namespace {

TVectObject BoxAt(int32_t X)
{
    TVectObject R;
    R.Kind = vokBox;
    R.X1 = X, R.Y1 = 0, R.X2 = X + 5, R.Y2 = 5;
    return R;
}

}  // namespace

TEST(VectUndo, OwnListKeepsTheNewestSnapshots)
{
    auto V = MakeVect();
    V->SetObjUndoLimit(2);
    int Saved = 0;
    V->SetOnSaveUndo([&](TObject*, TIEUndoSource Kind) {
        EXPECT_EQ(Kind, ieuObject);
        ++Saved;
    });
    for (int32_t I = 0; I < 3; ++I) {
        V->AddObjectFrom(BoxAt(I * 10));
        V->SaveObjUndo();
    }
    EXPECT_EQ(Saved, 3);
    ASSERT_EQ(V->ObjUndoCount(), 2);
    // Each snapshot is a whole block; the oldest kept holds two objects.
    auto Back = MakeVect();
    V->ObjUndoAt(0)->SetPosition(0);
    ASSERT_TRUE(Back->ReadVectorBlock(*V->ObjUndoAt(0)));
    EXPECT_EQ(Back->ObjectsCount(), 2);
    V->DiscardLastObjUndo();
    EXPECT_EQ(V->ObjUndoCount(), 1);
    V->ClearObjUndo();
    EXPECT_EQ(V->ObjUndoCount(), 0);
    V->SetObjUndoLimit(0);
    V->SaveObjUndo();
    EXPECT_EQ(V->ObjUndoCount(), 0);
}

TEST(VectUndo, AutomaticSnapshotsFollowTheMode)
{
    auto V = MakeVect();
    V->AddObjectFrom(BoxAt(1));
    // Off: nothing is taken.
    V->SaveUndoIfAuto();
    EXPECT_EQ(V->ObjUndoCount(), 0);
    // Separated: the view's own list; removing everything takes one first.
    V->SetObjAutoUndo(true);
    V->RemoveAllObjects();
    ASSERT_EQ(V->ObjUndoCount(), 1);
    auto Back = MakeVect();
    V->ObjUndoAt(0)->SetPosition(0);
    ASSERT_TRUE(Back->ReadVectorBlock(*V->ObjUndoAt(0)));
    EXPECT_EQ(Back->ObjectsCount(), 1);
    V->WithdrawObjUndo();
    EXPECT_EQ(V->ObjUndoCount(), 0);

    // Shared: entries of the processing component, restored by its undo.
    V->SetObjUndoMode(ieumShared);
    V->AddObjectFrom(BoxAt(2));
    V->AddObjectFrom(BoxAt(3));
    TVevuzIzProc* Proc = V->GetProc();
    Proc->UndoLimit = 10;
    Proc->SaveUndo(ieuImage);
    V->SaveUndoIfAuto();
    ASSERT_EQ(Proc->UndoCount(), 2);
    EXPECT_EQ(Proc->UndoSourceAt(1), ieuObject);
    V->RemoveAllObjects();  // takes a third entry
    ASSERT_EQ(Proc->UndoCount(), 3);
    V->WithdrawObjUndo();  // the newest of the objects' kind goes
    ASSERT_EQ(Proc->UndoCount(), 2);
    Proc->Undo();
    EXPECT_EQ(V->ObjectsCount(), 2);
    EXPECT_EQ(V->GetObjRecord(1)->X1, 3);
    // Withdrawing passes over entries of other kinds.
    V->WithdrawObjUndo();
    ASSERT_EQ(Proc->UndoCount(), 1);
    EXPECT_EQ(Proc->UndoSourceAt(0), ieuImage);
}

TEST(VectUndo, LayersAndObjectsAsOneEntry)
{
    auto V = MakeVect(12, 8);
    V->AddObjectFrom(BoxAt(4));
    TVevuzIzProc* Proc = V->GetProc();
    Proc->UndoLimit = 10;
    Proc->SaveUndo(ieuObjectsAndLayers);
    V->AddLayer();
    V->RemoveAllObjects();
    Proc->Undo();
    EXPECT_EQ(V->GetLayerCount(), 1);
    ASSERT_EQ(V->ObjectsCount(), 1);
    EXPECT_EQ(V->GetObjRecord(0)->X1, 4);
}
