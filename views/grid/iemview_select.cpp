// TVevuzIzMView: the selection (one image or many, batches of programmatic
// selection, ranges), the hit tests, moving the selected images and the
// drag of the grid.

#include <algorithm>

#include "views/grid/iemview.h"

// ---------------------------------------------------------------------------
// Notices: only what the user did is told.

void TVevuzIzMView::DoImageSelect(int32_t Index)
{
    if (FUserAction && OnImageSelect)
        OnImageSelect(this, Index);
}

void TVevuzIzMView::DoImageDeselect(int32_t Index)
{
    if (FUserAction && !FDestroying && OnImageDeselect)
        OnImageDeselect(this, Index);
}

void TVevuzIzMView::DoViewChange(int32_t Change)
{
    if (FUserAction && OnViewChange)
        OnViewChange(this, Change);
}

// ---------------------------------------------------------------------------
// The selection step

void TVevuzIzMView::SelectOne(int32_t Index)
{
    // Reset before the checks, so a refused index leaves it false and a caller can tell that
    // nothing changed.
    FSelectChanged = false;
    if (FPlaying || Index < 0 || Index >= GetImageCount())
        return;
    // What attached components changed in the current picture stays.
    ReleaseSelectedBitmap(true);
    if (FEnableMultiSelect) {
        if (!FMultiSelecting) {
            // The list is emptied before the notices go out, so a handler that asks for the
            // selection no longer finds the old entries in it, and the loop runs over a private
            // copy.
            const std::vector<int32_t> Old = std::move(SelectionList);
            SelectionList.clear();
            for (int32_t Selected : Old)
                DoImageDeselect(Selected);
        } else if (!FSelectBatch) {
            auto It = std::find(SelectionList.begin(), SelectionList.end(), Index);
            // With iemoLeaveOneSelected a list of {5} keeps 5 when it is picked again; without the
            // option the pick toggles it off.
            const bool KeepLast =
                FMultiSelectionOptions.Contains(iemoLeaveOneSelected) && SelectionList.size() == 1;
            if (It != SelectionList.end() && !KeepLast) {
                SelectionList.erase(It);
                DoImageDeselect(Index);
                FSelectChanged = true;
                // An image toggled off leaves no current one. In a range the step goes on instead
                // and puts Index back at the end: {2, 4, 6} with 4 picked becomes {2, 6, 4}.
                if (!FRangeSelecting) {
                    FCurrentImage = -1;
                    return;
                }
            }
        }
        if (std::find(SelectionList.begin(), SelectionList.end(), Index) == SelectionList.end())
            SelectionList.push_back(Index);
    }
    FSelectChanged = true;
    // A batch just collects indices; the current image and the handlers wait for EndSelectImages.
    if (FSelectBatch) {
        FCurrentImage = -1;
        return;
    }
    FCurrentImage = Index;
    CallBitmapChangeHandlers();
    DoImageSelect(Index);
}

void TVevuzIzMView::ClearSelection()
{
    ReleaseSelectedBitmap(true);
    if (FEnableMultiSelect) {
        const std::vector<int32_t> Old = std::move(SelectionList);
        SelectionList.clear();
        for (int32_t Selected : Old)
            DoImageDeselect(Selected);
    } else if (FCurrentImage >= 0) {
        DoImageDeselect(FCurrentImage);
    }
    SelectionList.clear();
    FCurrentImage = -1;
}

// ---------------------------------------------------------------------------
// Selection operations

void TVevuzIzMView::SetSelectedImage(int32_t Index)
{
    if (FPlaying || Index < 0 || Index >= GetImageCount())
        return;
    // Picking the current image again does nothing in single selection, but with multi-selection
    // under way it must reach SelectOne to be toggled.
    if (Index == FCurrentImage && !FMultiSelecting)
        return;
    SelectOne(Index);
    if (!FSelectBatch)
        UpdateLayout();
}

void TVevuzIzMView::DeselectAll()
{
    ClearSelection();
    UpdateLayout();
}

void TVevuzIzMView::SelectAll()
{
    if (!FEnableMultiSelect)
        return;
    ClearSelection();
    const int32_t Count = GetImageCount();
    // All but the last go in directly, without a notice. The last goes through SelectOne with
    // FMultiSelecting on, which adds to the list instead of replacing it, and so becomes current:
    // of 5 images, 0 to 3 are pushed and 4 is selected.
    for (int32_t I = 0; I + 1 < Count; ++I)
        SelectionList.push_back(I);
    if (Count > 0) {
        const bool Saved = FMultiSelecting;
        FMultiSelecting = true;
        SelectOne(Count - 1);
        FMultiSelecting = Saved;
    }
    UpdateLayout();
}

// Opens a batch that EndSelectImages must close: until then SelectOne adds images without making
// one current, and SetSelectedImage skips the layout.
void TVevuzIzMView::BeginSelectImages()
{
    ClearSelection();
    FSelectBatch = true;
    FMultiSelecting = true;
}

void TVevuzIzMView::EndSelectImages()
{
    FSelectBatch = false;
    FMultiSelecting = false;
    // The image added last becomes current, 7 for {3, 1, 7}. An empty batch keeps the -1 set by
    // ClearSelection.
    if (!SelectionList.empty()) {
        ReleaseSelectedBitmap(true);
        FCurrentImage = SelectionList.back();
    }
    CallBitmapChangeHandlers();
    UpdateLayout();
}

bool TVevuzIzMView::IsSelected(int32_t Index) const
{
    if (Index < 0)
        return false;
    // The current image counts as selected even when it is not in the list, as happens without
    // multi-selection.
    return Index == FCurrentImage || std::find(SelectionList.begin(), SelectionList.end(), Index) != SelectionList.end();
}

int32_t TVevuzIzMView::GetSelectedImages(int32_t i) const
{
    return i >= 0 && size_t(i) < SelectionList.size() ? SelectionList[size_t(i)] : -1;
}

// ---------------------------------------------------------------------------
// The mouse's selection steps

void TVevuzIzMView::SelectAtPos(int32_t Index, TShiftState Shift)
{
    const bool Saved = FMultiSelecting;
    if (Shift.Contains(ssCtrl) || Shift.Contains(ssShift))
        FMultiSelecting = true;
    if (Index >= 0 && Index < GetImageCount()) {
        const int32_t C = FCurrentImage;
        if (FEnableMultiSelect && Shift.Contains(ssShift) && (Index != C || Saved) && C >= 0 &&
            C < GetImageCount()) {
            std::vector<int32_t> Range;
            if (FMultiSelectionOptions.Contains(iemoRegion)) {
                const TVevuzIzMViewImage& From = *FImageList[size_t(C)];
                const TVevuzIzMViewImage& To = *FImageList[size_t(Index)];
                // The region is the rectangle between both cells, whichever was picked first: row
                // 2, column 3 to row 1, column 1 covers rows 1 to 2 and columns 1 to 3.
                const int32_t R1 = std::min(From.Row, To.Row), R2 = std::max(From.Row, To.Row);
                const int32_t C1 = std::min(From.Col, To.Col), C2 = std::max(From.Col, To.Col);
                for (int32_t R = R1; R <= R2; ++R)
                    for (int32_t I = 0; I < GetImageCount(); ++I) {
                        const TVevuzIzMViewImage& Cell = *FImageList[size_t(I)];
                        if (Cell.Row == R && Cell.Col >= C1 && Cell.Col <= C2)
                            Range.push_back(I);
                    }
            } else {
                // Both ends are left out: from 7 to 3 the range is 6, 5, 4.
                const int32_t Step = Index > C ? 1 : -1;
                for (int32_t I = C + Step; I != Index; I += Step)
                    Range.push_back(I);
            }
            // SelectOne would toggle off an image that is already selected, so those are skipped.
            // Index itself follows after the range.
            for (int32_t I : Range)
                if (I != C && I != Index && !IsSelected(I))
                    SelectOne(I);
        }
        SelectOne(Index);
        if (FVisibleSelection)
            UpdateLayout();
        CallBitmapChangeHandlers();
    }
    FMultiSelecting = Saved;
}

void TVevuzIzMView::SelectRangeFrom(int32_t From, int32_t To, TShiftState Shift)
{
    if (To < 0 || From >= GetImageCount())
        return;
    const bool SavedRange = FRangeSelecting;
    if (!FMultiSelecting)
        SelectOne(From);
    // In a range, a To that is already selected stays selected instead of being toggled off.
    FRangeSelecting = true;
    Shift.Include(ssShift);
    SelectAtPos(To, Shift);
    FRangeSelecting = SavedRange;
    FSelectChanged = true;
}

// ---------------------------------------------------------------------------
// Hit tests

int32_t TVevuzIzMView::ImageAtPos(int32_t X, int32_t Y)
{
    const int32_t Count = GetImageCount();
    // In single mode the point does not matter: the answer is the current frame, held within the
    // list.
    if (FDisplayMode == mdSingle)
        return Count > 0 ? std::clamp(FFrame, 0, Count - 1) : -1;
    // The sums are 64-bit so that large view offsets cannot overflow. Border 10 and width 100 make
    // a pitch of 110, so X 180 with the view at 50 falls in column 230 / 110 = 2.
    const int64_t Col = (int64_t(X) + FViewX) / (int64_t(FHorizBorder) + FThumbWidth);
    const int64_t Row = (int64_t(Y) + FViewY) / (int64_t(FVertBorder) + FThumbHeight);
    const int64_t Index = Col + Row * ColumnCount();
    if (Index < 0 || Index >= Count)
        return -1;
    const TVevuzIzMViewImage& Cell = *FImageList[size_t(Index)];
    // The division counts the gap beside a thumbnail as part of its cell; this check turns a point
    // in the gap into -1.
    const int64_t L = int64_t(Cell.X) - FViewX;
    const int64_t T = int64_t(Cell.Y) - FViewY;
    if (X < L || X > L + FThumbWidth - 1 || Y < T || Y > T + FThumbHeight - 1)
        return -1;
    return int32_t(Index);
}

int32_t TVevuzIzMView::InsertionIndexAtPos(int32_t X, int32_t Y)
{
    const int32_t Columns = ColumnCount();
    int64_t Col = (int64_t(X) + FViewX) / (int64_t(FHorizBorder) + FThumbWidth);
    const int64_t Row = (int64_t(Y) + FViewY) / (int64_t(FVertBorder) + FThumbHeight);
    // A point far to the right means the end of its row: with 4 columns, column 6 of row 1 becomes
    // 4 + 1 * 4 = 8, just before the first image of the next row.
    if (Columns > 0 && Col > Columns)
        Col = Columns;
    return int32_t(std::clamp<int64_t>(Col + Row * Columns, 0, GetImageCount()));
}

// ---------------------------------------------------------------------------
// Moving the selected images

void TVevuzIzMView::MoveSelectedImagesTo(int32_t Index)
{
    const int32_t Count = GetImageCount();
    if (Index < 0 || Index > Count)
        return;
    if (FPlaying)
        SetPlaying(false);
    std::vector<int32_t> Moved;
    // Duplicates and indices outside the list are dropped, because Order must hold each image
    // exactly once.
    for (int32_t Selected : SelectionList)
        if (Selected >= 0 && Selected < Count &&
            std::find(Moved.begin(), Moved.end(), Selected) == Moved.end())
            Moved.push_back(Selected);
    const bool CurrentOnly = SelectionList.empty() && FCurrentImage >= 0 && FCurrentImage < Count;
    if (CurrentOnly)
        Moved.push_back(FCurrentImage);
    if (Moved.empty())
        return;
    ReleaseSelectedBitmap(true);
    // The moved records go in at Index, in selection order; the rest keep
    // their order around them.
    std::vector<bool> IsMoved(size_t(Count), false);
    for (int32_t M : Moved)
        IsMoved[size_t(M)] = true;
    // With six images and {4, 1} moved to 3, 0 and 2 come first, then 4 and 1, then 3 and 5.
    // FirstNew is 2, so the selection becomes {2, 3} and the current image 2.
    std::vector<int32_t> Order;
    Order.reserve(size_t(Count));
    for (int32_t I = 0; I < Index; ++I)
        if (!IsMoved[size_t(I)])
            Order.push_back(I);
    const int32_t FirstNew = int32_t(Order.size());
    Order.insert(Order.end(), Moved.begin(), Moved.end());
    for (int32_t I = Index; I < Count; ++I)
        if (!IsMoved[size_t(I)])
            Order.push_back(I);
    const int32_t ChangeIndex = FCurrentImage;
    // The notice goes out with the selection already renumbered, so the
    // companions that read it see the new order.
    SelectionList.clear();
    if (!CurrentOnly)
        for (size_t K = 0; K < Moved.size(); ++K)
            SelectionList.push_back(FirstNew + int32_t(K));
    FCurrentImage = FirstNew;
    PermuteImages(Order, ChangeIndex, Index);
    UpdateLayout();
}

// ---------------------------------------------------------------------------
// Dragging the grid

bool TVevuzIzMView::BeginImageDrag(bool Immediate, int32_t Threshold)
{
    FDragging = true;
    BeginDrag(Immediate, Threshold);
    // The flag is up while BeginDrag runs, then follows Dragging(), so a drag that did not start
    // leaves it false.
    FDragging = Dragging();
    return FDragging;
}

void TVevuzIzMView::EndImageDrag()
{
    EndDrag(true);
    FDragging = false;
}
