/*
 * Keeps a vector of integers within a value range and, when sorted, in ascending order. Add
 * chooses the position, by Find on a sorted list and at the end otherwise, and InsertItem applies
 * the range and dupIgnore rules before storing. AddFrom and Assign pass their values through Add,
 * so copied values meet the same rules. Find relies on ascending order, which SetSorted
 * establishes by running Sort before it raises the flag.
 */
#include "controls/common/rz_integer_list.h"

#include <algorithm>
#include <utility>

void TRzIntegerList::CheckIndex(int32_t Index) const
{
    // Callers run this before casting to size_t, which would turn a negative index into a huge
    // one.
    if (Index < 0 || Index >= Count())
        throw EListError(static_cast<int64_t>(Index));
}

void TRzIntegerList::CheckRange(int32_t Value) const
{
    if (FMin != FMax && (Value < FMin || Value > FMax))
        throw EOutOfRange("Value must be within " + std::to_string(FMin) + ".." + std::to_string(FMax));
}

int32_t TRzIntegerList::Items(int32_t Index) const
{
    CheckIndex(Index);
    return FItems[static_cast<size_t>(Index)];
}

void TRzIntegerList::SetItems(int32_t Index, int32_t Value)
{
    CheckRange(Value);
    CheckIndex(Index);
    FItems[static_cast<size_t>(Index)] = Value;
}

void TRzIntegerList::SetMin(int32_t Value)
{
    if (Value == FMin)
        return;
    for (int32_t V : FItems)
        if (V < Value)
            throw EOutOfRange("Unable to set new minimum value.\rList contains values below " +
                              std::to_string(Value));
    FMin = Value;
    // Max follows so that Min never exceeds it: from 0..0, SetMin(5) gives 5..5, still
    // unrestricted until the bounds differ.
    if (FMax < FMin)
        FMax = FMin;
}

void TRzIntegerList::SetMax(int32_t Value)
{
    if (Value == FMax)
        return;
    for (int32_t V : FItems)
        if (V > Value)
            throw EOutOfRange("Unable to set new maximum value.\rList contains values above " +
                              std::to_string(Value));
    FMax = Value;
    if (FMin > FMax)
        FMin = FMax;
}

void TRzIntegerList::SetSorted(bool Value)
{
    if (Value == FSorted)
        return;
    // Must come before the flag is set, because Sort does nothing once FSorted is true.
    if (Value)
        Sort();
    FSorted = Value;
}

bool TRzIntegerList::Find(int32_t Value, int32_t& Index) const
{
    bool Found = false;
    int32_t Lo = 0;
    int32_t Hi = Count() - 1;
    while (Lo <= Hi) {
        const int32_t Mid = Lo + (Hi - Lo) / 2;
        const int32_t Item = FItems[static_cast<size_t>(Mid)];
        if (Item < Value) {
            Lo = Mid + 1;
        } else {
            Hi = Mid - 1;
            if (Item == Value) {
                Found = true;
                // Under dupAccept the search continues left and ends on the first of several equal
                // values; otherwise Lo now lies past Hi and the loop ends. For 5 in {2, 5, 5, 7},
                // Mid 1 matches, Mid 0 then moves Lo to 1, and Index is 1.
                if (FDuplicates != dupAccept)
                    Lo = Mid;
            }
        }
    }
    Index = Lo;
    return Found;
}

void TRzIntegerList::QuickSort(int32_t L, int32_t R)
{
    int32_t I = L;
    int32_t J = R;
    // Held by value, since the swaps below may move the pivot element.
    const int32_t Pivot = FItems[static_cast<size_t>(L + (R - L) / 2)];
    do {
        while (FItems[static_cast<size_t>(I)] < Pivot)
            ++I;
        while (Pivot < FItems[static_cast<size_t>(J)])
            --J;
        // Equal indices count too: both then step past each other, which ends the loop.
        if (I <= J) {
            std::swap(FItems[static_cast<size_t>(I)], FItems[static_cast<size_t>(J)]);
            ++I;
            --J;
        }
    } while (I <= J);
    if (L < J)
        QuickSort(L, J);
    if (I < R)
        QuickSort(I, R);
}

void TRzIntegerList::Sort()
{
    if (!FSorted && Count() > 1)
        QuickSort(0, Count() - 1);
}

int32_t TRzIntegerList::Add(int32_t Value)
{
    int32_t Index = Count();
    // Under dupAccept a found value falls through and is inserted before its equals.
    if (FSorted && Find(Value, Index)) {
        if (FDuplicates == dupIgnore)
            return Index;
        if (FDuplicates == dupError)
            throw EListError("Duplicates not allowed");
    }
    InsertItem(Index, Value);
    return Index;
}

int32_t TRzIntegerList::AddFrom(const TRzIntegerList& List)
{
    int32_t Last = -1;
    // A copy, so that a list can add itself.
    const std::vector<int32_t> Source = List.FItems;
    for (int32_t V : Source)
        Last = Add(V);
    return Last;
}

void TRzIntegerList::Clear()
{
    FItems.clear();
}

void TRzIntegerList::Delete(int32_t Index)
{
    CheckIndex(Index);
    FItems.erase(FItems.begin() + Index);
}

void TRzIntegerList::Exchange(int32_t Index1, int32_t Index2)
{
    CheckIndex(Index1);
    CheckIndex(Index2);
    std::swap(FItems[static_cast<size_t>(Index1)], FItems[static_cast<size_t>(Index2)]);
}

int32_t TRzIntegerList::IndexOf(int32_t Value) const
{
    if (FSorted) {
        int32_t Index = -1;
        return Find(Value, Index) ? Index : -1;
    }
    const auto It = std::find(FItems.begin(), FItems.end(), Value);
    return It == FItems.end() ? -1 : static_cast<int32_t>(It - FItems.begin());
}

void TRzIntegerList::Insert(int32_t Index, int32_t Value)
{
    if (FSorted)
        throw EListError("Operation not allowed on sorted list");
    if (Index < 0 || Index > Count())
        throw EListError(static_cast<int64_t>(Index));
    InsertItem(Index, Value);
}

void TRzIntegerList::InsertItem(int32_t Index, int32_t Value)
{
    CheckRange(Value);
    // A linear search, so it also works on an unsorted list; a present value returns quietly
    // before the index is checked.
    if (FDuplicates == dupIgnore && std::find(FItems.begin(), FItems.end(), Value) != FItems.end())
        return;
    if (Index < 0 || Index > Count())
        throw EListError(static_cast<int64_t>(Index));
    FItems.insert(FItems.begin() + Index, Value);
}

void TRzIntegerList::Move(int32_t CurIndex, int32_t NewIndex)
{
    if (CurIndex == NewIndex)
        return;
    CheckIndex(CurIndex);
    CheckIndex(NewIndex);
    const int32_t V = FItems[static_cast<size_t>(CurIndex)];
    FItems.erase(FItems.begin() + CurIndex);
    // NewIndex is the final position, counted after the removal: Move(0, 2) on {10, 20, 30} gives
    // {20, 30, 10}.
    FItems.insert(FItems.begin() + NewIndex, V);
}

void TRzIntegerList::Assign(const TRzIntegerList& Source)
{
    if (&Source == this)
        return;
    Clear();
    AddFrom(Source);
}
