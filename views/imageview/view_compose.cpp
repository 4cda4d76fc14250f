// TVevuzIzView: composing the layers into a destination bitmap (the back
// buffer, or the union of the layers when flattening). Each layer is drawn
// by the renderer with its position, display size, rotation, opacity,
// alpha channel, mask, lens, clipping to the base and blend operation; the
// background goes under the first layer drawn; decorations go on top.

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/bitmap/iebitmap.h"
#include "platform/system/rounding.h"
#include "processing/geometry/geometry_routines.h"
#include "views/imageview/vevuzizview.h"
#include "views/imageview/view_compose_routines.h"
#include "views/layers/ielayer.h"

namespace {

// The layer's own alpha channel set aside while a combined one is drawn.
struct TAlphaSwap {
    // Bitmap doubles as the flag: null means that no swap is pending. Between Swap and Restore
    // this object owns Shown, while Kept is the channel that has to go back to the layer.
    TIEBitmap* Bitmap = nullptr;
    TIEBitmap* Kept = nullptr;
    TIEBitmap* Shown = nullptr;
    void Swap(TIEBitmap* B, TIEBitmap* Alpha)
    {
        Bitmap = B;
        Kept = B->GetAlphaChannel();  // created full when missing
        Shown = Alpha;
        B->AttachAlphaChannel(Alpha);
    }
    // Gives the shown channel back to the caller.
    TIEBitmap* Restore()
    {
        // A second call finds nothing to undo and returns null, so the destructor does no harm
        // after an explicit Restore.
        if (Bitmap == nullptr)
            return nullptr;
        Bitmap->AttachAlphaChannel(Kept);
        Bitmap = nullptr;
        return Shown;
    }
    ~TAlphaSwap()
    {
        // Covers a scope left before Restore was called, by an exception for instance: the layer
        // gets its own channel back and the combined one is freed.
        delete Restore();
    }
};

}  // namespace

// Walks the layers from the base (index 0) upwards. Each one passes through the same steps: mask
// swapped in, background if it is the first drawn, geometry, rendering, decorations, own alpha put
// back. A layer is therefore blended over what the lower ones left in Dest.
void TVevuzIzView::DrawLayers(TIEBitmap* Dest, std::vector<uint8_t*>* DestRows, bool Decorations,
                              bool PaintBackground, const TRect* Clip)
{
    // These calls and the flag reset come before the early returns, so the view's state is
    // refreshed even when nothing is drawn.
    SyncLayers();
    ComputeViewExtents();
    BuildCoordTables();
    FCurrentLayerDrawn = false;
    if (ComponentState().Contains(csDesigning) || Dest == nullptr || FIEBitmap == nullptr)
        return;
    if (FIEBitmap->GetWidth() == 0 || FIEBitmap->GetHeight() == 0)
        return;
    // An alpha channel whose size differs from the picture's stops the whole drawing, not just the
    // base layer.
    if (FIEBitmap->HasAlphaChannel()) {
        TIEBitmap* A = FIEBitmap->GetAlphaChannel();
        if (A->GetWidth() != FIEBitmap->GetWidth() || A->GetHeight() != FIEBitmap->GetHeight())
            return;
    }
    std::vector<uint8_t*> OwnRows;
    // The row list is the caller's, or the back buffer's own when that is the target. For other
    // bitmaps an empty local list serves all layers of this call.
    std::vector<uint8_t*>& Rows = DestRows != nullptr ? *DestRows : (Dest == FBackBuffer.get() ? FBackBufferRows : OwnRows);

    const int32_t W0 = FLayers.front()->Bitmap->GetWidth(), H0 = FLayers.front()->Bitmap->GetHeight();
    bool First = true;
    for (int32_t I = 0; I < LayersCount(); ++I) {
        TIELayer* L = FLayers[size_t(I)];
        if (!L->Visible || FVisibleScreenWidth == 0 || FVisibleScreenHeight == 0)
            continue;
        // Skipped only when both sides are below the minimum, so a long layer that is very thin is
        // still drawn.
        if (L->Bitmap->GetWidth() < MinLayerSize && L->Bitmap->GetHeight() < MinLayerSize)
            continue;

        // Its mask: the mask layer after it, or the faint-outside mask.
        std::unique_ptr<TIELayer> TempMask;
        // The result may point into TempMask, which is why TempMask is declared outside the call
        // and lives until the end of this pass of the loop.
        TIELayer* Mask = FindLayerMask(FLayers, I, OutsideBaseMode, this, TempMask);
        TAlphaSwap Swap;
        if (Mask != nullptr) {
            if (L->DrawCache != nullptr) {
                Swap.Swap(L->Bitmap, L->DrawCache);
                // Ownership of the cached channel moves to Swap. Clearing the field leaves one
                // owner until the channel is handed back below.
                L->DrawCache = nullptr;
            } else if (auto Combined = CombineLayerMask(L, Mask, W0, H0, OutsideBaseMode, OutsideBaseValue)) {
                Swap.Swap(L->Bitmap, Combined.release());
            }
        }

        // Skipped layers leave First set, so the background waits for the first layer that is
        // really drawn. It has to be painted before that layer, or it would cover it.
        if (First && PaintBackground)
            PaintLayerBackground(Dest, Clip, L);

        // A filter is used only for a stretched layer and while no filter delay is counting; the
        // layer's own choice goes before the view's. A layer with Width and Height 0 at 100
        // percent zoom gets rfNone.
        const bool Stretched = L->Width != 0 || L->Height != 0 || FZoomPercentX != 100 || FZoomPercentY != 100;
        const TResampleFilter Filter =
            FFilterDelayCount < 1 && Stretched ? (L->UseResampleFilter ? L->ResampleFilter : FZoomFilter) : rfNone;

        // A lone layer without size or position of its own, or layers that share one size, can use
        // the view's visible rectangle as it stands. The others need their edges mapped one by
        // one.
        const bool OwnGeometry =
            !LayersShareSize && (LayersCount() > 1 || L->Width != 0 || L->Height != 0 || L->PosX != 0 || L->PosY != 0);
        if (OwnGeometry) {
            // Turning overwrites the layer's position and size for the drawing below. Kept writes
            // the old values back when this block ends, so it must outlive DrawLayerOwnGeometry.
            TKeptGeometry Kept;
            std::unique_ptr<TIEBitmap> Rotated;
            TIEBitmap* Source = L->Bitmap;
            if (L->Rotate() != 0) {
                Kept.Keep(L);
                Rotated = RotateLayerForDrawing(L);
                // When the turn fails, Source is still the layer's bitmap and the geometry is
                // untouched, so the layer is drawn unturned.
                if (Rotated) {
                    Source = Rotated.get();
                    // Corners in client pixels, from the kept position.
                    const double ZX = FZoomPercentX / 100.0, ZY = FZoomPercentY / 100.0;
                    // Example for one corner: X 7 at 150 percent is 10.5, cut to 10; with
                    // FImageLeft 10 and FViewOriginX 4 it lands on client column 16.
                    PlaceTurnedLayer(L, Kept, *Rotated, [&](int32_t X, int32_t Y) {
                        return TPoint{Trunc(double(X) * ZX) + FImageLeft - FViewOriginX,
                                      Trunc(double(Y) * ZY) + FImageTop - FViewOriginY};
                    });
                }
            }
            // The lens is filled just before it is drawn, when Dest already holds the layers
            // below. The base has none below it and is left out.
            if (I > 0 && L->LensOn && L->LensFactor >= 1)
                ComposeLens(Dest, L, Filter);
            DrawLayerOwnGeometry(Dest, Rows, I, Source, Filter, First, Clip);
        } else {
            TIERectangle C;
            if (Clip != nullptr)
                C = {Clip->Left, Clip->Top, Clip->Right, Clip->Bottom};
            std::vector<int32_t> Columns, RowTable;
            L->Bitmap->RenderBitmap(Dest, Rows, Columns, RowTable, Clip != nullptr ? &C : nullptr, FImageLeft,
                                    FImageTop, FVisibleScreenWidth, FVisibleScreenHeight, FVisibleLeft, FVisibleTop,
                                    FVisibleColumns, FVisibleRows, FEnableAlphaChannel,
                                    First && FBackgroundStyle == iebsSolid, L->Transparency, Filter, true,
                                    TIEBlendOperation(L->BlendMode));
            // Records the same fields that DrawLayerOwnGeometry sets on the other path, so later
            // readers need not know which path drew the layer.
            L->ScreenRect = Rect(FImageLeft, FImageTop, FImageLeft + FVisibleScreenWidth,
                                 FImageTop + FVisibleScreenHeight);
            L->DrawDestX = FImageLeft;
            L->DrawDestY = FImageTop;
            L->DrawDestWidth = FVisibleScreenWidth;
            L->DrawDestHeight = FVisibleScreenHeight;
            L->DrawSrcX = FVisibleLeft;
            L->DrawSrcY = FVisibleTop;
            L->DrawSrcWidth = FVisibleColumns;
            L->DrawSrcHeight = FVisibleRows;
        }
        if (I == FCurrentLayer)
            FCurrentLayerDrawn = true;

        if (Decorations) {
            DrawLayerDecorations(Dest, I);
            // Box and grips went through the canvas: its pixels reach the
            // rows before the next layer is drawn into them.
            if (Dest->GetLocation() == ieTBitmap)
                Dest->SyncFromVclBitmap();
        }

        // The combined alpha stays as the layer's cache until the next
        // layout pass; the temporary mask goes.
        if (Mask != nullptr) {
            // The layer must have its own alpha back before the next pass. The comparison keeps
            // the channel from being deleted when it already is the cache.
            TIEBitmap* Shown = Swap.Restore();
            if (Shown != nullptr && Shown != L->DrawCache) {
                delete L->DrawCache;
                L->DrawCache = Shown;
            }
        }
        First = false;
    }

    // Runs after the loop, so upper layers that reach beyond the base are marked too. Mode 1 is
    // handled per layer through the mask instead.
    if ((OutsideBaseMode == 2 || OutsideBaseMode == 3) && !FLayers.empty()) {
        const TIELayer* Base = FLayers.front();
        const TRect Inside = Bounds(Base->DrawDestX, Base->DrawDestY, Base->DrawDestWidth, Base->DrawDestHeight);
        if (OutsideBaseMode == 2)
            MarkOutsideChecker(Dest, Inside);
        else
            LightenOutside(Dest, Inside, OutsideBaseValue);
    }
    // First is still set when every layer was skipped; the background is then painted alone.
    if (First && PaintBackground)
        PaintLayerBackground(Dest, Clip, nullptr);
    if (Decorations) {
        DrawSelectionFill(Dest, Clip);
        DrawPixelGrid(Dest);
        if (Dest->GetLocation() == ieTBitmap)
            Dest->SyncFromVclBitmap();
    }
}

// Turns the layer at its display size, not its bitmap size, so an unevenly stretched layer keeps
// its shape.
std::unique_ptr<TIEBitmap> TVevuzIzView::RotateLayerForDrawing(TIELayer* L)
{
    return RotateLayerPixels(L->Bitmap, L->GetWidth(), L->GetHeight(), L->Rotate());
}

void TVevuzIzView::DrawLayerOwnGeometry(TIEBitmap* Dest, std::vector<uint8_t*>& Rows, int32_t Index,
                                        TIEBitmap* Source, TResampleFilter Filter, bool First, const TRect* Clip)
{
    TIELayer* L = FLayers[size_t(Index)];
    // A screen edge corrected once so that it maps back onto the image edge.
    auto EdgeX = [this](int32_t ImageX) {
        // Rounding can make an edge map back to a neighbouring pixel. If image column 10 gives
        // screen 14 and 14 maps back to 9, the edge moves to 15.
        int32_t V = BitmapToScreenX(ImageX);
        const int32_t Back = ScreenToBitmapX(V);
        if (Back < ImageX)
            ++V;
        else if (Back > ImageX)
            --V;
        return V;
    };
    auto EdgeY = [this](int32_t ImageY) {
        int32_t V = BitmapToScreenY(ImageY);
        const int32_t Back = ScreenToBitmapY(V);
        if (Back < ImageY)
            ++V;
        else if (Back > ImageY)
            --V;
        return V;
    };
    // Summed in 64 bits, because position plus size can pass the 32-bit range. Such a layer is
    // left out before its recorded rectangles change.
    const int64_t Right = int64_t(L->PosX) + L->GetWidth(), Bottom = int64_t(L->PosY) + L->GetHeight();
    if (Right > INT32_MAX || Bottom > INT32_MAX)
        return;
    int32_t V = EdgeX(L->PosX), U = EdgeY(L->PosY);
    // The size is the difference of two mapped edges, not a scaled width. A layer ending at image
    // column 50 and one starting there share the same screen edge.
    int32_t DW = EdgeX(int32_t(Right)) - V, DH = EdgeY(int32_t(Bottom)) - U;
    const int32_t BW = Source->GetWidth(), BH = Source->GetHeight();
    int32_t SX = 0, SY = 0, SW = BW, SH = BH;
    // Taken before clipping, so ScreenRect covers the full layer while the DrawDest fields below
    // hold the part drawn.
    L->ScreenRect = Rect(V, U, V + DW, U + DH);

    if (L->ClipToBase && DW > 0 && DH > 0) {
        const int32_t W0 = FLayers.front()->Bitmap->GetWidth(), H0 = FLayers.front()->Bitmap->GetHeight();
        const int32_t RW = L->ScreenRect.Width(), RH = L->ScreenRect.Height();
        if (ScreenToBitmapX(V) < 0 && L->GetWidth() > 0) {
            // The part left of the base, converted to source pixels. A 200-pixel bitmap shown 100
            // wide at PosX -20 skips 200 / 100 * 20 = 40 columns and keeps 160.
            SX = Trunc(double(BW) / L->GetWidth() * -double(L->PosX));
            const int32_t NewV = BitmapToScreenX(0);
            // The width shrinks by as much as the left edge moves, so the right edge stays in
            // place.
            DW -= NewV - V;
            V = NewV;
            SW = BW - SX;
        }
        if (ScreenToBitmapX(V + DW) > W0) {
            DW = BitmapToScreenX(W0) - V;
            // RW is the unclipped screen width, which keeps the scale right after a cut on the
            // left. With 200 source pixels over 100 screen pixels, a DW of 60 takes 120.
            SW = Trunc(double(BW) / RW * DW);
        }
        if (ScreenToBitmapY(U) < 0 && L->GetHeight() > 0) {
            SY = Trunc(double(BH) / L->GetHeight() * -double(L->PosY));
            const int32_t NewU = BitmapToScreenY(0);
            DH -= NewU - U;
            U = NewU;
            SH = BH - SY;
        }
        if (ScreenToBitmapY(U + DH) > H0) {
            DH = BitmapToScreenY(H0) - U;
            SH = Trunc(double(BH) / RH * DH);
        }
    }

    TIERectangle C;
    if (Clip != nullptr)
        C = {Clip->Left, Clip->Top, Clip->Right, Clip->Bottom};
    std::vector<int32_t> Columns, RowTable;
    Source->RenderBitmap(Dest, Rows, Columns, RowTable, Clip != nullptr ? &C : nullptr, V, U, DW, DH, SX, SY, SW, SH,
                         FEnableAlphaChannel, First && FBackgroundStyle == iebsSolid, L->Transparency, Filter, true,
                         TIEBlendOperation(L->BlendMode));
    L->DrawDestX = V;
    L->DrawDestY = U;
    L->DrawDestWidth = DW;
    L->DrawDestHeight = DH;
    L->DrawSrcX = SX;
    L->DrawSrcY = SY;
    L->DrawSrcWidth = SW;
    L->DrawSrcHeight = SH;
}

// Refills the lens layer's bitmap with a magnified piece of the picture and shapes its alpha.
// DrawLayers then draws it like an ordinary layer.
void TVevuzIzView::ComposeLens(TIEBitmap* Dest, TIELayer* L, TResampleFilter Filter)
{
    TIEBitmap* B = L->Bitmap;
    // Brings the bitmap to the layer's display size, but not while FDraggedGrip is nonzero.
    if (FDraggedGrip == 0 && L->Width > 0 && L->Height > 0 &&
        (B->GetWidth() != L->Width || B->GetHeight() != L->Height)) {
        B->SetWidth(L->Width);
        B->SetHeight(L->Height);
    }
    const int32_t BW = B->GetWidth(), BH = B->GetHeight();
    if (BW < 1 || BH < 1)
        return;
    const double ZX = FZoomPercentX / 100.0, ZY = FZoomPercentY / 100.0;
    // Size of the magnified area in screen pixels. A 200-pixel lens at 50 percent zoom covers 100
    // screen pixels; factor 2 gives 200 / (2 / 0.5) = 50, shown twice as large.
    const int32_t SW = Trunc(BW / (L->LensFactor / ZX)), SH = Trunc(BH / (L->LensFactor / ZY));
    const int32_t CX = BitmapToScreenX(L->PosX) + Trunc(BW * ZX / 2);
    const int32_t CY = BitmapToScreenY(L->PosY) + Trunc(BH * ZY / 2);
    // The area is centred on the lens, so the point under its middle stays in the middle.
    const int32_t Left = CX - SW / 2, Top = CY - SH / 2;
    if (SW < 1 || SH < 1)
        return;
    if (B->GetPixelFormat() != ie24RGB)
        B->SetPixelFormat(ie24RGB);
    if (L->LensSource == 1) {
        // What the layers below have drawn, magnified.
        B->SetLocation(ieTBitmap);
        std::vector<uint8_t*> Rows;
        std::vector<int32_t> Columns, RowTable;
        Dest->RenderBitmap(B, Rows, Columns, RowTable, nullptr, 0, 0, BW, BH, Left, Top, SW, SH, false, false, 255,
                           Filter, true, ieboCopy);
    } else {
        TIEBitmap* Base = FLayers.front()->Bitmap;
        const int32_t W0 = Base->GetWidth(), H0 = Base->GetHeight();
        const int32_t X1 = ScreenToBitmapX(Left), Y1 = ScreenToBitmapY(Top);
        const int32_t X2 = ScreenToBitmapX(Left + SW), Y2 = ScreenToBitmapY(Top + SH);
        const int32_t Width = X2 - X1 + 1, Height = Y2 - Y1 + 1;
        // Copies only when the area lies well inside the base: with W0 100 and Width 20, X1 must
        // be 0 to 79. Otherwise the lens keeps its earlier pixels.
        if (X1 >= 0 && Y1 >= 0 && X1 < W0 - Width && Y1 < H0 - Height && Width < W0 && Height < H0) {
            B->Fill(0);
            if (B->GetLocation() == ieFile)
                B->SetLocation(ieMemory);
            Base->DrawToTIEBitmap(B, 0, 0, BW, BH, X1, Y1, Width, Height, 255, Filter);
        }
    }
    ShapeLensAlpha(B, L->LensShape);
}
