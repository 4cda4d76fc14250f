#pragma once

#include <cstdint>
#include <memory>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/colors.h"
#include "platform/windowing/forms/forms.h"
#include "platform/windowing/forms/layered_window.h"

// (i x j) div 255 for every i, j in 0..255 at index i x 256 + j: the shadow
// colour premultiplied by a pixel's alpha without a division per pixel.
const uint8_t* ShadowMulTable();

// The soft coloured shadow around a borderless form: a click-through
// window standing behind the form, 16 pixels larger on every side, whose
// alpha is a blurred copy of the form's shape. It follows the form by
// taking over the form's window procedure, so moves, resizes, showing and
// hiding reach it without the form knowing. Where the window system cannot
// place such a window (Wayland) the shadow is absent and nothing else
// changes.
class TFormShadow : public TComponent {
public:
    explicit TFormShadow(TComponent* AOwner);
    ~TFormShadow() override;

    // Follows Form (nullptr: none); the previous form gets its window
    // procedure back.
    void AttachForm(TCustomForm* Form);
    void SetShadowVisible(bool Value);
    void SetShadowColor(TColor Value);

    TCustomForm* AttachedForm() const { return form_; }
    bool ShadowVisible() const { return visible_; }
    TColor ShadowColor() const { return colour_; }
    // The shadow's picture (pf32bit, premultiplied) and its window.
    const TBitmap& ShadowBitmap() const { return bitmap_; }
    const TLayeredWindow& ShadowWindow() const { return window_; }
    // How many times the mask was built from the form's shape; a plain
    // move or a colour change leaves it as it is.
    int32_t MaskBuilds() const { return maskBuilds_; }

    void Notification(TComponent* AComponent, TOperation Operation) override;

protected:
    virtual void ShadowWindowProc(TMessage& Message);

private:
    static constexpr int32_t kMargin = 16;
    void RequestReposition();
    void FormPosChanged();
    void HideNow();
    void RebuildShadow();
    void UpdateShadowLayer(bool FromMask);
    // Only for a form with a transparent colour: the form's pixels of that
    // colour, inside its shape, become black and the others white before
    // the blur; after it, those pixels keep the shadow and the others turn
    // black, so the shadow shows through the form's see-through parts.
    void CutTransparentColor(bool BeforeBlur);
    void Detach();

    TCustomForm* form_ = nullptr;
    bool visible_ = false;
    int32_t offset_ = 0;
    TColor colour_ = clBlack;
    TWndMethod savedProc_;
    // The form's transparent colour when it was last seen.
    TColor transparentColour_ = clBlack;
    // The form's shape in the bitmap, while the mask is built.
    TRegion region_;
    bool dirty_ = true;
    TBitmap bitmap_;
    uint8_t constantAlpha_ = 255;
    TLayeredWindow window_;
    int32_t maskBuilds_ = 0;
    // False once the shadow is destroyed: what a window procedure of its
    // that is still running looks at after the form's own handling.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// One blur pass at distance D, in place: each pixel's blue, green and red
// become the mean of the four pixels at (x +- D, y +- D), coordinates held
// to the bitmap, reading what those pixels hold at that moment (rows above
// and pixels to the left are already blurred). Alpha is untouched.
void BlurPass(TBitmap& Bitmap, int32_t D);
// BlurPass with D = 1 .. Count.
void BlurPasses(TBitmap& Bitmap, int32_t Count);
