/*
 * Converts colours between TRGB, the platform's TColor and packed integers, and finds the nearest
 * palette entry by a linear scan. ColorToBGRA goes through TColorToTRGB, so both resolve system
 * colours alike.
 */
#include "core/convert/pixel_helpers.h"

#include <cstdlib>

#include "core/defaults/library_defaults.h"

int32_t LuminanceOf(TRGB Color)
{
    return (Color.r * GrayWeightRed + Color.g * GrayWeightGreen + Color.b * GrayWeightBlue) / 100;
}

TColor SwapColorRB(TRGB Color)
{
    return TColor(Color.r + Color.g * 256 + Color.b * 65536);
}

TRGB TColorToTRGB(TColor Color)
{
    const uint32_t c = uint32_t(ColorToRGB(Color));
    return MakeRGB(uint8_t(c & 0xFF), uint8_t((c >> 8) & 0xFF), uint8_t((c >> 16) & 0xFF));
}

uint32_t ColorToBGRA(TColor Color, uint8_t Alpha)
{
    const TRGB c = TColorToTRGB(Color);
    return PackBytes(c.b, c.g, c.r, Alpha);
}

// Color has red in bits 16 to 23, the reverse of a TColor, which must be converted first. Pure red
// is 0x00FF0000 here and 0x000000FF as a TColor.
int32_t NearestPaletteIndex(const TRGB* Palette, int32_t Count, uint32_t Color)
{
    const int32_t r = int32_t((Color >> 16) & 0xFF);
    const int32_t g = int32_t((Color >> 8) & 0xFF);
    const int32_t b = int32_t(Color & 0xFF);
    int32_t best = 0;
    int32_t bestDistance = 1000;  // above any possible distance (765)
    for (int32_t i = 0; i < Count; ++i) {
        const int32_t d = std::abs(Palette[i].r - r) + std::abs(Palette[i].g - g) + std::abs(Palette[i].b - b);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}
