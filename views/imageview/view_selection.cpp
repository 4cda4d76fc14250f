// TVevuzIzView's selection: the polygon list and the mask kept in step, the
// shapes made by program and by the mouse handling's entry points, and the
// selection events.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "core/bitmap/iebitmap.h"
#include "core/mask/iemask.h"
#include "platform/system/rounding.h"
#include "views/geometry/view_geometry.h"
#include "views/imageview/vevuzizview.h"

// Every shape ends up as points in picture pixels in FSelPolygons[0], where separator points
// divide one sub-polygon from the next. RectSelection, EllipseSelection and AddSelectionPoint edit
// only that outline and its box, apart from a replacing RectSelection, which also clears the mask;
// EndSelect then fills the points into FSelectionMask, which from then on decides what is
// selected. Select and SelectEllipse do both steps in one call. A mouse gesture spreads them over
// StartShapeSelect, repeated ExtendShapeSelect calls and FinishShapeSelect, tied together by the
// FRectSelecting, FCircleSelecting and FPolySelecting flags. Those flags also tell the
// SelectionLeft to SelectionBottom queries whether to read the outline or the mask.
void TIESelPolygon::SyncBox()
{
    bool Any = false;
    Box = TRect{};
    for (const TPoint& P : Points) {
        if (IsSeparator(P))
            continue;
        if (!Any) {
            Box = TRect{P.X, P.Y, P.X, P.Y};
            Any = true;
            continue;
        }
        Box.Left = std::min(Box.Left, P.X);
        Box.Top = std::min(Box.Top, P.Y);
        Box.Right = std::max(Box.Right, P.X);
        Box.Bottom = std::max(Box.Bottom, P.Y);
    }
}

// Accepts either direction of travel: the first side may run horizontally or vertically. (2,3),
// (9,3), (9,8), (2,8) passes the first test, and the same corners starting downwards pass the
// second. A rectangle with another sub-polygon beside it has more than four points and fails.
bool TIESelPolygon::IsRectangle() const
{
    if (Points.size() != 4)
        return false;
    const TPoint &A = Points[0], &B = Points[1], &C = Points[2], &D = Points[3];
    if (IsSeparator(A) || IsSeparator(B) || IsSeparator(C) || IsSeparator(D))
        return false;
    return (A.Y == B.Y && B.X == C.X && C.Y == D.Y && D.X == A.X) ||
           (A.X == B.X && B.Y == C.Y && C.X == D.X && D.Y == A.Y);
}

int32_t TVevuzIzView::LayerWidth() const
{
    return FIEBitmap != nullptr ? FIEBitmap->GetWidth() : 0;
}

int32_t TVevuzIzView::LayerHeight() const
{
    return FIEBitmap != nullptr ? FIEBitmap->GetHeight() : 0;
}

TPoint TVevuzIzView::SelToLayer(int32_t X, int32_t Y) const
{
    if (FSelectionBase == iesbBitmap)
        return TPoint{X, Y};
    return TPoint{ScreenToLayerX(FCurrentLayer, X), ScreenToLayerY(FCurrentLayer, Y)};
}

// Mouse handling works in its own selection base, so that base is put back after the handler
// returns; the rest of the entry point still has coordinates to convert with it.
void TVevuzIzView::FireSelectionEvent(const TNotifyEvent& Event)
{
    if (!Event)
        return;
    // The handler sees the base the user chose, whatever mouse handling set.
    const TIESelectionBase Saved = FSelectionBase;
    FSelectionBase = FSavedSelectionBase;
    Event(this);
    FSelectionBase = Saved;
}

void TVevuzIzView::SelectionShown()
{
    FSelPolygons[0].SyncBox();
    FSelPolygons[0].Visible = true;
    // The outline is drawn by the next paint.
    Invalidate();
}

// Coordinates come in the current selection base and the corners are stored in picture pixels.
// FSelectionAspect steers the shape: -1 leaves it free unless Square is set, and a positive value
// fixes height as width times aspect. The mask is not filled here; callers follow up with
// EndSelect.
void TVevuzIzView::RectSelection(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, bool KeepInside, bool Square,
                                 bool Add)
{
    if (X1 == X2 || Y1 == Y2)
        return;
    if (FSelectionBase == iesbClientArea) {
        const TPoint A = SelToLayer(X1, Y1), B = SelToLayer(X2, Y2);
        X1 = A.X;
        Y1 = A.Y;
        X2 = B.X;
        Y2 = B.Y;
    }
    const int32_t W = LayerWidth(), H = LayerHeight();
    FSelected = true;
    TIESelPolygon& P = FSelPolygons[0];
    if (Add && !P.Points.empty())
        P.AddSeparator();
    else
        P.Points.clear();
    if (!Add)
        FSelectionMask->Clear();
    // The signed width is added to Y1, so the horizontal drag alone sets the size and direction:
    // (10,20) to (40,25) gives Y2 = 50.
    if (Square && FSelectionAspect == -1) {
        Y2 = Round(double(X2) - X1 + Y1);
    } else if (FSelectionAspect > 0) {
        // When the derived height leaves the picture, X2 is solved again from the edge so the
        // width shrinks with it. With aspect 0.5, a drag from (100,20) to X2 = 40 gives Y2 = -10;
        // X2 becomes (50 - 20) / 0.5 = 60 and Y2 becomes 0, so 40 by 20 remains. X2 has to be
        // settled first, because limiting Y2 to 0 would hide that it was negative.
        const double A = FSelectionAspect;
        Y2 = Round((double(X2) - X1) * A) + Y1;
        if (Y2 >= H)
            X2 = Round((double(H) - Y1 - 1 + X1 * A) / A);
        else if (Y2 < 0)
            X2 = Round((X1 * A - Y1) / A);
        if (Y2 >= H)
            Y2 = H;
        else if (Y2 < 0)
            Y2 = 0;
    }
    if (KeepInside) {
        // Shifted, not shrunk: the rectangle keeps its size.
        auto Shift = [](int32_t& A, int32_t& B, int32_t Last) {
            // In a picture 100 wide, 90 to 120 moves by 99 - 120 = -21 and becomes 69 to 99. A
            // range longer than the picture still sticks out after the shift and is cut by the
            // clamps below.
            const int32_t Lo = std::min(A, B), Hi = std::max(A, B);
            int32_t D = 0;
            if (Lo < 0)
                D = -Lo;
            else if (Hi > Last)
                D = Last - Hi;
            A += D;
            B += D;
        };
        Shift(X1, X2, W - 1);
        Shift(Y1, Y2, H - 1);
    }
    if (X1 > X2)
        std::swap(X1, X2);
    if (Y1 > Y2)
        std::swap(Y1, Y2);
    // Left and top stop at the last pixel while right and bottom may reach W and H, because the
    // right and bottom edges are exclusive. The inner max keeps the clamp range valid when there
    // is no bitmap and W or H is 0.
    X1 = std::clamp(X1, 0, std::max(W - 1, 0));
    Y1 = std::clamp(Y1, 0, std::max(H - 1, 0));
    X2 = std::clamp(X2, 0, W);
    Y2 = std::clamp(Y2, 0, H);
    P.Points.push_back({X1, Y1});
    P.Points.push_back({X2, Y1});
    P.Points.push_back({X2, Y2});
    P.Points.push_back({X1, Y2});
    SelectionShown();
}

// Op 1 adds to the present selection; other values replace it. The empty-size test is repeated
// here because RectSelection would return unchanged and EndSelect would then refill the mask from
// the old points.
void TVevuzIzView::Select(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t Op)
{
    if (X1 == X2 || Y1 == Y2)
        return;
    RectSelection(X1, Y1, X2, Y2, false, false, Op == 1);
    if (Op == 0)
        FSelectionMask->Clear();
    EndSelect();
    FBackBufferDirty = true;
    Invalidate();
}

// Takes centre and radii in picture pixels and only appends points, so the caller must first clear
// the list or add a separator. The point count follows the circumference of the smaller radius:
// radii 100 and 40 give 251 points, radii of 5 give the minimum of 50.
void TVevuzIzView::EllipseSelection(int32_t CX, int32_t CY, int32_t EX, int32_t EY)
{
    const int32_t W = LayerWidth(), H = LayerHeight();
    TIESelPolygon& P = FSelPolygons[0];
    // Enough points that the outline looks round at any size, and at least
    // 50 for small radii.
    const int64_t N = std::max<int64_t>(50, int64_t(double(std::min(EX, EY)) * 2 * std::numbers::pi));
    const int64_t Limit = std::min<int64_t>(N, 1 << 20);
    for (int64_t I = 0; I < Limit; ++I) {
        const double A = 2 * std::numbers::pi * double(I) / double(Limit);
        const int32_t X = std::clamp(Round(CX + std::cos(A) * EX), 0, W);
        const int32_t Y = std::clamp(Round(CY + std::sin(A) * EY), 0, H);
        P.Points.push_back({X, Y});
    }
    FSelected = true;
    SelectionShown();
}

void TVevuzIzView::SelectEllipse(int32_t CX, int32_t CY, int32_t RX, int32_t RY, int32_t Op)
{
    RX = std::abs(RX);
    RY = std::abs(RY);
    if (RX == 0 || RY == 0)
        return;
    int32_t EX = RX, EY = RY;
    TPoint C{CX, CY};
    if (FSelectionBase == iesbClientArea) {
        C = SelToLayer(CX, CY);
        // Radii are lengths, so they are scaled by the zoom alone, without the scroll offset that
        // a position needs: 50 client pixels at 200 percent become 25.
        EX = Trunc(RX * 100.0 / FZoomPercentX);
        EY = Trunc(RY * 100.0 / FZoomPercentY);
    }
    TIESelPolygon& P = FSelPolygons[0];
    if (Op == 1 && !P.Points.empty()) {
        P.AddSeparator();
    } else {
        P.Points.clear();
        FSelectionMask->Clear();
    }
    EllipseSelection(C.X, C.Y, EX, EY);
    EndSelect();
    FBackBufferDirty = true;
    Invalidate();
}

// Only the client-area base is converted and limited to the picture; in the bitmap base the point
// is stored as given. After the last point, EndSelect is needed to bring the mask into line.
void TVevuzIzView::AddSelectionPoint(int32_t X, int32_t Y)
{
    if (FSelectionBase == iesbClientArea) {
        const TPoint L = SelToLayer(X, Y);
        X = std::clamp(L.X, 0, LayerWidth());
        Y = std::clamp(L.Y, 0, LayerHeight());
    }
    FSelPolygons[0].Points.push_back({X, Y});
    FSelected = true;
    SelectionShown();
}

// Draws the whole point list, earlier sub-polygons included, on top of what the mask already
// holds. A caller that replaces the selection must therefore clear the mask first.
void TVevuzIzView::EndSelect()
{
    TIESelPolygon& P = FSelPolygons[0];
    // A mask that lost its rows (no memory at the last resize) gets them
    // back at the layer's size before anything is filled in.
    if (FSelectionMask->GetWidth() != LayerWidth() || FSelectionMask->GetHeight() != LayerHeight())
        FSelectionMask->Allocate(LayerWidth(), LayerHeight(), MaskDepth == 8 ? 8 : 1);
    FSelectionMask->DrawPolygons(MaskFillValue, P.Points.data(), P.Count());
    FSelectionMask->SyncFull();
    // A shape that covers no pixel, such as one squeezed to zero width at the picture's edge, ends
    // as no selection at all, with its points dropped too.
    if (FSelectionMask->IsEmpty()) {
        FSelected = false;
        P.Points.clear();
        P.SyncBox();
    }
}

void TVevuzIzView::Deselect()
{
    if (FSelected) {
        FSelected = false;
        FSelPolygons[0].Visible = false;
        if (FPaintLockCount == 0)
            Invalidate();
    }
    // Done even when FSelected is false, so half-built points and mouse gesture flags are reset as
    // well. Code that starts a gesture must set its flags after this call.
    FSelPolygons[0].Points.clear();
    FSelPolygons[0].SyncBox();
    FSelectionMask->Clear();
    FPolySelecting = FLassoSelecting = FRectSelecting = FCircleSelecting = false;
    FDraggedSelGrip = 0;
    FMoveState = -1;
    FChangeKind = 3;
    Update();
}

int32_t TVevuzIzView::SelectionLeft() const
{
    // While a shape is being dragged the mask is not yet filled from it, so the outline's box
    // gives the live bounds.
    if (FPolySelecting || FRectSelecting || FCircleSelecting)
        return FSelPolygons[0].Box.Left;
    return FSelectionMask->IsEmpty() ? 0 : FSelectionMask->X1;
}

int32_t TVevuzIzView::SelectionTop() const
{
    if (FPolySelecting || FRectSelecting || FCircleSelecting)
        return FSelPolygons[0].Box.Top;
    return FSelectionMask->IsEmpty() ? 0 : FSelectionMask->Y1;
}

// The result is the last selected column. The outline's right edge is exclusive and loses one: a
// rectangle from 10 to 30 reports 29, so right - left + 1 gives 20. With an empty mask, -1 against
// a left of 0 makes that width 0.
int32_t TVevuzIzView::SelectionRight() const
{
    if (FPolySelecting || FRectSelecting || FCircleSelecting)
        return FSelPolygons[0].Box.Right - 1;
    return FSelectionMask->IsEmpty() ? -1 : FSelectionMask->X2;
}

int32_t TVevuzIzView::SelectionBottom() const
{
    if (FPolySelecting || FRectSelecting || FCircleSelecting)
        return FSelPolygons[0].Box.Bottom - 1;
    return FSelectionMask->IsEmpty() ? -1 : FSelectionMask->Y2;
}

// Points straight into the list, separators included, so the pointer holds only until the points
// next change. It is null when there are none.
const TPoint* TVevuzIzView::GetPolySelPoints() const
{
    return FSelPolygons[0].Points.empty() ? nullptr : FSelPolygons[0].Points.data();
}

int32_t TVevuzIzView::GetPolySelCount() const
{
    return FSelPolygons[0].Count();
}

void TVevuzIzView::SetSelectionOptions(TIESelectionOptions Value)
{
    FSelectionOptions = Value;
    FSelPolygons[0].Animated = Value.Contains(iesoAnimated);
    FSelPolygons[0].Sizeable = Value.Contains(iesoSizeable);
    FChangeKind = 3;
    Update();
}

// Aspect 0 means a fixed-size selection, so resizing is switched off. Without iesoSizeable,
// ExtendShapeSelect also asks RectSelection to keep the rectangle inside the picture.
void TVevuzIzView::SetSelectionAspect(double Value)
{
    if (Value == FSelectionAspect)
        return;
    FSelectionAspect = Value;
    TIESelectionOptions O = FSelectionOptions;
    if (Value != 0)
        O.Include(iesoSizeable);
    else
        O.Exclude(iesoSizeable);
    SetSelectionOptions(O);
}

// The colour is kept twice because painting uses the polygon's copy for the dashes of a shape in
// progress and OutlineColor1 for the outline of the filled mask.
void TVevuzIzView::SetSelectionColor1(TColor Value)
{
    FSelPolygons[0].Color1 = Value;
    OutlineColor1 = Value;
    Invalidate();
}

void TVevuzIzView::SetSelectionColor2(TColor Value)
{
    FSelPolygons[0].Color2 = Value;
    OutlineColor2 = Value;
    Invalidate();
}

// ---- Mouse entry points

void TVevuzIzView::StartShapeSelect(TIESelShape Shape, int32_t X, int32_t Y, TShiftState Shift)
{
    const TMouseSelectionBase Base(*this);
    const bool Adding = Shift.Contains(ssShift) && AllowMultiSelect;
    TIESelPolygon& P = FSelPolygons[0];
    // Kept in client pixels; ExtendShapeSelect measures from here and converts to picture pixels
    // afterwards.
    FSelPress = TPoint{X, Y};
    FSelPrevious = FSelPress;
    FShapeMoved = false;
    FireSelectionEvent(OnBeforeSelectionChange);
    switch (Shape) {
    case iessRectangle:
    case iessEllipse:
        if (!Adding && FSelected)
            Deselect();
        // Counted after any Deselect, so it covers just the sub-polygons that must survive.
        // ExtendShapeSelect cuts back to this length on each move when adding.
        FPolyCountAtPress = P.Count();
        FRectSelecting = Shape == iessRectangle;
        FCircleSelecting = Shape == iessEllipse;
        break;
    case iessPolygon:
    case iessLasso:
        // Only the first press starts a new outline; later presses find FPolySelecting set and
        // just append a corner.
        if (!FPolySelecting) {
            if (Adding && !P.Points.empty())
                P.AddSeparator();
            else if (FSelected || !P.Points.empty())
                Deselect();
            FPolySelecting = true;
            FLassoSelecting = Shape == iessLasso;
        }
        FPolyCountAtPress = P.Count();
        AddSelectionPoint(X, Y);
        break;
    }
}

void TVevuzIzView::ExtendShapeSelect(int32_t X, int32_t Y, TShiftState Shift)
{
    const TMouseSelectionBase Base(*this);
    const bool Adding = Shift.Contains(ssShift) && AllowMultiSelect;
    const bool Constrain = Shift.Contains(ssAlt) || ForceConstrain;
    TIESelPolygon& P = FSelPolygons[0];
    if (X != FSelPrevious.X || Y != FSelPrevious.Y)
        FShapeMoved = true;
    FSelPrevious = TPoint{X, Y};
    if (FRectSelecting) {
        int32_t X1 = FSelPress.X, Y1 = FSelPress.Y, X2 = X, Y2 = Y;
        // The fixed size is in picture pixels, hence the zoom factor, and the box is centred on
        // the pointer rather than the press. Width 100 at factor 2 gives HW = 100, so a pointer at
        // 300 spans 200 to 399.
        if (FSelectionAspect == 0) {
            const int32_t HW = Round(FixedSelectionWidth * FZoomFactorX) / 2;
            const int32_t HH = Round(FixedSelectionHeight * FZoomFactorY) / 2;
            X1 = X - HW;
            Y1 = Y - HH;
            X2 = X + HW - 1;
            Y2 = Y + HH - 1;
        }
        // The sub-polygon added since the press gives way to the new one.
        if (Adding)
            P.Points.resize(size_t(std::min(FPolyCountAtPress, P.Count())));
        RectSelection(X1, Y1, X2, Y2, !FSelectionOptions.Contains(iesoSizeable), Constrain, Adding);
        FireSelectionEvent(OnSelectionChanging);
        return;
    }
    if (FCircleSelecting) {
        // The press is the centre and the pointer's distance from it gives the radii. With
        // distances 30 and 12, a constrained free shape gets 30 and 30, while aspect 0.5 gives 30
        // and 15.
        int32_t CX = FSelPress.X, CY = FSelPress.Y, RX = 0, RY = 0;
        if (FSelectionAspect == 0) {
            CX = X;
            CY = Y;
            RX = Round(FixedSelectionWidth * FZoomFactorX) / 2;
            RY = Round(FixedSelectionHeight * FZoomFactorY) / 2;
        } else {
            const int32_t DX = std::abs(X - CX), DY = std::abs(Y - CY);
            if (Constrain && FSelectionAspect == -1) {
                RX = RY = std::max(DX, DY);
            } else if (FSelectionAspect > 0) {
                RX = std::max(DX, DY);
                RY = Round(RX * FSelectionAspect);
            } else {
                RX = DX;
                RY = DY;
            }
        }
        // EllipseSelection only appends, so the previous move's ellipse is removed and the
        // separator added here; for rectangles RectSelection adds its own.
        if (Adding) {
            P.Points.resize(size_t(std::min(FPolyCountAtPress, P.Count())));
            if (!P.Points.empty())
                P.AddSeparator();
        } else {
            P.Points.clear();
        }
        const TPoint C{ScreenToLayerX(FCurrentLayer, CX), ScreenToLayerY(FCurrentLayer, CY)};
        EllipseSelection(C.X, C.Y, Trunc(RX * 100.0 / FZoomPercentX), Trunc(RY * 100.0 / FZoomPercentY));
        FireSelectionEvent(OnSelectionChanging);
        return;
    }
    if (FPolySelecting) {
        // The last point is stored in picture pixels, so it goes back to client pixels for the
        // angle to be measured against the pointer. AddSelectionPoint then converts the snapped
        // position again. A trailing separator is no position to measure from.
        if (Constrain && !P.Points.empty() && !P.IsSeparator(P.Points.back())) {
            const TPoint& Last = P.Points.back();
            const int32_t LX = LayerToScreenX(FCurrentLayer, Last.X), LY = LayerToScreenY(FCurrentLayer, Last.Y);
            SnapToAngle(LX, LY, X, Y);
        }
        AddSelectionPoint(X, Y);
        FireSelectionEvent(OnSelectionChanging);
    }
}

void TVevuzIzView::FinishShapeSelect(TShiftState Shift, bool DoubleClick)
{
    const TMouseSelectionBase Base(*this);
    const bool Adding = Shift.Contains(ssShift) && AllowMultiSelect;
    TIESelPolygon& P = FSelPolygons[0];
    if (FPolySelecting) {
        // A lasso press without movement is a plain click: it clears the selection and returns
        // without OnSelectionChange.
        if (FLassoSelecting && !FShapeMoved) {
            Deselect();
            return;
        }
        if (DoubleClick) {
            // The double click's own press added a point: it goes, with any
            // separator before it.
            if (!P.Points.empty())
                P.Points.pop_back();
            while (!P.Points.empty() && P.IsSeparator(P.Points.back()))
                P.Points.pop_back();
        }
        // The flags drop before the closing event, so a handler asking for the selection's bounds
        // gets them from the filled mask.
        FPolySelecting = FLassoSelecting = false;
    } else if (FRectSelecting || FCircleSelecting) {
        FRectSelecting = FCircleSelecting = false;
    } else {
        return;
    }
    // EndSelect draws over the existing mask, so without this the replaced selection's pixels
    // would stay selected.
    if (!Adding)
        FSelectionMask->Clear();
    EndSelect();
    FBackBufferDirty = true;
    FChangeKind = 3;
    Update();
    Invalidate();
    FireSelectionEvent(OnSelectionChange);
}
