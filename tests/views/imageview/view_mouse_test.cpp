// The single-image view under the mouse and the keyboard: the consistency
// of MouseInteract, click zoom, panning, scrolling while dragging, the
// moving scroll, the navigator's mark, selections and layers by mouse,
// the cursors and the key hooks. Input goes through the platform's widget
// as real input does.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/mask/iemask.h"
#include "platform/graphics/bitmap.h"
#include "platform/system/rounding.h"
#include "platform/windowing/forms/forms.h"
#include "platform/windowing/input/input_simulation.h"
#include "platform/windowing/loop/application.h"
#include "tests/views/imageview/view_test_probe.h"
#include "views/layers/ielayer.h"

namespace {

class TMouseProbe : public TViewProbe {
public:
    using TViewProbe::TViewProbe;
    void ForceInteract(TIEMouseInteract Value) { FMouseInteract = Value; }
    using TVevuzIzView::SmoothScrollStep;
};

// A view of ClientW x ClientH on a form (so that it shows cursors),
// frameless, with a grey W x H picture at 100 %.
struct MouseView {
    std::unique_ptr<TForm> Form = std::make_unique<TForm>(nullptr);
    TMouseProbe* View = nullptr;

    MouseView(int32_t ClientW, int32_t ClientH, int32_t W, int32_t H)
    {
        Form->SetBounds(0, 0, ClientW + 100, ClientH + 100);
        View = new TMouseProbe(Form.get());
        View->LockUpdate();
        View->SetParent(Form.get());
        View->SetBorderStyle(bsNone);
        View->SetBounds(0, 0, ClientW, ClientH);
        View->GetIEBitmap()->Allocate(W, H, ie24RGB);
        View->GetIEBitmap()->Fill(double(RGB(0x80, 0x80, 0x80)));
        View->UnlockUpdate();
    }
    TMouseProbe& operator*() { return *View; }
    TMouseProbe* operator->() { return View; }
};

// A left drag from (X0, Y0) through each point to the last, released there.
void Drag(TControl& C, std::vector<TPoint> Path, TShiftState Extra = {})
{
    TShiftState Held = Extra;
    Held.Include(ssLeft);
    SimulateMouseDown(C, mbLeft, Path.front().X, Path.front().Y, Extra);
    for (size_t I = 1; I < Path.size(); ++I)
        SimulateMouseMove(C, Path[I].X, Path[I].Y, Held);
    SimulateMouseUp(C, mbLeft, Path.back().X, Path.back().Y, Extra);
}

TIEMouseInteract Set(std::initializer_list<TIEMouseInteractItem> Items)
{
    TIEMouseInteract S;
    for (TIEMouseInteractItem I : Items)
        S.Include(I);
    return S;
}

}  // namespace

// ---------------------------------------------------------------------------
// MouseInteract

TEST(ViewMouseInteract, TheSetIsKeptConsistent)
{
    struct Case {
        TIEMouseInteract Old, Value, Expected;
    } const Cases[] = {
        {Set({miScroll, miSelectPolygon}), Set({miScroll, miSelectPolygon, miSelect}), Set({miSelect})},
        {Set({miSelectPolygon}), Set({miSelectPolygon, miZoom}), Set({miZoom})},
        {Set({}), Set({miMoveLayers, miResizeLayers, miRotateLayers}), Set({miMoveLayers, miResizeLayers})},
        {Set({}), Set({miMoveLayers, miRotateLayers, miZoom}), Set({miZoom})},
        {Set({}), Set({miMoveLayers, miRotateLayers}), Set({miMoveLayers, miRotateLayers})},
        {Set({}), Set({miRotateLayers, miResizeLayers}), Set({miRotateLayers})},
        {Set({}), Set({miResizeLayers, miSelectMagicWand}), Set({miSelectMagicWand})},
        {Set({miSelect}), Set({miSelect, miScroll, miMovingScroll}), Set({miScroll, miMovingScroll})},
        {Set({miZoom}), Set({miZoom, miSelectPolygon, miMovingScroll}), Set({miSelectPolygon, miMovingScroll})},
        {Set({}), Set({miZoom, miSelectCircle}), Set({miZoom, miSelectCircle})},
        {Set({miSelect}), Set({miSelect, miZoom, miMoveLayers}), Set({miSelect, miZoom})},
        {Set({}), Set({miResizeLayers}), Set({miResizeLayers})},
    };
    for (const Case& C : Cases) {
        auto Probe = std::make_unique<TMouseProbe>(nullptr);
        Probe->ForceInteract(C.Old);
        Probe->SetMouseInteract(C.Value);
        EXPECT_EQ(Probe->MouseInteract().Mask(), C.Expected.Mask())
            << "from " << C.Old.Mask() << " to " << C.Value.Mask();
    }
}

TEST(ViewMouseInteract, LeavingThePolygonModeEndsThePolygonBeingDrawn)
{
    MouseView V(200, 200, 200, 200);
    V->SetMouseInteract(Set({miSelectPolygon}));
    for (TPoint P : {TPoint{20, 20}, TPoint{120, 20}, TPoint{120, 120}, TPoint{20, 120}})
        SimulateClick(*V, P.X, P.Y);
    ASSERT_TRUE(V->PolySelecting());
    V->SetMouseInteract(Set({miSelect}));
    EXPECT_FALSE(V->PolySelecting());
    // The last point went: a triangle is left.
    EXPECT_TRUE(V->Selected());
    EXPECT_NE(V->SelectionMask()->GetPixel(100, 30), 0);
    EXPECT_EQ(V->SelectionMask()->GetPixel(30, 100), 0);
}

// ---------------------------------------------------------------------------
// Zooming by click and panning

TEST(ViewMouseZoom, ClicksStepTheZoom)
{
    struct Case {
        double From;
        TMouseButton Button;
        double To;
    } const Cases[] = {
        {30, mbLeft, 33},  {100, mbLeft, 200}, {250, mbLeft, 350}, {75, mbLeft, 100}, {1, mbLeft, 2},
        {150, mbRight, 100}, {250, mbRight, 150}, {33, mbRight, 25}, {2, mbRight, 2},  {1, mbRight, 2},
    };
    for (const Case& C : Cases) {
        MouseView V(200, 200, 400, 400);
        V->SetMouseInteract(Set({miZoom}));
        V->SetZoom(C.From);
        SimulateClick(*V, 50, 60, C.Button);
        EXPECT_EQ(V->Zoom(), C.To) << C.From << (C.Button == mbLeft ? " left" : " right");
    }
}

TEST(ViewMouseZoom, TheClickKeepsThePixelUnderThePointerAndListensToTheEvents)
{
    MouseView V(200, 200, 400, 400);
    V->SetMouseInteract(Set({miZoom}));
    const int32_t BX = V->ScreenToBitmapX(150), BY = V->ScreenToBitmapY(40);
    SimulateClick(*V, 150, 40);
    EXPECT_EQ(V->Zoom(), 200.0);
    EXPECT_NEAR(V->ScreenToBitmapX(150), BX, 1);
    EXPECT_NEAR(V->ScreenToBitmapY(40), BY, 1);
    V->OnZoomOut = [](TObject*, double& Z) { Z = 120; };
    SimulateClick(*V, 150, 40, mbRight);
    EXPECT_EQ(V->Zoom(), 120.0);
    // A press and release at different points is no click.
    Drag(*V, {{10, 10}, {40, 40}});
    EXPECT_EQ(V->Zoom(), 120.0);
}

TEST(ViewMouseZoom, ClicksAndTheWheelStopAtTheViewsCeiling)
{
    MouseView V(200, 200, 1000, 1000);
    V->SetMouseInteract(Set({miZoom}));
    const double Max = V->MaxZoomForImage();
    V->SetZoom(Max - 10);
    SimulateClick(*V, 100, 100);
    EXPECT_EQ(V->Zoom(), Max);
    SimulateClick(*V, 100, 100);
    EXPECT_EQ(V->Zoom(), Max);
    EXPECT_GT(V->ZoomedWidth(), 0);
    // The wheel's zoom in asks no more of the events than the ceiling.
    V->SetZoom(Max - 1);
    double Asked = 0;
    V->OnZoomIn = [&](TObject*, double& Z) { Asked = Z; };
    SimulateMouseWheel(*V, 100, 100, -120);
    EXPECT_EQ(Asked, Max);
    EXPECT_EQ(V->Zoom(), Max);
}

TEST(ViewMouseZoom, NothingOnAnEmptyImageOrWithoutTheMode)
{
    MouseView V(200, 200, 1, 1);
    V->SetMouseInteract(Set({miZoom}));
    SimulateClick(*V, 10, 10);
    EXPECT_EQ(V->Zoom(), 100.0);
    MouseView W(200, 200, 400, 400);
    SimulateClick(*W, 10, 10);
    EXPECT_EQ(W->Zoom(), 100.0);
}

TEST(ViewMousePan, DraggingMovesTheImageWithThePointer)
{
    MouseView V(200, 200, 1000, 1000);
    V->SetMouseInteract(Set({miScroll}));
    V->SetViewXY(300, 300);
    SimulateMouseDown(*V, mbLeft, 100, 100);
    EXPECT_EQ(V->Cursor(), TVevuzIzView::crIEHand);
    SimulateMouseMove(*V, 60, 130, TShiftState{ssLeft});
    EXPECT_EQ(V->ViewOriginX(), 340);
    EXPECT_EQ(V->ViewOriginY(), 270);
    SimulateMouseUp(*V, mbLeft, 50, 150);
    EXPECT_EQ(V->ViewOriginX(), 350);
    EXPECT_EQ(V->ViewOriginY(), 250);
    EXPECT_EQ(V->Cursor(), V->DefaultCursor());
    // With a factor the image runs ahead of the pointer, and stops at the
    // limits.
    V->ScrollFactor = 2.5;
    Drag(*V, {{100, 100}, {90, 120}});
    EXPECT_EQ(V->ViewOriginX(), 375);
    EXPECT_EQ(V->ViewOriginY(), 200);
    Drag(*V, {{100, 100}, {190, 190}});
    EXPECT_EQ(V->ViewOriginX(), 150);
    EXPECT_EQ(V->ViewOriginY(), 0);
}

TEST(ViewMousePan, AClickWithZoomAndScrollZoomsADragPans)
{
    MouseView V(200, 200, 1000, 1000);
    V->SetMouseInteract(Set({miZoom, miScroll}));
    Drag(*V, {{100, 100}, {80, 100}});
    EXPECT_EQ(V->ViewOriginX(), 20);
    EXPECT_EQ(V->Zoom(), 100.0);
    SimulateClick(*V, 100, 100);
    EXPECT_EQ(V->Zoom(), 200.0);
}

TEST(ViewMouse, TheDelayedFilterIsOffOnlyWhileAButtonIsHeld)
{
    MouseView V(200, 200, 400, 400);
    V->SetZoomFilter(rfTriangle);
    V->SetDelayZoomFilter(true);
    V->SetMouseInteract(Set({miSelect}));
    SimulateMouseDown(*V, mbLeft, 10, 10);
    EXPECT_EQ(V->ZoomFilter(), rfNone);
    SimulateMouseUp(*V, mbLeft, 10, 10);
    EXPECT_EQ(V->ZoomFilter(), rfTriangle);
}

// ---------------------------------------------------------------------------
// Scrolling while dragging, the moving scroll

TEST(ViewMouseAutoScroll, ADragPastTheEdgeScrollsToTheLimitAndStops)
{
    MouseView V(200, 200, 1000, 1000);
    V->SetMouseInteract(Set({miSelect}));
    int32_t MaxX = 0, MaxY = 0;
    V->GetScrollLimits(MaxX, MaxY);
    SimulateMouseDown(*V, mbLeft, 50, 50);
    SimulateCursorPos(*V, 150, 150);
    SimulateMouseMove(*V, 150, 150, TShiftState{ssLeft});
    EXPECT_EQ(V->ViewOriginX(), 0);  // inside: no scrolling
    SimulateCursorPos(*V, 230, 150);
    SimulateMouseMove(*V, 230, 150, TShiftState{ssLeft});
    EXPECT_EQ(V->ViewOriginX(), MaxX);
    EXPECT_EQ(V->ViewOriginY(), 0);
    EXPECT_FALSE(V->AutoScrolling());
    SimulateMouseUp(*V, mbLeft, 230, 150);
    // The rectangle runs from the pressed image pixel to the far edge.
    ASSERT_TRUE(V->Selected());
    EXPECT_EQ(V->SelectionLeft(), 50);
    EXPECT_EQ(V->SelectionRight(), 999);
}

TEST(ViewMouseAutoScroll, TheMovingScrollGlidesToTheEdges)
{
    MouseView V(200, 200, 1000, 1000);
    V->SetMouseInteract(Set({miMovingScroll}));
    int32_t MaxX = 0, MaxY = 0;
    V->GetScrollLimits(MaxX, MaxY);
    SimulateMouseMove(*V, 199, 100);
    EXPECT_TRUE(V->SmoothScrolling());
    EXPECT_GT(V->ViewOriginX(), 0);  // the first step at once
    for (int I = 0; I < 400 && V->SmoothScrolling(); ++I)
        V->SmoothScrollStep();
    EXPECT_FALSE(V->SmoothScrolling());
    EXPECT_EQ(V->ViewOriginX(), MaxX);  // about 103 % of the limit, held to it
    // The glide stops when a step would move less than half a pixel.
    EXPECT_NEAR(V->ViewOriginY(), Trunc((100.0 / V->GetDisplayHeight() - 0.02) * 1.05 * MaxY), 8);
    SimulateMouseMove(*V, 0, 100);
    for (int I = 0; I < 400 && V->SmoothScrolling(); ++I)
        V->SmoothScrollStep();
    EXPECT_EQ(V->ViewOriginX(), 0);
    // A zoom stops the glide.
    SimulateMouseMove(*V, 199, 199);
    ASSERT_TRUE(V->SmoothScrolling());
    V->SetZoom(50);
    EXPECT_FALSE(V->SmoothScrolling());
}

// ---------------------------------------------------------------------------
// The navigator's mark

TEST(ViewMouseNavigator, DraggingTheMarkScrollsTheMainView)
{
    auto Main = OffscreenView(400, 400, 2000, 2000);
    MouseView Nav(200, 200, 1, 1);
    Main->AttachNavigatorView(Nav.View, 0);
    ASSERT_NEAR(Nav->Zoom(), 10.0, 0.01);
    ASSERT_EQ(Nav->NavigatorMark().Right, 400);
    // Grabbed inside, the mark moves with the pointer (1 pixel: 10 image
    // pixels).
    Drag(*Nav, {{20, 20}, {40, 30}, {70, 20}});
    EXPECT_EQ(Main->ViewOriginX(), 500);
    EXPECT_EQ(Main->ViewOriginY(), 0);
    EXPECT_EQ(Nav->NavigatorMark().Left, 500);
    // A press beside it brings its centre under the pointer.
    SimulateClick(*Nav, 150, 100);
    EXPECT_EQ(Main->ViewOriginX(), 1300);
    EXPECT_EQ(Main->ViewOriginY(), 800);
    // Dragged past the edge, the mark stays on the picture.
    Drag(*Nav, {{150, 100}, {400, 400}});
    EXPECT_EQ(Nav->NavigatorMark().Right, 2000);
    EXPECT_EQ(Nav->NavigatorMark().Bottom, 2000);
    // The navigator made no selection of its own.
    EXPECT_FALSE(Nav->Selected());
}

// ---------------------------------------------------------------------------
// Selections by mouse

TEST(ViewMouseSelect, DragsMakeRectanglesAndClicksDeselect)
{
    MouseView V(200, 200, 200, 200);
    V->SetMouseInteract(Set({miSelect}));
    int Changes = 0;
    V->OnSelectionChange = [&](TObject*) { ++Changes; };
    Drag(*V, {{20, 30}, {60, 60}, {100, 90}});
    ASSERT_TRUE(V->Selected());
    EXPECT_EQ(V->SelectionLeft(), 20);
    EXPECT_EQ(V->SelectionTop(), 30);
    EXPECT_EQ(Changes, 1);
    // Over the selection the cursor says it moves; over a corner, that
    // it sizes.
    SimulateMouseMove(*V, 50, 50);
    EXPECT_EQ(V->Cursor(), TVevuzIzView::crIEMove);
    SimulateMouseMove(*V, 20, 30);
    EXPECT_EQ(V->Cursor(), TVevuzIzView::crIESizeNWSE);
    SimulateMouseMove(*V, 150, 150);
    EXPECT_EQ(V->Cursor(), V->DefaultCursor());
    // A drag inside moves it.
    Drag(*V, {{50, 50}, {60, 55}});
    EXPECT_EQ(V->SelectionLeft(), 30);
    EXPECT_EQ(V->SelectionTop(), 35);
    // A drag of the corner grip sizes it.
    Drag(*V, {{30, 35}, {10, 15}});
    EXPECT_EQ(V->SelectionLeft(), 10);
    EXPECT_EQ(V->SelectionTop(), 15);
    // A click on it outside the grips deselects.
    Changes = 0;
    SimulateClick(*V, 60, 60);
    EXPECT_FALSE(V->Selected());
    EXPECT_EQ(Changes, 1);
    // A click with nothing selected changes nothing.
    SimulateClick(*V, 60, 60);
    EXPECT_EQ(Changes, 1);
}

TEST(ViewMouseSelect, PolygonsByClicksWithARubberBandEndedByADoubleClick)
{
    MouseView V(200, 200, 200, 200);
    V->SetMouseInteract(Set({miSelectPolygon}));
    SimulateClick(*V, 20, 20);
    SimulateClick(*V, 150, 20);
    ASSERT_TRUE(V->PolySelecting());
    SimulateMouseMove(*V, 140, 160);
    EXPECT_EQ(V->RubberBandPoint(), (TPoint{140, 160}));
    SimulateDblClick(*V, 150, 150);
    EXPECT_FALSE(V->PolySelecting());
    ASSERT_TRUE(V->Selected());
    EXPECT_NE(V->SelectionMask()->GetPixel(120, 40), 0);
    EXPECT_EQ(V->SelectionMask()->GetPixel(30, 140), 0);
    // A right release may end a polygon too.
    V->SetSelectionOptions(V->SelectionOptions() + TIESelectionOptions{iesoRightButtonTerminatePolySelect});
    SimulateClick(*V, 10, 100);
    SimulateClick(*V, 60, 100);
    SimulateClick(*V, 60, 190);
    SimulateClick(*V, 60, 190, mbRight);
    EXPECT_FALSE(V->PolySelecting());
    EXPECT_NE(V->SelectionMask()->GetPixel(50, 150), 0);
}

TEST(ViewMouseSelect, LassoEllipseAndZoomToARectangle)
{
    MouseView V(200, 200, 200, 200);
    V->SetMouseInteract(Set({miSelectLasso}));
    Drag(*V, {{20, 20}, {120, 20}, {120, 120}, {20, 120}});
    ASSERT_TRUE(V->Selected());
    EXPECT_NE(V->SelectionMask()->GetPixel(70, 70), 0);
    EXPECT_EQ(V->SelectionMask()->GetPixel(150, 150), 0);

    V->SetMouseInteract(Set({miSelectCircle}));
    Drag(*V, {{150, 150}, {170, 160}});
    ASSERT_TRUE(V->Selected());
    EXPECT_NE(V->SelectionMask()->GetPixel(150, 150), 0);
    EXPECT_EQ(V->SelectionMask()->GetPixel(70, 70), 0);

    // The zoom rectangle zooms and gives the selection back.
    V->SetMouseInteract(Set({miSelectZoom}));
    Drag(*V, {{0, 0}, {50, 50}, {100, 100}});
    EXPECT_NEAR(V->Zoom(), 200.0, 2.0);
    EXPECT_TRUE(V->Selected());
    EXPECT_NE(V->SelectionMask()->GetPixel(150, 150), 0);
}

// ---------------------------------------------------------------------------
// Layers by mouse

TEST(ViewMouseLayers, DraggingMovesTheLayerUnderThePointer)
{
    MouseView V(300, 300, 300, 300);
    const int32_t L = V->AddLayer();
    TIELayer* Layer = V->GetLayer(L);
    Layer->Bitmap->Allocate(50, 50, ie24RGB);
    Layer->PosX = 100;
    Layer->PosY = 100;
    V->Update();
    V->PaintBackBuffer(Rect(0, 0, 300, 300));  // as shown on screen
    V->SetMouseInteract(Set({miMoveLayers}));
    SimulateMouseMove(*V, 120, 120);
    EXPECT_EQ(V->Cursor(), TVevuzIzView::crIEMove);
    Drag(*V, {{120, 120}, {130, 125}, {150, 140}});
    EXPECT_EQ(Layer->PosX, 130);
    EXPECT_EQ(Layer->PosY, 120);
    // The base layer does not move.
    Drag(*V, {{10, 10}, {40, 40}});
    EXPECT_EQ(V->GetLayer(0)->PosX, 0);
}

// ---------------------------------------------------------------------------
// Cursors and keys

TEST(ViewCursors, EveryIdHasAPictureAndTheSharedOnesShareIt)
{
    MouseView V(100, 100, 100, 100);
    for (TCursor Id = TVevuzIzView::FirstViewCursor; Id <= TVevuzIzView::LastViewCursor; ++Id)
        EXPECT_NE(Screen->Cursors(Id), Screen->Cursors(crArrow)) << Id;
    EXPECT_EQ(Screen->Cursors(1795), Screen->Cursors(1796));
    EXPECT_EQ(Screen->Cursors(1805), Screen->Cursors(1806));
    EXPECT_NE(Screen->Cursors(1785), Screen->Cursors(1790));
    EXPECT_EQ(V->Cursor(), TVevuzIzView::crIECrossHair);
    // The setter may be overruled; a temporary cursor leaves the default.
    V->OnSetCursor = [](TObject*, TCursor& C) {
        if (C == crIBeam)
            C = crCross;
    };
    V->SetCursor(crIBeam);
    EXPECT_EQ(V->DefaultCursor(), crCross);
    V->SetTemporaryCursor(TVevuzIzView::crIEMove);
    EXPECT_EQ(V->Cursor(), TVevuzIzView::crIEMove);
    EXPECT_EQ(V->DefaultCursor(), crCross);
    V->RestoreCursor();
    EXPECT_EQ(V->Cursor(), crCross);
}

// A handler hooked after construction is asked once, at the first paint,
// and its answer becomes the view's cursor; a view without owner is never
// asked.
TEST(ViewCursors, TheFirstPaintOfAnOwnedViewAsksTheCursorHandlerOnce)
{
    const auto Paint = [](TVevuzIzView& View) {
        TBitmap Target;
        Target.SetPixelFormat(pf24bit);
        Target.SetSize(View.Width(), View.Height());
        View.PaintTo(*Target.Canvas(), 0, 0);
    };
    MouseView V(100, 100, 100, 100);
    V->SetOffscreenRendering(true);
    std::vector<TCursor> Asked;
    V->OnSetCursor = [&](TObject*, TCursor& C) {
        Asked.push_back(C);
        C = crHandPoint;
    };
    Paint(*V);
    ASSERT_EQ(Asked, std::vector<TCursor>{TVevuzIzView::crIECrossHair});
    EXPECT_EQ(V->Cursor(), crHandPoint);
    EXPECT_EQ(V->DefaultCursor(), crHandPoint);
    Paint(*V);
    EXPECT_EQ(Asked.size(), 1u);

    TViewProbe Unowned(nullptr);
    Unowned.SetBounds(0, 0, 50, 50);
    Unowned.SetOffscreenRendering(true);
    Unowned.GetIEBitmap()->Allocate(50, 50, ie24RGB);
    bool UnownedAsked = false;
    Unowned.OnSetCursor = [&](TObject*, TCursor&) { UnownedAsked = true; };
    Paint(Unowned);
    EXPECT_FALSE(UnownedAsked);
}

TEST(ViewKeys, ShiftShowsTheAddingCursorAndEveryKeyIsTold)
{
    MouseView V(100, 100, 100, 100);
    struct Told {
        uint16_t Key;
        intptr_t Data;
        bool Down;
    };
    std::vector<Told> Keys;
    V->OnVirtualKey = [&](TObject*, uint16_t K, intptr_t D, bool Down) { Keys.push_back({K, D, Down}); };
    // The platform counts Shift among the keys held from its own press on.
    SimulateKeyDown(*V, VK_SHIFT, {});
    EXPECT_EQ(V->Cursor(), TVevuzIzView::crIECrossHairPlus);
    SimulateKeyUp(*V, VK_SHIFT, TShiftState{ssShift});
    EXPECT_EQ(V->Cursor(), TVevuzIzView::crIECrossHair);
    SimulateKeyDown(*V, 'A', TShiftState{ssAlt});
    ASSERT_EQ(Keys.size(), 3u);
    EXPECT_TRUE(Keys[0].Down);
    EXPECT_FALSE(Keys[1].Down);
    EXPECT_EQ(Keys[2].Key, 'A');
    EXPECT_EQ(Keys[2].Data, intptr_t(1) << 29);
    // Without multiple selection, Shift leaves the cursor alone.
    V->AllowMultiSelect = false;
    SimulateKeyDown(*V, VK_SHIFT, {});
    EXPECT_EQ(V->Cursor(), TVevuzIzView::crIECrossHair);
}

TEST(ViewKeys, TheViewClaimsTheSpecialKeysItsHandlerWants)
{
    MouseView V(100, 100, 100, 100);
    EXPECT_EQ(V->Perform(TVevuzIzView::CM_WANTSPECIALKEY, VK_LEFT, 0), 0);
    V->OnSpecialKey = [](TObject*, uint16_t K, TShiftState S, bool& Handled) {
        Handled = K == VK_TAB && !S.Contains(ssCtrl);
    };
    EXPECT_EQ(V->Perform(TVevuzIzView::CM_WANTSPECIALKEY, VK_TAB, 0), 1);
    EXPECT_EQ(V->Perform(TVevuzIzView::CM_WANTSPECIALKEY, VK_LEFT, 0), 0);
    EXPECT_EQ(V->Perform(TVevuzIzView::CM_WANTSPECIALKEY, VK_TAB, intptr_t(TShiftState{ssCtrl}.Mask())), 0);
}

TEST(ViewKeys, TabReachesTheViewOnlyWhenItClaimsIt)
{
    MouseView V(100, 100, 100, 100);
    V->SetTabStop(true);
    auto* Other = new TCustomControl(V.Form.get());
    Other->SetParent(V.Form.get());
    Other->SetTabStop(true);
    Other->SetBounds(120, 0, 20, 20);
    V.Form->Show();
    Application->ProcessMessages();
    std::vector<uint16_t> Keys;
    V->OnVirtualKey = [&](TObject*, uint16_t K, intptr_t, bool Down) {
        if (Down)
            Keys.push_back(K);
    };
    // Unclaimed, Tab belongs to the focus chain: the view never hears it.
    SimulateKeyDown(*V, VK_TAB, {});
    SimulateKeyDown(*V, VK_TAB, TShiftState{ssShift});
    EXPECT_TRUE(Keys.empty());
    // Claimed, it arrives as any key does, with and without Shift; the
    // arrows arrive either way.
    V->OnSpecialKey = [](TObject*, uint16_t K, TShiftState, bool& Handled) { Handled = K == VK_TAB; };
    SimulateKeyDown(*V, VK_TAB, {});
    SimulateKeyDown(*V, VK_TAB, TShiftState{ssShift});
    SimulateKeyDown(*V, VK_LEFT, {});
    SimulateKeyDown(*V, VK_DOWN, {});
    EXPECT_EQ(Keys, (std::vector<uint16_t>{VK_TAB, VK_TAB, VK_LEFT, VK_DOWN}));
}
