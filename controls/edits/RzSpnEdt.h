#pragma once

// Spin buttons and the spin edit. TRzSpinButtons is a pair of auto-repeating
// arrow buttons (control buttons) in one windowed control, stacked or side
// by side. TRzSpinEdit is an edit with such a pair inside its right edge,
// holding a floating-point Value that the buttons, the arrow and page keys
// and the mouse wheel step by Increment or PageSize, kept inside Min..Max
// and shown in fixed notation with Decimals decimals.

#include <cstdint>
#include <functional>
#include <memory>

#include "controls/buttons/rz_control_button.h"
#include "controls/edits/RzEdit.h"

enum TSpinDirection : uint8_t { sdUpDown, sdLeftRight };
enum TSpinButtonType : uint8_t { sbUp, sbDown };

class TRzSpinButtons : public TWinControl {
public:
    explicit TRzSpinButtons(TComponent* AOwner);
    ~TRzSpinButtons() override;

    TOrientation Orientation() const { return FOrientation; }
    // Unless loading, the control's width halves when it turns vertical and
    // doubles when it turns horizontal.
    virtual void SetOrientation(TOrientation Value);
    TSpinDirection Direction() const { return FDirection; }
    // Resets both glyphs to arrows.
    virtual void SetDirection(TSpinDirection Value);
    bool Flat() const;
    virtual void SetFlat(bool Value);
    // Enabled also sets both buttons'; the colour is both buttons'.
    void SetEnabled(bool Value) override;
    uint16_t Delay() const;
    void SetDelay(uint16_t Value);
    uint16_t InitialDelay() const;
    void SetInitialDelay(uint16_t Value);
    // Custom glyphs replacing the arrows; nullptr or an empty bitmap gives
    // the arrow back.
    TBitmap* GlyphUpRight() const;
    virtual void SetGlyphUpRight(const TBitmap* Value);
    TBitmap* GlyphDownLeft() const;
    virtual void SetGlyphDownLeft(const TBitmap* Value);
    int32_t NumGlyphsUpRight() const;
    void SetNumGlyphsUpRight(int32_t Value);
    int32_t NumGlyphsDownLeft() const;
    void SetNumGlyphsDownLeft(int32_t Value);
    bool CustomGlyphUpRight() const { return FCustomUpRight; }
    bool CustomGlyphDownLeft() const { return FCustomDownLeft; }
    // Focused when a button is pressed; a click that cannot focus it is
    // abandoned.
    TWinControl* FocusControl() const { return FFocusControl; }
    void SetFocusControl(TWinControl* Value) { FFocusControl = Value; }

    TRzControlButton* UpRightButton() const { return FUpRight; }
    TRzControlButton* DownLeftButton() const { return FDownLeft; }

    void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;
    void Loaded() override;

    TNotifyEvent OnUpRightClick;
    TNotifyEvent OnDownLeftClick;

protected:
    friend class TRzSpinButton;
    virtual TRzControlButton* CreateSpinButton();
    virtual void SpinButtonClicked(TRzControlButton* Button);
    // False abandons the press.
    virtual bool SpinButtonMouseDown(TRzControlButton* Button, TMouseButton MouseButton);
    // Arrow or plain style by whether the bitmap holds a picture.
    virtual void SpinGlyphChanged(TRzControlButton* Button);
    virtual void ArrangeSpinButtons(int32_t& Width, int32_t& Height);

    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void CMColorChanged() override;
    void WMSize() override;
    // The buttons cover the control; whatever they leave shows what lies
    // beneath (the edit's border below them).
    bool WMEraseBkgnd(TCanvas& Canvas) override;

private:
    void ArrowStyles();

    TRzControlButton* FUpRight = nullptr;
    TRzControlButton* FDownLeft = nullptr;
    TOrientation FOrientation = orVertical;
    TSpinDirection FDirection = sdUpDown;
    bool FCustomUpRight = false;
    bool FCustomDownLeft = false;
    TWinControl* FFocusControl = nullptr;
};

using TSpinChangingEvent = std::function<void(TObject* Sender, long double NewValue, bool& AllowChange)>;
using TSpinButtonEvent = std::function<void(TObject* Sender, TSpinButtonType Button)>;

class TRzSpinEdit : public TRzCustomEdit {
public:
    explicit TRzSpinEdit(TComponent* AOwner);
    ~TRzSpinEdit() override;

    // The text read strictly; an empty text gives BlankValue with
    // AllowBlank, else the text becomes Min; any error gives Min.
    virtual long double Value();
    // Clamps, then always rewrites the text (the caret kept in place).
    virtual void SetValue(long double Value);
    long double Min() const { return FMin; }
    virtual void SetMin(long double Value);
    long double Max() const { return FMax; }
    virtual void SetMax(long double Value);
    bool CheckRange() const { return FCheckRange; }
    virtual void SetCheckRange(bool Value);
    long double Increment() const { return FIncrement; }
    void SetIncrement(long double Value) { FIncrement = Value; }
    long double PageSize() const { return FPageSize; }
    void SetPageSize(long double Value) { FPageSize = Value; }
    uint8_t Decimals() const { return FDecimals; }
    virtual void SetDecimals(uint8_t Value);
    bool IntegersOnly() const { return FIntegersOnly; }
    // True also sets Decimals to 0 and rounds Value.
    virtual void SetIntegersOnly(bool Value);
    bool AllowKeyEdit() const { return FAllowKeyEdit; }
    void SetAllowKeyEdit(bool Value) { FAllowKeyEdit = Value; }
    bool AllowBlank() const { return FAllowBlank; }
    void SetAllowBlank(bool Value) { FAllowBlank = Value; }
    long double BlankValue() const { return FBlankValue; }
    void SetBlankValue(long double Value) { FBlankValue = Value; }
    int32_t ButtonWidth() const { return FButtonWidth; }
    virtual void SetButtonWidth(int32_t Value);
    TOrientation Orientation() const { return FButtons->Orientation(); }
    virtual void SetOrientation(TOrientation Value);
    TSpinDirection Direction() const { return FButtons->Direction(); }
    virtual void SetDirection(TSpinDirection Value);
    TBitmap* ButtonUpGlyph() const { return FButtons->GlyphUpRight(); }
    void SetButtonUpGlyph(const TBitmap* Value) { FButtons->SetGlyphUpRight(Value); }
    TBitmap* ButtonDownGlyph() const { return FButtons->GlyphDownLeft(); }
    void SetButtonDownGlyph(const TBitmap* Value) { FButtons->SetGlyphDownLeft(Value); }
    int32_t ButtonUpNumGlyphs() const { return FButtons->NumGlyphsUpRight(); }
    void SetButtonUpNumGlyphs(int32_t Value) { FButtons->SetNumGlyphsUpRight(Value); }
    int32_t ButtonDownNumGlyphs() const { return FButtons->NumGlyphsDownLeft(); }
    void SetButtonDownNumGlyphs(int32_t Value) { FButtons->SetNumGlyphsDownLeft(Value); }
    void SetFlatButtons(bool Value) override;
    void SetFrameStyle(TFrameStyle Value) override;

    TRzSpinButtons* SpinButtons() const { return FButtons; }
    TRzControlButton* SpinButtonOf(TSpinButtonType Button) const;

    // Value clamped to the range when it is in force and to the 32-bit
    // range, then rounded with halves to even, whatever the text holds.
    virtual int32_t GetValueAsInteger();
    virtual void SetValueAsInteger(int32_t Value);

    // Steps: a beep while read-only; OnChanging may veto; then Value is set
    // (and clamped) and OnButtonClick fires.
    virtual void IncreaseBy(long double Amount);
    virtual void DecreaseBy(long double Amount);
    virtual void SpinUpClick() { IncreaseBy(FIncrement); }
    virtual void SpinDownClick() { DecreaseBy(FIncrement); }

    void Loaded() override;
    bool SetPublishedOrdinal(const std::string& Name, int64_t Value) override;
    bool GetPublishedOrdinal(const std::string& Name, int64_t& Value) const override;

    TSpinChangingEvent OnChanging;
    TSpinButtonEvent OnButtonClick;

protected:
    // Places the buttons inside the right edge (growing a low edit to the
    // font's line height first) and sets the text margins.
    virtual void ArrangeButtons();
    virtual void SetTextMargins();
    virtual bool AcceptsChar(char32_t Key);
    virtual long double ClampValue(long double Value) const;

    void SetHotState(int32_t Which, bool Value) override;
    TRect GetTextArea() override;
    void ReadOnlyStateChanged() override;

    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void KeyPress(char32_t& Key) override;
    bool DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos) override;
    void DoEnter() override;
    void DoExit() override;
    void WMCut() override;
    void WMPaste() override;
    void CMEnabledChanged() override;
    void CMColorChanged() override;
    void CMFontChanged() override;
    void WMSize() override;

private:
    bool RangeInForce() const { return FMin != FMax || FCheckRange; }
    // The text read strictly, or Min when it is not a number.
    long double StrictTextValue() const;

    TRzSpinButtons* FButtons = nullptr;  // a child, freed with the edit
    long double FMin = 0;
    long double FMax = 100;
    bool FCheckRange = false;
    long double FIncrement = 1;
    long double FPageSize = 10;
    uint8_t FDecimals = 0;
    bool FIntegersOnly = true;
    bool FAllowKeyEdit = false;
    bool FAllowBlank = false;
    long double FBlankValue = 0;
    int32_t FButtonWidth = 17;
};
