#pragma once

// Where a bitmap button puts its picture and its caption on the face.

#include <cstdint>

#include "platform/graphics/geometry.h"

// Position of the picture relative to the caption.
enum TButtonLayout : uint8_t { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

struct TRzGlyphCaptionPlacement {
    TRect Glyph;    // the picture's rectangle; empty when there is no picture
    TRect Caption;  // the caption's rectangle (its measured size)
};

// Face: the face rectangle. GlyphSize: the picture's size (0 by 0 when none
// takes part). CaptionSize: the measured caption (0 by 0 for no caption).
// Margin -1 centres the pair; Spacing -1 spreads the free room evenly.
// All divisions truncate toward zero.
TRzGlyphCaptionPlacement PlaceGlyphAndCaption(const TRect& Face, TSize GlyphSize, TSize CaptionSize,
                                              TButtonLayout Layout, int32_t Margin, int32_t Spacing);
