/*
 * Exercises growable lists, a hashed set of integers, a sort driven by callbacks and a few small
 * copy helpers. The list tests follow count and capacity together, because appending grows a block
 * in steps while deleting and assigning fit it exactly. The set is judged by what Insert returns
 * and by its count, once against std::set. IndexedSorter owns the data to be sorted and lends
 * SortIndexed only a comparison and a swap by index.
 */
#include "core/util/ielists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <vector>

TEST(IEList, AppendingDoublesTheCapacity)
{
    TIEIntegerList list;
    EXPECT_EQ(list.GetItemSize(), 4);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(list.Changed());
    std::vector<int32_t> capacities;
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(list.Add(i * 10), i);
        capacities.push_back(list.Capacity());
    }
    // The capacity doubles only when the block is full: the third item takes it from 2 to 4, the
    // fifth from 4 to 8.
    EXPECT_EQ(capacities, (std::vector<int32_t>{1, 2, 4, 4, 8}));
    EXPECT_TRUE(list.Changed());
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(list[i], i * 10);
}

TEST(IEList, SetCountKeepsItemsAndNeverShrinksCapacity)
{
    TIEDoubleList list;
    list.Add(1.5);
    list.Add(2.5);
    // Two adds leave a capacity of 2, and doubling that to 4 would still be too small.
    list.SetCount(7);  // above 2 x capacity: grows to exactly 7
    EXPECT_EQ(list.Capacity(), 7);
    EXPECT_EQ(list.Count(), 7);
    EXPECT_EQ(list[0], 1.5);
    EXPECT_EQ(list[1], 2.5);
    list.SetCount(1);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Capacity(), 7);
    list.SetCount(-3);  // nonsense counts are taken as 0
    EXPECT_EQ(list.Count(), 0);
}

TEST(IEList, DeleteReallocatesToTheExactSizeAndIgnoresBadIndexes)
{
    TIEIntegerList list;
    for (int32_t v : {1, 2, 3, 4, 5})
        list.Add(v);
    // The valid indexes are 0 to 4, so these are the nearest bad ones on each side. The capacity
    // of 8 left by appending shows that neither call reallocated.
    list.Delete(-1);
    list.Delete(5);
    EXPECT_EQ(list.Count(), 5);
    EXPECT_EQ(list.Capacity(), 8);

    // Each index counts in the list left by the call before: 1 2 3 4 5 becomes 2 3 4 5, then 2 3
    // 4, then 2 4.
    list.Delete(0);
    list.Delete(3);  // the last item
    list.Delete(1);  // a middle one
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Capacity(), 2);
    EXPECT_EQ(list[0], 2);
    EXPECT_EQ(list[1], 4);
    list.Delete(0);
    list.Delete(0);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0);
    // An emptied list has no capacity left, and appending must start again from there.
    EXPECT_EQ(list.Add(9), 0);
    EXPECT_EQ(list[0], 9);
}

TEST(IEList, ClearResetsItemsFlagsAndExtras)
{
    TIEIntegerList list;
    list.Add(1);
    // The add sets the changed flag and this line fills the extras, so Clear has something to
    // reset; the item size has to survive.
    list.Extra = {1, 2, 3, 4};
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0);
    EXPECT_FALSE(list.Changed());
    EXPECT_EQ(list.GetItemSize(), 4);
    EXPECT_EQ(list.Extra, (std::array<int32_t, 4>{0, 0, 0, 0}));
}

TEST(IEList, AssignCopiesItemsFlagsAndExtrasWithCapacityEqualToCount)
{
    TIEDoubleList source;
    for (double v : {0.5, 1.5, 2.5})
        source.Add(v);
    source.Extra = {1.0, 2.0, 3.0, 4.0};

    TIEDoubleList copy;
    copy.Assign(&source);
    EXPECT_EQ(copy.Count(), 3);
    EXPECT_EQ(copy.Capacity(), 3);
    // The copy has had no Add of its own, so the flag comes from the source.
    EXPECT_TRUE(copy.Changed());
    EXPECT_EQ(copy.Extra, source.Extra);
    EXPECT_EQ(copy[2], 2.5);

    // The copy owns its items.
    source[0] = 99;
    EXPECT_EQ(copy[0], 0.5);

    // 4 is within twice the capacity of 3, so the block doubles instead of growing to the exact
    // count.
    copy.SetCount(4);  // beyond capacity 3: a new block of 6
    EXPECT_EQ(copy.Capacity(), 6);
    EXPECT_EQ(copy[1], 1.5);

    // A null source leaves the list as it was.
    copy.Assign(nullptr);
    EXPECT_EQ(copy.Count(), 4);
}

TEST(IEList, RecordListKeepsRecordsOfItsSize)
{
    struct Rec {
        int32_t a;
        double b;
        char c[4];
    };
    TIERecordList list(sizeof(Rec));
    EXPECT_EQ(list.GetItemSize(), int32_t(sizeof(Rec)));
    for (int32_t i = 0; i < 20; ++i) {
        Rec r{i, i * 0.5, {'a', 'b', 'c', char('0' + i % 10)}};
        EXPECT_EQ(list.AddRecord(&r), i);
    }
    // Record 11 moves down into place 10, with b = 11 * 0.5 and '1' as its last character. Looking
    // at all three fields shows that the whole record moved.
    list.Delete(10);
    const Rec* r = static_cast<const Rec*>(list.GetRecord(10));
    EXPECT_EQ(r->a, 11);
    EXPECT_EQ(r->b, 5.5);
    EXPECT_EQ(r->c[3], '1');
}

TEST(Hash1, CollidingValuesChainInOneBucket)
{
    // The argument is a number of bits: 4 gives 2^4 = 16 buckets. The values 16 and 0x1237 land in
    // 0 and 7, their low four bits.
    THash1 set(4);
    EXPECT_EQ(set.GetBucketCount(), 16);
    EXPECT_EQ(set.HashOf(16), 0);
    EXPECT_EQ(set.HashOf(0x1237), 7);

    EXPECT_TRUE(set.Insert(0));
    EXPECT_TRUE(set.Insert(16));  // same bucket: becomes a chain
    // Insert returns true only for a new value, and a repeat leaves the count alone, for the first
    // value of a bucket as for a chained one.
    EXPECT_FALSE(set.Insert(0));
    EXPECT_FALSE(set.Insert(16));
    EXPECT_EQ(set.Count(), 2);
    EXPECT_TRUE(set.Insert(32));  // appended to the chain
    EXPECT_FALSE(set.Insert(32));
    EXPECT_TRUE(set.Insert(1));
    EXPECT_EQ(set.Count(), 4);
}

TEST(Hash1, CountsDistinctValuesLikeAReferenceSet)
{
    // 20000 draws from 30000 values bring many repeats and roughly 14600 distinct values, well
    // above 2^13 = 8192, so chains are common.
    THash1 set(13);
    std::set<uint64_t> seen;
    std::mt19937 rng(7);
    for (int i = 0; i < 20000; ++i) {
        const uint64_t v = rng() % 30000;
        const bool isNew = seen.insert(v).second;
        ASSERT_EQ(set.Insert(v), isNew) << v;
    }
    EXPECT_EQ(set.Count(), int32_t(seen.size()));
}

TEST(Hash1, KeepsPointerValuesWhole)
{
    // Two values equal in their low 32 bits must stay distinct.
    THash1 set(2);
    // The two values differ only in bit 32; a set that cut them to 32 bits would take the second
    // for a repeat.
    EXPECT_TRUE(set.Insert(0x100000004ull));
    EXPECT_TRUE(set.Insert(0x4ull));
    EXPECT_EQ(set.Count(), 2);
}

namespace {

// Sorts V with SortIndexed and records how the callbacks were used.
struct IndexedSorter {
    std::vector<int> v;
    int compares = 0;
    int swaps = 0;

    void Sort()
    {
        SortIndexed(
            int32_t(v.size()),
            [&](int32_t i, int32_t j) {
                ++compares;
                // The indexes are checked inside the callback, since a sort that strayed past an
                // end could still leave the right order.
                EXPECT_GE(i, 0);
                EXPECT_LT(i, int32_t(v.size()));
                EXPECT_GE(j, 0);
                EXPECT_LT(j, int32_t(v.size()));
                return v[size_t(i)] < v[size_t(j)] ? -1 : (v[size_t(i)] > v[size_t(j)] ? 1 : 0);
            },
            [&](int32_t i, int32_t j) {
                ++swaps;
                std::swap(v[size_t(i)], v[size_t(j)]);
            });
    }
};

}  // namespace

TEST(SortIndexed, SortsThroughTheCallbacks)
{
    std::mt19937 rng(3);
    for (int n : {2, 3, 10, 257}) {
        // A range of 3 fills the longer lists with equal items, while 1000 keeps most of them
        // distinct.
        for (int range : {3, 1000}) {
            IndexedSorter s;
            for (int i = 0; i < n; ++i)
                s.v.push_back(int(rng() % unsigned(range)));
            std::vector<int> expected = s.v;
            std::sort(expected.begin(), expected.end());
            s.Sort();
            EXPECT_EQ(s.v, expected) << n << " items in 0.." << range;
        }
    }
    IndexedSorter sorted;
    sorted.v = {1, 2, 3, 4, 5, 6};
    sorted.Sort();
    EXPECT_EQ(sorted.v, (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

TEST(SortIndexed, CountZeroOrOneCallsNoCallback)
{
    for (int n : {0, 1}) {
        IndexedSorter s;
        s.v.assign(size_t(n), 5);
        s.Sort();
        // The counters are needed because the order of so short a list could not show whether a
        // callback ran.
        EXPECT_EQ(s.compares, 0);
        EXPECT_EQ(s.swaps, 0);
    }
}

TEST(ListHelpers, ColorCountCopyListAndStringCopy)
{
    // The result is 2 to the power of bits times channels, and a channel count of zero or less
    // gives 2^0 = 1.
    EXPECT_EQ(ColorCount(8, 3), 16777216);
    EXPECT_EQ(ColorCount(1, 1), 2);
    EXPECT_EQ(ColorCount(8, 0), 1);
    EXPECT_EQ(ColorCount(8, -1), 1);
    EXPECT_EQ(ColorCount(8, 4), int64_t(1) << 32);
    EXPECT_EQ(ColorCount(16, 3), int64_t(1) << 48);

    std::vector<void*> source = {nullptr, &source, nullptr};
    // The destination starts with an item of its own, so equality shows that CopyList replaces and
    // does not append.
    std::vector<void*> dest = {&dest};
    CopyList(source, dest);
    EXPECT_EQ(dest, source);

    char buffer[16];
    // The filler shows where writing stops: three letters and the closing zero take places 0 to 3.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(WideStrCopyZ(buffer, "abc"), buffer);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(buffer[4], 'x');

    TIEWideStrings names;
    names.Add("a/b.png");
    names.Add("c.jpg");
    EXPECT_EQ(names.Count(), 2);
    EXPECT_EQ(names.Get(1), "c.jpg");
    names.Clear();
    EXPECT_EQ(names.Count(), 0);
}
