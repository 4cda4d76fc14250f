#pragma once

// Colour routines: packing, grey value, conversions from the platform's
// TColor, and the nearest palette entry.

#include <cstdint>

#include "core/hyiedefs.h"
#include "platform/graphics/colors.h"

// Bytes B0, B1, B2, B3 from the lowest byte up.
constexpr uint32_t PackBytes(uint8_t B0, uint8_t B1, uint8_t B2, uint8_t B3)
{
    return uint32_t(B0) | (uint32_t(B1) << 8) | (uint32_t(B2) << 16) | (uint32_t(B3) << 24);
}

// The TRGB of three components (memory order blue, green, red).
constexpr TRGB MakeRGB(uint8_t R, uint8_t G, uint8_t B)
{
    return TRGB{B, G, R};
}

// Grey value with the library's grey weights, rounded down.
int32_t LuminanceOf(TRGB Color);

// The TColor (red in the low byte) of a TRGB.
TColor SwapColorRB(TRGB Color);

// A TColor, system colours resolved, as a TRGB.
TRGB TColorToTRGB(TColor Color);

// A TColor, system colours resolved, with an alpha byte: bytes blue, green,
// red, alpha from the lowest up.
uint32_t ColorToBGRA(TColor Color, uint8_t Alpha);

inline bool SameRGB(TRGB A, TRGB B)
{
    return A.r == B.r && A.g == B.g && A.b == B.b;
}

// Index of the palette entry nearest to the packed colour 0x00RRGGBB by
// |dR| + |dG| + |dB|; the first of equal entries wins; 0 for an empty
// palette.
int32_t NearestPaletteIndex(const TRGB* Palette, int32_t Count, uint32_t Color);
