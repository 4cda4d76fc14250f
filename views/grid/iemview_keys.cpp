// TVevuzIzMView: the navigation keys (Page Up, Page Down, End, Home and
// the arrows) move the selection and scroll the cell into view.

#include <algorithm>

#include "views/grid/iemview.h"

// Answers the navigation keys by picking a target cell, selecting it and scrolling only if it is
// not wholly in view. KeyDown sets the user action and multi-select flags around the selection
// call, then puts them back once the view change is reported. CellFullyVisible decides whether to
// scroll by comparing the cell, shifted by the view origin, with the client area. An index without
// a record counts as visible, so nothing scrolls towards it.
bool TVevuzIzMView::CellFullyVisible(int32_t Index)
{
    const TVevuzIzMViewImage* Cell = ImageRecord(Index);
    if (Cell == nullptr)
        return true;
    const int64_t L = int64_t(Cell->X) - FViewX;
    const int64_t T = int64_t(Cell->Y) - FViewY;
    return L >= 0 && T >= 0 && L + FThumbWidth <= ClientWidth() && T + FThumbHeight <= ClientHeight();
}

void TVevuzIzMView::KeyDown(uint16_t& Key, TShiftState Shift)
{
    TIEView::KeyDown(Key, Shift);
    if (!FKeyInteract.Contains(mkiMoveSelected) || FPlaying || FDestroying || GetImageCount() == 0)
        return;
    // The eight keys have consecutive codes from VK_PRIOR to VK_DOWN, so one range test covers
    // them. Key is read after the base class had it by reference and may have changed it.
    if (Key < VK_PRIOR || Key > VK_DOWN)
        return;
    // From here on the cases must leave by break, not return, because the flags are restored below
    // the switch.
    const bool SavedInput = FUserAction;
    FUserAction = true;
    const bool SavedMulti = FMultiSelecting;
    const bool SavedRange = FRangeSelecting;
    const bool Modified = Shift.Contains(ssCtrl) || Shift.Contains(ssShift);
    if (FEnableMultiSelect && Modified) {
        FMultiSelecting = true;
        FRangeSelecting = true;
    }
    const int32_t Count = GetImageCount();
    const int32_t C = FCurrentImage;
    const int32_t K = ColumnCount();
    // A page is the number of whole rows in view times the columns: with a client height of 500, a
    // border of 10 and thumbnails 100 high, 490 / 110 gives 4 rows, so 5 columns make 20 cells.
    const int32_t P = K * std::max((ClientHeight() - FVertBorder) / (FVertBorder + FThumbHeight), 0);

    const auto Cell = [this](int32_t Index) { return ImageRecord(Index); };
    // Brings a cell into view from above or the left.
    const auto ScrollUp = [&](int32_t Index) {
        const TVevuzIzMViewImage* R = Cell(Index);
        if (R == nullptr || CellFullyVisible(Index))
            return;
        SetViewY(R->Y - FVertBorder);
        if (!CellFullyVisible(Index))
            SetViewX(R->X - FHorizBorder);
    };
    // From below or the right.
    const auto ScrollDown = [&](int32_t Index) {
        const TVevuzIzMViewImage* R = Cell(Index);
        if (R == nullptr || CellFullyVisible(Index))
            return;
        SetViewY(R->Y + FThumbHeight + FVertBorder - ClientHeight());
        if (!CellFullyVisible(Index))
            SetViewX(R->X + FThumbWidth + FHorizBorder - ClientWidth());
    };

    switch (Key) {
    case VK_LEFT:
        if (C >= 0) {
            SetSelectedImage(C - 1);
            if (const TVevuzIzMViewImage* R = Cell(C - 1); R && !CellFullyVisible(C - 1))
                SetViewXY(R->X - FHorizBorder, R->Y - FVertBorder);
        }
        break;
    case VK_RIGHT:
        SetSelectedImage(C + 1);
        if (const TVevuzIzMViewImage* R = Cell(C + 1); R && !CellFullyVisible(C + 1))
            SetViewXY(R->X + FThumbWidth + FHorizBorder - ClientWidth(),
                      R->Y + FThumbHeight + FVertBorder - ClientHeight());
        break;
    case VK_UP:
        if (C >= 0) {
            // A grid width of 0 is one endless row, so Up steps back one cell. Otherwise it goes
            // up a row or stays: with 5 columns, 7 goes to 2 and 3 stays at 3.
            const int32_t T = FGridWidth == 0 ? C - 1 : (C - K >= 0 ? C - K : C);
            SetSelectedImage(T);
            ScrollUp(T);
        }
        break;
    case VK_DOWN: {
        const int32_t T = FGridWidth == 0 ? C + 1 : (C + K < Count ? C + K : C);
        SetSelectedImage(T);
        ScrollDown(T);
        break;
    }
    case VK_HOME:
        SetSelectedImage(0);
        if (!CellFullyVisible(0))
            SetViewXY(0, 0);
        break;
    case VK_END:
        SetSelectedImage(Count - 1);
        ScrollDown(Count - 1);
        break;
    case VK_NEXT: {
        const int32_t T = std::min(C + P, Count - 1);
        SetSelectedImage(T);
        ScrollDown(T);
        break;
    }
    case VK_PRIOR:
        if (C >= 0) {
            const int32_t T = std::max(C - P, 0);
            SetSelectedImage(T);
            ScrollUp(T);
        }
        break;
    default:
        break;
    }
    DoViewChange(0);
    FMultiSelecting = SavedMulti;
    FRangeSelecting = SavedRange;
    if (FEnableMultiSelect && !Modified)
        FSelectionAnchor = FCurrentImage;
    UpdateLayout();
    // Restored last, so that UpdateLayout still runs as part of the user's action.
    FUserAction = SavedInput;
}
