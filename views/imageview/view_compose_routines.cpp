// Pixel routines of the layer compositing.

#include "views/imageview/view_compose_routines.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "core/geometry/vector_geometry.h"
#include "core/resample/resample_fast.h"
#include "platform/system/rounding.h"
#include "processing/geometry/geometry_routines.h"
#include "views/layers/ielayer.h"

namespace {

// Mask index of each layer index along one axis; -1 outside the mask,
// -2 outside the base layer (with the faint-outside mode).
std::vector<int32_t> MaskAxis(int32_t Count, int32_t LayerPos, int32_t LayerSize, int32_t MaskPos,
                              int32_t MaskSize, int32_t MaskPixels, int32_t BaseSize, bool OutsideBase)
{
    // Entries start as "outside the mask", so an empty mask returns a list of -1 and a Count of 0
    // an empty list.
    std::vector<int32_t> Out(size_t(std::max(Count, 0)), -1);
    if (Count <= 0 || MaskPixels <= 0 || MaskSize == 0)
        return Out;
    // Both steps are in image pixels, per layer pixel and per mask pixel. With 100 layer pixels
    // over 200 from position 10, and 25 mask pixels over 50 from position 50, index 30 lies at 70
    // and gives (70 - 50) / 2 = mask index 10.
    const double Step = double(LayerSize) / Count;
    const double MaskStep = double(MaskSize) / MaskPixels;
    for (int32_t I = 0; I < Count; ++I) {
        const double Image = LayerPos + I * Step;
        // Tested before the mask, so a place outside the base is marked -2 even where the mask
        // covers it.
        if (OutsideBase && (Image < 0 || Image >= BaseSize)) {
            Out[size_t(I)] = -2;
            continue;
        }
        const double M = (Image - MaskPos) / MaskStep;
        // Drops far values before rounding, which keeps the result within the integer range.
        // Values that round to -1 or to MaskPixels are caught by the next test.
        if (M < -1 || M > double(MaskPixels))
            continue;
        const int32_t K = Round(M);
        if (K >= 0 && K < MaskPixels)
            Out[size_t(I)] = K;
    }
    return Out;
}

// Applies F to every pixel of Dest outside Inside (F gets the pixel and its
// column and row).
template <typename Fn>
void ForEachOutside(TIEBitmap* Dest, const TRect& Inside, bool EdgesInside, Fn F)
{
    // Pixels are addressed as three bytes each, so bitmaps of other formats are left unchanged.
    if (Dest == nullptr || Dest->GetPixelFormat() != ie24RGB)
        return;
    const int32_t W = Dest->GetWidth(), H = Dest->GetHeight();
    // Inside columns L..R and rows T..B (inclusive).
    const int64_t L = Inside.Left, T = Inside.Top;
    // EdgesInside decides whether the Right column and Bottom row are spared. For Left 10 and
    // Right 20 the spared columns are 10 to 20 when it is set, 10 to 19 when not.
    const int64_t R = EdgesInside ? int64_t(Inside.Right) : int64_t(Inside.Right) - 1;
    const int64_t B = EdgesInside ? int64_t(Inside.Bottom) : int64_t(Inside.Bottom) - 1;
    for (int32_t Y = 0; Y < H; ++Y) {
        uint8_t* Row = Dest->GetScanline(Y);
        const bool RowOutside = Y < T || Y > B;
        for (int32_t X = 0; X < W; ++X) {
            if (!RowOutside && X >= L && X <= R) {
                // Jumps to the last inside column and lets the loop step past it. The limit W - 1
                // ends the row when the rectangle reaches beyond the bitmap.
                X = int32_t(std::min<int64_t>(R, W - 1));
                continue;
            }
            F(Row + int64_t(X) * 3, X, Y);
        }
    }
}

}  // namespace

// Builds a new alpha channel of the layer's size, taking the lower of the layer's alpha and the
// mask value found through the two axis tables. Own and Mask keep their pixels; false means there
// was no usable input or no memory for the result.
bool CombineMaskAlpha(TIEBitmap* Own, TIEBitmap* Mask, const TMaskPlacement& P, TIEBitmap& Combined)
{
    if (Own == nullptr || Mask == nullptr || Own->IsEmpty())
        return false;
    const int32_t BW = Own->GetWidth(), BH = Own->GetHeight();
    if (!Combined.Allocate(BW, BH, ie8g))
        return false;
    Combined.IsAlphaChannel = true;
    const int32_t MW = Mask->IsEmpty() ? 0 : Mask->GetWidth(), MH = Mask->IsEmpty() ? 0 : Mask->GetHeight();
    const std::vector<int32_t> Cols =
        MaskAxis(BW, P.LayerPosX, P.LayerWidth, P.MaskPosX, P.MaskWidth, MW, P.BaseWidth, P.OutsideBase);
    const std::vector<int32_t> Rows =
        MaskAxis(BH, P.LayerPosY, P.LayerHeight, P.MaskPosY, P.MaskHeight, MH, P.BaseHeight, P.OutsideBase);
    // At least one byte, so the buffer exists even for an empty mask; no mask row is copied in
    // that case.
    std::vector<uint8_t> MaskRow(size_t(std::max(MW, 1)));
    for (int32_t R = 0; R < BH; ++R) {
        uint8_t* Out = Combined.GetScanline(R);
        if (Rows[size_t(R)] == -2) {
            std::fill_n(Out, BW, P.OutsideValue);
            continue;
        }
        const bool HasMaskRow = Rows[size_t(R)] >= 0;
        if (HasMaskRow)
            std::copy_n(Mask->GetScanline(Rows[size_t(R)]), MW, MaskRow.data());
        const uint8_t* In = Own->GetScanline(R);
        for (int32_t C = 0; C < BW; ++C) {
            const int32_t K = Cols[size_t(C)];
            // A place the mask does not cover counts as 0 and hides the layer there. Own alpha 200
            // under mask value 90 gives 90; a mask value of 255 leaves the 200.
            const uint8_t M = K == -2 ? P.OutsideValue : (HasMaskRow && K >= 0 ? MaskRow[size_t(K)] : 0);
            Out[C] = std::min(In[C], M);
        }
    }
    return true;
}

// Turns every second pixel grey in a checker pattern and keeps the ones between, so the picture
// outside still shows through. The Right and Bottom edges count as inside here.
void MarkOutsideChecker(TIEBitmap* Dest, const TRect& Inside)
{
    ForEachOutside(Dest, Inside, true, [](uint8_t* P, int32_t X, int32_t Y) {
        if (((X + Y) & 1) == 0)
            P[0] = P[1] = P[2] = 128;
    });
}

// Adds Value to the three colour bytes; a negative one darkens. The sum is clamped before it is
// stored, so 250 + 20 gives 255 and does not wrap round.
void LightenOutside(TIEBitmap* Dest, const TRect& Inside, int32_t Value)
{
    ForEachOutside(Dest, Inside, false, [Value](uint8_t* P, int32_t, int32_t) {
        for (int K = 0; K < 3; ++K)
            P[K] = uint8_t(std::clamp(int32_t(P[K]) + Value, 0, 255));
    });
}

// The same pattern as MarkOutsideChecker in a darker grey, but with Right and Bottom exclusive.
void DimOutsideChecker(TIEBitmap* Dest, const TRect& Inside)
{
    ForEachOutside(Dest, Inside, false, [](uint8_t* P, int32_t X, int32_t Y) {
        if (((X + Y) & 1) == 0)
            P[0] = P[1] = P[2] = 97;
    });
}

void FillInscribedEllipse(TIEBitmap* Alpha)
{
    if (Alpha == nullptr || Alpha->IsEmpty())
        return;
    const int32_t W = Alpha->GetWidth(), H = Alpha->GetHeight();
    // The centre may fall between pixels: a width of 4 gives 1.5, and columns 0 and 3 lie exactly
    // on the radius. The lower limit of 0.5 avoids a division by zero when a side is one pixel
    // long.
    const double CX = (W - 1) / 2.0, CY = (H - 1) / 2.0;
    const double RX = std::max(CX, 0.5), RY = std::max(CY, 0.5);
    for (int32_t Y = 0; Y < H; ++Y) {
        uint8_t* Row = Alpha->GetScanline(Y);
        const double DY = (Y - CY) / RY;
        for (int32_t X = 0; X < W; ++X) {
            const double DX = (X - CX) / RX;
            Row[X] = DX * DX + DY * DY <= 1.0 ? 255 : 0;
        }
    }
}

// Shape 1 gives an ellipse, all other values an opaque rectangle. The Full flag is set to match,
// because an ellipse marked as full could be copied with its corners showing.
void ShapeLensAlpha(TIEBitmap* Lens, uint8_t Shape)
{
    TIEBitmap* Alpha = Lens->GetAlphaChannel();
    if (Shape == 1)
        FillInscribedEllipse(Alpha);
    else
        Alpha->Fill(255);
    Alpha->Full = Shape != 1;
}

void StretchNearestWithAlpha(TIEBitmap* Source, TIEBitmap* Dest)
{
    StretchNearest(Source, Dest);
    // Without a source channel the destination's alpha is left as it was.
    if (!Source->HasAlphaChannel())
        return;
    TIEBitmap* SA = Source->GetAlphaChannel();
    TIEBitmap* DA = Dest->GetAlphaChannel();
    StretchNearest(SA, DA);
    // Nearest-pixel scaling adds no new values, so a fully opaque source stays fully opaque.
    DA->Full = SA->Full;
}

// Returns the turned pixels with a turned alpha channel attached, or null when a step fails. B's
// pixels are only read.
std::unique_ptr<TIEBitmap> RotateLayerPixels(TIEBitmap* B, int32_t W, int32_t H, double Angle)
{
    if (B == nullptr || W < 1 || H < 1)
        return nullptr;
    std::unique_ptr<TIEBitmap> Sized;
    TIEBitmap* Source = B;
    // The stretch comes before the turn. Turning first and stretching later would skew a layer
    // whose two sides are scaled differently.
    if (B->GetWidth() != W || B->GetHeight() != H) {
        Sized = std::make_unique<TIEBitmap>();
        if (!Sized->Allocate(W, H, B->GetPixelFormat()))
            return nullptr;
        StretchNearestWithAlpha(B, Sized.get());
        Source = Sized.get();
    }
    auto Rotated = std::make_unique<TIEBitmap>();
    if (!RotateInto(Source, Rotated.get(), 0, nullptr, {}, Angle))
        return nullptr;
    // The corners the turn uncovers are transparent.
    TIEBitmap* SourceAlpha = Source->GetAlphaChannel();
    // Alpha goes through the same turn with the same angle, so it matches the colour pixels in
    // size and position.
    auto Alpha = std::make_unique<TIEBitmap>();
    if (!RotateInto(SourceAlpha, Alpha.get(), 0, nullptr, {}, Angle))
        return nullptr;
    Alpha->IsAlphaChannel = true;
    // A quarter turn of an opaque layer stays opaque: the renderer then
    // copies instead of compositing.
    Alpha->SyncFull();
    Rotated->AttachAlphaChannel(Alpha.release());
    return Rotated;
}

// A mask layer directly above goes first. It is not used for a turned layer, because the mask is
// matched by columns and rows separately, which fits only upright rectangles. The result belongs
// to Layers or to Temp, so the caller must not delete it.
TIELayer* FindLayerMask(const std::vector<TIELayer*>& Layers, int32_t I, int32_t OutsideBaseMode, TVevuzIzView* Owner,
                        std::unique_ptr<TIELayer>& Temp)
{
    TIELayer* L = Layers[size_t(I)];
    if (size_t(I) + 1 < Layers.size() && Layers[size_t(I) + 1]->IsMask && !L->IsMask && L->Rotate() == 0)
        return Layers[size_t(I) + 1];
    if (I == 0 || OutsideBaseMode != 1)
        return nullptr;
    Temp = std::make_unique<TIELayer>(Owner, false, nullptr);
    Temp->Bitmap->Allocate(L->Bitmap->GetWidth(), L->Bitmap->GetHeight(), ie8g);
    // A full mask with the layer's own geometry hides nothing; it is there so that combining can
    // apply the value for the part outside the base.
    Temp->Bitmap->Fill(255);
    Temp->PosX = L->PosX;
    Temp->PosY = L->PosY;
    Temp->Width = L->Width;
    Temp->Height = L->Height;
    return Temp.get();
}

std::unique_ptr<TIEBitmap> CombineLayerMask(TIELayer* L, TIELayer* Mask, int32_t BaseWidth, int32_t BaseHeight,
                                            int32_t OutsideBaseMode, int32_t OutsideBaseValue)
{
    TIEBitmap* MB = Mask->Bitmap;
    // Converts the mask's bitmap in place, so a mask layer stays 8-bit grey after its first use.
    if (MB->GetPixelFormat() != ie8g)
        MB->SetPixelFormat(ie8g);
    if (MB->HasAlphaChannel())
        MB->RemoveAlphaChannel(false, clBlack);
    TMaskPlacement P;
    P.LayerPosX = L->PosX;
    P.LayerPosY = L->PosY;
    P.LayerWidth = L->GetWidth();
    P.LayerHeight = L->GetHeight();
    P.MaskPosX = Mask->PosX;
    P.MaskPosY = Mask->PosY;
    P.MaskWidth = Mask->GetWidth();
    P.MaskHeight = Mask->GetHeight();
    P.BaseWidth = BaseWidth;
    P.BaseHeight = BaseHeight;
    P.OutsideBase = OutsideBaseMode == 1;
    // Clamped before narrowing: 300 becomes 255, where a plain cast would give 44.
    P.OutsideValue = uint8_t(std::clamp(OutsideBaseValue, 0, 255));
    auto Combined = std::make_unique<TIEBitmap>();
    if (!CombineMaskAlpha(L->Bitmap->GetAlphaChannel(), MB, P, *Combined))
        return nullptr;
    return Combined;
}

// Gives the layer the upright box round its turned picture for the time of the drawing. Kept must
// already hold the unturned geometry, which is the starting point here.
void PlaceTurnedLayer(TIELayer* L, const TKeptGeometry& Kept, TIEBitmap& Turned,
                      const std::function<TPoint(int32_t X, int32_t Y)>& ToClient)
{
    // A stored size of 0 stands for the bitmap's own size.
    const int32_t W = Kept.Width != 0 ? Kept.Width : L->Bitmap->GetWidth();
    const int32_t H = Kept.Height != 0 ? Kept.Height : L->Bitmap->GetHeight();
    TPoint Pts[4] = {{0, 0}, {W, 0}, {W, H}, {0, H}};
    RotatePointsDeg(Pts, 3, Trunc(W * L->PivotX), Trunc(H * L->PivotY), L->Rotate());
    // Finds the box's top-left corner. A 100 by 50 layer turned 90 degrees about its middle (50,
    // 25) spans X 25 to 75 and Y -25 to 75, so its position moves by 25 and -25.
    int32_t MinX = Pts[0].X, MinY = Pts[0].Y;
    for (const TPoint& P : Pts) {
        MinX = std::min(MinX, P.X);
        MinY = std::min(MinY, P.Y);
    }
    // Corners keep the order of Pts, so entry 0 is still the picture's own top-left corner after
    // the turn.
    for (int K = 0; K < 4; ++K)
        L->Corners[K] = ToClient(Pts[K].X + Kept.PosX, Pts[K].Y + Kept.PosY);
    L->PosX = Kept.PosX + MinX;
    L->PosY = Kept.PosY + MinY;
    // The size comes from the turned bitmap, so its pixels match image pixels one to one.
    L->Width = Turned.GetWidth();
    L->Height = Turned.GetHeight();
}

// Must be called before the layer's geometry is changed, since it copies the values as they are
// now.
void TKeptGeometry::Keep(TIELayer* L)
{
    Layer = L;
    Width = L->Width;
    Height = L->Height;
    PosX = L->PosX;
    PosY = L->PosY;
}

TKeptGeometry::~TKeptGeometry()
{
    // Nothing to restore when Keep was never called. Corners and the draw rectangles are not kept,
    // so they go on describing the turned layer.
    if (Layer == nullptr)
        return;
    Layer->Width = Width;
    Layer->Height = Height;
    Layer->PosX = PosX;
    Layer->PosY = PosY;
}
