#pragma once

// One animated outline of the single-image view: a list of closed polygons
// in the current layer's bitmap pixels (a point whose X is
// IEPolygonSeparator starts the next polygon), its dash colours and
// animation phase, and the box of its points. The view's own selection is
// the first of its outlines.

#include <cstdint>
#include <vector>

#include "core/mask/iemask.h"
#include "platform/graphics/colors.h"
#include "platform/graphics/geometry.h"

struct TIESelPolygon {
    std::vector<TPoint> Points;
    TColor Color1 = clBlack;
    TColor Color2 = clWhite;
    bool Animated = true;
    // Animation phase 0 ... 9, advanced by the view timer.
    int32_t Phase = 0;
    bool Visible = true;
    bool Sizeable = true;
    // Box of the points (separators left out): left, top, right, bottom.
    TRect Box{};

    int32_t Count() const { return static_cast<int32_t>(Points.size()); }
    bool IsSeparator(const TPoint& P) const { return P.X == IEPolygonSeparator; }
    // Recomputes Box from the points.
    void SyncBox();
    // Exactly four points that form an axis-parallel rectangle.
    bool IsRectangle() const;
    void AddSeparator() { Points.push_back(TPoint{IEPolygonSeparator, 0}); }
};
