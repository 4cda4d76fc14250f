#pragma once

#include <string>

#include "platform/windowing/controls/controls_base.h"

// A windowless text control: the caption drawn with DrawText in the label's
// font, aligned and laid out in its rectangle, optionally sized to its text.
class TCustomLabel : public TGraphicControl {
public:
    explicit TCustomLabel(TComponent* AOwner);

    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment value);
    TTextLayout Layout() const { return layout_; }
    virtual void SetLayout(TTextLayout value);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool value);
    bool ShowAccelChar() const { return showAccelChar_; }
    void SetShowAccelChar(bool value);
    // Transparent: the background is not painted (the control is then not opaque).
    bool Transparent() const { return !ControlStyle().Contains(csOpaque); }
    void SetTransparent(bool value);
    TWinControl* FocusControl() const { return focusControl_; }
    void SetFocusControl(TWinControl* value);

    void AdjustSize() override { AdjustBounds(); }
    bool SetPublishedOrdinal(const std::string& Name, int64_t Value) override;
    bool GetPublishedOrdinal(const std::string& Name, int64_t& Value) const override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void Loaded() override;

protected:
    void Paint() override;
    // Draws (or, with DT_CALCRECT, measures) the label text into Rect.
    virtual void DoDrawText(TRect& Rect, uint32_t Flags);
    virtual std::string GetLabelText();
    // Sizes the label to its text when AutoSize is set (not while reading).
    virtual void AdjustBounds();
    void CMTextChanged() override;
    void CMFontChanged() override;
    bool CMDialogChar(char32_t Key) override;

private:
    TAlignment alignment_ = taLeftJustify;
    TTextLayout layout_ = tlTop;
    bool wordWrap_ = false;
    bool showAccelChar_ = true;
    TWinControl* focusControl_ = nullptr;
};

class TLabel : public TCustomLabel {
public:
    explicit TLabel(TComponent* AOwner) : TCustomLabel(AOwner) {}
};
