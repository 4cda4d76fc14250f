// Making vector objects with the mouse: each put mode by a drag and by a
// click, squares and picture proportions, templates that cannot be sized,
// polylines by clicks and freehand, angles by three clicks, and measuring
// a drag without making anything.

#include <cmath>

#include "tests/views/vector/vect_mouse_fixture.h"

namespace {

using VectCreate = VectMouseTest;

}  // namespace

TEST_F(VectCreate, EachPutModeMakesItsKindFromTheDrag)
{
    struct Case {
        TVectInteractItem Mode;
        uint8_t Kind;
        bool Ordered;  // the corners come out ordered
    } const Cases[] = {
        {vmiPutLine, vokLine, false},      {vmiPutLineLabel, vokLabelLine, false}, {vmiPutRuler, vokRuler, false},
        {vmiPutBox, vokBox, true},         {vmiPutEllipse, vokEllipse, true},      {vmiPutBitmap, vokBitmap, true},
        {vmiPutText, vokText, true},       {vmiPutMemo, vokMemo, true},            {vmiPutUserObject, vokUser, true},
    };
    for (const Case& C : Cases) {
        Build();
        View->EditTextOnCreate = false;
        int32_t NewObject = -99, Changes = 0;
        View->OnNewObject = [&](TObject*, int32_t H) { NewObject = H; };
        View->OnVectorialChanged = [&](TObject*) { ++Changes; };
        View->SetVectorInteract(Modes({C.Mode}));
        // Dragged up and to the left: from (150, 140) to (30, 40).
        Drag({{150, 140}, {100, 100}, {30, 40}});
        ASSERT_EQ(View->ObjectsCount(), 1) << int(C.Kind);
        const TVectObject* O = View->GetObjRecord(0);
        EXPECT_EQ(O->Kind, C.Kind);
        EXPECT_EQ(Corners(0), C.Ordered ? TRect(30, 40, 150, 140) : TRect(150, 140, 30, 40)) << int(C.Kind);
        EXPECT_EQ(NewObject, 0);
        EXPECT_GE(Changes, 1);
        EXPECT_TRUE(View->IsObjSelected(0));
        EXPECT_EQ(View->SelectedObjectsCount(), 1);
    }
}

TEST_F(VectCreate, AClickPlacesATemplateSizedObject)
{
    struct Case {
        bool Centred, NoClickObject;
        int32_t Count;
        TRect Expected;
    } const Cases[] = {
        {false, false, 1, TRect(50, 60, 113, 123)},
        {true, false, 1, TRect(50 - 31, 60 - 31, 113 - 31, 123 - 31)},
        {false, true, 0, TRect()},
    };
    for (const Case& C : Cases) {
        Build();
        View->CenterNewObjects = C.Centred;
        View->SetVectorInteract(C.NoClickObject ? Modes({vmiPutBox, vmiNoClickObject}) : Modes({vmiPutBox}));
        Click(50, 60);
        ASSERT_EQ(View->ObjectsCount(), C.Count);
        if (C.Count == 1) {
            EXPECT_EQ(Corners(0), C.Expected);
        }
    }
}

TEST_F(VectCreate, CtrlMakesSquaresAndAltKeepsThePictureProportions)
{
    View->SetVectorInteract(Modes({vmiPutBox}));
    Drag({{20, 20}, {60, 40}, {100, 50}}, {ssCtrl});
    ASSERT_EQ(View->ObjectsCount(), 1);
    EXPECT_EQ(Corners(0), TRect(20, 20, 100, 100));

    // A picture twice as wide as high: the height follows the width.
    TIEBitmap Wide;
    Wide.Allocate(80, 40, ie24RGB);
    View->SetObjBitmap(hobjTemplate, &Wide);
    View->SetVectorInteract(Modes({vmiPutBitmap}));
    Drag({{10, 120}, {60, 190}, {110, 190}}, {ssAlt});
    ASSERT_EQ(View->ObjectsCount(), 2);
    EXPECT_EQ(Corners(1), TRect(10, 120, 110, 170));
}

TEST_F(VectCreate, ATemplateThatCannotBeSizedLandsWhereTheButtonGoesUp)
{
    TVectObject* Template = View->GetObjRecord(hobjTemplate);
    Template->Style = ievsDefault & ~ievsSizeable;
    Template->X2 = 29;
    Template->Y2 = 19;
    View->SetVectorInteract(Modes({vmiPutEllipse}));
    Drag({{10, 10}, {50, 50}, {120, 90}});
    ASSERT_EQ(View->ObjectsCount(), 1);
    EXPECT_EQ(Corners(0), TRect(120, 90, 149, 109));
}

TEST_F(VectCreate, PolylineByClicksEndsOnTheDoubleClick)
{
    View->SetVectorInteract(Modes({vmiPutPolyline}));
    int32_t NewObject = -99;
    View->OnNewObject = [&](TObject*, int32_t H) { NewObject = H; };
    Click(20, 30);
    // The polyline exists from its first point on, so it is drawn growing.
    ASSERT_EQ(View->ObjectsCount(), 1);
    Click(120, 30);
    Click(120, 150);
    EXPECT_EQ(NewObject, -99);
    SimulateDblClick(*View, 20, 150);
    EXPECT_EQ(NewObject, 0);
    const TVectObject* P = View->GetObjRecord(0);
    EXPECT_EQ(P->Kind, vokPolyline);
    ASSERT_EQ(P->PolyCount(), 4);
    EXPECT_EQ(P->PolyPoints[3], TPoint(20, 150));
    EXPECT_EQ(Corners(0), TRect(20, 30, 120, 150));
    EXPECT_TRUE(View->IsObjSelected(0));
    // A new press starts a new polyline.
    Click(60, 60);
    EXPECT_EQ(View->ObjectsCount(), 2);
}

TEST_F(VectCreate, PolylineDrawnFreehandEndsOnTheRelease)
{
    View->PolylineEnd = 2;
    View->SetVectorInteract(Modes({vmiPutPolyline}));
    // Points outside the picture are held to its edge.
    Drag({{10, 10}, {40, 25}, {70, 60}, {250, 90}});
    ASSERT_EQ(View->ObjectsCount(), 1);
    const TVectObject* P = View->GetObjRecord(0);
    ASSERT_EQ(P->PolyCount(), 4);
    EXPECT_EQ(P->PolyPoints[1], TPoint(40, 25));
    EXPECT_EQ(P->PolyPoints[3], TPoint(Side - 1, 90));
    EXPECT_TRUE(View->IsObjSelected(0));
    Drag({{100, 100}, {120, 120}});
    EXPECT_EQ(View->ObjectsCount(), 2);
}

TEST_F(VectCreate, AngleByThreeClicksWithItsBox)
{
    View->SetVectorInteract(Modes({vmiPutAngle}));
    int32_t NewObject = -99;
    View->OnNewObject = [&](TObject*, int32_t H) { NewObject = H; };
    Click(150, 100);
    ASSERT_EQ(View->ObjectsCount(), 1);
    EXPECT_EQ(View->GetObjRecord(0)->AnglePoints[1].X, AnglePointUnset);
    Click(100, 100);
    // Ctrl puts the third point straight below the vertex.
    Click(104, 40, {ssCtrl});
    const TVectObject* A = View->GetObjRecord(0);
    EXPECT_EQ(A->Kind, vokAngle);
    EXPECT_EQ(A->AnglePoints[0], TPoint(150, 100));
    EXPECT_EQ(A->AnglePoints[1], TPoint(100, 100));
    EXPECT_EQ(A->AnglePoints[2], TPoint(100, 40));
    // Centred on the vertex, reaching the farther coordinates of the arms.
    EXPECT_EQ(Corners(0), TRect(50, 100, 150, 100));
    EXPECT_EQ(NewObject, 0);
    EXPECT_TRUE(View->IsObjSelected(0));
    Click(10, 10);
    EXPECT_EQ(View->ObjectsCount(), 2);
}

TEST_F(VectCreate, MeasuringADragMakesNoObjectAndReportsTheLength)
{
    View->SetVectorInteract(Modes({vmiDragLen}));
    double Reported = -1;
    int32_t Reports = 0;
    View->OnDragLenEnd = [&](TObject*, double Value) {
        Reported = Value;
        ++Reports;
    };
    Drag({{20, 20}, {60, 50}, {80, 100}});
    EXPECT_EQ(View->ObjectsCount(), 0);
    EXPECT_EQ(Reports, 1);
    // From the press to the pointer, both ends counted.
    EXPECT_NEAR(Reported, std::hypot(61.0, 81.0), 1e-9);
    EXPECT_FALSE(View->ShowMeasureHint);
}
