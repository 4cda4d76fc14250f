#pragma once

// The plain controls the imaging dialogs are built from: a push button (also
// the flat toggling speed button of a tool bar), a check box and a progress
// bar. They draw themselves with the platform canvas, so the dialogs look
// the same wherever they run and tests can drive them through Click().

#include <cstdint>
#include <functional>
#include <string>

#include "platform/windowing/controls/controls_base.h"
#include "platform/windowing/forms/forms.h"

class TCanvas;

// A push button: a framed face with its caption; a click sets the form's
// modal result when it has one.
class TButton : public TCustomControl {
public:
    explicit TButton(TComponent* AOwner);

    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult Value) { FModalResult = Value; }
    bool Default() const { return FDefault; }
    void SetDefault(bool Value) { FDefault = Value; }
    bool Cancel() const { return FCancel; }
    void SetCancel(bool Value) { FCancel = Value; }

    void Click() override;
    // Enter clicks the default button, Escape the cancel button.
    void WndProc(TMessage& Message) override;

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void CMTextChanged() override { Invalidate(); }
    // The face, sunken while pressed.
    void PaintFace(TCanvas& Canvas, bool Sunken, bool Flat);

    bool FPressed = false;

private:
    TModalResult FModalResult = mrNone;
    bool FDefault = false;
    bool FCancel = false;
};

// A flat tool-bar button with a glyph. In a group (GroupIndex above 0) it
// stays down when clicked, and with AllowAllUp a second click lifts it.
class TSpeedButton : public TButton {
public:
    explicit TSpeedButton(TComponent* AOwner);

    bool Flat = true;
    int32_t GroupIndex = 0;
    bool AllowAllUp = false;
    bool Down() const { return FDown; }
    void SetDown(bool Value);
    // Draws the glyph into the face's rectangle; Enabled false asks for
    // the greyed look.
    std::function<void(TCanvas& Canvas, const TRect& Face, bool Enabled)> DrawGlyph;

    void Click() override;

protected:
    void Paint() override;

private:
    bool FDown = false;
};

// A check box: a small box with a tick, the caption to its right; a click
// toggles it and then fires OnClick.
class TCheckBox : public TCustomControl {
public:
    explicit TCheckBox(TComponent* AOwner);

    bool Checked() const { return FChecked; }
    // Changing the state fires OnClick, as a click does.
    void SetChecked(bool Value);

    void Click() override;

protected:
    void Paint() override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void CMTextChanged() override { Invalidate(); }

private:
    bool FChecked = false;
};

// A horizontal progress bar from Min to Max.
class TProgressBar : public TCustomControl {
public:
    explicit TProgressBar(TComponent* AOwner);

    int32_t Min = 0;
    int32_t Max = 100;
    int32_t Position() const { return FPosition; }
    // Held to Min..Max.
    void SetPosition(int32_t Value);

protected:
    void Paint() override;

private:
    int32_t FPosition = 0;
};
