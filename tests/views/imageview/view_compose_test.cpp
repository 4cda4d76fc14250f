/*
 * Composes small one-colour or patterned views off screen and compares single pixels of the back
 * buffer with values worked out by hand. MakeView builds the view with its picture, AddFilledLayer
 * stacks layers on it, and a test then changes layer fields directly. Those changes show once
 * Compose has run a layout pass and painted the whole client area; Packed then reads the result.
 * Colours travel as 0xRRGGBB, and AsFill turns them round for Fill. Layer results such as
 * ScreenRect are read after Compose for the same reason.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "core/bitmap/iebitmap.h"
#include "core/render/render_types.h"
#include "views/imageview/vevuzizview.h"
#include "views/layers/ielayer.h"

namespace {

// Fill reads a colour as the platform stores it (red in the low byte).
double AsFill(uint32_t Packed)
{
    // Red moves from the high byte to the low one: 0xFF0000 becomes 0x0000FF, passed as 255.0.
    // Greys come out unchanged.
    return double(RGB(uint8_t(Packed >> 16), uint8_t(Packed >> 8), uint8_t(Packed)));
}

// Opens the view's painting to the tests without a window. The returned bitmap still belongs to
// the view, so it must not be freed or used after the view is gone.
class TComposedView : public TVevuzIzView {
public:
    using TVevuzIzView::TVevuzIzView;
    // Composes the whole back buffer now and returns it.
    TIEBitmap* Compose()
    {
        // Layout has to come first: tests write fields such as PosX straight into a layer, and the
        // painting relies on the geometry worked out from them.
        Update();
        PaintBackBuffer(Rect(0, 0, GetDisplayWidth(), GetDisplayHeight()));
        return FBackBuffer.get();
    }
};

std::unique_ptr<TComposedView> MakeView(int32_t ClientW, int32_t ClientH, int32_t W, int32_t H, uint32_t Colour)
{
    auto V = std::make_unique<TComposedView>(nullptr);
    // The lock spans the whole set-up, so border, bounds and picture are in place together when
    // UnlockUpdate ends it.
    V->LockUpdate();
    V->SetBorderStyle(bsNone);
    V->SetBounds(0, 0, ClientW, ClientH);
    V->SetOffscreenRendering(true);
    V->GetIEBitmap()->Allocate(W, H, ie24RGB);
    V->GetIEBitmap()->Fill(AsFill(Colour));
    V->UnlockUpdate();
    return V;
}

// A new layer of W x H in one colour at (X, Y); returns its index.
int32_t AddFilledLayer(TVevuzIzView& V, int32_t W, int32_t H, uint32_t Colour, int32_t X, int32_t Y)
{
    const int32_t I = V.AddLayer();
    TIELayer* L = V.GetLayer(I);
    L->Bitmap->Allocate(W, H, ie24RGB);
    L->Bitmap->Fill(AsFill(Colour));
    L->PosX = X;
    L->PosY = Y;
    // Lays the new layer out at once. Fields a test sets after this call wait for the Update
    // inside Compose.
    V.Update();
    return I;
}

// Gives the pixel as 0xRRGGBB, the form MakeView and AddFilledLayer take, so expected values can
// be written like the inputs.
uint32_t Packed(TIEBitmap* B, int32_t X, int32_t Y)
{
    const TRGB P = B->GetPixelRGB(X, Y);
    return uint32_t(P.r) << 16 | uint32_t(P.g) << 8 | P.b;
}

uint32_t Grey(uint32_t V)
{
    return V << 16 | V << 8 | V;
}

// The renderer's compositing: d + (w x (s - d)) shr 8, floored, where the
// weight w is the alpha a, and 256 for a = 255 (opaque lands on s).
uint8_t Over(int32_t D, int32_t S, int32_t A)
{
    // With a plain weight of 255, white over black would give (255 * 255) >> 8 = 254; 256 makes it
    // exactly 255. For a = 128 the result is 32640 >> 8 = 127.
    const int32_t W = A == 255 ? 256 : A;
    // S - D may be negative, and the shift then rounds down: black over white at 128 is 255 +
    // (-32640 >> 8) = 255 - 128 = 127.
    return uint8_t(D + ((W * (S - D)) >> 8));
}

}  // namespace

TEST(ViewCompose, TransparentPixelsShowTheChessboardAndHalfAlphaBlends)
{
    auto V = MakeView(32, 32, 32, 32, 0xFF0000);
    TIEBitmap* B = V->GetIEBitmap();
    // Three vertical bands: columns 0 to 15 are fully transparent, 16 to 23 half transparent, 24
    // to 31 opaque. Each band crosses two chessboard squares, which are 16 pixels high.
    for (int32_t Y = 0; Y < 32; ++Y)
        for (int32_t X = 0; X < 32; ++X)
            B->SetAlpha(X, Y, X < 16 ? 0 : (X < 24 ? 128 : 255));
    V->SetBackground(clWhite);
    V->SetBackgroundStyle(iebsChessboard);
    TIEBitmap* D = V->Compose();
    EXPECT_EQ(Packed(D, 0, 0), 0xFFFFFFu);   // square (0, 0): the colour
    EXPECT_EQ(Packed(D, 0, 16), 0x000000u);  // square (0, 1): its inverse
    EXPECT_EQ(Packed(D, 30, 30), 0xFF0000u);
    // Half alpha over the black square (16, 0) and the white one (16, 16).
    EXPECT_EQ(Packed(D, 17, 1), uint32_t(Over(0, 255, 128)) << 16);
    // Red stays at 255 because both sides have it, while green and blue fall from 255 to 127,
    // giving 0xFF7F7F. Over the black square above, the same pixel colour gives 0x7F0000.
    EXPECT_EQ(Packed(D, 17, 17), 0xFF0000u | uint32_t(Over(255, 0, 128)) << 8 | Over(255, 0, 128));
}

// The background handler serves as a counter: it must not run while an opaque picture hides the
// whole client area, and a single transparent pixel is enough to bring it back.
TEST(ViewCompose, OpaquePictureCoveringTheViewGetsNoBackground)
{
    auto V = MakeView(20, 20, 20, 20, 0x00FF00);
    V->SetBackgroundStyle(iebsChessboard);
    int Backgrounds = 0;
    V->OnDrawBackground = [&](TObject*, TCanvas&, const TRect&, bool&) { ++Backgrounds; };
    V->Compose();
    EXPECT_EQ(Backgrounds, 0);
    V->GetIEBitmap()->SetAlpha(3, 3, 0);
    V->Compose();
    // The counter is not reset between the two paintings, so 1 means the second one alone drew the
    // background.
    EXPECT_EQ(Backgrounds, 1);
}

TEST(ViewCompose, MovingTheOnlyLayerSwitchesToItsOwnGeometryShiftedByOnePixel)
{
    auto V = MakeView(20, 10, 20, 10, 0);
    TIEBitmap* B = V->GetIEBitmap();
    // Blue encodes the column, up to 19 * 10 = 190, so a pixel's value tells which source column
    // it came from.
    for (int32_t X = 0; X < 20; ++X)
        for (int32_t Y = 0; Y < 10; ++Y)
            B->SetPixelRGB(X, Y, uint32_t(X * 10));
    V->SetBackground(clWhite);
    TIEBitmap* D = V->Compose();
    EXPECT_EQ(Packed(D, 5, 5), 50u);
    V->GetLayer(0)->PosX = 1;
    D = V->Compose();
    EXPECT_EQ(Packed(D, 0, 5), 0xFFFFFFu);
    // Source column 5 (value 50) now stands in column 6, and column 0 is uncovered and shows the
    // white background.
    EXPECT_EQ(Packed(D, 6, 5), 50u);
    // The rectangle is not cut to the client: its right edge is 21 in a view 20 wide.
    EXPECT_EQ(V->GetLayer(0)->ScreenRect, Rect(1, 0, 21, 10));
}

TEST(ViewCompose, BlendModesFollowTheirIntegerFormulas)
{
    // Chosen so that the formulas reach their edge cases: Add exceeds 255 and is capped, Multiply
    // gives 20000 >> 8 = 78 after flooring, Screen gives 221.57 cut to 221, and Exclusion gives
    // 300 - 156 = 144.
    const int32_t d = 200, s = 100;
    struct Case {
        TIEBlendOperation Op;
        int32_t Expected;
    } Cases[] = {
        {ieboCopy, s},
        {ieboAdd, std::min(d + s, 255)},
        {ieboDifference, std::abs(d - s)},
        {ieboMultiply, (s * d) >> 8},
        {ieboAverage, (d + s) >> 1},
        {ieboLighten, std::max(d, s)},
        {ieboDarken, std::min(d, s)},
        {ieboXor, d ^ s},
        {ieboOr, d | s},
        {ieboAnd, d & s},
        {ieboScreen, int32_t(255.0 - double(255 - d) * (255 - s) / 255.0)},
        {ieboExclusion, (d + s - (s * d) / 128) & 0xFF},
    };
    for (const Case& K : Cases) {
        auto V = MakeView(16, 16, 16, 16, Grey(d));
        const int32_t I = AddFilledLayer(*V, 8, 8, Grey(s), 4, 4);
        V->GetLayer(I)->BlendMode = K.Op;
        TIEBitmap* D = V->Compose();
        EXPECT_EQ(Packed(D, 6, 6), Grey(uint32_t(K.Expected))) << int(K.Op);
        // (1, 1) lies outside the layer, which covers 4 to 11 both ways, so the blend mode must
        // leave it alone.
        EXPECT_EQ(Packed(D, 1, 1), Grey(d)) << int(K.Op);
    }
}

TEST(ViewCompose, LayerOpacityAndPositionAtZoom)
{
    // At 200% the 20 x 20 picture fills the 40 x 40 client exactly, so no centring offset enters
    // the layer's position: 5 * 2 = 10, and 4 * 2 = 8 pixels wide.
    auto V = MakeView(40, 40, 20, 20, 0x000000);
    const int32_t I = AddFilledLayer(*V, 4, 4, 0xFFFFFF, 5, 5);
    V->GetLayer(I)->Transparency = 128;
    V->SetZoom(200);
    TIEBitmap* D = V->Compose();
    // At 200% the layer covers client (10, 10)..(17, 17).
    EXPECT_EQ(V->GetLayer(I)->ScreenRect, Rect(10, 10, 18, 18));
    // Transparency 128 acts as an alpha of 128, so white over black gives grey 127.
    EXPECT_EQ(Packed(D, 10, 10), Grey(Over(0, 255, 128)));
    EXPECT_EQ(Packed(D, 17, 17), Grey(Over(0, 255, 128)));
    EXPECT_EQ(Packed(D, 18, 18), 0u);
    EXPECT_EQ(Packed(D, 9, 9), 0u);
}

TEST(ViewCompose, RotatedLayerIsDrawnTurnedWithItsCornersAndBoundingBox)
{
    // The 10 x 4 layer at (10, 10) has its centre at (15, 12). A quarter turn swaps the sides, so
    // it spans 13 to 17 across and 7 to 17 down; the checks allow one pixel for rounding.
    auto V = MakeView(30, 30, 30, 30, 0x000000);
    const int32_t I = AddFilledLayer(*V, 10, 4, 0xFFFFFF, 10, 10);
    TIELayer* L = V->GetLayer(I);
    L->SetRotate(90);
    TIEBitmap* D = V->Compose();
    // Turned about its centre: 4 wide and 10 high round (15, 12).
    const TRect R = L->ScreenRect;
    EXPECT_EQ(R.Width(), 4);
    EXPECT_EQ(R.Height(), 10);
    EXPECT_NEAR(R.Left, 13, 1);
    EXPECT_NEAR(R.Top, 7, 1);
    // The kept fields come back after the drawing.
    EXPECT_EQ(L->PosX, 10);
    // AddFilledLayer sets no Width, and the layer is drawn at its bitmap's size. A value other
    // than 0 here would mean that a size used for drawing was left behind.
    EXPECT_EQ(L->Width, 0);
    // Corners: the top-left corner went to the bottom-left.
    EXPECT_NEAR(L->Corners[0].X, 13, 1);
    EXPECT_NEAR(L->Corners[0].Y, 17, 1);
    EXPECT_NEAR(L->Corners[2].X, 17, 1);
    EXPECT_NEAR(L->Corners[2].Y, 7, 1);
    EXPECT_EQ(Packed(D, R.Left + 2, R.Top + 5), 0xFFFFFFu);
    // What the unturned layer covered outside the turned one stays black.
    EXPECT_EQ(Packed(D, 10, 11), 0u);
    EXPECT_EQ(Packed(D, 19, 12), 0u);
}

TEST(ViewCompose, MaskLayerLimitsTheLayerAboveItsOwnAlpha)
{
    for (int32_t MaskValue : {0, 128, 255}) {
        auto V = MakeView(16, 16, 16, 16, 0x000000);
        const int32_t I = AddFilledLayer(*V, 8, 8, 0xFFFFFF, 4, 4);
        const int32_t M = V->AddLayer();
        TIELayer* Mask = V->GetLayer(M);
        Mask->IsMask = true;
        // A hidden mask still limits the layer below it; hiding it keeps its own bitmap out of the
        // picture.
        Mask->Visible = false;
        Mask->Bitmap->Allocate(8, 8, ie8g);
        Mask->Bitmap->Fill(MaskValue);
        Mask->PosX = 4;
        Mask->PosY = 4;
        TIEBitmap* D = V->Compose();
        EXPECT_EQ(Packed(D, 6, 6), Grey(Over(0, 255, MaskValue))) << MaskValue;
        // The combined alpha is kept until the next layout pass.
        EXPECT_NE(V->GetLayer(I)->DrawCache, nullptr);
        // The combined alpha is an object apart from the bitmap's own channel, so masking does not
        // replace the layer's alpha.
        EXPECT_FALSE(V->GetLayer(I)->Bitmap->GetAlphaChannel() == V->GetLayer(I)->DrawCache);
    }
}

TEST(ViewCompose, OutsideBaseMarks)
{
    // A 10 x 10 base centred in 20 x 20 (5..14), on black.
    for (uint8_t Mode : {uint8_t(2), uint8_t(3)}) {
        auto V = MakeView(20, 20, 10, 10, 0x808080);
        V->SetBackground(clBlack);
        V->OutsideBaseMode = Mode;
        TIEBitmap* D = V->Compose();
        // Mode 3 covers the surroundings evenly, right up to column 4, and the base begins at
        // column 5 with its own grey.
        if (Mode == 3) {
            EXPECT_EQ(Packed(D, 0, 0), Grey(60));
            EXPECT_EQ(Packed(D, 4, 10), Grey(60));
            EXPECT_EQ(Packed(D, 5, 10), Grey(128));
        } else {
            // Mode 2 marks alternate pixels along this row. The grey 128 is the mark here,
            // although the base has the same value, since the base starts at (5, 5).
            EXPECT_EQ(Packed(D, 0, 0), Grey(128));
            EXPECT_EQ(Packed(D, 1, 0), 0u);
            EXPECT_EQ(Packed(D, 2, 0), Grey(128));
        }
    }
}

TEST(ViewCompose, ClipToBaseKeepsTheLayerInsideLayerZero)
{
    auto V = MakeView(30, 30, 10, 10, 0x000000);
    V->SetBackground(clRed);
    // Without centring the base covers 0 to 9 and the layer 5 to 14, so (12, 12) is in the layer
    // alone and (7, 7) in both.
    V->SetCenter(false);
    const int32_t I = AddFilledLayer(*V, 10, 10, 0xFFFFFF, 5, 5);
    TIEBitmap* D = V->Compose();
    EXPECT_EQ(Packed(D, 12, 12), 0xFFFFFFu);
    V->GetLayer(I)->ClipToBase = true;
    D = V->Compose();
    EXPECT_EQ(Packed(D, 12, 12), 0xFF0000u);  // background, not the layer
    EXPECT_EQ(Packed(D, 7, 7), 0xFFFFFFu);
}

TEST(ViewCompose, LensMagnifiesWhatLiesBelowItsCentre)
{
    auto V = MakeView(40, 40, 40, 40, 0);
    TIEBitmap* B = V->GetIEBitmap();
    // Red holds the column and green the row, so a composed pixel names the source pixel it shows.
    for (int32_t Y = 0; Y < 40; ++Y)
        for (int32_t X = 0; X < 40; ++X)
            B->SetPixelRGB(X, Y, uint32_t(X) << 16 | uint32_t(Y) << 8);
    const int32_t I = AddFilledLayer(*V, 10, 10, 0, 10, 10);
    TIELayer* L = V->GetLayer(I);
    L->LensOn = true;
    L->LensFactor = 2;
    TIEBitmap* D = V->Compose();
    // A 5 x 5 source round the centre (15, 15) shown doubled: the layer's
    // corner shows pixel (13, 13).
    EXPECT_EQ(Packed(D, 10, 10), uint32_t(13) << 16 | 13u << 8);
    // Two pixels into the lens is one source pixel further: 13 + 2 / 2 = 14. At (9, 9), just
    // outside, the picture shows itself unmagnified.
    EXPECT_EQ(Packed(D, 12, 12), uint32_t(14) << 16 | 14u << 8);
    EXPECT_EQ(Packed(D, 9, 9), uint32_t(9) << 16 | 9u << 8);
}

TEST(ViewCompose, DimOutsideTheCurrentLayer)
{
    auto V = MakeView(20, 20, 20, 20, 0xFFFFFF);
    const int32_t I = AddFilledLayer(*V, 4, 4, 0xFFFFFF, 8, 8);
    V->GetLayer(I)->DimOutside = true;
    TIEBitmap* D = V->Compose();
    EXPECT_EQ(Packed(D, 0, 0), Grey(97));
    EXPECT_EQ(Packed(D, 1, 0), 0xFFFFFFu);
    // (8, 8) has an even coordinate sum, like the dimmed (0, 0) and (12, 12), so it stays white
    // because the layer covers it and not because it falls in a gap of the pattern.
    EXPECT_EQ(Packed(D, 8, 8), 0xFFFFFFu);
    EXPECT_EQ(Packed(D, 12, 12), Grey(97));
}

TEST(ViewCompose, BoxDrawnThroughTheCanvasStaysUnderTheLayersDrawnLater)
{
    auto V = MakeView(20, 20, 20, 20, 0x000000);
    V->ShowAllBoxes = true;
    const int32_t Boxed = AddFilledLayer(*V, 10, 10, 0x808080, 2, 2);
    const int32_t Top = AddFilledLayer(*V, 6, 6, 0xFFFFFF, 8, 8);
    ASSERT_EQ(V->CurrentLayerIndex(), Top);
    ASSERT_TRUE(V->GetLayer(Boxed)->ShowBox);
    TIEBitmap* D = V->Compose();
    // The dotted inverting box of the lower layer on its right edge...
    int32_t Inverted = 0;
    // Column 11 is the lower layer's last one (2 + 10 - 1), and the rows stop at 7 because the
    // upper layer starts at 8. Inverting 0x80 gives 0x7F; the box is dotted, so some hits suffice.
    for (int32_t Y = 2; Y < 8; ++Y)
        Inverted += Packed(D, 11, Y) == Grey(0x7F);
    EXPECT_GT(Inverted, 0);
    // ...and the upper layer over it, in every pixel it covers.
    for (int32_t Y = 8; Y < 14; ++Y)
        for (int32_t X = 8; X < 14; ++X)
            ASSERT_EQ(Packed(D, X, Y), 0xFFFFFFu) << X << "," << Y;
    EXPECT_EQ(Packed(D, 5, 5), Grey(0x80));
}
