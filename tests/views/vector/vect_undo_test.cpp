#include <gtest/gtest.h>

#include <string>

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

// The combined entry of the vector view keeps its layers' pixels deflated
// (codec -1 in the embedded layers block, after the objects' offset); the
// plain view's layers entry keeps them raw (-2).
TEST(VectUndo, TheCombinedEntryDeflatesTheLayersAndThePlainLayersEntryDoesNot)
{
    auto V = MakeVect(64, 48);
    V->GetIEBitmap()->Fill(0);
    V->AddObjectFrom(BoxAt(4));
    const auto CodecAt = [](TMemoryStream& S, int64_t LayersAt) {
        const auto* B = static_cast<const uint8_t*>(S.Memory()) + LayersAt;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(B), 13), "VEVUZIZLAYERS");
        return int32_t(uint32_t(B[17]) | uint32_t(B[18]) << 8 | uint32_t(B[19]) << 16 | uint32_t(B[20]) << 24);
    };
    TMemoryStream Combined, Layers;
    ASSERT_TRUE(V->ProcSaveUndoState(ieuObjectsAndLayers, Combined));
    ASSERT_TRUE(V->TVevuzIzView::ProcSaveUndoState(ieuObjectsAndLayers, Layers));
    EXPECT_EQ(CodecAt(Combined, 4), -1);
    EXPECT_EQ(CodecAt(Layers, 0), -2);
    // A black picture deflates to far less than its 9,216 bytes.
    EXPECT_LT(Combined.GetSize(), 2000);
    EXPECT_GT(Layers.GetSize(), 64 * 48 * 3);

    auto Back = MakeVect(8, 8);
    Combined.SetPosition(0);
    ASSERT_TRUE(Back->ReadAllBlock(Combined));
    EXPECT_EQ(Back->GetIEBitmap()->GetWidth(), 64);
    EXPECT_EQ(Back->ObjectsCount(), 1);
}
