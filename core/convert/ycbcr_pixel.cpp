/*
 * Shifts chroma to centre on 0, then weights it onto luma, so Y 100, Cb 128, Cr 128 gives grey
 * 100.
 */
#include "core/convert/ycbcr_pixel.h"

#include <algorithm>

#include "platform/system/rounding.h"

void YCbCrToRGB(uint8_t* Out, int32_t Y, int32_t Cb, int32_t Cr)
{
    const double C = Cb - 128, R = Cr - 128;
    Out[2] = uint8_t(std::clamp(Trunc(Y + 1.402 * R), 0, 255));
    Out[1] = uint8_t(std::clamp(Trunc(Y - 0.34414 * C - 0.71414 * R), 0, 255));
    Out[0] = uint8_t(std::clamp(Trunc(Y + 1.772 * C), 0, 255));
}
