#pragma once

// Settings that the JPEG reader and writer take from the parameters alike.

#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

// TIOParamsVals.JpegDctMethod: 0 slow integer, 1 fast integer, 2 floating
// point; any other value keeps the library's default in Method.
inline void JpegSetDctMethod(J_DCT_METHOD& Method, uint8_t Code)
{
    static const J_DCT_METHOD Methods[] = {JDCT_ISLOW, JDCT_IFAST, JDCT_FLOAT};
    if (Code < 3)
        Method = Methods[Code];
}

// TIOParamsVals.JpegColorSpace codes of the file colour spaces, with the
// samples per pixel each holds.
struct JpegColorSpaceCode {
    J_COLOR_SPACE Space;
    uint8_t Code;
    int32_t Samples;
};
inline constexpr JpegColorSpaceCode JpegColorSpaceCodes[] = {
    {JCS_RGB, 0, 3}, {JCS_GRAYSCALE, 1, 1}, {JCS_YCbCr, 2, 3}, {JCS_CMYK, 3, 4}, {JCS_YCCK, 4, 4},
};

// The colour space a JpegColorSpace code writes; codes without one write RGB.
inline J_COLOR_SPACE JpegFileColorSpace(uint8_t Code)
{
    for (const JpegColorSpaceCode& C : JpegColorSpaceCodes)
        if (C.Code == Code)
            return C.Space;
    return JCS_RGB;
}
