/*
 * Ties the edit's colours, frame and exit check to its state. Focus and mouse changes go through
 * SetHotState, which records them, asks for a repaint where looks depend on them, and calls
 * ApplyStateColor; enabling and read-only changes call ApplyStateColor themselves. That method
 * sets the colour under FUpdatingColor, so CMColorChanged can tell it from a colour set outside.
 * WMNCPaint draws the frame and then the button from the stored fields. DoExit checks a masked
 * text before it changes any state, so a refused exit leaves the edit looking focused.
 */
#include "controls/edits/RzEdit.h"

#include <algorithm>

#include "controls/common/rz_custom_frame.h"
#include "controls/common/rz_old_props.h"
#include "controls/common/rz_state_colors.h"
#include "platform/graphics/themes.h"
#include "platform/windowing/controls/scroll_bars.h"
#include "platform/windowing/forms/message_box.h"
#include "platform/windowing/loop/queued_calls.h"

TRzCustomEdit::TRzCustomEdit(TComponent* AOwner) : TCustomEdit(AOwner), FFrameController(this)
{
    TControlStyle Style = ControlStyle();
    // Keeps the edit's text from following its component name.
    Style.Exclude(csSetCaption);
    Style.Include(csCaptureMouse);
    SetControlStyle(Style);
}

TRzCustomEdit::~TRzCustomEdit() = default;

// Both the preference and the platform must agree. With theme services off, the default fpXPThemes
// still gives the classic frame.
bool TRzCustomEdit::UsesThemedFrame() const
{
    return FFramingPreference == fpXPThemes && ThemeServicesEnabled();
}

void TRzCustomEdit::Loaded()
{
    // The base goes first because ApplyStateColor does nothing while csLoading is set; colours
    // read during loading take effect here.
    TCustomEdit::Loaded();
    ApplyStateColor();
}

void TRzCustomEdit::ApplyStateColor()
{
    if (ComponentState().Contains(csLoading))
        return;
    const TColor C = RzStateColor({FNormalColor, FDisabledColor, FFocusColor, FReadOnlyColor, FReadOnlyColorOnFocus},
                                  Enabled(), FFocused, ReadOnly());
    FUpdatingColor = true;
    // The destructor clears the flag even when SetColor raises. A flag left set would make
    // CMColorChanged ignore every later colour set from outside.
    struct Done {
        bool& Flag;
        ~Done() { Flag = false; }
    } done{FUpdatingColor};
    SetColor(C);
}

void TRzCustomEdit::CMColorChanged()
{
    TCustomEdit::CMColorChanged();
    // A colour chosen for a state must not be adopted as the user's own: a disabled edit's
    // clBtnFace could otherwise remain after the edit is enabled again.
    if (!FUpdatingColor) {
        RzAdoptUserColor(Color(), FNormalColor, FFocusColor);
    }
    if (FFrameVisible && !UsesThemedFrame())
        RedrawFrame();
}

void TRzCustomEdit::CMEnabledChanged()
{
    TCustomEdit::CMEnabledChanged();
    ApplyStateColor();
    Invalidate();
}

void TRzCustomEdit::WMSize()
{
    TCustomEdit::WMSize();
    // The frame is painted to the full Width and Height, so a resize leaves the old one in the
    // wrong place.
    if (FFrameVisible && !UsesThemedFrame())
        RedrawFrame();
}

// Which 0 sets the focus and any other value the mouse. The colour is chosen again on both paths,
// even when nothing needs repainting.
void TRzCustomEdit::SetHotState(int32_t Which, bool Value)
{
    if (Which == 0)
        FFocused = Value;
    else
        FMouseOver = Value;
    if (FDropButtonVisible) {
        // The button's look follows the focus and the mouse; a pressed
        // button stays as it is.
        if ((FFlatButtons || FFrameHotTrack) && FDropButtonState != 2)
            Invalidate();
    } else if (FFrameHotTrack) {
        RedrawFrame();
    }
    ApplyStateColor();
}

// Does not test FFrameVisible, so setters may call it while the frame is hidden; WMNCPaint decides
// what is drawn.
void TRzCustomEdit::RedrawFrame()
{
    InvalidateNonClientFrame(this, ClientRect());
}

// The max keeps a very narrow edit from getting an inverted area: with Left 2, Right 12 and a bar
// of 17, Right would be -5 and becomes 2, an empty area.
TRect TRzCustomEdit::GetTextArea()
{
    TRect R = EditClientRect();
    if (FDropButtonVisible)
        R.Right = std::max(R.Left, R.Right - WindowScrollBarSize);
    return R;
}

std::string TRzCustomEdit::GetDisplayText()
{
    return Text();
}

void TRzCustomEdit::DoEnter()
{
    // Coming back after a refused exit keeps the text of the first entry,
    // which Escape returns to.
    if (!FReturningAfterError)
        FTextAtEntry = Text();
    // The flag covers one return only; the next ordinary entry records its text again.
    FReturningAfterError = false;
    // The focused state is in place before the base class handles the entry.
    SetHotState(0, true);
    TCustomEdit::DoEnter();
}

void TRzCustomEdit::DoExit()
{
    // At design time the mask is not enforced, so the focus can leave a text that does not fill
    // it.
    if (IsMasked() && !ComponentState().Contains(csDesigning)) {
        try {
            ValidateEdit();
        } catch (const EEditError& Error) {
            // The text stays to be mended: the focus comes back once its
            // loss is over, and the message says what is wrong.
            FReturningAfterError = true;
            // CanFocus is asked when the call runs, not now, since the edit may have been hidden
            // or disabled in between.
            QueueCall(this, [this] {
                if (CanFocus())
                    SetFocus();
            });
            ShowMessageBox(Error.Message(), "", MB_OK | MB_ICONERROR);
            // Returning here skips SetHotState and the base DoExit, so FFocused stays true.
            // Exceptions other than EEditError are not caught and leave DoExit the same way.
            return;
        }
    }
    // While a drop-down is running, the focus may move away without releasing the button.
    if (!FDroppedDown)
        SetDropButtonState(0);
    SetHotState(0, false);
    TCustomEdit::DoExit();
}

void TRzCustomEdit::CMMouseEnter()
{
    TCustomEdit::CMMouseEnter();
    if (!ComponentState().Contains(csDesigning))
        SetHotState(1, true);
}

void TRzCustomEdit::CMMouseLeave()
{
    TCustomEdit::CMMouseLeave();
    SetHotState(1, false);
}

void TRzCustomEdit::KeyPress(char32_t& Key)
{
    // The base sees the key first and may change it through the reference; an Enter cleared there
    // does not become a Tab.
    TCustomEdit::KeyPress(Key);
    if (FTabOnEnter && Key == U'\r') {
        Key = 0;
        PostKeyDown(this, VK_TAB);
    }
}

void TRzCustomEdit::WMNCPaint(TCanvas& Canvas)
{
    TCustomEdit::WMNCPaint(Canvas);
    if (FFrameVisible && !UsesThemedFrame()) {
        // Either the focus or the mouse makes the frame hot, so a focused edit keeps its hot style
        // after the mouse leaves.
        const bool Hot = FFrameHotTrack && (FFocused || FMouseOver);
        PaintControlFrame(Canvas, Width(), Height(), Hot ? FFrameHotStyle : FFrameStyle, Color(),
                          Hot ? FFrameHotColor : FFrameColor, FFrameSides, false);
    }
    // The button goes over the frame's inside, after the frame.
    if (FDropButtonVisible)
        PaintDropButton(Canvas, DropButtonRect());
}

void TRzCustomEdit::SetReadOnly(bool Value)
{
    if (Value == ReadOnly())
        return;
    // The value is stored first because ReadOnlyStateChanged and ApplyStateColor read it back.
    TCustomEdit::SetReadOnly(Value);
    ReadOnlyStateChanged();
}

// The hooks follow EffectiveReadOnly, but the colour follows ReadOnly. A descendant that overrides
// only the former changes which hook runs, not the colour.
void TRzCustomEdit::ReadOnlyStateChanged()
{
    if (EffectiveReadOnly())
        EnteringReadOnly();
    else
        LeavingReadOnly();
    ApplyStateColor();
    Invalidate();
}

void TRzCustomEdit::SetAlignment(TLeftRight Value)
{
    if (!StoreChanged(FAlignment, Value))
        return;
    SetTextAlignment(Value);
}

void TRzCustomEdit::SetFocusColor(TColor Value)
{
    // The colour is stored in every state but shown only when it can apply now; otherwise the next
    // ApplyStateColor picks it up.
    FFocusColor = Value;
    if (FFocused)
        ApplyStateColor();
}

void TRzCustomEdit::SetDisabledColor(TColor Value)
{
    FDisabledColor = Value;
    if (!Enabled())
        ApplyStateColor();
}

void TRzCustomEdit::SetReadOnlyColor(TColor Value)
{
    FReadOnlyColor = Value;
    if (ReadOnly())
        ApplyStateColor();
}

void TRzCustomEdit::SetFrameVisible(bool Value)
{
    if (!StoreChanged(FFrameVisible, Value))
        return;
    // The frame is drawn in the border, so showing it turns Ctl3D on. Hiding it leaves Ctl3D as it
    // is.
    if (Value)
        SetCtl3D(true);
    Invalidate();
}

void TRzCustomEdit::SetFrameStyle(TFrameStyle Value)
{
    // The style is tested before it is stored, so an invalid value leaves the old one in place.
    if (IsFrameStyle(Value) && StoreChanged(FFrameStyle, Value))
        RedrawFrame();
}

void TRzCustomEdit::SetFrameColor(TColor Value)
{
    if (StoreChanged(FFrameColor, Value))
        RedrawFrame();
}

void TRzCustomEdit::SetFrameSides(TSides Value)
{
    if (StoreChanged(FFrameSides, Value))
        RedrawFrame();
}

void TRzCustomEdit::SetFrameHotTrack(bool Value)
{
    if (!RzStoreFrameHotTrack(this, FFrameHotTrack, Value))
        return;
    RedrawFrame();
    Invalidate();
}

void TRzCustomEdit::SetFrameHotStyle(TFrameStyle Value)
{
    if (IsFrameStyle(Value) && StoreChanged(FFrameHotStyle, Value))
        RedrawFrame();
}

void TRzCustomEdit::SetFrameHotColor(TColor Value)
{
    if (StoreChanged(FFrameHotColor, Value))
        RedrawFrame();
}

void TRzCustomEdit::SetFramingPreference(TFramingPreference Value)
{
    FFramingPreference = Value;
    if (Value == fpCustomFraming)
        RedrawFrame();
}

void TRzCustomEdit::SetFrameController(TRzFrameController* Value)
{
    FFrameController.Set(Value);
}

void TRzCustomEdit::SetFlatButtons(bool Value)
{
    if (StoreChanged(FFlatButtons, Value))
        Invalidate();
}

void TRzCustomEdit::SetFlatButtonColor(TColor Value)
{
    if (StoreChanged(FFlatButtonColor, Value))
        Invalidate();
}

// Own names are tried first, then the old frame properties, then the base class. Values go through
// the setters, so their checks and repaints apply; for booleans any non-zero value, such as -1,
// counts as true.
bool TRzCustomEdit::SetPublishedOrdinal(const std::string& Name, int64_t Value)
{
    using E = TRzCustomEdit;
    // Other alignments, such as centred, are refused with false and change nothing.
    if (SamePropertyName(Name, "Alignment"))
        return Value == taLeftJustify || Value == taRightJustify ? PutPublished(this, &E::SetAlignment, Value) : false;
    if (SamePropertyName(Name, "FocusColor")) return PutPublished(this, &E::SetFocusColor, Value);
    if (SamePropertyName(Name, "DisabledColor")) return PutPublished(this, &E::SetDisabledColor, Value);
    if (SamePropertyName(Name, "ReadOnlyColor")) return PutPublished(this, &E::SetReadOnlyColor, Value);
    if (SamePropertyName(Name, "ReadOnlyColorOnFocus")) {
        SetReadOnlyColorOnFocus(Value != 0);
        return true;
    }
    if (SamePropertyName(Name, "ReadOnly")) {
        SetReadOnly(Value != 0);
        return true;
    }
    if (SamePropertyName(Name, "FrameVisible")) return PutPublished(this, &E::SetFrameVisible, Value != 0);
    if (SamePropertyName(Name, "FrameStyle"))
        return SetEnumOrdinal(Value, fsFlatBold, [this](TFrameStyle S) { SetFrameStyle(S); });
    if (SamePropertyName(Name, "FrameColor")) return PutPublished(this, &E::SetFrameColor, Value);
    if (SamePropertyName(Name, "FrameSides")) {
        SetFrameSides(SidesFromOrdinal(Value));
        return true;
    }
    if (SamePropertyName(Name, "FrameHotTrack")) return PutPublished(this, &E::SetFrameHotTrack, Value != 0);
    if (SamePropertyName(Name, "FrameHotStyle"))
        return SetEnumOrdinal(Value, fsFlatBold, [this](TFrameStyle S) { SetFrameHotStyle(S); });
    if (SamePropertyName(Name, "FrameHotColor")) return PutPublished(this, &E::SetFrameHotColor, Value);
    if (SamePropertyName(Name, "FramingPreference"))
        return SetEnumOrdinal(Value, fpXPThemes, [this](TFramingPreference P) { SetFramingPreference(P); });
    if (SamePropertyName(Name, "FrameControllerNotifications")) {
        SetFrameControllerNotifications(NotificationsFromOrdinal(Value));
        return true;
    }
    if (SamePropertyName(Name, "TabOnEnter")) {
        SetTabOnEnter(Value != 0);
        return true;
    }
    if (SamePropertyName(Name, "FlatButtons")) return PutPublished(this, &E::SetFlatButtons, Value != 0);
    if (SamePropertyName(Name, "FlatButtonColor")) return PutPublished(this, &E::SetFlatButtonColor, Value);
    // The return value tells whether the name was an old one and Result whether its value was
    // taken, so a known name can still give false.
    if (bool Result; RzReadOldFrameProperty(this, Name, Value, Result)) return Result;
    return TCustomEdit::SetPublishedOrdinal(Name, Value);
}

bool TRzCustomEdit::GetPublishedOrdinal(const std::string& Name, int64_t& Value) const
{
    // Built from the current fields at each call. Sets are given as masks, the ordinal form their
    // setters' converters take. A new ordinal property needs a row here as well as a branch in
    // SetPublishedOrdinal.
    const TPublishedOrdinals Published = {
        {"Alignment", FAlignment},
        {"FocusColor", FFocusColor},
        {"DisabledColor", FDisabledColor},
        {"ReadOnlyColor", FReadOnlyColor},
        {"ReadOnlyColorOnFocus", FReadOnlyColorOnFocus},
        {"ReadOnly", ReadOnly()},
        {"FrameVisible", FFrameVisible},
        {"FrameStyle", FFrameStyle},
        {"FrameColor", FFrameColor},
        {"FrameSides", static_cast<int64_t>(FFrameSides.Mask())},
        {"FrameHotTrack", FFrameHotTrack},
        {"FrameHotStyle", FFrameHotStyle},
        {"FrameHotColor", FFrameHotColor},
        {"FramingPreference", FFramingPreference},
        {"FrameControllerNotifications", static_cast<int64_t>(FFrameControllerNotifications.Mask())},
        {"TabOnEnter", FTabOnEnter},
        {"FlatButtons", FFlatButtons},
        {"FlatButtonColor", FFlatButtonColor},
    };
    return FindPublished(Name, Published, Value) || TCustomEdit::GetPublishedOrdinal(Name, Value);
}
