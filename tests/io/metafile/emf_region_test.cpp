// Clip regions of the EMF player against a plain grid of pixels: random
// rectangles combined by every operation, by whole regions and in place,
// parts cut out by windows, and polygons filled pixel by pixel.

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "io/metafile/emf_region.h"

namespace emf_region {
namespace {

constexpr int Side = 48;
using TGrid = std::array<bool, Side * Side>;

TGrid GridOf(const TEmfRegion& Region)
{
    TGrid Grid{};
    int32_t LastBottom = INT32_MIN;
    for (const TEmfRegion::TBand& Band : Region.Bands()) {
        // Bands run down without overlap, runs left to right.
        EXPECT_LE(LastBottom, Band.Top);
        EXPECT_LT(Band.Top, Band.Bottom);
        EXPECT_FALSE(Band.Runs.empty());
        EXPECT_EQ(Band.Runs.size() % 2, 0u);
        for (size_t I = 1; I < Band.Runs.size(); ++I)
            EXPECT_LT(Band.Runs[I - 1], Band.Runs[I]);
        LastBottom = Band.Bottom;
        for (int32_t Y = std::max(Band.Top, 0); Y < std::min(Band.Bottom, Side); ++Y)
            for (size_t I = 0; I + 1 < Band.Runs.size(); I += 2)
                for (int32_t X = std::max(Band.Runs[I], 0); X < std::min(Band.Runs[I + 1], Side); ++X)
                    Grid[size_t(Y * Side + X)] = true;
    }
    return Grid;
}

bool Apply(TEmfRegionOp Op, bool A, bool B)
{
    switch (Op) {
    case TEmfRegionOp::And:
        return A && B;
    case TEmfRegionOp::Or:
        return A || B;
    case TEmfRegionOp::Xor:
        return A != B;
    case TEmfRegionOp::Diff:
        return A && !B;
    case TEmfRegionOp::Copy:
        return B;
    }
    return false;
}

TEST(EmfRegion, RectanglesCombineAsAGridOfPixelsDoes)
{
    std::mt19937 Random(7);
    std::uniform_int_distribution<int> Coord(0, Side), OpOf(1, 5);
    for (int Round = 0; Round < 60; ++Round) {
        TEmfRegion Whole, InPlace;
        TGrid Expected{};
        for (int Step = 0; Step < 40; ++Step) {
            const int32_t L = Coord(Random), T = Coord(Random), R = Coord(Random), B = Coord(Random);
            // Copy is rare, so that regions grow complex.
            auto Op = TEmfRegionOp(OpOf(Random));
            if (Op == TEmfRegionOp::Copy && Step % 10 != 0)
                Op = TEmfRegionOp::Or;
            const TEmfRegion Rect = TEmfRegion::Rect(L, T, R, B);
            const TGrid Operand = GridOf(Rect);
            for (size_t I = 0; I < Expected.size(); ++I)
                Expected[I] = Apply(Op, Expected[I], Operand[I]);
            Whole = Whole.Combined(Rect, Op);
            InPlace.CombineRect(L, T, R, B, Op);
            ASSERT_EQ(GridOf(Whole), Expected) << "round " << Round << ", step " << Step;
            ASSERT_EQ(GridOf(InPlace), Expected) << "round " << Round << ", step " << Step;
            // A part cut out by a window: the pixels in both.
            const int32_t WL = Coord(Random), WT = Coord(Random), WR = Coord(Random), WB = Coord(Random);
            TGrid InWindow{};
            for (int Y = std::min(WT, WB); Y < std::max(WT, WB); ++Y)
                for (int X = std::min(WL, WR); X < std::max(WL, WR); ++X)
                    InWindow[size_t(Y * Side + X)] = Expected[size_t(Y * Side + X)];
            ASSERT_EQ(GridOf(Whole.Cropped(std::min(WL, WR), std::min(WT, WB), std::max(WL, WR), std::max(WT, WB))),
                      InWindow);
        }
    }
}

TEST(EmfRegion, PolygonsHoldThePixelsWhoseCentresTheyHold)
{
    // A square with a square hole: even-odd leaves the hole, winding (both
    // figures the same way round) fills it.
    const std::vector<std::vector<TEmfPoint>> Nested = {{{4, 4}, {20, 4}, {20, 20}, {4, 20}},
                                                        {{8, 8}, {16, 8}, {16, 16}, {8, 16}}};
    const TGrid EvenOdd = GridOf(TEmfRegion::FromPolygons(Nested, false));
    const TGrid Winding = GridOf(TEmfRegion::FromPolygons(Nested, true));
    for (int Y = 0; Y < Side; ++Y)
        for (int X = 0; X < Side; ++X) {
            const bool Outer = X >= 4 && X < 20 && Y >= 4 && Y < 20, Inner = X >= 8 && X < 16 && Y >= 8 && Y < 16;
            EXPECT_EQ(EvenOdd[size_t(Y * Side + X)], Outer && !Inner) << X << ", " << Y;
            EXPECT_EQ(Winding[size_t(Y * Side + X)], Outer) << X << ", " << Y;
        }
    // A triangle: a pixel is in when its centre is.
    const TGrid Triangle = GridOf(TEmfRegion::FromPolygons({{{0, 0}, {40, 0}, {0, 40}}}, false));
    for (int Y = 0; Y < Side; ++Y)
        for (int X = 0; X < Side; ++X)
            EXPECT_EQ(Triangle[size_t(Y * Side + X)], X + 0.5 + Y + 0.5 < 40) << X << ", " << Y;
}

// A region moved past the range of coordinates: its edges stop at the
// range's end, runs and bands squeezed flat there are gone, and moved on
// and on it stays within the range, empty.
TEST(EmfRegion, OffsetsPastTheRangeStopAtItsEnd)
{
    constexpr int32_t Far = TEmfRegion::Far;
    TEmfRegion Two = TEmfRegion::Rect(0, 0, 10, 10).Combined(TEmfRegion::Rect(20, 0, 30, 10), TEmfRegionOp::Or);
    Two.Offset(Far - 25, -Far - 5);
    ASSERT_EQ(Two.Bands().size(), 1u);
    EXPECT_EQ(Two.Bands()[0].Top, -Far);
    EXPECT_EQ(Two.Bands()[0].Bottom, -Far + 5);
    EXPECT_EQ(Two.Bands()[0].Runs, (std::vector<int32_t>{Far - 25, Far - 15, Far - 5, Far}));
    Two.Offset(10, 0);
    EXPECT_EQ(Two.Bands()[0].Runs, (std::vector<int32_t>{Far - 15, Far - 5}));
    for (const auto& [DX, DY] : {std::pair{INT32_MAX, 0}, std::pair{0, INT32_MIN}, std::pair{INT32_MIN, INT32_MAX}}) {
        TEmfRegion Moved = TEmfRegion::Rect(-100, -100, 100, 100);
        for (int I = 0; I < 4; ++I)
            Moved.Offset(DX, DY);
        EXPECT_TRUE(Moved.Empty()) << DX << ", " << DY;
    }
}

}  // namespace
}  // namespace emf_region
