// TVevuzIzView's selection on screen: the outlines with their moving
// dashes, the grips and the grid, drawn over the window's canvas while the
// view paints; the animation ticks that ask for that paint; zooming to the
// selection. Nothing is drawn outside the paint handling and nothing is
// inverted on the screen: each paint draws the dashes afresh over the
// picture the back buffer gives.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/mask/iemask.h"
#include "platform/graphics/canvas.h"
#include "platform/system/rounding.h"
#include "platform/windowing/loop/timer.h"
#include "views/canvas/iegdiplus.h"
#include "views/imageview/vevuzizview.h"
#include "views/imageview/view_limits.h"
#include "views/layers/ielayer.h"

namespace {

// A dashed segment: four pixels of Color1, four of Color2, the phase going
// on from segment to segment. The end pixel is left to the next segment.
void DashedLine(TCanvas& C, int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, TColor Color1, TColor Color2,
                int32_t& Phase, const TRect& Clip)
{
    int64_t X = X0, Y = Y0;
    const int64_t DX = std::abs(int64_t(X1) - X0), DY = -std::abs(int64_t(Y1) - Y0);
    const int64_t SX = X0 < X1 ? 1 : -1, SY = Y0 < Y1 ? 1 : -1;
    // Only the part of the segment near the clip box is walked: a long
    // line at a high zoom would otherwise plot millions of unseen pixels.
    const int64_t Steps = std::max(DX, -DY);
    int64_t Err = DX + DY;
    for (int64_t I = 0; I < Steps; ++I) {
        if (X >= Clip.Left && X < Clip.Right && Y >= Clip.Top && Y < Clip.Bottom)
            C.SetPixels(int32_t(X), int32_t(Y), Phase < 4 ? Color1 : Color2);
        Phase = (Phase + 1) & 7;
        const int64_t E2 = 2 * Err;
        if (E2 >= DY) {
            Err += DY;
            X += SX;
        }
        if (E2 <= DX) {
            Err += DX;
            Y += SY;
        }
        // Far outside the clip box with the rest of the walk going away:
        // the remaining pixels cannot show.
        if (Steps > 65536 && (X < Clip.Left - Steps || X > Clip.Right + Steps))
            break;
    }
}

}  // namespace

void TVevuzIzView::DrawGrid(TCanvas& C, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)
{
    if (GridCount < 2)
        return;
    if (X1 > X2)
        std::swap(X1, X2);
    if (Y1 > Y2)
        std::swap(Y1, Y2);
    C.Pen()->SetStyle(psSolid);
    C.Pen()->SetMode(pmCopy);
    C.Pen()->SetWidth(1);
    C.Pen()->SetColor(TColor(0xA0A0A0));
    for (int32_t B = 1; B < GridCount; ++B) {
        const int32_t Y = Y1 + Trunc(double(B) * (double(Y2) - Y1) / GridCount);
        const int32_t X = X1 + Trunc(double(B) * (double(X2) - X1) / GridCount);
        C.MoveTo(X1, Y);
        C.LineTo(X2, Y);
        C.MoveTo(X, Y1);
        C.LineTo(X, Y2);
    }
}

uint32_t AdaptiveOutlineInterval(double ElapsedMs)
{
    // Five times the drawing time: the outline then takes at most a fifth
    // of the GUI thread, however large the selection.
    const double Interval = std::max(0.0, ElapsedMs) * 100.0 / 20.0;
    return Interval <= 210.0 ? 210u : uint32_t(std::min(Interval, 60000.0));
}

void TVevuzIzView::DrawSelections(TCanvas& C, int32_t Mode)
{
    (void)Mode;
    // OnDrawPolygon after a segment, the point it ends at in client pixels.
    auto SegmentDrawn = [&](TCanvas& Canvas, size_t Polygon, size_t Point, int32_t X, int32_t Y) {
        if (OnDrawPolygon)
            OnDrawPolygon(this, int32_t(Polygon), int32_t(Point), Canvas, X, Y);
    };
    if (!(HasParentWindow() || FOffscreenRendering) || !ShowSelection || FPaintLockCount > 0)
        return;
    TRect Clip = C.ClipRect();
    if (Clip.Right <= Clip.Left || Clip.Bottom <= Clip.Top)
        Clip = Rect(0, 0, GetDisplayWidth(), GetDisplayHeight());
    const bool Interacting = FRectSelecting || FPolySelecting || FCircleSelecting;
    // Grips go over the outline, so they stay whole where the dashes pass.
    auto DrawGrips = [&](const TIESelPolygon& P, bool Rectangle, auto SX, auto SY) {
        if (!(P.Sizeable && Rectangle && !FRectSelecting && FMoveState != 0))
            return;
        TPoint Corner[4];
        for (int32_t I = 0; I < 4; ++I)
            Corner[I] = TPoint{SX(P.Points[size_t(I)].X), SY(P.Points[size_t(I)].Y)};
        const int32_t L = std::min(Corner[0].X, Corner[2].X), R = std::max(Corner[0].X, Corner[2].X);
        const int32_t T = std::min(Corner[0].Y, Corner[2].Y), B = std::max(Corner[0].Y, Corner[2].Y);
        std::vector<TPoint> Grips(Corner, Corner + 4);
        if (SideGrips) {
            Grips.push_back({L, (T + B) / 2});
            Grips.push_back({R, (T + B) / 2});
            Grips.push_back({(L + R) / 2, T});
            Grips.push_back({(L + R) / 2, B});
        }
        DrawGrid(C, L, T, R, B);
        TIECanvas IC(C);
        IC.Pen().SetStyle(psSolid);
        IC.Pen().SetMode(pmCopy);
        IC.Pen().SetColor(SelectionGripPenColor);
        IC.Pen().SetWidth(1);
        IC.Brush().SetColor(SelectionGripBrushColor);
        IC.Brush().SetStyle(SelectionGripBrushStyle);
        const int32_t HS = SelectionGripHalfSize;
        for (const TPoint& G : Grips) {
            const TRect GR = Rect(G.X - HS, G.Y - HS, G.X + HS, G.Y + HS);
            if (SelectionGripShape == 0)
                IC.Rectangle(GR);
            else
                IC.Ellipse(GR);
        }
    };
    for (size_t Index = 0; Index < FSelPolygons.size(); ++Index) {
        TIESelPolygon& P = FSelPolygons[Index];
        if (!P.Visible)
            continue;
        auto SX = [&](int32_t X) { return LayerToScreenX(FCurrentLayer, X); };
        auto SY = [&](int32_t Y) { return LayerToScreenY(FCurrentLayer, Y); };
        const bool Rectangle = P.IsRectangle();
        const bool MaskOutline =
            Index == 0 && !FSelectionMask->IsEmpty() && !Interacting && FDraggedSelGrip == 0 && !FRectMoving;
        const TIELayer* Layer = GetCurrentLayerObject();
        if (MaskOutline) {
            // The settled selection: the mask's own outline, hidden while a
            // zoom or scroll has just changed the picture.
            if (!(HideOutlineWhileDelayed && FOutlineDelayCount > 0) && Layer != nullptr &&
                Layer->DrawDestWidth > 0 && Layer->DrawDestHeight > 0) {
                const auto Start = std::chrono::steady_clock::now();
                FSelectionMask->DrawOutline(&C, Layer->DrawDestX, Layer->DrawDestY, Layer->DrawDestWidth,
                                            Layer->DrawDestHeight, Layer->DrawSrcX, Layer->DrawSrcY,
                                            Layer->DrawSrcWidth, Layer->DrawSrcHeight, OutlineColor1,
                                            OutlineColor2, FSelTick);
                if (AdaptiveTimerDivisor < 0 && (FHasOwner || HasParentWindow())) {
                    const double Ms =
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
                    FViewTimerInterval = AdaptiveOutlineInterval(Ms);
                    if (FViewTimer)
                        FViewTimer->SetInterval(FViewTimerInterval);
                }
            }
        } else if (Rectangle) {
            int32_t Phase = P.Phase % 8;
            // Right and bottom one pixel in: the last selected column/row.
            const int32_t L = SX(P.Box.Left), T = SY(P.Box.Top);
            const int32_t R = SX(P.Box.Right) - 1, B = SY(P.Box.Bottom) - 1;
            DashedLine(C, L, T, R, T, P.Color1, P.Color2, Phase, Clip);
            SegmentDrawn(C, Index, 1, R, T);
            DashedLine(C, R, T, R, B, P.Color1, P.Color2, Phase, Clip);
            SegmentDrawn(C, Index, 2, R, B);
            DashedLine(C, R, B, L, B, P.Color1, P.Color2, Phase, Clip);
            SegmentDrawn(C, Index, 3, L, B);
            DashedLine(C, L, B, L, T, P.Color1, P.Color2, Phase, Clip);
            SegmentDrawn(C, Index, 0, L, T);
            if (FRectSelecting || FRectMoving)
                DrawGrid(C, L, T, R, B);
        } else {
            int32_t Phase = P.Phase % 8;
            // Polygon by polygon: a separator closes the one before it.
            size_t First = 0;
            for (size_t I = 0; I <= P.Points.size(); ++I) {
                const bool End = I == P.Points.size() || P.IsSeparator(P.Points[I]);
                if (!End)
                    continue;
                for (size_t K = First; K + 1 < I; ++K) {
                    const int32_t EX = SX(P.Points[K + 1].X), EY = SY(P.Points[K + 1].Y);
                    DashedLine(C, SX(P.Points[K].X), SY(P.Points[K].Y), EX, EY, P.Color1, P.Color2, Phase, Clip);
                    SegmentDrawn(C, Index, K + 1, EX, EY);
                }
                // The last polygon stays open while it is being drawn.
                const bool Close = I < P.Points.size() || !FPolySelecting;
                if (Close && I > First + 1) {
                    const int32_t EX = SX(P.Points[First].X), EY = SY(P.Points[First].Y);
                    DashedLine(C, SX(P.Points[I - 1].X), SY(P.Points[I - 1].Y), EX, EY, P.Color1, P.Color2, Phase,
                               Clip);
                    SegmentDrawn(C, Index, First, EX, EY);
                }
                First = I + 1;
            }
        }
        DrawGrips(P, Rectangle, SX, SY);
    }
}

bool TVevuzIzView::SelectionAnimates() const
{
    if (!ShowSelection || !FSelected)
        return false;
    for (const TIESelPolygon& P : FSelPolygons)
        if (P.Visible && P.Animated)
            return true;
    return false;
}

bool TVevuzIzView::AdvanceSelectionAnimation()
{
    if (!SelectionAnimates())
        return false;
    // The dashes stand still while the user shapes or moves the selection.
    if (FRectSelecting || FPolySelecting || FCircleSelecting || FDraggedSelGrip != 0 || FMoveState == 0)
        return true;
    for (TIESelPolygon& P : FSelPolygons)
        if (P.Visible && P.Animated)
            P.Phase = P.Phase >= 9 ? 0 : P.Phase + 1;
    FSelTick = FSelTick >= 1000000 ? 0 : FSelTick + 1;
    // The platform repaints the window; the back buffer stays as it is, so
    // the paint copies it and draws the outline in its next phase.
    Invalidate();
    return true;
}

void TVevuzIzView::ZoomToSelection(bool SameAspect, bool Notify)
{
    if (!FSelected || FSelectionMask->IsEmpty())
        return;
    const int32_t Left = SelectionLeft(), Top = SelectionTop();
    if (Left < 0 || Top < 0)
        return;
    const int64_t W = int64_t(SelectionRight()) - Left + 1, H = int64_t(SelectionBottom()) - Top + 1;
    if (W < 2 || H < 2)
        return;
    Deselect();
    const double Max = MaxZoomForImage();
    auto Bound = [&](double Z) { return std::clamp(Z, ZoomBounds::MinZoom, Max); };
    const double ZX = Bound(double(Width()) * 100.0 / double(W));
    const double ZY = Bound(double(Height()) * 100.0 / double(H));
    double Z = std::min(ZX, ZY);
    if (Notify && OnZoomIn) {
        OnZoomIn(this, Z);
        Z = Bound(Z);
    }
    if (SameAspect) {
        SetZoom(Z);
    } else {
        SetZoomPercentX(ZX);
        SetZoomPercentY(ZY);
    }
    const int64_t OX = int64_t(Trunc64(Left * FZoomFactorX)) - (GetDisplayWidth() - Trunc64(W * FZoomFactorX)) / 2;
    const int64_t OY = int64_t(Trunc64(Top * FZoomFactorY)) - (GetDisplayHeight() - Trunc64(H * FZoomFactorY)) / 2;
    SetViewXY(int32_t(std::clamp<int64_t>(OX, 0, INT32_MAX)), int32_t(std::clamp<int64_t>(OY, 0, INT32_MAX)));
}
