/*
 * Follows memory blocks through their life: allocate, check the zero fill and the mark, overwrite,
 * free. The freeing calls take the pointer by reference and set it to null, so whatever is read
 * from a block comes before them. Sizes that cannot be served give a null block.
 */
#include "core/util/memory_helpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

TEST(SmallOrGlobalAlloc, BlocksAreAlignedZeroedAndMarked)
{
    struct Case {
        int64_t size;
        uint8_t mark;
    };
    // The mark turns from 0 to 1 at exactly 1048576 bytes, so both sides of that border are
    // listed. Size 0 still yields a real block.
    const Case cases[] = {{0, 0}, {1, 0}, {15, 0}, {1048575, 0}, {1048576, 1}, {3 * 1048576 + 7, 1}};
    for (const Case& c : cases) {
        void* block = SmallOrGlobalAlloc(c.size);
        ASSERT_NE(block, nullptr) << c.size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u) << c.size;
        EXPECT_EQ(SmallOrGlobalAllocMark(block), c.mark) << c.size;
        const uint8_t* p = static_cast<const uint8_t*>(block);
        bool zero = true;
        // This has to run before the fill below, which overwrites the zeros.
        for (int64_t i = 0; i < c.size + 4; ++i)
            zero = zero && p[i] == 0;
        EXPECT_TRUE(zero) << c.size;
        // The whole block and its 4 spare bytes are usable.
        std::memset(block, 0x5A, size_t(c.size + 4));
        SmallOrGlobalFree(block);
        EXPECT_EQ(block, nullptr);
    }
    void* none = nullptr;
    SmallOrGlobalFree(none);  // ignored
}

TEST(SmallOrGlobalAlloc, RefusesImpossibleSizes)
{
    EXPECT_EQ(SmallOrGlobalAlloc(-1), nullptr);
    // Adding even the 4 spare bytes to this size would overflow int64_t.
    EXPECT_EQ(SmallOrGlobalAlloc(std::numeric_limits<int64_t>::max()), nullptr);
    EXPECT_EQ(SmallOrGlobalAlloc(std::numeric_limits<int64_t>::max() - 10), nullptr);
    EXPECT_EQ(SmallOrGlobalAlloc(MaxMemoryBlockSize()), nullptr);  // no room for the header
    EXPECT_EQ(GlobalAllocZero(MaxMemoryBlockSize() + 1), nullptr);
}

TEST(MemoryHelpers, GlobalBlocksSafeGetMemAndStrDup)
{
    void* g = GlobalAllocZero(64);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(g)[63], 0);
    GlobalFreeNil(g);
    EXPECT_EQ(g, nullptr);
    EXPECT_EQ(GlobalAllocZero(-5), nullptr);

    void* m = reinterpret_cast<void*>(1);
    SafeGetMem(m, 100);
    ASSERT_NE(m, nullptr);
    std::free(m);
    // An absurd size is refused before the system is asked: a null block,
    // not an exception.
    SafeGetMem(m, std::numeric_limits<int64_t>::max());
    // The variable still held the freed address, so null shows that a refusal writes the pointer
    // too.
    EXPECT_EQ(m, nullptr);
    SafeGetMem(m, MaxMemoryBlockSize() + 1);
    EXPECT_EQ(m, nullptr);

    EXPECT_EQ(IEStrDup(nullptr), nullptr);
    char* copy = IEStrDup("abc");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "abc");
    // The duplicate belongs to the caller and is released with free.
    std::free(copy);
}
