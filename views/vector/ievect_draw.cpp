// TVevuzIzVect: drawing the objects, directly or through the composition
// buffer, onto the view's back buffer and into pictures.
//
// An object is composited when it needs more than the canvas's own
// translucency: a soft shadow, a highlighter, a translucent text or memo,
// or a blend operation. Its colour and its alpha are then drawn into the
// composition buffer and blended onto the destination in one step. The
// buffer is kept between repaints; only the part an object can touch is
// prepared and cleared again, so the cost of an object follows its size,
// not the destination's.

#include <algorithm>
#include <cstring>

#include "core/bitmap/iebitmap.h"
#include "core/geometry/vector_geometry.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/system/rounding.h"
#include "platform/windowing/loop/timer.h"
#include "processing/filters/filters.h"
#include "views/canvas/iegdiplus.h"
#include "views/vector/ievect.h"
#include "views/vector/ievect_draw_parts.h"

namespace {

// Beyond this many pixels a composition buffer is not made; such objects
// are drawn directly.
constexpr int64_t MaxComposePixels = int64_t(1) << 28;

// The blend operation of a record, held to the operations the renderer has.
TIEBlendOperation BlendOf(uint8_t Op)
{
    return Op <= ieboOddRows ? TIEBlendOperation(Op) : ieboCopy;
}

TRect EmptyBounds()
{
    return TRect{2000000000, 2000000000, -2000000000, -2000000000};
}

// The rectangle clamped into 0..W x 0..H (Right and Bottom exclusive);
// false when nothing is left.
bool ClampInto(TRect& R, int64_t W, int64_t H)
{
    const int64_t L = std::clamp<int64_t>(std::min<int64_t>(R.Left, R.Right), 0, W);
    const int64_t Rt = std::clamp<int64_t>(std::max<int64_t>(R.Left, R.Right), 0, W);
    const int64_t T = std::clamp<int64_t>(std::min<int64_t>(R.Top, R.Bottom), 0, H);
    const int64_t B = std::clamp<int64_t>(std::max<int64_t>(R.Top, R.Bottom), 0, H);
    R = TRect{int32_t(L), int32_t(T), int32_t(Rt), int32_t(B)};
    return L < Rt && T < B;
}

TRect Widened(const TRect& R, int64_t By)
{
    auto Hold = [](int64_t V) { return int32_t(std::clamp<int64_t>(V, -VectDrawLimit * 4, VectDrawLimit * 4)); };
    return TRect{Hold(int64_t(R.Left) - By), Hold(int64_t(R.Top) - By), Hold(int64_t(R.Right) + By),
                 Hold(int64_t(R.Bottom) + By)};
}

void FillRect24(TIEBitmap& Bitmap, const TRect& R, TColor Color)
{
    const TColor C = ColorToRGB(Color);
    const uint8_t Px[3] = {GetBValue(C), GetGValue(C), GetRValue(C)};
    for (int32_t Y = R.Top; Y < R.Bottom; ++Y) {
        uint8_t* Row = Bitmap.GetScanline(Y) + int64_t(R.Left) * 3;
        for (int32_t X = R.Left; X < R.Right; ++X, Row += 3)
            std::memcpy(Row, Px, 3);
    }
}

void FillRect8(TIEBitmap& Bitmap, const TRect& R, uint8_t Value)
{
    for (int32_t Y = R.Top; Y < R.Bottom; ++Y)
        std::memset(Bitmap.GetScanline(Y) + R.Left, Value, size_t(R.Right - R.Left));
}

// Canvas drawing on a platform bitmap reaches its rows when they are next
// asked for; the composition reads and writes the rows directly.
void Settle(TBitmap* Bitmap)
{
    if (Bitmap != nullptr && !Bitmap->Empty())
        (void)Bitmap->ScanLine(0);
}

bool IsComposited(const TVectObject& Obj)
{
    return Obj.SoftShadow.Enabled || Obj.Highlight != 0 ||
           (Obj.Transparency < 255 && (Obj.Kind == vokText || Obj.Kind == vokMemo)) || Obj.BlendOp != 0;
}

}  // namespace

int32_t TVevuzIzVect::ObjToDestX(int32_t X, bool ScreenCoords, int32_t Scale) const
{
    return DestX64(X, ScreenCoords, Scale);
}

int32_t TVevuzIzVect::ObjToDestY(int32_t Y, bool ScreenCoords, int32_t Scale) const
{
    return DestY64(Y, ScreenCoords, Scale);
}

int32_t TVevuzIzVect::DestX64(int64_t X, bool ScreenCoords, int32_t Scale) const
{
    const int32_t Held = int32_t(std::clamp<int64_t>(X, INT32_MIN, INT32_MAX));
    const long double V = ScreenCoords ? (long double)BitmapToScreenX(Held) : (long double)Held;
    return HoldDrawable(V * std::max(Scale, 1));
}

int32_t TVevuzIzVect::DestY64(int64_t Y, bool ScreenCoords, int32_t Scale) const
{
    const int32_t Held = int32_t(std::clamp<int64_t>(Y, INT32_MIN, INT32_MAX));
    const long double V = ScreenCoords ? (long double)BitmapToScreenY(Held) : (long double)Held;
    return HoldDrawable(V * std::max(Scale, 1));
}

int32_t TVevuzIzVect::ScaledPenWidth(const TVectObject& Obj, double ZoomX, double ZoomY) const
{
    // Widths past this cover any destination; wider ones would only cost.
    constexpr double MaxWidth = 65535;
    if (!FZoomObjectsWidth)
        return int32_t(std::clamp<double>(Obj.PenWidth, 0, MaxWidth));
    const double W = std::ceil(std::max(std::min(ZoomX, ZoomY) * Obj.PenWidth, 1.0));
    return int32_t(std::clamp(W, 1.0, MaxWidth));
}

bool TVevuzIzVect::FastDrawActive() const
{
    return FFastDrawing && FastDrawWhileDragging;
}

void TVevuzIzVect::DrawObjects(TIEBitmap* Dest, bool BitmapCoords, int32_t hobj, bool Antialias, TBitmap* DestBitmap)
{
    (void)Dest;
    if (DrawingDisabled || DestBitmap == nullptr || DestBitmap->Empty())
        return;
    std::vector<int32_t> Single;
    const std::vector<int32_t>* Order = &FDrawOrder;
    if (hobj != hobjAll) {
        const int32_t H = hobj == hobjLast ? ObjectsCount() - 1 : hobj;
        if (H < 0 || H >= ObjectsCount())
            return;
        Single.push_back(H);
        Order = &Single;
    }
    // The caller's choice governs the smoothing: the screen passes
    // ObjAntialias, a burn-in its own argument.
    const bool SavedAntialias = FDrawAntialias;
    FDrawAntialias = Antialias;
    const bool Supersample = FSupersampleObjects && !FObjects.empty() && !GdiPlusUsable();
    const int32_t Factor = Supersample && Antialias ? 2 : 1;
    for (const int32_t H : *Order) {
        TVectObject* Obj = GetObjRecord(H);
        // Objects that draw nothing cost nothing.
        if (Obj == nullptr || !Obj->IsVisible() || Obj->Kind == vokNone || Obj->Kind > vokUser)
            continue;
        if (!Supersample && (FastDrawActive() || !IsComposited(*Obj)))
            DrawObject(*Obj, H, false, 1, nullptr, !BitmapCoords, !BitmapCoords, DestBitmap);
        else
            ComposeObject(*Obj, H, Factor, Antialias, !BitmapCoords, DestBitmap);
    }
    FDrawAntialias = SavedAntialias;
    Settle(DestBitmap);
    FComposeRows.clear();
    FComposeColumns.clear();
    FComposeRowTable.clear();
}

bool TVevuzIzVect::EnsureComposeBuffers(int32_t Width, int32_t Height)
{
    if (int64_t(Width) * Height > MaxComposePixels || Width < 1 || Height < 1)
        return false;
    auto Ready = [&](std::unique_ptr<TIEBitmap>& B) {
        if (B && B->GetWidth() == Width && B->GetHeight() == Height && B->GetPixelFormat() == ie24RGB)
            return true;
        B = std::make_unique<TIEBitmap>();
        if (!B->Allocate(Width, Height, ie24RGB)) {
            B.reset();
            return false;
        }
        B->SetLocation(ieTBitmap);
        return B->GetVclBitmap() != nullptr;
    };
    const bool WasReady = FComposeBuffer && FComposeBuffer->GetWidth() == Width &&
                          FComposeBuffer->GetHeight() == Height && FComposeBuffer->HasAlphaChannel();
    if (!Ready(FComposeBuffer) || !Ready(FComposeAlpha))
        return false;
    if (!WasReady) {
        // A new alpha channel starts transparent; the buffers are kept so
        // between objects (see ComposeObject).
        TIEBitmap* Alpha = FComposeBuffer->GetAlphaChannel();
        if (Alpha == nullptr)
            return false;
        FillRect8(*Alpha, TRect{0, 0, Width, Height}, 0);
        Alpha->Full = false;
    }
    return true;
}

void TVevuzIzVect::ComposeObject(TVectObject& Obj, int32_t hobj, int32_t Factor, bool Antialias, bool ScreenCoords,
                                 TBitmap* DestBitmap)
{
    const int32_t DW = DestBitmap->Width(), DH = DestBitmap->Height();
    if (DestBitmap->PixelFormat() != pf24bit || !EnsureComposeBuffers(DW * Factor, DH * Factor)) {
        DrawObject(Obj, hobj, false, 1, nullptr, ScreenCoords, ScreenCoords, DestBitmap);
        return;
    }
    // Whatever happens below, the view leaves the composing states.
    struct TStateReset {
        TVevuzIzVect& V;
        ~TStateReset() { V.FMeasuringOnly = V.FClipping = V.FComposing = false; }
    } Reset{*this};
    const int32_t BW = FComposeBuffer->GetWidth(), BH = FComposeBuffer->GetHeight();
    TBitmap* Buffer = FComposeBuffer->GetVclBitmap();
    TBitmap* AlphaDrawing = FComposeAlpha->GetVclBitmap();
    TIEBitmap* Alpha = FComposeBuffer->GetAlphaChannel();

    // What the object can touch: learnt by drawing it onto no surface.
    // Handlers and user objects draw what they like, so they get the whole
    // buffer.
    TRect Reach{0, 0, BW, BH};
    if (!OnBeforeDrawObject && !OnAfterDrawObject && Obj.Kind != vokUser) {
        FMeasuringOnly = true;
        const bool Drawn = DrawObject(Obj, hobj, false, Factor, nullptr, ScreenCoords, ScreenCoords, Buffer);
        FMeasuringOnly = false;
        if (!Drawn || Obj.DrawnRect.Left > Obj.DrawnRect.Right)
            return;
        // Antialiased edges reach a pixel past what a shape names.
        Reach = Widened(Obj.DrawnRect, int64_t(Obj.DrawnMargin) + 2);
        if (!ClampInto(Reach, BW, BH))
            return;
    }

    Settle(Buffer);
    Settle(AlphaDrawing);
    // (b) Partly covered pixels take the object's own colour.
    if (Factor == 1 || Antialias)
        FillRect24(*FComposeBuffer, Reach, Obj.PenColor);
    // (c) A highlighter works on the picture under it.
    if (Obj.Highlight != 0) {
        TRect Under{DestX64(std::min(Obj.X1, Obj.X2), ScreenCoords, 1),
                    DestY64(std::min(Obj.Y1, Obj.Y2), ScreenCoords, 1),
                    DestX64(int64_t(std::max(Obj.X1, Obj.X2)) + 1, ScreenCoords, 1),
                    DestY64(int64_t(std::max(Obj.Y1, Obj.Y2)) + 1, ScreenCoords, 1)};
        if (ClampInto(Under, DW, DH))
            StretchBlt(*Buffer->Canvas(), Under.Left * Factor, Under.Top * Factor, (Under.Right - Under.Left) * Factor,
                       (Under.Bottom - Under.Top) * Factor, DestBitmap->Canvas(), Under.Left, Under.Top,
                       Under.Right - Under.Left, Under.Bottom - Under.Top, SRCCOPY);
    }
    // (d) The colours.
    FDrawClip = Reach;
    FClipping = true;
    FComposing = true;
    const bool Drawn = DrawObject(Obj, hobj, false, Factor, nullptr, ScreenCoords, ScreenCoords, Buffer);
    if (!Drawn) {
        FClipping = FComposing = false;
        return;
    }
    // (e) The alpha starts transparent (kept so between objects); a full
    // mark would let the renderer skip it.
    Alpha->Full = false;
    // (f) The alpha: a picture brings its own, anything else is drawn once
    // more in the grey of its transparency.
    const bool Picture = Obj.Kind == vokBitmap && GetBitmapOfIndex(Obj.BitmapIndex) != nullptr;
    Settle(Buffer);
    if (Picture) {
        DrawObject(Obj, hobj, false, Factor, FComposeBuffer.get(), ScreenCoords, ScreenCoords, Buffer);
    } else {
        const TColor Saved[4] = {Obj.PenColor, Obj.BrushColor, Obj.LabelBrushColor, Obj.MemoBorderColor};
        const uint8_t Grey = uint8_t(std::clamp(Obj.Transparency, 0, 255));
        Obj.PenColor = Obj.BrushColor = Obj.LabelBrushColor = Obj.MemoBorderColor = RGB(Grey, Grey, Grey);
        DrawObject(Obj, hobj, true, Factor, nullptr, ScreenCoords, ScreenCoords, AlphaDrawing);
        Obj.PenColor = Saved[0];
        Obj.BrushColor = Saved[1];
        Obj.LabelBrushColor = Saved[2];
        Obj.MemoBorderColor = Saved[3];
        // The grey drawing becomes the alpha, and is cleared for the next.
        Settle(AlphaDrawing);
        for (int32_t Y = Reach.Top; Y < Reach.Bottom; ++Y) {
            uint8_t* Grey24 = FComposeAlpha->GetScanline(Y) + int64_t(Reach.Left) * 3;
            uint8_t* A = Alpha->GetScanline(Y) + Reach.Left;
            for (int32_t X = Reach.Left; X < Reach.Right; ++X, Grey24 += 3)
                *A++ = Grey24[2];
        }
        FillRect24(*FComposeAlpha, Reach, clBlack);
    }
    FClipping = FComposing = false;
    // (g) What to blend.
    TRect Blend = Widened(Obj.DrawnRect, Obj.DrawnMargin);
    if (Obj.DrawnRect.Left > Obj.DrawnRect.Right || !ClampInto(Blend, BW, BH)) {
        FillRect8(*Alpha, Reach, 0);
        return;
    }
    Settle(Buffer);
    TRect Touched = Reach;
    // (h) The shadow, made from the alpha round the object.
    if (Obj.SoftShadow.Enabled && !FastDrawActive()) {
        const int32_t Margin =
            SoftShadowRect(FComposeBuffer.get(), Obj.SoftShadow.OffsetX * Factor, Obj.SoftShadow.OffsetY * Factor,
                           Obj.SoftShadow.Radius * Factor, Obj.SoftShadow.Intensity, Obj.SoftShadow.Color,
                           Blend.Left, Blend.Top, Blend.Right - 1, Blend.Bottom - 1);
        Blend = Widened(Blend, Margin);
        ClampInto(Blend, BW, BH);
    }
    UnionRect(Touched, Touched, Blend);
    // (i) Onto the destination through the alpha; the transparency is in it.
    TRect Src = Blend;
    if (Factor == 2) {
        InflateRect(Src, -2, -2);
        // Whole destination pixels only: a source edge on an odd pixel
        // would shift the shrunk object by half a pixel and stretch it.
        Src.Left &= ~1;
        Src.Top &= ~1;
        Src.Right = std::min((Src.Right + 1) & ~1, BW);
        Src.Bottom = std::min((Src.Bottom + 1) & ~1, BH);
    }
    if (Src.Right > Src.Left && Src.Bottom > Src.Top)
        FComposeBuffer->RenderToTBitmap(DestBitmap, FComposeRows, FComposeColumns, FComposeRowTable, nullptr,
                                        Src.Left / Factor, Src.Top / Factor, (Src.Right - Src.Left) / Factor,
                                        (Src.Bottom - Src.Top) / Factor, Src.Left, Src.Top, Src.Right - Src.Left,
                                        Src.Bottom - Src.Top, true, false, 255, Factor == 2 ? rfTriangle : rfNone,
                                        true, BlendOf(Obj.BlendOp));
    // The alpha goes back to transparent where this object (and its
    // shadow) left it.
    FillRect8(*Alpha, Touched, 0);
    Alpha->Full = false;
}

bool TVevuzIzVect::DrawObject(TVectObject& Obj, int32_t hobj, bool DrawingAlpha, int32_t Scale, TIEBitmap* DestIE,
                              bool ScreenCoords, bool ClipToView, TBitmap* DestBitmap)
{
    if (DrawingDisabled || DestBitmap == nullptr)
        return false;
    Scale = std::max(Scale, 1);
    double ZoomX = ScreenCoords ? ZoomPercentX() / 100.0 : 1.0;
    double ZoomY = ScreenCoords ? ZoomPercentY() / 100.0 : 1.0;
    if (Scale > 1) {
        ZoomX *= Scale;
        ZoomY *= Scale;
    }
    TDestCorners D;
    D.X1 = DestX64(Obj.X1, ScreenCoords, Scale);
    D.Y1 = DestY64(Obj.Y1, ScreenCoords, Scale);
    D.X2 = DestX64(Obj.X2, ScreenCoords, Scale);
    D.Y2 = DestY64(Obj.Y2, ScreenCoords, Scale);
    D.X2p = DestX64(int64_t(Obj.X2) + 1, ScreenCoords, Scale);
    D.Y2p = DestY64(int64_t(Obj.Y2) + 1, ScreenCoords, Scale);
    D.ZoomX = ZoomX;
    D.ZoomY = ZoomY;
    D.Scale = Scale;
    D.Screen = ScreenCoords;
    FDrawScreen = ScreenCoords;
    FDrawScale = Scale;
    if (Obj.Highlight != 0)
        Obj.PenWidth = 1;
    const int32_t PenWidth = ScaledPenWidth(Obj, ZoomX, ZoomY);
    Obj.DrawnRect = EmptyBounds();
    Obj.DrawnMargin = PenWidth;
    if (!Obj.IsVisible())
        return false;
    if (ClipToView) {
        const int64_t SL = int64_t(ImageLeft()) * Scale, ST = int64_t(ImageTop()) * Scale;
        const int64_t SR = SL + int64_t(ShownWidth()) * Scale, SB = ST + int64_t(ShownHeight()) * Scale;
        const int64_t L = std::min({D.X1, D.X2, D.X2p}), R = std::max({D.X1, D.X2, D.X2p});
        const int64_t T = std::min({D.Y1, D.Y2, D.Y2p}), B = std::max({D.Y1, D.Y2, D.Y2p});
        if (R < SL || L > SR || B < ST || T > SB)
            return false;
    }
    TCanvas* Surface = FMeasuringOnly ? MeasureCanvas() : DestBitmap->Canvas();
    const int32_t Saved = Surface->SaveDC();
    if (FClipping && !FMeasuringOnly)
        Surface->IntersectClipRect(FDrawClip);
    {
        TIECanvas Canvas(*Surface, !FMeasuringOnly, FDrawAntialias && !FastDrawActive());
        // Texts turn the canvas font; every object starts upright.
        Surface->Font()->SetOrientation(0);
        Canvas.Pen().SetStyle(TPenStyle(std::min<uint8_t>(Obj.PenStyle, psAlternate)));
        Canvas.Pen().SetWidth(float(PenWidth));
        Canvas.Pen().SetMode(pmCopy);
        Canvas.Pen().SetColor(Obj.PenColor);
        // A composited object is drawn opaque: its transparency goes into
        // the alpha once, as the grey of the alpha drawing.
        const uint8_t Opacity = FComposing ? 255 : uint8_t(std::clamp(Obj.Transparency, 0, 255));
        Canvas.Pen().SetTransparency(Opacity);
        Canvas.Brush().SetTransparency(Opacity);
        const TRect DestRect{std::min(D.X1, D.X2p), std::min(D.Y1, D.Y2p), std::max(D.X1, D.X2p),
                             std::max(D.Y1, D.Y2p)};
        bool Handled = false;
        if (OnBeforeDrawObject && !FMeasuringOnly)
            OnBeforeDrawObject(this, hobj, DestBitmap, DestRect, DrawingAlpha, Handled);
        GrowBounds(Obj.DrawnRect, DestRect.Left, DestRect.Top);
        GrowBounds(Obj.DrawnRect, DestRect.Right, DestRect.Bottom);
        if (!Handled)
            DrawObjectKind(Canvas, Obj, hobj, D, PenWidth, DrawingAlpha, DestIE, DestBitmap);
        if (OnAfterDrawObject && !FMeasuringOnly)
            OnAfterDrawObject(this, hobj, DestBitmap, DestRect, DrawingAlpha, Handled);
    }
    Surface->RestoreDC(Saved);
    return true;
}

TCanvas* TVevuzIzVect::MeasureCanvas()
{
    if (!FMeasureSurface)
        FMeasureSurface = std::make_unique<TCanvas>();
    return FMeasureSurface.get();
}

void TVevuzIzVect::PaintObjects(TBitmap* DestBitmap)
{
    if (DestBitmap == nullptr)
        return;
    DrawObjects(GetIEBitmap(), false, hobjAll, FObjAntialias, DestBitmap);
    DrawSelectionGrips(*DestBitmap->Canvas());
    if (FVectorInteract.Contains(vmiEditPolyline))
        DrawPolylineHandles(*DestBitmap->Canvas());
}

void TVevuzIzVect::DrawLayers(TIEBitmap* Dest, std::vector<uint8_t*>* DestRows, bool Decorations,
                              bool PaintBackground, const TRect* Clip)
{
    TVevuzIzView::DrawLayers(Dest, DestRows, Decorations, PaintBackground, Clip);
    if (HideObjectsInLayers || Dest == nullptr || !(Decorations || PaintBackground || !FObjects.empty()))
        return;
    if (Dest->GetPixelFormat() != ie24RGB)
        return;
    PaintObjects(Dest->GetVclBitmap());
}

void TVevuzIzVect::RenderObjectsTo(TIEBitmap* Bitmap, bool Antialias, int32_t hobj)
{
    if (Bitmap == nullptr || Bitmap->IsEmpty())
        return;
    const bool SavedSupersample = FSupersampleObjects, SavedFast = FFastDrawing;
    FSupersampleObjects = Antialias;
    FFastDrawing = false;
    try {
        if (Bitmap->GetPixelFormat() == ie24RGB && Bitmap->GetLocation() == ieTBitmap) {
            DrawObjects(Bitmap, true, hobj, Antialias, Bitmap->GetVclBitmap());
        } else {
            const TIEPixelFormat Format = Bitmap->GetPixelFormat();
            TIEBitmap Work;
            Work.AssignImage(Bitmap);
            if (!Work.IsEmpty() && Work.SetPixelFormat(ie24RGB)) {
                Work.SetLocation(ieTBitmap);
                if (TBitmap* Target = Work.GetVclBitmap()) {
                    DrawObjects(&Work, true, hobj, Antialias, Target);
                    Work.SetLocation(ieMemory);
                    if (Work.SetPixelFormat(Format))
                        Bitmap->AssignImage(&Work);
                }
            }
        }
    } catch (...) {
        FSupersampleObjects = SavedSupersample;
        FFastDrawing = SavedFast;
        throw;
    }
    FSupersampleObjects = SavedSupersample;
    FFastDrawing = SavedFast;
}

void TVevuzIzVect::RenderObjectsToBitmap(bool Antialias)
{
    RenderObjectsTo(GetIEBitmap(), Antialias, hobjAll);
    Update();
    ImageChange();
}

void TVevuzIzVect::FastDrawTimer(TObject* Sender)
{
    (void)Sender;
    if (PrimaryButtonDown())
        return;
    if (FFastDrawTimer)
        FFastDrawTimer->SetEnabled(false);
    FFastDrawing = false;
    // The objects are drawn once more at full quality.
    FBackBufferDirty = true;
    Update();
}
