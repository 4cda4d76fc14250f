#include <gtest/gtest.h>

#include <set>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "tests/views/selection/selection_fixture.h"

namespace {

// What the view shows, painted the way the platform paints it.
struct Shot {
    explicit Shot(TVevuzIzView& V)
    {
        Bmp.SetPixelFormat(pf24bit);
        Bmp.SetSize(V.Width(), V.Height());
        V.PaintTo(*Bmp.Canvas(), 0, 0);
    }
    TColor At(int32_t X, int32_t Y) { return Bmp.Canvas()->Pixels(X, Y); }
    TBitmap Bmp;
};

constexpr TColor Grey = TColor(0x808080);

}  // namespace

TEST(SelectionPaint, OutlineDashesAndGripsAppearAndTheDashesMove)
{
    auto V = SelView(100, 80);
    V->Select(20, 20, 60, 50, 0);
    Shot A(*V);
    // The top edge between the grips: dashes of both colours, nothing else.
    std::set<TColor> Seen;
    for (int32_t X = 27; X <= 33; ++X) {
        const TColor C = A.At(X, 20);
        EXPECT_TRUE(C == clBlack || C == clWhite) << X << " " << std::hex << C;
        Seen.insert(C);
    }
    EXPECT_EQ(Seen.size(), 2u);
    // Inside and outside the selection the picture is untouched.
    EXPECT_EQ(A.At(40, 35), Grey);
    EXPECT_EQ(A.At(10, 10), Grey);
    // A grip sits on the bottom-right corner in the grip colour.
    EXPECT_EQ(A.At(61, 51), ColorToRGB(V->SelectionGripBrushColor));

    // A tick moves the dashes along the outline; the picture stays.
    EXPECT_TRUE(V->AdvanceSelectionAnimation());
    Shot B(*V);
    int32_t Changed = 0;
    for (int32_t X = 27; X <= 33; ++X)
        Changed += A.At(X, 20) != B.At(X, 20);
    EXPECT_GT(Changed, 0);
    EXPECT_EQ(B.At(40, 35), Grey);

    // Without a selection nothing is drawn and nothing animates.
    V->Deselect();
    EXPECT_FALSE(V->AdvanceSelectionAnimation());
    Shot C(*V);
    EXPECT_EQ(C.At(30, 20), Grey);
    EXPECT_EQ(C.At(61, 51), Grey);
}

TEST(SelectionPaint, APolygonBeingDrawnShowsOpenDashes)
{
    auto V = SelView(100, 80);
    V->StartShapeSelect(TVevuzIzView::iessPolygon, 10, 10, {});
    V->StartShapeSelect(TVevuzIzView::iessPolygon, 70, 10, {});
    V->StartShapeSelect(TVevuzIzView::iessPolygon, 70, 60, {});
    Shot S(*V);
    int32_t Dashed = 0;
    for (int32_t X = 12; X < 68; ++X)
        Dashed += S.At(X, 10) != Grey;
    EXPECT_EQ(Dashed, 68 - 12);
    for (int32_t Y = 12; Y < 58; ++Y)
        EXPECT_NE(S.At(70, Y), Grey) << Y;
    // Still open: no closing segment back to the first point.
    EXPECT_EQ(S.At(40, 35), Grey);
    // No grips and no fill while it is drawn.
    EXPECT_EQ(V->GetSelectionGripAt(10, 10), 0);
}

TEST(SelectionPaint, ZoomToSelectionFillsTheControlWithinTheZoomCeiling)
{
    auto V = SelView(200, 100, 100, 100);
    V->SetSelectionBase(iesbBitmap);
    V->Select(50, 20, 100, 45, 0);  // 50 x 25
    V->ZoomToSelection(true, false);
    EXPECT_FALSE(V->Selected());
    EXPECT_DOUBLE_EQ(V->Zoom(), 200.0);
    EXPECT_EQ(V->ViewOriginX(), 100);
    // A handler that asks for more than the view can take is held to the
    // ceiling, so no zoomed size overflows.
    V->OnZoomIn = [](TObject*, double& Z) { Z = 1e300; };
    V->Select(0, 0, 2, 2, 0);
    V->ZoomToSelection(true, true);
    EXPECT_DOUBLE_EQ(V->Zoom(), V->MaxZoomForImage());
}
