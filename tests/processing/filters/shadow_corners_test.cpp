// Soft shadows, rounded corners and the Bezier sampler: canvas sizes, fixed
// pixels of pictures made here, and the same result in a temporary file.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/bitmap/iebitmap_test_support.h"
#include "platform/system/rounding.h"
#include "processing/filters/filters.h"

namespace {

// The members run blue, green, red, so the last value is the red one.
constexpr TRGB Red{0, 0, 255};

// A W x H picture of one colour (ie24RGB) or all white (ie1g) or grey 90
// (ie8g), whose alpha is 255 on the inclusive square (A..B, A..B) and 0
// elsewhere.
void MakeObject(TIEBitmap& P, TStorage S, int32_t W, int32_t H, TIEPixelFormat F, int32_t A, int32_t B)
{
    AllocateIn(P, S, W, H, F);
    // Fill takes the colour packed into one number with red in the lowest byte: 30 + 200 * 256 +
    // 10 * 65536 = 706590.
    if (F == ie24RGB)
        P.Fill(double(30 | 200 << 8 | 10 << 16));  // red 30, green 200, blue 10
    else
        P.Fill(F == ie1g ? 1 : 90);
    TIEBitmap* Alpha = P.GetAlphaChannel();
    // The alpha is cleared first so that only the square stays opaque, whatever the channel held
    // before.
    Alpha->Fill(0);
    Alpha->FillRect(A, A, B, B, 255);
    // Full goes with a channel that is 255 throughout, which this one no longer is.
    Alpha->Full = false;
}

// The shadow as the rules make it: the alpha blurred, then moved.
std::vector<uint8_t> ExpectedShadow(TIEBitmap& P, double Radius, int32_t DX, int32_t DY)
{
    const int32_t W = P.GetWidth(), H = P.GetHeight();
    TIEBitmap Blurred(W, H, ie8g);
    for (int32_t Y = 0; Y < H; ++Y)
        for (int32_t X = 0; X < W; ++X)
            Blurred.SetPixel8(X, Y, P.GetAlpha(X, Y));
    // Leans on GaussianBlur, which has tests of its own against scipy, so a mismatch here points
    // at how the shadow is placed or mixed.
    GaussianBlur(&Blurred, Radius, nullptr, {});
    // Starts at 0 because pixels whose source falls off the canvas get no shadow: with DX = 4,
    // columns 0..3 stay 0.
    std::vector<uint8_t> S(size_t(W * H), 0);
    for (int32_t Y = 0; Y < H; ++Y)
        for (int32_t X = 0; X < W; ++X)
            if (X - DX >= 0 && X - DX < W && Y - DY >= 0 && Y - DY < H)
                S[size_t(Y * W + X)] = Blurred.GetPixel8(X - DX, Y - DY);
    return S;
}

std::vector<uint8_t> AlphaBytes(TIEBitmap& P)
{
    std::vector<uint8_t> A;
    for (int32_t Y = 0; Y < P.GetHeight(); ++Y)
        for (int32_t X = 0; X < P.GetWidth(); ++X)
            A.push_back(P.GetAlpha(X, Y));
    return A;
}

bool SameRGB(TRGB A, TRGB B)
{
    return A.r == B.r && A.g == B.g && A.b == B.b;
}

}  // namespace

// ---------------------------------------------------------------------------
// AddSoftShadow

TEST(AddSoftShadow, EnlargingGrowsByTheMarginWithOffsetsAndRadiusHeld)
{
    struct TCase {
        int32_t Side;
        double Radius;
        int32_t DX, DY;
        // Expected is the side plus a margin of twice the larger absolute offset plus five times
        // the radius. The last case gives 40 + 2 * 1 + 5 * 100 = 542. INT32_MIN has no positive
        // counterpart in 32 bits, so it must be limited without a plain negation.
        int32_t Expected;
    } Cases[] = {
        {100, 4, 3, 3, 126},             // 2 x 3 + 20
        {100, 0.1, 0, 0, 101},           // at least one pixel
        {50, 2, INT32_MIN, 7, 50 + 110}, // the offset counts as the side, 50
        {40, 1e9, 0, -1, 40 + 2 + 500},  // the radius counts as 100
    };
    for (const TCase& C : Cases) {
        TIEBitmap P;
        MakeObject(P, TStorage::Block, C.Side, C.Side, ie24RGB, C.Side / 4, C.Side / 2);
        AddSoftShadow(&P, C.DX, C.DY, nullptr, {}, Red, true, 100, C.Radius);
        // The margin is added once to each dimension, not once per side.
        EXPECT_EQ(P.GetWidth(), C.Expected) << C.Side << " " << C.Radius;
        EXPECT_EQ(P.GetHeight(), C.Expected) << C.Side << " " << C.Radius;
        EXPECT_FALSE(P.GetAlphaChannel()->Full);
    }
}

TEST(AddSoftShadow, ColourPicturesTakeTheShadowAroundTheObject)
{
    TIEBitmap P;
    MakeObject(P, TStorage::Block, 40, 40, ie24RGB, 10, 29);
    // One half-covered edge pixel of the object.
    P.SetAlpha(29, 20, 128);
    const TRGB Original = P.GetPixelRGB(0, 0);
    // Must come before AddSoftShadow, which rewrites the alpha this is computed from.
    const std::vector<uint8_t> Shadow = ExpectedShadow(P, 2.0, 4, 4);
    // A twin of P, shadowed at intensity 0 below, so that both strengths are checked against the
    // same expected shadow.
    TIEBitmap Weak;
    MakeObject(Weak, TStorage::Block, 40, 40, ie24RGB, 10, 29);
    Weak.SetAlpha(29, 20, 128);

    AddSoftShadow(&P, 4, 4, nullptr, {}, Red, false, 100, 2.0);
    AddSoftShadow(&Weak, 4, 4, nullptr, {}, Red, false, 0, 2.0);

    // Inside the object: as it was.
    EXPECT_TRUE(SameRGB(P.GetPixelRGB(15, 15), Original));
    EXPECT_EQ(P.GetAlpha(15, 15), 255);
    // Far from it: untouched and transparent.
    EXPECT_TRUE(SameRGB(P.GetPixelRGB(0, 0), Original));
    EXPECT_EQ(P.GetAlpha(0, 0), 0);
    // Beside it, down and right: the shadow colour with the shadow's alpha,
    // a third of it at intensity 0.
    int32_t ShadowPixels = 0;
    for (int32_t Y = 0; Y < 40; ++Y)
        for (int32_t X = 0; X < 40; ++X) {
            const bool Object = X >= 10 && X <= 29 && Y >= 10 && Y <= 29;
            const uint8_t S = Shadow[size_t(Y * 40 + X)];
            // Object pixels follow other rules and are checked separately; pixels without shadow
            // keep their old colour, so testing them for red would fail.
            if (Object || S == 0)
                continue;
            ++ShadowPixels;
            // The colour is the pure shadow colour even where the shadow is faint, since its
            // strength is held in the alpha alone.
            ASSERT_TRUE(SameRGB(P.GetPixelRGB(X, Y), Red)) << X << "," << Y;
            ASSERT_EQ(P.GetAlpha(X, Y), S) << X << "," << Y;
            // Intensity 0 still leaves a third of the shadow, truncated: 200 becomes 66.
            ASSERT_EQ(Weak.GetAlpha(X, Y), Trunc(S / 3.0)) << X << "," << Y;
        }
    // Keeps the loop from passing because it found no shadow pixels to check.
    EXPECT_GT(ShadowPixels, 100);
    // Two pixels outside the object's corner at 29, yet its source is (27, 27), inside the square,
    // so the shadow is strong here.
    EXPECT_GT(P.GetAlpha(31, 31), 150);
    // The half-covered pixel: the object laid at half strength over the
    // shadowed background.
    const double v = Shadow[size_t(20 * 40 + 29)] / 255.0, c = 128 / 255.0;
    const uint8_t Bytes[3] = {10, 200, 30}, Shade[3] = {0, 0, 255};
    const TRGB Got = P.GetPixelRGB(29, 20);
    const uint8_t GotBytes[3] = {Got.b, Got.g, Got.r};
    for (int K = 0; K < 3; ++K) {
        // The background is truncated before the object is laid over it, and that order shows in
        // the bytes. With v = 1 the red background is 255, and 30 * 128 / 255 + 255 * 127 / 255 =
        // 142.06 gives 142.
        const double Background = std::trunc(Shade[K] * v + (1 - v) * Bytes[K]);
        EXPECT_EQ(GotBytes[K], Trunc(c * Bytes[K] + (1 - c) * Background)) << K;
    }
    // The shadow fills only the part the object leaves open: with v = 0.5 this is 128 + 63.5 =
    // 191.5, stored as 191.
    EXPECT_EQ(P.GetAlpha(29, 20), Trunc((c + v * (1 - c)) * 255));
}

TEST(AddSoftShadow, BilevelPicturesGoBlackUnderTheShadowAndGreyOnesKeepTheirPixels)
{
    TIEBitmap Bilevel;
    MakeObject(Bilevel, TStorage::Block, 30, 30, ie1g, 8, 21);
    const std::vector<uint8_t> Shadow = ExpectedShadow(Bilevel, 1.5, 3, 3);
    AddSoftShadow(&Bilevel, 3, 3, nullptr, {}, Red, false, 0, 1.5);
    EXPECT_EQ(Bilevel.GetPixelAsRGB(12, 12).r, 255);
    EXPECT_EQ(Bilevel.GetAlpha(12, 12), 255);
    EXPECT_EQ(Bilevel.GetPixelAsRGB(0, 0).r, 255);
    EXPECT_EQ(Bilevel.GetAlpha(0, 0), 0);
    // The source of (24, 24) is the object's corner (21, 21). Were the shadow 0 here, the check
    // for black below would prove nothing.
    ASSERT_GT(Shadow[size_t(24 * 30 + 24)], 0);
    EXPECT_EQ(Bilevel.GetPixelAsRGB(24, 24).r, 0);  // black, whatever the colour
    EXPECT_EQ(Bilevel.GetAlpha(24, 24), Trunc(Shadow[size_t(24 * 30 + 24)] / 3.0));

    TIEBitmap Grey;
    MakeObject(Grey, TStorage::Block, 30, 30, ie8g, 8, 21);
    const std::vector<uint8_t> GreyShadow = ExpectedShadow(Grey, 1.5, 3, 3);
    AddSoftShadow(&Grey, 3, 3, nullptr, {}, Red, false, 0, 1.5);
    // For ie8g the whole alpha, inside the object too, becomes the blurred and moved one, at full
    // strength although the intensity passed is 0.
    EXPECT_EQ(AlphaBytes(Grey), GreyShadow);
    for (int32_t Y = 0; Y < 30; ++Y)
        for (int32_t X = 0; X < 30; ++X)
            ASSERT_EQ(Grey.GetPixel8(X, Y), 90);
}

TEST(AddSoftShadow, ATemporaryFileGivesTheSameResult)
{
    TIEBitmap Memory, File;
    MakeObject(Memory, TStorage::Block, 48, 36, ie24RGB, 9, 25);
    MakeObject(File, TStorage::File, 48, 36, ie24RGB, 9, 25);
    // Checked before the shadow is added, to be sure that the second picture really starts out in
    // a file.
    ASSERT_EQ(StorageOf(File), TStorage::File);
    AddSoftShadow(&Memory, -2, 5, nullptr, {}, Red, true, 60, 3.0);
    AddSoftShadow(&File, -2, 5, nullptr, {}, Red, true, 60, 3.0);
    // The sizes must agree before the pixel loops, which read both pictures by Memory's
    // dimensions.
    ASSERT_EQ(File.GetWidth(), Memory.GetWidth());
    ASSERT_EQ(File.GetHeight(), Memory.GetHeight());
    EXPECT_EQ(AlphaBytes(File), AlphaBytes(Memory));
    for (int32_t Y = 0; Y < Memory.GetHeight(); ++Y)
        for (int32_t X = 0; X < Memory.GetWidth(); ++X)
            ASSERT_TRUE(SameRGB(File.GetPixelRGB(X, Y), Memory.GetPixelRGB(X, Y))) << X << "," << Y;
}

// ---------------------------------------------------------------------------
// SoftShadowRect

TEST(SoftShadowRect, ReturnsTheMargin)
{
    struct TCase {
        double Radius;
        int32_t DX, DY;
        // Twice the larger absolute offset plus five times the radius, as for AddSoftShadow. A
        // radius of -1 is first raised to 0, and 0 then stands for 2, so the third case gives 2 *
        // 1 + 5 * 2 = 12. The offset is not limited to the side here, so INT32_MIN runs into the
        // upper limit instead.
        int32_t Expected;
    } Cases[] = {
        {0, 0, 0, 10},                  // radius 0 counts as 2
        {4, 3, -5, 30},                 // 2 x 5 + 20
        {-1, 1, 1, 12},                 // a negative radius counts as 0
        {0.1, 0, 0, 1},                 // at least one pixel
        {2, INT32_MIN, 0, INT32_MAX},   // held to the integer range
    };
    for (const TCase& C : Cases) {
        TIEBitmap P;
        MakeObject(P, TStorage::Block, 30, 30, ie24RGB, 10, 19);
        EXPECT_EQ(SoftShadowRect(&P, C.DX, C.DY, C.Radius, 100, Red, 10, 10, 19, 19), C.Expected) << C.Radius;
    }
}

TEST(SoftShadowRect, ShadowsOneObjectAndLeavesTheRestAlone)
{
    for (double Radius : {0.0, 1.5}) {
        TIEBitmap P;
        MakeObject(P, TStorage::Block, 70, 30, ie24RGB, 0, 0);
        TIEBitmap* Alpha = P.GetAlphaChannel();
        // MakeObject left pixel (0, 0) opaque, so the channel is cleared before the two objects
        // are drawn.
        Alpha->Fill(0);
        Alpha->FillRect(8, 8, 17, 17, 255);   // the object
        Alpha->FillRect(50, 8, 59, 17, 255);  // another one, out of reach
        const std::vector<uint8_t> Before = AlphaBytes(P);
        const TRGB Original = P.GetPixelRGB(0, 0);
        const int32_t Margin = SoftShadowRect(&P, 2, 2, Radius, 100, Red, 8, 8, 17, 17);
        // Guards the test's own layout: at radius 0 the margin is 2 * 2 + 5 * 2 = 14, which ends
        // at column 31, well short of the second object at 50.
        ASSERT_LT(17 + Margin, 50);
        // The object itself and everything beyond its margin: unchanged.
        EXPECT_EQ(P.GetAlpha(12, 12), 255);
        EXPECT_TRUE(SameRGB(P.GetPixelRGB(12, 12), Original));
        // Starts at the first column past the margin and runs to the right edge, so it takes in
        // the second object.
        for (int32_t Y = 0; Y < 30; ++Y)
            for (int32_t X = 17 + Margin + 1; X < 70; ++X) {
                ASSERT_EQ(P.GetAlpha(X, Y), Before[size_t(Y * 70 + X)]) << Radius << " " << X << "," << Y;
                ASSERT_TRUE(SameRGB(P.GetPixelRGB(X, Y), Original));
            }
        // Down and right of it, the shadow.
        EXPECT_TRUE(SameRGB(P.GetPixelRGB(19, 19), Red)) << Radius;
        EXPECT_GT(P.GetAlpha(19, 19), 0) << Radius;
        EXPECT_EQ(P.GetAlpha(2, 2), 0) << Radius;
    }
}

// ---------------------------------------------------------------------------
// RoundAlphaCorners

TEST(RoundAlphaCorners, CutsTheFourCornersSymmetrically)
{
    for (TStorage S : {TStorage::Block, TStorage::File}) {
        TIEBitmap P;
        AllocateIn(P, S, 64, 64, ie24RGB);
        P.GetAlphaChannel()->Fill(255);
        // Set by hand so that the later check shows RoundAlphaCorners clearing it.
        P.GetAlphaChannel()->Full = true;
        RoundAlphaCorners(&P, 8, 8);
        for (auto [X, Y] : {std::pair{0, 0}, {63, 0}, {0, 63}, {63, 63}, {1, 1}, {62, 62}})
            EXPECT_EQ(P.GetAlpha(X, Y), 0) << X << "," << Y << " " << StorageName(S);
        // The middles of the edges stay opaque, and so do (8, 8) and its mirror (55, 55), where
        // the corner radius of 8 ends.
        for (auto [X, Y] : {std::pair{32, 32}, {32, 0}, {0, 32}, {63, 32}, {32, 63}, {8, 8}, {55, 55}})
            EXPECT_EQ(P.GetAlpha(X, Y), 255) << X << "," << Y << " " << StorageName(S);
        EXPECT_FALSE(P.GetAlphaChannel()->Full);
        for (int32_t Y = 0; Y < 64; ++Y)
            for (int32_t X = 0; X < 64; ++X)
                ASSERT_EQ(P.GetAlpha(X, Y), P.GetAlpha(63 - X, Y)) << X << "," << Y;
        // Each corner row is cut from the edge in one run, shorter further in.
        int32_t Previous = 64;
        // Ten rows reach two past the radius of 8, so the last run must have shrunk to nothing.
        for (int32_t Y = 0; Y < 10; ++Y) {
            int32_t Run = 0;
            while (Run < 64 && P.GetAlpha(Run, Y) == 0)
                ++Run;
            EXPECT_LE(Run, Previous) << Y;
            Previous = Run;
        }
        EXPECT_EQ(Previous, 0);
    }
}

TEST(RoundAlphaCorners, NoRadiusDoesNothingAndHugeOnesStayBounded)
{
    TIEBitmap P(20, 10, ie24RGB);
    // One radius that is not positive is enough to stop the call, which must not even create an
    // alpha channel.
    RoundAlphaCorners(&P, 0, 5);
    RoundAlphaCorners(&P, 5, -3);
    EXPECT_FALSE(P.HasAlphaChannel());
    // Doubling such a radius would overflow 32 bits, so it has to be limited before any
    // arithmetic.
    RoundAlphaCorners(&P, INT32_MAX, INT32_MAX);
    ASSERT_TRUE(P.HasAlphaChannel());
    EXPECT_FALSE(P.GetAlphaChannel()->Full);
    EXPECT_EQ(P.GetAlpha(0, 0), 0);
}

// ---------------------------------------------------------------------------
// ComputeBezierPoints

TEST(ComputeBezierPoints, SamplesAfterTheStartUpToTheEnd)
{
    const TPoint P0{0, 0}, P1{10, 0}, P2{20, 0}, P3{30, 60};
    std::vector<TPoint> One(1);
    // With one step the only sample is t = 1, the end point, so the scattered control points have
    // no influence.
    ComputeBezierPoints({5, 5}, {100, -40}, {-7, 3}, {11, 13}, One, 1);
    EXPECT_EQ(One[0], (TPoint{11, 13}));

    // Along a straight line with evenly spaced controls, t moves evenly.
    std::vector<TPoint> Line(3);
    // Controls at 0, 10, 20 and 30 make x = 30t, and three steps take t = 1/3, 2/3 and 1. The
    // start itself is not written.
    ComputeBezierPoints(P0, P1, P2, {30, 0}, Line, 3);
    EXPECT_EQ(Line, (std::vector<TPoint>{{10, 0}, {20, 0}, {30, 0}}));

    // The last point is the end exactly, however many steps.
    std::vector<TPoint> Many(997);
    // Adding 1/997 over and over in floating point can miss 1 slightly, so the last point has to
    // be exact by other means.
    ComputeBezierPoints(P0, P1, P2, P3, Many, 997);
    EXPECT_EQ(Many.back(), P3);
}

TEST(ComputeBezierPoints, WritesNoMoreThanItsOutputHolds)
{
    const TPoint Sentinel{-1234, -1234};
    std::vector<TPoint> Buffer(4, Sentinel);
    // Three steps into room for two: t still moves in thirds, so 10 and 20 are written and the end
    // is dropped, not squeezed in.
    ComputeBezierPoints({0, 0}, {10, 0}, {20, 0}, {30, 0}, std::span<TPoint>(Buffer).first(2), 3);
    EXPECT_EQ(Buffer[0], (TPoint{10, 0}));
    EXPECT_EQ(Buffer[1], (TPoint{20, 0}));
    EXPECT_EQ(Buffer[2], Sentinel);
    // Zero and negative step counts write nothing. The span starts at Buffer[2], so a stray point
    // would overwrite a sentinel.
    ComputeBezierPoints({0, 0}, {10, 0}, {20, 0}, {30, 0}, std::span<TPoint>(Buffer).subspan(2), 0);
    ComputeBezierPoints({0, 0}, {10, 0}, {20, 0}, {30, 0}, std::span<TPoint>(Buffer).subspan(2), -5);
    EXPECT_EQ(Buffer[2], Sentinel);
    EXPECT_EQ(Buffer[3], Sentinel);
}
