#pragma once

// Small containers shared across the library: growable lists of fixed-size
// items, a hash set of values, a string list, an index-based quicksort and a
// few helpers.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// TIEList: a growable array of fixed-size items. Appending doubles the
// capacity; deleting reallocates to the exact size.

class TIEList {
public:
    TIEList();
    virtual ~TIEList();
    TIEList(const TIEList&) = delete;
    TIEList& operator=(const TIEList&) = delete;

    // Makes room for N items (new items are not initialised). Grows the
    // capacity to max(2 x capacity, N) when needed; never shrinks it.
    virtual void SetCount(int32_t N);
    // Removes item Index; an index outside 0 .. Count - 1 is ignored.
    virtual void Delete(int32_t Index);
    // Empties the list and frees its block.
    virtual void Clear();
    // Copies count, item size, flags and items of Source (nullptr ignored);
    // the capacity becomes the count.
    virtual void Assign(const TIEList* Source);

    // Appends a copy of ItemSize bytes at Item; returns the new index.
    int32_t AddItem(const void* Item);
    // Address of item Index (no range check).
    void* ItemPtr(int32_t Index) { return Data + int64_t(Index) * ItemSize; }
    const void* ItemPtr(int32_t Index) const { return Data + int64_t(Index) * ItemSize; }

    int32_t Count() const { return FCount; }
    int32_t Capacity() const { return FCapacity; }
    int32_t GetItemSize() const { return ItemSize; }
    // Set by every change of the items, cleared by Clear, copied by Assign.
    bool Changed() const { return (Flags & 1) != 0; }

protected:
    void MarkChanged() { Flags |= 1; }
    void FreeData();

    int32_t FCapacity = 0;
    int32_t FCount = 0;
    int32_t ItemSize = 0;
    uint8_t* Data = nullptr;
    uint8_t Flags = 0;
};

// A list of doubles with four extra values that travel with it.
class TIEDoubleList : public TIEList {
public:
    TIEDoubleList();
    void Clear() override;
    void Assign(const TIEList* Source) override;

    int32_t Add(double Value) { return AddItem(&Value); }
    double& operator[](int32_t Index) { return *static_cast<double*>(ItemPtr(Index)); }
    double operator[](int32_t Index) const { return *static_cast<const double*>(ItemPtr(Index)); }

    std::array<double, 4> Extra{};
};

// A list of int32 values with four extra values that travel with it.
class TIEIntegerList : public TIEList {
public:
    TIEIntegerList();
    void Clear() override;
    void Assign(const TIEList* Source) override;

    int32_t Add(int32_t Value) { return AddItem(&Value); }
    int32_t& operator[](int32_t Index) { return *static_cast<int32_t*>(ItemPtr(Index)); }
    int32_t operator[](int32_t Index) const { return *static_cast<const int32_t*>(ItemPtr(Index)); }

    std::array<int32_t, 4> Extra{};
};

// A list of records of the size given at creation.
class TIERecordList : public TIEList {
public:
    explicit TIERecordList(int32_t RecordSize);

    void* GetRecord(int32_t Index) { return ItemPtr(Index); }
    int32_t AddRecord(const void* Record) { return AddItem(Record); }
};

// ---------------------------------------------------------------------------
// THash1: a set of values (pointers or colours) in 2^Bits buckets chosen by
// the low bits of the value. A bucket holds one value directly and turns into
// a chain when a second value lands in it.

class THash1 {
public:
    using Value = uint64_t;

    // Bits is kept within 0 .. 30.
    explicit THash1(int32_t Bits);
    ~THash1();
    THash1(const THash1&) = delete;
    THash1& operator=(const THash1&) = delete;

    int32_t HashOf(Value V) const { return int32_t(V & Value(BucketCount - 1)); }
    // True when V was added, false when it was present already.
    bool Insert(Value V);

    int32_t GetBits() const { return Bits; }
    int32_t GetBucketCount() const { return BucketCount; }
    // Number of values stored.
    int32_t Count() const { return ValueCount; }

private:
    struct Item {
        Value V;
        Item* Next;
        uintptr_t Extra;
    };
    enum : uint8_t { Empty = 0, Direct = 1, Chained = 2 };
    struct Bucket {
        Value V = 0;           // the value while Direct
        Item* Chain = nullptr; // the chain head while Chained
        uint8_t State = Empty;
        uintptr_t Extra = 0;   // carried into the chain's first item
    };

    std::vector<Bucket> Buckets;
    int32_t Bits = 0;
    int32_t BucketCount = 1;
    int32_t ValueCount = 0;
};

// ---------------------------------------------------------------------------
// A list of owned strings (UTF-8; the library keeps its wide texts in UTF-8).

class TIEWideStrings {
public:
    void Add(const std::string& S) { Items.push_back(S); }
    const std::string& Get(int32_t Index) const { return Items[size_t(Index)]; }
    void Clear() { Items.clear(); }
    int32_t Count() const { return int32_t(Items.size()); }

private:
    std::vector<std::string> Items;
};

// ---------------------------------------------------------------------------
// Sorting any container by index through two callbacks.

using TIECompareFunc = std::function<int32_t(int32_t I, int32_t J)>;
using TIESwapFunc = std::function<void(int32_t I, int32_t J)>;

// Quicksort of the positions L .. R. The pivot is an index that follows its
// element through the swaps, so Compare is always asked about live positions.
void QuickSortIndexed(int32_t L, int32_t R, const TIECompareFunc& Compare, const TIESwapFunc& Swap);
// Sorts positions 0 .. Count - 1; calls nothing for Count below 2.
void SortIndexed(int32_t Count, const TIECompareFunc& Compare, const TIESwapFunc& Swap);

// ---------------------------------------------------------------------------
// Helpers.

// Dest takes Source's count and every entry by index.
template <class T>
void CopyList(const std::vector<T>& Source, std::vector<T>& Dest)
{
    Dest.resize(Source.size());
    for (size_t i = 0; i < Source.size(); ++i)
        Dest[i] = Source[i];
}

// Copies Source up to and including its terminating zero into Dest; returns
// Dest. Dest must have room for it.
char* WideStrCopyZ(char* Dest, const char* Source);

// (2^Bits)^Channels; 1 when Channels <= 0. In 64 bits, so that deep
// formats (16 bits x 3 channels) are counted right; a count beyond 2^62 is
// capped there.
int64_t ColorCount(int32_t Bits, int32_t Channels);
