/*
 * Runs a small button without keyboard focus that shows an arrow, a drop-down mark or a picture,
 * and can repeat its click while held. The mouse handlers keep the pressed and hover flags, and
 * Paint derives the look from them through ActiveLook and the face methods, which narrow the
 * rectangle as they draw frames. MouseDown starts the timer, its expiry clicks as long as the
 * press lasts, and MouseUp clears the press before the final click and then stops the timer.
 */
#include "controls/buttons/rz_control_button.h"

#include <algorithm>

#include "controls/common/RzCommon.h"
#include "controls/common/RzGrafx.h"
#include "platform/graphics/themes.h"
#include "platform/windowing/loop/application.h"

TRzControlButton::TRzControlButton(TComponent* AOwner) : TGraphicControl(AOwner), FGlyph(std::make_unique<TBitmap>())
{
    SetControlStyle(TControlStyle{csCaptureMouse});
    SetBounds(0, 0, 17, 21);
    SetColor(clBtnFace);
    FGlyph->OnChange = [this](TObject*) { GlyphChanged(); };
}

TRzControlButton::~TRzControlButton()
{
    // The timer is owned by this component and not deleted here; stopping it keeps it from firing
    // during the teardown.
    if (FRepeatTimer)
        FRepeatTimer->SetEnabled(false);
}

void TRzControlButton::SetFlat(bool Value)
{
    if (Value == FFlat)
        return;
    FFlat = Value;
    Repaint();
}

void TRzControlButton::SetGlyph(const TBitmap* Value)
{
    if (Value != nullptr) {
        FGlyph->Assign(*Value);
    } else {
        FGlyph->SetSize(0, 0);
    }
    // May repeat what OnChange has already done, which does no harm as the same glyph gives the
    // same count.
    GlyphChanged();
}

void TRzControlButton::GlyphChanged()
{
    const int32_t W = FGlyph->Width();
    const int32_t H = FGlyph->Height();
    // The cell count is guessed from square cells: 32 by 16 gives 2, while 80 by 16 gives 5, more
    // than the limit of 4, and so counts as one picture. At 40 by 16 the old count stays. Because
    // a new glyph can overwrite the count, an explicit NumGlyphs has to be set after it.
    if (H != 0 && W % H == 0) {
        // A glyph of no width still counts as one cell.
        const int32_t Cells = std::max(W / H, 1);
        FNumGlyphs = Cells < 5 ? Cells : 1;
    }
    Invalidate();
}

void TRzControlButton::SetNumGlyphs(int32_t Value)
{
    Value = std::clamp(Value, 1, 4);
    if (Value == FNumGlyphs)
        return;
    FNumGlyphs = Value;
    Invalidate();
}

void TRzControlButton::SetStyle(TRzControlButtonStyle Value)
{
    if (Value == FStyle)
        return;
    FStyle = Value;
    Invalidate();
}

TSize TRzControlButton::GlyphSize() const
{
    return {FGlyph->Width() / std::max(FNumGlyphs, 1), FGlyph->Height()};
}

bool TRzControlButton::ActiveLook() const
{
    // The designer counts as active so that a flat button's frame can be seen there. Hovering
    // counts only while enabled.
    return FDown || (FMouseOver && Enabled()) || ComponentState().Contains(csDesigning);
}

void TRzControlButton::Paint()
{
    TRect R = ClientRect();
    switch (FStyle) {
    case cbsNone:
        DrawNoneFace(R);
        if (!FGlyph->Empty()) {
            const TSize G = GlyphSize();
            TRect Inner = R;
            InflateRect(Inner, -1, -1);
            // R has already been narrowed by DrawNoneFace, so the picture is centred inside the
            // frame and not in the whole control.
            TRect Box = CenteredBox(Inner, G.cx, G.cy);
            if (FDown)
                OffsetRect(Box, 1, 1);
            DrawGlyph(Box);
        }
        break;
    case cbsDropDown:
        DrawDropDownFace(R);
        break;
    default:
        DrawArrowFace(R);
        break;
    }
}

// The frames shared by the arrow and drop-down faces.
void TRzControlButton::PaintFrames(TRect& R)
{
    TCanvas& C = *Canvas();
    if (!FFlat) {
        R = FDown ? PaintBoxLines(C, R, clBtnShadow) : PaintFrameStyle(C, R, fsButtonUp);
    } else if (ActiveLook()) {
        // An idle flat button gets no frame and R stays whole, so the fill that follows covers the
        // entire control.
        R = PaintFrameStyle(C, R, FDown ? fsStatus : fsPopup);
    }
}

void TRzControlButton::DrawNoneFace(TRect& R)
{
    TCanvas& C = *Canvas();
    TColor Inside = clBtnFace;
    if (FFlat) {
        if (ActiveLook())
            R = PaintFrameStyle(C, R, FDown ? fsStatus : fsPopup);
        Inside = Color();
    } else {
        R = FDown ? PaintBoxLines(C, R, clBtnShadow) : PaintFrameStyle(C, R, fsRaised);
    }
    C.Brush()->SetStyle(bsSolid);
    C.Brush()->SetColor(Inside);
    C.FillRect(R);
}

void TRzControlButton::DrawArrowFace(TRect& R)
{
    TCanvas& C = *Canvas();
    PaintFrames(R);
    C.Brush()->SetStyle(bsSolid);
    C.Brush()->SetColor(Color());
    C.FillRect(R);
    int32_t Direction = 0;
    switch (FStyle) {
    case cbsLeft:
        Direction = 2;
        break;
    case cbsRight:
        Direction = 3;
        break;
    case cbsDown:
        Direction = 1;
        break;
    default:
        Direction = 0;
        break;
    }
    PaintArrowGlyph(C, R, 0, Direction, FDown, Enabled());
}

void TRzControlButton::DrawDropDownFace(TRect& R)
{
    TCanvas& C = *Canvas();
    PaintFrames(R);
    C.Brush()->SetStyle(bsSolid);
    C.Brush()->SetColor(FFlat ? Color() : clBtnFace);
    C.FillRect(R);
    PaintDropDownGlyph(C, R, 0, FDown, Enabled());
}

void TRzControlButton::DrawGlyph(const TRect& R)
{
    const TSize G = GlyphSize();
    if (G.cx <= 0 || G.cy <= 0)
        return;
    // Cell 1 is the disabled picture if there are at least two. For a 32 by 16 glyph with two
    // cells it is the part from x 16 to 32; further cells are not drawn.
    const int32_t Cell = !Enabled() && FNumGlyphs >= 2 ? 1 : 0;
    const TRect Source = Rect(Cell * G.cx, 0, (Cell + 1) * G.cx, G.cy);
    PaintTransparentMasked(*Canvas(), *FGlyph, R, Source, FGlyph->TransparentColor());
}

void TRzControlButton::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    TGraphicControl::MouseDown(Button, Shift, X, Y);
    if (Button == mbLeft && Enabled()) {
        if (!FDown) {
            FDown = true;
            Invalidate();
        }
        FPressing = true;
    }
    if (FRepeatClicks) {
        // Created on the first repeating press and reused later. Each press begins with the
        // initial delay, and the first expiry changes to the regular one.
        if (FRepeatTimer == nullptr) {
            FRepeatTimer = new TTimer(this);
            FRepeatTimer->SetEnabled(false);
            FRepeatTimer->SetOnTimer([this](TObject*) { RepeatTimerExpired(); });
        }
        FRepeatTimer->SetInterval(FInitialDelay);
        FRepeatTimer->SetEnabled(true);
    }
}

void TRzControlButton::RepeatTimerExpired()
{
    FRepeatTimer->SetInterval(FDelay);
    // The press holds the mouse until its release.
    if (!FDown || !FPressing)
        return;
    try {
        Click();
    } catch (...) {
        // A failing handler must not fire again every Delay, and nothing
        // above the timer could take the error.
        FRepeatTimer->SetEnabled(false);
    }
}

void TRzControlButton::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    TGraphicControl::MouseUp(Button, Shift, X, Y);
    if (FPressing) {
        // The press is over before Click runs, so a timer tick that arrives while a handler
        // processes messages returns without clicking. With repeating on, a release inside still
        // adds this one click.
        FPressing = false;
        FDown = false;
        FMouseOver = false;
        Repaint();
        if (X >= 0 && X < ClientWidth() && Y >= 0 && Y < ClientHeight())
            Click();
        if ((FFlat || ThemeServicesEnabled()) && Enabled()) {
            // The hover flag was cleared above and the click may have moved or covered things, so
            // the cursor is asked where it is now and the matching enter or leave message sets the
            // flag again.
            const TPoint P = ScreenToClient(Mouse->CursorPos());
            Perform(PtInRect(ClientRect(), P) ? CM_MOUSEENTER : CM_MOUSELEAVE);
        }
    }
    if (FRepeatTimer)
        FRepeatTimer->SetEnabled(false);
}

void TRzControlButton::CMMouseEnter()
{
    if (ComponentState().Contains(csDesigning))
        return;
    FMouseOver = true;
    TGraphicControl::CMMouseEnter();
    // Hovering is repainted only for a flat button or under themes.
    if (FFlat || ThemeServicesEnabled())
        Refresh();
}

void TRzControlButton::CMMouseLeave()
{
    FMouseOver = false;
    TGraphicControl::CMMouseLeave();
    if (FFlat || ThemeServicesEnabled())
        Refresh();
}
