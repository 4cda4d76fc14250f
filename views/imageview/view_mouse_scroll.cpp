// TVevuzIzView: the scrolling that mouse work brings about. A drag that
// leaves the image area scrolls the view toward the pointer; the moving
// scroll lets the view glide after the pointer on a timer; on a navigator
// the mark that stands for the main view's visible part is dragged. The
// rubber band of a polygon being drawn is state that the paint draws.

#include "views/imageview/vevuzizview.h"

#include <algorithm>

#include "core/geometry/vector_geometry.h"
#include "platform/system/rounding.h"
#include "platform/windowing/loop/application.h"
#include "platform/windowing/loop/timer.h"

namespace {

constexpr uint32_t SmoothScrollInterval = 30;

// Clears a flag however the scope is left.
struct TFlagScope {
    bool& Flag;
    explicit TFlagScope(bool& F) : Flag(F) { Flag = true; }
    ~TFlagScope() { Flag = false; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;
};

}  // namespace

bool TVevuzIzView::AutoScrollWhileDragging()
{
    if (FAutoScrolling)
        return false;
    const TFlagScope Scope(FAutoScrolling);
    bool Scrolled = false;
    // Each round scrolls by how far the pointer lies outside; a pointer
    // that stays outside keeps the view going until it meets its limit.
    for (;;) {
        TPoint P{};
        if (!GetCursorPos(P))
            break;
        P = ScreenToClient(P);
        const int32_t Right = FImageLeft + FShownWidth - 1, Bottom = FImageTop + FShownHeight - 1;
        const int32_t DX = P.X < FImageLeft ? P.X - FImageLeft : P.X > Right ? P.X - Right : 0;
        const int32_t DY = P.Y < FImageTop ? P.Y - FImageTop : P.Y > Bottom ? P.Y - Bottom : 0;
        if (DX == 0 && DY == 0)
            break;
        const int32_t OX = FViewOriginX, OY = FViewOriginY;
        SetViewXY(int32_t(std::clamp<int64_t>(int64_t(OX) + DX, INT32_MIN, INT32_MAX)),
                  int32_t(std::clamp<int64_t>(int64_t(OY) + DY, INT32_MIN, INT32_MAX)));
        const int32_t CX = FViewOriginX - OX, CY = FViewOriginY - OY;
        if (CX == 0 && CY == 0)
            break;
        Scrolled = true;
        // What was recorded in client pixels moved with the image.
        FPressRaw.X -= CX;
        FPressRaw.Y -= CY;
        FPressImage.X -= CX;
        FPressImage.Y -= CY;
        FPressLayer.X -= CX;
        FPressLayer.Y -= CY;
        FSelPress.X -= CX;
        FSelPress.Y -= CY;
        OffsetDragPoints(CX, CY);
    }
    return Scrolled;
}

void TVevuzIzView::OffsetDragPoints(int32_t DX, int32_t DY)
{
    FRubberPoint.X -= DX;
    FRubberPoint.Y -= DY;
    FPrevRaw.X -= DX;
    FPrevRaw.Y -= DY;
    FPrevClamped.X -= DX;
    FPrevClamped.Y -= DY;
}

// ---------------------------------------------------------------------------
// The moving scroll

void TVevuzIzView::ScrollSmoothlyTo(int32_t X, int32_t Y)
{
    FSmoothTargetX = X;
    FSmoothTargetY = Y;
    if (SmoothScrolling())
        return;
    if (!FSmoothTimer) {
        FSmoothTimer = std::make_unique<TTimer>(nullptr);
        FSmoothTimer->SetEnabled(false);
        FSmoothTimer->SetInterval(SmoothScrollInterval);
        FSmoothTimer->SetOnTimer([this](TObject*) { SmoothScrollStep(); });
    }
    FSmoothTimer->SetEnabled(true);
    SmoothScrollStep();
}

void TVevuzIzView::StopSmoothScroll()
{
    // Stopped rather than freed: a step may be what stops it, from inside
    // the timer's own notice.
    if (FSmoothTimer)
        FSmoothTimer->SetEnabled(false);
}

bool TVevuzIzView::SmoothScrolling() const
{
    return FSmoothTimer && FSmoothTimer->Enabled();
}

void TVevuzIzView::SmoothScrollStep()
{
    const int32_t D = std::max(1, SmoothScrollDivisor);
    const int32_t OX = FViewOriginX, OY = FViewOriginY;
    const double NX = OX - (double(OX) - FSmoothTargetX) / D;
    const double NY = OY - (double(OY) - FSmoothTargetY) / D;
    SetViewXY(int32_t(std::clamp<int64_t>(Round64(NX), INT32_MIN, INT32_MAX)),
              int32_t(std::clamp<int64_t>(Round64(NY), INT32_MIN, INT32_MAX)));
    if ((FViewOriginX == OX && FViewOriginY == OY) || PrimaryButtonDown())
        StopSmoothScroll();
}

// ---------------------------------------------------------------------------
// The navigator's mark

void TVevuzIzView::NavigatorMarkPress(int32_t X, int32_t Y)
{
    const TRect& Mark = FNavigatorRect;
    const int32_t W = Mark.Right - Mark.Left, H = Mark.Bottom - Mark.Top;
    const int32_t BX = ScreenToBitmapX(X), BY = ScreenToBitmapY(Y);
    FMarkDragging = true;
    if (BX >= Mark.Left && BX < Mark.Right && BY >= Mark.Top && BY < Mark.Bottom) {
        FMarkGrab = TPoint{BX - Mark.Left, BY - Mark.Top};
        return;
    }
    // A press beside the mark brings the mark's centre under the pointer.
    FMarkGrab = TPoint{W / 2, H / 2};
    NavigatorMarkDrag(X, Y);
}

void TVevuzIzView::NavigatorMarkDrag(int32_t X, int32_t Y)
{
    const TRect& Mark = FNavigatorRect;
    const int32_t W = Mark.Right - Mark.Left, H = Mark.Bottom - Mark.Top;
    const int32_t Left = std::clamp(ScreenToBitmapX(X) - FMarkGrab.X, 0, std::max(0, FImageWidth - W));
    const int32_t Top = std::clamp(ScreenToBitmapY(Y) - FMarkGrab.Y, 0, std::max(0, FImageHeight - H));
    if (Left == Mark.Left && Top == Mark.Top)
        return;
    MoveNavigatorMark(Left, Top);
    Invalidate();
}

// ---------------------------------------------------------------------------
// The rubber band

void TVevuzIzView::SetRubberBand(bool Shown, TPoint To)
{
    if (Shown == FRubberBandShown && (!Shown || To == FRubberPoint))
        return;
    FRubberBandShown = Shown;
    FRubberPoint = To;
    Invalidate();
}

void TVevuzIzView::DrawMouseOverlays(TCanvas& Canvas)
{
    if (!FRubberBandShown || !FPolySelecting || FLassoSelecting)
        return;
    const TIESelPolygon& P = FSelPolygons[0];
    if (P.Points.empty() || P.IsSeparator(P.Points.back()))
        return;
    const int32_t X = LayerToScreenX(FCurrentLayer, P.Points.back().X);
    const int32_t Y = LayerToScreenY(FCurrentLayer, P.Points.back().Y);
    TPen& Pen = *Canvas.Pen();
    const TColor OldColor = Pen.Color();
    const TPenStyle OldStyle = Pen.Style();
    const int32_t OldWidth = Pen.Width();
    const TPenMode OldMode = Pen.Mode();
    Pen.SetMode(pmCopy);
    Pen.SetWidth(1);
    Pen.SetStyle(psSolid);
    Pen.SetColor(OutlineColor2);
    Canvas.MoveTo(X, Y);
    Canvas.LineTo(FRubberPoint.X, FRubberPoint.Y);
    Pen.SetStyle(psDot);
    Pen.SetColor(OutlineColor1);
    Canvas.MoveTo(X, Y);
    Canvas.LineTo(FRubberPoint.X, FRubberPoint.Y);
    Pen.SetColor(OldColor);
    Pen.SetStyle(OldStyle);
    Pen.SetWidth(OldWidth);
    Pen.SetMode(OldMode);
}
