/*
 * Paints whole image views off screen and checks the pixels that come out, from the view's
 * settings through its back buffer to a canvas. MakeView builds a view with a picture of one
 * colour, the test changes its settings, and constructing a Shot does the paint and keeps the
 * result. A paint also clears the dirty flag and counts down the filter delay, so some tests make
 * a Shot just for that effect.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/bitmap/iebitmap.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "views/imageview/vevuzizview.h"
#include "views/layers/ielayer.h"

namespace {

// Makes the view's back buffer flag readable for the tests. While it is set, the next paint has to
// compose the buffer again.
class TPaintedView : public TVevuzIzView {
public:
    using TVevuzIzView::TVevuzIzView;
    bool Dirty() const { return FBackBufferDirty; }
};

// A view drawn off screen at its own size with a W x H picture of one
// colour (0x00RRGGBB).
std::unique_ptr<TPaintedView> MakeView(int32_t ClientW, int32_t ClientH, int32_t W, int32_t H, uint32_t Colour)
{
    auto V = std::make_unique<TPaintedView>(nullptr);
    V->LockUpdate();
    V->SetBorderStyle(bsNone);
    V->SetBounds(0, 0, ClientW, ClientH);
    // The view has no window here, and without this mode it would compose nothing.
    V->SetOffscreenRendering(true);
    V->GetIEBitmap()->Allocate(W, H, ie24RGB);
    // A TColor keeps red in its lowest byte, so the packed colour is taken apart and rebuilt:
    // 0xFF0000 turns into 0x0000FF.
    V->GetIEBitmap()->Fill(double(RGB(uint8_t(Colour >> 16), uint8_t(Colour >> 8), uint8_t(Colour))));
    V->UnlockUpdate();
    return V;
}

// What the view shows, painted the way the platform paints it.
struct Shot {
    // The paint happens here, so settings changed later do not show in this Shot.
    explicit Shot(TVevuzIzView& V)
    {
        Bmp.SetPixelFormat(pf24bit);
        Bmp.SetSize(V.Width(), V.Height());
        Bmp.Canvas()->Brush()->SetColor(RGB(1, 2, 3));
        Bmp.Canvas()->FillRect(Rect(0, 0, V.Width(), V.Height()));
        V.PaintTo(*Bmp.Canvas(), 0, 0);
    }
    TColor At(int32_t X, int32_t Y) { return Bmp.Canvas()->Pixels(X, Y); }
    TBitmap Bmp;
};

constexpr uint32_t Green = 0x00FF00;  // packed red, green, blue

}  // namespace

TEST(ViewPaint, EachBackgroundStyleReachesTheWindowRoundACentredPicture)
{
    // A 20 x 10 picture centred in 60 x 40: it covers (20, 15)..(39, 24).
    struct Case {
        TIEBackgroundStyle Style;
        int32_t X, Y;
        TColor Expected;
    } Cases[] = {
        {iebsSolid, 0, 0, clRed},
        {iebsChessboard, 0, 0, clRed},
        {iebsChessboard, 16, 0, TColor(0xFFFF00)},  // not red
        {iebsDiagonals, 0, 0, TColor(0xFFFF00)},
        {iebsDiagonals, 10, 0, clRed},
        {iebsCropped, 0, 0, ColorToRGB(clBtnFace)},
        {iebsCropped, 18, 13, ColorToRGB(clBtnShadow)},
        {iebsCropShadow, 0, 0, clRed},
        {iebsCropShadow, 40, 21, RGB(51, 0, 0)},
        {iebsGradient, 5, 0, clRed},
        {iebsGradient, 5, 39, clBlue},
        {iebsSoftShadow, 0, 0, clRed},
        {iebsPhotoLike, 0, 0, TColor(0xB0B0B0)},
        {iebsPhotoLike, 19, 14, clBlack},
        {iebsPhotoLike, 40, 25, clBlack},
    };
    // A new view for each case keeps the back buffer of one style from reaching the next.
    for (const Case& K : Cases) {
        auto V = MakeView(60, 40, 20, 10, Green);
        V->SetBackground(clRed);
        V->SetBackgroundStyle(K.Style);
        Shot S(*V);
        EXPECT_EQ(S.At(K.X, K.Y), K.Expected) << int(K.Style) << " at " << K.X << "," << K.Y;
        EXPECT_EQ(S.At(25, 20), clLime) << int(K.Style);  // the picture itself
    }
}

TEST(ViewPaint, SoftShadowDarkensRightOfThePictureOnly)
{
    auto V = MakeView(60, 40, 20, 10, Green);
    V->SetBackground(clWhite);
    V->SetBackgroundStyle(iebsSoftShadow);
    Shot S(*V);
    EXPECT_LT(GetRValue(S.At(40, 20)), 200);
    // The picture ends at column 39, so column 46 is the seventh beyond it and out of the shadow's
    // reach.
    EXPECT_EQ(S.At(46, 20), clWhite);
    EXPECT_EQ(S.At(39, 20), clLime);
}

TEST(ViewPaint, ZoomedPictureShowsEachPixelAsABlock)
{
    auto V = MakeView(40, 40, 4, 3, 0);
    TIEBitmap* B = V->GetIEBitmap();
    // Red tells the column and green the row, so a block drawn in the wrong place shows up as a
    // wrong colour.
    for (int32_t Y = 0; Y < 3; ++Y)
        for (int32_t X = 0; X < 4; ++X)
            B->SetPixelRGB(X, Y, uint32_t(X * 60) << 16 | uint32_t(Y * 100) << 8);
    V->SetBackground(clWhite);
    V->SetZoom(400);
    // 16 x 12 centred in 40 x 40: from (12, 14).
    Shot S(*V);
    EXPECT_EQ(S.At(12, 14), RGB(0, 0, 0));
    EXPECT_EQ(S.At(15, 17), RGB(0, 0, 0));
    EXPECT_EQ(S.At(16, 14), RGB(60, 0, 0));
    // (27 - 12) / 4 is column 3 and (25 - 14) / 4 is row 2, so red is 180 and green 200. This is
    // the last pixel of the last block.
    EXPECT_EQ(S.At(27, 25), RGB(180, 200, 0));
    EXPECT_EQ(S.At(28, 14), clWhite);
    EXPECT_EQ(S.At(11, 14), clWhite);
    EXPECT_EQ(S.At(12, 26), clWhite);
}

TEST(ViewPaint, PixelGridFromFourHundredPercentOnly)
{
    for (double Zoom : {300.0, 400.0}) {
        auto V = MakeView(40, 40, 4, 3, 0x808080);
        V->ShowPixelGrid = true;
        V->SetZoom(Zoom);
        Shot S(*V);
        // The picture is centred: at 400 percent it is 16 x 12 and starts at (12, 14), at 300
        // percent 12 x 9 and starts at (14, 15).
        const int32_t Left = (40 - int32_t(4 * Zoom / 100)) / 2, Top = (40 - int32_t(3 * Zoom / 100)) / 2;
        // Both samples are taken one row down to stay off the horizontal grid line; only the first
        // column of the block carries the vertical one.
        const TColor Edge = S.At(Left, Top + 1), Inside = S.At(Left + 1, Top + 1);
        EXPECT_EQ(Inside, TColor(0x808080)) << Zoom;
        // The inverting pen turns grey 128 into 127.
        EXPECT_EQ(Edge, Zoom >= 400 ? TColor(0x7F7F7F) : TColor(0x808080)) << Zoom;
    }
}

TEST(ViewPaint, BackBufferIsComposedOncePerChange)
{
    auto V = MakeView(30, 20, 10, 10, Green);
    int Composed = 0;
    // Counts the compositions: the second Shot below must reuse the buffer and leave the count at
    // 1.
    V->OnDrawBackBuffer = [&](TObject*) { ++Composed; };
    { Shot S(*V); }
    { Shot S(*V); }
    EXPECT_EQ(Composed, 1);
    EXPECT_FALSE(V->Dirty());
    V->GetIEBitmap()->Fill(0);
    // Tells the view that its picture was changed directly through the bitmap; the next paint then
    // composes again.
    V->Update();
    EXPECT_TRUE(V->Dirty());
    Shot S(*V);
    EXPECT_EQ(Composed, 2);
    EXPECT_EQ(S.At(15, 10), clBlack);
}

TEST(ViewPaint, NothingIsPaintedWithoutAWindowUnlessOffScreen)
{
    auto V = MakeView(30, 20, 10, 10, Green);
    V->SetOffscreenRendering(false);
    // Called directly, without a Shot, so that only the composing step is tried.
    V->PaintBackBuffer(Rect(0, 0, 30, 20));
    // The back buffer keeps its first 10 x 10 size: nothing was composed.
    EXPECT_EQ(V->GetBackBuffer()->GetWidth(), 10);
    // The flag stays set, so the buffer is still composed once painting becomes possible.
    EXPECT_TRUE(V->Dirty());
}

TEST(ViewPaint, DelayedZoomFilterComposesUnfilteredFirst)
{
    auto V = MakeView(40, 40, 8, 8, Green);
    V->SetZoomFilter(rfLanczos3);
    V->SetDelayZoomFilter(true);
    V->SetZoom(200);
    V->SetZoom(300);
    // Two zoom changes in a row still leave a delay of four paints.
    EXPECT_EQ(V->FilterDelayCount(), 4);
    // Each paint ends a drawing pass; the fourth brings the filter back.
    for (int I = 0; I < 4; ++I) {
        Shot S(*V);
    }
    EXPECT_EQ(V->FilterDelayCount(), 0);
    // The buffer holds the unfiltered picture, so it must be dirty again for the next paint to
    // apply the filter.
    EXPECT_TRUE(V->Dirty());
}

TEST(ViewPaint, VersionTextSitsInTheBottomRightCorner)
{
    auto V = MakeView(200, 60, 10, 10, Green);
    V->SetBackground(clRed);
    V->SetDrawVersion(true);
    Shot S(*V);
    // The last pixel of the 200 x 60 view. The red background makes the white box stand out.
    EXPECT_EQ(S.At(199, 59), clWhite);  // the text's white box
    EXPECT_EQ(S.At(0, 0), clRed);
}
