// Undo and redo of TVevuzIzProc: snapshots of the work bitmap (always in a
// temporary file) and, through the view link, of view states.

#include "core/bitmap/iebitmap.h"
#include "platform/system/streams.h"
#include "processing/component/proc_view_link.h"
#include "processing/component/vevuzizproc.h"
#include "views/base/ieview.h"

bool TVevuzIzProc::WorkBitmapAtLeast2x2() const
{
    return FWorkBitmap != nullptr && FWorkBitmap->GetWidth() >= 2 && FWorkBitmap->GetHeight() >= 2;
}

// Fills Entry and returns true only when a complete snapshot was made. On false Entry may already
// carry its Kind, so the caller must discard it, as PushEntry does.
bool TVevuzIzProc::MakeUndoEntry(TIEUndoSource Source, TIEUndoEntry& Entry)
{
    Entry.Kind = Source;
    if (Source == ieuImage) {
        if (!WorkBitmapAtLeast2x2())
            return false;
        auto Snapshot = std::make_unique<TIEBitmap>();
        // Every picture snapshot lives in a temporary file, so a deep list of
        // large pictures holds none of their pixels in memory.
        Snapshot->MinFileSize = 0;
        Snapshot->SetLocation(ieFile);
        Snapshot->Assign(FWorkBitmap);
        Entry.Image = std::move(Snapshot);
        if (TIEProcViewLink* Link = ViewLink())
            Entry.HasLayer = Link->ProcCurrentLayer(Entry.LayerIndex, Entry.LayerKey);
        // Keeps index and flag consistent, whatever the link call left in LayerIndex.
        if (!Entry.HasLayer)
            Entry.LayerIndex = -1;
        return true;
    }
    // Relies on the numeric order of the enumerators: 2 to 6 are view states, while ieuUnknown and
    // values past 6 are refused.
    if (Source < ieuSelection || Source > ieuObjectsAndLayers)
        return false;
    TIEProcViewLink* Link = ViewLink();
    if (Link == nullptr)
        return false;
    auto State = std::make_unique<TMemoryStream>();
    // The stream joins the entry only after a successful save, so a half-written state is never
    // stored.
    if (!Link->ProcSaveUndoState(Source, *State))
        return false;
    Entry.State = std::move(State);
    return true;
}

TIEUndoEntry* TVevuzIzProc::PushEntry(TIEUndoList& List, TIEUndoSource Source)
{
    if (UndoLimit <= 0)
        return nullptr;
    // The snapshot is complete before the list changes: a failure to make
    // it (memory, temporary file) leaves the list as it was.
    TIEUndoEntry Entry;
    if (!MakeUndoEntry(Source, Entry))
        return nullptr;
    return List.Push(std::move(Entry), UndoLimit);
}

void TVevuzIzProc::SaveUndo(TIEUndoSource Source)
{
    if (UndoLimit <= 0)
        return;
    if (Source == ieuImage && !PrepareBitmap({}))
        return;
    // Counts successful pushes. The list's Count can't show them: at a limit of 10, a push onto 10
    // entries drops one and leaves 10.
    if (PushEntry(FUndo, Source) != nullptr)
        ++FUndoPushes;
    // Fires even when no entry was stored, for instance with no view link, but not when the limit
    // is 0 or less or the bitmap could not be prepared.
    if (OnSaveUndo)
        OnSaveUndo(this, Source);
}

void TVevuzIzProc::SaveUndoCaptioned(const std::string& Caption, TIEUndoSource Source)
{
    // The work bitmap must be at least 2 x 2 for every Source here, view states included, unlike
    // in SaveUndo.
    if (!PrepareBitmap({}) || !WorkBitmapAtLeast2x2())
        return;
    const uint64_t Before = FUndoPushes;
    SaveUndo(Source);
    // An unchanged counter means nothing was stored, and the newest entry is then an older one
    // whose caption must not be overwritten. OnSaveUndo has already run by now, so its handler
    // sees the entry without this caption.
    if (FUndoPushes != Before)
        if (TIEUndoEntry* Newest = FUndo.FromNewest(0))
            Newest->Caption = Caption;
}

// Works like SaveUndo on the redo list with its own counter, but raises no event.
void TVevuzIzProc::SaveRedo(TIEUndoSource Source)
{
    if (UndoLimit <= 0)
        return;
    if (Source == ieuImage && !PrepareBitmap({}))
        return;
    if (PushEntry(FRedo, Source) != nullptr)
        ++FRedoPushes;
}

void TVevuzIzProc::SaveRedoCaptioned(const std::string& Caption, TIEUndoSource Source)
{
    if (!PrepareBitmap({}) || !WorkBitmapAtLeast2x2())
        return;
    const uint64_t Before = FRedoPushes;
    SaveRedo(Source);
    if (FRedoPushes != Before)
        if (TIEUndoEntry* Newest = FRedo.FromNewest(0))
            Newest->Caption = Caption;
}

// Entry must belong to List. A restored entry stays in the list; the one case that removes it is a
// picture whose layer no longer exists.
void TVevuzIzProc::RestoreEntry(TIEUndoList& List, TIEUndoEntry* Entry)
{
    if (Entry->Kind == ieuImage) {
        TIEBitmap* Target = FWorkBitmap;
        TIEProcViewLink* Link = ViewLink();
        if (Entry->HasLayer && Link != nullptr) {
            // The picture belongs to one layer: once that layer is gone the
            // entry has nowhere to go (another layer now at its index is
            // someone else's picture).
            Target = Link->ProcLayerBitmap(Entry->LayerKey);
            if (Target == nullptr) {
                // Destroys Entry, so nothing may read it after this.
                List.Delete(Entry);
                return;
            }
        }
        if (Target == nullptr)
            return;
        Target->Assign(Entry->Image.get());
        NotifyTarget();
        return;
    }
    TIEProcViewLink* Link = ViewLink();
    if (Link == nullptr || Entry->State == nullptr)
        return;
    // The stream still stands where the save or an earlier restore left it, so it is rewound
    // before each reading.
    Entry->State->SetPosition(0);
    Link->ProcRestoreUndoState(Entry->Kind, *Entry->State);
}

void TVevuzIzProc::UndoAt(int32_t Index, bool AlsoSaveRedo)
{
    if (!PrepareBitmap({}))
        return;
    TIEUndoEntry* Entry = FUndo.FromNewest(Index);
    if (Entry == nullptr)
        return;
    // The redo snapshot has to come first, because the restore overwrites the state it records. It
    // takes the same kind as the entry being undone and goes into FRedo, so Entry in FUndo stays
    // valid. If it can't be stored, the undo still goes ahead.
    if (AlsoSaveRedo)
        SaveRedo(Entry->Kind);
    RestoreEntry(FUndo, Entry);
}

// Does not use up the entry: a second call restores the same one unless ClearUndo removes it in
// between.
void TVevuzIzProc::Undo(bool AlsoSaveRedo)
{
    UndoAt(0, AlsoSaveRedo);
}

// Restores without saving an undo entry first; a caller that wants one must call SaveUndo
// beforehand.
void TVevuzIzProc::RedoAt(int32_t Index)
{
    if (!PrepareBitmap({}))
        return;
    TIEUndoEntry* Entry = FRedo.FromNewest(Index);
    if (Entry == nullptr)
        return;
    RestoreEntry(FRedo, Entry);
}

void TVevuzIzProc::Redo()
{
    RedoAt(0);
}

bool TVevuzIzProc::CanUndo()
{
    return !FUndo.Empty();
}

bool TVevuzIzProc::CanRedo()
{
    return !FRedo.Empty();
}

int32_t TVevuzIzProc::UndoCount()
{
    return FUndo.Count();
}

int32_t TVevuzIzProc::RedoCount()
{
    return FRedo.Count();
}

// An index outside the list gives an empty string, the same as an entry saved without a caption.
std::string TVevuzIzProc::GetUndoCaption(int32_t Index)
{
    const TIEUndoEntry* Entry = FUndo.FromNewest(Index);
    return Entry != nullptr ? Entry->Caption : std::string();
}

std::string TVevuzIzProc::GetRedoCaption(int32_t Index)
{
    const TIEUndoEntry* Entry = FRedo.FromNewest(Index);
    return Entry != nullptr ? Entry->Caption : std::string();
}

// Counts from the oldest, while the captions count from the newest: with 3 entries,
// UndoSourceAt(0) and GetUndoCaption(2) speak of the same one.
TIEUndoSource TVevuzIzProc::UndoSourceAt(int32_t Index)
{
    const TIEUndoEntry* Entry = FUndo.FromOldest(Index);
    return Entry != nullptr ? Entry->Kind : ieuUnknown;
}

TIEUndoSource TVevuzIzProc::RedoSourceAt(int32_t Index)
{
    const TIEUndoEntry* Entry = FRedo.FromOldest(Index);
    return Entry != nullptr ? Entry->Kind : ieuUnknown;
}

// Drops only the newest entry, and does nothing on an empty list; ClearAllUndo empties it.
void TVevuzIzProc::ClearUndo()
{
    FUndo.DeleteNewest();
}

void TVevuzIzProc::ClearAllUndo()
{
    FUndo.Clear();
}

// Index counts from the newest, as in UndoAt. Older entries move up by one afterwards, so deleting
// 0 makes the former 1 the new 0.
void TVevuzIzProc::DeleteUndoAt(int32_t Index)
{
    FUndo.DeleteFromNewest(Index);
}

void TVevuzIzProc::ClearRedo()
{
    FRedo.DeleteNewest();
}

void TVevuzIzProc::ClearAllRedo()
{
    FRedo.Clear();
}

// Uses the same numbering as RedoAt, not that of RedoSourceAt.
void TVevuzIzProc::DeleteRedoAt(int32_t Index)
{
    FRedo.DeleteFromNewest(Index);
}
