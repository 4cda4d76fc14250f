// TVevuzIzView: the layout pass. It fits the zoom when asked to, follows a
// change of the bitmap's size (selection mask, alpha channel), keeps the
// view origin inside the scroll limits, sets up the scroll bars, and
// refreshes the image rectangle, the visible source rectangle and the
// coordinate tables. Drawing happens later, in the paint handler.

#include "views/imageview/vevuzizview.h"

#include <algorithm>

#include "core/bitmap/iebitmap.h"
#include "core/mask/iemask.h"
#include "views/layers/ielayer.h"

namespace {

// Leaves Update's per-pass state as it was before, however the pass ends.
class TUpdatePassScope {
public:
    TUpdatePassScope(uint8_t& ChangeKind, bool& InUpdate) : FChangeKind(ChangeKind), FInUpdate(InUpdate)
    {
        FInUpdate = true;
    }
    ~TUpdatePassScope()
    {
        FChangeKind = 0;
        FInUpdate = false;
    }
    TUpdatePassScope(const TUpdatePassScope&) = delete;
    TUpdatePassScope& operator=(const TUpdatePassScope&) = delete;

private:
    uint8_t& FChangeKind;
    bool& FInUpdate;
};

}  // namespace

void TVevuzIzView::Update()
{
    if (FUpdateLockCount > 0)
        return;
    // Not while loading, reading, writing, destroying or designing.
    if (!ComponentState().Empty())
        return;
    TUpdatePassScope Scope(FChangeKind, FInUpdate);
    ++FUpdatePasses;

    // 1. Cached compositing of the layers, then the layers themselves.
    for (size_t I = 0; I < FLayers.size(); ++I)
        if (FRefreshLayerIndex < 0 || size_t(FRefreshLayerIndex) == I)
            FLayers[I]->FreeDrawCache();
    FRefreshLayerIndex = -1;
    SyncLayers();
    KeepZoomInBounds();

    // 2. Automatic zoom.
    if ((FAutoStretch || FAutoShrink || FAutoFit) && FImageWidth != 0 && FImageHeight != 0) {
        DoViewChanging(2, FZoomPercentX);
        int32_t BX = 0, BY = 0;
        AutoZoomBorder(BX, BY, false);
        double Z = 100.0;
        if (FImageWidth > 1 || FImageHeight > 1)
            Z = GetAutoZoom(FImageWidth, FImageHeight, FAutoShrink || FAutoFit, FAutoStretch || FAutoFit,
                            GetDisplayHeight() - 2 * BY, GetDisplayWidth() - 2 * BX);
        Z = std::min(std::max(Z, 1.0), MaxZoomForImage());
        StoreZoomX(Z);
        StoreZoomY(Z);
        ComputeViewExtents();
        BuildCoordTables();
        DoViewChange(1);
        FFilterDelayCount = 0;
        FOutlineDelayCount = 0;
    }

    // 3. The bitmap changed its size: the selection mask and the alpha
    // channel follow.
    if (FIEBitmap) {
        const int32_t W = FIEBitmap->GetWidth();
        const int32_t H = FIEBitmap->GetHeight();
        if (W != FCachedBitmapWidth || H != FCachedBitmapHeight) {
            FCachedBitmapWidth = W;
            FCachedBitmapHeight = H;
            if (FSelectionMask && (FSelectionMask->GetWidth() != W || FSelectionMask->GetHeight() != H)) {
                try {
                    if (!FSelectionMask->IsEmpty()) {
                        FSelectionMask->Resize(W, H);
                        FSelectionMask->SyncFull();
                        FSelectionMask->SyncBoundingBox();
                    } else {
                        FSelectionMask->Allocate(W, H, MaskDepth);
                    }
                } catch (...) {
                    // No room for a mask: no selection rather than a mask
                    // of the wrong size.
                    FSelectionMask->FreeBits();
                }
            }
            if (FIEBitmap->HasAlphaChannel()) {
                TIEBitmap* Alpha = FIEBitmap->GetAlphaChannel();
                if (Alpha->GetWidth() != W || Alpha->GetHeight() != H) {
                    Alpha->Allocate(W, H, ie8g);
                    Alpha->Fill(255);
                    Alpha->Full = true;
                }
            }
        }
    }

    // 4. The origin stays inside the scroll limits (a hidden view's too, so
    // that the visible rectangle never lies beyond the image); a view in a
    // window also sets up its scroll bars, and lays itself out once more
    // when a bar appeared or vanished.
    if (!ComponentState().Contains(csDesigning)) {
        const bool InWindow = HasParentWindow();
        const int32_t DisplayWidth = GetDisplayWidth();
        const int32_t DisplayHeight = GetDisplayHeight();
        int32_t MaxX = 0, MaxY = 0;
        GetScrollLimits(MaxX, MaxY);
        bool Clamped = false;
        if (MaxX < FViewOriginX) {
            DoViewChanging(0, MaxX);
            FViewOriginX = MaxX;
            Clamped = true;
        }
        if (MaxY < FViewOriginY) {
            DoViewChanging(1, MaxY);
            FViewOriginY = MaxY;
            Clamped = true;
        }
        if (Clamped)
            DoViewChange(0);
        if (InWindow) {
            try {
                SetupScrollBars(MaxX, MaxY);
            } catch (...) {
                // A failing platform call must not break the layout pass.
            }
            if ((GetDisplayWidth() != DisplayWidth || GetDisplayHeight() != DisplayHeight) && !FInNestedUpdate) {
                const uint8_t Kind = FChangeKind;
                FInNestedUpdate = true;
                try {
                    Update();
                } catch (...) {
                    FInNestedUpdate = false;
                    throw;
                }
                FInNestedUpdate = false;
                FChangeKind = Kind;
                FInUpdate = true;
            }
        }
    }

    // 5. The derived geometry, and a repaint.
    ComputeImageRect();
    ComputeViewExtents();
    BuildCoordTables();
    FBackBufferDirty = true;
    FRepaintAll = true;
    if (HasParentWindow() && FInvalidateOnUpdate)
        Invalidate();
    if (FNavigator && FNavigator->FPaintLockCount == 0) {
        if (FChangeKind == 0)
            FNavigator->Update();
        UpdateNavigatorRect();
    }
}

void TVevuzIzView::WMSize()
{
    TIEView::WMSize();
    if (FInUpdate)
        return;
    StopTransition();
    FChangeKind = 4;
    Update();
}
