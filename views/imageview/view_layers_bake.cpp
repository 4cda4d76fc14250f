// TVevuzIzView: rendering the layers into one bitmap, flattening, and
// baking pending sizes, rotations and crops into the layers' bitmaps.

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/bitmap/iebitmap.h"
#include "core/geometry/vector_geometry.h"
#include "platform/system/rounding.h"
#include "processing/component/vevuzizproc.h"
#include "processing/geometry/geometry_routines.h"
#include "views/imageview/vevuzizview.h"
#include "views/layers/ielayer.h"

// Draws the visible stack at 100% into Bitmap, which is resized to the union of the base layer and
// the layers without ClipToBase. With a 100x80 base at 0,0 and a 50x50 layer at -20,60, OX is 20
// and B is 110, so the result is 120x110. A null Bitmap or an empty stack returns before anything
// is touched.
void TVevuzIzView::RenderLayersTo(TIEBitmap* Bitmap)
{
    if (Bitmap == nullptr || FLayers.empty())
        return;
    SyncLayers();
    const TIELayer* Base = FLayers.front();
    int64_t R = int64_t(Base->PosX) + Base->GetWidth();
    int64_t B = int64_t(Base->PosY) + Base->GetHeight();
    int64_t OX = 0, OY = 0;
    for (const TIELayer* L : FLayers) {
        if (L->ClipToBase)
            continue;
        R = std::max<int64_t>(R, int64_t(L->PosX) + L->GetWidth());
        B = std::max<int64_t>(B, int64_t(L->PosY) + L->GetHeight());
        // OX and OY start at 0 and grow only for negative positions, so the union keeps the
        // origin: a base at PosX 10 has ten columns of margin on its left.
        OX = std::max<int64_t>(OX, -int64_t(L->PosX));
        OY = std::max<int64_t>(OY, -int64_t(L->PosY));
    }
    const int64_t W = R + OX, H = B + OY;
    // The sums are 64-bit so that a position plus a size cannot wrap; the range is tested here,
    // before the casts to int32_t.
    if (W < 1 || H < 1 || W > INT32_MAX || H > INT32_MAX)
        return;
    if (Bitmap->IsEmpty())
        Bitmap->Allocate(1, 1, ie24RGB);
    if (Bitmap->GetPixelFormat() != ie24RGB)
        Bitmap->SetPixelFormat(ie24RGB);
    Bitmap->ResizeCanvas(int32_t(W), int32_t(H), double(ColorToRGB(Background())), 255, 0, 0);
    // A canvas that did not reach the wanted size, or one held in a file, ends the call before any
    // field of the view has been changed.
    if (Bitmap->GetWidth() != W || Bitmap->GetHeight() != H || Bitmap->GetLocation() == ieFile)
        return;

    // Drawn at 100% from the union's corner; the view's own state is put
    // back afterwards.
    const double ZX = FZoomPercentX, ZY = FZoomPercentY;
    const int32_t VX = FViewOriginX, VY = FViewOriginY, IL = FImageLeft, IT = FImageTop;
    const int32_t SW = FShownWidth, SH = FShownHeight, ZW = FZoomedWidth, ZH = FZoomedHeight;
    const int32_t IW = FImageWidth, IH = FImageHeight;
    const bool Offscreen = FOffscreenRendering;
    StoreZoomX(100);
    StoreZoomY(100);
    FViewOriginX = FViewOriginY = 0;
    // The image is shifted by the overhang, so a layer at PosX -20 with OX 20 starts at column 0.
    FImageLeft = int32_t(OX);
    FImageTop = int32_t(OY);
    FImageWidth = Base->Bitmap->GetWidth();
    FImageHeight = Base->Bitmap->GetHeight();
    FZoomedWidth = FShownWidth = FImageWidth;
    FZoomedHeight = FShownHeight = FImageHeight;
    std::vector<uint8_t*> Rows;
    DrawLayers(Bitmap, &Rows, false, false, nullptr);
    StoreZoomX(ZX);
    StoreZoomY(ZY);
    FViewOriginX = VX;
    FViewOriginY = VY;
    FImageLeft = IL;
    FImageTop = IT;
    FShownWidth = SW;
    FShownHeight = SH;
    FZoomedWidth = ZW;
    FZoomedHeight = ZH;
    FImageWidth = IW;
    FImageHeight = IH;
    FOffscreenRendering = Offscreen;
    FInvalidateOnUpdate = false;
    Update();
    FInvalidateOnUpdate = true;
}

void TVevuzIzView::FlattenLayers()
{
    SyncLayers();
    // The picture is rendered into a bitmap of its own, because ClearLayers below disposes of the
    // layers it is made from. This first size is only a start; RenderLayersTo changes it to the
    // union.
    auto Flat = std::make_unique<TIEBitmap>();
    Flat->Allocate(std::max(FIEBitmap->GetWidth(), 1), std::max(FIEBitmap->GetHeight(), 1), ie24RGB);
    Flat->SetLocation(ieMemory);
    Flat->Fill(double(ColorToRGB(Background())));
    RenderLayersTo(Flat.get());
    LockUpdate();
    ClearLayers();
    FIEBitmap->Assign(Flat.get());
    UnlockUpdate();
}

// Resamples the bitmaps to the pending Width and Height; -1 takes every layer, and a layer with
// both at 0 has nothing pending. A 200x100 bitmap shown at 50x25 really becomes 50x25 pixels.
void TVevuzIzView::ApplyLayerSizes(int32_t Index)
{
    const int32_t Old = FCurrentLayer;
    auto Proc = std::make_unique<TVevuzIzProc>(nullptr);
    Proc->AutoUndo = false;
    for (int32_t I = 0; I < LayersCount(); ++I) {
        TIELayer* L = FLayers[size_t(I)];
        if ((L->Width == 0 && L->Height == 0) || (Index != -1 && Index != I))
            continue;
        SetCurrentLayer(I);
        // A layer's own filter wins over the view's zoom filter, but only when the layer asks for
        // it.
        const TResampleFilter Filter = L->UseResampleFilter ? L->ResampleFilter : FZoomFilter;
        Proc->AttachBitmap(L->Bitmap);
        Proc->Resample(L->GetWidth(), L->GetHeight(), Filter);
        // Cleared only after Resample, whose arguments come from these fields; from here the
        // bitmap's own size counts.
        L->Width = L->Height = 0;
    }
    SetCurrentLayer(Old);
}

void TVevuzIzView::CropLayersToOpaque(int32_t Index)
{
    auto Proc = std::make_unique<TVevuzIzProc>(nullptr);
    Proc->AutoUndo = false;
    for (int32_t I = 0; I < LayersCount(); ++I) {
        if (Index != -1 && Index != I)
            continue;
        TIELayer* L = FLayers[size_t(I)];
        Proc->AttachBitmap(L->Bitmap);
        Proc->CropTransparency();
    }
    Update();
}

// Turns the pixels of each layer that has an angle, then moves the layer so that the picture stays
// where its turned outline stood. Index -1 takes every layer.
void TVevuzIzView::ApplyLayerRotations(int32_t Index)
{
    const int32_t Old = FCurrentLayer;
    auto Proc = std::make_unique<TVevuzIzProc>(nullptr);
    Proc->AutoUndo = false;
    Proc->SetBackground(Background());
    for (int32_t I = 0; I < LayersCount(); ++I) {
        TIELayer* L = FLayers[size_t(I)];
        if (L->Rotate() == 0 || (Index != -1 && Index != I))
            continue;
        // Sizes go first, so that W, H and the pivot are measured in the pixels that Rotate works
        // on. The call also puts the earlier current layer back, which is why SetCurrentLayer
        // follows it.
        ApplyLayerSizes(I);
        SetCurrentLayer(I);
        const int32_t W = L->GetWidth(), H = L->GetHeight();
        const int32_t PX = L->PosX, PY = L->PosY;
        // The result is dropped: the call is here for the bitmap to have its alpha channel before
        // the turn, as the crop below goes by opacity.
        L->Bitmap->GetAlphaChannel();
        Proc->AttachBitmap(L->Bitmap);
        Proc->Rotate(L->Rotate(), RotateAntialias, RotateAntialiasMode, -1);
        // The smallest corner after the turn tells how far the top left moves. A 100x50 layer
        // turned 90 degrees about its middle (50,25) spans 25..75 by -25..75, so its position
        // changes by 25,-25.
        TPoint Pts[4] = {{0, 0}, {W, 0}, {W, H}, {0, H}};
        RotatePointsDeg(Pts, 3, Trunc(W * L->PivotX), Trunc(H * L->PivotY), L->Rotate());
        int32_t MinX = Pts[0].X, MinY = Pts[0].Y;
        for (const TPoint& P : Pts) {
            MinX = std::min(MinX, P.X);
            MinY = std::min(MinY, P.Y);
        }
        L->PosX = PX + MinX;
        L->PosY = PY + MinY;
        L->Width = L->Height = 0;
        // Reset after both Rotate and RotatePointsDeg have read the angle; at 0 a second call
        // skips the layer.
        L->SetRotate(0);
        TRect Opaque;
        GetOpaqueBounds(L->Bitmap, Opaque);
        // The bounds are inclusive, so equal edges still mean one pixel. Inverted bounds leave
        // bitmap and position alone.
        if (Opaque.Right >= Opaque.Left && Opaque.Bottom >= Opaque.Top) {
            CropBitmap(L->Bitmap, Opaque.Left, Opaque.Top, Opaque.Right, Opaque.Bottom);
            // Columns cut off at the left are added to the position: with Left at 3 the layer
            // moves 3 to the right and the remaining pixels stay put.
            L->PosX += Opaque.Left;
            L->PosY += Opaque.Top;
        }
    }
    SetCurrentLayer(Old);
    Update();
}

// ---------------------------------------------------------------------------
// Picking and grips

int32_t TVevuzIzView::LayerAt(int32_t X, int32_t Y, bool UsePickable)
{
    // Searched from the end of the list down to the base, so where layers overlap the highest
    // index wins.
    for (int32_t I = LayersCount() - 1; I >= 0; --I) {
        TIELayer* L = FLayers[size_t(I)];
        // Pickable counts only when both the view and the caller ask for it.
        if (!L->Visible || (HonourPickable && UsePickable && !L->Pickable))
            continue;
        const TRect& R = L->ScreenRect;
        if (X < R.Left || X > R.Right || Y < R.Top || Y > R.Bottom)
            continue;
        if (!L->Bitmap->HasAlphaChannel() || FSelectionOptions.Contains(iesoSelectTranspLayers))
            return I;
        const int32_t BW = L->Bitmap->GetWidth(), BH = L->Bitmap->GetHeight();
        if (BW < 1 || BH < 1)
            continue;
        // The edges of ScreenRect are part of the hit area, so a point on them may map just
        // outside the bitmap; the clamp keeps the alpha lookup in range.
        const int32_t LX = std::clamp(ScreenToLayerX(I, X), 0, BW - 1);
        const int32_t LY = std::clamp(ScreenToLayerY(I, Y), 0, BH - 1);
        // A fully transparent pixel does not stop the search: the layers below get their turn.
        if (L->Bitmap->GetAlphaChannel()->GetPixel8(LX, LY) != 0)
            return I;
    }
    return -1;
}

// Unlike LayerAt, this looks at neither alpha nor Pickable, and it tests a turned layer by its
// real outline.
bool TVevuzIzView::IsInsideLayer(int32_t X, int32_t Y, int32_t Index)
{
    if (Index < 0 || Index >= LayersCount())
        return false;
    const TIELayer* L = FLayers[size_t(Index)];
    if (!L->Visible)
        return false;
    if (L->Rotate() != 0)
        return PointInPolygon(X, Y, L->Corners, 3);
    const TRect& R = L->ScreenRect;
    return X >= R.Left && X <= R.Right && Y >= R.Top && Y <= R.Bottom;
}

// Fills the corners clockwise from the top left (0 to 3), then left, right, top and bottom (4 to
// 7), then the pivot (8). LayerGripAt returns these plus one and ResizeLayerByGrip switches on
// that number, so the order must not change. Index must name an existing layer.
void TVevuzIzView::ComputeLayerGrips(int32_t Index, TRect (&Rects)[9])
{
    const TIELayer* L = GetLayer(Index);
    const int32_t S = LayerGripHalfSize;
    TPoint P[9];
    if (L->Rotate() == 0) {
        const TRect& R = L->ScreenRect;
        const int32_t MX = int32_t((int64_t(R.Left) + R.Right) / 2), MY = int32_t((int64_t(R.Top) + R.Bottom) / 2);
        P[0] = {R.Left, R.Top};
        P[1] = {R.Right, R.Top};
        P[2] = {R.Right, R.Bottom};
        P[3] = {R.Left, R.Bottom};
        P[4] = {R.Left, MY};
        P[5] = {R.Right, MY};
        P[6] = {MX, R.Top};
        P[7] = {MX, R.Bottom};
    } else {
        const TPoint* C = L->Corners;
        auto Mid = [](TPoint A, TPoint B) {
            return TPoint{int32_t((int64_t(A.X) + B.X) / 2), int32_t((int64_t(A.Y) + B.Y) / 2)};
        };
        for (int K = 0; K < 4; ++K)
            P[K] = C[K];
        P[4] = Mid(C[0], C[3]);
        P[5] = Mid(C[1], C[2]);
        P[6] = Mid(C[0], C[1]);
        P[7] = Mid(C[2], C[3]);
    }
    // The pivot is a fraction of the bitmap, not of the pending size, since LayerToScreenX and
    // LayerToScreenY are given bitmap pixels.
    P[8] = {LayerToScreenX(Index, Round(L->Bitmap->GetWidth() * L->PivotX)),
            LayerToScreenY(Index, Round(L->Bitmap->GetHeight() * L->PivotY))};
    for (int K = 0; K < 9; ++K)
        Rects[K] = Rect(P[K].X - S, P[K].Y - S, P[K].X + S, P[K].Y + S);
}

uint8_t TVevuzIzView::LayerGripAt(int32_t X, int32_t Y)
{
    if (GetCurrentLayerObject() == nullptr)
        return 0;
    TRect Rects[9];
    ComputeLayerGrips(FCurrentLayer, Rects);
    // The pivot's grip can be hit only while layers may be rotated.
    const int Last = FMouseInteract.Contains(miRotateLayers) ? 9 : 8;
    // The first match wins, so on a layer small enough for grips to overlap a corner goes before a
    // side.
    for (int K = 0; K < Last; ++K) {
        const TRect& R = Rects[K];
        if (X >= R.Left && X <= R.Right && Y >= R.Top && Y <= R.Bottom)
            return uint8_t(K + 1);
    }
    return 0;
}
