// TVevuzIzView: the selection shown in the picture itself rather than by its
// outline. With iesoFilled the selected pixels appear inverted; with
// iesoMarkOuter everything outside the selection is shaded. Both go into
// the back buffer after the layers are composed, so they follow the
// current layer's drawn geometry (zoom, scroll, position) exactly as the
// outline does, and the platform's paint only copies them.

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "core/mask/iemask.h"
#include "platform/graphics/bitmap.h"
#include "views/imageview/vevuzizview.h"
#include "views/layers/ielayer.h"

namespace {

// The pixels of a 24-bit bitmap outside a clip rectangle (inclusive, as the
// compositing clips): a composition limited to the clip leaves the last
// picture there, marks included, and marking them again would invert them
// back or shade them twice.
class TOutsideClip {
public:
    TOutsideClip(TIEBitmap* Dest, const TRect* Clip) : Dest_(Dest)
    {
        const int32_t W = Dest->GetWidth(), H = Dest->GetHeight();
        if (Clip == nullptr || (Clip->Left <= 0 && Clip->Top <= 0 && Clip->Right >= W - 1 && Clip->Bottom >= H - 1))
            return;
        Clip_ = *Clip;
        RowBytes_ = size_t(W) * 3;
        Saved_.resize(RowBytes_ * size_t(H));
        for (int32_t Y = 0; Y < H; ++Y)
            std::memcpy(Saved_.data() + RowBytes_ * size_t(Y), Dest->GetScanline(Y), RowBytes_);
    }
    void Restore()
    {
        if (Saved_.empty())
            return;
        const int32_t W = Dest_->GetWidth(), H = Dest_->GetHeight();
        const int32_t X1 = std::clamp(Clip_.Left, 0, W), X2 = std::clamp(Clip_.Right + 1, X1, W);
        for (int32_t Y = 0; Y < H; ++Y) {
            uint8_t* Row = Dest_->GetScanline(Y);
            const uint8_t* Old = Saved_.data() + RowBytes_ * size_t(Y);
            if (Y < Clip_.Top || Y > Clip_.Bottom) {
                std::memcpy(Row, Old, RowBytes_);
                continue;
            }
            std::memcpy(Row, Old, size_t(X1) * 3);
            std::memcpy(Row + size_t(X2) * 3, Old + size_t(X2) * 3, size_t(W - X2) * 3);
        }
    }

private:
    TIEBitmap* Dest_;
    TRect Clip_{};
    size_t RowBytes_ = 0;
    std::vector<uint8_t> Saved_;
};

}  // namespace

void TVevuzIzView::DrawSelectionFill(TIEBitmap* Dest, const TRect* Clip)
{
    const bool Filled = FSelectionOptions.Contains(iesoFilled);
    const bool MarkOuter = FSelectionOptions.Contains(iesoMarkOuter);
    if (!Filled && !MarkOuter)
        return;
    // Only a selection the user sees: a hidden or empty one marks nothing.
    if (!ShowSelection || !FSelected || !FSelPolygons[0].Visible || FSelectionMask->IsEmpty())
        return;
    const TIELayer* L = GetCurrentLayerObject();
    // The mask maps onto what this pass drew of the current layer; a layer
    // it skipped has no drawn geometry to follow.
    if (L == nullptr || !FCurrentLayerDrawn || L->DrawDestWidth < 1 || L->DrawDestHeight < 1 ||
        L->DrawSrcWidth < 1 || L->DrawSrcHeight < 1)
        return;
    if (Dest->GetPixelFormat() != ie24RGB)
        return;
    TOutsideClip Outside(Dest, Clip);
    if (Filled) {
        if (TCanvas* C = Dest->GetCanvas())
            FSelectionMask->DrawInvert(C, L->DrawDestX, L->DrawDestY, L->DrawDestWidth, L->DrawDestHeight,
                                       L->DrawSrcX, L->DrawSrcY, L->DrawSrcWidth, L->DrawSrcHeight);
    }
    if (MarkOuter) {
        if (TBitmap* B = Dest->GetVclBitmap())
            FSelectionMask->ShadeUnselected(B, L->DrawDestX, L->DrawDestY, OuterMarkColor, OuterMarkMode,
                                            L->DrawSrcX, L->DrawSrcY, L->DrawSrcWidth, L->DrawSrcHeight,
                                            L->DrawDestWidth, L->DrawDestHeight);
    }
    // What went through the platform bitmap reaches the rows that later
    // decorations write into.
    if (Dest->GetLocation() == ieTBitmap)
        Dest->SyncFromVclBitmap();
    Outside.Restore();
}
