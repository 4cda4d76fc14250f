#pragma once

// The per-pixel arithmetic of the rendering: blend operations and the
// display adjustments (contrast, channel offsets, display range).

#include <cstdint>

#include "core/hyiedefs.h"
#include "core/render/render_types.h"

// Combines Src into Dst by Op; Row is the destination row (the even/odd row
// operations look at it).
void BlendPixel(TRGB Src, TRGB& Dst, TIEBlendOperation Op, int32_t Row);

// The contrast factor in 16.16 fixed point (65536 = unchanged):
// Trunc((1 - sqrt(-Contrast) / 10) x 65536) below 0, else
// Trunc((Contrast / 10 + 1) x 65536). Saturates instead of wrapping.
int32_t ContrastFactor(int32_t Contrast);

// One 8-bit channel adjusted: clamp(K x (C + Offset - 128) div 65536 + 128),
// with a 64-bit product so that no contrast or offset can wrap.
inline uint8_t AdjustChannel8(int32_t C, int32_t Offset, int32_t K)
{
    const int64_t V = int64_t(K) * (int64_t(C) + Offset - 128) / 65536 + 128;
    return uint8_t(V < 0 ? 0 : V > 255 ? 255 : V);
}

// A display range Min..Max mapped onto 0..255, for integer samples:
// the sample is held to Trunc(Min)..Trunc(Max), then
// Trunc((v - Trunc(Min)) / (Max - Min) x 255), held to a byte.
struct TDisplayRange {
    bool Active = false;
    double Min = 0;
    double Max = 0;
    int64_t Lo = 0;
    int64_t Hi = 0;
    double Span = 0;

    TDisplayRange() = default;
    TDisplayRange(double RangeMin, double RangeMax);
    uint8_t Map(int64_t V) const;
    uint8_t MapFloat(float F) const;
};
