// The grid's notice of its last list change, as the companions registered
// for bitmap changes read it while they are called.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

#include "views/grid/grid_records_test_support.h"

using namespace gridtest;

namespace {

using TNotice = std::array<int32_t, 3>;  // kind, index, target

}  // namespace

TEST(GridChangeNotice, CompanionsReadKindIndexAndTargetOfEachChange)
{
    TTestGrid Grid;
    std::vector<TNotice> Seen;
    const auto Handle = Grid.RegisterBitmapChangeHandler(
        [&](TComponent*, TIEView*, bool Destroying) {
            // Other calls (a new current picture) carry no list change.
            if (!Destroying && Grid.GetChangeKind() != IEChangeNone)
                Seen.push_back({Grid.GetChangeKind(), Grid.GetChangeIndex(), Grid.GetChangeTarget()});
        },
        nullptr);
    for (int I = 0; I < 4; ++I)
        Grid.AppendImage();
    Seen.clear();

    struct TCase {
        const char* What;
        std::function<void()> Change;
        TNotice Want;
    } Cases[] = {
        {"insert", [&] { Grid.InsertImageEx(1); }, {IEChangeInserted, 1, 0}},
        {"insert past the end", [&] { Grid.InsertImageEx(99); }, {IEChangeInserted, 5, 0}},  // after the fifth image
        {"delete", [&] { Grid.DeleteImage(2); }, {IEChangeDeleted, 2, 0}},
        {"move the current image to the front",
         [&] {
             Grid.SelectionList.clear();
             Grid.FCurrentImage = 3;
             Grid.MoveSelectedImagesTo(0);
         },
         {IEChangeMoved, 3, 0}},
    };
    for (const TCase& C : Cases) {
        Seen.clear();
        C.Change();
        ASSERT_EQ(Seen.size(), 1u) << C.What;
        EXPECT_EQ(Seen[0], C.Want) << C.What;
        // Outside the call the notice is spent.
        EXPECT_EQ(Grid.GetChangeKind(), IEChangeNone) << C.What;
    }
    Grid.UnregisterBitmapChangeHandler(Handle);
}
