#pragma once

// The pixels HD Photo frames hold, in the layouts its library decodes them
// to, made into a bitmap's rows and alpha bytes. A frame of a layout a
// bitmap holds as it is is copied; the rest is converted: 16-bit inks and
// alpha to bytes, packed 5/6/10-bit colours widened, and the fixed-point,
// half and float samples (linear light, 1.0 the full value) clipped to
// that range and put through the sRGB curve into 16-bit samples, which is
// how every other picture of the library holds its light. Only the
// standard library: the decoding program runs this.

#include <cstdint>

#include "core/hyiedefs.h"

enum class THdpRowKind : uint8_t {
    Copy,        // the bitmap's own layout
    Swap24,      // red, green, blue bytes
    Bgr32,       // blue, green, red and a byte left over
    Rgb555,      // 16-bit words: 5 bits a colour, red highest
    Rgb565,      // 16-bit words: 5, 6, 5 bits, red highest
    Rgb101010,   // 32-bit words: 10 bits a colour, red highest
    Inks,        // cyan, magenta, yellow, black in Sample (bytes or words), alpha after when Alpha
    Bgra32,      // blue, green, red, alpha bytes
    Rgba64,      // red, green, blue, alpha words
    Linear,      // Samples per pixel of Sample, the colours first, then alpha or a padding sample
    Rgbe,        // red, green, blue mantissas and a shared exponent (Radiance)
};

enum class THdpSample : uint8_t {
    Byte,
    Word,
    Fixed16,  // signed, 13 fraction bits
    Fixed32,  // signed, 24 fraction bits
    Half,     // IEEE 754 binary16
    Float,    // IEEE 754 binary32
};

struct THdpPixels {
    THdpRowKind Kind = THdpRowKind::Copy;
    TIEPixelFormat Bitmap = ieEmptyFormat;
    THdpSample Sample = THdpSample::Byte;
    // Samples a pixel has in the library's layout (Linear, Inks) and how
    // many of them are colours (1 grey, 3 RGB, 4 inks).
    int8_t Samples = 0;
    int8_t Colours = 0;
    // The pixel's last sample is alpha, which goes to the alpha bytes.
    bool Alpha = false;
};

// Width pixels of the library's layout at In into the bitmap's row at Out
// and, with an alpha sample, Width alpha bytes at AlphaOut (0 transparent).
void HdpConvertRow(const THdpPixels& Pixels, const uint8_t* In, int32_t Width, uint8_t* Out, uint8_t* AlphaOut);
