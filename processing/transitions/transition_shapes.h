#pragma once

// Regions shaped as stars, arrows, lightning bolts, explosions, a cross or
// a heart, fitted into a box: what the shape wipes and the grids of
// growing and random shapes reveal the new picture through.

#include <cstdint>

#include "platform/graphics/geometry.h"
#include "processing/transitions/transition_regions.h"

// Shape codes (taken modulo 128).
enum TTransitionShape : int32_t {
    tsStar5 = 0,
    tsStar6 = 1,
    tsArrow = 2,            // 2 to 5: orientations 0 to 3
    tsLightningBolt = 6,    // 7: mirrored left to right
    tsExplosion = 8,        // 9: mirrored both ways
    tsCross = 10,
    tsFeatheredArrow = 11,  // 11 to 14: orientations 0 to 3
    tsHeart = 15,
    tsShapeCount = 16
};

// The shape Code in the box Left, Top, Width x Height, cut to Limit. Stars,
// arrows and the heart keep a centred square of the box, the bolt a width
// no larger than the height, the cross a width no larger than three
// quarters of the height; explosions fill the whole box. Empty for a code
// (modulo 128) past the heart or a negative one.
TTransitionRegion ShapeRegion(int32_t Code, int32_t Left, int32_t Top, int32_t Width, int32_t Height,
                              const TRect& Limit = RegionLimitAll);
// The same with the box given as a rectangle.
TTransitionRegion ShapeRegionInRect(int32_t Code, const TRect& Box, const TRect& Limit = RegionLimitAll);
