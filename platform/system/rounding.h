#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// Float-to-integer conversions used throughout the imaging code.
//
// Round goes to the nearest integer with halves to the even neighbour (the
// rule the pixel arithmetic depends on). It relies on std::nearbyint
// under the default rounding mode, which nothing in this program changes.
// Trunc cuts toward zero. Both are total: NaN gives 0 and values beyond the
// target type saturate, so a hostile file cannot turn a conversion into
// undefined behaviour.
//
// They are inline because pixel loops call them per sample.

inline int32_t Round(double X)
{
    if (std::isnan(X))
        return 0;
    const double R = std::nearbyint(X);
    if (R >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (R <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(R);
}

inline int64_t Round64(long double X)
{
    if (std::isnan(X))
        return 0;
    const long double R = std::nearbyint(X);
    // 2^63 is exact in long double; anything at or above it does not fit.
    if (R >= 9223372036854775808.0L)
        return std::numeric_limits<int64_t>::max();
    if (R <= -9223372036854775808.0L)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(R);
}

inline int32_t Trunc(double X)
{
    if (std::isnan(X))
        return 0;
    if (X >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (X <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(X);  // the cast truncates toward zero
}

inline int64_t Trunc64(long double X)
{
    if (std::isnan(X))
        return 0;
    if (X >= 9223372036854775808.0L)
        return std::numeric_limits<int64_t>::max();
    if (X <= -9223372036854775808.0L)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(X);
}
