#pragma once

// Push buttons. TRzCustomButton is the base of the kit's focusable push
// buttons: pressing by mouse, hot tracking of the pointer, a transparent
// mode and a caption drawn plain, raised, recessed or with a shadow.
// TRzButton is the published push button: default and cancel buttons
// (Enter and Escape from anywhere on the form), a modal result, stay-down
// groups and two looks (hot-track and classic 3-D; visual styles are not
// available here, so ThemeAware is kept but never draws).
//
// Setters store a changed value and repaint; an unchanged value does
// nothing.

#include <cstdint>
#include <memory>
#include <string>

#include "controls/buttons/rz_control_button.h"  // the unit also gives the control button
#include "controls/common/RzCommon.h"
#include "controls/common/rz_published.h"
#include "platform/windowing/controls/controls_base.h"
#include "platform/windowing/forms/forms.h"

enum TRzHotTrackColorType : uint8_t { htctComplement, htctActual };

class TRzCustomButton : public TCustomControl {
public:
    explicit TRzCustomButton(TComponent* AOwner);
    ~TRzCustomButton() override;

    TAlignmentVertical AlignmentVertical() const { return FAlignmentVertical; }
    virtual void SetAlignmentVertical(TAlignmentVertical Value);
    TColor HighlightColor() const { return FHighlightColor; }
    virtual void SetHighlightColor(TColor Value);
    bool HotTrack() const { return FHotTrack; }
    virtual void SetHotTrack(bool Value);
    TColor HotTrackColor() const { return FHotTrackColor; }
    void SetHotTrackColor(TColor Value);
    TRzHotTrackColorType HotTrackColorType() const { return FHotTrackColorType; }
    void SetHotTrackColorType(TRzHotTrackColorType Value);
    bool LightTextStyle() const { return FLightTextStyle; }
    virtual void SetLightTextStyle(bool Value);
    TTextStyle TextStyle() const { return FTextStyle; }
    virtual void SetTextStyle(TTextStyle Value);
    TColor TextHighlightColor() const { return FTextHighlightColor; }
    virtual void SetTextHighlightColor(TColor Value);
    TColor TextShadowColor() const { return FTextShadowColor; }
    virtual void SetTextShadowColor(TColor Value);
    int32_t TextShadowDepth() const { return FTextShadowDepth; }
    virtual void SetTextShadowDepth(int32_t Value);
    bool ThemeAware() const { return FThemeAware; }
    virtual void SetThemeAware(bool Value);
    bool Transparent() const { return FTransparent; }

    // The state the face shows.
    bool MouseOver() const { return FMouseOver; }
    bool ShowingPressed() const { return FShowDown; }

    // A caption that still equals the old name follows a new name.
    void SetName(const std::string& Value) override;
    bool SetPublishedOrdinal(const std::string& Name, int64_t Value) override;
    bool GetPublishedOrdinal(const std::string& Name, int64_t& Value) const override;

    // Published with no effect at run time.
    std::string About;

protected:
    // Nothing in the base; TRzButton invalidates.
    virtual void UpdateDisplay() {}
    // Paints at once.
    virtual void RepaintDisplay() { Repaint(); }
    virtual TRect GetHotTrackRect() { return ClientRect(); }
    // The caption in R with Flags (alignment, word break, tab expansion),
    // placed by AlignmentVertical and drawn in the TextStyle.
    virtual void DrawCaptionText(TCanvas& Canvas, TRect R, uint32_t Flags);
    // Runs when a press ends inside the button.
    virtual void ClickAction() = 0;
    virtual void SetTransparent(bool Value);
    // Visual styles draw the button (never here, but kept as the rule).
    bool UsingThemes() const;

    void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void CMMouseEnter() override;
    void CMMouseLeave() override;
    void CMEnabledChanged() override;
    void CMTextChanged() override;
    void WMSetFocus() override;
    void WMKillFocus() override;
    bool WMEraseBkgnd(TCanvas& Canvas) override;

    // Pressed look: the pointer held over the button, or Space down.
    void SetShowDown(bool Value) { FShowDown = Value; }
    bool Pressing() const { return FPressing; }

private:
    template <typename T>
    void StoreAndInvalidate(T& Field, const T& Value)
    {
        if (StoreChanged(Field, Value))
            Invalidate();
    }

    TAlignmentVertical FAlignmentVertical = avCenter;
    TColor FHighlightColor = clHighlight;
    bool FHotTrack = false;
    TColor FHotTrackColor = RGB(240, 155, 20);
    TRzHotTrackColorType FHotTrackColorType = htctActual;
    bool FLightTextStyle = false;
    TTextStyle FTextStyle = tsNormal;
    TColor FTextHighlightColor = clBtnHighlight;
    TColor FTextShadowColor = clBtnShadow;
    int32_t FTextShadowDepth = 2;
    bool FThemeAware = true;

    bool FTransparent = false;
    bool FPressing = false;
    bool FShowDown = false;
    bool FMouseOver = false;
};

class TRzButton : public TRzCustomButton {
public:
    explicit TRzButton(TComponent* AOwner);
    ~TRzButton() override;

    TAlignment Alignment() const { return FAlignment; }
    virtual void SetAlignment(TAlignment Value);
    bool AllowAllUp() const { return FAllowAllUp; }
    virtual void SetAllowAllUp(bool Value);
    bool Cancel() const { return FCancel; }
    void SetCancel(bool Value) { FCancel = Value; }
    // Enter clicks a default button while no other push button has the
    // focus.
    bool Default() const { return FDefault; }
    virtual void SetDefault(bool Value);
    // Only a group member can be down; a down button refuses False unless
    // AllowAllUp.
    bool Down() const { return FDown; }
    virtual void SetDown(bool Value);
    bool DropDownOnEnter() const { return FDropDownOnEnter; }
    void SetDropDownOnEnter(bool Value) { FDropDownOnEnter = Value; }
    TColor FrameColor() const { return FFrameColor; }
    virtual void SetFrameColor(TColor Value);
    int32_t GroupIndex() const { return FGroupIndex; }
    virtual void SetGroupIndex(int32_t Value);
    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult Value) { FModalResult = Value; }
    bool ShowDownPattern() const { return FShowDownPattern; }
    virtual void SetShowDownPattern(bool Value);
    bool ShowFocusRect() const { return FShowFocusRect; }
    virtual void SetShowFocusRect(bool Value);
    // HotTrack also makes the button transparent.
    void SetHotTrack(bool Value) override;

    // The button acts as the form's default button now.
    bool Active() const { return FActive; }

    // Sets the parent form's modal result (also to 0), then fires OnClick.
    void Click() override;
    bool SetPublishedOrdinal(const std::string& Name, int64_t Value) override;
    bool GetPublishedOrdinal(const std::string& Name, int64_t& Value) const override;

protected:
    void UpdateDisplay() override { Invalidate(); }
    void ClickAction() override;
    virtual TRect CaptionRect();
    virtual void DrawCaption(TCanvas& Canvas);
    void Paint() override;
    void WndProc(TMessage& Message) override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void KeyUp(uint16_t& Key, TShiftState Shift) override;
    void WMKillFocus() override;
    bool CMDialogChar(char32_t Key) override;

private:
    bool Grouped() const { return FGroupIndex != 0; }
    // Stay-down, or the pressed look.
    bool PressedNow() const { return FDown || ShowingPressed(); }
    void PaintHotTrackLook(TCanvas& C, TRect F);
    void PaintHotTrackFace(TCanvas& C, const TRect& F);
    void PaintClassicLook(TCanvas& C, TRect F);
    void UpdateExclusive();
    void ButtonPressed(int32_t Group, TRzButton* Sender);
    void FocusChanged(TControl* Sender);

    TAlignment FAlignment = taCenter;
    bool FAllowAllUp = false;
    bool FCancel = false;
    bool FDefault = false;
    bool FDown = false;
    bool FDropDownOnEnter = true;
    bool FEnterClicking = false;
    TColor FFrameColor = cl3DDkShadow;
    int32_t FGroupIndex = 0;
    TModalResult FModalResult = mrNone;
    bool FShowDownPattern = true;
    bool FShowFocusRect = true;

    bool FActive = false;
    bool FClicking = false;
    bool FKeyToggle = false;
};
