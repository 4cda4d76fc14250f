/*
 * Draws and drives the push button, speed button, check box and progress bar with canvas calls
 * alone. Mouse and key handlers change a small state field and call Invalidate, and Paint derives
 * the whole look from that state. Button clicks from the keyboard and the dialog keys go through
 * the virtual Click, so TSpeedButton can toggle before TButton sets the modal result. Bevel and
 * DrawCaption are the shared drawing steps.
 */
#include "dialogs/controls/dialog_controls.h"

#include <algorithm>

#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/colors.h"
#include "platform/windowing/forms/dialog_keys.h"
#include "platform/windowing/loop/messages.h"

namespace {

// Draws a one-pixel frame just inside R: up the left side and along the top in one colour, then
// down the right side and back along the bottom in the other. The last stroke aims at R.Left - 1
// because a GDI-style line leaves out its end point. Light over dark looks raised, dark over light
// sunken.
void Bevel(TCanvas& Canvas, const TRect& R, TColor TopLeft, TColor BottomRight)
{
    Canvas.Pen()->SetColor(TopLeft);
    Canvas.MoveTo(R.Left, R.Bottom - 1);
    Canvas.LineTo(R.Left, R.Top);
    Canvas.LineTo(R.Right - 1, R.Top);
    Canvas.Pen()->SetColor(BottomRight);
    Canvas.LineTo(R.Right - 1, R.Bottom - 1);
    Canvas.LineTo(R.Left - 1, R.Bottom - 1);
}

void DrawCaption(TCanvas& Canvas, TRect R, const std::string& Caption, bool Enabled, uint32_t Align)
{
    // A clear brush keeps the text from painting a background box over the face; solid is put back
    // for later fills.
    Canvas.Brush()->SetStyle(bsClear);
    Canvas.Font()->SetColor(Enabled ? clBtnText : clGrayText);
    Canvas.DrawText(Caption, R, Align | DT_VCENTER | DT_SINGLELINE);
    Canvas.Brush()->SetStyle(bsSolid);
}

}  // namespace

// ---- TButton

TButton::TButton(TComponent* AOwner) : TCustomControl(AOwner)
{
    // A quick second press is another click, not a double-click.
    SetControlStyle(ControlStyle() - TControlStyle{csDoubleClicks});
    SetBounds(0, 0, 75, 25);
    SetTabStop(true);
    EnableDialogKeys();
}

void TButton::WndProc(TMessage& Message)
{
    // A hidden or disabled button lets the key pass on to the base class, so it cannot close the
    // form. Result 1 marks the key as used.
    if (Message.Msg == CM_DIALOGKEY && Visible() && Enabled() &&
        ((Message.WParam == VK_ESCAPE && FCancel) || (Message.WParam == VK_RETURN && FDefault))) {
        Click();
        Message.Result = 1;
        return;
    }
    TCustomControl::WndProc(Message);
}

void TButton::Click()
{
    // The modal result first: OnClick may read or change it.
    if (FModalResult != mrNone)
        if (TCustomForm* Form = GetParentForm(this))
            Form->SetModalResult(FModalResult);
    TCustomControl::Click();
}

void TButton::PaintFace(TCanvas& Canvas, bool Sunken, bool Flat)
{
    const TRect R = ClientRect();
    Canvas.Brush()->SetColor(clBtnFace);
    Canvas.FillRect(R);
    // A flat button at rest is just its face; a frame appears only when it is sunken.
    if (Flat && !Sunken)
        return;
    if (Sunken) {
        Bevel(Canvas, R, clBtnShadow, clBtnHighlight);
    } else {
        Bevel(Canvas, R, clBtnHighlight, clBlack);
        Bevel(Canvas, TRect{R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1}, clBtnFace, clBtnShadow);
    }
}

void TButton::Paint()
{
    TCanvas& C = *Canvas();
    C.SetFont(*Font());
    PaintFace(C, FPressed, false);
    TRect R = ClientRect();
    // The caption moves one pixel right and down with the sunken face.
    if (FPressed)
        R = TRect{R.Left + 1, R.Top + 1, R.Right + 1, R.Bottom + 1};
    DrawCaption(C, R, Caption(), Enabled(), DT_CENTER);
}

void TButton::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    if (Button == mbLeft && Enabled()) {
        // FPressed affects only the painting; the click itself is not made here.
        FPressed = true;
        Invalidate();
    }
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TButton::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    FPressed = false;
    Invalidate();
    TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TButton::KeyDown(uint16_t& Key, TShiftState Shift)
{
    if (Key == VK_SPACE || Key == VK_RETURN) {
        // Zeroing Key marks it as used, and it happens before Click because OnClick may run for
        // long or close the form.
        Key = 0;
        Click();
        return;
    }
    TCustomControl::KeyDown(Key, Shift);
}

// ---- TSpeedButton

TSpeedButton::TSpeedButton(TComponent* AOwner) : TButton(AOwner)
{
    SetBounds(0, 0, 23, 22);
    SetTabStop(false);
}

void TSpeedButton::SetDown(bool Value)
{
    // Outside a group a button cannot stay down, so a request for true becomes false.
    if (GroupIndex == 0)
        Value = false;
    if (Value == FDown)
        return;
    FDown = Value;
    Invalidate();
}

void TSpeedButton::Click()
{
    // A raised button goes down. One that is already down stays down unless AllowAllUp is set,
    // which lifts it. This comes before TButton::Click so that OnClick sees the new state.
    if (GroupIndex > 0)
        SetDown(FDown ? !AllowAllUp : true);
    TButton::Click();
}

void TSpeedButton::Paint()
{
    TCanvas& C = *Canvas();
    // A button held by the mouse and one that is down in its group look the same.
    PaintFace(C, FPressed || FDown, Flat);
    if (DrawGlyph)
        DrawGlyph(C, ClientRect(), Enabled());
}

// ---- TCheckBox

TCheckBox::TCheckBox(TComponent* AOwner) : TCustomControl(AOwner)
{
    SetBounds(0, 0, 97, 17);
    SetTabStop(true);
}

void TCheckBox::SetChecked(bool Value)
{
    if (Value == FChecked)
        return;
    FChecked = Value;
    Invalidate();
    // The base Click is named explicitly: the virtual one would come back here through
    // TCheckBox::Click and toggle again. Setting the value already held returns above and fires
    // nothing.
    TCustomControl::Click();
}

void TCheckBox::Click()
{
    SetChecked(!FChecked);
}

void TCheckBox::KeyDown(uint16_t& Key, TShiftState Shift)
{
    if (Key == VK_SPACE) {
        Key = 0;
        Click();
        return;
    }
    TCustomControl::KeyDown(Key, Shift);
}

void TCheckBox::Paint()
{
    TCanvas& C = *Canvas();
    C.SetFont(*Font());
    C.Brush()->SetColor(Color());
    C.FillRect(ClientRect());
    const int32_t Box = 13;
    // Centres the 13-pixel box: at the default height of 17, Top is 2.
    const int32_t Top = (Height() - Box) / 2;
    const TRect BoxRect{0, Top, Box, Top + Box};
    C.Brush()->SetColor(Enabled() ? clWindow : clBtnFace);
    C.FillRect(BoxRect);
    Bevel(C, BoxRect, clBtnShadow, clBtnHighlight);
    if (FChecked) {
        C.Pen()->SetColor(Enabled() ? clWindowText : clGrayText);
        // Three copies of the tick, each one pixel lower, make its stroke thick. With Top at 2 the
        // first runs from (3,7) by (5,9) towards (10,4).
        for (int32_t D = 0; D < 3; ++D) {
            C.MoveTo(3, Top + 5 + D);
            C.LineTo(5, Top + 7 + D);
            C.LineTo(10, Top + 2 + D);
        }
    }
    DrawCaption(C, TRect{Box + 4, 0, Width(), Height()}, Caption(), Enabled(), DT_LEFT);
}

// ---- TProgressBar

TProgressBar::TProgressBar(TComponent* AOwner) : TCustomControl(AOwner)
{
    SetBounds(0, 0, 150, 17);
}

void TProgressBar::SetPosition(int32_t Value)
{
    // Min and Max are public and may be set in either order; std::max keeps the bounds valid for
    // std::clamp, which requires low not above high.
    Value = std::clamp(Value, Min, std::max(Min, Max));
    if (Value == FPosition)
        return;
    FPosition = Value;
    Invalidate();
}

void TProgressBar::Paint()
{
    TCanvas& C = *Canvas();
    const TRect R = ClientRect();
    C.Brush()->SetColor(clBtnFace);
    C.FillRect(R);
    Bevel(C, R, clBtnShadow, clBtnHighlight);
    // At least 1, so an empty range does not divide by zero. At width 150, range 0..100 and
    // position 50 the bar fills 148 * 50 / 100 = 74 pixels inside the frame.
    const int64_t Span = std::max<int64_t>(int64_t(Max) - Min, 1);
    const int32_t Filled = int32_t((int64_t(R.Width()) - 2) * (FPosition - Min) / Span);
    if (Filled > 0) {
        C.Brush()->SetColor(clHighlight);
        C.FillRect(TRect{1, 1, 1 + Filled, R.Bottom - 1});
    }
}
