/*
 * Checks zoom changes, automatic fitting and the mapping between screen and image pixels. Each
 * test builds an OffscreenView of known size, sets a zoom or a fit option and compares the zoom,
 * the origin or converted coordinates with values worked out by hand. Zooming moves the origin to
 * hold the middle pixel, so tests that need a certain origin set it after the zoom. Tolerances in
 * the mapping tests grow with the size of a zoomed pixel, because several screen pixels can show
 * the same image pixel.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/views/imageview/view_test_probe.h"
#include "views/imageview/view_limits.h"

namespace {

// Holds the arguments of one OnViewChanging call, so a test can check both how often it fired and
// with what.
struct Notice {
    int32_t Change;
    double Value;
};

TEST(ViewZoom, SameZoomOrNoZoomOnlyAnnouncesTheChange)
{
    auto View = OffscreenView(200, 200, 500, 500);
    std::vector<Notice> Changing;
    int32_t Changes = 0;
    View->OnViewChanging = [&](TObject*, int32_t C, double V) { Changing.push_back({C, V}); };
    View->OnViewChange = [&](TObject*, int32_t) { ++Changes; };
    // The current zoom, zero and a negative value: none changes the view, yet OnViewChanging still
    // fires once and passes on the requested value unaltered. OnViewChange stays silent.
    for (double Z : {100.0, 0.0, -5.0}) {
        Changing.clear();
        View->SetZoom(Z);
        ASSERT_EQ(Changing.size(), 1u) << Z;
        EXPECT_EQ(Changing[0].Change, 2);
        EXPECT_EQ(Changing[0].Value, Z);
    }
    EXPECT_EQ(Changes, 0);
    EXPECT_EQ(View->Zoom(), 100.0);
    View->SetZoom(250);
    EXPECT_EQ(View->Zoom(), 250.0);
    EXPECT_EQ(View->ZoomPercentY(), 250.0);
    EXPECT_EQ(View->ZoomedWidth(), 1250);
    EXPECT_GE(Changes, 1);
}

TEST(ViewZoom, ZoomKeepsTheMiddlePixelInTheMiddle)
{
    auto View = OffscreenView(200, 100, 1000, 1000);
    View->SetViewXY(300, 400);
    // Taken before the zoom, at the centre of the 200 x 100 display. The same screen point must
    // show this image pixel afterwards, give or take one for rounding.
    const int32_t MidX = View->ScreenToBitmapX(100);
    const int32_t MidY = View->ScreenToBitmapY(50);
    View->SetZoom(300);
    EXPECT_NEAR(View->ScreenToBitmapX(100), MidX, 1);
    EXPECT_NEAR(View->ScreenToBitmapY(50), MidY, 1);
}

TEST(ViewZoom, AutomaticZoomFitsWithinTheDisplayAndNeverBelowOnePercent)
{
    struct Case {
        int32_t W, H;
        double Expected;
    };
    // The smaller ratio of display to image wins: 200 x 100 in 400 x 400 allows 200% across and
    // 400% down, giving 200. The 100000-pixel width would need 0.4% and is held at 1. A 1 x 1
    // picture is not enlarged and stays at 100.
    for (const Case& C : {Case{1, 1, 100}, Case{4000, 100, 10}, Case{100, 4000, 10}, Case{200, 100, 200},
                          Case{100000, 10, 1}}) {
        auto View = OffscreenView(400, 400, C.W, C.H);
        View->SetAutoFit(true);
        EXPECT_DOUBLE_EQ(View->Zoom(), C.Expected) << C.W << " x " << C.H;
        EXPECT_EQ(View->ZoomPercentY(), View->Zoom());
    }
}

TEST(ViewZoom, ShrinkOnlyLeavesSmallImagesAlone)
{
    auto View = OffscreenView(400, 400, 200, 100);
    View->SetAutoShrink(true);
    EXPECT_EQ(View->Zoom(), 100.0);
    // Now wider than the display, so the same setting takes effect: 400 / 800 = 50%.
    View->GetIEBitmap()->Allocate(800, 100, ie24RGB);
    View->Update();
    EXPECT_EQ(View->Zoom(), 50.0);
}

TEST(ViewZoom, AutoZoomBordersFollowTheBackgroundStyle)
{
    // 400 x 400 control, 800 x 800 image: the fit leaves the border on each
    // side of the smaller fit.
    struct Case {
        TIEBackgroundStyle Style;
        double Expected;
    };
    // The styles take 4, 10 and 18 pixels in all from the 400 available. For the cropped style
    // that leaves 396 / 800 = 49.5%.
    for (const Case& C : {Case{iebsSolid, 50}, Case{iebsCropped, (400 - 4) / 8.0},
                          Case{iebsCropShadow, (400 - 10) / 8.0}, Case{iebsSoftShadow, (400 - 18) / 8.0}}) {
        auto View = OffscreenView(400, 400, 800, 800);
        View->SetBackgroundStyle(C.Style);
        View->SetAutoFit(true);
        EXPECT_DOUBLE_EQ(View->Zoom(), C.Expected) << int(C.Style);
    }
}

TEST(ViewZoom, ZoomAtThePointerKeepsThePixelUnderIt)
{
    for (double Z : {200.0, 350.0, 75.0}) {
        auto View = OffscreenView(300, 200, 1200, 900);
        View->SetViewXY(100, 100);
        const int32_t X = 123, Y = 77;
        // The image pixel under the pointer is noted before the zoom and converted back to the
        // screen after it.
        const int32_t BX = View->ScreenToBitmapX(X);
        const int32_t BY = View->ScreenToBitmapY(Y);
        View->ZoomAtPoint(X, Y, false, Z);
        EXPECT_EQ(View->Zoom(), Z);
        // Within one zoomed pixel of the pointer.
        EXPECT_LE(std::abs(View->BitmapToScreenX(BX) - X), int32_t(std::ceil(Z / 100)) + 1) << Z;
        EXPECT_LE(std::abs(View->BitmapToScreenY(BY) - Y), int32_t(std::ceil(Z / 100)) + 1) << Z;
    }
}

TEST(ViewZoom, CoordinateTablesMapBothWays)
{
    for (double Z : {100.0, 150.0, 200.0, 350.0, 50.0, 33.0, 12.5}) {
        auto View = OffscreenView(640, 480, 3000, 2000);
        View->SetZoom(Z);
        View->SetViewXY(517, 311);
        // At 12.5% the picture is 375 pixels wide in a 640-pixel display and therefore centred, so
        // the expected value has to subtract Left before dividing by this factor.
        const double F = Z / 100.0;
        const int32_t Left = View->ImageLeft();
        for (int32_t X = Left; X < Left + View->VisibleScreenWidth(); X += 7) {
            const int32_t B = View->ScreenToBitmapX(X);
            // The image pixel whose zoomed span holds the screen pixel.
            EXPECT_NEAR(B, std::floor((X - Left + View->ViewOriginX()) / F), 1.0 + 1 / F) << Z << " at " << X;
            // Back: a screen pixel of that image pixel's span.
            EXPECT_LE(std::abs(View->BitmapToScreenX(B) - X), int32_t(std::ceil(F)) + 1) << Z << " at " << X;
        }
        // Screen to bitmap never goes back as X grows.
        for (int32_t Y = 1; Y < View->VisibleScreenHeight(); ++Y)
            ASSERT_GE(View->ScreenToBitmapY(Y), View->ScreenToBitmapY(Y - 1)) << Z;
    }
}

TEST(ViewZoom, TablesAtOneHundredFiftyPercent)
{
    // 150%: image pixels start on screen at 0, 2, 3, 5, 6, 8 ... and screen
    // pixels show 0, 0, 1, 2, 2, 3 ...
    auto View = OffscreenView(60, 60, 100, 100);
    View->SetZoom(150);
    // Zooming about the middle shifted the origin; it goes back to 0 so that both tables start at
    // the first image pixel.
    View->SetViewXY(0, 0);
    // The screen pixel divided by 1.5 and rounded down: 4 / 1.5 = 2.7 gives 2.
    const int32_t S2B[] = {0, 0, 1, 2, 2, 3, 4, 4};
    for (int32_t X = 0; X < 8; ++X)
        EXPECT_EQ(View->ScreenToBitmapX(X), S2B[X]) << X;
    // The image pixel times 1.5 and rounded up: 3 x 1.5 = 4.5 gives 5, the first screen pixel that
    // shows pixel 3.
    const int32_t B2S[] = {0, 2, 3, 5, 6, 8};
    for (int32_t X = 0; X < 6; ++X)
        EXPECT_EQ(View->BitmapToScreenX(X), B2S[X]) << X;
    // Outside the visible area the arithmetic takes over.
    EXPECT_EQ(View->ScreenToBitmapX(-3), -2);
}

TEST(ViewZoom, HugeZoomsStayBoundedOnLargeImages)
{
    auto View = OffscreenView(1920, 1080, 20000, 15000);
    View->SetZoom(1e12);
    EXPECT_GT(View->Zoom(), 100.0);
    // The zoom is cut back until the zoomed picture stays within MaxZoomedExtent, which keeps
    // sizes and origins within 32-bit integers.
    EXPECT_LE(int64_t(View->ZoomedWidth()), ZoomBounds::MaxZoomedExtent);
    int32_t MaxX = 0, MaxY = 0;
    View->GetScrollLimits(MaxX, MaxY);
    EXPECT_GT(MaxX, 0);
    View->SetViewXY(MaxX, MaxY);
    EXPECT_EQ(View->ViewOriginX(), MaxX);
    EXPECT_LE(View->VisibleLeft() + View->VisibleColumns(), 20000);
    // 1919 is the last screen column; even at the far limit it must map to a column inside the
    // image.
    EXPECT_LT(View->ScreenToBitmapX(1919), 20000);
    // A tiny zoom keeps the whole picture a few pixels wide.
    View->SetZoom(1e-9);
    EXPECT_GE(View->Zoom(), ZoomBounds::MinZoom);
    EXPECT_EQ(View->ViewOriginX(), 0);
}

TEST(ViewZoom, ZoomStartsTheDelayedFilterOnlyWhenAsked)
{
    auto View = OffscreenView(200, 200, 500, 500);
    View->SetZoom(200);
    // Without DelayZoomFilter a zoom leaves the filter count at 0, while the outline count is set
    // regardless.
    EXPECT_EQ(View->FilterDelayCount(), 0);
    EXPECT_EQ(View->OutlineDelayCount(), 2);
    View->SetDelayZoomFilter(true);
    View->SetZoomFilter(rfTriangle);
    View->SetZoom(300);
    // The count is set once the delay is switched on, a filter is chosen and the zoom changes
    // again.
    EXPECT_EQ(View->FilterDelayCount(), 4);
}

}  // namespace
