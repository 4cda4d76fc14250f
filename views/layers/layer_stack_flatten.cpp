// Flattening a stack of layers without a view. The view draws its layers
// through its coordinate tables; at 100% with the union's corner as the
// image's place those are plain offsets, so here a layer's screen position
// is its image position plus the union's offset (OX, OY), and every pixel
// step goes through the same renderer and compositing routines.

#include "views/layers/layer_stack_flatten.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "core/bitmap/iebitmap.h"
#include "core/util/untrusted_input.h"
#include "platform/system/rounding.h"
#include "views/imageview/view_compose_routines.h"
#include "views/layers/ielayer.h"

namespace {

// The size of the picture that holds all layers, and how far they reach left of and above image
// position 0,0. OX and OY are never negative.
struct TUnion {
    int64_t Width = 0, Height = 0, OX = 0, OY = 0;
};

// A 100 x 80 base at 0,0 and a 50 x 50 layer at -20,60 give R 100, B 110, OX 20 and OY 0, hence
// 120 x 110. The list must not be empty. Sums are made in 64 bits, as a position plus a size can
// pass the int32_t range.
TUnion LayerUnion(const std::vector<TIELayer*>& Layers)
{
    const TIELayer* Base = Layers.front();
    int64_t R = int64_t(Base->PosX) + Base->GetWidth();
    int64_t B = int64_t(Base->PosY) + Base->GetHeight();
    TUnion U;
    for (const TIELayer* L : Layers) {
        // Such a layer is cut to the base when drawn, so it cannot widen the picture.
        if (L->ClipToBase)
            continue;
        R = std::max<int64_t>(R, int64_t(L->PosX) + L->GetWidth());
        B = std::max<int64_t>(B, int64_t(L->PosY) + L->GetHeight());
        U.OX = std::max<int64_t>(U.OX, -int64_t(L->PosX));
        U.OY = std::max<int64_t>(U.OY, -int64_t(L->PosY));
    }
    U.Width = R + U.OX;
    U.Height = B + U.OY;
    return U;
}

// A combined alpha shown in place of the layer's own while it is drawn.
struct TAlphaSwap {
    TIEBitmap* Bitmap = nullptr;
    TIEBitmap* Kept = nullptr;
    std::unique_ptr<TIEBitmap> Shown;
    void Swap(TIEBitmap* B, std::unique_ptr<TIEBitmap> Alpha)
    {
        Bitmap = B;
        // Fetched before the combined alpha is attached, so that the destructor can put it back.
        Kept = B->GetAlphaChannel();  // created full when missing
        Shown = std::move(Alpha);
        B->AttachAlphaChannel(Shown.get());
    }
    // Runs before Shown is destroyed, so the bitmap has its own alpha again by the time the
    // combined one is freed. If Swap was never called, there is nothing to restore.
    ~TAlphaSwap()
    {
        if (Bitmap != nullptr)
            Bitmap->AttachAlphaChannel(Kept);
    }
};

class TFlattener {
public:
    TFlattener(const std::vector<TIELayer*>& Layers, const TLayerFlattenSettings& S, TIEBitmap& Dest,
               int32_t OX, int32_t OY)
        : FLayers(Layers), FS(S), FDest(Dest), FOX(OX), FOY(OY)
    {
    }

    void Run();

private:
    bool CombineMask(int32_t Index, TIELayer* L, TAlphaSwap& Swap);
    void DrawLens(TIELayer* L, TResampleFilter Filter);
    void DrawLayer(TIELayer* L, TIEBitmap* Source, TResampleFilter Filter, bool First);

    const std::vector<TIELayer*>& FLayers;
    const TLayerFlattenSettings& FS;
    TIEBitmap& FDest;
    const int32_t FOX, FOY;
    // Shared by the DrawLayer calls, which all render into FDest; DrawLens renders into another
    // bitmap and so uses rows of its own.
    std::vector<uint8_t*> FRows;
};

// Draws from the base upward, each layer over the result so far. If the top layer or the base has
// an empty bitmap, or the top layer's alpha differs from it in size, nothing is drawn and the
// destination keeps its background.
void TFlattener::Run()
{
    TIEBitmap* Current = FLayers.back()->Bitmap;
    if (Current->GetWidth() == 0 || Current->GetHeight() == 0)
        return;
    if (Current->HasAlphaChannel()) {
        TIEBitmap* A = Current->GetAlphaChannel();
        if (A->GetWidth() != Current->GetWidth() || A->GetHeight() != Current->GetHeight())
            return;
    }
    TIEBitmap* Base = FLayers.front()->Bitmap;
    if (Base->GetWidth() == 0 || Base->GetHeight() == 0)
        return;
    const int32_t Count = int32_t(FLayers.size());
    // Cleared only after a DrawLayer call, so hidden or skipped layers do not use up the solid
    // background.
    bool First = true;
    for (int32_t I = 0; I < Count; ++I) {
        TIELayer* L = FLayers[size_t(I)];
        if (!L->Visible)
            continue;
        // Both sides must be too small: with a minimum of 8, a 3 x 100 layer is still drawn.
        if (L->Bitmap->GetWidth() < FS.MinLayerSize && L->Bitmap->GetHeight() < FS.MinLayerSize)
            continue;
        // Lives for one pass of the loop, so the layer's own alpha returns after it is drawn, on
        // the continue paths too.
        TAlphaSwap Swap;
        if (!CombineMask(I, L, Swap))
            continue;
        // The filter matters only when a display size is set. The layer's own choice then goes
        // before the general zoom filter.
        const bool Stretched = L->Width != 0 || L->Height != 0;
        const TResampleFilter Filter =
            Stretched ? (L->UseResampleFilter ? L->ResampleFilter : FS.ZoomFilter) : rfNone;
        // A lone layer with no size or position of its own takes the short path, which skips both
        // rotation and lens.
        const bool OwnGeometry = Count > 1 || L->Width != 0 || L->Height != 0 || L->PosX != 0 || L->PosY != 0;
        if (!OwnGeometry) {
            // One plain layer: drawn unturned at the union's corner.
            DrawLayer(L, L->Bitmap, Filter, First);
            First = false;
            continue;
        }
        TKeptGeometry Kept;
        std::unique_ptr<TIEBitmap> Rotated;
        TIEBitmap* Source = L->Bitmap;
        if (L->Rotate() != 0) {
            // The geometry is kept before PlaceTurnedLayer gets to work on the layer. If no
            // rotated bitmap comes back, Source stays the unturned one and the layer is drawn that
            // way.
            Kept.Keep(L);
            Rotated = RotateLayerPixels(L->Bitmap, L->GetWidth(), L->GetHeight(), L->Rotate());
            if (Rotated) {
                Source = Rotated.get();
                PlaceTurnedLayer(L, Kept, *Rotated, [&](int32_t X, int32_t Y) { return TPoint{X + FOX, Y + FOY}; });
            }
        }
        // The base has nothing beneath it to magnify. The lens has to be filled before DrawLayer
        // puts the layer's bitmap on the picture.
        if (I > 0 && L->LensOn && L->LensFactor >= 1)
            DrawLens(L, Filter);
        DrawLayer(L, Source, Filter, First);
        First = false;
    }
    // Done after the loop, because it covers what all layers drew outside the base and needs the
    // rectangle that DrawLayer recorded for the base.
    if (FS.OutsideBaseMode == 2 || FS.OutsideBaseMode == 3) {
        const TIELayer* B = FLayers.front();
        const TRect Inside = Bounds(B->DrawDestX, B->DrawDestY, B->DrawDestWidth, B->DrawDestHeight);
        if (FS.OutsideBaseMode == 2)
            MarkOutsideChecker(&FDest, Inside);
        else
            LightenOutside(&FDest, Inside, FS.OutsideBaseValue);
    }
}

// The layer's alpha combined with its mask layer (the next one) or, in the
// faint-outside mode, with an opaque mask of its own size. False when the
// layer cannot be drawn at all.
bool TFlattener::CombineMask(int32_t I, TIELayer* L, TAlphaSwap& Swap)
{
    // Holds a mask made just for this layer. Mask may point into it, so it has to live until the
    // alpha has been combined.
    std::unique_ptr<TIELayer> TempMask;
    TIELayer* Mask = FindLayerMask(FLayers, I, FS.OutsideBaseMode, nullptr, TempMask);
    if (Mask == nullptr)
        return true;
    // Without its combined alpha the layer is drawn with its own, as the
    // view draws it.
    if (auto Combined = CombineLayerMask(L, Mask, FLayers.front()->Bitmap->GetWidth(),
                                         FLayers.front()->Bitmap->GetHeight(), FS.OutsideBaseMode,
                                         FS.OutsideBaseValue))
        Swap.Swap(L->Bitmap, std::move(Combined));
    return true;
}

// A lens layer's pixels become what lies below it, magnified.
void TFlattener::DrawLens(TIELayer* L, TResampleFilter Filter)
{
    TIEBitmap* B = L->Bitmap;
    // The lens bitmap is brought to the layer's display size first, so the magnified picture is
    // made at the size it is shown.
    if (L->Width > 0 && L->Height > 0 && (B->GetWidth() != L->Width || B->GetHeight() != L->Height)) {
        B->SetWidth(L->Width);
        B->SetHeight(L->Height);
    }
    const int32_t BW = B->GetWidth(), BH = B->GetHeight();
    if (BW < 1 || BH < 1)
        return;
    // The region to magnify is the layer's size divided by the factor, around the layer's middle.
    // A 200-wide lens at 50 with factor 2 and no offset gives SW 100, CX 150 and Left 100, so
    // columns 100 to 199 fill the lens.
    const int32_t SW = Trunc(BW / L->LensFactor), SH = Trunc(BH / L->LensFactor);
    const int32_t CX = L->PosX + FOX + Trunc(BW / 2.0);
    const int32_t CY = L->PosY + FOY + Trunc(BH / 2.0);
    const int32_t Left = CX - SW / 2, Top = CY - SH / 2;
    // A large factor can shrink the region to nothing.
    if (SW < 1 || SH < 1)
        return;
    if (B->GetPixelFormat() != ie24RGB)
        B->SetPixelFormat(ie24RGB);
    // FDest holds just the layers drawn so far, which are the ones below this lens; this depends
    // on Run going from the base upward.
    if (L->LensSource == 1) {
        std::vector<uint8_t*> Rows;
        std::vector<int32_t> Columns, RowTable;
        FDest.RenderBitmap(B, Rows, Columns, RowTable, nullptr, 0, 0, BW, BH, Left, Top, SW, SH, false, false, 255,
                           Filter, true, ieboCopy);
    } else {
        TIEBitmap* Base = FLayers.front()->Bitmap;
        const int32_t W0 = Base->GetWidth(), H0 = Base->GetHeight();
        // Left and Top are positions in the picture; taking the offset off gives positions in the
        // image.
        const int32_t X1 = Left - FOX, Y1 = Top - FOY;
        const int32_t Width = SW + 1, Height = SH + 1;
        // The region, one pixel larger each way, must lie wholly inside the base's bitmap;
        // otherwise the lens bitmap is neither cleared nor redrawn.
        if (X1 >= 0 && Y1 >= 0 && X1 < W0 - Width && Y1 < H0 - Height && Width < W0 && Height < H0) {
            B->Fill(0);
            if (B->GetLocation() == ieFile)
                B->SetLocation(ieMemory);
            Base->DrawToTIEBitmap(B, 0, 0, BW, BH, X1, Y1, Width, Height, 255, Filter);
        }
    }
    ShapeLensAlpha(B, L->LensShape);
}

void TFlattener::DrawLayer(TIELayer* L, TIEBitmap* Source, TResampleFilter Filter, bool First)
{
    // Added in 64 bits; a layer whose far edge passes the int32_t range is left out.
    const int64_t Right = int64_t(L->PosX) + L->GetWidth(), Bottom = int64_t(L->PosY) + L->GetHeight();
    if (Right > INT32_MAX || Bottom > INT32_MAX)
        return;
    // V is the left edge and U the top edge in the destination.
    int32_t V = L->PosX + FOX, U = L->PosY + FOY;
    int32_t DW = L->GetWidth(), DH = L->GetHeight();
    const int32_t BW = Source->GetWidth(), BH = Source->GetHeight();
    int32_t SX = 0, SY = 0, SW = BW, SH = BH;
    // Set before any clipping, so it spans the whole layer, while the DrawDest fields below hold
    // the part really drawn.
    L->ScreenRect = Rect(V, U, V + DW, U + DH);
    // Cuts the target to the base and the source in proportion. A 200-wide bitmap shown 100 wide
    // at -20, over a 60-wide base with no offset, first gives SX 40, DW 80 and SW 160; the right
    // edge then brings DW to 60 and SW to 120.
    if (L->ClipToBase && DW > 0 && DH > 0) {
        const int32_t W0 = FLayers.front()->Bitmap->GetWidth(), H0 = FLayers.front()->Bitmap->GetHeight();
        // The uncut size is kept because the scale is bitmap pixels per displayed pixel, and DW
        // and DH may already be shortened when the second cut uses it.
        const int32_t RW = DW, RH = DH;
        if (L->PosX < 0 && L->GetWidth() > 0) {
            SX = Trunc(double(BW) / L->GetWidth() * -double(L->PosX));
            DW -= FOX - V;
            V = FOX;
            SW = BW - SX;
        }
        if (V + DW - FOX > W0) {
            DW = W0 + FOX - V;
            SW = Trunc(double(BW) / RW * DW);
        }
        if (L->PosY < 0 && L->GetHeight() > 0) {
            SY = Trunc(double(BH) / L->GetHeight() * -double(L->PosY));
            DH -= FOY - U;
            U = FOY;
            SH = BH - SY;
        }
        if (U + DH - FOY > H0) {
            DH = H0 + FOY - U;
            SH = Trunc(double(BH) / RH * DH);
        }
    }
    std::vector<int32_t> Columns, RowTable;
    Source->RenderBitmap(&FDest, FRows, Columns, RowTable, nullptr, V, U, DW, DH, SX, SY, SW, SH,
                         FS.EnableAlphaChannel, First && FS.SolidBackground, L->Transparency, Filter, true,
                         TIEBlendOperation(L->BlendMode));
    // Flattening writes its geometry back into the layers it is given; Run reads the base's
    // rectangle again at the end.
    L->DrawDestX = V;
    L->DrawDestY = U;
    L->DrawDestWidth = DW;
    L->DrawDestHeight = DH;
    L->DrawSrcX = SX;
    L->DrawSrcY = SY;
    L->DrawSrcWidth = SW;
    L->DrawSrcHeight = SH;
}

}  // namespace

bool FlattenedLayerSize(const std::vector<TIELayer*>& Layers, int32_t& Width, int32_t& Height)
{
    // Both sizes stay 0 whenever the result is false.
    Width = Height = 0;
    if (Layers.empty())
        return false;
    for (const TIELayer* L : Layers)
        if (L == nullptr || L->Bitmap == nullptr)
            return false;
    const TUnion U = LayerUnion(Layers);
    // Positions and display sizes come from files: the picture they span
    // is held to what any reader may allocate.
    if (U.Width > INT32_MAX || U.Height > INT32_MAX || IECheckedImageBytes(U.Width, U.Height, 24) < 0)
        return false;
    // The limits above make these conversions lossless.
    Width = int32_t(U.Width);
    Height = int32_t(U.Height);
    return true;
}

// Builds the picture in a bitmap of its own and assigns it at the end, so Out is untouched when
// the size is refused or the allocation fails.
bool FlattenLayerStack(const std::vector<TIELayer*>& Layers, const TLayerFlattenSettings& Settings, TIEBitmap& Out)
{
    int32_t W = 0, H = 0;
    if (!FlattenedLayerSize(Layers, W, H))
        return false;
    const TUnion U = LayerUnion(Layers);
    TIEBitmap Flat;
    Flat.SetLocation(ieMemory);
    if (!Flat.Allocate(W, H, ie24RGB))
        return false;
    // The background has to be laid down first, as it shows wherever no layer covers the picture.
    Flat.Fill(double(ColorToRGB(Settings.Background)));
    TFlattener(Layers, Settings, Flat, int32_t(U.OX), int32_t(U.OY)).Run();
    Out.Assign(&Flat);
    return true;
}
