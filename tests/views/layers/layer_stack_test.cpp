/*
 * Checks how a view keeps its stack of layers: adding, removing, picking, flattening, undoing,
 * editing with the mouse and handing over bitmaps. The tests build an off-screen view, change
 * layers through the pointers GetLayer returns and read the result back from the view. The current
 * layer is the state they share: GetIEBitmap returns that layer's bitmap, so AddLayer and
 * SetCurrentLayer change which bitmap later calls reach. Picking and dragging work on the layers'
 * screen boxes, which are known only after Update and PaintBackBuffer, unless a test sets
 * ScreenRect itself.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "platform/system/exceptions.h"
#include "processing/component/vevuzizproc.h"
#include "views/imageview/vevuzizview.h"
#include "views/layers/ielayer.h"

namespace {

std::unique_ptr<TVevuzIzView> MakeView(int32_t W, int32_t H)
{
    auto V = std::make_unique<TVevuzIzView>(nullptr);
    V->LockUpdate();
    V->SetBorderStyle(bsNone);
    V->SetBounds(0, 0, 64, 64);
    V->SetOffscreenRendering(true);
    V->GetIEBitmap()->Allocate(W, H, ie24RGB);
    V->GetIEBitmap()->Fill(0);
    V->UnlockUpdate();
    return V;
}

// Red goes into the high byte, so expected values read as red, green, blue. A TColor has blue
// there: clRed comes back as 0xFF0000.
uint32_t Packed(TIEBitmap* B, int32_t X, int32_t Y)
{
    const TRGB P = B->GetPixelRGB(X, Y);
    return uint32_t(P.r) << 16 | uint32_t(P.g) << 8 | P.b;
}

}  // namespace

TEST(LayerStack, AddedLayerIsCurrentAndFilledWithTheBackground)
{
    auto V = MakeView(12, 8);
    V->SetBackground(clRed);
    // Taken before AddLayer, because afterwards GetIEBitmap returns the new layer's bitmap.
    TIEBitmap* Base = V->GetIEBitmap();
    const int32_t I = V->AddLayer();
    EXPECT_EQ(I, 1);
    EXPECT_EQ(V->GetLayerCount(), 2);
    EXPECT_EQ(V->CurrentLayerIndex(), 1);
    TIEBitmap* B = V->GetIEBitmap();
    EXPECT_NE(B, Base);
    EXPECT_EQ(B, V->GetLayer(1)->Bitmap);
    EXPECT_EQ(B->GetWidth(), 12);
    EXPECT_EQ(B->GetHeight(), 8);
    EXPECT_EQ(Packed(B, 5, 5), 0xFF0000u);
    EXPECT_EQ(V->GetLayer(0)->Bitmap, Base);
    // An index outside the stack throws in GetLayer, whereas SetCurrentLayer ignores it.
    EXPECT_THROW(V->GetLayer(2), EListError);
    EXPECT_THROW(V->GetLayer(-1), EListError);
}

TEST(LayerStack, CurrentLayerSkipsLayersThatCannotBePicked)
{
    auto V = MakeView(4, 4);
    V->AddLayer();
    V->AddLayer();
    V->SetCurrentLayer(0);
    V->GetLayer(1)->Pickable = false;
    V->GetLayer(2)->Pickable = false;
    // Layers 2 and 1 both refuse to be picked, which leaves layer 0 as the current one.
    V->SetCurrentLayer(2);
    EXPECT_EQ(V->CurrentLayerIndex(), 0);
    // With the flag off the requested index is taken as it is, although layer 2 is still marked as
    // not pickable.
    V->HonourPickable = false;
    V->SetCurrentLayer(2);
    EXPECT_EQ(V->CurrentLayerIndex(), 2);
    EXPECT_EQ(V->GetIEBitmap(), V->GetLayer(2)->Bitmap);
    // Bad indices change nothing.
    V->SetCurrentLayer(7);
    V->SetCurrentLayer(-1);
    EXPECT_EQ(V->CurrentLayerIndex(), 2);
}

TEST(LayerStack, RemovingLayers)
{
    auto V = MakeView(4, 4);
    V->AddLayer();
    V->AddLayer();
    // The current top layer goes: the one below becomes current.
    V->RemoveLayer(2);
    EXPECT_EQ(V->GetLayerCount(), 2);
    EXPECT_EQ(V->CurrentLayerIndex(), 1);
    EXPECT_EQ(V->GetIEBitmap(), V->GetLayer(1)->Bitmap);
    // A layer below the current one goes: the current one keeps its layer.
    V->AddLayer();
    // The pointer identifies the layer after its index has dropped from 2 to 1.
    TIELayer* Top = V->GetLayer(2);
    V->RemoveLayer(1);
    EXPECT_EQ(V->CurrentLayerIndex(), 1);
    EXPECT_EQ(V->GetLayer(1), Top);
    // A layer followed by its mask goes with it.
    const int32_t M = V->AddLayer();
    // The stack is now the base, Top at 1 and its mask at 2, so removing index 1 takes two layers
    // and leaves one.
    V->GetLayer(M)->IsMask = true;
    V->RemoveLayer(1);
    EXPECT_EQ(V->GetLayerCount(), 1);
    EXPECT_EQ(V->CurrentLayerIndex(), 0);
    // The last layer stays.
    V->RemoveLayer(0);
    EXPECT_EQ(V->GetLayerCount(), 1);
}

TEST(LayerStack, ClearLayersLeavesTheResetBase)
{
    auto V = MakeView(6, 6);
    V->SetBackground(clBlue);
    // Moved away from 0 so that the check below can tell a reset base from one left untouched.
    V->GetLayer(0)->PosX = 4;
    V->AddLayer();
    V->ClearLayers();
    EXPECT_EQ(V->GetLayerCount(), 1);
    TIELayer* Base = V->GetLayer(0);
    EXPECT_EQ(Base->PosX, 0);
    EXPECT_FALSE(Base->ShowBox);
    EXPECT_TRUE(Base->PositionFixed);
    EXPECT_EQ(Packed(V->GetIEBitmap(), 2, 2), 0x0000FFu);
}

TEST(LayerStack, SharedSizeGrowsEveryLayerToTheLargest)
{
    auto V = MakeView(10, 4);
    const int32_t I = V->AddLayer();
    // Each dimension takes its own maximum: 10 x 4 and 6 x 9 give 10 x 9, a size neither layer
    // had. The bitmap is resized directly here, so SyncLayers is called to bring the stack in
    // line.
    V->GetLayer(I)->Bitmap->Allocate(6, 9, ie24RGB);
    V->LayersShareSize = true;
    V->SyncLayers();
    for (int32_t K = 0; K < 2; ++K) {
        TIEBitmap* B = V->GetLayer(K)->Bitmap;
        EXPECT_EQ(B->GetWidth(), 10) << K;
        EXPECT_EQ(B->GetHeight(), 9) << K;
        ASSERT_TRUE(B->HasAlphaChannel());
        EXPECT_EQ(B->GetAlphaChannel()->GetWidth(), 10);
    }
    // New area is transparent, the old stays opaque.
    EXPECT_EQ(V->GetLayer(0)->Bitmap->GetAlpha(9, 8), 0);
    EXPECT_EQ(V->GetLayer(0)->Bitmap->GetAlpha(1, 1), 255);
    EXPECT_EQ(V->ImageHeight(), 9);
}

TEST(LayerStack, FlattenTakesTheUnionWithNegativePositions)
{
    auto V = MakeView(20, 10);
    V->SetBackground(clWhite);
    const int32_t I = V->AddLayer();
    TIELayer* L = V->GetLayer(I);
    L->Bitmap->Allocate(4, 4, ie24RGB);
    // Green sits in the middle byte, so this value reads the same as a TColor and in the order
    // Packed uses.
    L->Bitmap->Fill(double(0x00FF00));
    // The union runs from -10 to 20 across and from -5 to 10 down, which gives 30 x 15. Everything
    // shifts by (10, 5) so that the layer's corner lands on (0, 0).
    L->PosX = -10;
    L->PosY = -5;
    V->FlattenLayers();
    EXPECT_EQ(V->GetLayerCount(), 1);
    TIEBitmap* B = V->GetIEBitmap();
    EXPECT_EQ(B->GetWidth(), 30);
    EXPECT_EQ(B->GetHeight(), 15);
    EXPECT_EQ(B->GetPixelFormat(), ie24RGB);
    EXPECT_EQ(Packed(B, 0, 0), 0x00FF00u);  // the layer at the top-left
    EXPECT_EQ(Packed(B, 3, 3), 0x00FF00u);
    EXPECT_EQ(Packed(B, 10, 5), 0u);        // layer 0 moved by the offset
    EXPECT_EQ(Packed(B, 29, 0), 0xFFFFFFu); // new area
}

TEST(LayerStack, PickingFindsTheTopOpaqueLayer)
{
    auto V = MakeView(32, 32);
    const int32_t I = V->AddLayer();
    TIELayer* L = V->GetLayer(I);
    L->Bitmap->Allocate(8, 8, ie24RGB);
    L->PosX = 4;
    L->PosY = 4;
    // One transparent pixel inside the layer, where picking has to fall through to the base.
    L->Bitmap->SetAlpha(1, 1, 0);
    V->Update();
    V->PaintBackBuffer(Rect(0, 0, 64, 64));
    // The offsets below treat screen pixels as layer pixels, which holds only while the picture is
    // drawn at 100 %.
    const int32_t Left = L->ScreenRect.Left, Top = L->ScreenRect.Top;
    EXPECT_EQ(V->LayerAt(Left + 3, Top + 3, true), 1);
    EXPECT_EQ(V->LayerAt(Left + 1, Top + 1, true), 0);  // transparent there
    EXPECT_EQ(V->LayerAt(Left - 2, Top, true), 0);
    EXPECT_EQ(V->LayerAt(-50, -50, true), -1);
    // This looks at the box and not at alpha, so the transparent pixel counts as inside. A hidden
    // layer has no inside.
    EXPECT_TRUE(V->IsInsideLayer(Left + 1, Top + 1, 1));
    V->GetLayer(1)->Visible = false;
    EXPECT_FALSE(V->IsInsideLayer(Left + 1, Top + 1, 1));
}

TEST(LayerStack, GripsSitOnTheBoxCornersAndMiddles)
{
    auto V = MakeView(32, 32);
    const int32_t I = V->AddLayer();
    TIELayer* L = V->GetLayer(I);
    // Set by hand, so no drawing is needed. Each grip is a square of 10 centred on its point: the
    // corner (10, 20) gives 5 to 15 across and 15 to 25 down.
    L->ScreenRect = Rect(10, 20, 30, 40);
    TRect G[9];
    V->ComputeLayerGrips(I, G);
    EXPECT_EQ(G[0], Rect(5, 15, 15, 25));
    EXPECT_EQ(G[2], Rect(25, 35, 35, 45));
    EXPECT_EQ(G[4], Rect(5, 25, 15, 35));
    EXPECT_EQ(G[7], Rect(15, 35, 25, 45));
    // Hit results count from 1 while the array counts from 0, so the middle of the right side,
    // entry 5, answers 6. A result of 0 means no grip.
    EXPECT_EQ(V->LayerGripAt(30, 30), 6);
    EXPECT_EQ(V->LayerGripAt(20, 30), 0);
}

TEST(LayerStack, LayerUndoPutsEveryLayerBackExactly)
{
    auto V = MakeView(8, 6);
    const int32_t I = V->AddLayer();
    TIELayer* L = V->GetLayer(I);
    L->PosX = 3;
    L->Name = "one";
    TVevuzIzProc* P = V->GetProc();
    P->UndoLimit = 4;

    P->SaveUndo(ieuLayer);
    ASSERT_EQ(P->UndoCount(), 1);
    // These changes come after the save, so the undo has to take them back; the pixel fill is the
    // one that stays.
    L->PosX = 40;
    L->Transparency = 9;
    L->SetRotate(30);
    L->Bitmap->Fill(double(RGB(0x12, 0x34, 0x56)));
    P->Undo(false);
    EXPECT_EQ(L->PosX, 3);
    EXPECT_EQ(L->Transparency, 255);
    EXPECT_EQ(L->Rotate(), 0);
    EXPECT_EQ(L->Name, "one");
    // The plain kind keeps no pixels.
    EXPECT_EQ(Packed(L->Bitmap, 0, 0), 0x123456u);

    // The full kind brings the current layer's pixels back too.
    L->Bitmap->Fill(double(RGB(0xAB, 0xCD, 0xEF)));
    // The alpha channel is removed after the save, so the undo has to rebuild the channel itself
    // as well as its values.
    L->Bitmap->SetAlpha(2, 2, 17);
    P->SaveUndo(ieuFullLayer);
    L->Bitmap->Fill(0);
    L->Bitmap->RemoveAlphaChannel(false, clBlack);
    L->PosY = -7;
    P->Undo(false);
    EXPECT_EQ(L->PosY, 0);
    EXPECT_EQ(Packed(V->GetIEBitmap(), 1, 1), 0xABCDEFu);
    ASSERT_TRUE(V->GetIEBitmap()->HasAlphaChannel());
    EXPECT_EQ(V->GetIEBitmap()->GetAlpha(2, 2), 17);
    // The pixels return into a bitmap that the same layer object holds, so L stays valid across
    // the undo.
    EXPECT_EQ(V->GetIEBitmap(), L->Bitmap);
}

TEST(LayerStack, LayerUndoSkipsRemovedLayersAndKeepsNewOnes)
{
    auto V = MakeView(8, 6);
    V->AddLayer();
    V->AddLayer();
    TVevuzIzProc* P = V->GetProc();
    P->UndoLimit = 4;
    V->GetLayer(1)->PosX = 5;
    V->GetLayer(2)->PosX = 6;
    P->SaveUndo(ieuLayer);
    V->RemoveLayer(1);
    const int32_t N = V->AddLayer();
    V->GetLayer(N)->PosX = 11;
    // Records are matched by layer and not by index. Matched by index, this layer would get 5, the
    // value of the removed one, and the new layer would get 6 instead of keeping 11.
    V->GetLayer(1)->PosX = 99;  // the old layer 2
    P->Undo(false);
    ASSERT_EQ(V->GetLayerCount(), 3);
    EXPECT_EQ(V->GetLayer(1)->PosX, 6);
    EXPECT_EQ(V->GetLayer(2)->PosX, 11);
}

TEST(LayerStack, DamagedLayerStateStopsTheWalk)
{
    auto V = MakeView(8, 6);
    V->AddLayer();
    V->GetLayer(1)->PosX = 5;
    TMemoryStream S;
    V->SaveLayerRecords(S, false);
    // A record length of 0 would never move the walk on.
    const int32_t Zero = 0;
    // The first four bytes hold the length of the first record.
    S.SetPosition(0);
    S.WriteBuffer(&Zero, 4);
    // The saved value is 5, so 8 surviving the restore proves that no record was applied to this
    // layer.
    V->GetLayer(1)->PosX = 8;
    S.SetPosition(0);
    V->RestoreLayerRecords(S);
    EXPECT_EQ(V->GetLayer(1)->PosX, 8);
}

namespace {

// Gives the tests access to the mouse modes by writing the inherited field directly, without going
// through the view's setter.
class TEditedView : public TVevuzIzView {
public:
    using TVevuzIzView::TVevuzIzView;
    void SetModes(TIEMouseInteract Modes) { FMouseInteract = Modes; }
};

// A 200 x 200 picture filling a 200 x 200 view at 100 %, a 100 x 40 layer
// at (50, 60) drawn once so that its box is known.
std::unique_ptr<TEditedView> EditedView()
{
    auto V = std::make_unique<TEditedView>(nullptr);
    V->LockUpdate();
    V->SetBorderStyle(bsNone);
    V->SetBounds(0, 0, 200, 200);
    V->SetOffscreenRendering(true);
    V->GetIEBitmap()->Allocate(200, 200, ie24RGB);
    V->UnlockUpdate();
    const int32_t I = V->AddLayer();
    TIELayer* L = V->GetLayer(I);
    L->Bitmap->Allocate(100, 40, ie24RGB);
    L->PosX = 50;
    L->PosY = 60;
    V->Update();
    V->PaintBackBuffer(Rect(0, 0, 200, 200));
    return V;
}

}  // namespace

TEST(LayerEditing, DraggingTheLeftGripNarrowsAndMovesTheLayer)
{
    auto V = EditedView();
    V->SetModes({miResizeLayers});
    TIELayer* L = V->GetLayer(1);
    std::vector<TIELayerEvent> Events;
    V->OnLayerNotify = [&](TObject*, int32_t, TIELayerEvent E) { Events.push_back(E); };
    // Grip 5 sits in the middle of the left side.
    ASSERT_TRUE(V->LayerMouseDown(mbLeft, {}, 50, 80));
    // The grip travels from 50 to 80 in two steps. The width drops by 30 to 70 and PosX rises by
    // the same 30, so the right side stays at 150.
    V->LayerMouseMove({}, 65, 80);
    V->LayerMouseMove({}, 80, 80);
    V->LayerMouseUp(mbLeft, {}, 80, 80);
    EXPECT_EQ(L->Width, 70);
    EXPECT_EQ(L->PosX, 80);
    EXPECT_EQ(L->PosY, 60);
    EXPECT_EQ(L->GetHeight(), 40);
    ASSERT_FALSE(Events.empty());
    // Only the first and last events are fixed; how many arrive in between is left open.
    EXPECT_EQ(Events.front(), ielBeginResizing);
    EXPECT_EQ(Events.back(), ielResized);
    EXPECT_TRUE(V->InteractionHint().empty());
}

TEST(LayerEditing, SizingNeverGoesBelowOnePixelAndFixedLayersStay)
{
    auto V = EditedView();
    V->SetModes({miResizeLayers});
    TIELayer* L = V->GetLayer(1);
    V->LayerMouseDown(mbLeft, {}, 150, 100);  // grip 3, bottom-right
    // The pointer goes past the opposite corner: the plain sums would be 100 - 140 = -40 and 40 -
    // 90 = -50, and both are held at 1.
    V->LayerMouseMove({}, 10, 10);
    V->LayerMouseUp(mbLeft, {}, 10, 10);
    EXPECT_EQ(L->Width, 1);
    EXPECT_EQ(L->Height, 1);

    auto F = EditedView();
    F->SetModes({miMoveLayers});
    // The same drag would otherwise move the layer by 30 both ways.
    F->GetLayer(1)->PositionFixed = true;
    F->LayerMouseDown(mbLeft, {}, 60, 70);
    F->LayerMouseMove({}, 90, 100);
    F->LayerMouseUp(mbLeft, {}, 90, 100);
    EXPECT_EQ(F->GetLayer(1)->PosX, 50);
}

TEST(LayerEditing, MovingFollowsThePointerAndSavesOneUndoEntry)
{
    auto V = EditedView();
    V->SetModes({miMoveLayers});
    V->LayerUndo = true;
    V->GetProc()->UndoLimit = 5;
    // Starting from the base makes the press select layer 1, which is why ielSelected comes before
    // ielBeginMoving.
    V->SetCurrentLayer(0);
    std::vector<TIELayerEvent> Events;
    V->OnLayerNotify = [&](TObject*, int32_t, TIELayerEvent E) { Events.push_back(E); };
    V->LayerMouseDown(mbLeft, {}, 60, 70);
    EXPECT_EQ(V->CurrentLayerIndex(), 1);
    // The pointer has moved by (10, 5) since the press, so the hint shows 50 + 10 and 60 + 5.
    V->LayerMouseMove({}, 70, 75);
    EXPECT_EQ(V->InteractionHint(), "X=60 Y=65");
    V->LayerMouseMove({}, 80, 90);
    V->LayerMouseUp(mbLeft, {}, 80, 90);
    TIELayer* L = V->GetLayer(1);
    EXPECT_EQ(L->PosX, 70);
    EXPECT_EQ(L->PosY, 80);
    // The whole drag counts as one entry, however many moves it had, so a single undo returns to
    // the start.
    EXPECT_EQ(V->GetProc()->UndoCount(), 1);
    ASSERT_GE(Events.size(), 2u);
    EXPECT_EQ(Events[0], ielSelected);
    EXPECT_EQ(Events[1], ielBeginMoving);
    EXPECT_EQ(Events.back(), ielMoved);
    V->GetProc()->Undo(false);
    EXPECT_EQ(L->PosX, 50);
    EXPECT_EQ(L->PosY, 60);
}

TEST(LayerEditing, ShiftSnapsTheAngle)
{
    for (bool Snap : {false, true}) {
        auto V = EditedView();
        V->SetModes({miRotateLayers});
        TIELayer* L = V->GetLayer(1);
        // Outside the layer, left of and below its pivot (100, 80): a drag
        // of 200 pixels to the right is worth 50 degrees.
        V->LayerMouseDown(mbLeft, {}, 0, 150);
        // The free angle of 50 degrees is pulled to 45 while Shift is held.
        V->LayerMouseMove(Snap ? TShiftState{ssShift} : TShiftState{}, 200, 150);
        V->LayerMouseUp(mbLeft, {}, 200, 150);
        EXPECT_EQ(L->Rotate(), Snap ? 45 : 50) << Snap;
    }
}

TEST(LayerStack, BakingSizesAndRotationsIntoTheBitmaps)
{
    auto V = MakeView(40, 40);
    const int32_t I = V->AddLayer();
    TIELayer* L = V->GetLayer(I);
    L->Bitmap->Allocate(10, 4, ie24RGB);
    L->Bitmap->Fill(double(clWhite));
    L->Width = 20;
    V->ApplyLayerSizes(-1);
    EXPECT_EQ(L->Bitmap->GetWidth(), 20);
    EXPECT_EQ(L->Bitmap->GetHeight(), 4);
    // Once the bitmap itself is 20 wide the separate width goes back to 0, which stands for the
    // bitmap's own size.
    EXPECT_EQ(L->Width, 0);
    EXPECT_EQ(V->CurrentLayerIndex(), I);

    // The box is 20 x 4 with its centre at (20, 12). A quarter turn makes it 4 x 20 around the
    // same centre, so it starts at (18, 2); one pixel is allowed for rounding.
    L->PosX = 10;
    L->PosY = 10;
    L->SetRotate(90);
    V->ApplyLayerRotations(-1);
    EXPECT_EQ(L->Rotate(), 0);
    EXPECT_EQ(L->Bitmap->GetWidth(), 4);
    EXPECT_EQ(L->Bitmap->GetHeight(), 20);
    // Turned about its centre (10, 2): the box now starts 8 right and 8 up.
    EXPECT_NEAR(L->PosX, 18, 1);
    EXPECT_NEAR(L->PosY, 2, 1);
}

TEST(LayerStack, OutsideBitmapIsShownButNeverFreedByTheLayer)
{
    // Declared before the inner block so that it outlives the view that shows it.
    TIEBitmap Outside(6, 5, ie24RGB);
    {
        auto V = MakeView(8, 8);
        V->AddLayer();
        V->SetLayerBitmap(&Outside);
        EXPECT_EQ(V->GetIEBitmap(), &Outside);
        EXPECT_FALSE(V->GetCurrentLayerObject()->OwnsBitmap);
        // Null gives the layer an empty bitmap of its own, so GetIEBitmap still returns an object.
        V->SetLayerBitmap(nullptr);
        EXPECT_NE(V->GetIEBitmap(), &Outside);
        EXPECT_TRUE(V->GetIEBitmap()->IsEmpty());
        // Handed in again so that the view is destroyed while it is showing the outside bitmap.
        V->SetLayerBitmap(&Outside);
    }
    // The view is gone; the bitmap is still whole (ASan reports otherwise).
    EXPECT_EQ(Outside.GetWidth(), 6);
}

// A layer handed the bitmap it already shows keeps it, pixels and ownership
// alike: layer 0 (which wraps the view's first platform bitmap, also with the
// platform bitmap switched on), an added layer, and an outside bitmap handed
// in twice. ASan reports a bitmap freed and then read.
TEST(LayerStack, HandingALayerItsOwnBitmapChangesNothing)
{
    const struct {
        const char* Name;
        bool Legacy;
        bool Added;
    } Cases[] = {{"base", false, false}, {"base over a platform bitmap", true, false}, {"added", false, true}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Declared before the view because the handler holds a reference to it and may still be
        // called, with Destroying set, while the view goes away.
        int32_t Changes = 0;
        auto V = MakeView(6, 4);
        if (C.Legacy)
            V->SetLegacyBitmap(true);
        if (C.Added)
            V->AddLayer();
        TIEBitmap* Own = V->GetIEBitmap();
        // The first and last bytes are equal, so the value is the same in either colour order.
        Own->Fill(double(0x205020));
        TBitmap* Platform = V->GetBitmap();
        V->RegisterBitmapChangeHandler([&](TComponent*, TIEView*, bool Destroying) { Changes += !Destroying; },
                                       nullptr);
        V->SetLayerBitmap(Own);
        EXPECT_EQ(V->GetIEBitmap(), Own);
        EXPECT_EQ(V->GetCurrentLayerObject()->Bitmap, Own);
        EXPECT_TRUE(V->GetCurrentLayerObject()->OwnsBitmap);
        EXPECT_EQ(V->GetBitmap(), Platform);
        EXPECT_EQ(Changes, 0);
        EXPECT_EQ(Own->GetWidth(), 6);
        EXPECT_EQ(Packed(Own, 5, 3), 0x205020u);
    }
    TIEBitmap Outside(3, 2, ie24RGB);
    Outside.Fill(double(0x406040));
    {
        auto V = MakeView(6, 4);
        V->SetLayerBitmap(&Outside);
        // The second call finds its own bitmap already in place and must not take ownership of it.
        V->SetLayerBitmap(&Outside);
        EXPECT_EQ(V->GetIEBitmap(), &Outside);
        EXPECT_FALSE(V->GetCurrentLayerObject()->OwnsBitmap);
    }
    EXPECT_EQ(Packed(&Outside, 2, 1), 0x406040u);
}
