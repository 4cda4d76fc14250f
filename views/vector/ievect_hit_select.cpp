// TVevuzIzVect: the selection of objects and the grips of selected objects.

#include <algorithm>

#include "core/bitmap/iebitmap.h"
#include "core/geometry/vector_geometry.h"
#include "views/geometry/view_geometry.h"
#include "views/vector/ievect.h"

// Keeps FSelection, the handles of the selected objects in the order they were selected, and finds
// which grip of them lies under a point. Public handles pass through ResolveHandle first, which
// turns hobjLast into the last index, or -1 when there are no objects. SelectObj, UnselectObj and
// ClearSelection raise OnSelectObject, while AddToSelection and SelectInRect change the list
// silently. GripAt reads the same list and answers with a position in it, not with a handle.
int32_t TVevuzIzVect::ResolveHandle(int32_t hobj) const
{
    return hobj == hobjLast ? ObjectsCount() - 1 : hobj;
}

void TVevuzIzVect::SelectObj(int32_t hobj)
{
    AddToSelection(hobj);
    if (OnSelectObject)
        OnSelectObject(this);
}

// Ignores missing and unselectable objects but does not look for duplicates, so callers check
// IsObjSelected first. UnselectObj removes a single entry, so a handle added twice would stay
// selected.
void TVevuzIzVect::AddToSelection(int32_t hobj)
{
    hobj = ResolveHandle(hobj);
    const TVectObject* Obj = hobj >= 0 ? GetObjRecord(hobj) : nullptr;
    if (Obj == nullptr || !Obj->IsSelectable())
        return;
    FSelection.push_back(hobj);
    FSelection.shrink_to_fit();
}

bool TVevuzIzVect::IsObjSelected(int32_t hobj) const
{
    hobj = ResolveHandle(hobj);
    return std::find(FSelection.begin(), FSelection.end(), hobj) != FSelection.end();
}

void TVevuzIzVect::UnselectObj(int32_t hobj)
{
    hobj = ResolveHandle(hobj);
    const auto It = std::find(FSelection.begin(), FSelection.end(), hobj);
    // An object that was not selected changes nothing and raises no event.
    if (It == FSelection.end())
        return;
    FSelection.erase(It);
    FSelection.shrink_to_fit();
    if (OnSelectObject)
        OnSelectObject(this);
}

void TVevuzIzVect::ClearSelection()
{
    FSelection.clear();
    FSelection.shrink_to_fit();
    if (OnSelectObject)
        OnSelectObject(this);
}

void TVevuzIzVect::UnselectAll()
{
    ClearSelection();
    Update();
}

// Selects objects lying wholly inside the rectangle, adding to what is already selected. The
// rectangle must come with X1 <= X2 and Y1 <= Y2, or nothing fits in it.
void TVevuzIzVect::SelectInRect(int32_t hobj, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)
{
    if (hobj == hobjAll) {
        // A copy: selecting does not change the order, but stays safe if a
        // handler ever did.
        const std::vector<int32_t> Order = FDrawOrder;
        for (const int32_t H : Order)
            SelectInRect(H, X1, Y1, X2, Y2);
        return;
    }
    hobj = ResolveHandle(hobj);
    const TVectObject* Obj = hobj >= 0 ? GetObjRecord(hobj) : nullptr;
    if (Obj == nullptr)
        return;
    // Corners in any order (lines keep theirs; a stored box may too).
    const int32_t L = std::min(Obj->X1, Obj->X2), R = std::max(Obj->X1, Obj->X2);
    const int32_t T = std::min(Obj->Y1, Obj->Y2), B = std::max(Obj->Y1, Obj->Y2);
    // Edges are inclusive: an object ending at 100 fits a rectangle ending at 100.
    if (X1 <= L && R <= X2 && Y1 <= T && B <= Y2 && !IsObjSelected(hobj))
        AddToSelection(hobj);
}

void TVevuzIzVect::GetSelectedObjectsBounds(TRect& Rect)
{
    TIEBitmap* Bitmap = GetIEBitmap();
    // The rectangle starts inside out, from the image's far corner to 0, so that the corners fed
    // in below can widen it. With nothing selected it stays that way.
    Rect = TRect{Bitmap ? Bitmap->GetWidth() : 0, Bitmap ? Bitmap->GetHeight() : 0, 0, 0};
    for (const int32_t H : FSelection)
        if (const TVectObject* Obj = GetObjRecord(H)) {
            GrowBounds(Rect, Obj->X1, Obj->Y1);
            GrowBounds(Rect, Obj->X2, Obj->Y2);
        }
}

bool TVevuzIzVect::PointInGrip(int32_t GripX, int32_t GripY, int32_t X, int32_t Y) const
{
    const int64_t S = GripSize;
    // The grip is a square reaching GripSize to each side, edges included: at size 3, a grip at
    // 100 is hit from 97 to 103. 64-bit differences cannot overflow.
    return std::abs(int64_t(X) - GripX) <= S && std::abs(int64_t(Y) - GripY) <= S;
}

// Takes a screen point; the first selected object with a hit wins. Grips 1 and 2 are the object's
// corners or line ends, 3 moves it whole. Without a hit Grip is 0 and the result hobjNone.
int32_t TVevuzIzVect::GripAt(int32_t X, int32_t Y, int32_t& Grip)
{
    const int32_t BX = ScreenToBitmapX(X), BY = ScreenToBitmapY(Y);
    for (size_t I = 0; I < FSelection.size(); ++I) {
        const TVectObject* Obj = GetObjRecord(FSelection[I]);
        if (Obj == nullptr)
            continue;
        const TRect R = GripCorners(*Obj);
        if (!MeetsShownArea(R))
            continue;
        int32_t G = 0;
        // The corners are tried before the body, which would otherwise claim presses on them.
        if (PointInGrip(R.Left, R.Top, X, Y)) {
            G = 1;
        } else if (PointInGrip(R.Right, R.Bottom, X, Y)) {
            G = 2;
        } else if (CenterMoveGrip) {
            const TPoint C = CentreGripPlace(R);
            if (PointInGrip(C.X, C.Y, X, Y))
                G = 3;
        } else if (ObjectDistance(*Obj, BX, BY) < HitTolerance) {
            // Without a centre grip, the body itself serves as the move grip. This is measured in
            // bitmap pixels, hence BX and BY.
            G = 3;
        }
        const bool TwoEnds = Obj->Kind == vokLine || Obj->Kind == vokRuler || Obj->Kind == vokLabelLine;
        // Lines, rulers and label lines have only their two ends. For other kinds a grip from 4 to
        // 9 overrides the choice made above.
        if (!TwoEnds)
            for (const TGripPlace& P : GripPlaces(*Obj, R))
                if (P.Grip >= 4 && P.Grip <= 9 && PointInGrip(P.X, P.Y, X, Y)) {
                    G = P.Grip;
                    break;
                }
        if (Obj->Kind == vokAngle) {
            G = 3;
            for (const TGripPlace& P : GripPlaces(*Obj, R))
                if (PointInGrip(P.X, P.Y, X, Y)) {
                    G = P.Grip;
                    break;
                }
        }
        // A press on a label that has text acts as grip 2, the line's second end, even if another
        // grip was found.
        if (Obj->Kind == vokLabelLine && PointInRectAnyOrder(BX, BY, Obj->LabelBox.Left, Obj->LabelBox.Top,
                                                              Obj->LabelBox.Right, Obj->LabelBox.Bottom) &&
            !Obj->Text.empty())
            G = 2;
        // This comes last so that whichever grip was found, an object that may not be sized can
        // only be moved.
        if (G != 0 && !Obj->IsSizeable())
            G = 3;
        if (G != 0) {
            Grip = G;
            return int32_t(I);
        }
    }
    Grip = 0;
    return hobjNone;
}
