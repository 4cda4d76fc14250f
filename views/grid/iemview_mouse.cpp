// TVevuzIzMView: the mouse (press, drag-select, drag-scroll, release), the
// wheel and the scroll bars.

#include <algorithm>

#include "platform/windowing/controls/scroll_bars.h"
#include "views/grid/iemview.h"

namespace {

// Marks the handling of one piece of user input: the select, deselect and
// view-change notices fire only inside it.
class UserInput {
public:
    explicit UserInput(bool& Flag) : FFlag(Flag), FSaved(Flag) { FFlag = true; }
    // Restores the earlier value instead of clearing it, so a nested scope does not end the outer
    // one.
    ~UserInput() { FFlag = FSaved; }
    // A copy would restore the flag a second time, at the wrong moment.
    UserInput(const UserInput&) = delete;
    UserInput& operator=(const UserInput&) = delete;

private:
    bool& FFlag;
    bool FSaved;
};

}  // namespace

void TVevuzIzMView::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    TIEView::MouseDown(Button, Shift, X, Y);
    // Returns before FPressedInside is set, so after a completed earlier click the matching moves
    // and release are ignored too.
    if (FDoubleClickPending) {
        FDoubleClickPending = false;
        return;
    }
    if (FDestroying)
        return;
    UserInput Input(FUserAction);
    // A drag that ended without EndImageDrag (cancelled, or nobody handled
    // its end) is over by the next press: releases select again.
    if (FDragging && !Dragging())
        FDragging = false;
    if (CanFocus() && !Focused())
        SetFocus();
    // The point and origin of the press are kept for the whole drag; MouseMove and MouseUp compute
    // the scroll from them instead of adding up steps. They are stored before the button test, so
    // other buttons can drag-scroll too.
    FPressPoint = {X, Y};
    FPressOrigin = {FViewX, FViewY};
    FPressImage = ImageAtPos(X, Y);
    FLastReached = FPressImage;
    FRangeDone = false;
    FSelectChanged = false;
    FPressedInside = true;
    if (Button != mbLeft || !FMouseInteract.Contains(mmiSelect) ||
        FMultiSelectionOptions.Contains(iemoSelectOnMouseUp))
        return;
    if (Shift.Contains(ssShift) && FEnableMultiSelect) {
        // Without an anchor the range starts at image 0. The anchor is not moved here, so a
        // following Shift press can extend from the same image.
        SelectRangeFrom(FSelectionAnchor < 0 ? 0 : FSelectionAnchor, FPressImage, Shift);
        FRangeDone = true;
    } else if (FPressImage >= 0 && IsSelected(FPressImage)) {
        // A press on a selected image keeps the selection, so it can be
        // dragged; the release decides.
        FSelectionAnchor = FPressImage;
    } else {
        // A press on empty space sets the anchor to -1, which the Shift branch above treats as
        // image 0.
        FSelectionAnchor = FPressImage;
        SelectAtPos(FPressImage, Shift);
    }
}

void TVevuzIzMView::MouseMove(TShiftState Shift, int32_t X, int32_t Y)
{
    TIEView::MouseMove(Shift, X, Y);
    const bool Held = Shift.Contains(ssLeft) || Shift.Contains(ssRight) || Shift.Contains(ssMiddle);
    if (!FPressedInside || !Held || FDragging || Dragging() || FDestroying)
        return;
    UserInput Input(FUserAction);
    if (FMouseInteract.Contains(mmiSelect) && FEnableMultiSelect && FPressImage >= 0) {
        const int32_t Under = ImageAtPos(X, Y);
        // Reselects only when the pointer reaches another image, not at every pixel. FRangeDone
        // then keeps a release in select-on-mouse-up mode from replacing the range with a single
        // image.
        if (Under != -1 && Under != FLastReached) {
            FLastReached = Under;
            SelectRangeFrom(FPressImage, Under, Shift);
            FRangeDone = true;
        }
    }
    if (FMouseInteract.Contains(mmiScroll) && (X != FPressPoint.X || Y != FPressPoint.Y)) {
        // The content follows the pointer: origin 200, pressed at 50 and now at 30 gives 200 + 50
        // - 30 = 220.
        ApplyOrigin(FPressOrigin.X + FPressPoint.X - X, FPressOrigin.Y + FPressPoint.Y - Y);
        DoViewChange(0);
    }
}

void TVevuzIzMView::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    TIEView::MouseUp(Button, Shift, X, Y);
    if (!FPressedInside || FDestroying)
        return;
    // Cleared before the remaining tests, so the press is over even when this release selects
    // nothing.
    FPressedInside = false;
    if (FDragging || FPlaying || Button != mbLeft)
        return;
    UserInput Input(FUserAction);
    if (FMultiSelectionOptions.Contains(iemoSelectOnMouseUp)) {
        if (!FRangeDone && FMouseInteract.Contains(mmiSelect))
            SelectAtPos(ImageAtPos(X, Y), Shift);
    } else if (!FSelectChanged) {
        // A plain click selects at its release, whatever MouseInteract
        // holds (the program's list switches the built-in selection off).
        SelectAtPos(ImageAtPos(X, Y), Shift);
    }
    // Applies the final position once more, including a return to the exact press point, which
    // MouseMove skips.
    if (FMouseInteract.Contains(mmiScroll))
        ApplyOrigin(FPressOrigin.X + FPressPoint.X - X, FPressOrigin.Y + FPressPoint.Y - Y);
}

void TVevuzIzMView::DblClick()
{
    TIEView::DblClick();
    // The press that follows a double click selects nothing.
    FDoubleClickPending = true;
}

bool TVevuzIzMView::WMMouseWheel(TShiftState, int32_t WheelDelta, const TPoint&)
{
    if (FDestroying)
        return false;
    UserInput Input(FUserAction);
    // A notch is 120; touchpads send smaller steps, which add up to rows.
    if ((FWheelAccumulated > 0 && WheelDelta < 0) || (FWheelAccumulated < 0 && WheelDelta > 0))
        FWheelAccumulated = 0;
    // Three steps of 50 make 150: one row up, with 30 left for the next event. A change of
    // direction discards the remainder first.
    FWheelAccumulated += WheelDelta;
    const int32_t Row = FThumbHeight + FVertBorder;
    int32_t Rows = 0;
    while (FWheelAccumulated >= 120) {
        FWheelAccumulated -= 120;
        --Rows;
    }
    while (FWheelAccumulated <= -120) {
        FWheelAccumulated += 120;
        ++Rows;
    }
    if (Rows != 0) {
        // Computed in 64 bits so a large delta cannot overflow. With rows of 110, one row up from
        // 50 gives -60, which becomes 0.
        ApplyOrigin(FViewX, int32_t(std::clamp<int64_t>(int64_t(FViewY) + int64_t(Rows) * Row, 0, INT32_MAX)));
        DoViewChange(0);
    }
    return true;
}

void TVevuzIzMView::WndProc(TMessage& Message)
{
    if (Message.Msg == WM_VSCROLL || Message.Msg == WM_HSCROLL) {
        // The low word of WParam is the scroll code and the high word the thumb position.
        ScrollMessage(Message.Msg == WM_VSCROLL, int32_t(Message.WParam & 0xFFFF),
                      int32_t((Message.WParam >> 16) & 0xFFFF));
        Message.Result = 0;
        return;
    }
    TIEView::WndProc(Message);
}

void TVevuzIzMView::ScrollMessage(bool Vertical, int32_t Code, int32_t Pos)
{
    if (FDestroying)
        return;
    UserInput Input(FUserAction);
    const TIEScrollBarParams& Params = Vertical ? FVerticalBarParams : FHorizontalBarParams;
    const int64_t Origin = Vertical ? FViewY : FViewX;
    // An amount of -1 means automatic: one cell plus its border for a line, the client size for a
    // page.
    const int64_t Line = Params.LineAmount == -1
                             ? (Vertical ? int64_t(FThumbHeight) + FVertBorder : int64_t(FThumbWidth) + FHorizBorder)
                             : Params.LineAmount;
    const int64_t Page =
        Params.PageAmount == -1 ? (Vertical ? ClientHeight() : ClientWidth()) : Params.PageAmount;
    // Pos comes from a 16-bit word and cannot exceed 65535; the scale turns it into pixels, so
    // 50000 at scale 2.0 is origin 100000.
    const double Scale = Vertical ? FVScrollScale : FHScrollScale;
    int64_t Next = Origin;
    switch (Code) {
    case SB_LINEUP: Next = Origin - Line; break;
    case SB_LINEDOWN: Next = Origin + Line; break;
    case SB_PAGEUP: Next = Origin - Page; break;
    case SB_PAGEDOWN: Next = Origin + Page; break;
    case SB_THUMBTRACK:
        // Without tracking, the view stays put during the drag and moves when SB_THUMBPOSITION
        // arrives.
        if (!Params.TrackThumb)
            return;
        Next = int64_t(Pos * Scale);
        break;
    case SB_THUMBPOSITION: Next = int64_t(Pos * Scale); break;
    case SB_TOP: Next = 0; break;
    case SB_BOTTOM: Next = Vertical ? MaxViewY() : MaxViewX(); break;
    // Other codes keep the origin but still reach DoViewChange.
    default: break;
    }
    // The sums above are 64-bit and may be negative or too large for the origin until this clamp.
    const int32_t Clamped = int32_t(std::clamp<int64_t>(Next, 0, INT32_MAX));
    if (Vertical)
        ApplyOrigin(FViewX, Clamped);
    else
        ApplyOrigin(Clamped, FViewY);
    DoViewChange(0);
}
