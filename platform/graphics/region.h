#pragma once

#include <memory>
#include <vector>

#include "platform/graphics/geometry.h"

// Combination modes of CombineRgn (Windows values).
enum TRegionCombine { RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5 };

// A set of pixels made of rectangles (the platform's clipping region).
class TRegion {
public:
    TRegion();
    explicit TRegion(const TRect& rect);
    TRegion(const TRegion& other);
    TRegion& operator=(const TRegion& other);
    ~TRegion();

    static TRegion Ellipse(const TRect& bounds);
    static TRegion Polygon(const std::vector<TPoint>& points);
    // A rectangle from bounds.Left, Top to Right, Bottom (exclusive) whose
    // corners are quarter ellipses of EllipseWidth x EllipseHeight: the
    // rounded window shape of borderless forms.
    static TRegion RoundRect(const TRect& bounds, int32_t EllipseWidth, int32_t EllipseHeight);

    bool Empty() const;
    bool Contains(const TPoint& p) const;
    TRect Box() const;  // bounding box, (0,0,0,0) when empty
    // More than one rectangle (the window system's "complex" region).
    bool Complex() const;
    std::vector<TRect> Rects() const;
    void Offset(int32_t dx, int32_t dy);
    // this := a <mode> b (RGN_COPY: a).
    void Combine(const TRegion& a, const TRegion& b, TRegionCombine mode);
    friend bool operator==(const TRegion& a, const TRegion& b);

    struct Impl;
    Impl& impl() const { return *d_; }

private:
    std::unique_ptr<Impl> d_;
};
