// TVevuzIzVect: rulers, angle measures and the measure hint box.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "core/geometry/vector_geometry.h"
#include "platform/graphics/canvas.h"
#include "platform/system/rounding.h"
#include "views/canvas/iegdiplus.h"
#include "views/geometry/view_drawing.h"
#include "views/vector/ievect.h"
#include "views/vector/ievect_draw_parts.h"

namespace {

// Gap between a whole-unit tick and its number; margin kept round texts.
constexpr int32_t TickLabelGap = 20;
constexpr int32_t TextMargin = 15;

// Widens the bounds by a square reaching By pixels to each side of the point. The sums are made in
// double and pass through HoldDrawable before they become pixels.
void GrowRound(TRect& Bounds, double X, double Y, int32_t By)
{
    GrowBounds(Bounds, HoldDrawable(X - By), HoldDrawable(Y - By));
    GrowBounds(Bounds, HoldDrawable(X + By), HoldDrawable(Y + By));
}

}  // namespace

// Sets up the canvas font shared by rulers and angles. Without a font, or with an empty face name,
// it falls back to Arial, and a missing font counts as 13 high.
void TVevuzIzVect::SelectMeasureFont(TCanvas& Canvas, const LOGFONTA* Font, double Zoom, TColor Color)
{
    TFont& F = *Canvas.Font();
    std::string Face;
    // The face name is a fixed array that may be filled to its last byte, so the length is bounded
    // by the array instead of trusting a terminator.
    if (Font != nullptr)
        Face.assign(Font->lfFaceName, strnlen(Font->lfFaceName, sizeof Font->lfFaceName));
    F.SetName(Face.empty() ? "Arial" : Face);
    // The sign of lfHeight is dropped and the height is set as negative, which in Windows fonts
    // means character height without the internal leading. A height of 13 at a zoom of 2 gives
    // -26; at 0.1 it truncates to 1 and is raised to 3, so text never shrinks to nothing.
    const double Size = std::trunc(std::abs(double(Font != nullptr ? Font->lfHeight : 13)) * HoldZoom(Zoom));
    F.SetHeight(-int32_t(std::clamp(Size, 3.0, 4096.0)));
    F.SetStyle(LogFontStyles(Font));
    // DrawRuler turns the font for its labels, so each use starts again from level text.
    F.SetOrientation(0);
    F.SetColor(Color);
}

// Type 0 draws a scale with numbered ticks; the other types draw a mark at each end and one label
// with the length. ZoomDivX and ZoomDivY are reciprocals of the zoom, and a Length of -1 asks for
// the length to be worked out here from the two end points.
void TVevuzIzVect::DrawRuler(TIECanvas& Canvas, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, uint8_t RulerType,
                             uint8_t RulerUnit, int32_t PenWidth, TColor PenColor, const LOGFONTA* Font,
                             double ZoomDivX, double ZoomDivY, double Length, TRect& Bounds)
{
    // Besides having nothing to show, a ruler without length would divide by zero when the normal
    // is formed below.
    if (X1 == X2 && Y1 == Y2)
        return;
    const double Zoom = HoldZoom(1 / ZoomDivX);
    TCanvas& C = Canvas.Handle();
    Canvas.Pen().SetMode(pmCopy);
    Canvas.Pen().SetWidth(float(std::max(PenWidth, 0)));
    Canvas.Pen().SetStyle(psSolid);
    Canvas.Pen().SetColor(PenColor);
    Canvas.Brush().SetStyle(bsClear);
    SelectMeasureFont(C, Font, Zoom, PenColor);
    const TBrushStyle TextStyle = C.Brush()->Style();
    C.Brush()->SetStyle(bsClear);
    Canvas.Line(X1, Y1, X2, Y2);
    GrowBounds(Bounds, X1, Y1);
    GrowBounds(Bounds, X2, Y2);
    const double LineLength = std::hypot(double(X2) - X1, double(Y2) - Y1);
    // Ticks and marks stand on the left of the line's direction.
    const double NX = (double(Y2) - Y1) / LineLength, NY = -(double(X2) - X1) / LineLength;
    const int32_t TH = C.TextHeight("0");
    if (RulerType == 0) {
        double UX = 1, UY = 1;
        UnitSizesOf(RulerUnit, UX, UY);
        // Whatever ticks come out, they lie within this of the line.
        const int32_t Reach = Trunc(12 * Zoom) + TickLabelGap + TH + TextMargin;
        // The bounds are grown before the early return, so a measuring pass gets its result
        // without planning a single tick. At a zoom of 1 with text 16 high, the reach is 12 + 20 +
        // 16 + 15 = 63 pixels.
        GrowRound(Bounds, X1, Y1, Reach);
        GrowRound(Bounds, X2, Y2, Reach);
        if (UX == 0 || UY == 0 || FMeasuringOnly)
            return;
        const TRect Visible = C.ClipRect();
        for (const TRulerTick& T : PlanRulerTicks(X1, Y1, X2, Y2, Length, Zoom, Visible)) {
            // For a ruler running left to right the normal is (0, -1), so a tick of length 12 ends
            // 12 pixels above the line.
            const double EX = T.X + NX * T.Length, EY = T.Y + NY * T.Length;
            Canvas.Line(HoldDrawable(T.X), HoldDrawable(T.Y), HoldDrawable(EX), HoldDrawable(EY));
            if (!T.Labelled)
                continue;
            const std::string Text = std::to_string(T.Units);
            // Out is the distance from the line to the middle of the number. A tick of 12 with
            // text 16 high gives 20 + 8 = 28, so on a level ruler the number fills 20 to 36 pixels
            // above the line.
            const double Out = std::max<double>(TickLabelGap, T.Length + 2) + TH / 2.0;
            const double CX = T.X + NX * Out, CY = T.Y + NY * Out;
            C.TextOut(HoldDrawable(CX - C.TextWidth(Text) / 2.0), HoldDrawable(CY - TH / 2.0), Text);
        }
    } else {
        const int32_t Mark = Trunc(9 * Zoom);
        for (const TPoint& E : {TPoint{X1, Y1}, TPoint{X2, Y2}}) {
            // Unlike the ticks, an end mark crosses the line and reaches equally far to both
            // sides.
            Canvas.Line(HoldDrawable(E.X - NX * Mark), HoldDrawable(E.Y - NY * Mark), HoldDrawable(E.X + NX * Mark),
                        HoldDrawable(E.Y + NY * Mark));
            GrowRound(Bounds, E.X, E.Y, Mark);
        }
        double Value = Length;
        // PaintBands passes -1 because a band has no object behind it. Screen distances are turned
        // back into bitmap pixels first: 200 across at a zoom of 2 is multiplied by 0.5 to give
        // 100, and then by the unit size.
        if (Length == -1) {
            double UX = 1, UY = 1;
            UnitSizesOf(RulerUnit, UX, UY);
            Value = std::hypot((double(X2) - X1) * ZoomDivX * UX, (double(Y2) - Y1) * ZoomDivY * UY);
        }
        std::string Text = FormatMeasure(Value) + " " + IEUnitName(RulerUnit);
        // The handler runs before the text is measured and placed, so any change it makes to Text
        // also reaches the label's position and bounds.
        if (OnPresentMeasure)
            OnPresentMeasure(this, Text, Value, ievtLENGTH);
        // The space widens the measured label on one side: in front for type 1, behind for type 3.
        const std::string Shown = RulerType == 1 ? " " + Text : RulerType == 3 ? Text + " " : Text;
        // The width is taken while the font is still level; the orientation is set only after the
        // label has been placed.
        const int32_t TW = C.TextWidth(Shown);
        const TRulerLabel L = PlaceRulerLabel(X1, Y1, X2, Y2, RulerType, RulerUpright, Text, TW);
        C.Font()->SetOrientation(L.Escapement);
        if (!FMeasuringOnly)
            C.TextOut(HoldDrawable(L.X), HoldDrawable(L.Y), L.Text);
        C.Font()->SetOrientation(0);
        // The text box: along the reading direction, and down from it.
        const double DX = -L.DirY, DY = L.DirX;
        // These are the four corners of the turned label relative to its origin. Level text has
        // the direction (1, 0) and so goes down by (0, 1): 60 wide and 16 high, it gives (0, 0),
        // (60, 0), (60, 16) and (0, 16).
        const double CX[4] = {0, L.DirX * TW, L.DirX * TW + DX * TH, DX * TH};
        const double CY[4] = {0, L.DirY * TW, L.DirY * TW + DY * TH, DY * TH};
        for (int I = 0; I < 4; ++I)
            GrowRound(Bounds, L.X + CX[I], L.Y + CY[I], TextMargin);
    }
    C.Brush()->SetStyle(TextStyle);
}

void TVevuzIzVect::DrawAngle(TIECanvas& Canvas, const TPoint (&Points)[3], const LOGFONTA* Font, double ZoomDivX,
                             double ZoomDivY, int32_t Scale, bool ScreenCoords, TRect& Bounds, int32_t PenWidth,
                             TColor PenColor)
{
    (void)ZoomDivY;
    // Points are filled from the front, so counting stops at the first unset one. One point only
    // widens the bounds, two draw a single leg, and three add the arc and the value.
    int32_t Placed = 0;
    while (Placed < 3 && Points[Placed].X != AnglePointUnset)
        ++Placed;
    if (Placed == 0)
        return;
    const double Zoom = HoldZoom(1 / ZoomDivX);
    TCanvas& C = Canvas.Handle();
    Canvas.Pen().SetMode(pmCopy);
    Canvas.Pen().SetWidth(float(std::max(PenWidth, 0)));
    Canvas.Pen().SetStyle(psSolid);
    Canvas.Pen().SetColor(PenColor);
    Canvas.Brush().SetStyle(bsClear);
    SelectMeasureFont(C, Font, Zoom, PenColor);
    std::vector<TPoint> Dest;
    for (int32_t I = 0; I < Placed; ++I) {
        Dest.push_back({DestX64(Points[I].X, ScreenCoords, Scale), DestY64(Points[I].Y, ScreenCoords, Scale)});
        GrowBounds(Bounds, Dest.back().X, Dest.back().Y);
    }
    if (Placed >= 2)
        Canvas.Polyline(Dest);
    if (Placed < 3)
        return;
    // The angle is computed from the given points, not the zoomed ones, so rounding to screen
    // pixels does not change the number. Raw is kept beside Value because it decides below which
    // way the arc runs.
    const double Raw = AngleValueDegrees(Points[0], Points[1], Points[2], false);
    const double Value = AngleValueDegrees(Points[0], Points[1], Points[2], AngleShowInner);
    const std::string Text = FormatMeasure(Value) + "\u00B0";
    const TPoint V = Dest[1];
    const TBrushStyle Style = C.Brush()->Style();
    C.Brush()->SetStyle(bsClear);
    if (!FMeasuringOnly)
        C.TextOut(V.X, V.Y, Text);
    C.Brush()->SetStyle(Style);
    GrowBounds(Bounds, HoldDrawable((long double)V.X + C.TextWidth(Text)), HoldDrawable((long double)V.Y + C.TextHeight(Text)));
    auto Squared = [](const TPoint& A, const TPoint& B) {
        const int64_t DX = int64_t(A.X) - B.X, DY = int64_t(A.Y) - B.Y;
        return DX * DX + DY * DY;
    };
    // The radius is a quarter of the shorter leg: legs of 100 and 60 pixels give 15. A leg under 4
    // pixels gives 0, and the arc is left out.
    const int64_t R = std::min(IntSqrt(Squared(V, Dest[0])), IntSqrt(Squared(V, Dest[2]))) / 4;
    // An arc runs one way from its start to its end. When the inner angle is wanted and the raw
    // one is 180 degrees or more, exchanging the ends makes it cover the other side.
    const bool Swap = AngleShowInner && Raw >= 180;
    const TPoint& From = Swap ? Dest[2] : Dest[0];
    const TPoint& To = Swap ? Dest[0] : Dest[2];
    // From and To only give directions from the centre, so they need not lie on the circle.
    if (R > 0)
        Canvas.Arc(HoldDrawable(V.X - R), HoldDrawable(V.Y - R), HoldDrawable(V.X + R), HoldDrawable(V.Y + R), From.X,
                   From.Y, To.X, To.Y);
    GrowRound(Bounds, V.X, V.Y, int32_t(std::min<int64_t>(R, VectDrawLimit)));
}

// ---- The measure hint: state kept here, drawn by Paint over the window.

void TVevuzIzVect::DrawMeasureHint(int32_t X, int32_t Y)
{
    if (!ShowMeasureHint)
        return;
    // -999999 in either coordinate means the last place used, which lets a caller refresh the
    // value without knowing the pointer.
    if (X == -999999 || Y == -999999) {
        X = FHintPos.X;
        Y = FHintPos.Y;
    }
    X = std::max(X, 0);
    Y = std::max(Y, 0);
    double Value;
    std::string Suffix = std::string(" ") + IEUnitName(FMUnit);
    TIEVValType Kind = ievtLENGTH;
    // The order matters when several modes are on: area wins over length, and length over the
    // dragged distance.
    if (FVectorInteract.Contains(vmiArea)) {
        Value = MeasureSelectionArea();
        Suffix += "\u00B2";
        Kind = ievtAREA;
    } else if (FVectorInteract.Contains(vmiLength)) {
        Value = MeasureSelectionLength();
    } else if (FVectorInteract.Contains(vmiDragLen)) {
        const TPoint P0 = BandStart();
        // The 1 counts the starting pixel as well. Dragging from 10 to 109 at 200 percent gives
        // 100 screen pixels, which is 50 bitmap pixels times the unit size.
        const double DX = (double(X) - P0.X + 1) * FUnitPerPixelX * 100 / ZoomPercentX();
        const double DY = (double(Y) - P0.Y + 1) * FUnitPerPixelY * 100 / ZoomPercentY();
        Value = std::hypot(DX, DY);
    } else {
        return;
    }
    // A zero measure shows the last value that was not zero, so the hint does not drop to 0 in
    // between.
    if (Value != 0)
        FHintLastValue = Value;
    else
        Value = FHintLastValue;
    std::string Text = FormatMeasure(Value) + Suffix;
    // This handler comes first, so OnPresentMeasure is given the text as it stands afterwards.
    if (OnMeasureHint)
        OnMeasureHint(this, Text, Value);
    if (OnPresentMeasure)
        OnPresentMeasure(this, Text, Value, Kind);
    FHintPos = {X, Y};
    FHintText = Text;
    FHintShown = true;
    Invalidate();
}

void TVevuzIzVect::RestoreUnderHint()
{
    // The window is painted from the back buffer each time, so hiding the
    // box is only forgetting it.
    if (!FHintShown)
        return;
    FHintShown = false;
    // The saved pixels have no further use, and a width of 1 lets the bitmap stay allocated as an
    // object while holding next to nothing.
    if (FHintSave)
        FHintSave->SetWidth(1);
    Invalidate();
}

void TVevuzIzVect::RedrawMeasureHint(int32_t X, int32_t Y)
{
    // If DrawMeasureHint then returns early, for example because no measuring mode is on, the hint
    // stays hidden.
    RestoreUnderHint();
    DrawMeasureHint(X, Y);
}

void TVevuzIzVect::PaintMeasureHint(TCanvas& Canvas)
{
    if (!FHintShown || !ShowMeasureHint || FHintText.empty() || !FHintFont || !FHintBrush)
        return;
    if (!FHintSave)
        FHintSave = std::make_unique<TBitmap>();
    // Local copies are passed on, so FHintPos keeps the requested place even if the box has to be
    // put elsewhere.
    int32_t X = FHintPos.X, Y = FHintPos.Y;
    DrawTextBoxSaving(Canvas, X, Y, FHintText, *FHintFont, *FHintBrush, *FHintSave, ImageLeft() + ShownWidth(),
                      ImageTop() + ShownHeight(), FHintFrameColor1, FHintFrameColor2);
}
