#pragma once

// The filters every resize and thumbnail chooses from, and the kernels of
// the two-pass filtered resampler.

#include <cstdint>
#include <functional>

#include "platform/system/object.h"

// Progress in percent, reported on behalf of Sender (the same type as the
// progress record's callback).
using TIEProgressEvent = std::function<void(TObject* Sender, int32_t Percent)>;

enum TResampleFilter : uint8_t {
    rfNone = 0,         // nearest neighbour (StretchNearest)
    rfTriangle = 1,     // two-pass filter, triangle kernel
    rfHermite = 2,      // two-pass filter, Hermite kernel
    rfBell = 3,         // two-pass filter, Bell kernel
    rfBSpline = 4,      // two-pass filter, cubic B-spline kernel
    rfLanczos3 = 5,     // two-pass filter, Lanczos kernel of 3 lobes
    rfMitchell = 6,     // two-pass filter, Mitchell-Netravali (1/3, 1/3)
    rfNearest = 7,      // two-pass filter, box kernel
    rfLinear = 8,       // two-pass filter, linear kernel
    rfFastLinear = 9,   // fixed-point linear interpolation
    rfBilinear = 10,    // area-accumulating bilinear (8/16-bit channels)
    rfBicubic = 11,     // area-accumulating bicubic (8/16-bit channels)
    rfProjectBW = 12,   // area projection keeping black
    rfProjectWB = 13,   // area projection keeping white
};

// A kernel of the two-pass filter and its support: the half-width beyond
// which it is 0.
struct TResampleKernel {
    double (*Filter)(double X);
    double Support;
};

// Kernels of rfTriangle .. rfLinear, indexed by the filter value (entry 0,
// rfNone, is empty).
extern const TResampleKernel ResampleFilterTable[9];

// True for the filters that ResampleFilterTable holds (rfTriangle .. rfLinear).
constexpr bool IsKernelFilter(TResampleFilter Filter)
{
    return Filter >= rfTriangle && Filter <= rfLinear;
}
