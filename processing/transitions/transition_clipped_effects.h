#pragma once

// The effects that reveal the new picture through a coverage region:
// curved wipes, bars and crisscross, shreds, speckles, polygon wipes,
// zigzag bands, grids of growing shapes, shape wipes, expanding shapes,
// in-and-out rings, random shapes and boxes, blinds and rectangles, sweeps
// and rotations. Each builds one region for the percent and copies the new
// picture into the frame through it; the frame keeps earlier frames.

#include <cstdint>

#include "processing/transitions/transition_table_call.h"

// The procedure of table entry Entry when it is one of the region-clipped
// effects (entries 76 to 149, 158 to 184 and 189 to 213); nullptr for any
// other entry.
TTransitionProc RegionClippedProc(int32_t Entry);
