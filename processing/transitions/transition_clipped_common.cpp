/*
 * Helpers shared by the clipped transitions: progress becomes pixel measures, a flat coordinate
 * list becomes a region within the frame, and a mask reveals the target picture.
 */
#include <algorithm>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "processing/transitions/transition_clipped_families.h"

TClipMeasures Measure(const TTransitionCall& C, bool Reversed)
{
    TClipMeasures M;
    M.Frame = C.Rect;
    M.W = C.Rect.Width();
    M.H = C.Rect.Height();
    M.P = std::clamp(C.Percent, 0, 100);
    // Flipping after the clamp keeps the result in 0..100: 130 percent reversed gives 0.
    if (Reversed)
        M.P = 100 - M.P;
    const TPercentSize S = PercentSize(C.Rect, M.P);
    M.w = S.ScaledWidth;
    M.h = S.ScaledHeight;
    M.hx = M.W / 2;
    M.hy = M.H / 2;
    return M;
}

TTransitionRegion Poly(const TRect& Frame, std::initializer_list<int32_t> Coordinates)
{
    const std::vector<int32_t> Flat(Coordinates);
    return PolygonRegion(Flat, Frame);
}

void RevealTo(const TTransitionCall& C, const TRevealMask& Mask)
{
    Mask.Reveal(C.Frame, C.To);
}
