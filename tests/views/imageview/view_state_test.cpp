/*
 * Checks the view's state outside scrolling and zooming: construction defaults, update and paint
 * locks, bitmap replacement, centring, transition events and settings reached by name. Most cases
 * build a bare TViewProbe without a window, change its bitmap or a property and read the state
 * back; those that depend on the display size use OffscreenView. Where a test writes to the bitmap
 * directly, it calls Update afterwards, so that the view takes up the new size. Layout passes are
 * counted through the probe.
 */
#include <gtest/gtest.h>

#include "core/bitmap/iebitmap.h"
#include "core/mask/iemask.h"
#include "platform/graphics/bitmap.h"
#include "tests/views/imageview/view_test_probe.h"

namespace {

TEST(ViewState, HiddenViewStartsEmptyOnAPlatformBitmapAndLaysOutAgainstFiftyPixels)
{
    TViewProbe View(nullptr);
    EXPECT_TRUE(View.LegacyBitmap());
    ASSERT_NE(View.GetBitmap(), nullptr);
    EXPECT_EQ(View.GetIEBitmap()->GetLocation(), ieTBitmap);
    EXPECT_EQ(View.ImageWidth(), 0);
    EXPECT_EQ(View.LayersCount(), 1);
    EXPECT_EQ(View.Zoom(), 100.0);
    // The control is 105 wide, yet without a window or offscreen rendering the layout uses a fixed
    // 50 x 50 display instead of the control's own size.
    EXPECT_EQ(View.Width(), 105);
    EXPECT_EQ(View.DpiX(), 300);
    EXPECT_EQ(View.GetDisplayWidth(), 50);
    EXPECT_EQ(View.GetDisplayHeight(), 50);
    EXPECT_TRUE(View.IsEmpty());
}

TEST(ViewState, LocksHoldTheLayoutPassAndNeverGoBelowZero)
{
    TViewProbe View(nullptr);
    const int64_t Before = View.UpdatePasses();
    View.LockUpdate();
    View.Update();
    EXPECT_EQ(View.UpdatePasses(), Before);
    // One lock is followed by two decrements, and the count stops at 0. A negative count would
    // swallow the next LockUpdate and let a layout through.
    View.DecUpdateLock();
    View.DecUpdateLock();
    EXPECT_EQ(View.UpdateLockCount(), 0);
    View.UnlockUpdate();
    // UnlockUpdate runs the layout even though the count was already 0, and the update requested
    // under the lock adds no pass of its own.
    EXPECT_EQ(View.UpdatePasses(), Before + 1);
    EXPECT_EQ(View.DecPaintLock(), 0);
    View.LockPaint();
    EXPECT_EQ(View.UnlockPaint(), 0);
    // The paint lock has the same floor: the second, unmatched unlock still returns 0.
    EXPECT_EQ(View.UnlockPaint(), 0);
}

TEST(ViewState, ImageSizeFollowsTheBitmap)
{
    TViewProbe View(nullptr);
    View.GetIEBitmap()->Allocate(37, 21, ie24RGB);
    View.Update();
    EXPECT_EQ(View.ImageWidth(), 37);
    EXPECT_EQ(View.ImageHeight(), 21);
    EXPECT_FALSE(View.IsEmpty());
}

TEST(ViewState, BlankLeavesOnePixelOfTheBackgroundWithoutAlpha)
{
    TViewProbe View(nullptr);
    View.GetIEBitmap()->Allocate(20, 10, ie24RGB);
    // Called for its effect, not its result: the bitmap has to carry an alpha channel for the
    // check after Blank to prove that it is dropped.
    View.GetIEBitmap()->GetAlphaChannel();
    View.SetBackground(clRed);
    View.Blank();
    TIEBitmap* B = View.GetIEBitmap();
    EXPECT_EQ(B->GetWidth(), 1);
    EXPECT_EQ(B->GetHeight(), 1);
    EXPECT_FALSE(B->HasAlphaChannel());
    const uint8_t* P = B->GetScanline(0);
    EXPECT_EQ(P[0], 0);    // blue
    EXPECT_EQ(P[2], 255);  // red
    // A blank view still holds a 1 x 1 bitmap, so emptiness cannot be judged by the bitmap having
    // no pixels.
    EXPECT_TRUE(View.IsEmpty());
}

TEST(ViewState, AssignedPlatformBitmapsBecomeTwentyFourBitUnlessBilevel)
{
    struct Case {
        TPixelFormat Source;
        TIEPixelFormat Expected;
    };
    // Both the 8-bit and the 32-bit source end as ie24RGB, while the one-bit source keeps its
    // depth as ie1g.
    for (const Case& C : {Case{pf8bit, ie24RGB}, Case{pf1bit, ie1g}, Case{pf32bit, ie24RGB}}) {
        TViewProbe View(nullptr);
        TBitmap Source;
        Source.SetPixelFormat(C.Source);
        Source.SetSize(9, 7);
        int32_t Changes = 0;
        View.OnImageChange = [&](TObject*) { ++Changes; };
        View.Assign(&Source);
        EXPECT_EQ(int(View.GetIEBitmap()->GetPixelFormat()), int(C.Expected)) << C.Source;
        EXPECT_EQ(View.ImageWidth(), 9);
        // One Assign must announce one change, even when the pixels are converted on the way.
        EXPECT_EQ(Changes, 1);
    }
}

TEST(ViewState, LegacyBitmapSwitchMovesThePixelsAndTellsTheComponents)
{
    TViewProbe View(nullptr);
    View.GetIEBitmap()->Allocate(5, 4, ie24RGB);
    // A marker byte in the third row: offset 3 is the first byte of the second pixel at three
    // bytes per pixel. It has to survive both changes of storage.
    View.GetIEBitmap()->GetScanline(2)[3] = 77;
    int32_t Calls = 0;
    View.RegisterBitmapChangeHandler([&](TComponent*, TIEView*, bool) { ++Calls; }, nullptr);
    View.SetLegacyBitmap(false);
    // With the legacy bitmap off the pixels live in ieMemory and there is no platform bitmap, so
    // callers of GetBitmap must expect null.
    EXPECT_EQ(View.GetBitmap(), nullptr);
    EXPECT_EQ(View.GetIEBitmap()->GetLocation(), ieMemory);
    EXPECT_EQ(View.GetIEBitmap()->GetScanline(2)[3], 77);
    View.SetLegacyBitmap(true);
    EXPECT_NE(View.GetBitmap(), nullptr);
    EXPECT_EQ(View.GetIEBitmap()->GetScanline(2)[3], 77);
    // The handler runs once for each of the two switches.
    EXPECT_EQ(Calls, 2);
}

TEST(ViewState, SmallImageIsCentredWithOddRemaindersToTheLeftAndNoScrolling)
{
    auto View = OffscreenView(101, 80, 50, 31);
    // 101 - 50 leaves 51 pixels, halved to 25 on the left and 26 on the right. Vertically 80 - 31
    // = 49 gives 24 above and 25 below.
    EXPECT_EQ(View->ImageLeft(), 25);
    EXPECT_EQ(View->ImageTop(), 24);
    // Started at -1 so that the zeros below must have been written by GetScrollLimits.
    int32_t MaxX = -1, MaxY = -1;
    View->GetScrollLimits(MaxX, MaxY);
    EXPECT_EQ(MaxX, 0);
    EXPECT_EQ(MaxY, 0);
    View->SetCenter(false);
    EXPECT_EQ(View->ImageLeft(), 0);
}

TEST(ViewState, AShrunkImageBringsTheOriginBackInsideEvenWithoutAWindow)
{
    auto View = OffscreenView(100, 100, 1000, 1000);
    View->SetViewXY(800, 700);
    EXPECT_EQ(View->ViewOriginX(), 800);
    View->GetIEBitmap()->Allocate(300, 200, ie24RGB);
    View->Update();
    int32_t MaxX = 0, MaxY = 0;
    View->GetScrollLimits(MaxX, MaxY);
    // The old origin of 800, 700 lies outside the smaller picture. The new limits are 300 + 1 -
    // 100 = 201 and 200 + 1 - 100 = 101, and Update pulls the origin back to them.
    EXPECT_EQ(View->ViewOriginX(), MaxX);
    EXPECT_EQ(View->ViewOriginY(), MaxY);
    // The limit is one pixel past the image, so the visible span has to be cut to the columns and
    // rows that exist; reading on would leave the bitmap.
    EXPECT_LE(View->VisibleLeft() + View->VisibleColumns(), 300);
    EXPECT_LE(View->VisibleTop() + View->VisibleRows(), 200);
}

TEST(ViewState, TransitionEventsLiveInTheEngineMadeWhenOneIsSet)
{
    TViewProbe View(nullptr);
    // Asking for a handler that was not set gives an empty function, which must be tested before
    // it is called.
    EXPECT_FALSE(View.GetOnTransitionStop());
    EXPECT_FALSE(View.GetOnTransitionStep());
    int32_t Stops = 0;
    View.SetOnTransitionStop([&](TObject*) { ++Stops; });
    ASSERT_TRUE(View.GetOnTransitionStop());
    TIETransitionEffects* Engine = View.GetTransitionEffects();
    // Repeated calls return the same engine, so handlers stored in it are not lost between calls.
    EXPECT_EQ(Engine, View.GetTransitionEffects());
    EXPECT_EQ(Engine->View(), &View);
    View.GetOnTransitionStop()(&View);
    EXPECT_EQ(Stops, 1);
    View.Blank();  // nothing runs: nothing to stop
    EXPECT_EQ(Stops, 1);
}

TEST(ViewState, PublishedSettingsAreSetAndReadByName)
{
    struct Case {
        const char* Name;
        int64_t Default, Value;
    };
    for (const Case& C : {Case{"legacybitmap", 1, 0}, Case{"DoubleBuffer", 1, 0}, Case{"ZoomFilter", rfNone, rfTriangle},
                          Case{"ScrollBars", ssBoth, ssVertical}, Case{"Center", 1, 0}, Case{"AutoFit", 0, 1},
                          Case{"AutoShrink", 0, 1}, Case{"AutoStretch", 0, 1}, Case{"BackgroundStyle", iebsSolid, iebsCropped},
                          Case{"EnableAlphaChannel", 1, 0}, Case{"FlatScrollBars", 0, 1},
                          Case{"EnableInteractionHints", 1, 0}, Case{"DelayZoomFilter", 0, 1}}) {
        // A new view for each setting, so that a value changed in one round cannot alter the
        // default seen in the next.
        auto View = OffscreenView(200, 200, 800, 400);
        int64_t Got = -1;
        ASSERT_TRUE(View->GetPublishedOrdinal(C.Name, Got)) << C.Name;
        EXPECT_EQ(Got, C.Default) << C.Name;
        ASSERT_TRUE(View->SetPublishedOrdinal(C.Name, C.Value)) << C.Name;
        ASSERT_TRUE(View->GetPublishedOrdinal(C.Name, Got));
        EXPECT_EQ(Got, C.Value) << C.Name;
    }
    // A stored AutoFit lays the view out fitted.
    auto View = OffscreenView(200, 200, 800, 400);
    View->SetPublishedOrdinal("AutoFit", 1);
    // The width decides: 200 / 800 is 25%, while the height alone would allow 50%. Setting the
    // value by name therefore has the same effect on the layout as the property.
    EXPECT_EQ(View->Zoom(), 25.0);
    int64_t Unknown = 0;
    // An unknown name is reported through the return value.
    EXPECT_FALSE(View->GetPublishedOrdinal("NoSuchSetting", Unknown));
}

}  // namespace
