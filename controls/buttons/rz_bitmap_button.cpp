// The bitmap button's state machine: pressing by mouse and space bar,
// stay-down groups, focus, hot tracking and sizing to the picture.

#include "controls/buttons/RzBmpBtn.h"
#include "platform/graphics/themes.h"

namespace {
// Broadcast to the parent's controls when a group member changed: WParam
// the group index, LParam the sending button.
constexpr uint32_t kButtonPressedMessage = CM_BASE + 40;
}  // namespace

TRzBmpButton::TRzBmpButton(TComponent* AOwner) : TCustomControl(AOwner)
{
    SetControlStyle(TControlStyle{csCaptureMouse, csOpaque, csDoubleClicks});
    SetBounds(Left(), Top(), 80, 30);
    SetColor(clBtnFace);
    SetParentFont(true);
    SetTabStop(true);
    // The handler captures this, so it must be taken off again before the button goes away; the
    // destructor does that first.
    FBitmaps.OnChange = [this](TObject*) { BitmapsChanged(); };
    RetainSharedPattern();
}

TRzBmpButton::~TRzBmpButton()
{
    // The pictures are members and outlive this body. With the handler gone, a change reported
    // while they are torn down cannot call into a half-destroyed button.
    FBitmaps.OnChange = nullptr;
    ReleaseSharedPattern();
}

bool TRzBmpButton::NewLook() const
{
    return FButtonStyle == bsNew || (FButtonStyle == bsAutoDetect && NewStyleControls());
}

// Width of one edge, which FitToBitmap adds on both sides: a 16 by 16 picture with bbButton gives
// a 20 by 20 button in the new look and 22 by 22 in the old.
int32_t TRzBmpButton::BorderSize() const
{
    switch (FButtonBorder) {
    case bbNone:
        return 0;
    case bbSingle:
        return 1;
    case bbButton:
        return NewLook() ? 2 : 3;
    }
    return 0;
}

void TRzBmpButton::FitToBitmap()
{
    // While the form is being read, the picture, border and size mode may arrive in any order, so
    // nothing is fitted until Loaded calls this again.
    if (ComponentState().Contains(csReading) || FButtonSize != bszButtonToBitmap ||
        !TRzButtonBitmaps::Present(FBitmaps.Up()))
        return;
    const int32_t b = BorderSize();
    SetBounds(Left(), Top(), FBitmaps.Up()->Width() + 2 * b, FBitmaps.Up()->Height() + 2 * b);
}

void TRzBmpButton::BitmapsChanged()
{
    FitToBitmap();
    Invalidate();
}

void TRzBmpButton::WMSize()
{
    TCustomControl::WMSize();
    if (ComponentState().Contains(csReading) || !TRzButtonBitmaps::Present(FBitmaps.Up()))
        return;
    // In this mode the picture dictates the size, so a resize from outside is undone. The
    // SetBounds inside may bring control back here, but the second pass computes the same bounds.
    if (FButtonSize == bszButtonToBitmap)
        FitToBitmap();
    else if (FButtonSize == bszStretchToButton || FButtonSize == bszTileToButton)
        Invalidate();
}

void TRzBmpButton::Loaded()
{
    TCustomControl::Loaded();
    FitToBitmap();
}

// ---- Property setters ---------------------------------------------------

void TRzBmpButton::SetAllowAllUp(bool Value)
{
    if (!StoreChanged(FAllowAllUp, Value))
        return;
    // Carries the new flag to the rest of the group, whose members copy it in ButtonPressed.
    UpdateExclusive();
}

// These three share one helper because each can alter what FitToBitmap computes: the border and
// the style through BorderSize, the size mode through the test at its start.
void TRzBmpButton::SetButtonBorder(TButtonBorder Value) { ChangeAndRefit(FButtonBorder, Value); }
void TRzBmpButton::SetButtonSize(TBtnSize Value) { ChangeAndRefit(FButtonSize, Value); }
void TRzBmpButton::SetButtonStyle(TButtonStyle Value) { ChangeAndRefit(FButtonStyle, Value); }

void TRzBmpButton::SetCaptionDownOffset(int32_t Value)
{
    if (StoreChanged(FCaptionDownOffset, Value))
        Invalidate();
}

void TRzBmpButton::SetDown(bool Value)
{
    // A button outside a group cannot stay down, so a request for true becomes false. GroupIndex
    // therefore has to be set before Down.
    if (FGroupIndex == 0)
        Value = false;
    if (Value == FDown)
        return;
    // The held button of a group cannot be raised from here unless all may be up. It comes up when
    // another member goes down, because ButtonPressed writes FDown directly and bypasses this
    // test.
    if (FDown && !FAllowAllUp)
        return;
    // FDown must be stored before the broadcast, since the other members read it from the sender
    // to decide whether to come up.
    FDown = Value;
    FState = Value ? stStayDown : stUp;
    Invalidate();
    if (Value)
        UpdateExclusive();
}

void TRzBmpButton::SetGroupIndex(int32_t Value)
{
    if (!StoreChanged(FGroupIndex, Value))
        return;
    // If this button is down when it joins, a member already down in the new group is raised by
    // the broadcast.
    UpdateExclusive();
    Invalidate();
}

void TRzBmpButton::SetLayout(TButtonLayout Value)
{
    if (StoreChanged(FLayout, Value))
        Invalidate();
}

void TRzBmpButton::SetMargin(int32_t Value)
{
    // -1 asks the layout to centre, so it is the lowest value taken; anything smaller is ignored
    // and the old margin stays.
    if (Value >= -1 && StoreChanged(FMargin, Value))
        Invalidate();
}

void TRzBmpButton::SetShowDownPattern(bool Value)
{
    if (StoreChanged(FShowDownPattern, Value))
        Invalidate();
}

void TRzBmpButton::SetShowFocus(bool Value)
{
    if (StoreChanged(FShowFocus, Value))
        Invalidate();
}

void TRzBmpButton::SetSpacing(int32_t Value)
{
    if (StoreChanged(FSpacing, Value))
        Invalidate();
}

// ---- Groups -------------------------------------------------------------

void TRzBmpButton::UpdateExclusive()
{
    // The broadcast also reaches the sender, which ButtonPressed filters out. Without a group or a
    // parent there is nobody to tell, and the branch below just ends the pressed look; an
    // ungrouped button relies on that in MouseUp, as ReleaseStep leaves its FState alone.
    if (FGroupIndex != 0 && Parent() != nullptr) {
        TMessage Message;
        Message.Msg = kButtonPressedMessage;
        Message.WParam = FGroupIndex;
        Message.LParam = reinterpret_cast<intptr_t>(this);
        Parent()->Broadcast(Message);
    } else {
        FState = stUp;
    }
}

void TRzBmpButton::ButtonPressed(int32_t Group, TRzBmpButton* Sender)
{
    if (Group != FGroupIndex || Sender == this)
        return;
    // Only a sender that is itself down raises others. Say A is down and B is clicked: the
    // broadcast in MouseUp finds B still up and leaves A alone, then SetDown(true) on B broadcasts
    // again and A comes up.
    if (Sender->FDown && FDown) {
        FDown = false;
        FState = stUp;
        Invalidate();
    }
    // Written straight to the field, because SetAllowAllUp would start another broadcast from
    // every receiver.
    FAllowAllUp = Sender->FAllowAllUp;
}

void TRzBmpButton::WndProc(TMessage& Message)
{
    if (Message.Msg == kButtonPressedMessage) {
        // Only bitmap buttons answer; other controls ignore the message.
        ButtonPressed(static_cast<int32_t>(Message.WParam), reinterpret_cast<TRzBmpButton*>(Message.LParam));
        return;
    }
    TCustomControl::WndProc(Message);
}

// ---- Pressing and releasing ---------------------------------------------

bool TRzBmpButton::PointInside(int32_t X, int32_t Y) const
{
    // The row just below the face still counts as inside.
    return X >= 0 && X < ClientWidth() && Y >= 0 && Y <= ClientHeight();
}

void TRzBmpButton::SetStateAndRepaint(TState Value)
{
    // Mouse moves arrive in quick succession; painting only on a real change of state avoids
    // redrawing for each one.
    if (!StoreChanged(FState, Value))
        return;
    Repaint();
}

void TRzBmpButton::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Enabled() && !Focused() && Showing())
        SetFocus();
    // Focus is tested again because SetFocus may not have succeeded, and a press starts only on a
    // focused button. A held button keeps its look but still sets FPressing, so that the release
    // can toggle it.
    if (Button == mbLeft && Enabled() && Focused()) {
        if (!FDown) {
            FState = stDown;
            Repaint();
        }
        FPressing = true;
    }
    // A double-click reaches a button that is held down.
    if (Button == mbLeft && Shift.Contains(ssDouble) && FDown)
        DblClick();
}

void TRzBmpButton::MouseMove(TShiftState Shift, int32_t X, int32_t Y)
{
    TCustomControl::MouseMove(Shift, X, Y);
    if (!FPressing)
        return;
    const bool Inside = PointInside(X, Y);
    // Dragging off the face shows the button up and dragging back shows it pressed again, while a
    // held button looks the same wherever the mouse is.
    SetStateAndRepaint(FDown ? stStayDown : Inside ? stDown : stUp);
}

void TRzBmpButton::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    TCustomControl::MouseUp(Button, Shift, X, Y);
    if (!FPressing)
        return;
    // Cleared before ReleaseStep, whose Click can run handlers for a long time; messages handled
    // meanwhile must not find a press in progress.
    FPressing = false;
    const bool Inside = PointInside(X, Y);
    UpdateExclusive();
    ReleaseStep(Inside);
}

void TRzBmpButton::KeyDown(uint16_t& Key, TShiftState Shift)
{
    TCustomControl::KeyDown(Key, Shift);
    if (Key == VK_RETURN)
        Click();
    // Space only begins a press, and the click waits for KeyUp. Auto-repeat of the held key sets
    // the same state again and does not click.
    if (Key == VK_SPACE && Enabled()) {
        if (!FDown) {
            FState = stDown;
            Repaint();
        }
        FPressing = true;
    }
}

void TRzBmpButton::KeyUp(uint16_t& Key, TShiftState Shift)
{
    TCustomControl::KeyUp(Key, Shift);
    if (!FPressing)
        return;
    FPressing = false;
    FState = stUp;
    // A key has no position, so its release counts as inside and leads to a click.
    ReleaseStep(true);
}

void TRzBmpButton::ReleaseStep(bool Inside)
{
    if (FGroupIndex != 0) {
        // The toggle comes before Click so that handlers see the new FDown. SetDown may refuse to
        // raise the held button, yet the click still follows.
        if (Inside)
            SetDown(!FDown);
        else
            // Released outside: back to how the button was before the press
            // (also when no move left the pressed look behind).
            FState = FDown ? stStayDown : stUp;
    }
    // Paints at once rather than invalidating, so the released look is on screen before a possibly
    // slow click handler starts.
    Repaint();
    if (Inside)
        Click();
}

void TRzBmpButton::Click()
{
    // Set before the inherited call, so a click handler can still replace the form's result.
    if (TCustomForm* Form = GetParentForm(this))
        Form->SetModalResult(FModalResult);
    TCustomControl::Click();
}

// ---- Notifications ------------------------------------------------------

void TRzBmpButton::WMSetFocus()
{
    FFocused = true;
    TCustomControl::WMSetFocus();
    Invalidate();
}

void TRzBmpButton::WMKillFocus()
{
    FFocused = false;
    TCustomControl::WMKillFocus();
    Invalidate();
}

void TRzBmpButton::CMMouseEnter()
{
    FMouseOver = true;
    TCustomControl::CMMouseEnter();
    // Hovering affects nothing but the choice of the hot picture, so without one there is nothing
    // to redraw.
    if (TRzButtonBitmaps::Present(FBitmaps.Hot()))
        Invalidate();
}

void TRzBmpButton::CMMouseLeave()
{
    FMouseOver = false;
    TCustomControl::CMMouseLeave();
    if (TRzButtonBitmaps::Present(FBitmaps.Hot()))
        Invalidate();
}

void TRzBmpButton::CMEnabledChanged()
{
    TCustomControl::CMEnabledChanged();
    // FState is left as it is here; the next Paint compares it with Enabled and moves it into or
    // out of stDisabled.
    Invalidate();
}

void TRzBmpButton::CMFontChanged()
{
    TCustomControl::CMFontChanged();
    Invalidate();
}

void TRzBmpButton::CMTextChanged()
{
    TCustomControl::CMTextChanged();
    // The caption is measured anew in each Paint, so no stored layout has to be updated.
    Invalidate();
}

void TRzBmpButton::CMSysColorChange()
{
    TCustomControl::CMSysColorChange();
    Invalidate();
}

bool TRzBmpButton::CMDialogChar(char32_t Key)
{
    if (IsAccel(Key, Caption()) && Enabled()) {
        // The accelerator clicks directly without going through ReleaseStep, so a grouped button
        // is not toggled by it. A disabled button lets the key travel on through the base class.
        Click();
        return true;
    }
    return TCustomControl::CMDialogChar(Key);
}
