#pragma once

// The progress bar: a windowless indicator filled along its longer side,
// drawn as a plain bar with the percent written on it, as a row of LED
// segments or as a gradient bar, inside a frame drawn by PaintBorderPair.
// The caller either sets TotalParts once and PartsComplete after each item,
// or sets Percent directly.
//
// Setters store a changed value and repaint at once (FlatColor,
// FlatColorAdjustment and ThemeAware repaint later); an unchanged value does
// nothing.

#include <cstdint>
#include <functional>
#include <string>

#include "controls/common/RzCommon.h"
#include "controls/common/rz_published.h"
#include "controls/progress/rz_progress_layout.h"
#include "platform/windowing/controls/controls_base.h"

class TCanvas;

// Fired when Percent changes, with the new value.
using TProgressChangeEvent = std::function<void(TObject* Sender, int32_t Percent)>;

// The three bar painters of the kit's common unit. Bounds is the interior
// the bar fills; text is "NN%" when ShowPercent.

// The filled part in BarColor with the text in BackColor, the rest in
// BackColor with the text in BarColor: the text reads inverted where the
// bar's end crosses it.
void DrawTraditionalBar(TCanvas& Canvas, const TRect& Bounds, uint16_t Percent, TOrientation Orientation,
                        TColor BackColor, TColor BarColor, bool ShowPercent);
// As the traditional bar, both parts filled with gradients (BarColor to
// BarColorStop, BackColor to BackColorStop) and the text drawn over them.
void DrawGradientBar(TCanvas& Canvas, const TRect& Bounds, uint16_t Percent, TOrientation Orientation,
                     TColor BackColor, TColor BackColorStop, TColor BarColor, TColor BarColorStop,
                     TGradientDirection Direction, bool ShowPercent);
// A row of segments (the first at the left, or at the bottom), lit ones in
// BarColor, the others and one-pixel gaps in BackColor.
void DrawLEDBar(TCanvas& Canvas, const TRect& Bounds, uint16_t Percent, TOrientation Orientation,
                TColor BackColor, TColor BarColor, int32_t NumSegments);

// The text of the traditional and gradient bars: "30%".
std::string PercentText(uint16_t Percent, bool ShowPercent);

class TRzCustomProgressBar : public TGraphicControl, public TRzFrameControllerClient {
public:
    explicit TRzCustomProgressBar(TComponent* AOwner);
    ~TRzCustomProgressBar() override;

    TColor BackColor() const { return FBackColor; }
    virtual void SetBackColor(TColor Value);
    TColor BackColorStop() const { return FBackColorStop; }
    TColor BarColor() const { return FBarColor; }
    // Also sets the font colour.
    virtual void SetBarColor(TColor Value);
    TColor BarColorStop() const { return FBarColorStop; }
    TBarStyle BarStyle() const { return FBarStyle; }
    // Also sets ShowPercent (off for LED bars) and InteriorOffset (1 for LED
    // bars, else 0).
    virtual void SetBarStyle(TBarStyle Value);
    int32_t BevelWidth() const { return FBevelWidth; }
    // Values below 1 count as 1.
    virtual void SetBevelWidth(int32_t Value);
    TColor BorderColor() const { return FBorderColor; }
    virtual void SetBorderColor(TColor Value);
    TFrameStyleEx BorderInner() const { return FBorderInner; }
    virtual void SetBorderInner(TFrameStyleEx Value);
    TFrameStyleEx BorderOuter() const { return FBorderOuter; }
    virtual void SetBorderOuter(TFrameStyleEx Value);
    int32_t BorderWidth() const { return FBorderWidth; }
    virtual void SetBorderWidth(int32_t Value);
    TColor FlatColor() const { return FFlatColor; }
    virtual void SetFlatColor(TColor Value);
    int32_t FlatColorAdjustment() const { return FFlatColorAdjustment; }
    virtual void SetFlatColorAdjustment(int32_t Value);
    TGradientDirection GradientDirection() const { return FGradientDirection; }
    uint8_t InteriorOffset() const { return FInteriorOffset; }
    virtual void SetInteriorOffset(uint8_t Value);
    int32_t NumSegments() const { return FNumSegments; }
    // Kept in 1..100.
    virtual void SetNumSegments(int32_t Value);
    TOrientation Orientation() const { return FOrientation; }
    virtual void SetOrientation(TOrientation Value);
    uint32_t PartsComplete() const { return FPartsComplete; }
    // Capped at TotalParts; outside loading and with TotalParts above 0 it
    // sets Percent from the ratio.
    virtual void SetPartsComplete(uint32_t Value);
    uint16_t Percent() const { return FPercent; }
    // No upper limit; a change fires OnChange, then repaints.
    virtual void SetPercent(uint16_t Value);
    bool ShowPercent() const { return FShowPercent; }
    virtual void SetShowPercent(bool Value);
    uint32_t TotalParts() const { return FTotalParts; }
    // Outside loading also restarts the bar at 0 %.
    virtual void SetTotalParts(uint32_t Value);
    bool ThemeAware() const { return FThemeAware; }
    virtual void SetThemeAware(bool Value);

    void FrameSettingsChanged() override;

    // Keeps the bar filling along its longer side.
    void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;
    bool SetPublishedOrdinal(const std::string& Name, int64_t Value) override;
    bool GetPublishedOrdinal(const std::string& Name, int64_t& Value) const override;

    // Published with no effect at run time.
    std::string About;

    TProgressChangeEvent OnChange;

protected:
    void Paint() override;
    // The change notification of Percent: calls OnChange.
    virtual void PercentChanged();

    // Stores a changed value and repaints at once.
    template <typename T>
    void ChangeAndRepaint(T& Field, const T& Value)
    {
        if (StoreChanged(Field, Value))
            Repaint();
    }

    // Written by the publishing class's accessors.
    TColor FBackColorStop = clBtnFace;
    TColor FBarColorStop = clHotLight;
    TGradientDirection FGradientDirection = gdHorizontalCenter;

private:
    bool Loading() const { return ComponentState().Contains(csLoading); }
    // Stores a changed value and repaints later.
    template <typename T>
    void ChangeAndInvalidate(T& Field, const T& Value)
    {
        if (StoreChanged(Field, Value))
            Invalidate();
    }

    TColor FBackColor = clWhite;
    TColor FBarColor = clHighlight;
    TBarStyle FBarStyle = bsTraditional;
    int32_t FBevelWidth = 1;
    TColor FBorderColor = clBtnFace;
    TFrameStyleEx FBorderInner = fsNone;
    TFrameStyleEx FBorderOuter = fsLowered;
    int32_t FBorderWidth = 0;
    TColor FFlatColor = clBtnShadow;
    int32_t FFlatColorAdjustment = 30;
    uint8_t FInteriorOffset = 0;
    int32_t FNumSegments = 20;
    TOrientation FOrientation = orHorizontal;
    uint32_t FPartsComplete = 0;
    uint16_t FPercent = 0;
    bool FShowPercent = true;
    uint32_t FTotalParts = 0;
    bool FThemeAware = true;
};

// The published progress bar; it adds the accessors of the gradient
// settings.
class TRzProgressBar : public TRzCustomProgressBar {
public:
    explicit TRzProgressBar(TComponent* AOwner) : TRzCustomProgressBar(AOwner) {}

    void SetBackColorStop(TColor Value);
    void SetBarColorStop(TColor Value);
    void SetGradientDirection(TGradientDirection Value);

    bool SetPublishedOrdinal(const std::string& Name, int64_t Value) override;
};
