#pragma once

// A growable list of 32-bit integers with an optional permitted range
// (Min..Max; equal bounds permit anything), optional ascending order with a
// duplicate policy, and copying from another list. The tabbed list box keeps
// its tab stops in one.
//
// Every refused change (a value out of range, a duplicate under dupError, an
// insertion into a sorted list, a bad index) raises and leaves the list as
// it was.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/system/exceptions.h"
#include "platform/system/object.h"

// A value outside the list's permitted range.
class EOutOfRange : public EListError {
public:
    using EListError::EListError;
};

enum TDuplicates : uint8_t { dupIgnore, dupAccept, dupError };

class TRzIntegerList : public TPersistent {
public:
    TRzIntegerList() = default;
    ~TRzIntegerList() override = default;
    TRzIntegerList(const TRzIntegerList&) = delete;
    TRzIntegerList& operator=(const TRzIntegerList&) = delete;

    int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
    // EListError "List index out of bounds (%d)" for a bad index.
    int32_t Items(int32_t Index) const;
    // Range-checked; the order of a sorted list is not restored.
    virtual void SetItems(int32_t Index, int32_t Value);

    int32_t Min() const { return FMin; }
    // Refused when an item lies below the new minimum; raises Max to it.
    void SetMin(int32_t Value);
    int32_t Max() const { return FMax; }
    // Refused when an item lies above the new maximum; lowers Min to it.
    void SetMax(int32_t Value);
    bool Sorted() const { return FSorted; }
    // Turning it on sorts the list.
    void SetSorted(bool Value);
    TDuplicates Duplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }

    // Binary search of a sorted list: true when found; Index is the
    // position found or the insertion position.
    virtual bool Find(int32_t Value, int32_t& Index) const;
    virtual void Sort();
    // Returns the index of the value (the existing one when ignored).
    virtual int32_t Add(int32_t Value);
    // Adds each value of List in order; returns the last index (-1 when
    // List is empty).
    virtual int32_t AddFrom(const TRzIntegerList& List);
    virtual void Clear();
    virtual void Delete(int32_t Index);
    virtual void Exchange(int32_t Index1, int32_t Index2);
    virtual int32_t IndexOf(int32_t Value) const;
    virtual void Insert(int32_t Index, int32_t Value);
    // No order or bounds check beyond the range; ignores a present value
    // under dupIgnore.
    virtual void InsertItem(int32_t Index, int32_t Value);
    virtual void Move(int32_t CurIndex, int32_t NewIndex);

    // Clear, then AddFrom: the receiver's range, order and duplicate rules
    // apply to the copied values.
    void Assign(const TRzIntegerList& Source);
    // The same contents (count and values in order).
    bool SameContents(const TRzIntegerList& Other) const { return FItems == Other.FItems; }
    const std::vector<int32_t>& Values() const { return FItems; }

private:
    void CheckRange(int32_t Value) const;
    void CheckIndex(int32_t Index) const;
    void QuickSort(int32_t L, int32_t R);

    std::vector<int32_t> FItems;
    bool FSorted = false;
    TDuplicates FDuplicates = dupIgnore;
    int32_t FMin = 0;
    int32_t FMax = 0;
};
