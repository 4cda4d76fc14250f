// Pan and zoom: the source rectangle moving from its start to its end, and
// what happens when it reaches outside the source picture.

#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "core/bitmap/iebitmap.h"
#include "platform/graphics/bitmap.h"
#include "processing/transitions/transition_engine.h"
#include "transition_engine_test_support.h"

using namespace enginetest;

namespace {

// 100 x 50, pixel (x, y) has red x and green y.
void Gradient(TIEBitmap& B)
{
    B.Allocate(100, 50, ie24RGB);
    for (int32_t Y = 0; Y < 50; ++Y) {
        uint8_t* Row = B.GetScanline(Y);
        for (int32_t X = 0; X < 100; ++X) {
            Row[3 * X] = 0;
            Row[3 * X + 1] = uint8_t(Y);
            Row[3 * X + 2] = uint8_t(X);
        }
    }
}

// Blue, green, red of the frame at (X, Y).
std::array<uint8_t, 3> At(TBitmap& Frame, int32_t X, int32_t Y)
{
    const uint8_t* P = Frame.ScanLine(Y) + 3 * X;
    return {P[0], P[1], P[2]};
}

struct TPanZoom {
    TBareView View;
    TIEBitmap Source;
    TIETransitionEffects Engine{&View};
    std::unique_ptr<TBitmap> From = SolidPicture(20, 10, 7, 7, 7);

    TPanZoom()
    {
        Gradient(Source);
        View.SetBackground(TColor(0x000000FF));  // red
        Engine.SourceBitmap = &Source;
    }
    TBitmap& Frame(const TRect& Start, const TRect& End, int32_t Step)
    {
        Engine.PanZoomStart = Start;
        Engine.PanZoomEnd = End;
        Engine.Start(*From, *From, iettPanZoom, 60000);
        Engine.Step = Step;
        Engine.ComposeFrame();
        return *Engine.FrameBitmap();
    }
};

using Px = std::array<uint8_t, 3>;

}  // namespace

TEST(TransitionPanZoom, TheSourceRectangleMovesFromTheStartToTheEnd)
{
    TPanZoom T;
    // At the end the 20 x 10 end rectangle lands one to one.
    TBitmap& End = T.Frame(TRect{0, 0, 100, 50}, TRect{10, 5, 30, 15}, 1024);
    EXPECT_EQ(At(End, 0, 0), (Px{0, 5, 10}));
    EXPECT_EQ(At(End, 19, 9), (Px{0, 14, 29}));
    // Half way: (5, 2) to (65, 32), 60 x 30 into 20 x 10
    // (each frame pixel samples within its 3 x 3 block of the source).
    TBitmap& Half = T.Frame(TRect{0, 0, 100, 50}, TRect{10, 5, 30, 15}, 512);
    for (auto [X, Y] : {std::pair{0, 0}, std::pair{19, 9}, std::pair{7, 4}}) {
        const Px P = At(Half, X, Y);
        EXPECT_GE(P[2], 5 + 3 * X);
        EXPECT_LE(P[2], 7 + 3 * X);
        EXPECT_GE(P[1], 2 + 3 * Y);
        EXPECT_LE(P[1], 4 + 3 * Y);
    }
}

TEST(TransitionPanZoom, ARectangleReachingOutsideIsCutAndCentredOverTheBackground)
{
    TPanZoom T;
    // Cut on the left: (0, 0, 90, 50) keeps its shape, 18 x 10 at x = 1.
    TBitmap& Left = T.Frame(TRect{-10, 0, 90, 50}, TRect{-10, 0, 90, 50}, 0);
    EXPECT_EQ(At(Left, 0, 5), (Px{0, 0, 255}));
    EXPECT_EQ(At(Left, 19, 5), (Px{0, 0, 255}));
    EXPECT_EQ(At(Left, 1, 0), (Px{0, 0, 0}));
    // Cut on the right: (50, 0, 100, 50), 10 x 10 at x = 5.
    TBitmap& Right = T.Frame(TRect{50, 0, 150, 50}, TRect{50, 0, 150, 50}, 1024);
    EXPECT_EQ(At(Right, 4, 5), (Px{0, 0, 255}));
    EXPECT_EQ(At(Right, 15, 5), (Px{0, 0, 255}));
    EXPECT_EQ(At(Right, 5, 0), (Px{0, 0, 50}));
}

TEST(TransitionPanZoom, NothingIsDrawnWhenTheRectangleMissesTheSourceOrThereIsNoSource)
{
    TPanZoom T;
    for (const TRect& R : {TRect{200, 0, 300, 50}, TRect{0, -80, 100, -30}, TRect{30, 30, 30, 40}}) {
        TBitmap& F = T.Frame(R, R, 512);
        EXPECT_EQ(Packed(F), Packed(*T.From)) << R.Left << "," << R.Top;
    }
    T.Engine.SourceBitmap = nullptr;
    TBitmap& F = T.Frame(TRect{0, 0, 100, 50}, TRect{0, 0, 100, 50}, 512);
    EXPECT_EQ(Packed(F), Packed(*T.From));
}
