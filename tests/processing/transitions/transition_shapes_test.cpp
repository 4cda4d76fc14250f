// The transition shapes against PIL.ImageDraw: each shape in boxes square,
// wide, tall and tiny must cover the same pixels up to one pixel at the
// edges (a pixel that differs lies next to the other's coverage or on the
// band PIL draws along the outlines, where sharp tips fall between pixel
// centres); codes wrap at 128 and codes past the heart make nothing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pil_shape_peer.h"
#include "processing/transitions/transition_shapes.h"

namespace {

struct TBoxCase {
    const char* Name;
    int32_t Left, Top, Width, Height;
};

constexpr TBoxCase kBoxes[] = {
    {"square", 3, 2, 64, 64},
    {"wide", 1, 4, 97, 51},
    {"tall", 5, 1, 42, 79},
    {"small", 0, 0, 12, 12},
};

constexpr const char* kShapeNames[] = {
    "star5", "star6", "arrow0", "arrow1", "arrow2", "arrow3", "bolt", "bolt_mirrored",
    "explosion", "explosion_mirrored", "cross", "feathered0", "feathered1", "feathered2", "feathered3", "heart"};

bool Near(const std::vector<uint8_t>& Mask, int32_t W, int32_t H, int32_t X, int32_t Y)
{
    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx) {
            const int32_t x = X + dx, y = Y + dy;
            if (x >= 0 && y >= 0 && x < W && y < H && Mask[static_cast<size_t>(y) * W + x])
                return true;
        }
    return false;
}

class ShapeAgainstPil : public ::testing::TestWithParam<std::tuple<int32_t, TBoxCase>> {};

TEST_P(ShapeAgainstPil, CoversThePixelsPilFillsUpToOnePixelAtTheEdges)
{
    REQUIRE_PEER_TOOL("python3:PIL.ImageDraw");
    const auto [Code, Box] = GetParam();
    const int32_t CW = Box.Left + Box.Width + 3, CH = Box.Top + Box.Height + 3;
    const auto Theirs = pilpeer::DrawShape(Code, Box.Left, Box.Top, Box.Width, Box.Height, CW, CH);
    ASSERT_TRUE(Theirs.has_value());

    const TTransitionRegion Region = ShapeRegion(Code, Box.Left, Box.Top, Box.Width, Box.Height);
    std::vector<uint8_t> Ours(static_cast<size_t>(CW) * CH, 0);
    int64_t OursCount = 0, TheirsCount = 0, Differ = 0;
    for (int32_t y = 0; y < CH; ++y)
        for (int32_t x = 0; x < CW; ++x) {
            Ours[static_cast<size_t>(y) * CW + x] = Region.Contains(x, y) ? 255 : 0;
            OursCount += Region.Contains(x, y);
        }
    // Nothing outside the canvas: the shape stays in its box.
    EXPECT_EQ(OursCount, Region.PixelCount());
    const TRect Tight = Region.Box();
    EXPECT_GE(Tight.Left, Box.Left);
    EXPECT_GE(Tight.Top, Box.Top);
    EXPECT_LE(Tight.Right, Box.Left + Box.Width);
    EXPECT_LE(Tight.Bottom, Box.Top + Box.Height);

    std::string Misses;
    for (int32_t y = 0; y < CH; ++y)
        for (int32_t x = 0; x < CW; ++x) {
            const bool A = Ours[static_cast<size_t>(y) * CW + x] != 0;
            const bool B = Theirs->Fill[static_cast<size_t>(y) * CW + x] != 0;
            TheirsCount += B;
            if (A == B)
                continue;
            ++Differ;
            const bool Ok = Theirs->Edge[static_cast<size_t>(y) * CW + x] != 0 ||
                            (A ? Near(Theirs->Fill, CW, CH, x, y) : Near(Ours, CW, CH, x, y));
            if (!Ok && Misses.size() < 200)
                Misses += " (" + std::to_string(x) + "," + std::to_string(y) + (A ? " ours" : " PIL's") + ")";
        }
    EXPECT_TRUE(Misses.empty()) << "pixels more than one pixel from the other's edge:" << Misses;
    EXPECT_GT(OursCount, 0);
    EXPECT_GT(TheirsCount, 0);
    // The edges differ, the body does not.
    EXPECT_LT(Differ, TheirsCount / 2 + 8);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ShapeAgainstPil, ::testing::Combine(::testing::Range(0, 16), ::testing::ValuesIn(kBoxes)),
    [](const ::testing::TestParamInfo<std::tuple<int32_t, TBoxCase>>& Info) {
        return std::string(kShapeNames[std::get<0>(Info.param)]) + "_" + std::get<1>(Info.param).Name;
    });

bool SamePixels(const TTransitionRegion& A, const TTransitionRegion& B)
{
    return TTransitionRegion::Combine(A, B, RGN_XOR).Empty();
}

TEST(ShapeCodes, WrapAtOneHundredTwentyEight)
{
    for (int32_t Code : {0, 6, 10, 15}) {
        const TTransitionRegion Plain = ShapeRegion(Code, 0, 0, 40, 30);
        ASSERT_FALSE(Plain.Empty()) << Code;
        EXPECT_TRUE(SamePixels(Plain, ShapeRegion(Code + 128, 0, 0, 40, 30))) << Code;
        EXPECT_TRUE(SamePixels(Plain, ShapeRegion(Code + 256, 0, 0, 40, 30))) << Code;
    }
}

TEST(ShapeCodes, CodesWithoutAShapeMakeAnEmptyRegion)
{
    for (int32_t Code : {16, 100, 127, 128 + 16, -1})
        EXPECT_TRUE(ShapeRegion(Code, 0, 0, 40, 40).Empty()) << Code;
}

TEST(ShapeCodes, MirroredVariantsAreMirrorImages)
{
    // Arrow orientation 1 is orientation 0 mirrored left to right, 2 top to
    // bottom; the bolt's second code is the first mirrored left to right.
    const int32_t S = 41;  // odd, so that mirroring maps whole pixels
    auto MirrorDiff = [&](int32_t A, int32_t B, bool MX, bool MY) {
        const TTransitionRegion RA = ShapeRegion(A, 0, 0, S, S);
        const TTransitionRegion RB = ShapeRegion(B, 0, 0, S, S);
        int64_t Far = 0;
        for (int32_t y = 0; y < S; ++y)
            for (int32_t x = 0; x < S; ++x) {
                const bool InB = RB.Contains(x, y);
                const int32_t mx = MX ? S - 1 - x : x, my = MY ? S - 1 - y : y;
                if (InB == RA.Contains(mx, my))
                    continue;
                // Pixel centres fall on the other side of a mirrored edge:
                // allow one pixel.
                bool Near = false;
                for (int32_t dy = -1; dy <= 1 && !Near; ++dy)
                    for (int32_t dx = -1; dx <= 1 && !Near; ++dx)
                        Near = RA.Contains(mx + dx, my + dy) == InB;
                Far += !Near;
            }
        return Far;
    };
    EXPECT_EQ(MirrorDiff(2, 3, true, false), 0);
    EXPECT_EQ(MirrorDiff(2, 4, false, true), 0);
    EXPECT_EQ(MirrorDiff(2, 5, true, true), 0);
    EXPECT_EQ(MirrorDiff(11, 12, true, false), 0);
    EXPECT_EQ(MirrorDiff(6, 7, true, false), 0);
    EXPECT_EQ(MirrorDiff(8, 9, true, true), 0);
}

TEST(ShapeBoxes, KeepTheirProportionsCentredInTheBox)
{
    // Stars keep a centred square of a wide box.
    EXPECT_EQ(ShapeRegion(tsStar6, 10, 0, 100, 40).Box().Left >= 10 + 30, true);
    EXPECT_LE(ShapeRegion(tsStar6, 10, 0, 100, 40).Box().Right, 10 + 70);
    // The bolt is no wider than high; explosions fill the whole box.
    const TRect Bolt = ShapeRegion(tsLightningBolt, 0, 0, 200, 50).Box();
    EXPECT_LE(Bolt.Width(), 50);
    EXPECT_GE(Bolt.Left, 75);
    const TRect Burst = ShapeRegion(tsExplosion, 0, 0, 200, 50).Box();
    EXPECT_GE(Burst.Width(), 190);
    // The cross narrows to three quarters of its height, its bars a fifth
    // of that width.
    const TTransitionRegion Cross = ShapeRegion(tsCross, 0, 0, 200, 100);
    EXPECT_EQ(Cross.Box(), Rect(62, 0, 137, 100));
    EXPECT_TRUE(Cross.Contains(100, 0));
    EXPECT_TRUE(Cross.Contains(62, 40));
    EXPECT_FALSE(Cross.Contains(62, 0));
}

TEST(ShapeBoxes, ShapesAreCutToTheLimit)
{
    const TRect Limit = Rect(0, 0, 30, 30);
    for (int32_t Code = 0; Code < tsShapeCount; ++Code) {
        const TTransitionRegion R = ShapeRegion(Code, -40, -40, 200, 200, Limit);
        const TRect B = R.Bounds();
        EXPECT_TRUE(B.Left >= 0 && B.Top >= 0 && B.Right <= 30 && B.Bottom <= 30) << Code;
    }
}

TEST(ShapeBoxes, DegenerateBoxesMakeNoPixelsAndDoNotFail)
{
    for (int32_t Code = 0; Code < tsShapeCount; ++Code) {
        EXPECT_TRUE(ShapeRegion(Code, 5, 5, 0, 0).Empty()) << Code;
        EXPECT_TRUE(ShapeRegion(Code, 5, 5, -10, 20).Empty()) << Code;
        // The heart's corner circles are a few pixels wide even in the
        // tiniest box; the outlines collapse to nothing.
        if (Code != tsHeart) {
            EXPECT_LE(ShapeRegion(Code, 0, 0, 1, 1).PixelCount(), 1) << Code;
        }
    }
}

}  // namespace
