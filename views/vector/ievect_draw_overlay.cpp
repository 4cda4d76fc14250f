// TVevuzIzVect: what is drawn over the objects: grips of the selected
// objects, point handles of an edited polyline, and the rubber bands of an
// object being made. Bands live as state (what kind, between which points)
// and are drawn by Paint over the freshly painted window, so nothing ever
// draws on the window outside painting and no band is undone by drawing it
// twice.

#include <algorithm>

#include "core/geometry/vector_geometry.h"
#include "platform/graphics/canvas.h"
#include "platform/system/rounding.h"
#include "platform/windowing/controls/image_control.h"
#include "platform/windowing/loop/timer.h"
#include "views/canvas/iegdiplus.h"
#include "views/vector/ievect.h"

namespace {

constexpr uint8_t GripOpacity = 180;
constexpr int32_t PolylineHandleRadius = 3;

}  // namespace

// The corners keep the object's own order, so Left can be greater than Right for an object drawn
// leftwards. Code that needs sorted edges has to sort them, as MeetsShownArea and CentreGripPlace
// do.
TRect TVevuzIzVect::GripCorners(const TVectObject& Obj) const
{
    TRect R{BitmapToScreenX(Obj.X1), BitmapToScreenY(Obj.Y1), BitmapToScreenX(Obj.X2), BitmapToScreenY(Obj.Y2)};
    // A zoomed picture covers the whole screen pixels of its last column.
    if (FZoomObjectsWidth && Obj.Kind == vokBitmap) {
        // The end is found as the start of the next column less one. At 400 percent with no
        // offset, an X2 of 9 gives 40 - 1 = 39, where the plain conversion would stop at 36. This
        // matches the extent DrawObjectKind uses for zoomed pictures. The sum is made in 64 bits
        // so that the largest coordinate cannot wrap.
        if (ZoomPercentX() != 100)
            R.Right = BitmapToScreenX(int32_t(std::min<int64_t>(int64_t(Obj.X2) + 1, INT32_MAX))) - 1;
        if (ZoomPercentY() != 100)
            R.Bottom = BitmapToScreenY(int32_t(std::min<int64_t>(int64_t(Obj.Y2) + 1, INT32_MAX))) - 1;
    }
    return R;
}

// Touching an edge of the shown area counts as meeting it, so an object that ends exactly on the
// border still gets its grips.
bool TVevuzIzVect::MeetsShownArea(const TRect& R) const
{
    const int64_t L = std::min(R.Left, R.Right), Rt = std::max(R.Left, R.Right);
    const int64_t T = std::min(R.Top, R.Bottom), B = std::max(R.Top, R.Bottom);
    return Rt >= ImageLeft() && L <= int64_t(ImageLeft()) + ShownWidth() && B >= ImageTop() &&
           T <= int64_t(ImageTop()) + ShownHeight();
}

// Gives every grip of an object a number and a screen position. Angles get 10 to 12, one for each
// point already set; lines and rulers get just their two ends, 1 and 2; other kinds add the
// remaining corners as 4 and 5 and the middles of the sides as 6 to 9.
std::vector<TVevuzIzVect::TGripPlace> TVevuzIzVect::GripPlaces(const TVectObject& Obj, const TRect& R) const
{
    std::vector<TGripPlace> Places;
    if (Obj.Kind == vokAngle) {
        for (int32_t I = 0; I < 3; ++I)
            if (Obj.AnglePoints[I].X != AnglePointUnset)
                Places.push_back({10 + I, BitmapToScreenX(Obj.AnglePoints[I].X),
                                  BitmapToScreenY(Obj.AnglePoints[I].Y)});
        return Places;
    }
    Places.push_back({1, R.Left, R.Top});
    Places.push_back({2, R.Right, R.Bottom});
    if (Obj.Kind == vokLine || Obj.Kind == vokRuler || Obj.Kind == vokLabelLine)
        return Places;
    // The sum of two large coordinates can exceed 32 bits, though their mean cannot.
    const int32_t MX = int32_t((int64_t(R.Left) + R.Right) / 2), MY = int32_t((int64_t(R.Top) + R.Bottom) / 2);
    Places.push_back({4, R.Right, R.Top});
    Places.push_back({5, R.Left, R.Bottom});
    Places.push_back({6, R.Left, MY});
    Places.push_back({7, R.Right, MY});
    Places.push_back({8, MX, R.Top});
    Places.push_back({9, MX, R.Bottom});
    return Places;
}

TPoint TVevuzIzVect::CentreGripPlace(const TRect& R) const
{
    const int64_t L = std::min(R.Left, R.Right), Rt = std::max(R.Left, R.Right);
    const int64_t T = std::min(R.Top, R.Bottom), B = std::max(R.Top, R.Bottom);
    // The 1 makes the halving round up for an even number of pixels: edges 0 and 9 give 5, where
    // the side grips' plain mean gives 4.
    return TPoint{int32_t(L + (Rt - L + 1) / 2), int32_t(T + (B - T + 1) / 2)};
}

void TVevuzIzVect::DrawSelectionGrips(TCanvas& Canvas)
{
    // The selection holds handles, not pointers, so each one is looked up again and any that no
    // longer resolves is passed over.
    for (const int32_t H : FSelection)
        if (TVectObject* Obj = GetObjRecord(H))
            DrawObjectGrips(Canvas, *Obj);
}

void TVevuzIzVect::DrawObjectGrips(TCanvas& Canvas, TVectObject& Obj)
{
    const TRect R = GripCorners(Obj);
    if (!MeetsShownArea(R) || !Obj.IsSelectable())
        return;
    // One wrapper serves all grips of the object. The centre grip is drawn last, as it changes the
    // pen width on this shared canvas.
    TIECanvas IECanvas(Canvas, true, true);
    for (const TGripPlace& P : GripPlaces(Obj, R))
        DrawGrip(Canvas, IECanvas, P.X, P.Y, 0);
    if (CenterMoveGrip) {
        const TPoint C = CentreGripPlace(R);
        DrawGrip(Canvas, IECanvas, C.X, C.Y, 1);
    }
}

// Draws a single grip centred on the point. A grip image, when there is one, replaces pen, brush
// and shape, and is used for the centre grip as well; otherwise Style 1 gives a diamond and
// GripShape chooses between square and circle.
void TVevuzIzVect::DrawGrip(TCanvas& Canvas, TIECanvas& IECanvas, int32_t X, int32_t Y, int32_t Style)
{
    if (FObjGripImage && FObjGripImage->Graphic() != nullptr && !FObjGripImage->Graphic()->Empty()) {
        TGraphic& G = *FObjGripImage->Graphic();
        // Drawing also updates the shared GripSize, so that it follows the image: one of 16 by 12
        // pixels sets it to 8.
        GripSize = std::max(G.Width(), G.Height()) / 2;
        Canvas.Draw(X - G.Width() / 2, Y - G.Height() / 2, G);
        return;
    }
    if (GripPen) {
        IECanvas.Pen().SetColor(GripPen->Color());
        IECanvas.Pen().SetStyle(GripPen->Style());
        IECanvas.Pen().SetWidth(float(GripPen->Width()));
    }
    if (GripBrush) {
        IECanvas.Brush().SetColor(GripBrush->Color());
        IECanvas.Brush().SetStyle(GripBrush->Style());
    }
    IECanvas.Pen().SetTransparency(GripOpacity);
    IECanvas.Brush().SetTransparency(GripOpacity);
    // The clamp turns a negative size into 0 and keeps the corners from being mirrored.
    const int32_t S = std::clamp(GripSize, 0, 1 << 16);
    if (Style == 1) {
        IECanvas.Pen().SetWidth(1);
        // The first corner is repeated at the end to close the outline.
        IECanvas.Polygon({{X, Y - S}, {X + S, Y}, {X, Y + S}, {X - S, Y}, {X, Y - S}});
    } else if (GripShape == 0) {
        IECanvas.Rectangle(X - S, Y - S, X + S, Y + S);
    } else {
        IECanvas.Ellipse(X - S, Y - S, X + S, Y + S);
    }
}

// Shows a handle on each point, but only when a polyline is the sole selected object. It uses the
// ScreenPoints left by DrawPolylineObject, so the polyline must have been drawn at the current
// zoom and scroll position first.
void TVevuzIzVect::DrawPolylineHandles(TCanvas& Canvas)
{
    if (FSelection.size() != 1)
        return;
    const TVectObject* Obj = GetObjRecord(FSelection[0]);
    if (Obj == nullptr || Obj->Kind != vokPolyline)
        return;
    TIECanvas C(Canvas, true, true);
    C.Pen().SetColor(clBlack);
    C.Pen().SetWidth(1);
    C.Pen().SetStyle(psSolid);
    C.Brush().SetColor(clRed);
    C.Brush().SetStyle(bsSolid);
    const int32_t R = PolylineHandleRadius;
    for (const TPoint& P : Obj->ScreenPoints)
        C.Ellipse(P.X - R, P.Y - R, P.X + R, P.Y + R);
}

// ---- Rubber bands

TPoint TVevuzIzVect::BandStart() const
{
    return FPressImage;
}

void TVevuzIzVect::SetBand(TBandKind Kind, bool Erase)
{
    // Erasing forgets the band; drawing shows it at the current point.
    FBand = Erase ? TBandKind::None : Kind;
    // Both ends are stored now, so a later paint shows the band as it was at this call even if
    // FCurrentPoint has moved on.
    FBandFrom = BandStart();
    FBandTo = FCurrentPoint;
    Invalidate();
}

void TVevuzIzVect::DrawLineBand(bool Erase)
{
    SetBand(TBandKind::Line, Erase);
}

void TVevuzIzVect::DrawBoxBand(bool Erase)
{
    SetBand(TBandKind::Box, Erase);
}

void TVevuzIzVect::DrawEllipseBand(bool Erase)
{
    SetBand(TBandKind::Ellipse, Erase);
}

// Measure and angle bands take no erase flag; HideBands removes them.
void TVevuzIzVect::DrawMeasureBand()
{
    SetBand(TBandKind::Measure, false);
}

void TVevuzIzVect::DrawAngleBand()
{
    SetBand(TBandKind::Angle, false);
}

void TVevuzIzVect::HideBands()
{
    // Without a band nothing would change on the screen, so the repaint is saved.
    if (FBand == TBandKind::None)
        return;
    FBand = TBandKind::None;
    Invalidate();
}

// Draws the current band over the painted window. Ends A and B keep their order for lines and
// rulers, whose direction counts, while boxes and ellipses use the sorted edges.
void TVevuzIzVect::PaintBands(TCanvas& Canvas)
{
    if (FBand == TBandKind::None)
        return;
    const TPoint A = FBandFrom, B = FBandTo;
    const int32_t L = std::min(A.X, B.X), T = std::min(A.Y, B.Y), R = std::max(A.X, B.X), Bt = std::max(A.Y, B.Y);
    TPen& Pen = *Canvas.Pen();
    TBrush& Brush = *Canvas.Brush();
    const TBrushStyle SavedBrush = Brush.Style();
    if (FRubberBandPen)
        Pen.Assign(*FRubberBandPen);
    // A clear brush leaves the picture visible inside boxes and ellipses.
    Brush.SetStyle(bsClear);
    switch (FBand) {
    case TBandKind::Line:
        Canvas.MoveTo(A.X, A.Y);
        Canvas.LineTo(B.X, B.Y);
        break;
    case TBandKind::Box:
        // The right and bottom edges given to Rectangle are exclusive, so 1 is added to bring the
        // outline onto the pointer's own pixel.
        Canvas.Rectangle(L, T, R + 1, Bt + 1);
        break;
    case TBandKind::Ellipse:
        Canvas.Ellipse(L, T, R + 1, Bt + 1);
        break;
    case TBandKind::Measure: {
        TIECanvas C(Canvas, true, true);
        TRect Bounds{};
        // The ruler settings come from FTemplate, as no object exists yet. 100 over the zoom
        // percentage is the reciprocal DrawRuler expects: 200 percent gives 0.5. For ruler types
        // other than 0 this may call OnPresentMeasure during painting.
        DrawRuler(C, A.X, A.Y, B.X, B.Y, FTemplate.RulerType, FTemplate.RulerUnit, FTemplate.PenWidth,
                  FTemplate.PenColor, FTemplate.Font ? &*FTemplate.Font : nullptr, 100 / ZoomPercentX(),
                  100 / ZoomPercentY(), -1, Bounds);
        break;
    }
    case TBandKind::Angle: {
        TVectObject* Obj = GetObjRecord(FAngleCreating);
        if (Obj == nullptr)
            break;
        // The points are copied so that the pointer's position can stand in for a missing one
        // without changing the object.
        TPoint Points[3] = {Obj->AnglePoints[0], Obj->AnglePoints[1], Obj->AnglePoints[2]};
        for (TPoint& P : Points)
            if (P.X == AnglePointUnset) {
                // Only the first unset point follows the pointer, hence the break. With one point
                // placed, the copy holds two and DrawAngle draws one leg; with two placed, it
                // draws the full angle with its value. The conversion to bitmap coordinates is
                // needed because DrawAngle maps the points back to the screen.
                P = {ScreenToBitmapX(B.X), ScreenToBitmapY(B.Y)};
                break;
            }
        TIECanvas C(Canvas, true, FObjAntialias);
        TRect Bounds{};
        DrawAngle(C, Points, Obj->Font ? &*Obj->Font : nullptr, 100 / ZoomPercentX(), 100 / ZoomPercentY(), 1, true,
                  Bounds, ScaledPenWidth(*Obj, ZoomPercentX() / 100, ZoomPercentY() / 100), Obj->PenColor);
        break;
    }
    default:
        break;
    }
    Brush.SetStyle(SavedBrush);
}

// ---- Painting

void TVevuzIzVect::Paint()
{
    // If the primary button is down and fast drawing is not yet active, it is switched on before
    // the base class paints, so this very paint can already use it; DrawBitmapObject then skips
    // its filter.
    if (FFastDrawTimer && !FFastDrawTimer->Enabled() && !FastDrawActive() && PrimaryButtonDown()) {
        FFastDrawing = true;
        FFastDrawTimer->SetEnabled(true);
    }
    TVevuzIzView::Paint();
    try {
        PaintBands(*Canvas());
        // The window has just been repainted, so the pixels saved under an earlier hint are out of
        // date and are dropped before the hint is drawn again.
        if (FHintSave)
            FHintSave->SetWidth(1);
        if (FilterDelayCount() == 0)
            PaintMeasureHint(*Canvas());
    } catch (...) {
        // A failing overlay leaves the picture as painted.
    }
}
