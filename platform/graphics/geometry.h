/*
 * Integer points, sizes and rectangles with the small functions that build, test and change them.
 * Rectangles are never normalised: one whose edges are swapped is kept as given and counts as
 * empty. Offsetting and inflating change the rectangle in place, while intersection and union
 * write to a separate result and return whether it holds any pixel.
 */
#pragma once

#include <algorithm>
#include <cstdint>

// Points, sizes and rectangles with the windowing library's conventions:
// a rectangle covers Left..Right-1 and Top..Bottom-1 (right and bottom are
// exclusive), so its width is Right - Left.
struct TPoint {
    int32_t X = 0;
    int32_t Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TSize {
    int32_t cx = 0;
    int32_t cy = 0;
    friend bool operator==(const TSize&, const TSize&) = default;
};

struct TRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;

    int32_t Width() const { return Right - Left; }
    int32_t Height() const { return Bottom - Top; }
    TPoint TopLeft() const { return {Left, Top}; }
    // The first point past the corner, not the last one inside: for (0, 0, 10, 5) it is (10, 5),
    // which PtInRect rejects.
    TPoint BottomRight() const { return {Right, Bottom}; }
    friend bool operator==(const TRect&, const TRect&) = default;
};

inline TPoint Point(int32_t x, int32_t y) { return {x, y}; }
inline TRect Rect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    return {left, top, right, bottom};
}
// Takes a size where Rect takes edges: Bounds(10, 20, 30, 40) ends at right 40, bottom 60.
inline TRect Bounds(int32_t left, int32_t top, int32_t width, int32_t height)
{
    return {left, top, left + width, top + height};
}

inline bool IsRectEmpty(const TRect& r) { return r.Right <= r.Left || r.Bottom <= r.Top; }
inline bool PtInRect(const TRect& r, const TPoint& p)
{
    return p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom;
}
inline void OffsetRect(TRect& r, int32_t dx, int32_t dy)
{
    r.Left += dx;
    r.Right += dx;
    r.Top += dy;
    r.Bottom += dy;
}
// Moves both sides, so the width changes by twice dx. Negative values shrink and can cross the
// edges: width 4 with dx -3 becomes -2, an empty rectangle.
inline void InflateRect(TRect& r, int32_t dx, int32_t dy)
{
    r.Left -= dx;
    r.Right += dx;
    r.Top -= dy;
    r.Bottom += dy;
}
inline void SetRect(TRect& r, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    r = {left, top, right, bottom};
}
inline void SetRectEmpty(TRect& r) { r = {}; }

// Intersection; an empty result is set to (0,0,0,0) and returns false.
inline bool IntersectRect(TRect& dst, const TRect& a, const TRect& b)
{
    // Worked out in a local first, so dst may be a or b. Spans 0..10 and 5..15 give 5..10; 0..10
    // and 10..20 only touch, give 10..10 and count as empty.
    TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
            std::min(a.Bottom, b.Bottom)};
    if (IsRectEmpty(r)) {
        dst = {};
        return false;
    }
    dst = r;
    return true;
}

// Smallest rectangle holding both; empty inputs are ignored.
inline bool UnionRect(TRect& dst, const TRect& a, const TRect& b)
{
    // Without these cases an empty rectangle would still stretch the result: (0, 0, 0, 0) joined
    // with (5, 5, 9, 9) would reach back to the origin.
    if (IsRectEmpty(a)) {
        dst = IsRectEmpty(b) ? TRect{} : b;
    } else if (IsRectEmpty(b)) {
        dst = a;
    } else {
        dst = {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
               std::max(a.Bottom, b.Bottom)};
    }
    return !IsRectEmpty(dst);
}
