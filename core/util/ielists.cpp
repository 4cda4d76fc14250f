/*
 * Keeps list items as raw bytes in one block owned by the list; growing, deleting and assigning
 * copy them into a new block and then free the old one, so item pointers and references do not
 * survive those calls. The typed lists add an item size and extra values on top of that. The hash
 * set allocates nodes only once values share a bucket and frees them in its destructor. The sort
 * never sees the data: it passes positions to the caller's compare and swap callbacks.
 */
#include "core/util/ielists.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

// ---------------------------------------------------------------------------
// TIEList

namespace {

// A block of Count items of ItemSize bytes; nullptr for an empty block.
uint8_t* NewBlock(int64_t Count, int32_t ItemSize)
{
    // The product is taken in 64 bits: 2^30 items of 8 bytes need 2^33 bytes.
    const int64_t bytes = Count * ItemSize;
    if (bytes <= 0)
        return nullptr;
    return new uint8_t[size_t(bytes)];
}

}  // namespace

TIEList::TIEList()
{
    TIEList::Clear();
}

TIEList::~TIEList()
{
    FreeData();
}

void TIEList::FreeData()
{
    delete[] Data;
    Data = nullptr;
}

void TIEList::Clear()
{
    FreeData();
    FCapacity = 0;
    FCount = 0;
    Flags = 0;
}

void TIEList::SetCount(int32_t N)
{
    N = std::max(N, 0);
    if (N > FCapacity) {
        // With capacity 4, asking for 5 items gives 8 and asking for 20 gives 20. Doubling is done
        // in 64 bits and then capped at the int32 maximum.
        const int64_t grown = std::max<int64_t>(2 * int64_t(FCapacity), N);
        const int32_t capacity = int32_t(std::min<int64_t>(grown, std::numeric_limits<int32_t>::max()));
        // Allocated before any member changes, so an exception from new leaves the list as it was.
        uint8_t* block = NewBlock(capacity, ItemSize);
        const int32_t keep = std::min(FCount, N);
        if (keep > 0 && ItemSize > 0)
            std::memcpy(block, Data, size_t(int64_t(keep) * ItemSize));
        FreeData();
        Data = block;
        FCapacity = capacity;
    }
    FCount = N;
    MarkChanged();
}

// Item must not point into this list, since SetCount may free the old block before the bytes are
// copied.
int32_t TIEList::AddItem(const void* Item)
{
    const int32_t index = FCount;
    SetCount(FCount + 1);
    if (ItemSize > 0)
        std::memcpy(ItemPtr(index), Item, size_t(ItemSize));
    MarkChanged();
    return index;
}

void TIEList::Delete(int32_t Index)
{
    if (Index < 0 || Index >= FCount)
        return;
    const int32_t remaining = FCount - 1;
    uint8_t* block = NewBlock(remaining, ItemSize);
    // The block is nullptr when the last item goes or the item size is 0. Deleting index 1 of four
    // 8-byte items copies 8 bytes from the front and 16 from offset 16.
    if (block) {
        const size_t before = size_t(int64_t(Index) * ItemSize);
        const size_t after = size_t(int64_t(remaining - Index) * ItemSize);
        std::memcpy(block, Data, before);
        std::memcpy(block + before, Data + before + size_t(ItemSize), after);
    }
    FreeData();
    Data = block;
    FCount = remaining;
    // No slack is left, so the next append has to reallocate.
    FCapacity = remaining;
    MarkChanged();
}

void TIEList::Assign(const TIEList* Source)
{
    if (Source == nullptr || Source == this)
        return;
    uint8_t* block = NewBlock(Source->FCount, Source->ItemSize);
    if (block)
        std::memcpy(block, Source->Data, size_t(int64_t(Source->FCount) * Source->ItemSize));
    FreeData();
    Data = block;
    FCount = Source->FCount;
    FCapacity = Source->FCount;
    ItemSize = Source->ItemSize;
    Flags = Source->Flags;
}

// ---------------------------------------------------------------------------
// Typed lists

TIEDoubleList::TIEDoubleList()
{
    TIEDoubleList::Clear();
}

void TIEDoubleList::Clear()
{
    TIEList::Clear();
    // The constructor relies on this line for its item size; with 0, items would be counted but no
    // bytes stored.
    ItemSize = sizeof(double);
    Extra = {};
}

void TIEDoubleList::Assign(const TIEList* Source)
{
    TIEList::Assign(Source);
    // The extra values move only between lists of the same type. A nullptr Source fails the cast
    // and leaves Extra alone.
    if (auto* typed = dynamic_cast<const TIEDoubleList*>(Source))
        Extra = typed->Extra;
}

TIEIntegerList::TIEIntegerList()
{
    TIEIntegerList::Clear();
}

void TIEIntegerList::Clear()
{
    TIEList::Clear();
    ItemSize = sizeof(int32_t);
    Extra = {};
}

void TIEIntegerList::Assign(const TIEList* Source)
{
    TIEList::Assign(Source);
    if (auto* typed = dynamic_cast<const TIEIntegerList*>(Source))
        Extra = typed->Extra;
}

TIERecordList::TIERecordList(int32_t RecordSize)
{
    // The base Clear does not touch ItemSize, so a cleared record list can be filled again with
    // records of the same size.
    ItemSize = std::max(RecordSize, 0);
}

// ---------------------------------------------------------------------------
// THash1

THash1::THash1(int32_t bits)
    : Bits(std::clamp(bits, 0, 30))
{
    // A power of two makes BucketCount - 1 a mask of the low bits, which HashOf depends on. With 4
    // bits the mask is 15 and value 0x23 lands in bucket 3. The limit of 30 keeps the shift within
    // a positive int32.
    BucketCount = int32_t(1) << Bits;
    Buckets.resize(size_t(BucketCount));
}

THash1::~THash1()
{
    for (Bucket& b : Buckets) {
        Item* it = b.Chain;
        while (it) {
            Item* next = it->Next;
            delete it;
            it = next;
        }
    }
}

// A bucket moves from Empty to Direct to Chained and never back. Duplicates are looked for before
// anything is allocated or counted.
bool THash1::Insert(Value V)
{
    Bucket& b = Buckets[size_t(HashOf(V))];
    switch (b.State) {
    case Empty:
        b.V = V;
        b.State = Direct;
        break;
    case Direct: {
        if (b.V == V)
            return false;
        Item* second = new Item{V, nullptr, 0};
        // The stored value becomes the chain head and the new one its successor; from here on
        // lookups use the chain and not b.V.
        b.Chain = new Item{b.V, second, b.Extra};
        b.State = Chained;
        break;
    }
    default: {
        // A chain has at least two items, so last is set once the loop ends. The full walk both
        // rules out a duplicate and finds the tail.
        Item* last = nullptr;
        for (Item* it = b.Chain; it; it = it->Next) {
            if (it->V == V)
                return false;
            last = it;
        }
        last->Next = new Item{V, nullptr, 0};
        break;
    }
    }
    ++ValueCount;
    return true;
}

// ---------------------------------------------------------------------------
// Sorting

void QuickSortIndexed(int32_t L, int32_t R, const TIECompareFunc& Compare, const TIESwapFunc& Swap)
{
    int32_t I;
    do {
        I = L;
        int32_t J = R;
        int32_t P = L + ((R - L) >> 1);
        do {
            // The scans have no bounds check: they rely on Compare returning 0 for the pivot
            // against itself, and so must stop there at the latest on the first pass.
            while (Compare(I, P) < 0)
                ++I;
            while (Compare(J, P) > 0)
                --J;
            if (I <= J) {
                // The pivot is a position: keep it on its element.
                if (I == P)
                    P = J;
                else if (J == P)
                    P = I;
                Swap(I, J);
                ++I;
                --J;
            }
        } while (I <= J);
        if (L < J)
            QuickSortIndexed(L, J, Compare, Swap);
        // Only the left part is sorted by recursion; the right part is handled by the next turn of
        // the outer loop.
        L = I;
    } while (I < R);
}

void SortIndexed(int32_t Count, const TIECompareFunc& Compare, const TIESwapFunc& Swap)
{
    // A single item is sorted already: neither callback is needed.
    if (Count > 1)
        QuickSortIndexed(0, Count - 1, Compare, Swap);
}

// ---------------------------------------------------------------------------
// Helpers

char* WideStrCopyZ(char* Dest, const char* Source)
{
    return std::strcpy(Dest, Source);
}

int64_t ColorCount(int32_t Bits, int32_t Channels)
{
    const int32_t bits = std::max(Bits, 0);
    int64_t total = 0;  // log2 of the result, kept below the cap
    // Exponents are added instead of multiplying counts, so nothing overflows: 16 bits in 3
    // channels give 2^48, while 32 bits in 4 channels stop at 2^62.
    for (int32_t i = 0; i < Channels; ++i)
        total = std::min<int64_t>(total + bits, 62);
    return int64_t(1) << total;
}
