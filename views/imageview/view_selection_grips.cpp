// TVevuzIzView's selection: the grips of a rectangle selection and sizing
// by them, moving the selection, and the magic wand.

#include <algorithm>
#include <cstdlib>

#include "core/bitmap/iebitmap.h"
#include "core/mask/iemask.h"
#include "processing/selection/magic_wand.h"
#include "platform/system/rounding.h"
#include "views/geometry/view_geometry.h"
#include "views/imageview/vevuzizview.h"

namespace {

// A fixed ratio beyond these is no ratio a person asks for; inside them the
// steps below that walk a coordinate back into the layer stay short.
constexpr double MinRatio = 1e-4, MaxRatio = 1e4;
// Caps each walk below. At a ratio of 10000 one step in X moves Y by only 1/10000 of a pixel, so
// without a cap a walk back over a few rows would take tens of thousands of steps.
constexpr int32_t MaxSteps = 1 << 16;

}  // namespace

// Answers 1 to 4 for the corners in the order of the polygon's points, 5 to 8 for the left, right,
// top and bottom sides, and 0 for no grip. The numbers rely on the point order that
// DragSelectionGrip writes: top left, top right, bottom right, bottom left.
uint8_t TVevuzIzView::GetSelectionGripAt(int32_t X, int32_t Y, TShiftState Shift)
{
    const TIESelPolygon& P = FSelPolygons[0];
    if (Shift.Contains(ssShift) || !P.Visible || !P.Sizeable || !P.IsRectangle() || FRectSelecting)
        return 0;
    // The test runs in screen pixels, so the area that catches the pointer keeps its size at every
    // zoom.
    TPoint C[4];
    for (int32_t I = 0; I < 4; ++I)
        C[I] = TPoint{LayerToScreenX(FCurrentLayer, P.Points[size_t(I)].X),
                      LayerToScreenY(FCurrentLayer, P.Points[size_t(I)].Y)};
    const int32_t HS = SelectionGripHalfSize;
    // Corners come before sides: a corner also lies on two sides, which would otherwise take the
    // hit.
    for (int32_t I = 0; I < 4; ++I)
        if (std::abs(X - C[I].X) <= HS && std::abs(Y - C[I].Y) <= HS)
            return uint8_t(I + 1);
    struct Side {
        int32_t A, B;
        uint8_t Grip;
    } const Sides[] = {{0, 3, 5}, {1, 2, 6}, {0, 1, 7}, {3, 2, 8}};
    for (const Side& S : Sides)
        if (SegmentDistance(X, Y, C[S.A].X, C[S.A].Y, C[S.B].X, C[S.B].Y) < 3)
            return S.Grip;
    return 0;
}

// Keeps the box as it was at the press. The ratio and the anchor are taken from this copy on every
// move, so rounding does not add up during the drag. A grip above 8 is stored as 0, which makes
// the drag and end calls do nothing.
void TVevuzIzView::BeginSelectionGripDrag(uint8_t Grip)
{
    const TMouseSelectionBase Base(*this);
    FDraggedSelGrip = Grip <= 8 ? Grip : 0;
    FGripStartRect = FSelPolygons[0].Box;
    FireSelectionEvent(OnBeforeSelectionChange);
}

// Applies one pointer move to the rectangle and returns the grip now held, which may differ from
// the one pressed: a side becomes a corner under a fixed ratio, and crossing the opposite edge
// mirrors it.
uint8_t TVevuzIzView::DragSelectionGrip(int32_t X, int32_t Y, TShiftState Shift)
{
    const TMouseSelectionBase Base(*this);
    TIESelPolygon& P = FSelPolygons[0];
    uint8_t G = FDraggedSelGrip;
    if (G == 0 || !P.IsRectangle())
        return G;
    const int32_t W = LayerWidth(), H = LayerHeight();
    // The pointer in layer pixels, held near the layer so that the walks
    // below stay short.
    int32_t PX = std::clamp(ScreenToLayerX(FCurrentLayer, X), -W - 1, 2 * W + 1);
    int32_t PY = std::clamp(ScreenToLayerY(FCurrentLayer, Y), -H - 1, 2 * H + 1);
    const bool KeepAspect = Shift.Contains(ssAlt) || ForceConstrain || FSelectionAspect > 0;
    double R = 1;
    if (KeepAspect) {
        const double X1 = FGripStartRect.Left, Y1 = FGripStartRect.Top;
        const double X2 = FGripStartRect.Right, Y2 = FGripStartRect.Bottom;
        const double GH = Y2 - Y1 + 1;
        if (GH == 0)
            return G;
        // R is width over height, while FSelectionAspect is height over width, hence the
        // reciprocal.
        R = FSelectionAspect > 0 ? 1 / FSelectionAspect : (X2 - X1 + 1) / GH;
        R = std::clamp(R, MinRatio, MaxRatio);
        // The dependent coordinate follows the dragged one, anchored at the
        // opposite corner; corners keep to the layer by walking back.
        auto YOf = [&](int32_t Px) -> int32_t {
            // Example for grip 3 with R = 2, left 10, top 20 and Px = 49: (40 + 49 - 10 + 1 - 2) /
            // 2 = 39. Columns 10 to 49 and rows 20 to 39 make 40 by 20 pixels.
            switch (G) {
            case 1: return Round((R + Y2 * R + Px - X2 - 1) / R);
            case 2: return Round((Y2 * R + X1 - Px - 1) / R);
            case 3: return Round((Y1 * R + Px - X1 + 1 - R) / R);
            default: return Round((R + Y1 * R + X2 - Px + 1) / R);
            }
        };
        // With a fixed ratio a side cannot move alone, so left acts as the top left corner and
        // right as the bottom right one.
        if (G == 5)
            G = 1;
        else if (G == 6)
            G = 3;
        if (G >= 1 && G <= 4) {
            PY = YOf(PX);
            // Moves X towards the anchor, shrinking the box until the dependent Y is back on the
            // layer. Grip 3 has no walk here; its overshoot is handled after the edges are
            // ordered.
            for (int32_t N = 0; N < MaxSteps; ++N) {
                if (G == 1 && PY < 0)
                    ++PX;
                else if (G == 2 && PY < 0)
                    --PX;
                else if (G == 4 && PY > H)
                    ++PX;
                else
                    break;
                PY = YOf(PX);
            }
        } else if (G == 7) {
            // For the top and bottom sides the pointer's Y leads and X is derived from it, the
            // reverse of the corner case.
            G = 1;
            PX = Round(-R * Y2 + R * PY - R + X2 + 1);
            for (int32_t N = 0; N < MaxSteps && PX < 0; ++N) {
                ++PY;
                PX = Round(-R * Y2 + R * PY - R + X2 + 1);
            }
        } else if (G == 8) {
            G = 3;
            PX = Round(R + PY * R - R * Y1 + X1 - 1);
            for (int32_t N = 0; N < MaxSteps && PX > W; ++N) {
                --PY;
                PX = Round(R + PY * R - R * Y1 + X1 - 1);
            }
        }
    }
    // Right and bottom edges lie one past the last selected pixel, so the pixel under the pointer
    // is included: pointer column 99 gives a right edge of 100.
    if (G == 2 || G == 3 || G == 6)
        ++PX;
    if (G == 3 || G == 4 || G == 8)
        ++PY;
    TRect B = P.Box;
    // An edge never lands on its opposite, which would leave an empty box. With left at 10 and PX
    // = 10, right becomes 11.
    if (G == 2 || G == 3 || G == 6)
        B.Right = PX == B.Left ? B.Left + 1 : PX;
    if (G == 1 || G == 4 || G == 5)
        B.Left = PX == B.Right ? B.Right - 1 : PX;
    if (G == 1 || G == 2 || G == 7)
        B.Top = PY == B.Bottom ? B.Bottom - 1 : PY;
    if (G == 3 || G == 4 || G == 8)
        B.Bottom = PY == B.Top ? B.Top + 1 : PY;
    // Dragged past the opposite edge: the grip becomes its mirror.
    if (B.Right < B.Left) {
        static constexpr uint8_t M[9] = {0, 2, 1, 4, 3, 6, 5, 7, 8};
        G = M[G];
    }
    // Runs on the result of the horizontal mirror, so crossing both edges in one move turns grip 1
    // into 2 and then into 3.
    if (B.Bottom < B.Top) {
        static constexpr uint8_t M[9] = {0, 4, 3, 2, 1, 5, 6, 8, 7};
        G = M[G];
    }
    // Stored before the edges are swapped into order, so the next move drags the edge that is now
    // under the pointer.
    FDraggedSelGrip = G;
    if (B.Left > B.Right)
        std::swap(B.Left, B.Right);
    if (B.Top > B.Bottom)
        std::swap(B.Top, B.Bottom);
    // The clamping below would cut one side and spoil the ratio, so the other side is recomputed
    // first. With R = 2, H = 100, left 10 and top 60, a bottom past the layer gives right = (5 +
    // 100 - 60 - 1) / 0.5 = 88. Only the first edge that matches is handled.
    if (KeepAspect) {
        const double C = 1 / R;
        if (B.Bottom >= H)
            B.Right = Round((C * B.Left + H - B.Top - 1) / C);
        else if (B.Top < 0)
            B.Left = Round((C * B.Right - B.Bottom) / C);
        else if (B.Right >= W)
            B.Bottom = Round(C * (W - B.Left - 1) + B.Top);
        else if (B.Left < 0)
            B.Top = Round(B.Bottom - C * B.Right);
    }
    // Edges may equal W or H, since they are positions between pixels and not pixel indices.
    B.Left = std::clamp(B.Left, 0, W);
    B.Right = std::clamp(B.Right, 0, W);
    B.Top = std::clamp(B.Top, 0, H);
    B.Bottom = std::clamp(B.Bottom, 0, H);
    if (B.Left > B.Right)
        std::swap(B.Left, B.Right);
    if (B.Top > B.Bottom)
        std::swap(B.Top, B.Bottom);
    P.Points = {{B.Left, B.Top}, {B.Right, B.Top}, {B.Right, B.Bottom}, {B.Left, B.Bottom}};
    SelectionShown();
    FireSelectionEvent(OnSelectionChanging);
    return G;
}

// Dragging rewrites the points, not the mask, so the old mask is emptied before EndSelect
// completes the new rectangle. Does nothing when no grip is held.
void TVevuzIzView::EndSelectionGripDrag()
{
    const TMouseSelectionBase Base(*this);
    if (FDraggedSelGrip == 0)
        return;
    FDraggedSelGrip = 0;
    FSelectionMask->Clear();
    EndSelect();
    FBackBufferDirty = true;
    Invalidate();
    FireSelectionEvent(OnSelectionChange);
}

// Shared by MoveSelection and the mouse move. A rectangle's mask is emptied here even for a zero
// move, so callers must finish with FRectMoving reset and EndSelect.
void TVevuzIzView::OffsetSelection(int32_t DX, int32_t DY, bool CutBorders)
{
    TIESelPolygon& P = FSelPolygons[0];
    const int32_t W = LayerWidth(), H = LayerHeight();
    FRectMoving = P.IsRectangle();
    if (FRectMoving)
        FSelectionMask->Clear();  // rebuilt from the polygon at the end
    else
        FSelectionMask->Offset(DX, DY, CutBorders);
    if (DX == 0 && DY == 0)
        return;
    P.SyncBox();
    const TRect B = P.Box;
    if (CutBorders) {
        // Half out is allowed, wholly out is not: one column and one row
        // of the box stay on the layer.
        DX = std::clamp(DX, std::min(0, 1 - B.Right), std::max(0, W - 1 - B.Left));
        // With top 20, bottom 60 and H = 100, DY may run from -59 to 79. The zeros keep the range
        // valid for a box already at the border.
        DY = std::clamp(DY, std::min(0, 1 - B.Bottom), std::max(0, H - 1 - B.Top));
    } else {
        // A box larger than the layer stays put; it would also give the clamps below a lower bound
        // above the upper one.
        if (B.Right - B.Left > W || B.Bottom - B.Top > H)
            return;
        DX = std::clamp(DX, -B.Left, W - B.Right);
        DY = std::clamp(DY, -B.Top, H - B.Bottom);
    }
    for (TPoint& Q : P.Points) {
        // A separator's X is a marker, not a coordinate; shifting it would join two polygons.
        if (P.IsSeparator(Q))
            continue;
        // Points pushed past the border are flattened onto it for good: moving back does not
        // restore the part cut off.
        Q.X = std::clamp(Q.X + DX, 0, W);
        Q.Y = std::clamp(Q.Y + DY, 0, H);
    }
    SelectionShown();
}

void TVevuzIzView::MoveSelection(int32_t DX, int32_t DY)
{
    OffsetSelection(DX, DY, FSelectionOptions.Contains(iesoCutBorders));
    FRectMoving = false;
    EndSelect();
    FBackBufferDirty = true;
    Invalidate();
}

// Returns 0 for a hit and -1 otherwise. It reads the mask, not the polygon, so it also works for a
// wand selection that has no points.
int32_t TVevuzIzView::IsInMovableSelection(int32_t X, int32_t Y, TShiftState Shift)
{
    if (Shift.Contains(ssShift) || FSelectionMask->IsEmpty() || FRectSelecting || FPolySelecting ||
        FCircleSelecting)
        return -1;
    const int32_t LX = ScreenToLayerX(FCurrentLayer, X), LY = ScreenToLayerY(FCurrentLayer, Y);
    return FSelectionMask->GetPixel(LX, LY) != 0 && FSelectionOptions.Contains(iesoMoveable) ? 0 : -1;
}

void TVevuzIzView::BeginSelectionMove(int32_t X, int32_t Y)
{
    const TMouseSelectionBase Base(*this);
    FMoveState = 0;
    FSelPrevious = TPoint{ScreenToLayerX(FCurrentLayer, X), ScreenToLayerY(FCurrentLayer, Y)};
    FireSelectionEvent(OnBeforeSelectionChange);
}

// Acts only between BeginSelectionMove, which sets FMoveState to 0, and EndSelectionMove, which
// sets it to -1.
void TVevuzIzView::SelectionMoveTo(int32_t X, int32_t Y)
{
    const TMouseSelectionBase Base(*this);
    if (FMoveState != 0)
        return;
    const TPoint L{ScreenToLayerX(FCurrentLayer, X), ScreenToLayerY(FCurrentLayer, Y)};
    OffsetSelection(L.X - FSelPrevious.X, L.Y - FSelPrevious.Y, FSelectionOptions.Contains(iesoCutBorders));
    // Each step is relative to the last pointer position, even when the move was limited, so the
    // selection follows at once when the pointer turns back from a border.
    FSelPrevious = L;
    FireSelectionEvent(OnSelectionChanging);
}

void TVevuzIzView::EndSelectionMove()
{
    const TMouseSelectionBase Base(*this);
    if (FMoveState != 0)
        return;
    FMoveState = -1;
    FRectMoving = false;
    EndSelect();
    FBackBufferDirty = true;
    Invalidate();
    FireSelectionEvent(OnSelectionChange);
}

// Modes 1 and 2 write pixels straight into the mask; any other mode traces an outline and adds it
// to the polygon.
void TVevuzIzView::SelectMagicWand(int32_t X, int32_t Y, bool Add)
{
    const TPoint L = SelToLayer(X, Y);
    if (L.X < 0 || L.Y < 0 || L.X > LayerWidth() || L.Y > LayerHeight())
        return;
    // The routines read pixels, so the point must lie on one.
    const int32_t X0 = std::min(L.X, LayerWidth() - 1), Y0 = std::min(L.Y, LayerHeight() - 1);
    // Catches a layer without pixels, where the width or height less one is -1.
    if (X0 < 0 || Y0 < 0)
        return;
    TIESelPolygon& P = FSelPolygons[0];
    if (MagicWandMode == 1 || MagicWandMode == 2) {
        if (!Add) {
            P.Points.clear();
            P.SyncBox();
            FSelectionMask->Clear();
        }
        // The fill addresses the mask by layer pixel, so the sizes must agree first.
        if (FSelectionMask->GetWidth() != LayerWidth() || FSelectionMask->GetHeight() != LayerHeight())
            FSelectionMask->Allocate(LayerWidth(), LayerHeight(), MaskDepth == 8 ? 8 : 1);
        if (MagicWandMode == 1)
            MagicWandFill(FIEBitmap, X0, Y0, MagicWandMaxFilter, MagicWandTolerance, FSelectionMask.get(),
                          MaskFillValue);
        else
            MagicWandGlobal(FIEBitmap, X0, Y0, MagicWandTolerance, FSelectionMask.get(), MaskFillValue);
        FSelectionMask->SyncFull();
        FSelected = !FSelectionMask->IsEmpty();
    } else {
        const std::vector<TPoint> Outline =
            MagicWandContour(FIEBitmap, X0, Y0, MagicWandMaxFilter, MagicWandTolerance);
        // Leaves before anything is changed, so a wand that finds no outline keeps the previous
        // selection.
        if (Outline.empty())
            return;
        FSelected = true;
        if (Add && !P.Points.empty()) {
            // Keeps the added outline a polygon of its own, not a continuation of the last one.
            P.AddSeparator();
        } else {
            P.Points.clear();
            FSelectionMask->Clear();
        }
        for (const TPoint& Q : Outline)
            P.Points.push_back({std::clamp(Q.X, 0, LayerWidth()), std::clamp(Q.Y, 0, LayerHeight())});
        if (!Add)
            FSelectionMask->Clear();
        P.SyncBox();
        EndSelect();
    }
    SelectionShown();
    FBackBufferDirty = true;
    Invalidate();
}
