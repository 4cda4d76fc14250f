#pragma once

// The control button: a small windowless button that other controls embed
// (the spin buttons are two of them). Its face shows a glyph, a scroll
// arrow or a drop-down arrow; a flat button shows its frame only while hot
// or pressed; with RepeatClicks the click repeats while the button is held,
// first after InitialDelay, then every Delay milliseconds.

#include <cstdint>
#include <memory>

#include "platform/graphics/bitmap.h"
#include "platform/windowing/controls/controls_base.h"
#include "platform/windowing/loop/timer.h"

enum TRzControlButtonStyle : uint8_t { cbsNone, cbsLeft, cbsUp, cbsRight, cbsDown, cbsDropDown };

class TRzControlButton : public TGraphicControl {
public:
    explicit TRzControlButton(TComponent* AOwner);
    ~TRzControlButton() override;

    uint16_t Delay() const { return FDelay; }
    void SetDelay(uint16_t Value) { FDelay = Value; }
    uint16_t InitialDelay() const { return FInitialDelay; }
    void SetInitialDelay(uint16_t Value) { FInitialDelay = Value; }
    bool RepeatClicks() const { return FRepeatClicks; }
    void SetRepeatClicks(bool Value) { FRepeatClicks = Value; }
    bool Flat() const { return FFlat; }
    virtual void SetFlat(bool Value);
    // The picture of cbsNone: NumGlyphs cells side by side, the second for
    // the disabled state. Setting it copies the bitmap (nullptr empties it).
    TBitmap* Glyph() const { return FGlyph.get(); }
    virtual void SetGlyph(const TBitmap* Value);
    // 1..4.
    int32_t NumGlyphs() const { return FNumGlyphs; }
    virtual void SetNumGlyphs(int32_t Value);
    TRzControlButtonStyle Style() const { return FStyle; }
    virtual void SetStyle(TRzControlButtonStyle Value);

    bool Down() const { return FDown; }
    bool MouseOver() const { return FMouseOver; }
    // The auto-repeat timer: none until the first press with RepeatClicks.
    TTimer* RepeatTimer() const { return FRepeatTimer; }

protected:
    void Paint() override;
    // The faces draw on the canvas inside R and leave R at what is inside
    // their frame.
    virtual void DrawNoneFace(TRect& R);
    virtual void DrawArrowFace(TRect& R);
    virtual void DrawDropDownFace(TRect& R);
    virtual void DrawGlyph(const TRect& R);
    // The size of one glyph cell.
    virtual TSize GlyphSize() const;

    void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void CMMouseEnter() override;
    void CMMouseLeave() override;

private:
    // Down, or hot while enabled, or at design time.
    bool ActiveLook() const;
    void GlyphChanged();
    void RepeatTimerExpired();
    void PaintFrames(TRect& R);

    uint16_t FDelay = 100;
    uint16_t FInitialDelay = 400;
    bool FRepeatClicks = false;
    bool FFlat = false;
    std::unique_ptr<TBitmap> FGlyph;
    int32_t FNumGlyphs = 1;
    TRzControlButtonStyle FStyle = cbsNone;
    bool FDown = false;
    bool FPressing = false;
    bool FMouseOver = false;
    TTimer* FRepeatTimer = nullptr;  // owned as a component
};
