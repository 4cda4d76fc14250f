// Undo snapshots of the objects: each one a complete "IEV" block, kept in
// the view's own list or handed to the processing component's undo.

#include "processing/component/vevuzizproc.h"
#include "views/vector/ievect.h"

void TVevuzIzVect::SaveUndoIfAuto()
{
    FUndoTaken = FObjAutoUndo;
    if (!FObjAutoUndo)
        return;
    if (FObjUndoMode == ieumSeparated)
        SaveObjUndo();
    else
        GetProc()->SaveUndo(ieuObject);
}

void TVevuzIzVect::SaveObjUndo()
{
    if (FObjUndoLimit <= 0)
        return;
    auto Snapshot = std::make_unique<TMemoryStream>();
    WriteVectorBlock(*Snapshot);
    while (!FObjUndo.empty() && ObjUndoCount() >= FObjUndoLimit)
        FObjUndo.erase(FObjUndo.begin());
    FObjUndo.push_back(std::move(Snapshot));
    if (TIESaveUndoEvent Event = GetOnSaveUndo())
        Event(this, ieuObject);
}

void TVevuzIzVect::DiscardLastObjUndo()
{
    if (!FObjUndo.empty())
        FObjUndo.pop_back();
}

void TVevuzIzVect::ClearObjUndo() { FObjUndo.clear(); }

void TVevuzIzVect::WithdrawObjUndo()
{
    if (FObjUndoMode == ieumSeparated) {
        DiscardLastObjUndo();
        return;
    }
    // The newest entry of the objects' kind; the list counts its kinds from
    // the oldest and deletes from the newest.
    TVevuzIzProc* Proc = GetProc();
    const int32_t Count = Proc->UndoCount();
    for (int32_t Oldest = Count - 1; Oldest >= 0; --Oldest)
        if (Proc->UndoSourceAt(Oldest) == ieuObject) {
            Proc->DeleteUndoAt(Count - 1 - Oldest);
            return;
        }
}

TMemoryStream* TVevuzIzVect::ObjUndoAt(int32_t Index) const
{
    if (Index < 0 || Index >= ObjUndoCount())
        return nullptr;
    return FObjUndo[static_cast<size_t>(Index)].get();
}

bool TVevuzIzVect::ProcSaveUndoState(TIEUndoSource Kind, TMemoryStream& Stream)
{
    if (Kind == ieuObject) {
        WriteVectorBlock(Stream);
        return true;
    }
    if (Kind == ieuObjectsAndLayers) {
        // The layers' pixels deflated: an entry holds every layer of the
        // picture besides the objects, and the undo list keeps many.
        return WriteAllBlock(Stream, -1);
    }
    return TVevuzIzView::ProcSaveUndoState(Kind, Stream);
}

void TVevuzIzVect::ProcRestoreUndoState(TIEUndoSource Kind, TMemoryStream& Stream)
{
    if (Kind == ieuObject) {
        ReadVectorBlock(Stream);
        return;
    }
    if (Kind == ieuObjectsAndLayers) {
        ReadAllBlock(Stream);
        return;
    }
    TVevuzIzView::ProcRestoreUndoState(Kind, Stream);
}
