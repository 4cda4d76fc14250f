#pragma once

// The separator: a windowless line between groups of controls, painted in
// one colour or as a gradient between Color and HighlightColor whose
// brightest point lies at the centre or at one end.

#include <string>

#include "controls/common/RzCommon.h"
#include "platform/windowing/controls/controls_base.h"

enum TRzHighlightLocation : uint8_t { hlCenter, hlUpperLeft, hlLowerRight };

class TRzSeparator : public TGraphicControl {
public:
    // A new separator is a horizontal line 200 by 2 in clBtnFace.
    explicit TRzSeparator(TComponent* AOwner);

    TColor HighlightColor() const { return FHighlightColor; }
    virtual void SetHighlightColor(TColor Value);
    TRzHighlightLocation HighlightLocation() const { return FHighlightLocation; }
    virtual void SetHighlightLocation(TRzHighlightLocation Value);
    bool ShowGradient() const { return FShowGradient; }
    virtual void SetShowGradient(bool Value);
    TOrientation Orientation() const { return FOrientation; }
    // Turning the line swaps Width and Height (same length), except while
    // the separator is being loaded.
    virtual void SetOrientation(TOrientation Value);

    // The gradient the separator paints, derived from the properties above
    // and Color.
    TGradientDirection GradientDirection() const { return FDirection; }
    TColor GradientStartColor() const { return FStartColor; }
    TColor GradientStopColor() const { return FStopColor; }

    void Loaded() override;
    bool SetPublishedOrdinal(const std::string& Name, int64_t Value) override;
    bool GetPublishedOrdinal(const std::string& Name, int64_t& Value) const override;

protected:
    void Paint() override;
    void CMColorChanged() override;

private:
    void UpdateGradient();

    TColor FHighlightColor = clHighlight;
    TRzHighlightLocation FHighlightLocation = hlCenter;
    TOrientation FOrientation = orHorizontal;
    bool FShowGradient = true;
    TGradientDirection FDirection = gdVerticalCenter;
    TColor FStartColor = clBtnFace;
    TColor FStopColor = clHighlight;
};
