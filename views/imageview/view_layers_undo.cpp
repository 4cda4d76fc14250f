// TVevuzIzView as the processing component sees it: the selection mask,
// the current layer's identity, and the layer states that the undo kinds
// ieuLayer and ieuFullLayer keep, and the selection record of ieuSelection.

#include <cstdint>

#include "core/bitmap/iebitmap.h"
#include "core/mask/iemask.h"
#include "platform/system/streams.h"
#include "views/imageview/vevuzizview.h"
#include "views/layers/ielayer.h"

TIEMask* TVevuzIzView::ProcSelectionMask()
{
    return FSelectionMask.get();
}

bool TVevuzIzView::ProcHasSelection()
{
    return FSelected && FSelectionMask && !FSelectionMask->IsEmpty();
}

const TPoint* TVevuzIzView::ProcPolySelPoints()
{
    return GetPolySelPoints();
}

int32_t TVevuzIzView::ProcPolySelCount()
{
    return GetPolySelCount();
}

bool TVevuzIzView::ProcCurrentLayer(int32_t& Index, TIELayerKey& Key)
{
    const TIELayer* L = GetCurrentLayerObject();
    if (L == nullptr)
        return false;
    Index = FCurrentLayer;
    Key = L->GUID;
    return true;
}

TIEBitmap* TVevuzIzView::ProcLayerBitmap(const TIELayerKey& Key)
{
    SyncLayers();
    for (TIELayer* L : FLayers)
        if (L->GUID == Key)
            return L->Bitmap;
    return nullptr;
}

void TVevuzIzView::SaveLayerRecords(TStream& Stream, bool WithCurrentBitmap)
{
    SyncLayers();
    for (int32_t I = 0; I < LayersCount(); ++I)
        FLayers[size_t(I)]->SaveToStream(Stream, WithCurrentBitmap && I == FCurrentLayer);
}

void TVevuzIzView::RestoreLayerRecords(TStream& Stream)
{
    SyncLayers();
    const int64_t Size = Stream.GetSize();
    int64_t At = Stream.GetPosition();
    while (At < Size) {
        int32_t Length = 0;
        TIELayerKey Key;
        Stream.SetPosition(At);
        if (Stream.Read(&Length, 4) != 4 || Stream.Read(Key.data(), int64_t(Key.size())) != int64_t(Key.size()))
            break;
        // A record that cannot hold its own head, or runs past the stream,
        // ends the walk: skipping by it could loop or jump anywhere.
        if (Length < 20 || Length > Size - At)
            break;
        TIELayer* Match = nullptr;
        for (TIELayer* L : FLayers)
            if (L->GUID == Key) {
                Match = L;
                break;
            }
        if (Match != nullptr) {
            Stream.SetPosition(At);
            if (!Match->LoadFromStream(Stream))
                break;
        }
        At += Length;
    }
    // The current layer may have a new bitmap content (or location).
    if (TIELayer* Cur = GetCurrentLayerObject()) {
        FIEBitmap = Cur->Bitmap;
        FLegacyVclBitmap = FIEBitmap->GetLocation() == ieTBitmap ? FIEBitmap->GetVclBitmap() : nullptr;
    }
    Update();
}

bool TVevuzIzView::ProcSaveUndoState(TIEUndoSource Kind, TMemoryStream& Stream)
{
    // The whole stack, pixels uncompressed: undo wants speed, not size.
    if (Kind == ieuObjectsAndLayers)
        return WriteLayersBlock(Stream, -2);
    if (Kind == ieuSelection) {
        SaveSelectionToStream(Stream);
        return true;
    }
    if (Kind != ieuLayer && Kind != ieuFullLayer)
        return false;
    SaveLayerRecords(Stream, Kind == ieuFullLayer);
    return true;
}

void TVevuzIzView::ProcRestoreUndoState(TIEUndoSource Kind, TMemoryStream& Stream)
{
    if (Kind == ieuObjectsAndLayers) {
        ReadLayersBlock(Stream);
        return;
    }
    if (Kind == ieuSelection) {
        LoadSelectionFromStream(Stream, 1);
        return;
    }
    if (Kind != ieuLayer && Kind != ieuFullLayer)
        return;
    RestoreLayerRecords(Stream);
}
