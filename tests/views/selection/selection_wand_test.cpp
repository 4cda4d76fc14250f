// The view's magic-wand selection in its three modes, on a grey picture
// with two dark squares: the outline and the flood fill take the clicked
// square only, the global mode both, and a click beside the picture
// changes nothing.

#include <gtest/gtest.h>

#include <functional>

#include "tests/views/selection/selection_fixture.h"

namespace {

// 40 x 30 grey with dark squares at (5..14, 5..14) and (25..34, 10..19).
std::unique_ptr<TSelView> TwoSquares()
{
    auto V = SelView(40, 30);
    TIEBitmap* B = V->GetIEBitmap();
    for (int32_t Y = 0; Y < 30; ++Y)
        for (int32_t X = 0; X < 40; ++X) {
            const bool Dark = (X >= 5 && X < 15 && Y >= 5 && Y < 15) || (X >= 25 && X < 35 && Y >= 10 && Y < 20);
            if (Dark)
                *B->PixelRGBPtr(X, Y) = TRGB{10, 10, 10};
        }
    return V;
}

bool InFirst(int32_t X, int32_t Y) { return X >= 5 && X < 15 && Y >= 5 && Y < 15; }
bool InSecond(int32_t X, int32_t Y) { return X >= 25 && X < 35 && Y >= 10 && Y < 20; }

} // namespace

TEST(SelectionWand, EachModeSelectsWhatItShould)
{
    struct Case {
        uint8_t Mode;
        std::function<bool(int32_t, int32_t)> Expected;
    };
    const Case Cases[] = {
        {0, [](int32_t X, int32_t Y) { return InFirst(X, Y); }},
        {1, [](int32_t X, int32_t Y) { return InFirst(X, Y); }},
        {2, [](int32_t X, int32_t Y) { return InFirst(X, Y) || InSecond(X, Y); }},
    };
    for (const Case& C : Cases) {
        auto V = TwoSquares();
        V->MagicWandMode = C.Mode;
        V->MagicWandTolerance = 5;
        V->SelectMagicWand(8, 8, false);
        EXPECT_TRUE(V->Selected()) << int(C.Mode);
        EXPECT_TRUE(MaskIs(*V->SelectionMask(), C.Expected)) << int(C.Mode);
    }
}

TEST(SelectionWand, AddingKeepsTheFirstRegionAndAClickOutsideChangesNothing)
{
    for (uint8_t Mode : {uint8_t(0), uint8_t(1)}) {
        auto V = TwoSquares();
        V->MagicWandMode = Mode;
        V->SelectMagicWand(8, 8, false);
        V->SelectMagicWand(30, 15, true);
        EXPECT_TRUE(MaskIs(*V->SelectionMask(), [](int32_t X, int32_t Y) { return InFirst(X, Y) || InSecond(X, Y); }))
            << int(Mode);
        const std::vector<uint8_t> Before = Record(*V);
        V->SelectMagicWand(-3, 8, false);
        V->SelectMagicWand(8, 400, false);
        EXPECT_EQ(Record(*V), Before) << int(Mode);
    }
}
