#pragma once

// A hint window: a small borderless window of text in the hint colour,
// shown above everything at a place on the screen without taking the
// focus (the platform's THintWindow).

#include <cstdint>
#include <memory>
#include <string>

#include "platform/graphics/colors.h"
#include "platform/graphics/geometry.h"
#include "platform/windowing/controls/components.h"

class THintWindow : public TComponent {
public:
    explicit THintWindow(TComponent* AOwner);
    ~THintWindow() override;

    TColor Color() const { return FColor; }
    void SetColor(TColor Value) { FColor = Value; }
    // The size the text needs (one-pixel border, 2-pixel margins), lines
    // broken to fit MaxWidth; placed at (0, 0).
    TRect CalcHintRect(int32_t MaxWidth, const std::string& Hint) const;
    // Shows Hint in Rect (screen coordinates).
    void ActivateHint(const TRect& Rect, const std::string& Hint);
    void ReleaseHandle();
    bool Visible() const;
    TRect BoundsRect() const { return FBounds; }
    const std::string& Caption() const { return FCaption; }

    struct Impl;

private:
    std::unique_ptr<Impl> FImpl;
    TColor FColor = clInfoBk;
    TRect FBounds{};
    std::string FCaption;
};
