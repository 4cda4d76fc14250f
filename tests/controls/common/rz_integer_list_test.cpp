/*
 * Exercises a list of 32-bit integers that can be bounded, kept sorted and told how to treat
 * repeated values. The tests carry a list through a run of changes, and later expectations rest on
 * what earlier calls left behind, so the order of the statements is part of the check. Refused
 * changes go through MessageOf, which turns the exception into its text, and Contents then shows
 * which values remain.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/common/rz_integer_list.h"

namespace {

std::vector<int32_t> Contents(const TRzIntegerList& L)
{
    return L.Values();
}

// An exception of another type is not caught here and fails the test. The fallback text matches no
// expected message, so a call that raises nothing shows up as a mismatch.
template <typename E>
std::string MessageOf(const std::function<void()>& Body)
{
    try {
        Body();
    } catch (const E& Error) {
        return Error.Message();
    }
    return "(nothing raised)";
}

TEST(RzIntegerList, RangeIsCheckedAndRefusedChangesLeaveTheList)
{
    TRzIntegerList L;
    L.Add(-5);
    L.Add(1000000);  // equal bounds permit anything
    L.Clear();
    L.SetMax(10);
    L.SetMin(1);
    L.Add(3);
    EXPECT_EQ(MessageOf<EOutOfRange>([&] { L.Add(11); }), "Value must be within 1..10");
    EXPECT_EQ(MessageOf<EOutOfRange>([&] { L.SetItems(0, 0); }), "Value must be within 1..10");
    EXPECT_EQ(MessageOf<EOutOfRange>([&] { L.SetMin(5); }),
              "Unable to set new minimum value.\rList contains values below 5");
    EXPECT_EQ(MessageOf<EOutOfRange>([&] { L.SetMax(2); }),
              "Unable to set new maximum value.\rList contains values above 2");
    EXPECT_EQ(L.Min(), 1);
    EXPECT_EQ(L.Max(), 10);
    EXPECT_EQ(Contents(L), (std::vector<int32_t>{3}));
    // A new minimum above the maximum carries the maximum with it.
    TRzIntegerList Empty;
    Empty.SetMin(20);
    EXPECT_EQ(Empty.Max(), 20);
    // The mirror case: a maximum of 7 below the minimum of 20 pulls the minimum down to 7.
    Empty.SetMax(7);
    EXPECT_EQ(Empty.Min(), 7);
}

TEST(RzIntegerList, SortedListsFollowTheDuplicatePolicy)
{
    TRzIntegerList L;
    L.SetSorted(true);
    for (int32_t V : {5, 1, 4, 9})
        L.Add(V);
    EXPECT_EQ(Contents(L), (std::vector<int32_t>{1, 4, 5, 9}));
    // The repeated 4 is not stored. Add answers with the index of the value already there, and the
    // count stays at 4.
    EXPECT_EQ(L.Add(4), 1);
    EXPECT_EQ(L.Add(4), 1);
    EXPECT_EQ(L.Count(), 4);
    EXPECT_EQ(L.IndexOf(9), 3);
    EXPECT_EQ(L.IndexOf(6), -1);
    L.SetDuplicates(dupError);
    EXPECT_EQ(MessageOf<EListError>([&] { L.Add(4); }), "Duplicates not allowed");
    L.SetDuplicates(dupAccept);
    L.Add(4);
    EXPECT_EQ(Contents(L), (std::vector<int32_t>{1, 4, 4, 5, 9}));
    EXPECT_EQ(MessageOf<EListError>([&] { L.Insert(0, 2); }), "Operation not allowed on sorted list");
}

TEST(RzIntegerList, UnsortedListsInsertSortAndCopy)
{
    TRzIntegerList L;
    L.Add(3);
    L.Add(1);
    L.Add(3);  // dupIgnore also ignores a present value here
    // An index equal to Count appends, while 5 on a list of three is refused below.
    L.Insert(L.Count(), 2);
    EXPECT_EQ(Contents(L), (std::vector<int32_t>{3, 1, 2}));
    EXPECT_EQ(MessageOf<EListError>([&] { L.Insert(5, 8); }), "List index out of bounds (5)");
    EXPECT_EQ(MessageOf<EListError>([&] { L.Items(3); }), "List index out of bounds (3)");
    L.SetDuplicates(dupError);
    L.Add(3);  // dupError only matters for sorted lists
    EXPECT_EQ(L.Count(), 4);
    L.Sort();
    EXPECT_EQ(Contents(L), (std::vector<int32_t>{1, 2, 3, 3}));
    // From 1, 2, 3, 3 the move gives 2, 3, 3, 1, the exchange 3, 2, 3, 1, and the deletion 3, 3,
    // 1.
    L.Move(0, 3);
    L.Exchange(0, 1);
    L.Delete(1);
    EXPECT_EQ(Contents(L), (std::vector<int32_t>{3, 3, 1}));

    // A copy obeys the receiver's rules.
    TRzIntegerList Sorted;
    Sorted.SetSorted(true);
    Sorted.Assign(L);
    EXPECT_EQ(Contents(Sorted), (std::vector<int32_t>{1, 3}));
    TRzIntegerList Narrow;
    Narrow.SetMax(2);
    Narrow.SetMin(1);
    // The 3s in L lie outside 1..2, so the copy is refused.
    EXPECT_THROW(Narrow.Assign(L), EOutOfRange);
}

TEST(RzIntegerList, TurningSortedOnSortsSoSearchesHold)
{
    TRzIntegerList L;
    for (int32_t V : {8, 2, 6})
        L.Add(V);
    L.SetSorted(true);
    EXPECT_EQ(Contents(L), (std::vector<int32_t>{2, 6, 8}));
    EXPECT_EQ(L.IndexOf(2), 0);
}

}  // namespace
