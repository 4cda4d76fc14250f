#pragma once

// Limits the single-image view keeps to in its own code: the zoom range
// and the pace of the selection outline's animation.

#include <cstdint>

// Zooms are kept within these, in percent: the largest so that the zoomed
// image (one pixel more on each side) stays within MaxZoomedExtent pixels.
namespace ZoomBounds {
constexpr double MinZoom = 0.001;
constexpr int64_t MaxZoomedExtent = int64_t(1) << 30;
}  // namespace ZoomBounds

// The animation timer's interval after a mask outline took ElapsedMs to
// draw: five times that, at least 210 ms (and at most a minute).
uint32_t AdaptiveOutlineInterval(double ElapsedMs);
