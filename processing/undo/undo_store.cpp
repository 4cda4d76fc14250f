/*
 * Keeps undo or redo entries in a vector of owning pointers, oldest first. Push drops entries from
 * the front to respect the limit and appends at the back, and the lookups turn an index from
 * either end into a vector position. Removing an entry destroys its snapshot too, so pointers
 * handed out earlier to that entry become invalid.
 */
#include "processing/undo/undo_store.h"

#include <algorithm>

#include "core/bitmap/iebitmap.h"
#include "platform/system/streams.h"

// Defined here because the header only forward-declares the snapshot classes, and unique_ptr needs
// their full definitions to destroy them.
TIEUndoEntry::TIEUndoEntry() = default;
TIEUndoEntry::~TIEUndoEntry() = default;
TIEUndoEntry::TIEUndoEntry(TIEUndoEntry&&) noexcept = default;
TIEUndoEntry& TIEUndoEntry::operator=(TIEUndoEntry&&) noexcept = default;

TIEUndoEntry* TIEUndoList::Push(TIEUndoEntry&& Entry, int32_t Limit)
{
    if (Limit <= 0)
        return nullptr;
    // Allocated before anything is erased, so a failure here costs no old entry.
    auto Stored = std::make_unique<TIEUndoEntry>(std::move(Entry));
    // A loop, since the limit may have shrunk: 10 entries with Limit 3 drop to 2 before the new
    // one goes in.
    while (Count() >= Limit)
        FEntries.erase(FEntries.begin());
    FEntries.push_back(std::move(Stored));
    return FEntries.back().get();
}

TIEUndoEntry* TIEUndoList::FromNewest(int32_t Index)
{
    if (Index < 0 || Index >= Count())
        return nullptr;
    return FEntries[static_cast<size_t>(Count() - 1 - Index)].get();
}

TIEUndoEntry* TIEUndoList::FromOldest(int32_t Index)
{
    if (Index < 0 || Index >= Count())
        return nullptr;
    return FEntries[static_cast<size_t>(Index)].get();
}

void TIEUndoList::DeleteFromNewest(int32_t Index)
{
    if (Index < 0 || Index >= Count())
        return;
    // With 5 entries, Index 1 removes position 3.
    FEntries.erase(FEntries.begin() + (Count() - 1 - Index));
}

void TIEUndoList::Delete(const TIEUndoEntry* Entry)
{
    auto It = std::find_if(FEntries.begin(), FEntries.end(),
                           [Entry](const std::unique_ptr<TIEUndoEntry>& E) { return E.get() == Entry; });
    if (It != FEntries.end())
        FEntries.erase(It);
}

void TIEUndoList::Clear()
{
    FEntries.clear();
}
