#pragma once

// The per-pixel formulas shared by the pixel-format conversions: grey
// values, luma, the float grey range and the ordered-dither matrix.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/hyiedefs.h"
#include "core/defaults/library_defaults.h"
#include "platform/system/rounding.h"

// Grey of 8-bit channels with the library's weights, rounded down. Weights
// are percentages, so the quotient stays within 0..255 for sane weights;
// the clamp keeps odd weights from wrapping a byte.
inline uint8_t Grey8(int32_t R, int32_t G, int32_t B)
{
    const int32_t V = (R * GrayWeightRed + G * GrayWeightGreen + B * GrayWeightBlue) / 100;
    return uint8_t(V < 0 ? 0 : V > 255 ? 255 : V);
}

inline uint8_t Grey8(TRGB C)
{
    return Grey8(C.r, C.g, C.b);
}

// 16-bit luma (Rec. 709 weights) of 8-bit channels widened to words.
inline uint16_t Luma16Of8(uint32_t R, uint32_t G, uint32_t B)
{
    return uint16_t(((R * 257) * 212 + (G * 257) * 713 + (B * 257) * 75) / 1000);
}

// 16-bit luma of 16-bit channels.
inline uint16_t Luma16Of16(uint32_t R, uint32_t G, uint32_t B)
{
    return uint16_t((R * 212 + G * 713 + B * 75) / 1000);
}

// Float luma 0..1 of 8-bit channels.
inline float LumaFOf8(uint32_t R, uint32_t G, uint32_t B)
{
    return float((R * 0.2126 + G * 0.7152 + B * 0.0722) / 255);
}

// An ie32f sample inside the format's range: NaN and values below 0 give 0,
// values above 1 give 1. Every table index and byte taken from a float goes
// through here, so a hostile file cannot index outside a table.
inline double Clamp01(float F)
{
    if (!(F > 0.0f))  // NaN too
        return 0.0;
    return F < 1.0f ? double(F) : 1.0;
}

inline float LoadFloat(const uint8_t* P)
{
    float F;
    std::memcpy(&F, P, 4);
    return F;
}

inline void StoreFloat(uint8_t* P, float F)
{
    std::memcpy(P, &F, 4);
}

// ie32f sample as a byte and as a word.
inline uint8_t FloatToByte(float F)
{
    return uint8_t(Trunc(Clamp01(F) * 255));
}

inline uint16_t FloatToWord(float F)
{
    return uint16_t(Trunc(Clamp01(F) * 65535));
}

// Little-endian words of ie16g and ieRGB48 samples.
inline uint16_t LoadWord(const uint8_t* P)
{
    return uint16_t(P[0] | (P[1] << 8));
}

inline void StoreWord(uint8_t* P, uint16_t W)
{
    P[0] = uint8_t(W);
    P[1] = uint8_t(W >> 8);
}

// The 8 x 8 Bayer matrix, values 0..63. Indexed [x mod 8][y mod 8]: the
// column picks the row of the table.
inline constexpr uint8_t BayerMatrix[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},   {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},   {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21},
};

// True when a pixel of dither value V (0..64) at (X, Y) is white.
inline bool BayerWhite(int32_t X, int32_t Y, int32_t V)
{
    return BayerMatrix[X & 7][Y & 7] < V;
}
