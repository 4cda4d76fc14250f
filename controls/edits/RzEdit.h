#pragma once

// The kit's edits. TRzCustomEdit is the single-line edit with colours that
// follow its state (normal, focused, disabled, read-only), a custom frame
// drawn in its border in the kit's frame styles with hot tracking, the frame
// controller and Tab on Enter, an edit mask checked when the focus leaves
// (with a hook that words the error), and a drop-down button inside the
// border that descendants show. TRzEdit publishes it. TRzNumericEdit edits a
// floating-point Value shown in a display format (",0;(,0)" by default:
// 1234 as "1,234", -5 as "(5)"), with a range that is corrected when the
// focus leaves and a key filter that lets only number characters in.
//
// Setters store a changed value and repaint or re-arrange; an unchanged
// value does nothing. Visual styles are not available here, so the classic
// drawing always applies.

#include <cstdint>
#include <functional>
#include <string>

#include "controls/common/RzCommon.h"
#include "controls/common/rz_published.h"
#include "platform/system/exceptions.h"
#include "platform/windowing/controls/edit_control.h"

using TLeftRight = TAlignment;  // taLeftJustify or taRightJustify

class TRzCustomEdit;

// The edit's input error: text that does not fill its edit mask.
class EEditError : public Exception {
public:
    using Exception::Exception;
};

// Words the input error of Edit: a non-empty text replaces the edit's own
// message.
using TRzValidateErrorEvent = std::function<std::string(TRzCustomEdit* Edit)>;

// The edit's own message for text that does not fill its mask.
extern const char* const RzEditMaskErrorText;

// Whether Text fills an edit mask; FailAt receives the first character
// position that does not (the text's length when it is too short; the
// mask's count of places when the text fits or runs past them). The mask
// is the platform's: sections split by ';' (the mask, then whether literals
// are kept, then the blank character, '_' by default); in the mask, '0' a
// digit, '9' an optional digit, '#' an optional digit or sign, 'L' / 'l' a
// letter (optional), 'A' / 'a' a letter or digit (optional), 'C' / 'c' any
// character (optional); '!', '>', '<' change only how text is shown; '\'
// makes the next character literal, and every other character is a literal
// that must stand where it is. An optional place may hold the blank
// character or a space, or lie past the end of the text.
bool RzTextFillsEditMask(const std::string& Mask, const std::string& Text, int32_t& FailAt);

class TRzCustomEdit : public TCustomEdit {
public:
    explicit TRzCustomEdit(TComponent* AOwner);
    ~TRzCustomEdit() override;

    TLeftRight Alignment() const { return FAlignment; }
    virtual void SetAlignment(TLeftRight Value);
    TColor FocusColor() const { return FFocusColor; }
    virtual void SetFocusColor(TColor Value);
    TColor DisabledColor() const { return FDisabledColor; }
    virtual void SetDisabledColor(TColor Value);
    TColor ReadOnlyColor() const { return FReadOnlyColor; }
    virtual void SetReadOnlyColor(TColor Value);
    bool ReadOnlyColorOnFocus() const { return FReadOnlyColorOnFocus; }
    void SetReadOnlyColorOnFocus(bool Value) { FReadOnlyColorOnFocus = Value; }
    bool FrameVisible() const { return FFrameVisible; }
    virtual void SetFrameVisible(bool Value);
    TFrameStyle FrameStyle() const { return FFrameStyle; }
    virtual void SetFrameStyle(TFrameStyle Value);
    TColor FrameColor() const { return FFrameColor; }
    virtual void SetFrameColor(TColor Value);
    TSides FrameSides() const { return FFrameSides; }
    virtual void SetFrameSides(TSides Value);
    bool FrameHotTrack() const { return FFrameHotTrack; }
    virtual void SetFrameHotTrack(bool Value);
    TFrameStyle FrameHotStyle() const { return FFrameHotStyle; }
    virtual void SetFrameHotStyle(TFrameStyle Value);
    TColor FrameHotColor() const { return FFrameHotColor; }
    virtual void SetFrameHotColor(TColor Value);
    TFramingPreference FramingPreference() const { return FFramingPreference; }
    virtual void SetFramingPreference(TFramingPreference Value);
    TRzFrameController* FrameController() const { return FFrameController.Get(); }
    virtual void SetFrameController(TRzFrameController* Value);
    TRzFrameControllerNotifications FrameControllerNotifications() const { return FFrameControllerNotifications; }
    void SetFrameControllerNotifications(TRzFrameControllerNotifications Value)
    {
        FFrameControllerNotifications = Value;
    }
    bool TabOnEnter() const { return FTabOnEnter; }
    void SetTabOnEnter(bool Value) { FTabOnEnter = Value; }
    bool FlatButtons() const { return FFlatButtons; }
    virtual void SetFlatButtons(bool Value);
    TColor FlatButtonColor() const { return FFlatButtonColor; }
    void SetFlatButtonColor(TColor Value);

    // The edit mask; empty for none.
    const std::string& EditMask() const { return FEditMask; }
    void SetEditMask(const std::string& Value) { FEditMask = Value; }
    bool IsMasked() const { return !FEditMask.empty(); }
    // Text the user changed that does not fill the mask: the caret goes to
    // the first place that falls short, then ValidateError. The focus
    // leaving a masked edit runs it; a failure there shows the message,
    // keeps the focus in the edit and leaves the rest of the exit undone.
    virtual void ValidateEdit();
    TRzValidateErrorEvent OnValidateError;

    // The drop-down button (shown by descendants): state 0 up, 2 down;
    // dropped down while its press runs the drop-down and close-up
    // notifications.
    bool DropButtonVisible() const { return FDropButtonVisible; }
    int32_t DropButtonState() const { return FDropButtonState; }
    bool DroppedDown() const { return FDroppedDown; }
    bool MouseOverDropButton() const { return FMouseOverButton; }
    // The button's strip inside the border, a scroll bar wide, at the right;
    // empty while the button is hidden.
    TRect DropButtonRect() const;
    TNotifyEvent OnDropDown;
    TNotifyEvent OnCloseUp;

    // The ReadOnly setter of the edit: the edit's state, then the colours.
    void SetReadOnly(bool Value) override;
    // The colour shown when nothing special applies.
    TColor NormalColor() const { return FNormalColor; }
    // True when the platform's visual style draws the frame instead.
    virtual bool UsesThemedFrame() const;

    void Loaded() override;
    bool SetPublishedOrdinal(const std::string& Name, int64_t Value) override;
    bool GetPublishedOrdinal(const std::string& Name, int64_t& Value) const override;

    // Published with no effect at run time.
    std::string About;

protected:
    virtual void ApplyStateColor();
    // Which: 0 the focus, 1 the mouse.
    virtual void SetHotState(int32_t Which, bool Value);
    virtual void RedrawFrame();
    // Where the text may go (inside the frame, left of any buttons).
    virtual TRect GetTextArea();
    virtual std::string GetDisplayText();
    virtual void EnteringReadOnly() {}
    virtual void LeavingReadOnly() {}
    virtual bool EffectiveReadOnly() const { return ReadOnly(); }
    virtual void ReadOnlyStateChanged();
    // Beeps and raises EEditError with the handler's text, or with the
    // edit's own message when there is no handler or it gives none.
    virtual void ValidateError();

    virtual void PaintDropButton(TCanvas& Canvas, const TRect& Rect);
    virtual void SetDropButtonState(int32_t Value);
    // Showing the button takes its width from the text's room.
    virtual void SetDropButtonVisible(bool Value);
    // A press of the button (left button, double click, Alt+Down).
    void PressDropButton();
    // Fire OnDropDown and OnCloseUp.
    virtual void DropDown();
    virtual void CloseUp();

    bool HotFocused() const { return FFocused; }
    bool HotMouseOver() const { return FMouseOver; }

    void DoEnter() override;
    void DoExit() override;
    void KeyPress(char32_t& Key) override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void CMMouseEnter() override;
    void CMMouseLeave() override;
    void CMColorChanged() override;
    void CMEnabledChanged() override;
    void WMSize() override;
    void WMNCPaint(TCanvas& Canvas) override;

private:
    TLeftRight FAlignment = taLeftJustify;
    TColor FNormalColor = clWindow;
    TColor FFocusColor = clWindow;
    TColor FDisabledColor = clBtnFace;
    TColor FReadOnlyColor = clInfoBk;
    bool FReadOnlyColorOnFocus = false;
    bool FFrameVisible = false;
    TFrameStyle FFrameStyle = fsFlat;
    TColor FFrameColor = clBtnShadow;
    TSides FFrameSides = sdAllSides;
    bool FFrameHotTrack = false;
    TFrameStyle FFrameHotStyle = fsFlatBold;
    TColor FFrameHotColor = clBtnShadow;
    TFramingPreference FFramingPreference = fpXPThemes;
    TRzFrameControllerLink FFrameController;
    TRzFrameControllerNotifications FFrameControllerNotifications = fcpAllNotifications;
    bool FTabOnEnter = false;
    bool FFlatButtons = false;
    TColor FFlatButtonColor = clBtnFace;
    bool FFocused = false;
    bool FMouseOver = false;
    bool FUpdatingColor = false;
    std::string FEditMask;
    bool FDropButtonVisible = false;
    int32_t FDropButtonState = 0;
    bool FMouseOverButton = false;
    bool FDroppedDown = false;
    TCursor FCursorOffButton = crDefault;
    std::string FTextAtEntry;
    bool FReturningAfterError = false;
};

class TRzEdit : public TRzCustomEdit {
public:
    using TRzCustomEdit::TRzCustomEdit;
};

// (Sender, the value entered, the bound it broke, AutoCorrect): clearing
// AutoCorrect keeps the value and the focus in the edit.
using TRzRangeErrorEvent =
    std::function<void(TObject* Sender, long double EnteredValue, long double AdjustedValue, bool& AutoCorrect)>;

class TRzNumericEdit : public TRzEdit {
public:
    explicit TRzNumericEdit(TComponent* AOwner);

    // The number the text stands for (an empty text: BlankValue with
    // AllowBlank, else the text becomes Min); never raises.
    virtual long double Value();
    // Rewrites the text when the number differs; no range check.
    virtual void SetValue(long double Value);
    long double Min() const { return FMin; }
    virtual void SetMin(long double Value);
    long double Max() const { return FMax; }
    virtual void SetMax(long double Value);
    bool CheckRange() const { return FCheckRange; }
    void SetCheckRange(bool Value) { FCheckRange = Value; }
    bool IntegersOnly() const { return FIntegersOnly; }
    virtual void SetIntegersOnly(bool Value);
    bool AllowBlank() const { return FAllowBlank; }
    void SetAllowBlank(bool Value) { FAllowBlank = Value; }
    long double BlankValue() const { return FBlankValue; }
    void SetBlankValue(long double Value) { FBlankValue = Value; }
    const std::string& DisplayFormat() const { return FDisplayFormat; }
    virtual void SetDisplayFormat(const std::string& Value);

    // Value as a 32-bit integer, whatever the text holds: inside Min..Max
    // when the range is in force, inside the 32-bit range, then rounded
    // (halves to even).
    virtual int32_t GetValueAsInteger();
    virtual void SetValueAsInteger(int32_t Value);

    // The text's number: "-" or "(" anywhere makes it negative; only the
    // digits and the decimal separator count; 0 when nothing readable.
    long double TextToValue() const;
    virtual std::string FormatValue(long double Value) const;

    void Loaded() override;

    TRzRangeErrorEvent OnRangeError;

protected:
    virtual bool AcceptsChar(char32_t Key);
    // The value inside the range, or Value itself with Rejected set when a
    // range-error handler turned correction off.
    virtual long double CheckValueRange(bool& Rejected, long double Value);

    void Change() override;
    void KeyPress(char32_t& Key) override;
    void DoEnter() override;
    void DoExit() override;
    void WMCut() override;
    void WMPaste() override;

private:
    bool RangeInForce() const { return FMin != FMax || FCheckRange; }

    long double FMin = 0;
    long double FMax = 0;
    bool FCheckRange = false;
    bool FIntegersOnly = true;
    bool FAllowBlank = false;
    long double FBlankValue = 0;
    std::string FDisplayFormat = ",0;(,0)";
    long double FLastValue = 0;
    bool FFormatting = false;
};

// Helpers shared with the spin edit.
// The first character of the locale's decimal separator.
char32_t DecimalSeparatorChar();
// Value clamped to the 32-bit range, then rounded with halves to even.
int32_t RoundToInt32(long double Value);
