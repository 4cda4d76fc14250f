// The push buttons' behaviour: pressing by mouse and Space, hot tracking,
// default and cancel buttons, stay-down groups.

#include "controls/buttons/RzButton.h"
#include "controls/common/RzGrafx.h"
#include "platform/graphics/themes.h"
#include "platform/windowing/forms/dialog_keys.h"

namespace {
// Broadcast to the parent's controls when a push button of a group went
// down or changed its group settings: WParam the group, LParam the sender.
constexpr uint32_t kPushButtonPressedMessage = CM_BASE + 41;
}  // namespace

// ---- TRzCustomButton ----------------------------------------------------

TRzCustomButton::TRzCustomButton(TComponent* AOwner) : TCustomControl(AOwner)
{
    // csCaptureMouse keeps MouseMove and MouseUp coming while a press is dragged off the button;
    // csSetCaption is what lets SetName carry the caption along.
    SetControlStyle(TControlStyle{csCaptureMouse, csSetCaption, csDoubleClicks});
    SetBounds(Left(), Top(), 115, 17);
    SetTabStop(true);
}

TRzCustomButton::~TRzCustomButton() = default;

void TRzCustomButton::SetName(const std::string& Value)
{
    // Compared before the base call changes Name(): a caption that still equals the old name
    // follows the new one, so Button1 renamed to OkButton also shows OkButton, while a different
    // caption is kept.
    const bool Follow = ControlStyle().Contains(csSetCaption) && Caption() == Name();
    TCustomControl::SetName(Value);
    if (Follow)
        SetCaption(Value);
}

bool TRzCustomButton::UsingThemes() const
{
    return FThemeAware && ThemeServicesEnabled();
}

void TRzCustomButton::SetAlignmentVertical(TAlignmentVertical Value) { StoreAndInvalidate(FAlignmentVertical, Value); }
void TRzCustomButton::SetHighlightColor(TColor Value) { StoreAndInvalidate(FHighlightColor, Value); }
void TRzCustomButton::SetHotTrack(bool Value) { StoreAndInvalidate(FHotTrack, Value); }
void TRzCustomButton::SetHotTrackColor(TColor Value) { StoreAndInvalidate(FHotTrackColor, Value); }
void TRzCustomButton::SetHotTrackColorType(TRzHotTrackColorType Value) { StoreAndInvalidate(FHotTrackColorType, Value); }
void TRzCustomButton::SetLightTextStyle(bool Value) { StoreAndInvalidate(FLightTextStyle, Value); }
void TRzCustomButton::SetTextStyle(TTextStyle Value) { StoreAndInvalidate(FTextStyle, Value); }
void TRzCustomButton::SetTextHighlightColor(TColor Value) { StoreAndInvalidate(FTextHighlightColor, Value); }
void TRzCustomButton::SetTextShadowColor(TColor Value) { StoreAndInvalidate(FTextShadowColor, Value); }
void TRzCustomButton::SetTextShadowDepth(int32_t Value) { StoreAndInvalidate(FTextShadowDepth, Value); }
void TRzCustomButton::SetThemeAware(bool Value) { StoreAndInvalidate(FThemeAware, Value); }
void TRzCustomButton::SetTransparent(bool Value) { StoreAndInvalidate(FTransparent, Value); }

bool TRzCustomButton::WMEraseBkgnd(TCanvas& Canvas)
{
    if (!FTransparent)
        return TCustomControl::WMEraseBkgnd(Canvas);
    // The parent's picture stands in for the erased background, so what Paint leaves uncovered,
    // such as the open corners of the hot-track look, shows the parent.
    PaintParentImage(this, Canvas);
    return true;
}

void TRzCustomButton::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    if (Button == mbLeft && Enabled()) {
        // A press needs the focus: if SetFocus does not bring it here, FPressing stays unset and
        // the later MouseUp makes no click.
        if (!Focused() && Showing())
            SetFocus();
        if (Focused()) {
            FShowDown = true;
            UpdateDisplay();
            FPressing = true;
        }
    }
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TRzCustomButton::MouseMove(TShiftState Shift, int32_t X, int32_t Y)
{
    TCustomControl::MouseMove(Shift, X, Y);
    if (!FPressing)
        return;
    // The row just below the face still counts as over the button.
    const bool Over = X >= 0 && X < ClientWidth() && Y >= 0 && Y <= ClientHeight();
    // Dragging off the button raises it and dragging back lowers it again; FPressing stays set
    // meanwhile, and a repaint happens only when the state flips.
    if (Over != FShowDown) {
        FShowDown = Over;
        UpdateDisplay();
    }
}

void TRzCustomButton::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    const bool WasPressing = FPressing;
    // Cleared before ClickAction, so that mouse messages arriving while the click runs no longer
    // belong to this press.
    FPressing = false;
    if (WasPressing) {
        // The button counts as up before ClickAction repaints it. A release outside the client
        // area ends the press without a click.
        FShowDown = false;
        if (PtInRect(ClientRect(), Point(X, Y)))
            ClickAction();
        UpdateDisplay();
    }
    TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TRzCustomButton::CMMouseEnter()
{
    if (ComponentState().Contains(csDesigning))
        return;
    FMouseOver = true;
    TCustomControl::CMMouseEnter();
    // Without hot tracking or themes the mouse does not change the picture, so no repaint is
    // needed.
    if (FHotTrack || UsingThemes())
        InvalidateNonClientFrame(this, GetHotTrackRect());
}

void TRzCustomButton::CMMouseLeave()
{
    FMouseOver = false;
    TCustomControl::CMMouseLeave();
    if (FHotTrack || UsingThemes())
        InvalidateNonClientFrame(this, GetHotTrackRect());
}

void TRzCustomButton::CMEnabledChanged()
{
    // The platform moves the focus away from a control being disabled.
    TCustomControl::CMEnabledChanged();
    Invalidate();
}

void TRzCustomButton::CMTextChanged()
{
    TCustomControl::CMTextChanged();
    Repaint();
}

void TRzCustomButton::WMSetFocus()
{
    TCustomControl::WMSetFocus();
    Repaint();
}

void TRzCustomButton::WMKillFocus()
{
    TCustomControl::WMKillFocus();
    Repaint();
}

// ---- TRzButton ----------------------------------------------------------

TRzButton::TRzButton(TComponent* AOwner) : TRzCustomButton(AOwner)
{
    SetBounds(Left(), Top(), 75, 25);
    SetColor(clBtnFace);
    EnableDialogKeys();
    // The window exists from here on: the active flag starts as Default.
    FActive = FDefault;
}

TRzButton::~TRzButton() = default;

void TRzButton::SetAlignment(TAlignment Value)
{
    if (StoreChanged(FAlignment, Value))
        Invalidate();
}

void TRzButton::SetFrameColor(TColor Value)
{
    if (StoreChanged(FFrameColor, Value))
        Invalidate();
}

void TRzButton::SetShowDownPattern(bool Value)
{
    if (StoreChanged(FShowDownPattern, Value))
        Invalidate();
}

void TRzButton::SetShowFocusRect(bool Value)
{
    if (StoreChanged(FShowFocusRect, Value))
        Invalidate();
}

void TRzButton::SetHotTrack(bool Value)
{
    TRzCustomButton::SetHotTrack(Value);
    // The hot-track look leaves its corner pixels unpainted and needs the parent's picture there.
    // Turning HotTrack off also turns Transparent off, whatever it was before.
    SetTransparent(Value);
}

void TRzButton::SetDefault(bool Value)
{
    FDefault = Value;
    // The form redoes the default handling for the control that has the
    // focus now.
    if (TCustomForm* Form = GetParentForm(this)) {
        // Sent even when Value is unchanged. Each TRzButton reached runs FocusChanged and settles
        // its own FActive, so a button that loses the active look repaints too.
        TMessage M{CM_FOCUSCHANGED, 0, reinterpret_cast<intptr_t>(FocusedControlOf(Form)), 0};
        BroadcastToTree(Form, M);
    } else {
        FocusChanged(nullptr);
    }
}

void TRzButton::FocusChanged(TControl* Sender)
{
    // A focused TRzButton takes the active role from the default button; any other control, or
    // nullptr, gives it back. With the focus on a Cancel button, Cancel is active and OK is not;
    // once an edit has the focus, OK with Default set is active again.
    const bool Active = dynamic_cast<TRzButton*>(Sender) != nullptr ? Sender == this : FDefault;
    if (StoreChanged(FActive, Active))
        Invalidate();
}

// ---- Groups -------------------------------------------------------------

void TRzButton::SetDown(bool Value)
{
    // Outside a group a button cannot stay down, so GroupIndex has to be set before Down.
    if (!Grouped())
        Value = false;
    if (Value == FDown)
        return;
    // Without AllowAllUp the down button of a group cannot be raised here; it rises in
    // ButtonPressed when another one goes down.
    if (FDown && !FAllowAllUp)
        return;
    FDown = Value;
    Invalidate();
    if (Value)
        UpdateExclusive();
}

void TRzButton::SetGroupIndex(int32_t Value)
{
    if (!StoreChanged(FGroupIndex, Value))
        return;
    // A button that is already down raises the down button of the group it joins, and its
    // AllowAllUp spreads to that group.
    UpdateExclusive();
    Invalidate();
}

void TRzButton::SetAllowAllUp(bool Value)
{
    if (StoreChanged(FAllowAllUp, Value))
        UpdateExclusive();
}

void TRzButton::UpdateExclusive()
{
    if (!Grouped() || Parent() == nullptr)
        return;
    TMessage M{kPushButtonPressedMessage, FGroupIndex, reinterpret_cast<intptr_t>(this), 0};
    Parent()->Broadcast(M);
}

void TRzButton::ButtonPressed(int32_t Group, TRzButton* Sender)
{
    // The broadcast also reaches its sender, which must not raise itself.
    if (Group != FGroupIndex || Sender == this)
        return;
    // FDown is written directly because SetDown(false) refuses when AllowAllUp is off. With A
    // down, pressing B broadcasts B as the sender; A finds both down and rises.
    if (Sender->FDown && FDown) {
        FDown = false;
        Invalidate();
    }
    // Copied without the setter, which would make each changed sibling broadcast in turn.
    FAllowAllUp = Sender->FAllowAllUp;
}

// ---- Clicks and keys ----------------------------------------------------

void TRzButton::ClickAction()
{
    // The toggle comes before Click, so a click handler already sees the new Down state.
    if (Grouped())
        SetDown(!FDown);
    else
        UpdateDisplay();
    // While the click runs, PaintClassicLook keeps the dark outer frame even if the focus has
    // moved elsewhere.
    FClicking = true;
    Click();
    FClicking = false;
}

void TRzButton::Click()
{
    // Stored before the base Click, so a handler run from there can still replace the form's
    // result.
    if (TCustomForm* Form = GetParentForm(this))
        Form->SetModalResult(FModalResult);
    TRzCustomButton::Click();
}

void TRzButton::KeyDown(uint16_t& Key, TShiftState Shift)
{
    // Alt+Space is left to the system menu. Key repeats while Space is held merely set the same
    // state again; the click waits for KeyUp.
    if (Key == VK_SPACE && !Shift.Contains(ssAlt)) {
        FKeyToggle = true;
        SetShowDown(true);
        UpdateDisplay();
    }
    TRzCustomButton::KeyDown(Key, Shift);
}

void TRzButton::KeyUp(uint16_t& Key, TShiftState Shift)
{
    if (Key == VK_SPACE) {
        SetShowDown(false);
        UpdateDisplay();
        // FKeyToggle is unset when Space went down in another control or the focus was lost in
        // between; then the release does not click.
        if (FKeyToggle) {
            FKeyToggle = false;
            ClickAction();
        }
    }
    TRzCustomButton::KeyUp(Key, Shift);
}

void TRzButton::WMKillFocus()
{
    // Drops a half-finished Space press. This comes before the base call, which repaints at once
    // and would otherwise draw the button pressed.
    FKeyToggle = false;
    SetShowDown(false);
    TRzCustomButton::WMKillFocus();
}

bool TRzButton::CMDialogChar(char32_t Key)
{
    if (IsAccel(Key, Caption()) && CanFocus()) {
        // An accelerator, such as S for "&Save", calls Click directly, not ClickAction, so it does
        // not toggle a grouped button.
        Click();
        return true;
    }
    return TRzCustomButton::CMDialogChar(Key);
}

void TRzButton::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case kPushButtonPressedMessage:
        ButtonPressed(static_cast<int32_t>(Message.WParam), reinterpret_cast<TRzButton*>(Message.LParam));
        return;
    case CM_FOCUSCHANGED:
        FocusChanged(reinterpret_cast<TControl*>(Message.LParam));
        return;
    case CM_DIALOGKEY: {
        const bool NoShift = TShiftState::FromMask(static_cast<uint64_t>(Message.LParam)).Empty();
        // Enter goes by FActive rather than FDefault, so a focused button answers it in place of
        // the default one. Escape goes by FCancel, wherever the focus is.
        const bool Enter = Message.WParam == VK_RETURN && FActive;
        const bool Escape = Message.WParam == VK_ESCAPE && FCancel;
        if ((Enter || Escape) && NoShift && CanFocus()) {
            FEnterClicking = Enter && !FDropDownOnEnter;
            Click();
            FEnterClicking = false;
            // Marks the key as handled; in the other cases Result stays as it came.
            Message.Result = 1;
        }
        return;
    }
    default:
        TRzCustomButton::WndProc(Message);
    }
}
