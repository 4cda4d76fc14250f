#pragma once

// One list of undo (or redo) entries: index 0 is the oldest, new entries are
// appended. Each entry owns its snapshot: a bitmap for ieuImage, a memory
// stream for every other kind. The list knows nothing of where the
// snapshots come from or go to (the processing component does).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "processing/undo/undo_types.h"

class TIEBitmap;
class TMemoryStream;

struct TIEUndoEntry {
    TIEUndoSource Kind = ieuUnknown;
    std::string Caption;
    // ieuImage: the picture, always stored in a temporary file.
    std::unique_ptr<TIEBitmap> Image;
    // The layer the picture was taken on (HasLayer); LayerIndex -1 when
    // none.
    bool HasLayer = false;
    int32_t LayerIndex = -1;
    TIELayerKey LayerKey{};
    // The other kinds: the view's state.
    std::unique_ptr<TMemoryStream> State;

    TIEUndoEntry();
    ~TIEUndoEntry();
    TIEUndoEntry(TIEUndoEntry&&) noexcept;
    TIEUndoEntry& operator=(TIEUndoEntry&&) noexcept;
};

class TIEUndoList {
public:
    int32_t Count() const { return static_cast<int32_t>(FEntries.size()); }
    bool Empty() const { return FEntries.empty(); }

    // Appends Entry; first the oldest entries go until fewer than Limit
    // remain. Limit <= 0 stores nothing. Returns the stored entry (nullptr
    // when nothing was stored).
    TIEUndoEntry* Push(TIEUndoEntry&& Entry, int32_t Limit);

    // Entry Index counted from the newest (0 = newest); nullptr outside
    // 0..Count-1.
    TIEUndoEntry* FromNewest(int32_t Index);
    // Entry Index counted from the oldest (0 = oldest).
    TIEUndoEntry* FromOldest(int32_t Index);

    // Removes the entry Index counted from the newest; nothing outside
    // 0..Count-1.
    void DeleteFromNewest(int32_t Index);
    // Removes this very entry (when it is still in the list).
    void Delete(const TIEUndoEntry* Entry);
    void DeleteNewest() { DeleteFromNewest(0); }
    void Clear();

private:
    // Entries keep their address while others come and go: a restore may
    // push a redo entry while it holds the entry it restores.
    std::vector<std::unique_ptr<TIEUndoEntry>> FEntries;
};
