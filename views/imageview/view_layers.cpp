// TVevuzIzView: the layer stack: the current layer, adding, removing and
// clearing layers, keeping them in step with the view, showing an outside
// bitmap, and the layer coordinates.

#include <algorithm>
#include <cmath>

#include "core/bitmap/iebitmap.h"
#include "platform/system/exceptions.h"
#include "platform/system/rounding.h"
#include "views/imageview/vevuzizview.h"
#include "views/layers/ielayer.h"

TIELayer* TVevuzIzView::GetLayer(int32_t Index) const
{
    if (Index < 0 || Index >= LayersCount())
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return FLayers[size_t(Index)];
}

TIELayer* TVevuzIzView::GetCurrentLayerObject() const
{
    if (FCurrentLayer < 0 || FCurrentLayer >= LayersCount())
        return nullptr;
    return FLayers[size_t(FCurrentLayer)];
}

void TVevuzIzView::SetCurrentLayer(int32_t Index)
{
    if (Index < 0 || Index >= LayersCount() || Index == FCurrentLayer)
        return;
    if (TIELayer* Old = GetCurrentLayerObject())
        Old->Bitmap = FIEBitmap;
    // The selection keeps its place in the image across the switch.
    const bool HadSelection = FSelected;
    if (HadSelection)
        PushSelection();
    while (HonourPickable && Index > 0 && !FLayers[size_t(Index)]->Pickable)
        --Index;
    FCurrentLayer = Index;
    TIELayer* L = FLayers[size_t(Index)];
    FIEBitmap = L->Bitmap;
    FLegacyVclBitmap = FIEBitmap->GetLocation() == ieTBitmap ? FIEBitmap->GetVclBitmap() : nullptr;
    if (HadSelection)
        PopSelection(true, 2);
    CallBitmapChangeHandlers();
    Update();
}

int32_t TVevuzIzView::AddLayer()
{
    SyncLayers();
    auto* L = new TIELayer(this, false, FIEBitmap);
    FLayers.push_back(L);
    const int32_t Index = LayersCount() - 1;
    // The current layer changes under the update lock, so the view is laid
    // out once, after the new layer has its colour.
    LockUpdate();
    SetCurrentLayer(Index);
    FIEBitmap->Fill(double(ColorToRGB(Background())));
    UnlockUpdate();
    return Index;
}

void TVevuzIzView::RemoveLayer(int32_t Index)
{
    if (LayersCount() < 2 || Index < 0 || Index >= LayersCount())
        return;
    if (TIELayer* Cur = GetCurrentLayerObject())
        Cur->Bitmap = FIEBitmap;
    const int32_t OldCurrent = FCurrentLayer;
    // A mask goes with the layer it masks.
    int32_t Removed = 1;
    if (Index + 1 < LayersCount() && FLayers[size_t(Index) + 1]->IsMask && LayersCount() > 2) {
        delete FLayers[size_t(Index) + 1];
        FLayers.erase(FLayers.begin() + Index + 1);
        Removed = 2;
    }
    delete FLayers[size_t(Index)];
    FLayers.erase(FLayers.begin() + Index);
    const int32_t Count = LayersCount();
    if (OldCurrent >= Index && OldCurrent < Index + Removed) {
        FCurrentLayer = -1;
        FIEBitmap = nullptr;
        SetCurrentLayer(std::min(Index, Count - 1));
    } else if (OldCurrent > Index) {
        FCurrentLayer = -1;
        SetCurrentLayer(OldCurrent - Removed);
    } else {
        Update();
    }
}

void TVevuzIzView::ClearLayers()
{
    if (TIELayer* Cur = GetCurrentLayerObject())
        Cur->Bitmap = FIEBitmap;
    while (LayersCount() > 1) {
        delete FLayers.back();
        FLayers.pop_back();
    }
    TIELayer* Base = FLayers.front();
    FCurrentLayer = 0;
    FIEBitmap = Base->Bitmap;
    FLegacyVclBitmap = FIEBitmap->GetLocation() == ieTBitmap ? FIEBitmap->GetVclBitmap() : nullptr;
    Base->Reset();
    Base->ShowBox = false;
    Base->PositionFixed = true;
    LockUpdate();
    FillWithBackground();
    CallBitmapChangeHandlers();
    UnlockUpdate();
}

void TVevuzIzView::SyncLayers()
{
    if (FLayers.empty())
        return;
    // A platform bitmap may have been resized behind the view's back.
    if (FLegacyVclBitmap != nullptr && FIEBitmap != nullptr && FIEBitmap->GetLocation() == ieTBitmap)
        FIEBitmap->SyncFromVclBitmap();
    if (TIELayer* Cur = GetCurrentLayerObject())
        if (FIEBitmap != nullptr)
            Cur->Bitmap = FIEBitmap;
    TIEBitmap* Base = FLayers.front()->Bitmap;
    FImageWidth = Base ? Base->GetWidth() : 0;
    FImageHeight = Base ? Base->GetHeight() : 0;
    if (!LayersShareSize || FLayers.size() < 2)
        return;
    int32_t W = 0, H = 0;
    for (TIELayer* L : FLayers) {
        W = std::max(W, L->Bitmap->GetWidth());
        H = std::max(H, L->Bitmap->GetHeight());
    }
    const double Fill = double(ColorToRGB(Background()));
    for (TIELayer* L : FLayers) {
        TIEBitmap* B = L->Bitmap;
        if (B->GetWidth() != W || B->GetHeight() != H) {
            B->GetAlphaChannel();  // created full when missing
            B->ResizeCanvas(W, H, Fill, 0, 0, 0);
        }
        if (B->HasAlphaChannel()) {
            TIEBitmap* A = B->GetAlphaChannel();
            if (A->GetWidth() != W || A->GetHeight() != H)
                A->ResizeCanvas(W, H, 0, 0, 0, 0);
        }
    }
    FImageWidth = Base->GetWidth();
    FImageHeight = Base->GetHeight();
}

void TVevuzIzView::SetLayerBitmap(TIEBitmap* Bitmap)
{
    TIELayer* Cur = GetCurrentLayerObject();
    if (Cur == nullptr)
        return;
    // The layer's own bitmap again: nothing changes (the layer would free
    // the bitmap it is then told to show).
    if (Bitmap != nullptr && Bitmap == Cur->Bitmap)
        return;
    Cur->ReplaceBitmap(Bitmap, Bitmap == nullptr);
    FIEBitmap = Cur->Bitmap;
    FLegacyVclBitmap = Bitmap != nullptr && FIEBitmap->GetLocation() == ieTBitmap ? FIEBitmap->GetVclBitmap() : nullptr;
    if (Bitmap == nullptr)
        return;
    CallBitmapChangeHandlers();
    Update();
}

// ---------------------------------------------------------------------------
// Layer coordinates: image pixels scaled from the layer's display size to
// its bitmap, offset by its position.

int32_t TVevuzIzView::ScreenToLayerX(int32_t Index, int32_t X) const
{
    const TIELayer* L = GetLayer(Index);
    const int32_t W = L->GetWidth();
    if (W == 0)
        return 0;
    const int32_t Off = Trunc(double(L->PosX) * FZoomPercentX / 100.0);
    return Trunc(double(ScreenToBitmapX(X - Off)) / W * L->Bitmap->GetWidth());
}

int32_t TVevuzIzView::ScreenToLayerY(int32_t Index, int32_t Y) const
{
    const TIELayer* L = GetLayer(Index);
    const int32_t H = L->GetHeight();
    if (H == 0)
        return 0;
    const int32_t Off = Trunc(double(L->PosY) * FZoomPercentY / 100.0);
    return Trunc(double(ScreenToBitmapY(Y - Off)) / H * L->Bitmap->GetHeight());
}

int32_t TVevuzIzView::LayerToScreenX(int32_t Index, int32_t X) const
{
    const TIELayer* L = GetLayer(Index);
    const int32_t BW = L->Bitmap->GetWidth();
    const int32_t Off = Trunc(double(L->PosX) * FZoomPercentX / 100.0);
    if (BW == 0)
        return Off;
    return BitmapToScreenX(Trunc(double(X) / BW * L->GetWidth())) + Off;
}

int32_t TVevuzIzView::LayerToScreenY(int32_t Index, int32_t Y) const
{
    const TIELayer* L = GetLayer(Index);
    const int32_t BH = L->Bitmap->GetHeight();
    const int32_t Off = Trunc(double(L->PosY) * FZoomPercentY / 100.0);
    if (BH == 0)
        return Off;
    return BitmapToScreenY(Trunc(double(Y) / BH * L->GetHeight())) + Off;
}

void TVevuzIzView::DoLayerNotify(int32_t Layer, TIELayerEvent Event)
{
    if (!OnLayerNotify)
        return;
    // The handler sees the selection base the user chose, whatever the
    // view uses inside.
    const TIESelectionBase Saved = FSelectionBase;
    OnLayerNotify(this, Layer, Event);
    FSelectionBase = Saved;
}
