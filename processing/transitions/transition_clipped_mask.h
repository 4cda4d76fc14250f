#pragma once

// The frame-sized coverage mask the region-clipped effects collect their
// regions in, and the copy of a picture into the frame through it. One
// mask over the frame keeps a grid of many small shapes at the cost of the
// shapes' own area, instead of growing a union region shape by shape.

#include <cstdint>
#include <vector>

#include "platform/graphics/geometry.h"
#include "processing/transitions/transition_regions.h"

class TBitmap;

class TRevealMask {
public:
    // An empty mask over a Width x Height frame.
    TRevealMask(int32_t Width, int32_t Height);

    const TRect& Frame() const { return Frame_; }
    // Union with R (the part inside the frame).
    void Add(const TTransitionRegion& R);
    // Union with R moved by (DX, DY): one shape made once and stamped over
    // a grid costs the stamps only.
    void AddAt(const TTransitionRegion& R, int32_t DX, int32_t DY);
    // Exclusive or with R.
    void Toggle(const TTransitionRegion& R);
    // Keeps only the pixels also in R.
    void Keep(const TTransitionRegion& R);
    void AddRect(const TRect& R);
    void ToggleRect(const TRect& R);
    bool Empty() const;
    bool Covered(int32_t X, int32_t Y) const;

    // Copies Picture's pixels into Frame where the mask is set (both 24-bit
    // and the mask's size); the rows are shared out over every core.
    void Reveal(TBitmap& Frame, TBitmap& Picture) const;

private:
    template <typename Op>
    void Apply(const TTransitionRegion& R, int32_t DX, int32_t DY, Op Combine, bool OutsideToo);

    TRect Frame_;
    std::vector<uint8_t> Mask_;
};

// A rectangle (corner form) with rounded corners: the corner ellipse is
// CornerW x CornerH, held to the rectangle's own size.
TTransitionRegion RoundRectRegion(const TRect& R, int32_t CornerW, int32_t CornerH, const TRect& Limit);
