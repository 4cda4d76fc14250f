// What the vector-object view paints over its objects: grips of selected
// objects, rubber bands and the measure hint, all drawn by the paint from
// the view's state.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "vect_draw_support.h"

using namespace vect_draw_test;

namespace {

// What the view shows, painted the way the platform paints it.
struct TShot {
    explicit TShot(TVevuzIzVect& V)
    {
        Bmp.SetPixelFormat(pf24bit);
        Bmp.SetSize(V.Width(), V.Height());
        V.PaintTo(*Bmp.Canvas(), 0, 0);
    }
    TColor At(int32_t X, int32_t Y) { return Bmp.Canvas()->Pixels(X, Y); }
    TBitmap Bmp;
};

}  // namespace

TEST(VectDrawOverlay, GripsShowOnSelectedObjectsOnly)
{
    auto View = OffscreenVect(120, 100, 120, 100);
    const int32_t Box = View->AddObjectFrom(MakeObj(vokBox, 20, 20, 80, 70));
    View->AddObjectFrom(MakeObj(vokBox, 90, 10, 110, 30));
    View->GripShape = 0;
    View->SelectObj(Box);
    View->Update();
    TShot Shot(*View);
    // A grip is a square of the grip brush ($BAFFFF, light yellow) at 180
    // over the picture, round each corner and side middle.
    for (const TPoint P : {TPoint{22, 22}, TPoint{78, 68}, TPoint{50, 22}, TPoint{22, 45}}) {
        const TColor C = Shot.At(P.X, P.Y);
        EXPECT_GT(GetRValue(C), 230) << P.X << "," << P.Y;
        EXPECT_LT(GetBValue(C), 230) << P.X << "," << P.Y;
    }
    EXPECT_EQ(Shot.At(50, 45), clWhite) << "inside the box";
    EXPECT_EQ(Shot.At(93, 13), clWhite) << "the unselected box has no grips";
}

TEST(VectDrawOverlay, BandsAreStateThatThePaintDraws)
{
    auto View = OffscreenVect(120, 100, 120, 100);
    View->FPressImage = {10, 10};
    View->FCurrentPoint = {60, 50};
    TShot Before(*View);
    View->DrawBoxBand(false);
    EXPECT_EQ(View->GetIEBitmap()->GetPixelAsRGB(10, 30).g, 255) << "nothing is drawn outside the paint";
    TShot Shown(*View);
    EXPECT_EQ(Shown.At(10, 30), clBlack) << "the band inverts the white picture";
    EXPECT_EQ(Shown.At(35, 30), clWhite);
    View->DrawBoxBand(true);
    TShot Erased(*View);
    EXPECT_EQ(Erased.At(10, 30), Before.At(10, 30)) << "erasing forgets the band";
    View->DrawLineBand(false);
    TShot Line(*View);
    EXPECT_EQ(Line.At(35, 30), clBlack);
    EXPECT_EQ(Line.At(10, 30), clWhite);
}

TEST(VectDrawOverlay, MeasureHintKeepsTheLastValueOverAnEmptySelection)
{
    auto View = OffscreenVect(120, 100, 120, 100);
    View->SetVectorInteract(TVectInteract{vmiArea});
    View->ShowMeasureHint = true;
    std::vector<double> Values;
    std::vector<std::string> Texts;
    View->OnMeasureHint = [&](TObject*, std::string& Text, double Value) {
        Values.push_back(Value);
        Texts.push_back(Text);
    };
    View->Select(10, 10, 30, 20);
    View->DrawMeasureHint(50, 50);
    View->Deselect();
    View->DrawMeasureHint(50, 50);
    ASSERT_EQ(Values.size(), 2u);
    EXPECT_GT(Values[0], 0);
    EXPECT_EQ(Values[1], Values[0]) << "a zero area shows the last value";
    EXPECT_NE(Texts[0].find(" pixels\u00B2"), std::string::npos) << Texts[0];
    EXPECT_EQ(Texts[1], Texts[0]);
    View->ShowMeasureHint = false;
    View->DrawMeasureHint(50, 50);
    EXPECT_EQ(Values.size(), 2u) << "no hint while it is switched off";
}
