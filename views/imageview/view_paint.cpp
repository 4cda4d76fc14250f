// TVevuzIzView: putting the picture on the window. The layers are composed
// into the back buffer only when it is dirty; every paint copies the part
// asked for to the window, then the version text and the interaction hint
// go over it. Painting happens only inside the platform's paint handling:
// what changes the picture marks the back buffer dirty and invalidates.

#include <algorithm>
#include <string>

#include "core/bitmap/iebitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/system/rounding.h"
#include "platform/windowing/controls/image_control.h"
#include "platform/windowing/loop/timer.h"
#include "views/canvas/iegdiplus.h"
#include "views/geometry/view_drawing.h"
#include "views/imageview/vevuzizview.h"
#include "views/imageview/view_background.h"
#include "views/imageview/view_compose_routines.h"
#include "views/layers/ielayer.h"

namespace {

// Zoom from which the pixel grid is drawn, in percent.
constexpr double PixelGridZoom = 400;

}  // namespace

// Draws in a fixed order: the back buffer, the OnDrawCanvas handler, the selections, the mouse
// overlays, then the version text and the hint on top. Of these only the back buffer outlives the
// paint. The rest goes straight to the window each time, which is why SetRubberBand can do with
// Invalidate and leaves FBackBufferDirty alone.
void TVevuzIzView::Paint()
{
    try {
        const int32_t DW = GetDisplayWidth(), DH = GetDisplayHeight();
        if (!((HasParentWindow() && DW != 0 && DH != 0) || FOffscreenRendering))
            return;
        // In the designer only the background is painted, over the full control size, and the
        // return also skips the version text, the hint and the first cursor call.
        if (ComponentState().Contains(csDesigning)) {
            PaintBackgroundArea(true, *Canvas(), nullptr, FWallPaperStyle, FWallPaper ? FWallPaper->Graphic() : nullptr,
                                GradientEndColor, FChessboardBrushStyle, FChessboardSize, TRect{}, Width(), Height(),
                                0, 0, Background(), FBackgroundStyle);
            return;
        }
        // While painting is locked no picture, selection or overlay is drawn, but the delay counts
        // below still advance and OnPaint still fires.
        if (FPaintLockCount == 0) {
            TRect R = Rect(0, 0, DW, DH);
            // FRepaintAll overrides the clip, since after a move of the origin every pixel is out
            // of date. A clip whose right or bottom is 0 holds nothing usable and is widened to
            // the display's far edges.
            if (!FRepaintAll) {
                R = Canvas()->ClipRect();
                if (R.Right == 0 || R.Bottom == 0) {
                    R.Right = DW;
                    R.Bottom = DH;
                }
            }
            PaintBackBuffer(R);
            if (OnDrawCanvas)
                OnDrawCanvas(this, *Canvas(), Rect(0, 0, DW, DH));
            DrawSelections(*Canvas(), 0);
            DrawMouseOverlays(*Canvas());
        }
        FRepaintAll = false;
        EndSelectionDrawingPass();
        if (OnPaint)
            OnPaint(this);
    } catch (...) {
        // A failing draw leaves the previous picture; nothing reaches the
        // message loop.
    }
    // A block of its own, so that an exception from the picture or from a handler above does not
    // also cost the version text and the hint.
    try {
        if (FDrawVersion)
            DrawVersionText(*Canvas());
        if (!FHintText.empty() && FEnableInteractionHints) {
            int32_t X = FHintX, Y = FHintY;
            DrawHintBox(*Canvas(), X, Y, FHintText, FHintTemplate);
        }
    } catch (...) {
    }
    // The constructor set the cursor before anyone could hook OnSetCursor;
    // the first paint gives the handler its chance.
    if (FHasOwner && !FCursorSetOnPaint) {
        // Set before the call, so a paint that the cursor handler sets off does not come here a
        // second time.
        FCursorSetOnPaint = true;
        SetCursor(Cursor());
    }
}

// Copies R from the back buffer to the window, composing the layers first if the buffer is dirty.
// A clean buffer makes a repaint a plain copy, so code that changes the picture has to set
// FBackBufferDirty or the old one is shown again.
void TVevuzIzView::PaintBackBuffer(const TRect& R)
{
    if (!HasParentWindow() && !FOffscreenRendering)
        return;
    const int32_t DW = GetDisplayWidth(), DH = GetDisplayHeight();
    if (DW < 1 || DH < 1)
        return;
    if (!FBackBuffer)
        FBackBuffer = std::make_unique<TIEBitmap>();
    // A resized display or another pixel format needs new pixel memory. The rows kept for the
    // former bitmap are dropped with it, and the dirty flag forces the composition just below, as
    // the fresh bitmap holds no picture yet.
    if (FBackBuffer->GetWidth() != DW || FBackBuffer->GetHeight() != DH ||
        FBackBuffer->GetPixelFormat() != ie24RGB) {
        FBackBuffer->Allocate(DW, DH, ie24RGB);
        FBackBuffer->SetLocation(ieTBitmap);
        FBackBufferRows.clear();
        FBackBufferDirty = true;
    }
    if (FBackBufferDirty) {
        const TRect Clip = Rect(R.Left, R.Top, R.Right, R.Bottom);
        DrawLayers(FBackBuffer.get(), &FBackBufferRows, true, true, &Clip);
        // Fires only after a composition, so what a handler draws into the buffer stays through
        // later paints until the layers are composed again. OnDrawCanvas, in contrast, runs on
        // each unlocked paint.
        if (OnDrawBackBuffer)
            OnDrawBackBuffer(this);
        FBackBufferDirty = false;
    }
    const int32_t W = std::min(R.Right - R.Left, DW), H = std::min(R.Bottom - R.Top, DH);
    if (W < 1 || H < 1)
        return;
    TCanvas* Source = FBackBuffer->GetCanvas();
    if (Source == nullptr)
        return;
    // The dimming is done on a scratch copy, so the back buffer keeps the undimmed picture. The
    // mark can then move with a mere Invalidate, and repeated paints do not darken the picture
    // step by step. The test is for exactly 2: options of 3 give no dimming.
    if (FIsNavigator && FNavigatorOptions == 2) {
        // The main view's visible part stays bright inside the picture.
        if (!FNavigatorScratch)
            FNavigatorScratch = std::make_unique<TIEBitmap>();
        if (FNavigatorScratch->GetWidth() != DW || FNavigatorScratch->GetHeight() != DH) {
            FNavigatorScratch->Allocate(DW, DH, ie24RGB);
            FNavigatorScratch->SetLocation(ieTBitmap);
        }
        TCanvas* Scratch = FNavigatorScratch->GetCanvas();
        // Without a scratch canvas Source still points to the back buffer, and the navigator shows
        // the picture undimmed.
        if (Scratch != nullptr) {
            BitBlt(*Scratch, R.Left, R.Top, W, H, Source, R.Left, R.Top, SRCCOPY);
            if (const TIELayer* L = GetCurrentLayerObject())
                DimOutsideRect(*Scratch, L->DrawDestX, L->DrawDestY, L->DrawDestWidth, L->DrawDestHeight,
                               BitmapToScreenX(FNavigatorRect.Left), BitmapToScreenY(FNavigatorRect.Top),
                               BitmapToScreenX(FNavigatorRect.Right), BitmapToScreenY(FNavigatorRect.Bottom));
            Source = Scratch;
        }
    }
    BitBlt(*Canvas(), R.Left, R.Top, W, H, Source, R.Left, R.Top, SRCCOPY);
}

// Fills the destination behind the layers, unless the covering layer would hide all of it. A null
// Covering means that the background is painted in any case.
void TVevuzIzView::PaintLayerBackground(TIEBitmap* Dest, const TRect* Clip, TIELayer* Covering)
{
    if (Covering != nullptr) {
        TIEBitmap* B = Covering->Bitmap;
        // Only a layer drawn over the whole visible image area covers it: a
        // moved or resized one leaves part of the destination to the
        // background, which would otherwise keep the last picture there.
        const bool InPlace = Covering->PosX == 0 && Covering->PosY == 0 && Covering->Width == 0 &&
                             Covering->Height == 0 && Covering->Rotate() == 0;
        // An alpha channel counts as opaque when it is ignored by this view or marked as full
        // throughout.
        const bool Opaque = !B->HasAlphaChannel() || !FEnableAlphaChannel || B->GetAlphaChannel()->Full;
        // The image must reach every edge of the destination. With a destination 800 wide and 640
        // visible image columns, 160 columns would be left over, so the background is painted.
        if (InPlace && FImageLeft < 1 && FImageTop < 1 && FVisibleScreenWidth >= Dest->GetWidth() &&
            FVisibleScreenHeight >= Dest->GetHeight() && Opaque && Covering->Transparency > 254)
            return;
    }
    TCanvas* C = Dest->GetCanvas();
    if (C == nullptr)
        return;
    const int32_t DW = Dest->GetWidth(), DH = Dest->GetHeight();
    // Paired with RestoreDC below, which takes off the clip and the drawing state a handler may
    // have changed. An early return added in between would leave both on the canvas.
    const int32_t Saved = C->SaveDC();
    TRect Limit = Rect(0, 0, DW, DH);
    if (Clip != nullptr) {
        // The limit goes one pixel past the clip at the right and bottom: a clip of 0, 0, 100, 50
        // gives 0, 0, 101, 51.
        Limit = Rect(Clip->Left, Clip->Top, Clip->Right + 1, Clip->Bottom + 1);
        C->IntersectClipRect(Limit);
    }
    bool Handled = false;
    if (OnDrawBackground)
        OnDrawBackground(this, *C, Rect(0, 0, DW, DH), Handled);
    // A handler that leaves Handled false has its drawing followed by the standard background.
    if (!Handled) {
        const TRect ImageRect = Rect(FImageLeft, FImageTop, FImageLeft + FVisibleScreenWidth,
                                     FImageTop + FVisibleScreenHeight);
        // The canvas drawing and the direct row writes land in the same
        // pixels: the canvas's own bitmap is the target.
        PaintBackgroundArea(false, *C, Dest->GetVclBitmap(), FWallPaperStyle,
                            FWallPaper ? FWallPaper->Graphic() : nullptr, GradientEndColor, FChessboardBrushStyle,
                            FChessboardSize, ImageRect, DW, DH, 0, 0, Background(), FBackgroundStyle, &Limit);
    }
    C->RestoreDC(Saved);
    // Whatever went through the canvas reaches the rows the renderer and
    // the row routines write next.
    if (Dest->GetLocation() == ieTBitmap)
        Dest->SyncFromVclBitmap();
}

// Draws up to four things for one layer: the dimming outside it, its box, eight resize grips and
// the rotation pivot. Index must be a valid layer index, as it is not checked here.
void TVevuzIzView::DrawLayerDecorations(TIEBitmap* Dest, int32_t Index)
{
    TIELayer* L = FLayers[size_t(Index)];
    const bool Current = Index == FCurrentLayer;
    // Comes before the ShowBox test, so a layer with its box switched off is still set off by the
    // dimming.
    if (Current && L->DimOutside)
        DimOutsideChecker(Dest, L->ScreenRect);
    if (!L->ShowBox)
        return;
    const bool Moving = FMouseInteract.Contains(miMoveLayers), Resizing = FMouseInteract.Contains(miResizeLayers);
    const bool Rotating = FMouseInteract.Contains(miRotateLayers);
    // The current layer shows its box only while layers can be moved or resized; the others follow
    // ShowAllBoxes whatever the mouse mode.
    const bool Box = Current ? (Moving || Resizing) : ShowAllBoxes;
    // A layer with a fixed position loses its grips but keeps its box.
    const bool Grips = Current && Resizing && !L->PositionFixed;
    const bool Pivot = Current && Rotating;
    if (!Box && !Grips && !Pivot)
        return;
    TCanvas* C = Dest->GetCanvas();
    if (C == nullptr)
        return;
    if (Box) {
        if (OnDrawLayerBox) {
            OnDrawLayerBox(this, Dest, Index);
        } else {
            C->Pen()->SetStyle(psDot);
            // This mode inverts what lies beneath, so the box shows on light and dark pictures
            // alike. Mode and styles are set back afterwards, or later drawing on this canvas
            // would invert too.
            C->Pen()->SetMode(pmNot);
            C->Pen()->SetWidth(1);
            C->Brush()->SetStyle(bsClear);
            if (L->Rotate() != 0)
                C->Polygon({L->Corners[0], L->Corners[1], L->Corners[2], L->Corners[3]});
            else
                C->Rectangle(L->ScreenRect);
            C->Pen()->SetMode(pmCopy);
            C->Pen()->SetStyle(psSolid);
            C->Brush()->SetStyle(bsSolid);
        }
    }
    if (!Grips && !Pivot)
        return;
    // Entries 0 to 7 are the resize grips and entry 8 is the pivot. The handler and the drawing
    // below both rely on this order.
    TRect Rects[9];
    ComputeLayerGrips(Index, Rects);
    if (OnDrawLayerGrip) {
        // The handler is called only for the marks in force: in rotate mode without resizing it
        // gets index 8 alone.
        for (int32_t G = 0; G < 9; ++G)
            if (G == 8 ? Pivot : Grips)
                OnDrawLayerGrip(this, Dest, Index, G, Rects[G]);
        return;
    }
    TIECanvas IC(*C);
    IC.Pen().SetStyle(psSolid);
    IC.Pen().SetMode(pmCopy);
    IC.Pen().SetColor(LayerGripPenColor);
    IC.Pen().SetWidth(1);
    IC.Brush().SetColor(LayerGripBrushColor);
    IC.Brush().SetStyle(LayerGripBrushStyle);
    if (Grips)
        for (int32_t G = 0; G < 8; ++G) {
            if (LayerGripShape == 0)
                IC.Rectangle(Rects[G]);
            else
                IC.Ellipse(Rects[G]);
        }
    if (Pivot)
        IC.Ellipse(Rects[8]);
}

void TVevuzIzView::DrawPixelGrid(TIEBitmap* Dest)
{
    const TIELayer* L = GetCurrentLayerObject();
    // The grid belongs to what this pass drew: a layer it skipped has no
    // drawn geometry to follow.
    if (!ShowPixelGrid || L == nullptr || !L->Visible || !FCurrentLayerDrawn)
        return;
    // The larger zoom of the two axes decides. The product is taken in 64 bits because a large
    // image could overflow 32, and an image of a single pixel gets no grid.
    if (std::max(FZoomPercentX, FZoomPercentY) < PixelGridZoom || FImageWidth * int64_t(FImageHeight) <= 1)
        return;
    // Invert writes three bytes per pixel straight into the rows, which fits no other format.
    if (Dest->GetPixelFormat() != ie24RGB)
        return;
    // Held in 64 bits so that sums such as DX + DW cannot overflow at a high zoom.
    const int64_t DX = L->DrawDestX, DY = L->DrawDestY, DW = L->DrawDestWidth, DH = L->DrawDestHeight;
    const int64_t NX = L->DrawSrcWidth, NY = L->DrawSrcHeight;
    const int32_t W = Dest->GetWidth(), H = Dest->GetHeight();
    if (NX < 1 || NY < 1 || DW < 1 || DH < 1)
        return;
    auto Invert = [&](int64_t X, int64_t Y) {
        if (X >= 0 && Y >= 0 && X < W && Y < H) {
            uint8_t* P = Dest->GetScanline(int32_t(Y)) + X * 3;
            P[0] = uint8_t(~P[0]);
            P[1] = uint8_t(~P[1]);
            P[2] = uint8_t(~P[2]);
        }
    };
    // Lines of the inverting pen leave out their end pixel; where two
    // lines cross the pixel is inverted twice, as the pen does.
    const int64_t Y1 = std::max<int64_t>(DY, 0), Y2 = std::min<int64_t>(DY + DH, H);
    const int64_t X1 = std::max<int64_t>(DX, 0), X2 = std::min<int64_t>(DX + DW, W);
    // NX pixels need NX + 1 lines. With DX 10, DW 40 and NX 8 they fall at 10, 15, 20 and so on to
    // 50, the last one just past the drawn area. Each position is computed from the start, so
    // rounding errors do not add up.
    for (int64_t I = 0; I <= NX; ++I) {
        const int64_t X = Round(double(DX) + double(I) * double(DW) / double(NX));
        if (X < 0 || X >= W)
            continue;
        for (int64_t Y = Y1; Y < Y2; ++Y)
            Invert(X, Y);
    }
    for (int64_t I = 0; I <= NY; ++I) {
        const int64_t Y = Round(double(DY) + double(I) * double(DH) / double(NY));
        if (Y < 0 || Y >= H)
            continue;
        for (int64_t X = X1; X < X2; ++X)
            Invert(X, Y);
    }
    // A negative coordinate means that no pixel is marked. The frame runs from the pixel's screen
    // position to that of its neighbour at the lower right, and so grows with the zoom.
    if (MarkedPixelX >= 0 && MarkedPixelY >= 0) {
        if (TCanvas* C = Dest->GetCanvas()) {
            C->Pen()->SetColor(clRed);
            C->Pen()->SetWidth(2);
            C->Pen()->SetStyle(psSolid);
            C->Pen()->SetMode(pmCopy);
            C->Brush()->SetStyle(bsClear);
            C->RoundRect(LayerToScreenX(FCurrentLayer, MarkedPixelX), LayerToScreenY(FCurrentLayer, MarkedPixelY),
                         LayerToScreenX(FCurrentLayer, MarkedPixelX + 1),
                         LayerToScreenY(FCurrentLayer, MarkedPixelY + 1), 5, 5);
            C->Pen()->SetWidth(1);
            C->Brush()->SetStyle(bsSolid);
        }
    }
}

void TVevuzIzView::DrawVersionText(TCanvas& C)
{
    const std::string Text = std::string("VevuzIz Version ") + VevuzIzVersion() + " - 5/9/2010";
    TFont Saved;
    Saved.Assign(*C.Font());
    C.Font()->SetName("Arial");
    C.Font()->SetHeight(13);
    C.Font()->SetColor(clBlack);
    C.Brush()->SetColor(clWhite);
    C.Brush()->SetStyle(bsSolid);
    // Measured after the font is set, as the extent depends on it. The text then ends at the lower
    // right corner: 200 wide on a display of 800, it starts at 600.
    const TSize S = C.TextExtent(Text);
    C.TextOut(GetDisplayWidth() - S.cx, GetDisplayHeight() - S.cy, Text);
    C.Font()->Assign(Saved);
}

// Paints the background alone over the control's full size, with an empty image rectangle and
// without the OnDrawBackground handler.
void TVevuzIzView::PaintBackgroundTo(TCanvas& C)
{
    PaintBackgroundArea(false, C, nullptr, FWallPaperStyle, FWallPaper ? FWallPaper->Graphic() : nullptr,
                        GradientEndColor, FChessboardBrushStyle, FChessboardSize, TRect{}, Width(), Height(), 0, 0,
                        Background(), FBackgroundStyle);
}

// Null until the first paint has made the back buffer. The bitmap still belongs to the buffer, so
// callers must not free it or keep it across a resize.
TBitmap* TVevuzIzView::GetBackBufferBitmap()
{
    return FBackBuffer ? FBackBuffer->GetVclBitmap() : nullptr;
}

void TVevuzIzView::InvalidateViewRect(const TRect& R)
{
    (void)R;  // the platform repaints the whole window; the clip follows
    // Without this flag the next paint would only copy the old picture once more.
    FBackBufferDirty = true;
    Invalidate();
}

// The text is drawn over the window after the copy, so the back buffer need not be composed again.
void TVevuzIzView::SetDrawVersion(bool Value)
{
    FDrawVersion = Value;
    Invalidate();
}

// Only stores the values; they show when the background is next composed.
void TVevuzIzView::SetChessboardStyle(int32_t Size, TBrushStyle BrushStyle)
{
    FChessboardSize = Size;
    FChessboardBrushStyle = BrushStyle;
}

// Stores the hint for the next paint and asks for none itself. An empty text takes the hint away.
void TVevuzIzView::SetInteractionHint(const std::string& Text, const std::string& Template, int32_t X, int32_t Y)
{
    FHintText = Text;
    FHintTemplate = Template;
    FHintX = X;
    FHintY = Y;
}

// Counts the delays down by one, from each paint and each timer tick. With FFilterDelayCount at 2,
// the first pass leaves 1 and the second reaches 0 and calls Update.
void TVevuzIzView::EndSelectionDrawingPass()
{
    if (FHasOwner || HasParentWindow()) {
        // Worked out before the counts go down, so the timer outlives a count that reaches 0 by
        // one pass, and the next one switches it off.
        const bool Wanted = FFilterDelayCount > 0 || FOutlineDelayCount > 0 || SelectionAnimates();
        if (Wanted && !FViewTimer) {
            // Made on first need and disabled while it is set up. Afterwards it is only switched
            // on and off, which matters because this method also runs inside the timer's own tick.
            FViewTimer = std::make_unique<TTimer>(nullptr);
            FViewTimer->SetEnabled(false);
            FViewTimer->SetInterval(FViewTimerInterval);
            FViewTimer->SetOnTimer([this](TObject*) { ViewTimerTick(); });
        }
        if (FViewTimer)
            FViewTimer->SetEnabled(Wanted);
    }
    if (FFilterDelayCount > 0) {
        --FFilterDelayCount;
        // The filtered picture replaces the quick one.
        if (FFilterDelayCount == 0)
            Update();
    }
    if (FOutlineDelayCount > 0)
        --FOutlineDelayCount;
}

void TVevuzIzView::ViewTimerTick()
{
    AdvanceSelectionAnimation();
    EndSelectionDrawingPass();
}
