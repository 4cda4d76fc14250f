#pragma once

// The platform's single-line edit (TCustomEdit): text with a caret and a
// selection, typing, deleting, the clipboard keys, mouse selection and the
// composed text of input methods, drawn by the control itself.
//
// Input order, as the windowing library delivers it: a key goes first to
// KeyDown (which may zero it: then nothing more happens); then the edit's
// own handling of the key (caret moves, Delete, the clipboard shortcuts);
// then each character it types to KeyPress (which may zero it), then the
// edit's own handling of the character (insertion, Backspace, the control
// characters Ctrl+C, Ctrl+V, Ctrl+X and Ctrl+A). Text composed by an input
// method arrives character by character through the same KeyPress path.
// Clipboard operations go through the virtual WMCut, WMCopy, WMPaste and
// WMClear, so a descendant can refuse them.
//
// Positions (SelStart, SelLength) count characters (Unicode code points).
// The border is drawn in the window's frame: BorderWidth() pixels on each
// side (2 for the sunken 3-D edge, 1 for a flat single line, 0 without a
// border); EditClientRect is the area inside it. Child controls are placed
// in window coordinates, like every control here.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/windowing/controls/controls_base.h"
#include "platform/windowing/forms/forms.h"

using TMouseWheelEvent =
    std::function<void(TObject* Sender, TShiftState Shift, int32_t WheelDelta, TPoint MousePos, bool& Handled)>;
using TMouseWheelUpDownEvent = std::function<void(TObject* Sender, TShiftState Shift, TPoint MousePos, bool& Handled)>;

// One notch of a mouse wheel.
constexpr int32_t WHEEL_DELTA = 120;

class TCustomEdit : public TWinControl {
public:
    explicit TCustomEdit(TComponent* AOwner);
    ~TCustomEdit() override;

    bool ReadOnly() const { return readOnly_; }
    virtual void SetReadOnly(bool Value);
    // 0: no limit. Typing and pasting stop at the limit; SetText does not.
    int32_t MaxLength() const { return maxLength_; }
    void SetMaxLength(int32_t Value);
    // All text is selected when the focus arrives other than by a click.
    bool AutoSelect() const { return autoSelect_; }
    void SetAutoSelect(bool Value) { autoSelect_ = Value; }
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle Value);
    bool Ctl3D() const { return ctl3D_; }
    void SetCtl3D(bool Value);
    // Set by every change the user makes.
    bool Modified() const { return modified_; }
    void SetModified(bool Value) { modified_ = Value; }

    int32_t SelStart() const;
    void SetSelStart(int32_t Value);
    int32_t SelLength() const;
    void SetSelLength(int32_t Value);
    std::string SelText() const;
    // Replaces the selection with Value, leaving the caret after it.
    void SetSelText(const std::string& Value);
    void SelectAll();
    void ClearSelection();
    // The caret: the end of the selection that moves.
    int32_t CaretPos() const { return caret_; }

    void CutToClipboard() { WMCut(); }
    void CopyToClipboard() { WMCopy(); }
    void PasteFromClipboard() { WMPaste(); }
    void Clear() { SetText(""); }

    // Blank pixels between the border and the text on either side.
    int32_t LeftMargin() const { return leftMargin_; }
    int32_t RightMargin() const { return rightMargin_; }
    void SetMargins(int32_t Left, int32_t Right);

    // Width of the frame on each side, and the area inside it.
    int32_t BorderWidth() const;
    TRect EditClientRect() const;
    // The character position nearest to X (window coordinates).
    int32_t CharIndexAt(int32_t X);

    TNotifyEvent OnChange;
    TMouseWheelEvent OnMouseWheel;
    TMouseWheelUpDownEvent OnMouseWheelDown;
    TMouseWheelUpDownEvent OnMouseWheelUp;

    struct Input;

protected:
    // Fires OnChange; called after every change of the text.
    virtual void Change();
    void CMTextChanged() override;
    void CMEnabledChanged() override;
    void CMFontChanged() override;

    virtual void WMCut();
    virtual void WMCopy();
    virtual void WMPaste();
    virtual void WMClear();

    // The wheel: OnMouseWheel first, then DoMouseWheelDown/Up by the sign;
    // true when handled.
    virtual bool DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos);
    virtual bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos);
    virtual bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos);

    // Focus gain and loss keep the caret's state, then call DoEnter and
    // DoExit (the control's entry and exit handling; DoEnter selects all
    // text with AutoSelect unless a click brought the focus).
    void WMSetFocus() override;
    void WMKillFocus() override;
    void DoEnter() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;

    // Painting: the inside (background, text, selection, caret), then the
    // frame (WMNCPaint, which a descendant may draw over).
    void PaintHandler(TCanvas& Canvas) override;
    virtual void PaintClient(TCanvas& Canvas);
    virtual void WMNCPaint(TCanvas& Canvas);

    // Horizontal placement of the text in the edit (right-justified numbers).
    TAlignment TextAlignment() const { return textAlignment_; }
    void SetTextAlignment(TAlignment Value);
    // True between focus gain and loss.
    bool HasEditFocus() const { return hasFocus_; }

private:
    friend struct Input;
    // The edit's own handling of a key and of a character.
    void DefaultKeyDown(uint16_t Key, TShiftState Shift);
    void DefaultChar(char32_t Ch);
    // Replaces the selection with Text as the user would (limit, Modified).
    void ReplaceSelection(const std::u32string& Text);
    void SetTextKeepingCaret(const std::u32string& Text, int32_t Caret);
    void MoveCaret(int32_t Pos, bool Extend);
    int32_t WordStart(int32_t From, int32_t Dir) const;
    int32_t Length() const;
    int32_t TextX(TCanvas& Canvas);

    bool readOnly_ = false;
    int32_t maxLength_ = 0;
    bool autoSelect_ = true;
    TBorderStyle borderStyle_ = bsSingle;
    bool ctl3D_ = true;
    bool modified_ = false;
    int32_t anchor_ = 0;
    int32_t caret_ = 0;
    int32_t leftMargin_ = 1;
    int32_t rightMargin_ = 1;
    int32_t scroll_ = 0;
    TAlignment textAlignment_ = taLeftJustify;
    bool hasFocus_ = false;
    bool selecting_ = false;
    bool editing_ = false;  // the edit changes its own text
    std::u32string text32_;
    std::unique_ptr<Input> input_;
};

// Input that the platform's test events (input_simulation.h) do not cover:
// one wheel step of Delta (WHEEL_DELTA per notch, positive away from the
// user) over the control's centre, and text committed by an input method.
void SimulateMouseWheel(TControl& Control, int32_t Delta, TShiftState Shift = {});
void SimulateInputMethodCommit(TControl& Control, const std::string& Text);

// UTF-8 and code points.
std::u32string Utf8ToU32(const std::string& S);
std::string U32ToUtf8(const std::u32string& S);
