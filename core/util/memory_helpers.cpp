#include "core/util/memory_helpers.h"

#include <cstdlib>
#include <cstring>

#include "platform/system/sysinfo.h"

namespace {

// The header in front of a SmallOrGlobalAlloc block. It is a whole
// alignment unit, so the block after it keeps the allocator's alignment.
constexpr int64_t HeaderSize = 16;
constexpr int64_t SpareBytes = 4;
constexpr int64_t SmallLimit = 1048576;
constexpr int64_t HugePageBlockSize = int64_t(8) << 20;

constexpr uint8_t MarkHeap = 0;
constexpr uint8_t MarkGlobal = 1;

bool FitsAllocation(int64_t Size, int64_t Extra)
{
    return Size >= 0 && Size <= MaxMemoryBlockSize() - Extra;
}

// The library heap: 16-byte aligned and zero-filled, so no stale heap bytes
// reach anything written from the block.
void* HeapAllocAligned(size_t Bytes)
{
    const size_t rounded = (Bytes + 15) & ~size_t(15);
    void* p = std::aligned_alloc(16, rounded);
    if (p)
        std::memset(p, 0, rounded);
    return p;
}

}  // namespace

int64_t MaxMemoryBlockSize()
{
    constexpr uint64_t fallback = uint64_t(1) << 40;
    static const int64_t cap = [] {
        const uint64_t physical = PhysicalMemoryBytes();
        return int64_t(physical == 0 || physical > fallback ? fallback : physical);
    }();
    return cap;
}

void* GlobalAllocZero(int64_t Size)
{
    if (!FitsAllocation(Size, 0))
        return nullptr;
    // calloc returns a block aligned for any fundamental type (16 bytes).
    void* Block = std::calloc(1, Size > 0 ? size_t(Size) : 1);
    // Blocks this large are fresh pages of their own (pictures, mostly),
    // written whole before long.
    if (Block != nullptr && Size >= HugePageBlockSize)
        AdviseHugePages(Block, uint64_t(Size));
    return Block;
}

void GlobalFreeNil(void*& Block)
{
    std::free(Block);
    Block = nullptr;
}

void* SmallOrGlobalAlloc(int64_t Size)
{
    if (!FitsAllocation(Size, HeaderSize + SpareBytes))
        return nullptr;
    const size_t total = size_t(HeaderSize + Size + SpareBytes);
    uint8_t* raw = nullptr;
    uint8_t mark = MarkGlobal;
    if (Size < SmallLimit) {
        raw = static_cast<uint8_t*>(HeapAllocAligned(total));
        mark = MarkHeap;
    }
    if (raw == nullptr) {
        raw = static_cast<uint8_t*>(GlobalAllocZero(int64_t(total)));
        mark = MarkGlobal;
    }
    if (raw == nullptr)
        return nullptr;
    raw[HeaderSize - 1] = mark;
    return raw + HeaderSize;
}

uint8_t SmallOrGlobalAllocMark(const void* Block)
{
    return static_cast<const uint8_t*>(Block)[-1];
}

void SmallOrGlobalFree(void*& Block)
{
    if (Block == nullptr)
        return;
    void* raw = static_cast<uint8_t*>(Block) - HeaderSize;
    if (SmallOrGlobalAllocMark(Block) == MarkHeap)
        std::free(raw);
    else
        GlobalFreeNil(raw);
    Block = nullptr;
}

void SafeGetMem(void*& Block, int64_t Size)
{
    Block = nullptr;
    if (!FitsAllocation(Size, 0) || Size == 0)
        return;
    Block = std::malloc(size_t(Size));
}

char* IEStrDup(const char* S)
{
    if (S == nullptr)
        return nullptr;
    const size_t n = std::strlen(S) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (copy)
        std::memcpy(copy, S, n);
    return copy;
}
