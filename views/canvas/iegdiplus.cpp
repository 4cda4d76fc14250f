/*
 * Draws lines, shapes and clipped text along one of two routes, chosen once when the canvas object
 * is built. The blended route turns each shape into a path, or a plain rectangle fill, and hands
 * it to the antialiasing layer. The plain route calls the canvas itself, after cutting or clamping
 * coordinates that lie far outside the clipping box. The pen and brush wrappers write colour and
 * style to the canvas's own objects and to an optional blend copy, and the blended shapes read
 * only that copy. Where the copy is absent, stroking or filling quietly draws nothing.
 */
#include "views/canvas/iegdiplus.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/geometry/vector_geometry.h"
#include "platform/graphics/blend_paint.h"
#include "platform/graphics/canvas_lines.h"
#include "platform/system/exceptions.h"
#include "platform/system/rounding.h"

namespace {

// A canvas and its pen read this once, when made, while a brush reads it again at each rebuild.
// Changing it during a drawing therefore affects the brush but not the route already chosen.
bool UsableFlag = true;
// Only counted and reported; no drawing decision in this unit depends on it.
int32_t LoadCount = 0;

// Widths the antialiasing layer is given; beyond this a pen covers any
// surface anyway.
constexpr float kMaxSmoothWidth = 1048576.0f;
// Points this close to the clipping box go to the plain canvas as they
// are; farther ones are cut first.
constexpr int64_t kNear = 1 << 16;
// Curved shapes of the plain canvas are held to this range, which keeps
// every size the canvas computes within 32 bits.
constexpr int64_t kCurveLimit = int64_t(1) << 29;
// Every one-pixel dash pattern of the canvas repeats within 24 pixels.
constexpr int64_t kDashPeriod = 24;

// The antialiasing layer takes single-precision coordinates.
double Real(int64_t V)
{
    // A float holds 24 significant bits, so whole numbers are exact up to 16777216; 16777217 comes
    // back as 16777216.
    return double(float(V));
}

TBlendDash DashOf(TPenStyle Style)
{
    // psClear also ends up solid here; it is hidden by alpha 0 in SyncSmoothColor, not by its
    // dash.
    switch (Style) {
    case psDash: return bdDash;
    case psDot: return bdDot;
    case psDashDot: return bdDashDot;
    case psDashDotDot: return bdDashDotDot;
    default: return bdSolid;
    }
}

TBlendJoin JoinOf(uint8_t Join)
{
    // A code outside the four known ones falls back to a round join.
    switch (Join) {
    case ieljMiter: return bjMiter;
    case ieljBevel: return bjBevel;
    case ieljMiterClipped: return bjMiterClipped;
    default: return bjRound;
    }
}

bool Hatched(TBrushStyle Style)
{
    // Relies on the hatch styles being consecutive in TBrushStyle; Recreate also subtracts
    // bsHorizontal to get the layer's hatch.
    return Style >= bsHorizontal && Style <= bsDiagCross;
}

// Moves V into [Lo, Hi] by whole dash periods, so that a dashed outline
// that starts at V keeps its pattern.
int64_t HoldByPeriods(int64_t V, int64_t Lo, int64_t Hi)
{
    // The distance is rounded up to whole periods, so the result lands within 23 pixels inside the
    // limit it crossed. With V = -100 and Lo = -50, (50 + 23) / 24 is 3 periods, giving -100 + 72
    // = -28. The range must be at least one period wide, or the step could pass the other limit.
    if (V < Lo)
        V += (Lo - V + kDashPeriod - 1) / kDashPeriod * kDashPeriod;
    else if (V > Hi)
        V -= (V - Hi + kDashPeriod - 1) / kDashPeriod * kDashPeriod;
    return V;
}

}  // namespace

bool GdiPlusUsable()
{
    return UsableFlag;
}

void SetGdiPlusUsable(bool Value)
{
    UsableFlag = Value;
}

void LoadGdiPlus()
{
    ++LoadCount;
}

void UnloadGdiPlus()
{
    // An unload without a matching load leaves the count at 0 instead of going negative.
    if (LoadCount > 0)
        --LoadCount;
}

int32_t GdiPlusLoadCount()
{
    return LoadCount;
}

void InitGdiPlusCanvas()
{
    UsableFlag = true;
    LoadCount = 0;
}

void DoneGdiPlusCanvas() {}

// ---- TIEPen ----

TIEPen::TIEPen(TPen* Pen)
    : FPen(Pen), FColor(Pen->Color()), FWidth(float(Pen->Width())), FStyle(Pen->Style()), FMode(Pen->Mode())
{
    // The blend pen is made only here, so turning the flag on later does not give an existing pen
    // one; the setters test FSmooth for that reason.
    if (GdiPlusUsable()) {
        TBlendPen P;
        P.Width = FWidth;
        P.Dash = DashOf(FStyle);
        P.Join = JoinOf(FLineJoin);
        FSmooth = P;
        SyncSmoothColor();
    }
}

void TIEPen::SyncSmoothColor()
{
    if (!FSmooth)
        return;
    FSmooth->Color = FColor;
    // FTransparency itself is left alone under psClear, so choosing a visible style again brings
    // the earlier alpha back.
    FSmooth->Alpha = FStyle == psClear ? 0 : FTransparency;
}

void TIEPen::SetColor(TColor Value)
{
    FColor = Value;
    SyncSmoothColor();
    FPen->SetColor(Value);
}

void TIEPen::SetTransparency(uint8_t Value)
{
    FTransparency = Value;
    SyncSmoothColor();
}

void TIEPen::SetWidth(float Value)
{
    FWidth = Value;
    // A width that is negative, infinite or not a number leaves the layer's pen as it was, while
    // FWidth still records it. A width of 2.7 reaches the layer as 2.7 and the canvas pen as 2.
    if (FSmooth && std::isfinite(Value) && Value >= 0)
        FSmooth->Width = std::min(Value, kMaxSmoothWidth);
    FPen->SetWidth(Trunc(Value));
}

void TIEPen::SetStyle(TPenStyle Value)
{
    FStyle = Value;
    // Must follow the assignment of FStyle, because the alpha is worked out from the new style.
    SyncSmoothColor();
    if (FSmooth)
        FSmooth->Dash = DashOf(Value);
    FPen->SetStyle(Value);
}

void TIEPen::SetMode(TPenMode Value)
{
    FMode = Value;
    FPen->SetMode(Value);
}

void TIEPen::SetLineJoin(uint8_t Value)
{
    FLineJoin = Value;
    if (FSmooth)
        FSmooth->Join = JoinOf(Value);
}

// ---- TIEBrush ----

TIEBrush::TIEBrush(TBrush* Brush) : FBrush(Brush), FColor(Brush->Color()), FStyle(Brush->Style())
{
    Recreate();
}

void TIEBrush::Recreate()
{
    // Dropped first so that both early returns leave no blend brush, rather than one with outdated
    // settings.
    FSmooth.reset();
    if (!GdiPlusUsable())
        return;
    TBlendBrush B;
    B.Color = FColor;
    if (FStyle == bsSolid || FStyle == bsClear) {
        B.Alpha = FStyle == bsClear ? 0 : FTransparency;
    } else if (Hatched(FStyle)) {
        B.Alpha = FTransparency;
        B.Hatched = true;
        B.Hatch = TBlendHatch(FStyle - bsHorizontal);
        B.BackColor = FHatchBackColor;
        B.BackAlpha = FHatchBackTransparency;
    } else {
        // Any other style has no counterpart in the layer, so blended fills draw nothing until the
        // style changes.
        return;
    }
    FSmooth = B;
}

void TIEBrush::SetColor(TColor Value)
{
    FColor = Value;
    Recreate();
    FBrush->SetColor(Value);
}

void TIEBrush::SetTransparency(uint8_t Value)
{
    FTransparency = Value;
    Recreate();
}

void TIEBrush::SetStyle(TBrushStyle Value)
{
    FStyle = Value;
    Recreate();
    FBrush->SetStyle(Value);
}

// ---- TIECanvas ----

TIECanvas::TIECanvas(TCanvas& Canvas, bool UseGdiPlus, bool Antialias)
    : FCanvas(Canvas), FPen(Canvas.Pen()), FBrush(Canvas.Brush()), FUseGdiPlus(UseGdiPlus && GdiPlusUsable())
{
    // Only the blended route needs a surface at this point; the plain route can be built on a
    // canvas without one.
    if (FUseGdiPlus && !Canvas.HandleAllocated())
        throw Exception("Cannot create TIECanvas. GdipCreateFromHDC failed.");
    if (FUseGdiPlus)
        FAntialias = Antialias;
}

void TIECanvas::SetSmoothingMode(TIESmoothingMode Mode)
{
    if (!FUseGdiPlus || Mode == iesmInvalid)
        return;
    FAntialias = Mode == iesmHighQuality || Mode == iesmAntiAlias || Mode == iesmAntiAlias8x8;
}

bool TIECanvas::NearClip(const std::vector<TPoint>& Points) const
{
    // The limits are computed in 64 bits, so a box edge near the 32-bit limits cannot overflow.
    // With a box from 0 to 800, X may run from -65536 to 66336. An empty list counts as near and
    // goes straight to the canvas.
    const TRect C = FCanvas.ClipRect();
    return std::all_of(Points.begin(), Points.end(), [&](const TPoint& P) {
        return P.X >= int64_t(C.Left) - kNear && P.X <= int64_t(C.Right) + kNear && P.Y >= int64_t(C.Top) - kNear &&
               P.Y <= int64_t(C.Bottom) + kNear;
    });
}

void TIECanvas::StrokePath(const TBlendPath& Path)
{
    if (const TBlendPen* P = FPen.Smooth())
        StrokePathBlended(FCanvas, Path, *P, FAntialias);
}

void TIECanvas::FillPath(const TBlendPath& Path)
{
    if (const TBlendBrush* B = FBrush.Smooth())
        FillPathBlended(FCanvas, Path, *B, FAntialias);
}

// Lines go through the layer's path outline (not its single-line call) so
// that a line, a polyline and a frame share one rule for pixels whose
// centres lie exactly on an edge.
void TIECanvas::SmoothLine(double X1, double Y1, double X2, double Y2)
{
    TBlendPath Path;
    Path.AddLine(X1, Y1, X2, Y2);
    StrokePath(Path);
}

void TIECanvas::SetPenPos(const TPoint& Value)
{
    FPenPos = Value;
    // On the blended route the position lives only in FPenPos, and the canvas's own pen position
    // is left untouched.
    if (!FUseGdiPlus)
        FCanvas.SetPenPos(Value);
}

void TIECanvas::MoveTo(int32_t X, int32_t Y)
{
    FPenPos = {X, Y};
    if (!FUseGdiPlus)
        FCanvas.MoveTo(X, Y);
}

void TIECanvas::LineTo(int32_t X, int32_t Y)
{
    // The plain line starts at the canvas's own position instead of FPenPos, so moves made
    // directly on the canvas are respected.
    if (FUseGdiPlus)
        SmoothLine(Real(FPenPos.X), Real(FPenPos.Y), Real(X), Real(Y));
    else
        CanvasLineCut(FCanvas, FCanvas.PenPos().X, FCanvas.PenPos().Y, X, Y);
    FPenPos = {X, Y};
}

void TIECanvas::Line(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)
{
    if (FUseGdiPlus) {
        SmoothLine(Real(X1), Real(Y1), Real(X2), Real(Y2));
        return;
    }
    const std::vector<TPoint> Points{{X1, Y1}, {X2, Y2}};
    if (NearClip(Points)) {
        FCanvas.Polygon(Points);
        return;
    }
    // Far lines are drawn there and back: each pass leaves out its last pixel and the other pass
    // covers it, which matches the two-point polygon used for near lines. The pen position is
    // restored afterwards because Line must not move it.
    const TPoint Saved = FCanvas.PenPos();
    CanvasLineCut(FCanvas, X1, Y1, X2, Y2);
    CanvasLineCut(FCanvas, X2, Y2, X1, Y1);
    FCanvas.SetPenPos(Saved);
}

void TIECanvas::FillRect(const TRect& Rect)
{
    const int64_t L = std::min(Rect.Left, Rect.Right), R = std::max(Rect.Left, Rect.Right);
    const int64_t T = std::min(Rect.Top, Rect.Bottom), B = std::max(Rect.Top, Rect.Bottom);
    if (FUseGdiPlus) {
        const TBlendBrush* Brush = FBrush.Smooth();
        if (!Brush)
            return;
        if (!Brush->Hatched) {
            // Sizes run between pixel centres, hence the minus one: edges 0 and 10 span centres 0
            // to 9, a width of 9.
            FillRectBlended(FCanvas, Real(L), Real(T), Real(R - L - 1), Real(B - T - 1), Brush->Color, Brush->Alpha,
                            FAntialias);
            return;
        }
        TBlendPath Path;
        Path.AddRectangle(Real(L), Real(T), Real(R - L - 1), Real(B - T - 1));
        FillPath(Path);
        return;
    }
    // The canvas computes sizes in 32 bits: parts far outside are cut.
    const TRect C = FCanvas.ClipRect();
    const int64_t Lo = -kNear, Hi = kNear;
    // Clamped edges stay 65536 pixels outside the box, so the visible part is unchanged. With a
    // box from 0 to 100, a left edge of -2000000000 becomes -65536.
    FCanvas.FillRect(::Rect(int32_t(std::clamp<int64_t>(Rect.Left, C.Left + Lo, C.Right + Hi)),
                            int32_t(std::clamp<int64_t>(Rect.Top, C.Top + Lo, C.Bottom + Hi)),
                            int32_t(std::clamp<int64_t>(Rect.Right, C.Left + Lo, C.Right + Hi)),
                            int32_t(std::clamp<int64_t>(Rect.Bottom, C.Top + Lo, C.Bottom + Hi))));
}

void TIECanvas::Rectangle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)
{
    const int64_t L = std::min(X1, X2), R = std::max(X1, X2), T = std::min(Y1, Y2), B = std::max(Y1, Y2);
    if (FUseGdiPlus) {
        const double W = Real(R - L - 1), H = Real(B - T - 1);
        if (const TBlendBrush* Brush = FBrush.Smooth()) {
            if (!Brush->Hatched) {
                // The fill comes before the outline, so the pen's inner half lies on top of it.
                FillRectBlended(FCanvas, Real(L), Real(T), W, H, Brush->Color, Brush->Alpha, FAntialias);
            } else {
                TBlendPath Fill;
                Fill.AddRectangle(Real(L), Real(T), W, H);
                FillPath(Fill);
            }
        }
        // A rectangle with no room inside has no outline either.
        if (W >= 0 && H >= 0) {
            TBlendPath Outline;
            Outline.AddRectangle(Real(L), Real(T), W, H);
            StrokePath(Outline);
        }
        return;
    }
    const TRect C = FCanvas.ClipRect();
    // Leaves room for the pen's width plus two dash periods. An edge that HoldByPeriods pulls in
    // by up to 23 pixels past this limit is then still outside the box by more than the pen's
    // width.
    const int64_t Reach = std::max<int64_t>(FCanvas.Pen()->Width(), 1) + 2 * kDashPeriod;
    if (R < C.Left - Reach || L > C.Right + Reach || B < C.Top - Reach || T > C.Bottom + Reach)
        return;
    // Each edge moves by a multiple of 24 so that dashes keep their phase. With a box starting at
    // 0 and a one-pixel pen, Reach is 49, and a left edge of -1000 moves by 960 to -40.
    FCanvas.Rectangle(int32_t(HoldByPeriods(L, C.Left - Reach, C.Right + Reach)),
                      int32_t(HoldByPeriods(T, C.Top - Reach, C.Bottom + Reach)),
                      int32_t(HoldByPeriods(R, C.Left - Reach, C.Right + Reach)),
                      int32_t(HoldByPeriods(B, C.Top - Reach, C.Bottom + Reach)));
}

void TIECanvas::Ellipse(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)
{
    if (!FUseGdiPlus) {
        // Two held values differ by at most 2^30, which still fits in 32 bits.
        auto Held = [](int32_t V) { return int32_t(std::clamp<int64_t>(V, -kCurveLimit, kCurveLimit)); };
        FCanvas.Ellipse(Held(X1), Held(Y1), Held(X2), Held(Y2));
        return;
    }
    int64_t L = X1, T = Y1, R = X2, B = Y2;
    const TBlendPen* P = FPen.Smooth();
    // A width of exactly 1 skips the widening, so a one-pixel pen keeps the box as given.
    if (P && FPen.Width() != 1.0f) {
        // A pen wider than the ellipse: the box is widened round its
        // nominal left and top edges (2e - 1 pixels across).
        const int64_t E = Round(double(FPen.Width()) / 2);
        auto Axis = [E](int64_t& Lo, int64_t& Hi) {
            if (Lo > Hi)
                Lo += E;
            if (Lo <= Hi && E >= Hi - Lo - 1)
                Hi = Lo + E;
            if (Lo > Hi && E >= Lo - Hi - 1)
                Hi = Lo - E;
        };
        // With a pen 10 wide, E is 5. A box from 0 to 4 first gets R = 5; L then equals R - E and
        // moves to -5, so the size passed on is 5 + 5 - 1 = 9, or 2E - 1.
        Axis(L, R);
        Axis(T, B);
        if (L == R - E)
            L -= E;
        if (T == B - E)
            T -= E;
        if (L > R) {
            L -= E;
            R = R - E + 1;
        }
    }
    // An ellipse still without width or height (a pen under a pixel wide
    // on an empty box) has nothing to draw.
    if (L == R || T == B)
        return;
    TBlendPath Path;
    Path.AddEllipse(Real(L), Real(T), Real(R - L - 1), Real(B - T - 1));
    FillPath(Path);
    StrokePath(Path);
}

void TIECanvas::Polygon(const std::vector<TPoint>& Points)
{
    if (FUseGdiPlus) {
        TBlendPath Path;
        Path.AddPolygon(Points);
        // The reverse of the order in Rectangle and Ellipse; swapping these two calls would show
        // the full width of the outline over the fill.
        StrokePath(Path);
        FillPath(Path);
        return;
    }
    if (NearClip(Points)) {
        FCanvas.Polygon(Points);
        return;
    }
    // The fill is the canvas's own; the outline is cut edge by edge.
    TPen& CanvasPen = *FCanvas.Pen();
    // The style is changed on the canvas pen directly, so FPen still reports the caller's style.
    // It has to be put back before the edges are drawn, or they would be invisible.
    const TPenStyle Style = CanvasPen.Style();
    CanvasPen.SetStyle(psClear);
    FCanvas.Polygon(Points);
    CanvasPen.SetStyle(Style);
    if (Style == psClear || Points.size() < 2)
        return;
    const TPoint Saved = FCanvas.PenPos();
    for (size_t I = 0; I < Points.size(); ++I) {
        const TPoint& A = Points[I];
        // The remainder closes the figure: with three points, the last edge runs from point 2 back
        // to point 0.
        const TPoint& B = Points[(I + 1) % Points.size()];
        CanvasLineCut(FCanvas, A.X, A.Y, B.X, B.Y);
    }
    FCanvas.SetPenPos(Saved);
}

void TIECanvas::Polyline(const std::vector<TPoint>& Points)
{
    if (FUseGdiPlus) {
        // Fewer than two points make no segment, so there is nothing to stroke.
        if (Points.size() < 2)
            return;
        TBlendPath Path;
        Path.AddLines(Points);
        StrokePath(Path);
        return;
    }
    if (NearClip(Points)) {
        FCanvas.Polyline(Points);
        return;
    }
    // The cut segments are drawn from explicit ends, and the caller's pen position is put back
    // after them.
    const TPoint Saved = FCanvas.PenPos();
    for (size_t I = 0; I + 1 < Points.size(); ++I)
        CanvasLineCut(FCanvas, Points[I].X, Points[I].Y, Points[I + 1].X, Points[I + 1].Y);
    FCanvas.SetPenPos(Saved);
}

void TIECanvas::Arc(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4, int32_t Y4)
{
    if (!FUseGdiPlus) {
        CanvasArc(FCanvas, X1, Y1, X2, Y2, X3, Y3, X4, Y4);
        return;
    }
    constexpr long double ToDegrees = 57.295779513082320877L;
    // The sums are taken in 64 bits because two large coordinates could overflow 32; halving drops
    // any fraction, so edges 0 and 5 give a centre of 2.
    const TPoint Centre{int32_t((int64_t(X1) + X2) / 2), int32_t((int64_t(Y1) + Y2) / 2)};
    // The arc begins on the ray towards (X4, Y4) and sweeps by the angle at the centre between the
    // two rays. Both helpers' results are scaled from radians to degrees for the layer.
    const double Start = -double(DirectionAngle(Centre.X, Centre.Y, X4, Y4) * ToDegrees);
    const double Sweep = double(AngleAtVertex({X3, Y3}, Centre, {X4, Y4}) * ToDegrees);
    TBlendPath Path;
    Path.AddArc(Real(X1), Real(Y1), Real(int64_t(X2) - X1 + 1), Real(int64_t(Y2) - Y1 + 1), Start, Sweep);
    StrokePath(Path);
}

void TIECanvas::RoundRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3)
{
    if (!FUseGdiPlus) {
        auto Held = [](int32_t V) { return int32_t(std::clamp<int64_t>(V, -kCurveLimit, kCurveLimit)); };
        FCanvas.RoundRect(Held(X1), Held(Y1), Held(X2), Held(Y2), Held(X3), Held(Y3));
        return;
    }
    const int64_t L = std::min(X1, X2), R = std::max(X1, X2), T = std::min(Y1, Y2), B = std::max(Y1, Y2);
    const int64_t W = R - L, H = B - T;
    // Negative corner sizes count as none.
    const int64_t RX = std::clamp<int64_t>(X3, 0, W), RY = std::clamp<int64_t>(Y3, 0, H);
    const double X = Real(L), Y = Real(T), CW = Real(RX), CH = Real(RY);
    TBlendPath Path;
    // The corners go top left, top right, bottom right, bottom left, each starting 90 degrees
    // after the last, so the outline runs one way round. Keep this order when changing the path.
    Path.AddArc(X, Y, CW, CH, 180, 90);
    Path.AddArc(Real(L + W - RX), Y, CW, CH, 270, 90);
    Path.AddArc(Real(L + W - RX), Real(T + H - RY), CW, CH, 0, 90);
    Path.AddArc(X, Real(T + H - RY), CW, CH, 90, 90);
    // Runs up the left side to where the first arc began, the middle of its box's left edge. With
    // T = 0, H = 40 and RY = 10 it goes from 30 to 5.
    Path.AddLine(X, Real(T + H - RY), X, Real(T) + Real(RY) / 2);
    FillPath(Path);
    StrokePath(Path);
}

void TIECanvas::ClippedTextOut(const TRect& Rect, int32_t X, int32_t Y, const std::string& Text)
{
    // Right-to-left reading on a right-to-left canvas: the text stands one
    // pixel past its own width to the right of X.
    if ((FCanvas.TextFlags() & ETO_RTLREADING) != 0 && FCanvas.CanvasOrientation() == coRightToLeft)
        X += FCanvas.TextWidth(Text) + 1;
    // The clip is narrowed within a saved state, so the caller's clipping returns after the text;
    // intersecting also keeps any clip already in force.
    const int32_t Saved = FCanvas.SaveDC();
    FCanvas.IntersectClipRect(Rect);
    FCanvas.TextOut(X, Y, Text);
    FCanvas.RestoreDC(Saved);
}
