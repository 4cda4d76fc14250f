// The edit's drop-down button: a strip a scroll bar wide inside the border
// at the right, which descendants show. Pressing it (left button, a double
// click, or Alt+Down) focuses the edit and runs the drop-down and close-up
// notifications while the button is down.

#include <algorithm>

#include "controls/edits/RzEdit.h"
#include "platform/graphics/canvas.h"
#include "platform/windowing/controls/scroll_bars.h"

namespace {

bool Inside(const TRect& R, int32_t X, int32_t Y)
{
    return X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom;
}

}  // namespace

TRect TRzCustomEdit::DropButtonRect() const
{
    if (!FDropButtonVisible)
        return TRect{};
    const int32_t B = BorderWidth();
    return Rect(std::max(B, Width() - B - WindowScrollBarSize), B, Width() - B, std::max(B, Height() - B));
}

void TRzCustomEdit::SetDropButtonVisible(bool Value)
{
    if (!StoreChanged(FDropButtonVisible, Value))
        return;
    // The text keeps out of the button's strip.
    const int32_t Room = Value ? WindowScrollBarSize : -WindowScrollBarSize;
    SetMargins(LeftMargin(), std::max(0, RightMargin() + Room));
    if (!Value) {
        FDropButtonState = 0;
        if (FMouseOverButton) {
            FMouseOverButton = false;
            SetCursor(FCursorOffButton);
        }
    }
    Invalidate();
}

void TRzCustomEdit::SetDropButtonState(int32_t Value)
{
    if (StoreChanged(FDropButtonState, Value))
        Invalidate();
}

void TRzCustomEdit::DropDown()
{
    if (OnDropDown)
        OnDropDown(this);
}

void TRzCustomEdit::CloseUp()
{
    if (OnCloseUp)
        OnCloseUp(this);
}

void TRzCustomEdit::PressDropButton()
{
    // A handler that presses again while the button is down changes nothing.
    if (FDroppedDown)
        return;
    if (!HasEditFocus() && CanFocus())
        SetFocus();
    FDroppedDown = true;
    struct Release {
        TRzCustomEdit& Edit;
        ~Release()
        {
            Edit.FDroppedDown = false;
            Edit.FDropButtonState = 0;
            Edit.Invalidate();
        }
    } Up{*this};
    SetDropButtonState(2);
    DropDown();
    CloseUp();
}

void TRzCustomEdit::KeyDown(uint16_t& Key, TShiftState Shift)
{
    TCustomEdit::KeyDown(Key, Shift);
    if (Key == VK_DOWN && Shift.Contains(ssAlt) && FDropButtonVisible) {
        Key = 0;
        PressDropButton();
    } else if (Key == VK_ESCAPE && IsMasked() && Modified()) {
        // Escape gives up the changes made since the focus arrived.
        Key = 0;
        SetText(FTextAtEntry);
        SetModified(false);
        SelectAll();
    }
}

void TRzCustomEdit::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    if (FDropButtonVisible && Inside(DropButtonRect(), X, Y)) {
        // The text's caret and selection stay out of it; the right button
        // does nothing here, and a double click presses once more.
        if (Button == mbLeft) {
            PressDropButton();
            TWinControl::MouseDown(Button, Shift, X, Y);
        }
        return;
    }
    TCustomEdit::MouseDown(Button, Shift, X, Y);
}

void TRzCustomEdit::MouseMove(TShiftState Shift, int32_t X, int32_t Y)
{
    const bool Over = FDropButtonVisible && Inside(DropButtonRect(), X, Y);
    if (Over != FMouseOverButton) {
        // An arrow over the button, the edit's own cursor over the text.
        if (Over)
            FCursorOffButton = Cursor();
        FMouseOverButton = Over;
        SetCursor(Over ? crDefault : FCursorOffButton);
        if (FFlatButtons || FFrameHotTrack)
            Invalidate();
    }
    TCustomEdit::MouseMove(Shift, X, Y);
}

void TRzCustomEdit::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    if (Button == mbLeft && !FDroppedDown)
        SetDropButtonState(0);
    TCustomEdit::MouseUp(Button, Shift, X, Y);
}

void TRzCustomEdit::PaintDropButton(TCanvas& Canvas, const TRect& Rect)
{
    if (IsRectEmpty(Rect))
        return;
    const bool Down = FDropButtonState == 2;
    Canvas.Brush()->SetStyle(bsSolid);
    TRect Face = Rect;
    if (!FFlatButtons) {
        // The combo box's button: raised, or pushed and flat while down.
        Face = Down ? PaintSides(Canvas, Rect, clBtnShadow, clBtnShadow) : PaintButtonEdge(Canvas, Rect, false);
        Canvas.Brush()->SetColor(clBtnFace);
    } else if (FFocused || FMouseOver) {
        if (FFlatButtonColor == clBtnFace)
            Face = Down ? PaintSides(Canvas, Rect, clBtnShadow, clBtnHighlight)
                        : PaintSides(Canvas, Rect, clBtnHighlight, clBtnShadow);
        else
            Face = PaintTintedFrameStyle(Canvas, Rect, FFlatButtonColor, Down ? fsStatus : fsPopup);
        Canvas.Brush()->SetColor(FFlatButtonColor);
    } else {
        // Idle flat buttons melt into the edit.
        Canvas.Brush()->SetColor(Color());
        Canvas.FillRect(Rect);
        PaintDropDownGlyph(Canvas, Rect, 0, false, Enabled());
        return;
    }
    Canvas.FillRect(Face);
    PaintDropDownGlyph(Canvas, Face, 0, Down, Enabled());
}
