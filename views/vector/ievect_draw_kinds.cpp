// TVevuzIzVect: what each kind of object draws, and the pictures,
// highlighters and arrow heads that several kinds share.

#include <algorithm>
#include <cmath>

#include "core/bitmap/iebitmap.h"
#include "core/geometry/vector_geometry.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/system/rounding.h"
#include "views/canvas/iegdiplus.h"
#include "views/vector/ievect.h"
#include "views/vector/ievect_draw_parts.h"

namespace {

// The range check comes before the cast because Style is a plain stored byte. A value above
// bsDiagCross becomes bsClear, so the object is drawn unfilled instead of with a style outside the
// enumeration.
TBrushStyle BrushStyleOf(uint8_t Style)
{
    return Style <= bsDiagCross ? TBrushStyle(Style) : bsClear;
}

// Two opposite corners are enough, because the bounding box that holds both holds the whole
// rectangle.
void GrowBy(TRect& Bounds, const TRect& R)
{
    GrowBounds(Bounds, R.Left, R.Top);
    GrowBounds(Bounds, R.Right, R.Bottom);
}

// The part of the segment that lies within the drawable range, so that a
// line with far-away ends keeps its direction on the screen. False when
// nothing of it is left.
bool ClipToDrawable(double& X1, double& Y1, double& X2, double& Y2)
{
    const double Lim = double(VectDrawLimit);
    const double DX = X2 - X1, DY = Y2 - Y1;
    // Lo and Hi are fractions of the way from the first end to the second, and start out covering
    // the whole segment. For a line from (0, 0) to (4 * Lim, 0), clipping leaves Lo at 0 and
    // brings Hi down to 0.25, so the second end becomes (Lim, 0).
    double Lo = 0, Hi = 1;
    if (!ClipParameter(X1, Y1, X2, Y2, -Lim, -Lim, Lim, Lim, Lo, Hi))
        return false;
    // The start is copied because X1 and Y1 are overwritten before the second end is worked out
    // from them.
    const double SX = X1, SY = Y1;
    X1 = SX + DX * Lo;
    Y1 = SY + DY * Lo;
    X2 = SX + DX * Hi;
    Y2 = SY + DY * Hi;
    return true;
}

}  // namespace

// Draws one object through the canvas, or straight into DestBitmap for highlighters, pictures and
// user objects, and widens Obj.DrawnRect by what it covers. With FMeasuringOnly set, much of the
// pixel work is skipped but the bounds still grow. DrawingAlpha marks the pass that writes the
// object's alpha instead of its colours.
void TVevuzIzVect::DrawObjectKind(TIECanvas& Canvas, TVectObject& Obj, int32_t hobj, const TDestCorners& D,
                                  int32_t PenWidth, bool DrawingAlpha, TIEBitmap* DestIE, TBitmap* DestBitmap)
{
    // This is a reference into the object, and the cases and their helpers only widen it. Nothing
    // here empties it first, so whatever it holds on entry stays part of the result.
    TRect& Bounds = Obj.DrawnRect;
    auto ObjBrush = [&] {
        Canvas.Brush().SetColor(Obj.BrushColor);
        Canvas.Brush().SetStyle(BrushStyleOf(Obj.BrushStyle));
    };
    // The corners may come in either order, since an object can be dragged out leftwards or
    // upwards. Sorting them here spares the cases that use Box from handling mirrored objects.
    const TRect Box{std::min(D.X1, D.X2p), std::min(D.Y1, D.Y2p), std::max(D.X1, D.X2p), std::max(D.Y1, D.Y2p)};
    switch (Obj.Kind) {
    case vokLine:
    case vokLabelLine: {
        if (PenWidth > 1) {
            Canvas.Pen().SetStyle(psSolid);
            Canvas.Pen().SetLineJoin(ieljRound);
        }
        ObjBrush();
        double X1 = D.X1, Y1 = D.Y1, X2 = D.X2, Y2 = D.Y2;
        // Only the stroke uses the clipped ends. The bounds, arrow heads and label below work from
        // the unclipped corners, so an arrow head stays at the real end of the line and does not
        // appear where the line was cut.
        if (ClipToDrawable(X1, Y1, X2, Y2)) {
            Canvas.Line(int32_t(X1), int32_t(Y1), int32_t(X2), int32_t(Y2));
            if (PenWidth > 1 && Obj.Transparency >= 255 && !FMeasuringOnly)
                DrawRoundEnds(Canvas, Obj, int32_t(X1), int32_t(Y1), int32_t(X2), int32_t(Y2), PenWidth);
        }
        GrowBounds(Bounds, D.X1, D.Y1);
        GrowBounds(Bounds, D.X2, D.Y2);
        // The head's width follows the horizontal zoom and its length the vertical one. A
        // ShapeWidth of 10 at ZoomX 1.5 gives 15 pixels.
        const int32_t W = Trunc(Obj.ShapeWidth * D.ZoomX), L = Trunc(Obj.ShapeLength * D.ZoomY);
        // The two calls pass the ends in opposite order: the end that carries the head comes
        // first, the other one gives the direction.
        DrawArrowHead(Canvas, Obj.StartShape, D.X1, D.Y1, D.X2, D.Y2, W, L, Bounds);
        DrawArrowHead(Canvas, Obj.EndShape, D.X2, D.Y2, D.X1, D.Y1, W, L, Bounds);
        if (Obj.Kind == vokLabelLine)
            DrawLineLabel(Canvas, Obj, D.X1, D.Y1, D.X2, D.Y2, D.ZoomY, Bounds);
        break;
    }
    case vokBox:
        ObjBrush();
        Canvas.Pen().SetLineJoin(ieljMiter);
        // A highlighter bypasses the canvas, because it has to combine with the pixels already in
        // DestBitmap. In the alpha pass the red byte of the brush colour serves as the grey level
        // to store.
        if (Obj.Highlight != 0) {
            if (!FMeasuringOnly) {
                TRect R = Box;
                if (DrawingAlpha)
                    FillGrey(DestBitmap, R, GetRValue(Obj.BrushColor));
                else
                    AndFillRect(DestBitmap, R, Obj.BrushColor);
            }
        } else {
            Canvas.Rectangle(Box.Left, Box.Top, Box.Right, Box.Bottom);
        }
        GrowBy(Bounds, Box);
        break;
    case vokEllipse:
        ObjBrush();
        Canvas.Ellipse(Box.Left, Box.Top, Box.Right, Box.Bottom);
        GrowBy(Bounds, Box);
        break;
    case vokArc: {
        ObjBrush();
        // The radii keep their sign, so an arc with X2 left of X1 has a negative RX and comes out
        // mirrored. The doubles also keep the subtraction from overflowing 32 bits.
        const double RX = (double(D.X2) - D.X1) / 2, RY = (double(D.Y2) - D.Y1) / 2;
        // Angles are in radians, and a growing angle first moves down the screen because Y grows
        // downwards. With corners (0, 0) and (100, 100), angle 0 gives (100, 50) and a quarter
        // turn gives (50, 100).
        auto PointAt = [&](double A) {
            return TPoint{HoldDrawable(D.X1 + std::trunc(RX + std::cos(A) * RX)),
                          HoldDrawable(D.Y1 + std::trunc(RY + std::sin(A) * RY))};
        };
        // An angle that is infinite or not a number is taken as 0, so that no such value reaches
        // the conversion to pixels.
        const TPoint S = PointAt(std::isfinite(Obj.ArcStart) ? Obj.ArcStart : 0);
        const TPoint E = PointAt(std::isfinite(Obj.ArcEnd) ? Obj.ArcEnd : 0);
        Canvas.Arc(D.X1, D.Y1, D.X2p, D.Y2p, S.X, S.Y, E.X, E.Y);
        GrowBy(Bounds, Box);
        break;
    }
    case vokBitmap: {
        ObjBrush();
        // A zoomed picture reaches the last screen pixel of its last column.
        const int32_t R = D.ZoomX != 1.0 ? D.X2p - 1 : D.X2;
        const int32_t B = D.ZoomY != 1.0 ? D.Y2p - 1 : D.Y2;
        DrawBitmapObject(Canvas, Obj, TRect{D.X1, D.Y1, R, B}, DestIE, DestBitmap, PenWidth, Bounds);
        break;
    }
    case vokText:
    case vokMemo:
        Canvas.Pen().SetLineJoin(ieljMiter);
        ObjBrush();
        // The picture goes in before the text so that the text lies on top of it. The alpha pass
        // leaves the picture out and goes on to the text.
        if (Obj.Kind == vokMemo && Obj.MemoHasBitmap != 0 && !DrawingAlpha)
            DrawBitmapObject(Canvas, Obj, TRect{D.X1, D.Y1, D.X2, D.Y2}, DestIE, DestBitmap, PenWidth, Bounds);
        DrawTextObject(Canvas, Obj, hobj, Box, D.ZoomX, D.ZoomY, DrawingAlpha, Bounds);
        break;
    case vokRuler: {
        Canvas.Pen().SetLineJoin(ieljMiter);
        ObjBrush();
        double UX = 1, UY = 1;
        UnitSizesOf(Obj.RulerUnit, UX, UY);
        // The length comes from the object's own coordinates, not from the zoomed corners, so it
        // stays the same at every zoom. A ruler spanning 30 by 40 pixels with unit sizes of 1
        // measures 50.
        const double Length = std::hypot(std::abs(double(Obj.X2) - Obj.X1) * UX, std::abs(double(Obj.Y2) - Obj.Y1) * UY);
        // DrawRuler expects pixels per screen pixel, the reciprocal of the zoom: a zoom of 2 is
        // passed as 0.5.
        DrawRuler(Canvas, D.X1, D.Y1, D.X2, D.Y2, Obj.RulerType, Obj.RulerUnit, PenWidth, Obj.PenColor,
                  Obj.Font ? &*Obj.Font : nullptr, 1 / D.ZoomX, 1 / D.ZoomY, Length, Bounds);
        break;
    }
    case vokPolyline:
        ObjBrush();
        Canvas.Pen().SetLineJoin(ieljRound);
        DrawPolylineObject(Canvas, Obj, D, Bounds);
        break;
    case vokAngle:
        Canvas.Pen().SetLineJoin(ieljMiter);
        ObjBrush();
        DrawAngle(Canvas, Obj.AnglePoints, Obj.Font ? &*Obj.Font : nullptr, 1 / D.ZoomX, 1 / D.ZoomY, D.Scale,
                  D.Screen, Bounds, PenWidth, Obj.PenColor);
        break;
    case vokUser:
        ObjBrush();
        // The instance gets the horizontal factor first, as its slot says.
        if (Obj.UserObject && !FMeasuringOnly)
            Obj.UserObject->Draw(DestBitmap, Box, D.ZoomX, D.ZoomY, DrawingAlpha);
        GrowBy(Bounds, Box);
        break;
    default:
        break;
    }
}

void TVevuzIzVect::DrawRoundEnds(TIECanvas& Canvas, const TVectObject& Obj, int32_t X1, int32_t Y1, int32_t X2,
                                 int32_t Y2, int32_t PenWidth)
{
    // The canvas ends lines flat; a wide line gets its round ends as discs
    // of the pen's width (only when opaque, where overlap cannot show).
    const TBrushStyle Style = Canvas.Brush().Style();
    const TColor Colour = Canvas.Brush().Color();
    const TPenStyle PenStyle = Canvas.Pen().Style();
    Canvas.Brush().SetColor(Obj.PenColor);
    Canvas.Brush().SetStyle(bsSolid);
    Canvas.Pen().SetStyle(psClear);
    // For a pen of 5 pixels H is 2, and the disc's box runs from 2 before the end point to 4 after
    // it, one more than the pen's width.
    const int32_t H = PenWidth / 2;
    for (const TPoint& P : {TPoint{X1, Y1}, TPoint{X2, Y2}})
        Canvas.Ellipse(P.X - H, P.Y - H, P.X - H + PenWidth + 1, P.Y - H + PenWidth + 1);
    Canvas.Pen().SetStyle(PenStyle);
    Canvas.Brush().SetStyle(Style);
    Canvas.Brush().SetColor(Colour);
}

void TVevuzIzVect::DrawArrowHead(TIECanvas& Canvas, int32_t Shape, int32_t TX, int32_t TY, int32_t OX, int32_t OY,
                                 int32_t Width, int32_t Length, TRect& Bounds)
{
    // Shape is checked against 0 to 255 before it is narrowed, because the cast alone would turn
    // 256 into 0 and pick another shape. When ArrowHeadTriangle returns false, nothing is drawn
    // and the bounds stay as they are.
    std::array<TPoint, 3> T;
    if (Shape < 0 || Shape > 255 || !ArrowHeadTriangle(uint8_t(Shape), {TX, TY}, {OX, OY}, Width, Length, T))
        return;
    Canvas.Polygon(std::vector<TPoint>(T.begin(), T.end()));
    for (const TPoint& P : T)
        GrowBounds(Bounds, P.X, P.Y);
}

// Maps the stored points to the destination, draws them, and leaves them in Obj.ScreenPoints,
// which DrawPolylineHandles later reads to place its handles.
void TVevuzIzVect::DrawPolylineObject(TIECanvas& Canvas, TVectObject& Obj, const TDestCorners& D, TRect& Bounds)
{
    // A base rectangle without any extent gives nothing to scale against. One that is flat in a
    // single direction still goes on to PolylineScale.
    if (Obj.PolyPoints.empty() || (Obj.PolyBase.Left == Obj.PolyBase.Right && Obj.PolyBase.Top == Obj.PolyBase.Bottom))
        return;
    double SX, SY;
    PolylineScale(Obj, SX, SY);
    const size_t N = Obj.PolyPoints.size();
    // Reserving twice the need keeps a polyline that grows point by point from reallocating at
    // each redraw.
    if (Obj.ScreenPoints.capacity() < N)
        Obj.ScreenPoints.reserve(N * 2);
    Obj.ScreenPoints.resize(N);
    for (size_t I = 0; I < N; ++I) {
        const TPoint B = PolylinePointToBitmap(Obj, Obj.PolyPoints[I], SX, SY);
        TPoint& S = Obj.ScreenPoints[I];
        S.X = DestX64(B.X, D.Screen, D.Scale);
        S.Y = DestY64(B.Y, D.Screen, D.Scale);
        GrowBounds(Bounds, S.X, S.Y);
    }
    if (Obj.PolyClosed != 0)
        Canvas.Polygon(Obj.ScreenPoints);
    else
        Canvas.Polyline(Obj.ScreenPoints);
    // Picking works on the view's own pixels.
    if (D.Scale != 1)
        for (TPoint& S : Obj.ScreenPoints) {
            // The drawing above needed the enlarged coordinates, so the division has to come after
            // it. At a Scale of 4, a point drawn at 402 is kept as 100.
            S.X /= D.Scale;
            S.Y /= D.Scale;
        }
}

// Dest includes its last column and row, and its corners may come in any order. DestIE, when
// given, receives the picture together with its alpha; otherwise DestBitmap does. The
// missing-picture frame and the bounds are dealt with before the measuring check, so they also
// apply while only measuring.
void TVevuzIzVect::DrawBitmapObject(TIECanvas& Canvas, TVectObject& Obj, const TRect& Dest, TIEBitmap* DestIE,
                                    TBitmap* DestBitmap, int32_t PenWidth, TRect& Bounds)
{
    TRect R{std::min(Dest.Left, Dest.Right), std::min(Dest.Top, Dest.Bottom), std::max(Dest.Left, Dest.Right),
            std::max(Dest.Top, Dest.Bottom)};
    GrowBounds(Bounds, R.Left, R.Top);
    GrowBounds(Bounds, R.Right, R.Bottom);
    TIEBitmap* Picture = GetBitmapOfIndex(Obj.BitmapIndex);
    if (Picture == nullptr || Picture->IsEmpty()) {
        // No picture: a crossed frame.
        Canvas.Rectangle(R.Left, R.Top, R.Right + 1, R.Bottom + 1);
        Canvas.Line(R.Left, R.Top, R.Right, R.Bottom);
        Canvas.Line(R.Right, R.Top, R.Left, R.Bottom);
        return;
    }
    if (FMeasuringOnly)
        return;
    // The border shrinks R, so the picture is fitted inside the frame. With R from 10 to 29 and a
    // border of 3, the picture fills 13 to 26, which is 14 pixels.
    if (Obj.BitmapBorder != 0)
        DrawBitmapBorder(DestIE, DestBitmap, R, PenWidth, Obj.PenColor);
    const int64_t W = int64_t(R.Right) - R.Left + 1, H = int64_t(R.Bottom) - R.Top + 1;
    // A border thicker than half the box leaves no room, and W or H falls below 1. The 64-bit sums
    // make the upper check meaningful before the sizes are narrowed.
    if (W < 1 || H < 1 || W > INT32_MAX || H > INT32_MAX)
        return;
    // While objects are being moved or fast drawing is on, smoothing is given up for speed.
    const TResampleFilter Filter = FObjectsMoved || FastDrawActive() ? rfNone : FBitmapResampleFilter;
    const int32_t Transparency = std::clamp(Obj.Transparency, 0, 255);
    if (DestIE != nullptr) {
        // Into a picture with alpha: the transparency limits the alpha.
        Picture->StretchRectTo(DestIE, R.Left, R.Top, int32_t(W), int32_t(H), 0, 0, Picture->GetWidth(),
                               Picture->GetHeight(), Filter, Transparency);
        return;
    }
    // While composing, the picture is written at full opacity and the object's transparency is not
    // applied at this point.
    const int32_t Opacity = FComposing ? 255 : Transparency;
    std::vector<uint8_t*> Rows;
    std::vector<int32_t> Columns, RowTable;
    Picture->RenderToTBitmap(DestBitmap, Rows, Columns, RowTable, nullptr, R.Left, R.Top, int32_t(W), int32_t(H), 0,
                             0, Picture->GetWidth(), Picture->GetHeight(), true, false, Opacity, Filter, true,
                             ieboCopy);
}

// Paints a frame of Width pixels just inside Rect and then shrinks Rect by that width for the
// caller. DestBitmap must not be null and must hold three bytes per pixel, blue first. Where
// DestIE has an alpha channel, the frame is made opaque there too.
void TVevuzIzVect::DrawBitmapBorder(TIEBitmap* DestIE, TBitmap* DestBitmap, TRect& Rect, int32_t Width, TColor Color)
{
    const TColor C = ColorToRGB(Color);
    const int32_t DW = DestBitmap->Width(), DH = DestBitmap->Height();
    TIEBitmap* Alpha = DestIE != nullptr && DestIE->HasAlphaChannel() ? DestIE->GetAlphaChannel() : nullptr;
    // Only the visible part of the frame is visited: a pixel belongs to it
    // when it lies fewer than Width pixels inside an edge.
    const int64_t N = std::max(Width, 0);
    const int64_t L = std::max<int64_t>(Rect.Left, 0), R = std::min<int64_t>(Rect.Right, DW - 1);
    const int64_t T = std::max<int64_t>(Rect.Top, 0), B = std::min<int64_t>(Rect.Bottom, DH - 1);
    for (int64_t Y = T; Y <= B && N > 0; ++Y) {
        uint8_t* Row = DestBitmap->ScanLine(int32_t(Y));
        uint8_t* AlphaRow = Alpha != nullptr ? Alpha->GetScanline(int32_t(Y)) : nullptr;
        // Rows near the top or bottom edge are painted right across; the other rows only get their
        // two ends.
        const bool EdgeRow = Y - Rect.Top < N || Rect.Bottom - Y < N;
        for (int64_t X = L; X <= R; ++X) {
            if (!EdgeRow && X - Rect.Left >= N && Rect.Right - X >= N) {
                // With Rect from 0 to 9 and N of 2, X jumps from 2 to 7 and the loop's increment
                // takes it to 8, so columns 0, 1, 8 and 9 are painted. The max keeps X from ever
                // moving backwards.
                X = std::max(X, int64_t(Rect.Right) - N);  // skip the inside
                continue;
            }
            uint8_t* P = Row + X * 3;
            P[0] = GetBValue(C);
            P[1] = GetGValue(C);
            P[2] = GetRValue(C);
            if (AlphaRow != nullptr)
                AlphaRow[X] = 255;
        }
    }
    // The width is capped so that it fits 32 bits when negated.
    InflateRect(Rect, -int32_t(std::min<int64_t>(N, 1 << 20)), -int32_t(std::min<int64_t>(N, 1 << 20)));
}

void TVevuzIzVect::AndFillRect(TBitmap* Dest, const TRect& Rect, TColor Color)
{
    if (Dest == nullptr)
        return;
    const TColor C = ColorToRGB(Color);
    // Right and bottom are exclusive, so they may be clamped to the full width and height. A
    // rectangle wholly outside collapses to L equal to R, or T equal to B, and the loops do
    // nothing.
    const int64_t L = std::clamp<int64_t>(std::min(Rect.Left, Rect.Right), 0, Dest->Width());
    const int64_t R = std::clamp<int64_t>(std::max(Rect.Left, Rect.Right), 0, Dest->Width());
    const int64_t T = std::clamp<int64_t>(std::min(Rect.Top, Rect.Bottom), 0, Dest->Height());
    const int64_t B = std::clamp<int64_t>(std::max(Rect.Top, Rect.Bottom), 0, Dest->Height());
    // One byte per pixel leaves no separate channels to combine, so the red byte of the colour
    // simply replaces what was there.
    if (Dest->PixelFormat() == pf8bit) {
        for (int64_t Y = T; Y < B; ++Y)
            std::fill_n(Dest->ScanLine(int32_t(Y)) + L, R - L, GetRValue(C));
        return;
    }
    if (Dest->PixelFormat() != pf24bit)
        return;
    for (int64_t Y = T; Y < B; ++Y) {
        uint8_t* P = Dest->ScanLine(int32_t(Y)) + L * 3;
        for (int64_t X = L; X < R; ++X, P += 3) {
            // The AND acts like ink of a marker pen: a channel at 255 keeps the pixel and one at 0
            // clears it. Yellow over red 200, green 100, blue 50 leaves 200, 100, 0, and black
            // text stays black.
            P[0] &= GetBValue(C);
            P[1] &= GetGValue(C);
            P[2] &= GetRValue(C);
        }
    }
}

void TVevuzIzVect::FillGrey(TBitmap* Dest, const TRect& Rect, uint8_t Grey)
{
    // The alpha of a highlighter: its transparency over the whole box.
    if (Dest == nullptr || Dest->PixelFormat() != pf24bit)
        return;
    const int64_t L = std::clamp<int64_t>(Rect.Left, 0, Dest->Width()), R = std::clamp<int64_t>(Rect.Right, 0, Dest->Width());
    const int64_t T = std::clamp<int64_t>(Rect.Top, 0, Dest->Height()), B = std::clamp<int64_t>(Rect.Bottom, 0, Dest->Height());
    for (int64_t Y = T; Y < B; ++Y)
        std::fill_n(Dest->ScanLine(int32_t(Y)) + L * 3, (R - L) * 3, Grey);
}
