#pragma once

// One YCbCr pixel (JFIF, full range) as blue, green, red.

#include <cstdint>

// Writes blue, green, red at Out; each channel is truncated and clamped to
// 0..255.
void YCbCrToRGB(uint8_t* Out, int32_t Y, int32_t Cb, int32_t Cr);
